#pragma once
// The two animation phases: the frame loop with its keyboard controls, and
// the closing fall.
#include <cstdint>

namespace starfield {

// The speed line is blanked again after this many frames.
constexpr std::int16_t kSpeedLineFrames = 50;

// Holds the picture for `units` delay units (none for 0 or less). A unit was
// 32000 empty iterations on the machines the program was made for; here it
// is a span of the display clock (one refresh by default), since those
// iterations take microseconds now. What stays is that 0 means no delay and
// every unit adds the same.
void busyWait(std::int16_t units);

// runStarfield runs frames until Esc. Each frame polls a key, draws the
// stars, waits, erases them and moves them, and only then acts on the key.
void runStarfield();

// runClosingFall lets every star fall to the bottom row. Then it switches to
// mode 12 and mode 0 and writes "the end.".
void runClosingFall();

}  // namespace starfield
