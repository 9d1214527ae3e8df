// The page's number field on the window's field model and key table (field/): the model keeps the
// text, the selection, one level of undo and the line layout; the page draws the lines in view,
// the caret and the selection. Each of the page's actions is one call here, which runs it (with
// the session's keystroke rule and change check for an edit) and answers with what the page shows:
// the session's reply to an edit, and the view.
//
// Units. The field shows a number in a font whose digits and letters are of one width: a column
// is 2 units wide (so that a click between two half columns lands on the nearer edge), a wider
// character 4. The page gives its width in columns and its line height in pixels, and a point in
// columns (x, a fraction of one too) and in pixels from the first line in view (y).
//
// The view: {lineCount, firstLine, text, starts, ends, anchor, caret, selectionStart,
// selectionEnd, caretLine, caretX}. `text` holds the lines that the page draws from `firstLine`
// on (as many as fill its height, see SetArea); `starts` and `ends` are each line's first
// position and one past its last character drawn; caretX is in columns.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "field/field_commands.h"
#include "field/field_model.h"
#include "session/session.h"
#include "web/module/js_text.h"

namespace quorvan::web {
namespace {

using emscripten::val;
using field::Command;
using field::FieldModel;

constexpr int kColumnUnits = 2;

// The page's names of the key table's keys: KeyboardEvent's key values, and its code values for
// the letters (the Ctrl shortcuts go by the key's place).
constexpr const char* kKeyNames[] = {
    "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "PageUp", "PageDown",    "Home", "End",
    "Backspace", "Delete",     "Insert",  "Enter",     "Escape", "ContextMenu", "F10",  "KeyA",
    "KeyC",      "KeyH",       "KeyV",    "KeyX",      "KeyY",   "KeyZ",
};
static_assert(std::size(kKeyNames) == field::kKeyCount, "a name for every key of the table");

// The page's names of the commands (a context menu item's data-command).
const char* NameOf(Command command) {
    switch (command) {
        case Command::kNone:
            return "none";
        case Command::kMove:
            return "move";
        case Command::kBackspace:
            return "backspace";
        case Command::kDeleteForward:
            return "delete-forward";
        case Command::kClear:
            return "delete";
        case Command::kUndo:
            return "undo";
        case Command::kSelectAll:
            return "select-all";
        case Command::kCut:
            return "cut";
        case Command::kCopy:
            return "copy";
        case Command::kPaste:
            return "paste";
        case Command::kContextMenu:
            return "context-menu";
        case Command::kRubout:
            return "rubout";
        case Command::kDefaultButton:
            return "default-button";
        case Command::kCancel:
            return "cancel";
        case Command::kNothing:
            return "nothing";
    }
    return "none";
}

// Modifiers as the page passes them: 1 Ctrl (or Meta), 2 Shift, 4 Alt.
field::Modifiers ModifiersOf(int bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}
constexpr int kModifierSets = 8;

int UnitsOf(char16_t c) {
    if (c >= 0xDC00 && c <= 0xDFFF) return 0;  // drawn with the high surrogate before it
    return c < 0x80 ? kColumnUnits : 2 * kColumnUnits;
}

// The model, and how many lines the page draws from the first one in view.
struct Field {
    Field() {
        model.SetFont(UnitsOf, 16);
        model.SetLimit(std::numeric_limits<std::size_t>::max());
    }
    FieldModel model;
    std::size_t rows = 1;
};

val Slice(const FieldModel& model, std::size_t from, std::size_t to) {
    to = std::min(to, model.size());
    from = std::min(from, to);
    std::string bytes;
    AppendUtf8(std::u16string_view(model.text()).substr(from, to - from), bytes);
    return Utf8ToJs(bytes);
}

val ViewOf(const Field& field) {
    const FieldModel& model = field.model;
    const field::LineLayout& layout = model.layout();
    const std::size_t first = model.firstLine();
    const std::size_t end = std::min(layout.LineCount(), first + field.rows);
    val starts = val::array();
    val ends = val::array();
    for (std::size_t line = first; line < end; ++line) {
        starts.call<void>("push", layout.Start(line));
        ends.call<void>("push", layout.Limit(line, model.text()));
    }
    val view = val::object();
    view.set("lineCount", layout.LineCount());
    view.set("firstLine", first);
    view.set("text", Slice(model, layout.Start(first), layout.Limit(end - 1, model.text())));
    view.set("starts", starts);
    view.set("ends", ends);
    view.set("anchor", model.anchor());
    view.set("caret", model.caret());
    view.set("selectionStart", model.selectionStart());
    view.set("selectionEnd", model.selectionEnd());
    view.set("caretLine", model.CaretLine());
    view.set("caretX", static_cast<double>(model.CaretX()) / kColumnUnits);
    return view;
}

// A point's x in columns, in the model's units.
int UnitsAt(double columns) { return static_cast<int>(std::floor(columns * kColumnUnits)); }

// The line at the top of the page's view before an action (negative: as the model has it).
void ScrollToTop(FieldModel& model, double top) {
    if (top >= 0) model.ScrollTo(static_cast<std::ptrdiff_t>(top));
}

// The session's change check on the field's text after a user's edit. A text that cannot be
// handed to the check (no memory for it) is the check's failure: the field shows the last checked
// number again.
Reply CheckEdit(const FieldModel& model, Session& session) {
    // Kept between keystrokes: a long number is checked whole after every one.
    static std::string bytes;
    try {
        bytes.clear();
        AppendUtf8(model.text(), bytes);
    } catch (const std::bad_alloc&) {
        return session.ReportFailure(Action::kCheckEdit, Failure::kOutOfMemory);
    }
    return session.CheckEdit(bytes);
}

// {reply, view}: the reply to an edit (the keystroke rule's beeps and the change check's), or
// null when nothing was typed and nothing changed.
val Outcome(const Field& field, const Reply* reply) {
    val outcome = val::object();
    outcome.set("reply", reply ? val(*reply) : val::null());
    outcome.set("view", ViewOf(field));
    return outcome;
}

// After an edit that changed the text: the change check, its reply joined to `typed`'s beeps.
Reply Checked(const Field& field, Session& session, Reply typed) {
    Reply reply = CheckEdit(field.model, session);
    reply.beeps += typed.beeps;
    return reply;
}

// ---- The page's actions -----------------------------------------------------------------------

// `columns` columns a line, `lineHeight` pixels a line, `height` pixels in view, `rows` lines
// drawn.
val SetArea(Field& field, int columns, int lineHeight, int height, int rows) {
    return MemoryChecked([&] {
        if (lineHeight != field.model.lineHeight()) field.model.SetFont(UnitsOf, lineHeight);
        field.model.SetArea(columns * kColumnUnits, height);
        field.rows = static_cast<std::size_t>(std::max(1, rows));
        return ViewOf(field);
    });
}

val View(const Field& field) {
    return MemoryChecked([&] { return ViewOf(field); });
}

val ScrollTo(Field& field, double line) {
    return MemoryChecked([&] {
        ScrollToTop(field.model, line);
        return ViewOf(field);
    });
}

// A key of the key table whose command the model runs (field::IsModelCommand); an edit goes to the
// change check.
val Press(Field& field, Session& session, int key, int modifiers, double top) {
    return MemoryChecked([&] {
        ScrollToTop(field.model, top);
        const field::Modifiers held = ModifiersOf(modifiers);
        const field::KeyCommand command = field::CommandOf(static_cast<field::Key>(key), held);
        if (!field::IsModelCommand(command.command)) return Outcome(field, nullptr);
        if (!field::Run(field.model, command, held.shift)) return Outcome(field, nullptr);
        const Reply reply = Checked(field, session, {});
        return Outcome(field, &reply);
    });
}

// A command of the model's by its name: a context menu item's, or Cut's deletion.
val Run(Field& field, Session& session, const std::string& name, double top) {
    return MemoryChecked([&] {
        ScrollToTop(field.model, top);
        for (const field::MenuItem& item : field::kContextMenu) {
            if (name != NameOf(item.command) || !field::IsModelCommand(item.command)) continue;
            if (!field::Run(field.model, {item.command})) break;
            const Reply reply = Checked(field, session, {});
            return Outcome(field, &reply);
        }
        return Outcome(field, nullptr);
    });
}

// Typed text, judged by the keystroke rule unit by unit (UTF-16, as the window receives it, each
// with its size in the results file's code page, `codePageBytes`); what it lets through goes in
// place of the selection, and then to the change check.
val Type(Field& field, Session& session, const val& text, const val& codePageBytes, double top) {
    return MemoryChecked([&] {
        ScrollToTop(field.model, top);
        const std::u16string units = Utf16Of(Utf8FromJs(text));
        std::u16string allowed;
        Reply typed;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const Reply reply = session.TypeCharacter(units[i], codePageBytes[i].as<int>());
            if (reply.letThrough) allowed += units[i];
            typed.beeps += reply.beeps;
        }
        if (!field.model.ReplaceSelection(allowed, field::EditKind::Typing)) {
            return Outcome(field, &typed);
        }
        const Reply reply = Checked(field, session, typed);
        return Outcome(field, &reply);
    });
}

// A pasted text in place of the selection, or a dropped one where it was dropped (`drop`: at x, y),
// then the change check.
val Insert(Field& field, Session& session, const val& text, bool drop, double x, int y,
           double top) {
    return MemoryChecked([&] {
        ScrollToTop(field.model, top);
        if (drop) field.model.PointAt(UnitsAt(x), y, false);
        const std::u16string units = Utf16Of(Utf8FromJs(text));
        if (!field.model.ReplaceSelection(units, field::EditKind::Other)) {
            return Outcome(field, nullptr);
        }
        const Reply reply = Checked(field, session, {});
        return Outcome(field, &reply);
    });
}

// A click at (x, y): the caret there, or with `extend` the selection to there; `run`: a double
// click, which selects the run under it.
val PointAt(Field& field, double x, int y, bool extend, bool run, double top) {
    return MemoryChecked([&] {
        ScrollToTop(field.model, top);
        if (run) {
            field.model.SelectRunAt(UnitsAt(x), y);
        } else {
            field.model.PointAt(UnitsAt(x), y, extend);
        }
        return ViewOf(field);
    });
}

// Whether the field shows `number`, a number text: ASCII, a byte for each UTF-16 unit.
bool Shows(const FieldModel& model, std::string_view number) {
    const std::u16string_view shown = model.text();
    if (shown.size() != number.size()) return false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != static_cast<unsigned char>(number[i])) return false;
    }
    return true;
}

// The session's number, written by the program: nothing to undo, the caret after the number and
// the view at its start. The field's old text goes first, so that a long number is not held in
// UTF-16 twice meanwhile.
val ShowNumber(Field& field, const Session& session) {
    return MemoryChecked([&] {
        const std::string& number = session.fields().m_strNumber;
        if (!Shows(field.model, number)) {
            field.model.SetText({});
            field.model.SetText(Utf16Of(number));
            field.model.Select(field.model.size(), field.model.size());
        }
        return ViewOf(field);
    });
}

// ---- What the page reads ----------------------------------------------------------------------

val Value(const Field& field) {
    return MemoryChecked([&] { return Slice(field.model, 0, field.model.size()); });
}
val Selected(const Field& field) {
    return MemoryChecked([&] {
        return Slice(field.model, field.model.selectionStart(), field.model.selectionEnd());
    });
}
std::size_t SelectionStart(const Field& field) { return field.model.selectionStart(); }
std::size_t SelectionEnd(const Field& field) { return field.model.selectionEnd(); }
std::size_t Anchor(const Field& field) { return field.model.anchor(); }
std::size_t Caret(const Field& field) { return field.model.caret(); }
bool HasSelection(const Field& field) { return field.model.HasSelection(); }

// Whether each context menu item is enabled; the page cannot tell what the clipboard holds.
val MenuEnables(const Field& field) {
    val enables = val::array();
    for (const field::MenuItem& item : field::kContextMenu) {
        enables.call<void>("push", field::MenuItemEnabled(item.command, field.model, true));
    }
    return enables;
}

// ---- The tables -------------------------------------------------------------------------------

// The key table for every key and set of modifiers: {name: {key, commands}}, where commands[bits]
// names the command with the modifiers `bits` (as Press takes them).
val KeyTable() {
    val table = val::object();
    for (int key = 0; key < field::kKeyCount; ++key) {
        val commands = val::array();
        for (int bits = 0; bits < kModifierSets; ++bits) {
            const Command command =
                field::CommandOf(static_cast<field::Key>(key), ModifiersOf(bits)).command;
            commands.call<void>("push", std::string(NameOf(command)));
        }
        val entry = val::object();
        entry.set("key", key);
        entry.set("commands", commands);
        table.set(kKeyNames[key], entry);
    }
    return table;
}

// The context menu's items: [{command, text (its name), separatorBefore}].
val ContextMenu() {
    val items = val::array();
    for (const field::MenuItem& item : field::kContextMenu) {
        val entry = val::object();
        entry.set("command", std::string(NameOf(item.command)));
        entry.set("text", std::string(item.text));
        entry.set("separatorBefore", item.separatorBefore);
        items.call<void>("push", entry);
    }
    return items;
}

}  // namespace
}  // namespace quorvan::web

EMSCRIPTEN_BINDINGS(quorvan_field) {
    using namespace emscripten;
    using namespace quorvan::web;

    class_<Field>("Field")
        .constructor<>()
        .function("setArea", &SetArea)
        .function("view", &View)
        .function("scrollTo", &ScrollTo)
        .function("press", &Press)
        .function("run", &Run)
        .function("type", &Type)
        .function("insert", &Insert)
        .function("pointAt", &PointAt)
        .function("showNumber", &ShowNumber)
        .function("value", &Value)
        .function("selected", &Selected)
        .function("selectionStart", &SelectionStart)
        .function("selectionEnd", &SelectionEnd)
        .function("anchor", &Anchor)
        .function("caret", &Caret)
        .function("hasSelection", &HasSelection)
        .function("menuEnables", &MenuEnables);
    function("fieldKeyTable", &KeyTable);
    function("fieldContextMenu", &ContextMenu);
    constant("kFieldDragPeriodMs", quorvan::field::kDragPeriodMs);
}
