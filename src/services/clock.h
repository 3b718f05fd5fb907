#pragma once
// The time of day.
#include <cstdint>

namespace starfield {

// timeOfDay gives the seconds since midnight, local time, to the hundredth
// where the clock allows.
float timeOfDay();

// timeOfDayFromHundredths gives the same for a time given in hundredths of a
// second since midnight.
float timeOfDayFromHundredths(std::int32_t hundredths);

}  // namespace starfield
