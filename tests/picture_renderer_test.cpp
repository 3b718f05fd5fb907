// The terminal picture renderer, read back through a small terminal model.
#include "display/terminal/render/picture_renderer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>

#include "display/terminal/render/cell_picture.h"
#include "display/terminal/render/picture_layout.h"
#include "display/terminal/render/resampling.h"
#include "display/terminal/render/run_deflater.h"
#include "display/terminal/render/sixel_encoder.h"
#include "terminal_model.h"
#include "test_names.h"

namespace starfield {

// How the parameters of the cases below print, in ctest's list too.
static const char* nameOf(CellMode mode) {
    static constexpr const char* kNames[] = {
        "automatic", "blocks",        "dots",          "halfBlocks", "thirds",
        "quadrants", "upperSextants", "lowerSextants", "sextants",   "braille"};
    return kNames[static_cast<int>(mode)];
}
static const char* nameOf(ColourDepth depth) {
    static constexpr const char* kNames[] = {"direct", "indexed256", "indexed16", "none"};
    return kNames[static_cast<int>(depth)];
}
static const char* nameOf(PixelProtocol protocol) {
    static constexpr const char* kNames[] = {"cells", "sixel", "kitty"};
    return kNames[static_cast<int>(protocol)];
}
static void PrintTo(CellMode mode, std::ostream* os) { *os << nameOf(mode); }
static void PrintTo(ColourDepth depth, std::ostream* os) { *os << nameOf(depth); }
static void PrintTo(const TerminalCapabilities& t, std::ostream* os) {
    *os << nameOf(t.pixels) << " " << t.columns << "x" << t.rows;
    if (t.cellWidthPx != 0) *os << ", cells " << t.cellWidthPx << "x" << t.cellHeightPx;
    *os << ", " << nameOf(t.cellMode) << ", " << nameOf(t.colours);
}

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
    explicit Rig(const TerminalCapabilities& t)
        : terminal(t),
          model(t.columns, t.rows, t.pixels == PixelProtocol::sixel ? t.cellWidthPx : 0,
                t.pixels == PixelProtocol::sixel ? t.cellHeightPx : 0) {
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

// "80x25", or "80x25_cells9x18" when the terminal gave its cell size.
std::string sizeName(int columns, int rows, int cellWidthPx = 0, int cellHeightPx = 0) {
    std::string name = std::to_string(columns) + "x" + std::to_string(rows);
    if (cellWidthPx != 0) {
        name += "_cells" + std::to_string(cellWidthPx) + "x" + std::to_string(cellHeightPx);
    }
    return name;
}

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << sizeName(c.columns, c.rows, c.cellWidthPx, c.cellHeightPx);
}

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
    // Physically 4:3 within the rounding to whole cells, of the guessed
    // shape where the terminal did not say.
    const double cw = c.cellWidthPx ? c.cellWidthPx : t.guessedCellWidthPx;
    const double ch = c.cellHeightPx ? c.cellHeightPx : t.guessedCellHeightPx;
    const double width = l.columns * cw;
    const double height = l.rows * ch;
    EXPECT_NEAR(width / height, 4.0 / 3.0, (cw + ch * 4.0 / 3.0) / height);
    // And as large as fits: one side touches the terminal's edge.
    EXPECT_TRUE(l.columns >= c.columns - 1 || l.rows >= c.rows - 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Layout,
                         ::testing::Values(LayoutCase{80, 25, 0, 0}, LayoutCase{160, 50, 0, 0},
                                           LayoutCase{320, 100, 0, 0}, LayoutCase{81, 24, 0, 0},
                                           LayoutCase{79, 23, 0, 0}, LayoutCase{200, 30, 0, 0},
                                           LayoutCase{40, 60, 0, 0}, LayoutCase{80, 25, 9, 18},
                                           LayoutCase{80, 25, 10, 10}, LayoutCase{133, 41, 7, 15},
                                           LayoutCase{3, 2, 0, 0}, LayoutCase{1, 1, 0, 0}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             const LayoutCase& c = info.param;
                             return sizeName(c.columns, c.rows, c.cellWidthPx, c.cellHeightPx);
                         });

TEST(Layout, DensestCellsThatTheResolutionNeeds) {
    // Cells guessed 10 x 24 pixels.
    const std::tuple<int, int, CellMode> cases[] = {
        {80, 25, CellMode::braille},       // 80 x 25 cells: 160 x 100 dots
        {160, 50, CellMode::braille},      // 160 x 50: 320 x 200
        {320, 100, CellMode::halfBlocks},  // 320 x 100: 320 x 200
        {700, 200, CellMode::halfBlocks},  // 640 x 200: 640 x 400
    };
    for (const auto& [columns, rows, mode] : cases) {
        EXPECT_EQ(layOutPicture(terminalOf(columns, rows), 320, 200).cellMode, mode)
            << columns << " x " << rows;
    }
    // Without UTF-8: full stops, apostrophes and colons.
    TerminalCapabilities ascii = terminalOf(80, 25);
    ascii.unicode = false;
    EXPECT_EQ(layOutPicture(ascii, 320, 200).cellMode, CellMode::dots);
}

TEST(Layout, OnlyCellsThatTheTerminalDrawsEvenly) {
    struct Case {
        EvenCells even;
        int columns, rows;
        CellMode mode;
    };
    const EvenCells all{};
    const EvenCells noSextants{.quadrants = true, .sextants = false, .braille = true};
    const EvenCells noBraille{.quadrants = true, .sextants = true, .braille = false};
    const EvenCells quadrants{.quadrants = true, .sextants = false, .braille = false};
    const EvenCells halves{.quadrants = false, .sextants = false, .braille = false};
    const EvenCells none{
        .halfBlocks = false, .quadrants = false, .sextants = false, .braille = false};
    const Case cases[] = {
        {all, 230, 70, CellMode::sextants},  // 224 x 70 cells: 448 x 210 sextants
        {noSextants, 230, 70, CellMode::braille}, {noBraille, 230, 70, CellMode::sextants},
        {noBraille, 80, 25, CellMode::sextants},  // the densest there is
        {quadrants, 80, 25, CellMode::quadrants}, {quadrants, 230, 70, CellMode::quadrants},
        {halves, 80, 25, CellMode::halfBlocks},   {halves, 700, 200, CellMode::halfBlocks},
        {none, 80, 25, CellMode::blocks},         {none, 700, 200, CellMode::blocks},
    };
    for (const Case& c : cases) {
        TerminalCapabilities t = terminalOf(c.columns, c.rows);
        t.evenCells = c.even;
        EXPECT_EQ(layOutPicture(t, 320, 200).cellMode, c.mode) << c.columns << " x " << c.rows;
    }
    // A terminal that draws its blocks itself splits the cell's pixels:
    // only the cells that divide them evenly, where there are any.
    struct SizedCase {
        int cellWidth, cellHeight, columns, rows;
        CellMode mode;
    };
    const SizedCase sized[] = {
        {10, 18, 80, 24, CellMode::sextants},       // 5 x 6 sub-pixels
        {10, 18, 300, 110, CellMode::quadrants},    // enough: 5 x 9
        {9, 21, 80, 24, CellMode::thirds},          // 9 x 7: the halves would be 4 and 5 wide
        {8, 16, 80, 24, CellMode::quadrants},       // 16 does not divide by 3
        {7, 16, 80, 24, CellMode::halfBlocks},      // 7 does not divide by 2
        {9, 17, 80, 24, CellMode::sextants},        // nothing is even: the densest
        {10, 23, 80, 24, CellMode::lowerSextants},  // rows of 7, 8 and 8: the lower two
        {10, 25, 80, 24, CellMode::upperSextants},  // rows of 8, 8 and 9: the upper two
        {10, 20, 500, 150, CellMode::halfBlocks},   // enough
    };
    for (const SizedCase& c : sized) {
        TerminalCapabilities t = terminalOf(c.columns, c.rows);
        t.evenCells = noBraille;
        t.evenCells.ownBlockDrawing = true;
        t.cellWidthPx = c.cellWidth;
        t.cellHeightPx = c.cellHeight;
        EXPECT_EQ(layOutPicture(t, 320, 200).cellMode, c.mode)
            << c.cellWidth << " x " << c.cellHeight << " cells, " << c.columns << " x " << c.rows;
    }
}

// Two stars in one cell of dots: a colon in the brighter one's colour on
// black, never a cell lit in the dimmer one's colour.
TEST(CellGlyphs, DotsStayPointsOnBlack) {
    auto display = graphicsScreen();
    PaletteMap palette;
    palette.update(display->palette, ColourDepth::direct);
    PictureLayout layout;
    layout.cellMode = CellMode::dots;
    layout.columns = layout.rows = 1;
    layout.subWidth = 1;
    layout.subHeight = 2;
    const TerminalColour black = palette.colour[0];
    const std::tuple<std::uint8_t, std::uint8_t, std::uint32_t, std::uint8_t> cases[] = {
        {15, 0, '\'', 15}, {0, 7, '.', 7}, {8, 15, ':', 15}, {7, 7, ':', 7}, {8, 7, ':', 7}};
    for (const auto& [top, bottom, glyph, colour] : cases) {
        const std::vector<std::uint8_t> grid = {top, bottom};
        const TerminalCell cell = buildCell(grid, layout, palette, 0, 0);
        EXPECT_EQ(cell.glyph, glyph) << int(top) << " over " << int(bottom);
        EXPECT_EQ(cell.foreground, palette.colour[colour]) << int(top) << " over " << int(bottom);
        EXPECT_EQ(cell.background, black) << int(top) << " over " << int(bottom);
    }
}

TEST(CellGlyphs, DotsAreSmallPoints) {
    EXPECT_EQ(cellGlyph(CellMode::dots, 1), static_cast<std::uint32_t>('\''));
    EXPECT_EQ(cellGlyph(CellMode::dots, 2), static_cast<std::uint32_t>('.'));
    EXPECT_EQ(cellGlyph(CellMode::dots, 3), static_cast<std::uint32_t>(':'));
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
    for (int grid : {1, 7, 67, 133, 160, 199, 200, 201, 267, 320, 416, 534, 1000}) {
        Resampling r;
        r.prepare(320, 200, grid, grid);
        for (int x = 0; x < 320; ++x) {
            ASSERT_LE(r.firstColumn[x], r.lastColumn[x]) << grid << " " << x;
            ASSERT_GE(r.firstColumn[x], 0);
            ASSERT_LT(r.lastColumn[x], grid);
            if (x > 0 && grid <= 320) {  // in order, every target covered once
                ASSERT_EQ(r.firstColumn[x],
                          r.lastColumn[x - 1] + (r.firstColumn[x] != r.lastColumn[x - 1]));
            } else if (x > 0) {  // in order, neighbours meeting, sharing or with a gap between
                ASSERT_GT(r.firstColumn[x], r.firstColumn[x - 1]);
                ASSERT_GE(r.lastColumn[x - 1] + 1, r.firstColumn[x]) << grid << " " << x;
            }
        }
        EXPECT_EQ(r.firstColumn[0], 0);
        EXPECT_EQ(r.lastColumn[319], grid - 1);
    }
}

// The division the plotted pixels take instead of the tables gives the
// same grid pixels, and is exact over the range it is used in.
TEST(Resampling, ShrunkPlacesAreTheTablesPlaces) {
    for (const auto& [width, height] : {std::pair{320, 200}, {640, 480}, {40, 25}}) {
        for (const auto& [gridWidth, gridHeight] :
             {std::pair{1, 1}, {7, 3}, {80, 50}, {160, 75}, {160, 100}, {319, 199}, {320, 200}}) {
            Resampling r;
            r.prepare(width, height, std::min(gridWidth, width), std::min(gridHeight, height));
            for (int x = 0; x < width; ++x) ASSERT_EQ(r.shrunkColumn(x), r.firstColumn[x]) << x;
            for (int y = 0; y < height; ++y) ASSERT_EQ(r.shrunkRow(y), r.firstRow[y]) << y;
        }
    }
    for (std::uint32_t divisor = 1; divisor <= 64; ++divisor) {
        const FixedDivisor by(divisor);
        for (std::uint32_t n = 0; n < (1u << 18); ++n) ASSERT_EQ(by.divide(n), n / divisor) << n;
    }
}

// Enlarged by a scale that is not a whole number, a star keeps its size
// wherever it is (nearest neighbour makes it 1 or 2 wide by turns: it
// shimmers as it moves), and a row of lit pixels, a glyph's stroke, stays
// unbroken.
TEST(Resampling, AStarKeepsItsSizeAndAStrokeStaysWhole) {
    auto display = graphicsScreen();
    PaletteMap palette;
    palette.update(display->palette, ColourDepth::direct);
    for (auto [gridWidth, gridHeight] :
         {std::pair{416, 312}, {400, 300}, {534, 400}, {480, 360}, {640, 480}, {960, 720}}) {
        Resampling r;
        r.prepare(320, 200, gridWidth, gridHeight);
        std::vector<std::uint8_t> grid;
        auto litCount = [&grid] {
            int n = 0;
            for (std::uint8_t p : grid) n += p != 0;
            return n;
        };
        int size = -1;
        for (int x = 0; x < 320; x += 3) {
            for (int y : {0, 7, 100, 151, 199}) {
                display->pixels.fill(0);
                display->pixels[static_cast<std::size_t>(y) * 320 + x] = 15;
                r.run(display->pixels.data(), palette, grid);
                const int n = litCount();
                if (size < 0) size = n;
                ASSERT_EQ(n, size) << gridWidth << " x " << gridHeight << " at " << x << ", " << y;
            }
        }
        // A stroke from column 40 to 79 on row 100 lights an unbroken run.
        display->pixels.fill(0);
        for (int x = 40; x < 80; ++x) display->pixels[100 * 320 + x] = 15;
        for (int y = 60; y < 70; ++y) display->pixels[static_cast<std::size_t>(y) * 320 + 10] = 15;
        r.run(display->pixels.data(), palette, grid);
        const int row = r.firstRow[100] + (r.gapRow[static_cast<std::size_t>(r.firstRow[100])]);
        for (int gx = r.firstColumn[40] + 1; gx < r.lastColumn[79]; ++gx) {
            ASSERT_EQ(grid[static_cast<std::size_t>(row) * gridWidth + gx], 15)
                << gridWidth << " at " << gx;
        }
        const int column =
            r.firstColumn[10] + r.gapColumn[static_cast<std::size_t>(r.firstColumn[10])];
        for (int gy = r.firstRow[60] + 1; gy < r.lastRow[69]; ++gy) {
            ASSERT_EQ(grid[static_cast<std::size_t>(gy) * gridWidth + column], 15)
                << gridHeight << " at " << gy;
        }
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
    const std::string white = depth == ColourDepth::direct       ? "2;255;255;255"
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
    ::testing::Combine(
        ::testing::Values(CellMode::blocks, CellMode::dots, CellMode::halfBlocks, CellMode::thirds,
                          CellMode::quadrants, CellMode::upperSextants, CellMode::lowerSextants,
                          CellMode::sextants, CellMode::braille),
        ::testing::Values(ColourDepth::direct, ColourDepth::indexed256, ColourDepth::indexed16)),
    [](const ::testing::TestParamInfo<std::tuple<CellMode, ColourDepth>>& info) {
        return std::string(nameOf(std::get<0>(info.param))) + "_" + nameOf(std::get<1>(info.param));
    });

TEST(CellGlyphs, PatternsDrawTheirSubPixels) {
    EXPECT_EQ(cellGlyph(CellMode::halfBlocks, 1), 0x2580u);
    EXPECT_EQ(cellGlyph(CellMode::halfBlocks, 2), 0x2584u);
    EXPECT_EQ(cellGlyph(CellMode::quadrants, 1), 0x2598u);  // top left
    EXPECT_EQ(cellGlyph(CellMode::quadrants, 8), 0x2597u);  // bottom right
    EXPECT_EQ(cellGlyph(CellMode::quadrants, 6), 0x259Eu);  // top right, bottom left
    EXPECT_EQ(cellGlyph(CellMode::sextants, 1), 0x1FB00u);
    // Two rows of sextants: the pattern's rows are the upper two, or the lower.
    EXPECT_EQ(cellGlyph(CellMode::upperSextants, 1), 0x1FB00u);   // sextant 1
    EXPECT_EQ(cellGlyph(CellMode::lowerSextants, 1), 0x1FB03u);   // sextant 3
    EXPECT_EQ(cellGlyph(CellMode::upperSextants, 15), 0x1FB0Eu);  // the upper two thirds
    EXPECT_EQ(cellGlyph(CellMode::lowerSextants, 15), 0x1FB39u);  // the lower two thirds
    EXPECT_EQ(cellGlyph(CellMode::sextants, 21), 0x258Cu);
    EXPECT_EQ(cellGlyph(CellMode::sextants, 22), 0x1FB14u);
    EXPECT_EQ(cellGlyph(CellMode::sextants, 62), 0x1FB3Bu);
    EXPECT_EQ(cellGlyph(CellMode::braille, 1), 0x2801u);     // dot 1
    EXPECT_EQ(cellGlyph(CellMode::braille, 2), 0x2808u);     // dot 4
    EXPECT_EQ(cellGlyph(CellMode::braille, 0x40), 0x2840u);  // dot 7
    EXPECT_EQ(cellGlyph(CellMode::braille, 0x80), 0x2880u);  // dot 8
    EXPECT_EQ(cellGlyph(CellMode::braille, 0x0F), 0x281Bu);  // dots 1, 2, 4, 5
    EXPECT_EQ(cellGlyph(CellMode::braille, 0xFF), 0x28FFu);
}

// The emitter picks the shorter of a relative and an absolute cursor move by
// their lengths worked out beforehand: they must be what is written.
TEST(Escapes, LengthsWorkedOutAreTheBytesWritten) {
    for (const int value : {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 65535, 99999, 100000,
                            999999999, 1000000000, std::numeric_limits<int>::max()}) {
        std::string text;
        appendDecimal(text, value);
        EXPECT_EQ(text, std::to_string(value));
        EXPECT_EQ(decimalLength(value), static_cast<int>(text.size())) << value;
    }
    std::string negative;
    appendDecimal(negative, -1234);
    EXPECT_EQ(negative, "-1234");
    const int places[] = {-1, 0, 1, 2, 8, 9, 10, 11, 98, 99, 100, 998, 999, 1000};
    for (const int fromRow : places) {
        for (const int fromColumn : places) {
            for (const int toRow : places) {
                for (const int toColumn : places) {
                    if (toRow < 0 || toColumn < 0 || (fromRow < 0) != (fromColumn < 0)) continue;
                    std::string move;
                    appendCursorMove(move, fromRow, fromColumn, toRow, toColumn);
                    ASSERT_EQ(static_cast<int>(move.size()),
                              cursorMoveBytes(fromRow, fromColumn, toRow, toColumn))
                        << fromRow << "," << fromColumn << " to " << toRow << "," << toColumn;
                    ASSERT_LE(static_cast<int>(move.size()), kMostMoveBytes);
                }
            }
        }
    }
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
        {0, "2;0;0;0", "5;16", "0"},     {7, "2;170;170;170", "5;248", "7"},
        {8, "2;85;85;85", "5;240", "8"}, {15, "2;255;255;255", "5;231", "15"},
        {1, "2;0;0;170", "5;19", "4"},   {4, "2;170;0;0", "5;124", "1"},
        {40, "2;255;0;0", "5;196", "1"}, {100, "2;182;255;255", "5;159", "15"},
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

TEST(Colours, WithoutColoursEveryLitPixelIsAGlyphInTheTerminalsOwnColours) {
    auto display = graphicsScreen();
    display->pixels[10 * 320 + 10] = 8;  // the far stars' dark grey shows too
    display->pixels[100 * 320 + 160] = 15;
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) display->pixels[(180 + y) * 320 + 200 + x] = 7;
    }
    for (CellMode mode : {CellMode::blocks, CellMode::halfBlocks, CellMode::braille}) {
        Rig rig(terminalOf(80, 25, ColourDepth::none, mode));
        const std::string out = rig.render(*display);
        // Every SGR is the one reset to the terminal's own colours.
        for (std::size_t at = out.find("\x1b["); at != std::string::npos;
             at = out.find("\x1b[", at + 1)) {
            const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
            if (end != std::string::npos && out[end] == 'm') {
                EXPECT_EQ(out.substr(at, end + 1 - at), "\x1b[0m") << static_cast<int>(mode);
            }
        }
        const PictureLayout l = layOutPicture(rig.terminal, 320, 200);
        auto glyphAt = [&](int x, int y) {
            return rig.model.at(l.top + y * l.rows / 200, l.left + x * l.columns / 320).glyph;
        };
        EXPECT_NE(glyphAt(10, 10), ' ') << static_cast<int>(mode);
        EXPECT_NE(glyphAt(160, 100), ' ') << static_cast<int>(mode);
        EXPECT_NE(glyphAt(203, 183), ' ') << static_cast<int>(mode);  // a filled cell
        EXPECT_EQ(glyphAt(100, 50), ' ') << static_cast<int>(mode);
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) EXPECT_EQ(rig.model.at(r, c).foreground, "");
        }
    }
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
    // A star's trail through the middle of the "e" (cell 2), its widest
    // row: only those pixels go dark, and it still reads as an "e".
    for (int x = 16; x < 24; ++x) display->pixels[180 * 320 + x] = 0;
    rig.render(*display);
    EXPECT_TRUE(glyphStillShown(*display, 22, 2));
    EXPECT_NE(rig.model.rowText(row).find("Speed : 10"), std::string::npos)
        << rig.model.rowText(row);
    // Worn down past half its pixels (13 of 24), the "p" is no longer
    // shown, and the rest stays in place.
    for (int i = 0; i < 12; ++i) display->pixels[glyphPixel(1, 0)] = 0;
    rig.render(*display);
    EXPECT_FALSE(glyphStillShown(*display, 22, 1));
    EXPECT_NE(rig.model.rowText(row).find("S eed : 10"), std::string::npos)
        << rig.model.rowText(row);
    // The first letter worn away likewise: the rest keeps its place and
    // the letter's remains show as nothing, not as a blob beside the text.
    for (int i = 0; i < 12; ++i) display->pixels[glyphPixel(0, 0)] = 0;
    rig.render(*display);
    EXPECT_FALSE(glyphStillShown(*display, 22, 0));
    const std::string text = rig.model.rowText(row);
    EXPECT_EQ(text.find("  eed : 10"), static_cast<std::size_t>(l.left)) << text;
    EXPECT_EQ(rig.model.at(row, l.left - 1).glyph, ' ') << text;
}

TEST(SpeedLine, FineCellsShowTheGlyphPixelsInstead) {
    auto display = graphicsScreen();
    writeSpeedLine(*display, 0);
    Rig rig(terminalOf(700, 200));
    rig.render(*display);
    for (int r = 0; r < 200; ++r) EXPECT_EQ(rig.model.rowText(r).find("Speed"), std::string::npos);
}

// The terminal after a run of pictures, each sent as changes only, shows
// what a fresh renderer draws of the last picture alone.
void expectSameAsFresh(const TerminalModel& shown, const DisplayState& display,
                       const TerminalCapabilities& t, const std::string& step) {
    Rig fresh(t);
    fresh.render(display);
    for (int row = 0; row < t.rows; ++row) {
        for (int column = 0; column < t.columns; ++column) {
            const ModelCell& a = shown.at(row, column);
            const ModelCell& b = fresh.model.at(row, column);
            // A blank shows no foreground.
            const bool same = a.glyph == b.glyph && a.background == b.background &&
                              (a.glyph == ' ' || a.foreground == b.foreground);
            ASSERT_TRUE(same) << step << ": cell " << row << ", " << column;
        }
    }
}

class ChangesOnly : public ::testing::TestWithParam<std::tuple<CellMode, int, int>> {};

TEST_P(ChangesOnly, EveryPictureEndsAsAFreshDrawingOfIt) {
    const auto [mode, columns, rows] = GetParam();
    const TerminalCapabilities t = terminalOf(columns, rows, ColourDepth::indexed256, mode);
    auto display = graphicsScreen();
    Rig rig(t);
    std::minstd_rand random(11);
    std::vector<std::size_t> stars(200);
    for (std::size_t& at : stars) at = random() % 64000;
    auto moveStars = [&] {
        for (std::size_t i = 0; i < stars.size(); ++i) {
            display->pixels[stars[i]] = 0;
            stars[i] = stars[i] % 320 == 0 ? stars[i] + 319 : stars[i] - 1;
            display->pixels[stars[i]] = static_cast<std::uint8_t>(i % 3 == 0   ? 15
                                                                  : i % 3 == 1 ? 7
                                                                               : 8);
        }
    };
    for (int frame = 0; frame < 6; ++frame) {
        moveStars();
        rig.render(*display);
        expectSameAsFresh(rig.model, *display, t, "stars " + std::to_string(frame));
    }
    // Only the palette: white stars turn red, then black turns blue.
    display->palette[15] = Rgb{63, 0, 0};
    rig.render(*display);
    expectSameAsFresh(rig.model, *display, t, "palette 15");
    display->palette[0] = Rgb{0, 0, 42};
    rig.render(*display);
    expectSameAsFresh(rig.model, *display, t, "palette 0");
    display->palette = kDefaultPalette;
    rig.render(*display);
    expectSameAsFresh(rig.model, *display, t, "palette back");
    // Text comes, changes (its pixels hidden under the overlay stay black), goes.
    writeSpeedLine(*display, 3);
    rig.render(*display);
    expectSameAsFresh(rig.model, *display, t, "speed 3");
    writeSpeedLine(*display, 4);
    rig.render(*display);
    expectSameAsFresh(rig.model, *display, t, "speed 4");
    moveStars();
    writeSpeedLine(*display, 10);
    rig.render(*display);
    expectSameAsFresh(rig.model, *display, t, "speed 10 and stars");
    display->cursorRow = 23;
    display->cursorColumn = 1;
    writeItem(*display, "                 ", true);
    rig.render(*display);
    expectSameAsFresh(rig.model, *display, t, "text gone");
    // A whole redraw alone, on an empty terminal, draws everything.
    moveStars();
    TerminalModel blank(t.columns, t.rows);
    std::string out;
    rig.renderer.render(*display, out, true);
    blank.feed(out);
    expectSameAsFresh(blank, *display, t, "whole");
    rig.model.feed(out);
    EXPECT_EQ(rig.render(*display), "");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ChangesOnly,
    ::testing::Values(
        std::tuple{CellMode::blocks, 80, 25}, std::tuple{CellMode::halfBlocks, 80, 25},
        std::tuple{CellMode::quadrants, 80, 25}, std::tuple{CellMode::sextants, 80, 25},
        std::tuple{CellMode::braille, 80, 25}, std::tuple{CellMode::automatic, 80, 25},
        std::tuple{CellMode::quadrants, 320, 100},   // finer than the screen
        std::tuple{CellMode::halfBlocks, 700, 200},  // glyph pixels, no overlay
        // Portrait: the picture takes every column, the last one too.
        std::tuple{CellMode::automatic, 40, 60}, std::tuple{CellMode::quadrants, 61, 100},
        std::tuple{CellMode::quadrants, 250, 75},  // gap columns between spans
        std::tuple{CellMode::braille, 200, 60},    // gap rows
        std::tuple{CellMode::braille, 250, 75},
        // Tiny: a grid pixel covers much of the screen, made again
        // pixel by pixel or in one pass.
        std::tuple{CellMode::braille, 1, 1}, std::tuple{CellMode::braille, 2, 1},
        std::tuple{CellMode::halfBlocks, 8, 3}, std::tuple{CellMode::braille, 20, 6}),
    [](const ::testing::TestParamInfo<std::tuple<CellMode, int, int>>& info) {
        // std::get, as a macro's argument splits at the commas of a binding.
        return std::string(nameOf(std::get<0>(info.param))) + "_" +
               sizeName(std::get<1>(info.param), std::get<2>(info.param));
    });

// --- real pixels ----------------------------------------------------------

namespace pixels {

TerminalCapabilities pixelTerminal(PixelProtocol protocol, int columns = 80, int rows = 25) {
    TerminalCapabilities t = terminalOf(columns, rows);
    t.pixels = protocol;
    t.cellWidthPx = 10;
    t.cellHeightPx = 20;
    return t;
}

TEST(Sixel, TheWholePictureThenTheChangedCells) {
    auto display = graphicsScreen();
    display->pixels[50 * 320 + 100] = 15;
    display->pixels[199 * 320 + 319] = 7;
    Rig rig(pixelTerminal(PixelProtocol::sixel));
    rig.render(*display);
    ASSERT_EQ(rig.model.images.size(), 1u);
    const PictureLayout l = layOutPicture(rig.terminal, 320, 200);
    const SixelImage image = decodeSixel(rig.model.images[0]);
    EXPECT_EQ(image.width, l.imageWidth);
    EXPECT_EQ(image.height, l.imageHeight);
    EXPECT_LT(l.top + l.rows, 25);  // the last row stays clear: no scrolling
    EXPECT_EQ(image.registers.at(15), "100;100;100");
    EXPECT_EQ(image.registers.at(7), "67;67;67");
    for (int p : image.pixels) ASSERT_NE(p, -1);  // every pixel painted
    auto at = [&](const SixelImage& im, int x, int y) {
        return im.pixels[static_cast<std::size_t>(y) * im.width + x];
    };
    const double sx = l.imageWidth / 320.0, sy = l.imageHeight / 200.0;
    EXPECT_EQ(at(image, static_cast<int>(100 * sx + 0.5), static_cast<int>(50 * sy + 0.5)), 15);
    EXPECT_EQ(at(image, l.imageWidth - 1, l.imageHeight - 1), 7);
    EXPECT_EQ(at(image, 5, 5), 0);
    EXPECT_EQ(rig.render(*display), "");
    // A star moves: only a cell-aligned rectangle around the change goes out.
    display->pixels[50 * 320 + 100] = 0;
    display->pixels[50 * 320 + 101] = 15;
    const std::string update = rig.render(*display);
    ASSERT_EQ(rig.model.images.size(), 2u);
    const SixelImage part = decodeSixel(rig.model.images[1]);
    EXPECT_LE(part.width, 2 * 10 + 3);
    EXPECT_LE(part.height, 20 + 3);
    EXPECT_LT(update.size(), 200u);
}

TEST(Sixel, ANewPaletteAloneRepaintsAndFarChangesStayApart) {
    auto display = graphicsScreen();
    display->pixels[50 * 320 + 100] = 15;
    Rig rig(pixelTerminal(PixelProtocol::sixel));
    rig.render(*display);
    display->palette[15] = Rgb{63, 0, 0};
    rig.render(*display);
    ASSERT_EQ(rig.model.images.size(), 2u);
    const SixelImage again = decodeSixel(rig.model.images[1]);
    EXPECT_EQ(again.registers.at(15), "100;0;0");
    // Two stars in opposite corners: two small images, not the whole picture.
    display->pixels[2 * 320 + 2] = 15;
    display->pixels[197 * 320 + 317] = 15;
    const std::string update = rig.render(*display);
    ASSERT_EQ(rig.model.images.size(), 4u);
    EXPECT_LT(update.size(), 400u);
}

TEST(Sixel, ShrinksWithoutLosingAStar) {
    auto display = graphicsScreen();
    display->pixels[123 * 320 + 201] = 15;
    TerminalCapabilities t = pixelTerminal(PixelProtocol::sixel, 30, 12);
    t.cellWidthPx = 6;
    t.cellHeightPx = 12;
    Rig rig(t);
    rig.render(*display);
    const SixelImage image = decodeSixel(rig.model.images.at(0));
    EXPECT_LT(image.width, 320);
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 15), 1);
}

// Each band of a sixel image is six rows: every row of a rectangle, of any
// height and at any place, decodes to its own colours, in ceil(height / 6)
// bands and no row beyond its height.
TEST(Sixel, BandsOfSixRowsPaintEveryRowOnce) {
    const int width = 9;
    std::array<Rgb, 256> palette{};
    for (int c = 0; c < 256; ++c) {
        palette[static_cast<std::size_t>(c)] = Rgb{static_cast<std::uint8_t>(c % 64), 0, 0};
    }
    for (int height = 1; height <= 14; ++height) {
        for (int top : {0, 1, 5}) {
            std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * (top + height + 2));
            // Every row its own colour, and one column apart in another, so
            // that a row painted in the wrong band shows.
            for (int y = 0; y < top + height + 2; ++y) {
                for (int x = 0; x < width; ++x) {
                    image[static_cast<std::size_t>(y) * width + x] =
                        static_cast<std::uint8_t>(x == 4 ? 40 + y : 1 + y);
                }
            }
            SixelEncoder encoder;
            std::string out;
            encoder.append(out, image, width, {0, top, width - 1, top + height - 1}, palette);
            const SixelImage decoded = decodeSixel(out);
            ASSERT_EQ(decoded.height, height);
            EXPECT_EQ(decoded.paintedHeight, height) << "rows painted past the image";
            EXPECT_EQ(std::count(out.begin(), out.end(), '-'), (height + 5) / 6 - 1)
                << "bands of a " << height << "-row image";
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    ASSERT_EQ(decoded.at(x, y),
                              image[static_cast<std::size_t>(top + y) * width + x])
                        << "height " << height << " from " << top << ": " << x << ", " << y;
                }
            }
        }
    }
}

// Sixel updates leave the terminal's pixels as a fresh whole picture would,
// at cell sizes whose rows end in partial sixel bands.
class SixelChanges : public ::testing::TestWithParam<std::tuple<int, int, int, int>> {};

TEST_P(SixelChanges, EveryPictureEndsAsAFreshDrawingOfIt) {
    const auto [columns, rows, cellWidth, cellHeight] = GetParam();
    TerminalCapabilities t = pixelTerminal(PixelProtocol::sixel, columns, rows);
    t.cellWidthPx = cellWidth;
    t.cellHeightPx = cellHeight;
    auto display = graphicsScreen();
    Rig rig(t);
    std::minstd_rand random(5);
    std::vector<std::size_t> stars(3);  // a few: small images of the changed cells
    for (std::size_t& at : stars) at = random() % 64000;
    // The resampled screen where the layout puts it, and nothing painted around it.
    auto expectFresh = [&](const std::string& step) {
        const PictureLayout l = layOutPicture(t, 320, 200);
        Resampling resampling;
        resampling.prepare(320, 200, l.imageWidth, l.imageHeight);
        PaletteMap palette;
        palette.update(display->palette, t.colours);
        std::vector<std::uint8_t> image;
        resampling.run(display->pixels.data(), palette, image);
        const int left = l.left * cellWidth;
        const int top = l.top * cellHeight;
        for (int y = 0; y < rig.model.pixelHeight(); ++y) {
            for (int x = 0; x < rig.model.pixelWidth(); ++x) {
                const bool inside =
                    x >= left && x < left + l.imageWidth && y >= top && y < top + l.imageHeight;
                const int want =
                    inside ? image[static_cast<std::size_t>(y - top) * l.imageWidth + x - left]
                           : -1;
                ASSERT_EQ(rig.model.pixel(x, y), want) << step << ": pixel " << x << ", " << y;
            }
        }
    };
    for (int frame = 0; frame < 8; ++frame) {
        for (std::size_t i = 0; i < stars.size(); ++i) {
            display->pixels[stars[i]] = 0;
            stars[i] = (stars[i] + 64000 - 321) % 64000;
            display->pixels[stars[i]] = static_cast<std::uint8_t>(i % 2 ? 15 : 7);
        }
        rig.render(*display);
        expectFresh("stars " + std::to_string(frame));
        if (frame == 3) stars.resize(300);  // then many, everywhere
        for (std::size_t i = 3; i < stars.size(); ++i) {
            if (frame == 3) stars[i] = random() % 64000;
        }
    }
    display->palette[15] = Rgb{63, 0, 0};
    rig.render(*display);
    expectFresh("palette");
}

INSTANTIATE_TEST_SUITE_P(CellSizes, SixelChanges,
                         ::testing::Values(std::tuple{80, 25, 10, 20}, std::tuple{80, 25, 8, 16},
                                           std::tuple{61, 31, 7, 13}, std::tuple{40, 60, 9, 17}),
                         [](const ::testing::TestParamInfo<std::tuple<int, int, int, int>>& info) {
                             const auto& p = info.param;
                             return sizeName(std::get<0>(p), std::get<1>(p), std::get<2>(p),
                                             std::get<3>(p));
                         });

std::vector<unsigned char> inflated(const std::vector<unsigned char>& packed) {
    std::vector<unsigned char> raw(8 << 20);
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, packed.data(), packed.size()), Z_OK);
    raw.resize(size);
    return raw;
}

// The payload of a command's chunks, inflated unless `compressed` is false;
// `keys` takes the first chunk's keys.
std::vector<unsigned char> kittyPayload(const std::vector<std::string>& chunks, std::string& keys,
                                        bool compressed = true) {
    std::string base64;
    for (const std::string& chunk : chunks) {
        const std::size_t semicolon = chunk.find(';');
        if (keys.empty()) keys = chunk.substr(3, semicolon - 3);
        base64 += chunk.substr(semicolon + 1, chunk.size() - semicolon - 3);
    }
    std::vector<unsigned char> packed;
    unsigned value = 0;
    int bits = 0;
    for (char c : base64) {
        if (c == '=') break;
        const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        value = value << 6 | static_cast<unsigned>(std::strchr(table, c) - table);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            packed.push_back(static_cast<unsigned char>(value >> bits & 0xFF));
        }
    }
    return compressed ? inflated(packed) : packed;
}

// 64 x 24 cells of 10 x 20 pixels: the picture is 640 pixels across, twice
// the screen, which kitty enlarges itself.
TerminalCapabilities wholeScaleKittyTerminal() {
    return pixelTerminal(PixelProtocol::kitty, 64, 24);
}

TEST(Kitty, AtAScaleNotWholeThePictureGoesAtItsSizeWithStarsOfOneSize) {
    auto display = graphicsScreen();
    Rig rig(pixelTerminal(PixelProtocol::kitty));  // 666 pixels across: a scale of 2.08
    const PictureLayout l = layOutPicture(rig.terminal, 320, 200);
    EXPECT_FALSE(l.stretchedByTerminal);
    EXPECT_EQ(l.imageWidth, 666);
    for (int x : {20, 21, 22, 23, 24, 25, 160, 318}) {
        display->pixels.fill(0);
        display->pixels[100 * 320 + x] = 15;
        rig.model.images.clear();
        rig.render(*display, true);
        std::string keys;
        const std::vector<unsigned char> rgb = kittyPayload(rig.model.images, keys);
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(l.imageWidth) * l.imageHeight * 3) << keys;
        int lit = 0;
        for (std::size_t i = 0; i < rgb.size(); i += 3) lit += rgb[i] == 255;
        // The scales rounded, 2 across and 3 down (500 / 200), wherever it is.
        EXPECT_EQ(l.imageHeight, 500);
        EXPECT_EQ(lit, 2 * 3) << "a star at " << x;
    }
}

TEST(Kitty, CompressedImageThenEditsOfTheChangesAndDeletedAtTheEnd) {
    auto display = graphicsScreen();
    display->pixels[10 * 320 + 20] = 15;
    Rig rig(wholeScaleKittyTerminal());
    const std::string first = rig.render(*display);
    EXPECT_LT(first.size(), 4000u);  // compressed: far below 256 kB of raw RGB in base64
    std::string keys;
    const std::vector<unsigned char> rgb = kittyPayload(rig.model.images, keys);
    const PictureLayout l = layOutPicture(rig.terminal, 320, 200);
    EXPECT_TRUE(l.stretchedByTerminal);
    EXPECT_EQ(keys, "a=T,i=1,p=1,q=2,C=1,c=" + std::to_string(l.columns) +
                        ",r=" + std::to_string(l.rows) + ",f=24,o=z,s=320,v=200");
    ASSERT_EQ(rgb.size(), 320u * 200 * 3);
    EXPECT_EQ(rgb[(10 * 320 + 20) * 3], 255);
    EXPECT_EQ(rgb[(10 * 320 + 21) * 3], 0);
    EXPECT_EQ(rig.render(*display), "");
    display->pixels[10 * 320 + 20] = 0;
    display->pixels[12 * 320 + 22] = 8;
    display->pixels[12 * 320 + 45] = 7;  // two blocks further on
    rig.model.images.clear();
    rig.render(*display);
    // One edit of the bounds of what changed: the changed pixels opaque, the
    // rest transparent.
    ASSERT_EQ(rig.model.images.size(), 1u);
    keys.clear();
    const std::vector<unsigned char> edit = kittyPayload(rig.model.images, keys);
    EXPECT_EQ(keys, "a=f,i=1,r=1,q=2,x=20,y=10,f=32,o=z,s=26,v=3");
    ASSERT_EQ(edit.size(), 26u * 3 * 4);
    auto pixel = [&](int x, int y) {
        const auto at = edit.begin() + ((y - 10) * 26 + x - 20) * 4;
        return std::vector<unsigned char>(at, at + 4);
    };
    using Rgba = std::vector<unsigned char>;
    EXPECT_EQ(pixel(20, 10), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(21, 11)[3], 0);
    EXPECT_EQ(pixel(22, 10)[3], 0);
    EXPECT_EQ(pixel(22, 12), (Rgba{85, 85, 85, 255}));
    for (int x = 23; x < 45; ++x) {
        for (int y = 10; y <= 12; ++y) EXPECT_EQ(pixel(x, y)[3], 0) << x << ", " << y;
    }
    EXPECT_EQ(pixel(45, 12), (Rgba{170, 170, 170, 255}));
    std::string cleanup;
    rig.renderer.appendCleanup(cleanup);
    EXPECT_NE(cleanup.find("\x1b_Ga=d,d=I,i=1,q=2\x1b\\"), std::string::npos);
    EXPECT_NE(cleanup.find('\x18'), std::string::npos);
}

TEST(Kitty, ANewPaletteAloneRepaints) {
    auto display = graphicsScreen();
    display->pixels[10 * 320 + 20] = 15;
    Rig rig(wholeScaleKittyTerminal());
    rig.render(*display);
    display->palette[15] = Rgb{63, 0, 0};
    rig.model.images.clear();
    rig.render(*display);
    // The same indices in other colours: the whole image again, opaque, in
    // bands of one chunk each from the top to the bottom.
    int nextRow = 0;
    for (const std::string& command : rig.model.images) {
        std::string keys;
        const std::vector<unsigned char> rgba = kittyPayload({command}, keys);
        const std::string at =
            "a=f,i=1,r=1,q=2,x=0,y=" + std::to_string(nextRow) + ",f=32,o=z,s=320,v=";
        ASSERT_EQ(keys.rfind(at, 0), 0u) << keys;
        const int rows = std::stoi(keys.substr(at.size()));
        ASSERT_EQ(rgba.size(), 320u * rows * 4);
        for (int y = nextRow; y < nextRow + rows; ++y) {
            for (int x = 0; x < 320; ++x) {
                const unsigned char* p = rgba.data() + ((y - nextRow) * 320 + x) * 4;
                const bool star = y == 10 && x == 20;
                ASSERT_EQ(p[0], star ? 255 : 0) << x << ", " << y;
                ASSERT_EQ(p[1], 0) << x << ", " << y;
                ASSERT_EQ(p[3], 255) << x << ", " << y;
            }
        }
        nextRow += rows;
    }
    EXPECT_EQ(nextRow, 200);
}

TEST(Kitty, LargePicturesGoOutInChunks) {
    auto display = graphicsScreen();
    std::minstd_rand random(7);
    for (std::size_t i = 0; i < 64000; ++i)
        display->pixels[i] = static_cast<std::uint8_t>(random());
    Rig rig(wholeScaleKittyTerminal());
    rig.render(*display);
    ASSERT_GT(rig.model.images.size(), 1u);
    for (std::size_t k = 0; k < rig.model.images.size(); ++k) {
        const std::string& chunk = rig.model.images[k];
        EXPECT_NE(chunk.find(k + 1 < rig.model.images.size() ? "m=1;" : "m=0;"), std::string::npos);
        if (k > 0) {
            EXPECT_EQ(chunk.find("m="), 3u) << "keys after the first chunk";
        }
        EXPECT_LE(chunk.size(), 4096u + 200);
    }
    std::string keys;
    EXPECT_EQ(kittyPayload(rig.model.images, keys).size(), 320u * 200 * 3);
}

// The hand-made zlib stream inflates to exactly the bytes given, through
// every length of run and repeat (the codes' edges, the tails of one and two
// bytes after 258) and distances near and far.
TEST(RunDeflater, InflatesToTheBytesGiven) {
    for (const std::size_t run : {1u, 2u, 3u, 4u, 10u, 11u, 257u, 258u, 259u, 260u, 261u, 516u,
                                  517u, 518u, 1000u, 70000u}) {
        for (const std::size_t distance : {1u, 4u, 5u, 300u, 24577u, 32768u}) {
            std::vector<unsigned char> want;
            std::vector<unsigned char> stream;
            RunDeflater deflater(stream);
            deflater.zeros(run);
            want.insert(want.end(), run, 0);
            std::vector<unsigned char> some(distance);
            for (std::size_t i = 0; i < distance; ++i)
                some[i] = static_cast<unsigned char>(i * 7 + 1);
            deflater.literals(some.data(), some.size());
            want.insert(want.end(), some.begin(), some.end());
            // A repeat of `run` bytes from `distance` back, in a loop where it overlaps.
            std::vector<unsigned char> again(run);
            for (std::size_t i = 0; i < run; ++i) {
                again[i] = want[want.size() - distance + (i % distance)];
            }
            deflater.repeat(distance, again.data(), again.size());
            want.insert(want.end(), again.begin(), again.end());
            deflater.zeros(run);
            want.insert(want.end(), run, 0);
            const std::size_t promised = deflater.bytesWhenFinished();
            deflater.finish();
            ASSERT_LE(stream.size(), promised) << run << " " << distance;
            std::vector<unsigned char> got(want.size() + 16);
            uLongf size = got.size();
            ASSERT_EQ(uncompress(got.data(), &size, stream.data(), stream.size()), Z_OK)
                << run << " " << distance;
            got.resize(size);
            ASSERT_TRUE(got == want) << run << " " << distance;
        }
    }
}

// The kitty image as the terminal holds it: made by the placing command and
// edited in place by the frame edits (a=f, r=1), chunks joined.
struct KittyCanvas {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    long editedPixels = 0;   // the edits' bounds
    long paintedPixels = 0;  // the pixels the edits paint
    int edits = 0;

    static int key(const std::string& keys, const std::string& name, int otherwise = 0) {
        const std::size_t at = ("," + keys).find("," + name + "=");
        return at == std::string::npos ? otherwise : std::stoi(keys.substr(at + name.size() + 1));
    }

    void feed(const std::vector<std::string>& commands) {
        std::vector<std::string> pending;
        for (const std::string& command : commands) {
            pending.push_back(command);
            std::string keys;
            const std::size_t semicolon = command.find(';');
            keys = command.substr(3, semicolon - 3);
            if (key(keys, "m") == 1) continue;
            std::string first;
            std::vector<unsigned char> data = kittyPayload(pending, first, false);
            pending.clear();
            if (first.find("o=z") != std::string::npos) data = inflated(data);
            const int w = key(first, "s");
            const int h = key(first, "v");
            const int depth = key(first, "f") / 8;
            ASSERT_TRUE(depth == 3 || depth == 4) << first;
            ASSERT_EQ(data.size(), static_cast<std::size_t>(w) * h * depth) << first;
            if (first.rfind("a=T", 0) == 0) {
                ASSERT_EQ(depth, 3) << first;
                width = w;
                height = h;
                rgb = data;
                continue;
            }
            ASSERT_EQ(first.rfind("a=f,i=1,r=1,", 0), 0u) << first;
            ASSERT_EQ(first.find("X="), std::string::npos) << "blending is what keeps the rest";
            const int x0 = key(first, "x");
            const int y0 = key(first, "y");
            ASSERT_LE(x0 + w, width) << first;
            ASSERT_LE(y0 + h, height) << first;
            // Blended onto the image: opaque pixels replace, transparent ones keep.
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const unsigned char* p =
                        data.data() + (static_cast<std::size_t>(y) * w + x) * depth;
                    if (depth == 4 && p[3] == 0) continue;
                    ASSERT_TRUE(depth == 3 || p[3] == 255) << "alpha " << int(p[3]);
                    std::copy_n(p, 3,
                                rgb.begin() + (static_cast<long>(y0 + y) * width + x0 + x) * 3);
                    ++paintedPixels;
                }
            }
            editedPixels += static_cast<long>(w) * h;
            ++edits;
        }
        EXPECT_TRUE(pending.empty()) << "a command left unfinished";
    }
};

// Kitty's image is only edited where the picture changed, and after every
// picture it is what a fresh whole picture would send, at a scale the
// terminal enlarges and at one the picture is resampled to.
class KittyChanges : public ::testing::TestWithParam<std::tuple<int, int, int, int>> {};

TEST_P(KittyChanges, OnlyTheChangesAndEveryPictureAsAFreshOne) {
    const auto [columns, rows, cellWidth, cellHeight] = GetParam();
    TerminalCapabilities t = pixelTerminal(PixelProtocol::kitty, columns, rows);
    t.cellWidthPx = cellWidth;
    t.cellHeightPx = cellHeight;
    auto display = graphicsScreen();
    Rig rig(t);
    KittyCanvas canvas;
    auto expectFresh = [&](const std::string& step) {
        PictureRenderer fresh;
        fresh.configure(t);
        std::string out;
        fresh.render(*display, out);
        TerminalModel model(t.columns, t.rows);
        model.feed(out);
        KittyCanvas want;
        want.feed(model.images);
        ASSERT_EQ(canvas.width, want.width) << step;
        ASSERT_EQ(canvas.height, want.height) << step;
        ASSERT_TRUE(canvas.rgb == want.rgb) << step;
    };
    std::minstd_rand random(11);
    std::vector<std::size_t> stars(300);
    for (std::size_t& at : stars) at = random() % 64000;
    rig.render(*display);
    canvas.feed(rig.model.images);
    for (int frame = 0; frame < 12; ++frame) {
        for (std::size_t i = 0; i < stars.size(); ++i) display->pixels[stars[i]] = 0;
        const int editsBefore = canvas.edits;
        for (std::size_t i = 0; i < stars.size(); ++i) {
            stars[i] = (stars[i] + 64000 - 1 - i % 3) % 64000;
            display->pixels[stars[i]] = static_cast<std::uint8_t>(i % 3 == 0 ? 15 : 7 + i % 2);
        }
        rig.model.images.clear();
        rig.render(*display);
        const long paintedBefore = canvas.paintedPixels;
        canvas.feed(rig.model.images);
        expectFresh("stars " + std::to_string(frame));
        // A few edits a picture, each of one chunk (kitty shows no edit in
        // several), which paint only the changed blocks' differing
        // pixels: about 600 changed screen pixels, each enlarged to at most
        // 3 x 3, their bounds at most a few times that. A whole image
        // (64,000 pixels or more) would be far beyond it, and so would its
        // bytes.
        EXPECT_LE(canvas.edits - editsBefore, 16) << "frame " << frame;
        for (const std::string& command : rig.model.images) {
            EXPECT_EQ(command.find("m=1"), std::string::npos) << "an edit in chunks";
        }
        const long painted = canvas.paintedPixels - paintedBefore;
        EXPECT_LT(painted, 600 * 9 * 3) << "frame " << frame;
        std::size_t bytes = 0;
        for (const std::string& command : rig.model.images) bytes += command.size();
        EXPECT_LT(bytes, static_cast<std::size_t>(painted) * 8 + 8000) << "frame " << frame;
    }
    display->palette[15] = Rgb{63, 0, 0};
    rig.model.images.clear();
    rig.render(*display);
    canvas.feed(rig.model.images);
    expectFresh("palette");
}

INSTANTIATE_TEST_SUITE_P(CellSizes, KittyChanges,
                         ::testing::Values(std::tuple{64, 24, 10, 20},  // enlarged by kitty
                                           std::tuple{80, 25, 10, 20},  // resampled: 2.08
                                           std::tuple{80, 25, 6, 13}));

// However large the window says it is, the picture is laid out at a cap:
// a few times the largest screen's, so that memory and time stay bounded.
TEST(PictureCaps, EverySurfaceHasOne) {
    for (PixelProtocol protocol :
         {PixelProtocol::none, PixelProtocol::sixel, PixelProtocol::kitty}) {
        for (const auto& [cellWidth, cellHeight] :
             {std::pair{32, 32}, {200, 2}, {2, 200}, {0, 0}}) {
            TerminalCapabilities t = pixelTerminal(protocol, 2000, 2000);
            t.cellWidthPx = cellWidth;
            t.cellHeightPx = cellHeight;
            const PictureLayout l = layOutPicture(t, 320, 200);
            ASSERT_FALSE(l.empty());
            if (protocol == PixelProtocol::none) {
                EXPECT_LE(l.columns, 1024) << cellWidth << " x " << cellHeight;
                EXPECT_LE(l.rows, 1024) << cellWidth << " x " << cellHeight;
            } else {
                const int cap = protocol == PixelProtocol::sixel ? 1000 : 4096;
                EXPECT_LE(l.gridWidth(), cap) << cellWidth << " x " << cellHeight;
                EXPECT_LE(l.gridHeight(), cap * 3 / 4) << cellWidth << " x " << cellHeight;
            }
            // Centred in the terminal all the same.
            EXPECT_LE(std::abs(l.left - (t.columns - l.left - l.columns)), 1);
        }
    }
}

// Konsole paints what an image leaves of its last cell row in its own
// background, so a sixel image fills whole rows, in a 4:3 shape, whether
// the window's width, its height or the cap sets the picture's size.
TEST(PictureCaps, SixelImagesFillWholeCellRows) {
    struct Case {
        const char* what;
        int columns, rows, cellWidth, cellHeight;
    };
    for (const Case& c :
         {Case{"height sets it", 80, 24, 8, 17}, Case{"width sets it", 60, 60, 9, 20},
          Case{"capped, maximised Konsole", 157, 49, 8, 18},
          Case{"capped, odd cells", 400, 300, 7, 13}}) {
        TerminalCapabilities t = pixelTerminal(PixelProtocol::sixel, c.columns, c.rows);
        t.cellWidthPx = c.cellWidth;
        t.cellHeightPx = c.cellHeight;
        const PictureLayout l = layOutPicture(t, 320, 200);
        EXPECT_EQ(l.imageHeight % c.cellHeight, 0) << c.what << ": " << l.imageHeight;
        EXPECT_EQ(l.rows * c.cellHeight, l.imageHeight) << c.what;
        EXPECT_NEAR(l.imageWidth * 3, l.imageHeight * 4, 4) << c.what;
        EXPECT_LE(l.imageWidth, std::min(1000, c.columns * c.cellWidth)) << c.what;
        EXPECT_LE(l.top + l.rows, c.rows - 1) << c.what;  // clear of the last row
    }
}

}  // namespace pixels

// --- changes listed as they are plotted ----------------------------------

// A run lists the pixels it plots: a renderer that reads only those must send
// exactly what one that compares the whole screen sends, whatever else
// changed the screen between two pictures.
class PlottedChanges : public ::testing::TestWithParam<TerminalCapabilities> {};

TEST_P(PlottedChanges, SendWhatComparingTheWholeScreenSends) {
    const TerminalCapabilities t = GetParam();
    auto logged = graphicsScreen();
    logged->pixelLog.complete = true;
    auto compared = std::make_unique<DisplayState>();  // a copy each picture, not listed
    PictureRenderer fromLog;
    PictureRenderer fromScreen;
    fromLog.configure(t);
    fromScreen.configure(t);
    std::minstd_rand random(3);
    std::vector<int> stars(300);
    for (int& at : stars) at = static_cast<int>(random() % 64000);
    auto moveStars = [&](int count) {
        for (int i = 0; i < count; ++i) {
            int& at = stars[static_cast<std::size_t>(i) % stars.size()];
            plotInViewPort(*logged, static_cast<std::int16_t>(at % 320),
                           static_cast<std::int16_t>(at / 320), 0);
            at = (at + 64000 - 1 - i % 3 * 320) % 64000;  // the layers at their own paces
            plotInViewPort(*logged, static_cast<std::int16_t>(at % 320),
                           static_cast<std::int16_t>(at / 320),
                           i % 3 == 0   ? 15
                           : i % 3 == 1 ? 7
                                        : 8);
        }
    };
    auto picture = [&](const std::string& step) {
        *compared = *logged;
        compared->pixelLog.complete = false;
        std::string listed;
        std::string scanned;
        fromLog.render(*logged, listed);
        fromScreen.render(*compared, scanned);
        EXPECT_EQ(listed, scanned) << step;
    };
    picture("first");
    for (int frame = 0; frame < 4; ++frame) {
        moveStars(300);
        picture("stars " + std::to_string(frame));
    }
    // Plotted and put back between two pictures, plotted twice, clipped.
    plotInViewPort(*logged, 10, 10, 15);
    plotInViewPort(*logged, 10, 10, 0);
    plotInViewPort(*logged, 20, 20, 7);
    plotInViewPort(*logged, 20, 20, 7);
    logged->viewRight = 99;
    plotInViewPort(*logged, 200, 30, 15);
    logged->viewRight = 319;
    picture("as it was");
    moveStars(static_cast<int>(kPixelLogSize));
    picture("more plots than the log keeps");
    // Text draws pixels that are not plotted, and hides some from the picture.
    writeSpeedLine(*logged, 3);
    picture("speed 3");
    moveStars(300);
    picture("stars over the text");
    // Plots wear the text away, the remains of its glyphs showing again
    // where nothing was plotted, and bring it back.
    std::vector<std::uint8_t> textRow(logged->pixels.begin() + 176 * 320,
                                      logged->pixels.begin() + 184 * 320);
    for (int y = 176; y < 184; ++y) {
        for (int x = 0; x < 136; ++x) {
            if ((x + y) % 4 == 0) continue;
            plotInViewPort(*logged, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        }
    }
    picture("text worn away");
    for (int y = 176; y < 184; ++y) {
        for (int x = 0; x < 136; ++x) {
            if ((x + y) % 4 == 0) continue;
            plotInViewPort(*logged, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                           textRow[static_cast<std::size_t>((y - 176) * 320 + x)]);
        }
    }
    picture("text back");
    writeSpeedLine(*logged, 4);
    moveStars(300);
    picture("speed 4");
    logged->cursorRow = 23;
    logged->cursorColumn = 1;
    writeItem(*logged, "                 ", true);
    picture("text gone");
    moveStars(300);
    picture("stars after the text");
    switchMode(*logged, kMode12);
    moveStars(300);
    picture("another mode");
    switchMode(*logged, kMode13);
    picture("the mode back");
    moveStars(300);
    picture("stars again");
    logged->palette[15] = Rgb{63, 0, 0};
    moveStars(300);
    picture("another palette");
}

TerminalCapabilities cellTerminal(CellMode mode, int columns, int rows) {
    return terminalOf(columns, rows, ColourDepth::indexed256, mode);
}

TerminalCapabilities pixelTerminalOf(PixelProtocol protocol, int columns, int rows, int cellWidth,
                                     int cellHeight) {
    TerminalCapabilities t = pixels::pixelTerminal(protocol, columns, rows);
    t.cellWidthPx = cellWidth;
    t.cellHeightPx = cellHeight;
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PlottedChanges,
    ::testing::Values(cellTerminal(CellMode::sextants, 80, 25),  // coarser than the screen
                      cellTerminal(CellMode::automatic, 80, 25),
                      cellTerminal(CellMode::quadrants, 320, 100),  // finer
                      cellTerminal(CellMode::quadrants, 250, 75),   // gap columns
                      cellTerminal(CellMode::braille, 200, 60),     // gap rows
                      cellTerminal(CellMode::halfBlocks, 700, 200),
                      cellTerminal(CellMode::braille, 2, 1),
                      pixelTerminalOf(PixelProtocol::sixel, 80, 25, 8, 16),
                      pixelTerminalOf(PixelProtocol::sixel, 61, 31, 7, 13),
                      pixelTerminalOf(PixelProtocol::kitty, 80, 25, 10, 20),
                      pixelTerminalOf(PixelProtocol::kitty, 20, 6, 8, 16)),
    [](const ::testing::TestParamInfo<TerminalCapabilities>& info) {
        const TerminalCapabilities& t = info.param;
        const std::string surface = t.pixels == PixelProtocol::none
                                        ? std::string("cells_") + nameOf(t.cellMode)
                                        : nameOf(t.pixels);
        return surface + "_" + sizeName(t.columns, t.rows, t.cellWidthPx, t.cellHeightPx);
    });

}  // namespace

}  // namespace starfield
