// The keystroke rule: what each base lets through, and the one typed point.

#include "input/keystroke.h"

#include <vector>

#include "doctest.h"

using namespace quorvan;

TEST_CASE("keystroke rule by base") {
    using V = KeystrokeVerdict;
    struct Case {
        unsigned code;
        int base;
        V verdict;
    };
    const std::vector<Case> cases = {
        {'G', 16, V::Refused},
        {'F', 16, V::LetThrough},
        {'f', 16, V::Refused},  // no folding
        {'a', 36, V::Refused},
        {'Z', 36, V::LetThrough},
        {'a', 37, V::LetThrough},
        {'b', 37, V::Refused},
        {'z', 62, V::LetThrough},
        {'Z', 62, V::LetThrough},
        {'9', 9, V::Refused},
        {'8', 9, V::LetThrough},
        {'2', 2, V::Refused},
        {'1', 2, V::LetThrough},
        {'A', 11, V::LetThrough},
        {'B', 11, V::Refused},
        {'A', 10, V::Refused},
        // Editing and clipboard keys: Backspace, Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z, Enter, NUL.
        {8, 2, V::LetThrough},
        {3, 10, V::LetThrough},
        {22, 62, V::LetThrough},
        {24, 16, V::LetThrough},
        {26, 36, V::LetThrough},
        {13, 10, V::LetThrough},
        {0, 10, V::LetThrough},
        {31, 10, V::LetThrough},
        // Never a digit: space, signs, comma, DEL, bytes and code units from 128 up.
        {' ', 62, V::Refused},
        {'-', 62, V::Refused},
        {'+', 62, V::Refused},
        {',', 62, V::Refused},
        {127, 62, V::Refused},
        {0xD6, 62, V::Refused},
        {0x4E2D, 62, V::Refused},
        {0x10030, 62, V::Refused},  // '0' + 0x10000 is not '0'
    };
    for (const Case& c : cases) {
        CAPTURE(c.code);
        CAPTURE(c.base);
        CHECK(JudgeKeystroke(c.code, c.base, 0) == c.verdict);
        CHECK(JudgeKeystroke(c.code, c.base, 1) ==
              c.verdict);  // the point count matters for '.' only
    }
}

TEST_CASE("only the first typed point goes in until the count is reset") {
    for (int base : {2, 10, 16, 62}) {
        CHECK(JudgeKeystroke('.', base, 0) == KeystrokeVerdict::PointTyped);
        CHECK(JudgeKeystroke('.', base, 1) == KeystrokeVerdict::Refused);
        CHECK(JudgeKeystroke('.', base, 7) == KeystrokeVerdict::Refused);
    }
}
