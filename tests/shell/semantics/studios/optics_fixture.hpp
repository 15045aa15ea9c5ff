#pragma once

// What the Optical Lab's tests share: a design that does not close, and the
// lab's computations run inside their submission, as in scripted runs, by
// workers of the test's own.

#include <gtest/gtest.h>

#include <memory>

#include "shell/semantics/semantics.hpp"
#include "support/design_builder.hpp"

namespace orvel::shell::testing {

// A crown and a table alone: no closed stone.
inline domain::Design open_design() {
  return test_support::design_of(
      "open", {test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(35.0), 1.0, 96, 8),
               test_support::listed_tier("table", domain::FacetSide::table, 0.0, 0.4, {96})});
}

// Workers that run each submission inside it.
inline std::shared_ptr<StudioWorkers> synchronous_workers() {
  auto workers = std::make_shared<StudioWorkers>();
  workers->background = false;
  return workers;
}

}  // namespace orvel::shell::testing
