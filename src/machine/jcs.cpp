// Canonical JSON emission: numbers, strings, arrays and sorted objects.

#include "machine/detail/jcs.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include "base/base.hpp"
#include "machine/detail/jcs_text.hpp"

namespace orvel::machine::jcs {

namespace detail {

base::Diagnostic error(base::Code code, std::string_view subject) {
  return base::raised("machine.jcs", component_version, code, subject);
}

namespace {

template <class T>
base::Expected<T> refuse(base::Code code, std::string_view subject = {}) {
  return base::failure<T>(error(code, subject));
}

// The longest 64-bit texts, such as -9223372036854775808, take 20 characters, so the buffer has
// room to spare.
template <class Int>
base::Expected<std::string> integer_text(Int value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc{}) return refuse<std::string>("jcs_number_conversion_failed");
  return std::string(buffer, end);
}

}  // namespace

base::Expected<std::string> number_text(double value) {
  // JSON has no text for NaN or the infinities.
  if (!std::isfinite(value)) return refuse<std::string>("jcs_non_finite_number");
  // Negative zero compares equal to zero, so it also becomes "0". Zero must leave here, or the
  // magnitude test below would send it to exponent form.
  if (value == 0.0) return std::string("0");
  // The shortest round-trip digits, always in exponent form, then laid out
  // the way ECMAScript writes a Number.
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc{}) return refuse<std::string>("jcs_number_conversion_failed");
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t marker = text.find_first_of("eE");
  if (marker == std::string_view::npos) return std::string(text);

  // Splits the text into sign, digits and exponent: -125.0 arrives as "-1.25e+02" and yields a
  // negative sign, digits "125" and exponent 2.
  const bool negative = text.front() == '-';
  std::string digits;
  for (const char c : text.substr(negative ? 1 : 0, marker - (negative ? 1 : 0))) {
    if (c != '.') digits.push_back(c);
  }
  std::string_view exponent_text = text.substr(marker + 1);
  bool exponent_negative = false;
  // `from_chars` does not accept a leading plus, so the sign is taken off and applied after
  // parsing.
  if (!exponent_text.empty() && (exponent_text.front() == '+' || exponent_text.front() == '-')) {
    exponent_negative = exponent_text.front() == '-';
    exponent_text.remove_prefix(1);
  }
  long exponent = 0;
  const auto parsed =
      std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  if (exponent_text.empty() || parsed.ec != std::errc{} ||
      parsed.ptr != exponent_text.data() + exponent_text.size()) {
    return refuse<std::string>("jcs_number_conversion_failed");
  }
  if (exponent_negative) exponent = -exponent;

  std::string out;
  if (negative) out.push_back('-');
  const long k = static_cast<long>(digits.size());
  const double magnitude = std::fabs(value);
  // The decimal point belongs after the first `exponent + 1` digits. ECMAScript writes plain
  // decimals from 1e-6 up to, but not including, 1e21, and exponent form outside that range.
  if (magnitude >= 1e-6 && magnitude < 1e21) {
    if (exponent < 0) {
      // For 0.00125 the digits are "125" and the exponent is -3, so two zeros go between "0." and
      // the digits.
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent + 1 >= k) {
      // For 1200 the digits are "12" and the exponent is 3, so 3 + 1 - 2 = 2 zeros follow. When
      // the digits just reach the point, none are added.
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - k), '0');
    } else {
      // The point falls inside the digits: 12.5 has "125" and exponent 1, giving "12", the point
      // and "5".
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
  } else {
    // Gives "1.5e-7" or "1e+21". `integer_text` writes a minus itself and drops the padding zeros
    // of the exponent, so only the plus is added by hand.
    out.push_back(digits.front());
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    if (exponent >= 0) out.push_back('+');
    auto written = integer_text(exponent);
    if (!written) return written;
    out += *written;
  }
  return out;
}

base::Expected<std::vector<std::uint16_t>> utf16_units(std::string_view text) {
  std::vector<std::uint16_t> units;
  // Bytes bound the number of units: even a four-byte sequence becomes only two.
  units.reserve(text.size());
  const auto bad = [] { return refuse<std::vector<std::uint16_t>>("jcs_invalid_utf8"); };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto [point, length] = base::utf8_sequence_at(text, i);
    // A zero length marks an invalid sequence; going on would also leave `i` where it is and never
    // end the loop.
    if (length == 0) return bad();
    if (point <= 0xFFFF) {
      units.push_back(static_cast<std::uint16_t>(point));
    } else {
      // Surrogate pair. 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset after the
      // shift: U+1F600 gives 0x7D + 0xD7C0 = 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
      units.push_back(static_cast<std::uint16_t>((point >> 10) + 0xD7C0));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (point & 0x3FF)));
    }
    i += length;
  }
  return units;
}

base::Expected<std::string> quoted(std::string_view text) {
  // The units are thrown away; the call is there to refuse invalid UTF-8, which lets the loop
  // below copy bytes of multi-byte characters unchanged.
  if (auto units = utf16_units(text); !units) return std::unexpected(std::move(units.error()));
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case 0x08:
        out += "\\b";
        break;
      case 0x09:
        out += "\\t";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0D:
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(hex[byte >> 4]);
          out.push_back(hex[byte & 0x0F]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

base::Expected<std::string> emit_object(const Object& object) {
  // Holds views into the keys of `object`, as `members` does, so both depend on the object staying
  // unchanged during the call.
  std::set<std::string_view> seen;
  std::vector<Member> members;
  members.reserve(object.size());
  for (const auto& [key, value] : object) {
    if (!seen.insert(key).second) return refuse<std::string>("jcs_duplicate_object_key", key);
    auto units = utf16_units(key);
    if (!units) return std::unexpected(std::move(units.error()));
    members.push_back(Member{key, std::move(*units), &value});
  }
  // Unit order is not byte order: U+1F600 begins with unit 0xD83D and sorts before U+FF61, though
  // its UTF-8 bytes sort after. Keys are distinct by now, so no ties are left to the unstable
  // sort.
  std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
    return std::lexicographical_compare(a.units.begin(), a.units.end(), b.units.begin(),
                                        b.units.end());
  });
  std::string out = "{";
  bool first = true;
  for (const Member& member : members) {
    if (!first) out.push_back(',');
    first = false;
    auto key = quoted(member.key);
    if (!key) return key;
    out += *key;
    out.push_back(':');
    auto value = emit(*member.value);
    if (!value) return value;
    out += *value;
  }
  out.push_back('}');
  return out;
}

// The cases are the positions in `Value::Variant`, with the object as the default; reordering the
// alternatives there breaks this switch. Arrays keep their element order, and the first refusal
// inside a nested value ends the whole emission.
base::Expected<std::string> emit(const Value& value) {
  switch (value.value.index()) {
    case 0:
      return std::string("null");
    case 1:
      return std::string(std::get<bool>(value.value) ? "true" : "false");
    case 2:
      return integer_text(std::get<std::int64_t>(value.value));
    case 3:
      return integer_text(std::get<std::uint64_t>(value.value));
    case 4:
      return number_text(std::get<double>(value.value));
    case 5:
      return quoted(std::get<std::string>(value.value));
    case 6: {
      std::string out = "[";
      bool first = true;
      for (const Value& element : std::get<Array>(value.value)) {
        if (!first) out.push_back(',');
        first = false;
        auto text = emit(element);
        if (!text) return text;
        out += *text;
      }
      out.push_back(']');
      return out;
    }
    default:
      return emit_object(std::get<Object>(value.value));
  }
}

}  // namespace detail

base::Expected<std::string> canonicalize(const Value& value) { return detail::emit(value); }

}  // namespace orvel::machine::jcs
