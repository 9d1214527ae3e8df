// Where the lines of the number field's text start when it wraps at the field's width, and the
// pixel widths of its characters.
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
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvan::field {

using Text = std::u16string;
using TextView = std::u16string_view;

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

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

}  // namespace quorvan::field
