/*
 * Draws the emulated screen into a caller's buffer of 32-bit colours and works out where it goes
 * in the window. pictureSize() and renderPicture() choose by the same graphics flag, so the buffer
 * must be sized from the same display state that is then drawn. Both renderers convert the palette
 * once per picture and then only look colours up.
 */
#include "display/window/picture.h"

#include <array>

namespace starfield {

namespace {

std::uint32_t argb(const Rgb& c) {
    return 0xFF000000u | static_cast<std::uint32_t>(widenComponent(c.red)) << 16 |
           static_cast<std::uint32_t>(widenComponent(c.green)) << 8 | widenComponent(c.blue);
}

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// Each cell fills an 8 x 16 block. At 80 columns the pitch is 640, so row 2, column 3 starts at 1
// * 16 * 640 + 2 * 8 = 10256.
void renderText(const DisplayState& display, std::uint32_t* out) {
    const int columns = display.mode->textColumns;
    const int rows = display.mode->textRows;
    const int pitch = columns * kGlyphWidth;
    std::array<std::uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[i] = argb(display.palette[i]);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const TextCell& cell = cellAt(display, row, column);
            // Blink (bit 7) is shown steady: the foreground stays on view.
            const std::uint32_t fg = colours[cell.attribute & 0x0F];
            // Three bits only, as the fourth is blink: attribute 0x9F gives foreground 15 on
            // background 1.
            const std::uint32_t bg = colours[(cell.attribute >> 4) & 0x07];
            // The font is read only for codes below 128; higher ones show as plain background.
            const bool hasGlyph = cell.character < 128;
            std::uint32_t* cellOut =
                out + (row - 1) * kGlyphHeight * pitch + (column - 1) * kGlyphWidth;
            for (int dy = 0; dy < kGlyphHeight; ++dy) {
                const std::uint8_t bits = hasGlyph ? kFont8x16[cell.character][dy] : 0;
                std::uint32_t* line = cellOut + dy * pitch;
                for (int dx = 0; dx < kGlyphWidth; ++dx) {
                    // The highest bit is the leftmost pixel: 0x81 lights the first and the last of
                    // the eight.
                    line[dx] = (bits & (0x80 >> dx)) ? fg : bg;
                }
            }
        }
    }
}

void renderPixels(const DisplayState& display, std::uint32_t* out) {
    const ModeDescriptor& mode = *display.mode;
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) colours[i] = argb(display.palette[i]);
    // A 16-colour mode has four bit planes: only the low four bits of a pixel count.
    const std::uint8_t mask = mode.colours == 16 ? 0x0F : 0xFF;
    const std::size_t count = static_cast<std::size_t>(mode.pixelWidth) * mode.pixelHeight;
    // In a 16-colour mode a pixel of 0x1F is drawn in colour 15.
    for (std::size_t i = 0; i < count; ++i) out[i] = colours[display.pixels[i] & mask];
}

}  // namespace

PictureSize pictureSize(const DisplayState& display) {
    const ModeDescriptor& mode = *display.mode;
    if (mode.graphics) return {mode.pixelWidth, mode.pixelHeight};
    return {mode.textColumns * kGlyphWidth, mode.textRows * kGlyphHeight};
}

void renderPicture(const DisplayState& display, std::uint32_t* out) {
    if (display.mode->graphics) {
        renderPixels(display, out);
    } else {
        renderText(display, out);
    }
}

WindowRect letterbox(int outputWidth, int outputHeight) {
    WindowRect r{};
    // Compares the shapes by cross-multiplying, without rounding. 1920 x 1080 is too wide (5760
    // against 4320), so the height decides: 1440 x 1080 at x = 240. 1000 x 1000 gives 1000 x 750
    // at y = 125.
    if (outputWidth * 3 <= outputHeight * 4) {
        r.width = outputWidth;
        r.height = outputWidth * 3 / 4;
    } else {
        r.height = outputHeight;
        r.width = outputHeight * 4 / 3;
    }
    r.x = (outputWidth - r.width) / 2;
    r.y = (outputHeight - r.height) / 2;
    return r;
}

}  // namespace starfield
