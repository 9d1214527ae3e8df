/*
 * Runs template dialogs by tying each window to its Dialog object and routing messages to virtual
 * handlers. DoModal or Create passes the object's address to Procedure, which stores it in the
 * window at WM_INITDIALOG and finds it there for later messages. Handle then offers each message
 * to the derived class's Dispatch before applying the defaults for OK, Cancel and control colours.
 * UpdateData moves texts between members and controls, and exchanging_ mutes control notifications
 * meanwhile.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <new>

#include "ui/dialog_colours.h"

namespace quorvan::ui {

namespace {
// Resets the flag however the exchange ends.
class ExchangeGuard {
  public:
    // The earlier value is restored rather than false, so an exchange nested in another does not
    // end the muting too soon.
    explicit ExchangeGuard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ExchangeGuard() { flag_ = was_; }

  private:
    bool& flag_;
    bool was_;
};
}  // namespace

void DataExchange::Text(int controlId, std::string& field) {
    HWND control = GetDlgItem(dialog_, controlId);
    if (!control) return;
    if (save_) {
        ReadWindowTextGbk(control, field);
        return;
    }
    // The size is tested first, so a long field is set without reading the control's text back.
    if (field.size() <= DataExchange::kCompareLimit && GetWindowTextGbk(control) == field) return;
    // A control that cannot take the text has no memory for it; the handler must not go on as
    // if the window showed it.
    if (!SetWindowTextW(control, WidenGbk(field).c_str())) throw std::bad_alloc();
}

Dialog::~Dialog() {
    if (hwnd_ && !modal_) DestroyWindow(hwnd_);
}

INT_PTR Dialog::DoModal(HWND owner) {
    // Set before the window exists, because a handler may call End as early as WM_INITDIALOG, and
    // End picks EndDialog or DestroyWindow by this flag.
    modal_ = true;
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner,
                           &Dialog::Procedure, reinterpret_cast<LPARAM>(this));
}

HWND Dialog::Create(HWND owner) {
    modal_ = false;
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner,
                              &Dialog::Procedure, reinterpret_cast<LPARAM>(this));
}

void Dialog::UpdateData(bool saveAndValidate) {
    ExchangeGuard guard(exchanging_);
    DataExchange exchange(hwnd_, saveAndValidate);
    DoDataExchange(exchange);
}

BOOL Dialog::OnInitDialog() {
    UpdateData(false);
    return TRUE;
}

void Dialog::OnOK() {
    // If reading the controls throws, End is not reached and the dialog stays open; Procedure
    // catches the exception.
    UpdateData(true);
    End(IDOK);
}

void Dialog::OnCancel() { End(IDCANCEL); }

void Dialog::End(INT_PTR result) {
    if (modal_) {
        EndDialog(hwnd_, result);
    } else {
        DestroyWindow(hwnd_);
    }
}

void Dialog::CentreOverOwnerIfAtOrigin() {
    if (IsWindowVisible(hwnd_)) return;
    HWND owner = GetWindow(hwnd_, GW_OWNER);
    // A template position is where the client area goes, relative to the owner's client area.
    POINT origin = {0, 0};
    // Without an owner the origin stays at the screen's top left corner.
    if (owner) ClientToScreen(owner, &origin);
    POINT client = {0, 0};
    ClientToScreen(hwnd_, &client);
    if (client.x == origin.x && client.y == origin.y) CentreWindow(hwnd_, owner);
}

bool Dialog::IsOurs(HWND window) {
    return GetWindowLongPtrW(window, DWLP_DLGPROC) ==
           reinterpret_cast<LONG_PTR>(&Dialog::Procedure);
}

INT_PTR CALLBACK Dialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        self->hwnd_ = window;
        SetWindowLongPtrW(window, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no object is stored
    // yet; they get the default handling.
    if (!self) return FALSE;
    // No exception may cross the system's code that called us.
    try {
        const INT_PTR result = self->Handle(message, wParam, lParam);
        // WM_NCDESTROY is the window's last message. The handle is cleared after Handle so that
        // handlers can still use it, and the destructor then finds no window to destroy.
        if (message == WM_NCDESTROY) self->hwnd_ = nullptr;
        return result;
    } catch (const std::bad_alloc&) {
        self->OnOutOfMemory();
    } catch (...) {
        MessageBeep(0xFFFFFFFF);
    }
    return TRUE;
}

INT_PTR Dialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // While a data exchange writes the controls, their notifications are not the user's doing.
    if (message == WM_COMMAND && lParam != 0 && exchanging_) return TRUE;
    if (message == WM_INITDIALOG) {
        const BOOL result = OnInitDialog();
        CentreOverOwnerIfAtOrigin();
        return result;
    }
    if (std::optional<INT_PTR> handled = Dispatch(message, wParam, lParam)) return *handled;
    switch (message) {
        case WM_COMMAND:
            // Menu commands and button clicks both have the notification code 0 (BN_CLICKED).
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            if (LOWORD(wParam) == IDOK) {
                OnOK();
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                OnCancel();
                return TRUE;
            }
            return FALSE;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            // For control-colour messages a dialog procedure returns the brush itself as its
            // result. Null equals FALSE, which leaves the system's colours in place.
            return reinterpret_cast<INT_PTR>(
                DialogColours::Apply(message, reinterpret_cast<HDC>(wParam)));
        default:
            return FALSE;
    }
}

void CentreWindow(HWND window, HWND owner) {
    RECT rect;
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT around = monitor.rcWork;
    // A minimised owner has no useful rectangle, so the work area is used to centre the window.
    if (owner && !IsIconic(owner)) GetWindowRect(owner, &around);
    // With an owner from 100 to 900 and a width of 300, x is 100 + (800 - 300) / 2 = 350.
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    const RECT& work = monitor.rcWork;
    // The left and top limits are applied last, so a window larger than the work area keeps its
    // top left corner visible.
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace quorvan::ui
