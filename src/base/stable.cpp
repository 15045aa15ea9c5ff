// Text that is the same on every machine: numbers, case folding and slugs.
#include "base/stable.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace orvel::base {

namespace {

bool is_ascii_alphanumeric(unsigned char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string prefixed_sha256(std::string_view hash) {
  const bool bare = hash.size() == 64 && std::all_of(hash.begin(), hash.end(), [](char c) {
                      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                    });
  return bare ? "sha256:" + std::string(hash) : std::string(hash);
}

std::string stable_double(double value) {
  // Infinity and every NaN have a magnitude bit pattern at or above that of
  // infinity; checked on the bits so no floating-point mode can interfere.
  constexpr std::uint64_t magnitude_mask = 0x7FFFFFFFFFFFFFFFULL;
  const std::uint64_t infinity_bits =
      std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity());
  if ((std::bit_cast<std::uint64_t>(value) & magnitude_mask) >= infinity_bits) {
    throw std::invalid_argument("stable_double requires a finite value");
  }
  // std::to_chars with a precision writes exactly what printf "%.17g" writes
  // in the C locale, without ever consulting the current locale.
  char buffer[64];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  if (result.ec != std::errc{}) throw std::runtime_error("failed to format finite double");
  return std::string(buffer, result.ptr);
}

std::string decimal(std::uint64_t value) {
  char buffer[24];  // 20 digits of 2^64 - 1
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string signed_decimal(std::int64_t value) {
  char buffer[24];  // "-" and 19 digits of -2^63
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string ascii_lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = lower(c);
  return result;
}

std::string stable_slug(std::string_view text) {
  std::string result;
  bool separator = false;
  for (const char c : text) {
    if (is_ascii_alphanumeric(static_cast<unsigned char>(c))) {
      if (separator) result.push_back('-');
      result.push_back(lower(c));
      separator = false;
    } else if (!result.empty()) {
      separator = true;
    }
  }
  if (result.empty()) return "unnamed";
  return result;
}

}  // namespace orvel::base
