// The terminal picture renderer, read back through a small terminal model.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "console/display/terminal/cell_picture.h"
#include "console/display/terminal/picture_layout.h"
#include "console/display/terminal/picture_renderer.h"
#include "console/display/terminal/resampling.h"
#include "terminal_model.h"

namespace {

std::unique_ptr<DisplayState> graphicsScreen(const ModeDescriptor& mode = kMode13) {
    auto display = std::make_unique<DisplayState>();
    switchMode(*display, mode);
    return display;
}

TerminalCapabilities terminalOf(int columns, int rows, ColourDepth colours = ColourDepth::direct,
                                CellMode mode = CellMode::automatic) {
    TerminalCapabilities t;
    t.columns = columns;
    t.rows = rows;
    t.colours = colours;
    t.cellMode = mode;
    return t;
}

// A renderer and the terminal it draws on.
struct Rig {
    explicit Rig(const TerminalCapabilities& t) : terminal(t), model(t.columns, t.rows) {
        renderer.configure(t);
    }
    std::string render(const DisplayState& display, bool whole = false) {
        std::string out;
        renderer.render(display, out, whole);
        model.feed(out);
        return out;
    }
    TerminalCapabilities terminal;
    PictureRenderer renderer;
    TerminalModel model;
};

bool lit(const ModelCell& cell, const std::string& colour) {
    return (cell.glyph != ' ' && cell.foreground == colour) || cell.background == colour;
}

// --- layout ---------------------------------------------------------------

struct LayoutCase {
    int columns, rows, cellWidthPx, cellHeightPx;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, FitsCentredInTheScreensShape) {
    const LayoutCase c = GetParam();
    TerminalCapabilities t = terminalOf(c.columns, c.rows);
    t.cellWidthPx = c.cellWidthPx;
    t.cellHeightPx = c.cellHeightPx;
    const PictureLayout l = layOutPicture(t, 320, 200);
    ASSERT_FALSE(l.empty());
    EXPECT_GE(l.left, 0);
    EXPECT_GE(l.top, 0);
    EXPECT_LE(l.left + l.columns, c.columns);
    EXPECT_LE(l.top + l.rows, c.rows);
    EXPECT_LE(std::abs(l.left - (c.columns - l.left - l.columns)), 1);
    EXPECT_LE(std::abs(l.top - (c.rows - l.top - l.rows)), 1);
    // Physically 4:3 within the rounding to whole cells.
    const double cw = c.cellWidthPx ? c.cellWidthPx : 1.0;
    const double ch = c.cellHeightPx ? c.cellHeightPx : 2.0;
    const double width = l.columns * cw;
    const double height = l.rows * ch;
    EXPECT_NEAR(width / height, 4.0 / 3.0, (cw + ch * 4.0 / 3.0) / height);
    // And as large as fits: one side touches the terminal's edge.
    EXPECT_TRUE(l.columns >= c.columns - 1 || l.rows >= c.rows - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Layout,
    ::testing::Values(LayoutCase{80, 25, 0, 0}, LayoutCase{160, 50, 0, 0},
                      LayoutCase{320, 100, 0, 0}, LayoutCase{81, 24, 0, 0},
                      LayoutCase{79, 23, 0, 0}, LayoutCase{200, 30, 0, 0},
                      LayoutCase{40, 60, 0, 0}, LayoutCase{80, 25, 9, 18},
                      LayoutCase{80, 25, 10, 10}, LayoutCase{133, 41, 7, 15},
                      LayoutCase{3, 2, 0, 0}, LayoutCase{1, 1, 0, 0}));

TEST(Layout, DensestCellsThatTheResolutionNeeds) {
    const std::tuple<int, int, CellMode> cases[] = {
        {80, 25, CellMode::braille},       // 67 x 25 cells: 134 x 100 dots
        {160, 50, CellMode::braille},      // 133 x 50: 266 x 200
        {320, 100, CellMode::quadrants},   // 267 x 100: 534 x 200
        {700, 200, CellMode::halfBlocks},  // 533 x 200: 533 x 400
    };
    for (const auto& [columns, rows, mode] : cases) {
        EXPECT_EQ(layOutPicture(terminalOf(columns, rows), 320, 200).cellMode, mode)
            << columns << " x " << rows;
    }
    TerminalCapabilities ascii = terminalOf(80, 25);
    ascii.unicode = false;
    EXPECT_EQ(layOutPicture(ascii, 320, 200).cellMode, CellMode::blocks);
}

TEST(Layout, NothingFitsInNothing) {
    for (auto [columns, rows] : {std::pair{0, 0}, {0, 25}, {80, 0}, {-3, -1}}) {
        const auto display = graphicsScreen();
        display->pixels[0] = 15;
        Rig rig(terminalOf(std::max(columns, 1), std::max(rows, 1)));
        rig.renderer.configure(terminalOf(columns, rows));
        std::string out;
        rig.renderer.render(*display, out);  // must not crash or draw outside
        EXPECT_EQ(out.find("\x1b[1;1H"), std::string::npos);
    }
}

// --- no lit pixel vanishes ------------------------------------------------

TEST(Resampling, EverySourcePixelReachesTheGrid) {
    for (int grid : {1, 7, 67, 133, 160, 199, 200, 201, 267, 320, 534, 1000}) {
        Resampling r;
        r.prepare(320, 200, grid, grid);
        for (int x = 0; x < 320; ++x) {
            ASSERT_LE(r.firstColumn[x], r.lastColumn[x]) << grid << " " << x;
            ASSERT_GE(r.firstColumn[x], 0);
            ASSERT_LT(r.lastColumn[x], grid);
            if (x > 0) {  // in order, every target covered once
                ASSERT_EQ(r.firstColumn[x], grid <= 320 ? r.lastColumn[x - 1] + (r.firstColumn[x] != r.lastColumn[x - 1])
                                                         : r.lastColumn[x - 1] + 1);
            }
        }
        EXPECT_EQ(r.firstColumn[0], 0);
        EXPECT_EQ(r.lastColumn[319], grid - 1);
    }
}

TEST(Resampling, BrightestWinsASharedTargetPixel) {
    auto display = graphicsScreen();
    PaletteMap palette;
    palette.update(display->palette, ColourDepth::direct);
    Resampling r;
    r.prepare(320, 200, 80, 50);
    display->pixels[1] = 8;
    display->pixels[2] = 15;
    display->pixels[320 + 3] = 7;
    std::vector<std::uint8_t> grid;
    r.run(display->pixels.data(), palette, grid);
    EXPECT_EQ(grid[0], 15);
    EXPECT_EQ(grid[1], 0);
}

class StarEverywhere : public ::testing::TestWithParam<std::tuple<CellMode, ColourDepth>> {};

TEST_P(StarEverywhere, ALitPixelShowsLitWhereItIs) {
    const auto [mode, depth] = GetParam();
    auto display = graphicsScreen();
    Rig rig(terminalOf(80, 25, depth, mode));
    rig.render(*display);
    const PictureLayout l = layOutPicture(rig.terminal, 320, 200);
    const std::string white = depth == ColourDepth::direct     ? "2;255;255;255"
                              : depth == ColourDepth::indexed256 ? "5;231"
                                                                 : "15";
    auto check = [&](int x, int y) {
        display->pixels[static_cast<std::size_t>(y) * 320 + x] = 15;
        rig.render(*display);
        const int row = l.top + y * l.rows / 200;
        const int column = l.left + x * l.columns / 320;
        EXPECT_TRUE(lit(rig.model.at(row, column), white)) << x << ", " << y;
        display->pixels[static_cast<std::size_t>(y) * 320 + x] = 0;
        rig.render(*display);
        EXPECT_FALSE(lit(rig.model.at(row, column), white)) << x << ", " << y;
    };
    for (int x = 0; x < 320; ++x) {
        for (int y : {0, 1, 101, 199}) check(x, y);
    }
    for (int y = 0; y < 200; ++y) {
        for (int x : {0, 161, 319}) check(x, y);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StarEverywhere,
    ::testing::Combine(::testing::Values(CellMode::blocks, CellMode::halfBlocks,
                                         CellMode::quadrants, CellMode::sextants,
                                         CellMode::braille),
                       ::testing::Values(ColourDepth::direct, ColourDepth::indexed256,
                                         ColourDepth::indexed16)));

TEST(CellGlyphs, PatternsDrawTheirSubPixels) {
    EXPECT_EQ(cellGlyph(CellMode::halfBlocks, 1), 0x2580u);
    EXPECT_EQ(cellGlyph(CellMode::halfBlocks, 2), 0x2584u);
    EXPECT_EQ(cellGlyph(CellMode::quadrants, 1), 0x2598u);  // top left
    EXPECT_EQ(cellGlyph(CellMode::quadrants, 8), 0x2597u);  // bottom right
    EXPECT_EQ(cellGlyph(CellMode::quadrants, 6), 0x259Eu);  // top right, bottom left
    EXPECT_EQ(cellGlyph(CellMode::sextants, 1), 0x1FB00u);
    EXPECT_EQ(cellGlyph(CellMode::sextants, 21), 0x258Cu);
    EXPECT_EQ(cellGlyph(CellMode::sextants, 22), 0x1FB14u);
    EXPECT_EQ(cellGlyph(CellMode::sextants, 62), 0x1FB3Bu);
    EXPECT_EQ(cellGlyph(CellMode::braille, 1), 0x2801u);     // dot 1
    EXPECT_EQ(cellGlyph(CellMode::braille, 2), 0x2808u);     // dot 4
    EXPECT_EQ(cellGlyph(CellMode::braille, 0x40), 0x2840u);  // dot 7
    EXPECT_EQ(cellGlyph(CellMode::braille, 0x80), 0x2880u);  // dot 8
}

// --- changes only ---------------------------------------------------------

TEST(Diffing, TheSamePictureAgainSendsNothing) {
    auto display = graphicsScreen();
    for (int i = 0; i < 300; ++i) display->pixels[static_cast<std::size_t>(i * 211 % 64000)] = 15;
    for (bool synchronized : {false, true}) {
        TerminalCapabilities t = terminalOf(80, 25);
        t.synchronizedOutput = synchronized;
        Rig rig(t);
        EXPECT_GT(rig.render(*display).size(), 1000u);
        EXPECT_EQ(rig.render(*display), "");
    }
}

TEST(Diffing, OneStarMoveIsAFewBytes) {
    for (CellMode mode : {CellMode::halfBlocks, CellMode::quadrants, CellMode::braille}) {
        for (ColourDepth depth : {ColourDepth::direct, ColourDepth::indexed256}) {
            auto display = graphicsScreen();
            display->pixels[100 * 320 + 150] = 15;
            Rig rig(terminalOf(80, 25, depth, mode));
            rig.render(*display);
            display->pixels[100 * 320 + 150] = 0;
            display->pixels[100 * 320 + 140] = 15;
            const std::string out = rig.render(*display);
            EXPECT_GT(out.size(), 0u);
            EXPECT_LE(out.size(), 60u) << static_cast<int>(mode);
        }
    }
}

TEST(Diffing, WholeAndAResizeDrawEverythingAgain) {
    auto display = graphicsScreen();
    display->pixels[5] = 15;
    Rig rig(terminalOf(80, 25));
    rig.render(*display);
    EXPECT_NE(rig.render(*display, true).find("\x1b[2J"), std::string::npos);
    rig.renderer.configure(terminalOf(100, 30));
    TerminalModel resized(100, 30);
    std::string out;
    rig.renderer.render(*display, out);
    resized.feed(out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    const PictureLayout l = layOutPicture(terminalOf(100, 30), 320, 200);
    EXPECT_TRUE(lit(resized.at(l.top, l.left + 5 * l.columns / 320), "2;255;255;255"));
}

TEST(Diffing, SynchronizedOutputBracketsEachPicture) {
    auto display = graphicsScreen();
    TerminalCapabilities t = terminalOf(80, 25);
    t.synchronizedOutput = true;
    Rig rig(t);
    rig.render(*display);
    display->pixels[7] = 15;
    const std::string out = rig.render(*display);
    EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
    EXPECT_EQ(rig.model.synchronizedBegins, 2);
    EXPECT_EQ(rig.model.synchronizedEnds, 2);
    EXPECT_EQ(rig.model.unknownSequences, 0);
}

// --- colours --------------------------------------------------------------

TEST(Colours, ExactInDirectNearestInIndexed) {
    struct Case {
        std::uint8_t index;
        const char* direct;
        const char* of256;
        const char* of16;
    };
    const Case cases[] = {
        {0, "2;0;0;0", "5;16", "0"},           {7, "2;170;170;170", "5;248", "7"},
        {8, "2;85;85;85", "5;240", "8"},       {15, "2;255;255;255", "5;231", "15"},
        {1, "2;0;0;170", "5;19", "4"},         {4, "2;170;0;0", "5;124", "1"},
        {40, "2;255;0;0", "5;196", "1"},       {100, "2;182;255;255", "5;159", "15"},
    };
    for (const Case& c : cases) {
        auto display = graphicsScreen();
        display->pixels.fill(c.index);
        for (auto [depth, expected] : {std::pair{ColourDepth::direct, c.direct},
                                       {ColourDepth::indexed256, c.of256},
                                       {ColourDepth::indexed16, c.of16}}) {
            if (!expected) continue;
            Rig rig(terminalOf(80, 25, depth));
            rig.render(*display);
            const PictureLayout l = layOutPicture(rig.terminal, 320, 200);
            EXPECT_EQ(rig.model.at(l.top + 3, l.left + 5).background, expected)
                << int(c.index) << " depth " << static_cast<int>(depth);
        }
    }
}

TEST(Colours, TwoColoursInACellKeepTheBrightestLit) {
    auto display = graphicsScreen();
    // One braille cell at 80 x 25 covers about 5 x 8 pixels: grey and white in it.
    display->pixels[0] = 8;
    display->pixels[1] = 15;
    display->pixels[321] = 7;
    Rig rig(terminalOf(80, 25, ColourDepth::direct, CellMode::quadrants));
    rig.render(*display);
    const PictureLayout l = layOutPicture(rig.terminal, 320, 200);
    const ModelCell& cell = rig.model.at(l.top, l.left);
    EXPECT_EQ(cell.glyph, 0x2598u);  // top left lit
    EXPECT_EQ(cell.foreground, "2;255;255;255");
    EXPECT_EQ(cell.background, "2;0;0;0");
}

// --- text on the graphics screen -----------------------------------------

void writeSpeedLine(DisplayState& display, std::int16_t value) {
    display.cursorRow = 23;
    display.cursorColumn = 1;
    writeItem(display, "Speed :", false);
    writeItem(display, formatNumber(value), true);
}

TEST(SpeedLine, ReadableAsTextAt80By25) {
    for (CellMode mode : {CellMode::automatic, CellMode::quadrants, CellMode::halfBlocks}) {
        for (ColourDepth depth : {ColourDepth::direct, ColourDepth::indexed16}) {
            auto display = graphicsScreen();
            display->pixels[178 * 320 + 200] = 15;  // a star on the same rows
            Rig rig(terminalOf(80, 25, depth, mode));
            rig.render(*display);
            writeSpeedLine(*display, 0);
            rig.render(*display);
            const PictureLayout l = layOutPicture(rig.terminal, 320, 200);
            const int row = l.top + (22 * 8 + 4) * l.rows / 200;
            const std::string text = rig.model.rowText(row);
            EXPECT_NE(text.find("Speed : 0"), std::string::npos) << text;
            EXPECT_EQ(text.find("Speed : 0"), static_cast<std::size_t>(l.left));
            // The star beside the text still shows.
            EXPECT_TRUE(lit(rig.model.at(row, l.left + 200 * l.columns / 320),
                            depth == ColourDepth::direct ? "2;255;255;255" : "15"));
            // Blanked again: the text goes.
            display->cursorRow = 23;
            display->cursorColumn = 1;
            writeItem(*display, "                 ", true);
            rig.render(*display);
            EXPECT_EQ(rig.model.rowText(row).find("Speed"), std::string::npos);
        }
    }
}

TEST(SpeedLine, StarsWearTheTextAwayGlyphByGlyph) {
    auto display = graphicsScreen();
    writeSpeedLine(*display, 10);
    Rig rig(terminalOf(80, 25));
    rig.render(*display);
    const PictureLayout l = layOutPicture(rig.terminal, 320, 200);
    const int row = l.top + (22 * 8 + 4) * l.rows / 200;
    EXPECT_NE(rig.model.rowText(row).find("Speed : 10"), std::string::npos);
    // A star crossing the "p" (cell 2) erases one of its pixels: still a "p".
    auto glyphPixel = [&](int cell, int nth) {
        int seen = 0;
        for (int y = 176; y < 184; ++y) {
            for (int x = cell * 8; x < cell * 8 + 8; ++x) {
                if (display->pixels[static_cast<std::size_t>(y) * 320 + x] == 15 && seen++ == nth) {
                    return static_cast<std::size_t>(y) * 320 + x;
                }
            }
        }
        return std::size_t{0};
    };
    display->pixels[glyphPixel(1, 0)] = 0;
    rig.render(*display);
    EXPECT_NE(rig.model.rowText(row).find("Speed : 10"), std::string::npos);
    EXPECT_TRUE(glyphStillShown(*display, 22, 1));
    // Worn down to half its pixels, it is no longer shown, and the rest stays in place.
    for (int i = 0; i < 8; ++i) display->pixels[glyphPixel(1, 0)] = 0;
    rig.render(*display);
    EXPECT_FALSE(glyphStillShown(*display, 22, 1));
    EXPECT_NE(rig.model.rowText(row).find("S eed : 10"), std::string::npos)
        << rig.model.rowText(row);
}

TEST(SpeedLine, FineCellsShowTheGlyphPixelsInstead) {
    auto display = graphicsScreen();
    writeSpeedLine(*display, 0);
    Rig rig(terminalOf(700, 200));
    rig.render(*display);
    for (int r = 0; r < 200; ++r) EXPECT_EQ(rig.model.rowText(r).find("Speed"), std::string::npos);
}

}  // namespace
