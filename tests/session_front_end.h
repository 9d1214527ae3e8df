// A front end for the session tests: a number field that is plain text (typing appends at the
// end), the beeps heard and whether the clipboard was emptied. It does with each reply what the
// window and the page do.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "session/session.h"

namespace quorvan::test {

// A keeper of the log's text apart from the session, as the page's is.
struct TextKeeper : LogKeeper {
    std::string text;
    void Append(std::initializer_list<std::string_view> pieces) override {
        std::string entry;
        for (const std::string_view piece : pieces) entry += piece;
        text += entry;
    }
    void Truncate(std::size_t size) noexcept override { text.resize(size); }
};

struct FrontEnd {
    FrontEnd() = default;
    // The log's text kept by `keeper`.
    explicit FrontEnd(std::shared_ptr<TextKeeper> keeper)
        : keeper(keeper), session(std::move(keeper)) {}

    std::shared_ptr<TextKeeper> keeper;
    Session session;
    std::string field;  // what the number field shows
    int beeps = 0;
    bool clipboardEmptied = false;
    // Called with true just before each action of the session and with false just after it, so
    // that a test can make allocations fail inside the session and nowhere else.
    std::function<void(bool entering)> aroundAction;
    // Base changes and grouping in the page's three steps rather than in one action: begun, the
    // conversion run apart (`between` called before it), completed; a conversion that throws is
    // the action's failure, as the page's worker reports it.
    bool inSteps = false;
    std::function<void()> between;

    template <typename Action>
    Reply Run(Action action) {
        if (aroundAction) aroundAction(true);
        Reply reply;
        try {
            reply = action();
        } catch (...) {
            if (aroundAction) aroundAction(false);
            throw;
        }
        if (aroundAction) aroundAction(false);
        return Apply(reply);
    }

    // The log's text, wherever it is kept.
    std::string LogText() const { return keeper ? keeper->text : session.Log(); }

    Reply Apply(const Reply& reply) {
        beeps += reply.beeps;
        if (reply.emptyClipboard) clipboardEmptied = true;
        if (reply.numberRewritten) field = session.fields().m_strNumber;
        return reply;
    }

    // A key typed at the end of the field: Backspace deletes, other control keys change nothing.
    Reply TypeCode(unsigned code, int codePageBytes = 1) {
        const Reply reply = Run([&] { return session.TypeCharacter(code, codePageBytes); });
        if (!reply.letThrough || (code < 32 && code != 8)) return reply;
        std::string edited = field;
        if (code == 8) {
            if (edited.empty()) return reply;
            edited.pop_back();
        } else {
            edited += static_cast<char>(code);
        }
        return EditTo(std::move(edited));
    }
    void Type(std::string_view text) {
        for (const char c : text) TypeCode(static_cast<unsigned char>(c));
    }
    // The user's own edit leaves `text` in the field; the change check follows.
    Reply EditTo(std::string text) {
        field = text;
        return Run([&] { return session.CheckEdit(text); });
    }
    Reply Paste(std::optional<std::string> text) {
        return Run([&] { return session.Paste(std::move(text)); });
    }
    Reply PickBase(int base) { return PickIndex(base - 2); }
    Reply PickIndex(int index) {
        return Run([&] {
            return inSteps ? InSteps(Action::kChangeBase, session.BeginChangeBase(index))
                           : session.ChangeBase(index);
        });
    }
    Reply ToggleGrouping() {
        return Run([&] {
            return inSteps ? InSteps(Action::kGrouping, session.BeginGrouping())
                           : session.ToggleGrouping();
        });
    }
    Reply InSteps(Action action, Begun begun) {
        if (const Reply* reply = std::get_if<Reply>(&begun)) return *reply;
        const Conversion& conversion = std::get<Conversion>(begun);
        if (between) between();
        std::string digits;
        try {
            digits = RunConversion(conversion);
        } catch (const std::bad_alloc&) {
            return session.ReportFailure(action, Failure::kOutOfMemory);
        } catch (const std::length_error&) {
            return session.ReportFailure(action, Failure::kOutOfMemory);
        } catch (...) {
            return session.ReportFailure(action, Failure::kError);
        }
        return session.CompleteConversion(conversion, std::move(digits));
    }
    Reply Clear() {
        return Run([&] { return session.Clear(); });
    }
    // Showing the last action's outcome failed: the session puts back what it replaced, and
    // every field is written out again, the number's too.
    Reply TakeBack(Action action) {
        const Reply reply = session.TakeBack(action, Failure::kOutOfMemory);
        field = session.fields().m_strNumber;
        return Apply(reply);
    }
};

}  // namespace quorvan::test
