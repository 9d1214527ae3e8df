// Runs the legs of a base change on one number text, as the number field would show it.
#pragma once

#include <string>

#include "engine/converter.h"

namespace quorvan::test {

inline std::string Convert(std::string text, int from, int to, bool grouped = false) {
    ConverterState state;
    state.g_nBase = from;
    state.g_nPrevSel = from - 2;
    state.g_bGrouped = grouped ? 1 : 0;
    DisplayFields fields;
    fields.m_strNumber = std::move(text);
    NoWindow window;
    Converter(state, fields, window).RunLegs(to - 2);
    return fields.m_strNumber;
}

}  // namespace quorvan::test
