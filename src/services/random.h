#pragma once

namespace starfield {
// The seedable pseudo-random generator: a 24-bit linear congruential state.

// seedRandom replaces bits 8 to 23 of the state by the two high 16-bit groups
// of the seed's double-precision pattern, XORed together. It draws no number.
void seedRandom(double seed);

// randomUnit steps the state and returns it divided by 2^24, so that
// 0 <= u < 1.
float randomUnit();

}  // namespace starfield
