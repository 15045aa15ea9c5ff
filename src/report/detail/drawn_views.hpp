#pragma once

// The four views of a cutting report drawn at one scale: faces, outline,
// dimension lines and arrowheads as paths; every row name, girdle band name,
// index mark and dimension letter placed where it can be read, on a spot or
// at the end of a leader; whatever found no place listed in the view's key;
// and every finished figure audited.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "plan/plan.hpp"
#include "report/detail/records.hpp"

namespace orvel::report {

struct DrawnViews {
  std::vector<ReportElement> elements;  // one per view, in plan order
  double height = 0.0;                  // mm, the two rows of views
  std::uint64_t unlabelled = 0;         // key entries over all views
};

// `scale` is figure millimetres per design unit, `width` one view's figure
// width in mm. Never fails.
DrawnViews draw_views(const plan::CutPlan& plan, double scale, double width, DisplayLocale locale);

// The caption printed above a view; "" for an unknown kind.
std::string view_caption(geometry::ViewKind kind, unsigned gear, DisplayLocale locale);

// "crown", "pavilion", "side", "end"; "" for an unknown kind.
std::string_view view_word(geometry::ViewKind kind) noexcept;

}  // namespace orvel::report
