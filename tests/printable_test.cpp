// Text from the user as messages show it: every byte that is not printable
// in the user's character set escaped, and a long text cut to fit.
#include "host/printable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace starfield {

namespace {

using Set = CharacterSet;

TEST(Printable, EscapesWhatIsNotTextInTheCharacterSet) {
    const struct {
        std::string text;
        Set set;
        std::string shown;
    } cases[] = {
        {"plain text ~", Set::utf8, "plain text ~"},
        {"\x1b[31m\n\r\t", Set::utf8, "\\e[31m\\n\\r\\t"},
        {std::string("a\0b", 3), Set::ascii, "a\\x00b"},
        {"\x01\x7f", Set::eightBit, "\\x01\\x7F"},
        // Lone C1 bytes are controls in an 8-bit terminal, and no character in UTF-8.
        {"x\x9b"
         "1;31m\x9d",
         Set::eightBit, "x\\x9B1;31m\\x9D"},
        {"x\x9b"
         "1;31m\x9d",
         Set::utf8, "x\\x9B1;31m\\x9D"},
        {"\x80\x9f", Set::ascii, "\\x80\\x9F"},
        // C1 written as UTF-8 (U+009B, U+0085) is escaped byte by byte.
        {"\xc2\x9b\xc2\x85", Set::utf8, "\\xC2\\x9B\\xC2\\x85"},
        // Other characters are text in UTF-8, U+00A0 and U+0100 beside C1.
        {"\xc3\xa9t\xc3\xa9 \xc2\xa0\xc4\x80 \xe2\x80\xa6 \xf0\x9f\x8c\x9f", Set::utf8,
         "\xc3\xa9t\xc3\xa9 \xc2\xa0\xc4\x80 \xe2\x80\xa6 \xf0\x9f\x8c\x9f"},
        // Malformed and cut-off UTF-8 is escaped.
        {"\xc0\xaf \xed\xa0\x80 \xff \xe2\x80", Set::utf8,
         "\\xC0\\xAF \\xED\\xA0\\x80 \\xFF \\xE2\\x80"},
        // An 8-bit set shows its letters but not its controls: the second
        // byte of U+011B is CSI (0x9B) there.
        {"\xc3\xa9 \xc4\x9b", Set::eightBit, "\xc3\xa9 \xc4\\x9B"},
        // ASCII alone has no letters above 0x7F.
        {"\xc3\xa9", Set::ascii, "\\xC3\\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printable(c.text, c.set), c.shown) << c.shown;
    }
}

TEST(Printable, CutsAtWholeEscapesAndCharacters) {
    const struct {
        std::string text;
        std::size_t maxColumns;
        std::string shown;
    } cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abc..."},
        {"ab\x1b"
         "cdefgh",
         7, "ab\\e..."},
        // An escape that would not fit whole is left out whole.
        {"ab\x9b"
         "cdefgh",
         7, "ab..."},
        // A character counts one column, whatever its bytes.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 5, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 5, "\xc3\xa9\xc3\xa9..."},
        {"abcdef", 2, "..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printable(c.text, Set::utf8, c.maxColumns), c.shown) << c.text;
    }
}

TEST(Printable, CharacterSetOfTheLocale) {
    const struct {
        const char* locale;
        Set set;
    } cases[] = {
        {"", Set::ascii},
        {"C", Set::ascii},
        {"POSIX", Set::ascii},
        {"C.UTF-8", Set::utf8},
        {"en_GB.utf8", Set::utf8},
        {"de_DE.UTF-8@euro", Set::utf8},
        {"de_DE.ISO-8859-1", Set::eightBit},
        {"ru_RU.KOI8-R", Set::eightBit},
        {"fr_FR", Set::eightBit},
    };
    for (const auto& c : cases) EXPECT_EQ(characterSetOf(c.locale), c.set) << c.locale;
}

}  // namespace

}  // namespace starfield
