/*
 * Turns the local wall clock, or the console's fixed time when one is set, into seconds since
 * midnight by way of whole hundredths.
 */
#include "services/clock.h"

#include <time.h>

#include <algorithm>

#include "host/console.h"

namespace starfield {

float timeOfDayFromHundredths(std::int32_t hundredths) {
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

float timeOfDay() {
    const Console& c = console();
    if (c.fixedTimeOfDay) return timeOfDayFromHundredths(*c.fixedTimeOfDay);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // A leap second, 60, counts as 59, so the result stays below 86400.
    const std::int32_t hundredths =
        ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 100 +
        static_cast<std::int32_t>(now.tv_nsec / 10'000'000);
    return timeOfDayFromHundredths(hundredths);
}

}  // namespace starfield
