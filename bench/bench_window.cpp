// Window benchmark: the real main window (modeless on this thread, the program's own dialog
// keys) with a random decimal integer of N digits (10^6 by default), timed from the request to
// the window painted and idle again:
//   - Edit > 粘贴 with the number on the real clipboard;
//   - the base change 10 -> 16, grouping on, grouping off, the change 16 -> 10;
//   - one keystroke at the end of the field (a digit typed: key down, the field, the change check).
// The anchor is the engine alone on the same number in the same run: ConvertNumber 10 -> 16.
// Between the steps the window idles for a while; a second thread sends it WM_NULL every 10 ms
// and reports the slowest answer it got while the window idled, and the clock ticks counted
// there. The last lines give the process's peak memory.
//
//   bench_window [DIGITS]          under Wine: bench/window_bench.sh

// clang-format off
#include "ui/main_dialog.h"
#include <psapi.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/converter.h"
#include "engine/settings.h"
#include "res/resource.h"
#include "tests/random_digits.h"
#include "ui/clipboard.h"
#include "ui/dialog_colours.h"
#include "ui/win_text.h"

using namespace quorvan;

namespace {

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

HWND g_dialog = nullptr;

// The program's modal loop, until no message is left.
void PumpUntilIdle() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (IsDialogMessageW(g_dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void PumpFor(double seconds) {
    const double end = Now() + seconds;
    while (Now() < end) {
        PumpUntilIdle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Seconds from the request until the window has painted and has nothing left to do.
template <class Request>
double Timed(Request request) {
    const double start = Now();
    request();
    PumpUntilIdle();
    UpdateWindow(g_dialog);
    RedrawWindow(g_dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpUntilIdle();
    return Now() - start;
}

// Sends WM_NULL to the window every 10 ms from another thread and keeps the slowest answer to a
// message sent while the main thread was idling.
class Prober {
  public:
    explicit Prober(HWND window) : window_(window), thread_([this] { Run(); }) {}
    ~Prober() {
        stop_ = true;
        thread_.join();
    }
    void SetIdle(bool idle) { idle_ = idle; }
    double slowestIdleAnswer() const { return slowest_; }
    int answers() const { return answers_; }

  private:
    void Run() {
        while (!stop_) {
            const bool idleAtSend = idle_;
            const double start = Now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
            const double took = Now() - start;
            if (idleAtSend && idle_) {  // idle from the request to the answer
                slowest_ = std::max(slowest_.load(), took);
                ++answers_;
            }
            Sleep(10);
        }
    }
    HWND window_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> idle_{false};
    std::atomic<double> slowest_{0};
    std::atomic<int> answers_{0};
    std::thread thread_;
};

std::atomic<int> g_idleTicks{0};  // clock ticks while the window idles
std::atomic<bool> g_idle{false};

std::tm LocalTimeCounted() {
    if (g_idle) ++g_idleTicks;
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local ? *local : std::tm{};
}

void PickBase(HWND dialog, int base) {
    HWND list = GetDlgItem(dialog, IDC_BASE);
    SendMessageW(list, CB_SETCURSEL, base - 2, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_BASE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

void PressKey(HWND window, UINT key) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(window, WM_KEYDOWN, key, 1 | scan);
    PostMessageW(window, WM_KEYUP, key, 1 | scan | (3u << 30));
}

double PeakMegabytes(bool workingSet) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(workingSet ? counters.PeakWorkingSetSize
                                          : counters.PeakPagefileUsage) /
           (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    ConfigureEngine(EngineSettings().Threads(ProcessorsAvailable()));  // as quorvan.exe
    const std::size_t digits = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::string number = test::RandomDigitTexts(42).Number(10, digits);

    double engine = 1e300;  // the anchor: best of three
    std::string hex;
    for (int i = 0; i < 3; ++i) {
        const double start = Now();
        hex = ConvertNumber(number, 10, 16, false);
        engine = std::min(engine, Now() - start);
    }

    ui::DialogColours::Enable(RGB(225, 240, 255), RGB(0, 0, 0));
    ui::CMainDlg dialog;
    dialog.environment.localTime = LocalTimeCounted;
    dialog.environment.endProcess = [](int) {};
    g_dialog = dialog.Create(nullptr);
    if (!g_dialog) {
        std::fprintf(stderr, "bench_window: the main window could not be created\n");
        return 1;
    }
    ShowWindow(g_dialog, SW_SHOW);
    PumpFor(0.5);
    HWND field = GetDlgItem(g_dialog, IDC_NUMBER);
    SetFocus(field);

    Prober prober(g_dialog);
    constexpr double kIdleSeconds = 1.5;
    double idleSeconds = 0;
    const auto idle = [&] {
        prober.SetIdle(true);
        g_idle = true;
        PumpFor(kIdleSeconds);
        g_idle = false;
        prober.SetIdle(false);
        idleSeconds += kIdleSeconds;
    };

    struct Row {
        const char* step;
        double seconds;
        double target;
    };
    std::vector<Row> rows;
    bool same = true;

    if (!ui::WriteClipboardText(g_dialog, number)) {
        std::fprintf(stderr, "bench_window: the clipboard is busy\n");
        return 1;
    }
    idle();
    rows.push_back({"Edit > paste",
                    Timed([&] { SendMessageW(g_dialog, WM_COMMAND, ID_EDIT_PASTE_NUMBER, 0); }),
                    1.0});
    same = same && dialog.fields().m_strNumber == number;
    idle();
    rows.push_back({"base 10 -> 16", Timed([&] { PickBase(g_dialog, 16); }), 1.0});
    same = same && dialog.fields().m_strNumber == hex;
    idle();
    rows.push_back({"grouping on",
                    Timed([&] { SendMessageW(GetDlgItem(g_dialog, IDC_GROUP), BM_CLICK, 0, 0); }),
                    1.0});
    idle();
    rows.push_back({"grouping off",
                    Timed([&] { SendMessageW(GetDlgItem(g_dialog, IDC_GROUP), BM_CLICK, 0, 0); }),
                    1.0});
    same = same && dialog.fields().m_strNumber == hex;
    idle();
    rows.push_back({"base 16 -> 10", Timed([&] { PickBase(g_dialog, 10); }), 1.0});
    same = same && dialog.fields().m_strNumber == number;
    idle();

    // Keystrokes at the end of the field: a digit each, through the dialog's keys.
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, number.size(), number.size());
    std::vector<double> keys;
    for (int i = 0; i < 21; ++i) {
        keys.push_back(Timed([&] { PressKey(field, '0' + i % 10); }));
        PumpFor(0.05);
    }
    rows.push_back({"first keystroke at the end", keys.front(), 0.020});
    std::sort(keys.begin() + 1, keys.end());
    rows.push_back({"next 20 keystrokes: median", keys[11], 0.020});
    rows.push_back({"next 20 keystrokes: slowest", keys.back(), 0.020});
    same = same && ui::GetWindowTextGbk(field).size() == number.size() + 21;
    idle();

    std::printf("window benchmark: %zu decimal digits (%zu in base 16), under %s\n", digits,
                hex.size(),
                GetModuleHandleW(L"ntdll.dll") &&
                        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")
                    ? "Wine"
                    : "Windows");
    std::printf("anchor: the engine alone, ConvertNumber 10 -> 16: %.3f s\n\n", engine);
    std::printf("%-38s %10s %10s %9s\n", "step", "seconds", "x anchor", "target");
    for (const Row& row : rows) {
        std::printf("%-38s %10.4f %10.1f %8.3fs %s\n", row.step, row.seconds, row.seconds / engine,
                    row.target, row.seconds <= row.target ? "" : "over");
    }
    const int ticks = g_idleTicks;
    std::printf(
        "\nwhile idle (%.1f s in all): %d answers to WM_NULL from another thread, the "
        "slowest %.4f s; %d clock ticks\n",
        idleSeconds, prober.answers(), prober.slowestIdleAnswer(), ticks);
    std::printf("digits after paste, 10 -> 16, grouping on and off, 16 -> 10 and typing: %s\n",
                same ? "as expected" : "WRONG");
    std::printf("peak working set %.1f MB, peak private bytes %.1f MB (target: under 150 MB)\n",
                PeakMegabytes(true), PeakMegabytes(false));
    ui::DialogColours::Disable();
    return same ? 0 : 1;
}
