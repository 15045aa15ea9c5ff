// Creating the live stone, the mast it offers, re-placing a tier and the readout of a tier.

#include <set>

#include "authoring/live_facet/live_stone_fixture.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {
namespace {

using namespace fixture;

// ---------------------------------------------------------------------------
// Creating the live stone

TEST(LiveStone, NewTierStartsWhereItFirstTouchesAndJumpsBetweenMeetDepths) {
  // The stone is only the body to cut into here. With no tier given to live_of nothing is set
  // aside, so all five tiers are present while the new mast is tried against them.
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  EXPECT_EQ(mast.fold, 8u);
  EXPECT_EQ(mast.gear, 96u);
  EXPECT_EQ(mast.indexes, (std::vector<std::uint32_t>{96}));
  EXPECT_EQ(mast.representation, domain::IndexRepresentation::orbit);
  EXPECT_TRUE(mast.locks.empty());

  // The expected depths are computed without the live stone's own search. For each corner the
  // helper takes the largest reach over the eight azimuths, then sorts from the outside in and
  // merges depths within 1e-8. At least three rungs are required so that the walk below passes
  // through a middle one, not just two ends.
  const std::vector<double> ladder = depth_ladder(live.solid(), degrees(45));
  ASSERT_GE(ladder.size(), 3u);
  // A new mast starts at the outermost rung, where its plane touches the stone without removing
  // anything. No corner lies farther out, which is why the outward jump two lines down must return
  // nothing.
  EXPECT_NEAR(mast.depth, ladder.front(), 1e-12);
  EXPECT_EQ(live.touch_depth(mast), mast.depth);
  EXPECT_FALSE(live.jump(mast, true));

  // Inward rung by rung to the last meet above the centre, and back out.
  Mast moving = mast;
  // Each jump starts from the depth the previous jump returned, not from the ladder value, so the
  // test also shows that standing on a rung does not return that same rung again. Rungs are more
  // than 1e-8 apart, so a match within 1e-12 can only be the intended one.
  for (std::size_t rung = 1; rung < ladder.size(); ++rung) {
    const std::optional<double> inward = live.jump(moving, false);
    ASSERT_TRUE(inward) << rung;
    EXPECT_NEAR(*inward, ladder[rung], 1e-12) << rung;
    moving.depth = *inward;
  }
  // The ladder drops depths at or below 1e-8, so the last rung is the innermost meet above the
  // centre and a further inward jump must find nothing, not go through to the far side.
  EXPECT_FALSE(live.jump(moving, false));
  // The condition compares before it decrements, so the body sees size - 2 down to 0 and the
  // unsigned counter is never used after wrapping. With three rungs it visits 1 and then 0,
  // starting from the mast already resting on rung 2.
  for (std::size_t rung = ladder.size() - 1; rung-- > 0;) {
    const std::optional<double> outward = live.jump(moving, true);
    ASSERT_TRUE(outward) << rung;
    EXPECT_NEAR(*outward, ladder[rung], 1e-12) << rung;
    moving.depth = *outward;
  }
}

TEST(LiveStone, NewMastTakesTheSidesAngleAndAFoldTheGearHolds) {
  const LiveStone live = live_of(fixture_stone());
  struct Case {
    FacetSide side;
    double angle;
    std::uint32_t fold;
    double expected_angle;
    std::uint32_t expected_fold;
  };
  // Girdle, table and culet override the requested angle: 0.3 becomes a quarter turn or zero, and
  // the two flat sides also drop to a single facet. Crown and pavilion keep their angle, but the
  // fold must divide the gear: 96 / 16 leaves nothing over and stays 16, while 96 / 7 leaves 5 and
  // falls back to 1, as does a fold of zero.
  const Case cases[] = {
      {FacetSide::girdle, 0.3, 8, 1.5707963267948966, 8},
      {FacetSide::table, 0.3, 8, 0.0, 1},
      {FacetSide::culet, 0.3, 8, 0.0, 1},
      {FacetSide::crown, 0.6, 7, 0.6, 1},
      {FacetSide::pavilion, 0.7, 0, 0.7, 1},
      {FacetSide::pavilion, 0.7, 16, 0.7, 16},
  };
  for (const Case& c : cases) {
    const Mast mast = live.new_mast(c.side, c.angle, c.fold);
    EXPECT_EQ(mast.angle, c.expected_angle) << static_cast<int>(c.side);
    EXPECT_EQ(mast.fold, c.expected_fold) << static_cast<int>(c.side);
    EXPECT_EQ(mast.side, c.side);
  }

  domain::Design no_gear = fixture_stone();
  // The count is cleared after the fixture has been solved, so the tiers keep their geometry and
  // only the live stone meets a gear of zero. The mast then falls back to 96, and its first index
  // follows that fallback.
  no_gear.gear.count = 0;
  const Mast on_no_gear = live_of(no_gear).new_mast(FacetSide::crown, 0.6, 8);
  EXPECT_EQ(on_no_gear.gear, 96u);
  EXPECT_EQ(on_no_gear.indexes, (std::vector<std::uint32_t>{96}));
}

TEST(LiveStone, CreateRefusesAnUnknownTierAndAStoneThatDoesNotClose) {
  const domain::Design design = fixture_stone();
  // This id belongs to no tier in the design, so there is no key to report and the finding's
  // subject is the id as text. The refusal for the pavilion below names the tier by its key
  // instead.
  const base::TierId unknown = tier_id_for("unknown");
  const base::Expected<LiveStone> missing = LiveStone::create(design, unknown);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().front().code, "tier_not_found");
  EXPECT_EQ(missing.error().front().subject, unknown.to_string());
  EXPECT_EQ(missing.error().front().message_key, "authoring.tier_not_found");

  // Eight crown mains alone form a pyramid with nothing beneath it, so no solid exists. Creation
  // for a new tier has no tier to blame, hence the empty subject.
  const domain::Design open =
      design_of("open", {orbit_tier("crown", FacetSide::crown, degrees(40), 1.0, 96, 8)});
  const base::Expected<LiveStone> new_tier = LiveStone::create(open, std::nullopt);
  ASSERT_FALSE(new_tier);
  EXPECT_EQ(new_tier.error().front().code, "live_facet_stone_invalid");
  EXPECT_EQ(new_tier.error().front().subject, "");

  // Without its pavilion the rest of the stone is open below.
  const base::Expected<LiveStone> replaced = LiveStone::create(design, tier_id_for("pavilion"));
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().front().code, "live_facet_stone_invalid");
  EXPECT_EQ(replaced.error().front().subject, "pavilion");
}

TEST(LiveStone, ReplacingATierSetsItAndItsFollowersAside) {
  const domain::Design design = fixture_stone();
  // The break tier is constructed on crown facets, so it cannot stay on the stone once the crown
  // is lifted off. Both leave, which takes five tiers down to three with the order of the others
  // unchanged.
  const LiveStone live = live_of(design, tier_id_for("crown"));

  std::vector<std::string> stone_tiers;
  for (const domain::Tier& tier : live.stone().tiers) stone_tiers.push_back(tier.stable_key);
  EXPECT_EQ(stone_tiers, (std::vector<std::string>{"pavilion", "girdle", "table"}));
  // The cutting sequence must lose the same two tiers as the tier list, otherwise it would refer
  // to tiers the stone no longer holds.
  ASSERT_EQ(live.stone().cutting_sequence.entries.size(), 3u);
  for (const domain::CuttingSequenceEntry& entry : live.stone().cutting_sequence.entries) {
    EXPECT_NE(entry.tier_id, tier_id_for("crown"));
    EXPECT_NE(entry.tier_id, tier_id_for("break"));
  }
  // Only stone() is reduced. design() still holds the whole design, and the counts of tiers on the
  // stone below are taken from that whole.
  EXPECT_EQ(live.design(), design);
  ASSERT_TRUE(live.edited());
  EXPECT_EQ(*live.edited(), test_support::tier_by_key(design, "crown"));
  // On the whole design every tier shows a face, the girdle among them.
  EXPECT_EQ(live.tiers_on_stone().size(), 5u);
  EXPECT_TRUE(live.girdle_on_stone());

  // The edit mast is the tier as it stood, and gives that tier back.
  const Mast mast = live.edit_mast();
  EXPECT_EQ(mast.side, FacetSide::crown);
  EXPECT_EQ(mast.fold, 8u);
  EXPECT_EQ(mast.angle, degrees(40));
  EXPECT_EQ(mast.depth, 1.0);
  EXPECT_EQ(mast.indexes, (std::vector<std::uint32_t>{96}));
  EXPECT_TRUE(mast.locks.empty());
  EXPECT_EQ(authoring::tier_for(mast, &*live.edited()), *live.edited());

  // Put back as it was, with its follower re-solved, nothing is cut away;
  // a preview that has lost the follower reports it cut away.
  const authoring::LiveAssessment kept =
      live.assess(design, solid_of(design), tier_id_for("crown"));
  EXPECT_TRUE(kept.cuts);
  EXPECT_TRUE(kept.away.empty());
  EXPECT_TRUE(kept.meets_lost.empty());
  EXPECT_TRUE(kept.findings.empty());

  // Adding only the crown back to the reduced stone gives a design that closes but has no break
  // tier. The assessment measures it against the whole design, so all eight break facets count as
  // cut away.
  const domain::Design without_follower = with_tier(live.stone(), *live.edited());
  const authoring::LiveAssessment lost =
      live.assess(without_follower, solid_of(without_follower), tier_id_for("crown"));
  ASSERT_EQ(lost.away.size(), 1u);
  EXPECT_EQ(lost.away.front().tier, tier_id_for("break"));
  EXPECT_EQ(lost.away.front().facets, 8u);
  EXPECT_EQ(lost.away_tiers, (std::vector<base::TierId>{tier_id_for("break")}));
  EXPECT_EQ(subjects_of(lost.findings, "live_facet_cuts_away_tier"),
            (std::vector<std::string>{"break"}));
}

TEST(LiveStone, ReplacedTierRemembersItsMeetsAndReportsThoseItLoses) {
  const domain::Design design = fixture_stone();
  const LiveStone live = live_of(design, tier_id_for("break"));
  // Each of the eight break facets rests on one meet of two crown mains and
  // the girdle.
  ASSERT_EQ(live.edited_meets().size(), 8u);
  const domain::Tier& cut_break = *live.edited();
  const Mast mast = live.edit_mast();
  ASSERT_EQ(mast.locks.size(), 1u);
  EXPECT_EQ(mast.locks.front(), (authoring::MastLock{break_meet(), LockState::hand}));

  EXPECT_TRUE(live.meets_lost(cut_break).empty());
  // Lowering the offset by 0.05 moves each break plane inward, parallel to itself, so it no longer
  // passes through the meet it was cut to. The unchanged tier, checked just above, loses nothing.
  domain::Tier deeper = cut_break;
  deeper.generator.offset -= 0.05;
  const std::vector<authoring::LostMeet> lost = live.meets_lost(deeper);
  ASSERT_EQ(lost.size(), 1u);  // eight symmetric copies of one meet
  EXPECT_EQ(lost.front().count, 8u);
  ASSERT_TRUE(lost.front().meet);
  const domain::MeetPoint named = break_meet();
  // The facets are compared as sets because the three that define a meet may be listed in another
  // order than in break_meet().
  EXPECT_EQ(std::set<domain::FacetReference>(lost.front().meet->facets.begin(),
                                             lost.front().meet->facets.end()),
            std::set<domain::FacetReference>(named.facets.begin(), named.facets.end()));

  // The free function takes the design and the changed tier without a live stone, finds the
  // original by the tier's id, and must agree with the member function. That lookup is why the
  // same tier under a foreign id is refused below.
  const base::Expected<std::vector<authoring::LostMeet>> free =
      authoring::meets_lost(design, deeper);
  ASSERT_TRUE(free);
  EXPECT_EQ(*free, lost);
  domain::Tier stranger = deeper;
  stranger.id = tier_id_for("stranger");
  const base::Expected<std::vector<authoring::LostMeet>> refused =
      authoring::meets_lost(design, stranger);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().front().code, "tier_not_found");

  // The break tier has no followers, so the reduced stone plus the deeper tier is again a full
  // design and the only expected finding is the lost meets, reported once with an empty subject.
  const domain::Design moved = with_tier(live.stone(), deeper);
  const authoring::LiveAssessment assessed =
      live.assess(moved, solid_of(moved), tier_id_for("break"));
  EXPECT_EQ(assessed.meets_lost, lost);
  EXPECT_EQ(subjects_of(assessed.findings, "live_facet_meets_lost"),
            (std::vector<std::string>{""}));
}

TEST(LiveStone, EditMastLocksOnlyAConstructionThatFollowsItsPoints) {
  const domain::Design design = fixture_stone();
  const domain::Tier& cut_break = test_support::tier_by_key(design, "break");
  // Builds variants of the break tier under its own id. The two-point kinds need a second point,
  // so a fixed one is appended to the meet already there. The variants are not solved again,
  // because only how the mast reads the construction matters.
  const auto constructed = [&](domain::ConstructionKind kind, bool held) {
    domain::Tier tier = cut_break;
    tier.generator.construction->kind = kind;
    tier.generator.construction->held = held;
    if (kind != domain::ConstructionKind::angle_index_point) {
      tier.generator.construction->points.push_back(domain::FixedPoint{0.5, 0.1, 0.6});
    }
    return tier;
  };
  // Five facets on the nearest notches of a five-fold orbit, and three
  // facets that are no orbit at all.
  domain::Tier uneven = listed_tier("uneven", FacetSide::crown, degrees(60), 0.98,
                                    domain::nearest_notches(96, 96, 5, false));
  // Five facets on 96 notches would stand 19.2 apart, so they cannot be an exact orbit and are
  // listed one by one. The fold is set by hand because the mast is expected to recover 5 as its
  // nearest fold.
  uneven.radial_fold = 5;
  // The gaps round the gear are 7, 40 and 49 notches, too uneven to be the rounded places of any
  // fold, so the nearest fold stays 0.
  const domain::Tier irregular =
      listed_tier("irregular", FacetSide::crown, degrees(60), 0.98, {3, 10, 50});

  struct Case {
    const char* name;
    domain::Tier tier;
    std::size_t locks;
    authoring::TwoPointSolve solve;
    std::uint32_t nearest_fold;
  };
  // Held decides the locks and the kind decides what is solved, independently of each other. A
  // held construction gives no locks but still reports its two-point solve: given the angle it
  // solves the index, and given the index it solves the angle.
  const Case cases[] = {
      {"one point, followed", cut_break, 1, authoring::TwoPointSolve::angle, 0},
      {"one point, held", constructed(domain::ConstructionKind::angle_index_point, true), 0,
       authoring::TwoPointSolve::angle, 0},
      {"two points solving the index, followed",
       constructed(domain::ConstructionKind::angle_two_points, false), 2,
       authoring::TwoPointSolve::index, 0},
      {"two points solving the index, held",
       constructed(domain::ConstructionKind::angle_two_points, true), 0,
       authoring::TwoPointSolve::index, 0},
      {"two points solving the angle, held",
       constructed(domain::ConstructionKind::index_two_points, true), 0,
       authoring::TwoPointSolve::angle, 0},
      {"the nearest notches of a fold", uneven, 0, authoring::TwoPointSolve::angle, 5},
      {"irregular indexes", irregular, 0, authoring::TwoPointSolve::angle, 0},
  };
  for (const Case& c : cases) {
    // The variants of the break tier replace it by id, while the uneven and irregular tiers are
    // appended. In both cases the tier is then the one being edited, so edit_mast reads it back
    // from the design.
    const LiveStone live = live_of(placed_in(design, c.tier), c.tier.id);
    const Mast mast = live.edit_mast();
    EXPECT_EQ(mast.locks.size(), c.locks) << c.name;
    for (const authoring::MastLock& lock : mast.locks)
      EXPECT_EQ(lock.state, LockState::hand) << c.name;
    EXPECT_EQ(mast.two_point_solve, c.solve) << c.name;
    EXPECT_EQ(mast.nearest_fold, c.nearest_fold) << c.name;
    EXPECT_EQ(mast.fold, c.tier.radial_fold) << c.name;
    EXPECT_EQ(mast.indexes, domain::notches(c.tier.generator.listing)) << c.name;
  }
}

TEST(LiveStone, ScaleIsTheFarthestCornerAndAtLeastOne) {
  struct Case {
    double offset;
    double scale;
  };
  // A cube's corner at (a, a, a) lies a times the square root of 3 from the centre. For 0.5 that
  // is about 0.866, below the floor, so the scale is 1.
  for (const Case c : {Case{1.0, std::sqrt(3.0)}, Case{2.0, 2 * std::sqrt(3.0)}, Case{0.5, 1.0}}) {
    EXPECT_NEAR(live_of(cube_design(c.offset)).scale(), c.scale, 1e-12) << c.offset;
  }
}

// ---------------------------------------------------------------------------
// Readout

TEST(Readout, ShowsWhereAConstructedTierIsReadAndWhoFollows) {
  const domain::Design design = fixture_stone();
  const authoring::TierReadout cut_break = authoring::readout(design, tier_id_for("break"));
  EXPECT_EQ(cut_break.kind, domain::ConstructionKind::angle_index_point);
  ASSERT_TRUE(cut_break.solves);
  // This construction is given both its angle and its index, so neither is solved and the point
  // settles only the depth. The readout still has a solves value, unlike the plain crown tier
  // below, which has no construction at all.
  EXPECT_FALSE(cut_break.solves->angle_solved);
  EXPECT_FALSE(cut_break.solves->index_solved);
  ASSERT_EQ(cut_break.points.size(), 1u);
  // The meet joins crown mains at notches 96 and 12 with the girdle facet at 6, halfway between
  // them. A notch is 3.75°, so the break facet through that point is the one at notch 6, and its
  // plane passes through the point to within rounding.
  EXPECT_EQ(cut_break.points.front().point, domain::ConstructionPoint{break_meet()});
  ASSERT_TRUE(cut_break.points.front().position);
  EXPECT_EQ(cut_break.points.front().index, 6u);  // read on the copy at 22.5°
  EXPECT_LT(cut_break.points.front().distance, 1e-12);
  EXPECT_TRUE(cut_break.followers.empty());
  EXPECT_TRUE(cut_break.diagnostics.empty());

  const authoring::TierReadout crown = authoring::readout(design, tier_id_for("crown"));
  EXPECT_FALSE(crown.kind);
  EXPECT_FALSE(crown.solves);
  EXPECT_TRUE(crown.points.empty());
  EXPECT_FALSE(crown.from_file);
  EXPECT_EQ(crown.followers, (std::vector<base::TierId>{tier_id_for("break")}));

  domain::Design imported = design;
  // The original instruction is the only thing changed on this copy, so it alone turns from_file
  // on. The same crown tier read false just above.
  test_support::tier_by_key(imported, "crown").original_instruction = "Cut to meet";
  EXPECT_TRUE(authoring::readout(imported, tier_id_for("crown")).from_file);

  // A point that no longer evaluates is kept with its failure.
  domain::Design broken = design;
  test_support::tier_by_key(broken, "break").generator.construction->points.front() =
      domain::MeetPoint{{domain::FacetReference{tier_id_for("none"), 1, 96},
                         domain::FacetReference{tier_id_for("none"), 2, 96},
                         domain::FacetReference{tier_id_for("none"), 3, 96}}};
  // All three facets name a tier the design lacks, so the meet has no position. The entry stays in
  // the list with no position and index 0, and the reason goes to the diagnostics, so one
  // unreadable point does not shorten the list.
  const authoring::TierReadout unread = authoring::readout(broken, tier_id_for("break"));
  ASSERT_EQ(unread.points.size(), 1u);
  EXPECT_FALSE(unread.points.front().position);
  EXPECT_EQ(unread.points.front().index, 0u);
  EXPECT_FALSE(unread.diagnostics.empty());

  // An unknown tier gives an empty readout, not an error, in contrast to LiveStone::create and
  // meets_lost, which refuse with tier_not_found. A caller must not take an empty result as proof
  // that the tier exists.
  EXPECT_EQ(authoring::readout(design, tier_id_for("unknown")), authoring::TierReadout{});
}

}  // namespace
}  // namespace orvel::authoring
