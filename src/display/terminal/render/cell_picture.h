#pragma once
// The picture in Unicode cells: each cell a glyph in a foreground colour on
// a background colour, and the escape bytes that change only the cells that
// differ from what the terminal shows.
#include <cstdint>
#include <string>
#include <vector>

#include "display/terminal/render/changed_blocks.h"
#include "display/terminal/render/picture_layout.h"
#include "display/terminal/render/terminal_colours.h"
#include "display/terminal/render/terminal_sequences.h"
#include "display/terminal/render/text_overlay.h"

namespace starfield {

struct TerminalCell {
    std::uint32_t glyph = 0;                // code point; 0: unknown (never equal to a real cell)
    TerminalColour foreground = kNoColour;  // kNoColour for a blank
    TerminalColour background = kNoColour;

    bool operator==(const TerminalCell&) const = default;
};

// The glyph for a pattern of lit sub-pixels (bit y * width + x), drawn in
// the foreground; 0 and the full pattern never come here.
std::uint32_t cellGlyph(CellMode mode, unsigned pattern);

// The cell at (row, column) of the layout from its sub-pixels in the grid.
TerminalCell buildCell(const std::vector<std::uint8_t>& grid, const PictureLayout& layout,
                       const PaletteMap& palette, int row, int column);

// The layout's cell (row, column) that a placed character takes; false
// when it falls outside.
bool overlaidCell(const PlacedCharacter& placed, const PictureLayout& layout, int& row,
                  int& column);

// Puts the overlaid text over the cells.
void placeOverlay(const TextOverlay& overlay, const PictureLayout& layout,
                  const PaletteMap& palette, std::vector<TerminalCell>& cells);

// Turns the whole resampled grid into the layout's cells, with the overlaid text.
void buildCells(const std::vector<std::uint8_t>& grid, const PictureLayout& layout,
                const PaletteMap& palette, const TextOverlay& overlay,
                std::vector<TerminalCell>& cells);

// What the terminal shows: its cells, its cursor and its SGR colours.
struct TerminalScreen {
    std::vector<TerminalCell> cells;  // the layout's cells, row by row
    int cursorRow = -1;               // -1: not known
    int cursorColumn = -1;
    TerminalColour foreground = kNoColour;
    TerminalColour background = kNoColour;
};

// Appends what turns `screen` into `cells`, and updates `screen`; only the
// marked cells can differ.
void emitCellChanges(const std::vector<TerminalCell>& cells, const PictureLayout& layout,
                     const ChangedBlocks& changed, int terminalColumns, ColourDepth depth,
                     TerminalScreen& screen, std::string& out);

// The shortest cursor move between cells (0-based); fromRow -1: the cursor
// is not known. The write form takes at most kMostMoveBytes and returns the end.
void appendCursorMove(std::string& out, int fromRow, int fromColumn, int toRow, int toColumn);
constexpr int kMostMoveBytes = 2 * (3 + kMostDecimalBytes);
char* writeCursorMove(char* at, int fromRow, int fromColumn, int toRow, int toColumn);
int cursorMoveBytes(int fromRow, int fromColumn, int toRow, int toColumn);

void appendUtf8(std::string& out, std::uint32_t codePoint);
constexpr int kMostUtf8Bytes = 4;
char* writeUtf8(char* at, std::uint32_t codePoint);

}  // namespace starfield
