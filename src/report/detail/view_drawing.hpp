#pragma once

// The state of one view while it is drawn: the growing figure, the mapping
// from the view's design units to figure millimetres, and what is needed to
// put a label where it can be read (the boxes of placed labels, the leaders
// drawn, indexes of the placed boxes and of the path segments in 3 mm
// cells, the dimension lines' segments). A label is placed on a point
// stepping outward (`mark`), on the first free spot of a list (`at_spots`),
// or at the end of a leader line (`on_leader`).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/geometry.hpp"
#include "plan/plan.hpp"
#include "report/detail/cell_grid.hpp"
#include "report/detail/figure_geometry.hpp"
#include "report/detail/records.hpp"

namespace orvel::report {

using Segment = std::pair<Point, Point>;

struct DimensionSegment {
  std::string path_id;
  Point a;
  Point b;
  bool dimension_line = false;  // false for arrowheads
};

class ViewDrawing {
 public:
  ViewDrawing(const plan::DiagramView& view, double scale, double width);

  Figure figure;
  const plan::DiagramView& view;
  double scale = 0.0;
  double width = 0.0;
  double min_x = 0.0;
  double max_x = 0.0;
  double min_y = 0.0;
  double max_y = 0.0;
  bool has_points = false;
  double offset_x = 0.0;
  std::vector<detail::TextBox> keep_out;  // placed boxes widened 0.7 mm left and right
  std::vector<Segment> leaders;           // (anchor, start)
  std::vector<Segment> leader_segments;   // arrowhead strokes (tip, barb)
  std::vector<detail::TextBox> placed;
  std::vector<std::pair<int, FigureLabel>> pending;
  detail::CellGrid<detail::TextBox> keep_out_grid;
  detail::CellGrid<Segment> segment_grid;
  std::vector<DimensionSegment> dimension_segments;
  std::size_t indexed = 0;

  Point map(const geometry::Point2& p) const;
  std::vector<Point> loop_of(const std::vector<geometry::Point2>& points) const;
  FigureLabel centred(std::string id, std::string text, Point p) const;
  void place(FigureLabel label, int priority);
  bool clear(const detail::TextBox& box);
  void index_paths();
  bool mark(std::string id, std::string text, Point at, double dx, double dy, double unused,
            int priority);
  bool at_spots(const std::string& id, const std::string& text, const std::vector<Point>& spots,
                int priority);
  // Places the label away from the stone, joined to one of `anchors` by a
  // leader ending in a dot (or, with `arrow`, an arrowhead). False, with
  // nothing changed, when no candidate position is accepted.
  bool on_leader(const std::string& id, const std::string& text, const std::vector<Point>& anchors,
                 const std::string& leader_id, bool arrow, int priority,
                 const std::string& own_line, const std::vector<std::vector<Point>>& faces);
};

}  // namespace orvel::report
