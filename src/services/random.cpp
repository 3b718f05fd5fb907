/*
 * Keeps a 24-bit generator state in the console, which seeding and drawing share.
 */
#include "services/random.h"

#include <cstdint>

#include "compat/cxx20.h"
#include "host/console.h"

namespace starfield {

void seedRandom(double seed) {
    const auto pattern = bitCast<std::uint64_t>(seed);
    const auto a = static_cast<std::uint32_t>((pattern >> 32) & 0xFFFF);
    const auto b = static_cast<std::uint32_t>((pattern >> 48) & 0xFFFF);
    std::uint32_t& state = console().randomState;
    // The low byte survives, so one seed can start different sequences.
    state = (state & 0xFF) | ((a ^ b) << 8);
}

float randomUnit() {
    std::uint32_t& state = console().randomState;
    // Wrapping at 32 bits leaves the low 24 exact.
    state = (state * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return static_cast<float>(state) / 16777216.0f;
}

}  // namespace starfield
