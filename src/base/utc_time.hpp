#pragma once

// The time of day as stored in files: a UTC time stamp to the second.

#include <chrono>
#include <string>

namespace orvel::base {

// "YYYY-MM-DDTHH:MM:SSZ" for the given instant, in UTC, seconds truncated;
// years outside 0..9999 are clamped to them.
std::string utc_timestamp(std::chrono::system_clock::time_point instant);

// The same for now, from the system clock.
std::string utc_timestamp();

}  // namespace orvel::base
