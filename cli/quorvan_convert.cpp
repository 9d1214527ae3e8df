// quorvan-convert: the converter of the window, for scripts. Each number is checked as the
// window's change check would check it in base FROM, then converted with the same legs as a
// base change in the window, and printed exactly as the number field would show it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/converter.h"
#include "engine/digits.h"
#include "input/text_check.h"

namespace {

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
    "\n"
    "Examples:\n"
    "  quorvan-convert 16 8 FF            prints 377\n"
    "  quorvan-convert --group 10 2 1023  prints 11 1111 1111\n"
    "  printf '0.1\\n255\\n' | quorvan-convert 10 16\n"
    "\n"
    "Exit status: 0 when every number converted, 1 when a number was refused or the output\n"
    "could not be written, 2 on a usage error.\n";

struct Options {
    bool group = false;
    int from = 0;
    int to = 0;
    std::vector<const char*> numbers;
};

// Parses a base written in decimal, 2 to 62; 0 when it is not one.
int ParseBase(const char* text) {
    int value = 0;
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 2) return 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
    }
    return (value >= quorvan::kMinBase && value <= quorvan::kMaxBase) ? value : 0;
}

[[noreturn]] void UsageError(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for more information.\n", kProgram, why.c_str(),
                 kUsage, kProgram);
    std::exit(2);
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
                std::fputs(kUsage, stdout);
                std::fputs(kHelp, stdout);
                std::exit(0);
            } else if (arg == "--version") {
                std::puts(QUORVAN_VERSION);
                std::exit(0);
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

std::string DescribeByte(char c) {
    char buf[32];
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) {
        std::snprintf(buf, sizeof buf, "'%c'", c);
    } else if (c == ' ') {
        std::snprintf(buf, sizeof buf, "a space");
    } else {
        std::snprintf(buf, sizeof buf, "byte 0x%02X", byte);
    }
    return buf;
}

class NumberConverter {
  public:
    explicit NumberConverter(const Options& options) : options_(options) {}

    // Converts one number and prints it; on a refusal prints a message naming `where` instead.
    // The text is moved into the conversion, not copied; afterwards it holds the printed line.
    bool Convert(std::string& text, const std::string& where) {
        if (!Check(text, where)) return false;
        try {
            text =
                quorvan::ConvertNumber(std::move(text), options_.from, options_.to, options_.group);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "%s: %s: not enough memory to convert this number\n", kProgram,
                         where.c_str());
            return false;
        }
        text.push_back('\n');
        std::fwrite(text.data(), 1, text.size(), stdout);
        return true;
    }

  private:
    bool Check(const std::string& text, const std::string& where) const {
        const quorvan::TextCheck check = quorvan::CheckNumberText(text, options_.from);
        if (!check.ok()) {
            const char c = text[check.position];
            if (check.fault == quorvan::TextFault::SecondPoint) {
                std::fprintf(stderr,
                             "%s: %s, column %zu: a second point; a number has one at most\n",
                             kProgram, where.c_str(), check.position + 1);
            } else {
                std::fprintf(stderr, "%s: %s, column %zu: %s is not a digit of base %d\n", kProgram,
                             where.c_str(), check.position + 1, DescribeByte(c).c_str(),
                             options_.from);
            }
            return false;
        }
        if (text.find_first_not_of(' ') == std::string::npos) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, where.c_str(),
                         text.empty() ? "empty number" : "a number of spaces only");
            return false;
        }
        return true;
    }

    const Options& options_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    NumberConverter converter(options);
    bool allConverted = true;

    if (!options.numbers.empty()) {
        for (std::size_t i = 0; i < options.numbers.size(); ++i) {
            std::string text = options.numbers[i];
            allConverted &= converter.Convert(text, "argument " + std::to_string(i + 1));
        }
    } else {
        std::ios::sync_with_stdio(false);
        std::string line;
        for (unsigned long long lineNumber = 1; std::getline(std::cin, line); ++lineNumber) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            allConverted &= converter.Convert(line, "line " + std::to_string(lineNumber));
        }
        if (std::cin.bad()) {
            std::fprintf(stderr, "%s: cannot read standard input\n", kProgram);
            return 1;
        }
    }

    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", kProgram,
                     std::strerror(errno));
        return 1;
    }
    return allConverted ? 0 : 1;
}
