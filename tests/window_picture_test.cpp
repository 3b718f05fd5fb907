// The window's picture of the emulated screen and where it goes in the window.
#ifdef STARFIELD_HAVE_SDL2
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/window/picture.h"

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

std::vector<std::uint32_t> render(const DisplayState& d) {
    const PictureSize size = pictureSize(d);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width) * size.height);
    renderPicture(d, out.data());
    return out;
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

}  // namespace

}  // namespace starfield
#endif
