// Drives the real main window with real messages: a modeless CMainDlg on this thread, a message
// pump, the real clipboard, and answers to the message boxes and dialogs it opens.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "res/resource.h"
#include "ui/main_dialog.h"

namespace quorvan::test {

// Narrow literals compile to GBK, like the program's texts. Failure messages show UTF-8.
std::string Utf8(const std::string& gbk);
#define CHECK_GBK(actual, expected) \
    CHECK(::quorvan::test::Utf8(actual) == ::quorvan::test::Utf8(expected))

// 2011-03-05 09:07:02, a Saturday.
std::tm FixedTime();

// Runs the thread's messages as the program's modal loop does: keys go through the main
// window's dialog handling (IsDialogMessage) first.
void Pump(int milliseconds = 0);

// A key and the keys (VK_SHIFT, VK_CONTROL, VK_MENU) held down while it is pressed.
struct Key {
    UINT key;
    std::vector<UINT> held = {};
};
// Types `keys` ahead, without running any message: each key, down and up, goes to the window
// that has the focus when the loop reads it, as the system routes typed keys, and its
// characters come before the next key. Pump delivers them.
void TypeAhead(const std::vector<Key>& keys);
// Posts `key`, down and up, to the window that has the focus now, for a modal loop that runs (a
// menu, a dialog) to read.
void PostKeyToFocus(UINT key);

// While it lives, looks every 50 ms, inside any modal loop too, for the first visible window of
// this thread that `match` accepts and hands it to `act`, once. Several watches can wait at once.
class WindowWatch {
  public:
    WindowWatch(std::function<bool(HWND)> match, std::function<void(HWND)> act);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool seen() const { return seen_; }

  private:
    static void CALLBACK Look(HWND, UINT, UINT_PTR timer, DWORD);
    static BOOL CALLBACK Offer(HWND window, LPARAM self);

    std::function<bool(HWND)> match_;
    std::function<void(HWND)> act_;
    bool seen_ = false;
    UINT_PTR timer_ = 0;
};
bool IsPopupMenu(HWND window);
std::function<bool(HWND)> WithCaption(const std::string& gbk);

// Counts refusal beeps while it lives.
class BeepCounter {
  public:
    BeepCounter();
    ~BeepCounter();
    int count() const;
};

// Answers the message boxes that open while it lives, one answer each, in order, and records
// their texts (GBK).
class MessageBoxAnswers {
  public:
    explicit MessageBoxAnswers(std::vector<int> answers);
    ~MessageBoxAnswers();
    const std::vector<std::string>& texts() const;
    // The background colour that each box gave its text, as the box was shown.
    const std::vector<COLORREF>& backgrounds() const;
};

// Answers the system's save dialog that opens while `open` runs with `path` and OK, as a user
// would type it. Returns whether the dialog was seen.
bool AnswerSaveDialog(const std::wstring& path, const std::function<void()>& open);

// A fresh empty folder for files that a test writes, removed with its files at the end.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    std::wstring Path(const wchar_t* name) const { return folder_ + L"\\" + name; }

  private:
    std::wstring folder_;
};

// The window's pixels as shown on the screen, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // How many pixels of `area` (in picture coordinates) satisfy `test`.
    int Count(const RECT& area, const std::function<bool(COLORREF)>& test) const;
};
Picture TakePicture(HWND window, bool clientOnly);
// Writes a 32-bit BMP file.
bool SaveBitmap(const Picture& picture, const std::wstring& path);

std::string ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);

// Runs `inspect` on the first visible window of this thread with `caption` (GBK) that opens
// while `open` runs (a modal dialog), then ends that dialog with `command`. Returns whether it
// was found.
bool WithModalWindow(const std::string& caption, const std::function<void()>& open,
                     const std::function<void(HWND)>& inspect, int command = IDOK);

// Runs `inspect` on the pop-up menu that opens while `open` runs, then types `key`, the mnemonic
// of the item to choose, into it. Returns whether the menu was seen.
bool WatchForMenu(const std::function<void()>& open, const std::function<void(HMENU)>& inspect,
                  wchar_t key);

// The clipboard, from outside the program.
void PutClipboardText(const std::string& gbk);
void PutClipboardBitmapOnly();
std::optional<std::string> ClipboardText();
bool ClipboardHasFormats();

struct MainWindow {
    MainWindow();
    ~MainWindow();

    ui::CMainDlg dialog;
    HWND hwnd = nullptr;
    std::vector<int> endedWith;                // statuses passed to the process end
    std::optional<std::wstring> nextSavePath;  // what the save dialog answers; nullopt: Cancel
    int saveDialogsShown = 0;

    HWND Item(int id) const { return GetDlgItem(hwnd, id); }
    std::string Text(int id) const;
    std::string Number() const { return Text(IDC_NUMBER); }
    // The user edits the field: its text becomes `gbk`, and the change check runs.
    void EditNumber(const std::string& gbk);
    void Type(const std::string& chars);
    void TypeCode(unsigned code);
    void PickBase(int base);
    // The mouse opens the base list with a click on it and clicks the item of `base`.
    void ClickBaseItem(int base);
    // A key pressed and let go as the user does it: WM_KEYDOWN (which the loop translates into
    // WM_CHAR) and WM_KEYUP to the window with the focus, with `held` keys (VK_SHIFT,
    // VK_CONTROL, VK_MENU) down meanwhile.
    void Press(UINT key, const std::vector<UINT>& held = {});
    // Each of `keys` (digits, lower-case letters, point, space) pressed in turn.
    void PressKeys(const std::string& keys);
    // Mouse buttons on the number field at a character's place, as the user clicks there.
    POINT PointOfChar(std::size_t index) const;
    void MouseDown(POINT at, bool shift = false);
    void MouseMove(POINT to);
    void MouseUp(POINT at);
    void DoubleClick(POINT at);
    // The number field's selection (start, end).
    std::pair<std::size_t, std::size_t> Selection() const;
    void Command(int id);
    void Click(int id);
    bool SaveEnabled() const;
    bool TopMostChecked() const;
};

}  // namespace quorvan::test
