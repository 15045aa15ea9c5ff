#pragma once

// Whole numbers typed as a command's argument or into a dialog's count
// field. Read strictly, so that "96abc" is no 96, a "-" never wraps an
// unsigned value round and a count too large for its field is refused
// rather than cut to fit.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvel::shell::detail {

// The whole text as one number of type T (std::uint32_t, std::uint64_t or
// std::int32_t): ASCII white space before it is skipped, then only decimal
// digits, with one "-" or "+" in front for the signed type alone. Leading
// zeros are allowed. Nothing for any other text, an empty one, or a value
// outside T's range.
template <class T>
std::optional<T> parse_whole(std::string_view text) noexcept;

extern template std::optional<std::uint32_t> parse_whole<std::uint32_t>(std::string_view) noexcept;
extern template std::optional<std::uint64_t> parse_whole<std::uint64_t>(std::string_view) noexcept;
extern template std::optional<std::int32_t> parse_whole<std::int32_t>(std::string_view) noexcept;

}  // namespace orvel::shell::detail
