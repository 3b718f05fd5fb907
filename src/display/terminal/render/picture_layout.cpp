#include "display/terminal/render/picture_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace starfield {

namespace {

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

// Even in a cell of this size: a terminal's own block drawing splits the
// cell's pixels, which must divide by the sub-pixels.
bool evenIn(CellMode mode, int cellWidthPx, int cellHeightPx) {
    // Rows end at whole pixels rounded down: a cell 3q + 1 pixels tall has
    // rows of q, q and q + 1, one of 3q + 2 rows of q, q + 1 and q + 1.
    if (mode == CellMode::upperSextants) return cellWidthPx % 2 == 0 && cellHeightPx % 3 == 1;
    if (mode == CellMode::lowerSextants) return cellWidthPx % 2 == 0 && cellHeightPx % 3 == 2;
    return cellWidthPx % cellModeWidth(mode) == 0 && cellHeightPx % cellModeHeight(mode) == 0;
}

CellMode chooseCellMode(const TerminalCapabilities& terminal, int columns, int rows,
                        int sourceWidth, int sourceHeight) {
    if (terminal.cellMode != CellMode::automatic) return terminal.cellMode;
    if (!terminal.unicode) return CellMode::dots;
    // From the least dense to the densest that the terminal draws evenly.
    const EvenCells& even = terminal.evenCells;
    const bool sized =
        even.ownBlockDrawing && terminal.cellWidthPx > 0 && terminal.cellHeightPx > 0;
    const bool quadrantsEven =
        even.quadrants && evenIn(CellMode::quadrants, terminal.cellWidthPx, terminal.cellHeightPx);
    const std::pair<CellMode, bool> modes[] = {
        {CellMode::halfBlocks, even.halfBlocks},
        {CellMode::thirds, even.sextants && sized},  // where the cell's size says it is even
        {CellMode::quadrants, even.quadrants},
        // Where quadrants are not even but two rows of sextants are.
        {CellMode::upperSextants, even.sextants && sized && !quadrantsEven},
        {CellMode::lowerSextants, even.sextants && sized && !quadrantsEven},
        {CellMode::sextants, even.sextants},
        {CellMode::braille, even.braille},
    };
    // Where the size is known, the cells it divides evenly, if there are
    // any; else all that the terminal draws.
    bool anyEven = false;
    for (const auto& [mode, drawn] : modes) {
        anyEven = anyEven || (drawn && (mode == CellMode::braille ||
                                        evenIn(mode, terminal.cellWidthPx, terminal.cellHeightPx)));
    }
    const bool onlyEven = sized && anyEven;
    CellMode densest = CellMode::blocks;
    for (const auto& [mode, drawn] : modes) {
        if (!drawn) continue;
        if (onlyEven && mode != CellMode::braille &&
            !evenIn(mode, terminal.cellWidthPx, terminal.cellHeightPx)) {
            continue;
        }
        if (reaches(mode, columns, rows, sourceWidth, sourceHeight)) return mode;
        densest = mode;
    }
    return densest;
}

}  // namespace

int cellModeWidth(CellMode mode) {
    switch (mode) {
        case CellMode::blocks:
        case CellMode::dots:
        case CellMode::halfBlocks:
        case CellMode::thirds: return 1;
        default: return 2;
    }
}

int cellModeHeight(CellMode mode) {
    switch (mode) {
        case CellMode::blocks: return 1;
        case CellMode::thirds:
        case CellMode::sextants: return 3;
        case CellMode::braille: return 4;
        default: return 2;
    }
}

PictureLayout layOutPicture(const TerminalCapabilities& terminal, int sourceWidth,
                            int sourceHeight) {
    PictureLayout layout;
    const bool known = terminal.cellWidthPx > 0 && terminal.cellHeightPx > 0;
    layout.cellWidthPx = known ? terminal.cellWidthPx : std::max(1, terminal.guessedCellWidthPx);
    layout.cellHeightPx = known ? terminal.cellHeightPx : std::max(1, terminal.guessedCellHeightPx);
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
    double height = width / shape;
    if (layout.surface == Surface::sixel) {
        // Konsole paints the rest of a cell row that an image ends in with
        // its own background: a stripe under the picture whenever its width
        // sets its size. The image fills whole rows instead, a pixel more
        // where that is all it takes.
        int wholeRows = static_cast<int>(std::floor((height + 1) / ch));
        if (wholeRows >= 1 && std::floor(wholeRows * ch * shape) > width) --wholeRows;
        if (wholeRows >= 1) {
            height = wholeRows * ch;
            width = std::floor(height * shape);
        }
    }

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
