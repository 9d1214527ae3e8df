// The state that the converter, the input checks, the grouping and the window share, and the
// five texts of the main window. Plain data: a user's session (session/) owns one of each and
// hands them to the engine; tests and the command-line tool make their own.
#pragma once

#include <cstdint>
#include <string>

namespace quorvan {

// Flags are 0 or 1; names and start values are those the rest of the program relies on. The
// scalars come first, apart from the two texts, so that they can be copied without a long log.
struct ConverterScalars {
    int g_nBase = 10;          // base of the number text now shown (during a leg: its base)
    int g_nPrevSel = 8;        // base list index of the current base: g_nBase - 2 between handlers
    int g_bHaveIntDigits = 1;  // 0: the integer part being converted is "0" or empty
    int g_bBinaryByFour = 1;   // 0 only during the to-decimal leg of a base-2 -> base-10 change
    int g_bTopMostNext = 1;    // the next always-on-top command makes the window topmost
    // Text lengths and positions are 64-bit on every target: a number may pass 2^31 characters.
    std::int64_t g_nFracLen = 0;   // characters after the point (spaces removed)
    std::int64_t g_nPointPos = 0;  // position of the point (spaces removed)
    char g_szWeekday[4] = {};      // weekday character of the clock line
    int g_bGrouped = 0;            // digit grouping is on
    int g_bHasPoint = 0;           // the number being converted has a point
    int g_bFirstLeg = 0;           // the to-decimal leg of a two-leg change is running
    int g_nPointsTyped = 0;        // points typed since the last base change or Clear
};

struct ConverterState : ConverterScalars {
    std::string g_strLog;     // the conversion log
    std::string g_strResult;  // scratch result of the conversion routines, ungrouped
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

// What the engine needs from the window. The window implements it; tests fake it; the
// command-line tool has no window and passes NoWindow.
class ConverterWindow {
  public:
    virtual ~ConverterWindow() = default;
    // true: read all DisplayFields from the controls; false: write all of them to the controls,
    // discarding the controls' change notifications while doing so.
    virtual void UpdateData(bool saveAndValidate) = 0;
    virtual void EnableSaveCommand() = 0;
};

class NoWindow final : public ConverterWindow {
  public:
    void UpdateData(bool) override {}
    void EnableSaveCommand() override {}
};

}  // namespace quorvan
