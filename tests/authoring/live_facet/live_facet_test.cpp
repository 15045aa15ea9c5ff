/*
 * Checks the interactive placing of a facet tier on a solved stone, from creating the live stone
 * to reading out how a tier was constructed. Small helpers build a brilliant-like fixture or a
 * cube, and the tests drive a mast through it: a new or edited mast is made, points are locked on
 * it, the locks are solved by folding, and the resulting tier is put back into the stone's design
 * to be assessed. Expected values come from geometry worked out in the test itself where that is
 * practical, so that the kernel is not compared with its own answers. Meets are passed around as
 * indexes into the live stone's vertex list, so an index belongs only to the stone it was found
 * on.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "authoring/live_facet/live_facet.hpp"
#include "authoring/kernel/resolve.hpp"
#include "domain/gear.hpp"
#include "domain/layout.hpp"
#include "geometry/reconstruction.hpp"
#include "support/design_builder.hpp"

namespace {

using namespace orvel;
using authoring::LiveStone;
using authoring::LockState;
using authoring::Mast;
using authoring::PickCandidate;
using domain::FacetSide;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using test_support::tier_id_for;

constexpr double kPi = 3.141592653589793;
// Depths closer than this count as one rung in the depth ladder, and the picking test scales it by
// the size of the stone.
constexpr double kTolerance = 1e-8;

// On a gear of 96, crown index 96 faces azimuth 0° and index 12 faces 45°, so their common edge
// runs at 22.5°, where girdle index 6 faces. The three planes therefore meet in the middle of that
// girdle facet, 1 from the axis.
domain::MeetPoint break_meet() {
  return {{domain::FacetReference{tier_id_for("crown"), 96, 96}, domain::FacetReference{tier_id_for("crown"), 12, 96},
           domain::FacetReference{tier_id_for("girdle"), 6, 96}}};
}

// An eight-fold stone: pavilion mains at 42°, a sixteen-facet girdle, crown
// mains at 40° and a table, and eight "break" facets at 30° between the
// crown mains, cut to the meet of two crown mains and the girdle (so they
// follow the crown).
domain::Design fixture_stone(domain::TierKind table_kind = domain::TierKind::meet) {
  // The offset 0.9 is only a starting value. The construction below makes the depth follow the
  // meet, which lies 1 out from the axis and about 0.530 up, so solving gives sin 30° × 1 + cos
  // 30° × 0.530, about 0.959.
  domain::Tier cut_break = orbit_tier("break", FacetSide::crown, degrees(30), 0.9, 6, 8);
  cut_break.generator.construction =
      domain::Construction{domain::ConstructionKind::angle_index_point, false, {break_meet()}, 0};
  // The table at 0.55 lies just above the break meets at about 0.530, which leaves the break
  // facets a small face between the girdle and the table.
  domain::Tier table = listed_tier("table", FacetSide::table, 0.0, 0.55, {96});
  // Tests pass preform here to turn the table into a face of the blank, which changes how its
  // corners are locked and whether its loss is listed.
  table.kind = table_kind;
  const domain::Design design =
      design_of("fixture", {orbit_tier("pavilion", FacetSide::pavilion, degrees(42), 1.0, 96, 8),
                            orbit_tier("girdle", FacetSide::girdle, degrees(90), 1.0, 96, 16),
                            orbit_tier("crown", FacetSide::crown, degrees(40), 1.0, 96, 8), table, cut_break});
  authoring::Resolution solved = authoring::resolve(design, {}, authoring::Tolerances{});
  for (const authoring::TierOutcome& outcome : solved.outcomes) {
    // An unsolved tier would leave later tests measuring a different stone, so the fixture stops
    // here with its own message instead of letting them fail obscurely.
    if (outcome.status != authoring::OutcomeStatus::solved) throw std::runtime_error("fixture does not solve");
  }
  // The solved design is returned, not the one put in, because only it carries the depth that the
  // break tier gets from its meet.
  return solved.design;
}

// Without a tier the live stone is prepared for a new one; with a tier id it is prepared for
// editing that tier. A refusal is thrown with its first code, so the test fails at once and names
// the reason.
LiveStone live_of(const domain::Design& design, std::optional<base::TierId> tier = std::nullopt) {
  base::Expected<LiveStone> live = LiveStone::create(design, tier);
  if (!live) throw std::runtime_error("live stone refused: " + live.error().front().code.string());
  return std::move(*live);
}

// Rebuilds the solid from the design alone, which gives the assessments a preview solid that does
// not come from the live stone under test.
geometry::Solid solid_of(const domain::Design& design) {
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (!rebuilt.reconstruction.solid) throw std::runtime_error("design does not close");
  return *rebuilt.reconstruction.solid;
}

// The cube [−offset, offset]³: four girdle facets, a table and a culet.
domain::Design cube_design(double offset = 1.0, domain::TierKind table_kind = domain::TierKind::meet) {
  // Four girdle facets starting at index 96 face 0°, 90°, 180° and 270°, so together with the
  // table and culet at the same offset they bound a cube whose corners lie at offset × √3.
  domain::Tier table = listed_tier("table", FacetSide::table, 0.0, offset, {96});
  table.kind = table_kind;
  return design_of("cube", {orbit_tier("girdle", FacetSide::girdle, kPi / 2, offset, 96, 4), table,
                            listed_tier("culet", FacetSide::culet, 0.0, offset, {96})});
}

// The design with the tier in place of the tier of its id, or appended.
domain::Design placed_in(domain::Design design, domain::Tier tier) {
  // A tier of the same id is overwritten where it stands, so the order of the tiers does not
  // change. Only the tier list is touched; the cutting sequence stays as it was, also when the
  // tier is appended.
  for (domain::Tier& present : design.tiers) {
    if (present.id == tier.id) {
      present = std::move(tier);
      return design;
    }
  }
  design.tiers.push_back(std::move(tier));
  return design;
}

// Appends without looking for an equal id. It suits the design of a live stone, from which the
// edited tier has been taken out; on a whole design that still holds the tier it would make a
// duplicate, and placed_in is the one to use.
domain::Design with_tier(domain::Design design, domain::Tier tier) {
  design.tiers.push_back(std::move(tier));
  return design;
}

// The result lies between −π and π, so comparisons by absolute value work around azimuth 0 but
// would break across the half turn at 180°.
double azimuth_of(const geometry::Vec3& p) { return std::atan2(p.y, p.x); }
double radius_of(const geometry::Vec3& p) { return std::hypot(p.x, p.y); }

// Turns about the stone's axis, anticlockwise for a positive angle: (1, 0, z) turned by π/2
// becomes (0, 1, z). The height is untouched.
geometry::Vec3 turned(const geometry::Vec3& p, double angle) {
  return {std::cos(angle) * p.x - std::sin(angle) * p.y, std::sin(angle) * p.x + std::cos(angle) * p.y, p.z};
}

double apart(const geometry::Vec3& a, const geometry::Vec3& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The first named meet the predicate takes.
std::uint64_t meet_where(const LiveStone& live, const auto& take) {
  // Vertices without a defining meet are passed over, so callers may dereference the defining
  // field of what they get. Finding nothing throws, which means the returned index needs no check.
  const std::vector<authoring::StoneMeet>& meets = live.vertices();
  for (std::size_t i = 0; i < meets.size(); ++i) {
    if (meets[i].defining && take(meets[i].position)) return i;
  }
  throw std::runtime_error("no such meet");
}

// Finds the index of a corner known only by its position, such as a turned copy. The 1e-9
// allowance absorbs the rounding of the turn.
std::uint64_t meet_at(const LiveStone& live, const geometry::Vec3& position) {
  return meet_where(live, [&](const geometry::Vec3& p) { return apart(p, position) <= 1e-9; });
}

// The depths at which facets of the mast angle on the eight main azimuths
// first reach each corner: worked out here from the corners alone.
std::vector<double> depth_ladder(const geometry::Solid& solid, double angle) {
  std::vector<double> depths;
  for (const geometry::Vertex& vertex : solid.vertices) {
    // The depth of a corner for one facet direction is the dot product of the facet's unit normal
    // with the corner. The largest of the eight is the depth at which a plane moving inward first
    // reaches the corner.
    double deepest = -1e300;
    for (int k = 0; k < 8; ++k) {
      const double azimuth = k * kPi / 4;
      const geometry::Vec3& p = vertex.position;
      deepest = std::max(deepest, std::sin(angle) * std::cos(azimuth) * p.x +
                                      std::sin(angle) * std::sin(azimuth) * p.y + std::cos(angle) * p.z);
    }
    depths.push_back(deepest);
  }
  // Sorting through reverse iterators puts the largest depth first, so the ladder starts at the
  // touch depth and goes inward.
  std::sort(depths.rbegin(), depths.rend());
  std::vector<double> ladder;
  for (const double depth : depths) {
    // Planes through or behind the centre are no rungs, and since the depths fall, the first such
    // value ends the ladder.
    if (depth <= kTolerance) break;
    // Symmetric corners share a depth and make one rung. For a cube of half-width 1 and a 45°
    // mast, the four upper corners give 1 + 0.707 = 1.707 and the four lower ones 1 − 0.707 =
    // 0.293, so eight corners yield two rungs.
    if (ladder.empty() || ladder.back() - depth > kTolerance) ladder.push_back(depth);
  }
  return ladder;
}

void expect_refusal(const base::Expected<authoring::LockPlacement>& placement, std::string_view code,
                    std::string_view subject = "") {
  // A failed ASSERT leaves only this helper, not the test that called it. It is still needed, as
  // reading the error of a placement that succeeded would be invalid.
  ASSERT_FALSE(placement.has_value()) << code;
  ASSERT_EQ(placement.error().size(), 1u);
  const base::Diagnostic& finding = placement.error().front();
  EXPECT_EQ(finding.code.text(), code);
  EXPECT_EQ(finding.severity, base::Severity::error);
  // The message key is the code with a fixed prefix, so a new refusal code needs a matching key.
  EXPECT_EQ(finding.message_key, "authoring." + std::string(code));
  EXPECT_EQ(finding.component_version, "orvel-construction-kernel-v1");
  // The subject is empty when the refusal is about the point being placed, and is the number of a
  // lock when an existing lock is at fault.
  EXPECT_EQ(finding.subject, subject);
}

// Keeps the order of the findings. An empty result means the code was not reported, while a list
// holding one empty string means it was reported once without a subject; the tests rely on that
// difference.
std::vector<std::string> subjects_of(const base::Diagnostics& findings, std::string_view code) {
  std::vector<std::string> subjects;
  for (const base::Diagnostic& finding : findings) {
    if (finding.code.text() == code) subjects.push_back(finding.subject);
  }
  return subjects;
}

// ---------------------------------------------------------------------------
// Creating the live stone

TEST(LiveStone, NewTierStartsWhereItFirstTouchesAndJumpsBetweenMeetDepths) {
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  EXPECT_EQ(mast.fold, 8u);
  EXPECT_EQ(mast.gear, 96u);
  EXPECT_EQ(mast.indexes, (std::vector<std::uint32_t>{96}));
  EXPECT_EQ(mast.representation, domain::IndexRepresentation::orbit);
  EXPECT_TRUE(mast.locks.empty());

  // The ladder uses the same eight azimuths as a fold of 8 starting at index 96, which is why its
  // rungs can be compared with the mast's jumps.
  const std::vector<double> ladder = depth_ladder(live.solid(), degrees(45));
  // With fewer than three rungs there would be no rung between the ends, and the walk in both
  // directions would prove little.
  ASSERT_GE(ladder.size(), 3u);
  EXPECT_NEAR(mast.depth, ladder.front(), 1e-12);
  EXPECT_EQ(live.touch_depth(mast), mast.depth);
  // The mast starts on the outermost rung, so there is no meet depth further out to jump to.
  EXPECT_FALSE(live.jump(mast, true));

  // Inward rung by rung to the last meet above the centre, and back out.
  Mast moving = mast;
  for (std::size_t rung = 1; rung < ladder.size(); ++rung) {
    const std::optional<double> inward = live.jump(moving, false);
    ASSERT_TRUE(inward) << rung;
    EXPECT_NEAR(*inward, ladder[rung], 1e-12) << rung;
    // The jump only reports a depth and starts from the one in the mast it is given, so the mast
    // must be moved before the next step.
    moving.depth = *inward;
  }
  EXPECT_FALSE(live.jump(moving, false));
  // The condition compares before it decrements, so the unsigned counter runs from size − 2 down
  // to 0 without wrapping. With three rungs the body sees 1 and then 0, the rungs outward of the
  // last one.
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
  // The girdle forces a right angle and the table and culet force 0 with a single facet, whatever
  // angle is asked for. On crown and pavilion the angle is kept, but the fold must divide the
  // gear: 96 / 16 is whole, 96 / 7 is not, and 0 is no fold, so the last two fall back to 1.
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
  // A design without a gear count still needs a usable mast, which then takes a gear of 96 and
  // starts at that index.
  no_gear.gear.count = 0;
  const Mast on_no_gear = live_of(no_gear).new_mast(FacetSide::crown, 0.6, 8);
  EXPECT_EQ(on_no_gear.gear, 96u);
  EXPECT_EQ(on_no_gear.indexes, (std::vector<std::uint32_t>{96}));
}

TEST(LiveStone, CreateRefusesAnUnknownTierAndAStoneThatDoesNotClose) {
  const domain::Design design = fixture_stone();
  const base::TierId unknown = tier_id_for("unknown");
  // An unknown tier is named by its id, since there is no tier to take a name from. The refusals
  // for an open stone further down use the tier's key, or nothing when the tier is new.
  const base::Expected<LiveStone> missing = LiveStone::create(design, unknown);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().front().code, "tier_not_found");
  EXPECT_EQ(missing.error().front().subject, unknown.to_string());
  EXPECT_EQ(missing.error().front().message_key, "authoring.tier_not_found");

  // Crown facets alone bound the stone from above only, so no solid exists on which a new tier
  // could be placed.
  const domain::Design open = design_of("open", {orbit_tier("crown", FacetSide::crown, degrees(40), 1.0, 96, 8)});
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
  const LiveStone live = live_of(design, tier_id_for("crown"));

  std::vector<std::string> stone_tiers;
  for (const domain::Tier& tier : live.stone().tiers) stone_tiers.push_back(tier.stable_key);
  // The break tier goes along with the crown because its construction names crown facets, which do
  // not exist while the crown is set aside. The table comes later in the design but names no crown
  // facet, so it stays.
  EXPECT_EQ(stone_tiers, (std::vector<std::string>{"pavilion", "girdle", "table"}));
  ASSERT_EQ(live.stone().cutting_sequence.entries.size(), 3u);
  // The set-aside tiers must leave the cutting sequence as well, or it would refer to tiers that
  // the stone no longer has.
  for (const domain::CuttingSequenceEntry& entry : live.stone().cutting_sequence.entries) {
    EXPECT_NE(entry.tier_id, tier_id_for("crown"));
    EXPECT_NE(entry.tier_id, tier_id_for("break"));
  }
  // The whole design is kept beside the reduced stone, because what a changed tier cuts away is
  // judged against the tiers that showed before.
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
  // Passing the edited tier lets the mast be written back onto it, and an untouched mast must give
  // an equal tier, so opening a tier and closing it again changes nothing. New masts are converted
  // with a null pointer instead.
  EXPECT_EQ(authoring::tier_for(mast, &*live.edited()), *live.edited());

  // Put back as it was, with its follower re-solved, nothing is cut away;
  // a preview that has lost the follower reports it cut away.
  const authoring::LiveAssessment kept = live.assess(design, solid_of(design), tier_id_for("crown"));
  EXPECT_TRUE(kept.cuts);
  EXPECT_TRUE(kept.away.empty());
  EXPECT_TRUE(kept.meets_lost.empty());
  EXPECT_TRUE(kept.findings.empty());

  // The stone holds neither the crown nor its follower, so adding back the crown alone leaves the
  // break facets missing from the preview.
  const domain::Design without_follower = with_tier(live.stone(), *live.edited());
  const authoring::LiveAssessment lost =
      live.assess(without_follower, solid_of(without_follower), tier_id_for("crown"));
  ASSERT_EQ(lost.away.size(), 1u);
  EXPECT_EQ(lost.away.front().tier, tier_id_for("break"));
  EXPECT_EQ(lost.away.front().facets, 8u);
  EXPECT_EQ(lost.away_tiers, (std::vector<base::TierId>{tier_id_for("break")}));
  EXPECT_EQ(subjects_of(lost.findings, "live_facet_cuts_away_tier"), (std::vector<std::string>{"break"}));
}

TEST(LiveStone, ReplacedTierRemembersItsMeetsAndReportsThoseItLoses) {
  const domain::Design design = fixture_stone();
  const LiveStone live = live_of(design, tier_id_for("break"));
  // Each of the eight break facets rests on one meet of two crown mains and
  // the girdle.
  ASSERT_EQ(live.edited_meets().size(), 8u);
  const domain::Tier& cut_break = *live.edited();
  const Mast mast = live.edit_mast();
  // The eight facets are made from one construction point, so the mast gets one lock. It counts as
  // set by hand, since the design states it.
  ASSERT_EQ(mast.locks.size(), 1u);
  EXPECT_EQ(mast.locks.front(), (authoring::MastLock{break_meet(), LockState::hand}));

  EXPECT_TRUE(live.meets_lost(cut_break).empty());
  domain::Tier deeper = cut_break;
  // Takes the depth from about 0.959 to about 0.909. The facets then pass 0.05 inward of the meets
  // they rested on.
  deeper.generator.offset -= 0.05;
  const std::vector<authoring::LostMeet> lost = live.meets_lost(deeper);
  ASSERT_EQ(lost.size(), 1u);  // eight symmetric copies of one meet
  EXPECT_EQ(lost.front().count, 8u);
  ASSERT_TRUE(lost.front().meet);
  const domain::MeetPoint named = break_meet();
  // Compared as sets, because the same meet may list its three facets in another order.
  EXPECT_EQ(std::set<domain::FacetReference>(lost.front().meet->facets.begin(), lost.front().meet->facets.end()),
            std::set<domain::FacetReference>(named.facets.begin(), named.facets.end()));

  // The free function works from the design without a prepared live stone and must agree with the
  // member exactly.
  const base::Expected<std::vector<authoring::LostMeet>> free = authoring::meets_lost(design, deeper);
  ASSERT_TRUE(free);
  EXPECT_EQ(*free, lost);
  domain::Tier stranger = deeper;
  // The same plane under an id that the design lacks is refused, as there is no former tier whose
  // meets could be lost.
  stranger.id = tier_id_for("stranger");
  const base::Expected<std::vector<authoring::LostMeet>> refused = authoring::meets_lost(design, stranger);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().front().code, "tier_not_found");

  const domain::Design moved = with_tier(live.stone(), deeper);
  const authoring::LiveAssessment assessed = live.assess(moved, solid_of(moved), tier_id_for("break"));
  EXPECT_EQ(assessed.meets_lost, lost);
  // One finding covers the eight lost copies, and it carries no subject.
  EXPECT_EQ(subjects_of(assessed.findings, "live_facet_meets_lost"), (std::vector<std::string>{""}));
}

TEST(LiveStone, EditMastLocksOnlyAConstructionThatFollowsItsPoints) {
  const domain::Design design = fixture_stone();
  const domain::Tier& cut_break = test_support::tier_by_key(design, "break");
  // Makes variants of the break tier by changing the kind of construction and whether it is held.
  // The two-point kinds need a second point, which is added as a fixed position.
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
  domain::Tier uneven =
      listed_tier("uneven", FacetSide::crown, degrees(60), 0.98, domain::nearest_notches(96, 96, 5, false));
  // A fold of 5 does not divide 96: the steps would be 19.2 notches, so the facets sit on the
  // nearest whole ones. The stated fold lets the edit mast recognise such a list instead of taking
  // it for an irregular one.
  uneven.radial_fold = 5;
  const domain::Tier irregular = listed_tier("irregular", FacetSide::crown, degrees(60), 0.98, {3, 10, 50});

  struct Case {
    const char* name;
    domain::Tier tier;
    std::size_t locks;
    authoring::TwoPointSolve solve;
    std::uint32_t nearest_fold;
  };
  // A held construction gives no locks, since its points no longer steer the tier. The choice of
  // what two points solve is still read from the kind, held or not: a given angle leaves the index
  // to solve, and a given index leaves the angle.
  const Case cases[] = {
      {"one point, followed", cut_break, 1, authoring::TwoPointSolve::angle, 0},
      {"one point, held", constructed(domain::ConstructionKind::angle_index_point, true), 0,
       authoring::TwoPointSolve::angle, 0},
      {"two points solving the index, followed", constructed(domain::ConstructionKind::angle_two_points, false), 2,
       authoring::TwoPointSolve::index, 0},
      {"two points solving the index, held", constructed(domain::ConstructionKind::angle_two_points, true), 0,
       authoring::TwoPointSolve::index, 0},
      {"two points solving the angle, held", constructed(domain::ConstructionKind::index_two_points, true), 0,
       authoring::TwoPointSolve::angle, 0},
      {"the nearest notches of a fold", uneven, 0, authoring::TwoPointSolve::angle, 5},
      {"irregular indexes", irregular, 0, authoring::TwoPointSolve::angle, 0},
  };
  for (const Case& c : cases) {
    // The variants of break replace the tier in place, while the uneven and irregular tiers are
    // new to the design and are appended before being opened.
    const LiveStone live = live_of(placed_in(design, c.tier), c.tier.id);
    const Mast mast = live.edit_mast();
    EXPECT_EQ(mast.locks.size(), c.locks) << c.name;
    for (const authoring::MastLock& lock : mast.locks) EXPECT_EQ(lock.state, LockState::hand) << c.name;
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
  // The corners of the cube lie at offset × √3, which gives 1.732 and 3.464 for the first two. For
  // 0.5 the corner is at only 0.866, so the floor of 1 applies and tolerances scaled by this value
  // do not shrink on a small stone.
  for (const Case c : {Case{1.0, std::sqrt(3.0)}, Case{2.0, 2 * std::sqrt(3.0)}, Case{0.5, 1.0}}) {
    EXPECT_NEAR(live_of(cube_design(c.offset)).scale(), c.scale, 1e-12) << c.offset;
  }
}

// ---------------------------------------------------------------------------
// Locks

TEST(LiveStone, LockRefusalsNameWhatIsWrong) {
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  // Picks a corner close to azimuth 0, where the base facet of the mast at index 96 faces.
  const std::uint64_t a = meet_where(live, [](const geometry::Vec3& p) {
    return p.z > 0.2 && radius_of(p) > 0.3 && std::abs(azimuth_of(p)) < degrees(20);
  });
  const geometry::Vec3 pa = live.vertices()[a].position;
  // An eighth of a turn is one step of the mast's fold, so this corner has the same depth as a on
  // another facet of the mast. Locking both would add no information.
  const std::uint64_t eighth_turn = meet_at(live, turned(pa, kPi / 4));
  // A meet off the base facet at another height: no copy of a.
  const std::uint64_t elsewhere = meet_where(live, [&](const geometry::Vec3& p) {
    return std::abs(azimuth_of(p) - kPi / 2) < degrees(30) && std::abs(p.z - pa.z) > 0.01 && p.z > 0.2;
  });

  // The last argument allows a meet at any depth; with false only meets at the mast's present
  // depth are taken.
  const base::Expected<authoring::LockPlacement> first = live.place_meet(mast, a, true);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->mast.locks, (std::vector<authoring::MastLock>{{*live.anchor(a), LockState::hand}}));
  EXPECT_FALSE(first->replaced);

  // Locking the very same point and locking a symmetric copy of it are told apart: only the second
  // names the lock that is copied, here the first and only one.
  expect_refusal(live.place_meet(first->mast, a, true), "live_facet_point_already_locked");
  expect_refusal(live.place_meet(first->mast, eighth_turn, true), "live_facet_point_copy_of_lock", "1");

  // Where two locks solve the index both must lie on the base facet.
  Mast solving_index = first->mast;
  solving_index.two_point_solve = authoring::TwoPointSolve::index;
  expect_refusal(live.place_meet(solving_index, elsewhere, true), "live_facet_point_off_base_facet");
  // The same point is accepted when the two locks solve the angle, so the refusal above comes from
  // solving the index and not from the point itself.
  EXPECT_TRUE(live.place_meet(first->mast, elsewhere, true));
  Mast off_first = authoring::moved(mast);
  // Here the earlier lock is the one off the base facet, so the refusal names lock 1 although the
  // new point would have been acceptable.
  off_first.locks = {{*live.anchor(elsewhere), LockState::hand}};
  off_first.two_point_solve = authoring::TwoPointSolve::index;
  expect_refusal(live.place_meet(off_first, a, true), "live_facet_lock_off_base_facet", "1");

  Mast three = mast;
  // Three hand locks are the limit, which fits the three unknowns of a plane: angle, index and
  // depth. The limit is checked alike for meets, typed points and points on an edge.
  for (const double x : {0.1, 0.2, 0.3}) three.locks.push_back({domain::FixedPoint{x, 0.0, 0.4}, LockState::hand});
  expect_refusal(live.place_meet(three, a, true), "live_facet_too_many_locks");
  expect_refusal(live.place_point(three, domain::FixedPoint{0.4, 0.0, 0.4}), "live_facet_too_many_locks");
  expect_refusal(live.place_edge(three, a, eighth_turn, 0.5), "live_facet_too_many_locks");
  three.locks.push_back({domain::FixedPoint{0.5, 0.0, 0.4}, LockState::landing});
  // Leaves two hand locks beside the landing lock, three entries in all. One more point is still
  // taken, because the limit counts hand locks and not the length of the list.
  three.locks.erase(three.locks.begin());  // a landing lock does not count
  EXPECT_TRUE(live.place_point(three, domain::FixedPoint{0.6, 0.0, 0.4}));

  // Only the meets at the facet's present depth, unless asked anywhere.
  const authoring::MeetDepths depths = live.meet_depths(mast);
  // The next check needs a meet at the mast's own depth; without this condition it could fail for
  // a reason that has nothing to do with locking.
  ASSERT_NEAR(depths.depth_of(a), mast.depth, kTolerance);
  EXPECT_TRUE(live.place_meet(mast, a, false));
  const std::uint64_t deeper = meet_where(live, [&](const geometry::Vec3& p) {
    // The margin of 1e-3 is far above the tolerance, so the meet found is clearly deeper and not
    // one of equal depth with rounding. The predicate sees only a position, hence the search back
    // to its index.
    return p.z > 0.2 && depths.depth_of(meet_at(live, p)) < mast.depth - 1e-3;
  });
  expect_refusal(live.place_meet(mast, deeper, false), "live_facet_meet_not_on_facet");
  EXPECT_TRUE(live.place_meet(mast, deeper, true));
  Mast resting = mast;
  resting.depth = depths.depth_of(deeper);
  EXPECT_TRUE(live.place_meet(resting, deeper, false));
  // An index one past the last vertex is refused like a meet off the facet, even when any depth is
  // allowed.
  expect_refusal(live.place_meet(mast, live.vertices().size(), true), "live_facet_meet_not_on_facet");

  // Edge points.
  for (const double ratio : {-0.1, 1.1, std::nan("")}) {
    const base::Expected<domain::ConstructionPoint> point = live.between(a, eighth_turn, ratio);
    ASSERT_FALSE(point) << ratio;
    EXPECT_EQ(point.error().front().code, "live_facet_invalid_edge_point");
  }
  // A meet paired with itself spans no edge, and an index past the end names no meet.
  EXPECT_FALSE(live.between(a, a, 0.5));
  EXPECT_FALSE(live.between(a, live.vertices().size(), 0.5));
  // Both ends of the range belong to it. The point stays a between point with its ratio and is not
  // turned into the meet it coincides with.
  for (const double ratio : {0.0, 1.0}) {
    const base::Expected<domain::ConstructionPoint> point = live.between(a, eighth_turn, ratio);
    ASSERT_TRUE(point) << ratio;
    EXPECT_EQ(*point, (domain::ConstructionPoint{domain::BetweenPoint{*live.vertices()[a].defining,
                                                                       *live.vertices()[eighth_turn].defining, ratio}}));
  }
  const base::Expected<authoring::LockPlacement> on_edge = live.place_edge(mast, a, eighth_turn, 0.25);
  ASSERT_TRUE(on_edge);
  EXPECT_TRUE(std::holds_alternative<domain::BetweenPoint>(on_edge->mast.locks.back().point));

  // A point whose facet would pass through the centre.
  const std::uint64_t low = meet_where(live, [](const geometry::Vec3& p) { return p.z < -0.5; });
  const std::uint64_t culet = meet_where(live, [](const geometry::Vec3& p) { return radius_of(p) < 1e-9; });
  // A ratio of 0 puts the point on the first meet, the culet at about −1.346 on the axis. A 45°
  // crown facet through it would have the depth cos 45° × −1.346, about −0.95, which is behind the
  // centre.
  expect_refusal(live.place_edge(mast, culet, low, 0.0), "live_facet_point_wrong_side");

  // A typed point that does not evaluate is locked without the checks.
  const domain::ConstructionPoint nowhere = domain::MeetPoint{{domain::FacetReference{tier_id_for("none"), 1, 96},
                                                               domain::FacetReference{tier_id_for("none"), 2, 96},
                                                               domain::FacetReference{tier_id_for("none"), 3, 96}}};
  // The mast used here solves the index, so it would normally demand a point on the base facet.
  // The point names a tier that does not exist and has no position to test, and it still becomes
  // the second lock.
  const base::Expected<authoring::LockPlacement> typed = live.place_point(solving_index, nowhere);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->mast.locks.size(), 2u);
}

TEST(LiveStone, LandingRestsOnTheFirstNamedMeetAndLockingItKeepsIt) {
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  const authoring::Landing landed = live.land(mast);
  EXPECT_FALSE(landed.on_blank);
  ASSERT_EQ(landed.mast.locks.size(), 1u);
  EXPECT_EQ(landed.mast.locks.front().state, LockState::landing);
  const std::vector<authoring::MeetTarget> targets = live.meet_depths(mast).targets(mast.depth);
  ASSERT_FALSE(targets.empty());
  // Several meets can share the touch depth; the landing takes the first of the targets, so their
  // order decides which point is locked.
  EXPECT_EQ(landed.mast.locks.front().point, domain::ConstructionPoint{*live.vertices()[targets.front().meet].defining});
  // A landing lock already yields a construction, so a tier placed without any locking by hand
  // still follows the meet it rests on.
  EXPECT_EQ(authoring::construction_for(landed.mast)->kind, domain::ConstructionKind::angle_index_point);

  // Locking the landing meet keeps it as a hand lock; locking another point
  // replaces it.
  const base::Expected<authoring::LockPlacement> same = live.place_meet(landed.mast, targets.front().meet, false);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->mast.locks, (std::vector<authoring::MastLock>{{landed.mast.locks.front().point, LockState::hand}}));
  EXPECT_FALSE(same->replaced);

  const domain::ConstructionPoint typed = domain::FixedPoint{0.2, 0.1, 0.5};
  const base::Expected<authoring::LockPlacement> other = live.place_point(landed.mast, typed);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->mast.locks, (std::vector<authoring::MastLock>{{typed, LockState::hand}}));
  // The point that gave way is handed back, so the caller can tell that the landing lock was
  // dropped and which point it held. Locking the landing meet itself reports no replacement.
  EXPECT_EQ(other->replaced, landed.mast.locks.front().point);

  // A mast with hand locks does not land.
  const authoring::Landing held = live.land(other->mast);
  // The points chosen by hand already decide where the facet lies, so landing must return the mast
  // unchanged and not add a lock of its own.
  EXPECT_EQ(held.mast, other->mast);
  EXPECT_FALSE(held.on_blank);
}

TEST(LiveStone, CornersOfTheBlankAreLockedByPosition) {
  const LiveStone live = live_of(fixture_stone(domain::TierKind::preform));
  const std::uint64_t corner = meet_where(live, [](const geometry::Vec3& p) { return p.z > 0.55 - 1e-9; });
  // This corner does have defining facets, as the search skips those without. It is still treated
  // as belonging to the blank, because one of its facets is the preform table.
  ASSERT_TRUE(live.on_blank(corner));
  const geometry::Vec3& p = live.vertices()[corner].position;
  // The anchor is the position and not the facets, so the lock does not refer to a preform tier.
  EXPECT_EQ(live.anchor(corner), (domain::ConstructionPoint{domain::FixedPoint{p.x, p.y, p.z}}));
  // The upper girdle corners lie at about 0.466 and 0.530, below the table at 0.55. They touch
  // only cut tiers and are therefore anchored by their facets.
  const std::uint64_t girdle_top = meet_where(live, [](const geometry::Vec3& q) { return q.z > 0.3 && q.z < 0.54; });
  EXPECT_FALSE(live.on_blank(girdle_top));
  EXPECT_EQ(live.anchor(girdle_top), domain::ConstructionPoint{*live.vertices()[girdle_top].defining});
  // An index past the end is answered with false and with no anchor, and does not read beyond the
  // list.
  EXPECT_FALSE(live.on_blank(live.vertices().size()));
  EXPECT_FALSE(live.anchor(live.vertices().size()));

  // A table facet resting on the blank's top reaches only its corners.
  const Mast table = live.new_mast(FacetSide::table, 0.0, 1);
  const authoring::Landing landed = live.land(table);
  EXPECT_TRUE(landed.on_blank);
  // Being on the blank is reported through the flag, so an empty lock list can be told from a
  // landing that was never tried.
  EXPECT_TRUE(landed.mast.locks.empty());

  // An edge between two corners of the blank is locked where it lies.
  const std::uint64_t next = meet_where(live, [&](const geometry::Vec3& q) {
    return q.z > 0.55 - 1e-9 && apart(q, p) > 1e-3;
  });
  const Mast crown = live.new_mast(FacetSide::crown, degrees(45), 8);
  const base::Expected<authoring::LockPlacement> edge = live.place_edge(crown, corner, next, 0.5);
  ASSERT_TRUE(edge);
  const geometry::Vec3& q = live.vertices()[next].position;
  // The position is interpolated from the first corner towards the second, p + (q − p) × ratio, so
  // the order of the two corners matters for ratios other than one half.
  EXPECT_EQ(edge->mast.locks.back().point,
            (domain::ConstructionPoint{domain::FixedPoint{p.x + (q.x - p.x) * 0.5, p.y + (q.y - p.y) * 0.5,
                                                          p.z + (q.z - p.z) * 0.5}}));
}

// ---------------------------------------------------------------------------
// Picking

TEST(LiveStone, PickCandidatesOfferOneMeetPerClassWithItsCopies) {
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  const authoring::PickCandidates picked = live.pick_candidates(mast, {0, 0, 1});
  ASSERT_FALSE(picked.candidates.empty());
  // The pavilion's meets lie below the girdle: never offered to a crown facet.
  EXPECT_GT(picked.unoffered, 0u);

  const double d = 10 * kTolerance * live.scale();
  // The rank by which candidates must be sorted: 0 cuts the stone without losing a tier, 1 cuts
  // nothing, 2 cuts a tier away. Choices without harm come first and destructive ones last.
  const auto group = [](const PickCandidate& c) { return !c.outcome.cuts ? 1 : (c.outcome.away.empty() ? 0 : 2); };
  // Collects candidates and their copies together, so a meet offered twice, or offered both on its
  // own and as a copy, makes an insertion fail.
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < picked.candidates.size(); ++i) {
    const PickCandidate& candidate = picked.candidates[i];
    EXPECT_GE(candidate.position.z, -d);
    EXPECT_EQ(candidate.position, live.vertices()[candidate.meet].position);
    EXPECT_EQ(candidate.outcome.facets, 8u);
    if (i > 0) {
      EXPECT_LE(group(picked.candidates[i - 1]), group(candidate));
    }
    // Its copies are the other seven turns of it by an eighth.
    EXPECT_EQ(candidate.copies.size(), radius_of(candidate.position) > 1e-6 ? 7u : 0u) << candidate.meet;
    for (const std::uint64_t copy : candidate.copies) {
      const geometry::Vec3& q = live.vertices()[copy].position;
      bool a_turn = false;
      for (int k = 1; k < 8; ++k) a_turn = a_turn || apart(turned(candidate.position, k * kPi / 4), q) <= 1e-7;
      EXPECT_TRUE(a_turn) << candidate.meet << " " << copy;
    }
    EXPECT_TRUE(seen.insert(candidate.meet).second);
    for (const std::uint64_t copy : candidate.copies) EXPECT_TRUE(seen.insert(copy).second) << copy;
  }

  // A ray straight down onto an offered meet picks it; one that misses the
  // stone picks nothing.
  const std::size_t top = static_cast<std::size_t>(
      std::max_element(picked.candidates.begin(), picked.candidates.end(),
                       [](const PickCandidate& a, const PickCandidate& b) { return a.position.z < b.position.z; }) -
      picked.candidates.begin());
  const geometry::Vec3 above = picked.candidates[top].position;
  EXPECT_EQ(live.pick_ray(picked, {above.x, above.y, above.z + 5}, {0, 0, -1}), top);
  // The ray starts above and beside the stone and goes further up, so it cannot reach a candidate.
  EXPECT_FALSE(live.pick_ray(picked, {10, 10, 10}, {0, 0, 1}));
  EXPECT_FALSE(live.pick_ray(authoring::PickCandidates{}, {above.x, above.y, above.z + 5}, {0, 0, -1}));

  // Seen from above, the culet is behind the stone; the top is not.
  const std::uint64_t culet = meet_where(live, [](const geometry::Vec3& p) { return radius_of(p) < 1e-9 && p.z < 0; });
  // The direction points from the stone towards the viewer: (0, 0, 1) is a view from above.
  // Picking rays run the opposite way, from the viewer to the stone.
  EXPECT_TRUE(live.behind(culet, {0, 0, 1}));
  EXPECT_FALSE(live.behind(culet, {0, 0, -1}));
}

TEST(LiveStone, PickCandidatesLeaveOutTheClassesAlreadyLocked) {
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  const authoring::PickCandidates before = live.pick_candidates(mast, {0, 0, 1});
  const PickCandidate& chosen = before.candidates.front();
  const base::Expected<authoring::LockPlacement> locked = live.place_meet(mast, chosen.meet, true);
  ASSERT_TRUE(locked);
  const authoring::PickCandidates after = live.pick_candidates(locked->mast, {0, 0, 1});
  for (const PickCandidate& candidate : after.candidates) {
    EXPECT_NE(candidate.meet, chosen.meet);
    // Copies must go too: locking one of them would be refused as a copy of the lock just placed.
    for (const std::uint64_t copy : chosen.copies) EXPECT_NE(candidate.meet, copy);
  }
  // Locking removes exactly one class from the total. Candidates may move between offered and
  // unoffered because the locked mast behaves differently, so only the sum can be compared.
  EXPECT_EQ(after.unoffered + after.candidates.size(), before.unoffered + before.candidates.size() - 1);
}

// ---------------------------------------------------------------------------
// Solving the mast and what cutting it does

TEST(LiveStone, FoldSolvesTheMastThroughItsLocks) {
  const LiveStone live = live_of(fixture_stone());
  const Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
  // Without locks there is nothing to solve, and the mast comes back unchanged instead of being
  // refused.
  EXPECT_EQ(live.fold(mast), mast);

  // One lock sets the depth alone.
  const std::uint64_t a = meet_where(live, [](const geometry::Vec3& p) { return p.z > 0.2 && radius_of(p) > 0.3; });
  const base::Expected<authoring::LockPlacement> one = live.place_meet(mast, a, true);
  ASSERT_TRUE(one);
  const base::Expected<Mast> folded = live.fold(one->mast);
  ASSERT_TRUE(folded);
  Mast expected = one->mast;
  // Only the depth is copied from the result, so comparing whole masts proves that angle, indexes,
  // locks and the rest were left alone.
  expected.depth = folded->depth;
  EXPECT_EQ(*folded, expected);
  EXPECT_NEAR(folded->depth, live.meet_depths(mast).depth_of(a), 1e-12);

  // Three points on the plane of index 5 turn a listed pattern whole,
  // wrapping past the gear to 1.
  Mast listed = mast;
  listed.representation = domain::IndexRepresentation::listed;
  // The first index is the base of the pattern. The solved plane faces index 5, two notches on
  // from 3, so the whole list moves by 2: 27 becomes 29, 51 becomes 53, and 95 becomes 97, which
  // wraps to 1.
  listed.indexes = {3, 27, 51, 95};
  listed.fold = 1;
  listed.angle = degrees(40);
  const double azimuth = 5 * 2 * kPi / 96;
  // The unit normal of the plane, with two directions lying in it: one level, one climbing towards
  // the axis. Any depth × n + s × along + t × up is a point of the plane, so the expected solution
  // is known beforehand.
  const geometry::Vec3 n{std::sin(listed.angle) * std::cos(azimuth), std::sin(listed.angle) * std::sin(azimuth),
                         std::cos(listed.angle)};
  const geometry::Vec3 along{-std::sin(azimuth), std::cos(azimuth), 0.0};
  const geometry::Vec3 up{-std::cos(listed.angle) * std::cos(azimuth), -std::cos(listed.angle) * std::sin(azimuth),
                          std::sin(listed.angle)};
  const double depth = 0.9;
  for (const auto& [s, t] : {std::pair{0.0, 0.0}, std::pair{0.1, 0.0}, std::pair{0.0, 0.1}}) {
    const domain::FixedPoint point{depth * n.x + s * along.x + t * up.x, depth * n.y + s * along.y + t * up.y,
                                   depth * n.z + s * along.z + t * up.z};
    const base::Expected<authoring::LockPlacement> placed = live.place_point(listed, point);
    ASSERT_TRUE(placed);
    // The placed mast replaces the old one, so the locks add up to three. The three offsets are
    // not on one line, which a unique plane requires.
    listed = placed->mast;
  }
  const base::Expected<Mast> turned_whole = live.fold(listed);
  ASSERT_TRUE(turned_whole);
  EXPECT_EQ(turned_whole->indexes, (std::vector<std::uint32_t>{5, 29, 53, 1}));
  EXPECT_NEAR(turned_whole->angle, degrees(40), 1e-12);
  EXPECT_NEAR(turned_whole->depth, depth, 1e-12);
  // The plane faces a whole notch, so no turn between notches remains.
  EXPECT_NEAR(turned_whole->turn, 0.0, 1e-12);

  // Three points on one line do not solve: the outcome is none.
  Mast collinear = mast;
  // The locks are pushed straight into the mast, without the checks made when placing them, so
  // that folding itself has to meet the unsolvable case.
  for (const double x : {0.1, 0.2, 0.3}) collinear.locks.push_back({domain::FixedPoint{x, 0.0, 0.5}, LockState::hand});
  EXPECT_FALSE(live.fold(collinear));
  EXPECT_FALSE(live.outcome(collinear));
}

TEST(LiveStone, FoldTurnsTheIndexesToTheSolvedNotch) {
  const LiveStone live = live_of(fixture_stone());
  // Three points on the plane of a facet at 40° on index 5, depth 0.9.
  const double angle = degrees(40);
  const double azimuth = 5 * 2 * kPi / 96;
  const geometry::Vec3 n{std::sin(angle) * std::cos(azimuth), std::sin(angle) * std::sin(azimuth), std::cos(angle)};
  const geometry::Vec3 along{-std::sin(azimuth), std::cos(azimuth), 0.0};
  const geometry::Vec3 up{-std::cos(angle) * std::cos(azimuth), -std::cos(angle) * std::sin(azimuth), std::sin(angle)};
  std::vector<authoring::MastLock> locks;
  // The same three locks serve all the cases. They fix angle 40°, index 5 and depth 0.9, while the
  // mast starts at 45°, so the angle has to be solved as well.
  for (const auto& [s, t] : {std::pair{0.0, 0.0}, std::pair{0.1, 0.0}, std::pair{0.0, 0.1}}) {
    locks.push_back({domain::FixedPoint{0.9 * n.x + s * along.x + t * up.x, 0.9 * n.y + s * along.y + t * up.y,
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
  // Indexes run from 1 to the gear, so 97 becomes 1 and the gear itself stands for the start. With
  // a gear of 0 there are no notches to turn to: the indexes stay, while angle and depth are still
  // solved.
  const Case cases[] = {
      {"a listed pattern turns whole", 96, {3, 27, 51, 75}, 0, {5, 29, 53, 77}},
      {"past the gear to 1, never 0", 96, {3, 27, 51, 95}, 0, {5, 29, 53, 1}},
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
    // A nearest fold of 0 marks a plain list, whose fold is then 1; otherwise the two must agree,
    // as they do on an edit mast.
    mast.fold = c.nearest_fold == 0 ? 1 : c.nearest_fold;
    mast.nearest_fold = c.nearest_fold;
    mast.locks = locks;
    const base::Expected<Mast> folded = live.fold(mast);
    ASSERT_TRUE(folded) << c.name;
    EXPECT_EQ(folded->indexes, c.expected) << c.name;
    EXPECT_NEAR(folded->angle, angle, 1e-12) << c.name;
    EXPECT_NEAR(folded->depth, 0.9, 1e-12) << c.name;
  }
}

TEST(LiveStone, AssessAtTheTouchDepthCutsNothingAndDeeperCutsTiersAway) {
  const LiveStone live = live_of(fixture_stone());
  const base::TierId placed = authoring::mast_tier_id;

  Mast touching = live.new_mast(FacetSide::crown, degrees(10), 8);
  // A null tier means there is no earlier tier to write onto. The resulting tier carries the fixed
  // id of the mast, by which the assessment finds it in the preview.
  const domain::Design at_touch = with_tier(live.stone(), authoring::tier_for(touching, nullptr));
  const authoring::LiveAssessment nothing = live.assess(at_touch, solid_of(at_touch), placed);
  EXPECT_FALSE(nothing.cuts);
  EXPECT_TRUE(nothing.away.empty());
  EXPECT_TRUE(nothing.meets_lost.empty());  // a new tier never loses meets
  // The eight facets are listed although none of them removes material; touching is not cutting.
  EXPECT_EQ(nothing.facet_ids.size(), 8u);
  EXPECT_EQ(nothing.depth, touching.depth);
  EXPECT_FALSE(nothing.touched.empty());
  // The touch depth is the outermost rung, so only an inward step is on offer.
  EXPECT_FALSE(nothing.next_up);
  EXPECT_TRUE(nothing.next_down);
  EXPECT_EQ(subjects_of(nothing.findings, "live_facet_cuts_nothing"), (std::vector<std::string>{""}));
  EXPECT_EQ(nothing.findings.size(), 1u);
  EXPECT_EQ(nothing.findings.front().severity, base::Severity::warning);
  const std::optional<authoring::CutOutcome> no_cut = live.outcome(touching);
  ASSERT_TRUE(no_cut);
  EXPECT_FALSE(no_cut->cuts);

  // Below the table every crown facet, break and the table itself go; the
  // girdle and the pavilion stay.
  Mast deep = touching;
  // At 10° and depth 0.5 the facets peak at about 0.508 on the axis, under the table at 0.55, and
  // stand about 0.33 high at the girdle, under the lowest crown corners at about 0.466. The girdle
  // reaches down to about −0.445 and keeps a band.
  deep.depth = 0.5;
  const domain::Design cut_deep = with_tier(live.stone(), authoring::tier_for(deep, nullptr));
  const authoring::LiveAssessment away = live.assess(cut_deep, solid_of(cut_deep), placed);
  EXPECT_TRUE(away.cuts);
  const std::vector<base::TierId> gone{tier_id_for("crown"), tier_id_for("table"), tier_id_for("break")};
  EXPECT_EQ(away.away_tiers, gone);
  EXPECT_EQ(away.away.front().facets, 8u);
  // Here the findings come sorted by the name of the tier, while the list of ids follows the order
  // of the design, so the two sequences differ for the same three tiers.
  EXPECT_EQ(subjects_of(away.findings, "live_facet_cuts_away_tier"),
            (std::vector<std::string>{"break", "crown", "table"}));
  EXPECT_TRUE(subjects_of(away.findings, "live_facet_cuts_nothing").empty());
  // The new facets now run down into the girdle, meeting no pavilion facet.
  EXPECT_EQ(away.knife_edges, 0u);

  // The outcome is worked out from the mast alone, without a preview design or solid, and must
  // name the same tiers as the full assessment.
  const std::optional<authoring::CutOutcome> cut = live.outcome(deep);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->cuts);
  EXPECT_EQ(cut->facets, 8u);
  std::vector<base::TierId> cut_tiers;
  for (const authoring::CutOutcome::Away& tier : cut->away) cut_tiers.push_back(tier.tier);
  EXPECT_EQ(cut_tiers, gone);

  // A tier not in the previewed design has nothing to assess.
  EXPECT_EQ(live.assess(cut_deep, solid_of(cut_deep), tier_id_for("unknown")), authoring::LiveAssessment{});
}

TEST(LiveStone, AssessWarnsOfAFacetBetweenNotches) {
  const LiveStone live = live_of(fixture_stone());
  // One notch of the 96 gear is 3.75°. The turn is stored as an angle but judged in notches.
  const double notch = 2 * kPi / 96;
  struct Case {
    double notches;
    bool warned;
  };
  // The warning starts at 0.005 of a notch, with that value included, and in both directions:
  // 0.0049 passes silently, 0.005 and −0.005 do not.
  for (const Case c : {Case{0.004, false}, Case{0.0049, false}, Case{0.005, true}, Case{-0.005, true},
                       Case{0.0051, true}}) {
    Mast mast = live.new_mast(FacetSide::crown, degrees(45), 8);
    mast.turn = c.notches * notch;
    // Moved slightly inward, so that the facets do cut and the preview differs from the bare
    // stone.
    mast.depth -= 0.01;
    const domain::Design preview = with_tier(live.stone(), authoring::tier_for(mast, nullptr));
    const authoring::LiveAssessment assessed = live.assess(preview, solid_of(preview), authoring::mast_tier_id);
    EXPECT_NEAR(assessed.turn_notches, c.notches, 1e-12);
    EXPECT_EQ(subjects_of(assessed.findings, "live_facet_between_notches").size(), c.warned ? 1u : 0u) << c.notches;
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
  // Each side keeps a band 2 wide and gap high. A gap of 1e-7 leaves 2e-7, under the limit of
  // 3e-6, so the four sides count as gone; 1e-3 leaves 2e-3 and they stay. At a gap of 2 the plane
  // coincides with the table and removes nothing.
  const Case cases[] = {
      {"sides of area 2e-7 are slivers", domain::TierKind::meet, 1e-7, false, {{girdle, 4}, {table, 1}}},
      {"sides of area 2e-3 are kept", domain::TierKind::meet, 1e-3, false, {{table, 1}}},
      {"half way down", domain::TierKind::meet, 1.0, false, {{table, 1}}},
      {"at the table nothing goes", domain::TierKind::meet, 2.0, false, {}},
      {"a preform table is left out", domain::TierKind::preform, 1e-3, false, {}},
      {"unless preform tiers are asked for", domain::TierKind::preform, 1e-3, true, {{table, 1}}},
  };
  for (const Case& c : cases) {
    const LiveStone live = live_of(cube_design(1.0, c.table_kind));
    // One facet with a straight-up normal is enough here. Its depth is −1 + gap, so the plane may
    // lie below the centre, which the depths of a mast in these tests do not.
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
  // At 85°, moved in by 0.1, the facet plane crosses the girdle facet at index 96 at a height of
  // about −0.68, below that facet's lower edge at −0.445, so it runs into the pavilion. At 45° the
  // crossing is at about 0.33 and a band of girdle remains.
  const Case cases[] = {
      {domain::TierKind::meet, 85.0, true},
      {domain::TierKind::preform, 85.0, false},  // no cut girdle to lose
      {domain::TierKind::meet, 45.0, false},     // stays above the girdle
  };
  for (const Case& c : cases) {
    domain::Design design = fixture_stone();
    // Only the kind is changed, after the fixture was solved, so the shape of the stone is the
    // same in the three cases and the differing result comes from the kind alone.
    test_support::tier_by_key(design, "girdle").kind = c.girdle_kind;
    const LiveStone live = live_of(design);
    EXPECT_EQ(live.girdle_on_stone(), c.girdle_kind != domain::TierKind::preform);
    Mast mast = live.new_mast(FacetSide::crown, degrees(c.angle), 8);
    mast.depth -= 0.1;
    const domain::Design preview = with_tier(live.stone(), authoring::tier_for(mast, nullptr));
    const authoring::LiveAssessment assessed = live.assess(preview, solid_of(preview), authoring::mast_tier_id);
    ASSERT_TRUE(assessed.cuts) << c.angle;
    EXPECT_EQ(assessed.knife_edges > 0, c.knife_edges) << c.angle << " " << static_cast<int>(c.girdle_kind);
    // Eight facets alike: the points come in eights.
    EXPECT_EQ(assessed.knife_edges % 8, 0u);
  }
}

TEST(LiveStone, OutcomeNeverListsAPreformTierButAssessDoes) {
  const LiveStone live = live_of(fixture_stone(domain::TierKind::preform));
  Mast deep = live.new_mast(FacetSide::crown, degrees(10), 8);
  deep.depth = 0.5;
  // The outcome serves for comparing choices and leaves out the loss of the blank's own faces,
  // while the assessment of a preview below still lists them.
  const std::optional<authoring::CutOutcome> cut = live.outcome(deep);
  ASSERT_TRUE(cut);
  for (const authoring::CutOutcome::Away& tier : cut->away) EXPECT_NE(tier.tier, tier_id_for("table"));
  const domain::Design preview = with_tier(live.stone(), authoring::tier_for(deep, nullptr));
  const authoring::LiveAssessment assessed = live.assess(preview, solid_of(preview), authoring::mast_tier_id);
  EXPECT_NE(std::find(assessed.away_tiers.begin(), assessed.away_tiers.end(), tier_id_for("table")),
            assessed.away_tiers.end());
}

// ---------------------------------------------------------------------------
// Readout

TEST(Readout, ShowsWhereAConstructedTierIsReadAndWhoFollows) {
  const domain::Design design = fixture_stone();
  const authoring::TierReadout cut_break = authoring::readout(design, tier_id_for("break"));
  EXPECT_EQ(cut_break.kind, domain::ConstructionKind::angle_index_point);
  ASSERT_TRUE(cut_break.solves);
  // With angle and index both given, the point decides only the depth, so neither of the two is
  // marked as solved.
  EXPECT_FALSE(cut_break.solves->angle_solved);
  EXPECT_FALSE(cut_break.solves->index_solved);
  ASSERT_EQ(cut_break.points.size(), 1u);
  EXPECT_EQ(cut_break.points.front().point, domain::ConstructionPoint{break_meet()});
  ASSERT_TRUE(cut_break.points.front().position);
  EXPECT_EQ(cut_break.points.front().index, 6u);  // read on the copy at 22.5°
  // The distance is measured from the point to the facet it is read on; close to zero means that
  // the solved tier still passes through its point.
  EXPECT_LT(cut_break.points.front().distance, 1e-12);
  EXPECT_TRUE(cut_break.followers.empty());
  EXPECT_TRUE(cut_break.diagnostics.empty());

  const authoring::TierReadout crown = authoring::readout(design, tier_id_for("crown"));
  EXPECT_FALSE(crown.kind);
  EXPECT_FALSE(crown.solves);
  EXPECT_TRUE(crown.points.empty());
  EXPECT_FALSE(crown.from_file);
  // A tier follows another when its construction names facets of it. The link is read from the
  // follower, so the crown itself holds no record of the break tier.
  EXPECT_EQ(crown.followers, (std::vector<base::TierId>{tier_id_for("break")}));

  domain::Design imported = design;
  // An instruction kept from the source is what marks the tier as coming from a file.
  test_support::tier_by_key(imported, "crown").original_instruction = "Cut to meet";
  EXPECT_TRUE(authoring::readout(imported, tier_id_for("crown")).from_file);

  // A point that no longer evaluates is kept with its failure.
  domain::Design broken = design;
  // The changed design is not solved again, so the readout itself has to cope with a point whose
  // facets belong to no tier.
  test_support::tier_by_key(broken, "break").generator.construction->points.front() =
      domain::MeetPoint{{domain::FacetReference{tier_id_for("none"), 1, 96},
                         domain::FacetReference{tier_id_for("none"), 2, 96},
                         domain::FacetReference{tier_id_for("none"), 3, 96}}};
  const authoring::TierReadout unread = authoring::readout(broken, tier_id_for("break"));
  ASSERT_EQ(unread.points.size(), 1u);
  EXPECT_FALSE(unread.points.front().position);
  // Notches start at 1, so index 0 marks a point that was not read on any facet.
  EXPECT_EQ(unread.points.front().index, 0u);
  EXPECT_FALSE(unread.diagnostics.empty());

  // An unknown tier gives an empty readout and no diagnostic, so callers cannot tell it from the
  // result alone that the id was wrong.
  EXPECT_EQ(authoring::readout(design, tier_id_for("unknown")), authoring::TierReadout{});
}

}  // namespace
