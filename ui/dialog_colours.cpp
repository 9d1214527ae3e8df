/*
 * Colours dialog surfaces by answering control-colour messages with one shared brush. Enable
 * installs a thread hook that subclasses each dialog window as it is created; ColourSubclass then
 * calls Apply for the system's dialogs, while those of Dialog call it from their own procedure.
 * Both paths read g_colours, so Disable ends the colouring even for windows still subclassed.
 */
#include "ui/dialog_colours.h"

#include <commctrl.h>

#include "ui/dialog.h"

namespace quorvan::ui {

namespace {
struct Colours {
    bool enabled = false;
    COLORREF background = 0;
    COLORREF text = 0;
    HBRUSH brush = nullptr;
    HHOOK hook = nullptr;
};
Colours g_colours;

constexpr UINT_PTR kSubclassId = 0x51C0;

bool IsDialogClass(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpW(name, L"#32770") == 0;
}

// Sits in front of a system dialog's own procedure and colours what that procedure left alone.
LRESULT CALLBACK ColourSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, ColourSubclass, kSubclassId);
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    // Tested at each message, not in the hook, because the dialog procedure is not yet installed
    // while the window is being created.
    if (Dialog::IsOurs(window)) return result;  // ours apply the colours themselves
    if (HBRUSH brush = DialogColours::Apply(message, reinterpret_cast<HDC>(wParam))) {
        return reinterpret_cast<LRESULT>(brush);
    }
    return result;
}

LRESULT CALLBACK WatchDialogsCreated(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (IsDialogClass(window)) SetWindowSubclass(window, ColourSubclass, kSubclassId, 0);
    }
    return CallNextHookEx(g_colours.hook, code, wParam, lParam);
}
}  // namespace

void DialogColours::Enable(COLORREF background, COLORREF text) {
    // Releases the hook and brush of an earlier call, which would otherwise leak.
    Disable();
    g_colours.enabled = true;
    g_colours.background = background;
    g_colours.text = text;
    g_colours.brush = CreateSolidBrush(background);
    // The hook covers the calling thread only, so Enable must run on the thread that shows the
    // dialogs.
    g_colours.hook = SetWindowsHookExW(WH_CBT, WatchDialogsCreated, nullptr, GetCurrentThreadId());
}

void DialogColours::Disable() {
    if (g_colours.hook) UnhookWindowsHookEx(g_colours.hook);
    if (g_colours.brush) DeleteObject(g_colours.brush);
    g_colours = Colours{};
}

HBRUSH DialogColours::Apply(UINT message, HDC dc) {
    if (!g_colours.enabled) return nullptr;
    switch (message) {
        case WM_CTLCOLORDLG:
        // Read-only and disabled edit fields send this message too, while editable ones send
        // WM_CTLCOLOREDIT and fall to the default.
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORMSGBOX:
            SetBkColor(dc, g_colours.background);
            SetTextColor(dc, g_colours.text);
            return g_colours.brush;
        default:
            return nullptr;
    }
}

}  // namespace quorvan::ui
