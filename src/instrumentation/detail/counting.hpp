#pragma once

// Small counting helpers shared by the registers, the collectors and the
// handles: counts saturate instead of wrapping, since a lost measurement is
// only ever counted, never allowed to fail the measured code.

#include <cstdint>
#include <limits>

namespace orvel::instrumentation::detail {

inline constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();
inline constexpr std::uint32_t max_u32 = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return b > max_u64 - a ? max_u64 : a + b;
}

template <typename Id>
constexpr bool is_zero(Id id) noexcept {
  return id.high == 0 && id.low == 0;
}

}  // namespace orvel::instrumentation::detail
