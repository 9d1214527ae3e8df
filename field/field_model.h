// The number field's text, caret, selection, undo and line layout (line_layout.h), without any
// window: the window class in ui/number_field.cpp is a thin shell that turns messages into these
// calls and paints what they leave.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "field/line_layout.h"

namespace quorvan::field {

// How many characters a new field takes: as many as the system's edit control takes by default.
inline constexpr std::size_t kDefaultLimit = 32767;

// One edit of the text: `removed` characters at `position` were replaced by `inserted` ones.
struct Change {
    std::size_t position = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
};

// How an edit joins the one before it in the undo record: a run of typed characters, or of
// deleted ones, undoes as one.
enum class EditKind { Typing, Deleting, Other };

enum class Motion {
    Left,
    Right,
    RunLeft,   // to the start of this or the previous run of digits
    RunRight,  // to the start of the next run of digits
    Up,
    Down,
    PageUp,
    PageDown,
    LineStart,
    LineEnd,
    TextStart,
    TextEnd,
};

// The field: text, selection (anchor and caret), one level of undo that an undo redoes, the
// line layout and the view's first line. Coordinates are pixels from the text's top left corner.
class FieldModel {
  public:
    FieldModel();

    // The font's widths and line height and the text area's size; lays out again when they
    // change the lines.
    void SetFont(std::function<int(char16_t)> measure, int lineHeight);
    void SetArea(int width, int height);

    const Text& text() const { return text_; }
    std::size_t size() const { return text_.size(); }
    std::size_t anchor() const { return anchor_; }
    std::size_t caret() const { return caret_; }
    std::size_t selectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    std::size_t selectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool HasSelection() const { return anchor_ != caret_; }
    bool SelectsAll() const { return selectionStart() == 0 && selectionEnd() == size(); }
    const LineLayout& layout() const { return layout_; }
    int lineHeight() const { return lineHeight_; }
    std::size_t limit() const { return limit_; }
    void SetLimit(std::size_t limit) { limit_ = limit; }

    // ---- Edits
    // The whole text: caret at the start, undo emptied, view at the top.
    void SetText(Text text);

    // The user's edits. Each returns the change, or nothing when the text stayed as it was.
    // The selection replaced by `insert`, cut to what the limit leaves room for (`cut` tells
    // whether anything was cut). An undoable edit becomes the undo record.
    std::optional<Change> ReplaceSelection(TextView insert, EditKind kind, bool undoable = true,
                                           bool* cut = nullptr);
    std::optional<Change> Backspace();      // the selection, or the character before the caret
    std::optional<Change> DeleteForward();  // the selection, or the character after the caret
    bool CanUndo() const { return undo_.valid; }
    // Puts back what the last edit replaced and selects it; the next undo redoes the edit.
    std::optional<Change> Undo();

    // ---- Caret and selection
    // Anchor and caret, each clamped to the text (the selection may run either way).
    void Select(std::size_t anchor, std::size_t caret);
    void SelectAll() { Select(0, size()); }
    void Move(Motion motion, bool extend);
    // A click at (x, y): the caret goes to the nearest position; `extend` keeps the anchor.
    void PointAt(int x, int y, bool extend);
    // A double click: the run of digits (or of other characters) under (x, y).
    void SelectRunAt(int x, int y);
    std::size_t PositionAt(int x, int y) const;

    // ---- View
    std::size_t firstLine() const { return firstLine_; }
    std::size_t visibleLines() const { return visibleLines_; }
    std::size_t LastFirstLine() const;
    void ScrollTo(std::ptrdiff_t line);
    void ScrollCaretIntoView();
    // The caret's line, with a caret at the end of a wrapped line kept on that line.
    std::size_t CaretLine() const;
    // Top left corner of the caret, from the first visible line's top.
    int CaretX() const;
    int CaretY() const;
    // Pixels from the line's start to `position` on it.
    int XOf(std::size_t line, std::size_t position) const;
    // The widths of the characters [from, to), for drawing them where the layout put them.
    void Widths(std::size_t from, std::size_t to, std::vector<int>& out) const;

  private:
    struct UndoRecord {
        bool valid = false;
        std::size_t position = 0;
        Text removed;              // what the edit took away
        std::size_t inserted = 0;  // how many characters it put there
        EditKind kind = EditKind::Other;
    };

    // The undo record after replacing [from, to) by `inserted` characters.
    UndoRecord NextRecord(std::size_t from, std::size_t to, std::size_t inserted, EditKind kind,
                          bool undoable) const;
    // Replaces [from, to) by `insert` and makes `record` the undo record; the caret follows the
    // inserted text.
    Change Edit(std::size_t from, std::size_t to, TextView insert, UndoRecord record);
    void Relayout();
    void PlaceCaret(std::size_t position, bool extend, bool afterWrap = false);
    std::size_t MoveTarget(Motion motion, bool& afterWrap);
    std::size_t LineAtY(int y) const;

    Text text_;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    bool afterWrap_ = false;  // a caret at a wrapped line's end shows at that end
    int goalX_ = -1;          // the column that Up and Down keep (-1: the caret's own)
    std::size_t limit_ = kDefaultLimit;
    UndoRecord undo_;

    mutable CharWidths widths_;
    LineLayout layout_;
    int lineHeight_ = 16;
    int width_ = 1;
    int height_ = 1;
    std::size_t visibleLines_ = 1;
    std::size_t firstLine_ = 0;
};

// Characters that belong to a run of digits: everything but spaces, points and control
// characters.
bool IsRunCharacter(char16_t c);

}  // namespace quorvan::field
