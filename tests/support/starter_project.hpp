#pragma once

// The Work the desktop starts with: project "Plan Workspace" holding one
// design, "Reference Cut", of three four-facet tiers (crown mains at 42°, a
// girdle at 90° and pavilion mains at 43°, all at depth 1 on a 96 gear).
// Tests and benchmarks of the viewport and of the workstation use it as the
// first stone a user sees; the desktop's own builder must give an equal
// project.
//
// Every identifier is fixed, the same in every run; the project's is the one
// the application knows an untouched starter Work by:
// - project: ProjectId::from_stable_name("project", "desktop-starter");
// - design: DesignId::from_stable_name("design", "desktop-starter");
// - tier n (key "tier-n"): TierId::from_stable_name("desktop-starter-tier", key);
// - its generator: FacetGeneratorId::from_stable_name("desktop-starter-generator", key);
// - its cutting-sequence entry:
//   SequenceEntryId::from_stable_name("desktop-starter-entry", "desktop-starter/" + key).

#include "project/project.hpp"

namespace orvel::test_support {

inline constexpr base::ProjectId starter_project_id =
    base::ProjectId::from_stable_name("project", "desktop-starter");
inline constexpr base::DesignId starter_design_id =
    base::DesignId::from_stable_name("design", "desktop-starter");

// The design alone, as the project holds it.
domain::Design starter_design();

// The whole project; without the design when `with_design` is false (the
// start-up that imports a design begins so).
project::Project starter_project(bool with_design = true);

}  // namespace orvel::test_support
