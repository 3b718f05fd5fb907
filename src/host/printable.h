#pragma once
// Text from the user (an option's value, a path) as it goes into a message.
// Every byte that is not printable text in the user's character set is
// shown escaped, so that a value can neither send the terminal a control
// (C0, DEL, or C1, which an 8-bit terminal obeys as ESC sequences) nor
// split the message's one line.
#include <cstddef>
#include <string>
#include <string_view>

namespace starfield {

// What the user's terminal takes as text: ASCII alone (the C locale), one
// of the 8-bit sets (ISO 8859 and the like), or UTF-8.
enum class CharacterSet { ascii, eightBit, utf8 };

// The set a locale's name gives ("C", "POSIX" and no name are ASCII).
CharacterSet characterSetOf(std::string_view localeName);

// The set of the locale in the environment: LC_ALL, else LC_CTYPE, else LANG.
CharacterSet userCharacterSet();

// Text without a limit to its columns.
constexpr std::size_t kWholeText = static_cast<std::size_t>(-1);

// \e, \n, \r, \t, and \xNN for every other byte that is not printable in
// `set`; the rest as it is. When the result would take more than
// maxColumns columns, it is cut where an escape or a character ends and
// "..." is put after it, so that it takes maxColumns at most.
std::string printable(std::string_view text, CharacterSet set, std::size_t maxColumns = kWholeText);

// The same in the user's character set.
std::string printable(std::string_view text, std::size_t maxColumns = kWholeText);

}  // namespace starfield
