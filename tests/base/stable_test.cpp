// Tests of machine-independent text: numbers, hashes, case folding and slugs.
#include "base/base.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel::base {
namespace {

// Pins the exact text of hashes, numbers, lower-cased strings and slugs, so that a change in any
// of these forms shows up as a failed comparison. Most tests walk a table of inputs and expected
// results, and a new case is usually just a new row. Expected digests are stored as bare hex
// digits in the table, and the test adds the "sha256:" prefix that the function writes. The tests
// are independent of one another.
struct DigestCase {
  std::string message;
  const char* hex;
};

// Padding adds at least 9 bytes, one marker and eight of length, to blocks of 64. A message of 55
// bytes just fits one block and 56 needs a second; likewise 119 fits two and 120 needs a third.
std::vector<DigestCase> digest_cases() {
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnop"
       "qrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      // Around the point where the length field needs an extra block, and
      // around the second block boundary.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
      {std::string(127, 'a'), "c57e9278af78fa3cab38667bef4ce29d783787a2f731d4e12200270f0c32320a"},
      {std::string(128, 'a'), "6836cf13bac400e9105071cd6af47084dfacad4e5e302c94bfed24e013afb73e"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

TEST(Sha256, MatchesPublishedDigests) {
  for (const DigestCase& c : digest_cases()) {
    // The trace names the length and not the message, since one message is a million characters
    // long.
    SCOPED_TRACE("length " + std::to_string(c.message.size()));
    const std::string hash = sha256(c.message);
    // The prefix takes 7 characters and the digest 64.
    EXPECT_EQ(hash.size(), 71u);
    EXPECT_EQ(hash, std::string("sha256:") + c.hex);
  }
}

TEST(Sha256, HashesEveryByteValueTheSameThroughEachOverload) {
  std::vector<std::uint8_t> octets;
  // Four rounds of 256 values give 1024 bytes, which is 16 full blocks, with zero bytes and values
  // above 127 among them.
  for (int repeat = 0; repeat < 4; ++repeat)
    for (int value = 0; value < 256; ++value) octets.push_back(static_cast<std::uint8_t>(value));
  // Building from iterators keeps the zero bytes, where building from a plain character pointer
  // would stop at the first.
  const std::string text(octets.begin(), octets.end());

  const std::string expected =
      "sha256:785b0751fc2c53dc14a4ce3d800e69ef9ce1009eb327ccf458afe09c242c26c9";
  EXPECT_EQ(sha256(std::span<const std::uint8_t>(octets)), expected);
  EXPECT_EQ(sha256(text), expected);
}

// Older files stored a source file's hash as the bare digits; only exactly
// those gain the prefix.
TEST(Sha256, PrefixesOnlyBareLowerCaseDigests) {
  const std::string digits("785b0751fc2c53dc14a4ce3d800e69ef9ce1009eb327ccf458afe09c242c26c9");
  const std::string upper("785B0751FC2C53DC14A4CE3D800E69EF9CE1009EB327CCF458AFE09C242C26C9");
  EXPECT_EQ(prefixed_sha256(digits), "sha256:" + digits);
  // Text that already has the prefix is left alone, so applying the function twice does no harm.
  EXPECT_EQ(prefixed_sha256("sha256:" + digits), "sha256:" + digits);
  EXPECT_EQ(prefixed_sha256(upper), upper);
  // With 63 digits this is no longer a full digest, so it comes back unchanged and without an
  // error.
  EXPECT_EQ(prefixed_sha256(digits.substr(1)), digits.substr(1));
  EXPECT_EQ(prefixed_sha256(""), "");
}

struct DoubleCase {
  double value;
  const char* text;
};

// Seventeen significant digits are enough to read back the same double, and trailing zeros are
// dropped. 1e16 has exactly 17 digits and stays plain, while 1e17 would need 18 and switches to an
// exponent. At the small end 0.0001 is still plain and 1e-5 is not. Negative zero keeps its sign.
TEST(StableDouble, WritesSeventeenSignificantDigits) {
  for (const DoubleCase& c : {
           DoubleCase{0.1, "0.10000000000000001"},
           DoubleCase{1.0, "1"},
           DoubleCase{100.0, "100"},
           DoubleCase{1e16, "10000000000000000"},
           DoubleCase{1e17, "1e+17"},
           DoubleCase{1e-5, "1.0000000000000001e-05"},
           DoubleCase{0.0001, "0.0001"},
           DoubleCase{0.0, "0"},
           DoubleCase{-0.0, "-0"},
           DoubleCase{-2.5, "-2.5"},
           DoubleCase{1.0 / 3.0, "0.33333333333333331"},
           DoubleCase{std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
           DoubleCase{std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
           DoubleCase{-1.5e-300, "-1.5000000000000001e-300"},
       }) {
    EXPECT_EQ(stable_double(c.value), c.text);
  }
}

TEST(StableDouble, RefusesNonFiniteValues) {
  for (const double value :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::signaling_NaN()}) {
    try {
      stable_double(value);
      // Reached only when the call returns normally, so a value that is quietly written out counts
      // as a failure.
      ADD_FAILURE() << "no exception for a non-finite value";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "stable_double requires a finite value");
    }
  }
}

TEST(Decimal, WritesWholeNumbersAtBothEndsOfTheirRange) {
  EXPECT_EQ(decimal(0), "0");
  EXPECT_EQ(decimal(96), "96");
  EXPECT_EQ(decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(signed_decimal(0), "0");
  EXPECT_EQ(signed_decimal(-7), "-7");
  EXPECT_EQ(signed_decimal(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  // The lowest value has no positive counterpart in 64 bits, so writing it by negating first would
  // overflow.
  EXPECT_EQ(signed_decimal(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(AsciiLower, LowersOnlyAsciiCapitals) {
  EXPECT_EQ(ascii_lower("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "abcdefghijklmnopqrstuvwxyz");
  // The characters "@", "[", "`" and "{" sit directly outside the two letter ranges and catch a
  // bound that is off by one.
  EXPECT_EQ(ascii_lower("@[`{ Mixed 09 \xC3\x84"), "@[`{ mixed 09 \xC3\x84");  // Ä stays as it is
  // The explicit length of 3 keeps the zero byte in the string, and the "B" after it must still be
  // lowered.
  EXPECT_EQ(ascii_lower(std::string("A\0B", 3)), std::string("a\0b", 3));
  EXPECT_EQ(ascii_lower(""), "");
}

struct SlugCase {
  const char* text;
  const char* slug;
};

// Any run of other characters becomes one hyphen, and none is kept at the ends: "
// --Hello__World!!" gives "hello-world". Bytes outside ASCII count as separators too, so
// "Gr\xC3\xBCn 2" gives "gr-n-2". If no letter or digit remains, the slug is "unnamed".
TEST(StableSlug, JoinsLettersAndDigitsWithSingleHyphens) {
  // The split literals matter: a hex escape takes in every hex digit that follows, so the "b" and
  // "e" of "ber" would otherwise become part of it.
  for (const SlugCase& c : {
           SlugCase{"Round Brilliant", "round-brilliant"},
           SlugCase{"  --Hello__World!!", "hello-world"},
           SlugCase{"!?.,;", "unnamed"},
           SlugCase{"", "unnamed"},
           SlugCase{"\xC3\x9C"
                    "ber",
                    "ber"},
           SlugCase{"Gr\xC3\xBC"
                    "n 2",
                    "gr-n-2"},
           SlugCase{"A1b2", "a1b2"},
           SlugCase{"trailing  ", "trailing"},
           // The ends of both letter ranges and of the digits are letters
           // and digits too.
           SlugCase{"Zz buzz", "zz-buzz"},
           SlugCase{"a-z A-Z 0-9", "a-z-a-z-0-9"},
           SlugCase{"{z}[Z]`a`@A@/0/:9:", "z-z-a-a-0-9"},
       }) {
    EXPECT_EQ(stable_slug(c.text), c.slug) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace orvel::base
