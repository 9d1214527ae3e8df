#include "input/text_check.h"

#include <array>
#include <cstdint>

#include "engine/digits.h"

namespace quorvan {

bool IsNumberTextChar(char c, int base) {
    if (c == '.' || c == ' ') return true;
    const int v = DigitValue(c);
    return v >= 0 && v < base;
}

TextCheck CheckNumberText(std::string_view text, int base) {
    // A table by byte, so that the scan of a long text is one predicted branch a byte: three
    // range tests a byte mispredict on random digits of the larger bases.
    std::array<bool, 256> allowed{};
    for (int c = 0; c < 256; ++c) {
        allowed[static_cast<std::size_t>(c)] =
            c != '.' && IsNumberTextChar(static_cast<char>(c), base);
    }
    int points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (allowed[byte]) continue;
        if (byte != '.') return {TextFault::RefusedCharacter, i};
        if (++points > 1) return {TextFault::SecondPoint, i};
    }
    return {};
}

}  // namespace quorvan
