#include "ui/main_dialog.h"

// windows.h (through main_dialog.h) comes first.
// clang-format off
#include <commctrl.h>
#include <commdlg.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/digits.h"
#include "engine/texts.h"
#include "input/text_check.h"
#include "res/resource.h"
#include "ui/beep.h"
#include "ui/clipboard.h"
#include "ui/clock_text.h"
#include "ui/dialog_colours.h"
#include "ui/help_about.h"
#include "ui/number_field.h"
#include "ui/results_file.h"
#include "ui/ui_texts.h"

namespace quorvan::ui {

namespace {
constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockPeriodMs = 1000;
constexpr COLORREF kNumberColour = RGB(255, 0, 255);
constexpr COLORREF kClockColour = RGB(255, 100, 0);
// The change check writes a faultless text back only while the data exchange can compare it.
constexpr std::size_t kWriteBackLimit = 256;
// The base list's height in the template (res/quorvan.rc), opened list included, in dialog units.
constexpr int kBaseListOpenedHeight = 111;

std::tm CurrentLocalTime() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local ? *local : std::tm{};
}

HMENU FileMenu(HWND window) { return GetSubMenu(GetMenu(window), 0); }

// Wine's drop-down list box keeps every Alt key to itself but Alt+Up and Alt+Down, so Alt+F4
// did nothing while the base list had the focus; the system's own handling of it (close the
// window) gets it here, as it does from the list on Windows.
constexpr UINT_PTR kAltF4Subclass = 1;
LRESULT CALLBACK PassAltF4On(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR) {
    if (message == WM_SYSKEYDOWN && wParam == VK_F4 && (lParam & (1 << 29))) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, PassAltF4On, kAltF4Subclass);
    return DefSubclassProc(window, message, wParam, lParam);
}

// The wait cursor while a long piece of work holds the window's thread.
class WaitCursor {
  public:
    WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    HCURSOR previous_;
};

// A copy of the state without its two texts (the log and the scratch result), which can be long:
// copying it cannot run out of memory.
ConverterState ScalarsOf(ConverterState& state) {
    std::string log = std::move(state.g_strLog);
    std::string result = std::move(state.g_strResult);
    ConverterState copy = state;
    state.g_strLog = std::move(log);
    state.g_strResult = std::move(result);
    return copy;
}
}  // namespace

std::optional<std::wstring> AskSavePathWithDialog(HWND owner) {
    wchar_t directory[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
    std::vector<wchar_t> file(32768, L'\0');
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"*.txt\0*.txt\0";
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    // A directory too long for the buffer leaves the choice of folder to the system.
    dialog.lpstrInitialDir = (length > 0 && length < MAX_PATH) ? directory : nullptr;
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    dialog.lpstrDefExt = L"txt";
    if (!GetSaveFileNameW(&dialog)) return std::nullopt;
    return std::wstring(file.data());
}

CMainDlg::CMainDlg() : Dialog(IDD_MAIN) {
    RegisterNumberFieldClass();  // the template names it
    environment.localTime = CurrentLocalTime;
    environment.askSavePath = AskSavePathWithDialog;
    environment.endProcess = [](int status) { std::exit(status); };
    m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CMainDlg::~CMainDlg() {
    // A window without a modal loop (the tests') ends here, while its handlers still exist.
    if (hwnd()) DestroyWindow(hwnd());
}

std::optional<INT_PTR> CMainDlg::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    using M = CMainDlg;
    static const std::vector<MessageEntry<M>> kMessageMap = {
        OnMessage(WM_SYSCOMMAND, &M::OnSysCommand),
        OnMessage(WM_DESTROY, &M::OnDestroy),
        OnMessage(WM_PAINT, &M::OnPaint),
        OnMessage(WM_QUERYDRAGICON, &M::OnQueryDragIcon),
        OnNotify(IDC_CLEAR, BN_CLICKED, &M::OnClear),
        OnNotify(IDC_STATUS_GROUP, EN_CHANGE, &M::OnChangeStatus),
        OnNotify(IDC_STATUS_INFO, EN_CHANGE, &M::OnChangeStatus),
        OnCommand(ID_VIEW_HELP, &M::OnViewHelp),
        OnCommand(ID_APP_ABOUT, &M::OnAppAbout),
        OnNotify(IDC_GROUP, BN_CLICKED, &M::OnGroupDigits),
        OnNotify(IDC_NUMBER, EN_CHANGE, &M::OnChangeNumber),
        OnNotify(IDC_NUMBER, EN_ERRSPACE, &M::OnNumberOutOfMemory),
        OnMessage(WM_TIMER, &M::OnTimer),
        OnCommand(ID_TOPMOST, &M::OnTopMost),
        OnCommand(ID_EDIT_COPY_NUMBER, &M::OnCopy),
        OnCommand(ID_EDIT_PASTE_NUMBER, &M::OnPaste),
        OnCommand(ID_FILE_SAVE, &M::OnFileSave),
        OnMessages(WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, &M::OnCtlColor),
        OnCommand(IDOK, &M::OnClose),
        OnMessage(WM_CLOSE, &M::OnCloseMessage),
        OnNotify(IDC_BASE, CBN_SELCHANGE, &M::OnSelchangeBase),
    };
    return DispatchThrough(kMessageMap, *this, message, wParam, lParam);
}

void CMainDlg::DoDataExchange(DataExchange& exchange) {
    if (!m_comboBase) m_comboBase = Item(IDC_BASE);
    exchange.Text(IDC_STATUS_INFO, fields_.m_strInfo);
    exchange.Text(IDC_NUMBER, fields_.m_strNumber);
    exchange.Text(IDC_STATUS_MSG, fields_.m_strMessage);
    exchange.Text(IDC_STATUS_GROUP, fields_.m_strGroupState);
    exchange.Text(IDC_CLOCK, fields_.m_strClock);
}

BOOL CMainDlg::OnInitDialog() {
    HWND baseList = Item(IDC_BASE);
    for (int base = kMinBase; base <= kMaxBase; ++base) {
        char item[16];
        std::snprintf(item, sizeof item, window_texts::kBaseItemFormat, base);
        SendMessageW(baseList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WidenGbk(item).c_str()));
    }
    Dialog::OnInitDialog();

    if (HMENU systemMenu = GetSystemMenu(hwnd(), FALSE)) {
        wchar_t about[128] = {};
        if (LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, about, 128) > 0) {
            AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetSaveCommand(false);

    m_editNumber.SubclassDlgItem(IDC_NUMBER, hwnd());
    // An edit control refuses text past a default limit (30,000 or 32,767 characters); numbers
    // of any length must go in whole, typed or pasted.
    SendMessageW(Item(IDC_NUMBER), EM_SETLIMITTEXT, 0, 0);
    SizeBaseList();
    SetWindowSubclass(m_comboBase, PassAltF4On, kAltF4Subclass, 0);

    SendMessageW(m_comboBase, CB_SETCURSEL, state_.g_nPrevSel, 0);
    fields_.m_strGroupState = quorvan::texts::kGroupedOff;
    fields_.m_strMessage = window_texts::kWelcome;
    BuildClockLine();
    UpdateData(false);
    SetTimer(hwnd(), kClockTimer, kClockPeriodMs, nullptr);
    return TRUE;
}

void CMainDlg::SizeBaseList() {
    // Common controls 6 open a drop-down list 30 items high whatever the template says; ask for
    // as many items as the template's height holds.
    RECT opened = {0, 0, 0, kBaseListOpenedHeight};
    MapDialogRect(hwnd(), &opened);
    RECT closed;
    GetWindowRect(m_comboBase, &closed);
    const int itemHeight = static_cast<int>(SendMessageW(m_comboBase, CB_GETITEMHEIGHT, 0, 0));
    const int listHeight = opened.bottom - (closed.bottom - closed.top) - 2;  // less its border
    if (itemHeight > 0) {
        SendMessageW(m_comboBase, CB_SETMINVISIBLE, std::max(1, listHeight / itemHeight), 0);
    }
}

void CMainDlg::OnOutOfMemory() noexcept { ShowOutOfMemory(window_texts::kOtherOutOfMemory); }

void CMainDlg::ShowOutOfMemory(const char* whatFailed) noexcept {
    try {
        fields_.m_strMessage = whatFailed;
        UpdateData(false);
    } catch (...) {
        // Nothing more can be shown; the beep still tells the user.
    }
    RefusalBeep();
}

void CMainDlg::KeepStateOnOutOfMemory(const char* whatFailed, const std::function<void()>& work,
                                      bool readFirst) {
    // The log only grows while a handler runs: its length before is enough to undo it.
    std::optional<Snapshot> before;
    try {
        if (readFirst) UpdateData(true);
        before.emplace(
            Snapshot{ScalarsOf(state_), state_.g_strLog.size(), fields_, SaveCommandEnabled()});
        work();
    } catch (const std::bad_alloc&) {
        if (before) {
            std::string log = std::move(state_.g_strLog);
            log.resize(std::min(log.size(), before->logLength));
            state_ = std::move(before->state);
            state_.g_strLog = std::move(log);
            fields_ = std::move(before->fields);
            SetSaveCommand(before->saveEnabled);
        }
        SendMessageW(m_comboBase, CB_SETCURSEL, state_.g_nPrevSel, 0);
        SendMessageW(Item(IDC_GROUP), BM_SETCHECK, state_.g_bGrouped ? BST_CHECKED : BST_UNCHECKED,
                     0);
        ShowOutOfMemory(whatFailed);
    }
}

void CMainDlg::EnableSaveCommand() { SetSaveCommand(true); }

bool CMainDlg::SaveCommandEnabled() const {
    const UINT state = GetMenuState(FileMenu(hwnd()), ID_FILE_SAVE, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && !(state & (MF_DISABLED | MF_GRAYED));
}

void CMainDlg::SetSaveCommand(bool enabled) {
    EnableMenuItem(FileMenu(hwnd()), ID_FILE_SAVE,
                   MF_BYCOMMAND | (enabled ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
}

// ---- The base list ------------------------------------------------------------------------

void CMainDlg::OnSelchangeBase() {
    const int index = static_cast<int>(SendMessageW(m_comboBase, CB_GETCURSEL, 0, 0));
    if (index < 0) return;
    WaitCursor wait;
    // A conversion that runs out of memory leaves everything as it was.
    KeepStateOnOutOfMemory(
        window_texts::kOutOfMemory, [&] { converter_.ChangeBase(index); }, true);
}

// ---- The number field -----------------------------------------------------------------------

void CMainDlg::RefuseNumberText(const char* message) {
    // The field's own paste has closed the clipboard again by now; a clipboard that another
    // program holds open keeps its content.
    EmptyClipboardOf(hwnd());
    fields_.m_strNumber.clear();
    fields_.m_strMessage = message;
    RefusalBeep();
}

void CMainDlg::OnChangeNumber() {
    try {
        UpdateData(true);
        const TextCheck check = CheckNumberText(fields_.m_strNumber, state_.g_nBase);
        if (!check.ok()) {
            RefuseNumberText(check.fault == TextFault::SecondPoint
                                 ? window_texts::kChangeSecondPoint
                                 : window_texts::kChangeRefusedCharacter);
        }
        // A long faultless text is left in the control as the user made it (caret included).
        if (fields_.m_strNumber.size() < kWriteBackLimit) UpdateData(false);
    } catch (const std::bad_alloc&) {
        // A text that could not be checked does not stay, as a refused one would not.
        fields_.m_strNumber.clear();
        ShowOutOfMemory(window_texts::kCheckOutOfMemory);
    }
}

void CMainDlg::OnNumberOutOfMemory() { ShowOutOfMemory(window_texts::kEditOutOfMemory); }

void CMainDlg::OnPaste() {
    WaitCursor wait;
    KeepStateOnOutOfMemory(window_texts::kPasteOutOfMemory, [&] {
        fields_.m_strNumber = ReadClipboardText(hwnd()).value_or(std::string());
        fields_.m_strMessage.clear();
        const TextCheck check = CheckNumberText(fields_.m_strNumber, state_.g_nBase);
        if (!check.ok()) {
            RefuseNumberText(check.fault == TextFault::SecondPoint
                                 ? window_texts::kPasteSecondPoint
                                 : window_texts::kPasteRefusedCharacter);
        }
        UpdateData(false);
    });
}

void CMainDlg::OnCopy() {
    KeepStateOnOutOfMemory(window_texts::kCopyOutOfMemory, [&] {
        UpdateData(true);
        WriteClipboardText(hwnd(), fields_.m_strNumber);
    });
}

void CMainDlg::OnGroupDigits() {
    WaitCursor wait;
    KeepStateOnOutOfMemory(window_texts::kGroupingOutOfMemory, [&] { converter_.OnGroupDigits(); });
}

void CMainDlg::OnClear() {
    fields_.m_strNumber.clear();
    fields_.m_strInfo = window_texts::kCleared;
    fields_.m_strMessage.clear();
    state_.g_nPointsTyped = 0;
    UpdateData(false);
}

void CMainDlg::OnCancel() { OnClear(); }

void CMainDlg::OnChangeStatus() {
    UpdateData(true);
    UpdateData(false);
}

// ---- Clock, colours, icon ------------------------------------------------------------------

void CMainDlg::BuildClockLine() {
    fields_.m_strClock = FormatClockLine(environment.localTime(), state_.g_szWeekday);
}

std::optional<INT_PTR> CMainDlg::OnTimer(UINT, WPARAM, LPARAM) {
    BuildClockLine();
    SetWindowTextGbk(Item(IDC_CLOCK), fields_.m_strClock);
    return std::nullopt;  // the default processing follows
}

std::optional<INT_PTR> CMainDlg::OnCtlColor(UINT message, WPARAM wParam, LPARAM lParam) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (!m_brushWhite) m_brushWhite = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH brush = DialogColours::Apply(message, dc);
    if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcW(hwnd(), message, wParam, lParam));
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (id == IDC_CLOCK) {
        SetTextColor(dc, kClockColour);
        return reinterpret_cast<INT_PTR>(m_brushWhite);
    }
    if (id == IDC_NUMBER) {
        SetTextColor(dc, kNumberColour);
        return reinterpret_cast<INT_PTR>(m_brushWhite);
    }
    return reinterpret_cast<INT_PTR>(brush);
}

std::optional<INT_PTR> CMainDlg::OnPaint(UINT, WPARAM, LPARAM) {
    if (!IsIconic(hwnd())) return std::nullopt;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd(), &paint);
    SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(hwnd(), &client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(hwnd(), &paint);
    return TRUE;
}

std::optional<INT_PTR> CMainDlg::OnQueryDragIcon(UINT, WPARAM, LPARAM) {
    return reinterpret_cast<INT_PTR>(m_hIcon);
}

std::optional<INT_PTR> CMainDlg::OnDestroy(UINT, WPARAM, LPARAM) {
    if (m_brushWhite) DeleteObject(m_brushWhite);
    m_brushWhite = nullptr;
    return std::nullopt;
}

// ---- Menu commands ---------------------------------------------------------------------------

void CMainDlg::OnTopMost() {
    const bool makeTopmost = state_.g_bTopMostNext != 0;
    CheckMenuItem(FileMenu(hwnd()), 0, MF_BYPOSITION | (makeTopmost ? MF_CHECKED : MF_UNCHECKED));
    SetWindowPos(hwnd(), makeTopmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);
    state_.g_bTopMostNext = makeTopmost ? 0 : 1;
}

void CMainDlg::OnViewHelp() {
    CHelpDlg help;
    help.DoModal(hwnd());
}

void CMainDlg::OnAppAbout() {
    CAboutDlg about;
    about.DoModal(hwnd());
}

std::optional<INT_PTR> CMainDlg::OnSysCommand(UINT, WPARAM command, LPARAM) {
    if (((command & 0xFFF0) & 0xFFFF) != IDM_ABOUTBOX) return std::nullopt;
    OnAppAbout();
    return TRUE;
}

void CMainDlg::OnFileSave() {
    KeepStateOnOutOfMemory(window_texts::kSaveOutOfMemory, [&] { SaveLog(); });
}

bool CMainDlg::SaveLog() {
    const std::optional<std::wstring> path = environment.askSavePath(hwnd());
    if (!path) return false;
    const SaveOutcome outcome = WriteResultsFile(*path, fields_.m_strClock, state_.g_strLog);
    if (!outcome.saved) {
        const std::wstring message = WidenGbk(window_texts::kSaveFailedHead) + *path +
                                     WidenGbk(window_texts::kSaveFailedReason) +
                                     WidenGbk(outcome.reason) +
                                     WidenGbk(window_texts::kSaveFailedTail);
        MessageBoxW(hwnd(), message.c_str(), WidenGbk(window_texts::kCaption).c_str(),
                    MB_OK | MB_ICONERROR);
        return false;
    }
    state_.g_strLog.clear();
    SetSaveCommand(false);
    return true;
}

void CMainDlg::OnClose() {
    if (!state_.g_strLog.empty()) {
        const int answer =
            MessageBoxW(hwnd(), WidenGbk(window_texts::kSaveQuestion).c_str(),
                        WidenGbk(window_texts::kCaption).c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return;
        // Ending after a save that did not happen would lose the log.
        if (answer == IDYES && !SaveLog()) return;
    }
    environment.endProcess(0);
}

std::optional<INT_PTR> CMainDlg::OnCloseMessage(UINT, WPARAM, LPARAM) {
    OnClose();
    return TRUE;
}

}  // namespace quorvan::ui
