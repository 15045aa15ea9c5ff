#pragma once

// What an edit would do before it is committed: the design after the
// change, its stone, and what only a preview reports (temporary preform
// faces the change brings back onto the stone, and construction points of
// other tiers the change cuts off). A preview never touches the Work.

#include <memory>
#include <variant>

#include "application/authoring.hpp"
#include "application/design_copies.hpp"
#include "application/tier_edits.hpp"
#include "application/whole_design_commands.hpp"
#include "base/id.hpp"
#include "domain/model.hpp"
#include "geometry/solid.hpp"

namespace orvel::application {

// The edits a preview can show.
using PreviewRequest = std::variant<AddTier, EditTier, StretchOutline, TransformDesign,
                                    TangentRatioRequest, RoundAnglesRequest, ForkDesign>;

struct AuthoringPreview {
  domain::Design design;  // as it would be after the change
  AuthoringReport report;
  // The re-cut tier, the new tier, or else the null identifier.
  base::TierId tier;
  std::shared_ptr<const geometry::Solid> solid;
};

}  // namespace orvel::application
