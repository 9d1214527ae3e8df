// The whole-text check: digits of the base, spaces and one point, first fault from the left.

#include "input/text_check.h"

#include <string>
#include <vector>

#include "doctest.h"

using namespace quorvan;

// Runs one table through CheckNumberText. Positions are byte offsets from 0: in "1.2.3" the first
// point at 1 is accepted and the second, at 3, is the fault.
TEST_CASE("text check") {
    struct Case {
        std::string text;
        int base;
        TextFault fault;
        // Compared just for rows that expect a fault; the 0 in the None rows is a filler.
        std::size_t position;
    };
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
        if (c.fault != TextFault::None) CHECK(check.position == c.position);
    }
}

TEST_CASE("a long text is checked as its bytes are, one by one, wherever a block of it starts") {
    const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int base = 2; base <= 62; ++base) {
        // Every digit of the base and spaces, over more than three blocks.
        std::string text;
        // Spaces fall at 3, 10, 17 and so on. No point is put in, so a '.' written by the sweep
        // below is the first one in the text.
        for (std::size_t i = 0; i < 200; ++i) {
            text += i % 7 == 3 ? ' ' : digits[(i * 5) % static_cast<std::size_t>(base)];
        }
        // The unchanged text has to pass first, or a fault elsewhere in it would be blamed on the
        // changed byte.
        REQUIRE(CheckNumberText(text, base).ok());
        for (int byte = 0; byte < 256; ++byte) {
            // 63 and 64 lie on the two sides of a 64-byte edge, 130 is in the third such stretch,
            // and 199 is the last byte, in the 8 left over after 192.
            for (const std::size_t at : {0, 63, 64, 130, 199}) {
                // A fresh copy for each try keeps a single changed byte in the text, so a refusal
                // can be expected exactly at that place.
                std::string changed = text;
                changed[at] = static_cast<char>(byte);
                const TextCheck check = CheckNumberText(changed, base);
                CAPTURE(base);
                CAPTURE(byte);
                CAPTURE(at);
                // The one-character test serves as the reference: the whole-text check must accept
                // and refuse the same bytes, at whatever offset they stand.
                if (IsNumberTextChar(static_cast<char>(byte), base)) {
                    REQUIRE(check.ok());
                } else {
                    REQUIRE(check.fault == TextFault::RefusedCharacter);
                    REQUIRE(check.position == at);
                }
            }
        }
        std::string points = text;
        // The points stand in different 64-byte stretches, so the check must remember the first
        // one across the edges between them. The fault belongs to the second point, at 150.
        points[10] = '.';
        points[150] = '.';
        const TextCheck second = CheckNumberText(points, base);
        CHECK(second.fault == TextFault::SecondPoint);
        CHECK(second.position == 150);
    }
}
