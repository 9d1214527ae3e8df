// The digit alphabet shared by every base from 2 to 62: '0'-'9' are 0-9, 'A'-'Z' are 10-35 and
// 'a'-'z' are 36-61. Letters are never folded. Tests work on single bytes with explicit ranges,
// so no locale can widen them.
#pragma once

namespace quorvan {

constexpr int kMinBase = 2;
constexpr int kMaxBase = 62;

// Value of a digit character, or -1 when the byte is not in the alphabet at all.
constexpr int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 36;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

// Value of a digit character in `base`, with anything that is not a digit of that base read as
// 0. The input checks keep such bytes out of a number; this only keeps the arithmetic in range
// should one slip through.
constexpr int DigitValueIn(char c, int base) {
    const int v = DigitValue(c);
    return (v >= 0 && v < base) ? v : 0;
}

// Character of a digit value 0 to 61.
constexpr char DigitChar(int value) {
    if (value < 10) return static_cast<char>('0' + value);
    if (value < 36) return static_cast<char>('A' + (value - 10));
    return static_cast<char>('a' + (value - 36));
}

}  // namespace quorvan
