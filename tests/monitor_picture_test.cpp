// The emulated screen as the window and the web page show it, and where it
// goes in the window.
#include "display/shared/monitor_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace starfield {
namespace {

struct LetterboxCase {
    int width, height;
    WindowRect expected;
};

TEST(WindowPicture, LetterboxIsTheLargestCentred4To3) {
    const LetterboxCase cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1000, 500, {167, 0, 666, 500}},  // wide: bars left and right
        {800, 1000, {0, 200, 800, 600}},  // tall: bars above and below
        {321, 240, {0, 0, 320, 240}},     // the odd column stays black
        {1, 1, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        const WindowRect r = letterbox(c.width, c.height);
        EXPECT_EQ(
            (std::vector<int>{r.x, r.y, r.width, r.height}),
            (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.width << " x " << c.height;
    }
}

std::vector<std::uint32_t> render(const DisplayState& d,
                                  PixelFormat format = PixelFormat::argb8888) {
    const PictureSize size = pictureSize(d);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width) * size.height);
    renderPicture(d, out.data(), format);
    return out;
}

// The canvas takes red, green, blue and alpha in that order in memory.
TEST(MonitorPicture, TheCanvasFormatHasRedInTheFirstByte) {
    auto d = std::make_unique<DisplayState>();
    takeOverScreen(*d, {});
    switchMode(*d, kMode13);
    d->palette[200] = Rgb{63, 0, 21};
    d->pixels[0] = 200;
    d->pixels[1] = 7;
    const auto out = render(*d, PixelFormat::abgr8888);
    std::uint8_t bytes[8];
    std::memcpy(bytes, out.data(), sizeof bytes);
    EXPECT_EQ((std::vector<int>(bytes, bytes + 8)),
              (std::vector<int>{255, 0, 85, 255, 170, 170, 170, 255}));
    // Text mode too: the first cell's blue background, the blank cells black.
    switchMode(*d, kMode0Columns80);
    d->cells[0] = TextCell{'A', 0x1E};
    const auto text = render(*d, PixelFormat::abgr8888);
    EXPECT_EQ(text[0], 0xFFAA0000u);
    EXPECT_EQ(text.back(), 0xFF000000u);
}

TEST(WindowPicture, TextCellsUseTheFontAndTheAttributeColours) {
    auto d = std::make_unique<DisplayState>();
    takeOverScreen(*d, {});
    EXPECT_EQ(pictureSize(*d).width, 640);
    EXPECT_EQ(pictureSize(*d).height, 400);
    // Row 2, column 3: "A" in yellow on blue.
    d->cells[80 + 2] = TextCell{'A', 0x1E};
    const auto out = render(*d);
    const int left = 2 * 8, top = 16;
    int yellow = 0, blue = 0;
    for (int dy = 0; dy < 16; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            const std::uint32_t px = out[(top + dy) * 640 + left + dx];
            const bool lit = (kFont8x16['A'][dy] & (0x80 >> dx)) != 0;
            EXPECT_EQ(px, lit ? 0xFFFFFF55u : 0xFF0000AAu) << dx << "," << dy;
            (lit ? yellow : blue) += 1;
        }
    }
    EXPECT_GT(yellow, 10);
    EXPECT_EQ(out[0], 0xFF000000u);  // a blank cell of the start screen: black
}

TEST(WindowPicture, GraphicsPixelsGoThroughThePalette) {
    auto d = std::make_unique<DisplayState>();
    takeOverScreen(*d, {});
    switchMode(*d, kMode13);
    d->pixels[0] = 7;
    d->pixels[1] = 8;
    d->pixels[2] = 15;
    d->palette[200] = Rgb{63, 0, 21};
    d->pixels[3] = 200;
    auto out = render(*d);
    ASSERT_EQ(out.size(), 320u * 200u);
    EXPECT_EQ(
        (std::vector<std::uint32_t>(out.begin(), out.begin() + 5)),
        (std::vector<std::uint32_t>{0xFFAAAAAA, 0xFF555555, 0xFFFFFFFF, 0xFFFF0055, 0xFF000000}));
    // Mode 12 has four bit planes: a pixel byte 0x1F shows colour 15.
    switchMode(*d, kMode12);
    d->pixels[640 * 479 + 639] = 0x1F;
    out = render(*d);
    ASSERT_EQ(out.size(), 640u * 480u);
    EXPECT_EQ(out.back(), 0xFFFFFFFFu);
}

// A picture of distinct pixels, so that every output pixel tells which one it took.
std::vector<std::uint32_t> numbered(int width, int height) {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
    return p;
}

TEST(WindowPicture, ScaledIntoTheLetterboxPixelByPixel) {
    struct Size {
        int width, height;
    };
    for (const Size out :
         {Size{960, 720}, Size{1000, 500}, Size{600, 900}, Size{321, 240}, Size{1280, 960}}) {
        const auto picture = numbered(320, 200);
        const int pitch = out.width + 3;  // a pitch wider than the row
        std::vector<std::uint32_t> window(static_cast<std::size_t>(pitch) * out.height, 7);
        scaleIntoLetterbox(picture.data(), 320, 200, window.data(), out.width, out.height, pitch);
        const WindowRect r = letterbox(out.width, out.height);
        int wrong = 0;
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                // The picture pixel under the output pixel's centre.
                const int sx = inside ? ((2 * (x - r.x) + 1) * 320) / (2 * r.width) : 0;
                const int sy = inside ? ((2 * (y - r.y) + 1) * 200) / (2 * r.height) : 0;
                const std::uint32_t want = inside ? picture[sy * 320 + sx] : 0xFF000000u;
                wrong += window[static_cast<std::size_t>(y) * pitch + x] != want;
                // The first output pixel of each picture pixel is where it starts.
                if (inside && (x == r.x || sx != ((2 * (x - 1 - r.x) + 1) * 320) / (2 * r.width))) {
                    EXPECT_EQ(firstScaledPixel(sx, 320, r.width), x - r.x) << sx;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << out.width << " x " << out.height;
        EXPECT_EQ(firstScaledPixel(320, 320, r.width), r.width);
        EXPECT_EQ(firstScaledPixel(200, 200, r.height), r.height);
    }
}

TEST(WindowPicture, ChangedRowsAloneAreScaledAgain) {
    auto picture = numbered(320, 200);
    const int width = 1000, height = 500;
    std::vector<std::uint32_t> whole(static_cast<std::size_t>(width) * height);
    scaleIntoLetterbox(picture.data(), 320, 200, whole.data(), width, height, width);
    std::vector<std::uint32_t> changed = whole;
    // Rows 0, 57 and 199 change; the rest of the window must stay as it was.
    std::vector<bool> rows(200, false);
    for (int y : {0, 57, 199}) {
        rows[y] = true;
        for (int x = 0; x < 320; ++x) picture[y * 320 + x] = 0xFF123456u + x;
    }
    // A mark in an unchanged row, and in the black beside the picture.
    const std::size_t unchangedRow = static_cast<std::size_t>(firstScaledPixel(100, 200, 500));
    changed[unchangedRow * width + 500] = 1;
    changed[unchangedRow * width + 10] = 2;
    scaleIntoLetterbox(picture.data(), 320, 200, changed.data(), width, height, width, &rows);
    EXPECT_EQ(changed[unchangedRow * width + 500], 1u);
    EXPECT_EQ(changed[unchangedRow * width + 10], 2u);
    changed[unchangedRow * width + 500] = whole[unchangedRow * width + 500];
    changed[unchangedRow * width + 10] = whole[unchangedRow * width + 10];
    scaleIntoLetterbox(picture.data(), 320, 200, whole.data(), width, height, width);
    EXPECT_EQ(changed, whole);
}

}  // namespace

}  // namespace starfield
