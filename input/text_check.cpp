#include "input/text_check.h"

#include "engine/digits.h"

namespace quorvan {

bool IsNumberTextChar(char c, int base) {
    if (c == '.' || c == ' ') return true;
    const int v = DigitValue(c);
    return v >= 0 && v < base;
}

TextCheck CheckNumberText(std::string_view text, int base) {
    int points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!IsNumberTextChar(c, base)) return {TextFault::RefusedCharacter, i};
        if (c == '.' && ++points > 1) return {TextFault::SecondPoint, i};
    }
    return {};
}

}  // namespace quorvan
