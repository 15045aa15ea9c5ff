// The hand-built octagon cutting plan.

#include "report/plan_fixture.hpp"

#include <cmath>

#include "plan/plan_builder.hpp"

namespace orvel::report::fixture {
namespace {

using domain::FacetSide;
using geometry::Point2;
using plan::fixture::step;
using plan::fixture::tier;

constexpr double pi = 3.14159265358979323846;
// Measured to the corners. With n = 8 the sides lie nearer the centre, at 5 x cos(22.5 degrees) =
// 4.62.
constexpr double radius = 5.0;        // outline corners, design units
constexpr double table_radius = 2.5;  // table corners
constexpr double crown_height = 1.5;
constexpr double girdle_height = 0.2;
constexpr double pavilion_depth = 4.0;

Point2 corner(double r, unsigned k, unsigned n) {
  const double a = 2.0 * pi * (k + 0.5) / n;
  return {r * std::cos(a), r * std::sin(a)};
}

// Averages the vertices, not the area, which is enough to put a row name inside these convex
// faces. An empty list gives the origin, since the loop that divides never runs.
Point2 mean(const std::vector<Point2>& points) {
  Point2 m{0, 0};
  for (const Point2& p : points) {
    m.x += p.x / points.size();
    m.y += p.y / points.size();
  }
  return m;
}

// The view of the stone from above or below: an outline of n corners, a
// ring of n trapezoid or triangle faces, and the table.
plan::DiagramView top_view(geometry::ViewKind kind, unsigned n) {
  plan::DiagramView view;
  view.kind = kind;
  const bool crown = kind == geometry::ViewKind::crown;
  for (unsigned k = 0; k < n; ++k) view.outline.push_back(corner(radius, k, n));
  for (unsigned k = 0; k < n; ++k) {
    plan::DiagramFace face;
    face.face_id = (crown ? "c" : "p") + std::to_string(k + 1);
    // The tier numbers follow the steps of octagon_plan: 1 pavilion, 2 girdle, 3 crown, 4 table.
    // Renumber both together.
    face.tier_id = tier(crown ? 3 : 1);
    if (crown) {
      face.polygon = {corner(table_radius, k, n), corner(radius, k, n), corner(radius, k + 1, n),
                      corner(table_radius, k + 1, n)};
    } else {
      face.polygon = {Point2{0, 0}, corner(radius, k, n), corner(radius, k + 1, n)};
    }
    view.faces.push_back(face);
  }
  // The table goes in after the ring, so faces[0] is still the first crown face, whose mean is
  // about (2.45, 2.45) for n = 8.
  if (crown) {
    plan::DiagramFace table;
    table.face_id = "t";
    table.tier_id = tier(4);
    for (unsigned k = 0; k < n; ++k) table.polygon.push_back(corner(table_radius, k, n));
    view.faces.push_back(table);
    view.labels.push_back({tier(3), "C1", mean(view.faces[0].polygon)});
    view.labels.push_back({tier(4), "C2", Point2{0, 0}});
  } else {
    // Face n / 2 lies opposite the first one: for n = 8 it spans 202.5 to 247.5 degrees, and the
    // name lands near (-2.18, -2.18).
    view.labels.push_back({tier(1), "P1", mean(view.faces[n / 2].polygon)});
  }
  const double apothem = radius * std::cos(pi / n);
  // The middle of the top side, provided n is a multiple of 4; otherwise no side is centred on the
  // y axis.
  view.index_zero = Point2{0, apothem};
  if (crown) {
    for (unsigned k = 0; k < 8; ++k) {
      // Clockwise from the top in eighths, whatever n is: mark 12 at 45 degrees, 24 at 0, and 96
      // back at the top, on index zero.
      const double a = pi / 2 - 2 * pi * (k + 1) / 8;
      view.dial_marks.push_back({12 * (k + 1), 0.0, static_cast<std::int32_t>(12 * (k + 1)),
                                 Point2{apothem * std::cos(a), apothem * std::sin(a)}});
    }
  }
  // Length across the bottom, set off downwards; width on the right, set off
  // to the right.
  view.dimension_lines.push_back(
      {"L", Point2{-radius, -apothem}, Point2{radius, -apothem}, 2 * radius, Point2{0, -1}});
  if (crown) {
    view.dimension_lines.push_back(
        {"W", Point2{radius, -apothem}, Point2{radius, apothem}, 2 * apothem, Point2{1, 0}});
  }
  return view;
}

// The stone from the side or the end: crown, girdle band and pavilion.
plan::DiagramView profile_view(geometry::ViewKind kind) {
  plan::DiagramView view;
  view.kind = kind;
  // Heights count from the lower edge of the girdle at y = 0, so the top is at 1.7, the pavilion
  // point at -4 and the full height H is 5.7.
  const double top = girdle_height + crown_height;
  const double table = table_radius;
  view.outline = {{-radius, 0},        {-radius, girdle_height}, {-table, top},
                  {table, top},        {radius, girdle_height},  {radius, 0},
                  {0, -pavilion_depth}};
  plan::DiagramFace crown{
      "c",
      tier(3),
      {{-radius, girdle_height}, {-table, top}, {table, top}, {radius, girdle_height}}};
  plan::DiagramFace girdle{
      "g", tier(2), {{-radius, 0}, {-radius, girdle_height}, {radius, girdle_height}, {radius, 0}}};
  plan::DiagramFace left{"p1", tier(1), {{-radius, 0}, {0, 0}, {0, -pavilion_depth}}};
  plan::DiagramFace right{"p2", tier(1), {{0, 0}, {radius, 0}, {0, -pavilion_depth}}};
  view.faces = {crown, girdle, left, right};
  view.labels.push_back({tier(3), "C1", mean(crown.polygon)});
  view.labels.push_back({tier(1), "P1", mean(left.polygon)});
  // The band is named along its middle line, y = 0.1.
  view.girdles.push_back(
      {tier(2), "G", {{-radius, girdle_height / 2}, {radius, girdle_height / 2}}});
  view.dimension_lines.push_back({"H", Point2{radius, top}, Point2{radius, -pavilion_depth},
                                  top + pavilion_depth, Point2{1, 0}});
  return view;
}

}  // namespace

// n must not be 0, and should divide 96 for the rows to close evenly on the index wheel.
plan::CutPlan octagon_plan(unsigned n) {
  std::vector<plan::CutStep> steps;
  // Whole-number division: 8 facets give 12 and the settings 12, 24, ... 96, while 10 would give 9
  // and stop at 90.
  const std::uint32_t spacing = 96 / n;
  // Takes the builder by value, so each row adds its settings to a builder of its own.
  auto ring = [&](plan::fixture::StepBuilder s) {
    for (unsigned k = 0; k < n; ++k) s.at(spacing * (k + 1));
    return s.build();
  };
  steps.push_back(ring(step(1, "Pavilion mains", FacetSide::pavilion).angle(0.72)));
  steps.push_back(ring(step(2, "Girdle", FacetSide::girdle).angle(pi / 2)));
  steps.push_back(ring(step(3, "Crown mains", FacetSide::crown).angle(0.6)));
  steps.push_back(step(4, "Table", FacetSide::table).angle(0.0).at(96).build());
  plan::CutPlan plan = plan::fixture::plan_of(std::move(steps));
  plan.title = "Test Octagon";
  plan.headings = {"Test Octagon", "A hand-built octagon"};
  // Side and end share one profile and differ only in their kind.
  plan.views = {top_view(geometry::ViewKind::crown, n), top_view(geometry::ViewKind::pavilion, n),
                profile_view(geometry::ViewKind::side), profile_view(geometry::ViewKind::end)};
  return plan;
}

}  // namespace orvel::report::fixture
