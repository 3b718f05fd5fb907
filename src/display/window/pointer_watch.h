#pragma once
// A screensaver ends on a deliberate movement of the pointer or a click, not
// on the jitter of a mouse on the desk, nor on what comes in the first half
// second (a window that opens under the pointer is told where it is, and the
// hand that started the saver may still be on the mouse).
#include <cstdint>
#include <optional>

namespace starfield {

class PointerWatch {
public:
    static constexpr std::int64_t kSettleNs = 500'000'000;
    // Farther than this from where the pointer was, in window pixels, is deliberate.
    static constexpr int kJitterPixels = 8;

    explicit PointerWatch(std::int64_t startNs) : startNs_(startNs) {}

    // The pointer is at x, y at monotonic time nowNs: true when that is a
    // deliberate movement.
    bool moved(int x, int y, std::int64_t nowNs);
    // A button was pressed at nowNs: true when the press counts.
    bool clicked(std::int64_t nowNs) const { return settled(nowNs); }

private:
    bool settled(std::int64_t nowNs) const { return nowNs - startNs_ >= kSettleNs; }

    struct Point {
        int x, y;
    };
    std::int64_t startNs_;
    std::optional<Point> origin_;  // where the pointer rests
};

}  // namespace starfield
