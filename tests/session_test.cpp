// The user's session as the window and the page drive it: typed characters, the change check,
// the Paste command, Clear, base changes, grouping, saving, and failures that change nothing.

#include "session/session.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "doctest.h"
#include "engine/converter.h"
#include "tests/session_front_end.h"
#include "tests/text_bytes.h"
#include "texts/texts.h"

using namespace quorvan;
using test::FrontEnd;

namespace {

// Builds the expected text from a printf format that the program uses too. A format with one
// conversion leaves `b` unused, which printf allows. snprintf cuts the result to 63 characters, so
// longer numbers are joined on outside it, as `Entry` does.
std::string Format(const char* format, int a, int b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}
// The expected log entry: source line, number, target line, number, then a blank line. Entries
// follow one another directly, so a log with one conversion must equal this text to the last
// newline.
std::string Entry(int from, const std::string& before, int to, const std::string& after) {
    return Format(texts::kLogSourceFormat, from) + before + "\n" +
           Format(texts::kLogTargetFormat, to) + after + "\n\n";
}
std::string Info(int from, int to) { return Format(texts::kInfoFormat, from, to); }

}  // namespace

// Each key takes the front end's full path: the session decides whether it goes in, and a key that
// does is appended to the field and followed by the change check.
TEST_CASE("typed characters: the digits of the base and one point go in, the rest beep") {
    struct Case {
        int base;
        std::string typed;
        std::string kept;
        int beeps;
    };
    // Capitals are the digits 10 to 35 and small letters 36 to 61, so case matters. In base 16 "F"
    // is 15 but "f" is 41, hence two beeps for "GFf"; base 37 adds just "a" (36) to base 36. A
    // typed space beeps, although the change check accepts spaces in a text.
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
        // Counting starts after the base is picked, so that the number compared below comes from
        // the typed keys alone.
        f.beeps = 0;
        f.Type(c.typed);
        CHECK(f.field == c.kept);
        // The field and the session hold the number separately, and the front end copies it over
        // just when a reply says it was rewritten, so both are compared.
        CHECK(f.session.fields().m_strNumber == c.kept);
        CHECK(f.beeps == c.beeps);
    }
}

TEST_CASE("a character from 128 up beeps once for each byte the code page gives it") {
    FrontEnd f;
    for (int bytes : {1, 2}) {
        // Calls the session directly rather than through the front end: the field plays no part,
        // and the beeps are read from the reply itself.
        const Reply reply = f.session.TypeCharacter(0x4E2D, bytes);
        CHECK_FALSE(reply.letThrough);
        CHECK(reply.beeps == bytes);
    }
    // Control characters reach the field: it deletes, copies, pastes, cuts and undoes with them.
    for (unsigned code : {8u, 3u, 22u, 24u, 26u}) CHECK(f.session.TypeCharacter(code).letThrough);
}

// The session counts points typed, not points present. Deleting one does not lower the count, so
// "152" still refuses a new point; Clear and a base change set it back to 0.
TEST_CASE("points typed: one until Clear or a base change, however many the text holds") {
    FrontEnd f;
    f.Type("1.52");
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
    f.PickBase(8);
    f.Type("0.5");
    // 0.5 in base 8 is 5/8 = 1/2 + 1/8, which is 0.101 in base 2. The converted text holds a point
    // that was not typed, so the count is 0.
    f.PickBase(2);
    CHECK(f.field == "0.101");
    f.beeps = 0;
    // The key is let through because the count is 0, which makes the text "0.101."; the change
    // check then empties the field. The one beep comes from that check, not from the key.
    f.Type(".");
    CHECK(f.field.empty());
    CHECK(f.session.fields().m_strMessage == texts::kChangeSecondPoint);
    CHECK(f.clipboardEmptied);
    CHECK(f.beeps == 1);
}

TEST_CASE("the change check keeps a faultless text as the user made it, and refuses the rest") {
    // A null `message` marks a text that the check must accept; the field then has to keep it
    // unchanged.
    struct Case {
        const char* before;
        const char* after;  // the field's text after the user's edit
        const char* message;
    };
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
        // The starting texts are faultless, so the welcome message is still there and the
        // clipboard untouched when the edit under test is made.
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
            // Accepting a text does not clear the message. The welcome text set when the session
            // was made is still shown, whereas a refusal would have replaced it.
            CHECK(f.session.fields().m_strMessage == texts::kWelcome);
            CHECK_FALSE(f.clipboardEmptied);
            CHECK(f.beeps == 0);
        }
    }
}

TEST_CASE("the Paste command replaces the number and checks it") {
    // `number` is what the field must hold afterwards. An empty `message` means the text was
    // accepted: unlike an accepted edit, an accepted paste clears the earlier message.
    struct Case {
        int base;
        const char* clipboard;
        const char* number;
        const char* message;
    };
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
        // Puts something in the field for the paste to replace. In base 2 "777" is refused itself,
        // with a beep, which is why the count is set to 0 after it.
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
    // No text at all differs from a refused text: the old number goes and the message is cleared,
    // but there is no beep and the clipboard is left alone.
    f.Paste(std::nullopt);
    CHECK(f.field.empty());
    CHECK(f.session.fields().m_strMessage.empty());
    CHECK(f.beeps == 0);
    CHECK_FALSE(f.clipboardEmptied);
}

// Sets up something for Clear to leave alone: grouping switched on, base 16 picked and a
// conversion in the log.
TEST_CASE("Clear empties the number and the message, and nothing else") {
    FrontEnd f;
    f.ToggleGrouping();
    f.Type("12.");
    f.PickBase(16);
    f.EditTo("C.8.");  // refused: a message shows
    // The refusal emptied the field, so this leaves "5". Accepting it keeps the refusal's message,
    // so Clear has both a number and a message to remove.
    f.Type("5");
    const std::string log = f.session.Log();
    f.Clear();
    CHECK(f.field.empty());
    CHECK(f.session.fields().m_strMessage.empty());
    CHECK(f.session.fields().m_strInfo == texts::kCleared);
    CHECK(f.session.fields().m_strGroupState == texts::kGroupedOn);
    // The list starts at base 2, so base 16 has index 14. Clear must not move the selection.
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

    f.Type("255");
    f.PickBase(16);
    CHECK(f.field == "FF");
    CHECK(f.session.fields().m_strMessage.empty());
    const std::string entry = f.session.Log();
    CHECK_FALSE(entry.empty());
    CHECK(f.session.SaveAvailable());
    // Converts the number now shown, not the one first typed: FF is 15 * 16 + 15 = 255, and 3 * 64
    // + 7 * 8 + 7 = 255 gives 377. The second entry is added after the first.
    f.PickBase(8);
    CHECK(f.field == "377");
    CHECK(f.session.Log().size() > entry.size());

    // Saving empties the log, and Save's availability follows it. The refused change below can
    // then be seen to add nothing.
    f.session.MarkSaved();
    CHECK(f.session.Log().empty());
    CHECK_FALSE(f.session.SaveAvailable());

    f.EditTo("0.");
    f.PickBase(10);  // refused: no entry, the base changes all the same
    CHECK(f.field.empty());
    CHECK(f.session.fields().m_strMessage == texts::kEnterValidData);
    CHECK_FALSE(f.session.SaveAvailable());
    CHECK(f.session.state().g_nBase == 10);
}

// Groups are counted outwards from the point: from the right in the integer part, from the left in
// the fraction. That is why a short group stands first in "1 234 567" and last in "123 456 7".
TEST_CASE("grouping switches on and off and survives conversions") {
    FrontEnd f;
    f.EditTo("1234567.1234567");
    f.ToggleGrouping();
    CHECK(f.field == "1 234 567.123 456 7");
    CHECK(f.session.fields().m_strGroupState == texts::kGroupedOn);
    f.ToggleGrouping();
    CHECK(f.field == "1234567.1234567");
    CHECK(f.session.fields().m_strGroupState == texts::kGroupedOff);

    f.ToggleGrouping();
    f.Clear();
    f.Type("1000");
    // Grouping stayed on through Clear, but the typed "1000" has no spaces until a conversion
    // writes it. Base 2 is grouped by four digits, so 1111101000 becomes "11 1110 1000".
    f.PickBase(2);
    CHECK(f.field == "11 1110 1000");
    f.PickBase(10);  // grouped by three although the source base is 2
    CHECK(f.field == "1 000");
}

TEST_CASE("a base change: the number shown, its log entry, the info line and the base") {
    // `number` is the text as the user left it, spaces and extra zeros included, and the log must
    // quote it that way; `shown` is the number after the change, in both the field and the log.
    struct Case {
        int from;
        bool grouped;
        const char* number;
        int to;
        const char* shown;
    };
    // Worked values: octal 3.4 is 3 + 4/8 = 3.5; ten binary ones are 1023, which is 1777 in octal.
    // "00" and "0.0" are zeros too, yet they convert, because a refusal goes by the exact text and
    // not by the value.
    const std::vector<Case> cases = {
        {10, false, "255", 16, "FF"},
        {16, false, "FF", 8, "377"},  // between two bases other than 10
        {8, false, "00", 10, "0"},    // a zero without a point is logged with its digit
        {8, false, " 0", 10, "0"},    // texts that only look like a refused one convert
        {10, false, "00", 16, "0"},
        {10, false, "0.0", 16, "0.0"},
        {10, false, ".0", 16, "0.0"},
        {8, false, "3.4", 10, "3.5"},
        {2, false, "1111101000", 10, "1000"},
        {10, false, "1000", 2, "1111101000"},
        {2, true, "11 1111 1111", 10, "1 023"},  // grouped by three although the source is base 2
        {10, true, "1 023", 2, "11 1111 1111"},
        {2, true, "11 1111 1111", 8, "1 777"},  // the first leg ungrouped, the second by three
    };
    // The one-action change and the begin, convert, complete sequence must give the same outcome,
    // so both run through the same table.
    for (const bool inSteps : {false, true}) {
        for (const Case& c : cases) {
            CAPTURE(inSteps);
            CAPTURE(c.number);
            CAPTURE(c.to);
            FrontEnd f;
            f.inSteps = inSteps;
            f.PickBase(c.from);  // the field is empty: only the base changes
            if (c.grouped) f.ToggleGrouping();
            f.EditTo(c.number);
            f.Type(".");  // a point typed, then taken back: the count starts again
            f.EditTo(c.number);
            // In numbers that already hold a point, such as "3.4", the point typed above is a
            // second one and its refusal beeps. Starting from 0 here lets the last check show that
            // the conversion itself is silent.
            f.beeps = 0;
            const Reply reply = f.PickBase(c.to);
            CHECK(reply.completed);
            CHECK(f.field == c.shown);
            CHECK(f.session.fields().m_strMessage.empty());
            CHECK(f.session.fields().m_strInfo == Info(c.from, c.to));
            // The log must hold this one entry and no other: picking the source base on an empty
            // field logged nothing.
            CHECK(f.session.Log() == Entry(c.from, c.number, c.to, c.shown));
            CHECK(f.session.SaveAvailable());
            CHECK(f.session.state().g_nBase == c.to);
            CHECK(f.session.state().g_nPrevSel == c.to - 2);
            CHECK(f.session.state().g_nPointsTyped == 0);
            CHECK(f.session.state().g_bGrouped == (c.grouped ? 1 : 0));
            CHECK(f.session.fields().m_strGroupState ==
                  (c.grouped ? test::kGroupedOnBytes : test::kGroupedOffBytes));
            CHECK(f.beeps == 0);
        }
    }
}

TEST_CASE("a refused number and the current base convert nothing, and the base becomes current") {
    struct Case {
        const char* number;
        int to;
        const char* shown;
        const char* message;
    };
    // Refusal is decided before the bases are compared: "0." at the current base 10 is still
    // emptied with a message, while "255" there stays as it is and just loses its message.
    const std::vector<Case> cases = {
        {"0", 16, "", test::kEnterValidDataBytes},
        {".", 16, "", test::kEnterValidDataBytes},
        {"0.", 16, "", test::kEnterValidDataBytes},
        {"", 16, "", test::kEnterValidDataBytes},
        {"255", 10, "255", ""},                      // the current base: the message goes
        {"0.", 10, "", test::kEnterValidDataBytes},  // at the current base too
    };
    for (const bool inSteps : {false, true}) {
        for (const Case& c : cases) {
            CAPTURE(inSteps);
            CAPTURE(c.number);
            FrontEnd f;
            f.inSteps = inSteps;
            f.Type("7");
            f.PickBase(8);  // an earlier conversion: its info line and log entry stay
            f.PickBase(10);
            f.session.MarkSaved();
            // Taken after the two conversions, so the check below can tell that a pick which
            // converts nothing leaves the line of the last real conversion in place.
            const std::string info = f.session.fields().m_strInfo;
            f.EditTo(c.number);
            f.Type(".");
            f.EditTo(c.number);
            const Reply reply = f.PickBase(c.to);
            CHECK(reply.completed);
            CHECK(f.field == c.shown);
            CHECK(f.session.fields().m_strMessage == c.message);
            CHECK(f.session.fields().m_strInfo == info);
            CHECK(f.session.Log().empty());
            CHECK_FALSE(f.session.SaveAvailable());
            CHECK(f.session.state().g_nBase == c.to);
            CHECK(f.session.state().g_nPrevSel == c.to - 2);
            // The point typed above had raised the count, so this shows that picking a base resets
            // it even when nothing is converted.
            CHECK(f.session.state().g_nPointsTyped == 0);
        }
    }
}

// Drives the session's steps directly, without the front end's `Run`. Replies that should reach
// the field therefore have to be passed to `Apply` by hand.
TEST_CASE("a conversion begun, run apart and completed; the clock ticks meanwhile") {
    FrontEnd f;
    f.Type("1.5");
    f.ToggleGrouping();

    // A base change begins with its conversion; nothing changes until it completes.
    Begun begun = f.session.BeginChangeBase(1);
    // Stops the case here if the begin returned a reply instead, since `std::get` on the wrong
    // alternative would throw.
    REQUIRE(std::holds_alternative<Conversion>(begun));
    Conversion conversion = std::get<Conversion>(begun);
    CHECK(conversion.text == "1.5");
    CHECK(conversion.from == 10);
    CHECK(conversion.to == 3);
    CHECK(conversion.grouped);
    CHECK(f.session.state().g_nBase == 10);
    CHECK_FALSE(f.session.SaveAvailable());
    // The fields not set stay zero. `tm_year` counts from 1900 and `tm_wday` from Sunday as 0, so
    // 6 is a Saturday.
    std::tm later{};
    later.tm_year = 111;
    later.tm_wday = 6;
    const std::string clock = f.session.Tick(later);  // the clock ticks meanwhile
    const std::string digits = RunConversion(conversion);
    // 1.5 does not end in base 3 (1.111...), so the expected digits come from the converter rather
    // than from a literal.
    CHECK(digits == ConvertNumber("1.5", 10, 3, true));
    f.Apply(f.session.CompleteConversion(conversion, digits));
    CHECK(f.field == digits);
    CHECK(f.session.fields().m_strClock == clock);
    CHECK(f.session.fields().m_strInfo == Info(10, 3));
    CHECK(f.session.Log() == Entry(10, "1.5", 3, digits));
    CHECK(f.session.state().g_nBase == 3);

    // The front end could not show it: all of it is taken back, but the clock.
    const Reply back = f.session.TakeBack(Action::kChangeBase, Failure::kOutOfMemory);
    CHECK_FALSE(back.completed);
    CHECK(f.session.fields().m_strNumber == "1.5");
    CHECK(f.session.Log().empty());
    CHECK(f.session.state().g_nBase == 10);
    CHECK(f.session.fields().m_strClock == clock);
    CHECK(f.session.fields().m_strMessage == texts::kConversionOutOfMemory);

    // Grouping's conversion keeps the base and switches grouping.
    begun = f.session.BeginGrouping();
    REQUIRE(std::holds_alternative<Conversion>(begun));
    conversion = std::get<Conversion>(begun);
    CHECK(conversion.from == 10);
    CHECK(conversion.to == 10);
    CHECK_FALSE(conversion.grouped);
    f.Apply(f.session.CompleteConversion(conversion, RunConversion(conversion)));
    CHECK(f.field == "1.5");
    CHECK(f.session.state().g_bGrouped == 0);
    CHECK(f.session.fields().m_strGroupState == texts::kGroupedOff);
    CHECK(f.session.Log().empty());

    // Nothing to convert: the begin is the whole action.
    f.EditTo("0.");
    begun = f.session.BeginChangeBase(14);
    REQUIRE(std::holds_alternative<Reply>(begun));
    // The reply is already the final outcome: "0." is refused, the field emptied and base 16
    // (index 14) made current, with no conversion to run or complete.
    f.Apply(std::get<Reply>(begun));
    CHECK(f.field.empty());
    CHECK(f.session.state().g_nBase == 16);
}

TEST_CASE("the texts are GBK (UTF-8 in the WebAssembly build)") {
    CHECK(std::string(texts::kEnterValidData) == test::kEnterValidDataBytes);
    CHECK(std::string(texts::kGroupedOn) == test::kGroupedOnBytes);
    CHECK(std::string(texts::kGroupedOff) == test::kGroupedOffBytes);
    // The other cases build expected entries from the program's own formats, so they would follow
    // a change in them. Here the layout is spelled out in full, with the spaces before "10" and
    // before the target text.
    CHECK(Entry(10, "1", 16, "1") == std::string(" 10") + test::kBaseNumberBytes + ":\n1\n " +
                                         test::kToBytes + "16" + test::kBaseNumberBytes +
                                         ":\n1\n\n");
}

TEST_CASE("every text the page asks for has a name; an unknown name is an error") {
    CHECK(texts::Named("welcome") == texts::kWelcome);
    CHECK(texts::Named("about") == texts::AboutText());
    CHECK(texts::Named("help") == texts::HelpText());
    // One letter short of "welcome": a mistyped name must throw rather than give back some text.
    CHECK_THROWS_AS(texts::Named("welcom"), std::out_of_range);
    // A one-digit base is padded with a space to the width of a two-digit one.
    CHECK(texts::BaseListItem(2) == std::string(" 2") + "进制");
    CHECK(texts::BaseListItem(62) == std::string("62") + "进制");
}
