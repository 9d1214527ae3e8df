// Which routines convert a text: the limb routines (limb_routines.h) for short texts, the fast
// ones (fast_routines.h) for long ones. Both give the same digits; the choice is speed only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvan::paths {

// Texts at least this long take the fast routines. The limb routines are quadratic with a tiny
// constant; below these lengths they are about as fast, and short texts, the usual case in the
// window, keep the reference code.
constexpr std::size_t kFastIntegerDigits = 200;
constexpr std::size_t kFastFractionDigits = 300;

enum class Choice {
    kByLength,      // the thresholds above (the program's setting)
    kLimbRoutines,  // always the limb routines
    kFastRoutines,  // always the fast routines
};

// The choice for the conversions that follow (ConfigureEngine sets it; tests and the fuzz target
// compare the two kinds on the same input). A plain global, read by the thread that starts a
// conversion and never by the pool's: set it while no conversion runs.
void SetChoice(Choice choice);
Choice CurrentChoice();

// Sets a choice for the lifetime of the object, then puts the previous one back.
class ScopedChoice {
  public:
    explicit ScopedChoice(Choice choice) : previous_(CurrentChoice()) { SetChoice(choice); }
    ~ScopedChoice() { SetChoice(previous_); }
    ScopedChoice(const ScopedChoice&) = delete;
    ScopedChoice& operator=(const ScopedChoice&) = delete;

  private:
    Choice previous_;
};

// The four conversions, with the contracts of limb_routines.h.
std::string IntegerToDecimal(std::string_view digits, int base);
std::string FractionToDecimal(std::string_view digits, int base);
std::string IntegerFromDecimal(std::string_view decimal, int base);
std::string FractionFromDecimal(std::string_view decimal, int base);

// Whether an integer of `length` digits goes straight from one base to another (both other than
// 10) when no decimal text is wanted; that is worth it on the fast routines only.
bool ConvertsIntegerDirectly(std::size_t length);
// IntegerFromDecimal(IntegerToDecimal(digits, from), to) without the decimal text.
std::string IntegerBetween(std::string_view digits, int from, int to);

// An integer text (no point) from `from` to `to`, either of which may be 10, with the results of
// IntegerToDecimal, IntegerFromDecimal or IntegerBetween; takes the text and frees it once read.
std::string ConvertOwnedInteger(std::string&& digits, int from, int to);

}  // namespace quorvan::paths
