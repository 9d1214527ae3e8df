// Digit grouping: single spaces between groups of three digits, or four in base 2.
#pragma once

#include <string>
#include <string_view>

namespace quorvan {

// Group size for a text in `base`: four for base 2 unless `binaryByFour` is 0 (a decimal result
// grouped while the base still reads 2), three otherwise.
int GroupSize(int base, int binaryByFour);

// Inserts the group spaces into a text without spaces. Groups are counted outwards from the
// first point (or from the end when there is none): leftwards through the integer part, whose
// leftmost group holds 1 to n characters, and rightwards through the fraction, whose last group
// holds 1 to n. No space goes before the first character, next to the point or at the end.
// Every character other than the point counts as one digit.
//   GroupDigits("1234567.1234567", 3) == "1 234 567.123 456 7"
//   GroupDigits("10.10101", 4)        == "10.1010 1"
std::string GroupDigits(std::string_view plain, int n);

// Removes every space character, in place.
void RemoveSpaces(std::string& text);

// The number field's text when grouping is switched on (`grouped`) or off on `text` in `base`:
// every space taken out, and the groups put in again when on.
std::string GroupNumber(std::string text, int base, bool grouped);

}  // namespace quorvan
