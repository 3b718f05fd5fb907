#pragma once
// The emulated screen as a monitor shows it, for the window and the web page
// alike: the size the adapter scans out, its pixels as 32-bit colours, and
// where it goes on the output (the 4:3 shape of the monitor, letterboxed in
// black).
#include <array>
#include <cstdint>
#include <vector>

#include "machine/display_state.h"

namespace starfield {

struct PictureSize {
    int width;
    int height;
};

// Graphics modes: their pixels. Text mode: the grid in 8 x 16 glyph cells
// (640 x 400 at 80 columns, 320 x 400 at 40).
PictureSize pictureSize(const DisplayState& display);

// How a pixel's colour is packed in its 32 bits.
enum class PixelFormat {
    argb8888,  // 0xAARRGGBB: the window's pixels
    abgr8888,  // 0xAABBGGRR: R, G, B, A in memory on a little-endian machine (a canvas)
};

// The palette as 32-bit colours, made again only when the palette changed.
struct PictureColours {
    PixelFormat format = PixelFormat::argb8888;
    std::array<Rgb, 256> palette{};
    std::array<std::uint32_t, 256> packed{};
    bool made = false;
};

// Writes the picture in the colours' format, row after row, pitch
// pictureSize().width.
void renderPicture(const DisplayState& display, std::uint32_t* out, PictureColours& colours);
void renderPicture(const DisplayState& display, std::uint32_t* out,
                   PixelFormat format = PixelFormat::argb8888);

struct WindowRect {
    int x;
    int y;
    int width;
    int height;
};

// The largest 4:3 rectangle that fits an output of this size, centred.
WindowRect letterbox(int outputWidth, int outputHeight);

// Fills an output of outputWidth x outputHeight pixels (pitch in pixels):
// the picture scaled nearest-neighbour into its letterbox, black around it.
// Each output pixel takes the picture pixel under its centre; an output row
// that repeats the one above is copied whole.
// With changedRows (one flag a picture row), only the output rows of the
// flagged picture rows are written, and the black around is left as it is.
void scaleIntoLetterbox(const std::uint32_t* picture, int width, int height, std::uint32_t* out,
                        int outputWidth, int outputHeight, int outputPitch,
                        const std::vector<bool>* changedRows = nullptr);

// The first of the output pixels (0 to outputSize) that scaleIntoLetterbox
// takes from picture pixel `source` or a later one, along one axis.
int firstScaledPixel(int source, int sourceSize, int outputSize);

}  // namespace starfield
