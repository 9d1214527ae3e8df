// The user's session as the window and the page drive it: typed characters, the change check,
// the Paste command, Clear, base changes, grouping, saving, and failures that change nothing.

#include "session/session.h"

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "doctest.h"
#include "tests/session_front_end.h"
#include "texts/texts.h"

using namespace quorvan;
using test::FrontEnd;

TEST_CASE("typed characters: the digits of the base and one point go in, the rest beep") {
    struct Case {
        int base;
        std::string typed;
        std::string kept;
        int beeps;
    };
    // In base 16, "GFf" keeps F: G is past the last digit and the small f is no digit there, hence
    // two beeps. Small letters become digits from base 37 on, where "ab" keeps just the a, digit
    // 36.
    const std::vector<Case> cases = {
        {16, "GFf", "F", 2},     {36, "aZ", "Z", 1},       {37, "ab", "a", 1},
        {62, "zZ", "zZ", 0},     {9, "98", "8", 1},        {2, "21", "1", 1},
        {10, " -+,\x7F", "", 5}, {10, "1.5.2", "1.52", 1},  // the second point beeps
    };
    for (const Case& c : cases) {
        CAPTURE(c.base);
        CAPTURE(c.typed);
        FrontEnd f;
        f.PickBase(c.base);  // the field is empty: only the base changes
        // Drops the beeps of the base change, so that the count below comes from typing alone.
        f.beeps = 0;
        f.Type(c.typed);
        CHECK(f.field == c.kept);
        // The session learns of the text through the change check that follows each character let
        // in, so both copies must agree.
        CHECK(f.session.fields().m_strNumber == c.kept);
        CHECK(f.beeps == c.beeps);
    }
}

TEST_CASE("a character from 128 up beeps once for each byte the code page gives it") {
    FrontEnd f;
    for (int bytes : {1, 2}) {
        // Asks the session directly, past the front end, so the reply's own beep count is compared
        // and no edit follows.
        const Reply reply = f.session.TypeCharacter(0x4E2D, bytes);
        CHECK_FALSE(reply.letThrough);
        CHECK(reply.beeps == bytes);
    }
    // Control characters reach the field: it deletes, copies, pastes, cuts and undoes with them.
    for (unsigned code : {8u, 3u, 22u, 24u, 26u}) CHECK(f.session.TypeCharacter(code).letThrough);
}

TEST_CASE("points typed: one until Clear or a base change, however many the text holds") {
    FrontEnd f;
    f.Type("1.52");
    // This edit does not pass through TypeCharacter, so the count of typed points stays at 1
    // although the text no longer holds one.
    f.EditTo("152");  // the point deleted again
    f.beeps = 0;
    f.Type(".");
    CHECK(f.field == "152");
    CHECK(f.beeps == 1);
    f.Clear();
    f.Type(".");
    CHECK(f.field == ".");

    // After a conversion the count starts again: a point can be typed into "0.101", and the
    // change check then refuses the text's second point.
    f.Clear();
    // With the field empty this changes the base without a conversion. Octal 0.5 is 5/8, which is
    // 1/2 + 1/8, or 0.101 in binary.
    f.PickBase(8);
    f.Type("0.5");
    f.PickBase(2);
    CHECK(f.field == "0.101");
    f.beeps = 0;
    // The point is let through, making "0.101."; the single beep below therefore comes from the
    // change check and not from the key.
    f.Type(".");
    CHECK(f.field.empty());
    CHECK(f.session.fields().m_strMessage == texts::kChangeSecondPoint);
    CHECK(f.clipboardEmptied);
    CHECK(f.beeps == 1);
}

TEST_CASE("the change check keeps a faultless text as the user made it, and refuses the rest") {
    struct Case {
        const char* before;
        const char* after;  // the field's text after the user's edit
        const char* message;
    };
    // When a text has two faults the leftmost decides the message: in "1x.2.3" the x comes before
    // the second point, in "1.2.x" after it.
    const std::vector<Case> cases = {
        {"2.", "2.1.5", texts::kChangeSecondPoint},
        {"999", "99912ab", texts::kChangeRefusedCharacter},
        {"", "12\r\n34", texts::kChangeRefusedCharacter},  // a line break is refused
        {"1", "1x.2.3", texts::kChangeRefusedCharacter},   // the first fault from the left
        {"1", "1.2.x", texts::kChangeSecondPoint},
        {"12", "123 4.5", nullptr},  // spaces are allowed; an earlier message stays
    };
    for (const Case& c : cases) {
        CAPTURE(c.after);
        FrontEnd f;
        f.EditTo(c.before);
        f.beeps = 0;
        f.EditTo(c.after);
        if (c.message) {
            CHECK(f.field.empty());
            CHECK(f.session.fields().m_strMessage == c.message);
            CHECK(f.clipboardEmptied);
            CHECK(f.beeps == 1);
        } else {
            CHECK(f.field == c.after);
            // A faultless edit leaves the message alone, so the welcome text from the start is
            // still there.
            CHECK(f.session.fields().m_strMessage == texts::kWelcome);
            CHECK_FALSE(f.clipboardEmptied);
            CHECK(f.beeps == 0);
        }
    }
}

TEST_CASE("the Paste command replaces the number and checks it") {
    struct Case {
        int base;
        const char* clipboard;
        const char* number;
        const char* message;
    };
    // An empty message marks a text that is accepted. Unlike a faultless edit, a faultless paste
    // also clears the message shown before.
    const std::vector<Case> cases = {
        {10, "1.2.3", "", texts::kPasteSecondPoint},
        {10, "12 345.6", "12 345.6", ""},  // spaces kept, not regrouped
        {16, "1.5a", "", texts::kPasteRefusedCharacter},
        {16, "1.5A", "1.5A", ""},
        {62, "Zz9.a", "Zz9.a", ""},
        {2, "102", "", texts::kPasteRefusedCharacter},  // refused whole, not cut to "10"
        {10, "1x.2.3", "", texts::kPasteRefusedCharacter},
        {10, "1.2.x", "", texts::kPasteSecondPoint},
    };
    for (const Case& c : cases) {
        CAPTURE(c.clipboard);
        FrontEnd f;
        f.PickBase(c.base);
        f.EditTo("777");
        f.beeps = 0;
        f.Paste(c.clipboard);
        CHECK(f.field == c.number);
        CHECK(f.session.fields().m_strMessage == c.message);
        const bool refused = c.message[0] != '\0';
        CHECK(f.beeps == (refused ? 1 : 0));
        CHECK(f.clipboardEmptied == refused);
    }
}

TEST_CASE("the Paste command with a clipboard that cannot be read empties the field silently") {
    FrontEnd f;
    f.EditTo("12");
    // No value means the clipboard gave no text: the old "12" still goes, but nothing was refused,
    // so there is neither beep nor message.
    f.Paste(std::nullopt);
    CHECK(f.field.empty());
    CHECK(f.session.fields().m_strMessage.empty());
    CHECK(f.beeps == 0);
    CHECK_FALSE(f.clipboardEmptied);
}

TEST_CASE("Clear empties the number and the message, and nothing else") {
    FrontEnd f;
    // The steps up to Clear give it something to wrongly reset: grouping switched on, a base other
    // than the first, a log entry from the conversion, and a message that typing the 5 leaves in
    // place.
    f.ToggleGrouping();
    f.Type("12.");
    f.PickBase(16);
    f.EditTo("C.8.");  // refused: a message shows
    f.Type("5");
    const std::string log = f.session.Log();
    f.Clear();
    CHECK(f.field.empty());
    CHECK(f.session.fields().m_strMessage.empty());
    CHECK(f.session.fields().m_strInfo == texts::kCleared);
    CHECK(f.session.fields().m_strGroupState == texts::kGroupedOn);
    // The index is the base less 2, so 14 is base 16.
    CHECK(f.session.state().g_nPrevSel == 14);
    CHECK(f.session.state().g_nPointsTyped == 0);
    CHECK(f.session.Log() == log);
    CHECK(f.session.SaveAvailable());
}

TEST_CASE("a base change converts, logs and makes Save available until the log is saved") {
    FrontEnd f;
    CHECK(f.session.fields().m_strMessage == texts::kWelcome);
    CHECK(f.session.fields().m_strGroupState == texts::kGroupedOff);
    CHECK_FALSE(f.session.SaveAvailable());
    // The argument is a list index, base less 2: 14 asks about base 16, and 8 further down about
    // base 10. Asking changes nothing, as the conversion below still starts from decimal 255.
    CHECK(f.session.ChangeBaseConverts(14) == false);  // an empty field is refused

    f.Type("255");
    CHECK(f.session.ChangeBaseConverts(14));
    CHECK_FALSE(f.session.ChangeBaseConverts(8));  // the current base
    f.PickBase(16);
    CHECK(f.field == "FF");
    CHECK(f.session.fields().m_strMessage.empty());
    const std::string entry = f.session.Log();
    CHECK_FALSE(entry.empty());
    CHECK(f.session.SaveAvailable());
    f.PickBase(8);
    CHECK(f.field == "377");
    // The second conversion adds to the log instead of replacing the first entry.
    CHECK(f.session.Log().size() > entry.size());

    f.session.MarkSaved();
    CHECK(f.session.Log().empty());
    CHECK_FALSE(f.session.SaveAvailable());

    // "0." passes the change check, since it may be the start of a longer number, but a conversion
    // refuses it as holding no value.
    f.EditTo("0.");
    f.PickBase(10);  // refused: no entry, the base changes all the same
    CHECK(f.field.empty());
    CHECK(f.session.fields().m_strMessage == texts::kEnterValidData);
    CHECK_FALSE(f.session.SaveAvailable());
    CHECK(f.session.state().g_nBase == 10);
}

TEST_CASE("grouping switches on and off and survives conversions") {
    FrontEnd f;
    // Groups are counted away from the point on both sides, so the short group comes first in the
    // integer part and last in the fraction.
    f.EditTo("1234567.1234567");
    f.ToggleGrouping();
    CHECK(f.field == "1 234 567.123 456 7");
    CHECK(f.session.fields().m_strGroupState == texts::kGroupedOn);
    f.ToggleGrouping();
    CHECK(f.field == "1234567.1234567");
    CHECK(f.session.fields().m_strGroupState == texts::kGroupedOff);

    // Grouping is on again before the number is typed, so the converted text must come out grouped
    // without another toggle. Decimal 1000 is 1111101000 in binary, grouped by four from the
    // right.
    f.ToggleGrouping();
    f.Clear();
    f.Type("1000");
    f.PickBase(2);
    CHECK(f.field == "11 1110 1000");
    // The source text now holds group spaces, which the conversion has to skip; the group size
    // follows the target base.
    f.PickBase(10);  // grouped by three although the source base is 2
    CHECK(f.field == "1 000");
}

TEST_CASE("a snapshot converted elsewhere and merged back is the same as converting here") {
    FrontEnd here;
    here.Type("1.5");
    here.ToggleGrouping();
    // Copied before the conversion, so both sessions start from the same number, grouping and
    // empty log.
    FrontEnd there = here;

    const Reply direct = here.PickBase(3);

    Session worker(there.session.Snapshot());  // what the page's worker receives
    // Index 1 is base 3, the same change as PickBase(3) above.
    const Reply away = worker.ChangeBase(1);
    std::tm later{};
    later.tm_year = 111;
    later.tm_wday = 6;
    // The tick comes after the snapshot was taken, so the worker's copy holds an older clock.
    // Merge must keep this newer one while it takes over the converted number, the base and the
    // log.
    const std::string clock = there.session.Tick(later);  // the clock ticked meanwhile
    // The worker's log is passed beside its snapshot, so that the entry for the conversion comes
    // back too.
    there.session.Merge(Session(worker.Snapshot(), worker.Log()));
    CHECK(there.session.fields().m_strClock == clock);
    CHECK(away.numberRewritten == direct.numberRewritten);
    CHECK(there.session.fields().m_strNumber == here.session.fields().m_strNumber);
    CHECK(there.session.fields().m_strInfo == here.session.fields().m_strInfo);
    CHECK(there.session.Log() == here.session.Log());
    CHECK(there.session.state().g_nBase == 3);
    CHECK(there.session.state().g_bGrouped == 1);
}

TEST_CASE("every text the page asks for has a name; an unknown name is an error") {
    CHECK(texts::Named("welcome") == texts::kWelcome);
    CHECK(texts::Named("about") == texts::AboutText());
    CHECK(texts::Named("help") == texts::HelpText());
    // A misspelt name throws, so a mistake in the page cannot pass as an empty text.
    CHECK_THROWS_AS(texts::Named("welcom"), std::out_of_range);
    // One-digit bases are padded with a space to the width of two-digit ones.
    CHECK(texts::BaseListItem(2) == std::string(" 2") + "进制");
    CHECK(texts::BaseListItem(62) == std::string("62") + "进制");
}
