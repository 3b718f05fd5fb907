#include <cmath>

#include "services/random.h"
#include "services/screen.h"
#include "starfield/star_field.h"

namespace starfield {

StarField starField;

namespace {

// floor(u * multiplier) + 1. The product of a float and a small integer is
// exact in double precision, so it never rounds up to the multiplier.
std::int16_t randomCoordinate(double multiplier) {
    const double u = randomUnit();
    return static_cast<std::int16_t>(std::floor(u * multiplier) + 1);
}

}  // namespace

std::int16_t randomColumn() { return randomCoordinate(319); }

std::int16_t randomRow() { return randomCoordinate(199); }

void placeStars() {
    for (int i = 1; i <= kStarsPerLayer; ++i) {
        starField.nearLayer.x[i] = randomColumn();
        starField.nearLayer.y[i] = randomRow();
        starField.middleLayer.x[i] = randomColumn();
        starField.middleLayer.y[i] = randomRow();
        starField.farLayer.x[i] = randomColumn();
        starField.farLayer.y[i] = randomRow();
    }
    setScreenMode(13);
}

}  // namespace starfield
