#pragma once

// Named copies of designs (whether a design is one, and the title of the
// design it came from, are read with the lineage: see lineage.hpp). A user keeps a design as it is
// and works on a copy: the copy gets fresh identifiers, a stable key and a name of its own, a first
// heading carrying its name, and a lineage that remembers the design it came from and records the
// "forked" stage.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "application/whole_design_commands.hpp"
#include "authoring/transform/transform.hpp"
#include "base/diagnostic.hpp"
#include "base/id.hpp"
#include "domain/model.hpp"
#include "project/project.hpp"

namespace orvel::application {

// A whole-design change made on a copy as the copy is made; its design and
// tiers are the source's, restated for the copy.
using CopyChange =
    std::variant<StretchOutline, TransformDesign, TangentRatioRequest, RoundAnglesRequest>;

// Make a named copy of a design, placed right after it in the Work.
struct ForkDesign {
  base::DesignId source;
  std::string name;  // as typed
  std::optional<CopyChange> change;  // staged on the copy in the same step
};

// The checked name of a copy: trimmed of spaces and tabs, refused with
// "fork_name_invalid" when empty, longer than 77 bytes or holding a control
// byte, and with "fork_name_taken" when a design of the Project (other than
// `except`) has it as its name or title. The subject is the trimmed name.
base::Expected<std::string> copy_name(const project::Project& project, std::string_view name,
                                      const std::optional<base::DesignId>& except);

namespace detail {

// A stable key for a copy made from its name, unique among the Project's
// designs: letters and digits in lower case, every other run "-", "copy"
// when nothing is left, then "-2", "-3", ...
std::string unique_design_key(const project::Project& project, std::string_view name);

// The copy of `source` named `name`, not yet in the Project; its ids are
// drawn from `ids`.
base::Expected<domain::Design> forked_copy(const project::Project& project,
                                           const domain::Design& source, std::string_view name,
                                           base::IdGenerator& ids);

// The copy's tier of the same stable key as the source's tier `id`; `id`
// itself when either is missing.
base::TierId tier_on_copy(const domain::Design& source, const domain::Design& copy,
                          const base::TierId& id);

// A transform of the source restated for its copy: the tiers a RoundAngles
// lists and those of the facets a Center's meet is built on become the
// copy's tiers of the same stable key.
authoring::TransformRequest transform_on_copy(const authoring::TransformRequest& transform,
                                              const domain::Design& source,
                                              const domain::Design& copy);

// The command id of a transform that is a command of its own; none for a
// Stretch, a TangentRatio and a RoundAngles, which the whole-design change
// requests carry.
std::optional<std::string_view> transform_command_of(const authoring::TransformRequest& transform);

// The command id a change on a copy is labelled with.
std::string_view change_command(const CopyChange& change);

// A change of the source restated for its copy: the copy's design and its
// tiers of the same stable keys.
CopyChange change_on_copy(const CopyChange& change, const domain::Design& source,
                          const domain::Design& copy);

}  // namespace detail
}  // namespace orvel::application
