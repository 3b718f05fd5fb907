#pragma once
// What the terminal can do and its size: decided by the probe from the
// terminal's answers and the environment, read by the renderer, its colours
// and its layout.

namespace starfield {

// none: no colour escapes at all (NO_COLOR); cells in the terminal's own colours.
enum class ColourDepth { direct, indexed256, indexed16, none };
enum class PixelProtocol { none, sixel, kitty };

// How Unicode cells carry the picture: blocks are coloured blanks (one
// sub-pixel a cell, for terminals without UTF-8); the others split a cell
// into 1 x 2, 2 x 2, 2 x 3 or 2 x 4 sub-pixels of at most two colours.
// automatic takes the pixel protocol if there is one, else the least dense
// cells that reach the screen's resolution, else the densest.
enum class CellMode { automatic, blocks, halfBlocks, quadrants, sextants, braille };

struct TerminalCapabilities {
    int columns = 80;
    int rows = 24;
    int cellWidthPx = 0;  // 0 when the terminal did not say
    int cellHeightPx = 0;
    ColourDepth colours = ColourDepth::indexed256;
    PixelProtocol pixels = PixelProtocol::none;
    bool unicode = true;  // UTF-8 output is shown as such
    bool synchronizedOutput = false;
    CellMode cellMode = CellMode::automatic;  // anything else forces Unicode cells
};

}  // namespace starfield
