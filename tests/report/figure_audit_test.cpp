// The figure audit's rules and the check that refuses a faulty report.

#include "report/report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace orvel::report {

void PrintTo(const Fault& fault, std::ostream* os) {
  *os << fault.kind << " \"" << fault.text << "\"";
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

FigurePath path(std::string id, std::vector<Point> points, bool closed = false) {
  return FigurePath{std::move(id), std::move(points), closed, 0.2};
}

// "W" is 2018 units: 3.44873046875 mm wide; its box reaches 2.625 mm up.
constexpr double w_width = 2018 * 3.5 / 2048;

struct Case {
  const char* what;
  Figure figure;
  ViewItems items;
  std::vector<Fault> faults;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  {
    // Boxes overlapping by 0.125 mm both ways are on each other; by
    // 0.09375 mm (within the 0.05 mm shrink on each side) they are not.
    Figure f;
    f.labels = {{"a", "W", 0, 10},      {"b", "W", w_width - 0.125, 10 + 2.625 - 0.125},
                {"c", "W", 40 + 0, 10}, {"d", "W", 40 + w_width - 0.09375, 10 + 2.625 - 0.09375},
                {"e", "W", 80, 10},     {"f", "W", 80 + w_width, 10}};  // sharing an edge
    all.push_back({"labels on labels", f, {}, {{1, "a on b"}}});
  }
  {
    Figure f;
    f.labels = {{"report.crown.C1", "W", 10, 10}};
    f.paths = {path("crown.outline", {{0, 0}, {20, 0}, {20, 9}, {0, 9}}, true),
               path("report.crown.C1.leader", {{9.75, 8.6875}, {5, 5}})};
    // The closing segment (0, 9)-(0, 0) misses the box; the edge y = 9 runs
    // through it (the box spans y 7.375 to 10).
    all.push_back({"a path across a label, its own leader excepted",
                   f,
                   {},
                   {{2, "report.crown.C1 across crown.outline"}}});
  }
  {
    // Only the closing segment (12, 20)-(12, 0) of the closed path runs
    // through the box (x 10 .. 13.45, y 7.375 .. 10).
    Figure f;
    f.labels = {{"report.crown.C1", "W", 10, 10}};
    f.paths = {path("crown.face.1", {{12, 0}, {30, 0}, {30, 20}, {12, 20}}, true)};
    all.push_back({"the closing segment of a closed path across a label",
                   f,
                   {},
                   {{2, "report.crown.C1 across crown.face.1"}}});
  }
  {
    Figure f;
    f.paths = {path("p.leader", {{0, 0}, {10, 10}}), path("q.leader", {{0, 10}, {10, 0}}),
               // Two leaders of one id are never compared.
               path("r.leader", {{40, 0}, {50, 0}}), path("r.leader", {{40, 0.25}, {50, 0.25}}),
               // Touching at one point at a right angle: no crossing, and only
               // 0.5 mm of each lies within 0.5 mm of the other.
               path("s.leader", {{20, 0}, {25, 0}}), path("t.leader", {{25, 0}, {30, 5}})};
    // A crossing always brings more than 0.5 mm of each within 0.5 mm of the
    // other, so a kind 4 fault comes on top of it.
    all.push_back({"crossing leaders",
                   f,
                   {},
                   {{3, "p.leader crosses q.leader"}, {4, "p.leader within 0.5 mm of q.leader"}}});
  }
  {
    // One leader ends on the other's side: they touch but do not cross, and
    // 1 mm of the side lies within 0.5 mm of the end.
    Figure f;
    f.paths = {path("s.leader", {{20, 0}, {30, 0}}), path("t.leader", {{25, 0}, {25, 5}})};
    all.push_back(
        {"a leader ending on another", f, {}, {{4, "s.leader within 0.5 mm of t.leader"}}});
  }
  {
    Figure f;
    f.paths = {path("p.leader", {{0, 0}, {3, 0}}), path("q.leader", {{0, 0.25}, {3, 0.25}})};
    all.push_back({"leaders running close", f, {}, {{4, "p.leader within 0.5 mm of q.leader"}}});
  }
  {
    // A leader ending 0.40625 mm from another's side, at right angles: the
    // side has 2 sqrt(0.5^2 - 0.40625^2) = 0.58296 mm within 0.5 mm of the
    // end, the end only 0.5 - 0.40625 = 0.09375 mm within 0.5 mm of the side.
    // Either way round it is a kind 4 fault.
    Figure f;
    f.paths = {path("h.leader", {{0, 0}, {3, 0}}), path("v.leader", {{1, 0.40625}, {1, 5}}),
               path("w.leader", {{11, 0.40625}, {11, 5}}), path("g.leader", {{10, 0}, {13, 0}})};
    all.push_back(
        {"a leader ending beside another",
         f,
         {},
         {{4, "h.leader within 0.5 mm of v.leader"}, {4, "w.leader within 0.5 mm of g.leader"}}});
  }
  {
    Figure f;
    f.paths = {path("v.dimension.L", {{0, 0}, {10, 0}}),
               path("report.v.dimension.L.leader", {{2, 0.5}, {8, 0.5}}),
               path("p.leader", {{2, -0.5}, {8, -0.5}})};
    all.push_back({"a leader along a dimension line, its own label's excepted",
                   f,
                   {},
                   {{5, "p.leader along v.dimension.L"}, {10, "p.leader along v.dimension.L"}}});
  }
  {
    Figure f;
    f.paths = {path("crown.face.1", {{0, 0}, {4, 0}, {4, 4}}, true)};
    ViewItems items{"crown",
                    {{"crown.face.1", "C2"},
                     {"crown.face.2", "C2"},
                     {"crown.face.3", "C2"},
                     {"crown.face.4", "C3"}},
                    {}};
    f.key = "Not labelled in this view: C3.";
    all.push_back({"a row seen on three faces, neither labelled nor keyed",
                   f,
                   items,
                   {{6, "C2 seen in the crown view, neither labelled nor keyed"}}});
  }
  {
    Figure f;
    f.labels = {{"report.side.C1", "C1", 0, 10}};
    f.key =
        "Not labelled in this view: C1; P1, P2 (each labelled in the pavilion view); "
        "C4 (labelled in the crown view).";
    ViewItems items{"side", {}, {{"pavilion", {"P1", "P2"}}, {"end", {"C4"}}}};
    all.push_back({"what the key says must hold",
                   f,
                   items,
                   {{7, "the key names C1, which the view labels"},
                    {7,
                     "the key says C4 is labelled in the crown view, which does not label "
                     "it"}}});
  }
  {
    // C3's row shows no face in this view: where its leader ends is not
    // judged.
    const double c1 = text_width("C1");
    const double c2 = text_width("C2");
    const double c3 = text_width("C3");
    Figure f;
    f.labels = {{"report.crown.C1", "C1", 0, 10},
                {"report.crown.C2", "C2", 0, 30},
                {"report.crown.C3", "C3", 0, 50}};
    f.paths = {path("crown.face.1", {{20, 0}, {30, 0}, {30, 10}, {20, 10}}, true),
               path("crown.face.2", {{20, 20}, {30, 20}, {30, 30}, {20, 30}}, true),
               path("report.crown.C1.leader", {{c1 + 0.25, 8.6875}, {25, 5}}),
               path("report.crown.C2.leader", {{c2 + 0.25, 28.6875}, {35, 28}}),
               path("report.crown.C3.leader", {{c3 + 0.25, 48.6875}, {35, 48}})};
    ViewItems items{"crown", {{"crown.face.1", "C1"}, {"crown.face.2", "C2"}}, {}};
    all.push_back({"a leader ending off its row's faces",
                   f,
                   items,
                   {{8, "report.crown.C2's leader ends off a face of C2"}}});
  }
  {
    // Leaders start 0.25 mm from their label, at mid-height of the box
    // (7.375 .. 10, middle third 8.25 .. 9.125). All labels read "C1".
    const double c1 = text_width("C1");
    const double x3 = 60 + c1 + 0.25;  // where C3's leader starts
    Figure f;
    f.labels = {{"report.crown.C1", "C1", 10, 10},
                {"report.crown.C2", "C1", 40, 10},
                {"report.crown.C3", "C1", 60, 10},
                // Right of C3 (sharing its edge) and above its leader's start
                // by exactly the start's distance from C3: a tie.
                {"report.crown.C4", "C1", 60 + c1, 8.6875 - 0.25}};
    f.paths = {
        // Leaves to the left from 0.25 left of its box: starts at its label.
        path("report.crown.C1.leader", {{9.75, 8.6875}, {5, 8.6875}}),
        // The same start leaving to the right does not.
        path("report.crown.C2.leader", {{39.75, 8.6875}, {45, 20}}),
        // Leaves steeply downwards, away from C4's text.
        path("report.crown.C3.leader", {{x3, 8.6875}, {x3 + 1, 20}}),
    };
    all.push_back({"leader starts",
                   f,
                   {},
                   {{9, "report.crown.C2.leader does not start at report.crown.C2"},
                    {9, "report.crown.C3.leader starts as near report.crown.C4 as its own"}}});
  }
  {
    // A start at mid-height but 0.75 mm left of the box is too far from it.
    Figure f;
    f.labels = {{"report.crown.C1", "C1", 10, 10}};
    f.paths = {path("report.crown.C1.leader", {{9.25, 8.6875}, {5, 8.6875}})};
    all.push_back({"a leader starting too far from its label",
                   f,
                   {},
                   {{9, "report.crown.C1.leader does not start at report.crown.C1"}}});
  }
  {
    // C1's leader runs 0.75 mm under C2's text (box x 2 .. 5.98, bottom
    // 7.9375) for its whole width; C2 is 3.77 mm from the leader's start,
    // farther than C1's 0.25 mm.
    Figure f;
    f.labels = {{"report.crown.C1", "C1", 10, 10}, {"report.crown.C2", "C2", 2, 7.9375}};
    f.paths = {path("report.crown.C1.leader", {{9.75, 8.6875}, {0, 8.6875}})};
    all.push_back({"a leader along another label's text",
                   f,
                   {},
                   {{9, "report.crown.C1.leader along report.crown.C2's text"}}});
  }
  {
    // A start 0.25 mm left of the box but at y 9.5, below the middle third of
    // its height (8.25 .. 9.125 of 7.375 .. 10), does not start at the label.
    Figure f;
    f.labels = {{"report.crown.C1", "C1", 10, 10}};
    f.paths = {path("report.crown.C1.leader", {{9.75, 9.5}, {5, 9.5}})};
    all.push_back({"a leader leaving below the middle of its label",
                   f,
                   {},
                   {{9, "report.crown.C1.leader does not start at report.crown.C1"}}});
  }
  {
    // A dimension line 0.25 mm under a label's text, with both ends far from
    // it: about 3.45 + 2 x 0.433 mm of it lie within 0.5 mm of the box.
    Figure f;
    f.labels = {{"b", "W", 40, 10}};
    f.paths = {path("v.dimension.H", {{30, 10.25}, {60, 10.25}})};
    all.push_back({"a dimension line along a label", f, {}, {{10, "b along v.dimension.H"}}});
  }
  {
    // The dimension line's end 0.5 mm left of a label's box; a second line
    // 0.515625 mm below another label's bottom edge for only 0.25 mm.
    Figure f;
    f.labels = {{"a", "W", 10, 10}, {"b", "W", 40, 10}};
    f.paths = {path("v.dimension.L", {{0, 8}, {9.5, 8}}),
               path("v.dimension.W", {{40 + w_width + 0.25, 10.515625}, {60, 10.515625}})};
    all.push_back({"a dimension line at a label", f, {}, {{10, "a at v.dimension.L's end"}}});
  }
  {
    Figure f;
    f.paths = {path("v.dimension.L", {{0, 0}, {40, 0}}),
               path("p.leader", {{5, 40}, {5, 20}, {20, 0.25}, {30, 0.25}}),
               path("q.leader", {{40, 40}, {40, 0.25}})};
    all.push_back({"dimension lines clear of other leaders",
                   f,
                   {},
                   {{5, "p.leader along v.dimension.L"},
                    {10, "p.leader along v.dimension.L"},
                    {10, "q.leader at v.dimension.L's end"}}});
  }
  return all;
}

TEST(AuditView, FindsEachRuleFamilyAndNothingElse) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(audit_view(c.figure, c.items), c.faults);
  }
}

TEST(AuditView, WithoutViewItemsOnlyTheKeysOtherViewsAreFaults) {
  Figure f;
  f.labels = {{"report.crown.C1", "C1", 0, 10}};
  f.paths = {path("report.crown.C1.leader", {{-0.25, 8.6875}, {-5, 8.6875}})};
  f.key = "Not labelled in this view: C5 (labelled in the crown view).";
  EXPECT_THAT(
      figure_collisions(f),
      ElementsAre("the key says C5 is labelled in the crown view, which does not label it"));
}

TEST(AuditView, AKeyWithoutItsPrefixIsOneName) {
  Figure f;
  f.labels = {{"report.crown.C1", "C1", 0, 10}};
  f.key = "C1";
  EXPECT_THAT(figure_collisions(f), ElementsAre("the key names C1, which the view labels"));
}

TEST(CheckFigures, RefusesAtTheFirstFigureWithAFault) {
  TypedReport report;
  report.elements.push_back({"report.title", "Cutting instructions", std::nullopt, false});
  EXPECT_TRUE(check_figures(report).has_value());

  Figure clean;
  clean.faults = std::vector<Fault>{};
  Figure stored;
  stored.faults = std::vector<Fault>{{3, "first"}, {4, "second"}};
  Figure unaudited;  // its own audit finds a label on a label
  unaudited.labels = {{"a", "W", 0, 10}, {"b", "W", 1, 10}};
  report.elements.push_back({"report.view.crown", "", clean, false});
  report.elements.push_back({"report.view.side", "", stored, false});
  report.elements.push_back({"report.view.end", "", unaudited, false});
  const auto refused = check_figures(report);
  ASSERT_FALSE(refused.has_value());
  ASSERT_EQ(refused.error().size(), 1u);
  const base::Diagnostic& d = refused.error()[0];
  EXPECT_EQ(d.code, "report_figure_overlap");
  EXPECT_EQ(d.severity, base::Severity::error);
  EXPECT_EQ(d.message_key, "report.report_figure_overlap");
  EXPECT_EQ(d.subject, "first");
  EXPECT_EQ(d.component_version, "report-model-v1");

  report.elements[2].figure->faults = std::vector<Fault>{};
  const auto from_audit = check_figures(report);
  ASSERT_FALSE(from_audit.has_value());
  EXPECT_EQ(from_audit.error()[0].subject, "a on b");
}

}  // namespace
}  // namespace orvel::report
