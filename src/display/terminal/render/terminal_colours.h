#pragma once
// The terminal's colours: a palette entry becomes a 24-bit colour, or the
// nearest of the 256 or 16 indexed colours, and SGR parameters select it.
#include <array>
#include <cstdint>
#include <string>

#include "display/terminal/render/terminal_capabilities.h"
#include "machine/vga_data.h"

namespace starfield {

// A colour as the terminal takes it: 0xRRGGBB in direct colour, else the index.
using TerminalColour = std::uint32_t;
constexpr TerminalColour kNoColour = 0xFFFFFFFFu;

struct Rgb8 {
    std::uint8_t red, green, blue;
};

Rgb8 widenRgb(const Rgb& dac);

// How bright a colour looks, 0..255.
int brightness(Rgb8 colour);

// The colour of each indexed terminal colour as a standard terminal shows it.
Rgb8 indexedColour(int index);

TerminalColour nearestTerminalColour(Rgb8 colour, ColourDepth depth);

// Appends the SGR parameters for a foreground or background colour.
void appendColourParameters(std::string& out, TerminalColour colour, ColourDepth depth,
                            bool background);
// Writes them at `to` (at most kMostColourBytes) and returns their end.
constexpr int kMostColourBytes = 16;  // 38;2;255;255;255
char* writeColourParameters(char* to, TerminalColour colour, ColourDepth depth, bool background);

// The palette as the terminal shows it, worked out once per palette.
struct PaletteMap {
    std::array<Rgb, 256> source{};
    bool valid = false;
    std::array<TerminalColour, 256> colour{};
    std::array<std::uint8_t, 256> brightness{};  // of the source colour
    // Orders palette entries by brightness, ties by index: the entry with the
    // greater key wins a sub-pixel that several source pixels share.
    std::array<std::uint16_t, 256> key{};
    std::uint8_t darkest = 0;  // the entry of the least key
    bool monochrome = false;   // colours are only lit (1) or dark (0): no colour escapes

    // True when the palette changed since the last update (or there was none).
    bool update(const std::array<Rgb, 256>& palette, ColourDepth depth);
};

}  // namespace starfield
