#pragma once

// Works for the live facet tests: the starter project, small designs built
// from a few numbers, and an application over them.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "application/application.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/design_builder.hpp"
#include "support/starter_project.hpp"

namespace orvel::shell::testing {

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

inline application::Application starter_work() {
  return application::Application(test_support::starter_project(), instrumentation::Context{},
                                  nullptr, {}, nullptr, nullptr);
}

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
