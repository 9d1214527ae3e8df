// The base change: its legs through base 10 over the conversion routines (conversion_paths.h).
// A Converter is one conversion's: it owns the number text and the scratch of the legs, and
// nothing outside it reads or writes them while it runs, so that any thread or worker can run one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quorvan {

class Converter {
  public:
    // `text` as the number field shows it in base `from`, grouped when `grouped`.
    Converter(std::string text, int from, bool grouped)
        : number_(std::move(text)), g_nBase(from), grouped_(grouped) {}

    // The legs of a change from the current base to base `to` on the text, through base 10.
    // Leaves the text in base `to`, regrouped when grouping is on (except between the legs of a
    // two-leg change). Does nothing when `to` is the current base. A number that would need more
    // memory than the process can get is refused before anything changes (NotEnoughMemory); one
    // that fits on one thread only converts on one.
    void RunLegs(int to);

    // The text as the last legs left it; the converter holds none afterwards.
    std::string TakeNumber() { return std::move(number_); }

  private:
    // Integer part and fraction of the text from g_nBase to decimal, into the text (regrouped
    // when grouping is on, except in the first leg of a two-leg change).
    void ToDecimal();
    // The decimal text to g_nBase, into the text (regrouped when on).
    void FromDecimal();
    void FracToDecimal();
    void FracFromDecimal();

    // Removes the spaces from the text, finds its first point and returns the length of the
    // integer part. Leaves g_nPointPos, g_nFracLen and g_bHasPoint alone when there is no point.
    std::size_t SplitAtPoint();
    // Whether a two-leg change may skip the decimal text: an integer without a point, long
    // enough for the fast routines.
    bool IntegerGoesDirectly() const;
    // The first intLength characters of the text, an integer part, from `from` to `to` (one of
    // them may be 10). When the text is nothing but that integer, it is handed over and freed
    // once read: only the result is read afterwards.
    std::string ConvertIntegerPart(std::size_t intLength, int from, int to);
    // The digits after the point that the last SplitAtPoint found.
    std::string_view FractionDigits() const;
    // Moves g_strResult into the text, grouped again when grouping is on.
    void PutResult();

    std::string number_;  // the number text, in g_nBase
    int g_nBase;          // base of the text (during a leg: the base that the leg reads)
    bool grouped_;        // the result is shown grouped
    // The scratch of the legs. Text lengths and positions are 64-bit on every target: a number
    // may pass 2^31 characters.
    int g_bHaveIntDigits = 1;      // 0: the integer part being converted is "0" or empty
    int g_bBinaryByFour = 1;       // 0 only during the to-decimal leg of a base-2 -> base-10 change
    std::int64_t g_nFracLen = 0;   // characters after the point (spaces removed)
    std::int64_t g_nPointPos = 0;  // position of the point (spaces removed)
    int g_bHasPoint = 0;           // the number being converted has a point
    int g_bFirstLeg = 0;           // the to-decimal leg of a two-leg change is running
    std::string g_strResult;       // the result of a leg, ungrouped, until PutResult
};

// Whether a base change refuses `text` ("0", ".", "0." and the empty text) instead of converting
// it. Texts that only look like them ("00", " 0", ".0") are converted.
bool IsRefusedNumber(std::string_view text);

// The text that the number field shows when `text` stands in it at base `from` and the user
// picks base `to` with grouping on or off: the legs of the base change alone, with no session,
// no refusal of "0", "." or "0." and no log entry. Equal bases give the text back unchanged.
std::string ConvertNumber(std::string text, int from, int to, bool grouped);

}  // namespace quorvan
