/*
 * Passes the delay units straight to the screen service's holdPicture.
 */
#include "program/animation.h"
#include "services/screen.h"

namespace starfield {

void busyWait(std::int16_t units) { holdPicture(units); }

}  // namespace starfield
