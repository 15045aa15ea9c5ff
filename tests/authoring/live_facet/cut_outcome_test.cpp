// Solving the mast through its locks and what cutting it does to the live stone.

#include "authoring/live_facet/live_stone_fixture.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {
namespace {

using namespace fixture;

// ---------------------------------------------------------------------------
// Solving the mast and what cutting it does

TEST(LiveStone, FoldSolvesTheMastThroughItsLocks) {
  const LiveStone live = live_of(fixture_stone());
  // The fresh mast is the baseline: folding returns it unchanged, so the changes further down come
  // from the locks.
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  EXPECT_EQ(live.fold(mast), mast);

  // One lock sets the depth alone.
  const std::uint64_t a =
      meet_where(live, [](const geometry::Vec3& p) { return p.z > 0.2 && radius_of(p) > 0.3; });
  const base::Expected<authoring::LockPlacement> one = live.place_meet(mast, a, true);
  ASSERT_TRUE(one);
  const base::Expected<Mast> folded = live.fold(one->mast);
  ASSERT_TRUE(folded);
  // Only the depth is taken from the folded mast, so the equality below fails if fold also alters
  // the angle, the indexes or anything else compared.
  Mast expected = one->mast;
  expected.depth = folded->depth;
  EXPECT_EQ(*folded, expected);
  // The expected depth is found separately, by asking for the meet depths of the mast as it was
  // before the lock was placed.
  EXPECT_NEAR(folded->depth, live.meet_depths(mast).depth_of(a), 1e-12);

  // Three points on the plane of index 5 turn a listed pattern whole,
  // wrapping past the gear to 1.
  Mast listed = mast;
  listed.representation = domain::IndexRepresentation::listed;
  listed.indexes = {3, 27, 51, 95};
  listed.fold = 1;
  listed.angle = degrees(40);
  // Index 5 of 96 lies at 5 × 360° / 96 = 18.75°.
  const double azimuth = 5 * 2 * kPi / 96;
  // The unit normal of the wanted facet, tilted 40° from the vertical. The next two vectors are
  // perpendicular to it and to each other, so they span the facet's plane.
  const geometry::Vec3 n{std::sin(listed.angle) * std::cos(azimuth),
                         std::sin(listed.angle) * std::sin(azimuth), std::cos(listed.angle)};
  const geometry::Vec3 along{-std::sin(azimuth), std::cos(azimuth), 0.0};
  const geometry::Vec3 up{-std::cos(listed.angle) * std::cos(azimuth),
                          -std::cos(listed.angle) * std::sin(azimuth), std::sin(listed.angle)};
  const double depth = 0.9;
  // The offsets are a corner and one step along each direction in the plane. Since both directions
  // are perpendicular to n, every point has distance 0.9 along n, and the three are not on one
  // line, so they fix the plane.
  for (const auto& [s, t] : {std::pair{0.0, 0.0}, std::pair{0.1, 0.0}, std::pair{0.0, 0.1}}) {
    const domain::FixedPoint point{depth * n.x + s * along.x + t * up.x,
                                   depth * n.y + s * along.y + t * up.y,
                                   depth * n.z + s * along.z + t * up.z};
    const base::Expected<authoring::LockPlacement> placed = live.place_point(listed, point);
    ASSERT_TRUE(placed);
    // Each placement starts from the mast the previous one returned, so the locks build up to
    // three.
    listed = placed->mast;
  }
  const base::Expected<Mast> turned_whole = live.fold(listed);
  ASSERT_TRUE(turned_whole);
  // The solved facet sits at 5 where the pattern began at 3, so 2 is added to each index: 27 gives
  // 29, 51 gives 53, and 95 gives 97, which wraps to 97 − 96 = 1.
  EXPECT_EQ(turned_whole->indexes, (std::vector<std::uint32_t>{5, 29, 53, 1}));
  EXPECT_NEAR(turned_whole->angle, degrees(40), 1e-12);
  EXPECT_NEAR(turned_whole->depth, depth, 1e-12);
  // The plane lies exactly on a notch, so the indexes take up the whole rotation and no turn is
  // left over.
  EXPECT_NEAR(turned_whole->turn, 0.0, 1e-12);

  // Three points on one line do not solve: the outcome is none.
  Mast collinear = mast;
  // The points share y = 0 and z = 0.5, and countless planes pass through that line, so no single
  // angle and depth can be chosen.
  for (const double x : {0.1, 0.2, 0.3})
    collinear.locks.push_back({domain::FixedPoint{x, 0.0, 0.5}, LockState::hand});
  EXPECT_FALSE(live.fold(collinear));
  EXPECT_FALSE(live.outcome(collinear));
}

TEST(LiveStone, FoldTurnsTheIndexesToTheSolvedNotch) {
  const LiveStone live = live_of(fixture_stone());
  // Three points on the plane of a facet at 40° on index 5, depth 0.9.
  const double angle = degrees(40);
  const double azimuth = 5 * 2 * kPi / 96;
  const geometry::Vec3 n{std::sin(angle) * std::cos(azimuth), std::sin(angle) * std::sin(azimuth),
                         std::cos(angle)};
  const geometry::Vec3 along{-std::sin(azimuth), std::cos(azimuth), 0.0};
  const geometry::Vec3 up{-std::cos(angle) * std::cos(azimuth),
                          -std::cos(angle) * std::sin(azimuth), std::sin(angle)};
  // These locks are written by hand instead of going through place_point, so each case below
  // starts from the same three and tests fold alone.
  std::vector<authoring::MastLock> locks;
  for (const auto& [s, t] : {std::pair{0.0, 0.0}, std::pair{0.1, 0.0}, std::pair{0.0, 0.1}}) {
    locks.push_back(
        {domain::FixedPoint{0.9 * n.x + s * along.x + t * up.x, 0.9 * n.y + s * along.y + t * up.y,
                            0.9 * n.z + s * along.z + t * up.z},
         LockState::hand});
  }

  struct Case {
    const char* name;
    std::uint32_t gear;
    std::vector<std::uint32_t> indexes;
    std::uint32_t nearest_fold;
    std::vector<std::uint32_t> expected;
  };
  // The solved notch is 5 and the patterns start at 3, a shift of 2. So 95 becomes 97 and wraps to
  // 1, while 94 becomes 96 and stays 96, because notches run from 1 to the gear count. Five facets
  // do not divide 96 evenly (19.2 notches each), so that pattern is rounded afresh from 5 rather
  // than shifted. With a gear of 0 there are no notches to move to, so the indexes stay as given.
  const Case cases[] = {
      {"a listed pattern turns whole", 96, {3, 27, 51, 75}, 0, {5, 29, 53, 77}},
      {"past the gear to 1, never 0", 96, {3, 27, 51, 95}, 0, {5, 29, 53, 1}},
      {"onto the count notch, never 0", 96, {3, 27, 51, 94}, 0, {5, 29, 53, 96}},
      {"a fold the gear cannot hold is listed again from the solved notch", 96,
       domain::nearest_notches(96, 3, 5, false), 5, domain::nearest_notches(96, 5, 5, false)},
      {"a gear of 0 keeps listed indexes", 0, {3, 27}, 0, {3, 27}},
      {"a gear of 0 keeps the indexes of a fold", 0, {3, 27}, 5, {3, 27}},
  };
  for (const Case& c : cases) {
    Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
    mast.gear = c.gear;
    mast.representation = domain::IndexRepresentation::listed;
    mast.indexes = c.indexes;
    // A nearest fold of 0 marks a plain list, which is given a fold of 1; otherwise both fields
    // carry the same fold.
    mast.fold = c.nearest_fold == 0 ? 1 : c.nearest_fold;
    mast.nearest_fold = c.nearest_fold;
    mast.locks = locks;
    const base::Expected<Mast> folded = live.fold(mast);
    ASSERT_TRUE(folded) << c.name;
    EXPECT_EQ(folded->indexes, c.expected) << c.name;
    // Angle and depth are checked in every case, so they must still be solved when a gear of 0
    // leaves the indexes alone.
    EXPECT_NEAR(folded->angle, angle, 1e-12) << c.name;
    EXPECT_NEAR(folded->depth, 0.9, 1e-12) << c.name;
  }
}

TEST(LiveStone, AssessAtTheTouchDepthCutsNothingAndDeeperCutsTiersAway) {
  const LiveStone live = live_of(fixture_stone());
  const base::TierId placed = authoring::mast_tier_id;

  Mast touching = live.new_mast(FacetSide::crown, degrees(10), 8);
  // The preview is the stone with the mast's tier added. assess needs it along with its solid, and
  // finds the new tier by the mast's own id.
  const domain::Design at_touch = with_tier(live.stone(), authoring::tier_for(touching, nullptr));
  const authoring::LiveAssessment nothing = live.assess(at_touch, solid_of(at_touch), placed);
  EXPECT_FALSE(nothing.cuts);
  EXPECT_TRUE(nothing.away.empty());
  EXPECT_TRUE(nothing.meets_lost.empty());  // a new tier never loses meets
  EXPECT_EQ(nothing.facet_ids.size(), 8u);
  // The mast is used at the depth new_mast gave it, where its eight facets touch the stone without
  // removing anything.
  EXPECT_EQ(nothing.depth, touching.depth);
  EXPECT_FALSE(nothing.touched.empty());
  EXPECT_FALSE(nothing.next_up);
  EXPECT_TRUE(nothing.next_down);
  EXPECT_EQ(subjects_of(nothing.findings, "live_facet_cuts_nothing"),
            (std::vector<std::string>{""}));
  EXPECT_EQ(nothing.findings.size(), 1u);
  EXPECT_EQ(nothing.findings.front().severity, base::Severity::warning);
  // outcome takes the mast alone and needs no preview, yet it must agree with assess that nothing
  // is cut.
  const std::optional<authoring::CutOutcome> no_cut = live.outcome(touching);
  ASSERT_TRUE(no_cut);
  EXPECT_FALSE(no_cut->cuts);

  // Below the table every crown facet, break and the table itself go; the
  // girdle and the pavilion stay.
  Mast deep = touching;
  // Depth is the distance of the facet plane from the centre, so a smaller number is a deeper cut.
  deep.depth = 0.5;
  const domain::Design cut_deep = with_tier(live.stone(), authoring::tier_for(deep, nullptr));
  const authoring::LiveAssessment away = live.assess(cut_deep, solid_of(cut_deep), placed);
  EXPECT_TRUE(away.cuts);
  // The order matters, because vectors are compared position by position. It differs from the
  // order of the finding subjects below, which come as break, crown, table.
  const std::vector<base::TierId> gone{tier_id_for("crown"), tier_id_for("table"),
                                       tier_id_for("break")};
  EXPECT_EQ(away.away_tiers, gone);
  // The front entry is the crown, the first tier in the list above, and all eight of its facets
  // are gone.
  EXPECT_EQ(away.away.front().facets, 8u);
  EXPECT_EQ(subjects_of(away.findings, "live_facet_cuts_away_tier"),
            (std::vector<std::string>{"break", "crown", "table"}));
  EXPECT_TRUE(subjects_of(away.findings, "live_facet_cuts_nothing").empty());
  // The new facets now run down into the girdle, meeting no pavilion facet.
  EXPECT_EQ(away.knife_edges, 0u);

  const std::optional<authoring::CutOutcome> cut = live.outcome(deep);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->cuts);
  EXPECT_EQ(cut->facets, 8u);
  // The entries of an outcome also hold facet counts, so the tier ids are pulled out to compare
  // them with the same list.
  std::vector<base::TierId> cut_tiers;
  for (const authoring::CutOutcome::Away& tier : cut->away) cut_tiers.push_back(tier.tier);
  EXPECT_EQ(cut_tiers, gone);

  // A tier not in the previewed design has nothing to assess.
  EXPECT_EQ(live.assess(cut_deep, solid_of(cut_deep), tier_id_for("unknown")),
            authoring::LiveAssessment{});
}

TEST(LiveStone, AssessWarnsOfAFacetBetweenNotches) {
  const LiveStone live = live_of(fixture_stone());
  // One notch in radians, equal to 3.75°; it converts the fractions in the cases into a turn.
  const double notch = 2 * kPi / 96;
  struct Case {
    double notches;
    bool warned;
  };
  // The warning begins at 0.005 of a notch, that value included, which is 0.01875° here. The
  // negative case shows that the size of the turn counts, not its direction.
  for (const Case c : {Case{0.004, false}, Case{0.0049, false}, Case{0.005, true},
                       Case{-0.005, true}, Case{0.0051, true}}) {
    Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
    mast.turn = c.notches * notch;
    mast.depth -= 0.01;
    const domain::Design preview = with_tier(live.stone(), authoring::tier_for(mast, nullptr));
    const authoring::LiveAssessment assessed =
        live.assess(preview, solid_of(preview), authoring::mast_tier_id);
    EXPECT_NEAR(assessed.turn_notches, c.notches, 1e-12);
    // One finding stands for the whole tier, although the mast has eight facets.
    EXPECT_EQ(subjects_of(assessed.findings, "live_facet_between_notches").size(),
              c.warned ? 1u : 0u)
        << c.notches;
  }
}

TEST(LiveStone, CutAwayCountsATierWhoseFacesKeepNoMoreThanASliver) {
  // A horizontal facet at height −1 + gap over the cube [−1, 1]³ leaves the
  // culet, a band of the four sides gap high, and nothing of the table. The
  // smallest face area that counts is 1e-6 × 3.
  const base::TierId girdle = tier_id_for("girdle");
  const base::TierId table = tier_id_for("table");
  using Away = authoring::CutOutcome::Away;
  struct Case {
    const char* name;
    domain::TierKind table_kind;
    double gap;
    bool with_preform;
    std::vector<Away> away;
  };
  // Each side is 2 wide, so the part left of it has an area of 2 × gap. A gap of 1e-7 leaves 2e-7,
  // below the limit of 3e-6, so all four sides count as gone; a gap of 1e-3 leaves 2e-3 and they
  // stay. With a gap of 2 the plane lies at height 1, on the table itself, and removes nothing.
  const Case cases[] = {
      {"sides of area 2e-7 are slivers",
       domain::TierKind::meet,
       1e-7,
       false,
       {{girdle, 4}, {table, 1}}},
      {"sides of area 2e-3 are kept", domain::TierKind::meet, 1e-3, false, {{table, 1}}},
      {"half way down", domain::TierKind::meet, 1.0, false, {{table, 1}}},
      {"at the table nothing goes", domain::TierKind::meet, 2.0, false, {}},
      {"a preform table is left out", domain::TierKind::preform, 1e-3, false, {}},
      {"unless preform tiers are asked for", domain::TierKind::preform, 1e-3, true, {{table, 1}}},
  };
  for (const Case& c : cases) {
    const LiveStone live = live_of(cube_design(1.0, c.table_kind));
    // The normal points straight up, so the offset −1 + gap is simply the height of the plane,
    // negative while it is below the centre.
    EXPECT_EQ(live.cut_away_by({{96, {0, 0, 1}}}, -1 + c.gap, c.with_preform), c.away) << c.name;
  }
}

TEST(LiveStone, KnifeEdgesAreCountedOnlyOnAStoneWithACutGirdle) {
  // A steep crown facet cut well in runs through the girdle into the
  // pavilion mains.
  struct Case {
    domain::TierKind girdle_kind;
    double angle;
    bool knife_edges;
  };
  // At 85° the facet is almost upright, so going in by 0.1 carries it down past the girdle. The
  // first two rows differ only in the kind of the girdle, the first and third only in the angle.
  const Case cases[] = {
      {domain::TierKind::meet, 85.0, true},
      {domain::TierKind::preform, 85.0, false},  // no cut girdle to lose
      {domain::TierKind::meet, 45.0, false},     // stays above the girdle
  };
  for (const Case& c : cases) {
    domain::Design design = fixture_stone();
    // The kind has to be changed before live_of builds the live stone from the design.
    test_support::tier_by_key(design, "girdle").kind = c.girdle_kind;
    const LiveStone live = live_of(design);
    EXPECT_EQ(live.girdle_on_stone(), c.girdle_kind != domain::TierKind::preform);
    Mast mast = live.new_mast(FacetSide::crown, degrees(c.angle), 8);
    mast.depth -= 0.1;
    const domain::Design preview = with_tier(live.stone(), authoring::tier_for(mast, nullptr));
    const authoring::LiveAssessment assessed =
        live.assess(preview, solid_of(preview), authoring::mast_tier_id);
    // Without a real cut, a count of zero knife edges would say nothing about the girdle or the
    // angle.
    ASSERT_TRUE(assessed.cuts) << c.angle;
    EXPECT_EQ(assessed.knife_edges > 0, c.knife_edges)
        << c.angle << " " << static_cast<int>(c.girdle_kind);
    // Eight facets alike: the points come in eights.
    EXPECT_EQ(assessed.knife_edges % 8, 0u);
  }
}

TEST(LiveStone, OutcomeNeverListsAPreformTierButAssessDoes) {
  const LiveStone live = live_of(fixture_stone(domain::TierKind::preform));
  Mast deep = live.new_mast(FacetSide::crown, degrees(10), 8);
  // The same angle and depth that remove the crown, table and break tiers from the fixture stone
  // in the earlier test.
  deep.depth = 0.5;
  const std::optional<authoring::CutOutcome> cut = live.outcome(deep);
  ASSERT_TRUE(cut);
  for (const authoring::CutOutcome::Away& tier : cut->away)
    EXPECT_NE(tier.tier, tier_id_for("table"));
  const domain::Design preview = with_tier(live.stone(), authoring::tier_for(deep, nullptr));
  const authoring::LiveAssessment assessed =
      live.assess(preview, solid_of(preview), authoring::mast_tier_id);
  // The same mast is assessed on its preview and the table is listed as gone. Its absence from the
  // outcome is therefore a matter of what gets reported, not of the table surviving the cut.
  EXPECT_NE(std::find(assessed.away_tiers.begin(), assessed.away_tiers.end(), tier_id_for("table")),
            assessed.away_tiers.end());
}

}  // namespace
}  // namespace orvel::authoring
