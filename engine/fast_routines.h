// The four conversions between a base and base 10 for long texts, with exactly the digits of
// the limb routines (limb_routines.h) but subquadratic: divide-and-conquer radix conversion on
// transform products. Same contracts as the limb routines; see fast_routines.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvan::fast {

// The threads a conversion of `digits` digits of `base` shares its work out to: 1 for numbers
// too short to gain from the pool (parallel.h), else the pool's.
std::size_t ThreadsFor(std::size_t digits, int base);

// As limbs::IntegerToDecimal: "" for a zero value.
std::string IntegerToDecimal(std::string_view digits, int base);

// As limbs::IntegerFromDecimal: at least one digit.
std::string IntegerFromDecimal(std::string_view decimal, int base);

// The integer digits in `from` straight to digits in `to`, without the decimal text in between:
// the same as IntegerFromDecimal(IntegerToDecimal(digits, from), to).
std::string IntegerBetween(std::string_view digits, int from, int to);

// The same for a caller that has no further use for the text, which is freed once read (a long
// number's text is among the largest blocks of its conversion); the result has at least
// `minDigits` digits (0 gives "" for zero, as IntegerToDecimal).
std::string IntegerBetween(std::string&& digits, int from, int to, std::size_t minDigits);

// As limbs::FractionToDecimal.
std::string FractionToDecimal(std::string_view digits, int base);

// As limbs::FractionFromDecimal.
std::string FractionFromDecimal(std::string_view decimal, int base);

}  // namespace quorvan::fast
