#pragma once
// What a run measures of its own pace, for --stats.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace starfield {

// Durations in 10 us steps up to 200 ms; the last bucket takes the rest.
struct DurationHistogram {
    static constexpr std::int64_t kStepNs = 10'000;
    std::vector<std::uint32_t> buckets = std::vector<std::uint32_t>(20'001);
    std::uint64_t count = 0;
    std::int64_t totalNs = 0;

    void add(std::int64_t ns);
    double meanMs() const;
    // The smallest bucket edge under which the fraction p of all lie.
    double percentileMs(double p) const;
};

struct RunStats {
    std::uint64_t picturesHeld = 0;
    std::uint64_t picturesLate = 0;  // on view more than 1 ms after their refresh
    // Not shown: the display could not take them in time (a later one
    // brought it up to date), or the run was held up until the picture
    // after them was due; not counted in the lateness.
    std::uint64_t picturesSkipped = 0;
    DurationHistogram lateness;      // real-time displays only
    DurationHistogram period;        // time between refreshes, as achieved
    std::int64_t lastShowAtNs = -1;  // display clock
    std::int64_t lastShownNs = 0;    // monotonic

    // A picture meant for the refresh at showAtNs went on view at shownNs.
    void noteShown(std::int64_t showAtNs, std::int64_t shownNs, std::int64_t periodNs);
};

// What the process has used of the machine.
struct ProcessUse {
    double cpuSeconds = 0;  // user and system time
    long peakKiB = 0;       // peak resident memory
};

// This process's use so far. The peak memory is the kernel's figure of this
// program (getrusage's would keep the peak of the process before it started
// this program).
ProcessUse processUse();

// The peak resident memory that the text of /proc/self/status gives (its
// VmHWM line), 0 when it gives none.
long peakResidentKiB(std::string_view processStatus);

// The one line --stats prints.
std::string formatRunStats(const RunStats& stats, std::int64_t nominalPeriodNs,
                           std::uint64_t bytesWritten, const ProcessUse& use);

}  // namespace starfield
