#pragma once

namespace starfield {
// The seedable pseudo-random generator: a 24-bit linear congruential state.

// Replaces bits 8..23 of the state by the two high 16-bit groups of the
// seed's double-precision pattern, XORed. Draws nothing.
void seedRandom(double seed);

// Steps the state and returns it over 2^24: 0 <= u < 1.
float randomUnit();

}  // namespace starfield
