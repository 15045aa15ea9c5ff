#pragma once

// Works and frames shared by the controller's tests.

#include <string>
#include <utility>
#include <vector>

#include "application/application.hpp"
#include "support/starter_project.hpp"
#include "viewport/viewport.hpp"

namespace orvel::viewport::testing {

inline application::Application work_over(project::Project project) {
  return application::Application(std::move(project), instrumentation::Context{}, nullptr, {},
                                   nullptr, nullptr);
}

inline application::Application starter_work() { return work_over(test_support::starter_project()); }

// A Work of one design, in the starter project's envelope.
inline application::Application work_of(domain::Design design) {
  project::Project project = test_support::starter_project(false);
  project.designs.push_back(std::move(design));
  return work_over(std::move(project));
}

inline ViewportFrame frame_of(std::uint32_t width, std::uint32_t height, double clock = 0.0,
                              bool capture = false) {
  return ViewportFrame{width, height, 1.0, clock, capture};
}

// The id texts of the design's facets of one tier, in expansion order.
inline std::vector<std::string> tier_facets(const domain::Design& design, const std::string& tier_key) {
  std::vector<std::string> ids;
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    if (facet.semantic_id.tier_key == tier_key) ids.push_back(facet.semantic_id.to_string());
  }
  return ids;
}

}  // namespace orvel::viewport::testing
