/*
 * A refusal calls g_hook when one is set and otherwise sounds the system's simple beep.
 */
#include "ui/beep.h"

#include "ui/win_text.h"

namespace quorvan::ui {

namespace {
void (*g_hook)() = nullptr;
}

void RefusalBeep() {
    if (g_hook) {
        g_hook();
    } else {
        MessageBeep(0xFFFFFFFF);
    }
}

void SetRefusalBeepHook(void (*hook)()) { g_hook = hook; }

}  // namespace quorvan::ui
