// The frame loop, its keys and speed line, the delay, and the closing fall.
#include "program/animation.h"

#include <gtest/gtest.h>

#include "console_fixture.h"
#include "services/random.h"
#include "starfield/star_field.h"

namespace starfield {

namespace {

const std::int64_t kPeriod = 1'000'000'000 / 70;

class AnimationTest : public ConsoleTest {
protected:
    // Keys from redirected input; text captured as standard output unless
    // textOnScreen.
    void begin(const std::string& keys, bool textOnScreen = false) {
        start(keys, textOnScreen);
        console().randomState = 327680;
        seedRandom(43200);
        placeStars();
    }
    std::vector<std::int64_t> frameLengths() const {
        std::vector<std::int64_t> lengths;
        for (std::size_t i = 1; i < log.presentTimes.size(); ++i) {
            lengths.push_back((log.presentTimes[i] - log.presentTimes[i - 1]) / kPeriod);
        }
        return lengths;
    }
};

TEST_F(AnimationTest, EscInTheFirstFrameStillRunsOneWholeFrame) {
    begin("\x1b");
    const StarField before = starField;
    runStarfield();
    EXPECT_EQ(log.presentTimes.size(), 1u);
    EXPECT_EQ(starField.middleToggle, 1);
    EXPECT_EQ(starField.farCounter, 1);
    for (int i = 1; i <= kStarsPerLayer; ++i) {
        ASSERT_EQ(starField.nearLayer.x[i], before.nearLayer.x[i] - 1);
    }
    for (auto p : display().pixels) ASSERT_EQ(p, 0);  // erased before the move
}

TEST_F(AnimationTest, OneFrameLastsOneRefreshMoreThanItsSetting) {
    begin("]]]x[\x1b");
    runStarfield();
    // Settings in force per frame: 0, 1, 2, 3, 3, 2.
    EXPECT_EQ(frameLengths(), (std::vector<std::int64_t>{1, 2, 3, 4, 4}));
}

TEST_F(AnimationTest, SettingsClampAtBothEnds) {
    begin("[[s" + std::string(12, ']') + "s\x1b");
    runStarfield();
    EXPECT_EQ(output, "Speed : 0 \r\nSpeed : 10 \r\n");
}

TEST_F(AnimationTest, OnlyExactKeysAct) {
    begin("S{}\r\x1b[\x1b");  // "[" after the first Esc is never polled
    runStarfield();
    EXPECT_EQ(output, "");
    EXPECT_EQ(frameLengths(), (std::vector<std::int64_t>{1, 1, 1, 1}));
}

TEST_F(AnimationTest, SpeedLineIsBlankedAtTheEndOfFrame50OfTheFirstCount) {
    // "s" in frame 1, "]" in 29 and "s" again in 30: the second "s" rewrites
    // the line but the count of the first blanks it at the end of frame 50.
    begin("s" + std::string(27, '.') + "]s" + std::string(20, '.') + "\x1b");
    runStarfield();
    EXPECT_EQ(output, "Speed : 0 \r\nSpeed : 1 \r\n" + std::string(17, ' ') + "\r\n");
}

TEST_F(AnimationTest, AnSInFrame50WritesAndBlanksTheLine) {
    begin("s" + std::string(48, '.') + "s\x1b");
    runStarfield();
    EXPECT_EQ(output, "Speed : 0 \r\nSpeed : 0 \r\n" + std::string(17, ' ') + "\r\n");
}

TEST_F(AnimationTest, SpeedLineStaysWhenEscEndsTheLoop) {
    begin("s\x1b");
    runStarfield();
    EXPECT_EQ(output, "Speed : 0 \r\n");
}

TEST_F(AnimationTest, SpeedLineOnTheGraphicsScreen) {
    begin("s\x1b", true);
    runStarfield();
    // Row 23: y 176..183; the label and " 0 " take 10 cells: x 0..79.
    int lit = 0;
    for (int y = 176; y < 184; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto p = pixelAt(display(), x, y);
            if (p == 0) continue;
            ASSERT_EQ(p, 15) << x << "," << y;
            ASSERT_LT(x, 80);
            ++lit;
        }
    }
    EXPECT_GT(lit, 60);
    EXPECT_EQ(display().cursorRow, 24);
    EXPECT_EQ(display().cursorColumn, 1);
}

TEST_F(AnimationTest, ClosingFallLandsEveryStarAndEndsInWideTextMode) {
    begin("");
    for (StarLayer* layer : {&starField.nearLayer, &starField.middleLayer, &starField.farLayer}) {
        layer->y.fill(199);
    }
    starField.middleLayer.y[42] = 190;  // the highest star: 9 passes
    const StarField before = starField;
    runClosingFall();
    EXPECT_EQ(log.presentTimes.size(), 9u);
    for (auto length : frameLengths()) EXPECT_EQ(length, 2);  // busyWait(1) every pass
    for (const StarLayer* layer :
         {&starField.nearLayer, &starField.middleLayer, &starField.farLayer}) {
        for (int i = 1; i <= kStarsPerLayer; ++i) ASSERT_EQ(layer->y[i], 199);
    }
    EXPECT_EQ(starField.nearLayer.x, before.nearLayer.x);  // columns never change
    EXPECT_EQ(starField.farCounter, before.farCounter);
    EXPECT_EQ(log.modes, (std::vector<std::int16_t>{13, 12, 0}));
    EXPECT_EQ(display().mode, &kMode0Columns80);
    EXPECT_EQ(output, "the end.\r\n");
}

TEST_F(AnimationTest, ClosingFallRunsOnePassWhenAllHaveLanded) {
    begin("", true);
    for (StarLayer* layer : {&starField.nearLayer, &starField.middleLayer, &starField.farLayer}) {
        layer->y.fill(199);
    }
    runClosingFall();
    EXPECT_EQ(log.presentTimes.size(), 1u);
    EXPECT_EQ(cellAt(display(), 1, 1).character, 't');
    EXPECT_EQ(display().cursorRow, 2);
    EXPECT_EQ(log.textWrites, std::vector<std::string>{"the end."});
}

TEST_F(AnimationTest, LongestFallFromRowOne) {
    begin("");
    for (StarLayer* layer : {&starField.nearLayer, &starField.middleLayer, &starField.farLayer}) {
        layer->y.fill(150);
    }
    starField.farLayer.y[100] = 1;
    runClosingFall();
    EXPECT_EQ(log.presentTimes.size(), 198u);
}

// Every picture held, in the frames and in the closing fall, is the star
// field as it stands drawn over black: near stars white (15), middle ones
// light grey (7), far ones dark grey (8), a later plot over an earlier one.
TEST_F(AnimationTest, EveryHeldPictureShowsEachLayerInItsColour) {
    begin("xx]x[x\x1b");
    int pictures = 0;
    log.onPresent = [&pictures](const DisplayState& d) {
        ++pictures;
        std::vector<std::uint8_t> expected(320 * 200, 0);
        auto plot = [&expected](const StarLayer& layer, int i, std::uint8_t colour) {
            expected[static_cast<std::size_t>(layer.y[i]) * 320 + layer.x[i]] = colour;
        };
        for (int i = 1; i <= kStarsPerLayer; ++i) {
            plot(starField.nearLayer, i, 15);
            plot(starField.middleLayer, i, 7);
            plot(starField.farLayer, i, 8);
        }
        for (std::size_t p = 0; p < expected.size(); ++p) {
            ASSERT_EQ(d.pixels[p], expected[p])
                << "picture " << pictures << ", pixel " << p % 320 << ", " << p / 320;
        }
    };
    runStarfield();
    const int frames = pictures;
    runClosingFall();
    EXPECT_EQ(frames, 7);
    EXPECT_GT(pictures - frames, 100);  // the fall's passes
}

TEST_F(AnimationTest, StarsPassingOverTheSpeedLineLeaveHoles) {
    begin("s\x1b", true);
    runStarfield();
    int gx = -1, gy = -1;  // the first lit pixel of the "S" glyph
    for (int y = 176; y < 184 && gx < 0; ++y) {
        for (int x = 0; x < 8 && gx < 0; ++x) {
            if (pixelAt(display(), x, y) == 15) {
                gx = x;
                gy = y;
            }
        }
    }
    ASSERT_GE(gx, 0);
    starField.nearLayer.x[1] = static_cast<std::int16_t>(gx);
    starField.nearLayer.y[1] = static_cast<std::int16_t>(gy);
    drawStarField(15, 7, 8);
    drawStarField(0, 0, 0);
    EXPECT_EQ(pixelAt(display(), gx, gy), 0);
}

}  // namespace

}  // namespace starfield
