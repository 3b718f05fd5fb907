/*
 * Lowers all stars together, one row a pass, until none is above the bottom row. Each pass draws,
 * waits and erases, so the stars of the last pass are erased too before the mode changes.
 */
#include "program/animation.h"
#include "services/screen.h"
#include "starfield/star_field.h"

namespace starfield {

namespace {

constexpr std::int16_t kBottomRow = 199;

void dropStar(StarLayer& layer, int i) {
    layer.y[i] = static_cast<std::int16_t>(layer.y[i] + 1);
    // A star that has landed waits for the others: 199 becomes 200 and is set back to 199.
    if (layer.y[i] > kBottomRow) layer.y[i] = kBottomRow;
}

bool anyStarAboveBottom() {
    const StarField& f = starField;
    for (int i = 1; i <= kStarsPerLayer; ++i) {
        if (f.nearLayer.y[i] < kBottomRow || f.middleLayer.y[i] < kBottomRow ||
            f.farLayer.y[i] < kBottomRow) {
            return true;
        }
    }
    return false;
}

}  // namespace

void runClosingFall() {
    StarField& f = starField;
    // The test follows the pass, so one pass runs even when every star already lies at the bottom.
    do {
        for (int i = 1; i <= kStarsPerLayer; ++i) {
            dropStar(f.nearLayer, i);
            dropStar(f.middleLayer, i);
            dropStar(f.farLayer, i);
            plotPixel(f.nearLayer.x[i], f.nearLayer.y[i], 15);
            plotPixel(f.middleLayer.x[i], f.middleLayer.y[i], 7);
            plotPixel(f.farLayer.x[i], f.farLayer.y[i], 8);
        }
        busyWait(1);
        drawStarField(0, 0, 0);
    } while (anyStarAboveBottom());
    setScreenMode(12);
    setScreenMode(0);
    printLine("the end.");
}

}  // namespace starfield
