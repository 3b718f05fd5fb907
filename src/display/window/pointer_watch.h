#pragma once
// A screensaver ends on a deliberate movement of the pointer or a click, not
// on the jitter of a mouse on the desk, nor on what comes in the first half
// second (a window that opens under the pointer is told where it is, and the
// hand that started the saver may still be on the mouse). Positions are the
// pointer's on the screen, as the display server gives them: a window
// manager's frame moves the window, not the pointer.
#include <cstdint>
#include <optional>

namespace starfield {

class PointerWatch {
public:
    static constexpr std::int64_t kSettleNs = 500'000'000;
    // Farther than this from where the pointer was, in screen pixels, is deliberate.
    static constexpr int kJitterPixels = 8;

    struct Point {
        int x, y;
    };

    // The run started at startNs with the pointer at `restingAt` (unknown
    // when the server could not say: then its first report after the half
    // second is where it rests).
    explicit PointerWatch(std::int64_t startNs, std::optional<Point> restingAt = std::nullopt)
        : startNs_(startNs), origin_(restingAt) {}

    // The pointer is at x, y at monotonic time nowNs: true when that is a
    // deliberate movement.
    bool moved(int x, int y, std::int64_t nowNs);
    // The first half second is over: a click, the wheel or a key counts.
    bool settled(std::int64_t nowNs) const { return nowNs - startNs_ >= kSettleNs; }

private:
    std::int64_t startNs_;
    std::optional<Point> origin_;  // where the pointer rests
};

}  // namespace starfield
