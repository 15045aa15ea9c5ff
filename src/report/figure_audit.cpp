// The figure audit: seven passes over a drawn view, each fault in words.

#include "report/detail/figure_audit.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>

#include "report/detail/error.hpp"
#include "report/detail/figure_geometry.hpp"

namespace orvel::report {
namespace {

using detail::TextBox;

// Checks a drawn figure view by plain geometry and by comparing its labels with its key, and
// returns the faults as numbered sentences. audit_view does the work: it first builds label boxes
// and leader lines that several passes share, then appends faults pass by pass, so the order of
// the result is the order of the passes. The key text is parsed back into names by read_key before
// passes 3 and 4 use it. figure_collisions keeps the sentences alone, while check_figures turns
// the first fault of the first faulty figure into an error.
struct KeyEntry {
  std::string name;
  std::string view;
};

constexpr std::string_view key_prefix = "Not labelled in this view: ";

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the ending.
bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Yields one more part than there are separators, so an empty text gives one empty part. The
// separator must not be empty, or the loop would stop advancing. The parts are views into the
// caller's text and live only as long as it does.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
      parts.push_back(text);
      return parts;
    }
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
}

// The view drawing writes the key as the prefix, groups of names joined by
// "; " and a final "."; a group may end in " (labelled in the <view> view)".
std::vector<KeyEntry> read_key(std::string_view key) {
  std::vector<KeyEntry> entries;
  if (key.empty()) return entries;
  if (key.size() < key_prefix.size() || key.substr(0, key_prefix.size()) != key_prefix) {
    // A key without the prefix is kept whole as one name with no view, so later passes compare the
    // entire text with row codes.
    entries.push_back({std::string(key), {}});
    return entries;
  }
  std::string_view rest = key.substr(key_prefix.size());
  if (ends_with(rest, ".")) rest.remove_suffix(1);
  // "A1, A2 (labelled in the side view); B3." after the prefix becomes A1 and A2 with view "side",
  // and B3 with no view: the note applies to each name in its group.
  for (std::string_view group : split(rest, "; ")) {
    std::string view;
    // The last " (" is taken, so a name that holds an earlier parenthesis keeps it.
    const std::size_t open = group.rfind(" (");
    if (group.size() >= 6 && ends_with(group, " view)") && open != std::string_view::npos) {
      std::string_view inside = group.substr(open + 2);
      inside.remove_suffix(1);
      constexpr std::string_view marker = "labelled in the ";
      const std::size_t found = inside.find(marker);
      if (found != std::string_view::npos) {
        std::string_view word = inside.substr(found + marker.size());
        // Cuts the five characters of " view", leaving "side" from "side view". For "(labelled in
        // the view)" the word is just "view", four characters, and the minimum keeps the cut
        // within it; the view is then empty.
        word.remove_suffix(std::min<std::size_t>(5, word.size()));
        view = std::string(word);
      }
      group = group.substr(0, open);
    }
    for (std::string_view name : split(group, ", ")) entries.push_back({std::string(name), view});
  }
  return entries;
}

using Polyline = std::vector<Point>;

// Segment k of a polyline joins point k-1 to point k; a closed path adds one
// from its last point back to its first.
std::size_t segment_count(const Polyline& points, bool closed) {
  // Four points give three segments when open and four when closed. Fewer than two points give
  // none, which also keeps the unsigned subtraction from wrapping.
  return points.size() < 2 ? 0 : points.size() - 1 + (closed ? 1 : 0);
}

// Here k counts from zero. With four points, k = 3 has no following point and returns the closing
// segment from last to first. The caller keeps k below segment_count, so the points are not empty.
std::pair<Point, Point> segment_at(const Polyline& points, std::size_t k) {
  return k + 1 < points.size() ? std::pair{points[k], points[k + 1]}
                               : std::pair{points.back(), points.front()};
}

std::vector<std::pair<Point, Point>> segments_of(const Polyline& points, bool closed) {
  std::vector<std::pair<Point, Point>> segments;
  const std::size_t count = segment_count(points, closed);
  segments.reserve(count);
  for (std::size_t k = 0; k < count; ++k) segments.push_back(segment_at(points, k));
  return segments;
}

// The path pointer refers into the audited figure's paths and owns nothing, so the figure must
// outlive it unchanged. The line may have fewer than two points; users of it check.
struct Leader {
  const FigurePath* path;
  Polyline line;
};

// With duplicate ids the earliest path wins. The pointer refers into the figure, and null means
// that no path has the id.
const FigurePath* first_path(const Figure& figure, std::string_view id) {
  for (const FigurePath& path : figure.paths) {
    if (path.id == id) return &path;
  }
  return nullptr;
}

}  // namespace

std::vector<Fault> audit_view(const Figure& figure, const ViewItems& items) {
  std::vector<Fault> faults;
  auto fault = [&](int kind, std::string text) { faults.push_back({kind, std::move(text)}); };

  // Both box lists run parallel to figure.labels, so one index serves all three. Pass 1 uses the
  // shrunk boxes; passes 6 and 7 measure from the full ones.
  std::vector<TextBox> plain;
  std::vector<TextBox> shrunk;
  for (const FigureLabel& label : figure.labels) {
    const TextBox box = detail::box_of(label);
    plain.push_back(box);
    // Trimming 0.05 from each side lets labels touch or overlap slightly. Boxes spanning 0 to 10
    // and 9.95 to 20 in x shrink to end at 9.95 and start at 10, so they do not collide; a start
    // at 9.8 becomes 9.85 and does, if they also overlap in y.
    shrunk.push_back({box.x0 + 0.05, box.y0 + 0.05, box.x1 - 0.05, box.y1 - 0.05});
  }
  std::vector<Leader> leaders;
  for (const FigurePath& path : figure.paths) {
    if (detail::is_leader_id(path.id)) leaders.push_back({&path, detail::leader_line(path)});
  }

  // Pass 1: labels on labels, paths across labels.
  for (std::size_t i = 0; i < figure.labels.size(); ++i) {
    const FigureLabel& label = figure.labels[i];
    const TextBox& a = shrunk[i];
    // Starting at i + 1 reports a pair once and keeps a label from being tested against itself.
    for (std::size_t j = i + 1; j < figure.labels.size(); ++j) {
      const TextBox& b = shrunk[j];
      if (a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) {
        fault(1, label.id + " on " + figure.labels[j].id);
      }
    }
    const std::string own_leader = label.id + ".leader";
    for (const FigurePath& path : figure.paths) {
      // A label's own leader is expected to reach it, so it is exempt here; pass 6 checks where it
      // starts.
      if (path.id == own_leader || path.points.size() < 2) continue;
      // Walked in place: every label meets every path.
      for (std::size_t k = 0; k < segment_count(path.points, path.closed); ++k) {
        const auto [p, q] = segment_at(path.points, k);
        if (detail::crosses(a, p, q)) {
          fault(2, label.id + " across " + path.id);
          // One crossing segment settles the matter, so a path draws at most one fault per label
          // however often it crosses.
          break;
        }
      }
    }
  }

  // Pass 2: leaders against leaders and dimension lines.
  for (std::size_t i = 0; i < leaders.size(); ++i) {
    const Leader& li = leaders[i];
    const auto si = segments_of(li.line, false);
    for (std::size_t j = i + 1; j < leaders.size(); ++j) {
      const Leader& lj = leaders[j];
      if (lj.path->id == li.path->id) continue;
      if (li.line.size() < 2 || lj.line.size() < 2) continue;
      // The flags gather over all segment pairs, so two leaders draw at most one fault of each
      // kind, though they can draw both.
      bool crossing = false;
      bool close = false;
      for (const auto& [a, b] : si) {
        for (std::size_t k = 0; k < segment_count(lj.line, false); ++k) {
          const auto [c, d] = segment_at(lj.line, k);
          crossing = crossing || detail::crosses_properly(a, b, c, d);
          // near_run is asked with the segments both ways round, and either answer above 0.5 is
          // enough.
          close = close || detail::near_run(a, b, c, d, 0.5) > 0.5 ||
                  detail::near_run(c, d, a, b, 0.5) > 0.5;
        }
      }
      if (crossing) fault(3, li.path->id + " crosses " + lj.path->id);
      if (close) fault(4, li.path->id + " within 0.5 mm of " + lj.path->id);
    }
    for (const FigurePath& dimension : figure.paths) {
      if (!detail::is_dimension_line(dimension)) continue;
      // The leader whose id is built from the dimension's own id is exempt; pass 7 makes the same
      // exception.
      if (li.path->id == "report." + dimension.id + ".leader") continue;
      if (li.line.size() < 2) continue;
      const auto sd = segments_of(dimension.points, dimension.closed);
      bool along = false;
      for (const auto& [a, b] : si) {
        for (const auto& [c, d] : sd) along = along || detail::leader_along(a, b, c, d);
      }
      if (along) fault(5, li.path->id + " along " + dimension.id);
    }
  }

  // Passes 3 and 4 both look codes up here, matching on the label's text rather than its id.
  std::set<std::string> row_texts;
  for (const FigureLabel& label : figure.labels) {
    if (detail::names_row(label)) row_texts.insert(label.text);
  }
  const std::vector<KeyEntry> key = read_key(figure.key);

  // Pass 3: every row code seen is labelled or keyed.
  std::set<std::string> met;
  for (const auto& [face, code] : items.seen) {
    // Several faces can carry one code; only its first appearance is judged, so a missing code is
    // reported once.
    if (!met.insert(code).second) continue;
    const bool keyed =
        std::any_of(key.begin(), key.end(), [&](const KeyEntry& e) { return e.name == code; });
    if (!row_texts.contains(code) && !keyed) {
      fault(6, code + " seen in the " + items.view + " view, neither labelled nor keyed");
    }
  }

  // Pass 4: what the key says holds.
  for (const KeyEntry& entry : key) {
    if (row_texts.contains(entry.name)) {
      fault(7, "the key names " + entry.name + ", which the view labels");
    }
    // An entry without a view makes no claim about another view, so only the check against this
    // view's labels applies.
    if (entry.view.empty()) continue;
    const auto other = std::find_if(items.elsewhere.begin(), items.elsewhere.end(),
                                    [&](const auto& e) { return e.first == entry.view; });
    // A view name absent from elsewhere fails just like a view that lacks the label: both leave
    // this false and draw the fault.
    const bool labelled_there =
        other != items.elsewhere.end() &&
        std::find(other->second.begin(), other->second.end(), entry.name) != other->second.end();
    if (!labelled_there) {
      fault(7, "the key says " + entry.name + " is labelled in the " + entry.view +
                   " view, which does not label it");
    }
  }

  // Pass 5: a row label's leader ends on a face of its row.
  for (const FigureLabel& label : figure.labels) {
    if (!detail::names_row(label)) continue;
    const FigurePath* leader = first_path(figure, label.id + ".leader");
    if (leader == nullptr || items.seen.empty()) continue;
    const Polyline line = detail::leader_line(*leader);
    if (line.empty()) continue;
    bool has_face = false;
    bool ends_on_face = false;
    for (const auto& [face_id, code] : items.seen) {
      if (code != label.text) continue;
      // Set before the face's path is looked up, so a seen face without a path still counts as one
      // the leader should have reached. A code with no seen face draws no fault here.
      has_face = true;
      if (const FigurePath* face = first_path(figure, face_id)) {
        // Ending on one face of the row is enough, whichever it is.
        ends_on_face = ends_on_face || detail::on_face(line.back(), face->points);
      }
    }
    if (has_face && !ends_on_face) {
      fault(8, label.id + "'s leader ends off a face of " + label.text);
    }
  }

  // Pass 6: a leader starts at its own label.
  for (std::size_t i = 0; i < figure.labels.size(); ++i) {
    const FigureLabel& label = figure.labels[i];
    const FigurePath* leader = first_path(figure, label.id + ".leader");
    if (leader == nullptr) continue;
    const Polyline line = detail::leader_line(*leader);
    if (line.size() < 2) continue;
    const TextBox& box = plain[i];
    const Point p0 = line[0];
    const Point p1 = line[1];
    // The start must lie in the middle third of the box's height: for a box from y 0 to 3, between
    // 1 and 2. The tolerance only absorbs rounding.
    const double h = (box.y1 - box.y0) / 3.0;
    constexpr double tolerance = 1e-9;
    bool starts = p0.second >= box.y0 + h - tolerance && p0.second <= box.y1 - h + tolerance;
    const bool left_of = p0.first <= box.x0 + tolerance;
    const bool right_of = p0.first >= box.x1 - tolerance;
    // The first segment's direction decides the side. A leader heading left must start at or
    // beyond the left edge, one heading right at or beyond the right edge, and a vertical one may
    // use either; otherwise it would run through its own text.
    if (p1.first < p0.first) starts = starts && left_of;
    if (p1.first > p0.first) starts = starts && right_of;
    if (p1.first == p0.first) starts = starts && (left_of || right_of);
    const double own = detail::distance_to_box(p0, box);
    starts = starts && own <= 0.5;
    if (!starts) fault(9, label.id + ".leader does not start at " + label.id);
    for (std::size_t j = 0; j < figure.labels.size(); ++j) {
      if (j == i) continue;
      // A tie counts as a fault: at 0.3 from its own label and 0.3 from another, the start does
      // not tell which label it serves.
      if (detail::distance_to_box(p0, plain[j]) <= own) {
        fault(9, label.id + ".leader starts as near " + figure.labels[j].id + " as its own");
      }
      if (detail::along_text(line, plain[j])) {
        fault(9, label.id + ".leader along " + figure.labels[j].id + "'s text");
      }
    }
  }

  // Pass 7: dimension lines keep clear of labels and leaders.
  for (const FigurePath& dimension : figure.paths) {
    if (!detail::is_dimension_line(dimension) || dimension.points.size() < 2) continue;
    const std::string own_leader = "report." + dimension.id + ".leader";
    // Faults are raised per segment, so a dimension path with several segments can name the same
    // label more than once.
    for (const auto& [a, b] : segments_of(dimension.points, dimension.closed)) {
      for (std::size_t j = 0; j < figure.labels.size(); ++j) {
        const TextBox& box = plain[j];
        const std::string& id = figure.labels[j].id;
        // Nearness to an end is tested first and excludes the "along" test, so a label draws one
        // fault per segment at most.
        if (detail::distance_to_box(a, box) <= 0.5 || detail::distance_to_box(b, box) <= 0.5) {
          fault(10, id + " at " + dimension.id + "'s end");
        } else if (const auto range = detail::near_box(a, b, box, 0.5);
                   range && (range->second - range->first) *
                                    std::hypot(b.first - a.first, b.second - a.second) >
                                0.5) {
          // near_box gives fractions of the segment, hence the scaling by its length: 0.2 to 0.3
          // is 1.0 on a segment of length 10 and faults, but 0.4 on one of length 4 and passes.
          fault(10, id + " along " + dimension.id);
        }
      }
      for (const FigurePath& leader : figure.paths) {
        if (!ends_with(leader.id, ".leader") || leader.id == own_leader) continue;
        for (std::size_t k = 0; k < segment_count(leader.points, leader.closed); ++k) {
          const auto [s0, s1] = segment_at(leader.points, k);
          if (detail::mark_at_line(s0, s1, a, b, 0.5, 0.5)) {
            // Chooses only the wording; mark_at_line has already decided that there is a fault.
            const bool at_end = detail::distance_to_segment(a, s0, s1) <= 0.5 ||
                                detail::distance_to_segment(b, s0, s1) <= 0.5;
            fault(10, leader.id + (at_end ? " at " : " along ") + dimension.id +
                          (at_end ? "'s end" : ""));
            break;
          }
        }
      }
    }
  }
  return faults;
}

// Audits with default view items; while the seen list is empty, passes 3 and 5 have nothing to
// report.
std::vector<std::string> figure_collisions(const Figure& figure) {
  std::vector<std::string> texts;
  for (Fault& f : audit_view(figure, ViewItems{})) texts.push_back(std::move(f.text));
  return texts;
}

base::Expected<void> check_figures(const TypedReport& report) {
  for (const ReportElement& element : report.elements) {
    if (!element.figure) continue;
    // Stored faults take precedence, and a stored empty list counts as a finished audit. Only a
    // figure with no stored result is audited here, without view items.
    const std::vector<Fault> faults =
        element.figure->faults ? *element.figure->faults : audit_view(*element.figure, {});
    if (!faults.empty()) {
      return base::failure<void>(detail::error("report_figure_overlap", faults.front().text));
    }
  }
  return {};
}

}  // namespace orvel::report
