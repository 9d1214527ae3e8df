#include "ui/digit_edit.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "input/keystroke.h"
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
            edit->hwnd_ = nullptr;
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CDigitEdit::OnChar(UINT code, UINT, UINT, WPARAM wParam, LPARAM lParam) {
    if (code >= 128) {
        // Characters arrive in UTF-16; the rule refuses a character of the program's code page
        // byte by byte, so each byte of a double-byte character beeps. (A trail byte may read as
        // a letter; it is still part of the refused character.)
        std::size_t bytes = 1;
        try {
            bytes = std::max<std::size_t>(
                1, NarrowGbk(std::wstring(1, static_cast<wchar_t>(code))).size());
        } catch (...) {
        }
        for (std::size_t i = 0; i < bytes; ++i) RefusalBeep();
        return 0;
    }
    switch (JudgeKeystroke(code, state_.g_nBase, state_.g_nPointsTyped)) {
        case KeystrokeVerdict::LetThrough:
            return DefSubclassProc(hwnd_, WM_CHAR, wParam, lParam);
        case KeystrokeVerdict::PointTyped: {
            const LRESULT result = DefSubclassProc(hwnd_, WM_CHAR, wParam, lParam);
            ++state_.g_nPointsTyped;
            return result;
        }
        case KeystrokeVerdict::Refused:
            break;
    }
    RefusalBeep();
    return 0;
}

}  // namespace quorvan::ui
