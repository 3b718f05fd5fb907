/*
 * Seeds the random generator first, then runs the stages in order; a command tail of exactly -X
 * skips the title.
 */
#include "flow/program.h"

#include "animation/animation.h"
#include "console/clock.h"
#include "console/command_tail.h"
#include "console/random.h"
#include "console/run_end.h"
#include "starfield/star_field.h"

void runProgram() {
    seedRandom(timeOfDay());
    if (commandTail() != "-X") showTitleScreen();
    placeStars();
    runStarfield();
    runClosingFall();
    endProgram();
}
