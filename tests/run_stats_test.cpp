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

// Each figure stands beside its own words: distinct counts, so that two
// figures printed in each other's place fail.
TEST(RunStats, LineHasEachFigureInItsPlace) {
    RunStats s;
    s.picturesHeld = 100;
    s.picturesLate = 3;
    s.picturesSkipped = 7;
    for (int i = 0; i < 4; ++i) s.lateness.add(2'000'000);  // 2 ms
    for (int i = 0; i < 5; ++i) s.period.add(14'000'000);   // 14 ms
    const std::string line = formatRunStats(s, 14'285'714, 12'345, ProcessUse{1.5, 2048});
    for (const char* figure : {
             "starfield: 100 pictures held; ",
             "refresh period 14.000 ms mean, 14.01 ms 99th percentile (nominal 14.286 ms); ",
             "; 3 shown late (over 1 ms), lateness 2.000 ms mean, 2.01 ms 99th percentile; ",
             "; 7 skipped (the display could not take them in time, or the run was held up past "
             "them); ",
             "; 12345 bytes written to the display; ",
             "; CPU 1.500 s; ",
             "; peak memory 2048 kB\n",
         }) {
        EXPECT_NE(line.find(figure), std::string::npos) << figure << " not in " << line;
    }
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "not one line";
}

TEST(RunStats, PeakMemoryFromProcessStatus) {
    const struct {
        const char* status;
        long kib;
    } cases[] = {
        {"Name:\tstarfield\nVmPeak:\t  20000 kB\nVmHWM:\t    5632 kB\nVmRSS:\t 5000 kB\n", 5632},
        {"VmHWM: 17 kB", 17},  // the last line, without its line end
        {"Name:\tstarfield\nVmRSS:\t 5000 kB\n", 0},
        {"XVmHWM:\t 9 kB\n", 0},
        {"VmHWM:\t kB\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(peakResidentKiB(c.status), c.kib) << c.status;
}

TEST(RunStats, ProcessUseOfThisProcess) {
    const ProcessUse use = processUse();
    EXPECT_GT(use.peakKiB, 100);  // this test program holds more than 100 kB
    EXPECT_GE(use.cpuSeconds, 0.0);
}

}  // namespace

}  // namespace starfield
