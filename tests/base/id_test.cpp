// Tests of tagged identifiers: text form, parsing and generation.
#include "base/base.hpp"

#include <gtest/gtest.h>

#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "support/mutation.hpp"

namespace orvel::base {
namespace {

// Checks identifiers made of two 64-bit words, high and low, whose tag type keeps one kind from
// being mixed with another. Text runs both ways, through to_string and parse, and new values come
// either from from_stable_name, which repeats for the same names, or from an IdGenerator, which
// stamps fixed bits onto words drawn from an entropy source. Tests that need exact results inject
// their own source, and the others draw from the system. The parsing tests expect this one message
// for every refusal they check.
constexpr const char* malformed = "identifier must contain 32 hexadecimal digits";

// Mixing kinds must fail to compile, so these checks break the build and not a test run. Testing
// constructibility as well as convertibility rules out an explicit conversion too.
static_assert(!std::is_convertible_v<TierId, DesignId>);
static_assert(!std::is_constructible_v<DesignId, TierId>);
static_assert(!std::equality_comparable_with<TierId, DesignId>);
static_assert(!std::totally_ordered_with<TierId, MachineId>);

// Usable while compiling: fixed identities can be constants.
static_assert(ProjectId::from_stable_name("", "") ==
              ProjectId{0xaf63bd4cc949e4b1ULL, 0x5d3dbb248025c8b5ULL});

TEST(IdText, WritesHighWordFirstAsLowerCaseHex) {
  const std::string text = TierId{1, 2}.to_string();
  ASSERT_EQ(text.size(), 32u);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The high word fills positions 0 to 15 and the low word 16 to 31, each padded with zeros, so
    // the words 1 and 2 show up only at 15 and 31.
    const char expected = i == 15 ? '1' : i == 31 ? '2' : '0';
    EXPECT_EQ(text[i], expected) << "position " << i + 1;
  }
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((DesignId{0x0123456789abcdefULL, 0xfedcba9876543210ULL}.to_string()),
            "0123456789abcdeffedcba9876543210");
}

// Hyphens are skipped wherever they stand, even doubled or at the ends, so grouping carries no
// meaning and is not checked.
TEST(IdParse, AcceptsDigitsInEitherCaseWithHyphensAnywhere) {
  const DesignId expected{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
  for (const char* text : {
           "0123456789abcdeffedcba9876543210",
           "0123456789ABCDEFFEDCBA9876543210",
           "01234567-89ab-cdef-fedc-ba9876543210",
           "01234567--89ab-cdef-fedc-ba9876543210",
           "-0123456789abcdeffedcba9876543210-",
           "---0123456789abcdef-fedcba9876543210",
       }) {
    const auto parsed = DesignId::parse(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, expected) << text;
  }
}

// The texts with "g" and "0x" have the right length of 32 and fail only on a character, while the
// 31 and 33 digit texts fail only on their count.
TEST(IdParse, RefusesAnythingButExactly32HexDigits) {
  for (const char* text : {
           "",
           "-",
           "0123456789abcdeffedcba987654321",    // 31 digits
           "0123456789abcdeffedcba98765432100",  // 33 digits
           "0123456789abcdefgedcba9876543210",   // a letter g
           "0123456789abcdef fedcba9876543210",  // a space
           "{0123456789abcdeffedcba9876543210}",
           "0123456789abcdeffedcba9876543210\n",
           "0x23456789abcdeffedcba9876543210",
       }) {
    const auto parsed = TierId::parse(text);
    ASSERT_FALSE(parsed.has_value()) << '"' << text << '"';
    EXPECT_EQ(parsed.error(), malformed);
  }
  // A text with an embedded zero byte is not cut short.
  const std::string with_nul = std::string("0123456789abcdeffedcba9876543210") + '\0';
  // The zero byte counts as a 33rd character. A parser that stopped at it would see 32 good digits
  // and accept.
  EXPECT_FALSE(TierId::parse(with_nul).has_value());
}

TEST(IdParse, RoundTripsEveryTextForm) {
  IdGenerator generator;
  // The fixed values cover all bits clear, all bits set, and a high word with only its top bit
  // set, where lost zeros or signed handling would show.
  std::vector<TierId> ids{TierId{}, TierId{1, 2}, TierId{~0ULL, ~0ULL},
                          TierId{0x8000000000000000ULL, 1}};
  for (int i = 0; i < 32; ++i) ids.push_back(generator.generate<TierIdTag>());
  for (const TierId& id : ids) {
    const auto parsed = TierId::parse(id.to_string());
    ASSERT_TRUE(parsed.has_value()) << id.to_string();
    EXPECT_EQ(*parsed, id);
  }
}

TEST(IdOrder, ComparesHighThenLowAsUnsigned) {
  EXPECT_LT((TierId{0, ~0ULL}), (TierId{1, 0}));
  EXPECT_LT((TierId{1, 1}), (TierId{1, 0x8000000000000000ULL}));
  // As signed numbers these would compare the other way round, because the top bit would make the
  // second one negative.
  EXPECT_LT((TierId{0x7fffffffffffffffULL, 0}), (TierId{0x8000000000000000ULL, 0}));
  EXPECT_EQ((TierId{3, 4}), (TierId{3, 4}));
  // The keys are given in reverse. The high word decides first, so {1, 5} leads {2, 0} despite its
  // larger low word.
  std::map<TierId, int> keyed{{TierId{2, 0}, 2}, {TierId{1, 5}, 1}};
  EXPECT_EQ(keyed.begin()->second, 1);
}

TEST(IdStableName, DerivesTheDocumentedIdentities) {
  const ProjectId empty = ProjectId::from_stable_name("", "");
  EXPECT_EQ(empty.high, 0xaf63bd4cc949e4b1ULL);
  EXPECT_EQ(empty.low, 0x5d3dbb248025c8b5ULL);
  // The exact digits are pinned because a changed derivation would give the same names a different
  // identity.
  EXPECT_EQ(ProjectId::from_stable_name("project", "new-1").to_string(),
            "28d400af818e055fc923c264fd58243c");
  EXPECT_EQ(ProjectId::from_stable_name("project", "new-1"),
            ProjectId::from_stable_name("project", "new-1"));
  // Both pairs join to "abc", so the boundary between the two parts must count in the derivation.
  EXPECT_NE(ProjectId::from_stable_name("ab", "c"), ProjectId::from_stable_name("a", "bc"));
  EXPECT_NE(ProjectId::from_stable_name("project", "new-1"),
            ProjectId::from_stable_name("project", "new-2"));
}

// The words a fake source returns and the identifier expected from them. The text may contain a
// space for legibility, which is removed before comparing.
struct StampCase {
  EntropyWords words;
  const char* text;
};

// Digit 12 is replaced by 4, and the top two bits of the low word become binary 10. A leading f
// (1111) therefore turns into b (1011), and a leading 0 turns into 8.
TEST(IdGenerate, StampsVersionFourAndTheRfcVariant) {
  for (const StampCase& c : {
           StampCase{{~0ULL, ~0ULL}, "ffffffffffff4fffbfffffffffffffff"},
           StampCase{{0, 0}, "00000000000040008000000000000000"},
           StampCase{{0x0123456789abcdefULL, 0xfedcba9876543210ULL},
                     "0123456789ab4def bedcba9876543210"},
       }) {
    IdGenerator generator([w = c.words] { return w; });
    std::string expected = c.text;
    std::erase(expected, ' ');
    EXPECT_EQ(generator.generate<MachineIdTag>().to_string(), expected);
  }
}

TEST(IdGenerate, SystemSourceMintsDistinctStampedIdentifiers) {
  IdGenerator defaulted;
  // A generator given an empty source must still work, and its identifiers are held to the same
  // checks as the default one's.
  IdGenerator over_empty{EntropySource{}};
  std::set<PlacementId> seen;
  for (IdGenerator* generator : {&defaulted, &over_empty}) {
    for (int i = 0; i < 200; ++i) {
      const PlacementId id = generator->generate<PlacementIdTag>();
      const std::string text = id.to_string();
      EXPECT_EQ(text[12], '4') << text;
      // With the top two bits fixed at 10, the first digit of the low word can only be 8, 9, a or
      // b.
      EXPECT_NE(std::string("89ab").find(text[16]), std::string::npos) << text;
      // The set is shared by both generators, so all 400 identifiers must differ, not just the 200
      // from each.
      EXPECT_TRUE(seen.insert(id).second) << "repeated " << text;
    }
  }
}

// The sixteen bytes of a draw become two words with no byte in common: were
// the second word read from (some of) the first word's bytes, its low bytes
// would repeat the first word's high bytes in every draw.
TEST(IdGenerate, SystemEntropyTakesItsTwoWordsFromDifferentBytes) {
  constexpr int draws = 1024;
  std::array<int, 8> repeats{};  // by how many bytes the second word would start late
  std::set<std::uint64_t> words;
  for (int i = 0; i < draws; ++i) {
    const EntropyWords drawn = system_entropy();
    words.insert(drawn[0]);
    words.insert(drawn[1]);
    for (int shift = 0; shift < 8; ++shift) {
      const int bits = 64 - 8 * shift;
      // The full-width mask is a case of its own because shifting a 64-bit value by 64 is
      // undefined.
      const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
      // For shift 7, the top byte of the first word is compared with the lowest byte of the
      // second. Chance gives about 1024 / 256 = 4 matches there, far below the limit of 32.
      if ((drawn[0] >> (8 * shift)) == (drawn[1] & mask))
        ++repeats[static_cast<std::size_t>(shift)];
    }
  }
  // One byte in common by chance: 1 in 256 draws; never in most of them.
  for (int shift = 0; shift < 8; ++shift)
    EXPECT_LT(repeats[static_cast<std::size_t>(shift)], 32) << shift;
  EXPECT_EQ(words.size(), 2u * draws);
}

TEST(IdGenerate, DrawsOnePairOfWordsPerIdentifier) {
  std::uint64_t calls = 0;
  // The counter serves as both words, so the identifiers show which draw they came from as well as
  // how many were made.
  IdGenerator generator([&calls] {
    ++calls;
    return EntropyWords{calls, calls};
  });
  const RoughId first = generator.generate<RoughIdTag>();
  const RoughId second = generator.generate<RoughIdTag>();
  EXPECT_EQ(calls, 2u);
  // The first draw gives 1, and the version digit sits at bits 12 to 15 of the high word, which
  // makes 0x4001.
  EXPECT_EQ(first.high, 0x4001u);
  EXPECT_EQ(second.high, 0x4002u);
  EXPECT_EQ(second.low, 0x8000000000000002ULL);
}


TEST(IdParse, MutatedTextsParseExactlyWhenTheyHold32HexDigits) {
  const std::vector<std::string> fixtures{"0123456789abcdeffedcba9876543210",
                                          "01234567-89AB-cdef-FEDC-ba9876543210",
                                          "-0123456789abcdef-fedcba9876543210-"};
  std::size_t accepted = 0;
  test_support::run_mutations(
      fixtures, 0x1d128, test_support::mutation_runs(4000), [&](std::string_view text) {
        // The rule stated apart from the parser: drop the dashes, and what
        // is left must be 32 hexadecimal digits, read high word first.
        std::string digits;
        bool only_hex = true;
        for (const char c : text) {
          if (c == '-') continue;
          const bool hex =
              (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
          only_hex = only_hex && hex;
          // Capitals are lowered because to_string writes lower case, and the result is compared
          // with these digits below.
          digits += static_cast<char>(hex && c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
        }
        const auto parsed = DesignId::parse(text);
        if (!only_hex || digits.size() != 32) {
          // A failed assertion leaves only this callback, so it ends the check of one text and not
          // the whole test by itself.
          ASSERT_FALSE(parsed.has_value()) << '"' << text << '"';
          EXPECT_EQ(parsed.error(), malformed);
          return;
        }
        ASSERT_TRUE(parsed.has_value()) << '"' << text << '"';
        EXPECT_EQ(parsed->to_string(), digits);
        ++accepted;
      });
  // Without this, a run in which every mutated text was refused would pass without once checking a
  // parsed value.
  EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace orvel::base
