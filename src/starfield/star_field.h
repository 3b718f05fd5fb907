#pragma once
// The star field is the program's only model data: three depth layers of
// 100 stars each. There is one star field, program-wide, for the whole run.
#include <array>
#include <cstdint>

namespace starfield {

constexpr int kStarsPerLayer = 100;

// The stars of a layer are numbered 1 to 100, so index 0 of each sequence
// is never used.
struct StarLayer {
    std::array<std::int16_t, kStarsPerLayer + 1> x{};
    std::array<std::int16_t, kStarsPerLayer + 1> y{};
};

struct StarField {
    StarLayer nearLayer;            // It moves every step and is drawn in 15.
    StarLayer middleLayer;          // It moves every second step, in 7.
    StarLayer farLayer;             // It moves every third step, in 8.
    std::int16_t middleToggle = 0;  // It is 0 or 1, and flips every step.
    std::int16_t farCounter = 0;    // It is 0 to 2 between steps.
};

extern StarField starField;

// Each takes the next randomUnit value and makes a column from 1 to 319 or a
// row from 1 to 199 of it.
std::int16_t randomColumn();
std::int16_t randomRow();

// placeStars gives all 300 stars their first places, then switches the
// screen to mode 13.
void placeStars();

// drawStarField plots all 300 stars, one pixel each, in the three colours
// given. It visits the star numbers in ascending order, and within one
// number the layers near, middle, far, so that where two stars share a
// pixel the later plot is the one seen.
void drawStarField(std::int16_t nearColour, std::int16_t middleColour, std::int16_t farColour);

// advanceStars makes one parallax step: the near layer moves one column left
// every step, the middle layer every second step and the far layer every
// third. A star that leaves at the left edge comes back at column 319, in a
// new random row.
void advanceStars();

}  // namespace starfield
