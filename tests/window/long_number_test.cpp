// A number of 10^6 decimal digits through the real window, compared with GMP's digits. GMP cannot
// be linked into a Windows program here: the native build's gmp_reference writes the number and
// its base-16 digits into the folder QUORVAN_GMP_REFERENCE names (a Windows path), and this test
// reads them.

#include <cstdlib>
#include <string>

#include "doctest.h"
#include "tests/window/window_harness.h"

using namespace quorvan;
using namespace quorvan::test;

namespace {
std::string Reference(const char* name) {
    const std::string path = std::string(std::getenv("QUORVAN_GMP_REFERENCE")) + "\\" + name;
    return ReadFileBytes(std::wstring(path.begin(), path.end()));
}

// Equal, or where the first difference lies (a million digits are no failure message).
std::string Compare(const std::string& shown, const std::string& expected) {
    if (shown == expected) return "same";
    std::size_t at = 0;
    while (at < shown.size() && at < expected.size() && shown[at] == expected[at]) ++at;
    return "differs at " + std::to_string(at) + " of " + std::to_string(expected.size()) +
           " (shown " + std::to_string(shown.size()) + ")";
}

// Spaces between groups of three digits, counted from the right: written here on its own, not
// with the program's grouping.
std::string GroupedByThree(const std::string& digits) {
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
        grouped += digits[i];
    }
    return grouped;
}
}  // namespace

TEST_CASE("10^6 digits pasted, to 16 and back, grouped and ungrouped, give GMP's digits" *
          doctest::skip(!std::getenv("QUORVAN_GMP_REFERENCE"))) {
    const std::string decimal = Reference("decimal.txt");
    const std::string hex = Reference("hex.txt");
    REQUIRE(decimal.size() == 1000000);
    REQUIRE(hex.size() > 800000);

    MainWindow w;
    PutClipboardText(decimal);
    w.Command(ID_EDIT_PASTE_NUMBER);  // Edit > 粘贴
    CHECK(Compare(w.Number(), decimal) == "same");
    CHECK(w.Text(IDC_STATUS_MSG).empty());

    w.PickBase(16);
    CHECK(Compare(w.Number(), hex) == "same");
    w.Click(IDC_GROUP);
    CHECK(Compare(w.Number(), GroupedByThree(hex)) == "same");
    w.Click(IDC_GROUP);
    CHECK(Compare(w.Number(), hex) == "same");

    w.PickBase(10);
    CHECK(Compare(w.Number(), decimal) == "same");
    w.Click(IDC_GROUP);
    CHECK(Compare(w.Number(), GroupedByThree(decimal)) == "same");
    w.Click(IDC_GROUP);
    CHECK(Compare(w.Number(), decimal) == "same");

    // The field scrolls to its last line and shows the last digits there.
    HWND field = w.Item(IDC_NUMBER);
    SendMessageW(field, EM_SETSEL, decimal.size(), decimal.size());
    const LRESULT lines = SendMessageW(field, EM_GETLINECOUNT, 0, 0);
    CHECK(SendMessageW(field, EM_LINEFROMCHAR, decimal.size(), 0) == lines - 1);
    CHECK(SendMessageW(field, EM_GETFIRSTVISIBLELINE, 0, 0) > lines - 10);
}
