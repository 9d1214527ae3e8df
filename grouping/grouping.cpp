/*
 * Strips and inserts the group spaces of a number text, always stripping first in GroupNumber,
 * because GroupDigits would count an old space as a digit.
 */
#include "grouping/grouping.h"

#include <algorithm>

namespace quorvan {

int GroupSize(int base, int binaryByFour) { return (base == 2 && binaryByFour) ? 4 : 3; }

std::string GroupDigits(std::string_view plain, int n) {
    const std::size_t point = std::min(plain.find('.'), plain.size());
    // Without a point, `point` is the text's size and the fraction counts 0 characters.
    const std::size_t fraction = plain.size() - std::min(plain.size(), point + 1);
    std::string out;
    out.reserve(plain.size() + point / n + fraction / n + 1);

    for (std::size_t i = 0; i < point; ++i) {
        // `point - i` integer digits are still to come: "1234567" in threes gets its spaces before
        // i = 1 and i = 4.
        if (i > 0 && (point - i) % n == 0) out.push_back(' ');
        out.push_back(plain[i]);
    }
    if (point == plain.size()) return out;
    out.push_back('.');
    for (std::size_t i = 0; i < fraction; ++i) {
        if (i > 0 && i % n == 0) out.push_back(' ');
        out.push_back(plain[point + 1 + i]);
    }
    return out;
}

void RemoveSpaces(std::string& text) {
    // Most texts have none: a search is faster than rewriting every byte in place.
    const std::size_t first = text.find(' ');
    if (first == std::string::npos) return;
    text.erase(std::remove(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(), ' '),
               text.end());
}

std::string GroupNumber(std::string text, int base, bool grouped) {
    RemoveSpaces(text);
    if (!grouped) return text;
    return GroupDigits(text, GroupSize(base, 1));
}

}  // namespace quorvan
