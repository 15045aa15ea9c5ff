#pragma once

// The Work a start begins with.

#include "project/project.hpp"

namespace orvel::shell::desktop {
struct Options;
}  // namespace orvel::shell::desktop

namespace orvel::shell::desktop::detail {

// The Work every start begins with: project "Plan Workspace" holding the
// design "Reference Cut" (crown mains at 42°, a girdle at 90°, pavilion
// mains at 43°), every identifier fixed. Without the design when a design
// import is to supply the first one.
project::Project starter_project(bool with_design = true);

// The Work a run starts from: the starter Work, without its design only for
// a design import in a run that ends when the import fails (a smoke or a
// scripted one); at a desk a failed import leaves the starter design to go
// on with, and a successful one takes its place.
project::Project first_work(const Options& options);

}  // namespace orvel::shell::desktop::detail
