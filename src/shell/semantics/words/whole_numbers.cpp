// Strict whole numbers for command arguments and count fields.

#include "shell/semantics/words/whole_numbers.hpp"

#include <charconv>
#include <limits>
#include <type_traits>

namespace orvel::shell::detail {

namespace {

// Parses a whole text as one number and refuses it if anything is left over. parse_whole skips
// leading blanks, takes a sign for signed types, and hands the rest to digits_value, which reads
// it as 64 bits; the result is then checked against the range of T before it is narrowed.
constexpr bool blank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The digits alone, as one number; nothing for anything else.
std::optional<std::uint64_t> digits_value(std::string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    // A second sign or a trailing blank stops here, so "--5" and "5 " are refused.
    if (!digit(c)) return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits too many for 64 bits come back as an error from from_chars, not as a wrapped value.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

template <class T>
std::optional<T> parse_whole(std::string_view text) noexcept {
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  text.remove_prefix(start);
  if constexpr (std::is_signed_v<T>) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    const std::optional<std::uint64_t> magnitude = digits_value(text);
    // The negative side reaches one further than the positive.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
    // For a 32-bit T, "-2147483648" has magnitude 2147483648, equal to the negative limit, and
    // passes; without the minus it is one too large.
    if (!magnitude || *magnitude > limit) return std::nullopt;
    // Negating in 64 bits keeps that lowest value from overflowing before the cast.
    return negative ? static_cast<T>(-static_cast<std::int64_t>(*magnitude)) : static_cast<T>(*magnitude);
  } else {
    const std::optional<std::uint64_t> value = digits_value(text);
    if (!value || *value > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(*value);
  }
}

// The template's body is visible only here, so another T needs a line both here and in the header.
template std::optional<std::uint32_t> parse_whole<std::uint32_t>(std::string_view) noexcept;
template std::optional<std::uint64_t> parse_whole<std::uint64_t>(std::string_view) noexcept;
template std::optional<std::int32_t> parse_whole<std::int32_t>(std::string_view) noexcept;

}  // namespace orvel::shell::detail
