/*
 * Gathers a run's timing into histograms of fixed size, so that a long run needs no more memory
 * than a short one, and turns them into one line of text. RunStats::noteShown compares each
 * picture with the one before it and adds the result to the period histogram. processUse reads CPU
 * time and peak memory from the kernel. formatRunStats only reads what it is given, so it can be
 * called at any point of a run.
 */
#include "host/run_stats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace starfield {

void DurationHistogram::add(std::int64_t ns) {
    // A negative duration counts as 0; as a bucket index it would turn into a huge unsigned
    // number.
    ns = std::max<std::int64_t>(ns, 0);
    const auto last = static_cast<std::int64_t>(buckets.size() - 1);
    // Bucket i takes i * 10 us up to just under (i + 1) * 10 us: 25,000 ns goes into bucket 2.
    ++buckets[static_cast<std::size_t>(std::min(ns / kStepNs, last))];
    ++count;
    // The sum takes the full duration even when the last bucket took the count, so the mean is not
    // capped.
    totalNs += ns;
}

double DurationHistogram::meanMs() const {
    return count ? static_cast<double>(totalNs) / 1e6 / static_cast<double>(count) : 0.0;
}

double DurationHistogram::percentileMs(double p) const {
    if (count == 0) return 0.0;
    // Rounds the rank up: 0.99 of 150 durations is 148.5, which gives rank 149.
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
        // One entry for the whole gap: with a 10 ms period, pictures meant 30 ms apart and shown
        // 33 ms apart add a single 11 ms. periodNs must not be 0.
        period.add((shownNs - lastShownNs) / refreshes);
    }
    lastShowAtNs = showAtNs;
    lastShownNs = shownNs;
}

long peakResidentKiB(std::string_view processStatus) {
    constexpr std::string_view kPeakLine = "VmHWM:";
    while (!processStatus.empty()) {
        const std::size_t end = processStatus.find('\n');
        const std::string_view line = processStatus.substr(0, end);
        if (line.substr(0, kPeakLine.size()) == kPeakLine) {
            // Copied because sscanf needs a terminating null, which a view into the text lacks.
            const std::string figure(line.substr(kPeakLine.size()));
            long kib = 0;
            return std::sscanf(figure.c_str(), " %ld", &kib) == 1 ? kib : 0;
        }
        if (end == std::string_view::npos) break;
        processStatus.remove_prefix(end + 1);
    }
    return 0;
}

ProcessUse processUse() {
    ProcessUse use;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        // A figure that cannot be read stays 0, here and for the memory below.
        use.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        std::string text;
        char chunk[1024];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, status)) > 0) text.append(chunk, n);
        std::fclose(status);
        use.peakKiB = peakResidentKiB(text);
    }
    return use;
}

std::string formatRunStats(const RunStats& s, std::int64_t nominalPeriodNs,
                           std::uint64_t bytesWritten, const ProcessUse& use) {
    char line[768];
    std::snprintf(line, sizeof line,
                  "starfield: %llu pictures held; refresh period %.3f ms mean, %.2f ms 99th "
                  "percentile (nominal %.3f ms); %llu shown late (over 1 ms), lateness %.3f ms "
                  "mean, %.2f ms 99th percentile; %llu skipped (the display could not take them in "
                  "time, or the run was held up past them); %llu bytes written to the display; "
                  "CPU %.3f s; "
                  "peak memory %ld kB\n",
                  static_cast<unsigned long long>(s.picturesHeld), s.period.meanMs(),
                  s.period.percentileMs(0.99), static_cast<double>(nominalPeriodNs) / 1e6,
                  static_cast<unsigned long long>(s.picturesLate), s.lateness.meanMs(),
                  s.lateness.percentileMs(0.99), static_cast<unsigned long long>(s.picturesSkipped),
                  static_cast<unsigned long long>(bytesWritten), use.cpuSeconds, use.peakKiB);
    return line;
}

}  // namespace starfield
