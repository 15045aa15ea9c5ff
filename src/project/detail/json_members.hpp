#pragma once

// Strict readers of the members of a project document. A member read with a
// default takes it when absent; when present it must hold the member's JSON
// kind, and anything else (null included) is a schema mismatch that the
// document's reader turns into "invalid_project_schema". Numbers meant for
// fixed-width integers must be whole and fit the width: a value that would
// wrap or be cut is a mismatch too, never a silently different number.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/json.hpp"

namespace orvel::project::detail {

using document::Json;

// Thrown by the readers below; caught at the edge of each document reader.
struct SchemaMismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The member `key` of `object`, or null when absent. A value that is not an
// object is a mismatch.
const Json* member(const Json& object, std::string_view key);
// True when the member is absent or null.
bool absent_or_null(const Json& object, std::string_view key);

// Conversions of one present value; a mismatch when the kind or range is off.
std::string as_text(const Json& value);
double as_number(const Json& value);
bool as_flag(const Json& value);
// Any whole JSON number in range, integers written as 96.0 included.
std::uint32_t as_u32(const Json& value);
std::uint64_t as_u64(const Json& value);
std::int32_t as_i32(const Json& value);
std::vector<std::string> as_texts(const Json& value);

// Members with defaults.
std::string text_or(const Json& object, std::string_view key, std::string_view fallback = {});
double number_or(const Json& object, std::string_view key, double fallback);
bool flag_or(const Json& object, std::string_view key, bool fallback);
std::uint32_t u32_or(const Json& object, std::string_view key, std::uint32_t fallback);
std::uint64_t u64_or(const Json& object, std::string_view key, std::uint64_t fallback);
std::int32_t i32_or(const Json& object, std::string_view key, std::int32_t fallback);
std::vector<std::string> texts_or_empty(const Json& object, std::string_view key);
// An absent member reads as an empty object or array; another kind is a mismatch.
const Json& object_or_empty(const Json& object, std::string_view key);
const Json& array_or_empty(const Json& object, std::string_view key);

// A whole number in [low, high] when `value` is one, else no value. Never a
// mismatch: the callers raise their own code for a number out of range.
std::optional<std::int64_t> whole_in(const Json& value, std::int64_t low, std::int64_t high);

// An unsigned JSON integer (not negative, not written as a fraction or with
// a decimal point) below 2^32; no value for anything else.
std::optional<std::uint32_t> unsigned_32(const Json& object, std::string_view key);

// A text member that may be left out: absent reads as empty; present, it
// must be a string (null is not one). No value for anything else, so the
// caller raises its own code.
std::optional<std::string> optional_string(const Json& object, std::string_view key);

// A JSON array of numbers, each read as a double.
std::vector<double> as_numbers(const Json& value);

}  // namespace orvel::project::detail
