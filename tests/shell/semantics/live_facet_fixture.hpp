#pragma once

// Works for the live facet tests: the starter design, small designs built
// from a few numbers, and an application over them.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "application/application.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/design_builder.hpp"

namespace orvel::shell::testing {

inline domain::Design starter_design_for_tests() {
  using domain::FacetSide;
  using test_support::degrees;
  using test_support::listed_tier;
  std::vector<domain::Tier> tiers{
      listed_tier("tier-1", FacetSide::crown, degrees(42.0), 1.0, {96, 24, 48, 72}),
      listed_tier("tier-2", FacetSide::girdle, degrees(90.0), 1.0, {96, 24, 48, 72}),
      listed_tier("tier-3", FacetSide::pavilion, degrees(43.0), 1.0, {96, 24, 48, 72})};
  tiers[0].name = "Crown mains";
  tiers[1].name = "Girdle";
  tiers[2].name = "Pavilion mains";
  domain::Design design = test_support::design_of("desktop-starter", std::move(tiers));
  design.name = "Reference Cut";
  design.radial_fold = 4;
  design.bilateral_mirror = true;
  return design;
}

inline project::Project project_of(std::vector<domain::Design> designs) {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "live-facet-tests");
  project.title = "Plan Workspace";
  project.designs = std::move(designs);
  return project;
}

inline application::Application work_of(std::vector<domain::Design> designs) {
  return application::Application(project_of(std::move(designs)), instrumentation::Context{},
                                  nullptr, {}, nullptr, nullptr);
}

inline application::Application starter_work() { return work_of({starter_design_for_tests()}); }

// The session an opening gave; a refused opening fails the test loudly.
inline LiveFacetSession opened(base::Expected<LiveFacetSession> session) {
  if (!session) {
    throw std::runtime_error("the session did not open: " + session.error().front().code.string());
  }
  return std::move(*session);
}

// The refusal the session raises itself: its code and severity, nothing else.
inline base::Diagnostics own_refusal(base::Code code) {
  base::Diagnostic diagnostic{code};
  diagnostic.severity = base::Severity::error;
  return {diagnostic};
}

}  // namespace orvel::shell::testing
