// The main window: the number field with its keystroke filter, the base list, grouping, the
// status fields and the clock line, and every command of its menu. It owns the converter's state
// and the five display texts and routes each message to its handler; the work is the engine's.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "engine/converter.h"
#include "engine/converter_state.h"
#include "ui/dialog.h"
#include "ui/digit_edit.h"

namespace quorvan::ui {

class CMainDlg final : public Dialog, public ConverterWindow {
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

    const ConverterState& state() const { return state_; }
    const DisplayFields& fields() const { return fields_; }

    // ConverterWindow
    void UpdateData(bool saveAndValidate) override { Dialog::UpdateData(saveAndValidate); }
    void EnableSaveCommand() override;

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

    // Empties the number field and the clipboard, shows `message` and beeps.
    void RefuseNumberText(const char* message);
    // Runs `work` (after reading the fields, with `readFirst`); when it runs out of memory, puts
    // the state, the log, the fields, Save, the base list and the grouping box back as they were
    // and says what did not complete.
    void KeepStateOnOutOfMemory(const char* whatFailed, const std::function<void()>& work,
                                bool readFirst = false);
    void ShowOutOfMemory(const char* whatFailed) noexcept;
    // Opens the base list as high as the template says.
    void SizeBaseList();
    // Builds the clock text from the current local time into m_strClock.
    void BuildClockLine();
    // Saves the log through the save dialog; false when nothing was saved (cancelled or failed).
    bool SaveLog();
    bool SaveCommandEnabled() const;
    void SetSaveCommand(bool enabled);

    struct Snapshot {
        ConverterState state;  // without its texts
        std::size_t logLength;
        DisplayFields fields;
        bool saveEnabled;
    };

    ConverterState state_;
    CDigitEdit m_editNumber{state_};
    HWND m_comboBase = nullptr;
    DisplayFields fields_;  // m_strInfo, m_strNumber, m_strMessage, m_strGroupState, m_strClock
    HICON m_hIcon = nullptr;
    HBRUSH m_brushWhite = nullptr;
    Converter converter_{state_, fields_, *this};
};

// The system's save dialog, asking for a .txt file, starting in the current directory.
std::optional<std::wstring> AskSavePathWithDialog(HWND owner);

}  // namespace quorvan::ui
