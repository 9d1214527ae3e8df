// A front end for the session tests: a number field that is plain text (typing appends at the
// end), the beeps heard and whether the clipboard was emptied. It does with each reply what the
// window and the page do.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "session/session.h"

namespace quorvan::test {

struct FrontEnd {
    Session session;
    std::string field;  // what the number field shows
    int beeps = 0;
    bool clipboardEmptied = false;
    // Called with true just before each action of the session and with false just after it, so
    // that a test can make allocations fail inside the session and nowhere else.
    std::function<void(bool entering)> aroundAction;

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
        return Run([&] { return session.ChangeBase(index); });
    }
    Reply ToggleGrouping() {
        return Run([&] { return session.ToggleGrouping(); });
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
