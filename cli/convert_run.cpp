#include "cli/convert_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "cli/node_process.h"
#include "cli/waiting_io.h"
#include "engine/converter.h"
#include "engine/memory_budget.h"
#include "input/text_check.h"
#include "texts/command_line_texts.h"
#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#else
#include <io.h>
#endif

namespace quorvan::cli {
namespace {

using texts::command_line::kProgram;

// Where a number came from, for messages: "line 3" or "argument 2". Formatted without
// allocating, so that a message can still be written when memory has run out.
struct Where {
    const char* kind;
    unsigned long long index;
};

// The first fault of a number text read in pieces, as CheckNumberText finds it in the whole: for
// a line too long to hold, which is checked as it goes by.
class PieceCheck {
  public:
    explicit PieceCheck(int base) : base_(base) {}

    void Add(std::string_view piece) {
        if (fault_ == TextFault::None) {
            TextCheck check = CheckNumberText(piece, base_);
            const std::size_t point = piece.find('.');
            // A point in this piece after one in an earlier piece is a second point, unless a
            // refused byte comes before it.
            if (sawPoint_ && point != std::string_view::npos &&
                (check.ok() || check.fault == TextFault::SecondPoint || point < check.position)) {
                check = {TextFault::SecondPoint, point};
            }
            sawPoint_ |= point != std::string_view::npos;
            if (!check.ok()) {
                fault_ = check.fault;
                position_ = checked_ + check.position;
                byte_ = piece[check.position];
            }
        }
        checked_ += piece.size();
    }

    // The fault of the whole text, but a carriage return that ends it (a CR LF line).
    TextFault fault() const {
        const bool lineEnd = byte_ == '\r' && position_ + 1 == checked_;
        return fault_ == TextFault::RefusedCharacter && lineEnd ? TextFault::None : fault_;
    }
    std::uint64_t position() const { return position_; }
    char byte() const { return byte_; }

  private:
    int base_;
    bool sawPoint_ = false;
    std::uint64_t checked_ = 0;
    TextFault fault_ = TextFault::None;
    std::uint64_t position_ = 0;
    char byte_ = 0;
};

// Lines of a stream, read in pieces, so that a line too long to hold in memory is read on to its
// end and skipped instead of ending the run; its bytes are checked as they go by, so that its
// first fault, when it has one, can be told rather than its length.
class LineReader {
  public:
    // The buffer is on the heap, so that the program converts under any stack limit; where that
    // cannot be had, lines are read through a small one.
    LineReader(int in, int base, void (*prepareRoom)(char*, std::size_t))
        : in_(in),
          base_(base),
          prepareRoom_(prepareRoom),
          unread_(UnreadFileBytes(in)),
          buffer_(new (std::nothrow) char[kBufferBytes]),
          tooLong_(base) {
        if (buffer_) {
            data_ = buffer_.get();
            capacity_ = kBufferBytes;
        }
    }

    enum class Result { kLine, kTooLong, kEnd, kReadError };

    // The next line, without its line feed, into `line`. After kTooLong, TooLongCheck() has the
    // first fault of the line that was skipped.
    Result Next(std::string& line) {
        line.clear();
        bool tooLong = false;
        tooLong_ = PieceCheck(base_);
        bool any = false;
        for (;;) {
            if (begin_ == end_ && !Fill()) {
                if (readFailed_) return Result::kReadError;
                if (!any) return Result::kEnd;
                return tooLong ? Result::kTooLong : Result::kLine;  // no line feed at the end
            }
            any = true;
            const char* start = data_ + begin_;
            const auto* feed = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
            const std::size_t piece = feed ? static_cast<std::size_t>(feed - start) : end_ - begin_;
            if (!tooLong) {
                if (!feed && line.empty()) ReserveRest(line, piece);
                PrepareRoomFor(line, piece);
                try {
                    line.append(start, piece);
                } catch (const std::exception&) {  // bad_alloc, or length_error past max_size
                    tooLong = true;
                    tooLong_.Add(line);
                    std::string().swap(line);  // give the memory back while the rest is skipped
                }
            }
            if (tooLong) tooLong_.Add(std::string_view(start, piece));
            begin_ += piece;
            if (feed) {
                ++begin_;
                return tooLong ? Result::kTooLong : Result::kLine;
            }
        }
    }

    const PieceCheck& TooLongCheck() const { return tooLong_; }

  private:
    static constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 16;

    // What is left of a regular file from its current offset, or kUnknown (a pipe, a terminal).
    static std::size_t UnreadFileBytes(int fd) {
#if defined(__unix__) || defined(__APPLE__)
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return kUnknown;
        const off_t offset = lseek(fd, 0, SEEK_CUR);
        if (offset < 0 || offset > status.st_size) return kUnknown;
        // A rest past half the address space (a 32-bit target) is too long to reserve for, and
        // cut to size_t it would read as a short one.
        const auto rest = static_cast<std::uint64_t>(status.st_size - offset);
        return rest <= kUnknown / 2 ? static_cast<std::size_t>(rest) : kUnknown;
#else
        (void)fd;
        return kUnknown;
#endif
    }

    // A line longer than the buffer, read from a file of more than kReservedLineBytes, is given
    // the room of the rest of the file at once (a long number is most often the whole file):
    // grown by doubling, it would be copied into ever fresher memory and then once more to fit
    // (10^6 digits: a seventh fewer fresh pages). Shorter ones grow as they come; the blocks
    // they leave behind serve the conversion. A reservation that fails is no fault: the line
    // grows as it can.
    void ReserveRest(std::string& line, std::size_t piece) {
        constexpr std::size_t kReservedLineBytes = std::size_t{256} << 10;
        if (unread_ == kUnknown || piece + unread_ <= kReservedLineBytes) return;
        try {
            line.reserve(piece + unread_);
        } catch (const std::exception&) {
        }
    }

    // Before `piece` is appended to a long line: the room it goes into, and up to a step beyond,
    // made resident by prepareRoom_, so that no more of a reservation for the rest of a file of
    // several lines is resident than a step.
    void PrepareRoomFor(std::string& line, std::size_t piece) {
        constexpr std::size_t kRoomStep = std::size_t{64} << 20;
        if (prepareRoom_ == nullptr || line.capacity() < kRoomStep) return;
        if (line.data() != preparedLine_) {  // a new block: what it holds is resident already
            preparedLine_ = line.data();
            prepared_ = line.size();
        }
        const std::size_t wanted = line.size() + piece;
        if (wanted <= prepared_ || prepared_ >= line.capacity()) return;
        const std::size_t from = std::max(prepared_, line.size());
        const std::size_t step = std::min(line.capacity() - from, std::max(kRoomStep, piece));
        prepareRoom_(line.data() + from, step);
        prepared_ = from + step;
    }

    bool Fill() {
        begin_ = 0;
        end_ = 0;
        if (!ReadMore()) return false;
        if (atStart_) {
            // A UTF-8 byte-order mark (editors on Windows write one) is no part of the first
            // line. Only bytes that begin one are waited for.
            atStart_ = false;
            constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
            constexpr std::size_t kMarkBytes = sizeof kByteOrderMark - 1;
            while (end_ < kMarkBytes && std::memcmp(data_, kByteOrderMark, end_) == 0 &&
                   ReadMore()) {
            }
            if (end_ >= kMarkBytes && std::memcmp(data_, kByteOrderMark, kMarkBytes) == 0) {
                begin_ = kMarkBytes;
                if (begin_ == end_) return Fill();
            }
        }
        return true;
    }

    // Appends what the input has now to the buffer, up to its size: a line that has come is
    // converted while the writer of the next one waits for its answer. False at the end of the
    // input or on a failure.
    bool ReadMore() {
        if (ended_ || readFailed_) return false;  // a terminal's end of input is not read past
        const auto got = ReadWaiting(in_, data_ + end_, capacity_ - end_);
        if (got < 0) {
            readFailed_ = true;
            return false;
        }
        const auto bytes = static_cast<std::size_t>(got);
        end_ += bytes;
        ended_ = bytes == 0;
        if (unread_ != kUnknown) unread_ -= std::min(unread_, bytes);
        return bytes > 0;
    }

    int in_;
    int base_;
    void (*prepareRoom_)(char*, std::size_t);
    const char* preparedLine_ = nullptr;  // the block of the line that prepared_ counts in
    std::size_t prepared_ = 0;            // its bytes from the start that are resident
    bool readFailed_ = false;
    bool ended_ = false;
    bool atStart_ = true;
    std::size_t unread_;  // bytes of the file after the buffer, or kUnknown
    std::unique_ptr<char[]> buffer_;
    char small_[256];
    char* data_ = small_;
    std::size_t capacity_ = sizeof small_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    PieceCheck tooLong_;
};

void DescribeByte(char c, char (&buf)[16]) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) {
        std::snprintf(buf, sizeof buf, texts::command_line::kCharacterFormat, c);
    } else if (c == ' ') {
        std::snprintf(buf, sizeof buf, "%s", texts::command_line::kASpace);
    } else {
        std::snprintf(buf, sizeof buf, texts::command_line::kByteFormat, byte);
    }
}

// "180 MB", "35.2 GB".
void FormatBytes(std::uint64_t bytes, char (&buf)[32]) {
    const double value = static_cast<double>(bytes);
    if (value < 1e9) {
        std::snprintf(buf, sizeof buf, texts::command_line::kMegabytesFormat, value / 1e6);
    } else {
        std::snprintf(buf, sizeof buf, texts::command_line::kGigabytesFormat, value / 1e9);
    }
}

class NumberConverter {
  public:
    NumberConverter(const Options& options, ResultOutput& out, std::FILE* err)
        : options_(options), out_(out), err_(err) {}

    enum class Outcome { kConverted, kRefused, kOutputFailed };

    // Checks, converts and prints one number. The text is moved into the conversion, not
    // copied; afterwards it holds the printed line, or is empty.
    Outcome Convert(std::string& text, Where where) {
        try {
            if (!Check(text, where)) return Outcome::kRefused;
            text = ConvertNumber(std::move(text), options_.from, options_.to, options_.group);
        } catch (const memory::NotEnoughMemory& refusal) {
            std::string().swap(text);
            ReportNoMemory(where, refusal.needed(), refusal.available());
            return Outcome::kRefused;
        } catch (const std::bad_alloc&) {
            return Dropped(text, where);
        } catch (const std::length_error&) {  // a size past what a container can hold
            return Dropped(text, where);
        }
        if (!out_.WriteLine(text)) {
            ReportWriteError(err_, errno);
            return Outcome::kOutputFailed;
        }
        return Outcome::kConverted;
    }

    // A number that did not fit: its memory goes back before the next one.
    Outcome Dropped(std::string& text, Where where) const {
        std::string().swap(text);
        ReportNoMemory(where);
        return Outcome::kRefused;
    }

    // A number refused for its first fault, at zero-based `position`, where `byte` stands.
    void ReportFault(Where where, TextFault fault, std::uint64_t position, char byte) const {
        const unsigned long long column = position + 1ull;
        if (fault == TextFault::SecondPoint) {
            std::fprintf(err_, texts::command_line::kSecondPointFormat, kProgram, where.kind,
                         where.index, column);
        } else {
            char described[16];
            DescribeByte(byte, described);
            std::fprintf(err_, texts::command_line::kNotADigitFormat, kProgram, where.kind,
                         where.index, column, described, options_.from);
        }
    }

    void ReportNoMemory(Where where) const {
        std::fprintf(err_, texts::command_line::kNoMemoryFormat, kProgram, where.kind, where.index);
    }

    // A refusal before the conversion, with what it would need and what there is.
    void ReportNoMemory(Where where, std::uint64_t needed, std::uint64_t available) const {
        char neededText[32];
        char availableText[32];
        FormatBytes(needed, neededText);
        FormatBytes(available, availableText);
        std::fprintf(err_, texts::command_line::kNoMemoryWithFiguresFormat, kProgram, where.kind,
                     where.index, neededText, availableText);
    }

    static void ReportWriteError(std::FILE* err, int error) {
        if (error == EPIPE) EndByBrokenPipe();  // under node, as SIGPIPE ends a native program
        std::fprintf(err, texts::command_line::kCannotWriteFormat, kProgram, std::strerror(error));
    }

  private:
    bool Check(const std::string& text, Where where) const {
        const TextCheck check = CheckNumberText(text, options_.from);
        if (!check.ok()) {
            ReportFault(where, check.fault, check.position, text[check.position]);
            return false;
        }
        if (text.find_first_not_of(' ') == std::string::npos) {
            std::fprintf(err_,
                         text.empty() ? texts::command_line::kEmptyNumberFormat
                                      : texts::command_line::kSpacesOnlyFormat,
                         kProgram, where.kind, where.index);
            return false;
        }
        return true;
    }

    const Options& options_;
    ResultOutput& out_;
    std::FILE* err_;
};

// Folds one number's outcome into the run's status; false when the run must end.
bool GoOn(NumberConverter::Outcome outcome, bool& allConverted) {
    if (outcome == NumberConverter::Outcome::kOutputFailed) return false;
    allConverted &= outcome == NumberConverter::Outcome::kConverted;
    return true;
}

// A line buffer that held a long number is let go rather than kept for short ones.
constexpr std::size_t kKeptLineBytes = std::size_t{1} << 20;

}  // namespace

bool WriteText(int out, std::string_view text, std::FILE* err) {
    if (WriteWaiting(out, text.data(), text.size())) return true;
    NumberConverter::ReportWriteError(err, errno);
    return false;
}

int Run(const Options& options, int in, ResultOutput& out, std::FILE* err) {
    NumberConverter converter(options, out, err);
    bool allConverted = true;
    std::string text;

    if (!options.numbers.empty()) {
        for (std::size_t i = 0; i < options.numbers.size(); ++i) {
            const Where where{texts::command_line::kArgument, i + 1ull};
            try {
                text = options.numbers[i];
            } catch (const std::bad_alloc&) {
                // Refused by its first fault where it has one, checked where it stands.
                const std::string_view argument = options.numbers[i];
                const TextCheck check = CheckNumberText(argument, options.from);
                if (check.ok()) {
                    converter.ReportNoMemory(where);
                } else {
                    converter.ReportFault(where, check.fault, check.position,
                                          argument[check.position]);
                }
                allConverted = false;
                continue;
            }
            if (!GoOn(converter.Convert(text, where), allConverted)) return 1;
        }
    } else {
        LineReader reader(in, options.from, options.prepareRoom);
        // An empty line is refused as an empty number once another line follows it: empty lines
        // at the end of the input (a line end typed once too often) are left out.
        unsigned long long emptyLines = 0;  // the last lines read, empty, not refused yet
        for (unsigned long long lineNumber = 1;; ++lineNumber) {
            const Where where{texts::command_line::kLine, lineNumber};
            const LineReader::Result read = reader.Next(text);
            if (read == LineReader::Result::kEnd) break;
            if (read == LineReader::Result::kLine && (text.empty() || text == "\r")) {
                ++emptyLines;
                continue;
            }
            for (; emptyLines > 0 && read != LineReader::Result::kReadError; --emptyLines) {
                std::string empty;
                const Where emptyLine{texts::command_line::kLine, lineNumber - emptyLines};
                if (!GoOn(converter.Convert(empty, emptyLine), allConverted)) return 1;
            }
            if (read == LineReader::Result::kReadError) {
                std::fprintf(err, texts::command_line::kCannotReadFormat, kProgram,
                             std::strerror(errno));
                if (!out.Flush()) NumberConverter::ReportWriteError(err, errno);
                return 1;
            }
            if (read == LineReader::Result::kTooLong) {
                // Refused by its first fault where it has one, which a shorter line would be too.
                const PieceCheck& check = reader.TooLongCheck();
                if (check.fault() != TextFault::None) {
                    converter.ReportFault(where, check.fault(), check.position(), check.byte());
                } else {
                    converter.ReportNoMemory(where);
                }
                allConverted = false;
                continue;
            }
            if (!text.empty() && text.back() == '\r') text.pop_back();
            // A long line read in pieces holds up to twice its length; the conversion needs it
            // for a while beside its own blocks.
            if (text.size() > kKeptLineBytes && text.capacity() > text.size() + text.size() / 4) {
                text.shrink_to_fit();
            }
            if (!GoOn(converter.Convert(text, where), allConverted)) return 1;
            if (text.capacity() > kKeptLineBytes) std::string().swap(text);
        }
    }

    if (!out.Flush()) {
        NumberConverter::ReportWriteError(err, errno);
        return 1;
    }
    return allConverted ? 0 : 1;
}

}  // namespace quorvan::cli
