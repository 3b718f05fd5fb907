// The emulated adapter: mode switches, pixels, cursor, text rules, scrolling.
#include "machine/display_state.h"

#include <gtest/gtest.h>

#include "machine/vga_data.h"

namespace starfield {

namespace {

// The take-over comes first and leaves 80-column text with the cursor at row 1. Asking for
// kMode0Columns80 is therefore a switch to the mode already in force and leaves the state as the
// take-over made it.
DisplayState inMode(const ModeDescriptor& mode) {
    DisplayState d;
    takeOverScreen(d, {});
    switchMode(d, mode);
    return d;
}

// The pixels of text cell (row, column) in mode 13 as 8 strings of '#'/'.'.
std::vector<std::string> cellPixels(const DisplayState& d, int row, int column, std::uint8_t lit) {
    std::vector<std::string> rows;
    // Rows and columns count from 1, so row 23 covers y 176 to 183.
    for (int y = 8 * row - 8; y < 8 * row; ++y) {
        std::string line;
        for (int x = 8 * column - 8; x < 8 * column; ++x) {
            const auto p = pixelAt(d, x, y);
            // A colour that is neither the expected one nor background becomes '?', so a stray
            // pixel fails the comparison instead of passing as lit or dark.
            line += p == lit ? '#' : p == 0 ? '.' : '?';
        }
        rows.push_back(line);
    }
    return rows;
}

TEST(DisplayModes, SwitchingToTheModeInForceChangesNothing) {
    DisplayState d = inMode(kMode13);
    d.pixels[5] = 9;
    d.cursorRow = 7;
    // A real switch clears the picture and homes the cursor, so the marks at pixel 5 and row 7
    // survive only if switchMode returns early with false.
    EXPECT_FALSE(switchMode(d, *findMode(13, d)));
    EXPECT_EQ(d.pixels[5], 9);
    EXPECT_EQ(d.cursorRow, 7);
}

TEST(DisplayModes, TextModeWidthFollowsTheModeInForce) {
    DisplayState d = inMode(kMode13);
    // Mode number 0 has two descriptors, and the mode in force picks one: 40 columns from mode 13,
    // 80 from mode 12. A number without a descriptor gives nullptr.
    EXPECT_EQ(findMode(0, d), &kMode0Columns40);
    d = inMode(kMode12);
    EXPECT_EQ(findMode(0, d), &kMode0Columns80);
    EXPECT_EQ(findMode(1, d), nullptr);
    EXPECT_EQ(findMode(-13, d), nullptr);
}

TEST(DisplayModes, SwitchClearsHomesAndResetsTheViewPort) {
    DisplayState d = inMode(kMode13);
    d.pixels[100] = 4;
    d.cursorRow = 9;
    switchMode(d, kMode12);
    EXPECT_EQ(d.pixels[100], 0);
    EXPECT_EQ(d.cursorRow, 1);
    EXPECT_EQ(d.cursorColumn, 1);
    EXPECT_EQ(d.viewRight, 639);
    EXPECT_EQ(d.viewBottom, 479);
    EXPECT_EQ(d.windowBottom, 29);
    EXPECT_EQ(d.textColour, 15);
    switchMode(d, kMode0Columns80);
    // The switch also resets the text colour, to 15 in mode 12 but to attribute 0x07 in text mode.
    // The window bottom is 24 here, which keeps row 25 out of scrolling.
    EXPECT_EQ(d.textColour, 0x07);
    EXPECT_EQ(d.windowBottom, 24);
}

TEST(DisplayPalette, DefaultColoursInUse) {
    const DisplayState d = inMode(kMode13);
    // Components are compared after widening to the range 0 to 255. The indexes checked are the
    // background and the three star colours.
    auto rgb8 = [&](int i) {
        const Rgb& c = d.palette[i];
        return std::vector<int>{widenComponent(c.red), widenComponent(c.green),
                                widenComponent(c.blue)};
    };
    EXPECT_EQ(rgb8(0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb8(7), (std::vector<int>{170, 170, 170}));
    EXPECT_EQ(rgb8(8), (std::vector<int>{85, 85, 85}));
    EXPECT_EQ(rgb8(15), (std::vector<int>{255, 255, 255}));
}

TEST(DisplayPixels, OutsideTheViewPortNothingIsDrawn) {
    DisplayState d = inMode(kMode13);
    // The points miss to the left, to the right and below, and the last uses the lowest 16-bit
    // value for both coordinates.
    for (auto [x, y] : {std::pair{-1, 5}, {320, 0}, {0, 200}, {-32768, -32768}}) {
        plotInViewPort(d, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 15);
    }
    for (auto p : d.pixels) ASSERT_EQ(p, 0);
    // The count covers clipped plots too: four calls, no pixel changed.
    EXPECT_EQ(d.plotCount, 4u);
}

TEST(DisplayPixels, ColourTakesItsLowEightBits) {
    DisplayState d = inMode(kMode13);
    plotInViewPort(d, 0, 0, 256);
    EXPECT_EQ(pixelAt(d, 0, 0), 0);
    // 271 is 256 + 15, so the low byte is 15. The point is the bottom right corner, the last one
    // inside the view port.
    plotInViewPort(d, 319, 199, 271);
    EXPECT_EQ(pixelAt(d, 319, 199), 15);
}

TEST(DisplayCursor, PlacesAllowedInMode13) {
    const DisplayState d = inMode(kMode13);
    // The cursor may be placed on row 25 although the scrolling window ends at row 24.
    EXPECT_TRUE(cursorPlaceAllowed(d, 25, 1));
    EXPECT_TRUE(cursorPlaceAllowed(d, 1, 40));
    EXPECT_FALSE(cursorPlaceAllowed(d, 0, 1));
    EXPECT_FALSE(cursorPlaceAllowed(d, 26, 1));
    EXPECT_FALSE(cursorPlaceAllowed(d, 1, 41));
    EXPECT_FALSE(cursorPlaceAllowed(d, 1, 0));
}

TEST(DisplayText, TextColourRanges) {
    DisplayState d = inMode(kMode13);
    EXPECT_TRUE(textColourAllowed(d, 255));
    EXPECT_FALSE(textColourAllowed(d, 256));
    EXPECT_FALSE(textColourAllowed(d, -1));
    d = inMode(kMode12);
    EXPECT_TRUE(textColourAllowed(d, 15));
    EXPECT_FALSE(textColourAllowed(d, 16));
    d = inMode(kMode0Columns80);
    EXPECT_TRUE(textColourAllowed(d, 31));
    EXPECT_FALSE(textColourAllowed(d, 32));
    applyTextColour(d, 7);
    EXPECT_EQ(d.textColour, 0x07);
    // 20 is 16 + 4: the 16 turns into the blink bit 0x80 and the 4 stays as the colour, which
    // gives 0x84.
    applyTextColour(d, 20);  // 4, blinking
    EXPECT_EQ(d.textColour, 0x84);
}

TEST(DisplayText, SpeedLineFillsItsCellsAndMovesDown) {
    DisplayState d = inMode(kMode13);
    d.cursorRow = 23;
    d.cursorColumn = 1;
    writeItem(d, "Speed :", false);
    // The label takes 7 cells and " 10 " takes 4, so 11 cells of 8 pixels end at x 87. The true
    // argument ends the line, which moves the cursor to row 24.
    writeItem(d, formatNumber(10), true);
    EXPECT_EQ(d.cursorRow, 24);
    EXPECT_EQ(d.cursorColumn, 1);
    // Every pixel lit lies inside x 0..87, y 176..183, and is colour 15.
    int lit = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto p = pixelAt(d, x, y);
            if (p == 0) continue;
            ASSERT_EQ(p, 15);
            ASSERT_TRUE(x <= 87 && y >= 176 && y <= 183) << x << "," << y;
            ++lit;
        }
    }
    EXPECT_GT(lit, 100);
    // "S" in cell 1 is the font's glyph.
    std::vector<std::string> expected;
    for (int r = 0; r < 8; ++r) {
        std::string line;
        // The highest bit of a glyph byte is its leftmost pixel.
        for (int b = 0; b < 8; ++b) line += (kFont8x8['S'][r] & (0x80 >> b)) ? '#' : '.';
        expected.push_back(line);
    }
    EXPECT_EQ(cellPixels(d, 23, 1, 15), expected);
}

TEST(DisplayText, LineEndOnWindowBottomScrollsPixelsOfTheWindowOnly) {
    DisplayState d = inMode(kMode13);
    // Each pixel in column 5 holds its own y, so after the scroll its value tells which line it
    // came from.
    for (int y = 0; y < 200; ++y)
        d.pixels[static_cast<std::size_t>(y) * 320 + 5] = static_cast<std::uint8_t>(y);
    d.cursorRow = 24;
    writeItem(d, "", true);
    // The window is rows 1 to 24, y 0 to 191. It moves up by one 8-pixel row, so y 0 now holds 8,
    // y 184 to 191 are blank, and row 25 keeps its pixels.
    for (int y = 0; y < 184; ++y) ASSERT_EQ(pixelAt(d, 5, y), y + 8) << y;
    for (int y = 184; y < 192; ++y) ASSERT_EQ(pixelAt(d, 5, y), 0) << y;
    for (int y = 192; y < 200; ++y) ASSERT_EQ(pixelAt(d, 5, y), y) << y;
    EXPECT_EQ(d.cursorRow, 24);
}

TEST(DisplayText, LineEndFromTheLastRowScrollsAndGoesToTheWindowBottom) {
    DisplayState d = inMode(kMode0Columns80);
    d.cells[0] = TextCell{'A', 7};
    d.cells[80] = TextCell{'B', 7};
    // Cells lie row after row, 80 to a row, so index 24 * 80 is the first cell of row 25.
    d.cells[24 * 80] = TextCell{'Z', 7};
    d.cursorRow = 25;
    writeItem(d, "", true);
    EXPECT_EQ(cellAt(d, 1, 1).character, 'B');
    EXPECT_EQ(cellAt(d, 25, 1).character, 'Z');  // the last row never moves
    EXPECT_EQ(d.cursorRow, 24);
}

TEST(DisplayText, FullLineThenLineEndAdvancesOneRow) {
    DisplayState d = inMode(kMode13);
    // Forty characters fill the line exactly. The cursor waits one past the last column, so the
    // line end that follows moves down one row and not two.
    writeItem(d, std::string(40, 'x'), false);
    EXPECT_EQ(d.cursorRow, 1);
    EXPECT_EQ(d.cursorColumn, 41);  // wrap pending
    writeItem(d, "", true);
    EXPECT_EQ(d.cursorRow, 2);
    EXPECT_EQ(d.cursorColumn, 1);
}

TEST(DisplayText, PendingWrapHappensWhenAnotherCharacterFollows) {
    DisplayState d = inMode(kMode0Columns80);
    writeItem(d, std::string(79, 'a'), false);
    writeItem(d, "b", false);  // fits in column 80
    EXPECT_EQ(d.cursorColumn, 81);
    d.cursorRow = 1;
    d.cursorColumn = 1;
    // An item longer than a line has to be split: 80 characters fill row 1 and the 81st lands in
    // row 2, leaving the cursor at column 2.
    writeItem(d, std::string(81, 'c'), false);  // longer than a line, from column 1
    EXPECT_EQ(cellAt(d, 2, 1).character, 'c');
    EXPECT_EQ(d.cursorRow, 2);
    EXPECT_EQ(d.cursorColumn, 2);
}

TEST(DisplayText, ItemThatDoesNotFitStartsOnTheNextLine) {
    DisplayState d = inMode(kMode0Columns80);
    // Only columns 78 to 80 are left, too few for four characters. The whole item moves to row 2,
    // writeItem returns true, and column 78 stays blank.
    d.cursorColumn = 78;
    EXPECT_TRUE(writeItem(d, "abcd", false));
    EXPECT_EQ(cellAt(d, 2, 1).character, 'a');
    EXPECT_EQ(cellAt(d, 1, 78).character, ' ');
    d.cursorRow = 5;
    d.cursorColumn = 77;
    EXPECT_FALSE(writeItem(d, "abcd", false));  // exactly fits
    EXPECT_EQ(cellAt(d, 5, 80).character, 'd');
}

TEST(DisplayText, TextCellsTakeTheAttributeAndScrollBlanksWithIt) {
    DisplayState d = inMode(kMode0Columns80);
    applyTextColour(d, 3);
    // The line end on row 24 scrolls the window, so the text just written is found on row 23.
    d.cursorRow = 24;
    writeItem(d, "hi", true);
    EXPECT_EQ(cellAt(d, 23, 1).character, 'h');
    EXPECT_EQ(cellAt(d, 23, 1).attribute, 3);
    EXPECT_EQ(cellAt(d, 24, 1).attribute, 3);  // the blanked row
}

// A number takes a leading space or a minus sign and always a trailing space. The two extremes of
// the 16-bit range are covered because -32768 has no positive counterpart in that width.
TEST(DisplayText, NumberFormat) {
    EXPECT_EQ(formatNumber(0), " 0 ");
    EXPECT_EQ(formatNumber(10), " 10 ");
    EXPECT_EQ(formatNumber(-5), "-5 ");
    EXPECT_EQ(formatNumber(-32768), "-32768 ");
    EXPECT_EQ(formatNumber(32767), " 32767 ");
}

TEST(DisplayStart, CursorOnTheLastRowScrollsAtTakeOver) {
    DisplayState d;
    // Row 25 lies below the window, so a take-over there brings the cursor to row 24. With no
    // position given it starts at row 1.
    takeOverScreen(d, {25, 1});
    EXPECT_EQ(d.cursorRow, 24);
    takeOverScreen(d, {});
    EXPECT_EQ(d.cursorRow, 1);
    EXPECT_EQ(d.mode, &kMode0Columns80);
}

}  // namespace

namespace {

TEST(DisplayText, GraphicsScreenRemembersTheTextOfItsCells) {
    DisplayState d = inMode(kMode13);
    // In graphics modes attribute 0 marks a cell without text; writing stores the text colour, 15
    // here.
    EXPECT_EQ(cellAt(d, 23, 1).attribute, 0);
    d.cursorRow = 23;
    writeItem(d, "Speed :", false);
    EXPECT_EQ(cellAt(d, 23, 1).character, 'S');
    EXPECT_EQ(cellAt(d, 23, 1).attribute, 15);
    d.cursorRow = 24;
    writeItem(d, "", true);  // scrolls the window: the text moves with its pixels
    EXPECT_EQ(cellAt(d, 22, 1).character, 'S');
    // The row blanked by a graphics scroll goes back to attribute 0, whereas in text mode it takes
    // the current attribute.
    EXPECT_EQ(cellAt(d, 24, 1).attribute, 0);
    switchMode(d, kMode12);
    EXPECT_EQ(cellAt(d, 22, 1).attribute, 0);
}

}  // namespace

}  // namespace starfield
