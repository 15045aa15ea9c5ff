// The text form of 128-bit identifiers: writing and parsing their hexadecimal words.
#include "base/id.hpp"

#include <array>

namespace orvel::base::detail {

namespace {

// Converts between two 64-bit words and 32 hexadecimal digits, writing lower case and reading
// either case. Writing fills each word's 16 digits separately; parsing shifts digits into the high
// word, then the low one.
constexpr char hex_digits[] = "0123456789abcdef";
constexpr const char* malformed_identifier = "identifier must contain 32 hexadecimal digits";

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void write_word(std::uint64_t word, char* out) noexcept {
  // The lowest four bits come off first, so the digits are written from right to left.
  for (int i = 15; i >= 0; --i) {
    out[i] = hex_digits[word & 0xF];
    word >>= 4;
  }
}

}  // namespace

std::string id_text(std::uint64_t high, std::uint64_t low) {
  std::string text(32, '0');
  write_word(high, text.data());
  write_word(low, text.data() + 16);
  return text;
}

std::expected<IdWords, std::string> parse_id_words(std::string_view text) {
  std::array<std::uint64_t, 2> words{0, 0};
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == '-') continue;
    const int value = hex_value(c);
    // Refusing a 33rd digit here also keeps the index below from reaching words[2].
    if (value < 0 || digits == 32) return std::unexpected(std::string(malformed_identifier));
    // Digits 0 to 15 go to words[0], 16 to 31 to words[1].
    std::uint64_t& word = words[digits / 16];
    word = (word << 4) | static_cast<std::uint64_t>(value);
    ++digits;
  }
  if (digits != 32) return std::unexpected(std::string(malformed_identifier));
  return IdWords{words[0], words[1]};
}

}  // namespace orvel::base::detail
