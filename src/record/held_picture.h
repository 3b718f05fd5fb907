#pragma once
// A held picture of the 320 x 200 screen as the recorders keep it: the
// pixels (palette indices) and the palette widened to 8-bit components.
#include <algorithm>
#include <array>
#include <cstdint>

#include "machine/display_state.h"

namespace starfield {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;

using PaletteRgb8 = std::array<std::uint8_t, 256 * 3>;

struct HeldPicture {
    std::array<std::uint8_t, kPictureWidth * kPictureHeight> pixels{};
    PaletteRgb8 palette{};

    bool operator==(const HeldPicture&) const = default;
};

inline PaletteRgb8 widenedPalette(const std::array<Rgb, 256>& palette) {
    PaletteRgb8 rgb{};
    for (std::size_t i = 0; i < 256; ++i) {
        rgb[3 * i] = widenComponent(palette[i].red);
        rgb[3 * i + 1] = widenComponent(palette[i].green);
        rgb[3 * i + 2] = widenComponent(palette[i].blue);
    }
    return rgb;
}

// The screen of mode 13, whose rows lie back to back at the start.
inline void copyPicture(const DisplayState& display, HeldPicture& picture) {
    std::copy_n(display.pixels.begin(), picture.pixels.size(), picture.pixels.begin());
    picture.palette = widenedPalette(display.palette);
}

}  // namespace starfield
