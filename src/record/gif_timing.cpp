#include "record/gif_timing.h"

#include <algorithm>

namespace starfield {

std::int64_t centisecondsFromNs(std::int64_t ns) {
    constexpr std::int64_t kNsPerCs = 10'000'000;
    return (ns + kNsPerCs / 2) / kNsPerCs;
}

std::optional<std::int64_t> GifTiming::arrive(std::int64_t startCs) {
    if (!started_) {
        started_ = true;
        cursorCs_ = startCs;
        return std::nullopt;
    }
    // The new picture is already on view at the cursor: the one before it
    // never shows.
    if (startCs <= cursorCs_) return std::nullopt;
    const std::int64_t delay = std::max(kShortestGifDelayCs, startCs - cursorCs_);
    cursorCs_ += delay;
    shownAny_ = true;
    return delay;
}

std::optional<std::int64_t> GifTiming::end(std::int64_t endCs) {
    if (!started_) return std::nullopt;
    started_ = false;
    // The end is the start of a picture that never comes: a last picture
    // whose time lies wholly behind the cursor is skipped like any other,
    // unless it is the only one.
    if (endCs <= cursorCs_ && shownAny_) return std::nullopt;
    return std::max(kShortestGifDelayCs, endCs - cursorCs_);
}

std::vector<std::int64_t> gifDelays(const std::vector<std::int64_t>& startsCs, std::int64_t endCs) {
    std::vector<std::int64_t> delays(startsCs.size(), 0);
    GifTiming timing;
    for (std::size_t i = 0; i < startsCs.size(); ++i) {
        if (const auto delay = timing.arrive(startsCs[i]); delay && i > 0) delays[i - 1] = *delay;
    }
    if (const auto delay = timing.end(endCs)) delays.back() = *delay;
    return delays;
}

}  // namespace starfield
