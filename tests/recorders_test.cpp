// The recorders through their sink interface: files read back with libpng
// and giflib, failures during the run, and the paths refused at start.
#include "record/recorders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "picture_files.h"
#include "record/gif_recorder.h"
#include "record/png_frames_recorder.h"

namespace starfield {

namespace {

// The recorders are given times in nanoseconds while a GIF counts its delays in hundredths.
// Stepping in multiples of kCs keeps the expected delays whole: pictures 3 * kCs apart have a
// delay of 3.
constexpr std::int64_t kCs = 10'000'000;  // one hundredth in nanoseconds

// A black screen, index 0 throughout, in the default palette. Tests compare files with
// kDefaultPalette on the strength of that, unless they change an entry themselves.
std::unique_ptr<DisplayState> mode13Screen() {
    auto display = std::make_unique<DisplayState>();
    switchMode(*display, kMode13);
    return display;
}

void put(DisplayState& d, int x, int y, std::uint8_t colour) {
    // Rows of 320 pixels lie one after another, so (319, 199) is offset 63,999. Nothing checks the
    // range; callers keep x below 320 and y below 200.
    d.pixels[static_cast<std::size_t>(y) * 320 + x] = colour;
}

// Returns a copy of the 64,000 pixels of the picture, which a test can keep while it goes on
// drawing on the same display.
std::vector<std::uint8_t> screenPixels(const DisplayState& d) {
    return {d.pixels.begin(), d.pixels.begin() + 320 * 200};
}

// The default palette as the files should hold it, each component widened to the full eight bits:
// 63 becomes 255.
std::vector<png_color> widenedDefaultPalette() {
    std::vector<png_color> palette;
    for (const Rgb& c : kDefaultPalette) {
        palette.push_back({widenComponent(c.red), widenComponent(c.green), widenComponent(c.blue)});
    }
    return palette;
}

// open returns an error text, empty on success. The opened file moves into the recorder, which
// then owns it.
std::unique_ptr<GifRecorder> gifRecorderAt(const std::string& path) {
    RecordingFile file;
    EXPECT_EQ(file.open(path), "");
    return std::make_unique<GifRecorder>(path, std::move(file));
}

// The screen as RGB through the display's own palette.
std::vector<std::uint8_t> screenRgb(const DisplayState& d) {
    // Reads the palette at the moment of the call, so it must run before a later change to an
    // entry; a picture kept as bare indices would lose the colours it was shown in.
    std::vector<png_color> palette;
    for (const Rgb& c : d.palette) {
        palette.push_back({widenComponent(c.red), widenComponent(c.green), widenComponent(c.blue)});
    }
    return toRgb(screenPixels(d), palette);
}

// A field of stars that moves left a column a picture, each layer at its own
// pace, as the recorders see it on every picture of a run.
void drawStars(DisplayState& d, int step, std::uint8_t near, std::uint8_t middle,
               std::uint8_t far) {
    // The seed is the same on every call, so equal steps give equal places. That is how callers
    // erase: drawing step i - 1 in colour 0 blacks out exactly the pixels that the last call lit.
    // The unsigned arithmetic wraps by definition.
    std::uint32_t state = 12345;
    auto next = [&state](int range) {
        // The low eight bits are dropped because in a generator of this kind they repeat after few
        // steps.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int star = 0; star < 100; ++star) {
        // Values in a braced list are computed from left to right, so the draws reach x and y of
        // each layer in a fixed order.
        const int layers[3][3] = {{next(320), next(200), near},
                                  {next(320), next(200), middle},
                                  {next(320), next(200), far}};
        for (int layer = 0; layer < 3; ++layer) {
            // At step 4 the near layer has moved 4 columns, the middle one 2 and the far one 1.
            const int moved = layer == 0 ? step : layer == 1 ? step / 2 : step / 4;
            // The remainder of a negative number is negative in C++, so 320 is added and the
            // remainder taken again: a star at 2 moved by 5 gives -3, then 317, back in at the
            // right edge.
            const int x = ((layers[layer][0] - moved) % 320 + 320) % 320;
            put(d, x, layers[layer][1], static_cast<std::uint8_t>(layers[layer][2]));
        }
    }
}

}  // namespace

// Corner pixels catch a row or column out of place, and index 255 forces a palette of all 256
// entries at eight bits.
TEST(PngFrames, EachPictureIsAnIndexedPngOfThePaletteIndices) {
    ScratchDirectory dir;
    PngFramesRecorder recorder(dir.path());
    auto display = mode13Screen();
    put(*display, 0, 0, 15);
    put(*display, 319, 199, 7);
    put(*display, 160, 100, 8);
    put(*display, 1, 0, 255);
    recorder.picture(*display, 14'285'714);
    // Copied before pixel (0, 0) is cleared, because the first file must keep the picture as it
    // was when it was recorded.
    const auto first = screenPixels(*display);
    put(*display, 0, 0, 0);
    recorder.picture(*display, 28'571'428);

    // Read back without a call to finish: a frame is complete under its own name as soon as
    // picture returns.
    EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"000001.png", "000002.png"}));
    const PngFile png = readPng(dir / "000001.png");
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 256u);
    const auto expected = widenedDefaultPalette();
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(png.palette[i].red, expected[i].red) << i;
        EXPECT_EQ(png.palette[i].green, expected[i].green) << i;
        EXPECT_EQ(png.palette[i].blue, expected[i].blue) << i;
    }
    // Plain numbers beside the computed palette: the expected one is built with widenComponent
    // itself, so a mistake in the widening would otherwise show on both sides and pass.
    EXPECT_EQ(png.palette[7].red, 170);
    EXPECT_EQ(png.palette[8].green, 85);
    EXPECT_EQ(png.palette[15].blue, 255);
    EXPECT_EQ(png.pixels, first);
    EXPECT_EQ(readPng(dir / "000002.png").pixels, screenPixels(*display));
}

// Each frame's palette ends at the highest index it uses, and each pixel
// takes the fewest bits that hold that index; the indices are those of the
// screen, whatever the depth.
TEST(PngFrames, EachFrameHasThePaletteItUsesAtTheLeastBitDepth) {
    // The expected palette has one entry more than the highest index lit, and the depth is the
    // least of 1, 2, 4 and 8 bits that holds that index.
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::uint8_t>> lit;  // pixel offset, index
        int bitDepth;
        std::size_t entries;
    };
    // The steps in depth are tried at their edges: index 15 still fits in four bits with 16
    // entries, while 16 needs a fifth bit and so goes to eight, with 17 entries. Lit pixels at the
    // ends of rows test the packing of several pixels into a byte.
    const Case cases[] = {
        {"all black", {}, 1, 1},
        {"one pixel of index 1 in the last column", {{319, 1}}, 1, 2},
        {"index 2 and 3 at the ends of rows", {{320 * 7 + 319, 2}, {320 * 8, 3}}, 2, 4},
        {"the stars' colours", {{5, 15}, {64'000 - 1, 7}, {333, 8}}, 4, 16},
        {"index 16", {{1, 16}, {2, 15}}, 8, 17},
        {"every index",
         [] {
             std::vector<std::pair<int, std::uint8_t>> all;
             // Spaced 250 apart, the 256 indices end at offset 63,750, still inside the 64,000
             // pixels.
             for (int i = 0; i < 256; ++i) all.emplace_back(i * 250, static_cast<std::uint8_t>(i));
             return all;
         }(),
         8, 256},
    };
    const auto defaultPalette = widenedDefaultPalette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        auto display = mode13Screen();
        for (const auto& [at, index] : c.lit) display->pixels[static_cast<std::size_t>(at)] = index;
        PngFramesRecorder recorder(dir.path());
        recorder.picture(*display, 0);
        recorder.finish(kCs);
        const PngFile png = readPng(dir / "000001.png");
        ASSERT_TRUE(png.read);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bitDepth, c.bitDepth);
        ASSERT_EQ(png.palette.size(), c.entries);
        // The shorter palette is the start of the default one: entries are cut off at the end and
        // never renumbered, so the pixel values can be compared directly below.
        for (std::size_t i = 0; i < c.entries; ++i) {
            EXPECT_EQ(png.palette[i].red, defaultPalette[i].red) << i;
            EXPECT_EQ(png.palette[i].green, defaultPalette[i].green) << i;
            EXPECT_EQ(png.palette[i].blue, defaultPalette[i].blue) << i;
        }
        EXPECT_EQ(png.pixels, screenPixels(*display));
    }
}

// A frame's name that is there as anything but a file of the program's own
// is replaced by the frame, never followed or written through.
TEST(PngFrames, AFramesNameIsReplacedNeverFollowed) {
    // make runs when the directory f is there but empty, and puts something in the place of the
    // first frame.
    struct Case {
        const char* what;
        std::function<void(const ScratchDirectory&)> make;  // makes f/000001.png
    };
    const Case cases[] = {
        {"a symbolic link to a file outside",
         [](const ScratchDirectory& d) {
             // A relative link is resolved from the directory that holds it, here f, so the target
             // is precious.txt one level up.
             ASSERT_EQ(symlink("../precious.txt", (d / "f/000001.png").c_str()), 0);
         }},
        {"a symbolic link to nothing",
         [](const ScratchDirectory& d) {
             // Opening this link for writing would create gone.txt, which is why its absence is
             // checked afterwards.
             ASSERT_EQ(symlink("../gone.txt", (d / "f/000001.png").c_str()), 0);
         }},
        {"a second name of a file outside",
         [](const ScratchDirectory& d) {
             // A hard link is the file itself under another name; emptying it in place would empty
             // precious.txt too. Only taking the name away and putting a new file there leaves the
             // text alone.
             ASSERT_EQ(link((d / "precious.txt").c_str(), (d / "f/000001.png").c_str()), 0);
         }},
        {"a FIFO that nothing reads",
         [](const ScratchDirectory& d) { mkfifo((d / "f/000001.png").c_str(), 0666); }},
        {"an earlier run's frame", [](const ScratchDirectory& d) {
             // The plain case: an ordinary file gives way without a message.
             std::ofstream(d / "f/000001.png") << "an earlier frame";
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        std::ofstream(dir / "precious.txt") << "precious";
        ASSERT_EQ(mkdir((dir / "f").c_str(), 0777), 0);
        c.make(dir);
        auto display = mode13Screen();
        put(*display, 7, 7, 15);
        // Capture begins before the recorder is made, so that a message from its constructor would
        // be caught as well.
        testing::internal::CaptureStderr();
        PngFramesRecorder recorder(dir / "f");
        recorder.picture(*display, 0);
        recorder.finish(kCs);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(recorder.failed());
        EXPECT_EQ(fileBytes(dir / "precious.txt"), "precious");
        EXPECT_FALSE(std::filesystem::exists(dir / "gone.txt"));
        // symlink_status looks at the name itself. With a call that follows links, a link left in
        // place would pass for the regular file it points to.
        EXPECT_TRUE(std::filesystem::is_regular_file(
            std::filesystem::symlink_status(dir / "f/000001.png")));
        EXPECT_EQ(readPng(dir / "f/000001.png").pixels, screenPixels(*display));
        EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"f", "precious.txt"}));
    }
}

// Frames stand alone: each one's palette is as long as its own pictures
// need, whether the run's later frames need more or less.
TEST(PngFrames, EachFrameCarriesItsOwnPaletteLength) {
    ScratchDirectory dir;
    PngFramesRecorder recorder(dir.path());
    auto display = mode13Screen();
    // The expected lengths are 2, 16, 201, 1 and 4, so the palette has to shrink as well as grow
    // from frame to frame.
    const std::uint8_t highest[] = {1, 15, 200, 0, 3};
    for (int i = 0; i < 5; ++i) {
        // Without the clearing, the star of index 200 would stay and hold the later palettes at
        // 201 entries.
        std::fill_n(display->pixels.begin(), 64'000, 0);
        put(*display, i, i, highest[i]);
        recorder.picture(*display, i * kCs);
        const PngFile png = readPng(dir / frameFileName(static_cast<std::uint64_t>(i + 1)));
        ASSERT_TRUE(png.read) << i;
        EXPECT_EQ(png.palette.size(), highest[i] + 1u) << i;
        EXPECT_EQ(png.pixels, screenPixels(*display)) << i;
    }
}

// A directory in a frame's place cannot be replaced: the recording stops
// there with one message and the directory stays as it was.
TEST(PngFrames, ADirectoryInAFramesPlaceStopsTheRecording) {
    // The obstacle stands in the place of the second frame, so the first is written, the second
    // fails, and the third must not appear although its own name is free.
    ScratchDirectory dir;
    ASSERT_EQ(mkdir((dir / "000002.png").c_str(), 0777), 0);
    std::ofstream(dir / "000002.png/kept") << "kept";
    auto display = mode13Screen();
    testing::internal::CaptureStderr();
    PngFramesRecorder recorder(dir.path());
    for (int i = 0; i < 3; ++i) recorder.picture(*display, i * kCs);
    recorder.finish(4 * kCs);
    const std::string messages = testing::internal::GetCapturedStderr();
    // Each message ends in a newline, so counting newlines counts messages; the third picture and
    // finish must add none.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find("000002.png"), std::string::npos) << messages;
    EXPECT_TRUE(recorder.failed());
    EXPECT_EQ(fileBytes(dir / "000002.png/kept"), "kept");
    EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"000001.png", "000002.png"}));
}

TEST(PngFrames, AFailedWriteStopsTheRecordingWithOneMessage) {
    ScratchDirectory scratch;
    const std::string dir = scratch / "frames";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    PngFramesRecorder recorder(dir);
    auto display = mode13Screen();
    recorder.picture(*display, 0);
    // Taking the directory away under the recorder makes the second picture fail.
    std::filesystem::remove_all(dir);
    testing::internal::CaptureStderr();
    recorder.picture(*display, kCs);
    // With the directory back, a third write could succeed. It stays empty because one failure
    // stops the recorder for good.
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    recorder.picture(*display, 2 * kCs);
    recorder.finish(3 * kCs);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find("000002.png"), std::string::npos) << messages;
    EXPECT_TRUE(directoryEntries(dir).empty());
}

TEST(GifRecording, PlaysThePicturesAtTheirPaceInALoop) {
    ScratchDirectory dir;
    auto recorder = gifRecorderAt(dir / "a.gif");
    auto display = mode13Screen();
    std::vector<std::vector<std::uint8_t>> shown;
    // Five pictures 3/100 s apart, each one star further right.
    for (int i = 0; i < 5; ++i) {
        // The star in row 50 is moved by clearing its last place, while the pixels in column 10
        // stay and grow downwards, so each later picture has changes in two separate spots.
        if (i > 0) put(*display, 100 + i - 1, 50, 0);
        put(*display, 100 + i, 50, 15);
        put(*display, 10, 10 + i, 7);
        shown.push_back(screenPixels(*display));
        // The pictures come at hundredths 1, 4, 7, 10 and 13 and the run ends at 16, which makes
        // five delays of 3. The time before the first picture belongs to no frame.
        recorder->picture(*display, (1 + 3 * i) * kCs);
    }
    recorder->finish(16 * kCs);

    const GifFile gif = readGif(dir / "a.gif");
    ASSERT_TRUE(gif.read);
    EXPECT_TRUE(gif.gif89a);
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 200);
    EXPECT_TRUE(gif.loopsForEver);
    // The global table holds the colours of the first picture, in the
    // order of their palette indices, padded to a power of two.
    const auto palette = widenedDefaultPalette();
    // The picture uses the indices 0, 7 and 15. A GIF table has a power of two as its size, so the
    // three colours take four entries and get the new numbers 0, 1 and 2.
    ASSERT_EQ(gif.globalPalette.size(), 4u);
    for (const auto& [entry, index] : {std::pair{0, 0}, {1, 7}, {2, 15}}) {
        EXPECT_EQ(gif.globalPalette[entry].Red, palette[index].red) << index;
        EXPECT_EQ(gif.globalPalette[entry].Green, palette[index].green) << index;
        EXPECT_EQ(gif.globalPalette[entry].Blue, palette[index].blue) << index;
    }
    ASSERT_EQ(gif.frames.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The screens compared are the composed ones, the frame drawn over those before it, so a
        // changed rectangle that was too small would show here.
        EXPECT_EQ(gif.frames[i].delayCs, 3);
        EXPECT_FALSE(gif.frames[i].ownPalette);
        EXPECT_EQ(gif.frames[i].screen, toRgb(shown[i], palette));
    }
    // After the first, each frame carries only the rectangle that changed.
    EXPECT_EQ(gif.frames[0].width * gif.frames[0].height, 320 * 200);
    // From the second picture to the third, (101, 50) is cleared and (102, 50) and (10, 12) are
    // lit. One rectangle round all three runs from column 10 to 102 and from row 12 to 50: 93 by
    // 39.
    EXPECT_EQ(gif.frames[2].left, 10);
    EXPECT_EQ(gif.frames[2].top, 12);
    EXPECT_EQ(gif.frames[2].width, 93);
    EXPECT_EQ(gif.frames[2].height, 39);
}

// Each frame carries the rectangle that changed, with the colours it uses;
// the pixels that stay as they were may be transparent. Composed as a
// browser composes them, the frames are the pictures shown, one for one.
TEST(GifRecording, EveryFrameDecodesToThePictureShown) {
    using Change = std::function<void(DisplayState&, int)>;
    // The change works on the display the previous picture left behind, so a case has to erase
    // whatever should not remain.
    struct Case {
        const char* what;
        Change change;  // makes picture i (from 1) out of the one before
        int pictures;
    };
    const Case cases[] = {
        {"stars moving at three paces",
         [](DisplayState& d, int i) {
             // For the first picture this draws black on black; from then on it removes the stars
             // of the picture before.
             drawStars(d, i - 1, 0, 0, 0);
             drawStars(d, i, 15, 7, 8);
         },
         24},
        {"a full change of every pixel",
         [](DisplayState& d, int i) {
             // Index 7 for odd pictures and 15 for even ones, so no pixel stays as it was.
             std::fill_n(d.pixels.begin(), 64'000, static_cast<std::uint8_t>(i % 2 == 0 ? 15 : 7));
         },
         4},
        {"one pixel", [](DisplayState& d, int i) { put(d, 319, 199, i % 2 == 0 ? 15 : 8); }, 4},
        {"pictures that change nothing between changes",
         [](DisplayState& d, int i) {
             // Only pictures 3, 6 and 9 differ from the one before. The nine pictures therefore
             // make four frames, with delays of 6, 9, 9 and 3.
             if (i % 3 == 0) put(d, 10 * i, 5, 15);
         },
         9},
        {"every colour, then a few changes over them",
         [](DisplayState& d, int i) {
             // The first picture uses all 256 indices. Later ones change every 997th pixel, 65 in
             // all, so the changed pixels leave indices over even though the screen as a whole
             // does not.
             for (int p = 0; p < 64'000; ++p) {
                 if (i == 1 || p % 997 == 0) {
                     d.pixels[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p + i);
                 }
             }
         },
         4},
        {"every colour in the changed pixels themselves",
         [](DisplayState& d, int i) {
             // Index p goes to offset 200 * p + i, a place still black from before, so the changes
             // of one picture take in all the indices from 1 to 255; writing 0 over 0 changes
             // nothing.
             for (int p = 0; p < 256; ++p) {
                 d.pixels[static_cast<std::size_t>(p * 200 + i)] = static_cast<std::uint8_t>(p);
             }
         },
         4},
        {"colours that the first picture lacks",
         [](DisplayState& d, int i) {
             // The first picture has 0, 7 and 15. Index 8 comes with the second, 40 with the
             // third, 1 and 9 with the fourth, so later frames need colours that a table made from
             // the first picture does not hold.
             drawStars(d, i - 1, 0, 0, 0);
             const std::uint8_t added[] = {15, 7, 8, 40, 1, 7};
             drawStars(d, i, 15, added[i % 6], i > 3 ? 9 : 15);
         },
         12},
        {"the palette changes under the same indices",
         [](DisplayState& d, int i) {
             // Stars are not erased here, so their trails stay. At pictures 3 and 5 an entry of
             // the palette changes, and with it the colour of pixels whose index is the same;
             // comparing indices alone would miss them.
             drawStars(d, i, 15, 7, 8);
             if (i == 3) d.palette[15] = Rgb{63, 0, 0};
             if (i == 5) d.palette[0] = Rgb{0, 0, 20};
         },
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        auto recorder = gifRecorderAt(dir / "a.gif");
        auto display = mode13Screen();
        std::vector<std::vector<std::uint8_t>> shown;
        for (int i = 1; i <= c.pictures; ++i) {
            c.change(*display, i);
            // Kept as RGB, since the palette may be different by the time the file is read.
            shown.push_back(screenRgb(*display));
            recorder->picture(*display, 3 * i * kCs);
        }
        // One step past the last picture, which gives that one the same 3 hundredths as the
        // others.
        recorder->finish(3 * (c.pictures + 1) * kCs);
        // A picture like the one before adds its time to that one's frame.
        std::vector<std::pair<std::vector<std::uint8_t>, int>> frames;
        // Builds the frames to expect: a picture equal in colour to the one before lengthens that
        // frame by 3, any other starts a new one.
        for (const auto& picture : shown) {
            if (!frames.empty() && frames.back().first == picture) {
                frames.back().second += 3;
            } else {
                frames.emplace_back(picture, 3);
            }
        }
        const GifFile gif = readGif(dir / "a.gif");
        ASSERT_TRUE(gif.read);
        ASSERT_EQ(gif.frames.size(), frames.size());
        for (std::size_t f = 0; f < frames.size(); ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(gif.frames[f].delayCs, frames[f].second);
            // Each frame has to stay on the screen, because the next one brings just a rectangle
            // and may leave pixels in it transparent.
            EXPECT_EQ(gif.frames[f].disposal, DISPOSE_DO_NOT);
            EXPECT_TRUE(gif.frames[f].screen == frames[f].first);
        }
    }
}

// Over a field of stars a frame leaves the pixels that stay as they were
// transparent, in an index that its changed pixels do not use, and the
// colour tables are no longer than the colours in use.
TEST(GifRecording, StarsMovingCodeAsTheirChangesOnly) {
    ScratchDirectory dir;
    auto recorder = gifRecorderAt(dir / "a.gif");
    auto display = mode13Screen();
    for (int i = 1; i <= 8; ++i) {
        drawStars(*display, i - 1, 0, 0, 0);
        drawStars(*display, i, 15, 7, 8);
        recorder->picture(*display, 3 * i * kCs);
    }
    recorder->finish(30 * kCs);
    const GifFile gif = readGif(dir / "a.gif");
    ASSERT_TRUE(gif.read);
    // Indices 0, 7, 8 and 15 are four colours and fill a table of four exactly.
    EXPECT_EQ(gif.globalPalette.size(), 4u);
    ASSERT_EQ(gif.frames.size(), 8u);
    // -1 means that the frame names no transparent index; the first frame has nothing beneath it
    // to let through.
    EXPECT_EQ(gif.frames[0].transparentIndex, -1);
    int transparent = 0;
    // Counts the frames that use transparency. Half of them is enough, as a frame may also repeat
    // the unchanged pixels when that serves it.
    for (const GifFrame& frame : gif.frames) transparent += frame.transparentIndex >= 0;
    EXPECT_GE(transparent, 4);
    // One pixel changed: a frame of one pixel.
    put(*display, 3, 3, 15);
    // The display keeps its stars, so the first picture of the new file is a full field and the
    // second differs from it at (200, 100) alone.
    recorder = gifRecorderAt(dir / "b.gif");
    recorder->picture(*display, 0);
    put(*display, 200, 100, 7);
    recorder->picture(*display, 3 * kCs);
    recorder->finish(6 * kCs);
    const GifFile one = readGif(dir / "b.gif");
    ASSERT_EQ(one.frames.size(), 2u);
    EXPECT_EQ(one.frames[1].left, 200);
    EXPECT_EQ(one.frames[1].top, 100);
    EXPECT_EQ(one.frames[1].width * one.frames[1].height, 1);
}

// The file takes pictures 0, 2, 4 and 6. The first two are alike and last together from 0 to 4,
// picture 4 lasts until 6 and picture 6 until the end at 8: delays of 4, 2 and 2.
TEST(GifRecording, QuickPicturesAreSkippedAndIdenticalFramesMerge) {
    ScratchDirectory dir;
    auto recorder = gifRecorderAt(dir / "a.gif");
    auto display = mode13Screen();
    // A picture every hundredth: the GIF sees every other one. Pictures 0
    // to 3 are alike, so the GIF's first two frames become one.
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < 8; ++i) {
        // Each later picture adds a star and removes none, so the star of the skipped picture 5
        // turns up in picture 6.
        if (i >= 4) put(*display, i, 0, 15);
        pictures.push_back(screenPixels(*display));
        recorder->picture(*display, i * kCs);
    }
    recorder->finish(8 * kCs);
    const GifFile gif = readGif(dir / "a.gif");
    ASSERT_TRUE(gif.read);
    const auto palette = widenedDefaultPalette();
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].delayCs, 4);
    EXPECT_EQ(gif.frames[0].screen, toRgb(pictures[0], palette));
    EXPECT_EQ(gif.frames[1].delayCs, 2);
    EXPECT_EQ(gif.frames[1].screen, toRgb(pictures[4], palette));
    EXPECT_EQ(gif.frames[2].delayCs, 2);
    EXPECT_EQ(gif.frames[2].screen, toRgb(pictures[6], palette));
}

// A GIF delay is a 16-bit number, at most 65,535 hundredths. A hold of 70,000 leaves 4,465 for a
// second frame, which is a single pixel and looks the same.
TEST(GifRecording, AHoldLongerThanAGifFrameGoesOnInFramesThatChangeNothing) {
    ScratchDirectory dir;
    auto recorder = gifRecorderAt(dir / "a.gif");
    auto display = mode13Screen();
    put(*display, 3, 4, 8);
    recorder->picture(*display, 0);
    recorder->finish(70'000 * kCs);
    const GifFile gif = readGif(dir / "a.gif");
    ASSERT_TRUE(gif.read);
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].delayCs, 65535);
    EXPECT_EQ(gif.frames[1].delayCs, 70'000 - 65535);
    EXPECT_EQ(gif.frames[1].width * gif.frames[1].height, 1);
    EXPECT_EQ(gif.frames[1].screen, gif.frames[0].screen);
}

TEST(GifRecording, APictureInAnotherPaletteCarriesItsOwnColourTable) {
    ScratchDirectory dir;
    auto recorder = gifRecorderAt(dir / "a.gif");
    auto display = mode13Screen();
    put(*display, 0, 0, 7);
    recorder->picture(*display, 0);
    // The pixel keeps index 7 and only its colour changes, from grey to full red, so the recorder
    // has to compare palettes as well as pixels.
    display->palette[7] = Rgb{63, 0, 0};
    recorder->picture(*display, 5 * kCs);
    recorder->finish(10 * kCs);
    const GifFile gif = readGif(dir / "a.gif");
    ASSERT_TRUE(gif.read);
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_FALSE(gif.frames[0].ownPalette);
    EXPECT_TRUE(gif.frames[1].ownPalette);
    // The first three bytes of a screen are the red, green and blue of pixel (0, 0).
    EXPECT_EQ(gif.frames[0].screen[0], 170);
    EXPECT_EQ(gif.frames[1].screen[0], 255);
    EXPECT_EQ(gif.frames[1].screen[1], 0);
}

// The new GIF is written under another name and takes over the old one in finish. Ten pictures in,
// the old content must still be there; afterwards a.gif stands alone, with no temporary file
// beside it.
TEST(GifRecording, AnEarlierFileStaysUntilTheNewOneIsWhole) {
    ScratchDirectory dir;
    std::ofstream(dir / "a.gif") << "earlier";
    auto recorder = gifRecorderAt(dir / "a.gif");
    auto display = mode13Screen();
    for (int i = 0; i < 10; ++i) recorder->picture(*display, i * 3 * kCs);
    EXPECT_EQ(fileBytes(dir / "a.gif"), "earlier");
    recorder->finish(40 * kCs);
    EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"a.gif"}));
    EXPECT_TRUE(readGif(dir / "a.gif").read);
}

// Opening the recorder already makes a file; finish has to take it away again when no picture
// came, rather than leave an empty GIF.
TEST(GifRecording, ARunWithoutPicturesLeavesNoFile) {
    ScratchDirectory dir;
    auto recorder = gifRecorderAt(dir / "a.gif");
    recorder->finish(kCs);
    EXPECT_TRUE(directoryEntries(dir.path()).empty());
}

TEST(GifRecording, AFailedWriteStopsTheRecordingWithOneMessage) {
    // On Linux this device can be opened like a file, but each write to it fails for want of
    // space.
    auto recorder = gifRecorderAt("/dev/full");
    auto display = mode13Screen();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 200; ++i) {
        put(*display, i, i % 200, 15);
        recorder->picture(*display, i * 3 * kCs);
    }
    recorder->finish(600 * kCs);
    // A second finish after the failure must be harmless and add no message.
    recorder->finish(601 * kCs);
    EXPECT_TRUE(recorder->failed());
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find("/dev/full"), std::string::npos) << messages;
}

TEST(OpenRecorders, PathsThatCannotBeWrittenAreRefusedBeforeAnythingIsMade) {
    ScratchDirectory dir;
    std::ofstream(dir / "file") << "x";
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
    struct Case {
        // A path left out means that the recorder was not asked for; mentioned is a part of the
        // expected error text.
        const char* what;
        std::optional<std::string> frames;
        std::optional<std::string> gif;
        const char* mentioned;
    };
    // The last two cases pair a good path with a bad one, each way round. The good one must leave
    // no trace either, so new-frames and new.gif may not exist afterwards.
    const Case cases[] = {
        {"frames directory is a file", dir / "file", std::nullopt, "is not a directory"},
        {"frames directory's parent is missing", dir / "missing/frames", std::nullopt,
         "cannot be created"},
        {"frames directory's parent is a file", dir / "file/frames", std::nullopt, "cannot be"},
        {"GIF in a missing directory", std::nullopt, dir / "missing/a.gif", "--record"},
        {"GIF is a directory", std::nullopt, dir / "sub", "--record"},
        {"good frames directory, bad GIF", dir / "new-frames", dir / "missing/a.gif", "--record"},
        {"good GIF, bad frames directory", dir / "missing/frames", dir / "new.gif", "--frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<PictureSink>> sinks;
        const std::string error = openRecorders({c.frames, c.gif}, sinks);
        EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
        EXPECT_TRUE(sinks.empty());
        // All cases share one directory, so anything a refused call left behind would show in this
        // list.
        EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"file", "sub"}));
        EXPECT_TRUE(directoryEntries(dir / "sub").empty());
    }
}

TEST(OpenRecorders, MakesTheFramesDirectoryAndTheGifUnderATemporaryName) {
    ScratchDirectory dir;
    std::vector<std::unique_ptr<PictureSink>> sinks;
    EXPECT_EQ(openRecorders({dir / "frames", dir / "a.gif"}, sinks), "");
    EXPECT_EQ(sinks.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "frames"));
    // The GIF takes its name only when it is whole.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.gif"));
    // The second entry beside frames is the unfinished GIF under its temporary name.
    EXPECT_EQ(directoryEntries(dir.path()).size(), 2u);
    auto display = mode13Screen();
    for (auto& sink : sinks) sink->picture(*display, 0);
    for (auto& sink : sinks) sink->finish(kCs);
    // The recorders are gone before the directory is listed, so this is the state that a completed
    // run leaves.
    sinks.clear();
    EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"a.gif", "frames"}));
    EXPECT_TRUE(readGif(dir / "a.gif").read);
    // A directory that is already there is used as it is.
    EXPECT_EQ(openRecorders({dir / "frames", std::nullopt}, sinks), "");
    EXPECT_EQ(sinks.size(), 1u);
}

// A run refused after the recorders were opened (no display), or one that
// showed no picture (left at the title), leaves what was there as it was and
// makes nothing.
TEST(OpenRecorders, ARunWithoutPicturesLeavesEveryFileAsItWas) {
    // Two ways to end without a picture: the sinks are destroyed without finish, or finish is
    // called first. Both must undo what opening made.
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "no picture" : "refused");
        ScratchDirectory dir;
        std::ofstream(dir / "a.gif") << "earlier";
        ASSERT_EQ(mkdir((dir / "old").c_str(), 0777), 0);
        std::ofstream(dir / "old/000001.png") << "earlier";
        std::vector<std::unique_ptr<PictureSink>> sinks;
        // Two calls, since one holds a single frames directory: "new" has to be created and must
        // vanish again, while "old" was there before and must stay with its frame.
        ASSERT_EQ(openRecorders({dir / "new", dir / "a.gif"}, sinks), "");
        ASSERT_EQ(openRecorders({dir / "old", std::nullopt}, sinks), "");
        if (finished) {
            for (auto& sink : sinks) sink->finish(kCs);
        }
        sinks.clear();
        EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"a.gif", "old"}));
        EXPECT_EQ(fileBytes(dir / "a.gif"), "earlier");
        EXPECT_EQ(fileBytes(dir / "old/000001.png"), "earlier");
    }
}

// The ending may be in capitals but needs a name before it, so ".gif" alone is refused. The FIFO
// and /dev/null are not held to the ending: one is refused because opening it for writing would
// wait for a reader, the other is accepted.
TEST(OpenRecorders, AGifFileNameEndsInGifAndAFifoWithoutReaderIsRefusedAtOnce) {
    ScratchDirectory dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
    struct Case {
        std::string path;
        const char* mentioned;  // nothing: accepted
    };
    const Case cases[] = {
        {dir / "x.png", "must end in .gif"}, {dir / "gif", "must end in .gif"},
        {dir / ".gif", "must end in .gif"},  {dir / "x.GIF", nullptr},
        {dir / "fifo", "nothing reads"},     {"/dev/null", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::unique_ptr<PictureSink>> sinks;
        const std::string error = openRecorders({std::nullopt, c.path}, sinks);
        if (c.mentioned) {
            EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
            EXPECT_TRUE(sinks.empty());
        } else {
            EXPECT_EQ(error, "");
        }
        // An accepted x.GIF has been opened by now. Destroying its recorder without a picture
        // removes that file, so the FIFO is all that remains.
        sinks.clear();
        EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"fifo"}));
    }
}

// The path holds a colour sequence and a line break, which printed raw would act on the terminal.
// They appear as \e and \n in the quoted path, and the message also names the parent directory
// that is not there.
TEST(OpenRecorders, MessagesShowControlCharactersEscaped) {
    std::vector<std::unique_ptr<PictureSink>> sinks;
    const std::string error =
        openRecorders({std::string("/nonexistent/\x1b[31mred\nline"), std::nullopt}, sinks);
    EXPECT_NE(error.find("'/nonexistent/\\e[31mred\\nline'"), std::string::npos) << error;
    EXPECT_NE(error.find("'/nonexistent' does not exist"), std::string::npos) << error;
}

TEST(PngFrames, AfterARunTheDirectoryHoldsThatRunsFramesAndEveryOtherFile) {
    ScratchDirectory dir;
    // Each name misses the numbering by a little: something after the ending, five digits, a
    // needless leading zero in seven, the number zero, capitals in the ending. None of them may be
    // taken for a frame.
    const std::vector<std::string> others = {"000002.png.keep", "00003.png", "0000004.png",
                                             "000000.png",      "notes.txt", "000005.PNG"};
    // Five frames of an earlier run against two of this one: 1 and 2 are replaced, 3 to 5 must go,
    // or the directory would hold a mixture of both runs.
    for (int n = 1; n <= 5; ++n) std::ofstream(dir / frameFileName(n)) << "earlier";
    for (const std::string& name : others) std::ofstream(dir / name) << "mine";
    {
        PngFramesRecorder recorder(dir.path());
        auto display = mode13Screen();
        recorder.picture(*display, 0);
        recorder.picture(*display, kCs);
        recorder.finish(2 * kCs);
    }
    std::vector<std::string> expected = others;
    expected.push_back("000001.png");
    expected.push_back("000002.png");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(dir.path()), expected);
    EXPECT_TRUE(readPng(dir / "000002.png").read);
}

// Numbers are padded to six digits and simply grow beyond that. frameNumberOf accepts exactly the
// names that frameFileName makes and gives 0 for others, which is free for that use because frames
// count from 1.
TEST(PngFrames, FrameNamesAreTheProgramsOwnNumbering) {
    EXPECT_EQ(frameFileName(1), "000001.png");
    EXPECT_EQ(frameFileName(1234567), "1234567.png");
    // "0000001.png" is refused since number 1 already has the name with six digits. The last name
    // has twenty nines, more than 64 bits can hold, and must give 0 instead of a number that
    // wrapped round.
    const std::pair<const char*, std::uint64_t> names[] = {
        {"000001.png", 1},
        {"999999.png", 999999},
        {"1234567.png", 1234567},
        {"000000.png", 0},
        {"00001.png", 0},
        {"0000001.png", 0},
        {"000001.png~", 0},
        {"00000a.png", 0},
        {"000001.PNG", 0},
        {"-00001.png", 0},
        {"99999999999999999999.png", 0},
    };
    for (const auto& [name, number] : names) EXPECT_EQ(frameNumberOf(name), number) << name;
}

}  // namespace starfield
