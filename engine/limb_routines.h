// The four digit-level conversions between a base and base 10, on arrays of five-digit decimal
// limbs. They take and return plain digit texts (no spaces, no point); the flow around them
// (point search, leading "0", regrouping) lives in converter.cpp. See limb_routines.cpp for how
// each one works and why its digits are exactly these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvan::limbs {

// Integer digits in `base` to decimal digits. A zero value (all zeros, or no digits) gives "".
std::string IntegerToDecimal(std::string_view digits, int base);

// Fraction digits in `base` (the digits after the point) to decimal fraction digits, summed in
// fixed point with 5 * FracLimbCount places and trailing zeros removed; may be "".
std::string FractionToDecimal(std::string_view digits, int base);

// Decimal integer digits to digits in `base`; always at least one digit ("0" for zero).
std::string IntegerFromDecimal(std::string_view decimal, int base);

// Decimal fraction digits (at least one) to the first digits of their exact expansion in `base`:
// at most FracDigitBudget digits, fewer when the expansion ends sooner.
std::string FractionFromDecimal(std::string_view decimal, int base);

// The limb count M of a fraction of `length` digits in `base` converted to decimal.
std::int64_t FracLimbCount(int base, std::int64_t length);

// The digit budget N of a decimal fraction of `length` digits converted to `base`.
std::int64_t FracDigitBudget(int base, std::int64_t length);

}  // namespace quorvan::limbs
