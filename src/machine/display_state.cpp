/*
 * Models a PC screen in memory: a grid of character cells and, in the graphics modes, one byte per
 * pixel beside it. Text enters through writeItem, which places characters one by one and calls
 * endLine to wrap; endLine scrolls the text window once the cursor can go no lower. Rows and
 * columns count from 1, pixels from 0. The functions that apply a mode or a colour do not check
 * it, so findMode and textColourAllowed come first.
 */
#include "machine/display_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace starfield {

// switchMode compares modes by address, so a copy of one of these descriptors would count as a
// different mode.
const ModeDescriptor kMode13{13, true, 320, 200, 256, 40, 25, 8, 8};
const ModeDescriptor kMode12{12, true, 640, 480, 16, 80, 30, 8, 16};
// Text modes have no pixels; their cell size is that of the glyphs a window draws.
const ModeDescriptor kMode0Columns80{0, false, 0, 0, 16, 80, 25, 8, 16};
const ModeDescriptor kMode0Columns40{0, false, 0, 0, 16, 40, 25, 8, 16};

namespace {

// Both rows are included: row 25 to row 25 of an 80-column screen fills cells 1920 to 1999.
void blankCells(DisplayState& display, int firstRow, int lastRow, std::uint8_t attribute) {
    const int columns = display.mode->textColumns;
    std::fill(display.cells.begin() + (firstRow - 1) * columns,
              display.cells.begin() + lastRow * columns, TextCell{' ', attribute});
}

// Moves the window's rows up by one and blanks its bottom row; rows outside the window stay, and
// the caller places the cursor.
void scrollWindow(DisplayState& display) {
    const ModeDescriptor& mode = *display.mode;
    const int columns = mode.textColumns;
    auto first = display.cells.begin() + (display.windowTop - 1) * columns;
    auto last = display.cells.begin() + display.windowBottom * columns;
    std::copy(first + columns, last, first);
    blankCells(display, display.windowBottom, display.windowBottom,
               mode.graphics ? 0 : display.textColour);
    if (!mode.graphics) return;
    // Every pixel of the window rows moves, stars included; the gap fills with 0.
    const std::size_t stride = static_cast<std::size_t>(mode.pixelWidth);
    const std::size_t top = static_cast<std::size_t>(display.windowTop - 1) * mode.cellHeight;
    const std::size_t bottom = static_cast<std::size_t>(display.windowBottom) * mode.cellHeight;
    ++display.pixelLog.unlisted;
    std::uint8_t* base = display.pixels.data();
    // Source and target overlap, hence memmove. With window rows 1 to 24 in mode 13, pixel rows 8
    // to 191 move to 0 to 183, and 184 to 191 are cleared.
    std::memmove(base + top * stride, base + (top + mode.cellHeight) * stride,
                 (bottom - top - mode.cellHeight) * stride);
    std::memset(base + (bottom - mode.cellHeight) * stride, 0, mode.cellHeight * stride);
}

void endLine(DisplayState& display) {
    display.cursorColumn = 1;
    // The screen's last row can lie below the window. A line end there scrolls the window too and
    // brings the cursor back into it.
    if (display.cursorRow == display.windowBottom || display.cursorRow == display.mode->textRows) {
        scrollWindow(display);
        display.cursorRow = display.windowBottom;
    } else {
        ++display.cursorRow;
    }
}

void drawGlyph(DisplayState& display, unsigned char character) {
    const ModeDescriptor& mode = *display.mode;
    const std::uint8_t* rows =
        character < 128
            ? (mode.cellHeight == 8 ? kFont8x8[character].data() : kFont8x16[character].data())
            : kFont8x8[0].data();  // codes above 127 have no glyph
    const bool blank = character >= 128;
    const int left = (display.cursorColumn - 1) * mode.cellWidth;
    const int top = (display.cursorRow - 1) * mode.cellHeight;
    ++display.pixelLog.unlisted;
    for (int dy = 0; dy < mode.cellHeight; ++dy) {
        const std::uint8_t bits = blank ? 0 : rows[dy];
        std::uint8_t* out =
            display.pixels.data() + static_cast<std::size_t>(top + dy) * mode.pixelWidth + left;
        for (int dx = 0; dx < mode.cellWidth; ++dx) {
            // The high bit is the leftmost pixel. Unset bits write 0, so a glyph replaces whatever
            // was in its cell.
            out[dx] = (bits & (0x80 >> dx)) ? display.textColour : 0;
        }
    }
}

// Needs a cursor within the row, but may leave it one column past the end; writeItem wraps only
// when another character follows.
void putCharacter(DisplayState& display, unsigned char character) {
    if (display.mode->graphics) drawGlyph(display, character);
    display.cells[static_cast<std::size_t>(display.cursorRow - 1) * display.mode->textColumns +
                  (display.cursorColumn - 1)] = TextCell{character, display.textColour};
    ++display.cursorColumn;
}

}  // namespace

void takeOverScreen(DisplayState& display, const StartScreen& start) {
    display = DisplayState{};
    blankCells(display, 1, display.mode->textRows, kStartAttribute);
    display.cursorRow = start.cursorRow;
    display.cursorColumn = start.cursorColumn;
    // A cursor on the bottom row moves up one, from 25 to 24 on a 25-row screen.
    if (display.cursorRow == display.mode->textRows) {
        scrollWindow(display);
        display.cursorRow = static_cast<std::int16_t>(display.mode->textRows - 1);
    }
}

const ModeDescriptor* findMode(std::int16_t mode, const DisplayState& display) {
    switch (mode) {
        case 13: return &kMode13;
        case 12: return &kMode12;
        // Mode 0 keeps the current width: 40 columns when coming from mode 13, 80 from mode 12.
        case 0: return display.mode->textColumns == 40 ? &kMode0Columns40 : &kMode0Columns80;
        default: return nullptr;
    }
}

bool switchMode(DisplayState& display, const ModeDescriptor& mode) {
    // Choosing the current mode again changes nothing, so the screen is not cleared.
    if (display.mode == &mode) return false;
    display.mode = &mode;
    display.pixels.fill(0);
    ++display.pixelLog.unlisted;
    display.palette = kDefaultPalette;  // mode 12's 16 colours are its first 16 entries
    display.textColour = mode.graphics ? 15 : kStartAttribute;
    blankCells(display, 1, mode.textRows, mode.graphics ? 0 : kStartAttribute);
    display.cursorRow = 1;
    display.cursorColumn = 1;
    display.windowTop = 1;
    // The last row stays outside the window, which ends at row 24 of 25.
    display.windowBottom = static_cast<std::int16_t>(mode.textRows - 1);
    display.viewLeft = 0;
    display.viewTop = 0;
    // In text modes the pixel sizes are 0, so right and bottom become -1 and the view is empty.
    display.viewRight = static_cast<std::int16_t>(mode.pixelWidth - 1);
    display.viewBottom = static_cast<std::int16_t>(mode.pixelHeight - 1);
    return true;
}

bool textColourAllowed(const DisplayState& display, std::int16_t colour) {
    const int highest = display.mode->graphics ? display.mode->colours - 1 : 31;
    return colour >= 0 && colour <= highest;
}

void applyTextColour(DisplayState& display, std::int16_t colour) {
    if (display.mode->graphics) {
        display.textColour = static_cast<std::uint8_t>(colour);
        return;
    }
    // In text modes the background bits survive, and colours from 16 set the top bit: 20 over
    // background 0x10 gives 0x94.
    const std::uint8_t background = display.textColour & 0x70;
    display.textColour =
        static_cast<std::uint8_t>((colour & 0x0F) | background | (colour >= 16 ? 0x80 : 0));
}

// The screen's last row is allowed even when the window does not include it.
bool cursorPlaceAllowed(const DisplayState& display, std::int16_t row, std::int16_t column) {
    const bool rowAllowed =
        (row >= display.windowTop && row <= display.windowBottom) || row == display.mode->textRows;
    return rowAllowed && column >= 1 && column <= display.mode->textColumns;
}

bool writeItem(DisplayState& display, std::string_view text, bool lineEnd) {
    const int columnsLeft = display.mode->textColumns - display.cursorColumn + 1;
    // An item too long for the rest of the row starts on a new one: at column 75 of 80, six
    // characters fit and seven move down. At column 1 moving would gain nothing, so the loop below
    // breaks the item instead.
    const bool lineEndFirst =
        display.cursorColumn != 1 && static_cast<int>(text.size()) > columnsLeft;
    if (lineEndFirst) endLine(display);
    for (const char c : text) {
        // Wrapping waits for the next character, so an item that just fills the row, followed by a
        // line end, leaves no empty row.
        if (display.cursorColumn > display.mode->textColumns) endLine(display);
        putCharacter(display, static_cast<unsigned char>(c));
    }
    if (lineEnd) endLine(display);
    return lineEndFirst;
}

std::string formatNumber(std::int16_t value) {
    // Widened to int because -(-32768) does not fit in 16 bits. 5 gives " 5 " and -5 gives "-5 ".
    const int v = value;
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%c%d ", v < 0 ? '-' : ' ', v < 0 ? -v : v);
    return std::string(text, static_cast<std::size_t>(n));
}

}  // namespace starfield
