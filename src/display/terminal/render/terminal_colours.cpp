/*
 * Maps palette entries to what the terminal can show and writes the SGR parameters that select
 * them. PaletteMap::update widens each entry, finds its terminal colour and brightness, and keeps
 * both until the palette changes, so the search through the indexed colours is not repeated for
 * every picture. The colour numbers mean something only together with the depth they were made
 * for, so the writing functions must be given the same one.
 */
#include "display/terminal/render/terminal_colours.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include "display/terminal/render/terminal_sequences.h"

namespace starfield {

namespace {

// The 16 standard terminal colours in their SGR order (as the adapter's text colours).
constexpr std::array<Rgb8, 16> kStandard16{{{0, 0, 0},
                                            {170, 0, 0},
                                            {0, 170, 0},
                                            {170, 85, 0},
                                            {0, 0, 170},
                                            {170, 0, 170},
                                            {0, 170, 170},
                                            {170, 170, 170},
                                            {85, 85, 85},
                                            {255, 85, 85},
                                            {85, 255, 85},
                                            {255, 255, 85},
                                            {85, 85, 255},
                                            {255, 85, 255},
                                            {85, 255, 255},
                                            {255, 255, 255}}};

// The least brightness that shows as lit without colours: the far stars' dark grey is.
constexpr int kLitBrightness = 16;

// The cube's steps are uneven: 95 to the second level, then 40 each.
constexpr std::array<std::uint8_t, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

// A cheap perceptual distance: red and blue weighted by the mean red.
long distance(Rgb8 a, Rgb8 b) {
    // Red weighs from 2 to 3 and blue from 3 down to 2 as the mean red grows; green weighs 4. The
    // result stays squared, which is enough for comparing: black to (170, 0, 0) is 597 * 28900 >>
    // 8 = 67395.
    const long meanRed = (a.red + b.red) / 2;
    const long dr = a.red - b.red;
    const long dg = a.green - b.green;
    const long db = a.blue - b.blue;
    return ((512 + meanRed) * dr * dr >> 8) + 4 * dg * dg + ((767 - meanRed) * db * db >> 8);
}

}  // namespace

Rgb8 widenRgb(const Rgb& dac) {
    return {widenComponent(dac.red), widenComponent(dac.green), widenComponent(dac.blue)};
}

// The weights add up to 256, so a grey keeps its value and white stays 255.
int brightness(Rgb8 c) { return (77 * c.red + 150 * c.green + 29 * c.blue) >> 8; }

// Takes 0 to 255: 16 fixed colours, a 6 x 6 x 6 cube with blue changing fastest, then 24 greys
// from 8 to 238. Index 214 is cube entry 198, with steps 5, 3 and 0: (255, 175, 0).
Rgb8 indexedColour(int index) {
    if (index < 16) return kStandard16[static_cast<std::size_t>(index)];
    if (index < 232) {
        const int i = index - 16;
        return {kCubeLevels[static_cast<std::size_t>(i / 36)],
                kCubeLevels[static_cast<std::size_t>(i / 6 % 6)],
                kCubeLevels[static_cast<std::size_t>(i % 6)]};
    }
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
}

TerminalColour nearestTerminalColour(Rgb8 colour, ColourDepth depth) {
    // Without colours a colour is lit (1) or not (0).
    if (depth == ColourDepth::none) return brightness(colour) >= kLitBrightness ? 1 : 0;
    if (depth == ColourDepth::direct) {
        return static_cast<TerminalColour>(colour.red << 16 | colour.green << 8 | colour.blue);
    }
    // In 256 colours the first 16 follow the terminal's theme: use the fixed cube and greys.
    const int first = depth == ColourDepth::indexed256 ? 16 : 0;
    const int last = depth == ColourDepth::indexed256 ? 255 : 15;
    int best = first;
    long bestDistance = LONG_MAX;
    for (int i = first; i <= last; ++i) {
        const long d = distance(colour, indexedColour(i));
        // Strictly less, so the lowest index wins a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<TerminalColour>(best);
}

// Neither a leading nor a closing `;` is written, so the caller joins the parameters to others.
// Orange 0xFFAA00 as a direct foreground becomes 38;2;255;170;0.
char* writeColourParameters(char* to, TerminalColour colour, ColourDepth depth, bool background) {
    const auto select = [&](char kind) {
        *to++ = background ? '4' : '3';
        *to++ = '8';
        *to++ = ';';
        *to++ = kind;
        *to++ = ';';
    };
    switch (depth) {
        case ColourDepth::direct:
            select('2');
            to = writeDecimal(to, static_cast<int>(colour >> 16 & 0xFF));
            *to++ = ';';
            to = writeDecimal(to, static_cast<int>(colour >> 8 & 0xFF));
            *to++ = ';';
            return writeDecimal(to, static_cast<int>(colour & 0xFF));
        case ColourDepth::indexed256:
            select('5');
            return writeDecimal(to, static_cast<int>(colour));
        case ColourDepth::indexed16:
            // The bright eight have a range of their own: colour 9 is 91 as a foreground and 101
            // as a background.
            return writeDecimal(to, static_cast<int>((colour < 8 ? 30 + colour : 90 + colour - 8) +
                                                     (background ? 10 : 0)));
        // Nothing is written, and the caller gets `to` back unchanged.
        case ColourDepth::none: break;
    }
    return to;
}

void appendColourParameters(std::string& out, TerminalColour colour, ColourDepth depth,
                            bool background) {
    // The longest case, 48;2;255;255;255, fills all 16 bytes; no closing null is written.
    char parameters[kMostColourBytes];
    out.append(parameters, writeColourParameters(parameters, colour, depth, background));
}

bool PaletteMap::update(const std::array<Rgb, 256>& palette, ColourDepth depth) {
    // Asked every picture: one comparison of the packed bytes.
    static_assert(sizeof palette == 256 * 3 && std::has_unique_object_representations_v<Rgb>);
    // `source` starts as zeros, so without `valid` a first palette all in black would pass for
    // unchanged and the tables would never be filled.
    const bool same = valid && std::memcmp(palette.data(), source.data(), sizeof palette) == 0;
    if (same) return false;
    source = palette;
    valid = true;
    monochrome = depth == ColourDepth::none;
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb8 rgb = widenRgb(palette[i]);
        colour[i] = nearestTerminalColour(rgb, depth);
        brightness[i] = static_cast<std::uint8_t>(starfield::brightness(rgb));
        // Brightness fills the high byte and the index the low one, so no two keys are equal:
        // brightness 200 at entry 7 gives 51207.
        key[i] = static_cast<std::uint16_t>(brightness[i] << 8 | i);
    }
    // Keys stand at their entry's index, so the position of the least key is the entry itself.
    darkest = static_cast<std::uint8_t>(std::min_element(key.begin(), key.end()) - key.begin());
    return true;
}

}  // namespace starfield
