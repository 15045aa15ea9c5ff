// Text helpers of the GemCad reader and writer.

#include "compatibility/asc/detail/text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace orvel::compatibility::asc::detail {

namespace {

// Splits the lines of a GemCad file into blank-separated tokens, reads numbers strictly from them,
// and checks or converts the encoding of free text. The functions share no state. Trimmed texts
// and tokens are views into the caller's characters, so those characters must outlive them. The
// number readers report failure by returning false and leave the output value untouched, while the
// encoding functions return nothing for bytes they cannot accept.
bool blank(char c) noexcept { return c == ' ' || c == '\t'; }

// Windows-1252 at 0x80..0x9F; 0 marks the five undefined bytes.
constexpr std::array<std::uint16_t, 32> cp1252_high{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Covers codes up to 0xFFFF in one to three bytes, which is enough for the code page table and the
// Latin-1 range. For example, 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::string_view trim(std::string_view text) noexcept {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<Token> tokens(std::string_view text) {
  std::vector<Token> result;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !blank(text[i])) ++i;
    // Trailing blanks leave i equal to start, so no empty token is added. For "ab  c" the recorded
    // ends are 2 and 5, measured in the text passed in.
    if (i > start) result.push_back({text.substr(start, i - start), i});
  }
  return result;
}

bool parse_unsigned(std::string_view token, std::uint32_t& value) noexcept {
  if (token.empty()) return false;
  for (const char c : token) {
    if (c < '0' || c > '9') return false;
  }
  std::uint32_t parsed = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), parsed);
  // Ten digits can still overflow: 4294967296 passes the digit check but fails here, and value
  // keeps its old content.
  if (error != std::errc{} || end != token.data() + token.size()) return false;
  value = parsed;
  return true;
}

bool parse_decimal(std::string_view token, double& value) noexcept {
  // A leading plus is read as the stream would; from_chars does not take it.
  if (token.size() > 1 && token.front() == '+' && token[1] != '-' && token[1] != '+') {
    // Only one plus is dropped, and only when no second sign follows, so "+-5" keeps its plus and
    // is refused by from_chars instead of being read as -5.
    token.remove_prefix(1);
  }
  if (token.empty()) return false;
  // Only the plain decimal spellings: no "inf", "nan" or hexadecimal forms.
  for (const char c : token) {
    const bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return false;
  }
  double parsed = 0.0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), parsed);
  if (error != std::errc{} || end != token.data() + token.size() || !std::isfinite(parsed)) {
    return false;
  }
  value = parsed;
  return true;
}

// Checks only lead bytes and their continuation bytes, so overlong forms and encoded surrogates
// are counted as characters too. An empty text gives 0, not nothing.
std::optional<std::uint64_t> utf8_characters(std::string_view text) noexcept {
  std::uint64_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (lead < 0x80) {
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
    } else {
      return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past it.
    if (length > text.size() - i) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
    }
    i += length;
    ++count;
  }
  return count;
}

std::optional<std::string> windows_1252_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else if (c < 0xA0) {
      const std::uint16_t code = cp1252_high[c - 0x80];
      if (code == 0) return std::nullopt;
      append_utf8(out, code);
    } else {
      // From 0xA0 up the byte value is also the Unicode code, so no table is needed: 0xE9 becomes
      // C3 A9.
      append_utf8(out, c);
    }
  }
  return out;
}

}  // namespace orvel::compatibility::asc::detail
