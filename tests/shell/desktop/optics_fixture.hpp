#pragma once

// What the Optical Lab's tests share: the studio slot synchronous for the
// test's life, as in scripted runs, and a design that does not close.

#include <gtest/gtest.h>

#include "shell/desktop/studios/studio_async_slot.hpp"
#include "support/design_builder.hpp"

namespace orvel::shell::desktop::testing {

// A crown and a table alone: no closed stone.
inline domain::Design open_design() {
  return test_support::design_of(
      "open", {test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(35.0), 1.0, 96, 8),
               test_support::listed_tier("table", domain::FacetSide::table, 0.0, 0.4, {96})});
}

class SynchronousStudio : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_flag = detail::studio_async_flag();
    detail::studio_async_flag() = false;
  }
  void TearDown() override { detail::studio_async_flag() = kept_flag; }

 private:
  bool kept_flag = true;
};

}  // namespace orvel::shell::desktop::testing
