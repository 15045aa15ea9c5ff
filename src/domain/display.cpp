// The rounding and text of every number the system shows.
#include "domain/display.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace orvel::domain::display {

namespace {

// A scaled value this close to a half counts as a half: values meant as
// x.5 in the last shown decimal but stored a hair below it still round up.
constexpr double tie_tolerance = 1e-7;

// Powers of ten up to 10^22 are exact in a double, so the scale is exact for the at most 17
// decimals used here. Zero or negative decimals give 1.
double scale_of(std::int32_t decimals) noexcept {
  double s = 1.0;
  for (std::int32_t i = 0; i < decimals; ++i) s *= 10.0;
  return s;
}

// Scales, rounds to a whole number and scales back. With 2 decimals, 1.005 scales to a hair below
// 100.5; its distance from a half is within the tolerance, so it becomes 101 and then 1.01.
double rounded_with(const Places& rule, double x) noexcept {
  if (!std::isfinite(x)) return x;
  const double s = scale_of(rule.decimals);
  const double y = s * x;
  const double t = std::trunc(y);
  double r;
  if (std::fabs(std::fabs(y - t) - 0.5) <= tie_tolerance) {
    // The direction comes from `y`, not `t`: for -0.5 the truncated part is a zero and no longer
    // tells the side, yet the result must be -1.
    r = y >= 0.0 ? t + 1.0 : t - 1.0;
  } else {
    r = std::round(y);
  }
  const double result = r / s;
  // Turns a negative zero, such as -0.001 leaves at 2 decimals, into a positive one.
  return result == 0.0 ? 0.0 : result;
}

}  // namespace

// Angles and the drawing scale have no case of their own and take the default, as does a value
// outside the enumeration.
Places places(Quantity quantity) noexcept {
  switch (quantity) {
    case Quantity::index:
      return {2, false, 0};
    case Quantity::design_units:
      return {4, true, 0};
    case Quantity::millimetres:
      return {2, true, 0};
    case Quantity::ratio:
      return {3, true, 0};
    case Quantity::tangent_ratio:
      return {4, false, 0};
    case Quantity::refractive_index:
      return {3, false, 2};
    case Quantity::plan_refractive_index:
      return {3, true, 0};
    case Quantity::specific_gravity:
      return {2, true, 0};
    case Quantity::carats:
      return {2, true, 0};
    case Quantity::percent:
      return {1, true, 0};
    case Quantity::edge_fraction:
      return {3, false, 0};
    default:
      return {2, true, 0};
  }
}

// Uses the same rounding as `shown`, so a number computed from this value agrees with the text on
// screen.
double shown_value(Quantity quantity, double x) noexcept {
  return rounded_with(places(quantity), x);
}

namespace {

// Rounds before formatting, so the tie rule of `rounded_with` decides the last digit and not the
// formatter, which sees the stored binary value.
std::string shown_with(const Places& rule, double x, char separator) {
  if (!std::isfinite(x)) return {};
  const double value = rounded_with(rule, x);
  if (!std::isfinite(value)) return {};  // the scaling overflowed

  std::array<char, 64> buffer{};
  char* const first = buffer.data();
  char* const last = first + buffer.size();
  auto written = std::to_chars(first, last, value, std::chars_format::fixed, rule.decimals);
  if (written.ec != std::errc{}) {
    // Too long for fixed notation (beyond ~1e60): no caller shows such a
    // value, so its shortest exact form is good enough.
    written = std::to_chars(first, last, value);
  }
  std::size_t length = static_cast<std::size_t>(written.ptr - first);

  if (!rule.fixed) {
    std::size_t point = length;
    for (std::size_t i = 0; i < length; ++i) {
      if (buffer[i] == '.') point = i;
      // With an exponent present nothing may be trimmed: "1.5e+70" would otherwise lose its last
      // zero and read as "1.5e+7".
      if (buffer[i] == 'e') {  // only the shortest form can carry an exponent
        point = length;
        break;
      }
    }
    // Only digits after the point are trimmed, so "100" keeps its zeros. With `fewest` 2, "1.500"
    // stops at "1.50"; with 0, "12.00" shrinks to "12." and the bare point goes too.
    if (point < length) {
      const std::size_t fewest = rule.fewest > 0 ? static_cast<std::size_t>(rule.fewest) : 0;
      while (length - point - 1 > fewest && buffer[length - 1] == '0') --length;
      if (buffer[length - 1] == '.') --length;
    }
  }

  std::size_t begin = 0;
  if (length > 0 && buffer[0] == '-') {
    bool all_zero = true;
    for (std::size_t i = 1; i < length; ++i) {
      if (buffer[i] != '0' && buffer[i] != '.') all_zero = false;
    }
    // Skips the minus sign when only zeros follow it, so "-0.00" reads "0.00".
    if (all_zero) begin = 1;
  }

  std::string text(first + begin, first + length);
  // Comes last because the trimming above looks for '.'.
  if (separator != '.') {
    for (char& c : text) {
      if (c == '.') c = separator;
    }
  }
  return text;
}

// The margin is relative for large values and 1e-9 up to 1, so binary noise does not count: 0.1 +
// 0.2 at 2 decimals is not rounded, while 1.234 is.
bool rounded_at(const Places& rule, double x) noexcept {
  if (!std::isfinite(x)) return false;
  return std::fabs(rounded_with(rule, x) - x) > std::fmax(std::fabs(x), 1.0) * 1e-9;
}

}  // namespace

std::string shown(Quantity quantity, double x, char separator) { return shown_with(places(quantity), x, separator); }

std::array<std::string, 2> shown_apart(Quantity quantity, double from, double to, char separator, bool marked) {
  Places rule = places(quantity);
  std::array<std::string, 2> texts{shown_with(rule, from, separator), shown_with(rule, to, separator)};
  // Seventeen decimals tell apart any two doubles of the sizes shown.
  while (from != to && texts[0] == texts[1] && rule.decimals < 17) {
    // Both ends always get the same rule. Design units 1.00001 and 1.00002 both read "1.0000" at 4
    // decimals and part at 5. The bound also ends the loop for two non-finite ends, whose texts
    // are both empty.
    ++rule.decimals;
    texts = {shown_with(rule, from, separator), shown_with(rule, to, separator)};
  }
  if (marked) {
    // Judged by the widened rule, so an end that the added decimals now show in full gets no mark.
    if (rounded_at(rule, from)) texts[0].insert(0, "\u2248 ");
    if (rounded_at(rule, to)) texts[1].insert(0, "\u2248 ");
  }
  return texts;
}

bool rounded(Quantity quantity, double x) noexcept { return rounded_at(places(quantity), x); }

std::string shown_set(Quantity quantity, double x, char separator) {
  std::string text = shown(quantity, x, separator);
  if (rounded(quantity, x)) text.insert(0, "\u2248 ");
  return text;
}

// Compares texts rather than rounded values, so any two non-finite numbers count as the same: both
// give an empty text.
bool same_shown(Quantity quantity, double a, double b) {
  return shown(quantity, a, '.') == shown(quantity, b, '.');
}

// On a gear of 96, 3 notches are 3 * 360 / 96 = 11.25 degrees. The fallback divisor keeps a gear
// of 0 from dividing by zero.
double degrees_of_notches(double notches, std::uint32_t gear) noexcept {
  const double g = gear >= 2 ? static_cast<double>(gear) : 1.0;
  return notches * 360.0 / g;
}

std::string_view list_separator(char decimal) noexcept {
  return decimal == ',' ? std::string_view{"; "} : std::string_view{", "};
}

}  // namespace orvel::domain::display
