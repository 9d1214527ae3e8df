// The whole-text check: digits of the base, spaces and one point, first fault from the left.

#include "input/text_check.h"

#include <string>
#include <vector>

#include "doctest.h"

using namespace quorvan;

// Runs a table of texts through CheckNumberText and compares the fault it reports, and where, with
// answers written by hand. The rows cover the digits on either side of a base's limit, a second
// point, bytes that are no digits, and empty or all-space texts, which pass.
TEST_CASE("text check") {
    struct Case {
        std::string text;
        int base;
        TextFault fault;
        std::size_t position;
    };
    // Digits run 0-9, A-Z, a-z, so "a" is worth 36: base 37 takes it and refuses "b", worth 37.
    // Positions count bytes from 0, so the second point of "1.2.3" stands at 3.
    const std::vector<Case> cases = {
        {"", 2, TextFault::None, 0},
        {"12 345.6", 10, TextFault::None, 0},
        {"1.2.3", 10, TextFault::SecondPoint, 3},
        {"1.5a", 16, TextFault::RefusedCharacter, 3},  // small letters refused up to base 36
        {"1.5A", 16, TextFault::None, 0},
        {"G", 16, TextFault::RefusedCharacter, 0},
        {"Zz9.a", 62, TextFault::None, 0},
        {"a", 37, TextFault::None, 0},
        {"b", 37, TextFault::RefusedCharacter, 0},
        {"Z", 36, TextFault::None, 0},
        {"z", 36, TextFault::RefusedCharacter, 0},
        {"102", 2, TextFault::RefusedCharacter, 2},
        {"9", 9, TextFault::RefusedCharacter, 0},
        {"1x.2.3", 10, TextFault::RefusedCharacter, 1},  // first fault from the left
        {"1.2.x", 10, TextFault::SecondPoint, 3},
        {"12\r\n34", 10, TextFault::RefusedCharacter, 2},  // control characters
        {"1\t2", 10, TextFault::RefusedCharacter, 1},
        {"-1", 10, TextFault::RefusedCharacter, 0},
        {"1,0", 10, TextFault::RefusedCharacter, 1},
        {"\xD6\xD0", 62, TextFault::RefusedCharacter, 0},  // every byte from 128 up
        {std::string("1\0"
                     "2",
                     3),
         10, TextFault::RefusedCharacter, 1},
        {"\x7F", 62, TextFault::RefusedCharacter, 0},
        {"   ", 2, TextFault::None, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        CAPTURE(c.base);
        const TextCheck check = CheckNumberText(c.text, c.base);
        CHECK(check.fault == c.fault);
        // A text without a fault has no position to compare, so the 0 in those rows is not
        // checked.
        if (c.fault != TextFault::None) CHECK(check.position == c.position);
    }
}
