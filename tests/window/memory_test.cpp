// A conversion that runs out of memory at any allocation leaves the window as it was.
// operator new is replaced in this test program so that the n-th allocation can be made to fail.

#include <cstdlib>
#include <new>
#include <string>

#include "doctest.h"
#include "tests/window/window_harness.h"

namespace {
long g_allocationsLeft = -1;  // -1: never fail
}

void* operator new(std::size_t size) {
    if (g_allocationsLeft == 0) {
        g_allocationsLeft = -1;  // one failure, like a single large request refused
        throw std::bad_alloc();
    }
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace quorvan;
using namespace quorvan::test;

TEST_CASE("out of memory at any point of a base change: number, log and state stay") {
    MainWindow w;
    w.Click(IDC_GROUP);  // grouping writes the fields in the middle of the conversion
    w.Type("255");
    w.PickBase(16);
    w.EditNumber("FF.8");
    const ConverterState before = w.dialog.state();
    bool completed = false;
    int failures = 0;
    for (long n = 0; n < 10000 && !completed; ++n) {
        CAPTURE(n);
        g_allocationsLeft = n;
        w.PickBase(8);
        const bool failed = g_allocationsLeft == -1 && w.dialog.state().g_nBase == 16;
        g_allocationsLeft = -1;
        if (!failed) {
            completed = true;
            break;
        }
        ++failures;
        CHECK(w.Number() == "FF.8");
        CHECK_GBK(w.Text(IDC_STATUS_MSG), "内存不足，转换未完成");
        CHECK(SendMessageW(w.Item(IDC_BASE), CB_GETCURSEL, 0, 0) == 14);
        const ConverterState& now = w.dialog.state();
        CHECK(now.g_strLog == before.g_strLog);
        CHECK(now.g_nPrevSel == before.g_nPrevSel);
        CHECK(now.g_bGrouped == before.g_bGrouped);
        CHECK(now.g_nPointsTyped == before.g_nPointsTyped);
        CHECK(now.g_bBinaryByFour == 1);
        CHECK(now.g_bFirstLeg == 0);
        CHECK(w.SaveEnabled());
    }
    CHECK(completed);
    CHECK(failures > 5);
    CHECK(w.Number() == "377.4");
    CHECK(w.dialog.state().g_strLog.find("377.4") != std::string::npos);
}
