/*
 * Runs the user's actions on the number, the display texts and the conversion log so that a failed
 * one can be undone. An action that replaces the number first settles the previous one, prepares
 * its new values aside, then moves them in and leaves the old ones in replaced_, from where
 * TakeBack restores them. A conversion works from a view of the session's number, which therefore
 * must not change between its begin and its complete. logSize_ follows the log's length whether
 * the session or a keeper holds the text.
 */
#include "session/session.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/converter.h"
#include "grouping/grouping.h"
#include "input/keystroke.h"
#include "input/text_check.h"
#include "session/clock_line.h"
#include "texts/texts.h"

namespace quorvan {
namespace {

// Copy, save and edit have a text of their own only for lack of memory; their other failures share
// the general one.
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

// Output longer than 63 characters is cut, not written past the buffer. A format that takes one
// number ignores `b`.
std::string Format(const char* format, int a, int b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// Empties the number and shows `message`: a refused text.
void RefuseText(DisplayFields& fields, const char* message, Reply& reply) {
    fields.m_strNumber.clear();
    fields.m_strMessage = message;
    reply.emptyClipboard = true;
    reply.beeps = 1;
    // The control still shows the refused text until it is rewritten.
    reply.numberRewritten = true;
}

// The base list index `newIndex` becomes the current base.
void MakeCurrent(ConverterScalars& state, int newIndex) {
    // Index 8 is base 10. Index and base are set together, because BeginChangeBase compares the
    // index while the checks read the base.
    state.g_nPrevSel = newIndex;
    state.g_nBase = newIndex + 2;
    state.g_nPointsTyped = 0;
}

}  // namespace

std::string RunConversion(std::string text, int from, int to, bool grouped) {
    if (from == to) return GroupNumber(std::move(text), from, grouped);
    return ConvertNumber(std::move(text), from, to, grouped);
}

std::string RunConversion(const Conversion& conversion) {
    return RunConversion(std::string(conversion.text), conversion.from, conversion.to,
                         conversion.grouped);
}

Session::Session(std::shared_ptr<LogKeeper> keeper) : keeper_(std::move(keeper)) {
    fields_.m_strMessage = texts::kWelcome;
    fields_.m_strGroupState = texts::kGroupedOff;
}

// TakeBack calls this before it restores: the present clock moves into replaced_ and so comes back
// with everything else. replaced_ must hold a value.
void Session::KeepCurrentClock() noexcept {
    // The clock line ticks on while an action runs: the latest one stays.
    fields_.m_strClock.swap(replaced_->values.fields.m_strClock);
    std::swap(state_.g_szWeekday, replaced_->values.state.g_szWeekday);
}

// The number an edit replaced hands its memory to spareNumber_, which the next CheckEdit assigns
// into. With nothing replaced, the spare stays as it is.
void Session::Settle() noexcept {
    if (replaced_ && replacedByEdit_) {
        spareNumber_.swap(replaced_->values.fields.m_strNumber);
    } else if (replaced_) {
        // Swapping with a temporary frees the memory; clear() would keep the capacity.
        std::string().swap(spareNumber_);  // a conversion's number is not typed into: let it go
    }
    replaced_.reset();
    replacedByEdit_ = false;
}

Reply Session::TakeBack(Action action, Failure failure) {
    if (replaced_) {
        KeepCurrentClock();
        static_cast<ConverterScalars&>(state_) = replaced_->values.state;
        fields_ = std::move(replaced_->values.fields);
        // The log is only ever cut here: if a base change took it from 120 bytes to 200, it goes
        // back to 120.
        TruncateLog(std::min(logSize_, replaced_->logLength));
        replaced_.reset();
    }
    // Reported after the restore, which would otherwise overwrite the message.
    return ReportFailure(action, failure);
}

template <typename Work>
auto Session::Guarded(Action action, Work&& work) -> decltype(work()) {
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

template <typename Work>
Reply Session::Transact(Action action, Work&& work) {
    Settle();
    return Guarded(action, [&] {
        // Only the scalars of state_ are copied, not its log, so `work` cannot touch the log
        // through `next`.
        Values next{state_, fields_};
        const Reply reply = work(next);
        // Nothing fails from here: the values are moved, the scalars copied.
        replaced_.emplace(Replaced{{state_, std::move(fields_)}, logSize_});
        static_cast<ConverterScalars&>(state_) = next.state;
        fields_ = std::move(next.fields);
        return reply;
    });
}

Session::Replaced Session::AllButNumber() const {
    Replaced replaced{{state_, {}}, logSize_};
    // The fields are copied by name: one added to DisplayFields must be added here too, or
    // TakeBack would bring it back empty.
    DisplayFields& kept = replaced.values.fields;
    kept.m_strInfo = fields_.m_strInfo;
    kept.m_strMessage = fields_.m_strMessage;
    kept.m_strGroupState = fields_.m_strGroupState;
    kept.m_strClock = fields_.m_strClock;
    return replaced;
}

// Leaves replaced_ alone and changes no field but the message, so it can also run in the middle of
// an action that has failed.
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

Reply Session::TypeCharacter(unsigned code, int codePageBytes) {
    Settle();
    Reply reply;
    switch (JudgeKeystroke(code, state_.g_nBase, state_.g_nPointsTyped)) {
        case KeystrokeVerdict::PointTyped:
            // This counts points typed, not points in the text: CheckEdit leaves the count alone,
            // while a base change and Clear set it to 0.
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

Reply Session::CheckEdit(std::string_view text) {
    Settle();
    const TextCheck check = CheckNumberText(text, state_.g_nBase);
    if (!check.ok()) {
        // The refusal goes through Transact, so the emptied number and the message can be taken
        // back together.
        return Transact(Action::kCheckEdit, [&](Values& work) {
            Reply reply;
            RefuseText(work.fields,
                       check.fault == TextFault::SecondPoint ? texts::kChangeSecondPoint
                                                             : texts::kChangeRefusedCharacter,
                       reply);
            return reply;
        });
    }
    // A faultless edit changes the number only: the new text goes into the spare number's
    // memory, and the other fields are copied for TakeBack. Only those copies can fail.
    return Guarded(Action::kCheckEdit, [&] {
        // From "12" to "123": the spare takes "123", the first swap puts "12" into `replaced`, the
        // second puts "123" into the field and leaves the spare empty. The next Settle gives the
        // spare the memory of "12". If the assignment or the copies throw, the field still holds
        // "12".
        spareNumber_.assign(text);
        Replaced replaced = AllButNumber();
        replaced.values.fields.m_strNumber.swap(fields_.m_strNumber);
        fields_.m_strNumber.swap(spareNumber_);
        replaced_.emplace(std::move(replaced));
        replacedByEdit_ = true;
        // The control already shows this text, so no rewrite is asked for.
        return Reply{};
    });
}

Reply Session::Paste(std::optional<std::string> clipboardText) {
    return Transact(Action::kPaste, [&](Values& work) {
        Reply reply;
        reply.numberRewritten = true;
        // An unreadable clipboard counts as an empty text, which passes the check: the number
        // empties without a message.
        work.fields.m_strNumber = std::move(clipboardText).value_or(std::string());
        work.fields.m_strMessage.clear();
        const TextCheck check = CheckNumberText(work.fields.m_strNumber, work.state.g_nBase);
        if (!check.ok()) {
            RefuseText(work.fields,
                       check.fault == TextFault::SecondPoint ? texts::kPasteSecondPoint
                                                             : texts::kPasteRefusedCharacter,
                       reply);
        }
        return reply;
    });
}

// The base, the grouping and the log stay as they are.
Reply Session::Clear() {
    return Transact(Action::kClear, [](Values& work) {
        Reply reply;
        reply.numberRewritten = true;
        work.fields.m_strNumber.clear();
        work.fields.m_strInfo = texts::kCleared;
        work.fields.m_strMessage.clear();
        work.state.g_nPointsTyped = 0;
        return reply;
    });
}

Reply Session::ChangeBase(int newIndex) {
    return Converted(Action::kChangeBase, BeginChangeBase(newIndex));
}

Reply Session::ToggleGrouping() { return Converted(Action::kGrouping, BeginGrouping()); }

Reply Session::Converted(Action action, Begun begun) {
    if (Reply* reply = std::get_if<Reply>(&begun)) return *reply;
    const Conversion& conversion = std::get<Conversion>(begun);
    std::string digits;
    // The session has not been changed yet, so a failure here needs only the report and no
    // restoring.
    try {
        digits = RunConversion(conversion);
    } catch (const std::bad_alloc&) {
        return ReportFailure(action, Failure::kOutOfMemory);
    } catch (const std::length_error&) {
        return ReportFailure(action, Failure::kOutOfMemory);
    } catch (...) {
        return ReportFailure(action, Failure::kError);
    }
    return CompleteConversion(conversion, std::move(digits));
}

Begun Session::BeginChangeBase(int newIndex) {
    Settle();
    // Picking the current base again still clears the message and resets the point count.
    if (newIndex == state_.g_nPrevSel || IsRefusedNumber(fields_.m_strNumber)) {
        // Nothing to convert: the refused number empties, and the base changes all the same.
        return Transact(Action::kChangeBase, [newIndex](Values& work) {
            Reply reply;
            reply.numberRewritten = true;
            work.fields.m_strMessage.clear();
            if (IsRefusedNumber(work.fields.m_strNumber)) {
                work.fields.m_strNumber.clear();
                work.fields.m_strMessage = texts::kEnterValidData;
            }
            MakeCurrent(work.state, newIndex);
            return reply;
        });
    }
    // Index 14 asks for base 16. The text is a view into m_strNumber: a Clear or CheckEdit before
    // the complete could leave it dangling.
    return Conversion{fields_.m_strNumber, state_.g_nBase, newIndex + 2, state_.g_bGrouped != 0};
}

Conversion Session::BeginGrouping() {
    Settle();
    // `grouped` is the state wanted, the opposite of the present one; g_bGrouped itself changes
    // only in the complete.
    return Conversion{fields_.m_strNumber, state_.g_nBase, state_.g_nBase, state_.g_bGrouped == 0};
}

Reply Session::CompleteConversion(const Conversion& begun, std::string digits) {
    Settle();
    // Equal bases can only mean a grouping toggle, since BeginChangeBase answers a pick of the
    // current base itself.
    const bool baseChange = begun.from != begun.to;
    return Guarded(baseChange ? Action::kChangeBase : Action::kGrouping, [&] {
        Reply reply;
        reply.numberRewritten = true;
        // Taken before the log grows, so that its logLength lets TakeBack cut the new entry off
        // again.
        Replaced replaced = AllButNumber();
        // The info line of a base change, the grouping state of a toggle.
        std::string status =
            baseChange ? Format(texts::kInfoFormat, begun.from, begun.to)
                       : std::string(begun.grouped ? texts::kGroupedOn : texts::kGroupedOff);
        // The entry comes after the other allocations, as nothing here would remove it if they
        // failed, and before the moves, as it reads both the old number and the new digits. A
        // toggle logs nothing.
        if (baseChange) {
            // The log's entry is the last step that can fail.
            AppendLog({Format(texts::kLogSourceFormat, begun.from), fields_.m_strNumber, "\n",
                       Format(texts::kLogTargetFormat, begun.to), digits, "\n\n"});
        }
        // Nothing fails from here on.
        replaced.values.fields.m_strNumber = std::move(fields_.m_strNumber);
        fields_.m_strNumber = std::move(digits);
        if (baseChange) {
            fields_.m_strInfo.swap(status);
            fields_.m_strMessage.clear();
            MakeCurrent(state_, begun.to - 2);
        } else {
            fields_.m_strGroupState.swap(status);
            state_.g_bGrouped = begun.grouped ? 1 : 0;
        }
        // replacedByEdit_ is still false from Settle, so the next Settle frees the spare number's
        // memory.
        replaced_.emplace(std::move(replaced));
        return reply;
    });
}

void Session::AppendLog(std::initializer_list<std::string_view> pieces) {
    // Summed up front because a keeper does not report what it appended.
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    if (keeper_) {
        keeper_->Append(pieces);
    } else {
        std::string& log = state_.g_strLog;
        // A piece that fails may follow others already added; logSize_ still holds the old length,
        // and shrinking to it needs no memory.
        try {
            for (const std::string_view piece : pieces) log += piece;
        } catch (...) {
            log.resize(logSize_);
            throw;
        }
    }
    logSize_ += size;
}

// `size` must not exceed logSize_: resize would pad the log with null characters, and running out
// of memory in a noexcept function ends the program.
void Session::TruncateLog(std::size_t size) noexcept {
    if (keeper_) {
        keeper_->Truncate(size);
    } else {
        state_.g_strLog.resize(size);
    }
    logSize_ = size;
}

void Session::MarkSaved() {
    // Settling first makes the save final: a later TakeBack finds nothing to restore.
    Settle();
    TruncateLog(0);
}

bool Session::ToggleTopMost() {
    Settle();
    // The flag describes the next command: it starts at 1, so the first call returns true and
    // leaves 0.
    const bool makeTopmost = state_.g_bTopMostNext != 0;
    state_.g_bTopMostNext = makeTopmost ? 0 : 1;
    return makeTopmost;
}

// Does not touch the number, so the view held by a running conversion stays valid while the clock
// ticks.
const std::string& Session::Tick(const std::tm& local) {
    Settle();
    fields_.m_strClock = FormatClockLine(local, state_.g_szWeekday);
    return fields_.m_strClock;
}

}  // namespace quorvan
