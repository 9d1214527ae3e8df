// The state of a user's session with the converter, and the five texts of the main window. Plain
// data: a Session (session.h) owns one of each. A conversion keeps its scratch in the engine's
// Converter, for as long as it runs.
#pragma once

#include <string>

namespace quorvan {

// Flags are 0 or 1; names and start values are those the rest of the program relies on. The
// scalars come apart from the log, so that they can be copied without it.
struct ConverterScalars {
    int g_nBase = 10;          // base of the number text now shown
    int g_nPrevSel = 8;        // base list index of the current base: g_nBase - 2
    int g_bTopMostNext = 1;    // the next always-on-top command makes the window topmost
    char g_szWeekday[4] = {};  // weekday character of the clock line
    int g_bGrouped = 0;        // digit grouping is on
    int g_nPointsTyped = 0;    // points typed since the last base change or Clear
};

struct ConverterState : ConverterScalars {
    std::string g_strLog;  // the conversion log (empty where a LogKeeper keeps it)
};

// The texts bound to the main window's edit controls. They are exchanged with the controls as
// a whole, in this order, never field by field.
struct DisplayFields {
    std::string m_strInfo;        // right status field: the last conversion
    std::string m_strNumber;      // the number field
    std::string m_strMessage;     // middle status field: messages
    std::string m_strGroupState;  // left status field: grouping on or off
    std::string m_strClock;       // clock line
};

}  // namespace quorvan
