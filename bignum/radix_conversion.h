// Changing the radix of a big natural without division. See radix_conversion.cpp.
#pragma once

#include <cstddef>

#include "bignum/big_natural.h"

namespace quorvan::big {

// The value of `source` (limbs in radix `from`) as normalised limbs in radix `to`.
Limbs ConvertRadix(const Limbs& source, const Radix& from, const Radix& to);

// Source limbs converted by the basecase (tests put lengths around it and its doublings).
std::size_t BasecaseLimbs(const Radix& from, const Radix& to);

// Frees the basecase tables kept for later conversions, so that the next conversion starts from
// nothing (the tests of running out of memory fail every allocation of a whole conversion).
void ReleaseKeptTables();

}  // namespace quorvan::big
