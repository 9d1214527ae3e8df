/*
 * Turns a key and its modifiers into a command by a first-match search of a constant table, then
 * runs on a FieldModel those commands that need nothing but the model. CommandOf only decides; the
 * caller passes its result to Run when IsModelCommand accepts it, and handles the clipboard, menu
 * and dialog commands itself. MenuItemEnabled answers from the model's present state, so it has to
 * be asked again after the text or selection changes. Nothing here keeps state between calls.
 */
#include "field/field_commands.h"

namespace quorvan::field {

namespace {

// Whether a row asks for a modifier held, not held, or either.
enum class Held { kNo, kYes, kAny };

// One rule of the key table. Order matters where rows overlap: Shift+Delete fits both Delete rows
// and must meet the kCut row first, while Ctrl+Shift+Delete fails that row's kNo and falls to
// kDeleteForward.
struct Row {
    Key key;
    Held control;
    Held shift;
    Command command;
    Motion motion = Motion::Left;
};

// The key table, as the system's multi-line edit control has it: the first row that matches a key
// and its modifiers gives its command. A key that no row matches is not the field's.
constexpr Row kKeyTable[] = {
    {Key::kLeft, Held::kNo, Held::kAny, Command::kMove, Motion::Left},
    {Key::kLeft, Held::kYes, Held::kAny, Command::kMove, Motion::RunLeft},
    {Key::kRight, Held::kNo, Held::kAny, Command::kMove, Motion::Right},
    {Key::kRight, Held::kYes, Held::kAny, Command::kMove, Motion::RunRight},
    {Key::kUp, Held::kAny, Held::kAny, Command::kMove, Motion::Up},
    {Key::kDown, Held::kAny, Held::kAny, Command::kMove, Motion::Down},
    {Key::kPageUp, Held::kAny, Held::kAny, Command::kMove, Motion::PageUp},
    {Key::kPageDown, Held::kAny, Held::kAny, Command::kMove, Motion::PageDown},
    {Key::kHome, Held::kNo, Held::kAny, Command::kMove, Motion::LineStart},
    {Key::kHome, Held::kYes, Held::kAny, Command::kMove, Motion::TextStart},
    {Key::kEnd, Held::kNo, Held::kAny, Command::kMove, Motion::LineEnd},
    {Key::kEnd, Held::kYes, Held::kAny, Command::kMove, Motion::TextEnd},
    {Key::kBackspace, Held::kNo, Held::kAny, Command::kBackspace},
    {Key::kBackspace, Held::kYes, Held::kAny, Command::kRubout},
    {Key::kH, Held::kYes, Held::kAny, Command::kBackspace},  // its character is Backspace's
    {Key::kDelete, Held::kNo, Held::kYes, Command::kCut},
    {Key::kDelete, Held::kAny, Held::kAny, Command::kDeleteForward},
    {Key::kInsert, Held::kYes, Held::kNo, Command::kCopy},
    {Key::kInsert, Held::kNo, Held::kYes, Command::kPaste},
    {Key::kA, Held::kYes, Held::kNo, Command::kSelectAll},
    {Key::kC, Held::kYes, Held::kAny, Command::kCopy},
    {Key::kX, Held::kYes, Held::kAny, Command::kCut},
    {Key::kV, Held::kYes, Held::kAny, Command::kPaste},
    {Key::kZ, Held::kYes, Held::kAny, Command::kUndo},  // Ctrl+Shift+Z too: the one undo
    {Key::kY, Held::kYes, Held::kAny, Command::kNothing},
    {Key::kEnter, Held::kAny, Held::kAny, Command::kDefaultButton},
    {Key::kEscape, Held::kAny, Held::kAny, Command::kCancel},
    {Key::kApplications, Held::kAny, Held::kAny, Command::kContextMenu},
    {Key::kF10, Held::kNo, Held::kYes, Command::kContextMenu},
};

// For kYes and kNo the required state must equal the real one: kNo with the key up compares false
// == false and matches.
bool Matches(Held held, bool down) { return held == Held::kAny || (held == Held::kYes) == down; }

}  // namespace

KeyCommand CommandOf(Key key, Modifiers modifiers) {
    if (modifiers.alt) return {};
    for (const Row& row : kKeyTable) {
        if (row.key == key && Matches(row.control, modifiers.control) &&
            Matches(row.shift, modifiers.shift)) {
            return {row.command, row.motion};
        }
    }
    // Reached also by a known key with the wrong modifiers: Ctrl+Shift+Insert fits neither Insert
    // row, so it yields kNone.
    return {};
}

// Must list the same commands as the cases of Run; one missing there would be accepted here and
// then silently do nothing.
bool IsModelCommand(Command command) {
    switch (command) {
        case Command::kMove:
        case Command::kBackspace:
        case Command::kDeleteForward:
        case Command::kClear:
        case Command::kUndo:
        case Command::kSelectAll:
            return true;
        default:
            return false;
    }
}

// Only kMove uses `extend`. An empty result means that the text did not change, though the caret
// or the selection may have.
std::optional<Change> Run(FieldModel& model, const KeyCommand& command, bool extend) {
    switch (command.command) {
        case Command::kMove:
            model.Move(command.motion, extend);
            return std::nullopt;
        case Command::kBackspace:
            return model.Backspace();
        case Command::kDeleteForward:
            return model.DeleteForward();
        case Command::kClear:
            // DeleteForward without a selection would delete the character after the caret, so
            // kClear has to stop here first.
            if (!model.HasSelection()) return std::nullopt;
            return model.DeleteForward();
        case Command::kUndo:
            return model.Undo();
        case Command::kSelectAll:
            model.SelectAll();
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

bool MenuItemEnabled(Command command, const FieldModel& model, bool clipboardHasText) {
    switch (command) {
        case Command::kUndo:
            return model.CanUndo();
        case Command::kCut:
        case Command::kCopy:
        case Command::kClear:
            return model.HasSelection();
        case Command::kPaste:
            return clipboardHasText;
        case Command::kSelectAll:
            // Disabled when it would change nothing: the text is empty or already wholly selected.
            return model.size() > 0 && !model.SelectsAll();
        default:
            return false;
    }
}

}  // namespace quorvan::field
