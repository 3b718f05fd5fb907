#pragma once
// The emulated adapter: screen modes, the pixel picture, the palette and the
// text grid with its cursor and window. Pure data and the rules that change
// it; nothing here does I/O. The screen services drive it, and every display
// back end only shows it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/vga_data.h"

namespace starfield {

struct ModeDescriptor {
    std::int16_t mode;  // the program's number: 0, 12 or 13
    bool graphics;
    std::int16_t pixelWidth;  // 0 in text mode
    std::int16_t pixelHeight;
    std::int16_t colours;  // 256, or 16
    std::int16_t textColumns;
    std::int16_t textRows;
    std::int16_t cellWidth;  // glyph cell on a graphics screen
    std::int16_t cellHeight;
};

extern const ModeDescriptor kMode13;
extern const ModeDescriptor kMode12;
extern const ModeDescriptor kMode0Columns80;
extern const ModeDescriptor kMode0Columns40;

constexpr int kMaxPixelWidth = 640;
constexpr int kMaxPixelHeight = 480;
constexpr int kMaxTextColumns = 80;
constexpr int kMaxTextRows = 30;

// A text-mode attribute holds the foreground in bits 0-3, the background in
// bits 4-6 and blinking in bit 7.
constexpr std::uint8_t kStartAttribute = 0x07;

struct TextCell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = kStartAttribute;
};

// Which pixels changed, for a display that redraws only those: every drawn
// plot is listed, the last kPixelLogSize of them kept in a ring; every other
// change to the pixels (text, a scroll, a mode switch) is only counted. The
// lists are read only where `complete` says that all changes go through
// these rules: pixels set by hand leave it false.
constexpr std::size_t kPixelLogSize = 2048;

struct PlottedPixel {
    std::uint16_t x, y;
};

struct PixelLog {
    bool complete = false;
    std::uint64_t listed = 0;    // drawn plots so far; plot n at at[n % kPixelLogSize]
    std::uint64_t unlisted = 0;  // other changes so far
    std::array<PlottedPixel, kPixelLogSize> at{};
};

// The text screen a display hands over at start-up.
struct StartScreen {
    std::int16_t cursorRow = 1;
    std::int16_t cursorColumn = 1;
};

struct DisplayState {
    const ModeDescriptor* mode = &kMode0Columns80;
    // Graphics picture, one palette index a pixel, row stride mode->pixelWidth.
    std::array<std::uint8_t, kMaxPixelWidth * kMaxPixelHeight> pixels{};
    std::array<Rgb, 256> palette = kDefaultPalette;
    // Text cells, row stride mode->textColumns. In text mode they are the
    // screen; on a graphics screen they remember the character last written
    // in each cell and its colour (attribute 0: none), so that a display
    // too coarse for the glyph pixels can still show the text. Only the
    // pixels are the picture there: a star over a glyph changes its pixels.
    std::array<TextCell, kMaxTextColumns * kMaxTextRows> cells{};
    // The cursor counts from 1. Its column may stand one past the last one:
    // then a wrap is pending.
    std::int16_t cursorRow = 1;
    std::int16_t cursorColumn = 1;
    // The rows of the text window. The screen's last row lies below the
    // window and never scrolls.
    std::int16_t windowTop = 1;
    std::int16_t windowBottom = 24;
    // In text mode this is the attribute of the cells written; on a graphics
    // screen it is the colour of the text.
    std::uint8_t textColour = kStartAttribute;
    // Plotted pixels are clipped to this rectangle, its bounds included.
    std::int16_t viewLeft = 0;
    std::int16_t viewTop = 0;
    std::int16_t viewRight = -1;
    std::int16_t viewBottom = -1;
    // The mode the program found at start (and with it the text grid and
    // whether the text has colour), which the hand-back at the end restores.
    const ModeDescriptor* startMode = &kMode0Columns80;
    // The pixels plotted since start, whether they were drawn or clipped.
    std::uint64_t plotCount = 0;
    PixelLog pixelLog;
};

// A text write in text mode, as a display that mirrors the text needs to
// know it.
struct TextWrite {
    bool lineEndBefore;  // the item did not fit on the line
    std::string_view text;
    bool lineEndAfter;
    std::uint8_t attribute;
};

// takeOverScreen takes over the screen found at start, which is mode 0 at
// 80 x 25 in colour 7 on 0. A cursor found on the last row scrolls the
// window up one row and moves to the row above.
void takeOverScreen(DisplayState& display, const StartScreen& start);

const ModeDescriptor* findMode(std::int16_t mode, const DisplayState& display);

// switchMode switches to the mode: the display is cleared, the palette
// loaded, the cursor homed and the view port reset. A switch to the mode in
// force changes nothing and returns false.
bool switchMode(DisplayState& display, const ModeDescriptor& mode);

// textColourAllowed tells whether setTextColour takes the colour in the mode
// in force.
bool textColourAllowed(const DisplayState& display, std::int16_t colour);
void applyTextColour(DisplayState& display, std::int16_t colour);

bool cursorPlaceAllowed(const DisplayState& display, std::int16_t row, std::int16_t column);

inline void plotInViewPort(DisplayState& display, std::int16_t x, std::int16_t y,
                           std::int16_t colour) {
    ++display.plotCount;
    if (x < display.viewLeft || x > display.viewRight || y < display.viewTop ||
        y > display.viewBottom) {
        return;
    }
    display.pixels[static_cast<std::size_t>(y) * display.mode->pixelWidth + x] =
        static_cast<std::uint8_t>(colour & 0xFF);
    PixelLog& log = display.pixelLog;
    log.at[log.listed++ % kPixelLogSize] = {static_cast<std::uint16_t>(x),
                                            static_cast<std::uint16_t>(y)};
}

// writeItem writes one item at the cursor by the text rules (item fit,
// pending wrap, line end, scroll), and with lineEnd ends the line after it.
// It returns whether the item-fit rule ended the line before the item.
bool writeItem(DisplayState& display, std::string_view text, bool lineEnd);

// A number is written as a sign place (a blank or "-"), its digits and one
// blank.
std::string formatNumber(std::int16_t value);

// pixelAt reads pixel (x, y) of the graphics picture. The caller keeps x and
// y within the mode's size.
inline std::uint8_t pixelAt(const DisplayState& display, int x, int y) {
    return display.pixels[static_cast<std::size_t>(y) * display.mode->pixelWidth + x];
}

inline const TextCell& cellAt(const DisplayState& display, int row, int column) {
    return display
        .cells[static_cast<std::size_t>(row - 1) * display.mode->textColumns + (column - 1)];
}

}  // namespace starfield
