// quorvan-convert: the converter of the window, for scripts. This file reads the arguments; the
// conversions themselves are in convert_run.cpp.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/available_memory.h"
#include "cli/convert_run.h"
#include "cli/interrupts.h"
#include "cli/node_process.h"
#include "cli/process_memory.h"
#include "engine/digits.h"
#include "engine/settings.h"
#include "quorvan_version.h"

namespace {

using quorvan::cli::Options;

constexpr char kProgram[] = "quorvan-convert";
constexpr char kUsage[] = "usage: quorvan-convert [--group] FROM TO [NUMBER ...]\n";
constexpr char kHelp[] =
    "Converts real numbers from base FROM to base TO (2 to 62, written in decimal), through\n"
    "base 10, digit for digit as the Quorvan window converts them.\n"
    "\n"
    "Digits: 0-9, then A-Z (10 to 35), then a-z (36 to 61); letters are never folded.\n"
    "A number may hold spaces and one point. Without NUMBER, numbers are read from standard\n"
    "input, one per line, and each result is printed on a line of its own.\n"
    "\n"
    "  --group    group the result with spaces: fours in base 2, threes otherwise\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options: what follows are bases and numbers\n"
    "\n"
    "Examples:\n"
    "  quorvan-convert 16 8 FF            prints 377\n"
    "  quorvan-convert --group 10 2 1023  prints 11 1111 1111\n"
    "  printf '0.1\\n255\\n' | quorvan-convert 10 16\n"
    "\n"
    "Exit status: 0 when every number converted, 1 when a number was refused or did not fit\n"
    "in memory, or the output could not be written, 2 on a usage error.\n";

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
    std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for more information.\n", kProgram, why.c_str(),
                 kUsage, kProgram);
    std::exit(2);
}

// Prints the texts of --help or --version and ends; a failed write ends with status 1.
[[noreturn]] void PrintAndExit(const char* first, const char* second = "") {
    std::fputs(first, stdout);
    std::fputs(second, stdout);
    std::exit(quorvan::cli::FinishOutput(stdout, stderr) ? 0 : 1);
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
                UsageError("unknown option '" + std::string(arg) + "'");
            }
            continue;
        }
        positional.push_back(argv[i]);
    }
    if (positional.size() < 2) UsageError("FROM and TO are required");
    options.from = ParseBase(positional[0]);
    if (options.from == 0) {
        UsageError("FROM must be a base from 2 to 62, not '" + std::string(positional[0]) + "'");
    }
    options.to = ParseBase(positional[1]);
    if (options.to == 0) {
        UsageError("TO must be a base from 2 to 62, not '" + std::string(positional[1]) + "'");
    }
    options.numbers.assign(positional.begin() + 2, positional.end());
    return options;
}

// What the system and the process's limits leave, before a long number. When they cannot be
// read (no /proc, no file descriptor free), the numbers are converted without that check, and
// standard error says so once.
quorvan::memory::Room AvailableMemoryOrSayWhy() {
    const quorvan::cli::MemoryReading reading = quorvan::cli::ReadAvailableMemory();
    static bool told = false;
    if (reading.unread != nullptr && !told) {
        told = true;
        std::fprintf(stderr,
                     "%s: cannot read %s (%s): long numbers are converted without checking first "
                     "that they fit in memory\n",
                     kProgram, reading.unread, std::strerror(reading.error));
    }
    return reading.room;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorvan;
    // malloc keeps freed blocks for the next ones, so the engine keeps no transform buffers.
    ConfigureEngine(EngineSettings()
                        .AllocatorTuning(cli::TuneAllocator)
                        .Threads(ThreadCount(std::getenv("QUORVAN_THREADS")))
                        .MemoryProbe(AvailableMemoryOrSayWhy)
                        .KeptScratchBytes(0)
                        .BeforeEachConversion(cli::PrepareHeapFor));
    cli::RawArguments arguments(argc, argv);  // under node, the bytes as given
    const Options options = ParseOptions(argc, arguments.argv());
    const int out = fileno(stdout);
    cli::ResultOutput output(out, cli::ResultOutput::WantsEachLineAtOnce(out));
    return cli::RunInterruptibly([&] { return cli::Run(options, fileno(stdin), output, stderr); },
                                 output);
}
