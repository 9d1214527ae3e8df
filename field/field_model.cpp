/*
 * Keeps a text, its line layout, the caret and selection, one undo record and the scroll position
 * consistent with each other. Typing, deleting and undoing work out a range and an undo record,
 * then go through Edit, which updates the layout, text, record, view and caret in that order.
 * Movement and pointer input go from a line and an x to a text position and then set the caret.
 * Two pieces of state outlive a move: goalX_, the column that vertical moves aim for (-1 for
 * none), and afterWrap_, which tells the end of a wrapped line from the start of the next.
 */
#include "field/field_model.h"

#include <algorithm>
#include <utility>

namespace quorvan::field {

namespace {
// Whether text[i - 1] and text[i] are one character to the caret, Backspace and Delete: a
// surrogate pair, or CR LF.
bool JoinedAt(TextSpan text, std::size_t i) {
    // Reads text[i - 1] and text[i], so `i` must be above 0 and below the size; both callers check
    // this after stepping.
    return (IsHighSurrogate(text[i - 1]) && IsLowSurrogate(text[i])) ||
           (text[i - 1] == u'\r' && text[i] == u'\n');
}
// The position one character before `position` (above 0), and one after it (below the end).
std::size_t CharacterBefore(TextSpan text, std::size_t position) {
    // In "1\r\n", position 3 steps to 2, which lies between CR and LF, so the result is 1 and the
    // pair goes as a whole.
    --position;
    return (position > 0 && JoinedAt(text, position)) ? position - 1 : position;
}
std::size_t CharacterAfter(TextSpan text, std::size_t position) {
    ++position;
    return (position < text.size() && JoinedAt(text, position)) ? position + 1 : position;
}
}  // namespace

// Digits, letters and other signs form runs; spaces, periods and control characters, line breaks
// among them, separate them.
bool IsRunCharacter(char16_t c) { return c != u' ' && c != u'.' && c >= 32 && c != 127; }

// ---- FieldModel ------------------------------------------------------------------------------

FieldModel::FieldModel() : widths_([](char16_t) { return 8; }) { Relayout(); }

void FieldModel::SetFont(std::function<int(char16_t)> measure, int lineHeight) {
    // The new widths and layout are built aside first, so an exception from `measure` leaves the
    // old font and layout in place together.
    CharWidths widths(std::move(measure));
    LineLayout layout = LineLayout::Built(text_, widths, width_);
    widths_ = std::move(widths);
    layout_ = std::move(layout);
    lineHeight_ = std::max(1, lineHeight);
    // The number of visible lines depends on the new line height, so it is worked out again here.
    SetArea(width_, height_);
}

void FieldModel::SetArea(int width, int height) {
    height_ = std::max(1, height);
    // Counts whole lines only, and at least one: a height of 50 with lines of 16 gives 3.
    visibleLines_ = static_cast<std::size_t>(std::max(1, height_ / lineHeight_));
    // Line breaks depend on the width alone, so a change of height skips the costly layout.
    if (std::max(1, width) != width_) {
        width_ = std::max(1, width);
        Relayout();
    }
    ScrollTo(static_cast<std::ptrdiff_t>(firstLine_));
}

void FieldModel::Relayout() {
    layout_ = LineLayout::Built(text_, widths_, width_);
    ScrollTo(static_cast<std::ptrdiff_t>(firstLine_));
}

void FieldModel::SetText(FieldText text) {
    // Laid out before any member changes, so a failure here keeps the old text with its matching
    // layout.
    LineLayout layout = LineLayout::Built(text, widths_, width_);
    text_ = std::move(text);
    layout_ = std::move(layout);
    anchor_ = caret_ = 0;
    afterWrap_ = false;
    goalX_ = -1;
    // The old record's positions refer to the text just replaced; undoing with it would edit the
    // wrong place.
    undo_ = UndoRecord{};
    firstLine_ = 0;
}

// Gives the undo record for replacing [from, to) by `inserted` units, either the current record
// extended or a new one. Call it before the text changes, as it copies the removed part from
// text_. Moving the caret does not close a record: only kind and position decide whether an edit
// joins it.
FieldModel::UndoRecord FieldModel::NextRecord(std::size_t from, std::size_t to,
                                              std::size_t inserted, EditKind kind,
                                              bool undoable) const {
    if (!undoable) return UndoRecord{};
    const TextSpan removed = text_.substr(from, to - from);
    UndoRecord next = undo_;
    if (next.valid && next.kind == kind) {
        // Typing joins when it continues right where the record ends: with position 5 and 2 units
        // inserted, a character typed at 7 makes it 3.
        if (kind == EditKind::Typing && from == to && from == next.position + next.inserted) {
            next.inserted += inserted;
            return next;
        }
        if (kind == EditKind::Deleting && inserted == 0 && next.inserted == 0) {
            if (to == next.position) {  // Backspace again
                // Backspace moves leftwards, so the newly removed text goes in front: after
                // deleting at 4, the next one removes [3, 4) and the record starts at 3.
                next.removed.Replace(0, 0, removed);
                next.position = from;
                return next;
            }
            if (from == next.position) {  // Delete again
                // Delete stays at one position while the text moves up to it, so what it removes
                // goes to the end.
                next.removed.Replace(next.removed.size(), 0, removed);
                return next;
            }
        }
    }
    return UndoRecord{true, from, FieldText(removed), inserted, kind};
}

Change FieldModel::Edit(std::size_t from, std::size_t to, TextSpan insert, UndoRecord record) {
    // Needs the text as it was before the edit, so it comes ahead of Replace; if it throws, text
    // and layout are still a matching pair.
    LineLayout layout = layout_.Updated({text_, from, to, insert}, widths_);
    text_.Replace(from, to - from, insert);
    layout_ = std::move(layout);
    undo_ = std::move(record);
    // An edit that took lines away at the end keeps the view on the last page.
    ScrollTo(static_cast<std::ptrdiff_t>(firstLine_));
    PlaceCaret(from + insert.size(), false);
    return Change{from, to - from, insert.size()};
}

std::optional<Change> FieldModel::ReplaceSelection(TextSpan insert, EditKind kind, bool undoable,
                                                   bool* cut) {
    const std::size_t from = selectionStart();
    const std::size_t to = selectionEnd();
    // The selection's own length counts as free, since it is about to go. With a limit of 10, 8
    // units and 3 selected, 5 are kept and 5 fit; inserting 7 puts in the first 5 and sets `cut`.
    const std::size_t kept = size() - (to - from);
    const std::size_t room = limit_ > kept ? limit_ - kept : 0;
    if (cut) *cut = insert.size() > room;
    if (insert.size() > room) insert = insert.substr(0, room);
    // Nothing to insert and nothing selected is no edit, so the undo record survives. An empty
    // insert over a selection still deletes it.
    if (insert.empty() && from == to) return std::nullopt;
    // An edit over a selection starts a new record; typing after it joins that one.
    UndoRecord record;
    if (!undoable) {
        record = UndoRecord{};
    } else if (from != to) {
        record = UndoRecord{true, from, FieldText(text_.substr(from, to - from)), insert.size(),
                            kind == EditKind::Typing ? EditKind::Typing : EditKind::Other};
    } else {
        record = NextRecord(from, to, insert.size(), kind, true);
    }
    return Edit(from, to, insert, std::move(record));
}

std::optional<Change> FieldModel::Backspace() {
    if (HasSelection()) {
        const std::size_t from = selectionStart(), to = selectionEnd();
        // Kind Other never joins another edit, so a deleted selection comes back in an undo of its
        // own.
        return Edit(from, to, {}, NextRecord(from, to, 0, EditKind::Other, true));
    }
    if (caret_ == 0) return std::nullopt;
    const std::size_t from = CharacterBefore(text_, caret_);
    return Edit(from, caret_, {}, NextRecord(from, caret_, 0, EditKind::Deleting, true));
}

std::optional<Change> FieldModel::DeleteForward() {
    if (HasSelection()) {
        const std::size_t from = selectionStart(), to = selectionEnd();
        return Edit(from, to, {}, NextRecord(from, to, 0, EditKind::Other, true));
    }
    if (caret_ >= size()) return std::nullopt;
    const std::size_t to = CharacterAfter(text_, caret_);
    const std::size_t from = caret_;
    return Edit(from, to, {}, NextRecord(from, to, 0, EditKind::Deleting, true));
}

// Swaps the record's inserted range for its removed text and leaves the reverse as the new record,
// which is how a second Undo redoes. If 3 units at 4 were replaced by 1, this puts the 3 back over
// [4, 5) and records 1 removed, 3 inserted.
std::optional<Change> FieldModel::Undo() {
    if (!undo_.valid) return std::nullopt;
    const std::size_t from = undo_.position;
    const std::size_t to = from + undo_.inserted;
    // A copy, because Edit overwrites undo_ while the restored text is still needed for the
    // selection below.
    const FieldText restore = undo_.removed;
    UndoRecord redo{true, from, FieldText(text_.substr(from, to - from)), restore.size(),
                    EditKind::Other};
    const Change change = Edit(from, to, restore, std::move(redo));
    Select(from, from + restore.size());
    return change;
}

// ---- Caret and selection ---------------------------------------------------------------------

void FieldModel::Select(std::size_t anchor, std::size_t caret) {
    // Clamps both ends to the text and leaves the view where it is.
    anchor_ = std::min(anchor, size());
    caret_ = std::min(caret, size());
    afterWrap_ = false;
    goalX_ = -1;
}

void FieldModel::PlaceCaret(std::size_t position, bool extend, bool afterWrap) {
    caret_ = std::min(position, size());
    if (!extend) anchor_ = caret_;
    // Has to be set before scrolling, since CaretLine reads it to choose between two lines.
    afterWrap_ = afterWrap;
    ScrollCaretIntoView();
}

std::size_t FieldModel::CaretLine() const {
    const std::size_t line = layout_.LineOf(caret_);
    if (afterWrap_ && line > 0 && layout_.Start(line) == caret_ && layout_.Wraps(line - 1, text_)) {
        return line - 1;
    }
    return line;
}

int FieldModel::XOf(std::size_t line, std::size_t position) const {
    return layout_.XOf(text_, widths_, line, position);
}

int FieldModel::CaretX() const { return XOf(CaretLine(), caret_); }

int FieldModel::CaretY() const {
    // Subtracts as signed numbers: a caret above the view gives a negative y instead of a huge
    // one.
    return (static_cast<int>(CaretLine()) - static_cast<int>(firstLine_)) * lineHeight_;
}

void FieldModel::Widths(std::size_t from, std::size_t to, std::vector<int>& out) const {
    out.clear();
    for (std::size_t i = from; i < to; ++i) out.push_back(widths_.Of(text_[i]));
}

std::size_t FieldModel::MoveTarget(Motion motion, bool& afterWrap) {
    afterWrap = false;
    const std::size_t line = CaretLine();
    const auto verticalTo = [&](std::ptrdiff_t target) {
        const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(layout_.LineCount()) - 1;
        target = std::clamp<std::ptrdiff_t>(target, 0, last);
        // Taken from the first vertical move and kept for the following ones, so crossing a short
        // line does not lose the column.
        if (goalX_ < 0) goalX_ = CaretX();
        const auto to = static_cast<std::size_t>(target);
        const std::size_t position = layout_.PositionAt(text_, widths_, to, goalX_);
        // Without the flag, a caret at the end of a wrapped line would count as on the next line,
        // and Up could land on the line it came from.
        afterWrap = position == layout_.End(to) && layout_.Wraps(to, text_);
        return position;
    };
    switch (motion) {
        case Motion::Left:
            return caret_ == 0 ? 0 : CharacterBefore(text_, caret_);
        case Motion::Right:
            return caret_ >= size() ? size() : CharacterAfter(text_, caret_);
        case Motion::RunLeft: {
            // Skips separators, then the run before them: in "12 345" the caret goes from 6 to 3,
            // then to 0.
            std::size_t p = caret_;
            while (p > 0 && !IsRunCharacter(text_[p - 1])) --p;
            while (p > 0 && IsRunCharacter(text_[p - 1])) --p;
            return p;
        }
        case Motion::RunRight: {
            // The reverse order of RunLeft, so it stops at the start of the next run: in "12 345"
            // from 0 to 3.
            std::size_t p = caret_;
            while (p < size() && IsRunCharacter(text_[p])) ++p;
            while (p < size() && !IsRunCharacter(text_[p])) ++p;
            return p;
        }
        case Motion::Up:
            return verticalTo(static_cast<std::ptrdiff_t>(line) - 1);
        case Motion::Down:
            return verticalTo(static_cast<std::ptrdiff_t>(line) + 1);
        case Motion::PageUp:
            // View and caret move by the same number of lines, so away from the text's ends the
            // caret keeps its row on the screen.
            ScrollTo(static_cast<std::ptrdiff_t>(firstLine_) -
                     static_cast<std::ptrdiff_t>(visibleLines_));
            return verticalTo(static_cast<std::ptrdiff_t>(line) -
                              static_cast<std::ptrdiff_t>(visibleLines_));
        case Motion::PageDown:
            ScrollTo(static_cast<std::ptrdiff_t>(firstLine_ + visibleLines_));
            return verticalTo(static_cast<std::ptrdiff_t>(line + visibleLines_));
        case Motion::LineStart:
            return layout_.Start(line);
        case Motion::LineEnd:
            afterWrap = layout_.Wraps(line, text_);
            return layout_.Limit(line, text_);
        case Motion::TextStart:
            return 0;
        case Motion::TextEnd:
            return size();
    }
    return caret_;
}

void FieldModel::Move(Motion motion, bool extend) {
    const bool vertical = motion == Motion::Up || motion == Motion::Down ||
                          motion == Motion::PageUp || motion == Motion::PageDown;
    // A sideways move or a jump picks a new column, so the remembered one is dropped.
    if (!vertical) goalX_ = -1;
    // Without Shift, Left and Right first collapse a selection to its near end.
    if (!extend && HasSelection() && (motion == Motion::Left || motion == Motion::Right)) {
        PlaceCaret(motion == Motion::Left ? selectionStart() : selectionEnd(), false);
        return;
    }
    const int goal = goalX_;
    bool afterWrap = false;
    const std::size_t target = MoveTarget(motion, afterWrap);
    PlaceCaret(target, extend, afterWrap);
    if (vertical && goalX_ < 0) goalX_ = goal;
}

std::size_t FieldModel::LineAtY(int y) const {
    // Above the view the division rounds away from zero: with lines of 16, y = -1 gives one line
    // up and y = -17 two. Plain division would give 0 for -1, and a drag just above the text would
    // never scroll.
    std::ptrdiff_t line = static_cast<std::ptrdiff_t>(firstLine_) +
                          (y >= 0 ? y / lineHeight_ : -((-y + lineHeight_ - 1) / lineHeight_));
    line =
        std::clamp<std::ptrdiff_t>(line, 0, static_cast<std::ptrdiff_t>(layout_.LineCount()) - 1);
    return static_cast<std::size_t>(line);
}

std::size_t FieldModel::PositionAt(int x, int y) const {
    return layout_.PositionAt(text_, widths_, LineAtY(y), x);
}

void FieldModel::PointAt(int x, int y, bool extend) {
    const std::size_t line = LineAtY(y);
    const std::size_t position = layout_.PositionAt(text_, widths_, line, x);
    goalX_ = -1;
    PlaceCaret(position, extend, position == layout_.End(line) && layout_.Wraps(line, text_));
}

void FieldModel::SelectRunAt(int x, int y) {
    if (text_.empty()) return;
    const std::size_t line = LineAtY(y);
    const std::size_t position = layout_.PositionAt(text_, widths_, line, x);
    // The character under the pointer: the one after the position, or before it at a line's end.
    std::size_t at = position;
    if (at >= layout_.Limit(line, text_) && at > layout_.Start(line)) --at;
    // The pointer is on an empty last line, with no character to take.
    if (at >= size()) return;
    // A line break (LF, or CR LF) is a run of its own, and ends the run before it.
    const auto breaksLine = [&](std::size_t i) {
        return text_[i] == u'\n' || (text_[i] == u'\r' && i + 1 < size() && text_[i + 1] == u'\n');
    };
    // Separators group as well: in "12  34" a hit on either space selects both.
    const bool run = IsRunCharacter(text_[at]);
    std::size_t from = at, to = CharacterAfter(text_, at);
    if (!breaksLine(at)) {
        // Testing for LF is enough backwards, since CR LF is met at its LF first.
        while (from > 0 && IsRunCharacter(text_[from - 1]) == run && text_[from - 1] != u'\n') {
            --from;
        }
        while (to < size() && IsRunCharacter(text_[to]) == run && !breaksLine(to)) ++to;
    }
    anchor_ = from;
    caret_ = to;
    goalX_ = -1;
    const std::size_t lastLine = layout_.LineOf(to - 1);
    // A run that ends at a wrap keeps the caret on its own last line; after a selected line break,
    // the caret belongs to the next line.
    afterWrap_ = layout_.LineOf(to) != lastLine && layout_.Wraps(lastLine, text_);
    ScrollCaretIntoView();
}

// ---- View ------------------------------------------------------------------------------------

std::size_t FieldModel::LastFirstLine() const {
    const std::size_t lines = layout_.LineCount();
    // The last page stays full: 30 lines with 10 visible allow a first line of at most 20.
    return lines > visibleLines_ ? lines - visibleLines_ : 0;
}

void FieldModel::ScrollTo(std::ptrdiff_t line) {
    firstLine_ = static_cast<std::size_t>(
        std::clamp<std::ptrdiff_t>(line, 0, static_cast<std::ptrdiff_t>(LastFirstLine())));
}

void FieldModel::ScrollCaretIntoView() {
    const std::size_t line = CaretLine();
    if (line < firstLine_) {
        firstLine_ = line;
    } else if (line >= firstLine_ + visibleLines_) {
        firstLine_ = line + 1 - visibleLines_;
    }
}

}  // namespace quorvan::field
