// A user's session with Quorvan, without any window: the converter's state, the five display
// texts and the conversion log, and the user's actions on them. The window (ui/) and the web
// page (web/) are shells over it: they turn keys, clicks and clipboard texts into these actions
// and show the fields and the reply that each action returns.
//
// Every action that changes more than a counter runs on a copy of the session and replaces the
// session only when it completes. One that fails, for lack of memory or any other exception,
// leaves the session exactly as it was, says in the middle status field what did not complete
// and asks for a beep. Showing an action's outcome can fail too (the window's controls need
// memory for a long number): until the front end calls Settle, TakeBack puts back what the last
// action replaced.
//
// A base change and the grouping check box convert the number, which can take long: each is a
// begin (the conversion to run, as a value), the conversion itself (RunConversion, which needs
// nothing of the session, so that a thread or the page's worker can run it) and a complete (the
// number, the log, the info line, the base and the grouping). The window runs the three in a row.
#pragma once

#include <cstddef>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "session/converter_state.h"

namespace quorvan {

// What a front end does after an action, besides showing the fields.
struct Reply {
    bool letThrough = false;       // TypeCharacter: the field takes the character
    int beeps = 0;                 // refusal beeps to sound, one after the other
    bool emptyClipboard = false;   // a refused text: the clipboard is emptied too
    bool numberRewritten = false;  // the field is to show fields().m_strNumber, replacing its text
    bool completed = true;         // false: the action failed and changed nothing but the message
};

// The actions, by what the message of a failure calls them.
enum class Action {
    kCheckEdit,
    kPaste,
    kClear,
    kChangeBase,
    kGrouping,
    kCopy,
    kSave,
    kEdit,
    kOther
};
enum class Failure { kOutOfMemory, kError };

// The work of a base change or a grouping toggle between its begin and its complete: the number
// as the field shows it in base `from`, to be shown in base `to` (for grouping, the same base)
// grouped or not. The text is the session's own number, which stays as it is until the complete:
// whoever runs the conversion elsewhere takes a copy first.
struct Conversion {
    std::string_view text;
    int from = 10;
    int to = 10;
    bool grouped = false;
};

// What the number field shows once `text` in base `from` is converted to base `to`, grouped or
// not: the legs of the base change (ConvertNumber), or for equal bases the text grouped or
// ungrouped (GroupNumber). Reads and writes nothing else; throws what the engine throws
// (memory::NotEnoughMemory at once for a number that needs more memory than there is).
std::string RunConversion(std::string text, int from, int to, bool grouped);
// The same on a copy of the begun conversion's text.
std::string RunConversion(const Conversion& conversion);

// What an action's begin gives: the conversion it waits for, or its reply when it needs none.
using Begun = std::variant<Conversion, Reply>;

// Where a front end keeps the text of the conversion log itself, rather than the session in its
// own memory: the page keeps it out of the module's memory, which never shrinks. The session still
// decides every entry, and when the log is taken back or emptied.
class LogKeeper {
  public:
    virtual ~LogKeeper() = default;
    // Appends an entry, the text of `pieces` one after the other: all of it, or it throws and
    // appends nothing.
    virtual void Append(std::initializer_list<std::string_view> pieces) = 0;
    // Keeps the first `size` bytes of the log, which end an entry (0: the log empties).
    virtual void Truncate(std::size_t size) noexcept = 0;
};

class Session {
  public:
    // The session of a window that has just opened: base 10, grouping off, the welcome message.
    // The log's text stays in the session, or goes to `keeper` (which a copy of the session
    // shares).
    explicit Session(std::shared_ptr<LogKeeper> keeper = nullptr);

    const ConverterState& state() const { return state_; }
    const DisplayFields& fields() const { return fields_; }
    // The fields that the window's data exchange reads its controls into and writes out. Every
    // other change goes through an action.
    DisplayFields& ExchangedFields() { return fields_; }

    // The conversions since the last save (empty when a keeper keeps them); Save is available
    // exactly while there are some.
    const std::string& Log() const { return state_.g_strLog; }
    std::size_t LogSize() const { return logSize_; }
    bool SaveAvailable() const { return logSize_ != 0; }

    // A character typed into the number field: `code` as the field receives it, `codePageBytes`
    // how many bytes the program's code page (GBK) gives it. A character the keystroke rule
    // refuses beeps once for each of its bytes; a point let through counts as typed.
    Reply TypeCharacter(unsigned code, int codePageBytes = 1);
    // The number field's text after an edit of the user's (typed, deleted, pasted by the field
    // itself, undone). A faultless text becomes the number; a faulty one empties the field and
    // the clipboard and says why. When the check cannot complete, the last checked text stays
    // and the field is to show it again: the edit is undone.
    Reply CheckEdit(std::string_view text);
    // The Paste command: the clipboard's text (nullopt when it could not be read, or held no
    // text) replaces the number, and is checked.
    Reply Paste(std::optional<std::string> clipboardText);
    // Clear and Esc.
    Reply Clear();
    // The user picked list index `newIndex` (base newIndex + 2): BeginChangeBase, RunConversion
    // and CompleteConversion in a row.
    Reply ChangeBase(int newIndex);
    // The grouping check box, the same way.
    Reply ToggleGrouping();

    // The begin of a base change to list index `newIndex`: the conversion of the number, or the
    // reply when there is none to run (a refused number, the current base: the action is then
    // complete, or failed).
    Begun BeginChangeBase(int newIndex);
    // The begin of a grouping toggle: its conversion.
    Conversion BeginGrouping();
    // The complete of either: `digits`, what RunConversion made of `begun`, becomes the number;
    // a base change logs the number before and after, says so in the info line and makes the
    // base current, a grouping toggle switches grouping. Only Tick may have run on the session
    // since the begin; a conversion that did not complete is ReportFailure's. What this replaces
    // is kept until Settle, for TakeBack.
    Reply CompleteConversion(const Conversion& begun, std::string digits);
    // The log was saved: it empties, and Save is unavailable until the next conversion.
    void MarkSaved();
    // An action that failed in the front end (the clipboard, the save, the field's own edit, a
    // conversion in a worker): says what did not complete and beeps; nothing else changes.
    Reply ReportFailure(Action action, Failure failure);
    // The always-on-top command; true when the window is to be topmost now.
    bool ToggleTopMost();
    // Builds the clock line for `local` into m_strClock, keeping its weekday.
    const std::string& Tick(const std::tm& local);

    // The front end has shown the last action's outcome: what it replaced is let go.
    void Settle() noexcept;
    // The front end could not show the last action's outcome: the session is put back as it was
    // before that action, and the reply says that `action` did not complete.
    Reply TakeBack(Action action, Failure failure);

  private:
    // Everything of a session but its log.
    struct Values {
        ConverterScalars state;
        DisplayFields fields;
    };

    // Runs `work` on a copy of this session's values and takes the copy; on an exception this
    // session stays as it was and the reply says that `action` failed.
    template <typename Work>
    Reply Transact(Action action, Work&& work);
    // Runs `work`, which changes nothing before the last step that can fail; an exception
    // becomes the reply that `action` failed.
    template <typename Work>
    auto Guarded(Action action, Work&& work) -> decltype(work());
    // The conversion that `action` began run here and completed, or the begin's own reply.
    Reply Converted(Action action, Begun begun);
    // Appends the entry of `pieces` to the log, whole, or throws and leaves the log as it was.
    void AppendLog(std::initializer_list<std::string_view> pieces);
    // Keeps the first `size` bytes of the log.
    void TruncateLog(std::size_t size) noexcept;
    // Swaps the clock line (and its weekday) of the replaced session back in.
    void KeepCurrentClock() noexcept;

    // What the last action replaced, until Settle.
    struct Replaced {
        Values values;
        std::size_t logLength = 0;
    };
    // For an action that replaces the number alone, or the number and short fields: copies of
    // the scalars and of the fields but the number, which the caller moves in once nothing can
    // fail any more.
    Replaced AllButNumber() const;

    ConverterState state_;
    DisplayFields fields_;
    std::shared_ptr<LogKeeper> keeper_;
    std::size_t logSize_ = 0;  // of the log, kept here or by keeper_
    std::optional<Replaced> replaced_;
    // The memory of the number that the last edit replaced: a long number is checked whole after
    // every keystroke, and fresh memory for each would cost more than the check.
    std::string spareNumber_;
    bool replacedByEdit_ = false;
};

}  // namespace quorvan
