// The field's key table and context menu on the model, as the window and the page both run them.

#include "field/field_commands.h"

#include <string>
#include <vector>

#include "doctest.h"

using namespace quorvan::field;

namespace {
// Widens one char to one UTF-16 unit with no decoding, so pass ASCII only: a UTF-8 sequence would
// become several wrong characters.
Text U(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }
std::string Ascii(const Text& text) { return std::string(text.begin(), text.end()); }

// The selection comes last because SetText puts the caret back at 0. `from` becomes the anchor and
// `to` the caret, so equal values give a bare caret.
FieldModel Field(const std::string& text, std::size_t from, std::size_t to) {
    FieldModel field;
    field.SetArea(800, 80);
    field.SetText(U(text));
    field.Select(from, to);
    return field;
}
}  // namespace

TEST_CASE("keys run their commands on the model") {
    struct Case {
        const char* name;
        Key key;
        // In order: Control, Shift, Alt. {true, false, true} is Ctrl+Alt, and {} holds none.
        Modifiers modifiers;
        std::size_t from, to;    // selection before, in "12 345.67"
        const char* text;        // after
        // Compared with the anchor and the caret, so their order tells which end moves.
        std::size_t start, end;  // selection after
    };
    // Positions count from 0 in "12 345.67": the space is 2, the point 6, the end 9. Backspace at
    // 5 removes the '4' at 4 and leaves the caret there; Ctrl+Left from 9 stops at 7, where "67"
    // starts.
    const std::vector<Case> cases = {
        {"Backspace", Key::kBackspace, {}, 5, 5, "12 35.67", 4, 4},
        {"Shift+Backspace deletes too", Key::kBackspace, {false, true}, 5, 5, "12 35.67", 4, 4},
        {"Ctrl+H is Backspace", Key::kH, {true}, 5, 5, "12 35.67", 4, 4},
        {"Delete", Key::kDelete, {}, 0, 0, "2 345.67", 0, 0},
        {"Ctrl+Delete deletes the character after", Key::kDelete, {true}, 0, 0, "2 345.67", 0, 0},
        {"Ctrl+Left to the run before", Key::kLeft, {true}, 9, 9, "12 345.67", 7, 7},
        {"Ctrl+Shift+Right selects to the next run",
         Key::kRight,
         {true, true},
         0,
         0,
         "12 345.67",
         0,
         3},
        {"Ctrl+Home", Key::kHome, {true}, 6, 6, "12 345.67", 0, 0},
        {"Ctrl+A selects all", Key::kA, {true}, 2, 2, "12 345.67", 0, 9},
        {"Ctrl+Shift+A is no shortcut", Key::kA, {true, true}, 2, 2, "12 345.67", 2, 2},
        {"with Alt no key is the field's",
         Key::kHome,
         {true, false, true},
         6,
         6,
         "12 345.67",
         6,
         6},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        FieldModel field = Field("12 345.67", c.from, c.to);
        const KeyCommand command = CommandOf(c.key, c.modifiers);
        // A key without a model command runs nothing, and its row then expects text and selection
        // unchanged. Shift is also handed to Run, where it makes a motion extend the selection
        // instead of dropping it.
        if (IsModelCommand(command.command)) Run(field, command, c.modifiers.shift);
        CHECK(Ascii(field.text()) == c.text);
        CHECK(field.anchor() == c.start);
        CHECK(field.caret() == c.end);
    }
}

TEST_CASE("the clipboard's keys and the undo, as the system's edit control has them") {
    // Only looks the key up, without a field to run on; Alt is left out of the modifiers.
    const auto command = [](Key key, bool control, bool shift) {
        return CommandOf(key, {control, shift}).command;
    };
    CHECK(command(Key::kC, true, false) == Command::kCopy);
    CHECK(command(Key::kInsert, true, false) == Command::kCopy);
    CHECK(command(Key::kX, true, false) == Command::kCut);
    CHECK(command(Key::kDelete, false, true) == Command::kCut);
    // Control takes precedence over Shift here: Shift+Delete alone cuts, with Control added it
    // deletes forward.
    CHECK(command(Key::kDelete, true, true) == Command::kDeleteForward);
    CHECK(command(Key::kV, true, false) == Command::kPaste);
    CHECK(command(Key::kInsert, false, true) == Command::kPaste);
    CHECK(command(Key::kInsert, true, true) == Command::kNone);
    // Shift does not cancel Ctrl+Z, while it does cancel Ctrl+A in the table above.
    CHECK(command(Key::kZ, true, true) == Command::kUndo);
    CHECK(command(Key::kBackspace, true, false) == Command::kRubout);
    CHECK(command(Key::kC, false, false) == Command::kNone);  // a letter, typed
}

TEST_CASE("the context menu offers what the state allows") {
    struct Case {
        const char* name;
        const char* text;
        std::size_t from, to;
        bool undo;  // an edit made first
        bool clipboardText;
        // Compared by position with kContextMenu, so a change to the menu's items or their order
        // needs the same change in every row.
        std::vector<bool> enabled;  // undo, cut, copy, paste, delete, select all
    };
    const std::vector<Case> cases = {
        {"empty", "", 0, 0, false, false, {false, false, false, false, false, false}},
        {"a caret", "12345", 2, 2, false, true, {false, false, false, true, false, true}},
        {"an edit to undo", "12345", 2, 2, true, false, {true, false, false, false, false, true}},
        {"a selection", "12345", 1, 3, false, true, {false, true, true, true, true, true}},
        {"all selected", "12345", 0, 5, false, true, {false, true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        FieldModel field = Field(c.text, c.to, c.to);
        // Typing "6" and deleting it again leaves an undo but the same text: "12345" becomes
        // "126345" and then "12345", so the row's positions still hold.
        if (c.undo) {
            field.ReplaceSelection(U("6"), EditKind::Typing);
            field.Backspace();
        }
        // Set after the edits, since they move the caret and would drop a selection.
        field.Select(c.from, c.to);
        std::vector<bool> enabled;
        for (const MenuItem& item : kContextMenu) {
            enabled.push_back(MenuItemEnabled(item.command, field, c.clipboardText));
        }
        CHECK(enabled == c.enabled);
    }
    // Delete takes the selection only; without one it leaves the text.
    FieldModel field = Field("12345", 2, 2);
    // An empty result means no edit was made. With the caret at 2, deleting forward would have
    // taken the '3'.
    CHECK_FALSE(Run(field, {Command::kClear}).has_value());
    field.Select(1, 3);
    CHECK(Run(field, {Command::kClear}).has_value());
    // The selection from 1 up to but not including 3 is "23".
    CHECK(Ascii(field.text()) == "145");
}
