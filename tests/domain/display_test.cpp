// Tests of the rounding and text of shown numbers.
#include "domain/domain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvel::domain {
namespace {

using display::Places;
using display::Quantity;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One row of input and the exact text expected for it. The separator is the decimal mark, and the
// quantity may be a value outside the named kinds.
struct ShownCase {
  Quantity quantity;
  double x;
  char separator;
  std::string text;
};

TEST(DisplayShown, WritesEachKindWithItsDecimalsAndSeparator) {
  // Some kinds keep their trailing zeros and others drop them. An index of 12.0 becomes "12",
  // while a refractive index keeps at least two decimals, so 1.5 gives "1.50" and 1.5401 rounds to
  // 1.540 and then gives "1.54". Thousands are not grouped, and a result that rounds to zero
  // carries no minus sign.
  const std::vector<ShownCase> cases = {
      {Quantity::millimetres, -0.004, '.', "0.00"},
      {Quantity::percent, 0.04, '.', "0.0"},
      {Quantity::ratio, 1.0, ',', "1,000"},
      {Quantity::design_units, 0.5, '.', "0.5000"},
      {Quantity::index, 12.25, '.', "12.25"},
      {Quantity::index, 12.5, ',', "12,5"},
      {Quantity::index, 12.0, '.', "12"},
      {Quantity::refractive_index, 1.5401, '.', "1.54"},
      {Quantity::refractive_index, 1.5, '.', "1.50"},
      {Quantity::refractive_index, 1.544, ',', "1,544"},
      {Quantity::plan_refractive_index, 1.54, '.', "1.540"},
      {Quantity::edge_fraction, 0.25, '.', "0.25"},
      {Quantity::tangent_ratio, 2.0, '.', "2"},
      {Quantity::angle, 41.0, ',', "41,00"},
      {Quantity::scale, 0.5, '.', "0.50"},
      {Quantity::carats, 1234567.891, '.', "1234567.89"},
      {Quantity::specific_gravity, -3.5, ',', "-3,50"},
      {Quantity::percent, -0.04, ',', "0,0"},
      {Quantity::index, -0.001, '.', "0"},
      {static_cast<Quantity>(99), 1.005, '.', "1.01"},
  };
  for (const ShownCase& c : cases) {
    EXPECT_EQ(display::shown(c.quantity, c.x, c.separator), c.text)
        << "quantity " << static_cast<unsigned>(c.quantity) << " x " << c.x;
  }
}

TEST(DisplayShown, RoundsHalvesAwayFromZeroWithTieTolerance) {
  // Stored a hair below the half, meant as the half.
  EXPECT_EQ(display::shown(Quantity::millimetres, 1.0049999999, '.'), "1.01");
  // Negative values mirror positive ones: -1.0049999999 scales to -100.49999999, counts as the
  // half and goes away from zero to -101.
  EXPECT_EQ(display::shown(Quantity::millimetres, -1.0049999999, '.'), "-1.01");
  EXPECT_EQ(display::shown(Quantity::millimetres, 2.345, '.'), "2.35");
  EXPECT_EQ(display::shown(Quantity::millimetres, -2.345, '.'), "-2.35");
  // Clearly below the half stays down.
  EXPECT_EQ(display::shown(Quantity::millimetres, 1.0049990, '.'), "1.00");
  // The rounded number must equal the literal 1.01 itself, so callers may compare a shown value
  // with a typed one.
  EXPECT_EQ(display::shown_value(Quantity::millimetres, 1.0049999999), 1.01);
  EXPECT_EQ(display::shown_value(Quantity::percent, 0.25), 0.3);
}

// A scaled value within 1e-7 of a half is the half; farther below it is
// not. At two decimals 1.0049999995 scales to 100.4999999500 (5e-8 below
// the half) and 1.004999995 to 100.4999995 (5e-7 below it).
TEST(DisplayShown, TheTieToleranceIsATenMillionthOfTheLastDecimal) {
  struct Case {
    double value;
    const char* text;
  };
  // Both signs are run on each side of the limit, because a tolerance added without regard to sign
  // would pull negative values the wrong way.
  for (const Case& c : {Case{1.0049999995, "1.01"}, Case{-1.0049999995, "-1.01"},
                        Case{1.004999995, "1.00"}, Case{-1.004999995, "-1.00"}}) {
    EXPECT_EQ(display::shown(Quantity::millimetres, c.value, '.'), c.text) << c.value;
  }
  // One decimal: 0.2499999951 scales to 2.499999951 (4.9e-8 below the half).
  EXPECT_EQ(display::shown(Quantity::percent, 0.2499999951, '.'), "0.3");
  // This one scales to 2.49999951, 4.9e-7 below the half and outside the tolerance, so it rounds
  // down.
  EXPECT_EQ(display::shown(Quantity::percent, 0.249999951, '.'), "0.2");
}

TEST(DisplayShown, NegativeZeroLosesItsSign) {
  const double value = display::shown_value(Quantity::millimetres, -0.001);
  EXPECT_EQ(value, 0.0);
  // -0.0 compares equal to 0.0, so the check above cannot see a kept sign; signbit can.
  EXPECT_FALSE(std::signbit(value));
  EXPECT_EQ(display::shown(Quantity::angle, -0.0, '.'), "0.00");
}

// Text is empty for NaN and both infinities, and rounded is false, so no rounding mark appears
// either. shown_value instead passes the value through. A finite input can also end up here: 1e307
// with four decimals scales to 1e311, beyond the largest double.
TEST(DisplayShown, NonFiniteValuesShowNothing) {
  for (const double x : {nan, inf, -inf}) {
    for (const Quantity q : {Quantity::angle, Quantity::index, Quantity::refractive_index}) {
      EXPECT_EQ(display::shown(q, x, '.'), "");
      EXPECT_EQ(display::shown_set(q, x, ','), "");
      EXPECT_FALSE(display::rounded(q, x));
    }
  }
  EXPECT_TRUE(std::isnan(display::shown_value(Quantity::angle, nan)));
  EXPECT_EQ(display::shown_value(Quantity::angle, -inf), -inf);
  // The scaling overflows: no text rather than "inf".
  EXPECT_EQ(display::shown(Quantity::design_units, 1e307, '.'), "");
}

TEST(DisplayShown, HugeValuesStillGiveAValidText) {
  // Scaled by 100 this is 1e72, still finite, so a text of more than seventy characters is due. A
  // fixed buffer sized for ordinary numbers would not hold it.
  const std::string text = display::shown(Quantity::millimetres, 1e70, ',');
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('.'), std::string::npos);
}

TEST(DisplayPlaces, KindsOutsideTheTableFollowTheDefault) {
  // The fields are the decimals rounded to, whether trailing zeros stay, and the fewest decimals
  // left when they are dropped. So {3, false, 2} rounds to three and may drop one zero.
  EXPECT_EQ(display::places(Quantity::angle), (Places{2, true, 0}));
  EXPECT_EQ(display::places(Quantity::scale), (Places{2, true, 0}));
  EXPECT_EQ(display::places(static_cast<Quantity>(13)), (Places{2, true, 0}));
  EXPECT_EQ(display::places(Quantity::refractive_index), (Places{3, false, 2}));
  EXPECT_EQ(display::places(Quantity::tangent_ratio), (Places{4, false, 0}));
  EXPECT_EQ(display::places(Quantity::percent), (Places{1, true, 0}));
}

TEST(DisplayRounded, TellsWhetherTheTextHidesARounding) {
  EXPECT_TRUE(display::rounded(Quantity::millimetres, 2.345));
  EXPECT_EQ(display::shown_set(Quantity::millimetres, 2.345, '.'), "\u2248 2.35");
  EXPECT_EQ(display::shown_set(Quantity::millimetres, 2.345, ','), "\u2248 2,35");
  EXPECT_FALSE(display::rounded(Quantity::ratio, 0.5));
  EXPECT_EQ(display::shown_set(Quantity::ratio, 0.5, '.'), "0.500");
  // The 0.001 is lost at two decimals, yet it is one part in 1e15 of the value and does not count
  // as a rounding.
  EXPECT_FALSE(display::rounded(Quantity::carats, 1e12 + 0.001));
}

// Equality is judged on the result, not on distance: 1.004 and 1.006 are closer than 1.001 and
// 1.004 but fall on either side of a half. NaN and infinity match because both give an empty text.
TEST(DisplaySameShown, ComparesTheTexts) {
  EXPECT_TRUE(display::same_shown(Quantity::millimetres, 1.001, 1.004));
  EXPECT_FALSE(display::same_shown(Quantity::millimetres, 1.004, 1.006));
  EXPECT_TRUE(display::same_shown(Quantity::millimetres, -0.001, 0.001));
  EXPECT_TRUE(display::same_shown(Quantity::angle, nan, inf));
}

// One notch is 360 degrees divided by the gear, and a gear of 0 is read as 1. The result is not
// wrapped to one turn, so 5 notches on a gear of 1 give 1800.
TEST(DisplayNotches, ConvertsNotchesToDegrees) {
  EXPECT_EQ(display::degrees_of_notches(24, 96), 90.0);
  EXPECT_EQ(display::degrees_of_notches(5, 0), 1800.0);
  EXPECT_EQ(display::degrees_of_notches(5, 1), 1800.0);
  EXPECT_EQ(display::degrees_of_notches(1, 2), 180.0);
}

// With a decimal comma, "1,5, 2,5" would be hard to split, so the list switches to semicolons.
TEST(DisplayListSeparator, KeepsListsReadableWithADecimalComma) {
  EXPECT_EQ(display::list_separator(','), "; ");
  EXPECT_EQ(display::list_separator('.'), ", ");
}

}  // namespace
}  // namespace orvel::domain
