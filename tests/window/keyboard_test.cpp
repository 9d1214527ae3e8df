// The window without a mouse: Tab round every control, the base list's mnemonic, the menus, and
// a whole session from the keyboard; keys typed at once after a click or a pick.

#include <functional>
#include <string>
#include <vector>

#include "doctest.h"
#include "engine/converter.h"
#include "tests/window/window_harness.h"
#include "texts/texts.h"
#include "ui/clipboard.h"
#include "ui/win_text.h"

using namespace quorvan;
using namespace quorvan::test;

namespace {
// The controls that Tab visits, in order from the number field, where the focus starts.
const std::vector<int> kTabOrder = {IDC_NUMBER, IDC_BASE,         IDC_GROUP,       IDC_CLEAR,
                                    IDC_CLOCK,  IDC_STATUS_GROUP, IDC_STATUS_INFO, IDC_STATUS_MSG};

// GetFocus sees the focus of the calling thread; when no window of it has the focus, the result is
// 0, so a comparison with a control's id fails cleanly.
int FocusId() { return GetDlgCtrlID(GetFocus()); }

// The control that has the focus once a closed menu has given it back: the window gets it back
// through its activation messages, which a busy machine can deliver some time after the menu's
// loop returns.
int FocusAfterMenu(int expected) {
    // Pumps in steps of 10 up to a nominal 2000 and stops as soon as the focus is right. After a
    // timeout the id that really has the focus is returned, so the caller's CHECK shows it.
    for (int waited = 0; FocusId() != expected && waited < 2000; waited += 10) Pump(10);
    return FocusId();
}

// Puts a list of ids into one string, {1, 2} as "1 2 ", so that a failed CHECK prints both whole
// sequences instead of a single differing step.
std::string Ids(const std::vector<int>& ids) {
    std::string text;
    for (int id : ids) text += std::to_string(id) + " ";
    return text;
}

void FocusOn(MainWindow& w, int id) {
    SetFocus(w.Item(id));
    Pump();
}

// The sibling just before the list in the window order. A mnemonic on a static text passes the
// focus to the next control that can take it, so Alt+B depends on the label standing exactly
// there.
HWND BaseLabel(const MainWindow& w) { return GetWindow(w.Item(IDC_BASE), GW_HWNDPREV); }
}  // namespace

TEST_CASE("Tab and Ctrl+Tab go round every control, Shift+Tab back, from each one") {
    struct Way {
        const char* name;
        std::vector<UINT> held;
        bool forward;
    };
    const std::vector<Way> ways = {
        {"Tab", {}, true},
        {"Ctrl+Tab", {VK_CONTROL}, true},
        {"Shift+Tab", {VK_SHIFT}, false},
        {"Ctrl+Shift+Tab", {VK_CONTROL, VK_SHIFT}, false},
    };
    const std::size_t n = kTabOrder.size();
    for (const Way& way : ways) {
        CAPTURE(way.name);
        // A new window for each way, so that the walk starts with the focus in the number field
        // and the field's text untouched by the way before.
        MainWindow w;
        w.PressKeys("12");
        REQUIRE(FocusId() == IDC_NUMBER);
        std::vector<int> visited, expected;
        for (std::size_t step = 1; step <= n; ++step) {
            w.Press(VK_TAB, way.held);
            visited.push_back(FocusId());
            // With n = 8, step 1 forward expects index 1, the base list, and step 1 backward index
            // 7, the message status. Step 8 gives index 0 both ways, so the walk ends in the
            // number field, which the selection check below relies on.
            expected.push_back(kTabOrder[way.forward ? step % n : (n - step) % n]);
        }
        CHECK(Ids(visited) == Ids(expected));
        CHECK(w.Number() == "12");  // the field took no tab character
        // Back in the field by the keyboard, the number is selected, as in an edit control.
        CHECK(w.Selection() == std::make_pair<std::size_t, std::size_t>(0, 2));
        // No key on the way round may have ended the dialog.
        CHECK(w.endedWith.empty());
    }
}

TEST_CASE("Alt+B puts the focus on the base list from every control; the arrows pick a base") {
    MainWindow w;
    w.PressKeys("255");
    // One window serves all rounds, so each round must leave base 10 and 255 behind for the next:
    // Down goes to base 11 and Up comes back. The list itself is among the starting points, where
    // Alt+B has to leave the focus in place.
    for (int from : kTabOrder) {
        CAPTURE(from);
        FocusOn(w, from);
        w.Press('B', {VK_MENU});
        CHECK(FocusId() == IDC_BASE);
        // The list is closed here, so the arrow is a pick at once and converts: 2*121 + 1*11 + 2 =
        // 255.
        w.Press(VK_DOWN);
        CHECK(w.Number() == "212");  // 255 in base 11
        CHECK(w.dialog.state().g_nBase == 11);
        w.Press(VK_UP);
        CHECK(w.Number() == "255");
    }
    CHECK(w.endedWith.empty());
}

TEST_CASE("in the open base list the arrows only move: Enter or a click converts once, Esc keeps") {
    MainWindow w;
    // 0.1 has no finite form in any of the bases 11 to 16, so conversions on the way would change
    // the digits and give another result than one direct conversion from 10 to 16.
    w.PressKeys("0.1");
    w.Press('B', {VK_MENU});
    HWND list = w.Item(IDC_BASE);
    const auto opened = [&] { return SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) != 0; };

    // Alt+Down opens the list without moving its selection, which stays at base 10.
    w.Press(VK_DOWN, {VK_MENU});
    REQUIRE(opened());
    // Item index is base minus 2: six steps lead from index 8, base 10, to index 14, base 16.
    for (int step = 0; step < 6; ++step) w.Press(VK_DOWN);
    CHECK(w.Number() == "0.1");  // nothing converted on the way through 11 to 15
    CHECK(w.dialog.state().g_nBase == 10);
    w.Press(VK_RETURN);
    CHECK_FALSE(opened());
    CHECK(w.Number() == ConvertNumber("0.1", 10, 16, false));  // as a pick of 16 gives it
    // The whole log is compared, so a second conversion caused by the same Enter would show as an
    // extra entry.
    CHECK(w.dialog.state().g_strLog ==
          " 10进制数:\n0.1\n 转16进制数:\n" + ConvertNumber("0.1", 10, 16, false) + "\n\n");

    const std::string hex = w.Number();
    // Two steps up put the highlight on base 14; Esc has to bring the selection back to index 14,
    // which is base 16, and leave the number alone.
    w.Press(VK_DOWN, {VK_MENU});
    w.Press(VK_UP);
    w.Press(VK_UP);
    w.Press(VK_ESCAPE);  // closes the list; neither Clear nor a base change
    CHECK_FALSE(opened());
    CHECK(w.Number() == hex);
    CHECK(w.dialog.state().g_nBase == 16);
    CHECK(SendMessageW(list, CB_GETCURSEL, 0, 0) == 14);

    // A click on an item of the open list.
    SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    // The drop-down part is a window of its own, and GetComboBoxInfo gives its handle. The call
    // fails unless cbSize is filled in first.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    REQUIRE(GetComboBoxInfo(list, &info));
    // The second item in view, so the click lands on a visible item however far the list has
    // scrolled. The index counts from the start of the list, hence base index + 2 below.
    const int index = static_cast<int>(SendMessageW(info.hwndList, LB_GETTOPINDEX, 0, 0)) + 1;
    RECT item = {};
    SendMessageW(info.hwndList, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    // LB_GETITEMRECT answers in the list box's client coordinates, the same that the mouse
    // messages carry, so nothing needs to be mapped.
    const LPARAM at = MAKELPARAM(item.left + 5, (item.top + item.bottom) / 2);
    PostMessageW(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(info.hwndList, WM_LBUTTONUP, 0, at);
    Pump(50);
    CHECK_FALSE(opened());
    CHECK(w.dialog.state().g_nBase == index + 2);
    // The source is still hex in base 16, since Esc changed neither; one conversion from there
    // must give exactly this text.
    CHECK(w.Number() == ConvertNumber(hex, 16, index + 2, false));

    // In the closed list each arrow key is a pick.
    w.Press(VK_DOWN);
    CHECK(w.dialog.state().g_nBase == index + 3);
    CHECK(w.endedWith.empty());
}

TEST_CASE("the current base picked again from the keyboard does what a click on it does") {
    struct Way {
        const char* name;
        std::function<void(MainWindow&)> pick;
    };
    // Base 10 is selected from the start, so Enter without an arrow key before it picks the
    // current base again, just as the click on its item does.
    const std::vector<Way> ways = {
        {"F4, Enter",
         [](MainWindow& w) {
             w.Press('B', {VK_MENU});
             w.Press(VK_F4);
             w.Press(VK_RETURN);
         }},
        {"Alt+Down, Enter",
         [](MainWindow& w) {
             w.Press('B', {VK_MENU});
             w.Press(VK_DOWN, {VK_MENU});
             w.Press(VK_RETURN);
         }},
        {"a click on its item", [](MainWindow& w) { w.ClickBaseItem(10); }},
    };
    for (const Way& way : ways) {
        CAPTURE(way.name);
        MainWindow refused;
        // "0." is refused even though the base stays the same: the field is emptied and the
        // message asks for valid data, but nothing is logged.
        refused.PressKeys("0.");
        way.pick(refused);
        CHECK(refused.Number().empty());
        CHECK_GBK(refused.Text(IDC_STATUS_MSG), texts::kEnterValidData);
        CHECK(refused.dialog.state().g_nBase == 10);
        CHECK(refused.dialog.state().g_strLog.empty());
        CHECK(SendMessageW(refused.Item(IDC_BASE), CB_GETDROPPEDSTATE, 0, 0) == 0);

        MainWindow kept;
        // A valid number stays as typed, and the pick still has effects: the welcome message goes
        // away and the count of typed points, raised by the point in 1.5, returns to 0.
        kept.PressKeys("1.5");
        way.pick(kept);
        CHECK(kept.Number() == "1.5");
        CHECK(kept.Text(IDC_STATUS_MSG).empty());
        CHECK(kept.dialog.state().g_nPointsTyped == 0);  // a point may be typed again
        CHECK(kept.dialog.state().g_strLog.empty());
    }
    // Esc closes the list with nothing picked.
    MainWindow w;
    // A pick would empty the field on "0." and replace the welcome message, so both still being
    // there proves that Esc picked nothing.
    w.PressKeys("0.");
    w.Press('B', {VK_MENU});
    w.Press(VK_F4);
    w.Press(VK_ESCAPE);
    CHECK(w.Number() == "0.");
    CHECK_GBK(w.Text(IDC_STATUS_MSG), texts::kWelcome);
}

TEST_CASE("the base list's label stands right before it, shows its mnemonic and fits") {
    MainWindow w;
    HWND label = BaseLabel(w);
    REQUIRE(label != nullptr);
    CHECK_GBK(ui::GetWindowTextGbk(label), QUORVAN_TEXT_BASE_LABEL);
    // With SS_NOPREFIX the "&" would be drawn as a character instead of underlining the mnemonic
    // letter.
    CHECK((GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX) == 0);
    // The text as drawn, the mnemonic's "&" taken out, inside the label, and the label left of
    // the list.
    HDC dc = GetDC(label);
    // A fresh device context has the system font selected; the text must be measured in the
    // label's own. The old font is kept so that it can be put back before the context is released.
    const HGDIOBJ font =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    const std::wstring text = ui::WidenGbk(QUORVAN_TEXT_BASE_LABEL);
    RECT needed = {};
    // DT_CALCRECT draws nothing and only sets the rectangle to the size of the text. As
    // DT_NOPREFIX is absent, the "&" takes no width.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
    SelectObject(dc, font);
    ReleaseDC(label, dc);
    // The client rectangle starts at 0, 0, so its right and bottom are the room for the text. The
    // two window rectangles are in screen coordinates and can be compared with each other.
    RECT client, place, list;
    GetClientRect(label, &client);
    GetWindowRect(label, &place);
    GetWindowRect(w.Item(IDC_BASE), &list);
    CAPTURE(needed.right);
    CAPTURE(client.right);
    CHECK(needed.right <= client.right);
    CHECK(needed.bottom <= client.bottom);
    CHECK(place.right <= list.left);
}

TEST_CASE("Alt+F, Alt+E and Alt+H open their menus from every control") {
    MainWindow w;
    for (int from : kTabOrder) {
        for (UINT key : {'F', 'E', 'H'}) {
            CAPTURE(from);
            CAPTURE(key);
            FocusOn(w, from);
            HMENU shown = nullptr;
            // The watch has to exist before the key is pressed: an open menu runs its own message
            // loop, and Press cannot return until the callback has ended the menu.
            WindowWatch menu(IsPopupMenu, [&](HWND popup) {
                shown = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
                EndMenu();
            });
            w.Press(key, {VK_MENU});
            CHECK(menu.seen());
            // The menu bar's order is File, Edit, Help, so F, E and H must show the submenus at
            // positions 0, 1 and 2.
            CHECK(shown == GetSubMenu(GetMenu(w.hwnd), key == 'F' ? 0 : key == 'E' ? 1 : 2));
            CHECK(FocusAfterMenu(from) == from);
        }
    }
}

TEST_CASE("the clock line keeps its selection over a tick: Ctrl+C a moment later copies it") {
    struct Case {
        std::string name;
        int from;
        std::vector<UINT> held;   // with Tab
        std::vector<Key> select;  // after the focus arrives, which selects the whole line
        const char* copied;       // nullptr: the whole line, of either second
    };
    // Home and two steps right pass the star and the space; eleven steps with Shift then cover
    // 2011年03月05日, that is 4+1+2+1+2+1 characters, each Chinese one counting as one.
    std::vector<Key> part = {{VK_HOME}, {VK_RIGHT}, {VK_RIGHT}};
    for (int i = 0; i < 11; ++i) part.push_back({VK_RIGHT, {VK_SHIFT}});
    const std::vector<Case> cases = {
        {"Tab from Clear", IDC_CLEAR, {}, {}, nullptr},
        {"Shift+Tab from the grouping status", IDC_STATUS_GROUP, {VK_SHIFT}, {}, nullptr},
        {"the date selected with Shift+Right", IDC_CLEAR, {}, part, "2011年03月05日"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        MainWindow w;
        int ticks = 0;
        // Each call gives a later second than the last, starting from the fixed time's 02, so a
        // rewritten line differs from the one before. The remainder keeps tm_sec below 60.
        w.dialog.environment.localTime = [&ticks] {
            std::tm t = FixedTime();
            t.tm_sec = (t.tm_sec + ++ticks) % 60;
            return t;
        };
        // Other text on the clipboard first, so that a Ctrl+C that copies nothing cannot pass.
        PutClipboardText("something else");
        FocusOn(w, c.from);
        w.Press(VK_TAB, c.held);
        REQUIRE(FocusId() == IDC_CLOCK);
        for (const Key& key : c.select) w.Press(key.key, key.held);
        const std::string shown = w.Text(IDC_CLOCK);
        // Longer than a second, so at least one tick rewrites the line while the selection stands;
        // the checks after it make sure that this happened.
        Pump(1100);
        REQUIRE(ticks >= 1);
        // A tick may fall between this reading and the copy, so the line is read again after
        // Ctrl+C and either text is accepted.
        const std::string before = w.Text(IDC_CLOCK);
        CHECK(before != shown);
        w.Press('C', {VK_CONTROL});
        const std::string after = w.Text(IDC_CLOCK);
        // The edit control copies UTF-16, which CF_TEXT shows in the system's code page.
        const std::string copied = ui::NarrowGbk(ui::ReadClipboardUnicode(nullptr).value_or(L""));
        if (c.copied) {
            CHECK_GBK(copied, c.copied);
        } else {
            CAPTURE(Utf8(before));
            CAPTURE(Utf8(after));
            CHECK_MESSAGE((copied == before || copied == after), Utf8(copied));
        }
    }
}

TEST_CASE("from the keyboard alone: type, pick a base, group, clear, save, open Help") {
    TempFolder folder;
    MainWindow w;
    // The real save dialog is wanted here, so that the keys can answer it.
    w.dialog.environment.askSavePath = ui::AskSavePathWithDialog;
    w.PressKeys("65535");
    CHECK(w.Number() == "65535");

    w.Press('B', {VK_MENU});
    REQUIRE(FocusId() == IDC_BASE);
    w.Press(VK_DOWN, {VK_MENU});  // opens the list
    for (int step = 0; step < 6; ++step) w.Press(VK_DOWN);
    w.Press(VK_RETURN);
    CHECK(w.Number() == "FFFF");
    CHECK_GBK(w.Text(IDC_STATUS_INFO), "10进制数转16进制数");
    CHECK(w.dialog.state().g_strLog == " 10进制数:\n65535\n 转16进制数:\nFFFF\n\n");

    w.Press(VK_TAB);
    REQUIRE(FocusId() == IDC_GROUP);
    w.Press(VK_SPACE);
    // Groups count from the right, so four digits split as one and three.
    CHECK(w.Number() == "F FFF");
    CHECK_GBK(w.Text(IDC_STATUS_GROUP), texts::kGroupedOn);

    w.Press(VK_TAB);
    REQUIRE(FocusId() == IDC_CLEAR);
    w.Press(VK_SPACE);
    CHECK(w.Number().empty());
    CHECK_GBK(w.Text(IDC_STATUS_INFO), texts::kCleared);

    // Alt+F, then S: the save dialog, answered as a user types a name and presses Enter.
    WindowWatch save(IsPopupMenu, [](HWND) { PostKeyToFocus('S'); });
    // The S is posted by the menu watch once the menu is open, so that watch is set up first. The
    // typed name has no extension, yet the file appears as keys.txt.
    CHECK(AnswerSaveDialog(folder.Path(L"keys"), [&] { w.Press('F', {VK_MENU}); }));
    CHECK(save.seen());
    // The conversion is still in the log after Clear emptied the field, and the log's line ends
    // are written as CR LF.
    CHECK(ReadFileBytes(folder.Path(L"keys.txt")).find("\r\nFFFF\r\n") != std::string::npos);
    CHECK_FALSE(w.SaveEnabled());

    // Alt+H, then V: Help, closed with Esc and then with Enter; the focus comes back.
    for (UINT close : {VK_ESCAPE, VK_RETURN}) {
        CAPTURE(close);
        // Both watches stand before Alt+H: the first answers the menu with V, the second closes
        // the Help window that V opens.
        WindowWatch view(IsPopupMenu, [](HWND) { PostKeyToFocus('V'); });
        WindowWatch help(WithCaption(QUORVAN_TEXT_HELP_CAPTION),
                         [close](HWND) { PostKeyToFocus(close); });
        w.Press('H', {VK_MENU});
        CHECK(view.seen());
        CHECK(help.seen());
        // A modal window disables its owner, and the main window must be usable again afterwards.
        CHECK(IsWindowEnabled(w.hwnd));
        CHECK(FocusId() == IDC_CLEAR);
    }

    // Clear is at index 3 of the tab order, so three steps back reach the number field.
    w.Press(VK_TAB, {VK_SHIFT});
    w.Press(VK_TAB, {VK_SHIFT});
    w.Press(VK_TAB, {VK_SHIFT});
    REQUIRE(FocusId() == IDC_NUMBER);
    w.PressKeys("7");
    CHECK(w.Number() == "7");
    CHECK(w.endedWith.empty());
}

TEST_CASE("keys typed at once after a click or a pick all arrive, in order") {
    SUBCASE("a click into the number field while the base list has the focus") {
        MainWindow w;
        w.PressKeys("12");
        FocusOn(w, IDC_BASE);
        const POINT at = w.PointOfChar(1);
        HWND field = w.Item(IDC_NUMBER);
        // The click is posted and handled only when messages are pumped, with the keys waiting
        // behind it. It puts the caret after the 1: 3 and 4 make 1342, End moves past the 2, and 5
        // completes 13425.
        PostMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        TypeAhead({{'3'}, {'4'}, {VK_END}, {'5'}});
        Pump();
        CHECK(w.Number() == "13425");
        CHECK(FocusId() == IDC_NUMBER);
    }
    SUBCASE("a base picked with Down, then back to the field's end and more digits") {
        MainWindow w;
        std::string digits;
        // 1 to 9 over and over, 20000 digits, so the keys after Down arrive behind a long
        // conversion.
        for (int i = 0; i < 20000; ++i) digits += static_cast<char>('1' + i % 9);
        w.EditNumber(digits);
        FocusOn(w, IDC_BASE);
        // Shift+Tab selects the whole number, so without Ctrl+End the next digit would replace it;
        // plain End would reach just the end of one wrapped line. Backspace takes out the 0, which
        // leaves "12" at the end.
        TypeAhead({{VK_DOWN},
                   {VK_TAB, {VK_SHIFT}},
                   {VK_END, {VK_CONTROL}},
                   {'1'},
                   {'0'},
                   {VK_BACK},
                   {'2'}});
        Pump();
        CHECK(w.Number() == ConvertNumber(digits, 10, 11, false) + "12");
        CHECK(FocusId() == IDC_NUMBER);
    }
}
