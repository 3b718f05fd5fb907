#pragma once
// The animation phases: the frame loop with its keyboard controls, and the
// closing fall.
#include <cstdint>

namespace starfield {

// Frames after which the speed line is blanked again.
constexpr std::int16_t kSpeedLineFrames = 50;

// Holds the picture for `units` delay units (none for 0 or less). A unit was
// 32000 empty iterations on the machines the program was made for; here it
// is a span of the display clock (one refresh by default), since those
// iterations take microseconds now. What stays is that 0 means no delay and
// every unit adds the same.
void busyWait(std::int16_t units);

// The frame loop, until Esc: poll, draw, wait, erase, move, then act on the key.
void runStarfield();

// The stars fall to the bottom row; then mode 12, mode 0 and "the end.".
void runClosingFall();

}  // namespace starfield
