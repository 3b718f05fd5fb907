// When held pictures show in the GIF: the 2/100 s minimum, skipping, and
// rounding carried forward from the absolute time.
#include "record/gif_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace starfield {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// Pictures as the display clock holds them: the first at the first refresh,
// each for `refreshes` refresh periods; the last leaves at the next refresh.
struct Pace {
    double refreshHz;
    int refreshes;  // speed setting + 1
    int pictures;
};

std::vector<std::int64_t> delaysFor(const Pace& pace) {
    const std::int64_t period = std::llround(kNsPerSecond / pace.refreshHz);
    std::vector<std::int64_t> starts;
    for (int i = 0; i < pace.pictures; ++i) {
        starts.push_back(centisecondsFromNs(period * (1 + std::int64_t{i} * pace.refreshes)));
    }
    const std::int64_t end =
        centisecondsFromNs(period * (1 + std::int64_t{pace.pictures} * pace.refreshes));
    return gifDelays(starts, end);
}

std::int64_t total(const std::vector<std::int64_t>& delays) {
    return std::accumulate(delays.begin(), delays.end(), std::int64_t{0});
}

std::int64_t shown(const std::vector<std::int64_t>& delays) {
    return std::count_if(delays.begin(), delays.end(), [](auto d) { return d > 0; });
}

}  // namespace

TEST(GifTiming, NanosecondsRoundToTheNearestHundredth) {
    EXPECT_EQ(centisecondsFromNs(0), 0);
    EXPECT_EQ(centisecondsFromNs(4'999'999), 0);
    EXPECT_EQ(centisecondsFromNs(5'000'000), 1);
    EXPECT_EQ(centisecondsFromNs(14'285'714), 1);
    EXPECT_EQ(centisecondsFromNs(2'014'285'674), 201);
}

TEST(GifTiming, PacesOfTheDisplayClock) {
    struct Case {
        const char* what;
        Pace pace;
        std::int64_t totalCs;
        std::int64_t framesShown;
    };
    const Case cases[] = {
        // Faster than 50 a second: every picture that is skipped is one
        // that the 1/50 s grid never saw.
        {"70 Hz, speed 0", {70, 1, 140}, 200, 100},
        {"70 Hz, speed 1", {70, 2, 140}, 400, 140},
        {"70 Hz, speed 10", {70, 11, 70}, 1100, 70},
        {"70 Hz, closing fall (two refreshes a pass)", {70, 2, 198}, 566, 198},
        {"50 Hz, speed 0", {50, 1, 100}, 200, 100},
        {"100 Hz, speed 0: every other picture", {100, 1, 200}, 200, 100},
        {"1000 Hz, speed 0: one picture in 20", {1000, 1, 2000}, 200, 100},
        {"30 Hz, speed 0", {30, 1, 300}, 1000, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto delays = delaysFor(c.pace);
        EXPECT_EQ(total(delays), c.totalCs);
        EXPECT_EQ(shown(delays), c.framesShown);
        for (auto d : delays) EXPECT_TRUE(d == 0 || d >= kShortestGifDelayCs) << d;
    }
}

TEST(GifTiming, RoundingIsCarriedForwardFromTheAbsoluteTime) {
    // 30 a second is 3.33 hundredths each, from 3.33 on: rounding each delay
    // alone would give 3, 3, 3, ... and drift; rounding the start times
    // gives a 4 now and then, so the GIF stays on time.
    EXPECT_EQ(delaysFor({30, 1, 6}), (std::vector<std::int64_t>{4, 3, 3, 4, 3, 3}));
    // Speed 10 at 70 Hz: 15.71 hundredths a frame.
    EXPECT_EQ(delaysFor({70, 11, 7}), (std::vector<std::int64_t>{16, 16, 16, 15, 16, 16, 15}));
}

TEST(GifTiming, ShortestDelayAndSkipping) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> starts;
        std::int64_t end;
        std::vector<std::int64_t> delays;
    };
    const Case cases[] = {
        {"a picture every hundredth: every other one shows",
         {0, 1, 2, 3, 4, 5},
         6,
         {2, 0, 2, 0, 2, 0}},
        {"a last picture wholly behind the cursor is skipped too",
         {0, 1, 2, 3, 4, 5},
         5,
         {2, 0, 2, 0, 2, 0}},
        {"a last picture on view for 1 at the end shows for 2",
         {0, 1, 2, 3, 4, 5},
         7,
         {2, 0, 2, 0, 2, 2}},
        {"the picture on view at the cursor is the one shown", {0, 1, 3, 4}, 6, {2, 2, 0, 2}},
        {"a long hold after quick pictures keeps its time", {0, 1, 10}, 12, {2, 8, 2}},
        {"pictures within one hundredth: the last one counts", {0, 0, 0, 5}, 7, {0, 0, 5, 2}},
        {"a last picture that leaves as it comes is skipped", {0, 4}, 4, {4, 0}},
        {"a single picture", {7}, 100, {93}},
        {"a single picture shorter than a hundredth", {7}, 7, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gifDelays(c.starts, c.end), c.delays);
    }
}

TEST(GifTiming, NothingToShowWithoutPictures) {
    GifTiming timing;
    EXPECT_FALSE(timing.end(100).has_value());
    EXPECT_TRUE(gifDelays({}, 100).empty());
}

}  // namespace starfield
