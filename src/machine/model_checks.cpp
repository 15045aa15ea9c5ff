// The machine model's finding and its time stamp and hash text checks.

#include "machine/detail/model_checks.hpp"

#include "machine/configuration.hpp"

namespace orvel::machine::detail {

base::Diagnostic error(base::Code code, std::string subject) {
  return base::raised("machine", component_version, code, subject);
}

bool valid_utc_timestamp(std::string_view t) noexcept {
  // The length is settled first because the fixed offsets below, up to t[19], rely on it.
  if (t.size() != 20) return false;
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z') {
    return false;
  }
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  // Both characters are known to be digits by now, so "07" gives 0 * 10 + 7 = 7.
  const auto two = [&](std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
  const int month = two(5), day = two(8), hour = two(11), minute = two(14), second = two(17);
  // Second 60 passes because UTC uses it for a leap second.
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 &&
         second <= 60;
}

// Takes 71 characters, the 7 of the prefix and 64 lowercase hex digits. Uppercase is refused, so
// one digest has one spelling and hashes can be compared as text.
bool valid_hash(std::string_view text) noexcept {
  constexpr std::string_view prefix = "sha256:";
  if (text.size() != prefix.size() + 64 || !text.starts_with(prefix)) return false;
  for (const char c : text.substr(prefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace orvel::machine::detail
