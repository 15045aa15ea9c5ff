// The viewport's side of the model: which commands become requests for the
// panel and which are refused, the view that shows a side, and the two free
// helpers for the stone's size text and for placing labels beside rings.

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// One row of the command table. `gem_available` is staged as viewport state before the command is
// sent. `refused_code` picks which half of the checks runs, and `verb` is read only for queued
// rows, so refused rows leave it empty.
struct ViewportCommandCase {
  std::string_view command;
  std::string argument;
  bool gem_available;
  std::optional<std::string_view> refused_code;  // none: queued
  std::string_view verb;
};

TEST(WorkstationViewport, CommandsQueueRequestsOrAreRefused) {
  // View names are matched exactly: "Crown" is queued, while "crown", "Top" and the empty string
  // are refused. The mode argument "gem" is refused only while the state reports no gem, and "Gem"
  // is not the same word, so it is queued even then.
  const std::vector<ViewportCommandCase> cases = {
      {"viewport.view", "Crown", false, std::nullopt, "view"},
      {"viewport.view", "3/4", false, std::nullopt, "view"},
      {"viewport.view", "Side", false, std::nullopt, "view"},
      {"viewport.view", "crown", false, "invalid_viewport_view", ""},
      {"viewport.view", "", false, "invalid_viewport_view", ""},
      {"viewport.view", "Top", false, "invalid_viewport_view", ""},
      {"viewport.mode", "gem", false, "gem_preview_unavailable", ""},
      {"viewport.mode", "gem", true, std::nullopt, "mode"},
      {"viewport.mode", "engineering", false, std::nullopt, "mode"},
      // Anything else passes to the panel, which ignores what it does not know.
      {"viewport.mode", "Gem", false, std::nullopt, "mode"},
      {"viewport.exposure", "not a number", false, std::nullopt, "exposure"},
      {"viewport.head_shadow", "10", false, std::nullopt, "head_shadow"},
      {"viewport.unheard_of", "", false, std::nullopt, "unheard_of"},
  };
  for (const ViewportCommandCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.argument);
    // A fresh Workstation for each row keeps one row's requests out of the next row's queue, which
    // is compared as a whole.
    Workstation work;
    ViewportState state;
    state.gem_available = c.gem_available;
    // The state has to be set before the command is sent, because the two "gem" rows differ only
    // in `gem_available`: false refuses and true queues.
    work.model.set_viewport_state(state);
    const base::Expected<void> result = work.model.viewport_command(c.command, c.argument);
    // The queue is taken before the branch, so a refusal can be checked for having queued nothing
    // as well as an acceptance for having queued its request.
    const std::vector<ViewportRequest> queued = work.model.take_viewport_requests();
    if (c.refused_code) {
      ASSERT_FALSE(result.has_value());
      // These two assertions stop the test before `error()` is read from a success or `front()`
      // from an empty list.
      ASSERT_EQ(result.error().size(), 1u);
      const base::Diagnostic& refusal = result.error().front();
      EXPECT_EQ(refusal.code.text(), *c.refused_code);
      EXPECT_EQ(refusal.severity, base::Severity::error);
      // Only a view refusal names the rejected argument as its subject. A refused "gem" has an
      // empty subject although its argument was not empty.
      EXPECT_EQ(refusal.subject, *c.refused_code == "invalid_viewport_view" ? c.argument : "");
      EXPECT_TRUE(refusal.message_key.empty());
      EXPECT_TRUE(refusal.parameters.empty());
      EXPECT_TRUE(refusal.component_version.empty());
      EXPECT_TRUE(queued.empty()) << "a refused command queues nothing";
    } else {
      EXPECT_TRUE(result.has_value());
      // The queued verb is the command without its "viewport." prefix, and the argument passes
      // through unchanged: "viewport.exposure" with "not a number" becomes {"exposure", "not a
      // number"}.
      EXPECT_EQ(queued, (std::vector<ViewportRequest>{{std::string(c.verb), c.argument}}));
    }
    testing::expect_sound_tree(work.model);
  }
}

TEST(WorkstationViewport, TheQueueKeepsPushOrderUntilTakenWhole) {
  Workstation work;
  ASSERT_TRUE(work.model.viewport_command("viewport.labels", "on").has_value());
  // The refusal sits between two accepted commands to show that it neither leaves an entry nor
  // disturbs the order around it.
  ASSERT_FALSE(work.model.viewport_command("viewport.view", "Top").has_value());
  ASSERT_TRUE(work.model.viewport_command("viewport.projection", "orthographic").has_value());
  // `show_side` feeds the same queue as the commands, so the girdle's "Profile" view must come out
  // last.
  work.model.show_side(domain::FacetSide::girdle);
  testing::expect_sound_tree(work.model);
  EXPECT_EQ(work.model.take_viewport_requests(),
            (std::vector<ViewportRequest>{
                {"labels", "on"}, {"projection", "orthographic"}, {"view", "Profile"}}));
  // The first take emptied the queue, so a panel that takes again does not repeat old requests.
  EXPECT_TRUE(work.model.take_viewport_requests().empty());
}

TEST(WorkstationViewport, EachSideIsShownFromItsView) {
  // Six sides share three views: crown, table and temporary use "3/4", pavilion and culet use
  // "Pavilion", and the girdle alone uses "Profile".
  const std::vector<std::pair<domain::FacetSide, std::string>> cases = {
      {domain::FacetSide::crown, "3/4"},      {domain::FacetSide::pavilion, "Pavilion"},
      {domain::FacetSide::girdle, "Profile"}, {domain::FacetSide::table, "3/4"},
      {domain::FacetSide::culet, "Pavilion"}, {domain::FacetSide::temporary, "3/4"},
  };
  for (const auto& [side, view] : cases) {
    Workstation work;
    work.model.show_side(side);
    // Comparing the whole vector also proves that showing a side queues exactly one request.
    EXPECT_EQ(work.model.take_viewport_requests(), (std::vector<ViewportRequest>{{"view", view}}))
        << static_cast<int>(side);
  }
}

TEST(WorkstationViewport, TheFirstFrameSeesTheStateBeforeAnyReport) {
  Workstation work;
  const ViewportState& state = work.model.viewport_state();
  EXPECT_TRUE(state.view.empty());
  // The four flags are joined with "or", so a single one starting as true fails the check.
  EXPECT_FALSE(state.gem_available || state.gem_mode || state.orthographic || state.labels_visible);
  EXPECT_EQ(state.exposure, 1.0);
  ViewportState reported;
  reported.view = "Crown";
  reported.summary = "drawn";
  work.model.set_viewport_state(reported);
  // The state is read back through the accessor and compared whole, so a field changed or dropped
  // on the way in would show.
  EXPECT_EQ(work.model.viewport_state(), reported);
  testing::expect_sound_tree(work.model);
}

// The round design with a planning width in millimetres; the second member of the planning size
// stays unset.
domain::Design planned_design(double width_mm) {
  domain::Design design = test_support::round_design();
  design.planning_size = domain::PlanningSize{width_mm, std::nullopt};
  return design;
}

TEST(WorkstationViewport, ThePreviewSizeIsThePlanningWidthWhenTheDesignHasOne) {
  const domain::Design unplanned = test_support::round_design();
  const domain::Design planned = planned_design(7.25);
  // The cases below hold pointers to these designs, so the designs must be named locals that
  // outlive the table.
  const domain::Design rounded = planned_design(6.123456);
  struct Case {
    const domain::Design* design;
    double width_mm;
    NumericLocale locale;
    PreviewSize expected;
  };
  // A planned width beats the passed one: with 7.25 planned and 8.0 passed, the text is "7.25".
  // Two decimals show 7.25 exactly, so there is no mark or note. 6.123456 loses digits, so it
  // becomes "≈ 6,12" and the note gives the full value, both with the German comma. Without a
  // design, or with one that has no planning size, the passed width is shown and `planned` is
  // false.
  const std::vector<Case> cases = {
      {nullptr, 8.0, NumericLocale::en_us, {"8.00", false, ""}},
      {nullptr, 12.5, NumericLocale::de_de, {"12,50", false, ""}},
      {&unplanned, 8.0, NumericLocale::en_us, {"8.00", false, ""}},
      {&planned, 8.0, NumericLocale::en_us, {"7.25", true, ""}},
      {&rounded, 8.0, NumericLocale::de_de, {"≈ 6,12", true, " Unrounded: 6,123456."}},
  };
  for (const Case& c : cases) {
    const PreviewSize size = preview_size(c.design, c.width_mm, c.locale);
    EXPECT_EQ(size.text, c.expected.text);
    EXPECT_EQ(size.planned, c.expected.planned) << size.text;
    EXPECT_EQ(size.unrounded_note, c.expected.unrounded_note) << size.text;
  }
}

// One layout to check: `index` picks the ring to be labelled, `width` and `height` are the label's
// size, and `expected` holds the label's corner followed by the number of rings it touches.
struct OverlayCase {
  std::string_view what;
  LogicalRect area;
  std::vector<OverlayRing> rings;
  std::size_t index;
  double width;
  double height;
  OverlayPlacement expected;
};

TEST(WorkstationViewport, LabelsGoBesideTheirRingTouchingAsFewRingsAsPossible) {
  const LogicalRect area{0, 0, 200, 100};
  // The expected places leave a gap of 4 beside the ring. For a ring at 50,50 with radius 5 and a
  // 20 by 10 label, right is x = 50 + 5 + 4 = 59, left is x = 50 - 5 - 4 - 20 = 21, and above is y
  // = 50 - 5 - 4 - 10 = 31. At the right edge, x = 104 is clamped to 80, which covers the label's
  // own ring, so the left place at 66 wins. The last row's large ring touches every place, so the
  // first place with one overlap is kept.
  const std::vector<OverlayCase> cases = {
      {"no such ring: the area's corner",
       {10, 20, 200, 100},
       {{50, 50, 5}},
       1,
       20,
       10,
       {10, 20, 0}},
      {"a lone ring: to its right", area, {{50, 50, 5}}, 0, 20, 10, {59, 45, 0}},
      {"a ring on the right: to the left",
       area,
       {{50, 50, 5}, {75, 50, 10}},
       0,
       20,
       10,
       {21, 45, 0}},
      {"rings right and left: above",
       area,
       {{50, 50, 5}, {75, 50, 10}, {25, 50, 10}},
       0,
       20,
       10,
       {40, 31, 0}},
      {"at the area's right edge: clamped, then the left is free",
       {0, 0, 100, 100},
       {{95, 50, 5}},
       0,
       20,
       10,
       {66, 45, 0}},
      {"larger than the area: pinned at its corner",
       {0, 0, 10, 10},
       {{5, 5, 1}},
       0,
       20,
       20,
       {0, 0, 1}},
      {"every place touched: the first with the fewest",
       {0, 0, 30, 30},
       {{15, 15, 4}, {15, 15, 40}},
       0,
       10,
       10,
       {20, 10, 1}},
  };
  for (const OverlayCase& c : cases) {
    const OverlayPlacement placed = layout_overlays(c.area, c.rings, c.index, c.width, c.height);
    EXPECT_DOUBLE_EQ(placed.x, c.expected.x) << c.what;
    EXPECT_DOUBLE_EQ(placed.y, c.expected.y) << c.what;
    EXPECT_EQ(placed.overlaps, c.expected.overlaps) << c.what;
  }
}

}  // namespace
}  // namespace orvel::shell
