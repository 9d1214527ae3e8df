// Fuzz target: bytes as what a user does in the number field (typed characters, keys through the
// key table, pastes, Backspace, Delete, undo, selections, caret motions, clicks, scrolling) and
// what its window does to it (a new text, area, font or limit), on the field model. After every
// step:
//  - the text is the edits applied, by a reference model of plain strings that keeps whole
//    texts for its undo; each edit's change, caret, selection and undo record are the model's;
//  - the layout is the one built afresh from the text, and the one the wrapping rule gives,
//    character by character;
//  - an undo of the undo redoes: the text goes back to what it was before the first undo;
//  - the caret stays in the text and off the middle of a surrogate pair or CR LF after a motion,
//    in view after an edit or a motion, and the view stays within the lines;
//  - the context menu's items are enabled exactly when they have something to work on.
// A broken one is printed and aborts.
//
// The first five bytes give the font and its line height, the area and the limit. Then each step
// is one byte, whose low four bits choose the step and whose high four bits modify it, and its
// arguments. A text is a length byte below 0x80 and that many characters, or, from 0x80 up, a
// pattern of 1 to 8 characters repeated to ((length & 0x7F) + 1) * 8 of them. A character byte
// below 0xC0 is a digit or letter, from 0xC0 one of the other characters a field may hold for a
// moment. Missing bytes read as 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/digits.h"
#include "field/field_commands.h"
#include "field/field_model.h"
#include "tests/fuzz/fuzz_bytes.h"

using namespace quorvan::field;
using Bytes = quorvan::test::FuzzBytes;

namespace {

// Widths of five fonts: one width for everything (the model's own default); tabular digits with
// a narrow '1'; printable ASCII of one width and the rest twice as wide (the page's); some
// characters of no width at all; a width for every character.
constexpr int kFonts = 5;
int Measure(int font, char16_t c) {
    switch (font) {
        case 0:
            return 8;
        case 1:
            if (c == u'1') return 4;
            if (c >= u'0' && c <= u'9') return 10;
            return c == u' ' || c == u'.' ? 5 : 12;
        case 2:
            return c < 128 ? 10 : 20;
        case 3:
            if ((c >= 0x300 && c < 0x370) || c == 0x200B) return 0;
            return c < 128 ? 7 + c % 3 : 14;
        default:
            return 1 + c % 23;
    }
}

char16_t Character(Bytes& in) {
    static constexpr char16_t kOthers[] = {u' ',   u'.',   u'\n',  u'\r',  u'\t',  0x7F,
                                           0xD83D, 0xDE00, 0xD800, 0xDFFF, 0x4E2D, 0x0301,
                                           0x200B, 0xFF10, 0x00E9, 0x0000};
    const std::uint8_t b = in.Next();
    if (b < 0xC0) return static_cast<char16_t>(quorvan::DigitChar(b % 62));
    return kOthers[b % 16];
}

Text ReadText(Bytes& in) {
    const std::uint8_t length = in.Next();
    Text text;
    if (length < 0x80) {
        for (int i = 0; i < length; ++i) text += Character(in);
        return text;
    }
    Text pattern;
    for (int i = in.Next() % 8; i >= 0; --i) pattern += Character(in);
    const std::size_t total = (static_cast<std::size_t>(length & 0x7F) + 1) * 8;
    while (text.size() < total) text += pattern;
    text.resize(total);
    return text;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Whether the caret at `p` would split one character: a surrogate pair or CR LF.
// The field's text as UTF-16, whichever form the field keeps it in.
Text Wide(const FieldText& text) { return text.span().Wide(); }

bool Splits(const Text& text, std::size_t p) {
    return p > 0 && p < text.size() &&
           ((IsHigh(text[p - 1]) && IsLow(text[p])) || (text[p - 1] == u'\r' && text[p] == u'\n'));
}

// The wrapping rule, one character after the other: a line ends before the first character that
// would cross the width, except its own first; a surrogate pair moves on whole; a line feed ends
// its line, and one at the end leaves an empty line after it.
std::vector<std::size_t> WrappedStarts(const Text& text, int font, int width) {
    std::vector<std::size_t> starts{0};
    std::size_t start = 0;
    int x = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            start = i + 1;
            starts.push_back(start);
            x = 0;
            continue;
        }
        const int w = c < 32 ? 0 : Measure(font, c);
        if (i > start && x + w > width) {
            if (IsLow(c) && IsHigh(text[i - 1])) {
                if (i - 1 > start) {
                    start = i - 1;
                    starts.push_back(start);
                    x = Measure(font, text[i - 1]);
                }
            } else {
                start = i;
                starts.push_back(start);
                x = 0;
            }
        }
        x += w;
    }
    return starts;
}

std::vector<std::size_t> Starts(const LineLayout& layout) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < layout.LineCount(); ++i) starts.push_back(layout.Start(i));
    return starts;
}

// The field as plain strings: the text, the selection, the limit, and an undo that keeps the
// whole text it gives back. Its record joins edits as the field's does (a run of typed
// characters, or of deleted ones); what the undo gives back is the text before the run.
struct Reference {
    Text text;
    std::size_t anchor = 0;
    std::size_t caret = 0;
    std::size_t limit = kDefaultLimit;
    bool canUndo = false;
    Text undoText;  // the text an undo gives back
    std::size_t recordAt = 0;
    std::size_t recordInserted = 0;
    EditKind recordKind = EditKind::Other;

    std::size_t from() const { return std::min(anchor, caret); }
    std::size_t to() const { return std::max(anchor, caret); }

    void SetText(const Text& t) {
        text = t;
        anchor = caret = 0;
        canUndo = false;
    }

    // Replaces [from, to) by `insert`; `joinable`: the edit may join the undo record.
    Change Edit(std::size_t f, std::size_t t, const Text& insert, EditKind kind, bool undoable,
                bool joinable) {
        const Text before = text;
        text.replace(f, t - f, insert);
        anchor = caret = f + insert.size();
        if (!undoable) {
            canUndo = false;
        } else if (joinable && canUndo && kind == recordKind && kind == EditKind::Typing &&
                   f == t && f == recordAt + recordInserted) {
            recordInserted += insert.size();
        } else if (joinable && canUndo && kind == recordKind && kind == EditKind::Deleting &&
                   insert.empty() && recordInserted == 0 && (t == recordAt || f == recordAt)) {
            recordAt = f;
        } else {
            canUndo = true;
            undoText = before;
            recordAt = f;
            recordInserted = insert.size();
            recordKind = kind;
        }
        return Change{f, t - f, insert.size()};
    }

    std::optional<Change> Replace(Text insert, EditKind kind, bool undoable, bool& cut) {
        const std::size_t kept = text.size() - (to() - from());
        const std::size_t room = limit > kept ? limit - kept : 0;
        cut = insert.size() > room;
        if (cut) insert.resize(room);
        if (insert.empty() && from() == to()) return std::nullopt;
        const bool overSelection = from() != to();
        const EditKind recorded =
            overSelection && kind != EditKind::Typing ? EditKind::Other : kind;
        return Edit(from(), to(), insert, recorded, undoable, !overSelection);
    }

    std::optional<Change> Backspace() {
        if (from() != to()) return Edit(from(), to(), {}, EditKind::Other, true, false);
        if (caret == 0) return std::nullopt;
        const std::size_t f = Splits(text, caret - 1) ? caret - 2 : caret - 1;
        return Edit(f, caret, {}, EditKind::Deleting, true, true);
    }

    std::optional<Change> Delete() {
        if (from() != to()) return Edit(from(), to(), {}, EditKind::Other, true, false);
        if (caret >= text.size()) return std::nullopt;
        const std::size_t t = Splits(text, caret + 1) ? caret + 2 : caret + 1;
        return Edit(caret, t, {}, EditKind::Deleting, true, true);
    }

    std::optional<Change> Undo() {
        if (!canUndo) return std::nullopt;
        const std::size_t restored = undoText.size() - (text.size() - recordInserted);
        const Change change{recordAt, recordInserted, restored};
        text.swap(undoText);
        recordInserted = restored;
        recordKind = EditKind::Other;
        anchor = recordAt;
        caret = recordAt + restored;
        return change;
    }
};

std::string Describe(const std::optional<Change>& change) {
    if (!change) return "none";
    return std::to_string(change->position) + " -" + std::to_string(change->removed) + " +" +
           std::to_string(change->inserted);
}

class Player {
  public:
    explicit Player(Bytes& in) : in_(in) {
        font_ = in.Next() % kFonts;
        lineHeight_ = 1 + in.Next() % 32;
        field_.SetFont([font = font_](char16_t c) { return Measure(font, c); }, lineHeight_);
        width_ = 1 + in.Next() * 2;
        height_ = in.Next();
        field_.SetArea(width_, height_);
        ref_.limit = std::size_t{64} << (in.Next() % 7);
        field_.SetLimit(ref_.limit);
    }

    void Play() {
        for (step_ = 0; !in_.empty(); ++step_) Step();
    }

  private:
    void Fail(const std::string& what) {
        std::fprintf(stderr, "step %d (0x%02X): %s\n", step_, op_, what.c_str());
        std::fprintf(stderr,
                     "font %d, width %d, selection %zu-%zu, first line %zu, text of %zu:", font_,
                     width_, field_.anchor(), field_.caret(), field_.firstLine(), field_.size());
        for (std::size_t i = 0; i < field_.size() && i < 400; ++i) {
            const char16_t c = field_.text()[i];
            if (c > 32 && c < 127) {
                std::fprintf(stderr, "%c", static_cast<char>(c));
            } else {
                std::fprintf(stderr, "<%X>", static_cast<unsigned>(c));
            }
        }
        std::fprintf(stderr, "\nline starts:");
        for (const std::size_t start : Starts(field_.layout())) std::fprintf(stderr, " %zu", start);
        std::fprintf(stderr, "\n");
        std::abort();
    }
    void Expect(bool holds, const std::string& what) {
        if (!holds) Fail(what);
    }
    void ExpectChange(const std::optional<Change>& got, const std::optional<Change>& expected) {
        const bool same =
            got.has_value() == expected.has_value() &&
            (!got || (got->position == expected->position && got->removed == expected->removed &&
                      got->inserted == expected->inserted));
        Expect(same, "the change is " + Describe(got) + ", not " + Describe(expected));
    }
    std::size_t Position(std::uint8_t b) const { return b * (field_.size() + 2) / 256; }

    void Step() {
        const std::uint8_t op = op_ = in_.Next();
        const std::uint8_t modifiers = op >> 4;
        const std::size_t anchorBefore = field_.anchor();
        const std::size_t caretBefore = field_.caret();
        bool moved = false;   // a motion or a click placed the caret
        bool placed = false;  // ... or an edit: the caret is in view
        switch (op & 0x0F) {
            case 2: {  // a key, through the key table: the modifiers are the high bits
                const Key key = static_cast<Key>(in_.Next() % kKeyCount);
                const Modifiers held{(modifiers & 1) != 0, (modifiers & 2) != 0,
                                     (modifiers & 4) != 0};
                const KeyCommand command = CommandOf(key, held);
                if (!IsModelCommand(command.command)) break;  // the front end's own
                std::optional<Change> expected;
                switch (command.command) {
                    case Command::kBackspace:
                        expected = ref_.Backspace();
                        break;
                    case Command::kDeleteForward:
                        expected = ref_.Delete();
                        break;
                    case Command::kClear:
                        if (ref_.from() != ref_.to()) expected = ref_.Delete();
                        break;
                    case Command::kUndo:
                        expected = ref_.Undo();
                        break;
                    case Command::kSelectAll:
                        ref_.anchor = 0;
                        ref_.caret = ref_.text.size();
                        break;
                    default:  // a motion
                        moved = placed = true;
                        break;
                }
                ExpectChange(Run(field_, command, held.shift), expected);
                placed = placed || expected.has_value();
                if (command.command == Command::kMove && held.shift) {
                    Expect(field_.anchor() == anchorBefore, "a motion with Shift moved the anchor");
                }
                break;
            }
            case 0:
            case 1: {
                const Text typed(1, Character(in_));
                bool cut = false, expectedCut = false;
                const auto expected = ref_.Replace(typed, EditKind::Typing, true, expectedCut);
                ExpectChange(field_.ReplaceSelection(typed, EditKind::Typing, true, &cut),
                             expected);
                Expect(cut == expectedCut, "a typed character cut or not cut wrongly");
                placed = expected.has_value();
                break;
            }
            case 3: {  // a paste, a drop, the window's own replacement
                static constexpr EditKind kKinds[] = {EditKind::Other, EditKind::Typing,
                                                      EditKind::Deleting, EditKind::Other};
                const EditKind kind = kKinds[modifiers & 3];
                const bool undoable = (modifiers & 4) == 0;
                const Text insert = ReadText(in_);
                bool cut = false, expectedCut = false;
                const auto expected = ref_.Replace(insert, kind, undoable, expectedCut);
                ExpectChange(field_.ReplaceSelection(insert, kind, undoable, &cut), expected);
                Expect(cut == expectedCut, "a paste cut or not cut wrongly");
                placed = expected.has_value();
                break;
            }
            case 4: {
                const auto expected = ref_.Backspace();
                ExpectChange(field_.Backspace(), expected);
                placed = expected.has_value();
                break;
            }
            case 5: {
                const auto expected = ref_.Delete();
                ExpectChange(field_.DeleteForward(), expected);
                placed = expected.has_value();
                break;
            }
            case 6: {
                const Text before = Wide(field_.text());
                const auto expected = ref_.Undo();
                ExpectChange(field_.Undo(), expected);
                Check();
                if (expected && (modifiers & 1)) {  // and undo again: the edit is redone
                    ExpectChange(field_.Undo(), ref_.Undo());
                    Expect(Wide(field_.text()) == before, "an undo of the undo does not redo");
                }
                placed = expected.has_value();
                break;
            }
            case 7: {
                const std::size_t anchor = Position(in_.Next());
                const std::size_t caret = Position(in_.Next());
                field_.Select(anchor, caret);
                ref_.anchor = std::min(anchor, ref_.text.size());
                ref_.caret = std::min(caret, ref_.text.size());
                break;
            }
            case 8:
                field_.SelectAll();
                ref_.anchor = 0;
                ref_.caret = ref_.text.size();
                break;
            case 9: {
                const bool extend = (modifiers & 1) != 0;
                field_.Move(static_cast<Motion>(in_.Next() % 12), extend);
                if (extend) {
                    Expect(field_.anchor() == anchorBefore, "a motion with Shift moved the anchor");
                } else {
                    Expect(field_.anchor() == field_.caret(), "a motion left a selection");
                }
                moved = placed = true;
                break;
            }
            case 10: {
                const int x = in_.NextSigned() * 4;
                const int y = in_.NextSigned() * 4;
                const bool extend = (modifiers & 1) != 0;
                const std::size_t position = field_.PositionAt(x, y);
                field_.PointAt(x, y, extend);
                Expect(field_.caret() == position,
                       "a click put the caret elsewhere than its point");
                if (extend)
                    Expect(field_.anchor() == anchorBefore, "a Shift click moved the anchor");
                moved = placed = true;
                break;
            }
            case 11: {
                const int x = in_.NextSigned() * 4;
                const int y = in_.NextSigned() * 4;
                field_.SelectRunAt(x, y);
                CheckRun(anchorBefore, caretBefore);
                moved = true;
                placed = field_.anchor() != anchorBefore || field_.caret() != caretBefore;
                break;
            }
            case 12:
                field_.ScrollTo(in_.NextSigned() * (1 + modifiers));
                break;
            case 13: {
                const Text text = ReadText(in_);
                field_.SetText(text);
                ref_.SetText(text);
                Expect(field_.firstLine() == 0, "a new text is not shown from its top");
                break;
            }
            case 14:
                if (modifiers & 1) {
                    font_ = in_.Next() % kFonts;
                    lineHeight_ = in_.Next() % 40;
                    field_.SetFont([font = font_](char16_t c) { return Measure(font, c); },
                                   lineHeight_);
                } else {
                    width_ = in_.NextSigned() * 2;
                    height_ = in_.NextSigned() * 2;
                    field_.SetArea(width_, height_);
                }
                break;
            case 15:
                ref_.limit = in_.Next() * (1 + std::size_t{modifiers});
                field_.SetLimit(ref_.limit);
                break;
        }
        if (moved) {
            // A motion takes the caret from one character's edge to another's, or leaves it
            // where it stood (a selection collapses to one of its ends).
            const std::size_t caret = field_.caret();
            Expect(!Splits(Wide(field_.text()), caret) || caret == anchorBefore ||
                       caret == caretBefore,
                   "a motion put the caret at " + std::to_string(caret) + ", inside a character");
            ref_.anchor = field_.anchor();
            ref_.caret = field_.caret();
        }
        Check();
        if (placed) {
            const std::size_t line = field_.CaretLine();
            Expect(line >= field_.firstLine() && line < field_.firstLine() + field_.visibleLines(),
                   "the caret's line " + std::to_string(line) + " is out of view");
        }
    }

    // A double click selects the whole run of digits, or of other characters, it lands on.
    void CheckRun(std::size_t anchorBefore, std::size_t caretBefore) {
        const Text text = Wide(field_.text());
        const std::size_t from = field_.anchor();
        const std::size_t to = field_.caret();
        if (from == anchorBefore && to == caretBefore) return;  // nothing under the pointer
        Expect(from < to && to <= text.size(), "a double click selected no run");
        const bool run = IsRunCharacter(text[from]);
        for (std::size_t i = from; i < to; ++i) {
            Expect(IsRunCharacter(text[i]) == run, "a double click selected more than one run");
            Expect(text[i] != u'\n' || i + 1 == to, "a double click selected across a line feed");
        }
        // A click on a line break selects the break alone.
        const bool lineBreak = text[to - 1] == u'\n';
        Expect(lineBreak || from == 0 || IsRunCharacter(text[from - 1]) != run ||
                   text[from - 1] == u'\n',
               "a double click selected a run without its start");
        Expect(lineBreak || to == text.size() || IsRunCharacter(text[to]) != run ||
                   text[to] == u'\n' || (text[to] == u'\r' && Splits(text, to + 1)),
               "a double click selected a run without its end");
    }

    void Check() {
        const Text text = Wide(field_.text());
        Expect(text == ref_.text, "the text is not the edits applied");
        Expect(field_.anchor() == ref_.anchor && field_.caret() == ref_.caret,
               "the selection is " + std::to_string(field_.anchor()) + "-" +
                   std::to_string(field_.caret()) + ", not " + std::to_string(ref_.anchor) + "-" +
                   std::to_string(ref_.caret));
        Expect(field_.CanUndo() == ref_.canUndo, "the field's undo is there or not wrongly");

        const LineLayout& layout = field_.layout();
        const std::vector<std::size_t> starts = Starts(layout);
        CharWidths widths([font = font_](char16_t c) { return Measure(font, c); });
        Expect(starts == Starts(LineLayout::Built(text, widths, std::max(1, width_))),
               "the layout is not the one built afresh");
        Expect(starts == WrappedStarts(text, font_, std::max(1, width_)),
               "the layout is not the wrapping rule's");

        Expect(field_.visibleLines() == static_cast<std::size_t>(std::max(
                                            1, std::max(1, height_) / std::max(1, lineHeight_))),
               "the view shows a wrong number of lines");
        Expect(field_.firstLine() <= field_.LastFirstLine(), "the view is past the last lines");
        const std::size_t line = field_.CaretLine();
        Expect(line < layout.LineCount() && layout.Start(line) <= field_.caret() &&
                   field_.caret() <= layout.End(line),
               "the caret is not on its line");

        // The context menu's items are enabled exactly when they have something to work on.
        const bool selection = ref_.from() != ref_.to();
        for (const MenuItem& item : kContextMenu) {
            bool enabled = false;
            switch (item.command) {
                case Command::kUndo:
                    enabled = ref_.canUndo;
                    break;
                case Command::kCut:
                case Command::kCopy:
                case Command::kClear:
                    enabled = selection;
                    break;
                case Command::kPaste:
                    enabled = true;  // the clipboard holds a text
                    break;
                default:  // Select All
                    enabled = !text.empty() && !(ref_.from() == 0 && ref_.to() == text.size());
                    break;
            }
            Expect(MenuItemEnabled(item.command, field_, true) == enabled,
                   std::string("the menu's ") + item.text + " is enabled or not wrongly");
        }

        // What a paint asks for: the lines in view, character by character.
        std::vector<int> drawn;
        const std::size_t last =
            std::min(layout.LineCount(), field_.firstLine() + field_.visibleLines());
        for (std::size_t l = field_.firstLine(); l < last; ++l) {
            field_.Widths(layout.Start(l), layout.End(l), drawn);
            int x = 0;
            for (const int w : drawn) x += w;
            Expect(x == field_.XOf(l, layout.End(l)), "a line's widths do not add up to its end");
        }
        field_.CaretX();
        field_.CaretY();
    }

    Bytes& in_;
    FieldModel field_;
    Reference ref_;
    int font_ = 0;
    int lineHeight_ = 16;
    int width_ = 1;
    int height_ = 1;
    int step_ = 0;
    std::uint8_t op_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    Player(in).Play();
    return 0;
}
