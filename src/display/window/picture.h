#pragma once
// The window's picture of the emulated screen, made without SDL: the size the
// adapter scans out, its pixels as 32-bit colours, and where it goes in the
// window (the 4:3 shape of the monitor, letterboxed in black).
#include <cstdint>

#include "machine/display_state.h"

namespace starfield {

struct PictureSize {
    int width;
    int height;
};

// Graphics modes: their pixels. Text mode: the grid in 8 x 16 glyph cells
// (640 x 400 at 80 columns, 320 x 400 at 40).
PictureSize pictureSize(const DisplayState& display);

// Writes the picture as 0xAARRGGBB, row after row, pitch pictureSize().width.
void renderPicture(const DisplayState& display, std::uint32_t* out);

struct WindowRect {
    int x;
    int y;
    int width;
    int height;
};

// The largest 4:3 rectangle that fits an output of this size, centred.
WindowRect letterbox(int outputWidth, int outputHeight);

}  // namespace starfield
