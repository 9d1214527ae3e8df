// The texts of quorvan-convert: its usage, its help and the messages it writes on standard error
// (English, as command-line tools write them; printf formats where they take values).
#pragma once

namespace quorvan::texts::command_line {

inline constexpr char kProgram[] = "quorvan-convert";
inline constexpr char kUsage[] = "usage: quorvan-convert [--group] FROM TO [NUMBER ...]\n";
inline constexpr char kHelp[] =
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

// Usage errors: the program, the reason, the usage line, the program again.
inline constexpr char kUsageErrorFormat[] = "%s: %s\n%sTry '%s --help' for more information.\n";
inline constexpr char kUnknownOption[] = "unknown option";
inline constexpr char kBasesRequired[] = "FROM and TO are required";
inline constexpr char kFromNotABase[] = "FROM must be a base from 2 to 62, not";
inline constexpr char kToNotABase[] = "TO must be a base from 2 to 62, not";

// Where a number came from: "line 3", "argument 2".
inline constexpr char kLine[] = "line";
inline constexpr char kArgument[] = "argument";
// A number refused: the program, where it came from, the column and what stands there.
inline constexpr char kSecondPointFormat[] =
    "%s: %s %llu, column %llu: a second point; a number has one at most\n";
inline constexpr char kNotADigitFormat[] =
    "%s: %s %llu, column %llu: %s is not a digit of base %d\n";
inline constexpr char kEmptyNumberFormat[] = "%s: %s %llu: empty number\n";
inline constexpr char kSpacesOnlyFormat[] = "%s: %s %llu: a number of spaces only\n";
inline constexpr char kASpace[] = "a space";
inline constexpr char kCharacterFormat[] = "'%c'";
inline constexpr char kByteFormat[] = "byte 0x%02X";
// Memory.
inline constexpr char kNoMemoryFormat[] = "%s: %s %llu: not enough memory for this number\n";
inline constexpr char kNoMemoryWithFiguresFormat[] =
    "%s: %s %llu: not enough memory for this number (it needs about %s, %s are available)\n";
inline constexpr char kMegabytesFormat[] = "%.0f MB";
inline constexpr char kGigabytesFormat[] = "%.1f GB";
inline constexpr char kLimitsUnreadFormat[] =
    "%s: cannot read %s (%s): long numbers are converted without checking first that they fit "
    "in memory\n";
// A setting of the environment that names no value: the program, the most threads (for
// QUORVAN_THREADS), the value given.
inline constexpr char kBadThreadsFormat[] =
    "%s: QUORVAN_THREADS must be a count from 1 to %d, not '%s'; as many threads as processors "
    "are used\n";
inline constexpr char kBadLanesFormat[] =
    "%s: QUORVAN_LANES must be 0, 128, 256 or 512, not '%s'; the widest lanes the processor has "
    "are used\n";
// Streams.
inline constexpr char kCannotWriteFormat[] = "%s: cannot write standard output: %s\n";
inline constexpr char kCannotReadFormat[] = "%s: cannot read standard input: %s\n";

}  // namespace quorvan::texts::command_line
