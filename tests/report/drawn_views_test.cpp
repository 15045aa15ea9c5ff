// Drawing the plan's views: every name and mark placed or keyed, the key's
// sentence, dimension lines, the audit, and the two columns of figures.

#include "report/report.hpp"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plan/plan_builder.hpp"
#include "report/detail/figure_geometry.hpp"
#include "report/plan_fixture.hpp"

namespace orvel::report {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

std::vector<std::string> texts_of(const Figure& figure) {
  std::vector<std::string> texts;
  for (const FigureLabel& label : figure.labels) texts.push_back(label.text);
  return texts;
}

const FigurePath* path_named(const Figure& figure, std::string_view id) {
  for (const FigurePath& path : figure.paths) {
    if (path.id == id) return &path;
  }
  return nullptr;
}

TEST(DrawViews, TheOctagonIsFullyLabelledWithoutFaults) {
  const plan::CutPlan plan = fixture::octagon_plan();
  const DrawnViews views = draw_views(plan, 4.0, 90.0, DisplayLocale::decimal_point);
  EXPECT_EQ(views.unlabelled, 0u);
  ASSERT_EQ(views.elements.size(), 4u);
  for (const ReportElement& element : views.elements) {
    SCOPED_TRACE(element.key);
    ASSERT_TRUE(element.figure.has_value());
    ASSERT_TRUE(element.figure->faults.has_value());
    EXPECT_THAT(*element.figure->faults, IsEmpty());
    EXPECT_EQ(element.figure->key, "");
    // The figure's own audit, without what the view shows, agrees.
    EXPECT_THAT(figure_collisions(*element.figure), IsEmpty());
  }
  const Figure& crown = *views.elements[0].figure;
  EXPECT_THAT(texts_of(crown), ElementsAre("C1", "C2", "96", "12", "24", "36", "48", "60", "72",
                                           "84", "96", "L", "W"));
  EXPECT_THAT(texts_of(*views.elements[1].figure), ElementsAre("P1", "96", "L"));
  // In the side view the crown row reaches above the girdle plane: it is
  // named through a leader ending on its face; the girdle band by an arrow.
  const Figure& side = *views.elements[2].figure;
  EXPECT_THAT(texts_of(side), ElementsAre("C1", "P1", "G", "H"));
  const FigurePath* crown_leader = path_named(side, "report.view.side.label.1.leader");
  ASSERT_NE(crown_leader, nullptr);
  const FigurePath* crown_face = path_named(side, "view.side.face.c");
  ASSERT_NE(crown_face, nullptr);
  EXPECT_TRUE(detail::on_face(detail::leader_line(*crown_leader).back(), crown_face->points));
  const FigurePath* girdle_leader = path_named(side, "report.view.side.girdle.1.leader");
  ASSERT_NE(girdle_leader, nullptr);
  EXPECT_EQ(girdle_leader->points.size(), 5u);  // line and arrowhead
  EXPECT_EQ(girdle_leader->width, 0.2);
  EXPECT_EQ(crown_leader->width, 0.0525);
}

TEST(DrawViews, FiguresStandInTwoColumnsAndRowsAddUp) {
  const plan::CutPlan plan = fixture::octagon_plan();
  const DrawnViews views = draw_views(plan, 4.0, 90.0, DisplayLocale::decimal_point);
  ASSERT_EQ(views.elements.size(), 4u);
  const char* keys[] = {"report.view.crown", "report.view.pavilion", "report.view.side",
                        "report.view.end"};
  double rows[2] = {0, 0};
  for (std::size_t k = 0; k < 4; ++k) {
    const ReportElement& e = views.elements[k];
    EXPECT_EQ(e.key, keys[k]);
    EXPECT_EQ(e.figure->group, "report.views");
    EXPECT_EQ(e.figure->column, k % 2);
    EXPECT_EQ(e.figure->x, k % 2 == 0 ? 0.0 : 96.0);
    EXPECT_EQ(e.figure->width, 90.0);
    rows[k / 2] = std::max(rows[k / 2], e.figure->height);  // no key lines here
  }
  EXPECT_DOUBLE_EQ(views.height, rows[0] + rows[1]);
  EXPECT_EQ(views.elements[0].text, "Crown view, from above");
  EXPECT_EQ(views.elements[1].text, "Pavilion view, from below, turned over the 96\u201348 line");
  EXPECT_EQ(views.elements[2].text, "Side view, looking along the 24\u201372 line");
  EXPECT_EQ(views.elements[3].text, "End view, looking along the 96\u201348 line");
}

TEST(DrawViews, TheContentStartsOneMillimetreBelowTheFiguresTop) {
  const DrawnViews views =
      draw_views(fixture::octagon_plan(), 4.0, 90.0, DisplayLocale::decimal_point);
  for (const ReportElement& e : views.elements) {
    double top = 1e9;
    for (const FigurePath& p : e.figure->paths) {
      for (const Point& q : p.points) top = std::min(top, q.second);
    }
    for (const FigureLabel& l : e.figure->labels) top = std::min(top, detail::box_of(l).y0);
    EXPECT_DOUBLE_EQ(top, 1.0) << e.key;
  }
}

TEST(DrawViews, IsTheSameOnEveryRun) {
  const plan::CutPlan plan = fixture::octagon_plan();
  const DrawnViews a = draw_views(plan, 3.2, 90.0, DisplayLocale::decimal_point);
  const DrawnViews b = draw_views(plan, 3.2, 90.0, DisplayLocale::decimal_point);
  EXPECT_EQ(a.elements, b.elements);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.unlabelled, b.unlabelled);
}

TEST(DrawViews, APlanWithoutViewsDrawsNothing) {
  const DrawnViews views = draw_views(plan::CutPlan{}, 4.0, 90.0, DisplayLocale::decimal_point);
  EXPECT_THAT(views.elements, IsEmpty());
  EXPECT_EQ(views.height, 0.0);
  EXPECT_EQ(views.unlabelled, 0u);
}

TEST(DrawViews, AnEmptyViewHasAFigureOfTwoMillimetres) {
  plan::CutPlan plan;
  plan.views.push_back(plan::DiagramView{});
  const DrawnViews views = draw_views(plan, 4.0, 90.0, DisplayLocale::decimal_point);
  ASSERT_EQ(views.elements.size(), 1u);
  EXPECT_EQ(views.elements[0].figure->height, 2.0);
  EXPECT_THAT(views.elements[0].figure->paths, IsEmpty());
}

TEST(DrawViews, DimensionLines) {
  plan::CutPlan plan;
  plan::DiagramView view;
  view.outline = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Not above 0: nothing at all. Ends that coincide: a two-point path and
  // one-point arrowheads, no letter, no key entry. Set off downwards: 3 mm
  // below its place. Without a direction: where the plan puts it.
  view.dimension_lines = {{"Z", {0, 0}, {10, 0}, 0.0, {0, -1}},
                          {"C", {5, 5}, {5, 5}, 1.0, {0, 0}},
                          {"L", {0, 0}, {10, 0}, 10.0, {0, -1}},
                          {"P", {0, 5}, {10, 5}, 10.0, {0, 0}}};
  plan.views.push_back(view);
  const DrawnViews views = draw_views(plan, 2.0, 90.0, DisplayLocale::decimal_point);
  const Figure& f = *views.elements[0].figure;
  EXPECT_EQ(path_named(f, "view.crown.dimension.Z"), nullptr);
  const FigurePath* c = path_named(f, "view.crown.dimension.C");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->points.size(), 2u);
  EXPECT_EQ(c->points[0], c->points[1]);
  EXPECT_EQ(path_named(f, "view.crown.dimension.C.arrow.1")->points.size(), 1u);
  EXPECT_EQ(path_named(f, "view.crown.dimension.C.arrow.2")->points.size(), 1u);
  // P runs edge to edge through the empty stone: its letter stands beside
  // it, clear of the 0.6 mm every dimension line keeps free.
  EXPECT_THAT(texts_of(f), ElementsAre("L", "P"));
  EXPECT_EQ(views.unlabelled, 0u);
  EXPECT_EQ(f.key, "");
  // Offset x = (90 - 20) / 2 = 35; the stone spans y 0 to 20 before the shift.
  const FigurePath* l = path_named(f, "view.crown.dimension.L");
  const FigurePath* p = path_named(f, "view.crown.dimension.P");
  const FigurePath* outline = path_named(f, "view.crown.outline");
  const double outline_bottom = outline->points[0].second;
  EXPECT_DOUBLE_EQ(l->points[0].second - outline_bottom, 3.0);
  EXPECT_DOUBLE_EQ(l->points[0].first, 35.0);
  EXPECT_DOUBLE_EQ(p->points[0].second, outline_bottom - 10.0);
  // The arrowhead at the line's end: barbs 1.5 mm back at about 25 degrees.
  const FigurePath* arrow = path_named(f, "view.crown.dimension.L.arrow.1");
  ASSERT_EQ(arrow->points.size(), 3u);
  EXPECT_EQ(arrow->points[1], l->points[1]);
  EXPECT_NEAR(arrow->points[0].first, l->points[1].first - 1.5 * 0.906, 1e-12);
  EXPECT_NEAR(arrow->points[0].second, l->points[1].second - 1.5 * 0.423, 1e-12);
}

// The crown view cannot place C2, C3 and C9 (their points lie far outside
// the figure and no face of theirs is drawn) nor the dial mark at its centre;
// the pavilion view places C2 and C3.
plan::CutPlan keyed_plan() {
  using plan::fixture::tier;
  plan::CutPlan plan;
  plan::DiagramView crown;
  crown.kind = geometry::ViewKind::crown;
  crown.outline = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  crown.dial_marks = {{12, 0.0, 12, {0, 0}}};
  crown.labels = {
      {tier(10), "C2", {500, 5}}, {tier(11), "C3", {500, 5}}, {tier(12), "C9", {500, 5}}};
  plan::DiagramView pavilion;
  pavilion.kind = geometry::ViewKind::pavilion;
  pavilion.outline = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
  pavilion.faces = {{"a", tier(10), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
                    {"b", tier(11), {{10, 0}, {20, 0}, {20, 10}, {10, 10}}}};
  pavilion.labels = {{tier(10), "C2", {5, 5}}, {tier(11), "C3", {15, 5}}};
  plan::DiagramView side = pavilion;  // places C2 and C3 too, but later in plan order
  side.kind = geometry::ViewKind::side;
  side.faces.clear();
  side.labels.clear();
  plan.views = {crown, pavilion, side};
  return plan;
}

TEST(DrawViews, TheKeyNamesWhatFoundNoPlaceAndWhereItIsLabelled) {
  const DrawnViews views = draw_views(keyed_plan(), 3.0, 90.0, DisplayLocale::decimal_point);
  ASSERT_EQ(views.elements.size(), 3u);
  const Figure& crown = *views.elements[0].figure;
  EXPECT_EQ(
      crown.key,
      "Not labelled in this view: C2, C3 (each labelled in the pavilion view); index 12, C9.");
  EXPECT_EQ(views.unlabelled, 4u);
  EXPECT_THAT(*crown.faults, IsEmpty());
  EXPECT_EQ(views.elements[1].figure->key, "");
  // The first row is as tall as the crown's figure with its key lines under
  // it, or the pavilion's figure, whichever is taller; the side's row adds
  // its own figure.
  const double crown_row =
      crown.height + 5.0 * static_cast<double>(wrapped(crown.key, 90.0 + 24.0).size());
  EXPECT_DOUBLE_EQ(views.height, std::max(crown_row, views.elements[1].figure->height) +
                                     views.elements[2].figure->height);
}

TEST(DrawViews, ARowOfOneNameKeyedElsewhereSaysLabelledInTheSingular) {
  plan::CutPlan plan = keyed_plan();
  plan.views[0].labels.resize(1);  // C2 only
  plan.views[0].dial_marks.clear();
  const DrawnViews views = draw_views(plan, 3.0, 90.0, DisplayLocale::decimal_point);
  EXPECT_EQ(views.elements[0].figure->key,
            "Not labelled in this view: C2 (labelled in the pavilion view).");
}

TEST(DrawViews, TheIndexZeroMarkReadsTheGearOrIsKeyed) {
  plan::CutPlan plan;
  plan.gear = 0;
  plan::DiagramView view;
  view.outline = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
  view.index_zero = geometry::Point2{0, 5};
  plan.views.push_back(view);
  const DrawnViews placed = draw_views(plan, 2.0, 90.0, DisplayLocale::decimal_point);
  EXPECT_THAT(texts_of(*placed.elements[0].figure), ElementsAre("96"));
  // In a figure too narrow for any text the mark is keyed.
  const DrawnViews keyed = draw_views(plan, 0.1, 2.0, DisplayLocale::decimal_point);
  EXPECT_EQ(keyed.elements[0].figure->key, "Not labelled in this view: index 0 (96).");
}

}  // namespace
}  // namespace orvel::report

namespace orvel::report {
namespace {

// The views drawn one by one as the choice of scale asks: the same answer
// and the same views as all drawn at once, whichever is asked first and
// wherever the first unplaced label is.
TEST(ViewsAtScale, AnswersAndDrawsAsDrawViewsWhicheverIsAskedFirst) {
  plan::CutPlan keyed_last = keyed_plan();
  std::rotate(keyed_last.views.begin(), keyed_last.views.begin() + 1, keyed_last.views.end());
  struct Case {
    const char* name;
    plan::CutPlan plan;
    double scale;
    bool labelled;
  };
  const Case cases[] = {
      {"every label placed", fixture::octagon_plan(), 4.0, true},
      {"first view keyed", keyed_plan(), 3.0, false},
      {"last view keyed", keyed_last, 3.0, false},
      {"no views", plan::CutPlan{}, 4.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawnViews all = draw_views(c.plan, c.scale, 90.0, DisplayLocale::decimal_point);
    ASSERT_EQ(all.unlabelled == 0, c.labelled);
    for (const bool asked_first : {true, false}) {
      ViewsAtScale lazy(c.plan, c.scale, 90.0, DisplayLocale::decimal_point);
      if (asked_first) {
        EXPECT_EQ(lazy.all_labelled(), c.labelled);
      }
      const DrawnViews& whole = lazy.whole();
      EXPECT_EQ(lazy.all_labelled(), c.labelled);
      EXPECT_EQ(whole.elements, all.elements);
      EXPECT_EQ(whole.unlabelled, all.unlabelled);
      EXPECT_EQ(whole.height, all.height);
    }
  }
}

}  // namespace
}  // namespace orvel::report
