#include "ui/digit_edit.h"

#include <commctrl.h>

#include <string>

#include "ui/beep.h"

namespace quorvan::ui {

namespace {
constexpr UINT_PTR kSubclassId = 1;
}

CDigitEdit::~CDigitEdit() {
    if (hwnd_) RemoveWindowSubclass(hwnd_, &CDigitEdit::Procedure, kSubclassId);
}

void CDigitEdit::SubclassDlgItem(int id, HWND dialog) {
    hwnd_ = GetDlgItem(dialog, id);
    if (hwnd_) {
        // The window keeps this object's address, so the object must not move while subclassed.
        SetWindowSubclass(hwnd_, &CDigitEdit::Procedure, kSubclassId,
                          reinterpret_cast<DWORD_PTR>(this));
    }
}

LRESULT CALLBACK CDigitEdit::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR self) {
    auto* edit = reinterpret_cast<CDigitEdit*>(self);
    switch (message) {
        case WM_CHAR:
            return edit->OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam), wParam,
                                lParam);
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, &CDigitEdit::Procedure, kSubclassId);
            // Keeps the destructor from using the handle of a destroyed window.
            edit->hwnd_ = nullptr;
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CDigitEdit::OnChar(UINT code, UINT, UINT keyFlags, WPARAM wParam, LPARAM lParam) {
    // Backspace with Ctrl held types code 127 on Windows; Wine's keyboard gives it Backspace's
    // code 8. Ctrl+H, which types 8 everywhere, comes from another key.
    const UINT backspaceScan = MapVirtualKeyW(VK_BACK, MAPVK_VK_TO_VSC);
    if (code == 0x08 && GetKeyState(VK_CONTROL) < 0 && (keyFlags & 0xFF) == backspaceScan) {
        code = 0x7F;
    }
    // Characters arrive in UTF-16; the rule refuses a character of the program's code page byte
    // by byte, so each byte of a double-byte character beeps.
    int bytes = 1;
    if (code >= 128) {
        try {
            bytes = static_cast<int>(NarrowGbk(std::wstring(1, static_cast<wchar_t>(code))).size());
        } catch (...) {
        }
    }
    const Reply reply = session_.TypeCharacter(code, bytes);
    for (int i = 0; i < reply.beeps; ++i) RefusalBeep();
    return reply.letThrough ? DefSubclassProc(hwnd_, WM_CHAR, wParam, lParam) : 0;
}

}  // namespace quorvan::ui
