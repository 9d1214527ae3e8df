// The number field's model without a window: line breaks from widths, edits and their undo,
// caret motions, clicks and the view.

#include "field/field_model.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "doctest.h"

using namespace quorvan::field;

namespace {
Text U(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }

// Digits 10 pixels wide, '1' 4, space and point 5, anything else 12.
int TestWidth(char16_t c) {
    if (c == u'1') return 4;
    if (c >= u'0' && c <= u'9') return 10;
    if (c == u' ' || c == u'.') return 5;
    return 12;
}

std::vector<std::size_t> Starts(const LineLayout& layout) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < layout.LineCount(); ++i) starts.push_back(layout.Start(i));
    return starts;
}

// A field 100 pixels wide (ten digits a line) and four lines of 20 pixels high.
FieldModel Field(const std::string& text) {
    FieldModel field;
    field.SetFont(TestWidth, 20);
    field.SetArea(100, 80);
    field.SetLimit(1000);
    field.SetText(U(text));
    return field;
}

template <class Chars>
std::string Ascii(const Chars& text) {
    return std::string(text.begin(), text.end());
}
}  // namespace

TEST_CASE("lines break before the first character that would cross the width") {
    struct Case {
        std::string text;
        int width;
        std::vector<std::size_t> starts;
    };
    const std::vector<Case> cases = {
        {"", 100, {0}},
        {"0123456789", 100, {0}},                      // exactly full: one line
        {"01234567890", 100, {0, 10}},                 // one more digit wraps
        {"11111111111111111111111111", 100, {0, 25}},  // narrow digits: 25 on a line
        {"123 456.78", 50, {0, 6}},                    // spaces and points are characters too
        {"0000", 5, {0, 1, 2, 3}},                     // wider than the field: one a line
        {"12\n34", 100, {0, 3}},                       // a line feed ends its line
        {"12\r\n", 100, {0, 4}},                       // ... and leaves an empty last line
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        CharWidths widths(TestWidth);
        CHECK(Starts(LineLayout::Built(U(c.text), widths, c.width)) == c.starts);
    }

    // A surrogate pair never splits: the pair moves to the next line whole, in a font of one
    // width too.
    CharWidths widths(TestWidth);
    const Text pair = U("000000000") + u"\xD83D\xDE00";  // nine digits, then one emoji
    CHECK(Starts(LineLayout::Built(pair, widths, 100)) == std::vector<std::size_t>{0, 9});
    CharWidths oneWidth([](char16_t) { return 10; });
    CHECK(Starts(LineLayout::Built(pair, oneWidth, 100)) == std::vector<std::size_t>{0, 9});
}

TEST_CASE("an edit at a wrapped surrogate pair lays out the line before it again") {
    // Eight characters of 12 pixels fit a line of 100: a pair at the eighth and ninth moves on.
    CharWidths widths(TestWidth);
    const Text highs(8, u'\xD83D');
    const Text paired = highs + u"\xDE00";
    const LineLayout layout = LineLayout::Built(paired, widths, 100);
    REQUIRE(Starts(layout) == std::vector<std::size_t>{0, 7});
    // Without its low half, the eighth character fits on the first line again.
    CHECK(Starts(layout.Updated({paired, 8, 9, Text()}, widths)) == std::vector<std::size_t>{0});
    // Typed after it, the low half takes it on to the next line.
    const LineLayout single = LineLayout::Built(highs, widths, 100);
    CHECK(Starts(single.Updated({highs, 8, 8, u"\xDE00"}, widths)) ==
          std::vector<std::size_t>{0, 7});
}

TEST_CASE("an edit re-laid from its line gives the layout of the whole text laid again") {
    std::mt19937 rng(7);
    const std::string alphabet = "0123456789 .1111\n";
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = static_cast<int>(rng() % 300);
        for (int i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
        const int width = 20 + static_cast<int>(rng() % 120);
        CharWidths widths(TestWidth);
        const LineLayout before = LineLayout::Built(U(text), widths, width);

        const std::size_t from = rng() % (text.size() + 1);
        const std::size_t to = from + rng() % (text.size() - from + 1) / (1 + rng() % 8);
        std::string insert;
        const int inserted = static_cast<int>(rng() % 4 == 0 ? rng() % 40 : rng() % 3);
        for (int i = 0; i < inserted; ++i) insert += alphabet[rng() % alphabet.size()];
        const Text old = U(text);
        const Text ins = U(insert);
        const LineLayout updated = before.Updated({old, from, to, ins}, widths);

        std::string after = text;
        after.replace(from, to - from, insert);
        CAPTURE(text);
        CAPTURE(after);
        CAPTURE(width);
        REQUIRE(Starts(updated) == Starts(LineLayout::Built(U(after), widths, width)));
    }
}

TEST_CASE("characters of one width: the line starts follow from the length, through any edit") {
    // The line starts by the rule itself, one character after the other.
    const auto reference = [](const Text& text, int width) {
        std::vector<std::size_t> starts{0};
        int x = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int w = TestWidth(text[i]);
            if (i > starts.back() && x + w > width) {
                starts.push_back(i);
                x = 0;
            }
            x += w;
        }
        return starts;
    };
    std::mt19937 rng(11);
    // Digits but 1 are all 10 wide; '1', the space and the point break the likeness.
    const std::vector<std::string> alphabets = {"0234567890", "0234567890", "02345678901 ."};
    for (int round = 0; round < 3000; ++round) {
        const std::string& alphabet = alphabets[rng() % alphabets.size()];
        const auto randomText = [&](int length) {
            Text text;
            for (int i = 0; i < length; ++i)
                text += static_cast<char16_t>(alphabet[rng() % alphabet.size()]);
            return text;
        };
        const int width = 5 + static_cast<int>(rng() % 120);  // below one digit too
        CharWidths widths(TestWidth);
        Text text = randomText(static_cast<int>(rng() % 200));
        LineLayout layout = LineLayout::Built(text, widths, width);
        REQUIRE(Starts(layout) == reference(text, width));
        for (int edit = 0; edit < 4; ++edit) {
            const std::size_t from = rng() % (text.size() + 1);
            const std::size_t to = from + rng() % (text.size() - from + 1);
            const Text insert = randomText(static_cast<int>(rng() % 12));
            layout = layout.Updated({text, from, to, insert}, widths);
            text.replace(from, to - from, insert);
            CAPTURE(Ascii(text));
            CAPTURE(width);
            REQUIRE(Starts(layout) == reference(text, width));
        }
    }
}

TEST_CASE("typing, deleting and undo: one level, and undo undoes itself") {
    FieldModel field = Field("");
    for (char c : std::string("123")) field.ReplaceSelection(Text(1, c), EditKind::Typing);
    CHECK(Ascii(field.text()) == "123");
    REQUIRE(field.CanUndo());
    field.Undo();  // the typed run goes as one
    CHECK(Ascii(field.text()).empty());
    field.Undo();  // and comes back
    CHECK(Ascii(field.text()) == "123");
    CHECK(field.selectionStart() == 0);
    CHECK(field.selectionEnd() == 3);

    field.Select(3, 3);
    field.Backspace();
    field.Backspace();
    CHECK(Ascii(field.text()) == "1");
    field.Undo();  // both deleted characters come back at once
    CHECK(Ascii(field.text()) == "123");

    field.Select(1, 3);  // "23" selected, typed over
    field.ReplaceSelection(u"9", EditKind::Typing);
    field.ReplaceSelection(u"8", EditKind::Typing);
    CHECK(Ascii(field.text()) == "198");
    field.Undo();
    CHECK(Ascii(field.text()) == "123");

    field.Select(0, 0);
    field.DeleteForward();
    field.DeleteForward();
    CHECK(Ascii(field.text()) == "3");
    field.Undo();
    CHECK(Ascii(field.text()) == "123");

    field.SetText(u"55");  // a whole new text empties the undo
    CHECK_FALSE(field.CanUndo());
    CHECK(field.caret() == 0);
}

TEST_CASE("the limit cuts what is typed or pasted, not what is set") {
    FieldModel field = Field("12345");
    field.SetLimit(7);
    field.Select(5, 5);
    bool cut = false;
    field.ReplaceSelection(u"6789", EditKind::Other, true, &cut);
    CHECK(Ascii(field.text()) == "1234567");
    CHECK(cut);
    CHECK_FALSE(field.ReplaceSelection(u"8", EditKind::Typing).has_value());
    field.Select(0, 2);  // replacing a selection makes room
    CHECK(field.ReplaceSelection(u"99", EditKind::Typing).has_value());
    CHECK(Ascii(field.text()) == "9934567");
    field.SetText(U("0123456789"));
    CHECK(field.size() == 10);
}

TEST_CASE("a surrogate pair and CR LF are one character to Left, Right, Backspace and Delete") {
    // "1", an emoji's surrogate pair, "2", CR LF, "3".
    const Text e = u"\xD83D\xDE00";
    const Text text = u"1" + e + u"2\r\n3";
    struct Case {
        const char* what;
        std::size_t caret;
        std::size_t left, right;  // where Left and Right go
        Text afterBackspace, afterDelete;
    };
    const std::vector<Case> cases = {
        {"before the pair", 1, 0, 3, e + u"2\r\n3", u"12\r\n3"},
        {"after the pair", 3, 1, 4, u"12\r\n3", u"1" + e + u"\r\n3"},
        {"before CR LF", 4, 3, 6, u"1" + e + u"\r\n3", u"1" + e + u"23"},
        {"after CR LF", 6, 4, 7, u"1" + e + u"23", u"1" + e + u"2\r\n"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        FieldModel field;
        field.SetText(text);
        field.Select(c.caret, c.caret);
        field.Move(Motion::Left, false);
        CHECK(field.caret() == c.left);
        field.Select(c.caret, c.caret);
        field.Move(Motion::Right, false);
        CHECK(field.caret() == c.right);
        field.Select(c.caret, c.caret);
        REQUIRE(field.Backspace().has_value());
        CHECK(field.text() == c.afterBackspace);
        field.SetText(text);
        field.Select(c.caret, c.caret);
        REQUIRE(field.DeleteForward().has_value());
        CHECK(field.text() == c.afterDelete);
    }
}

TEST_CASE("the text is kept a byte a character until a character above 255 enters") {
    // Each step on the field, the text after it, and whether it is kept two bytes a character.
    const Text wide = u"\u4e2d";
    struct Step {
        const char* what;
        std::function<void(FieldModel&)> run;
        Text text;
        bool wide;
    };
    const std::vector<Step> steps = {
        {"set", [](FieldModel& f) { f.SetText(U("1234")); }, u"1234", false},
        {"type Latin-1", [](FieldModel& f) { f.ReplaceSelection(u"\u00e9", EditKind::Typing); },
         u"\u00e91234", false},
        {"paste a wide one", [&](FieldModel& f) { f.ReplaceSelection(wide, EditKind::Other); },
         u"\u00e9" + wide + u"1234", true},
        {"undo", [](FieldModel& f) { f.Undo(); }, u"\u00e91234", true},
        {"undo the undo", [](FieldModel& f) { f.Undo(); }, u"\u00e9" + wide + u"1234", true},
        {"Backspace", [](FieldModel& f) { f.Backspace(); }, u"\u00e91234", true},
        {"undo the deletion", [](FieldModel& f) { f.Undo(); }, u"\u00e9" + wide + u"1234", true},
        {"a narrow text set again", [](FieldModel& f) { f.SetText(u"\u00ff9"); }, u"\u00ff9",
         false},
        {"a narrow byte pasted into a narrow view",
         [](FieldModel& f) { f.ReplaceSelection(TextSpan::Narrow("\xfe"), EditKind::Other); },
         u"\u00fe\u00ff9", false},
    };
    FieldModel field;
    for (const Step& step : steps) {
        CAPTURE(step.what);
        step.run(field);
        CHECK(field.text() == step.text);
        CHECK(field.text().wide() == step.wide);
        CHECK(field.text().span().Wide() == step.text);
        // The layout is the one that the text gives afresh.
        CharWidths widths([](char16_t) { return 8; });
        CHECK(Starts(field.layout()) == Starts(LineLayout::Built(step.text, widths, 1)));
    }
}

TEST_CASE("caret motions over wrapped lines, runs of digits and the ends") {
    // Lines: "0000000000" "0000000000" "000 000.00"
    FieldModel field = Field("00000000000000000000000 000.00");
    REQUIRE(field.layout().LineCount() == 3);
    struct Case {
        std::size_t from;
        Motion motion;
        std::size_t to;
        std::size_t line;  // the line the caret shows on
    };
    const std::vector<Case> cases = {
        {3, Motion::LineEnd, 10, 0},  // at the wrapped line's end, not the next line's start
        {13, Motion::LineStart, 10, 1},
        {3, Motion::Down, 13, 1},
        {13, Motion::Up, 3, 0},
        {3, Motion::Up, 3, 0},  // no line above: stays
        {25, Motion::Down, 25, 2},
        {0, Motion::TextEnd, 30, 2},
        {30, Motion::TextStart, 0, 0},
        {30, Motion::RunLeft, 28, 2},  // "00" after the point
        {28, Motion::RunLeft, 24, 2},  // "000" between the space and the point
        {24, Motion::RunLeft, 0, 0},
        {0, Motion::RunRight, 24, 2},
        {24, Motion::RunRight, 28, 2},
        {0, Motion::Left, 0, 0},
        {30, Motion::Right, 30, 2},
        {5, Motion::PageDown, 26, 2},  // x 50 is nearer the right of the digit at 45
    };
    for (const Case& c : cases) {
        CAPTURE(c.from);
        CAPTURE(static_cast<int>(c.motion));
        field.Select(c.from, c.from);
        field.Move(c.motion, false);
        CHECK(field.caret() == c.to);
        CHECK(field.anchor() == c.to);
        CHECK(field.CaretLine() == c.line);
    }

    field.Select(12, 12);
    field.Move(Motion::Right, true);
    field.Move(Motion::Right, true);
    CHECK(field.anchor() == 12);
    CHECK(field.caret() == 14);
    field.Move(Motion::Left, false);  // a selection collapses to its near end
    CHECK(field.caret() == 12);
    CHECK_FALSE(field.HasSelection());
}

TEST_CASE("Up and Down keep the column across a shorter line") {
    // Lines: "0000000000" "1" "0000000000": the middle line ends with a line feed.
    FieldModel field = Field("0000000000\n1\n0000000000");
    field.Select(7, 7);
    field.Move(Motion::Down, false);
    CHECK(field.caret() == 12);  // the end of "1"
    field.Move(Motion::Down, false);
    CHECK(field.caret() == 20);  // back in column 7
}

TEST_CASE("clicks and double clicks find characters by their widths") {
    FieldModel field = Field("12 345.67");  // x: 1 at 0-4, 2 at 4-14, space 14-19, 3 at 19-29...
    field.PointAt(8, 5, false);
    CHECK(field.caret() == 1);  // nearer the left edge of '2'
    field.PointAt(10, 5, false);
    CHECK(field.caret() == 2);
    field.PointAt(500, 5, false);
    CHECK(field.caret() == 9);
    field.PointAt(0, 5, true);  // Shift: the anchor stays
    CHECK(field.anchor() == 9);
    CHECK(field.caret() == 0);

    struct Case {
        int x;
        std::size_t from, to;
    };
    for (const Case& c : std::vector<Case>{{22, 3, 6}, {2, 0, 2}, {16, 2, 3}, {500, 7, 9}}) {
        CAPTURE(c.x);
        field.SelectRunAt(c.x, 5);
        CHECK(field.selectionStart() == c.from);
        CHECK(field.selectionEnd() == c.to);
    }

    // A line break is a run of its own, and ends the one before it: a double click never
    // selects across one, nor half of a CR LF.
    // Lines: "5 \r\n" "\r\n" "\n" "\x01\x01".
    field.SetText(U("5 \r\n\r\n\n\x01\x01"));
    struct LineCase {
        const char* what;
        int x, y;
        std::size_t from, to;
    };
    const std::vector<LineCase> lineCases = {
        {"the space before a CR LF", 12, 5, 1, 2},
        {"a line of CR LF alone", 0, 25, 4, 6},
        {"a line of LF alone", 0, 45, 6, 7},
        {"control characters on the next line", 0, 65, 7, 9},
    };
    for (const LineCase& c : lineCases) {
        CAPTURE(c.what);
        field.SelectRunAt(c.x, c.y);
        CHECK(field.selectionStart() == c.from);
        CHECK(field.selectionEnd() == c.to);
    }
}

TEST_CASE("the view follows the caret and stops at the last page") {
    std::string digits(100, '7');  // ten lines of ten, four visible
    FieldModel field = Field(digits);
    CHECK(field.firstLine() == 0);
    field.Move(Motion::TextEnd, false);
    CHECK(field.firstLine() == 6);
    field.ScrollTo(100);
    CHECK(field.firstLine() == 6);
    field.ScrollTo(-3);
    CHECK(field.firstLine() == 0);
    field.Select(55, 55);
    field.ScrollCaretIntoView();
    CHECK(field.firstLine() == 2);
    CHECK(field.CaretY() == 3 * 20);
    CHECK(field.CaretX() == 50);

    // A narrower area lays the text out again.
    field.SetArea(50, 80);
    CHECK(field.layout().LineCount() == 20);

    // Deleting the last line at the end keeps the last page full, as a scroll to it would.
    field.Move(Motion::TextEnd, false);
    CHECK(field.firstLine() == 16);
    for (int i = 0; i < 5; ++i) field.Backspace();
    CHECK(field.layout().LineCount() == 19);
    CHECK(field.firstLine() == 15);
}

TEST_CASE(
    "a font of one width: a long text lays out as character by character, wherever it differs") {
    // Every printable ASCII character 10 wide, control characters none, the rest 20.
    const auto oneWidth = [](char16_t c) { return c < 128 ? 10 : 20; };
    const auto reference = [&](const Text& text, int width) {
        std::vector<std::size_t> starts{0};
        int x = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int w = text[i] < 32 ? 0 : oneWidth(text[i]);
            if (i > starts.back() && x + w > width) {
                starts.push_back(i);
                x = 0;
            }
            x += w;
        }
        return starts;
    };
    for (const char16_t odd : {u'\x01', u'\x7f', u'\u4e2d', u'\u00e9'}) {
        for (const std::size_t at : {0, 63, 64, 65, 127, 128, 199}) {
            Text text(200, u'7');
            text[at] = odd;
            CAPTURE(static_cast<int>(odd));
            CAPTURE(at);
            CharWidths widths(oneWidth);
            CHECK(Starts(LineLayout::Built(text, widths, 95)) == reference(text, 95));
            // The same text a byte a character, where its characters allow.
            const FieldText stored(text);
            CHECK(stored.wide() == (odd >= 256));
            CHECK(Starts(LineLayout::Built(stored, widths, 95)) == reference(text, 95));
        }
    }
    CharWidths widths(oneWidth);
    const Text digits(1000, u'5');
    CHECK(Starts(LineLayout::Built(digits, widths, 95)).size() == 112);  // 9 a line
}
