#pragma once

// The four drawings a cutting plan carries: the crown from above, the
// pavilion from below, the side and the end, each with its faces, outline,
// tier labels, girdle bands, the index-zero mark, GemCad's index dial round
// the crown and the dimension lines. Drawing them on a page is the report's
// business; this only works out what to draw. Pure.

#include <optional>
#include <string_view>
#include <vector>

#include "base/id.hpp"
#include "domain/model.hpp"
#include "geometry/solid.hpp"
#include "plan/plan.hpp"

namespace orvel::application {

// The four views, crown, pavilion, side and end, of a measured stone.
// `plan` is the plan as built so far (steps, gear, stated symmetry) and
// `header` its filled header.
std::vector<plan::DiagramView> views_of(const domain::Design& design, const geometry::Solid& solid,
                                        const plan::CutPlan& plan,
                                        const plan::DesignHeader& header);

// The tier a facet id text belongs to, by the tier key in its second part.
std::optional<base::TierId> tier_of_face(const domain::Design& design, std::string_view facet_id);

}  // namespace orvel::application
