/*
 * Puts fixture designs through transform() and checks the outcome as tiers, as laid facets and as
 * a rebuilt solid. Where a test needs the transformed design it goes through applied(), which
 * fails the test on a refusal; where a refusal is expected, the test calls transform() itself or
 * uses refusal() and compares the diagnostics. cuts() turns a design into a sorted list of facets,
 * so two designs can be compared whatever order their facets are listed in. Lengths and angles are
 * compared within a tolerance, ids and codes exactly. The last test checks the fixtures
 * themselves, on which the others rest.
 */
#include "authoring/transform/transform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>
#include <numbers>

#include "authoring/kernel/kernel.hpp"
#include "authoring/transform/transform_fixtures.hpp"
#include "domain/domain.hpp"
#include "support/design_builder.hpp"

namespace {

using namespace orvel;
using namespace orvel::authoring;
using domain::FacetSide;
using test_support::degrees;
using test_support::tier_by_key;
using test_support::tier_id_for;

using std::numbers::pi;

using transform_fixture::applied;

// Gives the code of the single diagnostic, or the word "accepted", so that a request that wrongly
// succeeds shows up as a readable mismatch against the expected code.
std::string refusal(const domain::Design& design, const TransformRequest& request) {
  auto result = transform(design, request, IndexPolicy::between, Tolerances{});
  if (result) return "accepted";
  EXPECT_EQ(result.error().size(), 1u);
  return result.error().front().code.string();
}

// Every laid facet of the design as (tier key, side, angle, offset, place on
// the gear), sorted: what a faceter would cut, apart from names and ids.
struct Cut {
  std::string tier;
  FacetSide side;
  double angle;
  double offset;
  // In notches of the tier's own gear, from 0 up to but not including the gear count.
  double place;
};

std::vector<Cut> cuts(const domain::Design& design) {
  std::vector<Cut> out;
  for (const domain::Tier& tier : design.tiers) {
    for (const domain::LaidFacet& facet : domain::facet_layout(tier)) {
      // Index 96 on a 96 gear becomes 0, so a full turn compares equal to no turn. fmod keeps the
      // sign of its first argument, hence the correction below for negative places.
      double place = std::fmod(facet.index + facet.fraction, double(tier.gear.count));
      if (place < 0) place += tier.gear.count;
      out.push_back({tier.stable_key, tier.side, tier.generator.mast_angle_radians,
                     tier.generator.offset, place});
    }
  }
  // Ordering by key and then place makes the lists line up entry by entry; angle and offset belong
  // to the whole tier and need no part in the order.
  std::sort(out.begin(), out.end(), [](const Cut& a, const Cut& b) {
    return std::tie(a.tier, a.place) < std::tie(b.tier, b.place);
  });
  return out;
}

// Compares two designs facet by facet. Places are in notches, so both designs must use the same
// gear for the comparison to mean anything; the regear test goes back to 96 before calling this.
// Ids and names are left out and need their own checks.
void expect_same_cuts(const domain::Design& a, const domain::Design& b, double tolerance = 1e-9) {
  const std::vector<Cut> x = cuts(a);
  const std::vector<Cut> y = cuts(b);
  // Stops before the loop, which indexes y by the length of x. It leaves only this helper, and the
  // calling test continues.
  ASSERT_EQ(x.size(), y.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    SCOPED_TRACE(x[i].tier);
    EXPECT_EQ(x[i].tier, y[i].tier);
    EXPECT_EQ(x[i].side, y[i].side);
    EXPECT_NEAR(x[i].angle, y[i].angle, tolerance);
    EXPECT_NEAR(x[i].offset, y[i].offset, tolerance);
    EXPECT_NEAR(x[i].place, y[i].place, tolerance);
  }
}

// Keeps the order of the tiers, so comparing two of these lists also checks that no tier has
// moved.
std::vector<base::TierId> ids_of(const domain::Design& design) {
  std::vector<base::TierId> ids;
  for (const domain::Tier& tier : design.tiers) ids.push_back(tier.id);
  return ids;
}

// Counts the facets the tiers lay out, whether or not each one ends up as a face on the stone.
std::size_t facet_count(const domain::Design& design) {
  std::size_t count = 0;
  for (const domain::Tier& tier : design.tiers) count += domain::facet_layout(tier).size();
  return count;
}

TEST(Transform, FlipTwiceGivesBackTheSameIdsAndListings) {
  for (const domain::Design& design : {test_support::round_design(), transform_fixture::brilliant(),
                                       transform_fixture::step_cut()}) {
    SCOPED_TRACE(design.stable_key);
    const Transformed once = applied(design, Flip{});
    const Transformed twice = applied(once.design, Flip{});
    EXPECT_EQ(ids_of(twice.design), ids_of(design));
    for (std::size_t i = 0; i < design.tiers.size(); ++i) {
      // The listings must come back exactly, with no tolerance, which is stricter than the
      // comparison of cuts below.
      EXPECT_EQ(domain::facet_layout(twice.design.tiers[i]), domain::facet_layout(design.tiers[i]));
      EXPECT_EQ(twice.design.tiers[i].side, design.tiers[i].side);
    }
    expect_same_cuts(twice.design, design);
    // Once flipped, the crown is below: crown tiers became pavilion tiers.
    EXPECT_EQ(tier_by_key(once.design, "table").side, FacetSide::culet);
    const auto before = transform_fixture::dimensions_of(design);
    const auto after = transform_fixture::dimensions_of(once.design);
    ASSERT_TRUE(before && after);
    // Turning the stone over swaps its extremes and their signs: a top at 0.5 becomes a bottom at
    // -0.5.
    EXPECT_NEAR(after->top, -before->bottom, 1e-9);
    EXPECT_NEAR(after->bottom, -before->top, 1e-9);
  }
}

TEST(Transform, RotatingByTheWholeGearChangesNothing) {
  // Whole turns forwards, backwards and twice round, and no turn at all. None of them may renumber
  // a tier or split one.
  for (const double notches : {96.0, -96.0, 192.0, 0.0}) {
    SCOPED_TRACE(notches);
    const domain::Design design = transform_fixture::brilliant();
    const Transformed result = applied(design, Rotate{notches, DesignHalf::whole, false});
    EXPECT_EQ(ids_of(result.design), ids_of(design));
    expect_same_cuts(result.design, design);
    EXPECT_TRUE(result.splits.empty());
  }
}

TEST(Transform, RotatingOneNotchTurnsEveryFacetOfTheHalfOnly) {
  const domain::Design design = transform_fixture::step_cut();
  // The last field is false because this turn shifts the crown against the girdle; a half that
  // must keep its outline may turn only by steps at which the outline repeats.
  const Transformed result = applied(design, Rotate{-1.0, DesignHalf::crown, false});
  const auto indexes = [](const domain::Tier& tier) { return domain::tier_indexes(tier); };
  // The sides sat at 24 and 72, so one notch back gives 23 and 71, while the pavilion and girdle
  // below must keep their indexes.
  EXPECT_EQ(indexes(tier_by_key(result.design, "crown-sides")),
            (std::vector<std::uint32_t>{23, 71}));
  EXPECT_EQ(indexes(tier_by_key(result.design, "pavilion-sides")),
            (std::vector<std::uint32_t>{24, 72}));
  EXPECT_EQ(indexes(tier_by_key(result.design, "girdle-ends")),
            (std::vector<std::uint32_t>{96, 48}));
  // The table turns with the crown but, being flat, keeps its own notch.
  EXPECT_EQ(indexes(tier_by_key(result.design, "table")), (std::vector<std::uint32_t>{96}));
}

TEST(Transform, RegearRoundTripKeepsEveryFacetTheGearsAllow) {
  // 96 → 80 → 96: every index of the brilliant that is a multiple of 6 lands
  // on a notch of 80 (6 × 80 / 96 = 5); odd places (3, 9, ...) fall at
  // 2.5, 7.5, ... and keep a half fraction under `between`.
  const domain::Design design = transform_fixture::brilliant();
  const Transformed to_80 = applied(design, Regear{80});
  EXPECT_EQ(to_80.design.gear.count, 80u);
  EXPECT_EQ(facet_count(to_80.design), facet_count(design));
  // The gear is stored on the design and on each tier, and a regear has to change both.
  for (const domain::Tier& tier : to_80.design.tiers) EXPECT_EQ(tier.gear.count, 80u);
  const domain::Tier& halves = tier_by_key(to_80.design, "upper-halves");
  const std::vector<domain::LaidFacet> laid = domain::facet_layout(halves);
  ASSERT_FALSE(laid.empty());
  // The first half sits at index 3, and 3 × 80 / 96 = 2.5. The sum is checked rather than the two
  // parts, so it does not matter how the place is divided between index and fraction.
  EXPECT_NEAR(laid.front().index + laid.front().fraction, 2.5, 1e-12);

  const Transformed back = applied(to_80.design, Regear{96});
  EXPECT_EQ(ids_of(back.design), ids_of(design));
  // The way back is exact only because the fraction was kept: 2.5 × 96 / 80 = 3. A place rounded
  // to 2 or 3 on the 80 gear would return as 2.4 or 3.6.
  expect_same_cuts(back.design, design);

  // Under `nearest` the halves cannot keep their places on 80: two facets
  // 22.5° apart would share notches only if they collided; they do not, so
  // every facet is kept, but on a whole notch.
  const Transformed nearest = applied(design, Regear{80}, IndexPolicy::nearest);
  // Neighbouring halves are 22.5° apart, which is 5 notches of 80. Rounding moves each by at most
  // half a notch, so they stay at least 4 apart and none merge.
  EXPECT_EQ(facet_count(nearest.design), facet_count(design));
  for (const domain::Tier& tier : nearest.design.tiers) {
    for (const domain::LaidFacet& facet : domain::facet_layout(tier)) {
      EXPECT_EQ(facet.fraction, 0.0) << tier.stable_key;
    }
  }
}

TEST(Transform, RegearToACoarseGearSaysWhichTierItCannotKeep) {
  // A 16-facet tier on a gear of 8 notches: two facets per notch.
  const domain::Design design = transform_fixture::brilliant();
  // On 8 notches the halves would fall at 0.25, 0.75, 1.25 and so on. The request is refused even
  // though this policy allows fractions.
  auto result = transform(design, Regear{8}, IndexPolicy::between, Tolerances{});
  ASSERT_FALSE(result);
  ASSERT_EQ(result.error().size(), 1u);
  const base::Diagnostic& refusal = result.error().front();
  EXPECT_EQ(refusal.code, "tier_facets_exceed_gear");
  EXPECT_EQ(refusal.subject, "brilliant");
  EXPECT_EQ(refusal.message_key, "authoring.tier_facets_exceed_gear");
  EXPECT_EQ(refusal.component_version, "orvel-construction-kernel-v1");
  // The girdle and the lower halves have 16 facets too, but a single diagnostic is expected,
  // naming the first such tier in the design.
  EXPECT_EQ(refusal.parameters,
            (std::vector<base::DiagnosticParameter>{{"gear", "8"}, {"tier", "upper-halves"}}));
}

TEST(Transform, StretchSplitsSixteenFacetTiersIntoLetteredGroupsWithStableIds) {
  const domain::Design design = transform_fixture::brilliant();
  const Transformed first = applied(design, Stretch{0, 1.2});
  const Transformed second = applied(design, Stretch{0, 1.2});
  // The same request twice must give equal results, ids included, so nothing in a split may depend
  // on chance or on an earlier call.
  EXPECT_EQ(first, second);
  ASSERT_FALSE(first.splits.empty());

  // The upper halves lie at 11.25° + 22.5°k: after a stretch along x they
  // fall into groups by |cos| of their azimuth, 11.25°, 33.75°, 56.25° and
  // 78.75° and their images about both axes, four facets to a group.
  const auto split = std::find_if(first.splits.begin(), first.splits.end(), [](const auto& s) {
    return s.from == tier_id_for("upper-halves");
  });
  ASSERT_NE(split, first.splits.end());
  // A tier has one angle and one offset for all its facets, so facets that the stretch tilts
  // differently cannot stay together. Stretching x by 1.2 divides the x part of a normal by 1.2:
  // the 40° half at azimuth 11.25° drops to about 35.2°, the one at 78.75° only to about 39.8°.
  EXPECT_EQ(split->to.size(), 4u);
  for (std::size_t k = 0; k < split->to.size(); ++k) {
    // The key takes a hyphen and a letter from a to d, the display name below a space and the same
    // letter. The id is derived from the design key and the new tier key, which is why it is
    // stable from run to run.
    const std::string key = "upper-halves-" + std::string(1, char('a' + k));
    const domain::Tier& part = tier_by_key(first.design, key);
    EXPECT_EQ(domain::facet_layout(part).size(), 4u) << key;
    EXPECT_EQ(part.id, split->to[k]);
    EXPECT_EQ(part.id, base::TierId::from_stable_name("tier", "brilliant/" + key));
    EXPECT_EQ(part.name, "upper-halves " + std::string(1, char('a' + k)));
  }
  EXPECT_EQ(facet_count(first.design), facet_count(design));

  const auto before = transform_fixture::dimensions_of(design);
  const auto after = transform_fixture::dimensions_of(first.design);
  ASSERT_TRUE(before && after);
  EXPECT_NEAR(after->outline.x_extent, 1.2 * before->outline.x_extent, 1e-9);
  EXPECT_NEAR(after->outline.y_extent, before->outline.y_extent, 1e-9);
  EXPECT_NEAR(after->h(), before->h(), 1e-9);
  // Stretching one axis by 1.2 multiplies the volume by 1.2 as well. The tolerance is scaled by
  // the volume, so it is a relative one.
  EXPECT_NEAR(after->volume, 1.2 * before->volume, 1e-9 * before->volume);
}

TEST(Transform, ReflectKeepsTheHalfAskedForAndMakesASymmetricStone) {
  // An asymmetric stone: one crown facet only on the positive y side.
  domain::Design design = transform_fixture::brilliant();
  // The girdle corner at index 24 lies 1.0196 × sin 60° + 0.02 × cos 60° ≈ 0.893 out along this
  // normal, so a depth of 0.85 cuts it off and the facet really shows.
  design.tiers.push_back(
      test_support::listed_tier("notch", FacetSide::crown, degrees(60.0), 0.85, {24}));
  // Pushing a tier does not add it to the cutting sequence, so the design is built again from its
  // tiers; the sequence is checked below.
  design = test_support::design_of("lopsided", design.tiers);

  struct Case {
    bool keep_positive;
    bool keeps_notch;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.keep_positive);
    const Transformed result = applied(design, Reflect{0, c.keep_positive, false});
    const auto notch = std::find_if(result.design.tiers.begin(), result.design.tiers.end(),
                                    [](const domain::Tier& t) { return t.stable_key == "notch"; });
    // Fatal on a mismatch, because the branch below reads through the iterator.
    ASSERT_EQ(notch != result.design.tiers.end(), c.keeps_notch);
    if (c.keeps_notch) {
      // The facet at 24 (90°) is joined by its image at 72 (270°) in the same tier.
      EXPECT_EQ(domain::tier_indexes(*notch), (std::vector<std::uint32_t>{24, 72}));
      EXPECT_TRUE(result.dropped_tiers.empty());
    } else {
      EXPECT_EQ(result.dropped_tiers, (std::vector<base::TierId>{tier_id_for("notch")}));
      // A dropped tier must take its entry in the cutting sequence with it, or the sequence would
      // name a tier that no longer exists.
      EXPECT_EQ(result.design.cutting_sequence.entries.size(), result.design.tiers.size());
    }
    // The stone is its own mirror image across the zero line.
    const auto solid = transform_fixture::solid_of(result.design);
    ASSERT_TRUE(solid);
    for (const geometry::Vertex& vertex : solid->vertices) {
      // Each vertex needs a partner with the same x and z and the opposite y. A vertex on the line
      // itself, where y is 0, is its own partner.
      const bool mirrored = std::any_of(
          solid->vertices.begin(), solid->vertices.end(), [&](const geometry::Vertex& other) {
            return std::fabs(other.position.x - vertex.position.x) < 1e-9 &&
                   std::fabs(other.position.y + vertex.position.y) < 1e-9 &&
                   std::fabs(other.position.z - vertex.position.z) < 1e-9;
          });
      EXPECT_TRUE(mirrored);
    }
  }
}

TEST(Transform, ReflectOfASymmetricStoneGivesBackTheSameFacets) {
  for (const domain::Design& design :
       {transform_fixture::brilliant(), transform_fixture::step_cut()}) {
    SCOPED_TRACE(design.stable_key);
    // Between them the requests use both axes, both choices of kept side and both values of the
    // last flag. The stones are symmetric about both axes, so each image must land on a facet
    // already there and no tier may change its id.
    for (const Reflect request :
         {Reflect{0, true, false}, Reflect{1, false, false}, Reflect{0, false, true}}) {
      const Transformed result = applied(design, request);
      EXPECT_EQ(ids_of(result.design), ids_of(design));
      expect_same_cuts(result.design, design);
    }
  }
}

// A face that only touches the mirror line does not keep its facet: the
// pavilion main at 270° meets the line at the culet point alone, so it is
// not mapped from; its place is filled by the image of the main at 90°.
TEST(Transform, ReflectIgnoresAFaceThatOnlyTouchesTheMirrorLine) {
  const domain::Design design = transform_fixture::brilliant();
  const Transformed result = applied(design, Reflect{0, true, false});
  const base::TierId mains = tier_id_for("pavilion-mains");
  // A set, because one source facet can account for several moves, such as its own place and its
  // image.
  std::set<std::uint32_t> from;
  bool image_of_ninety = false;
  for (const FacetMove& move : result.moves) {
    if (move.from.tier_id != mains) continue;
    from.insert(move.from.index);
    // Index 24 is the main at 90° and index 72 the one at 270°, its mirror image across the x
    // axis.
    if (move.from.index == 24 && move.to.index == 72) image_of_ninety = true;
  }
  // Mains lie at 0°, 45°, ... 315° (indexes 96, 12, ... 84): those at 0° and
  // 180° straddle the line, those at 45°, 90° and 135° lie above it.
  EXPECT_EQ(from, (std::set<std::uint32_t>{96, 12, 24, 36, 48}));
  EXPECT_TRUE(image_of_ninety);
  expect_same_cuts(result.design, design);
}

// A preform tier with nothing on the kept side stays as it was instead of
// being dropped, and keeps its cutting-sequence entry.
TEST(Transform, ReflectKeepsAPreformTierWithoutKeptFacets) {
  domain::Design design = transform_fixture::brilliant();
  domain::Tier block =
      test_support::listed_tier("block", FacetSide::crown, degrees(60.0), 0.85, {72});
  // The facet matches the "notch" of the lopsided stone in angle and depth but lies at 270°, on
  // the side that is not kept. Being a preform is what saves it from the dropping that befell the
  // notch.
  block.kind = domain::TierKind::preform;
  design.tiers.push_back(block);
  design = test_support::design_of("blocked", design.tiers);
  const Transformed result = applied(design, Reflect{0, true, false});
  EXPECT_TRUE(result.dropped_tiers.empty());
  const auto kept = std::find_if(result.design.tiers.begin(), result.design.tiers.end(),
                                 [](const domain::Tier& t) { return t.stable_key == "block"; });
  ASSERT_NE(kept, result.design.tiers.end());
  // Still index 72 alone: the tier is left as it was and gains no image at 24.
  EXPECT_EQ(domain::tier_indexes(*kept), (std::vector<std::uint32_t>{72}));
  EXPECT_TRUE(std::any_of(
      result.design.cutting_sequence.entries.begin(), result.design.cutting_sequence.entries.end(),
      [&](const domain::CuttingSequenceEntry& e) { return e.tier_id == tier_id_for("block"); }));
}

TEST(Transform, CenterMovesTheChosenCentreToTheAxis) {
  const domain::Design design = test_support::round_design();
  Center request;
  request.axes = {false, false, true};
  request.on = CenterOn::bounds;
  const Transformed result = applied(design, request);
  const auto after = transform_fixture::dimensions_of(result.design);
  ASSERT_TRUE(after);
  // A bounds centre at height 0 means that top and bottom are equally far from it.
  EXPECT_NEAR(after->top + after->bottom, 0.0, 1e-9);

  // A typed centre moves the stone by minus that point on the chosen axes
  // only; with no axis set nothing moves.
  const auto before = transform_fixture::solid_of(design);
  ASSERT_TRUE(before);
  const geometry::Vec3 start = geometry::bounds_center(*before);
  const CenterAxes choices[] = {
      {false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
  for (const CenterAxes axes : choices) {
    SCOPED_TRACE(testing::Message() << axes.x << axes.y << axes.z);
    Center typed;
    typed.axes = axes;
    typed.on = CenterOn::point;
    // Three different values, so that a mix-up of axes would show. They are small because a shift
    // that takes the origin out of the stone is refused.
    typed.point = {0.1, 0.2, 0.3};
    const auto moved = transform_fixture::solid_of(applied(design, typed).design);
    ASSERT_TRUE(moved);
    const geometry::Vec3 end = geometry::bounds_center(*moved);
    // The bounds centre need not start at the origin, so the shift is measured as the difference
    // between the two centres.
    EXPECT_NEAR(end.x - start.x, axes.x ? -0.1 : 0.0, 1e-9);
    EXPECT_NEAR(end.y - start.y, axes.y ? -0.2 : 0.0, 1e-9);
    EXPECT_NEAR(end.z - start.z, axes.z ? -0.3 : 0.0, 1e-9);
  }
}

TEST(Transform, CenterOnAMeetUsesTheMeetAndPassesItsFailureOn) {
  const domain::Design design = transform_fixture::brilliant();
  // The girdle corner at azimuth 0 under crown main 96: 0.02 above z = 0.
  Center request;
  request.axes = {false, false, true};
  request.on = CenterOn::point;
  // If it were used, the stone would drop by 5 and the origin would leave it, which is refused.
  request.point = {0.0, 0.0, 5.0};  // ignored when a meet is given
  request.meet = domain::MeetPoint{{domain::FacetReference{tier_id_for("crown-mains"), 96, 96},
                                    domain::FacetReference{tier_id_for("girdle"), 3, 96},
                                    domain::FacetReference{tier_id_for("girdle"), 93, 96}}};
  const auto before = transform_fixture::dimensions_of(design);
  const auto after = transform_fixture::dimensions_of(applied(design, request).design);
  ASSERT_TRUE(before && after);
  // The corner is 0.02 above the girdle line and only z is chosen, so the whole stone sinks by
  // 0.02 and stays centred sideways.
  EXPECT_NEAR(after->top, before->top - 0.02, 1e-9);

  // A meet naming a tier the design lacks cannot be evaluated: its own
  // diagnostics come back unchanged.
  Center missing = request;
  missing.meet = domain::MeetPoint{{domain::FacetReference{tier_id_for("nowhere"), 1, 96},
                                    domain::FacetReference{tier_id_for("girdle"), 3, 96},
                                    domain::FacetReference{tier_id_for("girdle"), 93, 96}}};
  auto refused = transform(design, missing, IndexPolicy::between, Tolerances{});
  ASSERT_FALSE(refused);
  // Evaluating the meet directly gives the diagnostics to compare with, so the test does not
  // depend on their wording.
  auto direct = evaluate_point(design, *missing.meet);
  ASSERT_FALSE(direct);
  EXPECT_EQ(refused.error(), direct.error());
}

TEST(Transform, KeepOutlineRefusesEveryTurnOfAStoneThatDoesNotClose) {
  domain::Design open = test_support::round_design();
  open.tiers.erase(open.tiers.begin());
  // Even a turn of 0 is refused when the outline must be kept, because an open stone has no
  // outline to compare. For the same reason the "repeats" parameter is empty.
  auto refused =
      transform(open, Rotate{0.0, DesignHalf::crown, true}, IndexPolicy::between, Tolerances{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().front().code, "rotation_breaks_outline");
  EXPECT_EQ(refused.error().front().parameters,
            (std::vector<base::DiagnosticParameter>{{"repeats", ""}, {"turn", "0"}}));
}

TEST(Transform, RefusesBadRequestsWithTheirCodes) {
  const domain::Design round = test_support::round_design();
  domain::Design open = round;
  open.tiers.erase(open.tiers.begin());  // no pavilion: the stone is open below
  // The point itself is harmless; the fault is giving a meet while asking for the centre of the
  // bounds.
  Center meet_without_point;
  meet_without_point.meet = domain::FixedPoint{0, 0, 0};
  meet_without_point.on = CenterOn::bounds;
  Center on_open;
  // The centre of volume needs a closed solid, which this design does not give.
  on_open.on = CenterOn::volume;

  struct Case {
    const char* what;
    // A reference, so the designs named in the table must outlive it.
    const domain::Design& design;
    TransformRequest request;
    const char* code;
  };
  const Case cases[] = {
      {"zero stretch", round, Stretch{0, 0.0}, "transform_factor_invalid"},
      {"negative stretch", round, Stretch{1, -2.0}, "transform_factor_invalid"},
      {"infinite stretch", round, Stretch{0, INFINITY}, "transform_factor_invalid"},
      {"nan turn", round, Rotate{NAN, DesignHalf::whole, false}, "invalid_transform"},
      {"meet not on point", round, meet_without_point, "invalid_transform"},
      {"centre of an open stone", open, on_open, "invalid_transform"},
      {"reflect of an open stone", open, Reflect{}, "invalid_transform"},
      {"gear 0", round, Regear{0}, "transform_gear_zero"},
      {"half turn breaking the outline", round, Rotate{0.5, DesignHalf::crown, true},
       "rotation_breaks_outline"},
      // Each rounds to a turn that keeps the outline (a multiple of 6).
      {"fraction off an outline-keeping turn", round, Rotate{6.25, DesignHalf::crown, true},
       "rotation_breaks_outline"},
      {"fraction below an outline-keeping turn backwards", round,
       Rotate{-5.9, DesignHalf::pavilion, true}, "rotation_breaks_outline"},
      {"pushing the centre out", round, Center{{true, true, true}, CenterOn::point, {0, 0, 5}, {}},
       "transform_moves_origin_outside"},
  };
  for (const Case& c : cases) {
    // The label tells which row failed, since many rows expect the same code.
    EXPECT_EQ(refusal(c.design, c.request), c.code) << c.what;
  }
}

TEST(Transform, KeepOutlineAllowsOnlyTheTurnsThatRepeatTheOutline) {
  const domain::Design design = test_support::round_design();
  const std::vector<std::uint32_t> turns = outline_keeping_turns(design, DesignHalf::crown);
  // The crown meets a 16-facet girdle: its outline repeats every 6 notches.
  std::vector<std::uint32_t> expected;
  // A girdle of 16 facets repeats every 96 / 16 = 6 notches, which gives 0, 6, 12 and so on up to
  // 90.
  for (std::uint32_t t = 0; t < 96; t += 6) expected.push_back(t);
  EXPECT_EQ(turns, expected);
  std::vector<std::uint32_t> every(96);
  for (std::uint32_t t = 0; t < 96; ++t) every[t] = t;
  // When the whole stone turns, crown and pavilion keep their places against each other, so every
  // notch is allowed.
  EXPECT_EQ(outline_keeping_turns(design, DesignHalf::whole), every);

  auto refused =
      transform(design, Rotate{4.0, DesignHalf::crown, true}, IndexPolicy::between, Tolerances{});
  ASSERT_FALSE(refused);
  // The refusal reports the spacing that would have worked next to the turn asked for. The turn of
  // 12 below is twice that spacing and passes.
  EXPECT_EQ(refused.error().front().parameters,
            (std::vector<base::DiagnosticParameter>{{"repeats", "6"}, {"turn", "4"}}));
  EXPECT_TRUE(
      transform(design, Rotate{12.0, DesignHalf::crown, true}, IndexPolicy::between, Tolerances{}));
}

TEST(Transform, PrecisionNeverDrops) {
  domain::Design design = test_support::round_design();
  design.precision = 1e-6;
  // Compared exactly, as the value should be carried over and not computed again.
  EXPECT_EQ(applied(design, Flip{}).design.precision, 1e-6);
}

// Every transform that succeeds on a generated stone gives a design that
// passes the validation gate and closes.
TEST(Transform, EverySuccessfulTransformOfGeneratedStonesPassesTheGateAndCloses) {
  // Covers every kind of request these tests use, including the tangent ratio and the rounding of
  // angles, which are tried only here.
  const std::vector<TransformRequest> requests = {
      Stretch{0, 1.3},
      Stretch{1, 0.8},
      Rotate{5.0, DesignHalf::whole, false},
      Rotate{2.5, DesignHalf::crown, false},
      Center{{true, true, true}, CenterOn::volume, {}, {}},
      Reflect{0, true, false},
      Reflect{1, false, true},
      Flip{},
      Regear{80},
      Regear{120},
      TangentRatio{1.1, 0.9},
      RoundAngles{degrees(0.5), DesignHalf::whole, {}},
  };
  int checked = 0;
  for (std::uint64_t seed = 1; seed <= 25; ++seed) {
    const domain::Design design = transform_fixture::random_stone(seed);
    // A stone that does not close or fails the gate before the transform says nothing about the
    // transform, so its seed is skipped.
    if (!transform_fixture::solid_of(design) || !domain::canonicalize_design(design)) continue;
    for (std::size_t r = 0; r < requests.size(); ++r) {
      for (const IndexPolicy policy : {IndexPolicy::between, IndexPolicy::nearest}) {
        auto result = transform(design, requests[r], policy, Tolerances{});
        // A refusal is a valid answer here; only an accepted request must give a sound stone.
        if (!result) continue;
        SCOPED_TRACE("seed " + std::to_string(seed) + " request " + std::to_string(r));
        EXPECT_TRUE(domain::canonicalize_design(result->design));
        EXPECT_TRUE(transform_fixture::solid_of(result->design));
        ++checked;
      }
    }
  }
  // Guards against passing by skipping. There are 25 × 12 × 2 = 600 combinations at most, and more
  // than 200 must get as far as the checks.
  EXPECT_GT(checked, 200);
}

}  // namespace

namespace {

// Every tier of the fixtures shows every one of its facets on the stone.
TEST(TransformFixtures, EveryFacetShows) {
  for (const domain::Design& design :
       {transform_fixture::brilliant(), transform_fixture::step_cut(),
        test_support::round_design()}) {
    SCOPED_TRACE(design.stable_key);
    const auto solid = transform_fixture::solid_of(design);
    ASSERT_TRUE(solid);
    // A facet hidden behind its neighbours is laid out but makes no face, so the two counts would
    // differ. For the brilliant both are 1 + 8 + 8 + 16 + 16 + 8 + 16 = 73. A change to a
    // fixture's depths or angles that buries a facet is caught here.
    EXPECT_EQ(solid->faces.size(), facet_count(design));
  }
}

}  // namespace
