#pragma once

// Text as the encoders write it: numbers in one fixed form whatever the
// locale, and words made safe for a page.

#include <string>
#include <string_view>

namespace orvel::report::detail {

// The general format with 12 significant digits ("210", "215.9", "1e-05"),
// through std::to_chars, never the C locale.
std::string number_text(double value);

// The text as well-formed UTF-8 of characters a page may hold: every byte
// that does not start a well-formed sequence (stray continuation bytes,
// truncated, overlong or surrogate sequences, anything past U+10FFFF) and
// every control character other than tab, line feed and carriage return, as
// well as U+FFFE and U+FFFF, becomes U+FFFD. Text imported from a file can
// hold any bytes; the page must stay well-formed.
std::string printable(std::string_view text);

// `printable`, then double quote, ampersand, less-than and greater-than as
// XML entities.
std::string xml_escaped(std::string_view text);

}  // namespace orvel::report::detail
