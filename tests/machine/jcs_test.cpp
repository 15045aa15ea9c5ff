// Canonical JSON: numbers, strings, key order, refusals, and a mutation run.

#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "document/json.hpp"
#include "machine/detail/jcs_text.hpp"
#include "support/mutation.hpp"

namespace orvel::machine::jcs {
namespace {

std::string text_of(const Value& value) {
  auto text = canonicalize(value);
  EXPECT_TRUE(text.has_value());
  return text ? *text : std::string("<refused>");
}

void expect_refused(const Value& value, std::string_view code, std::string_view subject = {}) {
  const auto text = canonicalize(value);
  ASSERT_FALSE(text.has_value()) << *text;
  ASSERT_EQ(text.error().size(), 1u);
  const base::Diagnostic& d = text.error()[0];
  EXPECT_EQ(d.code.text(), code);
  EXPECT_EQ(d.message_key, "machine.jcs." + std::string(code));
  EXPECT_EQ(d.component_version, "orvel-jcs-v1");
  EXPECT_EQ(d.severity, base::Severity::error);
  EXPECT_EQ(d.subject, subject);
}

// Expected texts are the ECMAScript Number-to-String results (what
// JSON.stringify gives for each value in any JavaScript engine).
TEST(CanonicalNumber, DoublesAreWrittenAsEcmaScriptDoes) {
  const std::pair<double, std::string_view> table[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {100.0, "100"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1234567.8, "1234567.8"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {5e-324, "5e-324"},
      {9007199254740992.0, "9007199254740992"},  // 2^53
      {123456789012345680000.0, "123456789012345680000"},
      {-1.7976931348623157e308, "-1.7976931348623157e+308"},
      {0.5, "0.5"},
      {12.25, "12.25"},
      {1e-6 * 1.5, "0.0000015"},
  };
  for (const auto& [value, expected] : table) {
    EXPECT_EQ(text_of(Value(value)), expected) << value;
  }
}

TEST(CanonicalNumber, NonFiniteDoublesAreRefused) {
  for (const double value :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    expect_refused(Value(value), "jcs_non_finite_number");
    expect_refused(Value(Array{Value(1), Value(value)}), "jcs_non_finite_number");
  }
}

TEST(CanonicalNumber, IntegersAreExactOverTheirWholeRange) {
  EXPECT_EQ(text_of(Value(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(text_of(Value(std::numeric_limits<std::int64_t>::max())), "9223372036854775807");
  EXPECT_EQ(text_of(Value(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(text_of(Value(std::int64_t{-7})), "-7");
  EXPECT_EQ(text_of(Value(std::uint64_t{0})), "0");
  // 2^53 + 1 is not a double; as an integer it must stay exact.
  EXPECT_EQ(text_of(Value(std::int64_t{9007199254740993})), "9007199254740993");
}

TEST(CanonicalString, EscapesOnlyWhatMustBeEscaped) {
  const std::pair<std::string, std::string_view> table[] = {
      {std::string("\x1f"), "\"\\u001f\""},
      {std::string("\x00", 1), "\"\\u0000\""},
      {std::string("\x7f/"), "\"\x7f/\""},
      {std::string("caf\xc3\xa9"), "\"caf\xc3\xa9\""},
      {std::string(""), "\"\""},
      {std::string("\b\t\n\f\r\"\\"), "\"\\b\\t\\n\\f\\r\\\"\\\\\""},
      {std::string("\x0b"), "\"\\u000b\""},
      {std::string("\xf0\x9f\x98\x80"), "\"\xf0\x9f\x98\x80\""},
  };
  for (const auto& [input, expected] : table) EXPECT_EQ(text_of(Value(input)), expected);
}

TEST(CanonicalString, InvalidUtf8IsRefusedInValuesAndKeys) {
  for (const std::string& bad :
       {std::string("\xc0\xaf"), std::string("\xed\xa0\x80"), std::string("\xf4\x90\x80\x80"),
        std::string("\xe2\x82"), std::string("\x80"), std::string("a\xff"),
        std::string("\xe0\x80\x80"), std::string("\xf0\x80\x80\x80"), std::string("\xc2\x41")}) {
    expect_refused(Value(bad), "jcs_invalid_utf8");
    expect_refused(Value(Object{{bad, Value(1)}}), "jcs_invalid_utf8");
  }
}

TEST(CanonicalObject, MembersSortByUtf16CodeUnitsAtEveryLevel) {
  const Value nested = Object{
      {"b", Value(Object{{"z", Value(1)}, {"aa", Value(2)}, {"a", Value(3)}})},
      {"a", Value(Array{Value(3), Value(1), Value(2)})},
  };
  EXPECT_EQ(text_of(nested), R"({"a":[3,1,2],"b":{"a":3,"aa":2,"z":1}})");

  // U+1F600 is 0xD83D 0xDE00 in UTF-16 and sorts before U+FF5E (0xFF5E),
  // although its code point and its UTF-8 bytes (F0 ...) order after EF BD 9E.
  const std::string grin = "\xf0\x9f\x98\x80";
  const std::string tilde = "\xef\xbd\x9e";
  const Value pair = Object{{tilde, Value(1)}, {grin, Value(2)}};
  EXPECT_EQ(text_of(pair), "{\"" + grin + "\":2,\"" + tilde + "\":1}");

  // The sort keys themselves: UTF-16 surrogate pairs as the Unicode standard
  // gives them (U+10000 is D800 DC00, U+10FFFF is DBFF DFFF).
  const std::pair<std::string, std::vector<std::uint16_t>> units[] = {
      {grin, {0xD83D, 0xDE00}},
      {"\xf0\x90\x80\x80", {0xD800, 0xDC00}},
      {"\xf4\x8f\xbf\xbf", {0xDBFF, 0xDFFF}},
      {tilde, {0xFF5E}},
      {"a\xc3\xa9", {0x61, 0xE9}},
  };
  for (const auto& [text, expected] : units) {
    EXPECT_EQ(detail::utf16_units(text).value(), expected);
  }

  EXPECT_EQ(text_of(Value(Array{})), "[]");
  EXPECT_EQ(text_of(Value(Object{})), "{}");
  EXPECT_EQ(text_of(Value(Array{Value(nullptr), Value(true), Value(false), Value("x")})),
            R"([null,true,false,"x"])");
}

TEST(CanonicalObject, DuplicateKeysAreRefusedEvenWithEqualValues) {
  expect_refused(Value(Object{{"id", Value(1)}, {"id", Value(1)}}), "jcs_duplicate_object_key",
                 "id");
  // Key checks of an object come before any member text: the duplicate wins
  // over a non-finite value of an earlier member.
  expect_refused(Value(Object{{"a", Value(std::nan(""))}, {"b", Value(1)}, {"b", Value(2)}}),
                 "jcs_duplicate_object_key", "b");
  // Members are written in sorted order, so the first refusal among sorted
  // members wins.
  expect_refused(Value(Object{{"b", Value(std::string("\x80"))}, {"a", Value(std::nan(""))}}),
                 "jcs_non_finite_number");
}

// Any JSON a reader may meet, turned into a Value as a caller would.
Value from_json(const document::Json& json) {
  switch (json.type()) {
    case document::Json::value_t::null:
      return Value(nullptr);
    case document::Json::value_t::boolean:
      return Value(json.get<bool>());
    case document::Json::value_t::number_integer:
      return Value(json.get<std::int64_t>());
    case document::Json::value_t::number_unsigned:
      return Value(json.get<std::uint64_t>());
    case document::Json::value_t::number_float:
      return Value(json.get<double>());
    case document::Json::value_t::string:
      return Value(json.get<std::string>());
    case document::Json::value_t::array: {
      Array array;
      for (const auto& element : json) array.push_back(from_json(element));
      return Value(std::move(array));
    }
    case document::Json::value_t::object: {
      Object object;
      for (const auto& [key, element] : json.items()) object.emplace_back(key, from_json(element));
      return Value(std::move(object));
    }
    default:
      return Value(nullptr);
  }
}

TEST(CanonicalMutation, ArbitraryBytesNeverCrashAndEveryRefusalIsOneDiagnostic) {
  const std::vector<std::string> fixtures = {
      R"({"b":[1,2.5,-0.0,1e21,"x\u0001"],"a":{"aa":null,"a":true},"c":18446744073709551615})",
      "{\"\xf0\x9f\x98\x80\":\"caf\xc3\xa9\",\"\xef\xbd\x9e\":[1e-7,5e-324]}",
      R"([{"id":1},{"id":2,"name":"\\\"quoted\\\""}])",
  };
  const document::DiagnosticContext context{"machine", "orvel-machine-v1",
                                            "non_finite_machine_value"};
  std::size_t refused = 0;
  const auto check = [&](const Value& value) {
    const auto text = canonicalize(value);
    if (!text) {
      ++refused;
      ASSERT_EQ(text.error().size(), 1u);
      EXPECT_TRUE(text.error()[0].message_key.starts_with("machine.jcs."));
      return;
    }
    // A canonical text is JSON and canonical again after a round trip.
    const auto reparsed = document::parse_json(*text, 256, "canonical", context);
    ASSERT_TRUE(reparsed.has_value()) << *text;
    EXPECT_EQ(canonicalize(from_json(*reparsed)).value_or("<refused>"), *text);
  };
  test_support::run_mutations(
      fixtures, 20261213, test_support::mutation_runs(3000), [&](std::string_view bytes) {
        // Raw bytes as a string, as a key, and as the bits of a double.
        check(Value(std::string(bytes)));
        check(Value(Object{{std::string(bytes), Value(1)}, {"k", Value(2)}}));
        if (bytes.size() >= 8) {
          double bits = 0;
          std::memcpy(&bits, bytes.data(), sizeof bits);
          check(Value(bits));
        }
        auto parsed = document::parse_json(bytes, 64, "mutated", context);
        if (parsed) check(from_json(*parsed));
      });
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace orvel::machine::jcs
