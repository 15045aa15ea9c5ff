// How the studios write their numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

TEST(StudioNumbers, UseAPointWhateverTheLocaleAndAppendTheirUnit) {
  using domain::display::Quantity;
  struct Case {
    Quantity quantity;
    double x;
    const char* unit;
    const char* text;
  };
  for (const Case& c : {Case{Quantity::millimetres, 1234.5, " mm", "1234.50 mm"},
                        Case{Quantity::percent, 56.0, "%", "56.0%"},
                        Case{Quantity::carats, 1.236, " ct", "1.24 ct"},
                        Case{Quantity::angle, -0.001, "°", "0.00°"}}) {
    EXPECT_EQ(studio_number(c.quantity, c.x, c.unit), c.text) << c.text;
    // The workstation's own fields would show a comma in de-DE.
    EXPECT_NE(domain::display::shown(c.quantity, c.x, ','), domain::display::shown(c.quantity, c.x, '.'));
  }
  EXPECT_EQ(studio_number(Quantity::angle, std::nan(""), "°"), "");
}

}  // namespace
}  // namespace orvel::shell
