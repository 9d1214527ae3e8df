// Text on the system clipboard: CF_TEXT as bytes (the Copy and Paste commands, whose texts are
// the program's GBK), CF_UNICODETEXT as UTF-16 (the number field's own clipboard keys and
// context menu), and emptying it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/win_text.h"

namespace quorvan::ui {

// The clipboard, open for as long as the object lives. Opening is retried for a moment, since
// the system's own clipboard thread may hold it briefly; it can still fail when another program
// keeps it open.
class ClipboardSession {
  public:
    explicit ClipboardSession(HWND owner);
    ~ClipboardSession();
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;

    bool open() const { return open_; }

  private:
    bool open_ = false;
};

// The clipboard's CF_TEXT up to its first zero byte; nullopt when the clipboard cannot be opened
// or holds no text.
std::optional<std::string> ReadClipboardText(HWND owner);

// Empties the clipboard and puts `text` on it as CF_TEXT. Returns false, with the clipboard left
// as it was, when it cannot be opened; when the memory for the text cannot be obtained the
// clipboard is left empty and false is returned.
bool WriteClipboardText(HWND owner, std::string_view text);

// The same in UTF-16 (CF_UNICODETEXT), as the number field copies and pastes.
std::optional<std::wstring> ReadClipboardUnicode(HWND owner);
bool WriteClipboardUnicode(HWND owner, std::wstring_view text);

// Empties the clipboard; returns false, changing nothing, when it cannot be opened.
bool EmptyClipboardOf(HWND owner);

}  // namespace quorvan::ui
