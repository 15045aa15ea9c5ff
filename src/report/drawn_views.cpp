// Drawing the plan's views into report figures.

#include "report/detail/drawn_views.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "plan/plan.hpp"
#include "report/detail/figure_geometry.hpp"
#include "report/detail/figure_audit.hpp"
#include "report/detail/text_measure.hpp"
#include "report/detail/view_drawing.hpp"

namespace orvel::report {
namespace {

using base::decimal;

// Draws each view of a cutting plan as a figure and records which texts found a place. Within a
// view the order matters: faces and dial come first, dimension lines are set off past the marks
// already placed, and letters, girdle bands and row names follow; a text without room goes to the
// view's key. Key sentences and audits need the placed texts of the other views, so they are made
// once all views are drawn, and the figures are then shifted and sized into rows. Drawing can also
// go view by view and stop at the first one with a key entry.
Point add(Point a, Point b) { return {a.first + b.first, a.second + b.second}; }
Point scaled(Point a, double f) { return {a.first * f, a.second * f}; }

// Each barb is 1.5 mm long and turned 25 degrees (cosine 0.906, sine 0.423) from the line back
// towards `from`. The order barb, tip, barb lets one open path stroke both. For tip (10, 0) and
// from (0, 0) the barbs are (8.641, -0.6345) and (8.641, 0.6345).
std::vector<Point> arrowhead(Point tip, Point from) {
  const double l = std::hypot(tip.first - from.first, tip.second - from.second);
  // Without a length there is no direction to divide out; the negated test also catches NaN.
  if (!(l > 0.0)) return {tip};
  const double ux = (tip.first - from.first) / l;
  const double uy = (tip.second - from.second) / l;
  return {
      {tip.first - 1.5 * (0.906 * ux - 0.423 * uy), tip.second - 1.5 * (0.423 * ux + 0.906 * uy)},
      tip,
      {tip.first - 1.5 * (0.906 * ux + 0.423 * uy), tip.second - 1.5 * (0.906 * uy - 0.423 * ux)}};
}

// The pointer leads into the figure's own vector and is void once a path is added; null when no
// path has the id.
const FigurePath* path_named(const Figure& figure, const std::string& id) {
  for (const FigurePath& p : figure.paths) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

DrawnView draw_view(const plan::CutPlan& plan, const plan::DiagramView& view, double scale,
                    double width, std::uint32_t gear) {
  DrawnView out;
  const std::string w(view_word(view.kind));
  out.word = w;
  ViewDrawing d(view, scale, width);

  // Stone bounds over the outline, then every face polygon.
  auto take = [&](const geometry::Point2& p) {
    // The first point seeds all four bounds, so a view lying wholly on one side of zero is not
    // stretched to include it.
    if (!d.has_points) {
      d.min_x = d.max_x = p.x;
      d.min_y = d.max_y = p.y;
      d.has_points = true;
      return;
    }
    d.min_x = std::min(d.min_x, p.x);
    d.max_x = std::max(d.max_x, p.x);
    d.min_y = std::min(d.min_y, p.y);
    d.max_y = std::max(d.max_y, p.y);
  };
  for (const auto& p : view.outline) take(p);
  for (const auto& face : view.faces) {
    for (const auto& p : face.polygon) take(p);
  }
  // Half the width the scaled stone leaves free goes to its left: a stone 2 units wide at scale 30
  // in a 90 mm figure gets 15 mm. The bounds must be complete and this set before anything is
  // mapped.
  d.offset_x = (width - (d.max_x - d.min_x) * scale) * 0.5;

  // Faces and the rows they show.
  for (const plan::DiagramFace& face : view.faces) {
    const std::string id = "view." + w + ".face." + face.face_id;
    d.figure.paths.push_back({id, d.loop_of(face.polygon), true, 0.15});
    // A tier without a row code takes the text of its first label in this view; a face with
    // neither is drawn but not listed for the audit.
    std::string code = plan::row_code(plan, face.tier_id);
    if (code.empty()) {
      for (const plan::DiagramLabel& label : view.labels) {
        if (label.tier_id == face.tier_id) {
          code = label.text;
          break;
        }
      }
    }
    if (!code.empty()) out.items.seen.emplace_back(id, code);
  }
  if (!view.outline.empty()) {
    d.figure.paths.push_back({"view." + w + ".outline", d.loop_of(view.outline), true, 0.3});
  }

  // Index zero and the dial.
  if (view.index_zero) {
    if (!d.mark("report.view." + w + ".index_zero", decimal(gear), d.map(*view.index_zero), 0.0,
                1.0, 0.0, 200000)) {
      // The empty label tells key_sentence not to look for this text in other views, so it is
      // listed without a place.
      out.key.push_back({"index 0 (" + decimal(gear) + ")", ""});
    }
  }
  for (const plan::DialMark& dial : view.dial_marks) {
    const std::string t = domain::index_text(
        domain::IndexPosition{static_cast<std::uint32_t>(dial.dial_number), 0.0, gear},
        domain::IndexForm::plain, '.');
    // The mark steps outward along the line from the design's origin through its position; y
    // changes sign because page y grows downwards.
    if (!d.mark("report.view." + w + ".dial." + t, t, d.map(dial.position), scale * dial.position.x,
                -scale * dial.position.y, 0.0, 300000)) {
      out.key.push_back({"index " + t, ""});
    }
  }

  // Dimension lines, set off past the marks placed so far.
  for (const plan::DimensionLine& line : view.dimension_lines) {
    if (!(line.value > 0.0)) continue;
    Point a = d.map(line.from);
    Point b = d.map(line.to);
    const double dx = line.direction.x;
    const double dy = line.direction.y;
    if (dx != 0.0 || dy != 0.0) {
      // The line moves at least 3 mm, and further where needed to pass 1.5 mm beyond each placed
      // box that its span, widened by 1 mm at both ends, meets. With a line at x = 50 moving right
      // and a box ending at x = 55, c is 5 and e becomes 6.5, so the line lands at 56.5.
      double e = 3.0;
      for (const detail::TextBox& box : d.keep_out) {
        if (dx != 0.0) {
          const double lo = std::min(a.second, b.second) - 1.0;
          const double hi = std::max(a.second, b.second) + 1.0;
          if (box.y0 < hi && box.y1 > lo) {
            const double c = dx > 0.0 ? box.x1 - a.first : a.first - box.x0;
            e = std::max(e, c + 1.5);
          }
        } else {
          const double lo = std::min(a.first, b.first) - 1.0;
          const double hi = std::max(a.first, b.first) + 1.0;
          if (box.x0 < hi && box.x1 > lo) {
            // A negative dy moves the line down the page, so there it is the box's bottom edge
            // that must be passed, otherwise its top.
            const double c = dy < 0.0 ? box.y1 - a.second : a.second - box.y0;
            e = std::max(e, c + 1.5);
          }
        }
      }
      const Point move{dx * e, -dy * e};
      a = add(a, move);
      b = add(b, move);
    }
    const std::string id = "view." + w + ".dimension." + line.letter;
    d.figure.paths.push_back({id, {a, b}, false, 0.2});
    d.figure.paths.push_back({id + ".arrow.1", arrowhead(b, a), false, 0.2});
    d.figure.paths.push_back({id + ".arrow.2", arrowhead(a, b), false, 0.2});
  }

  // Dimension letters beside their lines, or on a leader.
  for (const plan::DimensionLine& line : view.dimension_lines) {
    const std::string path_id = "view." + w + ".dimension." + line.letter;
    const FigurePath* path = line.value > 0.0 ? path_named(d.figure, path_id) : nullptr;
    if (path == nullptr) continue;
    // The ends are copied now because `path` points into the figure's paths, which may grow when a
    // leader is drawn below.
    const Point p0 = path->points.front();
    const Point p1 = path->points.back();
    const double l = std::hypot(p1.first - p0.first, p1.second - p0.second);
    if (!(l > 0.0)) continue;
    const Point u{(p1.first - p0.first) / l, (p1.second - p0.second) / l};
    const double tw = text_width(line.letter);
    std::vector<Point> spots;
    const double dx = line.direction.x;
    const double dy = line.direction.y;
    if (dx != 0.0 || dy != 0.0) {
      // The offset is the letter's half extent along the direction plus a 1.2 mm gap. Half the
      // width counts sideways and 3.5 * 0.375 = 1.3125 mm, half the 2.625 mm box height, counts up
      // or down: a letter 2.4 mm wide stands 2.4 mm off sideways and 2.5125 mm off vertically.
      const double off = std::abs(dx) * tw * 0.5 + 1.2 + std::abs(dy) * 3.5 * 0.375;
      // The first free spot wins, so the middle of the line is preferred and the places near its
      // ends come last.
      for (const double t : {0.5, 0.35, 0.65, 0.2, 0.8}) {
        spots.push_back(add(add(p0, scaled(u, l * t)), {dx * off, -dy * off}));
      }
    } else {
      // The letter stands 1.2 mm clear of its line's side, as beside a line
      // set off the stone: at 1 mm its padded box would come within the
      // 0.6 mm every dimension line keeps free, and no spot could ever hold.
      const double off = std::abs(u.second) * tw * 0.5 + 1.2 + std::abs(u.first) * 3.5 * 0.375;
      // A line that was not set off is tried towards its ends, never at its middle, and on both
      // sides at each step.
      for (const double t : {0.8, 0.2, 0.7, 0.3, 0.9, 0.1}) {
        const Point on = add(p0, scaled(u, l * t));
        spots.push_back(add(on, scaled({-u.second, u.first}, off)));
        spots.push_back(add(on, scaled({u.second, -u.first}, off)));
      }
    }
    const std::string id = "report.view." + w + ".dimension." + line.letter;
    if (d.at_spots(id, line.letter, spots, 400000)) continue;
    // The last resort is a leader from the line's middle. The line's own path id goes along so
    // that on_leader can tell it from the other paths.
    const Point middle{(p0.first + p1.first) / 2.0, (p0.second + p1.second) / 2.0};
    if (!d.on_leader(id, line.letter, {middle}, id + ".leader", false, 400000, path_id, {})) {
      out.key.push_back({"the line " + line.letter, ""});
    }
  }

  // Girdle bands.
  for (std::size_t i = 0; i < view.girdles.size(); ++i) {
    const plan::DiagramGirdle& band = view.girdles[i];
    const std::string id = "report.view." + w + ".girdle." + decimal(i + 1);
    // A band is labelled by an arrowed leader alone, without trying spots on the stone first. Any
    // point of the band may be the anchor, and the faces of its tier are handed over with it.
    std::vector<std::vector<Point>> polygons;
    for (const plan::DiagramFace& face : view.faces) {
      if (face.tier_id == band.tier_id) polygons.push_back(d.loop_of(face.polygon));
    }
    if (d.on_leader(id, band.text, d.loop_of(band.points), id + ".leader", true,
                    100000 + static_cast<int>(i), "", polygons)) {
      // The other views' keys and audits refer to this list, so only a text that was really placed
      // may enter it.
      out.placed_texts.push_back(band.text);
    } else {
      out.key.push_back({band.text, band.text});
    }
  }

  // Row names: on the name's point, a face centre or halfway to a corner, or
  // on a leader.
  const bool raising_view =
      view.kind == geometry::ViewKind::side || view.kind == geometry::ViewKind::end;
  for (std::size_t k = 0; k < view.labels.size(); ++k) {
    const plan::DiagramLabel& label = view.labels[k];
    const std::string id = "report.view." + w + ".label." + decimal(k + 1);
    const Point p = d.map(label.position);
    std::vector<std::pair<double, Point>> centres;
    std::vector<std::pair<double, Point>> halfways;
    std::vector<std::vector<Point>> loops;
    bool raised = false;
    for (const plan::DiagramFace& face : view.faces) {
      if (face.tier_id != label.tier_id || face.polygon.empty()) continue;
      std::vector<Point> loop = d.loop_of(face.polygon);
      Point c{0.0, 0.0};
      for (const Point& q : loop) c = add(c, q);
      // This is the mean of the corners, not the centre of area.
      c = scaled(c, 1.0 / static_cast<double>(loop.size()));
      auto dist = [&](Point q) { return std::hypot(q.first - p.first, q.second - p.second); };
      centres.emplace_back(dist(c), c);
      for (const Point& q : loop) {
        const Point half{(c.first + q.first) / 2.0, (c.second + q.second) / 2.0};
        halfways.emplace_back(dist(half), half);
      }
      // In a side or end view, one face of the tier reaching above y = 0 is enough to rule out
      // spots on the stone and send the name straight to a leader. The tolerance keeps faces that
      // merely touch that level from counting.
      for (const auto& q : face.polygon) raised = raised || (raising_view && q.y > 1e-9);
      loops.push_back(std::move(loop));
    }
    auto by_distance = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(centres.begin(), centres.end(), by_distance);
    std::stable_sort(halfways.begin(), halfways.end(), by_distance);
    if (!raised) {
      // The name's own point comes first, then face centres, then the points halfway to corners,
      // each group nearest first. A tier with one four-sided face thus offers 1 + 1 + 4 = 6 spots.
      std::vector<Point> spots{p};
      for (const auto& c : centres) spots.push_back(c.second);
      for (const auto& h : halfways) spots.push_back(h.second);
      if (d.at_spots(id, label.text, spots, static_cast<int>(k))) {
        out.placed_texts.push_back(label.text);
        continue;
      }
    }
    // Halfway points are left out here: a leader starts from the name's point or a face centre.
    std::vector<Point> anchors{p};
    for (const auto& c : centres) anchors.push_back(c.second);
    if (d.on_leader(id, label.text, anchors, id + ".leader", false, static_cast<int>(k), "",
                    loops)) {
      out.placed_texts.push_back(label.text);
    } else {
      out.key.push_back({label.text, label.text});
    }
  }

  // The view is finished: labels by priority, then its extent.
  std::stable_sort(d.pending.begin(), d.pending.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Priorities run opposite to the order of placing: row names count from 0, girdle bands from
  // 100000, then index zero at 200000, dial marks at 300000 and dimension letters at 400000. Equal
  // priorities keep the order in which they were placed.
  for (auto& [priority, label] : d.pending) d.figure.labels.push_back(std::move(label));
  double top = std::numeric_limits<double>::infinity();
  double bottom = -std::numeric_limits<double>::infinity();
  for (const FigurePath& path : d.figure.paths) {
    for (const Point& q : path.points) {
      top = std::min(top, q.second);
      bottom = std::max(bottom, q.second);
    }
  }
  for (const FigureLabel& label : d.figure.labels) {
    const detail::TextBox box = detail::box_of(label);
    top = std::min(top, box.y0);
    // A label's box ends at its baseline, so 0.8 mm is added for what hangs below it.
    bottom = std::max(bottom, box.y1 + 0.8);
  }
  for (const FigureDot& dot : d.figure.dots) {
    top = std::min(top, dot.y - dot.diameter / 2.0);
    bottom = std::max(bottom, dot.y + dot.diameter / 2.0);
  }
  // A view with nothing drawn leaves the infinities in place; it becomes an empty figure 2 mm
  // high.
  if (!(top <= bottom)) top = bottom = 0.0;
  d.figure.height = bottom - top + 2.0;
  // One millimetre stays free above and below. Content from -4 to 66 gives height 72 and shift 5,
  // and so runs from 1 to 71 once put_together applies the shift.
  out.shift = 1.0 - top;
  out.items.view = w;
  out.figure = std::move(d.figure);
  return out;
}

// Texts are grouped by the first other view that placed them, as in "Not labelled in this view: A,
// B (each labelled in the crown view); index 24."
std::string key_sentence(const DrawnView& view, const std::vector<DrawnView>& all) {
  if (view.key.empty()) return {};
  struct Group {
    std::string place;
    std::vector<std::string> texts;
  };
  std::vector<Group> groups;
  for (const Keyed& entry : view.key) {
    std::string place;
    if (!entry.label.empty()) {
      for (const DrawnView& other : all) {
        // The view is recognised by its address, so it must be an element of `all` and not a copy.
        if (&other == &view) continue;
        if (std::find(other.placed_texts.begin(), other.placed_texts.end(), entry.label) !=
            other.placed_texts.end()) {
          place = other.word;
          break;
        }
      }
    }
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& g) { return g.place == place; });
    if (group == groups.end()) {
      groups.push_back({place, {}});
      // push_back may have moved the storage, so the iterator is taken afresh.
      group = groups.end() - 1;
    }
    group->texts.push_back(entry.text);
  }
  // The group without a place goes last, so its texts are not read as belonging to a view named
  // after them.
  std::stable_partition(groups.begin(), groups.end(),
                        [](const Group& g) { return !g.place.empty(); });
  std::string key = "Not labelled in this view: ";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) key += "; ";
    for (std::size_t t = 0; t < groups[g].texts.size(); ++t) {
      if (t > 0) key += ", ";
      key += groups[g].texts[t];
    }
    if (!groups[g].place.empty()) {
      key += groups[g].texts.size() == 1 ? " (labelled in the " : " (each labelled in the ";
      key += groups[g].place + " view)";
    }
  }
  return key + ".";
}

}  // namespace

std::string_view view_word(geometry::ViewKind kind) noexcept {
  switch (kind) {
    case geometry::ViewKind::crown:
      return "crown";
    case geometry::ViewKind::pavilion:
      return "pavilion";
    case geometry::ViewKind::side:
      return "side";
    case geometry::ViewKind::end:
      return "end";
  }
  return "";
}

std::string view_caption(geometry::ViewKind kind, unsigned gear, DisplayLocale locale) {
  const char separator = decimal_separator(locale);
  constexpr std::string_view dash = "\u2013";
  switch (kind) {
    case geometry::ViewKind::crown:
      return "Crown view, from above";
    case geometry::ViewKind::pavilion:
      return "Pavilion view, from below, turned over the " +
             domain::line_indexes_text(gear, false, separator, dash) + " line";
    case geometry::ViewKind::side:
      return "Side view, looking along the " +
             domain::line_indexes_text(gear, true, separator, dash) + " line";
    case geometry::ViewKind::end:
      return "End view, looking along the " +
             domain::line_indexes_text(gear, false, separator, dash) + " line";
  }
  return "";
}

namespace {

std::uint32_t gear_of(const plan::CutPlan& plan) {
  // A stored gear of 0 stands for none given.
  return plan.gear == 0 ? plan::default_gear : plan.gear;
}

// Every view of the plan drawn, in its order: keys, audits, the shift down
// to each figure's top and the two rows' height.
DrawnViews put_together(const plan::CutPlan& plan, std::vector<DrawnView> views, double width,
                        DisplayLocale locale) {
  const std::uint32_t gear = gear_of(plan);
  DrawnViews result;
  for (const DrawnView& v : views) result.unlabelled += v.key.size();
  // Views 0 and 1 share the first row; every later one counts towards the second.
  double rows[2] = {0.0, 0.0};
  for (std::size_t k = 0; k < views.size(); ++k) {
    DrawnView& v = views[k];
    Figure& figure = v.figure;
    figure.key = key_sentence(v, views);
    for (std::size_t o = 0; o < views.size(); ++o) {
      if (o == k) continue;
      std::vector<std::string> texts = views[o].placed_texts;
      // ViewItems promises these texts in ascending byte order, while placed_texts is in order of
      // placing.
      std::sort(texts.begin(), texts.end());
      v.items.elsewhere.emplace_back(views[o].word, std::move(texts));
    }
    figure.faults = audit_view(figure, v.items);
    for (FigurePath& path : figure.paths) {
      for (Point& q : path.points) q.second += v.shift;
    }
    for (FigureLabel& label : figure.labels) label.y += v.shift;
    for (FigureDot& dot : figure.dots) dot.y += v.shift;
    // wrapped takes a page width and subtracts both 12 mm margins, so 24 is added to wrap at the
    // figure's width. A 72 mm figure with a key of two lines needs 82 mm.
    const double key_lines =
        figure.key.empty() ? 0.0 : static_cast<double>(wrapped(figure.key, width + 24.0).size());
    double& row = rows[std::min<std::size_t>(k / 2, 1)];
    row = std::max(row, figure.height + 5.0 * key_lines);
    figure.group = "report.views";
    figure.column = k % 2;
    figure.x = (width + 6.0) * static_cast<double>(k % 2);
    figure.width = width;
    // Only the figure is moved out; later rounds still read this view's word and placed_texts.
    result.elements.push_back(ReportElement{"report.view." + v.word,
                                            view_caption(plan.views[k].kind, gear, locale),
                                            std::move(figure), false});
  }
  result.height = rows[0] + rows[1];
  return result;
}

}  // namespace

DrawnViews draw_views(const plan::CutPlan& plan, double scale, double width, DisplayLocale locale) {
  std::vector<DrawnView> views;
  for (const plan::DiagramView& view : plan.views) {
    views.push_back(draw_view(plan, view, scale, width, gear_of(plan)));
  }
  return put_together(plan, std::move(views), width, locale);
}

// The plan is kept by pointer, so it must outlive this object and stay unchanged while views are
// still to be drawn.
ViewsAtScale::ViewsAtScale(const plan::CutPlan& plan, double scale, double width,
                           DisplayLocale locale)
    : plan_(&plan),
      scale_(scale),
      width_(width),
      locale_(locale) {}

void ViewsAtScale::draw_next() {
  // The number of views drawn is also the index of the next one, so callers must first check that
  // one is left.
  views_.push_back(draw_view(*plan_, plan_->views[views_.size()], scale_, width_, gear_of(*plan_)));
}

bool ViewsAtScale::all_labelled() {
  // Once the whole is put together views_ is empty, so the answer has to come from its count.
  if (whole_) return whole_->unlabelled == 0;
  // A view that failed in an earlier call is still held here, so asking again draws nothing new.
  for (const DrawnView& v : views_) {
    if (!v.key.empty()) return false;
  }
  while (views_.size() < plan_->views.size()) {
    draw_next();
    if (!views_.back().key.empty()) return false;
  }
  return true;
}

const DrawnViews& ViewsAtScale::whole() {
  if (!whole_) {
    while (views_.size() < plan_->views.size()) draw_next();
    whole_ = put_together(*plan_, std::move(views_), width_, locale_);
    // The moved-from vector is emptied explicitly; from here on whole_ holds the result, and the
    // returned reference lasts as long as this object keeps it.
    views_.clear();
  }
  return *whole_;
}

}  // namespace orvel::report
