#pragma once
// What the terminal can do and its size: decided by the probe from the
// terminal's answers and the environment, read by the renderer, its colours
// and its layout.

namespace starfield {

// none: no colour escapes at all (NO_COLOR); cells in the terminal's own colours.
enum class ColourDepth { direct, indexed256, indexed16, none };
enum class PixelProtocol { none, sixel, kitty };

// How cells carry the picture: blocks are coloured blanks (one sub-pixel a
// cell); dots are the full stop, the apostrophe and the colon, which every
// 8-bit font has (1 x 2 sub-pixels, for terminals without UTF-8); the others
// split a cell into 1 x 2, 1 x 3 (thirds, drawn with sextants), 2 x 2, 2 x 3
// or 2 x 4 sub-pixels of at most two colours. upperSextants and
// lowerSextants are 2 x 2: the upper or lower two rows of sextants, for a
// cell whose pixel rows split into three rows of which only those two have
// one height (a cell 23 pixels tall splits into 7, 8 and 8); the third row
// stays dark. automatic takes the pixel protocol if there is one,
// else the least dense cells that reach the screen's resolution, else the densest, among the cells
// that the terminal draws evenly.
enum class CellMode {
    automatic,
    blocks,
    dots,
    halfBlocks,
    thirds,
    quadrants,
    upperSextants,
    lowerSextants,
    sextants,
    braille
};

// Which Unicode cells a terminal draws so that every lit sub-pixel has the
// same size wherever it falls: terminals that draw block elements and
// sextants themselves make them pixel-exact, while a font's braille dots or
// sextants may sit unevenly in the cell or be missing (a hollow box).
// Where not even the half blocks can be counted on (a font of Latin-1
// only), the cells are coloured blanks, which need no glyph at all.
struct EvenCells {
    bool halfBlocks = true;
    bool quadrants = true;
    bool sextants = true;  // and thirds
    bool braille = true;
    // The terminal draws the block elements and sextants itself, pixel-exact:
    // they are even where the cell's pixels divide by their sub-pixels (a
    // cell 9 pixels wide has halves of 4 and 5), and such cells are chosen
    // where the cell's size is known.
    bool ownBlockDrawing = false;
};

struct TerminalCapabilities {
    int columns = 80;
    int rows = 24;
    int cellWidthPx = 0;  // 0 when the terminal did not say
    int cellHeightPx = 0;
    // The cell's shape taken when it did not. The terminals that say nothing
    // of their pixels are mostly those of LXQt (qterminal, also Lubuntu's),
    // whose cells are 10 x 24; the others' cells are 2 to 2.4 times as tall
    // as wide. The Linux console's fonts are 8 x 16.
    int guessedCellWidthPx = 10;
    int guessedCellHeightPx = 24;
    ColourDepth colours = ColourDepth::indexed256;
    PixelProtocol pixels = PixelProtocol::none;
    bool unicode = true;  // UTF-8 output is shown as such
    bool synchronizedOutput = false;
    CellMode cellMode = CellMode::automatic;  // anything else forces Unicode cells
    EvenCells evenCells;                      // what automatic chooses from
};

}  // namespace starfield
