// The check that a whole number text passes before it may stand in the number field: only digits
// of the base, spaces and one point. Used by the session's change check and Paste (the window's
// and the page's) and by the command-line tool; each turns a fault into its own message.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvan {

enum class TextFault { None, RefusedCharacter, SecondPoint };

struct TextCheck {
    TextFault fault = TextFault::None;
    std::size_t position = 0;  // zero-based byte position of the fault

    bool ok() const { return fault == TextFault::None; }
};

// Whether the byte may stand in a number text of `base`: a digit of the base, the point or the
// space. Control characters and every byte from 128 up are refused; letters are never folded.
bool IsNumberTextChar(char c, int base);

// Scans from the left and stops at the first fault: a refused byte, or a point after the first.
// An empty text passes.
TextCheck CheckNumberText(std::string_view text, int base);

}  // namespace quorvan
