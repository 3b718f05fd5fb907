#pragma once
// Where the picture goes in the terminal and at what resolution: the
// largest 4:3 area (in physical size) that fits, centred, and the sub-pixel
// or pixel grid it is drawn with.
#include "display/terminal/render/terminal_capabilities.h"

namespace starfield {

enum class Surface { cells, sixel, kitty };

// A rectangle of an image, bounds included.
struct ImageRectangle {
    int left = 0, top = 0, right = -1, bottom = -1;
};

struct PictureLayout {
    Surface surface = Surface::cells;
    CellMode cellMode = CellMode::halfBlocks;  // never automatic
    // The picture's cells, 0-based from the terminal's top-left; empty when
    // the terminal is too small for anything.
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;
    // Cells: sub-pixels a cell. Pixel protocols: the image in pixels and its
    // offset inside the top-left cell.
    int subWidth = 1;
    int subHeight = 1;
    int imageWidth = 0;
    int imageHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    // Kitty only: the image goes at the screen's own size and the terminal
    // stretches it over the layout's cells.
    bool stretchedByTerminal = false;
    int cellWidthPx = 0;  // as used, guessed when the terminal did not say
    int cellHeightPx = 0;

    bool empty() const { return columns <= 0 || rows <= 0; }
    // The grid the source is resampled to.
    int gridWidth() const { return surface == Surface::cells ? columns * subWidth : imageWidth; }
    int gridHeight() const { return surface == Surface::cells ? rows * subHeight : imageHeight; }
};

// Sub-pixels of a cell in each mode.
int cellModeWidth(CellMode mode);
int cellModeHeight(CellMode mode);

// The layout of a sourceWidth x sourceHeight screen on this terminal.
PictureLayout layOutPicture(const TerminalCapabilities& terminal, int sourceWidth,
                            int sourceHeight);

}  // namespace starfield
