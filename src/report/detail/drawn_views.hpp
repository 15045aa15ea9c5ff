#pragma once

// The four views of a cutting report drawn at one scale: faces, outline,
// dimension lines and arrowheads as paths; every row name, girdle band name,
// index mark and dimension letter placed where it can be read, on a spot or
// at the end of a leader; whatever found no place listed in the view's key;
// and every finished figure audited.

#include <cstdint>
#include <optional>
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

// A label that found no place, listed in its view's key.
struct Keyed {
  std::string text;
  std::string label;  // looked up among the other views' placed texts
};

// One view drawn at one scale, before the views are put together.
struct DrawnView {
  std::string word;
  Figure figure;
  ViewItems items;
  std::vector<Keyed> key;
  std::vector<std::string> placed_texts;
  double shift = 0.0;
};

// The plan's views at one scale, each drawn when first needed. Whether
// every label found a place is known as soon as one view leaves a label
// unplaced, without drawing the views after it: the report rules out most
// scales that way, and drawing is most of the cost of a report.
class ViewsAtScale {
 public:
  ViewsAtScale(const plan::CutPlan& plan, double scale, double width, DisplayLocale locale);

  // No view leaves a label unplaced (`unlabelled` of the whole is 0).
  bool all_labelled();
  // The views put together, exactly as draw_views makes them.
  const DrawnViews& whole();

 private:
  const plan::CutPlan* plan_;
  double scale_;
  double width_;
  DisplayLocale locale_;
  std::vector<DrawnView> views_;  // the first views of the plan's, in order
  std::optional<DrawnViews> whole_;

  void draw_next();
};

// The caption printed above a view; "" for an unknown kind.
std::string view_caption(geometry::ViewKind kind, unsigned gear, DisplayLocale locale);

// "crown", "pavilion", "side", "end"; "" for an unknown kind.
std::string_view view_word(geometry::ViewKind kind) noexcept;

}  // namespace orvel::report
