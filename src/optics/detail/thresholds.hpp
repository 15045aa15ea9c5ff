#pragma once

// The thresholds the module's searches and traces share. The walks must give
// the plain scans' answers bit for bit, and rays traced side by side the
// single trace's, so each number has one home.

namespace orvel::optics::detail {

// A ray inside leaves only through a plane it moves towards by more than
// this (the dot product of the plane's normal and the ray's direction).
inline constexpr double exit_facing = 1e-6;

// A ray from outside runs along a plane whose approach is below this.
inline constexpr double entry_level = 1e-12;

// Where light that leaves upwards is booked: within 15° of straight up,
// from 15° to 45°, or beyond.
inline constexpr double cos_15_degrees = 0.9659258262890683;
inline constexpr double cos_45_degrees = 0.7071067811865476;

// A walk shows a plane to be reached after distance t, without its quotient,
// where its own distance exceeds its approach times t raised by this share
// of t (2^-46, some 64 roundings) and a floor far above the smallest
// numbers.
inline constexpr double later_ratio = 0x1p-46;
inline constexpr double later_floor = 1e-290;

}  // namespace orvel::optics::detail
