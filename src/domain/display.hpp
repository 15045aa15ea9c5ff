#pragma once

// The one rounding and text form of every number the system shows or
// prints. Each kind of quantity fixes its decimals and whether trailing zeros
// stay; rounding is half away from zero with a small tie tolerance, so a
// value meant as a half but stored a hair below it rounds the same way every
// time. The caller gives the decimal separator: nothing here reads a locale.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvel::domain::display {

// The kinds of displayed number. A value outside `index` … `edge_fraction`
// follows the default rule: 2 decimals, trailing zeros kept.
enum class Quantity : std::uint32_t {
  angle = 0,         // degrees
  index = 1,         // gear positions, index with its fraction
  design_units = 2,  // offsets and depths
  millimetres = 3,
  ratio = 4,  // L/W, P/W, Vol./W³ and the like
  tangent_ratio = 5,
  refractive_index = 6,       // indexes and their ranges
  plan_refractive_index = 7,  // the index in a cutting plan's header
  specific_gravity = 8,
  carats = 9,
  percent = 10,
  edge_fraction = 11,  // how far along an edge a between point lies
  scale = 12,          // drawing scale, fit scale
};

// How a kind of quantity is written.
struct Places {
  std::int32_t decimals = 2;
  bool fixed = true;        // trailing zeros stay
  std::int32_t fewest = 0;  // decimals left at least when trimming

  friend bool operator==(const Places&, const Places&) = default;
};

Places places(Quantity quantity) noexcept;

// x rounded as `quantity` shows it; a non-finite x is returned unchanged and
// a zero result is always positive zero.
double shown_value(Quantity quantity, double x) noexcept;

// The text of x with `separator` as decimal separator; empty for a
// non-finite x. No thousands separator and never "-0".
std::string shown(Quantity quantity, double x, char separator);

// The two ends of a change as `shown` writes them; where they differ but
// would show alike, both with the fewest more decimals that tell them apart,
// so a change never reads as none. `marked` puts "≈ " before a text that
// still hides a rounding, as `shown_set` does.
std::array<std::string, 2> shown_apart(Quantity quantity, double from, double to, char separator, bool marked);

// True when the text of x hides a rounding; false for a non-finite x.
bool rounded(Quantity quantity, double x) noexcept;

// `shown`, prefixed "≈ " when `rounded`.
std::string shown_set(Quantity quantity, double x, char separator);

// True when a and b show the same text; the separator plays no part.
bool same_shown(Quantity quantity, double a, double b);

// A count of notches as degrees on `gear`; a gear below 2 divides by 1.
double degrees_of_notches(double notches, std::uint32_t gear) noexcept;

// What stands between the numbers of a text that lists several: "; " when
// the decimal separator is ",", so the list stays readable, ", " otherwise.
std::string_view list_separator(char decimal) noexcept;

}  // namespace orvel::domain::display
