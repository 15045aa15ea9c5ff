// Tests of the text of gear places and refractive-index ranges.
#include "domain/domain.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>


namespace orvel::domain {
namespace {


// One row of the table below: a place as index, fraction and gear count, the form and decimal sign
// to write it with, and the text expected.
struct IndexTextCase {
  IndexPosition position;
  IndexForm form;
  char decimal;
  std::string text;
};

// Added by the noted form only, so the rows can join it to the number.
const std::string note = " (between notches)";

TEST(IndexText, WritesAPlaceInEachForm) {
  const std::vector<IndexTextCase> cases = {
      {{96, 0.0, 96}, IndexForm::plain, '.', "96"},
      {{96, 0.0, 96}, IndexForm::noted, '.', "96"},
      {{96, 0.0, 96}, IndexForm::precise, '.', "96"},
      {{0, 0.0, 96}, IndexForm::plain, '.', "96"},
      {{0, 0.0, 96}, IndexForm::precise, ',', "96"},
      {{12, 0.5, 96}, IndexForm::plain, '.', "12.5"},
      {{12, 0.5, 96}, IndexForm::plain, ',', "12,5"},
      {{12, 0.125, 96}, IndexForm::plain, '.', "12.13"},
      {{12, 0.125, 96}, IndexForm::precise, '.', "12.125"},
      {{12, 0.125, 96}, IndexForm::precise, ',', "12,125"},
      {{12, 0.004, 96}, IndexForm::plain, '.', "12"},
      {{12, 0.004, 96}, IndexForm::noted, '.', "12"},
      {{12, 0.25, 96}, IndexForm::noted, '.', "12.25" + note},
      {{12, 0.25, 96}, IndexForm::noted, ',', "12,25" + note},
      {{12, 0.005, 96}, IndexForm::noted, '.', "12.01" + note},
      {{1, 0.005, 96}, IndexForm::noted, '.', "1" + note},
      {{1, -0.25, 96}, IndexForm::plain, '.', "0.75"},
      {{1, -1.5, 96}, IndexForm::plain, '.', "95.5"},
      {{96, 0.3, 96}, IndexForm::plain, '.', "0.3"},
      {{12, 1.0 / 3.0, 96}, IndexForm::precise, '.', "12.3333333333"},
      {{48, 0.0, 96}, IndexForm::precise, '.', "48"},
      {{100, 0.0, 120}, IndexForm::precise, '.', "100"},
      {{100, 0.0, 120}, IndexForm::plain, '.', "100"},
      {{5, 0.5, 0}, IndexForm::plain, '.', "0.5"},  // gear 0 read as 1
  };
  for (const IndexTextCase& c : cases) {
    EXPECT_EQ(index_text(c.position, c.form, c.decimal), c.text)
        << c.position.index << " + " << c.position.fraction << " form "
        << static_cast<unsigned>(c.form);
  }
}

TEST(IndexText, FarPlacesWrapOntoTheGearAndNonFiniteGivesNoText) {
  // Places many turns away land on the same notch as their remainder.
  EXPECT_EQ(index_text({1, -96e12, 96}, IndexForm::plain, '.'), "1");
  // The index does not fit a signed 32-bit integer. On a gear of 1 every whole notch is the same
  // place, so only the half remains.
  EXPECT_EQ(index_text({4000000000u, 0.5, 1}, IndexForm::plain, '.'), "0.5");
  // Neighbouring doubles near 1e300 are much further apart than a whole gear, so no particular
  // notch can be expected, only that some text comes back.
  EXPECT_FALSE(index_text({1, 1e300, 96}, IndexForm::precise, '.').empty());

  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  for (const double fraction : {nan, inf, -inf}) {
    for (const IndexForm form : {IndexForm::plain, IndexForm::noted, IndexForm::precise}) {
      // A place that is not a number has no notch to name, so each form gives empty text instead
      // of "nan" or "inf".
      EXPECT_EQ(index_text({12, fraction, 96}, form, '.'), "");
    }
  }
}

TEST(IndexText, PreciseExponentKeepsItsZeros) {
  // A place a hair past the count notch: 12 significant digits need an
  // exponent, whose zeros are not trailing zeros of the number.
  const std::string text = index_text({96, 1e-10, 96}, IndexForm::precise, ',');
  // Trimming zeros from the end of the whole text would turn e-10 into e-1, a number a thousand
  // million times larger.
  EXPECT_NE(text.find("e-10"), std::string::npos) << text;
  // The comma must replace the point in exponent form too.
  EXPECT_EQ(text.find('.'), std::string::npos) << text;
}

TEST(LineIndexesText, JoinsTheEndsOfALine) {
  const std::string dash = "\u2013";
  // The flag picks the line: false runs from the count to half the gear, true from a quarter to
  // three quarters.
  EXPECT_EQ(line_indexes_text(96, false, '.', dash), "96" + dash + "48");
  EXPECT_EQ(line_indexes_text(96, true, '.', dash), "24" + dash + "72");
  // On an odd gear the far end falls between notches: 75 / 2 = 37.5.
  EXPECT_EQ(line_indexes_text(75, false, '.', dash), "75" + dash + "37.5");
  EXPECT_EQ(line_indexes_text(75, true, '.', dash), "18.75" + dash + "56.25");
  EXPECT_EQ(line_indexes_text(10, false, ',', dash), "10" + dash + "5");
  EXPECT_EQ(line_indexes_text(10, true, ',', dash), "2,5" + dash + "7,5");
  // As in index_text, a gear of 0 is read as 1, so the ends are 1 and 0.5.
  EXPECT_EQ(line_indexes_text(0, false, '.', dash), "1" + dash + "0.5");
}

TEST(RiRangeText, WritesEachShapeOfRange) {
  const std::string dash = "\u2013";
  // Logs each value that the first formatter is asked to write, so the test can see when no call
  // was made.
  std::vector<double> formatted;
  const std::function<std::string(double)> format = [&](double x) {
    formatted.push_back(x);
    return display::shown(display::Quantity::plan_refractive_index, x, '.');
  };
  const std::function<std::string(double)> two = [](double x) {
    return display::shown(display::Quantity::millimetres, x, ',');
  };
  const RiRange both{1.54, 1.70};
  const RiRange low{1.54, std::nullopt};
  const RiRange high{std::nullopt, 1.70};
  const RiRange none{};

  EXPECT_EQ(ri_range_text(both, two, RiRangeForm::compact, dash), "1,54" + dash + "1,70");
  EXPECT_EQ(ri_range_text(both, two, RiRangeForm::words, dash), "1,54" + dash + "1,70");
  EXPECT_EQ(ri_range_text(low, two, RiRangeForm::compact, dash), "1,54" + dash);
  // The two forms differ only when one end is open: compact leaves that side of the dash bare,
  // words spells it out.
  EXPECT_EQ(ri_range_text(low, two, RiRangeForm::words, dash), "1,54 and above");
  EXPECT_EQ(ri_range_text(high, two, RiRangeForm::compact, dash), dash + "1,70");
  EXPECT_EQ(ri_range_text(high, two, RiRangeForm::words, dash), "up to 1,70");
  EXPECT_EQ(ri_range_text(low, format, RiRangeForm::words, "-"), "1.540 and above");

  // The call just above has logged 1.54, so the log must be emptied before the check that an unset
  // range formats nothing.
  formatted.clear();
  EXPECT_EQ(ri_range_text(none, format, RiRangeForm::compact, dash), "");
  EXPECT_EQ(ri_range_text(none, format, RiRangeForm::words, dash), "");
  EXPECT_TRUE(formatted.empty());  // only set ends are formatted

  // An empty formatter is a caller error, reported by the callable itself.
  EXPECT_THROW(ri_range_text(both, {}, RiRangeForm::compact, dash), std::bad_function_call);
  // With neither end set the formatter is not called, so even an empty one does not throw.
  EXPECT_EQ(ri_range_text(none, {}, RiRangeForm::compact, dash), "");
}

}  // namespace
}  // namespace orvel::domain
