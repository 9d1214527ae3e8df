// The number field's UTF-16 and the session's UTF-8, both ways: the ASCII runs go a block at a
// time, so every other character is tried on each side of a block's edge.
#include "web/module/js_text.h"

#include <string>
#include <vector>

#include "doctest.h"

using namespace quorvan::web;

TEST_CASE("UTF-16 to UTF-8 and back, with any character at any place of the blocks") {
    struct Character {
        std::u16string utf16;
        std::string utf8;
        std::u16string back;  // what UTF-8 gives back: a lone surrogate is U+FFFD
    };
    const std::vector<Character> characters = {
        {u"7", "7", u"7"},
        {u"\u00e9", "\xC3\xA9", u"\u00e9"},
        {u"\u4e2d", "\xE4\xB8\xAD", u"\u4e2d"},
        {u"\U0001F600", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {u"\xD800", "\xEF\xBF\xBD", u"\uFFFD"},
        {u"\xDC00", "\xEF\xBF\xBD", u"\uFFFD"},
    };
    for (const Character& c : characters) {
        for (const std::size_t length : {0, 1, 31, 32, 33, 63, 64, 65, 100}) {
            for (std::size_t at = 0; at <= length; ++at) {
                const std::u16string digits16(length, u'5');
                const std::string digits8(length, '5');
                const std::u16string text = digits16.substr(0, at) + c.utf16 + digits16.substr(at);
                const std::string bytes = digits8.substr(0, at) + c.utf8 + digits8.substr(at);
                CAPTURE(length);
                CAPTURE(at);
                std::string out = "x";  // appended to
                AppendUtf8(text, out);
                REQUIRE(out == "x" + bytes);
                REQUIRE(Utf16Of(bytes) == digits16.substr(0, at) + c.back + digits16.substr(at));
            }
        }
    }
}

TEST_CASE("bytes that are no UTF-8 become U+FFFD each, wherever they stand") {
    for (const std::size_t at : {0, 31, 32, 33, 64}) {
        std::string bytes(70, '1');
        bytes[at] = '\xFF';
        std::u16string expected(70, u'1');
        expected[at] = u'\uFFFD';
        CAPTURE(at);
        CHECK(Utf16Of(bytes) == expected);
    }
    CHECK(Utf16Of("12\xE4\xB8") == u"12\uFFFD\uFFFD");  // a character cut off at the end
}
