// The number field's keystroke filter: typed characters that cannot belong to a number of the
// current base are dropped with a beep before the field sees them. The session judges them.
#pragma once

#include "session/session.h"
#include "ui/win_text.h"

namespace quorvan::ui {

class CDigitEdit {
  public:
    explicit CDigitEdit(Session& session) : session_(session) {}
    ~CDigitEdit();
    CDigitEdit(const CDigitEdit&) = delete;
    CDigitEdit& operator=(const CDigitEdit&) = delete;

    // Puts the filter in front of the field's own procedure.
    void SubclassDlgItem(int id, HWND dialog);

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR self);
    // Lets the character through to the field, or drops it with a beep.
    LRESULT OnChar(UINT code, UINT repeatCount, UINT keyFlags, WPARAM wParam, LPARAM lParam);

    Session& session_;
    HWND hwnd_ = nullptr;
};

}  // namespace quorvan::ui
