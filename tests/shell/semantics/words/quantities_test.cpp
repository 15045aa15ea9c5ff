// Quantities in both numeric locales and index positions on the gear.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "shell/semantics/semantics.hpp"
#include "support/design_builder.hpp"

namespace orvel::shell::quantities {
namespace {

// Turns numbers into text for English and German readers and checks the result against fixed
// tables. `show` yields the text, a flag for rounding and the unrounded value, and `text` and
// `exactly` are held to what it returned. Index positions take the same number format after being
// wrapped onto a gear, and the list functions build on them, up to a whole tier read through its
// laid facets. `read` goes the other way, from typed text to a number or to nothing. The tests
// share only these two locale constants.
constexpr auto en = NumericLocale::en_us;
constexpr auto de = NumericLocale::de_de;

// Decimals and the "≈" mark are separate rules of the kind. 7.123 gives "≈ 7.12" as `width` but a
// bare "7.12" as `nominal_width`, yet both report `rounded`. Notches and edge fractions drop
// trailing zeros, while a refractive index keeps two decimals and shows a third only when needed:
// 1.5 is "1.50", 1.544 stays "1.544". A value that rounds to zero loses its minus sign, and a kind
// outside the enumeration is shown as an angle is.
TEST(Quantities, ShowEachKindInBothLocales) {
  struct Case {
    Quantity quantity;
    double value;
    const char* en_text;
    const char* de_text;
    bool rounded;
    // Holds at most nine decimals in these cases, without trailing zeros, so 24 and a third reads
    // 24.333333333. It stays empty for a value that is not a number.
    const char* en_exact;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases{
      {Quantity::angle, 40.0, "40.00", "40,00", false, "40"},
      {Quantity::angle, 40.123, "\u2248 40.12", "\u2248 40,12", true, "40.123"},
      {Quantity::angle, -0.001, "\u2248 0.00", "\u2248 0,00", true, "-0.001"},
      {Quantity::notches, 24.0, "24", "24", false, "24"},
      {Quantity::notches, 24.5, "24.5", "24,5", false, "24.5"},
      {Quantity::notches, 24.0 + 1.0 / 3.0, "\u2248 24.33", "\u2248 24,33", true, "24.333333333"},
      {Quantity::depth, 2.0, "2.0000", "2,0000", false, "2"},
      {Quantity::coordinate, 1.23456, "\u2248 1.2346", "\u2248 1,2346", true, "1.23456"},
      {Quantity::ratio, 1.2345, "1.235", "1,235", true, "1.2345"},
      {Quantity::ratio, -0.0004, "0.000", "0,000", true, "-0.0004"},
      {Quantity::refractive_index, 1.5, "1.50", "1,50", false, "1.5"},
      {Quantity::refractive_index, 1.54, "1.54", "1,54", false, "1.54"},
      {Quantity::refractive_index, 1.544, "1.544", "1,544", false, "1.544"},
      {Quantity::refractive_index, 1.5444, "\u2248 1.544", "\u2248 1,544", true, "1.5444"},
      {Quantity::percent, 12.34, "12.3", "12,3", true, "12.34"},
      {Quantity::edge_fraction, 0.5, "0.5", "0,5", false, "0.5"},
      {Quantity::edge_fraction, 1.0 / 3.0, "\u2248 0.333", "\u2248 0,333", true, "0.333333333"},
      {Quantity::edge_fraction, 1.0, "1", "1", false, "1"},
      {Quantity::nominal_width, 7.123, "7.12", "7,12", true, "7.123"},
      {Quantity::width, 7.123, "\u2248 7.12", "\u2248 7,12", true, "7.123"},
      {Quantity::width, 7.0, "7.00", "7,00", false, "7"},
      {static_cast<Quantity>(99), 40.123, "\u2248 40.12", "\u2248 40,12", true, "40.123"},
      {Quantity::angle, nan, "", "", false, ""},
  };
  for (const Case& c : cases) {
    const Shown shown_en = show(c.quantity, c.value, en);
    const Shown shown_de = show(c.quantity, c.value, de);
    EXPECT_EQ(shown_en.text, c.en_text) << c.en_text;
    EXPECT_EQ(shown_de.text, c.de_text) << c.de_text;
    EXPECT_EQ(shown_en.rounded, c.rounded) << c.en_text;
    EXPECT_EQ(shown_de.rounded, c.rounded) << c.de_text;
    EXPECT_EQ(shown_en.exact, c.en_exact) << c.en_text;
    std::string de_exact = c.en_exact;
    // The exact text has no thousands separators, so changing the point to a comma is enough to
    // get the German form.
    for (char& ch : de_exact) ch = ch == '.' ? ',' : ch;
    EXPECT_EQ(shown_de.exact, de_exact) << c.de_text;
    EXPECT_EQ(text(c.quantity, c.value, en), shown_en.text);
    // The leading blank lets the remark follow another sentence directly, and an unrounded value
    // adds nothing at all, not even the blank.
    EXPECT_EQ(exactly(shown_en),
              c.rounded ? " Unrounded: " + std::string(c.en_exact) + "." : std::string{});
  }
  EXPECT_EQ(exactly(show(Quantity::angle, 40.123, de)), " Unrounded: 40,123.");
}

TEST(Quantities, ResolutionAndSameShown) {
  struct Case {
    Quantity quantity;
    double step;
  };
  // The steps are written as repeated divisions because `EXPECT_EQ` compares doubles bit for bit,
  // and a decimal literal need not land on the same last bit.
  const std::vector<Case> cases{
      {Quantity::angle, 1.0 / 10 / 10},         {Quantity::notches, 1.0 / 10 / 10},
      {Quantity::depth, 1.0 / 10 / 10 / 10 / 10}, {Quantity::coordinate, 1.0 / 10 / 10 / 10 / 10},
      {Quantity::ratio, 1.0 / 10 / 10 / 10},    {Quantity::refractive_index, 1.0 / 10 / 10 / 10},
      {Quantity::percent, 1.0 / 10},            {Quantity::edge_fraction, 1.0 / 10 / 10 / 10},
      {Quantity::nominal_width, 1.0 / 10 / 10}, {Quantity::width, 1.0 / 10 / 10},
  };
  for (const Case& c : cases) EXPECT_EQ(resolution(c.quantity), c.step);
  // Both values come to 40.12 at two decimals, while 40.126 below comes to 40.13.
  EXPECT_TRUE(same_shown(Quantity::angle, 40.123, 40.1249));
  EXPECT_FALSE(same_shown(Quantity::angle, 40.123, 40.126));
  EXPECT_TRUE(same_shown(Quantity::notches, 24.0, 24.001));
  EXPECT_EQ(list_separator(en), ',');
  // German lists need the semicolon because the comma is already the decimal sign: "7,5" has to
  // stay one number.
  EXPECT_EQ(list_separator(de), ';');
}

// A position is index plus fraction, taken round the gear, and a whole position at zero is written
// as the gear's own number. On 96, index 97 gives 1, index 0 with -0.25 gives 95.75, and index 96
// with 0.5 gives 0.5. A gear of 0 counts as 1, which keeps the wrap from dividing by zero.
// 4000000001 on 7 leaves 4, and such an index would not fit a signed 32-bit integer.
TEST(Quantities, IndexPositionsWrapIntoTheGear) {
  struct Case {
    std::uint32_t index;
    double fraction;
    std::uint32_t gear;
    NumericLocale locale;
    const char* text;
    bool rounded;
  };
  const std::vector<Case> cases{
      {0, 0.0, 96, en, "96", false},
      {96, 0.0, 96, en, "96", false},
      {97, 0.0, 96, en, "1", false},
      {5, 0.0, 0, en, "1", false},
      {5, 0.0, 1, en, "1", false},
      {4000000000u, 0.0, 0, en, "1", false},  // wrapped at once, not notch by notch
      {4000000001u, 0.0, 7, en, "4", false},
      {95, 0.5, 96, en, "95.5", false},
      {96, 0.5, 96, de, "0,5", false},
      {1, -0.5, 96, en, "0.5", false},
      {0, -0.25, 96, en, "95.75", false},
      {3, 1.0 / 3.0, 96, de, "\u2248 3,33", true},
      {3, 0.004, 96, en, "\u2248 3", true},
      {3, std::numeric_limits<double>::quiet_NaN(), 96, en, "", false},
  };
  for (const Case& c : cases) {
    const Shown shown = show_index(c.index, c.fraction, c.gear, c.locale);
    EXPECT_EQ(shown.text, c.text) << c.index << "+" << c.fraction << " on " << c.gear;
    EXPECT_EQ(shown.rounded, c.rounded) << c.text;
  }
}

// A list of bare indexes starts at its first entry and climbs round the gear from there: 5, 1, 90
// on 96 becomes 5, 90, 1. Duplicates are kept, and 0 is the same notch as 96. The mark for lying
// between notches comes from the fraction, not from the printed number, so 7 with -0.005 prints as
// "≈ 7" and still carries it.
TEST(Quantities, IndexTextsAndLists) {
  struct Case {
    std::string text;
    std::string expected;
  };
  using domain::IndexPosition;
  const std::vector<Case> cases{
      {index_list(std::vector<std::uint32_t>{5, 1, 90}, 96, en), "5, 90, 1"},
      {index_list(std::vector<std::uint32_t>{5, 1, 90}, 96, de), "5; 90; 1"},
      {index_list(std::vector<std::uint32_t>{96, 48, 0}, 96, en), "96, 96, 48"},
      {index_list(std::vector<std::uint32_t>{3, 2, 1}, 0, en), "1, 1, 1"},
      {index_list(std::vector<std::uint32_t>{}, 96, en), ""},
      {index_list(std::vector<IndexPosition>{{3, 0.0, 96}, {7, 0.5, 96}}, en),
       "3, 7.5 (between notches)"},
      {index_list(std::vector<IndexPosition>{{3, 0.0, 96}, {7, 0.5, 96}}, de),
       "3; 7,5 (between notches)"},
      {index_list(std::vector<IndexPosition>{{3, 0.004, 96}, {7, 0.0, 96}}, en), "\u2248 3, 7"},
      {index_list(std::vector<IndexPosition>{}, en), ""},
      {index_text({7, 0.5, 96}, en), "7.5 (between notches)"},
      {index_text({7, -0.005, 96}, de), "\u2248 7 (between notches)"},
      {index_text({7, 0.004, 96}, en), "\u2248 7"},
      {index_text({0, 0.0, 96}, en), "96"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(Quantities, BetweenNotchesFromHalfAHundredth) {
  struct Case {
    double fraction;
    bool between;
  };
  const std::vector<Case> cases{{0.0, false},  {0.004, false}, {-0.0049, false},
                                {0.005, true}, {-0.005, true}, {0.5, true}};
  for (const Case& c : cases) EXPECT_EQ(between_notches(c.fraction), c.between) << c.fraction;
}

TEST(Quantities, ATiersIndexesGoUpRoundItsGearFromItsFirstFacet) {
  using domain::FacetSide;
  using test_support::degrees;
  domain::Tier listed =
      test_support::listed_tier("mains", FacetSide::crown, degrees(35), 1.0, {5, 1, 90, 5});
  // The expected order starts from the first laid facet rather than the first listed index, so it
  // is taken from the layout and not written out by hand.
  const std::vector<domain::LaidFacet> laid = domain::facet_layout(listed);
  ASSERT_FALSE(laid.empty());
  std::vector<std::uint32_t> indexes;
  for (const domain::LaidFacet& facet : laid) indexes.push_back(facet.index);
  // The same as the list of bare indexes from the first laid facet.
  EXPECT_EQ(index_list(listed, en), index_list(indexes, 96, en));
  EXPECT_FALSE(between_notches(listed));

  // Four facets on 96 lie 24 notches apart, and the one at zero is written 96. On the gear of 80
  // below, the step is 20.
  const domain::Tier orbit =
      test_support::orbit_tier("girdle", FacetSide::girdle, degrees(90), 1.0, 96, 4);
  EXPECT_EQ(index_list(orbit, en), "96, 24, 48, 72");
  const domain::Tier on_80 =
      test_support::orbit_tier("girdle", FacetSide::girdle, degrees(90), 1.0, 80, 4, false, 80);
  EXPECT_EQ(index_list(on_80, de), "80; 20; 40; 60");

  // Each index takes the fraction of the first laid facet at it; the mark
  // is written once.
  domain::Tier between =
      test_support::listed_tier("stars", FacetSide::crown, degrees(20), 1.0, {10, 30});
  // One fractional entry is enough to make the whole tier count as between notches.
  between.generator.listing[1].fraction = 0.5;
  EXPECT_TRUE(between_notches(between));
  EXPECT_EQ(index_list(between, de), "10; 30,5 (between notches)");

  // The copy still had the fractional entry until its listing was cleared, so neither the text nor
  // the mark may outlive the facets.
  domain::Tier empty = between;
  empty.generator.listing.clear();
  EXPECT_EQ(index_list(empty, en), "");
  EXPECT_FALSE(between_notches(empty));
}

}  // namespace
}  // namespace orvel::shell::quantities

namespace orvel::shell::quantities {
namespace {

// A number typed into a field reads only when the field can show it again
// in its own decimals: a value whose text of the kind would pass 64
// characters has none (or only one cut short to an exponent) and is refused.
TEST(Quantities, AFieldReadsOnlyANumberItCanShowAgain) {
  struct Case {
    Quantity quantity;
    std::string_view text;
    NumericLocale locale;
    std::optional<double> read;
  };
  // The length depends on the kind's decimals: 1e61 reads as an angle with two, but not as a
  // refractive index, where room for a third is needed. A depth of 1e60 has at least 60 digits, a
  // point and four decimals, 65 characters in all. 1e400 is beyond the range of a double. The "≈"
  // that `show` puts in front is accepted on the way back.
  const std::vector<Case> cases{
      {Quantity::refractive_index, "1e308", en, std::nullopt},
      {Quantity::refractive_index, "-1e308", en, std::nullopt},
      {Quantity::refractive_index, "\u2248 1,54", de, 1.54},
      {Quantity::refractive_index, "1e60", en, 1e60},
      {Quantity::refractive_index, "1e61", en, std::nullopt},
      {Quantity::angle, "1e61", en, 1e61},
      {Quantity::angle, "1e62", en, std::nullopt},
      {Quantity::depth, "1e58", en, 1e58},
      {Quantity::depth, "1e60", en, std::nullopt},
      {Quantity::depth, "-1e58", en, -1e58},
      {Quantity::depth, "-1e60", en, std::nullopt},
      {Quantity::width, "-1e308", en, std::nullopt},
      {Quantity::ratio, "1e70", en, std::nullopt},
      {Quantity::percent, "1e308", de, std::nullopt},
      {Quantity::notches, "1e400", en, std::nullopt},
      {Quantity::edge_fraction, "abc", en, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.quantity, c.text, c.locale), c.read) << c.text << " as kind " << static_cast<int>(c.quantity);
  }
}

}  // namespace
}  // namespace orvel::shell::quantities
