/*
 * Decodes the character at the front of a byte string: the lead byte sets how many bytes follow,
 * each of them adds six bits, and the value's range is checked last.
 */
#include "machine/utf8.h"

namespace starfield {

Utf8Character decodeUtf8Character(std::string_view bytes) {
    if (bytes.empty()) return {};
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {1, true, lead};
    std::size_t following;
    char32_t c;
    if (lead >= 0xc2 && lead <= 0xdf) {
        following = 1, c = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        following = 2, c = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        following = 3, c = lead & 0x07;
    } else {
        return {1, true, std::nullopt};
    }
    for (std::size_t i = 1; i <= following; ++i) {
        if (i == bytes.size()) return {i, false, std::nullopt};
        const auto next = static_cast<unsigned char>(bytes[i]);
        // The offending byte is left out of the length, since it may begin the next character.
        if ((next & 0xc0) != 0x80) return {i, true, std::nullopt};
        c = (c << 6) | (next & 0x3f);
    }
    // E0 80 80 has the right shape but gives 0, below 0x800, so it is overlong; its three bytes
    // are still taken.
    const bool wellFormed = (following < 2 || c >= 0x800) && (following < 3 || c >= 0x10000) &&
                            c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
    return {following + 1, true, wellFormed ? std::optional<char32_t>(c) : std::nullopt};
}

}  // namespace starfield
