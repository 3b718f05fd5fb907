/*
 * Plots the one shared star field through plotPixel, which ends the run outside graphics modes, so
 * a mode such as placeStars sets must be in force.
 */
#include "services/screen.h"
#include "starfield/star_field.h"

namespace starfield {

void drawStarField(std::int16_t nearColour, std::int16_t middleColour, std::int16_t farColour) {
    const StarField& f = starField;
    for (int i = 1; i <= kStarsPerLayer; ++i) {
        plotPixel(f.nearLayer.x[i], f.nearLayer.y[i], nearColour);
        plotPixel(f.middleLayer.x[i], f.middleLayer.y[i], middleColour);
        plotPixel(f.farLayer.x[i], f.farLayer.y[i], farColour);
    }
}

}  // namespace starfield
