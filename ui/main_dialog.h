// The main window: the number field with its keystroke filter, the base list, grouping, the
// status fields and the clock line, and every command of its menu. It routes each message to its
// handler, which turns it into an action of the user's session (session/session.h) and shows
// what the action left; the session holds the state, the five display texts and the log.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "session/converter_state.h"
#include "session/session.h"
#include "ui/dialog.h"
#include "ui/digit_edit.h"
#include "ui/gdi_objects.h"

namespace quorvan::ui {

class CMainDlg final : public Dialog {
  public:
    // What the window takes from the world outside it; tests replace these.
    struct Environment {
        std::function<std::tm()> localTime;  // the current local time
        // The save dialog: the chosen path, or nullopt when the user cancelled.
        std::function<std::optional<std::wstring>(HWND owner)> askSavePath;
        std::function<void(int status)> endProcess;
    };

    CMainDlg();
    ~CMainDlg() override;

    Environment environment;

    const Session& session() const { return session_; }
    const ConverterState& state() const { return session_.state(); }
    const DisplayFields& fields() const { return session_.fields(); }

  private:
    BOOL OnInitDialog() override;
    void DoDataExchange(DataExchange& exchange) override;
    void OnCancel() override;  // Esc and every other IDCANCEL: Clear
    std::optional<INT_PTR> Dispatch(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOutOfMemory() noexcept override;

    // Messages
    std::optional<INT_PTR> OnSysCommand(UINT message, WPARAM command, LPARAM position);
    std::optional<INT_PTR> OnDestroy(UINT message, WPARAM, LPARAM);
    std::optional<INT_PTR> OnPaint(UINT message, WPARAM, LPARAM);
    std::optional<INT_PTR> OnQueryDragIcon(UINT message, WPARAM, LPARAM);
    std::optional<INT_PTR> OnTimer(UINT message, WPARAM timerId, LPARAM);
    std::optional<INT_PTR> OnCtlColor(UINT message, WPARAM dc, LPARAM control);
    std::optional<INT_PTR> OnCloseMessage(UINT message, WPARAM, LPARAM);

    // Commands and control notifications
    void OnClear();
    void OnChangeStatus();
    void OnViewHelp();
    void OnAppAbout();
    void OnGroupDigits();
    void OnChangeNumber();
    void OnNumberOutOfMemory();
    void OnTopMost();
    void OnCopy();
    void OnPaste();
    void OnFileSave();
    void OnClose();
    void OnSelchangeBase();
    void OnSelendokBase();
    void OnCloseupBase();
    void OnSelendcancelBase();

    // Shows what `action` left: the fields (unless `writeFields` is false), the base list, the
    // grouping box and the Save command; then empties the clipboard and beeps as `reply` asks.
    // When the window cannot show it, the session takes the action back.
    void Show(Action action, const Reply& reply, bool writeFields = true);
    void ShowControls(const Reply& reply, bool writeFields);
    // Shows that `action` ran out of memory outside the session; must not throw.
    void ShowFailure(Action action) noexcept;
    // Converts the number to the base that the list shows.
    void ChangeBaseToSelection();
    // Opens the base list as high as the template says.
    void SizeBaseList();
    // Builds the clock text from the current local time into m_strClock.
    void BuildClockLine();
    // Saves the log through the save dialog; false when nothing was saved (cancelled or failed).
    bool SaveLog();
    void SetSaveCommand(bool enabled);

    // The converter's state, the display fields (m_strInfo, m_strNumber, m_strMessage,
    // m_strGroupState, m_strClock, bound to the controls) and the log.
    Session session_;
    CDigitEdit m_editNumber{session_};
    std::string m_strEdited;  // the number field's text as the user's last edit left it
    HWND m_comboBase = nullptr;
    bool m_bPickOnClose = false;  // the open list is closing on an item: the base changes to it
    bool m_bPickShown = false;    // the list closed on an item and the window shows that pick
    HICON m_hIcon = nullptr;
    // The white of the number field and the clock line, made on the first colour message and
    // let go when the window is destroyed.
    GdiObject<HBRUSH> m_brushWhite;
};

// The system's save dialog, asking for a .txt file, starting in the current directory.
std::optional<std::wstring> AskSavePathWithDialog(HWND owner);

}  // namespace quorvan::ui
