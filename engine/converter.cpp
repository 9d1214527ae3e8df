#include "engine/converter.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "bignum/parallel.h"
#include "engine/conversion_paths.h"
#include "engine/memory_budget.h"
#include "grouping/grouping.h"

namespace quorvan {

bool IsRefusedNumber(std::string_view text) {
    return text.empty() || text == "0" || text == "." || text == "0.";
}

void Converter::RunLegs(int to) {
    const int from = g_nBase;
    if (to == from) return;
    const parallel::OneThread alone(memory::PrepareConversion(number_, from, to, grouped_) == 1);
    const memory::ConversionEnd end;

    if (from == 10) {
        g_nBase = to;
        FromDecimal();
    } else if (to == 10) {
        // A decimal result is grouped by three even though g_nBase still reads 2 during the leg.
        if (from == 2) g_bBinaryByFour = 0;
        ToDecimal();
        g_bBinaryByFour = 1;
        g_nBase = 10;
    } else if (IntegerGoesDirectly()) {
        // Nothing reads the decimal text between the legs of an integer: convert it straight.
        const std::size_t intLength = SplitAtPoint();
        g_bHaveIntDigits = number_ == "0" ? 0 : 1;  // as the first leg leaves it
        g_strResult = ConvertIntegerPart(intLength, from, to);
        g_nBase = to;
        PutResult();
    } else {
        g_bFirstLeg = 1;
        ToDecimal();
        g_bFirstLeg = 0;
        g_nBase = to;
        FromDecimal();
    }
}

bool Converter::IntegerGoesDirectly() const {
    return number_.find('.') == std::string::npos && paths::ConvertsIntegerDirectly(number_.size());
}

std::size_t Converter::SplitAtPoint() {
    RemoveSpaces(number_);
    const std::size_t point = number_.find('.');
    if (point == std::string::npos) return number_.size();
    g_nPointPos = static_cast<std::int64_t>(point);
    g_nFracLen = static_cast<std::int64_t>(number_.size() - point - 1);
    g_bHasPoint = 1;
    return point;
}

void Converter::ToDecimal() {
    const std::size_t intLength = SplitAtPoint();
    const std::string_view intPart = std::string_view(number_).substr(0, intLength);
    // A lone "0" and an empty part before the point get their "0" from the fraction routine;
    // "00" does not count as zero here.
    g_bHaveIntDigits = (intPart == "0" || (intPart.empty() && g_bHasPoint)) ? 0 : 1;

    g_strResult = ConvertIntegerPart(intLength, g_nBase, 10);
    if (g_bHasPoint) FracToDecimal();

    // A zero integer part without a point ("00") or with an empty fraction ("00.") would leave
    // no digit at all; the field always shows a number.
    if (g_strResult.empty() || g_strResult == ".") g_strResult.insert(0, 1, '0');

    if (g_bFirstLeg) {
        number_ = std::move(g_strResult);  // the second leg writes a new result
    } else {
        PutResult();
    }
}

void Converter::FracToDecimal() {
    const std::string_view fraction = FractionDigits();
    if (!g_bHaveIntDigits) g_strResult += '0';
    g_strResult += '.';
    g_strResult += paths::FractionToDecimal(fraction, g_nBase);
    g_bHasPoint = 0;
    g_bHaveIntDigits = 1;
}

void Converter::FromDecimal() {
    const std::size_t intLength = SplitAtPoint();
    g_strResult = ConvertIntegerPart(intLength, 10, g_nBase);
    if (g_bHasPoint && g_nFracLen > 0) {
        FracFromDecimal();
    } else {
        g_bHasPoint = 0;  // a text ending with the point loses it
    }
    PutResult();
}

void Converter::FracFromDecimal() {
    const std::string_view fraction = FractionDigits();
    g_strResult += '.';
    g_strResult += paths::FractionFromDecimal(fraction, g_nBase);
    g_bHasPoint = 0;
}

std::string Converter::ConvertIntegerPart(std::size_t intLength, int from, int to) {
    if (intLength == number_.size()) {
        return paths::ConvertOwnedInteger(std::move(number_), from, to);
    }
    const std::string_view digits = std::string_view(number_).substr(0, intLength);
    if (from == 10) return paths::IntegerFromDecimal(digits, to);
    if (to == 10) return paths::IntegerToDecimal(digits, from);
    return paths::IntegerBetween(digits, from, to);
}

std::string_view Converter::FractionDigits() const {
    return std::string_view(number_).substr(static_cast<std::size_t>(g_nPointPos) + 1,
                                            static_cast<std::size_t>(g_nFracLen));
}

void Converter::PutResult() {
    number_ = std::move(g_strResult);
    if (grouped_) number_ = GroupDigits(number_, GroupSize(g_nBase, g_bBinaryByFour));
}

std::string ConvertNumber(std::string text, int from, int to, bool grouped) {
    Converter converter(std::move(text), from, grouped);
    converter.RunLegs(to);
    return converter.TakeNumber();
}

}  // namespace quorvan
