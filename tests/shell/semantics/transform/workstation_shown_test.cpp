// What the workstation marks as worked on, one value for every reader:
// the selection, the tier on the mast, a staged transform and the replay.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/brilliant.hpp"
#include "support/design_builder.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::starter_tier;
using testing::Workstation;

// The expected id is built from the fixture's own tier id, so the tests hold no literal id that
// would have to be kept in step with the starter design.
std::string shown_tier_focus(const char* key) { return "tier." + starter_tier(key).to_string(); }

std::string shown_design_focus() { return "design." + test_support::starter_design_id.to_string(); }

TEST(Shown, AnEmptyProjectShowsNothingAndFocusesTheTree) {
  Workstation w{testing::project_with({})};
  const ShownSelection shown = w.model.shown();
  EXPECT_FALSE(shown.design.has_value());
  EXPECT_TRUE(shown.tiers.empty());
  EXPECT_TRUE(shown.facets.empty());
  EXPECT_TRUE(shown.marked.empty());
  // Having nothing to mark is not the same as hiding the marks: the lists are empty here while the
  // flag stays false.
  EXPECT_FALSE(shown.selection_hidden);
  EXPECT_EQ(shown.focus, "project.tree");
  EXPECT_FALSE(shown.side.has_value());
  EXPECT_TRUE(shown.lost_meets.empty());
}

TEST(Shown, NothingSelectedFocusesTheCurrentDesign) {
  Workstation w;
  const ShownSelection shown = w.model.shown();
  // Comparing the optional with a plain id also fails when the optional is empty, so no separate
  // has_value check is needed.
  EXPECT_EQ(shown.design, test_support::starter_design_id);
  EXPECT_EQ(shown.focus, shown_design_focus());
  EXPECT_TRUE(shown.tiers.empty());
}

TEST(Shown, ASelectedTierIsMarkedWithItsFacetsAndFocused) {
  Workstation w;
  w.model.select_tier(starter_tier("tier-1"), application::SelectionSource::tree);
  const ShownSelection shown = w.model.shown();
  EXPECT_EQ(shown.tiers, std::vector<base::TierId>{starter_tier("tier-1")});
  EXPECT_EQ(shown.focus, shown_tier_focus("tier-1"));
  // The tier expands to four facets. With no session open, marked is the same list in the same
  // order, since the next check compares whole vectors.
  EXPECT_EQ(shown.facets.size(), 4u);
  EXPECT_EQ(shown.marked, shown.facets);
}

TEST(Shown, AFacetAsPrimaryFocusesItsTier) {
  Workstation w;
  // The expansion is kept in a named local because the pointer found below refers into its facets;
  // taken from a temporary it would dangle.
  const domain::Expansion expansion = domain::expand_facets(w.application.project().designs.front());
  const domain::FacetInstance* pavilion = nullptr;
  for (const domain::FacetInstance& facet : expansion.facets) {
    // Without a break the last matching facet wins. Any facet of the tier would do, because only
    // its tier decides the expected focus.
    if (facet.semantic_id.tier_id == starter_tier("tier-3")) pavilion = &facet;
  }
  ASSERT_NE(pavilion, nullptr);
  w.model.select_facet(pavilion->semantic_id, application::SelectionSource::viewport);
  const ShownSelection shown = w.model.shown();
  EXPECT_EQ(shown.focus, shown_tier_focus("tier-3"));
  EXPECT_EQ(shown.facets, std::vector<std::string>{pavilion->semantic_id.to_string()});
  EXPECT_TRUE(shown.tiers.empty()) << "a facet entry is no tier entry";
}

TEST(Shown, ATierOfAnotherDesignIsShownButNeverFocused) {
  domain::Design other = test_support::round_design();
  Workstation w{testing::project_with({test_support::starter_design(), other})};
  ASSERT_EQ(w.application.current_design()->id, test_support::starter_design_id);
  // Selecting follows the primary object's design, so the other design's
  // tier goes in first.
  w.application.set_selection(other.tiers.front().id, application::SelectionSource::tree, false);
  // Passing true keeps the entry made just before, so the selection ends up holding tiers of two
  // designs.
  w.application.set_selection(starter_tier("tier-1"), application::SelectionSource::tree, true);
  ASSERT_EQ(w.application.current_design()->id, test_support::starter_design_id);
  const ShownSelection shown = w.model.shown();
  // The tier selected last is the primary one and comes first in the list, ahead of the other
  // design's tier that went in earlier.
  EXPECT_EQ(shown.tiers, (std::vector<base::TierId>{starter_tier("tier-1"), other.tiers.front().id}));
  EXPECT_EQ(shown.focus, shown_tier_focus("tier-1"));
}

TEST(Shown, ANewTierHidesTheSelectionUntilTheSelectionChanges) {
  Workstation w;
  // Nothing is selected beforehand, so selection_hidden can only come from the open session and
  // not from there being entries to hide.
  w.model.open_session(testing::opened(LiveFacetSession::begin_new(w.application, domain::FacetSide::crown, 0)));
  ShownSelection shown = w.model.shown();
  EXPECT_TRUE(shown.selection_hidden);
  EXPECT_TRUE(shown.marked.empty());
  EXPECT_TRUE(shown.tiers.empty());
  EXPECT_EQ(shown.focus, shown_design_focus());
  EXPECT_EQ(shown.side, domain::FacetSide::crown);

  w.application.set_selection(starter_tier("tier-3"), application::SelectionSource::tree, false);
  // The earlier value is a snapshot and has to be read again. Nothing here closes the session in
  // between: the change of selection is enough to bring the marks back.
  shown = w.model.shown();
  EXPECT_FALSE(shown.selection_hidden);
  EXPECT_EQ(shown.tiers, std::vector<base::TierId>{starter_tier("tier-3")});
  EXPECT_EQ(shown.focus, shown_tier_focus("tier-3"));
}

TEST(Shown, ATierOnTheMastIsAllThatIsMarked) {
  const domain::Design design = test_support::brilliant_design();
  Workstation w{testing::project_with({design})};
  // The selected tier and the edited one have to differ, or the marks could not show which of the
  // two they follow.
  const domain::Tier& selected = design.tiers.front();
  const domain::Tier& edited = design.tiers.back();
  w.application.set_selection(selected.id, application::SelectionSource::tree, false);
  w.model.open_session(testing::opened(LiveFacetSession::begin_edit(w.application, edited.id, 0)));
  const ShownSelection shown = w.model.shown();
  EXPECT_FALSE(shown.selection_hidden);
  EXPECT_EQ(shown.tiers, std::vector<base::TierId>{edited.id});
  EXPECT_EQ(shown.focus, "tier." + edited.id.to_string());
  EXPECT_EQ(shown.side, edited.side);
  // An empty list would let the loop below pass without checking a single facet.
  ASSERT_FALSE(shown.marked.empty());
  for (const std::string& facet : shown.marked) {
    // The slashes on both sides keep a key from matching inside a longer one: "/p1/" is not found
    // in a name that contains "/p10/".
    EXPECT_NE(facet.find("/" + edited.stable_key + "/"), std::string::npos) << facet;
  }
  EXPECT_FALSE(shown.facets.empty()) << "the application's selection is still listed";
  EXPECT_NE(shown.facets, shown.marked);
}

TEST(Shown, ATransformTurnsTheViewToTheHalfItWorksOn) {
  struct Row {
    const char* starter;
    std::vector<std::pair<const char*, const char*>> settings;
    std::optional<domain::FacetSide> side;
  };
  // The row below stores only the c_str() pointer, so this string must live as long as the table
  // is read.
  const std::string pavilion = starter_tier("tier-3").to_string();
  // A rotate has a side only once setHalf names one. A tangent ratio takes the half whose field
  // was set; the row that sets a crown angle of 40 and also a pavilion reference touches both
  // halves and expects none, as does the stretch.
  const Row rows[] = {
      {"transform.rotate", {}, std::nullopt},
      {"transform.rotate", {{"transform.setHalf", "pavilion"}}, domain::FacetSide::pavilion},
      {"transform.rotate", {{"transform.setHalf", "crown"}}, domain::FacetSide::crown},
      {"transform.roundAngles", {{"transform.setHalf", "pavilion"}}, domain::FacetSide::pavilion},
      {"transform.tangentRatio", {{"transform.setPavilionAngle", "42"}}, domain::FacetSide::pavilion},
      {"transform.tangentRatio", {{"transform.setCrownAngle", "40"}}, domain::FacetSide::crown},
      {"transform.tangentRatio",
       {{"transform.setCrownAngle", "40"}, {"transform.setPavilionReference", pavilion.c_str()}},
       std::nullopt},
      {"transform.stretch", {{"transform.setRatio", "1.5"}}, std::nullopt},
  };
  for (const Row& row : rows) {
    // back() is undefined on an empty vector, so the setting is added to the trace only for rows
    // that have one.
    SCOPED_TRACE(row.starter + (row.settings.empty() ? std::string() : std::string(" ") + row.settings.back().first));
    // Each row needs its own Workstation, since a starter is refused while an earlier row's
    // session is open.
    Workstation w;
    ASSERT_TRUE(w.model.dispatch(row.starter, ""));
    for (const auto& [command, value] : row.settings) ASSERT_TRUE(w.model.dispatch(command, value));
    EXPECT_EQ(w.model.shown().side, row.side);
  }
}

TEST(Shown, TheReplayTurnsTheViewToTheSideOfTheTierItReached) {
  Workstation w;
  const plan::CutPlan plan = w.application.cut_plan(test_support::starter_design_id);
  ASSERT_EQ(plan.steps.size(), 3u);
  std::vector<domain::FacetSide> sides;
  // Looks up the side of each step's tier, in step order, so that sides[i] is what step i should
  // turn the view to.
  for (const plan::CutStep& step : plan.steps) {
    for (const domain::Tier& tier : w.application.project().designs.front().tiers) {
      if (tier.id == step.tier_id) sides.push_back(tier.side);
    }
  }
  // Guards the indexing below: a step whose tier was not found would leave fewer than three
  // entries and shift the rest.
  ASSERT_EQ(sides.size(), 3u);
  EXPECT_FALSE(w.model.shown().side.has_value()) << "no replay, no side";

  std::optional<domain::FacetSide> followed;
  // Each round advances the replay by one step and lets the model follow it before the side is
  // read. A girdle step is compared with the side of the round before; if the first step were a
  // girdle one, followed would still be empty and no side would be expected.
  for (std::size_t step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(w.application.replay_step({1}));
    w.model.follow_replay();
    const std::optional<domain::FacetSide> side = w.model.shown().side;
    if (sides[step] == domain::FacetSide::girdle) {
      EXPECT_EQ(side, followed) << "a girdle step keeps the side already followed";
    } else {
      EXPECT_EQ(side, sides[step]);
    }
    w.model.follow_view_intent();
    followed = side;
  }

  // Back at the start, with the replay's return still held: no side.
  ASSERT_TRUE(w.application.replay_rewind({}));
  EXPECT_EQ(w.application.replay_cursor(), 0u);
  EXPECT_FALSE(w.model.shown().side.has_value());
}

// The application's preview with lost meets put in its report, the second
// naming a vertex no stone has.
TransformPreview shown_losing_meets(const application::Application& work) {
  // The application is captured by reference, so the returned function must not outlive it.
  return [&work](application::PreviewRequest request) {
    base::Expected<application::AuthoringPreview> preview = work.preview(std::move(request));
    // A failed preview, or one without a transform report, passes through unaltered.
    if (preview && preview->report.transform) {
      preview->report.transform->meets.meets_before = 10;
      preview->report.transform->meets.lost = {{0, {}}, {1u << 30, {}}, {2, {}}};
    }
    return preview;
  };
}

TEST(Shown, LostMeetsAreMarkedAndNumberedEvenPastAMissingVertex) {
  Workstation w;
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  TransformSession& session = *w.model.editable_transform_session();
  TransformSettings settings = session.settings();
  settings.ratio = 1.5;
  // Staged on the session itself instead of by dispatch, because set takes the preview function
  // and so lets the altered report in.
  session.set(w.application, shown_losing_meets(w.application), settings, "setRatio", "1.5");
  ASSERT_TRUE(session.appliable());
  const ShownSelection shown = w.model.shown();
  // Three lost meets are reported and the one at index 1u << 30 is left out, so two remain. Their
  // labels keep the place and total of the full report: 1 of 3 and 3 of 3, not 1 of 2 and 2 of 2.
  ASSERT_EQ(shown.lost_meets.size(), 2u);
  EXPECT_EQ(shown.lost_meets[0].label, "Meet lost, 1 of 3");
  EXPECT_EQ(shown.lost_meets[1].label, "Meet lost, 3 of 3");
  const application::StoneFacts facts = w.application.stone_facts(test_support::starter_design_id);
  ASSERT_NE(facts.solid, nullptr);
  // The entries kept are those for vertices 0 and 2, so the second shown meet pairs with vertex 2,
  // not with its own place in the list.
  EXPECT_EQ(shown.lost_meets[0].position, facts.solid->vertices[0].position);
  EXPECT_EQ(shown.lost_meets[1].position, facts.solid->vertices[2].position);
}

TEST(Shown, AStagedTransformMarksTheSelectionAsItWillBe) {
  Workstation w;
  w.model.select_tier(starter_tier("tier-1"), application::SelectionSource::tree);
  ASSERT_TRUE(w.model.dispatch("transform.stretch", ""));
  EXPECT_FALSE(w.model.shown_selection().has_value()) << "nothing staged yet";
  // While nothing is staged the marks fall back to the application's selection.
  EXPECT_EQ(w.model.shown().marked, w.model.shown().facets);

  ASSERT_TRUE(w.model.dispatch("transform.setRatio", "1.5"));
  const std::optional<std::vector<std::string>> carried = w.model.shown_selection();
  ASSERT_TRUE(carried.has_value());
  EXPECT_FALSE(carried->empty()) << "the crown mains' parts stay selected";
  // Once a ratio is staged, the marks come from the carried selection, although nothing has been
  // applied yet.
  EXPECT_EQ(w.model.shown().marked, *carried);
  EXPECT_TRUE(w.model.shown().lost_meets.empty());
}

}  // namespace
}  // namespace orvel::shell
