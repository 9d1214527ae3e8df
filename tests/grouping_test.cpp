// Grouping switched on and off by the check box.

#include "grouping/grouping.h"

#include <string>
#include <vector>

#include "doctest.h"

using namespace quorvan;

TEST_CASE("switching grouping on") {
    struct Case {
        int base;
        const char* before;
        const char* after;
    };
    const std::vector<Case> cases = {
        {10, "1234567.1234567", "1 234 567.123 456 7"},
        {2, "101010101.0101", "1 0101 0101.0101"},
        {2, "11111111", "1111 1111"},  // exact groups: no leading space
        {2, "10.10101", "10.1010 1"},
        {10, "123456", "123 456"},
        {10, "1234", "1 234"},
        {10, "1.123456", "1.123 456"},  // no trailing space
        {10, "1.1234567", "1.123 456 7"},
        {10, "12.", "12."},
        {10, ".5", ".5"},
        {10, "", ""},
        {10, "1 2 3 4", "1 234"},  // spaces of a paste are replaced
        {16, "FFFFF.F", "FF FFF.F"},
        {62, "ZZZZ.zz", "Z ZZZ.zz"},
        {3, "1.0001", "1.000 1"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.before);
        CHECK(GroupNumber(c.before, c.base, true) == c.after);
    }
}

TEST_CASE("switching grouping off removes every space") {
    CHECK(GroupNumber("1 234 567.123 456 7", 10, false) == "1234567.1234567");
    CHECK(GroupNumber(" 1 0101 ", 2, false) == "10101");
}

TEST_CASE("group size") {
    CHECK(GroupSize(2, 1) == 4);
    CHECK(GroupSize(2, 0) == 3);  // a decimal result grouped while the base still reads 2
    CHECK(GroupSize(3, 1) == 3);
    CHECK(GroupSize(10, 0) == 3);
    CHECK(GroupDigits("1111111111", GroupSize(2, 0)) == "1 111 111 111");
}
