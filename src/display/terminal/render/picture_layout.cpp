#include "display/terminal/render/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace starfield {

namespace {

// Cell size assumed when the terminal did not report one: twice as tall as
// wide, at a common pixel size.
constexpr int kGuessedCellWidthPx = 8;
constexpr int kGuessedCellHeightPx = 16;

// No picture is larger than these, whatever size the terminal reports, so
// that a bogus size costs neither memory nor time: beyond them the picture
// is laid out at the cap, centred. Cells are capped at a few times what an
// 8K screen holds in a small font, kitty images a little beyond a 5K
// screen's 4:3 area (the image is kept twice, a byte a pixel), and xterm
// takes sixel images of at most 1000 x 1000 pixels.
constexpr double kMostCellsASide = 1024;
constexpr double kMostKittyWidthPx = 4096;
constexpr double kMostSixelWidthPx = 1000;

bool reaches(CellMode mode, int columns, int rows, int sourceWidth, int sourceHeight) {
    return columns * cellModeWidth(mode) >= sourceWidth &&
           rows * cellModeHeight(mode) >= sourceHeight;
}

CellMode chooseCellMode(const TerminalCapabilities& terminal, int columns, int rows,
                        int sourceWidth, int sourceHeight) {
    if (terminal.cellMode != CellMode::automatic) return terminal.cellMode;
    if (!terminal.unicode) return CellMode::blocks;
    for (CellMode mode : {CellMode::halfBlocks, CellMode::quadrants, CellMode::sextants}) {
        if (reaches(mode, columns, rows, sourceWidth, sourceHeight)) return mode;
    }
    return CellMode::braille;
}

}  // namespace

int cellModeWidth(CellMode mode) {
    return mode == CellMode::blocks || mode == CellMode::halfBlocks ? 1 : 2;
}

int cellModeHeight(CellMode mode) {
    switch (mode) {
        case CellMode::blocks: return 1;
        case CellMode::sextants: return 3;
        case CellMode::braille: return 4;
        default: return 2;
    }
}

PictureLayout layOutPicture(const TerminalCapabilities& terminal, int sourceWidth,
                            int sourceHeight) {
    PictureLayout layout;
    const bool known = terminal.cellWidthPx > 0 && terminal.cellHeightPx > 0;
    layout.cellWidthPx = known ? terminal.cellWidthPx : kGuessedCellWidthPx;
    layout.cellHeightPx = known ? terminal.cellHeightPx : kGuessedCellHeightPx;
    const bool pixels =
        terminal.pixels != PixelProtocol::none && terminal.cellMode == CellMode::automatic;
    layout.surface = !pixels                                   ? Surface::cells
                     : terminal.pixels == PixelProtocol::sixel ? Surface::sixel
                                                               : Surface::kitty;
    // A sixel image that reaches the last row scrolls the screen: keep it clear.
    const int usableRows = terminal.rows - (layout.surface == Surface::sixel ? 1 : 0);
    if (terminal.columns <= 0 || usableRows <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        return layout;
    }
    const double cw = layout.cellWidthPx;
    const double ch = layout.cellHeightPx;
    // The physical 4:3 area (the screen's own shape) that fits.
    const double shape = 4.0 / 3.0;
    double width = std::min(terminal.columns * cw, usableRows * ch * shape);
    switch (layout.surface) {
        case Surface::cells:
            width = std::min({width, kMostCellsASide * cw, kMostCellsASide * ch * shape});
            break;
        case Surface::kitty: width = std::min(width, kMostKittyWidthPx); break;
        case Surface::sixel: width = std::min(width, kMostSixelWidthPx); break;
    }
    const double height = width / shape;

    // Large enough for every pixel, and by a whole number across: kitty
    // enlarges the screen-sized image itself. Its nearest neighbour at any
    // other scale makes a moving star change its width; there the picture
    // is sent at its full size, resampled so that every star keeps its size.
    const int stretchedColumns =
        std::clamp(static_cast<int>(std::lround(width / cw)), 1, terminal.columns);
    const bool stretch = layout.surface == Surface::kitty && width >= sourceWidth &&
                         height >= sourceHeight &&
                         stretchedColumns * layout.cellWidthPx % sourceWidth == 0;
    if (layout.surface == Surface::cells || stretch) {
        layout.columns = std::clamp(static_cast<int>(std::lround(width / cw)), 1, terminal.columns);
        layout.rows = std::clamp(static_cast<int>(std::lround(height / ch)), 1, usableRows);
    }
    if (stretch) {
        layout.stretchedByTerminal = true;
        layout.imageWidth = sourceWidth;
        layout.imageHeight = sourceHeight;
    } else if (layout.surface == Surface::cells) {
        layout.cellMode =
            chooseCellMode(terminal, layout.columns, layout.rows, sourceWidth, sourceHeight);
        layout.subWidth = cellModeWidth(layout.cellMode);
        layout.subHeight = cellModeHeight(layout.cellMode);
    } else {
        layout.imageWidth = std::max(1, static_cast<int>(std::floor(width)));
        layout.imageHeight = std::max(1, static_cast<int>(std::floor(height)));
        layout.columns = std::min(
            terminal.columns, (layout.imageWidth + layout.cellWidthPx - 1) / layout.cellWidthPx);
        layout.rows = std::min(
            usableRows, (layout.imageHeight + layout.cellHeightPx - 1) / layout.cellHeightPx);
    }
    // Centred; pixel images centre to the pixel through an offset in the first cell.
    const bool inCells = layout.surface == Surface::cells || stretch;
    const double leftPx =
        (terminal.columns * cw - (inCells ? layout.columns * cw : layout.imageWidth)) / 2.0;
    const double topPx =
        (usableRows * ch - (inCells ? layout.rows * ch : layout.imageHeight)) / 2.0;
    layout.left = std::max(0, static_cast<int>(leftPx / cw));
    layout.top = std::max(0, static_cast<int>(topPx / ch));
    if (layout.surface == Surface::kitty && !stretch) {
        layout.offsetX = std::max(0, static_cast<int>(leftPx) - layout.left * layout.cellWidthPx);
        layout.offsetY = std::max(0, static_cast<int>(topPx) - layout.top * layout.cellHeightPx);
        layout.columns = std::min(
            terminal.columns - layout.left,
            (layout.offsetX + layout.imageWidth + layout.cellWidthPx - 1) / layout.cellWidthPx);
        layout.rows = std::min(
            terminal.rows - layout.top,
            (layout.offsetY + layout.imageHeight + layout.cellHeightPx - 1) / layout.cellHeightPx);
    }
    return layout;
}

}  // namespace starfield
