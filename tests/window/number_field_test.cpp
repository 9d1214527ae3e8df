// The number field as the user, the program and assistive technology meet it: real key and mouse
// messages through the dialog's loop, its notifications, context menu, scroll bar and colours,
// the accessible text, and Esc and Alt+F4 wherever the focus is.

// clang-format off
#include "tests/window/window_harness.h"
#include <commctrl.h>
#include <imm.h>
#include <oleacc.h>
// clang-format on

#include <string>
#include <vector>

#include "doctest.h"
#include "texts/texts.h"
#include "ui/clipboard.h"
#include "ui/win_text.h"

using namespace quorvan;
using namespace quorvan::test;

namespace {
// Counts the EN_CHANGE notifications that the number field sends while it lives.
class ChangeCounter {
  public:
    // A control sends EN_CHANGE to its parent as a WM_COMMAND, and a WH_CALLWNDPROC hook on this
    // thread sees sent messages before the window does. The dialog needs no change to be counted.
    // The pointer is set before the hook, so the callback can use it from its first call.
    explicit ChangeCounter(HWND field) : field_(field) {
        g_self = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, Watch, nullptr, GetCurrentThreadId());
    }
    // The hook goes first, so no call arrives for an object that is being destroyed.
    ~ChangeCounter() {
        UnhookWindowsHookEx(hook_);
        g_self = nullptr;
    }
    int count() const { return count_; }
    void reset() { count_ = 0; }

  private:
    static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // lParam points to a CWPSTRUCT when the code is HC_ACTION, so that is tested before the
        // message is read. In WM_COMMAND the high word of wParam is the notification and lParam
        // the control, which keeps other controls from being counted.
        if (code == HC_ACTION && g_self && call->message == WM_COMMAND &&
            HIWORD(call->wParam) == EN_CHANGE &&
            reinterpret_cast<HWND>(call->lParam) == g_self->field_) {
            ++g_self->count_;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // A hook callback gets no user data, so it finds its counter here. This allows one live
    // counter at a time: a second would take over the pointer.
    static inline ChangeCounter* g_self = nullptr;
    HWND field_;
    HHOOK hook_;
    int count_ = 0;
};

std::string Digits(std::size_t n) {
    std::string digits;
    // The digits run 3 0 7 4 1 8 5 2 9 6 and then repeat. Neighbours differ, so text that is
    // shifted by a few characters does not compare equal, and the number has no leading zero.
    for (std::size_t i = 0; i < n; ++i) digits += static_cast<char>('0' + (i * 7 + 3) % 10);
    return digits;
}

// A window with `text` in the field (set as the user's own edit), focus in the field.
struct FieldWindow : MainWindow {
    explicit FieldWindow(const std::string& text) {
        SetWindowTextW(Item(IDC_NUMBER), ui::WidenGbk(text).c_str());  // no undo yet
        SetFocus(Item(IDC_NUMBER));
        Pump();
    }
    HWND field() const { return Item(IDC_NUMBER); }
    void Select(std::size_t from, std::size_t to) {
        // EM_SETSEL with two equal positions places the caret without selecting anything.
        SendMessageW(field(), EM_SETSEL, from, to);
        Pump();
    }
};
}  // namespace

TEST_CASE("the field is its own class with the template's styles, font and line height") {
    MainWindow w;
    HWND field = w.Item(IDC_NUMBER);
    wchar_t name[64] = {};
    GetClassNameW(field, name, 64);
    CHECK(std::wstring(name) == L"QuorvanNumberField");
    const LONG style = GetWindowLongW(field, GWL_STYLE);
    CHECK((style & ES_MULTILINE) != 0);
    CHECK((style & WS_VSCROLL) != 0);
    CHECK((style & WS_TABSTOP) != 0);
    // Without ES_AUTOHSCROLL a multi-line edit wraps its text, and without ES_WANTRETURN it leaves
    // Enter in a dialog to the default button.
    CHECK((style & (ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | WS_HSCROLL)) == 0);
    CHECK((GetWindowLongW(field, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0);
    // The dialog's font, one line per font height, text one pixel in as the system's control had.
    CHECK(SendMessageW(field, WM_GETFONT, 0, 0) == SendMessageW(w.hwnd, WM_GETFONT, 0, 0));
    w.EditNumber(Digits(300));
    HDC dc = GetDC(field);
    // A DC from GetDC starts with the system font, so the field's font must be selected before the
    // metrics are read, or the height would belong to another font.
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    ReleaseDC(field, dc);
    // EM_POSFROMCHAR packs x into the low word and y into the high word, in client coordinates.
    const LRESULT first = SendMessageW(field, EM_POSFROMCHAR, 0, 0);
    const LRESULT second =
        SendMessageW(field, EM_POSFROMCHAR, SendMessageW(field, EM_LINEINDEX, 1, 0), 0);
    CHECK(LOWORD(first) == 2);
    CHECK(HIWORD(first) == 1);
    CHECK(HIWORD(second) - HIWORD(first) == metrics.tmHeight);
    CHECK(LOWORD(second) == 2);
    // Dialog code of a multi-line edit, except that it leaves Tab and Esc to the dialog.
    CHECK(SendMessageW(field, WM_GETDLGCODE, 0, 0) ==
          (DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS));
    // With a MSG in lParam the dialog asks about one particular key. Claiming Tab or Esc here
    // would keep the dialog from moving the focus or acting on Esc.
    for (UINT key : {VK_TAB, VK_ESCAPE}) {
        MSG down = {field, WM_KEYDOWN, key, 0, 0, {0, 0}};
        CHECK((SendMessageW(field, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&down)) &
               (DLGC_WANTALLKEYS | DLGC_WANTTAB)) == 0);
    }
}

TEST_CASE("a long number wraps between any two characters, with the scroll bar's range") {
    MainWindow w;
    HWND field = w.Item(IDC_NUMBER);
    RECT area;
    SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    w.EditNumber(Digits(5000));
    const LRESULT lines = SendMessageW(field, EM_GETLINECOUNT, 0, 0);
    const LRESULT perLine = SendMessageW(field, EM_LINEINDEX, 1, 0);
    CHECK(perLine > 20);
    // This is division rounded up. With 60 characters to a line, 5000 digits fill 83 lines and
    // leave 20 over, so (5000 + 59) / 60 gives 84.
    CHECK(lines == (5000 + perLine - 1) / perLine);
    // Each full line reaches the right edge: one more digit would not fit.
    const int endOfLine = LOWORD(SendMessageW(field, EM_POSFROMCHAR, perLine - 1, 0));
    const int digit = endOfLine - LOWORD(SendMessageW(field, EM_POSFROMCHAR, perLine - 2, 0));
    CHECK(endOfLine + digit <= area.right);
    CHECK(endOfLine + 2 * digit > area.right);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(field, SB_VERT, &info);
    // Scroll positions count lines from 0, so the top of the range is the index of the last line.
    CHECK(info.nMax == lines - 1);
    SendMessageW(field, EM_SETSEL, 0, 0);  // back at the top
    const int lineHeight = HIWORD(SendMessageW(field, EM_POSFROMCHAR, perLine, 0)) -
                           HIWORD(SendMessageW(field, EM_POSFROMCHAR, 0, 0));
    // The page counts whole lines; the integer division drops a line that is cut off at the
    // bottom.
    CHECK(static_cast<int>(info.nPage) == (area.bottom - area.top) / lineHeight);

    // Grouped, a line still breaks anywhere, also inside a group.
    w.Click(IDC_GROUP);
    const std::string grouped = w.Number();
    const LRESULT groupedPerLine = SendMessageW(field, EM_LINEINDEX, 1, 0);
    CHECK(groupedPerLine > 20);
    CHECK(grouped.size() > 5000);
}

TEST_CASE("a screen reader reads it by line and finds the character under the pointer") {
    // What a screen reader asks an edit control for: line starts, lengths and texts, the line of
    // a character, and the character at a point.
    const std::string digits = Digits(1000);
    FieldWindow w(digits);
    HWND field = w.field();
    const auto perLine = static_cast<std::size_t>(SendMessageW(field, EM_LINEINDEX, 1, 0));
    // The positions and the buffer size below are built from this value, so the case stops here if
    // the text did not wrap.
    REQUIRE(perLine > 20);
    const auto lines = static_cast<std::size_t>(SendMessageW(field, EM_GETLINECOUNT, 0, 0));
    // Each line before the last is full, so a line's start is its index times the line length.
    const std::size_t lastStart = (lines - 1) * perLine;
    CHECK(SendMessageW(field, EM_LINEINDEX, lines - 1, 0) == static_cast<LRESULT>(lastStart));
    CHECK(SendMessageW(field, EM_LINEINDEX, lines, 0) == -1);
    CHECK(SendMessageW(field, EM_LINELENGTH, perLine + 3, 0) == static_cast<LRESULT>(perLine));
    CHECK(SendMessageW(field, EM_LINELENGTH, lastStart, 0) ==
          static_cast<LRESULT>(digits.size() - lastStart));
    w.Select(perLine + 5, perLine + 5);
    CHECK(SendMessageW(field, EM_LINELENGTH, static_cast<WPARAM>(-1), 0) ==
          static_cast<LRESULT>(perLine));  // the caret's line
    CHECK(SendMessageW(field, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0) == 1);

    // The buffer is longer than the line and filled with a marker, so a terminator or any
    // character written right behind the line would show.
    std::vector<wchar_t> line(perLine + 8, L'#');
    line[0] = static_cast<wchar_t>(line.size());  // the capacity, in the first word
    const LRESULT copied =
        SendMessageW(field, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line.data()));
    CHECK(copied == static_cast<LRESULT>(perLine));
    CHECK(ui::NarrowGbk(std::wstring(line.data(), perLine)) == digits.substr(perLine, perLine));
    CHECK(line[perLine] == L'#');  // not terminated

    w.Select(0, 0);
    for (std::size_t index : {std::size_t{0}, std::size_t{7}, perLine + 2, 2 * perLine - 1}) {
        CAPTURE(index);
        const POINT at = w.PointOfChar(index);
        // The reply holds the character's index in its low word and the line in its high word;
        // 1000 digits fit into 16 bits.
        const LRESULT found = SendMessageW(field, EM_CHARFROMPOS, 0, MAKELPARAM(at.x, at.y));
        CHECK(LOWORD(found) == index);
        CHECK(HIWORD(found) == index / perLine);
        CHECK(SendMessageW(field, EM_LINEFROMCHAR, index, 0) ==
              static_cast<LRESULT>(index / perLine));
    }
}

TEST_CASE("keys edit and move as in a multi-line edit") {
    struct Step {
        UINT key;
        std::vector<UINT> held;
    };
    struct Case {
        const char* name;
        std::size_t from, to;  // selection before
        std::vector<Step> keys;
        const char* text;        // after
        std::size_t start, end;  // selection after
    };
    // Each case starts from "12345.67", 8 characters long. In the Home and End case the 8 goes in
    // front and the 7 behind, which makes 10 characters with the caret at 10. Ctrl+Left stops at 6
    // because the point ends the run "67". Digits typed one after another are undone together, and
    // a second Ctrl+Z brings the text back selected, here the 1 from 8 to 9.
    const std::vector<Case> cases = {
        {"Backspace", 5, 5, {{VK_BACK, {}}}, "1234.67", 4, 4},
        {"Delete", 0, 0, {{VK_DELETE, {}}}, "2345.67", 0, 0},
        {"typing over a selection", 1, 4, {{'9', {}}}, "195.67", 2, 2},
        {"Home and End",
         3,
         3,
         {{VK_HOME, {}}, {'8', {}}, {VK_END, {}}, {'7', {}}},
         "812345.677",
         10,
         10},
        {"Shift+Left selects",
         4,
         4,
         {{VK_LEFT, {VK_SHIFT}}, {VK_LEFT, {VK_SHIFT}}},
         "12345.67",
         2,
         4},
        {"Ctrl+Shift+End selects to the end",
         2,
         2,
         {{VK_END, {VK_SHIFT, VK_CONTROL}}},
         "12345.67",
         2,
         8},
        {"Ctrl+Left to the run before", 8, 8, {{VK_LEFT, {VK_CONTROL}}}, "12345.67", 6, 6},
        {"Ctrl+A", 3, 3, {{'A', {VK_CONTROL}}}, "12345.67", 0, 8},
        {"Ctrl+A then a digit", 3, 3, {{'A', {VK_CONTROL}}, {'5', {}}}, "5", 1, 1},
        {"Ctrl+Z after typing puts it back",
         8,
         8,
         {{'1', {}}, {'2', {}}, {'Z', {VK_CONTROL}}},
         "12345.67",
         8,
         8},
        {"Ctrl+Z twice does it again",
         8,
         8,
         {{'1', {}}, {'Z', {VK_CONTROL}}, {'Z', {VK_CONTROL}}},
         "12345.671",
         8,
         9},
        {"Enter adds nothing", 3, 3, {{VK_RETURN, {}}}, "12345.67", 3, 3},
        {"a letter beyond the base beeps and stays out",
         3,
         3,
         {{'F', {VK_SHIFT}}},
         "12345.67",
         3,
         3},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        // A new window for each case keeps undo steps and selection from carrying over.
        FieldWindow w("12345.67");
        w.Select(c.from, c.to);
        for (const Step& step : c.keys) w.Press(step.key, step.held);
        CHECK(w.Number() == c.text);
        CHECK(w.Selection() == std::make_pair(c.start, c.end));
        // Enter goes through the dialog's loop, so the window must be shown to be still there, not
        // just its text unchanged.
        CHECK(IsWindow(w.hwnd));
        CHECK(w.endedWith.empty());
    }
}

TEST_CASE("clipboard keys: Ctrl+C/X/V, Ctrl+Insert, Shift+Insert, Shift+Delete") {
    struct Case {
        UINT key;
        UINT held;
        const char* text;       // after, from "12345" with "23" selected
        const char* clipboard;  // after, from "9"
    };
    // Positions 1 to 3 of "12345" hold "23". Cutting them leaves "145", and pasting "9" over them
    // gives "1945". Each pair of rows is one command with its two key combinations.
    const std::vector<Case> cases = {
        {'C', VK_CONTROL, "12345", "23"}, {VK_INSERT, VK_CONTROL, "12345", "23"},
        {'X', VK_CONTROL, "145", "23"},   {VK_DELETE, VK_SHIFT, "145", "23"},
        {'V', VK_CONTROL, "1945", "9"},   {VK_INSERT, VK_SHIFT, "1945", "9"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.key);
        FieldWindow w("12345");
        // The clipboard starts with a text that is not in the field, so a copy is visible there
        // and a paste is visible in the number.
        PutClipboardText("9");
        w.Select(1, 3);
        w.Press(c.key, {c.held});
        CHECK(w.Number() == c.text);
        CHECK(ClipboardText() == std::string(c.clipboard));
    }
}

TEST_CASE("AltGr and a letter (Ctrl and Alt held, as the key sends them) is no shortcut") {
    for (UINT key : {'A', 'V', 'X'}) {
        CAPTURE(key);
        FieldWindow w("12345");
        PutClipboardText("9");
        w.Select(1, 3);
        BYTE held[256] = {};
        // AltGr arrives as left Ctrl together with right Alt, so both the general and the sided
        // keys are marked. The high bit, 0x80, means that a key is down.
        for (UINT k : {VK_CONTROL, VK_LCONTROL, VK_MENU, VK_RMENU}) held[k] = 0x80;
        SetKeyboardState(held);
        // The key is posted so that it passes through the message loop, and the key state stays
        // set until Pump has handled it.
        PostMessageW(w.field(), WM_KEYDOWN, key, 1);
        Pump();
        const BYTE none[256] = {};
        // The keys are released again, or the next round and later cases would run with Ctrl and
        // Alt held.
        SetKeyboardState(const_cast<BYTE*>(none));
        // The three checks cover the three shortcuts: Ctrl+A would widen the selection, Ctrl+V
        // would replace "23" with 9, and Ctrl+X would remove it and change the clipboard.
        CHECK(w.Number() == "12345");
        CHECK(w.Selection() == std::make_pair<std::size_t, std::size_t>(1, 3));
        CHECK(ClipboardText() == std::string("9"));
    }
}

TEST_CASE("every change notifies EN_CHANGE once: typed, pasted, cut, cleared, undone, set") {
    FieldWindow w("123");
    // The counter starts after the window has its text, so setting "123" is not counted.
    ChangeCounter changes(w.field());
    HWND field = w.field();
    // Exactly one is expected, so both a missing and a doubled notification fail. Pumping before
    // the check also lets late ones arrive.
    const auto after = [&](const char* what, const std::function<void()>& act) {
        CAPTURE(what);
        changes.reset();
        act();
        Pump();
        CHECK(changes.count() == 1);
    };
    after("typed", [&] { w.Press('4'); });
    after("Backspace", [&] { w.Press(VK_BACK); });
    after("pasted", [&] {
        PutClipboardText("5");
        SendMessageW(field, WM_PASTE, 0, 0);
    });
    after("cut", [&] {
        // Selecting is not a change, so the Select inside this step must not add to the count.
        w.Select(0, 1);
        SendMessageW(field, WM_CUT, 0, 0);
    });
    after("cleared", [&] {
        w.Select(0, 1);
        SendMessageW(field, WM_CLEAR, 0, 0);
    });
    after("undone", [&] { SendMessageW(field, EM_UNDO, 0, 0); });
    after("replaced",
          [&] { SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"6")); });
    after("set", [&] { SetWindowTextW(field, L"777"); });
    CHECK(w.Number() == "777");

    // The program's own writes go through the data exchange, which discards the notification:
    // a grouped decimal result while the base still reads 2 is not refused.
    changes.reset();
    w.Click(IDC_GROUP);
    // Three digits form a single group, so grouping leaves the text "777" as it is.
    CHECK(w.Number() == "777");
    CHECK(SendMessageW(field, EM_CANUNDO, 0, 0) == FALSE);  // a set text empties the undo
}

TEST_CASE("the text limit holds typed and pasted text; the program's limit is none") {
    FieldWindow w("123");
    // The limit is compared as an unsigned number, since a value with the top bit set would count
    // as negative in a signed one.
    CHECK(static_cast<DWORD>(SendMessageW(w.field(), EM_GETLIMITTEXT, 0, 0)) >= 0x7FFFFFFEu);
    SendMessageW(w.field(), EM_SETLIMITTEXT, 5, 0);
    CHECK(SendMessageW(w.field(), EM_GETLIMITTEXT, 0, 0) == 5);
    w.Select(3, 3);
    PutClipboardText("4567");
    w.Press('V', {VK_CONTROL});
    // Three characters are there and five are allowed, so of the pasted "4567" just "45" fits.
    // Pasting is cut short, not refused as a whole.
    CHECK(w.Number() == "12345");
    w.Press('9');
    CHECK(w.Number() == "12345");
}

TEST_CASE("mouse: click places the caret, drag and Shift+click select, double click a run") {
    // The positions are 1 and 2 at 0 and 1, a space at 2, 345 at 3 to 5, the point at 6, 678 at 7
    // to 9, a space at 10 and 9 at 11. Spaces and the point end a run, which gives the
    // double-click results below.
    FieldWindow w("12 345.678 9");
    w.MouseDown(w.PointOfChar(4));
    w.MouseUp(w.PointOfChar(4));
    CHECK(w.Selection() == std::make_pair<std::size_t, std::size_t>(4, 4));

    w.MouseDown(w.PointOfChar(1));
    w.MouseMove(w.PointOfChar(5));
    w.MouseMove(w.PointOfChar(8));
    w.MouseUp(w.PointOfChar(8));
    CHECK(w.Selection() == std::make_pair<std::size_t, std::size_t>(1, 8));
    // A drag captures the mouse so that it can go on outside the field; letting go of the button
    // must give the capture back.
    CHECK(GetCapture() == nullptr);

    // The anchor is still 1 from the drag before, so the selection grows from 1-8 to 1-10 instead
    // of starting anew.
    w.MouseDown(w.PointOfChar(10), true);  // Shift keeps the anchor
    w.MouseUp(w.PointOfChar(10));
    CAPTURE(w.Selection().first);
    CAPTURE(w.Selection().second);
    CHECK(w.Selection() == std::make_pair<std::size_t, std::size_t>(1, 10));

    w.DoubleClick(w.PointOfChar(4));
    CHECK(w.Selection() == std::make_pair<std::size_t, std::size_t>(3, 6));  // "345"
    w.DoubleClick(w.PointOfChar(8));
    CHECK(w.Selection() == std::make_pair<std::size_t, std::size_t>(7, 10));  // "678"
    CHECK(GetFocus() == w.field());
}

TEST_CASE("wheel, scroll bar and page keys move the view of a long number") {
    FieldWindow w(Digits(20000));
    HWND field = w.field();
    w.Select(0, 0);
    const auto first = [&] { return SendMessageW(field, EM_GETFIRSTVISIBLELINE, 0, 0); };
    CHECK(first() == 0);
    // The wheel step is a user setting, so it is read from the system; 3 stays in place if the
    // call fails.
    UINT wheelLines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &wheelLines, 0);
    // A negative delta means that the wheel turned towards the user, which moves the view down.
    SendMessageW(field, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    CHECK(first() == static_cast<LRESULT>(wheelLines));
    SendMessageW(field, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    CHECK(first() == 0);
    SendMessageW(field, WM_VSCROLL, SB_LINEDOWN, 0);
    CHECK(first() == 1);
    SendMessageW(field, WM_VSCROLL, SB_BOTTOM, 0);
    const LRESULT lines = SendMessageW(field, EM_GETLINECOUNT, 0, 0);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(field, SB_VERT, &info);
    // The bottom position shows a full last page: with 300 lines and 10 to a page, the first
    // visible line is 290.
    CHECK(first() == lines - static_cast<LRESULT>(info.nPage));
    CHECK(info.nPos == first());

    w.Press(VK_HOME, {VK_CONTROL});
    CHECK(first() == 0);
    w.Press(VK_NEXT);
    CHECK(first() == static_cast<LRESULT>(info.nPage));
    w.Press(VK_END, {VK_CONTROL});
    CHECK(w.Selection() == std::make_pair<std::size_t, std::size_t>(20000, 20000));
    CHECK(first() == lines - static_cast<LRESULT>(info.nPage));
    w.Press(VK_UP);
    // The caret was behind the last digit. Up keeps its column in the line above, which is exactly
    // one line's length back.
    CHECK(w.Selection().first ==
          20000 - static_cast<std::size_t>(SendMessageW(field, EM_LINEINDEX, 1, 0)));
}

TEST_CASE("the context menu offers what the state allows and does it") {
    struct Case {
        const char* name;
        std::size_t from, to;
        bool clipboardText;
        std::vector<bool> enabled;  // undo, cut, copy, paste, delete, select all
        wchar_t choose;
        const char* text;  // after the choice
    };
    // With nothing selected and no text on the clipboard, Select All is the one command left. It
    // is off in turn when everything is selected already. Undo is off in each row because the
    // window's text was set, not typed.
    const std::vector<Case> cases = {
        {"nothing selected", 2, 2, false, {false, false, false, false, false, true}, L'a', "12345"},
        {"a selection, text on the clipboard",
         1,
         3,
         true,
         {false, true, true, true, true, true},
         L'd',
         "145"},
        {"everything selected", 0, 5, true, {false, true, true, true, true, false}, L't', ""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        FieldWindow w("12345");
        if (c.clipboardText) {
            PutClipboardText("6");
        } else {
            // The clipboard is not empty here but holds no text, so Paste must look at the format
            // and not just for any content.
            PutClipboardBitmapOnly();
        }
        w.Select(c.from, c.to);
        std::vector<bool> enabled;
        std::vector<std::string> names;
        // An open menu runs its own message loop and the call that opened it does not return until
        // it closes. The menu is therefore read in a callback while it is open, and the letter
        // then picks the command.
        const bool seen = WatchForMenu(
            [&] {
                const POINT at = w.PointOfChar(1);
                POINT screen = at;
                // WM_CONTEXTMENU carries screen coordinates, while the harness gives the point in
                // the field's own.
                ClientToScreen(w.field(), &screen);
                SendMessageW(w.field(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.field()),
                             MAKELPARAM(screen.x, screen.y));
            },
            [&](HMENU menu) {
                for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                    const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
                    // Separators take up positions in the menu too; skipping them keeps both lists
                    // at one entry for each command.
                    if (state & MF_SEPARATOR) continue;
                    wchar_t name[32] = {};
                    GetMenuStringW(menu, i, name, 32, MF_BYPOSITION);
                    names.push_back(ui::NarrowGbk(name));
                    enabled.push_back((state & (MF_GRAYED | MF_DISABLED)) == 0);
                }
            },
            c.choose);
        REQUIRE(seen);
        // The checks below index up to names[5], so the case must stop here if the count differs.
        REQUIRE(names.size() == 6);
        CHECK_GBK(names[0], "撤消(&U)");
        CHECK_GBK(names[1], "剪切(&T)");
        CHECK_GBK(names[2], "复制(&C)");
        CHECK_GBK(names[3], "粘贴(&P)");
        CHECK_GBK(names[4], "删除(&D)");
        CHECK_GBK(names[5], "全选(&A)");
        CHECK(enabled == c.enabled);
        CHECK(w.Number() == c.text);
    }
}

TEST_CASE("Esc clears the field wherever the focus is and never closes the window") {
    for (bool unsaved : {false, true}) {
        for (int focus : {IDC_NUMBER, IDC_BASE, IDC_GROUP, IDC_CLEAR}) {
            CAPTURE(unsaved);
            CAPTURE(focus);
            MainWindow w;
            if (unsaved) {
                // A finished conversion writes to the log, and that is what makes the window
                // unsaved.
                w.Type("255");
                w.PickBase(16);
            }
            w.EditNumber(unsaved ? "F.8.8" : "12.5");  // refused when unsaved: a message shows
            w.Type("7");
            SetFocus(w.Item(focus));
            Pump();
            // The watcher is in place before Esc is pressed, so a question about saving would be
            // recorded and answered, and the check on its texts would fail.
            MessageBoxAnswers answers({IDCANCEL});  // none may come
            w.Press(VK_ESCAPE);
            CHECK(answers.texts().empty());
            CHECK(w.endedWith.empty());
            CHECK(IsWindow(w.hwnd));
            CHECK(IsWindowVisible(w.hwnd));
            CHECK(w.Number().empty());
            CHECK(w.Text(IDC_STATUS_MSG).empty());
            CHECK_GBK(w.Text(IDC_STATUS_INFO), "清除数据");
            CHECK(w.dialog.state().g_nPointsTyped == 0);
            // Esc empties the field but not the log, so Save is still offered exactly when there
            // was a conversion before.
            CHECK(w.SaveEnabled() == unsaved);
            // The log must be empty when nothing was converted and filled otherwise; one
            // comparison covers both rounds.
            CHECK(w.dialog.state().g_strLog.empty() == !unsaved);
        }
    }
}

TEST_CASE("Alt+F4 closes the window wherever the focus is, asking first when unsaved") {
    for (int focus : {IDC_NUMBER, IDC_BASE, IDC_GROUP}) {
        CAPTURE(focus);
        MainWindow w;
        w.Type("255");
        w.PickBase(16);
        SetFocus(w.Item(focus));
        Pump();
        // No to the question about saving lets the window close, where Cancel would keep it open.
        MessageBoxAnswers answers({IDNO});
        w.Press(VK_F4, {VK_MENU});
        Pump(50);
        CHECK(answers.texts().size() == 1);
        // One entry means that the dialog ended once, with the result 0.
        CHECK(w.endedWith == std::vector<int>{0});
    }
}

TEST_CASE("the opened base list is as high as the template says") {
    MainWindow w;
    HWND list = w.Item(IDC_BASE);
    SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    REQUIRE(GetComboBoxInfo(list, &info));
    RECT opened, closed;
    // A list's rectangle is measured while it is open, before the list is closed again below.
    GetWindowRect(info.hwndList, &opened);
    GetWindowRect(list, &closed);
    SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
    // The template's height is in dialog units, which depend on the dialog's font; MapDialogRect
    // turns them into pixels.
    RECT template_ = {0, 0, 0, 111};
    MapDialogRect(w.hwnd, &template_);
    const int itemHeight = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0));
    const int whole = (closed.bottom - closed.top) + (opened.bottom - opened.top);
    CAPTURE(whole);
    CAPTURE(template_.bottom);
    // A combo box's template height covers the closed box and the opened list together. The list
    // is cut to whole items, so the total may fall short of it by less than one item.
    CHECK(whole <= template_.bottom);
    CHECK(whole > template_.bottom - itemHeight);
}

TEST_CASE("a refused text empties the clipboard only when it is free; another holder keeps it") {
    FieldWindow w("2.");
    PutClipboardText("kept");
    HWND holder = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // While one window has the clipboard open, OpenClipboard fails for any other window, even on
    // the same thread. The field's dialog therefore cannot empty it.
    REQUIRE(OpenClipboard(holder));
    BeepCounter beeps;
    SendMessageW(w.field(), EM_SETSEL, 2, 2);
    // Adding a second point makes "2..", which the check refuses.
    SendMessageW(w.field(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"."));
    Pump(100);
    CloseClipboard();
    DestroyWindow(holder);
    // Messages are pumped once more after the clipboard is free, so an emptying that had merely
    // been put off would still be caught.
    Pump(100);
    CHECK(w.Number().empty());
    CHECK_GBK(w.Text(IDC_STATUS_MSG), "请检查：小数点过多！");
    CHECK(beeps.count() == 1);
    CHECK(ClipboardText() == "kept");
}

TEST_CASE("no input method reaches the field") {
    FieldWindow w("1");
    // No input context on the window means that an input method has nothing to compose into.
    CHECK(ImmGetContext(w.field()) == nullptr);
    // The messages are also sent directly, since a window can receive them without a context; a 5
    // taken from either would show in the number.
    SendMessageW(w.field(), WM_IME_CHAR, L'5', 0);
    SendMessageW(w.field(), WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    Pump();
    CHECK(w.Number() == "1");
}

TEST_CASE("assistive technology finds an editable text called 数字 whose value is the number") {
    // COM is started outside the inner block and ended after it, so the interface is released and
    // the window destroyed while COM still runs.
    REQUIRE(SUCCEEDED(CoInitialize(nullptr)));
    {
        // Long enough for the value to be the whole number, where the name would have been cut.
        const std::string number = "12 345." + Digits(5000);
        FieldWindow w(number);
        IAccessible* accessible = nullptr;
        REQUIRE(SUCCEEDED(AccessibleObjectFromWindow(w.field(), OBJID_CLIENT, __uuidof(IAccessible),
                                                     reinterpret_cast<void**>(&accessible))));
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        // CHILDID_SELF asks about the field itself and not about one of its parts.
        self.lVal = CHILDID_SELF;
        BSTR name = nullptr;
        CHECK(SUCCEEDED(accessible->get_accName(self, &name)));
        // The inner parentheses turn the expression into one bool, since doctest cannot take a
        // bare && apart. The null test comes first because a failed call leaves no string to
        // compare.
        CHECK((name && std::wstring(name) == ui::WidenGbk(texts::kNumberFieldName)));
        // The caller owns the returned strings and must free them; SysFreeString accepts null.
        SysFreeString(name);
        VARIANT role;
        VariantInit(&role);
        CHECK(SUCCEEDED(accessible->get_accRole(self, &role)));
        CHECK(role.vt == VT_I4);
        CHECK(role.lVal == ROLE_SYSTEM_TEXT);
        BSTR value = nullptr;
        CHECK(SUCCEEDED(accessible->get_accValue(self, &value)));
        CHECK((value && std::wstring(value) == ui::WidenGbk(number)));
        SysFreeString(value);
        VARIANT state;
        VariantInit(&state);
        CHECK(SUCCEEDED(accessible->get_accState(self, &state)));
        CHECK((state.lVal & STATE_SYSTEM_FOCUSABLE) != 0);
        // This holds because FieldWindow put the focus into the field.
        CHECK((state.lVal & STATE_SYSTEM_FOCUSED) != 0);
        CHECK((state.lVal & STATE_SYSTEM_READONLY) == 0);
        accessible->Release();
    }
    CoUninitialize();
}

TEST_CASE("selected digits show in the system's highlight colours, the rest magenta on white") {
    FieldWindow w(Digits(200));
    w.Select(0, static_cast<std::size_t>(SendMessageW(w.field(), EM_LINEINDEX, 1, 0)));
    Pump(50);
    const Picture picture = TakePicture(w.field(), true);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const int line = HIWORD(
        SendMessageW(w.field(), EM_POSFROMCHAR, SendMessageW(w.field(), EM_LINEINDEX, 1, 0), 0));
    const RECT firstLine = {0, 0, picture.width, line};
    // This band starts two lines down and leaves a whole line between itself and the selection, so
    // no highlighted pixel can reach into it.
    const RECT lastLine = {0, 2 * line, picture.width, 3 * line};
    CHECK(picture.Count(firstLine, [&](COLORREF c) { return c == highlight; }) > 100);
    CHECK(picture.Count(lastLine, [&](COLORREF c) { return c == highlight; }) == 0);
    // Smoothed edges blend the text colour with white, so a range is accepted: much red and blue,
    // clearly less green. White itself, with green at 255, is left out.
    const auto magenta = [](COLORREF c) {
        return GetRValue(c) > 200 && GetBValue(c) > 200 && GetGValue(c) < 160;
    };
    CHECK(picture.Count(lastLine, magenta) > 20);
    CHECK(picture.Count(firstLine, magenta) == 0);
}

TEST_CASE("a conversion shows the wait cursor while it runs") {
    FieldWindow w("255");
    // The callback must be a lambda without captures to serve as a plain function pointer, so it
    // reports through a static variable, which is cleared first for a repeated run.
    static HCURSOR seen = nullptr;
    seen = nullptr;
    SetWindowSubclass(
        w.field(),
        [](HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
            // WM_SETTEXT arrives when the result is written into the field, which is still inside
            // the conversion, so the cursor is read at that moment.
            if (message == WM_SETTEXT) seen = GetCursor();
            return DefSubclassProc(window, message, wParam, lParam);
        },
        7, 0);
    w.PickBase(16);
    CHECK(w.Number() == "FF");
    CHECK(seen == LoadCursorW(nullptr, IDC_WAIT));
    // After the change the wait cursor must be gone again, or the user would think that the
    // program is still busy.
    CHECK(GetCursor() != LoadCursorW(nullptr, IDC_WAIT));
}

TEST_CASE("a base change reads the number field once") {
    // 400 decimal digits are 333 in base 16: too long for the write to compare, so it reads
    // nothing.
    FieldWindow w(Digits(400));
    static int reads = 0;
    reads = 0;
    SetWindowSubclass(
        w.field(),
        [](HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
            // Each read of the field's text arrives as a WM_GETTEXT. The subclass is set after the
            // window has its number, so reads during the setup are not counted.
            if (message == WM_GETTEXT) ++reads;
            return DefSubclassProc(window, message, wParam, lParam);
        },
        8, 0);
    w.PickBase(16);
    // This confirms what the case rests on: the result, 333 digits, is longer than 255 characters.
    // A shorter one could add a read that has nothing to do with the conversion.
    CHECK(w.dialog.fields().m_strNumber.size() > 255);
    CHECK(reads == 1);
}
