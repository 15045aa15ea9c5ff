// Strict member readers shared by the project documents.

#include "project/detail/json_members.hpp"

#include <cmath>
#include <limits>

namespace orvel::project::detail {

namespace {

// Reads typed values out of parsed JSON and refuses a value of the wrong kind by throwing
// SchemaMismatch. The as_ functions convert one value; the _or functions look a key up through
// member() and use their fallback only when the key is absent, so an explicit null reaches the
// converter and is refused there. whole_in, unsigned_32 and optional_string report an unsuitable
// value as nullopt instead, although the lookup inside the last two still throws when the
// container is not an object.
const Json& empty_object() {
  // Lives as long as the program, so object_or_empty can return a reference even when the key is
  // absent.
  static const Json value = Json::object();
  return value;
}

const Json& empty_array() {
  static const Json value = Json::array();
  return value;
}

// Being noreturn, it lets a converter such as as_u64 end in this call without a return value.
[[noreturn]] void mismatch(std::string_view what) { throw SchemaMismatch(std::string(what)); }

// The value as a whole number within [low, high], from any of JSON's three
// number kinds. Floats must be finite and integral; the range is checked
// before any conversion so nothing wraps.
std::optional<long double> whole_value(const Json& value) {
  // Unsigned is asked first because is_number_integer is true for unsigned numbers too, and 2^64-1
  // read as a signed value would come out as -1.
  if (value.is_number_unsigned()) return static_cast<long double>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<long double>(value.get<std::int64_t>());
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // Infinity equals its own truncation, so it has to be ruled out separately. 2.5 truncates to 2
    // and is refused; 3.0 is kept.
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    return static_cast<long double>(number);
  }
  return std::nullopt;
}

}  // namespace

// A missing key gives a null pointer, while a key holding JSON null gives a pointer to that null
// value. The pointer refers into `object`, so it must not outlive it.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) mismatch("expected an object");
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Unlike the _or readers, this treats an explicit null like a missing key.
bool absent_or_null(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value == nullptr || value->is_null();
}

std::string as_text(const Json& value) {
  if (!value.is_string()) mismatch("expected a string");
  return value.get<std::string>();
}

// Integers are accepted as well; whole numbers beyond 2^53 may be rounded in the double.
double as_number(const Json& value) {
  if (!value.is_number()) mismatch("expected a number");
  return value.get<double>();
}

bool as_flag(const Json& value) {
  if (!value.is_boolean()) mismatch("expected true or false");
  return value.get<bool>();
}

// 7.0 reads as 7, while -1 and 7.5 are refused by whole_in. The unsigned branch compares before it
// casts, since 2^32 would otherwise wrap to 0.
std::uint32_t as_u32(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > std::numeric_limits<std::uint32_t>::max()) mismatch("number out of range");
    return static_cast<std::uint32_t>(number);
  }
  const auto whole = whole_in(value, 0, std::numeric_limits<std::uint32_t>::max());
  if (!whole) mismatch("expected an unsigned 32-bit number");
  return static_cast<std::uint32_t>(*whole);
}

// Treats each number kind itself, because the bounds of whole_in are signed and cannot express
// values from 2^63 upwards.
std::uint64_t as_u64(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0) mismatch("expected an unsigned number");
    return static_cast<std::uint64_t>(number);
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // 2^64 itself is out of range; every double below it converts exactly.
    if (std::isfinite(number) && std::trunc(number) == number && number >= 0.0 &&
        number < 18446744073709551616.0) {
      return static_cast<std::uint64_t>(number);
    }
  }
  mismatch("expected an unsigned 64-bit number");
}

std::int32_t as_i32(const Json& value) {
  const auto whole = whole_in(value, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max());
  if (!whole) mismatch("expected a signed 32-bit number");
  return static_cast<std::int32_t>(*whole);
}

// A single element that is not a string refuses the whole array.
std::vector<std::string> as_texts(const Json& value) {
  if (!value.is_array()) mismatch("expected an array of strings");
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const Json& element : value) texts.push_back(as_text(element));
  return texts;
}

std::vector<double> as_numbers(const Json& value) {
  if (!value.is_array()) mismatch("expected an array of numbers");
  std::vector<double> numbers;
  numbers.reserve(value.size());
  for (const Json& element : value) numbers.push_back(as_number(element));
  return numbers;
}

std::string text_or(const Json& object, std::string_view key, std::string_view fallback) {
  const Json* value = member(object, key);
  return value == nullptr ? std::string(fallback) : as_text(*value);
}

double number_or(const Json& object, std::string_view key, double fallback) {
  const Json* value = member(object, key);
  return value == nullptr ? fallback : as_number(*value);
}

bool flag_or(const Json& object, std::string_view key, bool fallback) {
  const Json* value = member(object, key);
  return value == nullptr ? fallback : as_flag(*value);
}

std::uint32_t u32_or(const Json& object, std::string_view key, std::uint32_t fallback) {
  const Json* value = member(object, key);
  return value == nullptr ? fallback : as_u32(*value);
}

std::uint64_t u64_or(const Json& object, std::string_view key, std::uint64_t fallback) {
  const Json* value = member(object, key);
  return value == nullptr ? fallback : as_u64(*value);
}

std::int32_t i32_or(const Json& object, std::string_view key, std::int32_t fallback) {
  const Json* value = member(object, key);
  return value == nullptr ? fallback : as_i32(*value);
}

std::vector<std::string> texts_or_empty(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value == nullptr ? std::vector<std::string>{} : as_texts(*value);
}

// The reference points into `object` or to the shared empty value, so it is good only while
// `object` lives. An explicit null counts as present and is refused.
const Json& object_or_empty(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr) return empty_object();
  if (!value->is_object()) mismatch("expected an object");
  return *value;
}

const Json& array_or_empty(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr) return empty_array();
  if (!value->is_array()) mismatch("expected an array");
  return *value;
}

// Both bounds are inclusive. With 0 and 2^32-1 as bounds, 1e300 gives nullopt before the cast is
// reached.
std::optional<std::int64_t> whole_in(const Json& value, std::int64_t low, std::int64_t high) {
  const auto whole = whole_value(value);
  if (!whole || *whole < static_cast<long double>(low) || *whole > static_cast<long double>(high)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*whole);
}

// Absent, of the wrong kind and out of range all give nullopt, so a caller cannot tell them apart.
std::optional<std::uint32_t> unsigned_32(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  // A JSON integer only: 3.0 is refused like -1 and 2^32.
  if (!value->is_number_integer()) return std::nullopt;
  const auto whole = whole_in(*value, 0, std::numeric_limits<std::uint32_t>::max());
  if (!whole) return std::nullopt;
  return static_cast<std::uint32_t>(*whole);
}

// A missing key gives an empty string, not nullopt; nullopt means that the key holds something
// other than text, null included.
std::optional<std::string> optional_string(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::string();
  if (!value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace orvel::project::detail
