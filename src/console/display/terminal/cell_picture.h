#pragma once
// The picture in Unicode cells: each cell a glyph in a foreground colour on
// a background colour, and the escape bytes that change only the cells that
// differ from what the terminal shows.
#include <cstdint>
#include <string>
#include <vector>

#include "console/display/terminal/picture_layout.h"
#include "console/display/terminal/terminal_colours.h"
#include "console/display/terminal/text_overlay.h"

struct TerminalCell {
    std::uint32_t glyph = 0;  // code point; 0: unknown (never equal to a real cell)
    TerminalColour foreground = kNoColour;  // kNoColour for a blank
    TerminalColour background = kNoColour;

    bool operator==(const TerminalCell&) const = default;
};

// The glyph for a pattern of lit sub-pixels (bit y * width + x), drawn in
// the foreground; 0 and the full pattern never come here.
std::uint32_t cellGlyph(CellMode mode, unsigned pattern);

// Turns the resampled grid into the layout's cells, with the overlaid text.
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

// Appends what turns `screen` into `cells`, and updates `screen`.
void emitCellChanges(const std::vector<TerminalCell>& cells, const PictureLayout& layout,
                     int terminalColumns, ColourDepth depth, TerminalScreen& screen,
                     std::string& out);

// The shortest cursor move between cells (0-based); fromRow -1: the cursor
// is not known.
void appendCursorMove(std::string& out, int fromRow, int fromColumn, int toRow, int toColumn);
int cursorMoveBytes(int fromRow, int fromColumn, int toRow, int toColumn);

void appendUtf8(std::string& out, std::uint32_t codePoint);
