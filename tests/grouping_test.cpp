// Grouping switched on and off by the check box.

#include "grouping/grouping.h"

#include <string>
#include <vector>

#include "doctest.h"
#include "engine/converter.h"
#include "tests/text_bytes.h"

using namespace quorvan;

namespace {

// Holds what one press of the check box works on. The converter comes last because it is
// constructed from the three members above it, and members are initialised in declaration order.
struct Toggle {
    ConverterState state;
    DisplayFields fields;
    NoWindow window;
    Converter converter{state, fields, window};

    // Stages the base and the field text first, then runs the handler, which rewrites the field in
    // place; the return value is that field.
    std::string Click(int base, std::string text) {
        state.g_nBase = base;
        // The selection counts from 0 at base 2, so base 10 is selection 8 and base 62 is
        // selection 60.
        state.g_nPrevSel = base - 2;
        fields.m_strNumber = std::move(text);
        converter.OnGroupDigits();
        return fields.m_strNumber;
    }
};

}  // namespace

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
        // A fresh Toggle for each row, since the handler flips g_bGrouped: a second click on the
        // same one would switch grouping off.
        Toggle t;
        CHECK(t.Click(c.base, c.before) == c.after);
        CHECK(t.state.g_bGrouped == 1);
        CHECK(t.fields.m_strGroupState == test::kGroupedOnBytes);
    }
}

TEST_CASE("switching grouping off removes every space") {
    Toggle t;
    // Starts from the grouped state so that this click goes the other way.
    t.state.g_bGrouped = 1;
    CHECK(t.Click(10, "1 234 567.123 456 7") == "1234567.1234567");
    CHECK(t.state.g_bGrouped == 0);
    CHECK(t.fields.m_strGroupState == test::kGroupedOffBytes);
}

TEST_CASE("group size") {
    CHECK(GroupSize(2, 1) == 4);
    CHECK(GroupSize(2, 0) == 3);  // a decimal result grouped while the base still reads 2
    CHECK(GroupSize(3, 1) == 3);
    CHECK(GroupSize(10, 0) == 3);
    Toggle t;
    t.state.g_bBinaryByFour = 0;
    // With the flag at 0, ten binary digits fall into threes from the right; by fours they would
    // read 11 1111 1111.
    CHECK(t.Click(2, "1111111111") == "1 111 111 111");
    CHECK(t.state.g_bBinaryByFour == 1);  // set back after every grouping
}
