/*
 * Runs the program's phases in sequence; showTitleScreen may end the program itself, and then none
 * of the later phases runs.
 */
#include "program/program.h"

#include "program/animation.h"
#include "services/clock.h"
#include "services/command_tail.h"
#include "services/random.h"
#include "services/run_end.h"
#include "starfield/star_field.h"

namespace starfield {

void runProgram() {
    seedRandom(timeOfDay());
    if (commandTail() != "-X") showTitleScreen();
    placeStars();
    runStarfield();
    runClosingFall();
    endProgram();
}

}  // namespace starfield
