// The text of a place on the index gear and of a refractive-index range.
#include "domain/index_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "domain/gear.hpp"

namespace orvel::domain {

namespace {

constexpr std::string_view between_note = " (between notches)";

}  // namespace

std::string index_text(const IndexPosition& position, IndexForm form, char decimal) {
  const double g = static_cast<double>(std::max<std::uint32_t>(position.gear, 1));
  double b = position.fraction + static_cast<double>(position.index);
  if (!std::isfinite(b)) return {};
  // One exact remainder instead of stepping by whole turns: a place far
  // outside the gear wraps at once rather than after billions of steps.
  b = std::fmod(b, g);
  if (b <= 0.0) b += g;

  std::array<char, 64> buffer{};
  char* const first = buffer.data();
  char* const last = first + buffer.size();
  std::to_chars_result written;
  if (form == IndexForm::precise) {
    written = std::to_chars(first, last, b, std::chars_format::general, 12);
  } else {
    written =
        std::to_chars(first, last, std::round(b * 100.0) / 100.0, std::chars_format::fixed, 2);
  }
  const std::size_t end = static_cast<std::size_t>(written.ptr - first);

  // Trailing zeros go from the digits only: an exponent ("1.5e-10") keeps
  // its own zeros, or the text would name another number.
  const std::string_view text(first, end);
  const std::size_t exponent = std::min(text.find('e'), end);
  std::size_t digits = exponent;
  if (text.substr(0, exponent).find('.') != std::string_view::npos) {
    while (digits > 0 && text[digits - 1] == '0') --digits;
    if (digits > 0 && text[digits - 1] == '.') --digits;
  }
  std::string result(text.substr(0, digits));
  result.append(text.substr(exponent));
  if (decimal != '.') std::replace(result.begin(), result.end(), '.', decimal);

  if (form == IndexForm::noted && between_notches(position)) result.append(between_note);
  return result;
}

std::string line_indexes_text(std::uint32_t gear, bool second_line, char decimal,
                              std::string_view separator) {
  const auto ends = line_ends(gear, second_line);
  std::string text = index_text(ends[0], IndexForm::plain, decimal);
  text.append(separator);
  text.append(index_text(ends[1], IndexForm::plain, decimal));
  return text;
}

std::string ri_range_text(const RiRange& range, const std::function<std::string(double)>& format,
                          RiRangeForm form, std::string_view separator) {
  std::string text;
  if (range.low && range.high) {
    text = format(*range.low);
    text.append(separator);
    text.append(format(*range.high));
  } else if (range.low) {
    text = format(*range.low);
    if (form == RiRangeForm::words) {
      text.append(" and above");
    } else {
      text.append(separator);
    }
  } else if (range.high) {
    if (form == RiRangeForm::words) {
      text = "up to ";
    } else {
      text = std::string(separator);
    }
    text.append(format(*range.high));
  }
  return text;
}

}  // namespace orvel::domain
