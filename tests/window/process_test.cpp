// quorvan.exe itself, as a user meets it: started as its own process, driven from outside with
// window messages, and ended through its own exit path.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define DOCTEST_CONFIG_IMPLEMENT
#include "doctest.h"
#include "engine/converter.h"
#include "quorvan_version.h"
#include "res/resource.h"
#include "texts/texts.h"
#include "ui/clipboard.h"
#include "ui/win_text.h"

using namespace quorvan;

namespace {
std::wstring g_program;  // set by main from the command line

// A started quorvan.exe; ended by force at the end of the test if it is still running.
class Program {
  public:
    // Polls for about ten seconds at most, 400 rounds of 25 ms, until FindMain has set window_. A
    // Program that came through construction therefore has a main window, which the other methods
    // rely on.
    Program() {
        // The quotes keep a path with spaces together as one argument. The string is not const
        // because CreateProcessW may write into its command line buffer.
        std::wstring command = L"\"" + g_program + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        REQUIRE(CreateProcessW(g_program.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &startup, &process_));
        // Only the process handle is kept, for the waits and the exit status; the destructor
        // closes it.
        CloseHandle(process_.hThread);
        WaitForInputIdle(process_.hProcess, 10000);
        for (int i = 0; i < 400 && !window_; ++i) {
            EnumWindows(FindMain, reinterpret_cast<LPARAM>(this));
            if (!window_) Sleep(25);
        }
        REQUIRE(window_ != nullptr);
    }
    // The wait of 0 ms only asks whether the process has ended, so a test that already saw the
    // exit terminates nothing.
    ~Program() {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 99);
        }
        CloseHandle(process_.hProcess);
    }

    HWND window() const { return window_; }
    HWND Item(int id) const { return GetDlgItem(window_, id); }

    // GetWindowText does not ask a control of another process for its text; WM_GETTEXT does.
    std::string Text(int id) const {
        // WM_GETTEXTLENGTH leaves out the terminator while WM_GETTEXT counts it in its buffer
        // size. For "FF" the length is 2, the buffer holds 3, and the last resize cuts the
        // terminator off again.
        HWND control = Item(id);
        const auto length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        return ui::NarrowGbk(text);
    }

    // The first visible top-level window of the program other than the main window.
    HWND WaitForOtherWindow() {
        // Cleared first so that a window found by an earlier call is not returned again. The
        // result is null if none appears within about ten seconds.
        other_ = nullptr;
        for (int i = 0; i < 400 && !other_; ++i) {
            EnumWindows(FindOther, reinterpret_cast<LPARAM>(this));
            if (!other_) Sleep(25);
        }
        return other_;
    }

    // The exit status, or -1 while it still runs after `milliseconds`.
    long ExitStatus(DWORD milliseconds) {
        if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
        DWORD status = 0;
        GetExitCodeProcess(process_.hProcess, &status);
        return static_cast<long>(status);
    }

  private:
    // Hidden windows are left out, so helper windows that the process never shows match neither
    // search.
    bool Ours(HWND window) const {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        return id == process_.dwProcessId && IsWindowVisible(window);
    }
    // The number field is what tells the main window from the program's other windows. FALSE ends
    // the enumeration at the first match; TRUE goes on.
    static BOOL CALLBACK FindMain(HWND window, LPARAM self) {
        auto* program = reinterpret_cast<Program*>(self);
        if (!program->Ours(window) || !GetDlgItem(window, IDC_NUMBER)) return TRUE;
        program->window_ = window;
        return FALSE;
    }
    static BOOL CALLBACK FindOther(HWND window, LPARAM self) {
        auto* program = reinterpret_cast<Program*>(self);
        if (!program->Ours(window) || window == program->window_) return TRUE;
        program->other_ = window;
        return FALSE;
    }

    PROCESS_INFORMATION process_ = {};
    HWND window_ = nullptr;
    HWND other_ = nullptr;
};
}  // namespace

TEST_CASE("quorvan.exe ends at once with status 0 when nothing was converted") {
    Program program;
    CHECK(program.Text(IDC_STATUS_MSG) == "WELCOME TO USE !");
    CHECK((GetWindowLongW(program.window(), GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0);
    // Posted, not sent, so the test goes straight on to wait for the exit instead of for the
    // handling of the message.
    PostMessageW(program.window(), WM_COMMAND, IDOK, 0);  // File > Exit
    CHECK(program.ExitStatus(10000) == 0);
}

TEST_CASE("quorvan.exe converts, asks before it ends, and ends with status 0 on No") {
    Program program;
    for (char c : std::string("255")) SendMessageW(program.Item(IDC_NUMBER), WM_CHAR, c, 1);
    // Entry i of the list stands for base i + 2, so 14 picks base 16 and 255 becomes FF.
    // CB_SETCURSEL does not notify the parent window, so the CBN_SELCHANGE has to be sent as well.
    SendMessageW(program.Item(IDC_BASE), CB_SETCURSEL, 14, 0);
    SendMessageW(program.window(), WM_COMMAND, MAKEWPARAM(IDC_BASE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(program.Item(IDC_BASE)));
    CHECK(program.Text(IDC_NUMBER) == "FF");

    // The program asks its question while it handles WM_CLOSE. Sending the message would block
    // here until the box was answered, and the answer comes only further down.
    PostMessageW(program.window(), WM_CLOSE, 0, 0);
    HWND question = program.WaitForOtherWindow();
    REQUIRE(question != nullptr);
    CHECK(ui::GetWindowTextGbk(GetDlgItem(question, 0xFFFF)) == "是否保存转换结果？");
    CHECK(program.ExitStatus(300) == -1);  // it waits for the answer
    PostMessageW(question, WM_COMMAND, IDNO, 0);
    CHECK(program.ExitStatus(10000) == 0);
}

namespace {
// The system's memory as Wine reads it from /proc/meminfo: `freeKilobytes` free, no swap.
void WriteMeminfo(const std::wstring& path, unsigned long long freeKilobytes) {
    // Binary mode keeps the bare \n line ends, and "w" replaces the figures of an earlier call.
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    REQUIRE(file != nullptr);
    std::fprintf(file,
                 "MemTotal:       67108864 kB\nMemFree:        %llu kB\nMemAvailable:   %llu kB\n"
                 "Buffers:               0 kB\nCached:                0 kB\n"
                 "SwapTotal:             0 kB\nSwapFree:              0 kB\n",
                 freeKilobytes, freeKilobytes);
    REQUIRE(std::fclose(file) == 0);
}

// dwLength must be set before the call, which fails without it.
std::uint64_t SystemMemoryLeft() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    return status.ullAvailPageFile;
}

// The list starts at base 2, so base 16 is entry 14.
void PickBase(const Program& program, int base) {
    SendMessageW(program.Item(IDC_BASE), CB_SETCURSEL, base - 2, 0);
    SendMessageW(program.window(), WM_COMMAND, MAKEWPARAM(IDC_BASE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(program.Item(IDC_BASE)));
}
}  // namespace

// QUORVAN_MEMINFO: the file that this process and quorvan.exe read as /proc/meminfo
// (tests/window/with_meminfo.sh), which the test writes.
TEST_CASE("quorvan.exe refuses a number that needs more than the memory that the system has left") {
    const char* meminfo = std::getenv("QUORVAN_MEMINFO");
    REQUIRE_MESSAGE(meminfo != nullptr, "run with a /proc/meminfo of its own by with_meminfo.sh");
    const std::wstring path = ui::WidenGbk(meminfo);
    WriteMeminfo(path, 1024);
    // 1024 kB are 2^20 bytes. This shows that the written file is really what the system reports
    // from; otherwise the refusal below would prove nothing.
    REQUIRE(SystemMemoryLeft() == std::uint64_t{1} << 20);

    Program program;
    std::string number;
    // The digits run 1 to 9 over and over, so the number has no leading zero and stays 300000
    // digits long.
    for (int i = 0; i < 300000; ++i) number += static_cast<char>('1' + i % 9);
    REQUIRE(ui::WriteClipboardText(nullptr, number));
    SendMessageW(program.window(), WM_COMMAND, ID_EDIT_PASTE_NUMBER, 0);
    // The inner parentheses hand doctest a single bool, so it has no operands to print.
    REQUIRE((program.Text(IDC_NUMBER) == number));  // the long texts are not printed
    PickBase(program, 16);
    CHECK(program.Text(IDC_STATUS_MSG) == texts::kConversionOutOfMemory);
    CHECK((program.Text(IDC_NUMBER) == number));
    // Entry 8 is base 10: after the refusal the list shows the base that the number is still
    // written in.
    CHECK(SendMessageW(program.Item(IDC_BASE), CB_GETCURSEL, 0, 0) == 8);

    // With the memory there, the same pick converts. The system's figures are read again after
    // a second.
    WriteMeminfo(path, 16ull << 20);
    Sleep(1100);
    PickBase(program, 16);
    CHECK(program.Text(IDC_STATUS_MSG).empty());
    // The expected digits come from the engine linked into this test, called directly with the
    // same number and bases.
    CHECK((program.Text(IDC_NUMBER) == ConvertNumber(number, 10, 16, false)));
}

TEST_CASE("quorvan.exe carries the project's version in its version resource and manifest") {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(g_program.c_str(), &ignored);
    REQUIRE(size > 0);
    std::string block(size, '\0');
    REQUIRE(GetFileVersionInfoW(g_program.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root entry yields the fixed part of the version. The pointer leads into block, which
    // must stay alive and unchanged while fixed is read.
    REQUIRE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const unsigned numbers[] = {QUORVAN_VERSION_NUMBERS};
    CHECK(HIWORD(fixed->dwFileVersionMS) == numbers[0]);
    CHECK(LOWORD(fixed->dwFileVersionMS) == numbers[1]);
    CHECK(HIWORD(fixed->dwFileVersionLS) == numbers[2]);
    CHECK(LOWORD(fixed->dwFileVersionLS) == numbers[3]);
    CHECK(fixed->dwProductVersionMS == fixed->dwFileVersionMS);
    CHECK(fixed->dwProductVersionLS == fixed->dwFileVersionLS);
    // The strings lie under a block named by language and code page in hex, so this path has to
    // agree with the one in the resource script.
    for (const wchar_t* entry : {L"\\StringFileInfo\\080404b0\\FileVersion",
                                 L"\\StringFileInfo\\080404b0\\ProductVersion"}) {
        wchar_t* text = nullptr;
        REQUIRE(VerQueryValueW(block.data(), entry, reinterpret_cast<void**>(&text), &length));
        CHECK(ui::NarrowGbk(text) == QUORVAN_VERSION);
    }

    // Mapped as data only: none of the program's code runs in this process.
    HMODULE program = LoadLibraryExW(g_program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    REQUIRE(program != nullptr);
    HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    REQUIRE(found != nullptr);
    // Copied into a string of its own, because the resource's memory goes away with FreeLibrary.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(program, found))),
                               SizeofResource(program, found));
    FreeLibrary(program);
    CHECK(manifest.find("name=\"Quorvan\" version=\"" QUORVAN_VERSION "\"") != std::string::npos);
}

int main(int argc, char** argv) {
    // The program's path comes first, before doctest's own options.
    if (argc < 2) return 2;
    const std::string program = argv[1];
    // Each char is widened by itself without a code page, so the path is expected to be plain
    // ASCII.
    g_program.assign(program.begin(), program.end());
    // Shifted by one, so the path stands where doctest expects the name of the program and the
    // options follow it.
    doctest::Context context(argc - 1, argv + 1);
    return context.run() != 0 ? 1 : 0;
}
