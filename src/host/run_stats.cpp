#include "host/run_stats.h"

#include <algorithm>
#include <cstdio>

namespace starfield {

void DurationHistogram::add(std::int64_t ns) {
    ns = std::max<std::int64_t>(ns, 0);
    const auto last = static_cast<std::int64_t>(buckets.size() - 1);
    ++buckets[static_cast<std::size_t>(std::min(ns / kStepNs, last))];
    ++count;
    totalNs += ns;
}

double DurationHistogram::meanMs() const {
    return count ? static_cast<double>(totalNs) / 1e6 / static_cast<double>(count) : 0.0;
}

double DurationHistogram::percentileMs(double p) const {
    if (count == 0) return 0.0;
    const auto rank = static_cast<std::uint64_t>(p * static_cast<double>(count) + 0.999999);
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        seen += buckets[i];
        if (seen >= rank) return static_cast<double>((i + 1) * kStepNs) / 1e6;
    }
    return static_cast<double>(buckets.size() * kStepNs) / 1e6;
}

void RunStats::noteShown(std::int64_t showAtNs, std::int64_t shownNs, std::int64_t periodNs) {
    if (lastShowAtNs >= 0) {
        // Spread the time since the last picture over the refreshes between.
        const std::int64_t refreshes =
            std::max<std::int64_t>((showAtNs - lastShowAtNs) / periodNs, 1);
        period.add((shownNs - lastShownNs) / refreshes);
    }
    lastShowAtNs = showAtNs;
    lastShownNs = shownNs;
}

std::string formatRunStats(const RunStats& s, std::int64_t nominalPeriodNs,
                           std::uint64_t bytesWritten, double cpuSeconds, long peakKiB) {
    char line[768];
    std::snprintf(line, sizeof line,
                  "starfield: %llu pictures held; refresh period %.3f ms mean, %.2f ms 99th "
                  "percentile (nominal %.3f ms); %llu shown late (over 1 ms), lateness %.3f ms "
                  "mean, %.2f ms 99th percentile; %llu skipped (the display could not take them in "
                  "time); %llu bytes written to the display; CPU %.3f s; "
                  "peak memory %ld kB\n",
                  static_cast<unsigned long long>(s.picturesHeld), s.period.meanMs(),
                  s.period.percentileMs(0.99), static_cast<double>(nominalPeriodNs) / 1e6,
                  static_cast<unsigned long long>(s.picturesLate), s.lateness.meanMs(),
                  s.lateness.percentileMs(0.99), static_cast<unsigned long long>(s.picturesSkipped),
                  static_cast<unsigned long long>(bytesWritten), cpuSeconds, peakKiB);
    return line;
}

}  // namespace starfield
