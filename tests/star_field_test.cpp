// Placement, the drawing pass and the parallax motion step.
#include "starfield/star_field.h"

#include <gtest/gtest.h>

#include <set>

#include "console_fixture.h"
#include "services/random.h"

namespace starfield {

namespace {

class StarFieldTest : public ConsoleTest {
protected:
    void SetUp() override { start(); }
    // For tests that draw without calling placeStars, which switches to mode 13 itself.
    void enterMode13() { switchMode(display(), kMode13); }
    std::uint8_t pixel(int x, int y) { return pixelAt(display(), x, y); }
};

// The state that gives u = k / 2^24 as the next randomUnit value.
std::uint32_t stateBefore(std::uint32_t k) {
    // Inverse of the step: state' = state * a + c (mod 2^24); a is odd.
    const std::uint32_t a = 0xFD43FD, c = 0xC39EC3;
    std::uint32_t inverse = 1;
    // Newton's iteration for an inverse modulo a power of two. With a odd, 1 is right in the
    // lowest bit, and each round doubles the number of right bits: 1, 2, 4, 8, 16, 32. Five rounds
    // would do, and further ones leave the value as it is.
    for (int i = 0; i < 24; ++i) inverse = (inverse * (2 - a * inverse)) & 0xFFFFFF;
    // For k below c the subtraction wraps modulo 2^32; since 2^24 divides that, the masked result
    // is still right.
    return ((k - c) * inverse) & 0xFFFFFF;
}

// A column is 319 * u + 1 and a row 199 * u + 1, both cut to whole numbers. At u = 0 each is 1; at
// the largest u the column is just under 320 and gives 319, the row just under 200 and gives 199.
// The state is set before each call because each call draws a value.
TEST_F(StarFieldTest, CoordinateRulesAtTheEndsOfTheRange) {
    console().randomState = stateBefore(0);
    EXPECT_EQ(randomColumn(), 1);
    console().randomState = stateBefore(0);
    EXPECT_EQ(randomRow(), 1);
    console().randomState = stateBefore(0xFFFFFF);
    EXPECT_EQ(randomColumn(), 319);
    console().randomState = stateBefore(0xFFFFFF);
    EXPECT_EQ(randomRow(), 199);
}

// 100 stars in three layers with two coordinates each take 600 values. They go star by star, not
// layer by layer: near x and y, middle x and y, far x and y, then the next star.
TEST_F(StarFieldTest, PlacementTakes600ValuesInStarOrderThenSwitchesOnce) {
    console().randomState = 327680;
    seedRandom(43200);
    // The values placement should take, in order.
    std::vector<std::int16_t> expected;
    for (int k = 0; k < 600; ++k) {
        const float u = randomUnit();
        expected.push_back(static_cast<std::int16_t>((k % 2 == 0 ? 319.0 : 199.0) * u + 1));
    }
    const float next = randomUnit();
    // Back to the same start, so that placeStars draws the values just recorded. Both lines are
    // needed, since seeding alone keeps the old low byte.
    console().randomState = 327680;
    seedRandom(43200);
    placeStars();
    for (int i = 1; i <= kStarsPerLayer; ++i) {
        // Index of the star's first value: star 1 takes values 0 to 5, star 2 takes 6 to 11.
        const int k = (i - 1) * 6;
        ASSERT_EQ(starField.nearLayer.x[i], expected[k]);
        ASSERT_EQ(starField.nearLayer.y[i], expected[k + 1]);
        ASSERT_EQ(starField.middleLayer.x[i], expected[k + 2]);
        ASSERT_EQ(starField.middleLayer.y[i], expected[k + 3]);
        ASSERT_EQ(starField.farLayer.x[i], expected[k + 4]);
        ASSERT_EQ(starField.farLayer.y[i], expected[k + 5]);
    }
    EXPECT_EQ(randomUnit(), next);  // the 601st value was left alone
    EXPECT_EQ(starField.middleToggle, 0);
    EXPECT_EQ(starField.farCounter, 0);
    EXPECT_EQ(log.modes, std::vector<std::int16_t>{13});
}

// Seeded with 43200, the first two states are 9236419 and 8625018, so u is about 0.5505 and
// 0.5141. Then 319 * 0.5505 + 1 = 176.6 gives column 176, and 199 * 0.5141 + 1 = 103.3 gives row
// 103.
TEST_F(StarFieldTest, FirstStarsAtNoon) {
    console().randomState = 327680;
    seedRandom(43200.0f);
    placeStars();
    EXPECT_EQ(starField.nearLayer.x[1], 176);
    EXPECT_EQ(starField.nearLayer.y[1], 103);
    EXPECT_EQ(starField.middleLayer.x[1], 29);
    EXPECT_EQ(starField.middleLayer.y[1], 79);
    EXPECT_EQ(starField.farLayer.x[1], 19);
    EXPECT_EQ(starField.farLayer.y[1], 54);
}

// Placement adds 1 to a product that is never negative, so column 0 is reached only by moving
// left.
TEST_F(StarFieldTest, PlacedStarsStayOffRowAndColumnZero) {
    for (float seed : {0.0f, 1.5f, 43200.0f, 86399.99f}) {
        console().randomState = 327680;
        seedRandom(seed);
        placeStars();
        for (const StarLayer* layer :
             {&starField.nearLayer, &starField.middleLayer, &starField.farLayer}) {
            for (int i = 1; i <= kStarsPerLayer; ++i) {
                ASSERT_GE(layer->x[i], 1);
                ASSERT_LE(layer->x[i], 319);
                ASSERT_GE(layer->y[i], 1);
                ASSERT_LE(layer->y[i], 199);
            }
        }
    }
}

TEST_F(StarFieldTest, LaterPlotsCoverEarlierOnesWithoutDepthTest) {
    enterMode13();
    struct Case {
        const char* what;
        StarLayer StarField::*first;
        int firstNumber;
        StarLayer StarField::*second;
        int secondNumber;
        std::uint8_t seen;
    };
    // The order is by ascending star number, and within a number near, middle, far. So far 5
    // covers near 5 (8 is seen), but near 5 covers far 3 (15 is seen), although the far layer
    // comes last within each number.
    const Case cases[] = {
        {"near 5 + far 5", &StarField::nearLayer, 5, &StarField::farLayer, 5, 8},
        {"near 5 + far 3", &StarField::nearLayer, 5, &StarField::farLayer, 3, 15},
        {"middle 40 + near 41", &StarField::middleLayer, 40, &StarField::nearLayer, 41, 15},
        {"near 70 + middle 70", &StarField::nearLayer, 70, &StarField::middleLayer, 70, 7},
    };
    for (const Case& c : cases) {
        // Everyone else far away at (300, 150); the pair on (10, 10).
        for (StarLayer* layer :
             {&starField.nearLayer, &starField.middleLayer, &starField.farLayer}) {
            // Refilled for each case, which also takes the previous case's pair off (10, 10).
            layer->x.fill(300);
            layer->y.fill(150);
        }
        (starField.*c.first).x[c.firstNumber] = 10;
        (starField.*c.first).y[c.firstNumber] = 10;
        (starField.*c.second).x[c.secondNumber] = 10;
        (starField.*c.second).y[c.secondNumber] = 10;
        drawStarField(15, 7, 8);
        EXPECT_EQ(pixel(10, 10), c.seen) << c.what;
    }
}

TEST_F(StarFieldTest, ErasingPassBlanksEveryStarAndMakes300Plots) {
    enterMode13();
    placeStars();
    // Forced here, because placement gives columns from 1 up; this also makes it the one star in
    // column 0, so that no later plot can cover it.
    starField.nearLayer.x[3] = 0;                        // column 0 is plotted like any other
    starField.farLayer.x[9] = starField.nearLayer.x[9];  // stacked stars
    starField.farLayer.y[9] = starField.nearLayer.y[9];
    std::int16_t nearColour = 15, middleColour = 7, farColour = 8;
    // The count runs on from earlier drawing, so the checks use differences. Stacked stars count
    // separately: 3 layers of 100 make 300 plots whatever their positions.
    const auto before = display().plotCount;
    drawStarField(nearColour, middleColour, farColour);
    EXPECT_EQ(display().plotCount - before, 300u);
    EXPECT_EQ(pixel(0, starField.nearLayer.y[3]), 15);
    EXPECT_EQ(nearColour, 15);
    EXPECT_EQ(middleColour, 7);
    EXPECT_EQ(farColour, 8);
    // Erasing is the same pass in colour 0. It clears the screen only because the stars have not
    // moved since they were drawn.
    drawStarField(0, 0, 0);
    EXPECT_EQ(display().plotCount - before, 600u);
    for (auto p : display().pixels) ASSERT_EQ(p, 0);
}

// What one advanceStars call should leave: the toggle and counter are their values after the step,
// and the flags tell which slower layers moved in it.
struct StepExpectation {
    int step;
    std::int16_t toggle;
    std::int16_t counterAfter;
    bool middleMoves;
    bool farMoves;
};

// Near moves at each step, middle when the toggle returns to 0 (every second step) and far when
// the counter returns to 0 (every third). Both start from 0, so the pattern repeats after six
// steps and step 7 matches step 1.
TEST_F(StarFieldTest, CadenceOfTheThreeLayers) {
    const StepExpectation steps[] = {
        {1, 1, 1, false, false}, {2, 0, 2, true, false},  {3, 1, 0, false, true},
        {4, 0, 1, true, false},  {5, 1, 2, false, false}, {6, 0, 0, true, true},
        {7, 1, 1, false, false},
    };
    // Column 200 is far enough from the left edge that seven steps cannot wrap a star.
    for (StarLayer* layer : {&starField.nearLayer, &starField.middleLayer, &starField.farLayer}) {
        layer->x.fill(200);
        layer->y.fill(50);
    }
    for (const StepExpectation& s : steps) {
        const auto middleBefore = starField.middleLayer.x[1];
        const auto farBefore = starField.farLayer.x[1];
        const auto nearBefore = starField.nearLayer.x[1];
        advanceStars();
        EXPECT_EQ(starField.middleToggle, s.toggle) << "step " << s.step;
        EXPECT_EQ(starField.farCounter, s.counterAfter) << "step " << s.step;
        EXPECT_EQ(starField.nearLayer.x[1], nearBefore - 1) << "step " << s.step;
        // Star 100 is compared with star 1's old column, which was the same after the fill;
        // checking the highest number shows that the step reaches the end of the layer.
        EXPECT_EQ(starField.middleLayer.x[100], middleBefore - (s.middleMoves ? 1 : 0));
        EXPECT_EQ(starField.farLayer.x[100], farBefore - (s.farMoves ? 1 : 0));
    }
}

// A star in column 0 goes to column 319 with a newly drawn row when its layer moves; one in column
// 1 only steps to 0 and keeps its row.
TEST_F(StarFieldTest, WrapAtTheLeftEdgeDrawsOneRowEach) {
    for (StarLayer* layer : {&starField.nearLayer, &starField.middleLayer, &starField.farLayer}) {
        layer->x.fill(100);
        layer->y.fill(50);
    }
    starField.nearLayer.x[7] = 0;
    starField.nearLayer.x[8] = 1;
    starField.middleLayer.x[2] = 0;
    starField.farLayer.x[4] = 0;  // its layer does not move in step 2
    advanceStars();               // step 1: only near moves
    EXPECT_EQ(starField.nearLayer.x[8], 0);
    EXPECT_EQ(starField.nearLayer.y[8], 50);
    EXPECT_EQ(starField.middleLayer.x[2], 0);
    // Near star 7 wrapped in step 1, so it is set back to the edge to wrap again. Star 8 now
    // stands in column 0 and is moved away, or it would draw a third row.
    starField.nearLayer.x[7] = 0;
    starField.nearLayer.y[7] = 50;
    starField.nearLayer.x[8] = 5;
    // Step 2: near and middle move. Middle star 2 draws the first value,
    // near star 7 the second: ascending number first, then layer.
    const std::uint32_t state = console().randomState;
    advanceStars();
    // Rewinds the generator so that randomRow repeats the draws the step made, in their order.
    console().randomState = state;
    const std::int16_t firstRow = randomRow();
    const std::int16_t secondRow = randomRow();
    const std::uint32_t stateAfterTwo = console().randomState;
    EXPECT_EQ(starField.middleLayer.x[2], 319);
    EXPECT_EQ(starField.middleLayer.y[2], firstRow);
    EXPECT_EQ(starField.nearLayer.x[7], 319);
    EXPECT_EQ(starField.nearLayer.y[7], secondRow);
    // The far counter only reaches 2 in this step, so a far star waits in column 0 without
    // wrapping or drawing.
    EXPECT_EQ(starField.farLayer.x[4], 0);
    EXPECT_EQ(starField.farLayer.y[4], 50);
    // A step with no wrap draws nothing (step 3 moves the far layer too).
    starField.farLayer.x[4] = 50;
    console().randomState = stateAfterTwo;
    advanceStars();
    EXPECT_EQ(console().randomState, stateAfterTwo);
}

TEST_F(StarFieldTest, InvariantsHoldOverALongRun) {
    placeStars();
    std::set<int> rowsAtReentry;
    for (int step = 0; step < 5000; ++step) {
        advanceStars();
        for (const StarLayer* layer :
             {&starField.nearLayer, &starField.middleLayer, &starField.farLayer}) {
            for (int i = 1; i <= kStarsPerLayer; ++i) {
                ASSERT_GE(layer->x[i], 0);
                ASSERT_LE(layer->x[i], 319);
                ASSERT_GE(layer->y[i], 1);
                ASSERT_LE(layer->y[i], 199);
                // A star of a slower layer stays in column 319 for more than one step; the set
                // still counts its row once.
                if (layer->x[i] == 319) rowsAtReentry.insert(layer->y[i]);
            }
        }
        ASSERT_TRUE(starField.middleToggle == 0 || starField.middleToggle == 1);
        ASSERT_GE(starField.farCounter, 0);
        ASSERT_LE(starField.farCounter, 2);
    }
    // A near star comes round every 320 steps, so that layer alone re-enters about 1,500 times in
    // 5000 steps, ample to meet most of the 199 possible rows.
    EXPECT_GT(rowsAtReentry.size(), 150u);  // re-entry rows spread over the screen
}

}  // namespace

}  // namespace starfield
