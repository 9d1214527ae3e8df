// quorvan-convert: the converter of the window, for scripts. This file reads the arguments; the
// conversions themselves are in convert_run.cpp.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cli/convert_run.h"
#include "cli/interrupts.h"
#include "cli/node_process.h"
#include "cli/process_memory.h"
#include "cli/waiting_io.h"
#include "engine/digits.h"
#include "engine/settings.h"
#include "quorvan_version.h"
#include "system_memory/available_memory.h"
#include "texts/command_line_texts.h"

namespace {

using quorvan::cli::Options;
namespace texts = quorvan::texts;
using texts::command_line::kHelp;
using texts::command_line::kProgram;
using texts::command_line::kUsage;

// Standard error, as a stream that waits where it is non-blocking (set first thing in main).
std::FILE* g_err = stderr;

// Parses a base written in decimal (leading zeros allowed), 2 to 62; 0 when it is not one.
int ParseBase(std::string_view text) {
    const std::size_t first = text.find_first_not_of('0');
    const std::string_view digits = first == std::string_view::npos ? "0" : text.substr(first);
    if (text.empty() || digits.size() > 2) return 0;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return (value >= quorvan::kMinBase && value <= quorvan::kMaxBase) ? value : 0;
}

[[noreturn]] void UsageError(const std::string& why) {
    std::fprintf(g_err, texts::command_line::kUsageErrorFormat, kProgram, why.c_str(), kUsage,
                 kProgram);
    std::exit(2);
}

// Prints the texts of --help or --version and ends; a failed write ends with status 1.
[[noreturn]] void PrintAndExit(const char* first, const char* second = "") {
    const int out = fileno(stdout);
    const bool written =
        quorvan::cli::WriteText(out, first, g_err) && quorvan::cli::WriteText(out, second, g_err);
    std::exit(written ? 0 : 1);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    std::vector<const char*> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg == "--group") {
                options.group = true;
            } else if (arg == "--help") {
                PrintAndExit(kUsage, kHelp);
            } else if (arg == "--version") {
                PrintAndExit(QUORVAN_VERSION "\n");
            } else {
                UsageError(std::string(texts::command_line::kUnknownOption) + " '" +
                           std::string(arg) + "'");
            }
            continue;
        }
        positional.push_back(argv[i]);
    }
    if (positional.size() < 2) UsageError(texts::command_line::kBasesRequired);
    options.from = ParseBase(positional[0]);
    if (options.from == 0) {
        UsageError(std::string(texts::command_line::kFromNotABase) + " '" + positional[0] + "'");
    }
    options.to = ParseBase(positional[1]);
    if (options.to == 0) {
        UsageError(std::string(texts::command_line::kToNotABase) + " '" + positional[1] + "'");
    }
    options.numbers.assign(positional.begin() + 2, positional.end());
    return options;
}

// The threads and the lanes that QUORVAN_THREADS and QUORVAN_LANES ask for. A value that names
// none is said on standard error, and the default is used.
std::size_t ThreadsAsked() {
    const char* asked = std::getenv("QUORVAN_THREADS");
    bool refused = false;
    const std::size_t threads = quorvan::ThreadCount(asked, &refused);
    if (refused) {
        std::fprintf(g_err, texts::command_line::kBadThreadsFormat, kProgram,
                     static_cast<int>(quorvan::kMaxThreads), asked);
    }
    return threads;
}

std::optional<int> LanesAsked() {
    const char* asked = std::getenv("QUORVAN_LANES");
    bool refused = false;
    const std::optional<int> bits = quorvan::LaneWidth(asked, &refused);
    if (refused) std::fprintf(g_err, texts::command_line::kBadLanesFormat, kProgram, asked);
    return bits;
}

// What the system and the process's limits leave, before a long number. When they cannot be
// read (no /proc, no file descriptor free), the numbers are converted without that check, and
// standard error says so once.
quorvan::memory::Room AvailableMemoryOrSayWhy() {
    const quorvan::system_memory::MemoryReading reading =
        quorvan::system_memory::ReadAvailableMemory();
    static bool told = false;
    if (!reading.unread.empty() && !told) {
        told = true;
        std::fprintf(g_err, texts::command_line::kLimitsUnreadFormat, kProgram,
                     reading.unread.c_str(), std::strerror(reading.error));
    }
    return reading.room;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorvan;
    g_err = cli::WaitingStream(fileno(stderr), stderr);
    // malloc keeps freed blocks for the next ones, so the engine keeps no transform buffers.
    ConfigureEngine(EngineSettings()
                        .AllocatorTuning(cli::TuneAllocator)
                        .Threads(ThreadsAsked())
                        .LaneBits(LanesAsked())
                        .MemoryProbe(AvailableMemoryOrSayWhy)
                        .KeptScratchBytes(0)
                        .BeforeEachConversion(cli::PrepareHeapFor)
                        .AfterEachConversion(cli::ConversionEnded));
    cli::RawArguments arguments(argc, argv);  // under node, the bytes as given
    Options options = ParseOptions(argc, arguments.argv());
    options.prepareRoom = cli::PopulateRoom;
    const int out = fileno(stdout);
    cli::ResultOutput output(out, cli::ResultOutput::WantsEachLineAtOnce(out));
    return cli::RunInterruptibly([&] { return cli::Run(options, fileno(stdin), output, g_err); },
                                 output);
}
