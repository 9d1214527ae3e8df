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
#include "res/resource.h"
#include "texts/texts.h"
#include "ui/beep.h"
#include "ui/clipboard.h"
#include "ui/dialog_colours.h"
#include "ui/help_about.h"
#include "ui/number_field.h"
#include "ui/results_file.h"

namespace quorvan::ui {

namespace {
constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockPeriodMs = 1000;
constexpr COLORREF kNumberColour = RGB(255, 0, 255);
constexpr COLORREF kClockColour = RGB(255, 100, 0);
// The base list's height in the template (res/quorvan.rc), opened list included, in dialog units.
constexpr int kBaseListOpenedHeight = 111;

std::tm CurrentLocalTime() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local ? *local : std::tm{};
}

HMENU FileMenu(HWND window) { return GetSubMenu(GetMenu(window), 0); }

// Wine's drop-down list keeps the key presses with Alt (WM_SYSKEYDOWN) but Alt+Up and Alt+Down to
// itself. This subclass hands Alt+F4 on to the system's own handling (close the window), as the
// list does on Windows.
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
        OnNotify(IDC_BASE, CBN_SELENDOK, &M::OnSelendokBase),
        OnNotify(IDC_BASE, CBN_CLOSEUP, &M::OnCloseupBase),
        OnNotify(IDC_BASE, CBN_SELENDCANCEL, &M::OnSelendcancelBase),
    };
    // The list's second notice of a mouse pick comes right after the first, with no other
    // message between them.
    if (message != WM_COMMAND || wParam != MAKEWPARAM(IDC_BASE, CBN_SELCHANGE)) {
        m_bPickShown = false;
    }
    return DispatchThrough(kMessageMap, *this, message, wParam, lParam);
}

void CMainDlg::DoDataExchange(DataExchange& exchange) {
    if (!m_comboBase) m_comboBase = Item(IDC_BASE);
    DisplayFields& fields = session_.ExchangedFields();
    exchange.Text(IDC_STATUS_INFO, fields.m_strInfo);
    exchange.Text(IDC_NUMBER, fields.m_strNumber);
    exchange.Text(IDC_STATUS_MSG, fields.m_strMessage);
    exchange.Text(IDC_STATUS_GROUP, fields.m_strGroupState);
    exchange.Text(IDC_CLOCK, fields.m_strClock);
}

BOOL CMainDlg::OnInitDialog() {
    HWND baseList = Item(IDC_BASE);
    for (int base = kMinBase; base <= kMaxBase; ++base) {
        const std::wstring item = WidenGbk(texts::BaseListItem(base));
        SendMessageW(baseList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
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
    // The field starts with an edit control's limit on its text; numbers of any length go in
    // whole, typed or pasted.
    SendMessageW(Item(IDC_NUMBER), EM_SETLIMITTEXT, 0, 0);
    SizeBaseList();
    SetWindowSubclass(m_comboBase, PassAltF4On, kAltF4Subclass, 0);

    SendMessageW(m_comboBase, CB_SETCURSEL, state().g_nPrevSel, 0);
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

void CMainDlg::OnOutOfMemory() noexcept { ShowFailure(Action::kOther); }

void CMainDlg::ShowFailure(Action action) noexcept {
    try {
        ShowControls(session_.ReportFailure(action, Failure::kOutOfMemory), true);
    } catch (...) {
        RefusalBeep();  // nothing more can be shown; the beep still tells the user
    }
}

void CMainDlg::Show(Action action, const Reply& reply, bool writeFields) {
    try {
        ShowControls(reply, writeFields);
        session_.Settle();
    } catch (const std::bad_alloc&) {
        try {
            ShowControls(session_.TakeBack(action, Failure::kOutOfMemory), true);
        } catch (...) {
            RefusalBeep();
        }
    }
}

void CMainDlg::ShowControls(const Reply& reply, bool writeFields) {
    // The field's own paste has closed the clipboard again by now; a clipboard that another
    // program holds open keeps its content.
    if (reply.emptyClipboard) EmptyClipboardOf(hwnd());
    if (writeFields) UpdateData(false);
    SendMessageW(m_comboBase, CB_SETCURSEL, state().g_nPrevSel, 0);
    SendMessageW(Item(IDC_GROUP), BM_SETCHECK, state().g_bGrouped ? BST_CHECKED : BST_UNCHECKED, 0);
    SetSaveCommand(session_.SaveAvailable());
    for (int i = 0; i < reply.beeps; ++i) RefusalBeep();
}

void CMainDlg::SetSaveCommand(bool enabled) {
    EnableMenuItem(FileMenu(hwnd()), ID_FILE_SAVE,
                   MF_BYCOMMAND | (enabled ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
}

// ---- The base list ------------------------------------------------------------------------

// A pick: an arrow key in the closed list, or a click on an item. While the list is open, its
// arrow keys only move through it: the base changes once, when the list closes on an item (Enter
// or a click, the item shown before included), from the base the number is written in.
void CMainDlg::OnSelchangeBase() {
    if (SendMessageW(m_comboBase, CB_GETDROPPEDSTATE, 0, 0)) return;
    const int index = static_cast<int>(SendMessageW(m_comboBase, CB_GETCURSEL, 0, 0));
    // A click on an item notifies once more after the list closed (Wine): the window shows the
    // pick already, and the list shows the base it left (after a failure, the one before).
    const bool secondNotice = m_bPickShown && index == state().g_nPrevSel;
    m_bPickShown = false;
    if (!secondNotice) ChangeBaseToSelection();
}

void CMainDlg::OnSelendokBase() { m_bPickOnClose = true; }

void CMainDlg::OnCloseupBase() {
    if (!m_bPickOnClose) return;
    m_bPickOnClose = false;
    ChangeBaseToSelection();
    m_bPickShown = true;
}

// Esc closed the list: the base it showed before stays.
void CMainDlg::OnSelendcancelBase() {
    m_bPickOnClose = false;
    SendMessageW(m_comboBase, CB_SETCURSEL, state().g_nPrevSel, 0);
}

void CMainDlg::ChangeBaseToSelection() {
    const int index = static_cast<int>(SendMessageW(m_comboBase, CB_GETCURSEL, 0, 0));
    if (index < 0) return;
    WaitCursor wait;
    try {
        UpdateData(true);
    } catch (const std::bad_alloc&) {
        return ShowFailure(Action::kChangeBase);
    }
    Show(Action::kChangeBase, session_.ChangeBase(index));
}

// ---- The number field -----------------------------------------------------------------------

void CMainDlg::OnChangeNumber() {
    try {
        // Into memory kept between reads: a long number is read whole on every keystroke.
        ReadWindowTextGbk(Item(IDC_NUMBER), m_strEdited);
    } catch (const std::bad_alloc&) {
        return ShowFailure(Action::kCheckEdit);  // the field shows the last checked text again
    }
    const Reply reply = session_.CheckEdit(m_strEdited);
    // A long faultless text is left in the control as the user made it (caret included): the
    // data exchange would set it again, as it compares only short texts.
    Show(Action::kCheckEdit, reply,
         reply.numberRewritten || fields().m_strNumber.size() <= DataExchange::kCompareLimit);
}

void CMainDlg::OnNumberOutOfMemory() { ShowFailure(Action::kEdit); }

void CMainDlg::OnPaste() {
    WaitCursor wait;
    std::optional<std::string> text;
    try {
        text = ReadClipboardText(hwnd());
    } catch (const std::bad_alloc&) {
        return ShowFailure(Action::kPaste);
    }
    Show(Action::kPaste, session_.Paste(std::move(text)));
}

void CMainDlg::OnCopy() {
    try {
        UpdateData(true);
        WriteClipboardText(hwnd(), fields().m_strNumber);
    } catch (const std::bad_alloc&) {
        ShowFailure(Action::kCopy);
    }
}

void CMainDlg::OnGroupDigits() {
    WaitCursor wait;
    Show(Action::kGrouping, session_.ToggleGrouping());
}

void CMainDlg::OnClear() { Show(Action::kClear, session_.Clear()); }

void CMainDlg::OnCancel() { OnClear(); }

void CMainDlg::OnChangeStatus() {
    UpdateData(true);
    UpdateData(false);
}

// ---- Clock, colours, icon ------------------------------------------------------------------

void CMainDlg::BuildClockLine() { session_.Tick(environment.localTime()); }

// The clock line ticks on while it has the focus: its selection stays, the whole line when it
// was whole, so that a copy at a tick takes the text the user selected.
std::optional<INT_PTR> CMainDlg::OnTimer(UINT, WPARAM, LPARAM) {
    BuildClockLine();
    HWND clock = Item(IDC_CLOCK);
    const bool focused = GetFocus() == clock;
    DWORD start = 0;
    DWORD end = 0;
    if (focused) {
        SendMessageW(clock, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
    }
    const bool whole = start == 0 && end == static_cast<DWORD>(GetWindowTextLengthW(clock));
    SetWindowTextGbk(clock, fields().m_strClock);
    if (focused) SendMessageW(clock, EM_SETSEL, whole ? 0 : start, whole ? -1 : end);
    return std::nullopt;  // the default processing follows
}

std::optional<INT_PTR> CMainDlg::OnCtlColor(UINT message, WPARAM wParam, LPARAM lParam) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (!m_brushWhite) m_brushWhite.reset(CreateSolidBrush(RGB(255, 255, 255)));
    HBRUSH brush = DialogColours::Apply(message, dc);
    if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcW(hwnd(), message, wParam, lParam));
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (id == IDC_CLOCK) {
        SetTextColor(dc, kClockColour);
        return reinterpret_cast<INT_PTR>(m_brushWhite.get());
    }
    if (id == IDC_NUMBER) {
        SetTextColor(dc, kNumberColour);
        return reinterpret_cast<INT_PTR>(m_brushWhite.get());
    }
    return reinterpret_cast<INT_PTR>(brush);
}

std::optional<INT_PTR> CMainDlg::OnPaint(UINT, WPARAM, LPARAM) {
    if (!IsIconic(hwnd())) return std::nullopt;
    PaintSession paint(hwnd());
    SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(paint.dc()), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(hwnd(), &client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    DrawIcon(paint.dc(), x, y, m_hIcon);
    return TRUE;
}

std::optional<INT_PTR> CMainDlg::OnQueryDragIcon(UINT, WPARAM, LPARAM) {
    return reinterpret_cast<INT_PTR>(m_hIcon);
}

std::optional<INT_PTR> CMainDlg::OnDestroy(UINT, WPARAM, LPARAM) {
    m_brushWhite.reset();
    return std::nullopt;
}

// ---- Menu commands ---------------------------------------------------------------------------

void CMainDlg::OnTopMost() {
    const bool makeTopmost = session_.ToggleTopMost();
    CheckMenuItem(FileMenu(hwnd()), 0, MF_BYPOSITION | (makeTopmost ? MF_CHECKED : MF_UNCHECKED));
    SetWindowPos(hwnd(), makeTopmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);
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
    try {
        SaveLog();
    } catch (const std::bad_alloc&) {
        ShowFailure(Action::kSave);
    }
}

bool CMainDlg::SaveLog() {
    const std::optional<std::wstring> path = environment.askSavePath(hwnd());
    if (!path) return false;
    const SaveOutcome outcome = WriteResultsFile(*path, fields().m_strClock, session_.Log());
    if (!outcome.saved) {
        const std::wstring message = WidenGbk(texts::kSaveFailedHead) + *path +
                                     WidenGbk(texts::kSaveFailedReason) + WidenGbk(outcome.reason) +
                                     WidenGbk(texts::kSaveFailedTail);
        MessageBoxW(hwnd(), message.c_str(), WidenGbk(texts::kCaption).c_str(),
                    MB_OK | MB_ICONERROR);
        return false;
    }
    session_.MarkSaved();
    SetSaveCommand(false);
    return true;
}

void CMainDlg::OnClose() {
    if (session_.SaveAvailable()) {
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
