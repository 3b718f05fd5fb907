/*
 * Finds the text on the screen that a coarse cell picture would blur, so that it can be shown as
 * real terminal characters. findTextOverlay gathers the written cells into runs, asks
 * glyphStillShown how much of each glyph is left in the pixels, and lists both the characters to
 * print and the screen cells they stand for. maskCoveredText then blanks those cells in a copy of
 * the picture, so the list must come from the same display.
 */
#include "display/terminal/render/text_overlay.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace starfield {

namespace {

const std::uint8_t* glyphRows(const ModeDescriptor& mode, unsigned char character) {
    return mode.cellHeight == 8 ? kFont8x8[character].data() : kFont8x16[character].data();
}

bool printable(unsigned char c) { return c > ' ' && c < 127; }

}  // namespace

// Text needs help only where the grid has fewer sub-pixels than the screen has pixels, in either
// direction.
bool wantsTextOverlay(const PictureLayout& layout, const DisplayState& display) {
    return layout.surface == Surface::cells && !layout.empty() &&
           (layout.gridWidth() < display.mode->pixelWidth ||
            layout.gridHeight() < display.mode->pixelHeight);
}

// Compares the font's lit pixels with the screen: one counts as kept only while it still has the
// cell's attribute as its colour. Attribute 0 marks a cell with no text.
bool glyphStillShown(const DisplayState& display, int row, int column) {
    const ModeDescriptor& mode = *display.mode;
    const TextCell& cell = display.cells[static_cast<std::size_t>(row) * mode.textColumns + column];
    if (cell.attribute == 0 || !printable(cell.character)) return false;
    const std::uint8_t* rows = glyphRows(mode, cell.character);
    int lit = 0;
    int kept = 0;
    for (int dy = 0; dy < mode.cellHeight; ++dy) {
        const std::uint8_t bits = rows[dy];
        const std::uint8_t* pixels =
            display.pixels.data() +
            static_cast<std::size_t>(row * mode.cellHeight + dy) * mode.pixelWidth +
            column * mode.cellWidth;
        lit += std::popcount(bits);
        for (int dx = 0; dx < mode.cellWidth; ++dx) {
            // The high bit is the glyph's leftmost pixel.
            if ((bits & (0x80 >> dx)) && pixels[dx] == cell.attribute) ++kept;
        }
    }
    // A star's trail through a letter darkens only the pixels it crossed:
    // it still reads as that letter until most of it is gone.
    return lit > 0 && kept * 2 >= lit;
}

// Returns whether any glyph is written at all, even if too worn to be shown, so true can come with
// an empty overlay.
bool findTextOverlay(const DisplayState& display, const PictureLayout& layout,
                     TextOverlay& overlay) {
    overlay.characters.clear();
    overlay.covered.clear();
    bool written = false;
    const ModeDescriptor& mode = *display.mode;
    for (int row = 0; row < mode.textRows; ++row) {
        const TextCell* cells =
            display.cells.data() + static_cast<std::size_t>(row) * mode.textColumns;
        const int centreY = row * mode.cellHeight + mode.cellHeight / 2;
        // The middle of the text row decides: row 10 of 16-pixel cells has its centre at 168,
        // which on 400 pixels and 24 terminal rows gives 10.
        const int terminalRow = layout.top + centreY * layout.rows / mode.pixelHeight;
        int column = 0;
        while (column < mode.textColumns) {
            if (cells[column].attribute == 0 || !printable(cells[column].character)) {
                ++column;
                continue;
            }
            // A run: written cells from a glyph to the last glyph, shown while
            // any of them is; blanks and worn glyphs inside it, the first one
            // too, stay blanks in place, and their remains are masked.
            written = true;
            int end = column;
            bool anyShown = false;
            // Only a cell with attribute 0 ends the search. `end` moves on glyphs alone, so blanks
            // after the last one stay outside the run.
            for (int k = column; k < mode.textColumns && cells[k].attribute != 0; ++k) {
                if (!printable(cells[k].character)) continue;
                end = k + 1;
                anyShown = anyShown || glyphStillShown(display, row, k);
            }
            // A run with no readable glyph is left to the picture, its remains unmasked. `end` is
            // past `column`, as the first cell is a glyph, so the loop moves on.
            if (!anyShown) {
                column = end;
                continue;
            }
            // Only the start is scaled; the characters then follow one per terminal column, so
            // words stay whole. Column 40 of 8 pixels, on 640 pixels and 60 columns, starts at 30.
            const int start =
                layout.left + column * mode.cellWidth * layout.columns / mode.pixelWidth;
            const int limit = layout.left + layout.columns;
            for (int k = column; k < end; ++k) {
                // Listed before the limit is tested: a character cut off at the right edge is
                // still masked in the picture.
                overlay.covered.push_back({row, k});
                const int at = start + (k - column);
                if (at >= limit) continue;
                const bool shown = glyphStillShown(display, row, k);
                overlay.characters.push_back({terminalRow, at,
                                              shown ? static_cast<char>(cells[k].character) : ' ',
                                              cells[k].attribute});
            }
            column = end;
        }
    }
    return written;
}

void maskCoveredText(const DisplayState& display, const TextOverlay& overlay,
                     std::vector<std::uint8_t>& pixels) {
    const ModeDescriptor& mode = *display.mode;
    const std::size_t size = static_cast<std::size_t>(mode.pixelWidth) * mode.pixelHeight;
    // The mask goes into a copy, since glyphStillShown needs the display's own pixels intact.
    pixels.assign(display.pixels.begin(),
                  display.pixels.begin() + static_cast<std::ptrdiff_t>(size));
    for (const TextOverlay::Cell& cell : overlay.covered) {
        for (int dy = 0; dy < mode.cellHeight; ++dy) {
            // The whole cell is cleared, along with anything else drawn in it.
            std::memset(
                pixels.data() +
                    static_cast<std::size_t>(cell.row * mode.cellHeight + dy) * mode.pixelWidth +
                    cell.column * mode.cellWidth,
                0, static_cast<std::size_t>(mode.cellWidth));
        }
    }
}

}  // namespace starfield
