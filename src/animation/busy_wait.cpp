/*
 * Passes the unit count to holdPicture unchanged, adding no timing.
 */
#include "animation/animation.h"
#include "console/screen.h"

void busyWait(std::int16_t units) { holdPicture(units); }
