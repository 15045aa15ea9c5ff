// Number text and page-safe words for the encoders.

#include "report/detail/text_form.hpp"

#include <charconv>
#include <cstdint>

#include "base/base.hpp"

namespace orvel::report::detail {
namespace {

// Turns numbers and arbitrary bytes into text the encoders can write. Whatever a page may not hold
// is replaced by U+FFFD, and escaping works on that result, so it sees only well-formed UTF-8.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool allowed(std::uint32_t cp) {
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
  return cp != 0xFFFE && cp != 0xFFFF;
}

}  // namespace

std::string number_text(double value) {
  // The longest result, such as -1.23456789012e-308, has 19 characters, so the buffer cannot run
  // out and the error code needs no test.
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
  return std::string(buffer, result.ptr);
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto [cp, length] = base::utf8_sequence_at(text, at);
    if (length == 0) {
      out.append(replacement);
      // Stepping one byte lets a valid character right after a broken sequence still be found.
      ++at;
      continue;
    }
    if (allowed(cp)) {
      out.append(text.substr(at, length));
    } else {
      out.append(replacement);
    }
    at += length;
  }
  return out;
}

std::string xml_escaped(std::string_view text) {
  const std::string clean = printable(text);
  std::string out;
  out.reserve(clean.size());
  // Going byte by byte is enough, since bytes of multi-byte UTF-8 characters are 0x80 or above.
  for (const char c : clean) {
    switch (c) {
      case '"':
        out.append("&quot;");
        break;
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace orvel::report::detail
