// What assistive technology reads from the number field: an editable text with a name of its
// own whose value is the field's text, as the system describes its own edit controls.
// Everything but the name, the role, the value and the state comes from the system's standard
// description of a window's client area (location, parent, keyboard focus, navigation).
#pragma once

#include <string>

// clang-format off
#include "ui/win_text.h"
#include <oleacc.h>
// clang-format on

namespace quorvan::ui {

// The answer to WM_GETOBJECT for OBJID_CLIENT of an editable text `window` called `name`; 0 when
// there is none. The text is read with WM_GETTEXT and set with WM_SETTEXT, so the window's own
// rules apply.
LRESULT AnswerAccessibleText(HWND window, WPARAM flags, std::wstring name);

}  // namespace quorvan::ui
