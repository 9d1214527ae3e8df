/*
 * Drives the program's window inside the test's own process, with posted and sent keys, clicks and
 * commands, and reads back texts, pixels, clipboard and files. What is posted takes effect only
 * when Pump or some modal loop runs the thread's messages. A call that opens a modal window does
 * not return until that window closes, so its answer must be arranged beforehand: a hook answers
 * message boxes, and timers look for other windows and menus. Beep count, box answers, main window
 * and typed keys are globals of this file, so tests run on one thread with one main window at a
 * time.
 */
#include "tests/window/window_harness.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "ui/beep.h"
#include "ui/clipboard.h"
#include "ui/dialog_colours.h"
#include "ui/win_text.h"

namespace quorvan::test {

namespace {
int g_beeps = 0;
void CountBeep() { ++g_beeps; }

// Answers are used up in order, with next as the index of the coming one. Texts and backgrounds
// grow together, one entry for each answered box, so equal indexes belong to the same box.
struct BoxState {
    HHOOK hook = nullptr;
    std::vector<int> answers;
    std::size_t next = 0;
    std::vector<std::string> texts;
    std::vector<COLORREF> backgrounds;
};
// A hook procedure gets no pointer of the caller's, so the state is reached through this global.
// It is null while no MessageBoxAnswers exists.
BoxState* g_boxes = nullptr;

std::string ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return ui::NarrowGbk(name);
}

// Runs when a window of the thread is about to be activated, at which point a message box already
// has its controls. Once the answers are used up, a further box is neither recorded nor answered
// and stays open.
LRESULT CALLBACK AnswerBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && g_boxes) {
        HWND window = reinterpret_cast<HWND>(wParam);
        HWND text = GetDlgItem(window, 0xFFFF);  // a message box's text
        // Other dialogs share the class #32770, so the text control with the message box's id is
        // required too.
        if (ClassOf(window) == "#32770" && text && g_boxes->next < g_boxes->answers.size()) {
            g_boxes->texts.push_back(ui::GetWindowTextGbk(text));
            HDC dc = CreateCompatibleDC(nullptr);
            // Asks the box for its brush as its text control does when it paints; the memory DC
            // only serves as the argument. Without a brush the recorded colour stays 0.
            auto brush = reinterpret_cast<HBRUSH>(SendMessageW(window, WM_CTLCOLORSTATIC,
                                                               reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(text)));
            LOGBRUSH colour = {};
            if (brush) GetObjectW(brush, sizeof colour, &colour);
            g_boxes->backgrounds.push_back(colour.lbColor);
            DeleteDC(dc);
            // Posted, so that the box takes the answer in its own message loop after the
            // activation is complete.
            PostMessageW(window, WM_COMMAND, g_boxes->answers[g_boxes->next++], 0);
        }
    }
    return CallNextHookEx(g_boxes ? g_boxes->hook : nullptr, code, wParam, lParam);
}

// The watches that wait, by their timers.
std::map<UINT_PTR, WindowWatch*>& Watches() {
    static std::map<UINT_PTR, WindowWatch*> watches;
    return watches;
}
}  // namespace

std::string Utf8(const std::string& gbk) {
    const std::wstring wide = ui::WidenGbk(gbk);
    // An empty text returns here because WideCharToMultiByte treats a length of 0 as an error.
    // After that, the first call measures and the second one fills.
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// tm_year counts from 1900 and tm_mon from 0, so month 2 is March. Month, day, hour, minute and
// second all have one digit, so missing padding shows in a formatted time.
std::tm FixedTime() {
    std::tm t = {};
    t.tm_year = 111;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 2;
    t.tm_wday = 6;
    return t;
}

namespace {
HWND g_mainWindow = nullptr;  // the main window of the test that runs, for the dialog keys

// Keys typed ahead, by the id that their place in the message queue carries.
struct TypedKey {
    UINT key;
    std::vector<UINT> held;
    bool down;
};
constexpr UINT kTypedKeyMessage = WM_APP + 0x51;
std::map<WPARAM, TypedKey> g_typedAhead;
// Not reset between tests: a message left over from an earlier test carries an id that is no
// longer in the map, and DeliverTypedKey ignores it.
WPARAM g_nextTypedKey = 0;

// A key message as the system makes it: WM_SYSKEYDOWN and WM_SYSKEYUP while Alt is held.
MSG KeyMessage(HWND to, UINT key, bool alt, bool down) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    const LPARAM context = alt ? (1 << 29) : 0;
    MSG message = {};
    message.hwnd = to;
    message.message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    message.wParam = key;
    message.lParam = 1 | scan | context | (down ? 0 : (3u << 30));
    return message;
}

// Replaces the thread's whole key table, where 0x80 marks a key as down. Keys not listed count as
// up, so an empty list releases everything.
void HoldKeys(const std::vector<UINT>& held) {
    BYTE keys[256] = {};
    for (UINT k : held) keys[k] = 0x80;
    SetKeyboardState(keys);
}

bool Holds(const std::vector<UINT>& held, UINT key) {
    return std::find(held.begin(), held.end(), key) != held.end();
}

// The program's loop: keys go through the main window's dialog handling first.
void Handle(MSG& message) {
    // IsDialogMessageW dispatches what it handles, so such a message must not be dispatched again.
    // IsWindow covers a test whose main window has already been destroyed.
    if (g_mainWindow && IsWindow(g_mainWindow) && IsDialogMessageW(g_mainWindow, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void DeliverTypedKey(WPARAM id) {
    const auto found = g_typedAhead.find(id);
    // The entry is gone when the main window's destructor has cleared the map before the message
    // came up.
    if (found == g_typedAhead.end()) return;
    // Copied out and erased before it is handled, so the entry is spent even if handling the key
    // pumps messages again.
    const TypedKey typed = found->second;
    g_typedAhead.erase(found);
    HoldKeys(typed.held);
    // The focus is read at delivery and not when the key was typed, so keys typed after a Tab
    // reach the control that the Tab moved to.
    MSG key = KeyMessage(GetFocus(), typed.key, Holds(typed.held, VK_MENU), typed.down);
    Handle(key);
    // The characters that the key made come before the keys typed after it, as the system
    // orders its posted messages before its input.
    MSG character;
    while (PeekMessageW(&character, nullptr, WM_CHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
        Handle(character);
    }
    HoldKeys({});
}
}  // namespace

// Empties the queue at least once, even for 0 milliseconds. The signed difference survives the
// wrap of the tick count: with end at 3 and the clock at 0xFFFFFFFE, it is 5 and the loop goes on.
void Pump(int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A thread message has no window, and DispatchMessageW would drop it, so it is picked
            // out here.
            if (!message.hwnd && message.message == kTypedKeyMessage) {
                DeliverTypedKey(message.wParam);
            } else {
                Handle(message);
            }
        }
        if (milliseconds > 0) Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

// Only queues the keys, a press and a release for each, and returns; they are delivered in order
// by a later Pump.
void TypeAhead(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
        for (bool down : {true, false}) {
            const WPARAM id = g_nextTypedKey++;
            g_typedAhead[id] = TypedKey{key.key, key.held, down};
            PostThreadMessageW(GetCurrentThreadId(), kTypedKeyMessage, id, 0);
        }
    }
}

// Both halves go to the window that has the focus now, and nothing is pumped. As ordinary window
// messages they also get through when a modal loop, not Pump, takes them from the queue.
void PostKeyToFocus(UINT key) {
    HoldKeys({});
    HWND focus = GetFocus();
    MSG down = KeyMessage(focus, key, false, true);
    MSG up = KeyMessage(focus, key, false, false);
    PostMessageW(focus, down.message, down.wParam, down.lParam);
    PostMessageW(focus, up.message, up.wParam, up.lParam);
}

// The count is shared and starts again at 0 here, so only one counter can be in use at a time.
BeepCounter::BeepCounter() {
    g_beeps = 0;
    ui::SetRefusalBeepHook(CountBeep);
}
BeepCounter::~BeepCounter() { ui::SetRefusalBeepHook(nullptr); }
int BeepCounter::count() const { return g_beeps; }

// The state is in place before the hook is set, since the hook reads it. The hook covers this
// thread alone, so only message boxes opened on it are answered.
MessageBoxAnswers::MessageBoxAnswers(std::vector<int> answers) {
    g_boxes = new BoxState;
    g_boxes->answers = std::move(answers);
    g_boxes->hook = SetWindowsHookExW(WH_CBT, AnswerBoxes, nullptr, GetCurrentThreadId());
}
MessageBoxAnswers::~MessageBoxAnswers() {
    // Unhooked first, so that the hook cannot run on the deleted state.
    UnhookWindowsHookEx(g_boxes->hook);
    delete g_boxes;
    g_boxes = nullptr;
}
// The reference is good only while this object lives, as the destructor deletes the vector.
const std::vector<std::string>& MessageBoxAnswers::texts() const { return g_boxes->texts; }
const std::vector<COLORREF>& MessageBoxAnswers::backgrounds() const { return g_boxes->backgrounds; }

WindowWatch::WindowWatch(std::function<bool(HWND)> match, std::function<void(HWND)> act)
    : match_(std::move(match)), act_(std::move(act)) {
    // A timer without a window gets its id from the system and is served by whichever message loop
    // the thread runs, including the modal loop of the window being waited for.
    timer_ = SetTimer(nullptr, 0, 50, &WindowWatch::Look);
    Watches()[timer_] = this;
}

// Without its entry in the map, a timer message that is still queued finds no watch and does
// nothing. The timer may already have been stopped by Offer.
WindowWatch::~WindowWatch() {
    KillTimer(nullptr, timer_);
    Watches().erase(timer_);
}

void CALLBACK WindowWatch::Look(HWND, UINT, UINT_PTR timer, DWORD) {
    const auto found = Watches().find(timer);
    if (found == Watches().end() || found->second->seen_) return;
    EnumThreadWindows(GetCurrentThreadId(), &WindowWatch::Offer,
                      reinterpret_cast<LPARAM>(found->second));
}

// Called for one window after another until one is visible and matches. That one is acted on, once
// per watch, and FALSE ends the enumeration.
BOOL CALLBACK WindowWatch::Offer(HWND window, LPARAM self) {
    auto* watch = reinterpret_cast<WindowWatch*>(self);
    if (!IsWindowVisible(window) || !watch->match_(window)) return TRUE;
    watch->seen_ = true;  // before acting: the act may run a loop in which the timer fires
    KillTimer(nullptr, watch->timer_);
    watch->act_(window);
    return FALSE;
}

bool IsPopupMenu(HWND window) { return ClassOf(window) == "#32768"; }

std::function<bool(HWND)> WithCaption(const std::string& gbk) {
    // The caption is captured by value because the returned function outlives the argument.
    return [gbk](HWND window) { return ui::GetWindowTextGbk(window) == gbk; };
}

// The file name box identifies the dialog. The watch has to exist before open runs, as open
// returns only after the dialog has closed. The result is false if no such dialog was seen.
bool AnswerSaveDialog(const std::wstring& path, const std::function<void()>& open) {
    const auto fileNameBox = [](HWND dialog) { return GetDlgItem(dialog, 0x47C); };
    WindowWatch watch([&](HWND window) { return fileNameBox(window) != nullptr; },
                      [&](HWND dialog) {
                          SetWindowTextW(fileNameBox(dialog), path.c_str());
                          PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                      });
    open();
    return watch.seen();
}

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    // GetTempPathW ends its path with a backslash, so the name follows directly. Process id and
    // tick count keep the folders of different runs apart.
    folder_ = std::wstring(base) + L"quorvan-test-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(GetTickCount());
    CreateDirectoryW(folder_.c_str(), nullptr);
}

// Only files directly in the folder are deleted. DeleteFileW fails on "." and ".." and on
// subfolders, and RemoveDirectoryW removes only an empty folder, so one with a subfolder stays.
TempFolder::~TempFolder() {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder_.c_str());
}

// The area is clipped to the picture, and its right and bottom edges are exclusive. In a picture 4
// wide, an area from -3 to 10 covers columns 0 to 3.
int Picture::Count(const RECT& area, const std::function<bool(COLORREF)>& test) const {
    int count = 0;
    for (int y = std::max(0L, area.top); y < std::min<long>(height, area.bottom); ++y) {
        for (int x = std::max(0L, area.left); x < std::min<long>(width, area.right); ++x) {
            if (test(At(x, y))) ++count;
        }
    }
    return count;
}

// With clientOnly the picture's origin is the client area's corner, otherwise that of the whole
// window with frame and menu. Coordinates for Count must be chosen to match.
Picture TakePicture(HWND window, bool clientOnly) {
    RECT rect;
    if (clientOnly) {
        GetClientRect(window, &rect);
    } else {
        GetWindowRect(window, &rect);
    }
    Picture picture;
    picture.width = rect.right - rect.left;
    picture.height = rect.bottom - rect.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // This memory belongs to the bitmap, so the pixels are copied out before DeleteObject.
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // What the window shows on the screen, its controls included, once it has painted.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(20);
    HDC screen = clientOnly ? GetDC(window) : GetWindowDC(window);
    BitBlt(dc, 0, 0, picture.width, picture.height, screen, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
    // GDI may hold drawing calls back in a batch; the bits can be read directly only once the copy
    // has been carried out.
    GdiFlush();
    const auto* bgra = static_cast<const unsigned char*>(bits);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        // Each pixel is stored as blue, green, red and an unused byte, so the bytes 10, 20, 30, 0
        // become RGB(30, 20, 10). Rows of 32-bit pixels need no padding, which lets one index run
        // through the whole picture.
        picture.pixels[i] = RGB(bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i]);
    }
    // A bitmap cannot be deleted while it is selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

bool SaveBitmap(const Picture& picture, const std::wstring& path) {
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    // Four bytes for each pixel and no row padding: a 4 by 4 picture has 64 bytes, which start at
    // offset 14 + 40 = 54 and make a file of 118.
    const DWORD pixelBytes = static_cast<DWORD>(picture.pixels.size() * 4);
    BITMAPFILEHEADER head = {};
    BITMAPINFOHEADER info = {};
    head.bfType = 0x4D42;  // "BM"
    head.bfOffBits = sizeof head + sizeof info;
    head.bfSize = head.bfOffBits + pixelBytes;
    info.biSize = sizeof info;
    info.biWidth = picture.width;
    // A negative height means that the top row comes first, the order in which Picture keeps its
    // pixels.
    info.biHeight = -picture.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    std::vector<unsigned char> bgra(pixelBytes);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        bgra[4 * i] = GetBValue(picture.pixels[i]);
        bgra[4 * i + 1] = GetGValue(picture.pixels[i]);
        bgra[4 * i + 2] = GetRValue(picture.pixels[i]);
        bgra[4 * i + 3] = 255;
    }
    bool ok = std::fwrite(&head, sizeof head, 1, file) == 1;
    ok = ok && std::fwrite(&info, sizeof info, 1, file) == 1;
    ok = ok && std::fwrite(bgra.data(), 1, bgra.size(), file) == bgra.size();
    // fclose stands first so that the file is closed even after a failed write. Its own failure
    // counts too, since buffered bytes may be written only then.
    return std::fclose(file) == 0 && ok;
}

// A file that cannot be opened gives an empty string, just as an empty file does; FileExists tells
// the two apart.
std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    if (std::FILE* file = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// True for a folder as well as for a file.
bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Once the window with this caption shows, inspect looks at it and then the command is posted to
// close it. The command must be one that ends the window, or open does not return. The result is
// false if the window was not seen.
bool WithModalWindow(const std::string& caption, const std::function<void()>& open,
                     const std::function<void(HWND)>& inspect, int command) {
    WindowWatch watch(WithCaption(caption), [&](HWND window) {
        inspect(window);
        PostMessageW(window, WM_COMMAND, command, 0);
    });
    open();
    return watch.seen();
}

// MN_GETHMENU turns the popup's window into its menu handle. The key is posted after inspect and
// has to close the menu, by choosing an item for example, so that open can return.
bool WatchForMenu(const std::function<void()>& open, const std::function<void(HMENU)>& inspect,
                  wchar_t key) {
    WindowWatch watch(IsPopupMenu, [&](HWND menu) {
        inspect(reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0)));
        PostMessageW(menu, WM_CHAR, key, 0);
    });
    open();
    return watch.seen();
}

void PutClipboardText(const std::string& gbk) {
    if (!ui::WriteClipboardText(nullptr, gbk)) throw std::runtime_error("clipboard busy");
}

void PutClipboardBitmapOnly() {
    ui::ClipboardSession clipboard(nullptr);
    if (!clipboard.open()) throw std::runtime_error("clipboard busy");
    // Takes away earlier formats, text included, so that the bitmap is the one put there.
    EmptyClipboard();
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    // Once this succeeds the system owns the bitmap, so it is not deleted here.
    SetClipboardData(CF_BITMAP, bitmap);
}

std::optional<std::string> ClipboardText() { return ui::ReadClipboardText(nullptr); }

// Also false when the clipboard cannot be opened.
bool ClipboardHasFormats() {
    ui::ClipboardSession clipboard(nullptr);
    return clipboard.open() && CountClipboardFormats() > 0;
}

MainWindow::MainWindow() {
    ui::DialogColours::Enable(RGB(225, 240, 255), RGB(0, 0, 0));
    // Set before Create, so that the dialog has the replacements from its start. An end of the
    // process is only recorded, and the save dialog becomes a count and a prepared path. The
    // lambdas hold this, so the object must stay where it is.
    dialog.environment.localTime = FixedTime;
    dialog.environment.endProcess = [this](int status) { endedWith.push_back(status); };
    dialog.environment.askSavePath = [this](HWND) {
        ++saveDialogsShown;
        return nextSavePath;
    };
    hwnd = dialog.Create(nullptr);
    if (!hwnd) throw std::runtime_error("the main window could not be created");
    g_mainWindow = hwnd;
    ShowWindow(hwnd, SW_SHOW);
    // Waits at most about a second for the window to show.
    for (int i = 0; i < 200 && !IsWindowVisible(hwnd); ++i) Pump(5);
    Pump();
}

MainWindow::~MainWindow() {
    // Lets what is still queued be handled while keys are still routed through the main window;
    // after that, keys typed ahead and not yet delivered are dropped.
    Pump();
    g_mainWindow = nullptr;
    g_typedAhead.clear();
    ui::DialogColours::Disable();
}

std::string MainWindow::Text(int id) const { return ui::GetWindowTextGbk(Item(id)); }

void MainWindow::EditNumber(const std::string& gbk) {
    // Replacing the selection notifies the dialog like a user's edit; WM_SETTEXT would not.
    SendMessageW(Item(IDC_NUMBER), EM_SETSEL, 0, -1);
    SendMessageW(Item(IDC_NUMBER), EM_REPLACESEL, TRUE,
                 reinterpret_cast<LPARAM>(ui::WidenGbk(gbk).c_str()));
    Pump();
}

void MainWindow::Type(const std::string& chars) {
    // Through unsigned char, so that a byte above 0x7F is not sign-extended into a wrong code.
    for (char c : chars) TypeCode(static_cast<unsigned char>(c));
}

// The character goes straight to the number field, whichever control has the focus and past the
// dialog's key handling.
void MainWindow::TypeCode(unsigned code) {
    SendMessageW(Item(IDC_NUMBER), WM_CHAR, code, 1);
    Pump();
}

// CB_SETCURSEL moves the selection without telling the dialog, so the notification follows by
// hand. Both are sent, so the dialog has reacted when this returns.
void MainWindow::PickBase(int base) {
    HWND list = Item(IDC_BASE);
    SendMessageW(list, CB_SETCURSEL, base - 2, 0);
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_BASE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

// Goes the user's way with the mouse, where PickBase only sets the result. It throws if the list
// does not drop down.
void MainWindow::ClickBaseItem(int base) {
    HWND list = Item(IDC_BASE);
    RECT box;
    GetClientRect(list, &box);
    const LPARAM middle = MAKELPARAM(box.right / 2, box.bottom / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageW(list, WM_LBUTTONUP, 0, middle);
    Pump(20);
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(list, &info) || !IsWindowVisible(info.hwndList)) {
        throw std::runtime_error("the base list did not open");
    }
    // Scrolled to the item, as the user scrolls to it, then clicked.
    SendMessageW(info.hwndList, LB_SETTOPINDEX, base - 2, 0);
    RECT item = {};
    // Asked for after the scrolling, because the rectangle is where the item lies in the list at
    // present.
    SendMessageW(info.hwndList, LB_GETITEMRECT, base - 2, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM(item.left + 5, (item.top + item.bottom) / 2);
    PostMessageW(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(info.hwndList, WM_LBUTTONUP, 0, at);
    Pump(50);
}

// Held keys are only marked in the key table and get no messages of their own. The table keeps
// them until both halves have been pumped, so code that asks for the key state in between sees
// them down.
void MainWindow::Press(UINT key, const std::vector<UINT>& held) {
    const bool alt = Holds(held, VK_MENU);
    HoldKeys(held);
    // Each half goes to the window that has the focus at that moment.
    for (bool down : {true, false}) {
        const MSG message = KeyMessage(GetFocus(), key, alt, down);
        PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
        Pump();
    }
    HoldKeys({});
}

void MainWindow::PressKeys(const std::string& keys) {
    // The low byte is the virtual key; the shift state in the high byte is dropped, so "F" and "f"
    // press the same key without Shift.
    for (char c : keys) Press(static_cast<UINT>(VkKeyScanW(static_cast<wchar_t>(c)) & 0xFF));
}

POINT MainWindow::PointOfChar(std::size_t index) const {
    // The position comes as two 16-bit halves. The casts to short keep the sign, since a character
    // scrolled out of view can lie at a negative coordinate.
    const LRESULT at = SendMessageW(Item(IDC_NUMBER), EM_POSFROMCHAR, index, 0);
    // A pixel in and half a line down: inside the character, nearer its left edge.
    return {static_cast<short>(LOWORD(at)) + 1, static_cast<short>(HIWORD(at)) + 8};
}

namespace {
void PostMouse(HWND window, UINT message, WPARAM keys, POINT at) {
    PostMessageW(window, message, keys, MAKELPARAM(at.x, at.y));
    Pump();
}
}  // namespace

void MainWindow::MouseDown(POINT at, bool shift) {
    // Shift is given both in the key table and in the message's flags, because a control may look
    // at either. The table is cleared once the press has been pumped.
    BYTE keys[256] = {};
    if (shift) keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    PostMouse(Item(IDC_NUMBER), WM_LBUTTONDOWN, MK_LBUTTON | (shift ? MK_SHIFT : 0), at);
    BYTE none[256] = {};
    SetKeyboardState(none);
}

void MainWindow::MouseMove(POINT to) { PostMouse(Item(IDC_NUMBER), WM_MOUSEMOVE, MK_LBUTTON, to); }

void MainWindow::MouseUp(POINT at) { PostMouse(Item(IDC_NUMBER), WM_LBUTTONUP, 0, at); }

// The order in which the system reports a double click: the second press arrives as
// WM_LBUTTONDBLCLK instead of another WM_LBUTTONDOWN.
void MainWindow::DoubleClick(POINT at) {
    MouseDown(at);
    MouseUp(at);
    PostMouse(Item(IDC_NUMBER), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    MouseUp(at);
}

std::pair<std::size_t, std::size_t> MainWindow::Selection() const {
    // Read through pointers because the message's return value has only 16 bits for each end. The
    // end is exclusive, and both are equal when nothing is selected.
    DWORD start = 0, end = 0;
    SendMessageW(Item(IDC_NUMBER), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

void MainWindow::Command(int id) {
    // Sent, so a command that opens a modal window returns only after that window is closed; its
    // answer or watch must be set up first.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
}

void MainWindow::Click(int id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }

bool MainWindow::SaveEnabled() const {
    // For a missing item GetMenuState returns all bits set, which counts as not enabled here.
    const UINT state = GetMenuState(GetSubMenu(GetMenu(hwnd), 0), ID_FILE_SAVE, MF_BYCOMMAND);
    return !(state & (MF_DISABLED | MF_GRAYED));
}

bool MainWindow::TopMostChecked() const {
    // Looked up by position, as the first entry of the first menu, so moving that entry breaks
    // this.
    return (GetMenuState(GetSubMenu(GetMenu(hwnd), 0), 0, MF_BYPOSITION) & MF_CHECKED) != 0;
}

}  // namespace quorvan::test
