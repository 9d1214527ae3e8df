// Random sequences of a user's actions, with allocations failing at random, against the
// session's invariants (session_invariants.h), with base changes and grouping in one action as
// the window runs them, or begun, converted and completed as the page does.

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "doctest.h"
#include "engine/digits.h"
#include "tests/failing_allocations.h"
#include "tests/session_front_end.h"
#include "tests/session_invariants.h"
#include "texts/texts.h"

using namespace quorvan;
using test::FieldsButMessage;
using test::FrontEnd;
using test::Scalars;

namespace {

void Report(const test::Broken& broken) {
    for (const std::string& what : broken) FAIL_CHECK(what);
}

class Player {
  public:
    // Every other seed keeps the log apart from the session, as the page does.
    explicit Player(std::uint32_t seed)
        : random_(seed), f_(seed % 2 ? std::make_shared<test::TextKeeper>() : nullptr) {}

    void Play(int actions) {
        for (int i = 0; i < actions; ++i) Step();
    }

  private:
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(int percent) { return Below(100) < percent; }
    int Base() const { return f_.session.state().g_nBase; }

    // A number text of `base`: digits, sometimes a point and group spaces; sometimes long enough
    // for the fast routines.
    std::string Number(int base) {
        const int length = Chance(5) ? 200 + Below(250) : 1 + Below(20);
        std::string text;
        for (int i = 0; i < length; ++i) {
            text += DigitChar(Below(base));
            if (Chance(5)) text += ' ';
        }
        if (Chance(40)) text.insert(static_cast<std::size_t>(Below(length + 1)), 1, '.');
        return text;
    }
    // A text the check refuses: a foreign character or a second point.
    std::string BadNumber(int base) {
        std::string text = Number(base);
        const std::size_t at = static_cast<std::size_t>(Below(static_cast<int>(text.size()) + 1));
        static const char kForeign[] = {'-', ',', '\n', '\t', '\x7F', '\xD6', 'z'};
        if (Chance(50) || base == 62) {
            text.insert(at, 1, kForeign[Below(sizeof kForeign - (base == 62 ? 1 : 0))]);
        } else {
            text.insert(at, ".");
            text.insert(0, ".");
        }
        return text;
    }

    Reply TypeSomething() {
        static const unsigned kKeys[] = {'0', '1', '7', '9', 'A', 'F', 'Z', 'a', 'z',
                                         '.', ' ', '-', '+', ',', 127, 8,   26,  0x4E2D};
        const unsigned code = kKeys[Below(sizeof kKeys / sizeof kKeys[0])];
        return f_.TypeCode(code, code < 128 ? 1 : 2);
    }

    void Step() {
        const test::StepCheck check(f_);
        const int from = Base();
        const std::string number = f_.session.fields().m_strNumber;
        const std::string pasted = Chance(50) ? Number(Base()) : BadNumber(Base());
        test::StepKind step;
        step.failureInjected = Chance(25);
        step.logicError = Chance(30);
        const long allowed = Below(12);
        f_.inSteps = Chance(50);  // as the page runs conversions, or as the window does
        f_.aroundAction = [&](bool entering) {
            if (!step.failureInjected) return;
            test::g_failWithLogicError = entering && step.logicError;
            test::g_allocationsLeft = entering ? allowed : -1;
        };

        Reply reply;
        switch (Below(9)) {
            case 0:
            case 1:
                reply = TypeSomething();
                step.typed = true;
                break;
            case 2:  // the field's own paste at the end
                reply = f_.EditTo(f_.field + pasted);
                break;
            case 3:
                reply = f_.Paste(Chance(10) ? std::nullopt : std::optional(pasted));
                break;
            case 4:
            case 5:
                step.pickedIndex = Below(kMaxBase - kMinBase + 1);
                reply = f_.PickIndex(step.pickedIndex);
                break;
            case 6:
                reply = f_.ToggleGrouping();
                break;
            case 7:
                reply = f_.Clear();
                break;
            case 8:
                f_.session.MarkSaved();
                step.saved = true;
                break;
        }
        f_.aroundAction = nullptr;

        Report(check.After(f_, step, reply));
        if (reply.completed && step.pickedIndex >= 0 && !step.failureInjected) {
            Report(test::CheckRoundTrip(f_, from, number));
        }
    }

    std::mt19937 random_;
    test::FrontEnd f_;
};

}  // namespace

TEST_CASE("random action sequences keep the session's invariants") {
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        CAPTURE(seed);
        Player(seed).Play(30);
    }
}

TEST_CASE("a change check that cannot complete takes the edit back") {
    // A faultless text takes no memory to check; refusing one does (the message). The number
    // stays the last checked text, not an empty field.
    FrontEnd f;
    f.Type("123456");
    int failures = 0;
    for (long allowed = 0;; ++allowed) {
        CAPTURE(allowed);
        f.aroundAction = [allowed](bool entering) {
            test::g_allocationsLeft = entering ? allowed : -1;
        };
        const Reply reply = f.EditTo("123456.7.8");
        f.aroundAction = nullptr;
        if (reply.completed) break;
        ++failures;
        CHECK(reply.numberRewritten);
        CHECK(f.field == "123456");
        CHECK(f.session.fields().m_strMessage == texts::kCheckOutOfMemory);
    }
    CHECK(failures > 0);
    CHECK(f.field.empty());  // refused once memory allowed it
}

TEST_CASE("a conversion that fails leaves the session as it was and says what did not complete") {
    for (const bool logicError : {false, true}) {
        CAPTURE(logicError);
        FrontEnd f;
        f.Type("255");
        f.PickBase(16);
        const Session before = f.session;
        f.aroundAction = [logicError](bool entering) {
            test::g_failWithLogicError = entering && logicError;
            test::g_allocationsLeft = entering ? 3 : -1;
        };
        f.beeps = 0;
        const Reply reply = f.PickBase(8);
        f.aroundAction = nullptr;
        CHECK_FALSE(reply.completed);
        CHECK(f.beeps == 1);
        CHECK(f.session.fields().m_strMessage ==
              (logicError ? texts::kConversionFailed : texts::kConversionOutOfMemory));
        CHECK(f.field == "FF");
        CHECK(Scalars(f.session.state()) == Scalars(before.state()));
        CHECK(FieldsButMessage(f.session.fields()) == FieldsButMessage(before.fields()));
        CHECK(f.session.Log() == before.Log());
    }
}
