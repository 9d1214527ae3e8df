// Digits of single conversions, as the number field shows them with grouping off.

#include "engine/limb_routines.h"

#include <string>
#include <vector>

#include "doctest.h"
#include "engine/converter.h"

namespace limbs = quorvan::limbs;

namespace {

// The last argument turns grouping off, so the expected texts hold no spaces.
std::string Convert(const std::string& text, int from, int to) {
    return quorvan::ConvertNumber(text, from, to, false);
}

// One conversion with its expected text. The field why plays no part in the comparison; it is only
// printed when the row fails.
struct Case {
    const char* text;
    int from;
    int to;
    const char* expected;
    const char* why;
};

// CHECK, unlike REQUIRE, goes on after a failure, so one run reports every wrong row with its
// captured text and bases.
void CheckCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        CAPTURE(c.text);
        CAPTURE(c.from);
        CAPTURE(c.to);
        INFO(c.why);
        CHECK(Convert(c.text, c.from, c.to) == c.expected);
    }
}

// The parentheses select the constructor taking a count and a character; braces would be read as a
// list of characters. n must not be negative.
std::string Repeat(char c, int n) { return std::string(n, c); }

}  // namespace

// Limbs here hold five decimal digits. 174876E805 is 10, 00000 and 00005 in limbs: only the
// leading one is written without padding, otherwise the zeros between would be lost. Digit values
// run 0-9, A-Z, a-z, so Zz in base 62 is 35 * 62 + 61 = 2231.
TEST_CASE("integer part to decimal") {
    CheckCases({
        {"FF", 16, 10, "255", "plain"},
        {"zz", 62, 10, "3843", "small letters are 36-61"},
        {"Zz", 62, 10, "2231", "letters are never folded"},
        {"1010", 2, 10, "10", "base 2"},
        {"007", 8, 10, "7", "leading zeros vanish"},
        {"000100", 16, 10, "256", "leading zeros vanish"},
        {"174876E805", 16, 10, "100000000005", "inner limbs written with five digits"},
        {"zzzz", 62, 10, "14776335", "carry into the next limb"},
        {"zzzzzzzzzz", 62, 10, "839299365868340223", "several limbs"},
        {"1 010", 2, 10, "10", "group spaces are ignored"},
        {".4", 8, 10, "0.5", "empty integer part gets its 0"},
        {"0.4", 8, 10, "0.5", "integer part 0 gets its 0 back"},
        {"00.4", 8, 10, ".5", "an integer part of two zeros is not recognised as zero"},
        {"5.", 16, 10, "5.", "the point stays with no digit after it"},
    });
    // A run of n top digits in base b is b^n - 1, which makes the expected values easy to work out
    // again: here 2^32 - 1, then 2^45 - 1, then 36^40 - 1 with its 63 digits.
    CHECK(Convert(Repeat('1', 32), 2, 10) == "4294967295");
    CHECK(Convert(Repeat('1', 45), 2, 10) == "35184372088831");
    CHECK(Convert(Repeat('Z', 40), 36, 10) ==
          "178689910246017054531432477289437798228285773001601743140683775");
}

// The rows into base 10 keep a typed point even when no digit follows it. The last row goes from
// 16 to 8 through decimal, and its second leg drops that point.
TEST_CASE("a to-decimal result always shows a digit") {
    // A zero integer part yields no digits of its own; the field still shows a number.
    CheckCases({
        {"00", 8, 10, "0", "zero without a point"},
        {"0000", 3, 10, "0", "zero without a point"},
        {" 0", 16, 10, "0", "lone zero after a space"},
        {"00.", 16, 10, "0.", "zero with an empty fraction"},
        {"00.0", 16, 10, "0.", "zero with a zero fraction"},
        {"0.0", 16, 10, "0.", "unchanged: the fraction routine supplies the 0"},
        {"00", 8, 16, "0", "unchanged: the integer from decimal always has a digit"},
        {"00.", 16, 8, "0", "two legs: the point without digits goes"},
    });
}

// Each negative power of the base is cut to 5M places before it is multiplied by its digit, so
// errors grow with the digit. For 0.Z in base 36, 1/36 is cut to 0.0277777777, and 35 times that
// is 0.9722222195. These low results are expected values: rounding or a more exact method would
// fail the rows.
TEST_CASE("fraction part to decimal") {
    CheckCases({
        {"0.1", 2, 10, "0.5", "exact"},
        {"0.1111111111", 2, 10, "0.9990234375", "ten digits, M = 11, exact"},
        {"1.1010000000", 2, 10, "1.625", "trailing zeros removed"},
        {"0.00000000001", 2, 10, "0.00048828125", "eleven digits, M = 5, still exact"},
        {"0.01", 16, 10, "0.00390625", "exact"},
        {"0.1", 3, 10, "0.3333333333", "M = 2: ten places"},
        {"0.11", 3, 10, "0.444444444444444", "M = 3: fifteen places"},
        {"0.3", 6, 10, "0.4999999998", "1/6 cut off at ten places, times 3"},
        {"0.Z", 36, 10, "0.9722222195", "truncated power, not 0.9722222222"},
        {"0.66", 7, 10, "0.979591836734688", "a few units below the exact expansion"},
        {"0.zz", 62, 10, "0.999739854318345", ""},
        {"0.a", 62, 10, "0.5806451592", ""},
        {"12.0", 8, 10, "10.", "zero fraction: point, no digits"},
        {"0.0", 16, 10, "0.", "0 supplied, then the point"},
    });
    // Ten digits give M = 11, hence 55 places.
    CHECK(Convert("0." + Repeat('1', 10), 3, 10) ==
          "0.4999915324560957848566444817016376229910752087249572385");
    // One digit more drops M to 5, hence 25 places; only 24 show here because a trailing zero is
    // removed. Twelve digits also have M = 5 and fill all 25.
    CHECK(Convert("0." + Repeat('1', 11), 3, 10) == "0.499997177485365261618881");
    CHECK(Convert("0." + Repeat('1', 12), 3, 10) == "0.4999990591617884205396266");
}

TEST_CASE("fraction places follow the limb count at the length boundaries") {
    // 5M places; a leading 1 followed by zeros gives floor(10^5M / b) with no trailing zero.
    const std::string fraction600 = "1" + Repeat('0', 599);
    // One digit more than fraction600 but the same value, 1/62, so any difference in the results
    // comes from the length alone.
    const std::string fraction601 = "1" + Repeat('0', 600);
    const std::string at600 = Convert("0." + fraction600, 62, 10);
    const std::string at601 = Convert("0." + fraction601, 62, 10);
    // The 2 stands for the leading "0." and the rest is 5 * 1501 places. The longer input below
    // gets fewer, 5 * 274 = 1370.
    CHECK(at600.size() == 2 + 7505);  // 1501 limbs
    CHECK(at601.size() == 2 + 1370);  // 274 limbs
    CHECK(at600.compare(0, 12, "0.0161290322") == 0);
}

// Input is split into limbs of five decimal digits, so 99999 is the largest single limb and 100000
// the first number to need two. 123456 in base 62 is 32, 7, 14, written W7E. Unlike a conversion
// to decimal, a point with no digit after it disappears here.
TEST_CASE("integer part from decimal") {
    CheckCases({
        {"255", 10, 16, "FF", ""},
        {"99999", 10, 16, "1869F", "one full limb"},
        {"10", 10, 2, "1010", ""},
        {"8", 10, 9, "8", ""},
        {"9", 10, 9, "10", ""},
        {"36", 10, 62, "a", "digits above 35 are small letters"},
        {"3843", 10, 62, "zz", ""},
        {"35", 10, 36, "Z", ""},
        {"123456", 10, 62, "W7E", "two limbs"},
        {"100000", 10, 2, "11000011010100000", "exactly one limb radix"},
        {"4294967296", 10, 16, "100000000", ""},
        {"18446744073709551616", 10, 16, "10000000000000000", ""},
        {"12345678901234567890123456789012345678901234567890", 10, 62,
         "4yYLDbBbvYq4owUA9tjl6Cu89Dgw", "fifty digits"},
        {"007", 10, 2, "111", "leading zeros vanish"},
        {"00", 10, 7, "0", "zero gives one digit"},
        {"000", 10, 62, "0", "zero gives one digit"},
        {"   ", 10, 16, "0", "spaces only: an empty integer part gives 0"},
        {"1 234 567", 10, 16, "12D687", "group spaces are ignored"},
        {".5", 10, 2, "0.1", "empty integer part gives 0"},
        {"12.5", 10, 2, "1100.1", ""},
        {"5.", 10, 16, "5", "no digit after the point: the point goes"},
    });
    // 2^32 - 1 again, now in the other direction and from two limbs, 42949 and 67295.
    CHECK(Convert("4294967295", 10, 2) == Repeat('1', 32));
}

TEST_CASE("fraction part from decimal") {
    CheckCases({
        {"0.5", 10, 2, "0.1", "stops when the rest is zero"},
        {"12.375", 10, 2, "1100.011", ""},
        {"0.1", 10, 2, "0.0001100110011001100110011001100110", "budget 34; last 0 stays"},
        {"0.1", 10, 3, "0.0022002200220022002200", "22 digits"},
        {"0.1", 10, 8, "0.063146314631", "12 digits"},
        {"0.3", 10, 11, "0.33333333333", "11 digits"},
        {"0.1", 10, 12, "0.1249724972", "10 digits"},
        {"0.1", 10, 16, "0.1999999999", "truncated, the last digit is not raised"},
        {"0.75", 10, 16, "0.C", ""},
        {"0.000", 10, 16, "0.0", "a zero fraction gives one digit 0"},
        {"0.04", 10, 5, "0.01", ""},
        {"0.5", 10, 36, "0.I", ""},
        {"0.1", 10, 62, "0.6COnbCOnbC", "10 digits"},
        {"0.9", 10, 62, "0.tnbCOnbCOn", ""},
        {"0.10", 10, 2, "0.00011001100110011001100110011001100110011001100110011001100110011001",
         "trailing decimal zeros raise the budget"},
    });
    // The budget counts typed decimal places, zeros included: six places at 34 digits each give
    // 204, although the value is still 0.1.
    const std::string sixZeros = Convert("0.100000", 10, 2);
    CHECK(sixZeros.size() == 2 + 204);
}

// Neither base is 10 in these changes, so the second leg sees only the decimal text and inherits
// whatever the first leg cut off.
TEST_CASE("a two-leg change passes through the decimal text") {
    const std::string base9 = Convert("0.1", 3, 9);  // via 0.3333333333
    // One third is exactly 0.3 in base 9, but the cut decimal lies just below it and gives 0.2888
    // and so on. Its ten places at 12 digits each make the 120.
    CHECK(base9.size() == 2 + 120);
    CHECK(base9.compare(0, 24, "0.2888888888785238584362") == 0);
    CHECK(Convert("0.1", 16, 2) == "0.0001");  // via 0.0625
    CHECK(Convert("FF", 16, 8) == "377");
    CHECK(Convert("1023", 10, 8) == "1777");
}

namespace {

// Checks a table of f(base, length): one row per base, one column per length.
void CheckTable(std::int64_t (*f)(int, std::int64_t), const std::vector<int>& lengths,
                const std::vector<std::pair<int, std::vector<int>>>& rows) {
    // Each row must list as many values as there are lengths, since values[i] is read without a
    // bounds check.
    for (const auto& row : rows) {
        const int base = row.first;  // not a structured binding: CAPTURE takes it into a lambda
        const std::vector<int>& values = row.second;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            CAPTURE(base);
            CAPTURE(lengths[i]);
            CHECK(f(base, lengths[i]) == values[i]);
        }
    }
}

}  // namespace

// The lengths come in pairs either side of a step, such as 10 and 11, where M falls from 11 to 5
// in base 2: it does not grow steadily with length. For base 3 the values at 11, 12 and 50 digits
// fit the whole part of length / 2.4 plus one. At 12 the double quotient lands just under 5,
// giving 5 instead of 6, so reordering that arithmetic can change results.
TEST_CASE("limb count M") {
    // One base from each class of the precision table, and both ends of each class.
    CheckTable(limbs::FracLimbCount, {0, 1, 10, 11, 12, 50, 51, 100, 101, 300, 301, 600, 601, 1000},
               {
                   {2, {1, 2, 11, 5, 5, 21, 13, 25, 23, 67, 61, 121, 163, 271}},
                   {3, {1, 2, 11, 5, 5, 21, 13, 26, 24, 69, 63, 125, 163, 271}},
                   {4, {1, 2, 11, 6, 6, 23, 14, 28, 26, 76, 69, 137, 172, 286}},
                   {7, {1, 2, 11, 6, 6, 23, 14, 28, 26, 76, 69, 137, 172, 286}},
                   {8, {1, 2, 11, 6, 7, 26, 16, 31, 28, 83, 76, 151, 172, 286}},
                   {9, {1, 2, 11, 6, 7, 26, 16, 31, 28, 83, 76, 151, 172, 286}},
                   {11, {1, 2, 11, 19, 20, 84, 52, 101, 93, 276, 251, 500, 201, 334}},
                   {16, {1, 2, 11, 19, 20, 84, 52, 101, 93, 276, 251, 500, 201, 334}},
                   {17, {1, 2, 11, 28, 31, 126, 77, 151, 139, 413, 377, 751, 232, 385}},
                   {36, {1, 2, 11, 28, 31, 126, 77, 151, 139, 413, 377, 751, 232, 385}},
                   {37, {1, 2, 11, 56, 61, 251, 154, 301, 278, 826, 753, 1501, 274, 455}},
                   {62, {1, 2, 11, 56, 61, 251, 154, 301, 278, 826, 753, 1501, 274, 455}},
               });
    // 12 / 2.4000000000000004 is 4.999999999999999 in double precision.
    CHECK(limbs::FracLimbCount(3, 12) == 5);
}

// Base 2 starts at 34 digits per decimal place, and the rate falls to 27.2 above 50 places, 17
// above 100, 6.8 above 300 and 3.4 above 600. Products are rounded down: 301 * 6.8 = 2046.8 gives
// 2046. The other rows scale the same way from their own first value.
TEST_CASE("digit budget N") {
    CheckTable(limbs::FracDigitBudget, {1, 50, 51, 100, 101, 300, 301, 600, 601},
               {
                   {2, {34, 1700, 1387, 2720, 1717, 5100, 2046, 4080, 2043}},
                   {3, {22, 1100, 897, 1760, 1111, 3300, 1324, 2640, 1322}},
                   {4, {20, 1000, 816, 1600, 1010, 3000, 1204, 2400, 1202}},
                   {5, {20, 1000, 816, 1600, 1010, 3000, 1204, 2400, 1202}},
                   {6, {15, 750, 612, 1200, 757, 2250, 903, 1800, 901}},
                   {7, {15, 750, 612, 1200, 757, 2250, 903, 1800, 901}},
                   {8, {12, 600, 489, 960, 606, 1800, 722, 1440, 721}},
                   {9, {12, 600, 489, 960, 606, 1800, 722, 1440, 721}},
                   {11, {11, 550, 448, 880, 555, 1650, 662, 1320, 661}},
                   {12, {10, 500, 408, 800, 505, 1500, 602, 1200, 601}},
                   {62, {10, 500, 408, 800, 505, 1500, 602, 1200, 601}},
               });
    // Base 16 shares the values of 12 and 62: ten digits per place, a tenth of that above 600
    // places, so 601 places give 601 digits.
    CHECK(limbs::FracDigitBudget(16, 601) == 601);
}
