/*
 * Turns a solid into the 2D data of four drawings. views_of makes one ViewBuilder, whose
 * constructor gathers what the views share: the first facet of each tier, whether a girdle is left
 * on the stone, and the gear. Each call of view() then projects the solid, turns the crown and
 * pavilion points, files the middle of each face under a tier label or a girdle band, and adds the
 * marks and dimension lines, which need the finished outline. Faces are tied to tiers by the key
 * inside their id text, through tier_of_face.
 */
#include "application/plan_views.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "compatibility/asc/asc.hpp"
#include "domain/expansion.hpp"
#include "domain/readers.hpp"
#include "geometry/views.hpp"
#include "plan/row_codes.hpp"

namespace orvel::application {

namespace {

using geometry::Point2;
using geometry::ViewKind;

const domain::Tier* find_tier(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

bool is_girdle(const domain::Tier& tier) { return tier.side == domain::FacetSide::girdle; }

// Crown and pavilion drawings put azimuth 0 (the stone's +x) straight down.
Point2 turned(const Point2& p) { return {p.y, -p.x}; }

// Averages the corners, which is not the area centroid. No points give the origin instead of a
// division by zero.
Point2 mean(const std::vector<Point2>& points) {
  if (points.empty()) return {};
  double x = 0.0;
  double y = 0.0;
  for (const Point2& p : points) {
    x += p.x;
    y += p.y;
  }
  const double n = static_cast<double>(points.size());
  return {x / n, y / n};
}

double cross(const Point2& a, const Point2& b) { return a.x * b.y - a.y * b.x; }

// Where the ray from the centre towards `direction` leaves the outline: the
// farthest crossing of an edge, closing edge included.
std::optional<Point2> outline_crossing(const std::vector<Point2>& outline, const Point2& direction) {
  std::optional<Point2> best;
  double best_t = 0.0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Point2& a = outline[i];
    const Point2& b = outline[(i + 1) % outline.size()];
    const Point2 edge{b.x - a.x, b.y - a.y};
    const double denominator = cross(direction, edge);
    if (std::fabs(denominator) < 1e-15) continue;
    // Solves t * direction = a + s * edge, with s the place along the edge from 0 to 1. For
    // direction (0, -1) and the edge from (-1, -1) to (1, -1) the denominator is 2, t is 2 / 2 = 1
    // and s is 1 / 2, so the ray leaves at (0, -1).
    const double t = cross(a, edge) / denominator;
    const double s = cross(a, direction) / denominator;
    // Only crossings ahead of the centre count. The slack on s keeps a ray through a corner from
    // slipping between the two edges that meet there.
    if (!(t > 0.0) || s < -1e-12 || s > 1.000000000001) continue;
    if (!best || t > best_t) {
      best_t = t;
      best = Point2{t * direction.x, t * direction.y};
    }
  }
  return best;
}

// Must match turned(): azimuth 0 gives (0, -1), straight down, and a quarter turn gives (1, 0).
Point2 ray_direction(double azimuth) { return {std::sin(azimuth), -std::cos(azimuth)}; }

struct Bounds {
  Point2 low;
  Point2 high;
};

Bounds bounds_of(const std::vector<Point2>& outline) {
  if (outline.empty()) return {};
  Bounds b{outline.front(), outline.front()};
  for (const Point2& p : outline) {
    b.low.x = std::min(b.low.x, p.x);
    b.low.y = std::min(b.low.y, p.y);
    b.high.x = std::max(b.high.x, p.x);
    b.high.y = std::max(b.high.y, p.y);
  }
  return b;
}

// Keeps references to all four inputs, so they must outlive it; views_of uses one as a local.
class ViewBuilder {
 public:
  ViewBuilder(const domain::Design& design, const geometry::Solid& solid, const plan::CutPlan& plan,
              const plan::DesignHeader& header)
      : design_(design), solid_(solid), plan_(plan), header_(header) {
    const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
    for (const domain::FacetInstance& facet : expansion->facets) {
      first_facet_.try_emplace(facet.semantic_id.tier_id, facet.semantic_id.to_string());
    }
    // Asks the solid's faces rather than the design's tiers, so a girdle tier with no face left on
    // the stone does not count, nor does a preform.
    for (const geometry::Face& face : solid.faces) {
      const domain::Tier* tier = tier_of(face.id);
      if (tier != nullptr && is_girdle(*tier) && tier->kind != domain::TierKind::preform) {
        girdle_on_stone_ = true;
        break;
      }
    }
    gear_ = plan.gear == 0 ? plan::default_gear : plan.gear;
  }

  plan::DiagramView view(ViewKind kind) {
    plan::DiagramView view;
    view.kind = kind;
    const bool from_above_or_below = kind == ViewKind::crown || kind == ViewKind::pavilion;
    geometry::ProjectedView projected = geometry::project_view(solid_, kind);
    view.outline = std::move(projected.outline);
    if (from_above_or_below) {
      for (Point2& p : view.outline) p = turned(p);
    }

    std::map<base::TierId, std::size_t> label_of;
    for (geometry::ProjectedFace& face : projected.faces) {
      if (from_above_or_below) {
        for (Point2& p : face.points) p = turned(p);
      }
      const domain::Tier* tier = tier_of(face.id);
      const Point2 centre = mean(face.points);
      if (tier != nullptr) {
        if (is_girdle(*tier)) {
          girdle(view, *tier).points.push_back(centre);
        } else if (const auto found = label_of.find(tier->id); found == label_of.end()) {
          // A tier's first face seen places its label, and its first facet in expansion order
          // takes the label over if it turns up later. If that facet is not in this view, the
          // label stays on the first face seen.
          label_of.emplace(tier->id, view.labels.size());
          view.labels.push_back({tier->id, text_of(*tier), centre});
        } else if (is_first_facet(*tier, face.id)) {
          view.labels[found->second].position = centre;
        }
      }
      // Comes last because it moves the id and points that the label code above still reads. A
      // face with no matching tier is kept with a default tier id.
      view.faces.push_back(
          {std::move(face.id), tier != nullptr ? tier->id : base::TierId{}, std::move(face.points)});
    }

    if (from_above_or_below) view.index_zero = outline_crossing(view.outline, ray_direction(0.0));
    if (kind == ViewKind::crown) add_dial(view);
    if (kind == ViewKind::pavilion && girdle_on_stone_) add_girdle_chords(view);

    // Sorted only after the chords are in, since those can add bands. Bands of the same step keep
    // the order they were found in.
    std::stable_sort(view.girdles.begin(), view.girdles.end(),
                     [&](const plan::DiagramGirdle& a, const plan::DiagramGirdle& b) {
                       return plan_.step_of(a.tier_id) < plan_.step_of(b.tier_id);
                     });
    add_dimension_lines(view);
    return view;
  }

 private:
  const domain::Tier* tier_of(std::string_view face_id) const {
    const std::optional<base::TierId> id = tier_of_face(design_, face_id);
    return id ? find_tier(design_, *id) : nullptr;
  }

  bool is_first_facet(const domain::Tier& tier, const std::string& face_id) const {
    const auto found = first_facet_.find(tier.id);
    return found != first_facet_.end() && found->second == face_id;
  }

  std::string text_of(const domain::Tier& tier) const {
    std::string code = plan::row_code(plan_, tier.id);
    return code.empty() ? domain::tier_label(tier) : code;
  }

  // Finds the tier's band or appends one. The reference is good until another band is appended, so
  // callers use it at once.
  plan::DiagramGirdle& girdle(plan::DiagramView& view, const domain::Tier& tier) const {
    for (plan::DiagramGirdle& band : view.girdles) {
      if (band.tier_id == tier.id) return band;
    }
    view.girdles.push_back({tier.id, text_of(tier), {}});
    return view.girdles.back();
  }

  void add_dial(plan::DiagramView& view) const {
    const auto labels = compatibility::asc::GemcadDialect::dial_labels(gear_, plan_.radial_fold);
    std::optional<std::uint32_t> last_kept;
    for (const compatibility::asc::DialLabel& label : labels) {
      // Drops index 0 and a label that repeats the one kept just before it; a repeat further on
      // would still be kept.
      if (label.index == 0 || (last_kept && *last_kept == label.index)) continue;
      last_kept = label.index;
      const double whole = std::floor(label.position);
      const auto index = static_cast<std::uint32_t>(whole);
      const double fraction = label.position - whole;
      // With a gear of 96, position 24.5 splits into index 24 and fraction 0.5, and the azimuth is
      // 24.5 / 96 of a full turn. A position whose ray meets no edge gets no mark.
      const double azimuth =
          (static_cast<double>(index) + fraction) * 2.0 * std::numbers::pi / static_cast<double>(gear_);
      if (const auto crossing = outline_crossing(view.outline, ray_direction(azimuth))) {
        view.dial_marks.push_back(
            {index, fraction, static_cast<std::int32_t>(label.index), *crossing});
      }
    }
  }

  // Girdle facets are seen edge-on from below; each gets a point at the
  // middle of its longest chord so the band shows every facet.
  void add_girdle_chords(plan::DiagramView& view) const {
    for (const geometry::Face& face : solid_.faces) {
      const domain::Tier* tier = tier_of(face.id);
      if (tier == nullptr || !is_girdle(*tier) || tier->kind == domain::TierKind::preform) continue;
      std::vector<Point2> points;
      points.reserve(face.loop.size());
      for (const std::uint64_t corner : face.loop) {
        if (corner >= solid_.vertices.size()) continue;
        points.push_back(geometry::project(ViewKind::pavilion, solid_.vertices[corner].position));
      }
      // Compares every pair of corners; `farthest` stays 0 when fewer than two distinct points
      // remain, and then no point is added. The projected points are not yet turned, so the middle
      // is turned on the way out.
      double farthest = 0.0;
      Point2 middle;
      for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
          const double distance = std::hypot(points[i].x - points[j].x, points[i].y - points[j].y);
          if (distance > farthest) {
            farthest = distance;
            middle = {(points[i].x + points[j].x) / 2.0, (points[i].y + points[j].y) / 2.0};
          }
        }
      }
      if (farthest > 0.0) girdle(view, *tier).points.push_back(turned(middle));
    }
  }

  void add_dimension_lines(plan::DiagramView& view) const {
    if (!header_.dimensions) return;
    const geometry::Dimensions& d = *header_.dimensions;
    const Bounds b = bounds_of(view.outline);
    switch (view.kind) {
      case ViewKind::crown: {
        // In the turned crown view the stone's x runs vertically, so the line down the left side
        // carries x_extent and the horizontal one y_extent. L goes to x when long_on_zero_line()
        // holds, else to y.
        const bool long_on_zero = d.outline.long_on_zero_line();
        const std::string first = long_on_zero ? "L" : "W";
        const std::string second = long_on_zero ? "W" : "L";
        view.dimension_lines.push_back(
            {first, {b.low.x, b.low.y}, {b.low.x, b.high.y}, d.outline.x_extent, {-1.0, 0.0}});
        view.dimension_lines.push_back(
            {second, {b.low.x, b.high.y}, {b.high.x, b.high.y}, d.outline.y_extent, {0.0, 1.0}});
        if (d.table) {
          const geometry::TableExtents& t = *d.table;
          // T goes to the larger extent, and to x when both are equal. Turning maps (x, y) to (y,
          // -x): a table with x from -1 to 3 and y from -2 to 2 has across 0 and along -1, so its
          // x line runs from (0, -3) to (0, 1).
          const bool t_on_x = t.x_extent >= t.y_extent;
          const double across = (t.min_y + t.max_y) / 2.0;
          const double along = -(t.min_x + t.max_x) / 2.0;
          view.dimension_lines.push_back({t_on_x ? "T" : "U", {across, -t.max_x}, {across, -t.min_x},
                                          t.x_extent, {0.0, 0.0}});
          view.dimension_lines.push_back(
              {t_on_x ? "U" : "T", {t.min_y, along}, {t.max_y, along}, t.y_extent, {0.0, 0.0}});
        }
        break;
      }
      case ViewKind::pavilion:
        break;
      case ViewKind::side:
      case ViewKind::end:
        view.dimension_lines.push_back(
            {"C", {b.high.x, d.crown_datum}, {b.high.x, b.high.y}, d.c(), {1.0, 0.0}});
        view.dimension_lines.push_back(
            {"P", {b.high.x, b.low.y}, {b.high.x, d.pavilion_datum}, d.p(), {1.0, 0.0}});
        view.dimension_lines.push_back(
            {"H", {b.low.x, b.low.y}, {b.low.x, b.high.y}, d.h(), {-1.0, 0.0}});
        break;
    }
  }

  const domain::Design& design_;
  const geometry::Solid& solid_;
  const plan::CutPlan& plan_;
  const plan::DesignHeader& header_;
  std::map<base::TierId, std::string> first_facet_;
  bool girdle_on_stone_ = false;
  std::uint32_t gear_ = plan::default_gear;
};

}  // namespace

// Reads the text between the first and second slash, or up to the end when there is just one:
// a/b/c and a/b both give b. No slash, or a key no tier has, gives no tier.
std::optional<base::TierId> tier_of_face(const domain::Design& design, std::string_view facet_id) {
  const std::size_t first = facet_id.find('/');
  if (facet_id.empty() || first == std::string_view::npos) return std::nullopt;
  const std::size_t second = facet_id.find('/', first + 1);
  const std::string_view key = facet_id.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  for (const domain::Tier& tier : design.tiers) {
    if (tier.stable_key == key) return tier.id;
  }
  return std::nullopt;
}

std::vector<plan::DiagramView> views_of(const domain::Design& design, const geometry::Solid& solid,
                                        const plan::CutPlan& plan,
                                        const plan::DesignHeader& header) {
  ViewBuilder builder(design, solid, plan, header);
  std::vector<plan::DiagramView> views;
  views.reserve(4);
  for (const ViewKind kind : {ViewKind::crown, ViewKind::pavilion, ViewKind::side, ViewKind::end}) {
    views.push_back(builder.view(kind));
  }
  return views;
}

}  // namespace orvel::application
