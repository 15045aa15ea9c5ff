#pragma once

// The machine model's own finding and the small text checks that its
// validations share.

#include <string>
#include <string_view>

#include "base/base.hpp"

namespace orvel::machine::detail {

// Severity error, message key "machine.<code>", the model's version.
base::Diagnostic error(base::Code code, std::string subject = {});

template <class T = void>
base::Expected<T> refuse(base::Code code, std::string subject = {}) {
  return base::failure<T>(error(code, std::move(subject)));
}

// Exactly YYYY-MM-DDTHH:MM:SSZ, with month, day, hour, minute and second in
// range (second 60 allowed; the day is not checked against the month).
bool valid_utc_timestamp(std::string_view text) noexcept;

// Exactly "sha256:" and 64 characters from 0-9 and a-f.
bool valid_hash(std::string_view text) noexcept;

}  // namespace orvel::machine::detail
