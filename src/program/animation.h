#pragma once
// The animation phases: the frame loop with its keyboard controls, and the
// closing fall.
#include <cstdint>

namespace starfield {

// Empty iterations in one delay unit on the machines the program was made
// for. Here a unit is a span of the display clock instead (one refresh by
// default), since 32000 iterations take microseconds on a present-day
// processor; what stays is that 0 means no delay and every unit adds the same.
constexpr std::int32_t kSpinsPerUnit = 32000;

// Frames after which the speed line is blanked again.
constexpr std::int16_t kSpeedLineFrames = 50;

// Holds the picture for `units` delay units (none for 0 or less).
void busyWait(std::int16_t units);

// The frame loop, until Esc: poll, draw, wait, erase, move, then act on the key.
void runStarfield();

// The stars fall to the bottom row; then mode 12, mode 0 and "the end.".
void runClosingFall();

}  // namespace starfield
