// What the number field does for a key and what its context menu offers, once for the window and
// the page: the key table (a key and its modifiers give a command), the context menu's items and
// when each is enabled, and the commands that the model runs by itself. A front end maps its
// platform's key events to Key, runs the command (the model's through Run, the clipboard, the menu
// and the dialog's its own way) and shows what changed.
#pragma once

#include <optional>

#include "field/field_model.h"

namespace quorvan::field {

// The keys that the table knows. The letters are the Ctrl shortcuts' keys, by their place on the
// keyboard.
enum class Key {
    kLeft,
    kRight,
    kUp,
    kDown,
    kPageUp,
    kPageDown,
    kHome,
    kEnd,
    kBackspace,
    kDelete,
    kInsert,
    kEnter,
    kEscape,
    kApplications,  // the context menu key
    kF10,
    kA,
    kC,
    kH,
    kV,
    kX,
    kY,
    kZ,
};
inline constexpr int kKeyCount = static_cast<int>(Key::kZ) + 1;

struct Modifiers {
    bool control = false;
    bool shift = false;
    bool alt = false;  // with Alt a key is the menus', never the field's
};

enum class Command {
    kNone,           // not the field's key: it goes on, and types its character if it makes one
    kMove,           // the caret moves; with Shift it takes the selection along
    kBackspace,      // the selection, or the character before the caret, deleted
    kDeleteForward,  // the selection, or the character after the caret, deleted
    kClear,          // the selection deleted (nothing without one)
    kUndo,           // the last edit undone; an undo after an undo redoes it
    kSelectAll,
    kCut,
    kCopy,
    kPaste,
    kContextMenu,
    kRubout,         // Ctrl+Backspace types the character 127, which the keystroke rule refuses
    kDefaultButton,  // Enter: a number has one line; the dialog's default button takes it
    kCancel,         // Esc: the dialog's Clear command
    kNothing,        // the field's key, which does nothing: Ctrl+Y (no redo but the undo's own)
};

struct KeyCommand {
    Command command = Command::kNone;
    Motion motion = Motion::Left;  // for kMove
};

// The key table.
KeyCommand CommandOf(Key key, Modifiers modifiers);

// The commands that the model runs by itself: kMove (Shift extends), kBackspace, kDeleteForward,
// kClear, kUndo and kSelectAll.
bool IsModelCommand(Command command);
// Runs one of them: the edit it made, if any.
std::optional<Change> Run(FieldModel& model, const KeyCommand& command, bool extend = false);

// While a drag holds the pointer outside the text, the selection follows it this often.
inline constexpr int kDragPeriodMs = 50;

// ---- The context menu

struct MenuItem {
    Command command;
    const char* text;      // the name of its text (texts::Named)
    bool separatorBefore;  // a line above it
};
inline constexpr MenuItem kContextMenu[] = {
    {Command::kUndo, "menuUndo", false},    {Command::kCut, "menuCut", true},
    {Command::kCopy, "menuCopy", false},    {Command::kPaste, "menuPaste", false},
    {Command::kClear, "menuDelete", false}, {Command::kSelectAll, "menuSelectAll", true},
};

// Whether a menu item's command has something to work on. `clipboardHasText`: the clipboard holds
// a text, or the front end cannot tell before it reads it.
bool MenuItemEnabled(Command command, const FieldModel& model, bool clipboardHasText);

}  // namespace quorvan::field
