#pragma once
// Text written on the graphics screen, for a picture too coarse to show the
// glyph pixels legibly: each run of written characters becomes real
// terminal text at the place of its first cell, as long as the pixels still
// show the glyphs (at least half of each glyph's pixels in the text colour;
// a star's trail through a letter blanks only the pixels it crossed).
#include <cstdint>
#include <vector>

#include "display/terminal/render/picture_layout.h"
#include "machine/display_state.h"

namespace starfield {

struct PlacedCharacter {
    int row;  // terminal cell, 0-based
    int column;
    char character;
    std::uint8_t colour;  // palette index
};

struct TextOverlay {
    std::vector<PlacedCharacter> characters;
    // The text cells of the screen whose pixels the characters stand for.
    struct Cell {
        int row, column;  // 0-based text cell
    };
    std::vector<Cell> covered;
};

// True when the layout is too coarse for the glyphs and text is overlaid.
bool wantsTextOverlay(const PictureLayout& layout, const DisplayState& display);

// Whether the pixels of text cell (row, column), 0-based, still show its glyph.
bool glyphStillShown(const DisplayState& display, int row, int column);

// True when any text cell holds a written character, shown or not.
bool findTextOverlay(const DisplayState& display, const PictureLayout& layout,
                     TextOverlay& overlay);

// Blanks the covered cells' pixels in a copy of the screen, so that the
// glyphs' remains do not show as blocks beside the text.
void maskCoveredText(const DisplayState& display, const TextOverlay& overlay,
                     std::vector<std::uint8_t>& pixels);

}  // namespace starfield
