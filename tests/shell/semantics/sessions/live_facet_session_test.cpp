// Opening a tier on the mast and evaluating masts: what the session names,
// chooses and stages, each path of an evaluation, and that the Work never
// changes.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_facet_fixture.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/design_builder.hpp"

namespace orvel::shell {
namespace {

using domain::FacetSide;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using testing::opened;
using testing::own_refusal;

// The starter's crown, girdle and pavilion, each listed on the 96 gear.
domain::Design listed_stone(const std::string& key, std::uint32_t gear,
                            std::vector<std::uint32_t> indexes) {
  domain::Design design = design_of(
      key,
      {listed_tier(key + "-crown", FacetSide::crown, degrees(42.0), 1.0, indexes, gear),
       listed_tier(key + "-girdle", FacetSide::girdle, degrees(90.0), 1.0, indexes, gear),
       listed_tier(key + "-pavilion", FacetSide::pavilion, degrees(43.0), 1.0, indexes, gear)});
  // `design_of` receives only the key and the tiers, so the design's gear count is set here to
  // agree with the gear the tiers are listed on.
  design.gear.count = gear;
  return design;
}

// Symmetric pavilion, girdle and crown tiers of these folds.
domain::Design orbit_stone(const std::string& key, std::uint32_t pavilion, std::uint32_t girdle,
                           std::uint32_t crown) {
  return design_of(
      key, {orbit_tier(key + "-pavilion", FacetSide::pavilion, degrees(41.0), 1.0, 96, pavilion),
            orbit_tier(key + "-girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, girdle),
            orbit_tier(key + "-crown", FacetSide::crown, degrees(35.0), 1.0, 96, crown)});
}

// Adds a crown tier of kind preform, which must not count when a new tier is named. At offset 3.0,
// against 1.0 for the other tiers, its plane lies clear of the stone.
domain::Design with_blank_crown_face(domain::Design design) {
  domain::Tier blank = listed_tier("blank", FacetSide::crown, degrees(10.0), 3.0, {96});
  blank.kind = domain::TierKind::preform;
  design.tiers.push_back(blank);
  return design;
}

// Four girdle facets, a table and a culet: a box with no pavilion tier.
domain::Design box_stone() {
  // With no pavilion tier, a new one must be numbered 1, and the girdle's fold of 4 is the only
  // symmetric fold to choose from.
  return design_of("box", {orbit_tier("box-girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, 4),
                           listed_tier("box-table", FacetSide::table, 0.0, 1.0, {96}),
                           listed_tier("box-culet", FacetSide::culet, 0.0, 1.0, {96})});
}

TEST(LiveFacetOpening, NamesTheNewTierAndChoosesItsFold) {
  struct Case {
    std::string label;
    domain::Design design;
    FacetSide side;
    std::string name;
    std::uint32_t fold;
  };
  // The name is the side plus one more than its existing tiers, leaving out the preform: one crown
  // and a blank give "Crown 2". The fold is the commonest among symmetric tiers, so 8, 16 and 8
  // give 8. When 4 and 8 occur once each, the result is 4. Tiers given as index lists do not
  // count, so the listed crown in that row does not break the tie. With no symmetric tier, the
  // result is 8 on the 96 gear and 1 on the 90 gear.
  const std::vector<Case> cases{
      {"one crown tier and a blank face", with_blank_crown_face(orbit_stone("a", 8, 16, 8)),
       FacetSide::crown, "Crown 2", 8},
      {"folds 8, 8 and 4", orbit_stone("b", 8, 4, 8), FacetSide::pavilion, "Pavilion 2", 8},
      {"folds 4 and 8 once each",
       design_of("c",
                 {orbit_tier("c-pavilion", FacetSide::pavilion, degrees(41.0), 1.0, 96, 8),
                  orbit_tier("c-girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, 4),
                  listed_tier("c-crown", FacetSide::crown, degrees(35.0), 1.0, {96, 24, 48, 72})}),
       FacetSide::crown, "Crown 2", 4},
      {"starter: no symmetric tier on 96", test_support::starter_design(), FacetSide::pavilion,
       "Pavilion 2", 8},
      {"no symmetric tier on 90", listed_stone("d", 90, {90, 30, 60}), FacetSide::crown, "Crown 2",
       1},
      {"no pavilion tier yet", box_stone(), FacetSide::pavilion, "Pavilion 1", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    application::Application work = testing::work_of({c.design});
    const LiveFacetSession session = opened(LiveFacetSession::begin_new(work, c.side, 3));
    EXPECT_EQ(session.name(), c.name);
    EXPECT_EQ(session.mast().fold, c.fold);
    EXPECT_EQ(session.mast().side, c.side);
    // A new tier starts at 45° whatever its side.
    EXPECT_EQ(session.mast().angle, std::numbers::pi / 4.0);
    EXPECT_EQ(session.design_id(), c.design.id);
    EXPECT_EQ(session.revision(), work.revision());
    // The generation is the number passed to `begin_new`, whereas the revision is read from the
    // Work.
    EXPECT_EQ(session.work_generation(), 3u);
    EXPECT_FALSE(session.editing());
    EXPECT_TRUE(session.untouched());
  }
}

TEST(LiveFacetOpening, RefusesWithoutADesignAndPassesOnTheStoneRefusal) {
  application::Application empty = testing::work_of({});
  // Without a design there is nothing to place a tier on, so opening fails before a session
  // exists.
  base::Expected<LiveFacetSession> added = LiveFacetSession::begin_new(empty, FacetSide::crown, 1);
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error(), own_refusal("live_facet_needs_design"));

  application::Application starter = testing::starter_work();
  base::Expected<LiveFacetSession> edited =
      LiveFacetSession::begin_edit(starter, test_support::tier_id_for("nowhere"), 1);
  ASSERT_FALSE(edited.has_value());
  // A tier id that no design holds gives the same refusal as a Work without designs.
  EXPECT_EQ(edited.error(), own_refusal("live_facet_needs_design"));

  // A crown alone does not close: the stone's own refusal comes back as it is.
  const domain::Design open_crown =
      design_of("open", {orbit_tier("open-crown", FacetSide::crown, degrees(35.0), 1.0, 96, 8)});
  application::Application open = testing::work_of({open_crown});
  base::Expected<LiveFacetSession> refused = LiveFacetSession::begin_new(open, FacetSide::crown, 1);
  ASSERT_FALSE(refused.has_value());
  // The stone is created directly from the same design, so the expected error is the one it
  // reports and not a code repeated here.
  base::Expected<authoring::LiveStone> stone =
      authoring::LiveStone::create(open_crown, std::nullopt);
  ASSERT_FALSE(stone.has_value());
  EXPECT_EQ(refused.error(), stone.error());
}

TEST(LiveFacetOpening, EditingOpensOnTheDesignThatHoldsTheTier) {
  const domain::Design round = test_support::round_design();
  application::Application work = testing::work_of({test_support::starter_design(), round});
  ASSERT_NE(work.current_design(), nullptr);
  // This guards the test: if the round design were already current, opening on the current design
  // would pass without searching for the tier.
  ASSERT_NE(work.current_design()->id, round.id);

  const LiveFacetSession session =
      opened(LiveFacetSession::begin_edit(work, test_support::tier_id_for("crown-mains"), 5));
  EXPECT_EQ(session.design_id(), round.id);
  EXPECT_TRUE(session.editing());
  EXPECT_EQ(session.name(), "crown-mains");
  EXPECT_EQ(session.work_generation(), 5u);
  EXPECT_TRUE(session.untouched());
  ASSERT_TRUE(session.live().has_value());
  EXPECT_EQ(session.live()->tier_id, test_support::tier_id_for("crown-mains"));
  EXPECT_EQ(session.live()->tier().name, "crown-mains");
  // A copy is emptied because the session is const. `tier()` looks the tier up in the design by
  // its id, so it throws `std::logic_error` once the design has no tiers.
  LiveState without = *session.live();
  without.design.tiers.clear();
  EXPECT_THROW(static_cast<void>(without.tier()), std::logic_error);
  // The fold and the mirror are recovered from the tier being edited, not from the defaults of a
  // new one.
  EXPECT_EQ(session.mast().fold, 8u);
  EXPECT_TRUE(session.mast().mirror);
}

// Any opening, evaluation and renaming, failing or not, leaves the Work
// exactly as it was.
TEST(LiveFacetWork, IsNeverTouched) {
  application::Application work =
      testing::work_of({test_support::starter_design(), test_support::round_design()});
  // A selection is made before the state is recorded, so an evaluation that cleared or moved it
  // would be noticed.
  work.set_selection(test_support::tier_id_for("tier-1"), application::SelectionSource::tree,
                     false);
  // These are copies and not references. A reference into the Work would change along with it and
  // the comparisons at the end would prove nothing.
  const project::Project project = work.project();
  const std::uint64_t revision = work.revision();
  const std::uint64_t token = work.history_token();
  const application::SelectionModel selection = work.selection();
  const bool undoable = work.can_undo();

  // One session adds a tier and the other edits one in a different design, so both kinds of
  // evaluation run against the same Work.
  LiveFacetSession added = opened(LiveFacetSession::begin_new(work, FacetSide::crown, 1));
  LiveFacetSession edited =
      opened(LiveFacetSession::begin_edit(work, test_support::tier_id_for("girdle"), 1));
  const authoring::Mast opening = added.mast();
  // Six variants of the opening mast cover good and bad input: slightly deeper, a lock through the
  // centre that cannot be solved, depth 0, an index off the gear, an angle that is not a number,
  // and a fold of 4.
  std::vector<authoring::Mast> masts(6, opening);
  masts[0].depth *= 0.97;
  masts[1].locks.push_back({domain::FixedPoint{0.0, 0.0, 0.0}});
  masts[2].depth = 0.0;
  masts[3].indexes = {200};
  masts[4].angle = std::numeric_limits<double>::quiet_NaN();
  masts[5].fold = 4;
  for (const authoring::Mast& mast : masts) {
    added.set_mast(work, mast);
    edited.set_mast(work, mast);
    // The names change after the first evaluation, so later masts are evaluated under "Upper" in
    // one session and under an empty name in the other.
    added.set_name("Upper");
    edited.set_name("");
  }
  // Ends on the opening mast, so the Work is compared after an evaluation that follows both the
  // failures and a rename.
  added.set_mast(work, opening);

  // The revision and the history token would reveal a change that was made and then undone, which
  // comparing the project alone could miss.
  EXPECT_EQ(work.revision(), revision);
  EXPECT_EQ(work.history_token(), token);
  EXPECT_EQ(work.selection(), selection);
  EXPECT_TRUE(work.project() == project);
  EXPECT_EQ(work.can_undo(), undoable);
}

}  // namespace
}  // namespace orvel::shell
