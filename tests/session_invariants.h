// The invariants of a user's session around each action, for the random action sequences
// (session_random_test.cpp) and the session's fuzz target (fuzz/session_fuzz.cpp):
//  - the number field shows the session's number, whose text passes the change check in the
//    current base, or is empty;
//  - the log holds exactly the conversions since the last save, and Save is available exactly
//    when it is not empty;
//  - an action that fails leaves everything as it was but the message, which says why, and
//    beeps once;
//  - an integer converted from A to B and back to A is the same text.
// A check returns the invariants that do not hold, in words: none when all of them hold.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <tuple>
#include <vector>

#include "grouping/grouping.h"
#include "input/text_check.h"
#include "tests/session_front_end.h"
#include "texts/texts.h"

namespace quorvan::test {

using Broken = std::vector<std::string>;

inline auto Scalars(const ConverterScalars& s) {
    return std::make_tuple(s.g_nBase, s.g_nPrevSel, s.g_bTopMostNext, std::string(s.g_szWeekday),
                           s.g_bGrouped, s.g_nPointsTyped);
}

inline auto FieldsButMessage(const DisplayFields& f) {
    return std::make_tuple(f.m_strInfo, f.m_strNumber, f.m_strGroupState, f.m_strClock);
}

// The log's entry for `before` in base `from` converted to `after` in base `to`.
inline std::string LogEntry(int from, const std::string& before, int to, const std::string& after) {
    char source[64];
    char target[64];
    std::snprintf(source, sizeof source, texts::kLogSourceFormat, from);
    std::snprintf(target, sizeof target, texts::kLogTargetFormat, to);
    return source + before + "\n" + target + after + "\n\n";
}

// The texts that a base change refuses rather than converts.
inline bool IsRefused(const std::string& text) {
    return text.empty() || text == "0" || text == "." || text == "0.";
}

// What the checks need to know of an action.
struct StepKind {
    bool typed = false;    // a typed key: a point counts even when the check of its edit fails
    int pickedIndex = -1;  // the base list index picked, or -1
    bool saved = false;    // the log was saved
    // A failure was injected: an allocation in the action may have failed, or the front end
    // failed ...
    bool failureInjected = false;
    bool logicError = false;  // ... with an error that is not for lack of memory
};

// The session, the field and the log before an action, held to what the action leaves.
class StepCheck {
  public:
    explicit StepCheck(const FrontEnd& before)
        : before_(before.session), field_(before.field), log_(before.LogText()) {}

    // The clock ticked while the action ran (as it does while the page's worker converts): the
    // session before it is held to the new clock line too.
    void Ticked(const std::tm& local) { before_.Tick(local); }

    Broken After(const FrontEnd& f, const StepKind& step, const Reply& reply) const {
        Broken broken;
        const Session& now = f.session;
        if (!reply.completed) {
            if (!step.failureInjected) broken.push_back("an action failed with nothing injected");
            ConverterScalars expected = before_.state();
            if (step.typed) expected.g_nPointsTyped = now.state().g_nPointsTyped;
            if (Scalars(now.state()) != Scalars(expected)) {
                broken.push_back("a failed action changed the converter's state");
            }
            if (FieldsButMessage(now.fields()) != FieldsButMessage(before_.fields())) {
                broken.push_back("a failed action changed a field other than the message: \"" +
                                 now.fields().m_strInfo + "\", \"" + now.fields().m_strNumber +
                                 "\", not \"" + before_.fields().m_strInfo + "\", \"" +
                                 before_.fields().m_strNumber + "\"");
            }
            if (f.LogText() != log_) broken.push_back("a failed action changed the log");
            if (f.field != field_) broken.push_back("a failed action left its text in the field");
            if (reply.beeps != 1) broken.push_back("a failed action did not beep once");
            const char* why = step.logicError ? "程序出错" : "内存不足";
            if (now.fields().m_strMessage.find(why) != 0) {
                broken.push_back("the message of a failed action is \"" +
                                 now.fields().m_strMessage + "\", not one that starts \"" + why +
                                 "\"");
            }
            return broken;
        }

        std::string expectedLog = step.saved ? std::string() : log_;
        const std::string& number = before_.fields().m_strNumber;
        if (step.pickedIndex >= 0 && step.pickedIndex != before_.state().g_nPrevSel &&
            !IsRefused(number)) {
            expectedLog += LogEntry(before_.state().g_nBase, number, step.pickedIndex + 2,
                                    now.fields().m_strNumber);
        }
        const std::string& text = now.fields().m_strNumber;
        if (f.field != text) {
            broken.push_back("the field shows \"" + f.field + "\", the session's number is \"" +
                             text + "\"");
        }
        if (!text.empty() && !CheckNumberText(text, now.state().g_nBase).ok()) {
            broken.push_back("the number \"" + text + "\" fails the check in base " +
                             std::to_string(now.state().g_nBase));
        }
        if (f.LogText() != expectedLog || now.LogSize() != expectedLog.size()) {
            broken.push_back("the log is not the conversions since the last save");
        }
        if (now.SaveAvailable() != !expectedLog.empty()) {
            broken.push_back("Save's availability does not follow the log");
        }
        return broken;
    }

  private:
    Session before_;
    std::string field_;
    std::string log_;
};

// A plain integer `number` of base `from`, just converted to the current base, goes back to the
// same digits when the user picks `from` again.
inline Broken CheckRoundTrip(FrontEnd& f, int from, std::string number) {
    RemoveSpaces(number);
    const int to = f.session.state().g_nBase;
    if (number.empty() || number[0] == '0' || number.find('.') != std::string::npos || to == from) {
        return {};
    }
    f.PickBase(from);
    std::string back = f.session.fields().m_strNumber;
    RemoveSpaces(back);
    if (back == number) return {};
    return {"base " + std::to_string(from) + " to " + std::to_string(to) + " and back gives \"" +
            back + "\" for \"" + number + "\""};
}

}  // namespace quorvan::test
