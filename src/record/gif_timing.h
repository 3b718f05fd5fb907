#pragma once
// When each held picture shows in an animated GIF. A GIF counts time in
// hundredths of a second, and browsers slow down frames shorter than 2/100 s,
// so the GIF keeps a cursor of its own: at each step it shows the picture
// that was on view at the cursor, for at least 2 hundredths, and skips the
// pictures that came and went in between. Start times are rounded from the
// absolute display time, so the rounding is carried forward, never summed.
#include <cstdint>
#include <optional>
#include <vector>

namespace starfield {

constexpr std::int64_t kShortestGifDelayCs = 2;

// Nanoseconds of the display clock (never negative) to the nearest
// hundredth, halves up.
std::int64_t centisecondsFromNs(std::int64_t ns);

// The walk, one picture at a time; it remembers only the cursor.
class GifTiming {
public:
    // A picture comes on view at startCs. Returns the delay of the picture
    // that was on view before it, or nothing when that one is skipped (and
    // for the first picture, which has no predecessor).
    std::optional<std::int64_t> arrive(std::int64_t startCs);
    // The last picture left view at endCs: its delay, or nothing when it is
    // skipped or no picture came at all.
    std::optional<std::int64_t> end(std::int64_t endCs);

private:
    bool started_ = false;
    bool shownAny_ = false;
    std::int64_t cursorCs_ = 0;
};

// The whole walk at once: each picture's delay, 0 for a skipped one.
std::vector<std::int64_t> gifDelays(const std::vector<std::int64_t>& startsCs, std::int64_t endCs);

}  // namespace starfield
