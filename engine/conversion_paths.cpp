/*
 * Chooses between the limb routines and the fast ones for each conversion and hands them the text
 * as given. UseFast makes the decision from the file-wide g_choice and the length, so a changed
 * choice counts from the next call on. Integers and fractions have thresholds of their own, and
 * the length counts characters, leading zeros included.
 */
#include "engine/conversion_paths.h"

#include "engine/fast_routines.h"
#include "engine/limb_routines.h"

namespace quorvan::paths {
namespace {

Choice g_choice = Choice::kByLength;

// A forced choice ignores the length. By length, the threshold itself is already fast: with 200, a
// text of 199 digits takes the limb routines and one of 200 the fast ones.
bool UseFast(std::size_t length, std::size_t threshold) {
    switch (g_choice) {
        case Choice::kLimbRoutines:
            return false;
        case Choice::kFastRoutines:
            return true;
        case Choice::kByLength:
            break;
    }
    return length >= threshold;
}

}  // namespace

void SetChoice(Choice choice) { g_choice = choice; }
Choice CurrentChoice() { return g_choice; }

std::string IntegerToDecimal(std::string_view digits, int base) {
    return UseFast(digits.size(), kFastIntegerDigits) ? fast::IntegerToDecimal(digits, base)
                                                      : limbs::IntegerToDecimal(digits, base);
}

std::string FractionToDecimal(std::string_view digits, int base) {
    return UseFast(digits.size(), kFastFractionDigits) ? fast::FractionToDecimal(digits, base)
                                                       : limbs::FractionToDecimal(digits, base);
}

std::string IntegerFromDecimal(std::string_view decimal, int base) {
    return UseFast(decimal.size(), kFastIntegerDigits) ? fast::IntegerFromDecimal(decimal, base)
                                                       : limbs::IntegerFromDecimal(decimal, base);
}

std::string FractionFromDecimal(std::string_view decimal, int base) {
    return UseFast(decimal.size(), kFastFractionDigits) ? fast::FractionFromDecimal(decimal, base)
                                                        : limbs::FractionFromDecimal(decimal, base);
}

bool ConvertsIntegerDirectly(std::size_t length) { return UseFast(length, kFastIntegerDigits); }

std::string IntegerBetween(std::string_view digits, int from, int to) {
    if (ConvertsIntegerDirectly(digits.size())) return fast::IntegerBetween(digits, from, to);
    return limbs::IntegerFromDecimal(limbs::IntegerToDecimal(digits, from), to);
}

std::string ConvertOwnedInteger(std::string&& digits, int from, int to) {
    if (UseFast(digits.size(), kFastIntegerDigits)) {
        // The fast routine frees the text once its limbs are read, before the radix change. The
        // last argument is the least number of digits: a zero becomes an empty text in base 10, as
        // from IntegerToDecimal, and "0" in other bases.
        return fast::IntegerBetween(std::move(digits), from, to, to == 10 ? 0 : 1);
    }
    if (from == 10) return limbs::IntegerFromDecimal(digits, to);
    if (to == 10) return limbs::IntegerToDecimal(digits, from);
    return limbs::IntegerFromDecimal(limbs::IntegerToDecimal(digits, from), to);
}

}  // namespace quorvan::paths
