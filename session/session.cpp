/*
 * Carries out the user's actions on the number field and tells the caller in a Reply what to do
 * next. Actions that may fail go through Transact, which works on a copy and merges it back on
 * success, so that a failure changes little more than the message. Merge keeps the replaced state
 * in `replaced_`, from which TakeBack can restore it until the next Settle. A faultless edit skips
 * the copy and swaps number buffers through `spareNumber_` instead.
 */
#include "session/session.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/converter.h"
#include "input/keystroke.h"
#include "input/text_check.h"
#include "session/clock_line.h"
#include "texts/texts.h"

namespace quorvan {
namespace {

// Picks the message by action and by whether memory ran out; actions without a text of their own
// share the general pair at the end.
const char* FailureText(Action action, Failure failure) {
    const bool memory = failure == Failure::kOutOfMemory;
    switch (action) {
        case Action::kCheckEdit:
            return memory ? texts::kCheckOutOfMemory : texts::kCheckFailed;
        case Action::kPaste:
            return memory ? texts::kPasteOutOfMemory : texts::kPasteFailed;
        case Action::kChangeBase:
            return memory ? texts::kConversionOutOfMemory : texts::kConversionFailed;
        case Action::kGrouping:
            return memory ? texts::kGroupingOutOfMemory : texts::kGroupingFailed;
        case Action::kCopy:
            return memory ? texts::kCopyOutOfMemory : texts::kOtherFailed;
        case Action::kSave:
            return memory ? texts::kSaveOutOfMemory : texts::kOtherFailed;
        case Action::kEdit:
            return memory ? texts::kEditOutOfMemory : texts::kOtherFailed;
        case Action::kClear:
        case Action::kOther:
            break;
    }
    return memory ? texts::kOtherOutOfMemory : texts::kOtherFailed;
}

}  // namespace

Session::Session() {
    fields_.m_strMessage = texts::kWelcome;
    fields_.m_strGroupState = texts::kGroupedOff;
}

// The result text is not part of a snapshot, so a session built from one starts with an empty
// result.
Session::Session(SessionSnapshot snapshot, std::string log) : fields_(std::move(snapshot.fields)) {
    static_cast<ConverterScalars&>(state_) = snapshot.state;
    state_.g_strLog = std::move(log);
}

SessionSnapshot Session::Snapshot() const { return {state_, fields_}; }

// `worked` must hold only its new log entries, since its log is appended and does not replace this
// one.
void Session::Merge(Session&& worked) {
    Settle();
    // Taken before the append so that TakeBack can cut the new entries off: a log of 100 bytes
    // that grows to 140 goes back to 100.
    const std::size_t logLength = state_.g_strLog.size();
    // Appending is the one step that can fail; it leaves the log as it was when it does.
    state_.g_strLog.append(worked.state_.g_strLog);
    replaced_.emplace(
        Replaced{state_, std::move(fields_), std::move(state_.g_strResult), logLength});
    static_cast<ConverterScalars&>(state_) = worked.state_;
    state_.g_strResult = std::move(worked.state_.g_strResult);
    fields_ = std::move(worked.fields_);
    KeepCurrentClock();
}

// Needs `replaced_` to be filled. As a swap it serves both ways: Merge calls it after the new
// fields are in, TakeBack before the old ones return.
void Session::KeepCurrentClock() noexcept {
    // The clock line ticks on while an action runs elsewhere (the page's worker): the latest
    // one stays.
    fields_.m_strClock.swap(replaced_->fields.m_strClock);
    std::swap(state_.g_szWeekday, replaced_->state.g_szWeekday);
}

// Gives up the chance to take back the last action. After an edit the old number's buffer becomes
// the spare, so that successive edits alternate between two buffers and seldom allocate.
void Session::Settle() noexcept {
    if (replaced_ && replacedByEdit_) {
        spareNumber_.swap(replaced_->fields.m_strNumber);
    } else if (replaced_) {
        // Swapping with a temporary releases the memory, which clear() need not do.
        std::string().swap(spareNumber_);  // a conversion's number is not typed into: let it go
    }
    replaced_.reset();
    replacedByEdit_ = false;
}

// Undoes the last merged action or edit, then reports the failure; with nothing left to restore it
// only reports.
Reply Session::TakeBack(Action action, Failure failure) {
    if (replaced_) {
        KeepCurrentClock();
        static_cast<ConverterScalars&>(state_) = replaced_->state;
        fields_ = std::move(replaced_->fields);
        state_.g_strResult = std::move(replaced_->result);
        // The minimum keeps resize from lengthening the log with null characters.
        state_.g_strLog.resize(std::min(state_.g_strLog.size(), replaced_->logLength));
        replaced_.reset();
    }
    return ReportFailure(action, failure);
}

// Turns an exception from `work` into a failure Reply. bad_array_new_length, which CheckedSize
// throws, derives from bad_alloc and so counts as out of memory.
template <typename Work>
Reply Session::Guarded(Action action, Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return ReportFailure(action, Failure::kOutOfMemory);
    } catch (const std::length_error&) {  // a text longer than the address space's sizes hold
        return ReportFailure(action, Failure::kOutOfMemory);
    } catch (...) {
        return ReportFailure(action, Failure::kError);
    }
}

// Runs `work` on a copy of the scalars and fields. An exception drops the copy before anything is
// merged. Merge stands inside the guard because its append can throw.
template <typename Work>
Reply Session::Transact(Action action, Work&& work) {
    // Done first, so that the state kept from the last action is let go before the copy needs
    // memory.
    Settle();
    return Guarded(action, [&] {
        Session copy(Snapshot());
        Reply reply = work(copy);
        Merge(std::move(copy));
        return reply;
    });
}

Reply Session::ReportFailure(Action action, Failure failure) {
    Reply reply;
    reply.completed = false;
    reply.beeps = 1;
    // An edit that could not be checked is taken back: the field shows the last checked text.
    reply.numberRewritten = action == Action::kCheckEdit;
    try {
        fields_.m_strMessage = FailureText(action, failure);
    } catch (...) {
        // No memory even for the message: the beep still tells the user.
    }
    return reply;
}

// Called on Transact's copy, so the number cleared here is still in the session and Merge keeps it
// for TakeBack.
void Session::RefuseText(const char* message, Reply& reply) {
    fields_.m_strNumber.clear();
    fields_.m_strMessage = message;
    reply.emptyClipboard = true;
    reply.beeps = 1;
    reply.numberRewritten = true;
}

Reply Session::TypeCharacter(unsigned code, int codePageBytes) {
    Settle();
    Reply reply;
    switch (JudgeKeystroke(code, state_.g_nBase, state_.g_nPointsTyped)) {
        case KeystrokeVerdict::PointTyped:
            ++state_.g_nPointsTyped;
            reply.letThrough = true;
            break;
        case KeystrokeVerdict::LetThrough:
            reply.letThrough = true;
            break;
        case KeystrokeVerdict::Refused:
            // Every byte of a character from 128 up is refused on its own.
            reply.beeps = code < 128 ? 1 : std::max(1, codePageBytes);
            break;
    }
    return reply;
}

// A faulty text is refused through Transact, which empties the field; a faultless one takes the
// shorter way below.
Reply Session::CheckEdit(std::string_view text) {
    Settle();
    const TextCheck check = CheckNumberText(text, state_.g_nBase);
    if (!check.ok()) {
        return Transact(Action::kCheckEdit, [&](Session& work) {
            Reply reply;
            work.RefuseText(check.fault == TextFault::SecondPoint ? texts::kChangeSecondPoint
                                                                  : texts::kChangeRefusedCharacter,
                            reply);
            return reply;
        });
    }
    // A faultless edit changes the number only: the new text goes into the spare number's
    // memory, and the other fields are copied for TakeBack. Only those copies can fail.
    return Guarded(Action::kCheckEdit, [&] {
        // Filled before any field changes: if the allocation throws, the field still holds the old
        // number.
        spareNumber_.assign(text);
        Replaced replaced{state_, {}, {}, state_.g_strLog.size()};
        replaced.fields.m_strInfo = fields_.m_strInfo;
        replaced.fields.m_strMessage = fields_.m_strMessage;
        replaced.fields.m_strGroupState = fields_.m_strGroupState;
        replaced.fields.m_strClock = fields_.m_strClock;
        // From here the number buffers are only swapped: the old number goes to `replaced`, the
        // checked text to the field, and the spare is left empty until Settle refills it.
        replaced.fields.m_strNumber.swap(fields_.m_strNumber);
        fields_.m_strNumber.swap(spareNumber_);
        replaced_.emplace(std::move(replaced));
        // Tells Settle to keep the old number's buffer as the spare.
        replacedByEdit_ = true;
        return Reply{};
    });
}

Reply Session::Paste(std::optional<std::string> clipboardText) {
    return Transact(Action::kPaste, [&](Session& work) {
        Reply reply;
        reply.numberRewritten = true;
        // No clipboard text counts as an empty one, which passes the check and leaves the field
        // empty without a fault message.
        work.fields_.m_strNumber = std::move(clipboardText).value_or(std::string());
        work.fields_.m_strMessage.clear();
        const TextCheck check = CheckNumberText(work.fields_.m_strNumber, work.state_.g_nBase);
        if (!check.ok()) {
            work.RefuseText(check.fault == TextFault::SecondPoint ? texts::kPasteSecondPoint
                                                                  : texts::kPasteRefusedCharacter,
                            reply);
        }
        return reply;
    });
}

Reply Session::Clear() {
    return Transact(Action::kClear, [](Session& work) {
        Reply reply;
        reply.numberRewritten = true;
        work.fields_.m_strNumber.clear();
        work.fields_.m_strInfo = texts::kCleared;
        work.fields_.m_strMessage.clear();
        // With the count back at 0 a point can be typed again.
        work.state_.g_nPointsTyped = 0;
        return reply;
    });
}

Reply Session::ChangeBase(int newIndex) {
    return Transact(Action::kChangeBase, [newIndex](Session& work) {
        Reply reply;
        reply.numberRewritten = true;
        NoWindow window;  // Save's availability follows the log
        Converter converter(work.state_, work.fields_, window);
        converter.MoveResults();  // the number field is all that shows a result
        converter.ChangeBase(newIndex);
        return reply;
    });
}

// Changes nothing and does not settle, so asking leaves the last action open to TakeBack.
bool Session::ChangeBaseConverts(int newIndex) const {
    return newIndex != state_.g_nPrevSel && !IsRefusedNumber(fields_.m_strNumber);
}

Reply Session::ToggleGrouping() {
    return Transact(Action::kGrouping, [](Session& work) {
        Reply reply;
        reply.numberRewritten = true;
        NoWindow window;
        Converter(work.state_, work.fields_, window).OnGroupDigits();
        return reply;
    });
}

void Session::MarkSaved() {
    // Has to come before the clearing: the kept log length belongs to the log as it stood, and a
    // later TakeBack must not bring back older state.
    Settle();
    state_.g_strLog.clear();
}

bool Session::ToggleTopMost() {
    Settle();
    // The flag holds what the next call will do: at 1 this call returns true and leaves 0.
    const bool makeTopmost = state_.g_bTopMostNext != 0;
    state_.g_bTopMostNext = makeTopmost ? 0 : 1;
    return makeTopmost;
}

// Settles too, so a tick ends the chance to take back the last action. The returned reference is
// to the field itself, which the next tick overwrites.
const std::string& Session::Tick(const std::tm& local) {
    Settle();
    fields_.m_strClock = FormatClockLine(local, state_.g_szWeekday);
    return fields_.m_strClock;
}

}  // namespace quorvan
