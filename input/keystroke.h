// The rule that decides, key by key, which typed characters reach the number field: the digits
// of the current base, control characters (editing and clipboard keys) and one point.
#pragma once

namespace quorvan {

enum class KeystrokeVerdict {
    Refused,     // dropped with a beep
    LetThrough,  // a control character, or a digit of the base
    PointTyped,  // the first point since the count was reset: let through, and counted
};

// `code` is the character code as the edit control receives it, compared unsigned; every code
// from 128 up is refused. `pointsTyped` is how many points were let through since the last reset.
KeystrokeVerdict JudgeKeystroke(unsigned code, int base, int pointsTyped);

}  // namespace quorvan
