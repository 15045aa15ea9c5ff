// Plain number text and the reading of typed numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "shell/semantics/semantics.hpp"
#include "support/mutation.hpp"

namespace orvel::shell {
namespace {

constexpr auto en = NumericLocale::en_us;
constexpr auto de = NumericLocale::de_de;

TEST(DecimalText, RoundsToTheToleranceInFixedNotation) {
  struct Case {
    double value;
    NumericLocale locale;
    double tolerance;
    const char* text;
  };
  const std::vector<Case> cases{
      {0.1 + 0.2, en, 1e-9, "0.3"},
      {2.0000004, en, 1e-6, "2"},
      {-1e-12, en, 1e-9, "0"},
      {-0.0000001, en, 1e-6, "0"},
      {-0.0, en, 1e-9, "0"},
      {12.0, en, 1e-9, "12"},
      {1234.5, de, 1e-9, "1234,5"},
      {0.000001, en, 1e-9, "0.000001"},
      {-40.1234567894, de, 1e-9, "-40,123456789"},
      {-0.5, en, 1.0, "-1"},  // half away from zero
      {2.5, en, 1.0, "3"},
      {std::numeric_limits<double>::quiet_NaN(), en, 1e-9, ""},
      {-std::numeric_limits<double>::infinity(), en, 1e-9, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::decimal_text(c.value, c.locale, c.tolerance), c.text) << c.text;
  }
  EXPECT_EQ(format_number(1234.5, de), "1234,5");
  EXPECT_EQ(format_number(2.0000004, en), "2");
}

// An angle given in radians reads in degrees, to a billionth, in the locale.
TEST(DecimalText, AnglesInRadiansReadAsDegrees) {
  const NumericLocale en = NumericLocale::en_us;
  const NumericLocale de = NumericLocale::de_de;
  EXPECT_EQ(detail::angle_degrees_text(std::numbers::pi / 4.0, en), "45");
  EXPECT_EQ(detail::angle_degrees_text(std::numbers::pi / 4.0 + 0.7 * std::numbers::pi / 180.0, de), "45,7");
  EXPECT_EQ(detail::angle_degrees_text(-std::numbers::pi / 2.0, en), "-90");
  EXPECT_EQ(detail::angle_degrees_text(40.1234567894 * std::numbers::pi / 180.0, en), "40.123456789");
  EXPECT_EQ(detail::angle_degrees_text(std::numeric_limits<double>::quiet_NaN(), en), "");
}

// A plain number (a tint, a viewport setting) keeps six decimals: a
// setting typed to the millionth reads back as typed.
TEST(DecimalText, APlainNumberKeepsSixDecimals) {
  struct Case {
    double value;
    NumericLocale locale;
    const char* text;
  };
  const Case cases[] = {
      {0.123456, en, "0.123456"},
      {0.123456, de, "0,123456"},
      {0.1234564, en, "0.123456"},
      {0.1234565001, en, "0.123457"},
      {-0.000001, en, "-0.000001"},
      {0.0000004, en, "0"},
      {1.25, en, "1.25"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number(c.value, c.locale), c.text) << c.value;
}

// Every finite double has a text, also where the billionth can no longer be
// carried (from about 1e7 the value's own last bit is coarser): such values
// are written as they are, so the text reads back as the very same double.
TEST(DecimalText, EveryFiniteDoubleHasATextThatReadsBack) {
  struct Case {
    double value;
    double read_back;
  };
  const double largest = std::numeric_limits<double>::max();
  const double subnormal = std::numeric_limits<double>::denorm_min() * 12345.0;
  const std::vector<Case> cases{
      {1e63, 1e63},
      {1e64, 1e64},
      {1e100, 1e100},
      {-1e300, -1e300},
      {1.8e299, 1.8e299},  // where scaling by a billion overflowed
      {largest, largest},
      {-largest, -largest},
      {12345678.123456789, 12345678.123456789},
      {subnormal, 0.0},  // far below the billionth
  };
  for (const NumericLocale locale : {en, de}) {
    for (const Case& c : cases) {
      const std::string text = detail::decimal_text(c.value, locale, 1e-9);
      ASSERT_FALSE(text.empty()) << c.value;
      EXPECT_EQ(text.find('e'), std::string::npos) << text;
      const std::optional<double> back = quantities::parse(text, locale);
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_EQ(*back, c.read_back) << text;
    }
  }
  EXPECT_EQ(detail::decimal_text(1e100, en, 1e-9).size(), 101u);
  EXPECT_EQ(detail::decimal_text(-largest, en, 1e-9).size(), 310u);
  // The exact form of a shown quantity goes the same way.
  EXPECT_EQ(quantities::show(quantities::Quantity::depth, 1e100, en).exact,
            detail::decimal_text(1e100, en, 1e-9));
}

TEST(ParseNumber, AcceptsAndRefusesTypedTextsInBothLocales) {
  struct Case {
    const char* text;
    NumericLocale locale;
    std::optional<double> value;
  };
  const std::optional<double> none;
  const std::vector<Case> cases{
      {"40.5", en, 40.5},
      {" \u2248 40.5", en, 40.5},
      {"\u224840.5", en, 40.5},
      {"+40.5", en, 40.5},
      {"4 0.5", en, 40.5},
      {"\t40.5\n", en, 40.5},
      {"-40.5", en, -40.5},
      {"1e1", en, 10.0},
      {"-2.5E-2", en, -0.025},
      {".5", en, 0.5},
      {"5.", en, 5.0},
      {"1e-400", en, 0.0},
      {"-0.0001e-320", en, -0.0},
      {"4.9e-324", en, std::numeric_limits<double>::denorm_min()},
      {"40,5", en, none},
      {"1,000.5", en, none},
      {"", en, none},
      {"   ", en, none},
      {"1.5x", en, none},
      {"1e", en, none},
      {"1e+", en, none},
      {".", en, none},
      {"-", en, none},
      {"+", en, none},
      {"+-5", en, -5.0},  // one "+" is dropped, the rest is a number
      {"1.2.3", en, none},
      {"1e400", en, none},
      {"0.01e311", en, none},
      {"0.001e311", en, 1e308},
      {"1e99999999999999999999", en, none},
      {"0x10", en, none},
      {"\u2248\u2248 40", en, none},
      {"x \u2248 40", en, none},
      {"inf", en, none},
      {"nan", en, none},
      {"infinity", en, none},
      {"40,5", de, 40.5},
      {" \u2248 40,12", de, 40.12},
      {"1 000,5", de, 1000.5},
      {"-0,5", de, -0.5},
      {"+1e3", de, 1000.0},
      {"40.5", de, none},
      {"1,2,3", de, none},
      {"1.000,5", de, none},
      {"inf", de, none},
      {"nan", de, none},
  };
  for (const Case& c : cases) {
    const std::optional<double> parsed = quantities::parse(c.text, c.locale);
    EXPECT_EQ(parsed, c.value) << "'" << c.text << "' in "
                               << (c.locale == de ? "de-DE" : "en-US");
  }
}

// Typed text is outside input: damaged texts never crash the reader, never
// give a non-finite value, and every value read shows and reads back.
TEST(ParseNumber, MutatedTypedTextsGiveFiniteValuesOrNone) {
  const std::vector<std::string> seeds{"40.5", "\u2248 40,12", "-1.25e-3", "1 000,5",
                                       "+90", ".5", "1e308", "0,000000001"};
  test_support::Mutator mutator(0x5eed62);
  const std::size_t runs = test_support::mutation_runs(4000);
  for (std::size_t i = 0; i < runs; ++i) {
    const std::string text = mutator.mutate(seeds[i % seeds.size()], seeds);
    for (const NumericLocale locale : {en, de}) {
      const std::optional<double> value = quantities::parse(text, locale);
      if (!value) continue;
      ASSERT_TRUE(std::isfinite(*value)) << text;
      const std::optional<double> back =
          quantities::parse(detail::decimal_text(*value, locale, 1e-9), locale);
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_LE(std::fabs(*back - *value), 1e-9 * std::fmax(1.0, std::fabs(*value))) << text;
    }
  }
}

}  // namespace
}  // namespace orvel::shell
