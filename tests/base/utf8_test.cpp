/*
 * Checks the UTF-8 decoder against a table of boundary byte patterns, then the whole-text check by
 * the same strict rule. Each table row is decoded at the start of its bytes and again behind two
 * ASCII letters, and that longer text also goes through the whole-text check, so both functions
 * must agree on what is well formed.
 */
#include "base/base.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvel::base {
namespace {

struct Case {
  std::string_view name;
  std::string bytes;
  std::uint32_t code_point;  // when well formed
  std::size_t length;        // 0 when not
};

TEST(Utf8, EachSequenceIsDecodedOrRefusedByTheStrictRule) {
  // The refused rows sit just outside the accepted ones: E0 9F BF would decode to 0x7FF, which
  // already fits in two bytes, so it is overlong. The bytes come from plain literals, which end at
  // the first zero byte, so a row holding U+0000 would need an explicit length.
  const Case cases[] = {
      {"ascii", "A", 0x41, 1},
      {"last one byte", "\x7F", 0x7F, 1},
      {"first two byte", "\xC2\x80", 0x80, 2},
      {"last two byte", "\xDF\xBF", 0x7FF, 2},
      {"first three byte", "\xE0\xA0\x80", 0x800, 3},
      {"euro", "\xE2\x82\xAC", 0x20AC, 3},
      {"before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
      {"after the surrogates", "\xEE\x80\x80", 0xE000, 3},
      {"last three byte", "\xEF\xBF\xBF", 0xFFFF, 3},
      {"first four byte", "\xF0\x90\x80\x80", 0x10000, 4},
      {"last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"overlong two byte", "\xC0\xAF", 0, 0},
      {"overlong C1", "\xC1\xBF", 0, 0},
      {"overlong three byte", "\xE0\x9F\xBF", 0, 0},
      {"overlong four byte", "\xF0\x8F\xBF\xBF", 0, 0},
      {"first surrogate", "\xED\xA0\x80", 0, 0},
      {"last surrogate", "\xED\xBF\xBF", 0, 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"lead F5", "\xF5\x80\x80\x80", 0, 0},
      {"lead F8", "\xF8\x88\x80\x80\x80", 0, 0},
      {"lone continuation", "\x80", 0, 0},
      {"truncated three byte", "\xE2\x82", 0, 0},
      {"truncated four byte", "\xF0\x90\x80", 0, 0},
      {"ascii where a continuation belongs", "\xC3\x41", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const Utf8Sequence found = utf8_sequence_at(c.bytes, 0);
    EXPECT_EQ(found.length, c.length);
    if (c.length != 0) {
      EXPECT_EQ(found.code_point, c.code_point);
    }
    // A sequence is read where it starts, whatever comes before it.
    const std::string behind = "ab" + c.bytes;
    EXPECT_EQ(utf8_sequence_at(behind, 2).length, c.length);
    // Holds only while a row is exactly one sequence: an accepted row's length equals its byte
    // count, while a refused row has length 0 but at least one byte.
    EXPECT_EQ(is_strict_utf8(behind), c.length == c.bytes.size());
  }
}

TEST(Utf8, AWholeTextIsStrictOnlyWhenEverySequenceIs) {
  EXPECT_TRUE(is_strict_utf8(""));
  EXPECT_TRUE(is_strict_utf8("Ortsname \xC3\xBC\xE2\x82\xAC\xF0\x9F\x92\x8E"));
  EXPECT_FALSE(is_strict_utf8("fine until the end \xE2\x82"));
  EXPECT_FALSE(is_strict_utf8("\xED\xA0\x80 then fine"));
}

}  // namespace
}  // namespace orvel::base
