#include "engine/converter.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include "bignum/parallel.h"
#include "engine/conversion_paths.h"
#include "engine/memory_budget.h"
#include "grouping/grouping.h"
#include "texts/texts.h"

namespace quorvan {
namespace {

constexpr int kDecimalIndex = 8;  // base list index i stands for base i + 2

std::string Format(const char* format, int a, int b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

}  // namespace

bool IsRefusedNumber(std::string_view text) {
    return text.empty() || text == "0" || text == "." || text == "0.";
}

void Converter::OnSelchangeBase(int newIndex) {
    window_.UpdateData(true);
    ChangeBase(newIndex);
}

void Converter::ChangeBase(int newIndex) {
    f_.m_strMessage.clear();
    if (IsRefusedNumber(f_.m_strNumber)) {
        f_.m_strNumber.clear();
        f_.m_strMessage = texts::kEnterValidData;
    }

    if (!f_.m_strNumber.empty() && newIndex != s_.g_nPrevSel) {
        const int sourceBase = s_.g_nPrevSel + 2;
        s_.g_strLog += Format(texts::kLogSourceFormat, s_.g_nBase);
        s_.g_strLog += f_.m_strNumber;
        s_.g_strLog += '\n';
        RunLegs(newIndex);
        s_.g_strLog += Format(texts::kLogTargetFormat, s_.g_nBase);
        s_.g_strLog += f_.m_strNumber;
        s_.g_strLog += "\n\n";
        window_.EnableSaveCommand();
        f_.m_strInfo = Format(texts::kInfoFormat, sourceBase, newIndex + 2);
    }

    s_.g_nPrevSel = newIndex;
    s_.g_nBase = newIndex + 2;
    s_.g_nPointsTyped = 0;
    window_.UpdateData(false);
}

void Converter::RunLegs(int newIndex) {
    if (newIndex == s_.g_nPrevSel) return;
    const int from = s_.g_nPrevSel + 2;
    const int to = newIndex + 2;
    const parallel::OneThread alone(
        memory::PrepareConversion(f_.m_strNumber, from, to, s_.g_bGrouped != 0) == 1);

    if (s_.g_nPrevSel == kDecimalIndex) {
        s_.g_nBase = to;
        FromDecimal();
    } else if (newIndex == kDecimalIndex) {
        // A decimal result is grouped by three even though g_nBase still reads 2 during the leg.
        s_.g_nBase = from;
        if (from == 2) s_.g_bBinaryByFour = 0;
        ToDecimal();
        s_.g_bBinaryByFour = 1;
        s_.g_nBase = 10;
    } else if (IntegerGoesDirectly()) {
        // Nothing reads the decimal text between the legs of an integer: convert it straight.
        const std::size_t intLength = SplitAtPoint();
        s_.g_bHaveIntDigits = f_.m_strNumber == "0" ? 0 : 1;  // as the first leg leaves it
        s_.g_strResult = ConvertIntegerPart(intLength, from, to);
        s_.g_nBase = to;
        PutResult();
    } else {
        s_.g_nBase = from;
        s_.g_bFirstLeg = 1;
        ToDecimal();
        s_.g_bFirstLeg = 0;
        s_.g_nBase = to;
        FromDecimal();
    }
}

bool Converter::IntegerGoesDirectly() const {
    const std::string& number = f_.m_strNumber;
    return number.find('.') == std::string::npos && paths::ConvertsIntegerDirectly(number.size());
}

std::size_t Converter::SplitAtPoint() {
    std::string& number = f_.m_strNumber;
    RemoveSpaces(number);
    const std::size_t point = number.find('.');
    if (point == std::string::npos) return number.size();
    s_.g_nPointPos = static_cast<std::int64_t>(point);
    s_.g_nFracLen = static_cast<std::int64_t>(number.size() - point - 1);
    s_.g_bHasPoint = 1;
    return point;
}

void Converter::ToDecimal() {
    const std::size_t intLength = SplitAtPoint();
    const std::string_view intPart = std::string_view(f_.m_strNumber).substr(0, intLength);
    // A lone "0" and an empty part before the point get their "0" from the fraction routine;
    // "00" does not count as zero here.
    s_.g_bHaveIntDigits = (intPart == "0" || (intPart.empty() && s_.g_bHasPoint)) ? 0 : 1;

    s_.g_strResult = ConvertIntegerPart(intLength, s_.g_nBase, 10);
    if (s_.g_bHasPoint) FracToDecimal();

    // A zero integer part without a point ("00") or with an empty fraction ("00.") would leave
    // no digit at all; the field always shows a number.
    if (s_.g_strResult.empty() || s_.g_strResult == ".") s_.g_strResult.insert(0, 1, '0');

    if (s_.g_bFirstLeg) {
        f_.m_strNumber = std::move(s_.g_strResult);  // the second leg writes a new result
    } else {
        PutResult();
    }
}

void Converter::FracToDecimal() {
    const std::string_view fraction = FractionDigits();
    if (!s_.g_bHaveIntDigits) s_.g_strResult += '0';
    s_.g_strResult += '.';
    s_.g_strResult += paths::FractionToDecimal(fraction, s_.g_nBase);
    s_.g_bHasPoint = 0;
    s_.g_bHaveIntDigits = 1;
}

void Converter::FromDecimal() {
    const std::size_t intLength = SplitAtPoint();
    s_.g_strResult = ConvertIntegerPart(intLength, 10, s_.g_nBase);
    if (s_.g_bHasPoint && s_.g_nFracLen > 0) {
        FracFromDecimal();
    } else {
        s_.g_bHasPoint = 0;  // a text ending with the point loses it
    }
    PutResult();
}

void Converter::FracFromDecimal() {
    const std::string_view fraction = FractionDigits();
    s_.g_strResult += '.';
    s_.g_strResult += paths::FractionFromDecimal(fraction, s_.g_nBase);
    s_.g_bHasPoint = 0;
}

std::string Converter::ConvertIntegerPart(std::size_t intLength, int from, int to) {
    std::string& number = f_.m_strNumber;
    if (moveResults_ && intLength == number.size()) {
        return paths::ConvertOwnedInteger(std::move(number), from, to);
    }
    const std::string_view digits = std::string_view(number).substr(0, intLength);
    if (from == 10) return paths::IntegerFromDecimal(digits, to);
    if (to == 10) return paths::IntegerToDecimal(digits, from);
    return paths::IntegerBetween(digits, from, to);
}

std::string_view Converter::FractionDigits() const {
    return std::string_view(f_.m_strNumber)
        .substr(static_cast<std::size_t>(s_.g_nPointPos) + 1,
                static_cast<std::size_t>(s_.g_nFracLen));
}

void Converter::PutResult() {
    if (moveResults_) {
        f_.m_strNumber = std::move(s_.g_strResult);
    } else {
        f_.m_strNumber = s_.g_strResult;
    }
    if (s_.g_bGrouped) {
        s_.g_bGrouped = 0;  // so that OnGroupDigits switches grouping on, grouping the result
        OnGroupDigits();
    }
}

void Converter::OnGroupDigits() {
    const int n = GroupSize(s_.g_nBase, s_.g_bBinaryByFour);
    RemoveSpaces(f_.m_strNumber);
    if (!s_.g_bGrouped) {
        s_.g_bGrouped = 1;
        f_.m_strGroupState = texts::kGroupedOn;
        f_.m_strNumber = GroupDigits(f_.m_strNumber, n);
    } else {
        s_.g_bGrouped = 0;
        f_.m_strGroupState = texts::kGroupedOff;
    }
    s_.g_bBinaryByFour = 1;
    window_.UpdateData(false);
}

std::string ConvertNumber(std::string text, int from, int to, bool grouped) {
    ConverterState state;
    state.g_nBase = from;
    state.g_nPrevSel = from - 2;
    state.g_bGrouped = grouped ? 1 : 0;
    DisplayFields fields;
    fields.m_strNumber = std::move(text);
    NoWindow window;
    Converter converter(state, fields, window);
    converter.MoveResults();
    converter.RunLegs(to - 2);
    return std::move(fields.m_strNumber);
}

}  // namespace quorvan
