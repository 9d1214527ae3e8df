#include "ui/main_dialog.h"

#include <commdlg.h>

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
constexpr UINT kEmptyClipboardLater = WM_APP + 1;

std::tm CurrentLocalTime() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local ? *local : std::tm{};
}

HMENU FileMenu(HWND window) { return GetSubMenu(GetMenu(window), 0); }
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
    environment.localTime = CurrentLocalTime;
    environment.askSavePath = AskSavePathWithDialog;
    environment.endProcess = [](int status) { std::exit(status); };
    m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    m_brushWhite = CreateSolidBrush(RGB(255, 255, 255));
}

CMainDlg::~CMainDlg() {
    if (m_brushWhite) DeleteObject(m_brushWhite);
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
        OnMessage(WM_TIMER, &M::OnTimer),
        OnCommand(ID_TOPMOST, &M::OnTopMost),
        OnCommand(ID_EDIT_COPY_NUMBER, &M::OnCopy),
        OnCommand(ID_EDIT_PASTE_NUMBER, &M::OnPaste),
        OnCommand(ID_FILE_SAVE, &M::OnFileSave),
        OnMessages(WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, &M::OnCtlColor),
        OnCommand(IDOK, &M::OnClose),
        OnMessage(WM_CLOSE, &M::OnCloseMessage),
        OnNotify(IDC_BASE, CBN_SELCHANGE, &M::OnSelchangeBase),
        OnMessage(kEmptyClipboardLater, &M::OnEmptyClipboardLater),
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
        std::snprintf(item, sizeof item, texts::kBaseItemFormat, base);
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

    SendMessageW(m_comboBase, CB_SETCURSEL, state_.g_nPrevSel, 0);
    fields_.m_strGroupState = quorvan::texts::kGroupedOff;
    fields_.m_strMessage = texts::kWelcome;
    BuildClockLine();
    UpdateData(false);
    SetTimer(hwnd(), kClockTimer, kClockPeriodMs, nullptr);
    return TRUE;
}

void CMainDlg::OnOutOfMemory() noexcept {
    try {
        fields_.m_strMessage = texts::kOutOfMemory;
        UpdateData(false);
    } catch (...) {
        // Nothing more can be shown; the beep still tells the user.
    }
    RefusalBeep();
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
    // A conversion that runs out of memory must leave everything as it was: keep a copy of what
    // it may change, and put it back on failure.
    struct Before {
        ConverterState state;
        DisplayFields fields;
        bool saveEnabled;
    };
    std::optional<Before> before;
    try {
        UpdateData(true);
        before.emplace(Before{state_, fields_, SaveCommandEnabled()});
        converter_.OnSelchangeBase(index);
    } catch (const std::bad_alloc&) {
        if (before) {
            state_ = std::move(before->state);
            fields_ = std::move(before->fields);
            SetSaveCommand(before->saveEnabled);
        }
        SendMessageW(m_comboBase, CB_SETCURSEL, state_.g_nPrevSel, 0);
        OnOutOfMemory();
    }
}

// ---- The number field -----------------------------------------------------------------------

void CMainDlg::RefuseNumberText(const char* message) {
    // The edit control's own paste still holds the clipboard open while the change check runs;
    // the clipboard is then emptied as soon as the paste has let it go.
    if (!EmptyClipboardOf(hwnd())) PostMessageW(hwnd(), kEmptyClipboardLater, 0, 0);
    fields_.m_strNumber.clear();
    fields_.m_strMessage = message;
    RefusalBeep();
}

std::optional<INT_PTR> CMainDlg::OnEmptyClipboardLater(UINT, WPARAM, LPARAM) {
    EmptyClipboardOf(hwnd());
    return TRUE;
}

void CMainDlg::OnChangeNumber() {
    UpdateData(true);
    const TextCheck check = CheckNumberText(fields_.m_strNumber, state_.g_nBase);
    if (!check.ok()) {
        RefuseNumberText(check.fault == TextFault::SecondPoint ? texts::kChangeSecondPoint
                                                               : texts::kChangeRefusedCharacter);
    }
    // A long faultless text is left in the control as the user made it (caret included).
    if (fields_.m_strNumber.size() < kWriteBackLimit) UpdateData(false);
}

void CMainDlg::OnPaste() {
    fields_.m_strNumber = ReadClipboardText(hwnd()).value_or(std::string());
    fields_.m_strMessage.clear();
    const TextCheck check = CheckNumberText(fields_.m_strNumber, state_.g_nBase);
    if (!check.ok()) {
        RefuseNumberText(check.fault == TextFault::SecondPoint ? texts::kPasteSecondPoint
                                                               : texts::kPasteRefusedCharacter);
    }
    UpdateData(false);
}

void CMainDlg::OnCopy() {
    UpdateData(true);
    const std::string text = fields_.m_strNumber;
    WriteClipboardText(hwnd(), text);
}

void CMainDlg::OnGroupDigits() { converter_.OnGroupDigits(); }

void CMainDlg::OnClear() {
    fields_.m_strNumber.clear();
    fields_.m_strInfo = texts::kCleared;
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

void CMainDlg::OnFileSave() { SaveLog(); }

bool CMainDlg::SaveLog() {
    const std::optional<std::wstring> path = environment.askSavePath(hwnd());
    if (!path) return false;
    const SaveOutcome outcome = WriteResultsFile(*path, fields_.m_strClock, state_.g_strLog);
    if (!outcome.saved) {
        const std::wstring message = WidenGbk(texts::kSaveFailedHead) + *path +
                                     WidenGbk(texts::kSaveFailedReason) + WidenGbk(outcome.reason) +
                                     WidenGbk(texts::kSaveFailedTail);
        MessageBoxW(hwnd(), message.c_str(), WidenGbk(texts::kCaption).c_str(),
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
            MessageBoxW(hwnd(), WidenGbk(texts::kSaveQuestion).c_str(),
                        WidenGbk(texts::kCaption).c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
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
