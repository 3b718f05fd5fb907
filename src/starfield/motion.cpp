#include "starfield/star_field.h"

namespace starfield {

namespace {

// The star moves one column left. When it leaves the screen at the left
// edge, it comes back at column 319 in a new random row.
void moveStar(StarLayer& layer, int i) {
    layer.x[i] = static_cast<std::int16_t>(layer.x[i] - 1);
    if (layer.x[i] < 0) {
        layer.x[i] = 319;
        layer.y[i] = randomRow();
    }
}

}  // namespace

void advanceStars() {
    StarField& f = starField;
    f.middleToggle = f.middleToggle == 0 ? 1 : 0;
    ++f.farCounter;
    const bool middleMoves = f.middleToggle == 0;
    const bool farMoves = f.farCounter == 3;
    for (int i = 1; i <= kStarsPerLayer; ++i) {
        moveStar(f.nearLayer, i);
        if (middleMoves) moveStar(f.middleLayer, i);
        if (farMoves) moveStar(f.farLayer, i);
    }
    if (f.farCounter == 3) f.farCounter = 0;
}

}  // namespace starfield
