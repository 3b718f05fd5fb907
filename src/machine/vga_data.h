#pragma once
// The adapter's built-in tables: the default 256-colour palette and the two
// text fonts used on the graphics screens.
#include <array>
#include <cstdint>

namespace starfield {

// One palette entry as the adapter's DAC holds it, each component 0 to 63.
struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// A 6-bit DAC component widened to 8 bits: 42 -> 170, 21 -> 85, 63 -> 255.
constexpr std::uint8_t widenComponent(std::uint8_t v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

extern const std::array<Rgb, 256> kDefaultPalette;

// The glyphs of codes 0 to 127, top row first and the high bit leftmost.
// Only the codes 32 to 126 have pixels.
extern const std::array<std::array<std::uint8_t, 8>, 128> kFont8x8;
extern const std::array<std::array<std::uint8_t, 16>, 128> kFont8x16;

}  // namespace starfield
