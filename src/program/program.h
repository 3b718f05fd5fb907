#pragma once

namespace starfield {
// The program's phases, which run once each in a fixed order.

// showTitleScreen writes the title lines and waits for a key; "n" or "N"
// ends the program there.
void showTitleScreen();

// runProgram seeds the random generator, shows the title screen (unless
// the command tail is "-X"), places the stars, runs the animation and the
// closing fall, and ends the program.
[[noreturn]] void runProgram();

}  // namespace starfield
