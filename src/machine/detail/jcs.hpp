#pragma once

// Canonical JSON: exactly one text for every JSON value, so that the text can
// be hashed and the hash compared across runs, computers and versions. No
// whitespace, object members sorted by the UTF-16 code units of their keys,
// ECMAScript number text for doubles, minimal string escapes; 64-bit integers
// are written exactly, strings must be strict UTF-8, duplicate keys are
// refused, and every refusal is a diagnostic rather than an exception.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/base.hpp"

namespace orvel::machine::jcs {

inline constexpr std::string_view component_version = "orvel-jcs-v1";

struct Value;

using Array = std::vector<Value>;
// Members in the caller's order; the order does not influence the text.
using Object = std::vector<std::pair<std::string, Value>>;

// One JSON value. The alternative index is part of the contract: null, bool,
// signed 64-bit, unsigned 64-bit, double, string, array, object.
struct Value {
  using Variant = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double,
                               std::string, Array, Object>;

  Variant value{nullptr};

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : value(b) {}
  template <std::signed_integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>) Value(I i)
      : value(static_cast<std::int64_t>(i)) {}
  template <std::unsigned_integral U>
  requires(!std::same_as<U, bool>) Value(U u) : value(static_cast<std::uint64_t>(u)) {}
  Value(double d) : value(d) {}
  Value(std::string s) : value(std::move(s)) {}
  Value(std::string_view s) : value(std::string(s)) {}
  Value(const char* s) : value(std::string(s)) {}
  Value(Array a) : value(std::move(a)) {}
  Value(Object o) : value(std::move(o)) {}
};

// The canonical UTF-8 text of `value`, or the one diagnostic of the first
// refusal in emission order (depth first; an object's key checks, in the
// caller's order, before any member text).
base::Expected<std::string> canonicalize(const Value& value);

}  // namespace orvel::machine::jcs
