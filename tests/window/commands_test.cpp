// The results file, the exit prompt, the Help and About windows and the system menu, with the
// real message boxes and dialogs answered from the test.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "doctest.h"
#include "tests/window/window_harness.h"
#include "texts/texts.h"
#include "ui/win_text.h"

using namespace quorvan;
using namespace quorvan::test;

namespace {
// The whole file, byte for byte, that saving WindowWithLog's conversion must give. It holds a
// fixed date, so it matches only while the window's clock gives that moment.
const char kExpectedFile[] =
    " 转换日期:\t ☆ 2011年03月05日 09:07:02 星期六 ☆\r\n"
    " 转换结果:\r\n"
    "\r\n"
    " 10进制数:\r\n"
    "255\r\n"
    " 转16进制数:\r\n"
    "FF\r\n"
    "\r\n";

const char kSaveQuestion[] = "是否保存转换结果？";

// A window with one conversion in its log: 255 from base 10 to base 16.
struct WindowWithLog : MainWindow {
    // The order matters: 255 is entered while the window still stands at base 10, and picking 16
    // then converts it to FF, which puts the entry in the log.
    WindowWithLog() {
        Type("255");
        PickBase(16);
    }
};

// The background that the exit question's box must have.
const COLORREF kPaleBlue = RGB(225, 240, 255);
}  // namespace

TEST_CASE("Save writes the log under the date line, in GBK with CR LF, and greys Save") {
    TempFolder folder;
    WindowWithLog w;
    w.nextSavePath = folder.Path(L"results.txt");
    w.Command(ID_FILE_SAVE);
    CHECK(ReadFileBytes(*w.nextSavePath) == kExpectedFile);
    // The emptied log and the greyed Save go together: both say that nothing is left to save, and
    // the exit below must then pass without a question.
    CHECK(w.dialog.state().g_strLog.empty());
    CHECK_FALSE(w.SaveEnabled());

    // Cancel is queued on purpose: if the question did come, it would keep the window open, and
    // the check of the exit status would fail as well as the one on the texts.
    MessageBoxAnswers answers({IDCANCEL});  // no question may come
    w.Command(IDOK);
    CHECK(answers.texts().empty());
    CHECK(w.endedWith == std::vector<int>{0});
}

TEST_CASE("the real save dialog adds .txt and writes the file") {
    TempFolder folder;
    WindowWithLog w;
    // Puts the real dialog in place of the harness's answer, so nextSavePath plays no part in this
    // test.
    w.dialog.environment.askSavePath = ui::AskSavePathWithDialog;
    // The name is given without an extension; the file is then looked for as chosen.txt, which
    // shows that the dialog added it.
    const bool seen = AnswerSaveDialog(folder.Path(L"chosen"), [&] { w.Command(ID_FILE_SAVE); });
    CHECK(seen);
    CHECK(ReadFileBytes(folder.Path(L"chosen.txt")) == kExpectedFile);
    CHECK_FALSE(w.SaveEnabled());
}

TEST_CASE("a save that fails keeps the log and Save, and says why") {
    struct Case {
        const wchar_t* path;
        const char* reason;
    };
    // The first row needs Wine, whose Z: drive is by default the Unix root: /dev/full opens like a
    // file and reports a full disk on writing. In the second row the folder is missing, so the
    // open itself fails.
    const std::vector<Case> cases = {
        {L"Z:\\dev\\full", "磁盘空间不足。"},  // opens, but every write fails
        {L"C:\\no such folder\\results.txt", "找不到文件夹。"},
    };
    for (const Case& c : cases) {
        CAPTURE(ui::NarrowGbk(c.path));
        WindowWithLog w;
        // A copy, taken before the save, to show afterwards that the failure left the log as it
        // was.
        const std::string log = w.dialog.state().g_strLog;
        w.nextSavePath = c.path;
        MessageBoxAnswers answers({IDOK});
        w.Command(ID_FILE_SAVE);
        // Exactly one box: the failure is told once, and no second message follows it.
        REQUIRE(answers.texts().size() == 1);
        const std::string& text = answers.texts()[0];
        CHECK(text.find("转换结果未能保存到文件") != std::string::npos);
        CHECK(text.find(c.reason) != std::string::npos);
        CHECK(w.dialog.state().g_strLog == log);
        CHECK(w.SaveEnabled());
    }
}

namespace {
// Bytes that a file system still takes.
std::uint64_t FreeBytes(const std::wstring& folder) {
    ULARGE_INTEGER free = {};
    // The value asked for is what the calling user may still write, which under quotas can be less
    // than the volume has free.
    GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr);
    return free.QuadPart;
}

// Fills the file system of `folder` with a file but for `left` bytes.
void FillBut(const std::wstring& path, std::uint64_t left) {
    // The folder is the part of `path` before its last backslash. `left` must not exceed the free
    // space, as the subtraction is unsigned. With 1,000,000 bytes free and 4096 to leave, 995,904
    // are written: 15 blocks of 65,536 and a last one of 12,864.
    const std::uint64_t size = FreeBytes(path.substr(0, path.rfind(L'\\'))) - left;
    // The free space was measured before this call empties an existing file, so a filler from an
    // earlier pass would spoil the count; the test deletes it at the end of each pass.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    const std::string block(std::size_t{1} << 16, 'x');
    for (std::uint64_t written = 0; written < size;) {
        const DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(block.size(), size - written));
        DWORD done = 0;
        REQUIRE(WriteFile(file, block.data(), n, &done, nullptr));
        // Counts what was really taken, not what was offered, so a short write is made up by the
        // next round.
        written += done;
    }
    CloseHandle(file);
}
}  // namespace

// QUORVAN_SMALL_DISK: a folder on a file system of 1 MB that this test may fill
// (tests/window/on_small_disk.sh mounts it).
TEST_CASE("a save onto a disk that fills after the header keeps the log and Save, and says why") {
    const char* disk = std::getenv("QUORVAN_SMALL_DISK");
    // Without the variable the test fails with this hint; it is not skipped.
    REQUIRE_MESSAGE(disk != nullptr, "run in a small file system by tests/window/on_small_disk.sh");
    const std::wstring folder = ui::WidenGbk(disk);
    const std::wstring filler = folder + L"\\filler", path = folder + L"\\results.txt";
    constexpr std::uint64_t kLeft = 4096;  // the header and the log's start fit
    // The log's end in the C library's buffer until the file closes, and a log that passes
    // through the buffer in long writes.
    for (const std::size_t digits : {2500, 100000}) {
        CAPTURE(digits);
        MainWindow w;
        std::string number;
        // Repeats 1 to 9, so the number has no leading zero and its length is exactly `digits`.
        for (std::size_t i = 0; i < digits; ++i) number += static_cast<char>('1' + i % 9);
        w.EditNumber(number);
        w.PickBase(16);
        const std::string log = w.dialog.state().g_strLog;
        REQUIRE(log.size() > kLeft);
        FillBut(filler, kLeft);
        // The save must break off after the header, which depends on the space left, so the test
        // stops here if the file system did not end up with exactly that much.
        REQUIRE(FreeBytes(folder) == kLeft);

        w.nextSavePath = path;
        {
            // The inner block ends this set of answers before another is made for the exit
            // question.
            MessageBoxAnswers answers({IDOK});
            w.Command(ID_FILE_SAVE);
            REQUIRE(answers.texts().size() == 1);
            CHECK(answers.texts()[0].find("转换结果未能保存到文件") != std::string::npos);
            CHECK(answers.texts()[0].find(texts::kSaveNoSpace) != std::string::npos);
        }
        // A find from the end that may start only at 0 tests for a prefix. The broken-off file
        // stays on the disk with its beginning in it.
        CHECK(ReadFileBytes(path).rfind(" 转换日期:", 0) == 0);  // the header was written
        CHECK(w.dialog.state().g_strLog == log);
        CHECK(w.SaveEnabled());

        // The log is still unsaved, so leaving has to ask, and Cancel has to keep the window.
        MessageBoxAnswers question({IDCANCEL});
        w.Command(IDOK);
        REQUIRE(question.texts().size() == 1);
        CHECK_GBK(question.texts()[0], kSaveQuestion);
        CHECK(w.endedWith.empty());
        // Both files go, so that the next pass measures and fills the disk afresh.
        DeleteFileW(path.c_str());
        DeleteFileW(filler.c_str());
    }
}

TEST_CASE("closing with nothing to save ends at once with status 0") {
    for (bool menu : {true, false}) {
        CAPTURE(menu);
        MainWindow w;
        // As no question is due, the queued Cancel would show up twice if one came: in the texts
        // and in a missing exit status.
        MessageBoxAnswers answers({IDCANCEL});
        if (menu) {
            w.Command(IDOK);
        } else {
            SendMessageW(w.hwnd, WM_CLOSE, 0, 0);
        }
        CHECK(answers.texts().empty());
        CHECK(w.endedWith == std::vector<int>{0});
    }
}

// doctest runs the body anew for each subcase, so each has its own folder, window and answers.
TEST_CASE("the exit prompt: Cancel returns, No ends without saving, Yes saves and ends") {
    TempFolder folder;
    SUBCASE("Cancel") {
        WindowWithLog w;
        MessageBoxAnswers answers({IDCANCEL});
        SendMessageW(w.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box and the system menu
        REQUIRE(answers.texts().size() == 1);
        CHECK_GBK(answers.texts()[0], kSaveQuestion);
        CHECK(answers.backgrounds()[0] == kPaleBlue);
        CHECK(w.endedWith.empty());
        // Cancel must leave the result and the status line as the conversion set them, not just
        // keep the window.
        CHECK(w.Number() == "FF");
        CHECK_GBK(w.Text(IDC_STATUS_INFO), "10进制数转16进制数");
        CHECK_FALSE(w.dialog.state().g_strLog.empty());
        CHECK(w.saveDialogsShown == 0);
    }
    SUBCASE("No") {
        WindowWithLog w;
        MessageBoxAnswers answers({IDNO});
        w.Command(IDOK);
        CHECK(answers.texts().size() == 1);
        CHECK(w.saveDialogsShown == 0);
        CHECK(w.endedWith == std::vector<int>{0});
    }
    SUBCASE("Yes") {
        WindowWithLog w;
        w.nextSavePath = folder.Path(L"on-exit.txt");
        MessageBoxAnswers answers({IDYES});
        w.Command(IDOK);
        // The same bytes as from the Save command, and the program ends only with the file
        // written.
        CHECK(ReadFileBytes(*w.nextSavePath) == kExpectedFile);
        CHECK(w.endedWith == std::vector<int>{0});
    }
}

TEST_CASE("Yes at the exit prompt without a save keeps the program and the log") {
    SUBCASE("the save dialog is cancelled") {
        WindowWithLog w;
        // No path stands for a dialog closed without a choice. The count below shows that it was
        // really opened.
        w.nextSavePath.reset();
        MessageBoxAnswers answers({IDYES});
        w.Command(IDOK);
        CHECK(w.saveDialogsShown == 1);
        CHECK(w.endedWith.empty());
        CHECK_FALSE(w.dialog.state().g_strLog.empty());
        CHECK(w.SaveEnabled());
    }
    SUBCASE("the file cannot be written") {
        WindowWithLog w;
        w.nextSavePath = L"Z:\\dev\\full";
        // Answers are used in order: Yes to the question, then OK to the box that reports the
        // failed save.
        MessageBoxAnswers answers({IDYES, IDOK});
        w.Command(IDOK);
        CHECK(answers.texts().size() == 2);  // the question, then why the save failed
        CHECK(w.endedWith.empty());
        CHECK_FALSE(w.dialog.state().g_strLog.empty());
        CHECK(w.SaveEnabled());
    }
}

TEST_CASE("Esc never asks to save") {
    WindowWithLog w;
    MessageBoxAnswers answers({IDCANCEL});
    // Esc reaches a dialog as the command IDCANCEL. The window has an unsaved log, so treating it
    // as an exit would bring up the question.
    SendMessageW(w.hwnd, WM_COMMAND, IDCANCEL, 0);
    CHECK(answers.texts().empty());
    CHECK(w.endedWith.empty());
}

TEST_CASE("the Help window shows the usage text, twice the same, at its own place") {
    const std::string expected =
        "1.   本软件用于2进制到62进制之间实数的相互转换。\r\n\r\n"
        "2.   转换范围：整数位数、小数位数无限制。\r\n\r\n"
        "3.   使用方法：例如2进制数转10进制数，先选择转换前的进\r\n"
        "      制， 点击下拉列表框选择“2进制”， 在编辑框输入2进\r\n"
        "      制数，  然后选择转换后的进制，  点击下拉列表框选择\r\n"
        "      “10进制”， 转换结果将出现在编辑框。 状态栏右边显\r\n"
        "      示转换信息。\r\n\r\n"
        "4.   点击“数字分组”复选按钮，数字将采用空格分隔显示，\r\n"
        "      2进制数每四位数字一组， 其它进制数每三位数字一组。\r\n"
        "      状态栏左边显示分组状态，再次点击该按钮将取消分组。\r\n\r\n"
        "5.   输入与该进制数无关的字符时， 将发出鸣叫声并拒绝输\r\n"
        "      入该字符。\r\n\r\n"
        "6.   粘贴与该进制数无关的字符时， 将发出鸣叫声并拒绝粘\r\n"
        "      贴该字符，状态栏中间显示错误信息。\r\n\r\n"
        "7.   一次转换中小数点只允许输入一次， 当删除小数点后想\r\n"
        "      再次输入时应先点击“清除”按钮，然后重新输入。\r\n\r\n"
        "8.   按“Esc”键与点击“清除”按钮作用相同，可清除编辑\r\n"
        "      框数据和状态栏中间的错误提示信息。\r\n\r\n"
        "9.   当数据超出编辑框时可使用垂直滚动条查看。\r\n\r\n"
        "10. 文件菜单中的保存功能可将转换结果保存到文本文件。\r\n\r\n"
        "11. 11进制到62进制数的表示方法：10～35用大写字母A～Z\r\n\r\n"
        "      表示，36～61用小写字母a～z表示。\r\n\r\n"
        "12. 如有建议或者疑问请联系作者：\r\n"
        "      请阅读 Quorvan 项目中的 README.md 文件，\r\n"
        "      其中写明了提出建议和报告问题的方式。\r\n"
        "                                             谢谢使用！";
    MainWindow w;
    w.EditNumber("12");
    // The first pass closes the window with its button's command, the second with the one Esc
    // sends; the text has to be whole again on the second opening.
    for (int time = 1; time <= 2; ++time) {
        CAPTURE(time);
        const bool seen = WithModalWindow(
            QUORVAN_TEXT_HELP_CAPTION, [&] { w.Command(ID_VIEW_HELP); },
            [&](HWND help) {
                HWND text = GetDlgItem(help, IDC_HELP_TEXT);
                CHECK_GBK(ui::GetWindowTextGbk(text), expected);
                CHECK((GetWindowLongW(text, GWL_STYLE) & ES_AUTOHSCROLL) != 0);  // no wrapping
                CHECK(GetFocus() == GetDlgItem(help, IDOK));
                CHECK_GBK(ui::GetWindowTextGbk(GetDlgItem(help, IDOK)), QUORVAN_TEXT_HELP_CLOSE);
                CHECK(GetWindow(help, GW_OWNER) == w.hwnd);
                CHECK_FALSE(IsWindowEnabled(w.hwnd));
                // The template places the client area relative to the main window's; the system
                // only moves a window that would stick out of the screen back onto it.
                RECT place = {255, -25, 0, 0};
                // Turns dialog units into pixels by the Help window's own font. Only left and top
                // matter: to the right of the main window's client origin and above it.
                MapDialogRect(help, &place);
                POINT origin = {0, 0};
                ClientToScreen(w.hwnd, &origin);
                POINT client = {0, 0};
                ClientToScreen(help, &client);
                RECT frame;
                GetWindowRect(help, &frame);
                CHECK(client.x == origin.x + place.left);
                // As the offset is upwards, a main window near the top of the screen would push
                // the frame past the edge; a frame moved back to 0 is accepted instead.
                CHECK((client.y == origin.y + place.top || frame.top == 0));
            },
            time == 1 ? IDOK : IDCANCEL);
        CHECK(seen);
    }
    CHECK(IsWindowEnabled(w.hwnd));
    CHECK(w.Number() == "12");
    CHECK(w.endedWith.empty());
}

TEST_CASE("the About window opens centred over the main window, from both menus") {
    for (int source = 0; source < 3; ++source) {
        CAPTURE(source);
        MainWindow w;
        const auto open = [&] {
            if (source == 0) w.Command(ID_APP_ABOUT);
            if (source == 1) SendMessageW(w.hwnd, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            // Windows keeps the low four bits of a WM_SYSCOMMAND value for itself, so a handler
            // must mask them off before comparing: 0x1F & 0xFFF0 is 0x10.
            if (source == 2) SendMessageW(w.hwnd, WM_SYSCOMMAND, 0x1F, 0);  // low bits ignored
        };
        const bool seen = WithModalWindow(QUORVAN_TEXT_ABOUT_CAPTION, open, [&](HWND about) {
            RECT outer, inner;
            GetWindowRect(w.hwnd, &outer);
            GetWindowRect(about, &inner);
            // Each sum is twice a centre, so 2 allows the centres to be one pixel apart, as they
            // may be when the sizes differ by an odd number. Edges 100 and 501 against 200 and 400
            // give 601 - 600 = 1.
            CHECK(std::abs((outer.left + outer.right) - (inner.left + inner.right)) <= 2);
            CHECK(std::abs((outer.top + outer.bottom) - (inner.top + inner.bottom)) <= 2);
            std::vector<std::string> shown;
            // Walks the children in their Z-order, on which the indexes below rely: the text
            // first, then the button.
            for (HWND child = GetWindow(about, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                shown.push_back(ui::GetWindowTextGbk(child));
                if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    // A static control whose icon did not load would still be there, only blank,
                    // so the handle itself is asked for.
                    CHECK(SendMessageW(child, STM_GETICON, 0, 0) != 0);
                }
            }
            CHECK(shown.size() == 3);
            // at() throws on a list that is too short, where [] would read past its end, since the
            // CHECK on the size does not stop the test.
            CHECK_GBK(shown.at(0), texts::AboutText());
            CHECK_GBK(shown.at(1), QUORVAN_TEXT_ABOUT_OK);
        });
        CHECK(seen);
        CHECK(w.endedWith.empty());
    }
}
