#pragma once

// The steps of canonical emission, exposed to the module's tests: number
// text, quoted strings and strict UTF-8 decoding into UTF-16 code units.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/detail/jcs.hpp"

namespace orvel::machine::jcs::detail {

// An object member while its object is written: the key, its UTF-16 code
// units (the sort key) and the member's value.
struct Member {
  std::string_view key;
  std::vector<std::uint16_t> units;
  const Value* value = nullptr;
};

base::Diagnostic error(base::Code code, std::string_view subject = {});

base::Expected<std::string> emit(const Value& value);
base::Expected<std::string> emit_object(const Object& object);
base::Expected<std::string> number_text(double value);
base::Expected<std::string> quoted(std::string_view text);
base::Expected<std::vector<std::uint16_t>> utf16_units(std::string_view text);

}  // namespace orvel::machine::jcs::detail
