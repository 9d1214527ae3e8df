// Fuzz target: bytes as a user's session, a sequence of actions: typed keys, the field's own
// edits, Paste, base changes, grouping, Clear, Save, a front end's failures, the clock and the
// always-on-top command. Any action may run with an allocation failing inside it; a base change
// or grouping may run as the page runs it, begun, converted apart (while the clock ticks) and
// completed; the front end may fail to show what an action did and have the session take it
// back. After every action the session's invariants (tests/session_invariants.h) hold; a broken
// one is printed and aborts.
//
// The first byte says where the log's text is kept: in the session, or (odd) apart from it, as
// the page keeps it. Then an action is one byte and its arguments. The byte's low four bits
// choose the action; 0x10 injects a failure, described by the next byte (how many allocations
// succeed first, and whether the one that fails is for lack of memory); 0x20 runs a base change
// or grouping in the page's steps, and 0x40 then ticks the clock between them; with both top
// bits set, the front end cannot show the action's outcome and takes it back (TakeBack), as the
// window does, and else it settles (Settle). A text is a length byte below 0x80 and that many
// characters, or, from 0x80 up, a pattern of 1 to 8 characters repeated to
// ((length & 0x7F) + 1) * 8 of them, long enough for the fast routines. A character byte below
// 0xC0 is a digit of the current base, up to 0xDF a space, up to 0xEF a point; from 0xF0 on, the
// next byte is taken as it is. Missing bytes read as 0.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "engine/digits.h"
#include "session/results_text.h"
#include "session/session.h"
#include "tests/failing_allocations.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/session_front_end.h"
#include "tests/session_invariants.h"

using namespace quorvan;

namespace {

using Bytes = test::FuzzBytes;

char Character(Bytes& in, int base) {
    const std::uint8_t b = in.Next();
    if (b < 0xC0) return DigitChar(b % base);
    if (b < 0xE0) return ' ';
    if (b < 0xF0) return '.';
    return static_cast<char>(in.Next());
}

std::string Text(Bytes& in, int base) {
    const std::uint8_t length = in.Next();
    std::string text;
    if (length < 0x80) {
        for (int i = 0; i < length; ++i) text += Character(in, base);
        return text;
    }
    std::string pattern;
    for (int i = in.Next() % 8; i >= 0; --i) pattern += Character(in, base);
    const std::size_t total = (static_cast<std::size_t>(length & 0x7F) + 1) * 8;
    while (text.size() < total) text += pattern;
    text.resize(total);
    return text;
}

// A fraction's length after a base change follows from the bases and its length before, and
// some changes make it several times longer. A number longer than this is not converted, which
// keeps each input to the session's steps, not one long conversion (the conversion target has
// those).
constexpr std::size_t kLongestConverted = 2048;

// Keys from 128 up, with the bytes that the code page gives each.
struct WideKey {
    unsigned code;
    int codePageBytes;
};
constexpr WideKey kWideKeys[] = {{0x4E2D, 2}, {0xFF10, 2}, {0xFF0E, 2}, {0x3002, 2},
                                 {0x00B7, 2}, {0x00E9, 1}, {0x20AC, 1}, {0xD83D, 2}};

// A clock reading; the weekday may lie outside the week.
std::tm Time(Bytes& in) {
    std::tm local{};
    local.tm_year = in.Next() * 8;
    local.tm_mon = in.Next() % 12;
    local.tm_mday = 1 + in.Next() % 31;
    local.tm_hour = in.Next() % 24;
    local.tm_min = in.Next() % 60;
    local.tm_sec = in.Next() % 61;
    local.tm_wday = in.Next() % 9 - 1;
    return local;
}

[[noreturn]] void Abort(int actionIndex, const test::Broken& broken) {
    std::fprintf(stderr, "after action %d:\n", actionIndex);
    for (const std::string& what : broken) std::fprintf(stderr, "  %s\n", what.c_str());
    std::abort();
}

class Player {
  public:
    explicit Player(bool logApart)
        : f_(logApart ? std::make_shared<test::TextKeeper>() : nullptr) {}

    void Play(Bytes& in) {
        for (int index = 0; !in.empty(); ++index) {
            const test::Broken broken = Step(in);
            if (!broken.empty()) Abort(index, broken);
        }
    }

  private:
    int Base() const { return f_.session.state().g_nBase; }

    // Save: the results file's header and the log, written, then the log marked saved. A header
    // that cannot be made is the save's failure.
    Reply Save(test::StepKind& step) {
        if (f_.aroundAction) f_.aroundAction(true);
        try {
            const std::string header = ResultsFileHeader(f_.session.fields().m_strClock);
        } catch (const std::bad_alloc&) {
            if (f_.aroundAction) f_.aroundAction(false);
            return f_.Apply(f_.session.ReportFailure(Action::kSave, Failure::kOutOfMemory));
        } catch (...) {
            if (f_.aroundAction) f_.aroundAction(false);
            return f_.Apply(f_.session.ReportFailure(Action::kSave, Failure::kError));
        }
        if (f_.aroundAction) f_.aroundAction(false);
        f_.session.MarkSaved();
        step.saved = true;
        return Reply{};
    }

    test::Broken Step(Bytes& in) {
        const std::uint8_t op = in.Next();
        test::StepCheck check(f_);
        const int from = Base();
        const std::string number = f_.session.fields().m_strNumber;
        test::StepKind step;
        long allowed = -1;
        if (op & 0x10) {
            const std::uint8_t failure = in.Next();
            step.failureInjected = true;
            step.logicError = (failure & 0x40) != 0;
            allowed = (failure & 0x3F) << ((failure & 0x80) ? 4 : 0);
        }
        f_.aroundAction = [&](bool entering) {
            if (!step.failureInjected) return;
            test::g_failWithLogicError = entering && step.logicError;
            test::g_allocationsLeft = entering ? allowed : -1;
        };
        // As the page converts: the clock may tick while the worker runs the conversion, a task
        // of its own, which no failure injected into the action reaches.
        f_.inSteps = (op & 0x20) != 0;
        f_.between = nullptr;
        if (f_.inSteps && (op & 0x40)) {
            f_.between = [&, local = Time(in)] {
                const long left = test::g_allocationsLeft.exchange(-1);
                f_.session.Tick(local);
                check.Ticked(local);
                test::g_allocationsLeft = left;
            };
        }

        test::Broken broken;
        Reply reply;
        std::optional<Action> shown;  // the action whose outcome the front end shows
        switch (op & 0x0F) {
            case 0:
            case 1:
            case 2:
            case 12:
            case 13:
            case 14: {
                const std::uint8_t k = in.Next();
                const WideKey key = k < 0x80 ? WideKey{k, 1} : kWideKeys[k % std::size(kWideKeys)];
                reply = f_.TypeCode(key.code, key.codePageBytes);
                step.typed = true;
                shown = Action::kCheckEdit;
                break;
            }
            case 3: {  // the field's own edit: [at, at + removed) replaced by a text
                const std::size_t size = f_.field.size();
                const std::size_t at = in.Next() * (size + 1) / 256;
                const std::size_t removed = in.Next() * (size - at + 1) / 256;
                std::string edited = f_.field;
                edited.replace(at, removed, Text(in, Base()));
                reply = f_.EditTo(std::move(edited));
                shown = Action::kCheckEdit;
                break;
            }
            case 4: {
                const bool unreadable = in.Next() == 0;
                std::optional<std::string> clipboard;
                if (!unreadable) clipboard = Text(in, Base());
                reply = f_.Paste(std::move(clipboard));
                shown = Action::kPaste;
                break;
            }
            case 5:
            case 6:
                if (f_.field.size() > kLongestConverted) {
                    in.Next();
                    break;
                }
                step.pickedIndex = in.Next() % (kMaxBase - kMinBase + 1);
                reply = f_.PickIndex(step.pickedIndex);
                shown = Action::kChangeBase;
                break;
            case 7:
                reply = f_.ToggleGrouping();
                shown = Action::kGrouping;
                break;
            case 8:
                reply = f_.Clear();
                shown = Action::kClear;
                break;
            case 9:
                reply = Save(step);
                break;
            case 10: {  // a front end's own action failed: the save's file, the clipboard, ...
                constexpr Action kActions[] = {Action::kSave, Action::kCopy, Action::kEdit,
                                               Action::kOther, Action::kPaste};
                const std::uint8_t b = in.Next();
                const Failure failure = (b & 0x80) ? Failure::kError : Failure::kOutOfMemory;
                reply =
                    f_.Apply(f_.session.ReportFailure(kActions[b % std::size(kActions)], failure));
                step.failureInjected = true;
                step.logicError = failure == Failure::kError;
                break;
            }
            case 11:
                f_.session.Tick(Time(in));
                break;
            case 15:
                f_.session.ToggleTopMost();
                break;
        }
        f_.aroundAction = nullptr;
        f_.between = nullptr;

        // The front end shows what the action did, and settles; or it cannot, and takes it back.
        if (shown && (op >> 6) == 3) {
            reply = f_.TakeBack(*shown);
            step.failureInjected = true;
            step.logicError = false;
        } else {
            f_.session.Settle();
        }

        for (std::string& what : check.After(f_, step, reply)) broken.push_back(std::move(what));
        if (broken.empty() && reply.completed && step.pickedIndex >= 0 && !step.failureInjected) {
            broken = test::CheckRoundTrip(f_, from, number);
            f_.session.Settle();
        }
        return broken;
    }

    test::FrontEnd f_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    Player player((in.Next() & 1) != 0);
    player.Play(in);
    return 0;
}
