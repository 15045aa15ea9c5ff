#pragma once

// Text helpers of the GemCad reader and writer: blanks, tokens with their
// places, number tokens, UTF-8 structure and Windows-1252 texts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::compatibility::asc::detail {

// Drops spaces and tabs at both ends (the only blanks of the format).
std::string_view trim(std::string_view text) noexcept;

struct Token {
  std::string_view text;
  std::size_t end = 0;  // offset just past the token in the text it came from
};

// The text split at runs of spaces and tabs.
std::vector<Token> tokens(std::string_view text);

// Decimal digits only, read whole, fitting 32 bits; leading zeros allowed.
bool parse_unsigned(std::string_view token, std::uint32_t& value) noexcept;

// An optional sign, digits with an optional point, an optional exponent; the
// whole token, finite. A comma is never a decimal separator.
bool parse_decimal(std::string_view token, double& value) noexcept;

// The number of UTF-8 characters, or nothing when the bytes break the
// lead/continuation structure of UTF-8.
std::optional<std::uint64_t> utf8_characters(std::string_view text) noexcept;

// The text read as Windows-1252 and written as UTF-8; nothing when it holds
// one of the five bytes that code page leaves undefined.
std::optional<std::string> windows_1252_to_utf8(std::string_view text);

}  // namespace orvel::compatibility::asc::detail
