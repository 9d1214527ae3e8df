// The base change: its legs through base 10 over the conversion routines (conversion_paths.h),
// and grouping. A Converter works on the state, the display fields and the window that its owner
// hands it; it keeps nothing itself.
#pragma once

#include <string>
#include <string_view>

#include "engine/converter_state.h"

namespace quorvan {

class Converter {
  public:
    Converter(ConverterState& state, DisplayFields& fields, ConverterWindow& window)
        : s_(state), f_(fields), window_(window) {}

    // The user picked base list index `newIndex` (base newIndex + 2). Reads the fields, refuses
    // "0", ".", "0." and "", converts and logs when the base really changed, writes the fields.
    void OnSelchangeBase(int newIndex);
    // The same on the fields as they stand, for a caller that has just read them itself.
    void ChangeBase(int newIndex);

    // The legs of a change from the current base to list index `newIndex` on m_strNumber,
    // through base 10, without the refusal, the log or the info line. Leaves g_nBase at the
    // target base. Does nothing when the index is the current one. A number that would need more
    // memory than the process can get is refused before anything changes (NotEnoughMemory); one
    // that fits on one thread only converts on one.
    void RunLegs(int newIndex);

    // Integer part and fraction of m_strNumber from g_nBase to decimal, into m_strNumber
    // (regrouped when grouping is on, except in the first leg of a two-leg change). g_strResult
    // keeps the result ungrouped, except where the result is moved into m_strNumber instead of
    // copied: in the first leg, and in every leg after MoveResults.
    void ToDecimal();
    // Decimal m_strNumber to g_nBase, into m_strNumber (regrouped when on); g_strResult as above.
    void FromDecimal();
    void FracToDecimal();
    void FracFromDecimal();

    // Switches grouping on or off and groups or ungroups m_strNumber; writes the fields.
    void OnGroupDigits();

    // For callers that read only the number field: the result is moved into it rather than
    // copied, leaving g_strResult empty: a long number is not held twice.
    void MoveResults() { moveResults_ = true; }

  private:
    // Removes the spaces from m_strNumber, finds its first point and returns the length of the
    // integer part. Leaves g_nPointPos, g_nFracLen and g_bHasPoint alone when there is no point.
    std::size_t SplitAtPoint();
    // Whether a two-leg change may skip the decimal text: an integer without a point, long
    // enough for the fast routines.
    bool IntegerGoesDirectly() const;
    // The first intLength characters of m_strNumber, an integer part, from `from` to `to` (one
    // of them may be 10). When MoveResults was called and the text is nothing but that integer,
    // the text is handed over and freed once read: only the result is read afterwards.
    std::string ConvertIntegerPart(std::size_t intLength, int from, int to);
    // The digits after the point that the last SplitAtPoint found.
    std::string_view FractionDigits() const;
    // Puts g_strResult into m_strNumber, grouped again when grouping is on.
    void PutResult();

    ConverterState& s_;
    DisplayFields& f_;
    ConverterWindow& window_;
    bool moveResults_ = false;
};

// Whether a base change refuses `text` ("0", ".", "0." and the empty text) instead of converting
// it. Texts that only look like them ("00", " 0", ".0") are converted.
bool IsRefusedNumber(std::string_view text);

// The text that the number field shows when `text` stands in it at base `from` and the user
// picks base `to` with grouping on or off: the legs of the base change alone, with no window,
// no refusal of "0", "." or "0." and no log entry. Equal bases give the text back unchanged.
std::string ConvertNumber(std::string text, int from, int to, bool grouped);

}  // namespace quorvan
