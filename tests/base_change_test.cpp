// The base change as the window drives it: refusals, legs, the log, the info line, the state.

#include <string>
#include <vector>

#include "doctest.h"
#include "engine/converter.h"
#include "texts/texts.h"
#include "tests/text_bytes.h"

using namespace quorvan;
using test::kEnterValidDataBytes;
using test::kGroupedOffBytes;
using test::kGroupedOnBytes;

namespace {

// Expected texts are assembled from the tests' own byte constants, so a wrong byte in the
// program's texts shows up as a mismatch instead of changing both sides alike.
const std::string kBaseNumber = test::kBaseNumberBytes;
const std::string kTo = test::kToBytes;

std::string SourceLine(int base) { return " " + std::to_string(base) + kBaseNumber + ":\n"; }
std::string TargetLine(int base) { return " " + kTo + std::to_string(base) + kBaseNumber + ":\n"; }
// One log entry is the source line, the number as typed, the target line, the result and a blank
// line. Because each entry ends in that blank line, a longer log is just entries joined with +.
std::string Entry(int from, const std::string& before, int to, const std::string& after) {
    return SourceLine(from) + before + "\n" + TargetLine(to) + after + "\n\n";
}
std::string Info(int from, int to) {
    return std::to_string(from) + kBaseNumber + kTo + std::to_string(to) + kBaseNumber;
}

// Stands in for the window: the "controls" hold what the user typed; reading copies them into
// the fields, writing copies the fields back.
class FakeWindow : public ConverterWindow {
  public:
    explicit FakeWindow(DisplayFields& fields) : fields_(fields) {}
    void UpdateData(bool saveAndValidate) override {
        calls.push_back(saveAndValidate ? 'R' : 'W');
        if (saveAndValidate) {
            // A read overwrites the field, so a test must put its number in controlNumber; one
            // placed in m_strNumber would be lost here.
            fields_.m_strNumber = controlNumber;
        } else {
            controlNumber = fields_.m_strNumber;
        }
    }
    // Nothing sets this back to false, so a false value means the command was not enabled during
    // the whole life of the Dialog.
    void EnableSaveCommand() override { saveEnabled = true; }

    std::string controlNumber;
    std::string calls;
    bool saveEnabled = false;

  private:
    DisplayFields& fields_;
};

struct Dialog {
    // The window opened with `base` as the current base.
    explicit Dialog(int base = 10) {
        state.g_nBase = base;
        // The list starts at base 2, so an index is the base minus 2. Both values must describe
        // the same base, or the next pick would start from an inconsistent state.
        state.g_nPrevSel = base - 2;
    }

    // Members are constructed in this order: window binds to fields, and converter to the three
    // before it, so converter must stay last.
    ConverterState state;
    DisplayFields fields;
    FakeWindow window{fields};
    Converter converter{state, fields, window};

    // The user types `text` and picks the base `base` in the list.
    void Pick(const std::string& text, int base) {
        window.controlNumber = text;
        converter.OnSelchangeBase(base - 2);
    }
    // The control keeps what the last action wrote, so this overload converts the previous result.
    void Pick(int base) { converter.OnSelchangeBase(base - 2); }
};

}  // namespace

TEST_CASE("the texts are GBK (UTF-8 in the WebAssembly build)") {
    CHECK(std::string(texts::kEnterValidData) == kEnterValidDataBytes);
    CHECK(std::string(texts::kGroupedOn) == kGroupedOnBytes);
    CHECK(std::string(texts::kGroupedOff) == kGroupedOffBytes);
}

TEST_CASE("a conversion from base 10 and then between two other bases") {
    Dialog d;
    d.fields.m_strMessage = "WELCOME TO USE !";
    // 255 is 15 * 16 + 15, hence FF.
    d.Pick("255", 16);
    CHECK(d.window.controlNumber == "FF");
    CHECK(d.fields.m_strInfo == Info(10, 16));
    CHECK(d.fields.m_strMessage.empty());
    CHECK(d.state.g_strLog == Entry(10, "255", 16, "FF"));
    CHECK(d.state.g_nPrevSel == 14);
    CHECK(d.state.g_nBase == 16);
    CHECK(d.window.saveEnabled);
    CHECK(d.window.calls == "RW");  // read first, write last

    // FF is 3 * 64 + 7 * 8 + 7, hence 377. The log gains a single entry straight from 16 to 8,
    // without any intermediate value.
    d.Pick(8);
    CHECK(d.window.controlNumber == "377");
    CHECK(d.fields.m_strInfo == Info(16, 8));
    CHECK(d.state.g_strLog == Entry(10, "255", 16, "FF") + Entry(16, "FF", 8, "377"));
    CHECK(d.state.g_strResult == "377");
    CHECK(d.state.g_nBase == 8);
    CHECK(d.state.g_nPrevSel == 6);
    CHECK(d.state.g_bFirstLeg == 0);
    CHECK(d.state.g_bHasPoint == 0);
}

TEST_CASE("the refused texts convert nothing but the new base becomes current") {
    for (const char* text : {"0", ".", "0.", ""}) {
        CAPTURE(text);
        // A fresh dialog for each text keeps the empty log and the disabled save from depending on
        // earlier rounds.
        Dialog d;
        d.fields.m_strInfo = "earlier";
        d.state.g_nPointsTyped = 1;
        d.Pick(text, 16);
        CHECK(d.window.controlNumber.empty());
        CHECK(d.fields.m_strMessage == kEnterValidDataBytes);
        // The marker set above survives: a refusal leaves the info line alone, while the message
        // is replaced.
        CHECK(d.fields.m_strInfo == "earlier");
        CHECK(d.state.g_strLog.empty());
        CHECK_FALSE(d.window.saveEnabled);
        CHECK(d.state.g_nBase == 16);
        CHECK(d.state.g_nPrevSel == 14);
        CHECK(d.state.g_nPointsTyped == 0);
    }
    // Texts that only look like them are converted.
    for (const char* text : {"00", "0.0", ".0", " 0"}) {
        // Refusal goes by the exact text, not by the value: these are zeros too, yet each one
        // reaches the log.
        CAPTURE(text);
        Dialog d;
        d.Pick(text, 16);
        CHECK_FALSE(d.state.g_strLog.empty());
        CHECK(d.fields.m_strMessage.empty());
    }
}

TEST_CASE("picking the current base converts nothing") {
    Dialog d;
    d.fields.m_strMessage = "old message";
    d.state.g_nPointsTyped = 1;
    d.Pick("255", 10);
    CHECK(d.window.controlNumber == "255");
    CHECK(d.fields.m_strMessage.empty());
    CHECK(d.state.g_strLog.empty());
    CHECK_FALSE(d.window.saveEnabled);
    CHECK(d.state.g_nPointsTyped == 0);

    // The refusal takes precedence over the same-base case: the number is emptied here, whereas
    // 255 above was kept.
    d.Pick("0.", 10);  // the refusal still applies
    CHECK(d.window.controlNumber.empty());
    CHECK(d.fields.m_strMessage == kEnterValidDataBytes);
}

TEST_CASE("a zero without a point is logged with its digit") {
    Dialog d(8);
    d.Pick("00", 10);
    CHECK(d.window.controlNumber == "0");
    // The source keeps both typed zeros, while the result is reduced to one.
    CHECK(d.state.g_strLog == Entry(8, "00", 10, "0"));
}

TEST_CASE("grouping survives conversions, by three for decimal results from base 2") {
    Dialog d(2);
    d.state.g_bGrouped = 1;
    // Ten binary ones are 1023. The spaces in the typed number do not disturb the conversion and
    // are logged as typed.
    d.Pick("11 1111 1111", 10);
    CHECK(d.window.controlNumber == "1 023");
    CHECK(d.state.g_strLog == Entry(2, "11 1111 1111", 10, "1 023"));
    // The stored result has no separators; only the field and the log show the grouped form.
    CHECK(d.state.g_strResult == "1023");
    CHECK(d.state.g_bBinaryByFour == 1);
    CHECK(d.fields.m_strGroupState == kGroupedOnBytes);

    d.Pick(2);
    // Back in base 2 the groups are of four, counted from the right: 2 + 4 + 4 digits.
    CHECK(d.window.controlNumber == "11 1111 1111");
    d.Pick(8);  // first leg ungrouped, second grouped by three
    CHECK(d.window.controlNumber == "1 777");
    CHECK(d.state.g_bGrouped == 1);
}

TEST_CASE("grouping off, base 2 to 10 and back, then grouping on groups by four") {
    Dialog d(2);
    d.Pick("1111101000", 10);
    CHECK(d.window.controlNumber == "1000");
    d.Pick(2);
    CHECK(d.window.controlNumber == "1111101000");
    // The conversions ran ungrouped, so this call alone regroups the number on display. Its ten
    // digits, 1111101000, split from the right into 1000, 1110 and 11.
    d.converter.OnGroupDigits();
    CHECK(d.window.controlNumber == "11 1110 1000");
}

TEST_CASE("the zero-integer flag left by one conversion is set anew by the next") {
    Dialog d(8);
    d.Pick(" 0", 10);
    CHECK(d.state.g_bHaveIntDigits == 0);
    // The first pick made base 10 current. Base and index are put back by hand, because a new
    // Dialog would also discard the flag that the first conversion left at 0.
    d.state.g_nBase = 8;
    d.state.g_nPrevSel = 6;
    d.Pick("3.4", 10);
    // Octal 3.4 is 3 + 4/8, so 3.5; a stale flag must not affect the integer part.
    CHECK(d.window.controlNumber == "3.5");
    CHECK(d.state.g_bHaveIntDigits == 1);
}
