#include "display/window/pointer_watch.h"

namespace starfield {

bool PointerWatch::moved(int x, int y, std::int64_t nowNs) {
    // Until the half second has passed, and at the first report after it
    // when none came before, this is only where the pointer rests.
    if (!settled(nowNs) || !origin_) {
        origin_ = Point{x, y};
        return false;
    }
    const long dx = x - origin_->x, dy = y - origin_->y;
    return dx * dx + dy * dy > static_cast<long>(kJitterPixels) * kJitterPixels;
}

}  // namespace starfield
