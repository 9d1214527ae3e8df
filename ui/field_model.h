// The number field's text, caret, selection, undo and line layout, without any window: the
// window class in number_field.cpp is a thin shell that turns messages into these calls and
// paints what they leave.
//
// Cost. A number has no words, so the text wraps between any two characters: a line ends before
// the first character that would cross the field's width. Line starts come from per-character
// widths (asked of the font once per character value and kept), in one pass over the text. An
// edit re-lays from the line it touched and stops as soon as a new line start falls on an old
// one shifted by the edit's length; from there on the old starts hold, shifted. A paint asks only
// for the lines it shows. Nothing walks the whole text except setting it, and the edits whose
// line breaks really move to its end.
//
// A number's characters are often all of one width (digits in a font with tabular figures; every
// character on the page). Then every line but the last holds the same count of them, and the line
// starts follow from the text's length alone: the layout knows when this holds, and an edit whose
// inserted characters keep it costs no walk over the text at all.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvan::field {

using Text = std::u16string;
using TextView = std::u16string_view;

// How many characters a new field takes: as many as the system's edit control takes by default.
inline constexpr std::size_t kDefaultLimit = 32767;

// Pixel widths of the characters of one font. Control characters have no width (they are not
// drawn); every other character is measured once.
class CharWidths {
  public:
    explicit CharWidths(std::function<int(char16_t)> measure = nullptr);
    int Of(char16_t c);

  private:
    std::function<int(char16_t)> measure_;
    std::array<int, 128> ascii_;
    std::unordered_map<char16_t, int> other_;
};

// Where the lines of a text start when it wraps at a width in pixels. A line feed ends its line
// (it never survives in a number, but a text set from outside may hold one for a moment).
class LineLayout {
  public:
    // The text as it will read after an edit, before the edit is made: the layout of an edit is
    // worked out first, so that running out of memory leaves text and layout as they were.
    struct Spliced {
        TextView text;
        std::size_t from, to;  // [from, to) of `text` is replaced
        TextView insert;

        std::size_t size() const { return text.size() - (to - from) + insert.size(); }
        char16_t operator[](std::size_t i) const {
            if (i < from) return text[i];
            if (i < from + insert.size()) return insert[i - from];
            return text[i - insert.size() + (to - from)];
        }
    };

    static LineLayout Built(TextView text, CharWidths& widths, int width);
    // This layout after the edit `spliced`: re-laid from the line the edit touched, until the line
    // starts fall back into step with the old ones.
    LineLayout Updated(const Spliced& spliced, CharWidths& widths) const;

    std::size_t LineCount() const { return starts_.size(); }
    std::size_t Start(std::size_t line) const { return starts_[line]; }
    // One past the line's last character: the next line's start, or the text's end.
    std::size_t End(std::size_t line) const;
    // The last position the caret can take on the line: before a line feed that ends it.
    std::size_t Limit(std::size_t line, TextView text) const;
    // The line that position starts or lies in.
    std::size_t LineOf(std::size_t position) const;
    // Whether the line ends by wrapping (not by a line feed or the end of the text).
    bool Wraps(std::size_t line, TextView text) const;

    // Pixels from the line's start to `position` on it.
    int XOf(TextView text, CharWidths& widths, std::size_t line, std::size_t position) const;
    // The caret position on the line nearest to `x` pixels from its start.
    std::size_t PositionAt(TextView text, CharWidths& widths, std::size_t line, int x) const;

  private:
    template <class Chars>
    std::size_t NextStart(const Chars& text, CharWidths& widths, std::size_t start) const;
    // The starts of a text whose characters are all `uniform_` wide.
    void StartsOfUniform();

    std::vector<std::size_t> starts_{0};
    std::size_t size_ = 0;
    int width_ = 1;
    // The width of every character of the text (above 0), kUnknownWidth while the text is empty,
    // or 0 when its characters differ (or may: an edit may also have made them alike again).
    static constexpr int kUnknownWidth = -1;
    int uniform_ = kUnknownWidth;
};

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
