#pragma once

namespace starfield {
// The program's phases, run once each in a fixed order.

// Title lines, key wait; "n" or "N" ends the program here.
void showTitleScreen();

// Seed, title (unless the tail is "-X"), placement, animation, fall, end.
[[noreturn]] void runProgram();

}  // namespace starfield
