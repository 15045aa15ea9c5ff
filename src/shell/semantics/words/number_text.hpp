#pragma once

// Plain numbers as text in the numeric locale and typed text back as a
// number. Nothing here reads the process's C locale: the locale in force is
// passed down by every caller.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::shell {

// The two number formats of the workstation: en-US writes "1234.5" and
// lists "a, b"; de-DE writes "1234,5" and lists "a; b". No digit grouping.
enum class NumericLocale : std::uint32_t {
  en_us = 0,
  de_de = 1,
};

// `detail::decimal_text` to a millionth: a plain number that is no quantity.
std::string format_number(double value, NumericLocale locale);

namespace detail {

// The value rounded to the tolerance (half away from zero), in fixed
// notation with the fewest digits that read back exactly, no exponent, "0"
// for a negative zero, the locale's decimal separator. A value too large to
// carry the tolerance is written as it is, every digit of its integer part
// included; a non-finite value gives the empty text.
std::string decimal_text(double value, NumericLocale locale, double tolerance);

// An angle in radians as degrees, to a billionth: `decimal_text` of the
// degrees, without a degree sign.
std::string angle_degrees_text(double radians, NumericLocale locale);

// A typed number: ASCII whitespace anywhere is dropped, the locale's own
// separator may stand once and the other locale's never, one leading "+"
// is allowed. No value for anything else or a non-finite result.
std::optional<double> parse_decimal(std::string_view text, NumericLocale locale);

// The whole text as one finite double: an optional sign, digits with at most
// one decimal point (not both sides empty), an optional exponent. No
// whitespace, no words for infinity or not-a-number, no hexadecimal.
bool parse_ascii_double(std::string_view text, double& out);

// The text without leading and trailing spaces.
std::string trimmed(std::string_view text);

}  // namespace detail

}  // namespace orvel::shell
