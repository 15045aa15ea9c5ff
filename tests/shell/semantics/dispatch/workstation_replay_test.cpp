// Following the replay cursor through the cutting plan over a real
// application: the selection and focus it moves, the typed angle it sets
// aside, where a rewind returns to, and the stone side the viewport turns to.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

base::TierId replay_tier(const char* key) { return base::TierId::from_stable_name("desktop-starter-tier", key); }

// The tiers of the starter's cutting plan in cutting order.
std::vector<base::TierId> replay_steps(const Workstation& work) {
  // Entry n is the tier cut by step n + 1. Tiers are listed once per step, so one cut in several
  // steps appears several times.
  std::vector<base::TierId> tiers;
  for (const plan::CutStep& step : work.application.cut_plan(test_support::starter_design_id).steps) {
    tiers.push_back(step.tier_id);
  }
  return tiers;
}

// Null when something other than a tier is selected, such as a design. The pointer leads into the
// application's own selection, so fetch it again after each move.
const base::TierId* replay_primary_tier(const Workstation& work) {
  return std::get_if<base::TierId>(&work.application.selection().primary);
}

// The application moves its cursor first; the model then reads it and moves selection and focus.
// ASSERT_TRUE leaves only this helper, so a refused step is reported but the calling test runs on.
void replay_step(Workstation& work) {
  ASSERT_TRUE(work.application.replay_step({1}));
  work.model.follow_replay();
}

// Same order as a step, but the model is told outright that this is a rewind.
void replay_rewind(Workstation& work) {
  ASSERT_TRUE(work.application.replay_rewind({}));
  work.model.rewind_replay();
}

TEST(WorkstationReplay, StepsSelectTheTierOfEachStepAndARewindReturns) {
  Workstation work;
  const std::vector<base::TierId> steps = replay_steps(work);
  ASSERT_GE(steps.size(), 2u);
  // Start on a tier the first step does not cut.
  const base::TierId start = steps[1];
  work.model.select_tier(start, application::SelectionSource::tree);
  ASSERT_EQ(work.model.focus().focused(), "tier." + start.to_string());

  for (std::size_t n = 0; n < 2; ++n) {
    replay_step(work);
    const base::TierId* selected = replay_primary_tier(work);
    ASSERT_NE(selected, nullptr) << "step " << n + 1;
    EXPECT_EQ(*selected, steps[n]) << "step " << n + 1;
    EXPECT_EQ(work.model.focus().focused(), "tier." + steps[n].to_string()) << "step " << n + 1;
    EXPECT_NE(work.model.active_angle(), nullptr) << "step " << n + 1;
  }

  replay_rewind(work);
  const base::TierId* back = replay_primary_tier(work);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*back, start);
  EXPECT_EQ(work.model.focus().focused(), "tier." + start.to_string());

  // The return was used up: a second rewind leaves the selection alone.
  work.model.select_tier(steps[0], application::SelectionSource::tree);
  work.model.rewind_replay();
  ASSERT_NE(replay_primary_tier(work), nullptr);
  EXPECT_EQ(*replay_primary_tier(work), steps[0]);
}

// Here the model gets the ordinary follow call after a rewind and has to recognise the return from
// the cursor standing at the start.
TEST(WorkstationReplay, AFollowedCursorAtTheStartRewinds) {
  Workstation work;
  work.model.select_design(test_support::starter_design_id, application::SelectionSource::tree);
  replay_step(work);
  ASSERT_NE(replay_primary_tier(work), nullptr);
  ASSERT_TRUE(work.application.replay_rewind({}));
  work.model.follow_replay();
  // The selection before the step was a design, so that is what comes back, and without a selected
  // tier there is no angle to edit.
  EXPECT_TRUE(std::holds_alternative<base::DesignId>(work.application.selection().primary));
  EXPECT_EQ(work.model.focus().focused(), "design." + test_support::starter_design_id.to_string());
  EXPECT_EQ(work.model.active_angle(), nullptr);
}

// Selection and focus are separate: replay takes the focus along only when it was on a tier.
TEST(WorkstationReplay, AFocusAwayFromTheTiersStaysWhereItIs) {
  Workstation work;
  ASSERT_TRUE(work.model.focus().observe("diagnostics"));
  replay_step(work);
  EXPECT_EQ(work.model.focus().focused(), "diagnostics");
  replay_rewind(work);
  EXPECT_EQ(work.model.focus().focused(), "diagnostics");
}

TEST(WorkstationReplay, AStepSetsTheTypedAngleAside) {
  Workstation work;
  const std::vector<base::TierId> steps = replay_steps(work);
  ASSERT_GE(steps.size(), 2u);
  work.model.select_tier(steps[1], application::SelectionSource::tree);
  NumericControl* field = work.model.active_angle();
  ASSERT_NE(field, nullptr);
  field->begin();
  // Typed but not committed. The step moves to another tier, where this text must not turn up as
  // its angle.
  field->replace("41");
  replay_step(work);
  // Asked for again because the active field belongs to the selected tier, which the step has
  // changed.
  field = work.model.active_angle();
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->editing());
  EXPECT_NE(field->buffer(), "41");
}

TEST(WorkstationReplay, TheViewTurnsToTheStepsSideAndBackAfterARewind) {
  Workstation work;
  const std::vector<base::TierId> steps = replay_steps(work);
  const domain::Design design = test_support::starter_design();
  // Looks the side up in a separate copy of the starter design; temporary stands for a tier that
  // is not found.
  const auto side_of = [&](const base::TierId& id) {
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == id) return tier.side;
    }
    return domain::FacetSide::temporary;
  };

  ViewportState state;
  // The view to which the rewind has to return.
  state.view = "Crown";
  work.model.set_viewport_state(state);
  // A plain selection keeps the view the user chose.
  work.model.select_tier(replay_tier("tier-3"), application::SelectionSource::tree);
  work.model.follow_view_intent();
  EXPECT_TRUE(work.model.take_viewport_requests().empty());

  // Step until a step that is not the girdle turns the view.
  std::size_t n = 0;
  // n is raised inside the condition, so afterwards steps[n - 1] is the last step taken. If the
  // first step is girdle and the second is not, n ends at 2 and steps[1] turned the view. The size
  // check keeps the loop within the plan.
  do {
    replay_step(work);
    work.model.follow_view_intent();
  } while (side_of(steps[n++]) == domain::FacetSide::girdle && n < steps.size());
  ASSERT_NE(side_of(steps[n - 1]), domain::FacetSide::girdle);
  // Empties the queue, so the check below sees only what the rewind asks for.
  work.model.take_viewport_requests();

  replay_rewind(work);
  work.model.follow_view_intent();
  EXPECT_EQ(work.model.take_viewport_requests(), (std::vector<ViewportRequest>{{"view", "Crown"}}));
  work.model.follow_view_intent();
  EXPECT_TRUE(work.model.take_viewport_requests().empty()) << "following ended once";
}

}  // namespace
}  // namespace orvel::shell
