// Quorvan's number field: a window class of our own in place of the system's multi-line edit
// control, which lays a long unbroken line out again from scratch on every change and so slows
// down as the number grows. It answers what the rest of the program, the user and assistive
// technology ask of a multi-line edit control: its text, selection, undo and clipboard messages
// and notifications, keys, mouse and context menu, scroll bar, caret, colours from
// WM_CTLCOLOREDIT, and an accessible editable text called "数字" whose value is the number. The
// work is the window-free FieldModel's (field/field_model.h); this is the shell that paints what
// it says.
//
// Differences from the system's control, on purpose: the text wraps between any two characters
// (a number has no words); Tab, Shift+Tab and Ctrl+Tab are left to the dialog, which moves the
// focus as from every other control (the system's control types a tab; a number has none); Esc
// is left to the dialog too (it is the Clear command there, where the system's control closes
// the dialog); setting the text notifies EN_CHANGE like every other change; no input method
// composes into it.
#pragma once

#include "ui/win_text.h"

namespace quorvan::ui {

inline constexpr wchar_t kNumberFieldClass[] = L"QuorvanNumberField";

// Registers the class for this program (dialog templates name it); later calls do nothing.
bool RegisterNumberFieldClass();

}  // namespace quorvan::ui
