// Our thin dialog layer over the Windows API: a dialog built from a resource template, its
// message map (message, command id, notification code -> handler) and the data exchange that
// moves the window's texts between members and controls as a whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/win_text.h"

namespace quorvan::ui {

// One direction of a data exchange over all the bindings of a dialog, in binding order.
class DataExchange {
  public:
    // The longest text (in bytes) that writing compares with the control's before setting it.
    static constexpr std::size_t kCompareLimit = 255;

    DataExchange(HWND dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}

    // Reading: the control's text into `field`. Writing: `field` into the control, which is left
    // alone when its text already equals the field; that comparison covers texts of up to
    // kCompareLimit bytes, so a longer text is always set again.
    void Text(int controlId, std::string& field);

  private:
    HWND dialog_;
    bool save_;
};

class Dialog {
  public:
    explicit Dialog(int templateId) : templateId_(templateId) {}
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog in its own modal loop; returns the result it ended with, or -1 when the
    // window could not be created.
    INT_PTR DoModal(HWND owner);
    // Creates the dialog without a modal loop (the caller pumps messages); for tests.
    HWND Create(HWND owner);

    HWND hwnd() const { return hwnd_; }
    // Whether `window` is a dialog of this layer (not one of the system's own).
    static bool IsOurs(HWND window);
    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

    // true: every bound control's text into its member; false: every member into its control.
    // The controls' change notifications are discarded while it runs.
    void UpdateData(bool saveAndValidate);

  protected:
    virtual void DoDataExchange(DataExchange&) {}
    // Default: one data exchange into the controls. Returns TRUE to let the system set the focus.
    virtual BOOL OnInitDialog();
    virtual void OnOK();      // reads the controls back, ends with IDOK
    virtual void OnCancel();  // ends with IDCANCEL
    // The derived class's message map; nullopt passes the message on to the defaults.
    virtual std::optional<INT_PTR> Dispatch(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // A handler ran out of memory; the derived class tells the user. Must not throw.
    virtual void OnOutOfMemory() noexcept {}

    void End(INT_PTR result);

  private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // A dialog whose template puts it at its owner's top left corner and that is not shown yet
    // opens centred over its owner instead.
    void CentreOverOwnerIfAtOrigin();

    int templateId_;
    HWND hwnd_ = nullptr;
    bool modal_ = false;
    bool exchanging_ = false;
};

// A readable message map: a table of these, searched from the top.
template <class Owner>
struct MessageEntry {
    UINT firstMessage;
    UINT lastMessage;
    int id;    // WM_COMMAND: command or control id
    int code;  // WM_COMMAND: notification code (0 for menu commands and button clicks)
    void (Owner::*command)();
    std::optional<INT_PTR> (Owner::*handler)(UINT, WPARAM, LPARAM);
};

template <class Owner>
MessageEntry<Owner> OnCommand(int id, void (Owner::*command)()) {
    return {WM_COMMAND, WM_COMMAND, id, 0, command, nullptr};
}
template <class Owner>
MessageEntry<Owner> OnNotify(int id, int code, void (Owner::*command)()) {
    return {WM_COMMAND, WM_COMMAND, id, code, command, nullptr};
}
template <class Owner>
MessageEntry<Owner> OnMessage(UINT message,
                              std::optional<INT_PTR> (Owner::*handler)(UINT, WPARAM, LPARAM)) {
    return {message, message, 0, 0, nullptr, handler};
}
template <class Owner>
MessageEntry<Owner> OnMessages(UINT first, UINT last,
                               std::optional<INT_PTR> (Owner::*handler)(UINT, WPARAM, LPARAM)) {
    return {first, last, 0, 0, nullptr, handler};
}

template <class Owner>
std::optional<INT_PTR> DispatchThrough(const std::vector<MessageEntry<Owner>>& map, Owner& owner,
                                       UINT message, WPARAM wParam, LPARAM lParam) {
    for (const MessageEntry<Owner>& entry : map) {
        if (message < entry.firstMessage || message > entry.lastMessage) continue;
        if (entry.command) {
            if (LOWORD(wParam) != entry.id || HIWORD(wParam) != entry.code) continue;
            (owner.*entry.command)();
            return TRUE;
        }
        return (owner.*entry.handler)(message, wParam, lParam);
    }
    return std::nullopt;
}

// Centres `window` over `owner` (or the screen), kept inside the owner's monitor work area.
void CentreWindow(HWND window, HWND owner);

}  // namespace quorvan::ui
