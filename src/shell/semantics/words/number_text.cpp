// Decimal text of plain numbers and the reading of typed numbers.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/base.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell {

namespace {

// Long enough for any finite double in fixed notation: the largest has 309
// integer digits, the smallest subnormal 324 decimals.
constexpr std::size_t fixed_text_room = 400;

// Above this a scaled value has no fraction left to round away, so rounding
// and scaling back could only move the value by its last bit.
constexpr double exact_integer_limit = 9007199254740992.0;  // 2^53

std::string fixed_text(double value) {
  std::string text(fixed_text_room, '\0');
  const std::to_chars_result written =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // Cannot fail for a finite double with this much room; an empty text is
  // the defined answer should it ever.
  text.resize(written.ec == std::errc{} ? static_cast<std::size_t>(written.ptr - text.data())
                                        : 0);
  return text;
}

}  // namespace

namespace detail {

std::string decimal_text(double value, NumericLocale locale, double tolerance) {
  if (!std::isfinite(value)) return {};
  const double scale = std::round(1.0 / tolerance);
  double v = value;
  if (std::isfinite(scale) && scale > 0.0 && std::fabs(value * scale) < exact_integer_limit) {
    v = std::round(value * scale) / scale;
  }
  std::string text = fixed_text(v);
  if (text == "-0") text = "0";
  if (locale == NumericLocale::de_de) {
    for (char& c : text) {
      if (c == '.') c = ',';
    }
  }
  return text;
}

std::string angle_degrees_text(double radians, NumericLocale locale) {
  return decimal_text(base::degrees(radians), locale, 1e-9);
}

bool parse_ascii_double(std::string_view text, double& out) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  const auto digit = [&](std::size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
  bool plus = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    plus = text[i] == '+';
    ++i;
  }
  const std::size_t number_begin = i;
  // The decimal order of the number's leading digit, to tell a value too
  // small to hold from one too large when the conversion holds neither.
  std::int64_t whole_digits = 0;     // significant digits before the point
  std::int64_t leading_zeros = 0;    // zeros after the point before a digit
  bool nonzero = false;
  std::size_t digits = 0;
  for (; digit(i); ++i, ++digits) {
    if (text[i] != '0') nonzero = true;
    if (nonzero) ++whole_digits;
  }
  if (i < n && text[i] == '.') {
    for (++i; digit(i); ++i, ++digits) {
      if (text[i] != '0') nonzero = true;
      if (!nonzero) ++leading_zeros;
    }
  }
  if (digits == 0) return false;
  std::int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (!digit(i)) return false;
    for (; digit(i); ++i) {
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000);
    }
    if (negative) exponent = -exponent;
  }
  if (i != n) return false;

  // The grammar is checked above; the conversion itself never sees a "+",
  // which it does not take.
  const char* first = text.data() + (plus ? number_begin : 0);
  const char* last = text.data() + n;
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(first, last, value);
  if (read.ptr != last) return false;
  if (read.ec == std::errc::result_out_of_range) {
    // Too small to hold reads as zero, as the stream reading of a number
    // does; too large to hold is refused.
    const std::int64_t order = whole_digits > 0 ? whole_digits - 1 + exponent
                                                : exponent - leading_zeros - 1;
    if (order >= 0) return false;
    out = text[0] == '-' ? -0.0 : 0.0;
    return true;
  }
  if (read.ec != std::errc{} || !std::isfinite(value)) return false;
  out = value;
  return true;
}

std::optional<double> parse_decimal(std::string_view text, NumericLocale locale) {
  const char own = locale == NumericLocale::de_de ? ',' : '.';
  const char other = locale == NumericLocale::de_de ? '.' : ',';
  char buffer[128];
  std::string long_text;
  char* kept = buffer;
  if (text.size() > sizeof buffer) {
    long_text.resize(text.size());
    kept = long_text.data();
  }
  std::size_t length = 0;
  std::size_t separators = 0;
  for (const char c : text) {
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
        continue;
      default:
        break;
    }
    if (c == other) return std::nullopt;
    if (c == own) {
      if (++separators > 1) return std::nullopt;
      kept[length++] = '.';
      continue;
    }
    kept[length++] = c;
  }
  std::string_view rest(kept, length);
  if (rest.empty()) return std::nullopt;
  if (rest.front() == '+') rest.remove_prefix(1);
  double value = 0.0;
  if (!parse_ascii_double(rest, value)) return std::nullopt;
  return value;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace detail

std::string format_number(double value, NumericLocale locale) {
  return detail::decimal_text(value, locale, 1e-6);
}

}  // namespace orvel::shell
