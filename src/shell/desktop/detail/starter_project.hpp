#pragma once

// The Work a start begins with.

#include "project/project.hpp"

namespace orvel::shell::desktop::detail {

// The Work every start begins with: project "Plan Workspace" holding the
// design "Reference Cut" (crown mains at 42°, a girdle at 90°, pavilion
// mains at 43°), every identifier fixed. Without the design when a design
// import is to supply the first one.
project::Project starter_project(bool with_design = true);

}  // namespace orvel::shell::desktop::detail
