#pragma once
// Reading UTF-8 text one character at a time.
#include <cstddef>
#include <optional>
#include <string_view>

namespace starfield {

struct Utf8Character {
    // The bytes it takes from the front (at least one, unless the text is
    // empty). A malformed start takes the bytes up to where a character may
    // begin again.
    std::size_t length = 0;
    // It is false when the text ends inside the character, so that the
    // bytes do not decide it yet.
    bool complete = false;
    // Empty for malformed bytes: a stray or overlong form, a surrogate, a
    // value past U+10FFFF.
    std::optional<char32_t> character;
};

// The character at the front of `bytes`.
Utf8Character decodeUtf8Character(std::string_view bytes);

}  // namespace starfield
