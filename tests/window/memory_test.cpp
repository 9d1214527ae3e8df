// A conversion that runs out of memory at any allocation leaves the window as it was.
// operator new is replaced in this test program (failing_allocations.h) so that the n-th
// allocation can be made to fail.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "doctest.h"
#include "engine/converter.h"
#include "engine/memory_budget.h"
#include "tests/failing_allocations.h"
#include "tests/window/window_harness.h"

using namespace quorvan;
using namespace quorvan::test;

TEST_CASE("out of memory at any point of a base change: number, log and state stay") {
    // A short number on the limb routines, a long one on the fast routines (both legs).
    const std::string longNumber =
        std::string(300, 'F') + "7" + std::string(200, '0') + "." + std::string(350, 'A') + "1";
    for (const std::string& number : {std::string("FF.8"), longNumber}) {
        CAPTURE(number.size());
        // The result is worked out before any failure is armed. The last argument is true because
        // the window below has grouping on, so the field will show the grouped form.
        const std::string expected = ConvertNumber(number, 16, 8, true);
        MainWindow w;
        w.Click(IDC_GROUP);  // grouping writes the fields in the middle of the conversion
        w.Type("255");
        w.PickBase(16);
        w.EditNumber(number);
        // This is a copy, taken once after the setup. Each failed run is compared with the same
        // starting state, so small changes that add up over many runs would show too.
        const ConverterState before = w.dialog.state();
        bool completed = false;
        int failures = 0;
        // The bound keeps a change that never completes from looping forever; `completed` then
        // stays false and the check after the loop fails.
        for (long n = 0; n < 100000 && !completed; ++n) {
            CAPTURE(n);
            // The counter is armed right before the base change and set back to -1 right after it,
            // so the checks and their strings allocate normally.
            g_allocationsLeft = n;
            w.PickBase(8);
            // A run counts as failed when the counter has run down to -1 and the base is still 16.
            // If the base did change, the conversion went through and the loop ends.
            const bool failed = g_allocationsLeft == -1 && w.dialog.state().g_nBase == 16;
            g_allocationsLeft = -1;
            if (!failed) {
                completed = true;
                break;
            }
            ++failures;
            CHECK(w.Number() == number);
            CHECK_GBK(w.Text(IDC_STATUS_MSG), "内存不足，转换未完成");
            // Picking base 8 moved the list's selection, so 14, the entry for base 16, shows that
            // the handler moved it back.
            CHECK(SendMessageW(w.Item(IDC_BASE), CB_GETCURSEL, 0, 0) == 14);
            const ConverterState& now = w.dialog.state();
            CHECK(now.g_strLog == before.g_strLog);
            CHECK(now.g_nPrevSel == before.g_nPrevSel);
            CHECK(now.g_bGrouped == before.g_bGrouped);
            CHECK(now.g_nPointsTyped == before.g_nPointsTyped);
            CHECK(w.SaveEnabled());
        }
        CHECK(completed);
        // Without this, a change that completed at n = 0 would pass although no failure had been
        // tried.
        CHECK(failures > 5);
        // The completed run starts from what the failed ones left behind, so a correct result also
        // shows that they spoilt nothing.
        CHECK(w.Number() == expected);
        CHECK(w.dialog.state().g_strLog.find(expected) != std::string::npos);
    }
}

namespace {
memory::Room OneMegabyteLeft() { return {1 << 20, 1 << 20}; }
}  // namespace

TEST_CASE("a number that needs more memory than there is is refused before it converts") {
    MainWindow w;
    w.Type("255");
    w.PickBase(16);
    const std::string log = w.dialog.state().g_strLog;
    // The digit 1 and 1,048,576 F's give 1,048,577 digits, one more than either figure that the
    // probe reports.
    const std::string number = "1" + std::string(std::size_t{1} << 20, 'F');  // 2^20 + 1 digits
    w.EditNumber(number);
    // The probe is replaced after the number is in the field and put back before the checks, so
    // the one base change in between is what sees the small figures.
    memory::SetMemoryProbe(OneMegabyteLeft);
    w.PickBase(10);
    memory::SetMemoryProbe(nullptr);
    CHECK_GBK(w.Text(IDC_STATUS_MSG), "内存不足，转换未完成");
    CHECK(w.Number() == number);
    CHECK(w.dialog.state().g_strLog == log);
    CHECK(w.dialog.state().g_nBase == 16);
    CHECK(SendMessageW(w.Item(IDC_BASE), CB_GETCURSEL, 0, 0) == 14);
    w.PickBase(10);  // with the memory there, the same change converts
    CHECK(w.dialog.state().g_nBase == 10);
    CHECK(w.Number() == ConvertNumber(number, 16, 10, false));
}

namespace {
// Runs `act` with the n-th allocation failing, for n = 0, 1, ... until it completes; `check`
// looks at the window after each failure. Returns how many runs failed.
int FailEachAllocation(MainWindow& w, const std::function<void()>& act,
                       const std::function<void()>& check) {
    int failures = 0;
    for (long n = 0; n < 10000; ++n) {
        CAPTURE(n);
        g_allocationsLeft = n;
        act();
        // Here the counter alone decides, because these actions have no common result to look at.
        // Left above -1, it means that the action finished before using up its allowance.
        const bool failed = g_allocationsLeft == -1;
        g_allocationsLeft = -1;
        // Messages that the action posted are handled after the counter is reset, so they run with
        // memory available and before `check` looks at the window.
        Pump();
        // The completed run is not passed to `check`; its result stays in the window for the
        // caller to examine.
        if (!failed) break;
        ++failures;
        check();
        CHECK(w.endedWith.empty());
    }
    return failures;
}
}  // namespace

TEST_CASE("out of memory in a handler that converts nothing says what did not complete") {
    SUBCASE("grouping: number, grouping state and box stay") {
        MainWindow w;
        w.EditNumber("1234567");
        const int failures = FailEachAllocation(
            w, [&] { w.Click(IDC_GROUP); },
            [&] {
                CHECK_GBK(w.Text(IDC_STATUS_MSG), "内存不足，分组未完成");
                CHECK(w.Number() == "1234567");
                CHECK(w.dialog.state().g_bGrouped == 0);
                CHECK(SendMessageW(w.Item(IDC_GROUP), BM_GETCHECK, 0, 0) == BST_UNCHECKED);
                CHECK_GBK(w.Text(IDC_STATUS_GROUP), "数字不分组显示");
                w.EditNumber("1234567");  // the next try starts from the same field
            });
        CHECK(failures > 0);
        // The last run starts from the restored "1234567" and groups it by threes from the right.
        CHECK(w.Number() == "1 234 567");
    }
    SUBCASE("Paste: the number stays") {
        MainWindow w;
        w.EditNumber("77");
        PutClipboardText("123456");
        const int failures = FailEachAllocation(
            w, [&] { SendMessageW(w.hwnd, WM_COMMAND, ID_EDIT_PASTE_NUMBER, 0); },
            [&] {
                CHECK_GBK(w.Text(IDC_STATUS_MSG), "内存不足，粘贴未完成");
                CHECK(w.Number() == "77");
            });
        CHECK(failures > 0);
        // The pasted text replaces the whole number instead of joining it: "77" becomes "123456".
        CHECK(w.Number() == "123456");
    }
    SUBCASE("Copy: the clipboard stays") {
        MainWindow w;
        w.EditNumber("42");
        // The old text differs from the number, so a copy that failed after emptying or writing
        // the clipboard would show.
        PutClipboardText("before");
        const int failures = FailEachAllocation(
            w, [&] { SendMessageW(w.hwnd, WM_COMMAND, ID_EDIT_COPY_NUMBER, 0); },
            [&] {
                CHECK_GBK(w.Text(IDC_STATUS_MSG), "内存不足，复制未完成");
                CHECK(ClipboardText() == "before");
                CHECK(w.Number() == "42");
            });
        CHECK(failures > 0);
        CHECK(ClipboardText() == "42");
    }
    SUBCASE("Save: the log and the Save command stay") {
        TempFolder folder;
        MainWindow w;
        w.Type("255");
        w.PickBase(16);
        const std::string log = w.dialog.state().g_strLog;
        w.nextSavePath = folder.Path(L"log.txt");
        const int failures = FailEachAllocation(
            w, [&] { SendMessageW(w.hwnd, WM_COMMAND, ID_FILE_SAVE, 0); },
            [&] {
                CHECK_GBK(w.Text(IDC_STATUS_MSG), "内存不足，保存未完成");
                CHECK(w.dialog.state().g_strLog == log);
                CHECK(w.SaveEnabled());
            });
        CHECK(failures > 0);
        // A completed save empties the log, so a log that still equals the copy taken earlier
        // shows that a failed run did not get that far.
        CHECK(w.dialog.state().g_strLog.empty());
    }
    SUBCASE("a typed digit: the edit is undone, the last checked number stays") {
        MainWindow w;
        w.EditNumber("12");
        // The caret goes behind "12", so that the typed 3 gives "123" in the run that completes.
        SendMessageW(w.Item(IDC_NUMBER), EM_SETSEL, 2, 2);
        int edits = 0, checks = 0;
        FailEachAllocation(
            w, [&] { SendMessageW(w.Item(IDC_NUMBER), WM_CHAR, '3', 1); },
            [&] {
                const std::string message = w.Text(IDC_STATUS_MSG);
                // An allocation can fail in the edit itself or in the check that follows it. The
                // message tells the two apart, and both counters must end above zero to show that
                // each path was reached.
                if (message == "内存不足，编辑未完成") {
                    ++edits;
                } else {
                    ++checks;
                    CHECK_GBK(message, "内存不足，输入检查未完成");
                }
                CHECK(w.Number() == "12");
                // The dialog's own copy of the number must agree with the field, or a later action
                // would work on a digit that the user no longer sees.
                CHECK(w.dialog.fields().m_strNumber == "12");
                SendMessageW(w.Item(IDC_NUMBER), EM_SETSEL, 2, 2);
            });
        CHECK(edits > 0);
        CHECK(checks > 0);
        CHECK(w.Number() == "123");
    }
}
