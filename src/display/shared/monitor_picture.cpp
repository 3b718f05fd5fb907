/*
 * Turns the emulated screen into 32-bit pixels and scales them onto an output. A caller sizes its
 * buffer by pictureSize, fills it with renderPicture, then hands it with that width and height to
 * scaleIntoLetterbox, which places it by letterbox. Graphics modes reuse the packed palette in
 * PictureColours between calls, while text mode packs its sixteen colours each time.
 */
#include "display/shared/monitor_picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace starfield {

namespace {

// Alpha is always full. Pure red, widened to 255, packs to 0xFFFF0000 as argb8888 and 0xFF0000FF
// as abgr8888.
std::uint32_t pack(const Rgb& c, PixelFormat format) {
    const std::uint32_t red = widenComponent(c.red), green = widenComponent(c.green),
                        blue = widenComponent(c.blue);
    if (format == PixelFormat::abgr8888) return 0xFF000000u | blue << 16 | green << 8 | red;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

void renderText(const DisplayState& display, std::uint32_t* out, PixelFormat format) {
    const int columns = display.mode->textColumns;
    const int rows = display.mode->textRows;
    const int pitch = columns * kGlyphWidth;
    std::array<std::uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[i] = pack(display.palette[i], format);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const TextCell& cell = cellAt(display, row, column);
            // Blink (bit 7) is shown steady: the foreground stays on view.
            const std::uint32_t fg = colours[cell.attribute & 0x0F];
            // Three bits leave eight background colours: 0x1F is colour 15 on 1, and 0x9F draws
            // the same.
            const std::uint32_t bg = colours[(cell.attribute >> 4) & 0x07];
            const bool hasGlyph = cell.character < 128;
            // Rows and columns count from 1. At 80 columns the pitch is 640, so row 2, column 3
            // starts at 10240 + 16 = 10256.
            std::uint32_t* cellOut =
                out + (row - 1) * kGlyphHeight * pitch + (column - 1) * kGlyphWidth;
            for (int dy = 0; dy < kGlyphHeight; ++dy) {
                const std::uint8_t bits = hasGlyph ? kFont8x16[cell.character][dy] : 0;
                std::uint32_t* line = cellOut + dy * pitch;
                for (int dx = 0; dx < kGlyphWidth; ++dx) {
                    line[dx] = (bits & (0x80 >> dx)) ? fg : bg;
                }
            }
        }
    }
}

void renderPixels(const DisplayState& display, std::uint32_t* out,
                  const std::array<std::uint32_t, 256>& colours) {
    const ModeDescriptor& mode = *display.mode;
    // A 16-colour mode has four bit planes: only the low four bits of a pixel count.
    const std::uint8_t mask = mode.colours == 16 ? 0x0F : 0xFF;
    const std::size_t count = static_cast<std::size_t>(mode.pixelWidth) * mode.pixelHeight;
    for (std::size_t i = 0; i < count; ++i) out[i] = colours[display.pixels[i] & mask];
}

}  // namespace

PictureSize pictureSize(const DisplayState& display) {
    const ModeDescriptor& mode = *display.mode;
    if (mode.graphics) return {mode.pixelWidth, mode.pixelHeight};
    return {mode.textColumns * kGlyphWidth, mode.textRows * kGlyphHeight};
}

void renderPicture(const DisplayState& display, std::uint32_t* out, PictureColours& colours) {
    if (!display.mode->graphics) {
        renderText(display, out, colours.format);
        return;
    }
    // The flag forces the first packing even if the palette equals the zeroed copy. The format is
    // not compared, so set it before the first graphics call, or clear the flag on changing it.
    if (!colours.made ||
        std::memcmp(colours.palette.data(), display.palette.data(), sizeof colours.palette) != 0) {
        for (int i = 0; i < 256; ++i) colours.packed[i] = pack(display.palette[i], colours.format);
        colours.palette = display.palette;
        colours.made = true;
    }
    renderPixels(display, out, colours.packed);
}

void renderPicture(const DisplayState& display, std::uint32_t* out, PixelFormat format) {
    PictureColours colours;
    colours.format = format;
    renderPicture(display, out, colours);
}

WindowRect letterbox(int outputWidth, int outputHeight) {
    WindowRect r{};
    // Compares the output's shape with 4:3 without dividing. For 1920 x 1080, 5760 exceeds 4320,
    // so the height rules: 1440 x 1080 at x 240.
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

int firstScaledPixel(int source, int sourceSize, int outputSize) {
    // The smallest o with (2o + 1) * sourceSize / (2 * outputSize) >= source.
    const long long numerator = 2LL * source * outputSize - sourceSize;
    if (numerator <= 0) return 0;
    // Rounds the division up. From 400 to 1000 pixels, source 1 gives (1600 + 799) / 800 = 2:
    // output 1 still takes pixel 0. When shrinking, a result of outputSize means that no output
    // pixel is left for it.
    const long long o = (numerator + 2LL * sourceSize - 1) / (2LL * sourceSize);
    return static_cast<int>(std::min<long long>(o, outputSize));
}

void scaleIntoLetterbox(const std::uint32_t* picture, int width, int height, std::uint32_t* out,
                        int outputWidth, int outputHeight, int outputPitch,
                        const std::vector<bool>* changedRows) {
    const WindowRect place = letterbox(outputWidth, outputHeight);
    std::vector<int> sourceColumn(static_cast<std::size_t>(std::max(place.width, 0)));
    for (int x = 0; x < place.width; ++x) {
        // Doubling keeps the half-pixel centre in integers. From 640 to 1440, x = 2 takes 5 * 640
        // / 2880 = column 1.
        sourceColumn[x] = static_cast<int>((2LL * x + 1) * width / (2LL * place.width));
    }
    const auto pitch = static_cast<std::size_t>(outputPitch);
    const std::size_t rowBytes = static_cast<std::size_t>(outputWidth) * sizeof(std::uint32_t);
    int lastSourceRow = -1;
    for (int y = 0; y < outputHeight; ++y) {
        std::uint32_t* row = out + y * pitch;
        const int inside = y - place.y;
        if (inside < 0 || inside >= place.height) {
            // With changedRows the bars above and below stay untouched, so an earlier full call
            // must have painted them.
            if (!changedRows) std::fill(row, row + outputWidth, 0xFF000000u);
            lastSourceRow = -1;
            continue;
        }
        const int sourceRow = static_cast<int>((2LL * inside + 1) * height / (2LL * place.height));
        if (changedRows && !(*changedRows)[sourceRow]) continue;
        if (sourceRow == lastSourceRow) {
            // The row above is already written in this call: output rows of one picture row are
            // adjacent and share its flag. The copy includes the side bars.
            std::memcpy(row, row - pitch, rowBytes);
            continue;
        }
        lastSourceRow = sourceRow;
        const std::uint32_t* from = picture + static_cast<std::size_t>(sourceRow) * width;
        std::fill(row, row + place.x, 0xFF000000u);
        std::uint32_t* to = row + place.x;
        for (int x = 0; x < place.width; ++x) to[x] = from[sourceColumn[x]];
        std::fill(row + place.x + place.width, row + outputWidth, 0xFF000000u);
    }
}

}  // namespace starfield
