// The main window under Wine: its start, the keystroke filter, the text checks, base changes,
// grouping, Clear, the clipboard commands, always-on-top, the clock and the colours.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "doctest.h"
#include "engine/converter.h"
#include "engine/memory_budget.h"
#include "tests/window/window_harness.h"
#include "texts/texts.h"
#include "ui/win_text.h"

using namespace quorvan;
using namespace quorvan::test;

namespace {
// The flags say whether item is a position or a command id. The buffer starts out zeroed, so an
// item that is not found gives an empty string.
std::string MenuText(HMENU menu, UINT item, UINT flags) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, item, text, 128, flags);
    return ui::NarrowGbk(text);
}

// CB_GETLBTEXT takes no buffer size: the 32 characters must hold the longest item with its closing
// zero.
std::string ListItem(HWND list, int index) {
    wchar_t text[32] = {};
    SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return ui::NarrowGbk(text);
}
}  // namespace

TEST_CASE("the window opens as designed, with the texts library's words") {
    MainWindow w;
    CHECK_GBK(ui::GetWindowTextGbk(w.hwnd), texts::kCaption);
    CHECK(w.Number().empty());
    CHECK_GBK(w.Text(IDC_STATUS_GROUP), texts::kGroupedOff);
    CHECK_GBK(w.Text(IDC_STATUS_MSG), texts::kWelcome);
    CHECK(w.Text(IDC_STATUS_INFO).empty());
    CHECK_GBK(w.Text(IDC_CLOCK), "☆ 2011年03月05日 09:07:02 星期六 ☆");
    // The length counts GBK bytes: each star and each Chinese character takes two, digits, colons
    // and spaces one, which makes 36.
    CHECK(w.Text(IDC_CLOCK).size() == 36);
    CHECK_GBK(w.Text(IDC_GROUP), QUORVAN_TEXT_GROUP);
    CHECK_GBK(w.Text(IDC_CLEAR), QUORVAN_TEXT_CLEAR);
    CHECK_GBK(ui::GetWindowTextGbk(GetWindow(w.Item(IDC_BASE), GW_HWNDPREV)),
              QUORVAN_TEXT_BASE_LABEL);
    CHECK(SendMessageW(w.Item(IDC_GROUP), BM_GETCHECK, 0, 0) == BST_UNCHECKED);

    HWND list = w.Item(IDC_BASE);
    // Bases 2 to 62 make 61 items at index base minus 2, so the selected index 8 is base 10.
    REQUIRE(SendMessageW(list, CB_GETCOUNT, 0, 0) == 61);
    CHECK(SendMessageW(list, CB_GETCURSEL, 0, 0) == 8);
    for (int base = 2; base <= 62; ++base)
        CHECK_GBK(ListItem(list, base - 2), texts::BaseListItem(base));
    // A base of one digit has a space before it, which lines its item up with those of two digits.
    CHECK_GBK(ListItem(list, 0), " 2进制");
    CHECK_GBK(ListItem(list, 60), "62进制");

    HMENU menu = GetMenu(w.hwnd);
    CHECK_GBK(MenuText(menu, 0, MF_BYPOSITION), QUORVAN_TEXT_MENU_FILE);
    CHECK_GBK(MenuText(menu, 1, MF_BYPOSITION), QUORVAN_TEXT_MENU_EDIT);
    CHECK_GBK(MenuText(menu, 2, MF_BYPOSITION), QUORVAN_TEXT_MENU_HELP);
    CHECK_GBK(MenuText(menu, ID_TOPMOST, MF_BYCOMMAND), QUORVAN_TEXT_MENU_TOPMOST);
    CHECK_GBK(MenuText(menu, ID_FILE_SAVE, MF_BYCOMMAND), QUORVAN_TEXT_MENU_SAVE);
    CHECK_GBK(MenuText(menu, IDOK, MF_BYCOMMAND), QUORVAN_TEXT_MENU_EXIT);
    CHECK_GBK(MenuText(menu, ID_EDIT_COPY_NUMBER, MF_BYCOMMAND), QUORVAN_TEXT_MENU_COPY);
    CHECK_GBK(MenuText(menu, ID_EDIT_PASTE_NUMBER, MF_BYCOMMAND), QUORVAN_TEXT_MENU_PASTE);
    CHECK_GBK(MenuText(menu, ID_VIEW_HELP, MF_BYCOMMAND), QUORVAN_TEXT_MENU_VIEW_HELP);
    CHECK_GBK(MenuText(menu, ID_APP_ABOUT, MF_BYCOMMAND), QUORVAN_TEXT_MENU_ABOUT);
    CHECK_FALSE(w.SaveEnabled());
    CHECK_FALSE(w.TopMostChecked());

    // FALSE asks for the window's own system menu; TRUE would reset it to the standard one and
    // throw away the About item that is checked here.
    HMENU system = GetSystemMenu(w.hwnd, FALSE);
    const int last = GetMenuItemCount(system) - 1;
    CHECK(GetMenuItemID(system, last) == IDM_ABOUTBOX);
    CHECK_GBK(MenuText(system, last, MF_BYPOSITION), QUORVAN_TEXT_SYSTEM_MENU_ABOUT);
    // The item before the last must be the line that sets About apart from the standard commands.
    CHECK((GetMenuState(system, last - 1, MF_BYPOSITION) & MF_SEPARATOR) != 0);

    CHECK(SendMessageW(w.hwnd, WM_GETICON, ICON_BIG, 0) != 0);
    CHECK(SendMessageW(w.hwnd, WM_GETICON, ICON_SMALL, 0) != 0);
    CHECK(GetFocus() == w.Item(IDC_NUMBER));
    // Numbers of any length: the limit that a field starts with is lifted.
    CHECK(static_cast<DWORD>(SendMessageW(w.Item(IDC_NUMBER), EM_GETLIMITTEXT, 0, 0)) >=
          0x7FFFFFFEu);
}

// The rule itself is the session's (tests/session_test.cpp); here the road from WM_CHAR through
// the keystroke filter to the field and the beeps.
TEST_CASE("typed characters: the digits of the base and one point go in, the rest beep") {
    MainWindow w;
    w.PickBase(16);  // the field is empty: only the base changes
    BeepCounter beeps;
    // G is no digit of base 16, and the small f is refused too, since this base takes its letters
    // as capitals. Two beeps, and just the F goes in.
    w.Type("GFf");
    CHECK(w.Number() == "F");
    CHECK(beeps.count() == 2);
    w.Click(IDC_CLEAR);
    // The refused point does not stop what follows: the 2 still goes in. The counter runs on from
    // the two beeps above, hence three in all.
    w.Type("1.5.2");  // the second point beeps
    CHECK(w.Number() == "1.52");
    CHECK(beeps.count() == 3);
}

TEST_CASE("Ctrl+Backspace is code 127: it beeps and deletes nothing; Backspace and Ctrl+H delete") {
    struct Case {
        const char* name;
        UINT key;
        std::vector<UINT> held;
        std::string left;
        int beeps;
    };
    // Ctrl+H yields the same character code, 8, as Backspace, so the filter must let it through,
    // while 127 is neither a digit nor an editing key to it.
    const std::vector<Case> cases = {
        {"Ctrl+Backspace", VK_BACK, {VK_CONTROL}, "123456", 1},
        {"Ctrl+Shift+Backspace", VK_BACK, {VK_CONTROL, VK_SHIFT}, "123456", 1},
        {"Backspace", VK_BACK, {}, "12345", 0},
        {"Ctrl+H", 'H', {VK_CONTROL}, "12345", 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        MainWindow w;
        w.PressKeys("123456");
        BeepCounter beeps;
        w.Press(c.key, c.held);
        CHECK(w.Number() == c.left);
        CHECK(beeps.count() == c.beeps);
    }
}

TEST_CASE("a character from 128 up is dropped with one beep for each of its GBK bytes") {
    struct Case {
        unsigned code;
        int beeps;
    };
    const std::vector<Case> cases = {
        {0x4E2D, 2},  // 中: D6 D0
        {0x20AC, 1},  // €: 80
        {0x0E01, 1},  // a Thai letter, which GBK lacks: one refused '?'
        {0x4E57, 2},  // 乗: 81 5C, the trail byte reads as a backslash
    };
    MainWindow w;
    // Base 62 takes all the digits and both cases of letters, so a byte of a split character that
    // read as one of them would get into the field.
    w.PickBase(62);
    for (const Case& c : cases) {
        CAPTURE(c.code);
        // A new counter for each character; the window is shared, as each one leaves the field
        // empty.
        BeepCounter beeps;
        w.TypeCode(c.code);
        CHECK(w.Number().empty());
        CHECK(beeps.count() == c.beeps);
    }
}

TEST_CASE("picking bases converts, logs and enables Save") {
    MainWindow w;
    w.Type("255");
    w.PickBase(16);
    CHECK(w.Number() == "FF");
    CHECK_GBK(w.Text(IDC_STATUS_INFO), "10进制数转16进制数");
    CHECK(w.dialog.state().g_strLog == " 10进制数:\n255\n 转16进制数:\nFF\n\n");
    CHECK(w.SaveEnabled());
    // The second conversion starts from the FF that the first one left in the field, not from the
    // typed 255: FF is 3*64 + 7*8 + 7, so 377 in base 8.
    w.PickBase(8);
    CHECK(w.Number() == "377");
    CHECK_GBK(w.Text(IDC_STATUS_INFO), "16进制数转8进制数");
}

TEST_CASE("a zero is refused at a base change: the list keeps the new base, Save stays grey") {
    MainWindow w;
    // A number worth nothing is refused: the field is emptied and no log entry is made, but the
    // base change itself stands, with index 14 being base 16.
    w.EditNumber("0");
    w.PickBase(16);
    CHECK(w.Number().empty());
    CHECK_GBK(w.Text(IDC_STATUS_MSG), texts::kEnterValidData);
    CHECK(w.dialog.state().g_strLog.empty());
    CHECK_FALSE(w.SaveEnabled());
    CHECK(SendMessageW(w.Item(IDC_BASE), CB_GETCURSEL, 0, 0) == 14);
}

namespace {
// Stands in for the real memory reading and gives 1 MiB for both figures.
memory::Room OneMegabyteLeft() { return {1 << 20, 1 << 20}; }
}  // namespace

// A click on an item of the open list notifies twice (Wine: the list closes, then the selection
// changed); the fields show what the pick made of the number.
TEST_CASE("a base picked with the mouse: the list's second notice changes nothing") {
    SUBCASE("a result that is a refused number stays") {
        MainWindow w;
        w.PickBase(8);
        // "00" passes the check and converts to "0", which would itself be refused at a pick. If
        // the second notice were taken as another pick, the field would be emptied and a message
        // shown.
        w.PressKeys("00");
        w.ClickBaseItem(16);
        CHECK(w.Number() == "0");
        CHECK(w.Text(IDC_STATUS_MSG).empty());
        CHECK(w.dialog.state().g_nBase == 16);
        CHECK(w.dialog.state().g_strLog == " 8进制数:\n00\n 转16进制数:\n0\n\n");
    }
    SUBCASE("a conversion that does not fit in memory: its message stays") {
        MainWindow w;
        w.Type("255");
        w.PickBase(16);
        const std::string log = w.dialog.state().g_strLog;
        // A 1 and 1048576 F's are about 1.26 million decimal digits, so the result alone would
        // need more than the 1 MiB that the probe reports.
        const std::string number = "1" + std::string(std::size_t{1} << 20, 'F');
        w.EditNumber(number);
        // The probe is in force for the whole program, so it is set just around the click and
        // taken out again before the checks; left in, it would reach into later test cases.
        memory::SetMemoryProbe(OneMegabyteLeft);
        w.ClickBaseItem(10);
        memory::SetMemoryProbe(nullptr);
        CHECK_GBK(w.Text(IDC_STATUS_MSG), texts::kConversionOutOfMemory);
        CHECK(w.Number() == number);
        CHECK(w.dialog.state().g_strLog == log);
        // Unlike a refused number, a conversion that fails for lack of memory undoes the pick: the
        // base and the list both return to 16, and the number and the log stay.
        CHECK(w.dialog.state().g_nBase == 16);
        CHECK(SendMessageW(w.Item(IDC_BASE), CB_GETCURSEL, 0, 0) == 14);
    }
}

TEST_CASE("the change check empties the field and the clipboard on a fault") {
    MainWindow w;
    // The paste at the end gives 2.1.5. Each part is fine by itself, so the second point can be
    // found only in the whole text after the change.
    w.EditNumber("2.");
    SendMessageW(w.Item(IDC_NUMBER), EM_SETSEL, 2, 2);  // caret at the end
    PutClipboardText("1.5");
    BeepCounter beeps;
    w.Press('V', {VK_CONTROL});
    CHECK(w.Number().empty());
    CHECK_GBK(w.Text(IDC_STATUS_MSG), texts::kChangeSecondPoint);
    // The refused text is removed from the clipboard too, so pressing Ctrl+V again would not bring
    // it back.
    CHECK_FALSE(ClipboardHasFormats());
    CHECK(beeps.count() == 1);
}

TEST_CASE("a good paste into the field stays as pasted") {
    MainWindow w;
    w.EditNumber("12");
    SendMessageW(w.Item(IDC_NUMBER), EM_SETSEL, 2, 2);
    PutClipboardText("3 4.5");
    BeepCounter beeps;
    // Sent straight to the field, this goes past the Paste command and leaves the checking to the
    // change check. The pasted space stays where it was: 12 and "3 4.5" make "123 4.5".
    SendMessageW(w.Item(IDC_NUMBER), WM_PASTE, 0, 0);
    CHECK(w.Number() == "123 4.5");
    CHECK_GBK(w.Text(IDC_STATUS_MSG), "WELCOME TO USE !");  // an earlier message stays
    CHECK(beeps.count() == 0);
    CHECK(ClipboardText() == "3 4.5");
}

TEST_CASE("the Paste command replaces the number and checks it") {
    struct Case {
        const char* clipboard;
        const char* number;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"12 345.6", "12 345.6", ""},  // spaces kept, not regrouped
        {"1.5a", "", texts::kPasteRefusedCharacter},
    };
    for (const Case& c : cases) {
        CAPTURE(c.clipboard);
        MainWindow w;
        // The old number must vanish in both cases, replaced by the pasted text or emptied by the
        // refusal.
        w.EditNumber("777");
        PutClipboardText(c.clipboard);
        BeepCounter beeps;
        w.Command(ID_EDIT_PASTE_NUMBER);
        CHECK(w.Number() == c.number);
        CHECK_GBK(w.Text(IDC_STATUS_MSG), c.message);
        // An empty message marks the accepted case. The single beep and the emptied clipboard
        // belong to a refusal; good text stays on the clipboard.
        const bool refused = c.message[0] != '\0';
        CHECK(beeps.count() == (refused ? 1 : 0));
        CHECK(ClipboardHasFormats() == !refused);
    }
}

TEST_CASE("the Paste command with no text on the clipboard empties the field silently") {
    MainWindow w;
    w.EditNumber("12");
    // The clipboard is not empty but has no text format. The command still replaces the number,
    // with nothing, and this is no refusal: no beep and no message.
    PutClipboardBitmapOnly();
    BeepCounter beeps;
    w.Command(ID_EDIT_PASTE_NUMBER);
    CHECK(w.Number().empty());
    CHECK(w.Text(IDC_STATUS_MSG).empty());
    CHECK(beeps.count() == 0);
}

TEST_CASE("grouping switches on and off with its box, and survives a conversion") {
    MainWindow w;
    w.EditNumber("1234567.1234567");
    w.Click(IDC_GROUP);
    // The whole part is grouped from the right and the fraction from the point onwards, so the
    // short group is at the front of the one and at the end of the other.
    CHECK(w.Number() == "1 234 567.123 456 7");
    CHECK_GBK(w.Text(IDC_STATUS_GROUP), texts::kGroupedOn);
    CHECK(SendMessageW(w.Item(IDC_GROUP), BM_GETCHECK, 0, 0) == BST_CHECKED);
    w.Click(IDC_GROUP);
    CHECK(w.Number() == "1234567.1234567");
    CHECK_GBK(w.Text(IDC_STATUS_GROUP), texts::kGroupedOff);
    CHECK(SendMessageW(w.Item(IDC_GROUP), BM_GETCHECK, 0, 0) == BST_UNCHECKED);

    // The grouped decimal result is written while the base is still 2: the data exchange keeps
    // the change check from refusing its digits.
    w.Click(IDC_GROUP);
    w.Click(IDC_CLEAR);
    w.PickBase(2);
    // Eight ones are 255. Its 2 and 5s are no binary digits, and with three digits the grouped
    // result has no space although grouping is on.
    w.Type("11111111");
    w.PickBase(10);
    CHECK(w.Number() == "255");
    CHECK(w.Text(IDC_STATUS_MSG).empty());
    CHECK(SendMessageW(w.Item(IDC_GROUP), BM_GETCHECK, 0, 0) == BST_CHECKED);
}

TEST_CASE("Clear and Esc empty the number and the message, and nothing else") {
    for (bool esc : {false, true}) {
        CAPTURE(esc);
        MainWindow w;
        w.Click(IDC_GROUP);
        // The typed point raises the count of points, which Clear has to bring back to 0.
        w.Type("12.");
        w.PickBase(16);
        w.EditNumber("C.8.");  // refused: a message shows
        w.Type("5");
        const std::string log = w.dialog.state().g_strLog;
        if (esc) {
            // The dialog manager turns Esc into the command IDCANCEL; sent directly, it takes the
            // same road. A plain dialog would close on it, so the window is checked to be still
            // there.
            SendMessageW(w.hwnd, WM_COMMAND, IDCANCEL, 0);
        } else {
            w.Click(IDC_CLEAR);
        }
        CHECK(IsWindow(w.hwnd));
        CHECK(w.Number().empty());
        CHECK(w.Text(IDC_STATUS_MSG).empty());
        CHECK_GBK(w.Text(IDC_STATUS_INFO), "清除数据");
        // Grouping stays on, the base stays 16 and the log stays as it was, so Save remains
        // available.
        CHECK_GBK(w.Text(IDC_STATUS_GROUP), "数字分组显示");
        CHECK(SendMessageW(w.Item(IDC_BASE), CB_GETCURSEL, 0, 0) == 14);
        CHECK(w.dialog.state().g_strLog == log);
        CHECK(w.dialog.state().g_nPointsTyped == 0);
        CHECK(w.SaveEnabled());
        CHECK(w.endedWith.empty());
    }
}

TEST_CASE("Enter in the number field inserts nothing and runs no command") {
    MainWindow w;
    w.Type("12");
    MSG key = {w.Item(IDC_NUMBER), WM_KEYDOWN, VK_RETURN, 0x001C0001, 0, {0, 0}};
    // The order of a dialog's message loop: IsDialogMessage comes first, and a message it has
    // handled must not be dispatched again. The Pump afterwards delivers whatever the key has
    // posted.
    if (!IsDialogMessageW(w.hwnd, &key)) {
        TranslateMessage(&key);
        DispatchMessageW(&key);
    }
    Pump();
    CHECK(w.Number() == "12");
    CHECK(w.endedWith.empty());
    CHECK(IsWindow(w.hwnd));
}

TEST_CASE("Copy puts the field's bytes on the clipboard") {
    // The empty number counts as well: Copy then has to replace the old clipboard text with an
    // empty one.
    for (const char* number : {"1 234 567.8", ""}) {
        CAPTURE(number);
        MainWindow w;
        PutClipboardText("something else");
        w.EditNumber(number);
        w.Command(ID_EDIT_COPY_NUMBER);
        CHECK(ClipboardText() == std::string(number));
    }
}

TEST_CASE("Copy changes nothing while another window holds the clipboard") {
    MainWindow w;
    PutClipboardText("kept");
    w.EditNumber("12");
    HWND holder = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // While one window has the clipboard open, opening it for another fails, so the Copy command
    // cannot get it.
    REQUIRE(OpenClipboard(holder));
    w.Command(ID_EDIT_COPY_NUMBER);
    // Closed before the check, since reading the text back needs to open the clipboard too.
    CloseClipboard();
    DestroyWindow(holder);
    CHECK(ClipboardText() == "kept");
}

TEST_CASE("always-on-top alternates with its check mark, window in place") {
    MainWindow w;
    RECT before;
    GetWindowRect(w.hwnd, &before);
    // Three rounds give on, off and on again, so both directions are checked and so is switching
    // on a second time.
    for (int round = 1; round <= 3; ++round) {
        CAPTURE(round);
        w.Command(ID_TOPMOST);
        const bool topmost = round % 2 == 1;
        CHECK(w.TopMostChecked() == topmost);
        CHECK(((GetWindowLongW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) == topmost);
        RECT now;
        GetWindowRect(w.hwnd, &now);
        // A RECT is four LONGs without padding, so comparing the bytes compares the position and
        // the size.
        CHECK(std::memcmp(&now, &before, sizeof now) == 0);
    }
}

TEST_CASE("the clock line follows the time on every timer tick, and only it") {
    MainWindow w;
    w.EditNumber("123");
    // Now the control and the dialog's own field disagree. A tick that wrote out all fields would
    // restore the welcome text, and one that read them all in would change m_strMessage; the two
    // last checks rule out both.
    SetWindowTextW(w.Item(IDC_STATUS_MSG), L"changed from outside");
    w.dialog.environment.localTime = [] {
        std::tm t = FixedTime();
        // Months count from 0, so 11 is December, and weekday 0 is Sunday. The weekday is set by
        // hand because nothing here derives it from the date.
        t.tm_mon = 11;
        t.tm_mday = 25;
        t.tm_hour = 23;
        t.tm_min = 59;
        t.tm_sec = 59;
        t.tm_wday = 0;
        return t;
    };
    SendMessageW(w.hwnd, WM_TIMER, 7, 0);  // any timer id
    CHECK_GBK(w.Text(IDC_CLOCK), "☆ 2011年12月25日 23:59:59 星期日 ☆");
    CHECK_GBK(w.dialog.fields().m_strClock, "☆ 2011年12月25日 23:59:59 星期日 ☆");
    CHECK(w.Number() == "123");
    CHECK(w.Text(IDC_STATUS_MSG) == "changed from outside");
    CHECK_GBK(w.dialog.fields().m_strMessage, "WELCOME TO USE !");
}

namespace {
// The control's rectangle in the dialog's client coordinates.
RECT ItemArea(const MainWindow& w, int id) {
    RECT area;
    GetWindowRect(w.Item(id), &area);
    // With a null source window the points are taken as screen coordinates; the rectangle is
    // passed as its two corner points.
    MapWindowPoints(nullptr, w.hwnd, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

// The colour messages answer with a brush, and GetObject reads its colour. Should that fail, the
// zeroed structure gives black, which matches neither of the colours expected below.
COLORREF BrushColour(LRESULT brush) {
    LOGBRUSH colour = {};
    GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof colour, &colour);
    return colour.lbColor;
}

const COLORREF kPaleBlue = RGB(225, 240, 255);
const COLORREF kWhite = RGB(255, 255, 255);
}  // namespace

TEST_CASE("the colours: magenta number and orange clock on white, status on pale blue") {
    MainWindow w;
    // Nothing is drawn on this context: the window's handler sets its text and background colours
    // there. Each call overwrites them, so they have to be read before the next colourOf.
    HDC dc = CreateCompatibleDC(nullptr);
    const auto colourOf = [&](UINT message, int id) {
        const LRESULT brush = SendMessageW(w.hwnd, message, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(w.Item(id)));
        return BrushColour(brush);
    };
    CHECK(colourOf(WM_CTLCOLOREDIT, IDC_NUMBER) == kWhite);
    CHECK(GetTextColor(dc) == RGB(255, 0, 255));
    // A read-only edit control asks for its colours with WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT.
    CHECK(colourOf(WM_CTLCOLORSTATIC, IDC_CLOCK) == kWhite);
    CHECK(GetTextColor(dc) == RGB(255, 100, 0));
    CHECK(GetBkColor(dc) == kPaleBlue);  // the clock's characters stand on the dialog colour
    for (int id : {IDC_STATUS_GROUP, IDC_STATUS_MSG, IDC_STATUS_INFO, IDC_GROUP}) {
        CAPTURE(id);
        CHECK(colourOf(WM_CTLCOLORSTATIC, id) == kPaleBlue);
        CHECK(GetTextColor(dc) == RGB(0, 0, 0));
        CHECK(GetBkColor(dc) == kPaleBlue);
    }
    CHECK(BrushColour(SendMessageW(w.hwnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                   reinterpret_cast<LPARAM>(w.hwnd))) == kPaleBlue);
    DeleteDC(dc);

    // And in the window's own pixels (the text is anti-aliased: count colours near the ink).
    w.Type("8888888888");
    Pump(50);
    const Picture picture = TakePicture(w.hwnd, true);
    // Smoothing blends pure magenta, 255, 0, 255, with the white behind it, which raises just the
    // green part. The limit of 160 keeps the stronger pixels and leaves out white and pale blue.
    const auto magenta = [](COLORREF c) {
        return GetRValue(c) > 200 && GetBValue(c) > 200 && GetGValue(c) < 160;
    };
    const auto orange = [](COLORREF c) {
        return GetRValue(c) > 200 && GetGValue(c) > 60 && GetGValue(c) < 190 && GetBValue(c) < 120;
    };
    const auto dark = [](COLORREF c) {
        return GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80;
    };
    // Makes a test for one exact colour, for the flat areas that no smoothing touches.
    const auto exactly = [](COLORREF want) { return [want](COLORREF c) { return c == want; }; };
    const RECT number = ItemArea(w, IDC_NUMBER);
    CHECK(picture.Count(number, magenta) > 20);
    // White must cover as much as 20 full pixel rows of the field.
    CHECK(picture.Count(number, exactly(kWhite)) > (number.right - number.left) * 20);
    const RECT clock = ItemArea(w, IDC_CLOCK);
    CHECK(picture.Count(clock, orange) > 20);
    CHECK(picture.Count(clock, exactly(kWhite)) > 20);  // the field beyond the text
    const RECT status = ItemArea(w, IDC_STATUS_GROUP);
    CHECK(picture.Count(status, dark) > 20);
    RECT client;
    GetClientRect(w.hwnd, &client);
    const int all = (client.right - client.left) * (client.bottom - client.top);
    CHECK(picture.Count(client, exactly(kPaleBlue)) > all / 4);
    // Equal counts mean that no magenta pixel lies outside the number field.
    CHECK(picture.Count(client, magenta) == picture.Count(number, magenta));
}

TEST_CASE("a status field changed from outside is read back into the fields") {
    MainWindow w;
    // Nothing but the control is changed; the dialog has to take the new text into m_strInfo by
    // itself.
    SetWindowTextW(w.Item(IDC_STATUS_INFO), L"outside");
    Pump();
    CHECK(w.dialog.fields().m_strInfo == "outside");
}

// Pictures for the README and for a look at the Chinese texts: QUORVAN_SCREENSHOTS names a
// folder (a Windows path) that receives window.bmp, number.bmp, help.bmp, about.bmp and
// question.bmp.
TEST_CASE("pictures of the windows" * doctest::skip(!std::getenv("QUORVAN_SCREENSHOTS"))) {
    const std::string folder = std::getenv("QUORVAN_SCREENSHOTS");
    const auto path = [&](const char* name) {
        const std::string full = folder + "\\" + name;
        // The bytes are widened one by one, which is right for plain ASCII paths.
        return std::wstring(full.begin(), full.end());
    };
    {
        // A long number as it wraps in the field: 7^1000, 846 decimal digits.
        MainWindow w;
        // A 1 with 1000 zeros read in base 7 is 7^1000, so no long literal is needed.
        w.EditNumber(ConvertNumber("1" + std::string(1000, '0'), 7, 10, false));
        // Puts the caret at the start with nothing selected, so no digits are highlighted in the
        // picture.
        SendMessageW(w.Item(IDC_NUMBER), EM_SETSEL, 0, 0);
        Pump(100);
        CHECK(SaveBitmap(TakePicture(w.hwnd, false), path("number.bmp")));
    }
    MainWindow w;
    w.Click(IDC_GROUP);
    w.Type("3.14159265358979");
    w.PickBase(16);
    Pump(100);
    CHECK(SaveBitmap(TakePicture(w.hwnd, false), path("window.bmp")));
    const auto save = [&](const char* name) {
        // The returned callback outlives this call, so name is captured by value; path belongs to
        // the test case and can be taken by reference.
        return [&, name](HWND window) {
            Pump(100);
            CHECK(SaveBitmap(TakePicture(window, false), path(name)));
        };
    };
    CHECK(WithModalWindow(
        QUORVAN_TEXT_HELP_CAPTION, [&] { w.Command(ID_VIEW_HELP); }, save("help.bmp")));
    CHECK(WithModalWindow(
        QUORVAN_TEXT_ABOUT_CAPTION, [&] { w.Command(ID_APP_ABOUT); }, save("about.bmp")));
    // The exit question is closed with IDCANCEL once its picture has been taken.
    CHECK(WithModalWindow(
        "Quorvan", [&] { w.Command(IDOK); }, save("question.bmp"), IDCANCEL));
}

TEST_CASE("the clock line moves by itself once a second") {
    MainWindow w;
    int ticks = 0;
    w.dialog.environment.localTime = [&ticks] {
        std::tm t = FixedTime();
        // The seconds shown are the number of calls so far, so the text tells which tick wrote it.
        t.tm_sec = ++ticks;
        return t;
    };
    // Room for two full seconds and a little more; the upper limit of 3 catches a timer that runs
    // too fast.
    Pump(2300);
    CHECK(ticks >= 2);
    CHECK(ticks <= 3);
    // The line must come from the latest tick. A single digit after the 0 is enough while ticks
    // stays below 10.
    CHECK(w.Text(IDC_CLOCK).find("09:07:0" + std::to_string(ticks)) != std::string::npos);
}
