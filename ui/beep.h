// The simple beep that refuses a character or a text. Tests listen for it through the hook.
#pragma once

namespace quorvan::ui {

void RefusalBeep();
// Replaces the sound with `hook` (nullptr: the sound again).
void SetRefusalBeepHook(void (*hook)());

}  // namespace quorvan::ui
