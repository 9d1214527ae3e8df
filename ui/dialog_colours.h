// The program's colours for dialog surfaces: every dialog window and message box of the program
// gets one background colour and one text colour, on the dialog itself, its static texts, check
// boxes, group boxes and read-only edit fields. Editable fields, list boxes, scroll bars and push
// buttons keep the system colours.
#pragma once

#include "ui/win_text.h"

namespace quorvan::ui {

class DialogColours {
  public:
    // Sets the colours and, from now on, gives them to the system's dialogs (message boxes, the
    // save dialog) of this thread as well; our own dialogs ask Apply themselves.
    static void Enable(COLORREF background, COLORREF text);
    static void Disable();

    // For a control-colour message: sets the colours on `dc` and returns the background brush
    // when the message is one of the kinds above, else nullptr (the system's colours apply).
    static HBRUSH Apply(UINT message, HDC dc);
};

}  // namespace quorvan::ui
