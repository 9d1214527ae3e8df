#include "field/line_layout.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quorvan::field {

// ---- CharWidths ------------------------------------------------------------------------------

CharWidths::CharWidths(std::function<int(char16_t)> measure) : measure_(std::move(measure)) {
    ascii_.fill(-1);
}

int CharWidths::Of(char16_t c) {
    if (c < 32) return 0;
    if (c < 128) {
        int& width = ascii_[c];
        if (width < 0) width = measure_ ? measure_(c) : 1;
        return width;
    }
    const auto found = other_.find(c);
    if (found != other_.end()) return found->second;
    const int width = measure_ ? measure_(c) : 1;
    other_.emplace(c, width);
    return width;
}

// ---- LineLayout ------------------------------------------------------------------------------

template <class Chars>
std::size_t LineLayout::NextStart(const Chars& text, CharWidths& widths, std::size_t start) const {
    const std::size_t size = text.size();
    int x = 0;
    for (std::size_t i = start; i < size; ++i) {
        const char16_t c = text[i];
        if (c == u'\n') return i + 1;
        const int w = widths.Of(c);
        if (i > start && x + w > width_) {
            // A surrogate pair stays on one line.
            if (!IsLowSurrogate(c) || !IsHighSurrogate(text[i - 1])) return i;
            if (i - 1 > start) return i - 1;
        }
        x += w;
    }
    return size;
}

namespace {
// The width that `text` and every character of it share, starting from `uniform` (the width of
// the characters before it, or kUnknown); 0 when they differ or one has no width (a control
// character, a line feed), or is half of a surrogate pair (a pair never splits, and a count of
// characters a line would split one).
template <class Chars>
int SharedWidth(const Chars& text, CharWidths& widths, int uniform) {
    std::array<int, 128> ascii;
    for (char16_t c = 0; c < 128; ++c) ascii[c] = widths.Of(c);
    const std::size_t size = text.size();
    std::size_t i = 0;
    // In a font where every printable ASCII character has one width (the page's), a block of
    // them shares it: whether a block holds only those is a test without branches, which the
    // compiler makes vector instructions of. The first block that holds anything else goes on
    // character by character.
    const int printable = ascii[' '];
    if (printable > 0 && (uniform <= 0 || uniform == printable) &&
        std::all_of(ascii.begin() + ' ', ascii.end(), [&](int w) { return w == printable; })) {
        constexpr std::size_t kBlock = 64;
        for (; i + kBlock <= size; i += kBlock) {
            std::uint16_t outside = 0;
            for (std::size_t k = 0; k < kBlock; ++k) {
                outside |= static_cast<std::uint16_t>(
                    static_cast<std::uint16_t>(text[i + k] - u' ') >= 128 - ' ');
            }
            if (outside != 0) break;
            uniform = printable;
        }
    }
    for (; i < size; ++i) {
        const char16_t c = text[i];
        const int w = c < 128 ? ascii[c] : widths.Of(c);
        if (w <= 0 || (uniform > 0 && w != uniform) || IsHighSurrogate(c) || IsLowSurrogate(c)) {
            return 0;
        }
        uniform = w;
    }
    return uniform;
}
}  // namespace

void LineLayout::StartsOfUniform() {
    starts_.assign(1, 0);
    if (uniform_ <= 0) return;
    // The first character of a line always goes on it, however wide.
    const std::size_t perLine = static_cast<std::size_t>(std::max(1, width_ / uniform_));
    starts_.reserve(size_ / perLine + 1);
    for (std::size_t start = perLine; start < size_; start += perLine) starts_.push_back(start);
}

LineLayout LineLayout::Built(TextSpan text, CharWidths& widths, int width) {
    LineLayout layout;
    layout.width_ = std::max(1, width);
    layout.size_ = text.size();
    text.Visit([&](const auto& units) { layout.BuildStarts(units, widths); });
    return layout;
}

template <class Chars>
void LineLayout::BuildStarts(const Chars& text, CharWidths& widths) {
    uniform_ = SharedWidth(text, widths, kUnknownWidth);
    if (uniform_ != 0) {
        StartsOfUniform();
        return;
    }
    for (std::size_t start = 0;;) {
        const std::size_t next = NextStart(text, widths, start);
        if (next >= text.size()) {
            // A line feed at the very end leaves an empty last line for the caret.
            if (next > start && text[next - 1] == u'\n') starts_.push_back(next);
            break;
        }
        starts_.push_back(next);
        start = next;
    }
}

LineLayout LineLayout::Updated(const Spliced& text, CharWidths& widths) const {
    // A line's end depends on its characters up to the first one that did not fit, which is the
    // next line's first, and on the one after it (whether the two are a surrogate pair, which
    // moves on whole): an edit at either can move the line before it too.
    std::size_t line = LineOf(text.from);
    if (line > 0 && text.from <= starts_[line] + 1) --line;

    LineLayout layout;
    layout.width_ = width_;
    layout.size_ = text.size();
    if (uniform_ != 0) {
        // Removing characters keeps them alike; the inserted ones must match them.
        layout.uniform_ = text.insert.Visit(
            [&](const auto& units) { return SharedWidth(units, widths, uniform_); });
        if (layout.uniform_ != 0) {
            if (layout.size_ == 0) layout.uniform_ = kUnknownWidth;
            layout.StartsOfUniform();
            return layout;
        }
    }
    layout.uniform_ = 0;
    layout.starts_.assign(starts_.begin(), starts_.begin() + line + 1);

    const std::size_t oldEditEnd = text.to;
    const std::size_t newEditEnd = text.from + text.insert.size();
    // Old starts after the edit, shifted into the new text, compare as start + inserted - removed.
    const auto shifted = [&](std::size_t old) {
        return old - (text.to - text.from) + text.insert.size();
    };
    std::size_t old = line + 1;
    for (std::size_t start = starts_[line];;) {
        const std::size_t next = NextStart(text, widths, start);
        if (next >= layout.size_) {
            if (next > start && text[next - 1] == u'\n') layout.starts_.push_back(next);
            break;
        }
        if (next >= newEditEnd) {
            while (old < starts_.size() &&
                   (starts_[old] < oldEditEnd || shifted(starts_[old]) < next)) {
                ++old;
            }
            if (old < starts_.size() && shifted(starts_[old]) == next) {
                // In step again: the rest of the lines hold their old characters.
                for (; old < starts_.size(); ++old) layout.starts_.push_back(shifted(starts_[old]));
                break;
            }
        }
        layout.starts_.push_back(next);
        start = next;
    }
    return layout;
}

std::size_t LineLayout::End(std::size_t line) const {
    return line + 1 < starts_.size() ? starts_[line + 1] : size_;
}

std::size_t LineLayout::Limit(std::size_t line, TextSpan text) const {
    std::size_t end = End(line);
    if (end > starts_[line] && text[end - 1] == u'\n') {
        --end;
        if (end > starts_[line] && text[end - 1] == u'\r') --end;
    }
    return end;
}

std::size_t LineLayout::LineOf(std::size_t position) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), position) -
                                    starts_.begin()) -
           1;
}

bool LineLayout::Wraps(std::size_t line, TextSpan text) const {
    return line + 1 < starts_.size() && text[End(line) - 1] != u'\n';
}

int LineLayout::XOf(TextSpan text, CharWidths& widths, std::size_t line,
                    std::size_t position) const {
    int x = 0;
    for (std::size_t i = starts_[line]; i < position && i < size_; ++i) x += widths.Of(text[i]);
    return x;
}

std::size_t LineLayout::PositionAt(TextSpan text, CharWidths& widths, std::size_t line,
                                   int x) const {
    const std::size_t limit = Limit(line, text);
    int left = 0;
    for (std::size_t i = starts_[line]; i < limit; ++i) {
        const int w = widths.Of(text[i]);
        if (x < left + (w + 1) / 2) {
            return (IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1])) ? i - 1 : i;
        }
        left += w;
    }
    return limit;
}

}  // namespace quorvan::field
