// The figures --stats reports.
#include "host/run_stats.h"

#include <gtest/gtest.h>

namespace starfield {

namespace {

TEST(RunStats, PercentileAndMean) {
    DurationHistogram h;
    for (int i = 0; i < 99; ++i) h.add(100'000);  // 0.1 ms
    h.add(5'000'000);                             // one at 5 ms
    EXPECT_NEAR(h.meanMs(), (99 * 0.1 + 5) / 100, 1e-9);
    EXPECT_NEAR(h.percentileMs(0.99), 0.11, 1e-9);
    EXPECT_NEAR(h.percentileMs(1.0), 5.01, 1e-9);
    h.add(-5);              // clamped to 0
    h.add(10'000'000'000);  // beyond the last bucket: counted there
    EXPECT_EQ(h.count, 102u);
}

TEST(RunStats, PeriodIsSpreadOverTheRefreshesBetweenPictures) {
    RunStats s;
    const std::int64_t p = 10'000'000;
    s.noteShown(p, 1'000 + p, p);
    s.noteShown(2 * p, 1'000 + 2 * p, p);            // one refresh later
    s.noteShown(5 * p, 1'000 + 5 * p + 300'000, p);  // three later, 0.3 ms late
    EXPECT_EQ(s.period.count, 2u);
    EXPECT_NEAR(s.period.meanMs(), (10.0 + 10.1) / 2, 1e-6);
}

}  // namespace

}  // namespace starfield
