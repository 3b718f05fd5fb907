#pragma once
// Turns the emulated graphics screen into terminal output: real pixels
// through sixel or the kitty graphics protocol where the terminal has one,
// else Unicode cells, centred in the terminal in the 4:3 shape of the
// screen. After the first picture only what changed is sent.
#include <cstdint>
#include <memory>
#include <string>

#include "machine/display_state.h"

namespace starfield {

enum class ColourDepth { direct, indexed256, indexed16 };
enum class PixelProtocol { none, sixel, kitty };

// How Unicode cells carry the picture: blocks are coloured blanks (one
// sub-pixel a cell, for terminals without UTF-8); the others split a cell
// into 1 x 2, 2 x 2, 2 x 3 or 2 x 4 sub-pixels of at most two colours.
// automatic takes the pixel protocol if there is one, else the least dense
// cells that reach the screen's resolution, else the densest.
enum class CellMode { automatic, blocks, halfBlocks, quadrants, sextants, braille };

// What the terminal can do, and its size.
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

class PictureRenderer {
public:
    PictureRenderer();
    ~PictureRenderer();
    PictureRenderer(const PictureRenderer&) = delete;
    PictureRenderer& operator=(const PictureRenderer&) = delete;

    // Lays the picture out for this terminal; the next picture goes out whole.
    void configure(const TerminalCapabilities& capabilities);

    // Appends to `out` what brings the terminal from the last picture sent to
    // this one (all of it after configure, or with whole), in synchronized-
    // output brackets where the terminal has them.
    void render(const DisplayState& display, std::string& out, bool whole = false);

    // Appends what removes every trace of the renderer from the terminal
    // (kitty images deleted, a half-sent image ended), for the way out.
    void appendCleanup(std::string& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace starfield
