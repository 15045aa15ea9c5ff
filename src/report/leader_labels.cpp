// Placing a view's label at the end of a leader line: candidate positions
// around the drawing, tried from the shortest leader up.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "report/detail/text_measure.hpp"
#include "report/detail/view_drawing.hpp"

namespace orvel::report {
namespace {

struct Candidate {
  double d2 = 0.0;
  std::size_t slot = 0;
  double x = 0.0;
  double y = 0.0;
  Point start;
  Point anchor;
  std::size_t anchor_index = 0;
};

// A candidate's place in the order it is tried: shortest leader first, ties
// in the order the scan found them (row, column, then the anchor's rank at
// the slot). No two share a place, so the order is total.
struct Turn {
  double d2 = 0.0;
  std::uint32_t order = 0;  // the slot's place in the scan, then the anchor's rank there
  std::uint32_t anchor = 0;
};

bool later_turn(const Turn& a, const Turn& b) {
  return a.d2 > b.d2 || (a.d2 == b.d2 && a.order > b.order);
}

bool earlier_turn(const Turn& a, const Turn& b) { return later_turn(b, a); }

// Candidates taken off the heap one by one before the rest of the band
// still within the number tried is put in order at once.
constexpr std::size_t first_popped = 32;

// One of the three anchors nearest a slot's start; left unset until filled.
struct Kept {
  double d2;
  std::uint32_t anchor;
};

constexpr std::size_t most_candidates = 1500;

detail::TextBox grown(const detail::TextBox& box, double by) {
  return {box.x0 - by, box.y0 - by, box.x1 + by, box.y1 + by};
}

double squared(Point a, Point b) {
  const double dx = a.first - b.first;
  const double dy = a.second - b.second;
  return dx * dx + dy * dy;
}

// The two barbs of an arrowhead at `tip` for a line arriving from `from`.
std::pair<Point, Point> barbs(Point from, Point tip) {
  const double l = std::sqrt(squared(tip, from));
  if (!(l > 0.0)) return {tip, tip};
  const double ux = (tip.first - from.first) / l;
  const double uy = (tip.second - from.second) / l;
  return {
      {tip.first - 1.5 * (ux * 0.906 - uy * 0.423), tip.second - 1.5 * (ux * 0.423 + uy * 0.906)},
      {tip.first - 1.5 * (ux * 0.906 + uy * 0.423), tip.second - 1.5 * (uy * 0.906 - ux * 0.423)}};
}

}  // namespace

bool ViewDrawing::on_leader(const std::string& id, const std::string& text,
                            const std::vector<Point>& anchors, const std::string& leader_id,
                            bool arrow, int priority, const std::string& own_line,
                            const std::vector<std::vector<Point>>& faces) {
  const double w = text_width(text);
  double ymin = std::numeric_limits<double>::infinity();
  double ymax = -std::numeric_limits<double>::infinity();
  for (const FigurePath& path : figure.paths) {
    for (const Point& p : path.points) {
      ymin = std::min(ymin, p.second);
      ymax = std::max(ymax, p.second);
    }
  }
  for (const detail::TextBox& box : keep_out) {
    ymin = std::min(ymin, box.y0);
    ymax = std::max(ymax, box.y1);
  }
  if (!(ymin <= ymax) || anchors.empty()) return false;

  double ax_min = anchors[0].first, ax_max = anchors[0].first;
  double ay_min = anchors[0].second, ay_max = anchors[0].second;
  for (const Point& a : anchors) {
    ax_min = std::min(ax_min, a.first);
    ax_max = std::max(ax_max, a.first);
    ay_min = std::min(ay_min, a.second);
    ay_max = std::max(ay_max, a.second);
  }
  const std::vector<Point> outline = loop_of(view.outline);

  // Candidates are tried shortest leader first, and a crowded view offers
  // tens of thousands of them, of which only the first `most_candidates`
  // are ever tried and usually one of the shortest is taken. So they are
  // gathered in bands of leader length, nearest band first, each band ordered
  // alone: every candidate of a band is shorter than any of the next, so the
  // order tried is the same as ordering them all. Ties keep the order of the
  // scan (row, then column, then the anchor's rank at the slot), as they
  // would over all of them.
  //
  // Each slot is measured once, in the first band that can hold one of its
  // candidates, and its candidates wait in the band their length falls in.
  constexpr std::array<double, 6> band_ends{16.0, 64.0, 144.0, 256.0, 484.0, 900.0};
  std::array<std::vector<Turn>, band_ends.size()> turns;
  // Per row, asked once: where the outline crosses it and which anchors are
  // within the longest leader across the rows (no other can be a candidate),
  // nearest across the rows first.
  struct RowFacts {
    bool known = false;
    std::uint32_t crossings_from = 0;
    std::uint32_t crossings_to = 0;
    std::uint32_t near_from = 0;
    std::uint32_t near_to = 0;
  };
  std::vector<double> crossings;
  std::vector<std::pair<double, std::uint32_t>> near_anchors;  // (squared distance across, anchor)
  // Beside each near anchor, the next column not yet within a band's
  // length of it: going right for labels whose leader starts at their left
  // end, going left for those that start at their right end. A leader only
  // lengthens as its label moves away from the anchor, so the columns within
  // a band's length of an anchor run on from those of the band before.
  struct Fronts {
    int rightward = 0;
    int leftward = -1;
  };
  std::vector<Fronts> fronts;  // one for each near anchor
  const double first_row = ymin - 45.0;
  // Rows more than 30 mm from every anchor are passed over below; skipping
  // them wholesale keeps a very tall drawing from costing a row each.
  const double reach_top = ay_min - 1.3 - 30.0;
  const double reach_bottom = ay_max + 3.125 + 30.0;
  std::int64_t first = 0;
  if (reach_top - first_row > 2.0) first = static_cast<std::int64_t>(reach_top - first_row) - 1;
  const auto row_ends = [&](std::int64_t i) {
    const double y = first_row + static_cast<double>(i);
    return !(y <= ymax + 45.0) || y > reach_bottom + 1.0;
  };
  const auto column_ends = [&](int j) { return !(0.5 + j + w + 0.5 <= width); };
  std::size_t row_count = 0;
  while (!row_ends(first + static_cast<std::int64_t>(row_count))) ++row_count;
  std::size_t columns = 0;
  while (!column_ends(static_cast<int>(columns))) ++columns;
  std::vector<RowFacts> rows(row_count);
  const auto row_y = [&](std::size_t r) {
    return first_row + static_cast<double>(first + static_cast<std::int64_t>(r));
  };
  const int last_column = static_cast<int>(columns) - 1;
  // The first column whose label starts right of the anchor, and the last
  // whose label ends left of it, by the tests the scan below makes; none for
  // an anchor off every column's reach.
  const auto fronts_of = [&](std::uint32_t m) {
    const double ax = anchors[near_anchors[m].second].first;
    Fronts f{last_column + 1, -1};
    if (!std::isfinite(ax)) return f;
    const double right = ax - 0.2;
    if (right <= static_cast<double>(last_column) + 2.0) {
      f.rightward = right < 1.0 ? 0 : static_cast<int>(std::ceil(right)) - 2;
      while (f.rightward <= last_column && !(ax <= (0.5 + f.rightward) - 0.3)) ++f.rightward;
    }
    const double left = ax - w - 0.8;
    if (left >= -2.0) {
      f.leftward = left > static_cast<double>(last_column) - 1.0
                       ? last_column
                       : static_cast<int>(std::floor(left)) + 2;
      while (f.leftward >= 0 && !(ax >= (0.5 + f.leftward) + w + 0.3)) --f.leftward;
    }
    return f;
  };
  const auto facts_of = [&](std::size_t row, double ym) -> const RowFacts& {
    RowFacts& r = rows[row];
    if (r.known) return r;
    r.known = true;
    r.near_from = static_cast<std::uint32_t>(near_anchors.size());
    for (std::size_t n = 0; n < anchors.size(); ++n) {
      const double across = anchors[n].second - ym;
      if (across * across <= band_ends.back()) {
        near_anchors.emplace_back(across * across, static_cast<std::uint32_t>(n));
      }
    }
    r.near_to = static_cast<std::uint32_t>(near_anchors.size());
    std::sort(near_anchors.begin() + r.near_from, near_anchors.end());
    for (std::uint32_t m = r.near_from; m < r.near_to; ++m) fronts.push_back(fronts_of(m));
    r.crossings_from = static_cast<std::uint32_t>(crossings.size());
    for (std::size_t k = 0; k < outline.size(); ++k) {
      const Point& q = outline[k];
      const Point& p = outline[k == 0 ? outline.size() - 1 : k - 1];
      if ((q.second > ym) != (p.second > ym)) {
        crossings.push_back(q.first +
                            (ym - q.second) * (p.first - q.first) / (p.second - q.second));
      }
    }
    r.crossings_to = static_cast<std::uint32_t>(crossings.size());
    std::sort(crossings.begin() + r.crossings_from, crossings.end());
    return r;
  };
  // Files the candidates of one slot in row `r`: its three usable anchors
  // nearest its start (ties in anchor order), each in the band its leader's
  // length falls in.
  const auto measure = [&](std::size_t r, int j, std::size_t band) {
    const double x = 0.5 + j;
    const double ym = row_y(r) - 1.3125;
    const RowFacts& row = rows[r];
    const auto cross_begin = crossings.begin() + row.crossings_from;
    const auto cross_end = crossings.begin() + row.crossings_to;
    const double middle = x + w / 2.0;
    const auto beyond = cross_end - std::upper_bound(cross_begin, cross_end, middle);
    if (beyond % 2 == 1) return;
    // A leader is no shorter than its run across the rows, so once three
    // are kept the anchors further across than the third cannot enter.
    std::array<Kept, 3> kept;
    std::size_t count = 0;
    for (std::uint32_t m = row.near_from; m < row.near_to; ++m) {
      const auto [across, n] = near_anchors[m];
      if (count == 3 && across > kept[2].d2) break;
      const Point& a = anchors[n];
      Point s;
      if (a.first <= x - 0.3) {
        s = {x - 0.3, ym};
      } else if (a.first >= x + w + 0.3) {
        s = {x + w + 0.3, ym};
      } else {
        continue;
      }
      const double d2 = squared(a, s);
      std::size_t at = count;
      while (at > 0 &&
             (d2 < kept[at - 1].d2 || (d2 == kept[at - 1].d2 && n < kept[at - 1].anchor))) {
        --at;
      }
      if (at == 3) continue;
      for (std::size_t k = std::min<std::size_t>(count, 2); k > at; --k) kept[k] = kept[k - 1];
      kept[at] = {d2, n};
      count = std::min<std::size_t>(count + 1, 3);
    }
    const std::size_t slot = r * columns + static_cast<std::size_t>(j);
    for (std::size_t k = 0; k < count; ++k) {
      const Kept& e = kept[k];
      if (e.d2 < 4.0 || e.d2 > band_ends.back()) continue;
      std::size_t into = band;
      while (into < band_ends.size() && !(e.d2 <= band_ends[into])) ++into;
      if (into == band_ends.size()) continue;
      turns[into].push_back({e.d2, static_cast<std::uint32_t>(slot * 3 + k), e.anchor});
    }
  };
  // A slot is measured in the first band that holds the leader to one of
  // its usable anchors, so none of its candidates belongs to an earlier band.
  // Each anchor's fronts move outward band by band, so every column is
  // looked at once for each anchor, however many bands are gathered.
  std::vector<std::uint8_t> measured(row_count * columns, 0);
  const auto gather = [&](std::size_t band) {
    const double high = band_ends[band];
    for (std::size_t r = 0; r < row_count; ++r) {
      const double y = row_y(r);
      const double dy = std::max({ay_min - (y + 1.3), 0.0, (y - 3.125) - ay_max});
      if (dy * dy > high) continue;
      const RowFacts& row = facts_of(r, y - 1.3125);
      const double ym = y - 1.3125;
      const auto take = [&](int j) {
        std::uint8_t& done = measured[r * columns + static_cast<std::size_t>(j)];
        if (done != 0) return;
        done = 1;
        measure(r, j, band);
      };
      for (std::uint32_t m = row.near_from; m < row.near_to; ++m) {
        const auto [across, n] = near_anchors[m];
        if (across > high) break;
        const Point& a = anchors[n];
        Fronts& f = fronts[m];
        for (; f.rightward <= last_column; ++f.rightward) {
          const double x = 0.5 + f.rightward;
          if (!(squared(a, {x - 0.3, ym}) <= high)) break;
          take(f.rightward);
        }
        for (; f.leftward >= 0; --f.leftward) {
          const double x = 0.5 + f.leftward;
          if (!(squared(a, {x + w + 0.3, ym}) <= high)) break;
          take(f.leftward);
        }
      }
    }
    // Usually one of the first few is taken: a heap orders only those tried.
    std::make_heap(turns[band].begin(), turns[band].end(), later_turn);
  };

  // What each slot's box and each anchor's faces answer, asked once: -1
  // until asked, then 0 or 1.
  std::vector<std::int8_t> free_slot(row_count * columns, -1);
  std::vector<std::int8_t> anchor_on_face(anchors.size(), -1);
  // Nothing is placed while candidates are tried, so a slot's answer does
  // not depend on when it is asked.
  const auto slot_clear = [&](std::size_t slot) {
    std::int8_t& known = free_slot[slot];
    if (known < 0) {
      const double x = 0.5 + static_cast<double>(slot % columns);
      const double y = row_y(slot / columns);
      known = clear(detail::TextBox{x, y - 2.625, x + w, y}) ? 1 : 0;
    }
    return known == 1;
  };
  // A filed candidate's slot, start and anchor, measured as the scan did.
  const auto candidate_of = [&](const Turn& t) {
    const std::size_t slot = t.order / 3;
    const int j = static_cast<int>(slot % columns);
    const double x = 0.5 + j;
    const double y = row_y(slot / columns);
    const double ym = y - 1.3125;
    const Point& a = anchors[t.anchor];
    const Point s = a.first <= x - 0.3 ? Point{x - 0.3, ym} : Point{x + w + 0.3, ym};
    return Candidate{t.d2, slot, x, y, s, a, t.anchor};
  };
  const auto attempt = [&](const Candidate& c) -> bool {
    if (!slot_clear(c.slot)) return false;
    const detail::TextBox b{c.x, c.y - 2.625, c.x + w, c.y};
    const Point s = c.start;
    const Point a = c.anchor;
    auto crosses_keep_out = [&](Point p, Point q) {
      return std::any_of(keep_out.begin(), keep_out.end(), [&](const detail::TextBox& k) {
        const detail::TextBox g = grown(k, 0.2);
        return !detail::bounds_miss(p, q, g) && detail::crosses(g, p, q);
      });
    };
    if (crosses_keep_out(s, a)) return false;
    const auto [barb1, barb2] = barbs(s, a);
    if (arrow && (crosses_keep_out(barb1, a) || crosses_keep_out(a, barb2))) return false;
    if (!faces.empty()) {
      std::int8_t& on = anchor_on_face[c.anchor_index];
      if (on < 0) {
        on = std::any_of(faces.begin(), faces.end(),
                         [&](const auto& face) { return detail::on_face(a, face); })
                 ? 1
                 : 0;
      }
      if (on == 0) return false;
    }
    const double h = (b.y1 - b.y0) / 3.0;
    constexpr double tolerance = 1e-9;
    bool starts = s.second >= b.y0 + h - tolerance && s.second <= b.y1 - h + tolerance;
    const bool left_of = s.first <= b.x0 + tolerance;
    const bool right_of = s.first >= b.x1 - tolerance;
    if (a.first < s.first) starts = starts && left_of;
    if (a.first > s.first) starts = starts && right_of;
    if (a.first == s.first) starts = starts && (left_of || right_of);
    const double own = detail::distance_to_box(s, b);
    if (!starts || own > 0.5) return false;
    const std::array<Point, 2> line{s, a};
    const bool near_other = std::any_of(placed.begin(), placed.end(), [&](const auto& p) {
      // The distance is at least the larger gap along either axis.
      const bool far = std::max(p.x0 - s.first, s.first - p.x1) > own ||
                       std::max(p.y0 - s.second, s.second - p.y1) > own;
      return (!far && !(detail::distance_to_box(s, p) > own)) ||
             (!detail::bounds_apart(s, a, p, 2.0) && detail::along_text(line, p));
    });
    if (near_other) return false;
    const std::array<Segment, 3> stroke_array{Segment{a, s}, Segment{a, barb1}, Segment{a, barb2}};
    const std::span<const Segment> strokes(stroke_array.data(), arrow ? 3 : 1);
    const bool crosses_leader = std::any_of(leaders.begin(), leaders.end(), [&](const Segment& l) {
      return detail::crosses_properly(s, a, l.first, l.second);
    });
    if (crosses_leader) return false;
    auto runs_close = [&](const std::vector<Segment>& others) {
      for (const Segment& n : strokes) {
        for (const Segment& p : others) {
          // Both runs are nil when the two segments' bounds lie apart.
          constexpr double reach = 0.6 + 1.0;
          if (detail::bounds_apart(n.first, n.second, detail::bounds_of(p.first, p.second),
                                   reach) &&
              detail::bounds_apart(p.first, p.second, detail::bounds_of(n.first, n.second),
                                   reach)) {
            continue;
          }
          if (detail::near_run(n.first, n.second, p.first, p.second, 0.6) > 0.4 ||
              detail::near_run(p.first, p.second, n.first, n.second, 0.6) > 0.4) {
            return true;
          }
        }
      }
      return false;
    };
    if (runs_close(leaders) || runs_close(leader_segments)) return false;
    index_paths();
    bool blocked = false;
    for (const DimensionSegment& r : dimension_segments) {
      if (detail::crosses_properly(s, a, r.a, r.b)) {
        blocked = true;
        break;
      }
      if (r.dimension_line && r.path_id != own_line) {
        if (detail::leader_along(a, s, r.a, r.b)) {
          blocked = true;
          break;
        }
        for (const Segment& n : strokes) {
          if (detail::mark_at_line(n.first, n.second, r.a, r.b, 0.6, 0.4)) blocked = true;
        }
        if (blocked) break;
      }
    }
    if (blocked) return false;
    if (!arrow && std::any_of(placed.begin(), placed.end(), [&](const auto& p) {
          return detail::distance_to_box(a, p) < 0.35;
        })) {
      return false;
    }
    FigurePath leader{leader_id, {s, a}, false, arrow ? 0.2 : 0.0525};
    if (arrow) {
      leader.points.push_back(barb1);
      leader.points.push_back(a);
      leader.points.push_back(barb2);
    }
    figure.paths.push_back(std::move(leader));
    if (!arrow) figure.dots.push_back({leader_id + "_dot", a.first, a.second, 0.5});
    leaders.emplace_back(a, s);
    if (arrow) {
      leader_segments.emplace_back(a, barb1);
      leader_segments.emplace_back(a, barb2);
    }
    place(FigureLabel{id, text, c.x, c.y}, priority);
    return true;
  };

  std::size_t taken = 0;
  for (std::size_t band = 0; band < band_ends.size(); ++band) {
    gather(band);
    std::vector<Turn>& queue = turns[band];
    auto end = queue.end();
    for (std::size_t popped = 0; end != queue.begin() && popped < first_popped; ++popped, --end) {
      if (taken == most_candidates) return false;
      ++taken;
      std::pop_heap(queue.begin(), end, later_turn);
      if (attempt(candidate_of(*(end - 1)))) return true;
    }
    // No two candidates share a place, so the rest that can still be tried
    // are the first of the band in the order the heap would give. Most of
    // them, in a crowded view, lie on a slot that is not clear and fail at
    // once whenever they come; only the others need putting in order.
    const auto left = static_cast<std::size_t>(end - queue.begin());
    const auto tried = std::min(left, most_candidates - taken);
    const auto stop = queue.begin() + static_cast<std::ptrdiff_t>(tried);
    if (stop != end) std::nth_element(queue.begin(), stop, end, earlier_turn);
    const auto open =
        std::partition(queue.begin(), stop, [&](const Turn& t) { return slot_clear(t.order / 3); });
    std::sort(queue.begin(), open, earlier_turn);
    for (auto next = queue.begin(); next != open; ++next) {
      if (attempt(candidate_of(*next))) return true;
    }
    taken += tried;
    if (taken == most_candidates) return false;
  }
  return false;
}

}  // namespace orvel::report
