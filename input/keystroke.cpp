/*
 * Judges one typed character by its code, the current base and the points already typed.
 */
#include "input/keystroke.h"

#include "engine/digits.h"

namespace quorvan {

KeystrokeVerdict JudgeKeystroke(unsigned code, int base, int pointsTyped) {
    if (code < 32) return KeystrokeVerdict::LetThrough;
    if (code == '.')
        return pointsTyped == 0 ? KeystrokeVerdict::PointTyped : KeystrokeVerdict::Refused;
    if (code >= 128) return KeystrokeVerdict::Refused;
    // Larger codes must be gone before this cast: 0x131 would turn into '1'.
    const int value = DigitValue(static_cast<char>(code));
    return (value >= 0 && value < base) ? KeystrokeVerdict::LetThrough : KeystrokeVerdict::Refused;
}

}  // namespace quorvan
