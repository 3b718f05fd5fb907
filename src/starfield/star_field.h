#pragma once
// The star field: three depth layers of 100 stars, the only model data of
// the program. There is one, program-wide, for the whole run.
#include <array>
#include <cstdint>

namespace starfield {

constexpr int kStarsPerLayer = 100;

// Stars are numbered 1..100; index 0 of each sequence is unused.
struct StarLayer {
    std::array<std::int16_t, kStarsPerLayer + 1> x{};
    std::array<std::int16_t, kStarsPerLayer + 1> y{};
};

struct StarField {
    StarLayer nearLayer;            // moves every step, drawn in 15
    StarLayer middleLayer;          // every second step, drawn in 7
    StarLayer farLayer;             // every third step, drawn in 8
    std::int16_t middleToggle = 0;  // 0 or 1
    std::int16_t farCounter = 0;    // 0..2 between steps
};

extern StarField starField;

// 1..319 and 1..199 from the next randomUnit value.
std::int16_t randomColumn();
std::int16_t randomRow();

// Gives all 300 stars their first place, then switches to mode 13.
void placeStars();

// Plots all 300 stars, star by star and within a number near, middle, far.
void drawStarField(std::int16_t nearColour, std::int16_t middleColour, std::int16_t farColour);

// One parallax step: near every step, middle every second, far every third;
// a star that leaves at the left comes back at column 319 in a new row.
void advanceStars();

}  // namespace starfield
