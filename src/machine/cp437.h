#pragma once
// Code page 437, the PC's character set, against Unicode.
#include <cstdint>
#include <optional>

namespace starfield {

// The Unicode character shown for each code page 437 byte (0 shows blank,
// 1 to 31 and 127 are the PC's graphic symbols).
char32_t cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte of a character the code page has: ASCII as itself,
// the rest from the upper half of the code page.
std::optional<std::uint8_t> cp437ByteOf(char32_t character);

// The same, and for the few letters that look the same as one the code page
// has (Greek beta as its sharp s, say) that byte.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

}  // namespace starfield
