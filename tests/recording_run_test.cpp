// Recordings of the real program on the headless display: what the first
// picture shows, how many pictures a key script gives, that a run is a pure
// function of its clock, keys and options, the GIF's pace, and the paths
// and write failures it meets.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>

#include "picture_files.h"
#include "program_run.h"

namespace starfield {

namespace {

const std::string kEsc = "\x1b";
const std::string kNoon = "--clock=12:00:00.00";

// The placement written out again from its rule: the time of day, as a
// single-precision value widened to double, seeds bits 8..23 of the 24-bit
// state (start 327680) with the XOR of the top two 16-bit words of its bit
// pattern; each value is the next state of s * 0xFD43FD + 0xC39EC3 mod 2^24,
// divided by 2^24. A column is floor(u * 319) + 1, a row floor(u * 199) + 1,
// six values a star: near x, y, middle x, y, far x, y.
std::vector<std::uint8_t> firstPictureByTheRule(std::int32_t hundredths) {
    const double seed = static_cast<float>(hundredths / 100.0);
    const auto bits = std::bit_cast<std::uint64_t>(seed);
    std::uint32_t state = 327680;
    state = (state & 0xFF) | ((((bits >> 32) ^ (bits >> 48)) & 0xFFFF) << 8);
    auto next = [&state](int multiplier) {
        state = (state * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
        return static_cast<int>(std::floor(state / 16777216.0 * multiplier)) + 1;
    };
    std::vector<std::uint8_t> picture(320 * 200, 0);
    for (int star = 1; star <= 100; ++star) {
        for (const std::uint8_t colour : {15, 7, 8}) {
            const int x = next(319);
            const int y = next(199);
            picture[static_cast<std::size_t>(y) * 320 + x] = colour;
        }
    }
    return picture;
}

std::uint8_t pixel(const PngFile& png, int x, int y) {
    return png.pixels[static_cast<std::size_t>(y) * 320 + x];
}

// The top row that holds a lit pixel, 200 when none does.
int topLitRow(const PngFile& png) {
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (pixel(png, x, y) != 0) return y;
        }
    }
    return 200;
}

std::string frameName(std::size_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "%06zu.png", n);
    return name;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(RecordedRun, FirstPictureShowsTheStarsWherePlacementPutThem) {
    ScratchDirectory dir;
    const ProgramRun run =
        runStarfield({kNoon, "-X", "--display=none", "--frames=" + (dir / "f")}, kEsc);
    ASSERT_EQ(run.status, 0) << run.err;
    const PngFile first = readPng(dir / "f/000001.png");
    ASSERT_TRUE(first.read);
    EXPECT_EQ(pixel(first, 176, 103), 15);  // near star 1
    EXPECT_EQ(pixel(first, 29, 79), 7);     // middle star 1
    EXPECT_EQ(pixel(first, 19, 54), 8);     // far star 1
    EXPECT_EQ(first.pixels, firstPictureByTheRule(12 * 360000));
}

TEST(RecordedRun, AnotherClockPlacesTheStarsElsewhere) {
    ScratchDirectory dir;
    const ProgramRun run = runStarfield(
        {"--clock=23:59:59.99", "-X", "--display=none", "--frames=" + (dir / "f")}, kEsc);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto expected = firstPictureByTheRule(8639999);
    EXPECT_NE(expected, firstPictureByTheRule(12 * 360000));
    EXPECT_EQ(readPng(dir / "f/000001.png").pixels, expected);
}

TEST(RecordedRun, KeyScriptGivesOnePictureAKeyThenOneAPassOfTheFall) {
    for (const std::string& keys : {kEsc, "ab]]s[x" + kEsc, std::string(60, 'x') + kEsc}) {
        SCOPED_TRACE(keys.size());
        ScratchDirectory dir;
        const ProgramRun run =
            runStarfield({kNoon, "-X", "--display=none", "--frames=" + (dir / "f")}, keys);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(endsWith(run.out, "the end.\r\n")) << run.out;
        const auto names = directoryEntries(dir / "f");
        const std::size_t k = keys.size();
        ASSERT_GT(names.size(), k);
        // The first pass shows the highest star one row down; each pass one
        // more, until the last, where every star lies on the bottom row.
        const int firstTop = topLitRow(readPng(dir / ("f/" + frameName(k + 1))));
        const std::size_t passes = static_cast<std::size_t>(200 - firstTop);
        ASSERT_EQ(names.size(), k + passes);
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], frameName(i + 1));
        for (std::size_t pass = 1; pass <= passes; ++pass) {
            const PngFile png = readPng(dir / ("f/" + frameName(k + pass)));
            EXPECT_EQ(topLitRow(png), firstTop + static_cast<int>(pass) - 1) << pass;
        }
    }
}

TEST(RecordedRun, TheSameRunTwiceGivesByteIdenticalRecordings) {
    const std::string keys = "]]s[x[[" + std::string(20, 'y') + kEsc;
    ScratchDirectory a, b;
    for (const ScratchDirectory* dir : {&a, &b}) {
        const ProgramRun run =
            runStarfield({kNoon, "-X", "--display=none", "--frames=" + (*dir / "f"),
                          "--record=" + (*dir / "a.gif")},
                         keys);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const auto names = directoryEntries(a / "f");
    ASSERT_GT(names.size(), keys.size());
    EXPECT_EQ(directoryEntries(b / "f"), names);
    for (const auto& name : names) {
        EXPECT_EQ(fileBytes(a / ("f/" + name)), fileBytes(b / ("f/" + name))) << name;
    }
    EXPECT_FALSE(fileBytes(a / "a.gif").empty());
    EXPECT_EQ(fileBytes(a / "a.gif"), fileBytes(b / "a.gif"));
}

// The pictures of a run with the speed line and the fall, as their colours,
// stay those that earlier builds recorded, however the files that hold them
// are coded: a 64-bit FNV-1a hash over each pixel's colour as one 24-bit
// word, frame after frame.
TEST(RecordedRun, TheFramesDecodeToThePicturesOfEarlierBuilds) {
    ScratchDirectory dir;
    const std::string keys = std::string(40, 'x') + "s]]" + std::string(20, 'x') + kEsc;
    const ProgramRun run = runStarfield(
        {kNoon, "-X", "--display=none", "--frames=" + (dir / "f"), "--record=" + (dir / "a.gif")},
        keys);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto names = directoryEntries(dir / "f");
    ASSERT_EQ(names.size(), 262u);
    std::uint64_t hash = 0xcbf29ce484222325u;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const auto& name : names) {
        const PngFile png = readPng(dir / ("f/" + name));
        ASSERT_TRUE(png.read) << name;
        pictures.push_back(toRgb(png.pixels, png.palette));
        const auto& rgb = pictures.back();
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            const std::uint32_t word = rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
            hash = (hash ^ word) * 0x100000001b3u;
        }
    }
    EXPECT_EQ(hash, 0x239bbf447cb9cef7u);
    // The GIF shows those pictures, each frame one of them in the order
    // shown, and ends on the last.
    const GifFile gif = readGif(dir / "a.gif");
    ASSERT_TRUE(gif.read);
    std::size_t next = 0;
    for (std::size_t f = 0; f < gif.frames.size(); ++f) {
        while (next < pictures.size() && pictures[next] != gif.frames[f].screen) ++next;
        ASSERT_LT(next, pictures.size()) << "GIF frame " << f << " was never shown";
    }
    EXPECT_EQ(gif.frames.back().screen, pictures.back());
}

TEST(RecordedRun, TheGifPlaysAtThePaceThePicturesWereShown) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string keys;
        double seconds;  // of the animation; the fall adds two refreshes a pass
    };
    const std::string slowingDown = std::string(10, ']') + std::string(10, 'x');
    const Case cases[] = {
        // Standard input ends after the keys, which ends the run: no fall.
        {"140 animation frames at the default pace", {}, std::string(140, 'x'), 2.0},
        {"140 animation frames, then the fall", {}, std::string(139, 'x') + kEsc, 2.0},
        // Frame i runs at speed min(i - 1, 10): 145 units in all, and one
        // refresh a frame, 165 refreshes of 1/70 s.
        {"speeds 0 to 10", {}, slowingDown, 165 / 70.0},
        // At 50 Hz a unit of 100 ms is five refreshes.
        {"50 Hz, 100 ms units",
         {"--refresh=50", "--unit-ms=100"},
         slowingDown,
         (5 * 145 + 20) / 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        std::vector<std::string> options{kNoon, "-X", "--display=none", "--frames=" + (dir / "f"),
                                         "--record=" + (dir / "a.gif")};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const ProgramRun run = runStarfield(options, c.keys);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto names = directoryEntries(dir / "f");
        ASSERT_GE(names.size(), c.keys.size());
        const std::size_t passes = names.size() - c.keys.size();
        const GifFile gif = readGif(dir / "a.gif");
        ASSERT_TRUE(gif.read);
        EXPECT_NEAR(gif.totalCs() / 100.0, c.seconds + passes * 2 / 70.0, 0.02);
        // Every GIF frame is one of the pictures, in the order shown.
        std::vector<std::vector<std::uint8_t>> pictures;
        for (const auto& name : names) {
            const PngFile png = readPng(dir / ("f/" + name));
            pictures.push_back(toRgb(png.pixels, png.palette));
        }
        std::size_t next = 0;
        for (std::size_t f = 0; f < gif.frames.size(); ++f) {
            while (next < pictures.size() && pictures[next] != gif.frames[f].screen) ++next;
            ASSERT_LT(next, pictures.size()) << "GIF frame " << f << " was never shown";
        }
        // Passes of the fall are slow enough for the GIF to show each one.
        if (passes > 0) {
            EXPECT_EQ(gif.frames.back().screen, pictures.back());
        }
    }
}

TEST(RecordedRun, PathsThatCannotBeWrittenEndTheRunBeforeItStarts) {
    ScratchDirectory dir;
    std::ofstream(dir / "file") << "x";
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
    const std::vector<std::string> refused[] = {
        {"--frames=" + (dir / "file")},
        {"--frames=" + (dir / "missing/frames")},
        {"--record=" + (dir / "missing/a.gif")},
        {"--record=" + (dir / "sub")},
        {"--frames=" + (dir / "frames"), "--record=" + (dir / "missing/a.gif")},
    };
    for (const auto& paths : refused) {
        SCOPED_TRACE(paths.back());
        std::vector<std::string> options{kNoon, "-X", "--display=none"};
        options.insert(options.end(), paths.begin(), paths.end());
        const ProgramRun run = runStarfield(options, "x" + kEsc);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("starfield: --"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"file", "sub"}));
        EXPECT_TRUE(directoryEntries(dir / "sub").empty());
    }
}

TEST(RecordedRun, AFullDiskStopsTheGifWithOneLineAndTheRunGoesOnToEndWithStatusOne) {
    ScratchDirectory dir;
    const std::string keys = std::string(100, 'x') + kEsc;
    const ProgramRun run = runStarfield(
        {kNoon, "-X", "--display=none", "--record=/dev/full", "--frames=" + (dir / "f")}, keys);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
    EXPECT_TRUE(endsWith(run.out, "the end.\r\n")) << run.out;
    // The frames recorder is not stopped by the other one's failure.
    EXPECT_GT(directoryEntries(dir / "f").size(), keys.size());
}

}  // namespace starfield
