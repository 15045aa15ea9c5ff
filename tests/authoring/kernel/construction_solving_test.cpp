// Tests of solving a tier's plane from its construction points.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "authoring/kernel/kernel.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "authoring/kernel/kernel_fixture.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring {
namespace {

using authoring::FacetPlanes;
using authoring::Solution;
using authoring::Tolerances;
using authoring::fixture::Corner;
using domain::Construction;
using domain::ConstructionKind;
using domain::ConstructionPoint;
using domain::FacetSide;
using geometry::Vec3;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using test_support::tier_by_key;
using test_support::tier_id_for;
using fixture::codes;
using fixture::kNotch;
using fixture::solved_stone;

using std::numbers::pi;

// Branch 0 stores no choice, so the solver picks one itself and reports which in Solution::branch.
// Among these tests a nonzero branch is passed just by the one that compares the two solutions of
// angle_two_points; the other kinds are built with the default.
Construction construction(ConstructionKind kind, std::vector<ConstructionPoint> points,
                          std::int8_t branch = 0) {
  return Construction{kind, false, std::move(points), branch};
}

domain::FixedPoint fixed(const Vec3& p) { return {p.x, p.y, p.z}; }

// A point of the plane at (side, angle, azimuth, depth): s across the facet,
// u down its slope.
Vec3 on_plane(FacetSide side, double angle, double azimuth, double depth, double s, double u) {
  // Both in-plane directions are perpendicular to the unit normal n, so dot(n, result) equals
  // depth whatever s and u are. The tests rely on this: points built here must solve back to the
  // same depth and angle, and s and u merely choose where on the plane they lie.
  const Vec3 n = geometry::facet_normal(side, angle, azimuth);
  const Vec3 across{-std::sin(azimuth), std::cos(azimuth), 0.0};
  const Vec3 slope = authoring::cross(n, across);
  return authoring::fixture::plus(authoring::fixture::plus(authoring::fixture::times(n, depth),
                                                           authoring::fixture::times(across, s)),
                                  authoring::fixture::times(slope, u));
}

// Returns the value of the first parameter with that name. The fallback text matches no expected
// value, so a missing parameter fails a string comparison. Where a test passes the result to
// std::stod, the same text throws std::invalid_argument and the test fails there.
std::string parameter(const base::Diagnostic& d, const std::string& name) {
  for (const auto& p : d.parameters) {
    if (p.name == name) return p.value;
  }
  return "<none>";
}

// ---------------------------------------------------------------------------
// Round trip: a construction of any kind through points of a tier's own
// facets re-solves to the tier as it is.

class RoundTrip : public ::testing::Test {
 protected:
  // The order matters: the planes are built from the design and the corners from the planes.
  // GoogleTest makes a new fixture object for each test, so one test cannot leave a changed stone
  // to the next.
  void SetUp() override {
    design = solved_stone();
    planes = FacetPlanes(design);
    corners = authoring::fixture::stone_corners(planes);
  }

  domain::MeetPoint meet_at(const Corner& corner, const domain::Tier& tier) const {
    return authoring::fixture::naming_meet(planes, corner, tier.id);
  }

  // Solves the tier again from c and compares depth, angle and azimuth with the values the tier
  // already has. The ASSERT macros return from this helper and not from the calling test, so after
  // a failure the caller goes on with its next construction, and the trace tells which tier and
  // kind failed.
  void expect_round_trip(const domain::Tier& tier, const Construction& c, const char* what) {
    SCOPED_TRACE(tier.stable_key + " " + what);
    const base::Expected<Solution> s = authoring::solve(planes, tier, c, Tolerances{});
    ASSERT_TRUE(s.has_value()) << (s ? "" : s.error().front().code.string());
    // The tolerance grows with the size of the stone. planes.scale() is the largest absolute
    // offset, or 1 when there is none, so it cannot shrink to zero for a design without offsets.
    const double tolerance = 1e-12 * planes.scale();
    EXPECT_NEAR(s->depth, tier.generator.offset, tolerance);
    EXPECT_NEAR(s->angle, tier.generator.mast_angle_radians, tolerance);
    // The difference is wrapped before it is compared, because an azimuth just below 2π and one at
    // 0 describe the same direction. A plain subtraction would report an error of almost 2π for
    // them.
    EXPECT_NEAR(authoring::wrap_angle(s->azimuth - authoring::first_facet_azimuth(tier)), 0.0,
                tolerance);
    // The comparison is exact on purpose. An azimuth that comes out close to a notch is put on
    // that notch, so rounding in the solve must not leave a tiny fraction behind for a tier that
    // stands on whole notches.
    EXPECT_EQ(s->fraction, 0.0);
    ASSERT_EQ(s->residuals.size(), c.points.size());
    for (const double r : s->residuals) EXPECT_LE(r, tolerance);
    ASSERT_EQ(s->points.size(), c.points.size());
    ASSERT_EQ(s->indexes.size(), c.points.size());
    // Points inside a facet are inside the stone the other tiers form; no
    // other finding is expected of points taken from the stone itself.
    for (const auto& w : s->warnings) EXPECT_EQ(w.code, "point_not_on_surface");
  }

  domain::Design design;
  FacetPlanes planes;
  std::vector<Corner> corners;
};

// For every tier this picks corners of the tier's first facet, builds constructions of all four
// kinds from them and expects the unchanged tier back. Meet, between and fixed points are mixed
// within one construction, so the solver has to treat them alike once they are evaluated.
TEST_F(RoundTrip, EveryKindThroughMeetBetweenAndFixedPointsResolvesEachTier) {
  int tiers_checked = 0;
  for (const domain::Tier& tier : design.tiers) {
    // The number of entries serves as the mark for "not found". The loop ends as soon as first
    // differs from it, which leaves the tier's earliest entry, and the assertion below catches a
    // tier that has no planes at all.
    std::size_t first = planes.entries().size();
    for (std::size_t e = 0; e < planes.entries().size() && first == planes.entries().size(); ++e) {
      if (planes.entries()[e].tier == tier.id) first = e;
    }
    ASSERT_LT(first, planes.entries().size());
    std::vector<Corner> on_first;
    std::vector<Corner> on_other;
    for (const Corner& corner : corners) {
      const bool own =
          std::find(corner.entries.begin(), corner.entries.end(), first) != corner.entries.end();
      // A corner that touches both the first facet and another copy is counted as the first
      // facet's own. What remains for on_other are corners touching another copy but not the first
      // facet, so a solve through one must really work from that other copy.
      bool other = false;
      for (const std::size_t e : corner.entries)
        other = other || (e != first && planes.entries()[e].tier == tier.id);
      if (own) on_first.push_back(corner);
      else if (other)
        on_other.push_back(corner);
    }
    // The triple t0, t1, t2 starts at indexes 0, 1 and 2, so fewer than three corners would make
    // the accesses below run past the end of the vector.
    ASSERT_GE(on_first.size(), 3u) << tier.stable_key;

    const double r_azimuth = authoring::first_facet_azimuth(tier);
    const double sigma = tier.side == FacetSide::pavilion ? -1.0 : 1.0;
    // Pairs and a triple of the first facet's corners spread as widely as
    // the kind needs.
    std::size_t a0 = 0, a1 = 1, b0 = 0, b1 = 1, t0 = 0, t1 = 1, t2 = 2;
    // Starting below zero lets the first pair or triple win even when its measure is 0. The
    // indexes then come from a combination that was actually examined, and later ones replace them
    // only when strictly larger.
    double best_profile = -1, best_spread = -1, best_area = -1;
    for (std::size_t i = 0; i < on_first.size(); ++i) {
      for (std::size_t j = 0; j < on_first.size(); ++j) {
        if (i == j) continue;
        const Vec3 d = authoring::subtract(on_first[i].position, on_first[j].position);
        // index_two_points keeps the azimuth and solves the angle, so what counts is how far apart
        // two points are in the vertical plane through that azimuth. With azimuth 0, two corners
        // differing by (0, 0.4, 0) are 0.4 apart and still have profile 0: they say nothing about
        // the angle.
        const double profile =
            std::hypot(std::cos(r_azimuth) * d.x + std::sin(r_azimuth) * d.y, sigma * d.z);
        if (profile > best_profile) best_profile = profile, a0 = i, a1 = j;
        // angle_two_points turns the plane about the vertical axis, so it needs points that are
        // apart horizontally. Two points straight above each other have spread 0 and give no
        // direction to solve the azimuth from.
        const double spread = std::hypot(d.x, d.y);
        if (spread > best_spread) best_spread = spread, b0 = i, b1 = j;
        for (std::size_t k = 0; k < on_first.size(); ++k) {
          if (k == i || k == j) continue;
          // The length of the cross product is twice the area of the triangle. The factor does not
          // change which triple is largest, and three corners in one line score 0, a case
          // three_points refuses as underdetermined.
          const double area = authoring::length(
              authoring::cross(d, authoring::subtract(on_first[k].position, on_first[j].position)));
          if (area > best_area) best_area = area, t0 = i, t1 = j, t2 = k;
        }
      }
    }
    const auto m = [&](const Corner& c) { return ConstructionPoint{meet_at(c, tier)}; };
    // The ratio runs from a at 0 to b at 1. Both ends lie on the first facet, so any point between
    // them lies on its plane too and must give the tier's own depth.
    const auto between = [&](const Corner& a, const Corner& b, double ratio) {
      return ConstructionPoint{domain::BetweenPoint{meet_at(a, tier), meet_at(b, tier), ratio}};
    };
    const auto f = [&](const Corner& c) { return ConstructionPoint{fixed(c.position)}; };

    // Depth alone: a meet on another copy, a point between two corners, a
    // fixed point.
    if (!on_other.empty()) {
      // A meet on another copy must give the same depth as one on the first facet, because
      // angle_index_point reads a point against the nearest copy. A tier with one facet has no
      // other copy and skips this case.
      expect_round_trip(tier,
                        construction(ConstructionKind::angle_index_point, {m(on_other.front())}),
                        "angle_index_point on another copy");
    }
    expect_round_trip(tier,
                      construction(ConstructionKind::angle_index_point,
                                   {between(on_first[a0], on_first[a1], 0.3)}),
                      "angle_index_point between");
    expect_round_trip(tier, construction(ConstructionKind::angle_index_point, {f(on_first[a1])}),
                      "angle_index_point fixed");
    // Angle and depth.
    expect_round_trip(tier,
                      construction(ConstructionKind::index_two_points,
                                   {m(on_first[a0]), between(on_first[a0], on_first[a1], 0.75)}),
                      "index_two_points");
    // Here the two points come in the opposite order and one of them is a fixed point. The
    // resulting plane must depend neither on the order nor on how a point is described.
    expect_round_trip(
        tier, construction(ConstructionKind::index_two_points, {f(on_first[a1]), m(on_first[a0])}),
        "index_two_points fixed first");
    // Azimuth and depth.
    expect_round_trip(
        tier, construction(ConstructionKind::angle_two_points, {m(on_first[b0]), f(on_first[b1])}),
        "angle_two_points");
    // Everything.
    expect_round_trip(
        tier,
        construction(ConstructionKind::three_points,
                     {m(on_first[t0]), between(on_first[t1], on_first[t2], 0.5), f(on_first[t2])}),
        "three_points");
    ++tiers_checked;
  }
  // Guards against a loop that passes because it had nothing to check: the expectations above
  // would hold trivially for a design without tiers.
  EXPECT_EQ(tiers_checked, 5);
}

// Index 48 on a gear of 96 is half a turn, hence azimuth π. The point is built at depth 1 on that
// copy, and solving must measure it against that copy and report its index. Against the first
// facet the same point would give a different depth.
TEST_F(RoundTrip, PointOnAFarCopyGivesTheDepthAndNamesThatCopysIndex) {
  const domain::Tier& crown = tier_by_key(design, "crown");
  // On the crown facet at index 48, opposite the first facet.
  const Vec3 p =
      on_plane(FacetSide::crown, crown.generator.mast_angle_radians, pi, 1.0, 0.05, 0.02);
  const auto s = authoring::solve(
      planes, crown, construction(ConstructionKind::angle_index_point, {fixed(p)}), Tolerances{});
  ASSERT_TRUE(s.has_value());
  EXPECT_NEAR(s->depth, 1.0, 1e-15);
  EXPECT_EQ(s->indexes, std::vector<std::uint32_t>{48});
  // angle_index_point takes both the angle and the azimuth from the tier, and the flags say so.
  // Code that writes a solution back can use them to tell solved values from values merely carried
  // over.
  EXPECT_FALSE(s->angle_solved);
  EXPECT_FALSE(s->azimuth_solved);
}

// ---------------------------------------------------------------------------
// Evaluating points

TEST(EvaluatePoint, FixedMeetAndBetweenPoints) {
  const domain::Design design = solved_stone();
  const FacetPlanes planes(design);
  const domain::MeetPoint corner = authoring::fixture::upper_girdle_meet();
  const base::Expected<Vec3> meet = authoring::evaluate_point(design, corner);
  ASSERT_TRUE(meet.has_value());
  // A meet point is the common point of three planes, so its dot product with each normal must
  // equal that plane's offset. This checks the result against the definition, without needing to
  // know the coordinates.
  for (const auto& reference : corner.facets) {
    const auto plane = planes.find(reference);
    ASSERT_TRUE(plane.has_value());
    EXPECT_NEAR(authoring::dot(plane->normal, *meet), plane->offset, 1e-15);
  }
  // Girdle top corner at azimuth 11.25°, on the girdle edge at radius 1/cos.
  EXPECT_NEAR(std::atan2(meet->y, meet->x), degrees(11.25), 1e-15);

  const domain::MeetPoint other = authoring::fixture::meet("crown", 12, "girdle", 12, "girdle", 6);
  const auto to = authoring::evaluate_point(design, other);
  ASSERT_TRUE(to.has_value());
  // Ratios 0 and 1 must return the ends bit for bit. An interpolation written as a + t · (b − a)
  // need not give exactly b at t = 1 in floating point, so a change to the formula can break these
  // two lines while looking harmless.
  EXPECT_EQ(*authoring::evaluate_point(design, domain::BetweenPoint{corner, other, 0.0}), *meet);
  EXPECT_EQ(*authoring::evaluate_point(design, domain::BetweenPoint{corner, other, 1.0}), *to);

  const auto f = authoring::evaluate(planes, domain::FixedPoint{1, 2, 3}, Tolerances{}, "t", 0);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->position, (Vec3{1, 2, 3}));
  // A fixed point involves no solving, so its condition is exactly 1, the best possible value. A
  // meet comes from three planes and is above 1, and a between point takes the worse of its two
  // ends, as checked below.
  EXPECT_EQ(f->condition, 1.0);

  const auto m = authoring::evaluate(planes, corner, Tolerances{}, "t", 0);
  const auto b =
      authoring::evaluate(planes, domain::BetweenPoint{corner, other, 0.5}, Tolerances{}, "t", 0);
  ASSERT_TRUE(m && b);
  EXPECT_GT(m->condition, 1.0);
  EXPECT_EQ(
      b->condition,
      std::max(m->condition, authoring::evaluate(planes, other, Tolerances{}, "t", 0)->condition));
}

// The crown has no facet at index 6, so the reference cannot be resolved. There is no tier when a
// point is evaluated alone, which is why the subject is empty, while the point parameter still
// says "0".
TEST(EvaluatePoint, FailuresNameThePointAndAnEmptySubjectWhenEvaluatedAlone) {
  const domain::Design design = solved_stone();
  const auto unresolved = authoring::evaluate_point(
      design, authoring::fixture::meet("crown", 6, "girdle", 96, "girdle", 6));
  ASSERT_FALSE(unresolved.has_value());
  ASSERT_EQ(unresolved.error().size(), 1u);
  const base::Diagnostic& d = unresolved.error().front();
  EXPECT_EQ(d.code, "construction_reference_unresolved");
  EXPECT_EQ(d.severity, base::Severity::error);
  EXPECT_EQ(d.message_key, "authoring.construction_reference_unresolved");
  EXPECT_EQ(d.component_version, "orvel-construction-kernel-v1");
  EXPECT_EQ(d.subject, "");
  EXPECT_EQ(parameter(d, "point"), "0");
  // An unresolved reference is reported before any determinant: these
  // three girdle facets would also be coplanar.
  const auto coplanar_and_unresolved = authoring::evaluate_point(
      design, authoring::fixture::meet("girdle", 96, "girdle", 6, "crown", 6));
  ASSERT_FALSE(coplanar_and_unresolved.has_value());
  EXPECT_EQ(coplanar_and_unresolved.error().front().code, "construction_reference_unresolved");
}

// ---------------------------------------------------------------------------
// Refusals: one case per code

struct Refusal {
  const char* code;
  domain::Tier tier;
  Construction construction;
  const char* point;  // the "point" parameter, or null when there is none
};

// Every tier here has the key "probe" and is absent from the planes, since solving does not need
// the tier to be part of the stone. Each construction must be refused with one error that carries
// the expected code, with that key as its subject.
TEST(Solve, RefusalsCarryTheirCodeTheTiersKeyAndThePoint) {
  const domain::Design design = solved_stone();
  const FacetPlanes planes(design);
  const domain::Tier crown = orbit_tier("probe", FacetSide::crown, degrees(40.0), 1.0, 96, 8);
  // The mirrored orbit from index 3 has copies at index 3 and index 93, that is at +11.25° and
  // −11.25°. Two points at those azimuths with equal radius and height become the same point once
  // carried onto the first facet, so one point is left to solve two unknowns from.
  const domain::Tier mirrored =
      orbit_tier("probe", FacetSide::crown, degrees(40.0), 1.0, 3, 8, true);
  // A flat tier's plane is level, so it cannot pass through points at heights 0.5 and 0.6. No
  // choice of azimuth helps, and the case is reported as inconsistent rather than underdetermined.
  const domain::Tier table = listed_tier("probe", FacetSide::table, 0.0, 0.5, {96});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using K = ConstructionKind;
  // Gives a point at radius 0.9 and the chosen azimuth and height. The pair made with it differs
  // in azimuth alone, so the symmetric case cannot be caused by anything else.
  const auto at = [](double azimuth, double z) {
    return domain::FixedPoint{0.9 * std::cos(azimuth), 0.9 * std::sin(azimuth), z};
  };

  // Some cases worked out: points (1.2, 0, 0.6) and (0.7, 0, 0.1) need tan(angle) = −1, which no
  // crown has. A rise of 1.0 over a run of 0.1 exceeds the 0.1 · tan 40° ≈ 0.084 that a 40° plane
  // allows. The point (0.1, 0, −0.5) gives depth 0.1 · sin 40° − 0.5 · cos 40° ≈ −0.32, which
  // would put the origin outside. The three girdle facets are all vertical, so they share no
  // single point.
  const std::vector<Refusal> refusals{
      {"construction_point_count", crown,
       construction(K::angle_index_point,
                    {domain::FixedPoint{1, 0, 0.5}, domain::FixedPoint{0, 1, 0.5}}),
       nullptr},
      {"non_finite_construction_value", crown,
       construction(K::three_points,
                    {domain::FixedPoint{1, 0, 0.5}, domain::FixedPoint{nan, 1, 0.5},
                     domain::FixedPoint{0, 0, 1}}),
       "1"},
      {"non_finite_construction_value", crown,
       construction(K::angle_index_point,
                    {domain::BetweenPoint{authoring::fixture::upper_girdle_meet(),
                                          authoring::fixture::upper_girdle_meet(), nan}}),
       "0"},
      {"construction_reference_unresolved", crown,
       construction(K::index_two_points,
                    {domain::FixedPoint{1, 0, 0.5},
                     authoring::fixture::meet("crown", 6, "girdle", 96, "girdle", 6)}),
       "1"},
      {"meet_ill_conditioned", crown,
       construction(K::angle_index_point,
                    {authoring::fixture::meet("girdle", 96, "girdle", 6, "girdle", 12)}),
       "0"},
      {"construction_points_symmetric", mirrored,
       construction(K::index_two_points, {at(degrees(11.25), 0.4), at(degrees(-11.25), 0.4)}),
       nullptr},
      {"construction_underdetermined", crown,
       construction(K::three_points, {domain::FixedPoint{1, 0, 0.5}, domain::FixedPoint{2, 0, 0.5},
                                      domain::FixedPoint{3, 0, 0.5}}),
       nullptr},
      {"construction_underdetermined", crown,
       construction(K::angle_two_points,
                    {domain::FixedPoint{1, 0, 0.5}, domain::FixedPoint{1, 0, 0.5}}),
       nullptr},
      {"construction_underdetermined", crown,
       construction(K::index_two_points,
                    {domain::FixedPoint{0.9, 0.1, 0.3}, domain::FixedPoint{0.9, 0.1, 0.3}}),
       nullptr},
      {"construction_inconsistent", table,
       construction(K::angle_two_points,
                    {domain::FixedPoint{0.2, 0, 0.5}, domain::FixedPoint{0, 0.2, 0.6}}),
       nullptr},
      // Higher and farther out on a crown: no crown angle passes through.
      {"construction_inconsistent", crown,
       construction(K::index_two_points,
                    {domain::FixedPoint{1.2, 0, 0.6}, domain::FixedPoint{0.7, 0, 0.1}}),
       nullptr},
      // Too steep a rise over too short a run for the tier's angle.
      {"construction_inconsistent", crown,
       construction(K::angle_two_points,
                    {domain::FixedPoint{0.8, 0.05, 0.2}, domain::FixedPoint{0.8, -0.05, 1.2}}),
       nullptr},
      {"construction_inconsistent", crown,
       construction(K::angle_two_points,
                    {domain::FixedPoint{0.8, 0, 0.2}, domain::FixedPoint{0.8, 0, 0.3}}),
       nullptr},
      {"plane_side_mismatch", crown,
       construction(K::three_points, {domain::FixedPoint{0, 0, -1}, domain::FixedPoint{1, 0, -1},
                                      domain::FixedPoint{0, 1, -1}}),
       nullptr},
      {"construction_vertical", crown,
       construction(K::three_points, {domain::FixedPoint{1, 0, 0}, domain::FixedPoint{1, 1, 0},
                                      domain::FixedPoint{1, 0, 1}}),
       nullptr},
      {"construction_flat", crown,
       construction(K::three_points, {domain::FixedPoint{0, 0, 1}, domain::FixedPoint{1, 0, 1},
                                      domain::FixedPoint{0, 1, 1}}),
       nullptr},
      {"plane_excludes_origin", crown,
       construction(K::angle_index_point, {domain::FixedPoint{0.1, 0, -0.5}}), nullptr},
  };

  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.code);
    const auto s = authoring::solve(planes, refusal.tier, refusal.construction, Tolerances{});
    ASSERT_FALSE(s.has_value());
    // Solving stops at the first reason for refusal. A construction that breaks several rules
    // still yields a single diagnostic, so the order of the checks decides which code is seen.
    ASSERT_EQ(s.error().size(), 1u);
    const base::Diagnostic& d = s.error().front();
    EXPECT_EQ(d.code, refusal.code);
    EXPECT_EQ(d.severity, base::Severity::error);
    EXPECT_EQ(d.message_key, std::string("authoring.") + refusal.code);
    EXPECT_EQ(d.subject, "probe");
    if (refusal.point != nullptr) {
      // An error about one point carries its position in the construction, counted from 0, and
      // nothing else. An error about the points taken together carries no parameters, because no
      // single point is to blame.
      ASSERT_EQ(d.parameters.size(), 1u);
      EXPECT_EQ(parameter(d, "point"), refusal.point);
    } else {
      EXPECT_TRUE(d.parameters.empty());
    }
  }
}

TEST(Solve, FlatTierThroughPointsAtOneHeightKeepsItsAzimuth) {
  const FacetPlanes planes(solved_stone());
  domain::Tier table = listed_tier("probe", FacetSide::table, 0.0, 0.5, {96});
  const auto s = authoring::solve(
      planes, table,
      construction(ConstructionKind::angle_two_points,
                   {domain::FixedPoint{0.2, 0, 0.5}, domain::FixedPoint{0, 0.2, 0.5}}),
      Tolerances{});
  ASSERT_TRUE(s.has_value());
  // Turning a level plane about the vertical axis does not change it, so the points cannot
  // determine an azimuth. The solver must keep the tier's value instead of returning a number made
  // of rounding noise.
  EXPECT_FALSE(s->azimuth_solved);
  EXPECT_EQ(s->azimuth, 0.0);
  EXPECT_EQ(s->depth, 0.5);

  // Three points at one height solve the angle to exactly 0 and leave the
  // tier's own azimuth: a flat tier is no error and carries no warning.
  const domain::Tier turned = listed_tier("probe", FacetSide::table, 0.0, 0.5, {24});
  const auto level = authoring::solve(
      planes, turned,
      construction(ConstructionKind::three_points,
                   {domain::FixedPoint{0.2, 0, 0.45}, domain::FixedPoint{0, 0.2, 0.45},
                    domain::FixedPoint{-0.1, -0.1, 0.45}}),
      Tolerances{});
  ASSERT_TRUE(level.has_value());
  EXPECT_TRUE(level->angle_solved);
  EXPECT_EQ(level->angle, 0.0);
  EXPECT_FALSE(level->azimuth_solved);
  EXPECT_EQ(level->azimuth, authoring::first_facet_azimuth(turned));
  EXPECT_NEAR(level->depth, 0.45, 1e-15);
  EXPECT_TRUE(level->warnings.empty());
}

// ---------------------------------------------------------------------------
// Warnings and notes

TEST(Solve, ConditionAboveTheLimitWarns) {
  const FacetPlanes planes(solved_stone());
  const domain::Tier crown = orbit_tier("probe", FacetSide::crown, degrees(40.0), 1.0, 96, 8);
  const double a = degrees(40.0);
  // Three points on the tier's own plane, the third 1e-5 off the line.
  const Vec3 p0 = on_plane(FacetSide::crown, a, 0.0, 1.0, 0.0, 0.0);
  const Vec3 p1 = on_plane(FacetSide::crown, a, 0.0, 1.0, 0.1, 0.0);
  const Vec3 p2 = on_plane(FacetSide::crown, a, 0.0, 1.0, 0.1, 1e-6);
  const auto s = authoring::solve(
      planes, crown,
      construction(ConstructionKind::three_points, {fixed(p0), fixed(p1), fixed(p2)}),
      Tolerances{});
  ASSERT_TRUE(s.has_value());
  EXPECT_GT(s->condition, 1e4);
  ASSERT_EQ(codes(s->warnings), std::vector<std::string>{"construction_ill_conditioned"});
  EXPECT_EQ(s->warnings[0].severity, base::Severity::warning);
  // The comparison is exact, so the parameter's text must hold enough digits to read back as the
  // same double. Formatting it with fewer digits would break this line and the similar ones in the
  // tests below.
  EXPECT_EQ(std::stod(parameter(s->warnings[0], "condition")), s->condition);
}

TEST(Solve, SolvedAngleOffItsSideWarns) {
  const FacetPlanes planes(solved_stone());
  struct Case {
    domain::Tier tier;
    double angle;
    const char* code;
  };
  const Case cases[] = {
      {listed_tier("probe", FacetSide::table, 0.0, 0.5, {96}), degrees(5.0), "flat_tier_tilted"},
      {listed_tier("probe", FacetSide::girdle, degrees(90.0), 1.0, {96}), degrees(80.0),
       "girdle_not_vertical"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The points keep the tier's own depth and differ from its plane by the angle alone. They form
    // a right angle with sides of 0.2, which keeps the solve well conditioned, so the one warning
    // expected is the one about the angle.
    const double depth = c.tier.generator.offset;
    const auto s = authoring::solve(
        planes, c.tier,
        construction(ConstructionKind::three_points,
                     {fixed(on_plane(c.tier.side, c.angle, 0.0, depth, 0.0, 0.0)),
                      fixed(on_plane(c.tier.side, c.angle, 0.0, depth, 0.2, 0.0)),
                      fixed(on_plane(c.tier.side, c.angle, 0.0, depth, 0.0, 0.2))}),
        Tolerances{});
    ASSERT_TRUE(s.has_value());
    EXPECT_NEAR(s->angle, c.angle, 1e-12);
    ASSERT_EQ(codes(s->warnings), std::vector<std::string>{c.code});
    EXPECT_EQ(std::stod(parameter(s->warnings[0], "angle")), s->angle);
  }
}

TEST(Solve, AzimuthNearANotchIsMovedOntoItAndOneFartherOffCarriesANote) {
  const FacetPlanes planes(solved_stone());
  const domain::Tier crown = orbit_tier("probe", FacetSide::crown, degrees(40.0), 1.0, 3, 8);
  const double a = degrees(40.0);
  // Builds the three points on a plane at exactly the given azimuth, with the angle and depth of
  // the tier. Whatever azimuth comes back therefore shows how the solver treats the distance to
  // the nearest notch.
  const auto solve_at = [&](double azimuth) {
    return authoring::solve(
        planes, crown,
        construction(ConstructionKind::three_points,
                     {fixed(on_plane(FacetSide::crown, a, azimuth, 1.0, 0.0, 0.0)),
                      fixed(on_plane(FacetSide::crown, a, azimuth, 1.0, 0.2, 0.0)),
                      fixed(on_plane(FacetSide::crown, a, azimuth, 1.0, 0.0, 0.2))}),
        Tolerances{});
  };
  // Half a millionth of a notch counts as rounding: the azimuth is moved onto notch 3 and no trace
  // is left. At 1e-5 of a notch, below, the azimuth is kept as solved and reported, so the limit
  // lies between these two values.
  const auto near = solve_at((3 + 5e-7) * kNotch);
  ASSERT_TRUE(near.has_value());
  EXPECT_TRUE(near->azimuth_solved);
  EXPECT_NEAR(near->azimuth, 3 * kNotch, 1e-15);
  EXPECT_EQ(near->fraction, 0.0);
  EXPECT_TRUE(near->warnings.empty());

  const auto off = solve_at((3 + 1e-5) * kNotch);
  ASSERT_TRUE(off.has_value());
  EXPECT_NEAR(off->azimuth, (3 + 1e-5) * kNotch, 1e-14);
  EXPECT_NEAR(off->fraction, 1e-5, 1e-9);
  ASSERT_EQ(codes(off->warnings), std::vector<std::string>{"fractional_machine_index"});
  // The entry sits in the list of warnings but has the severity of a note. Code that filters the
  // list has to look at the severity and not just at whether the list is empty.
  EXPECT_EQ(off->warnings[0].severity, base::Severity::note);
  EXPECT_EQ(parameter(off->warnings[0], "index"), "3");
  EXPECT_EQ(std::stod(parameter(off->warnings[0], "fraction")), off->fraction);

  // Just off the notch at azimuth 0, which is index 96.
  const auto zero = solve_at(-1e-5 * kNotch);
  ASSERT_TRUE(zero.has_value());
  ASSERT_EQ(codes(zero->warnings), std::vector<std::string>{"fractional_machine_index"});
  EXPECT_EQ(parameter(zero->warnings[0], "index"), "96");
}

TEST(Solve, ContactWarningsForPointsOffTheStone) {
  domain::Design design = solved_stone();
  // A flatter crown lifts the girdle's top corner above the table.
  tier_by_key(design, "crown").generator.mast_angle_radians = degrees(30.0);
  // The planes must be built after the crown's angle is changed, since they hold their own entries
  // and do not follow later edits to the design.
  const FacetPlanes planes(design);
  const domain::Tier& upper = tier_by_key(design, "upper-girdle");
  const auto s = authoring::solve(planes, upper, *upper.generator.construction, Tolerances{});
  ASSERT_TRUE(s.has_value());
  ASSERT_EQ(codes(s->warnings), std::vector<std::string>{"meet_not_on_stone"});
  EXPECT_EQ(parameter(s->warnings[0], "point"), "0");
  // The table's normal points straight up, so the distance outside it is simply the difference in
  // height, with the table at 0.55. The check that it is positive makes sure the changed crown
  // really produces the situation under test.
  const double above_table = s->points[0].z - 0.55;
  EXPECT_GT(above_table, 0.0);
  EXPECT_NEAR(std::stod(parameter(s->warnings[0], "distance")), above_table, 1e-15);

  // Half way between two opposite corners: under the table, inside the
  // stone, for a new tier that is not yet part of it.
  const domain::Design stone = solved_stone();
  const domain::Tier probe = listed_tier("probe", FacetSide::table, 0.0, 0.5, {96});
  const domain::MeetPoint near_corner = authoring::fixture::upper_girdle_meet();
  // This corner lies between the girdle facets at index 48 and 54, at 191.25°, exactly opposite
  // the one at 11.25°. The midpoint of the two falls on the axis, where the table is the nearest
  // plane, and its depth is 0.55 minus its height.
  const domain::MeetPoint far_corner =
      authoring::fixture::meet("crown", 48, "girdle", 48, "girdle", 54);
  const auto inside =
      authoring::solve(stone, probe,
                       construction(ConstructionKind::angle_index_point,
                                    {domain::BetweenPoint{near_corner, far_corner, 0.5}}),
                       Tolerances{});
  ASSERT_TRUE(inside.has_value());
  ASSERT_EQ(codes(inside->warnings), std::vector<std::string>{"point_not_on_surface"});
  EXPECT_EQ(parameter(inside->warnings[0], "point"), "0");
  EXPECT_NEAR(std::stod(parameter(inside->warnings[0], "depth")), 0.55 - inside->points[0].z,
              1e-15);

  // A meet inside the stone gets no warning; fixed points are never measured.
  const auto fixed_only = authoring::solve(
      stone, probe,
      construction(ConstructionKind::angle_index_point, {domain::FixedPoint{0, 0, 5}}),
      Tolerances{});
  // The point is 4.45 above the table and would draw a warning if it were a meet. A fixed point is
  // taken as given, so no distance to the stone is worked out for it.
  ASSERT_TRUE(fixed_only.has_value());
  EXPECT_TRUE(fixed_only->warnings.empty());
}

// A point between two corners of one edge lies on the stone's surface, up
// to rounding: neither off the stone nor inside it. Points part of the way
// along the edge and across a facet (two corners of one facet) alike.
TEST(Solve, PointsOnTheSurfaceGetNoContactWarning) {
  const domain::Design stone = solved_stone();
  const domain::Tier probe = listed_tier("probe", FacetSide::table, 0.0, 0.5, {96});
  // The crown main at 96 meets the girdle facet at 96 along an edge from its
  // corner with girdle 6 to its mirror image, its corner with girdle 90.
  const domain::MeetPoint one_end = authoring::fixture::upper_girdle_meet();
  const domain::MeetPoint other_end =
      authoring::fixture::meet("crown", 96, "girdle", 96, "girdle", 90);
  // Several fractions are used because each rounds differently. The computed point may land a hair
  // outside or inside the edge, and neither may turn into a warning.
  for (const double fraction : {0.5, 0.25, 0.9}) {
    const auto on_edge =
        authoring::solve(stone, probe,
                         construction(ConstructionKind::angle_index_point,
                                      {domain::BetweenPoint{one_end, other_end, fraction}}),
                         Tolerances{});
    ASSERT_TRUE(on_edge.has_value()) << fraction;
    // GoogleTest evaluates the streamed message only when the expectation fails. The list is not
    // empty then, so front() has an element to return.
    EXPECT_TRUE(on_edge->warnings.empty()) << fraction << " " << codes(on_edge->warnings).front();
  }
}

TEST(Solve, PointsWithNoOtherTierToMeasureAgainstGetNoContactWarning) {
  // A lone tier through points of its own facets: there is no stone of
  // other tiers, so the distance outside it is −∞ and means nothing.
  const domain::Tier lone = orbit_tier("lone", FacetSide::crown, degrees(40.0), 1.0, 96, 8);
  const domain::Design design = design_of("lone", {lone});
  // Planes of one crown tier with equal angle and offset all pass through the point on the axis at
  // height 1 / cos 40° ≈ 1.305. Both meets and the point between them are therefore that apex, and
  // the depth solved from it is valid.
  const domain::MeetPoint a = authoring::fixture::meet("lone", 96, "lone", 12, "lone", 24);
  const domain::MeetPoint b = authoring::fixture::meet("lone", 96, "lone", 12, "lone", 84);
  const auto s = authoring::solve(
      design, lone,
      construction(ConstructionKind::angle_index_point, {domain::BetweenPoint{a, b, 0.5}}),
      Tolerances{});
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(s->warnings.empty());
}

// ---------------------------------------------------------------------------
// The two branches of angle_two_points

TEST(Solve, AngleTwoPointsTakesTheStoredBranchOrTheNearerOne) {
  const FacetPlanes planes(solved_stone());
  const double a = degrees(40.0);
  const domain::Tier crown = orbit_tier("probe", FacetSide::crown, a, 1.0, 96, 8);
  const Vec3 p0 = on_plane(FacetSide::crown, a, 0.0, 1.0, 0.3, 0.1);
  const Vec3 p1 = on_plane(FacetSide::crown, a, 0.0, 1.0, -0.2, -0.3);
  const auto with_branch = [&](std::int8_t branch) {
    return authoring::solve(
        planes, crown,
        construction(ConstructionKind::angle_two_points, {fixed(p0), fixed(p1)}, branch),
        Tolerances{});
  };
  const auto nearer = with_branch(0);
  ASSERT_TRUE(nearer.has_value());
  EXPECT_NEAR(authoring::wrap_angle(nearer->azimuth), 0.0, 1e-12);
  // The solver was given 0 and reports the branch it took as −1 or +1. Storing that value makes a
  // later solve repeat the choice even when the tier has been turned meanwhile.
  ASSERT_NE(nearer->branch, 0);

  const auto other = with_branch(static_cast<std::int8_t>(-nearer->branch));
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->branch, -nearer->branch);
  EXPECT_GT(std::abs(authoring::wrap_angle(other->azimuth)), 0.1);
  // A tolerance of zero makes this an exact comparison. The angle is an input of this kind and
  // must be passed through untouched on either branch.
  EXPECT_NEAR(other->angle, a, 0.0);
  for (const double r : other->residuals) EXPECT_LT(r, 1e-12);

  // Stored branch −1 is λ − μ, +1 is λ + μ: together they are the two
  // solutions, whatever the tier's present azimuth.
  const auto minus = with_branch(-1);
  const auto plus = with_branch(1);
  ASSERT_TRUE(minus && plus);
  // λ is the horizontal direction from p1 to p0. A plane at the fixed angle contains both points
  // when its azimuth is λ − μ or λ + μ, so the two add up to 2λ. Here λ and μ are both about
  // 121.5°, which gives 0° and 243°, or −117° after wrapping.
  const double lambda = std::atan2(p0.y - p1.y, p0.x - p1.x);
  EXPECT_NEAR(authoring::wrap_angle(minus->azimuth + plus->azimuth - 2 * lambda), 0.0, 1e-12);
}

TEST(Solve, AngleTwoPointsLeavesTheNearerBranchWhenOnlyTheOtherFacesThePoint) {
  const FacetPlanes planes(solved_stone());
  // The angle has to be above 45° for this test. At azimuth 0 the first point would have depth
  // cos² 50° − sin² 50° = cos 100° ≈ −0.17, which excludes the origin. At 40° the same sum is
  // positive, and the nearer solution would be acceptable.
  const double a = degrees(50.0);
  // The tier points at azimuth 0; the points lie on its facet at azimuth π,
  // level with each other. The plane at azimuth 0 through them (as near to
  // the tier as can be) would have the first point on its inner side.
  const domain::Tier crown = orbit_tier("probe", FacetSide::crown, a, 1.0, 96, 8);
  const Vec3 p0 = on_plane(FacetSide::crown, a, pi, 1.0, 0.3, 0.0);
  const Vec3 p1 = on_plane(FacetSide::crown, a, pi, 1.0, -0.2, 0.0);
  const auto s = authoring::solve(
      planes, crown, construction(ConstructionKind::angle_two_points, {fixed(p0), fixed(p1)}),
      Tolerances{});
  ASSERT_TRUE(s.has_value());
  // The absolute value is needed because rounding can leave the wrapped azimuth at π or just above
  // −π, which are the same direction.
  EXPECT_NEAR(std::abs(authoring::wrap_angle(s->azimuth)), pi, 1e-12);
  EXPECT_NEAR(s->depth, 1.0, 1e-12);
}

// ---------------------------------------------------------------------------
// Splitting an azimuth and judging points on the stone

TEST(SplitAzimuth, NamesTheNearestNotch) {
  struct Case {
    double azimuth;
    std::uint32_t gear;
    authoring::AzimuthSplit split;
  };
  // Azimuth 0 is called notch 96 and not 0, matching the way facets are indexed. A gear of 0 and
  // an infinite azimuth have no notch, and both give index 0 with nothing left over, so index 0
  // tells a caller that there was no answer.
  const Case cases[] = {
      {0.0, 96, {96, 0.0, 0.0}},
      {pi, 96, {48, 0.0, 0.0}},
      {-pi, 96, {48, 0.0, 0.0}},
      {1.0, 0, {0, 0.0, 0.0}},
      {std::numeric_limits<double>::infinity(), 96, {0, 0.0, 0.0}},
      {24 * kNotch, 96, {24, 0.0, 0.0}},
      {-kNotch, 96, {95, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    const auto split = authoring::split_azimuth(c.azimuth, c.gear);
    EXPECT_EQ(split.index, c.split.index) << c.azimuth;
    EXPECT_NEAR(split.fraction, c.split.fraction, 1e-12) << c.azimuth;
    EXPECT_NEAR(split.remainder, c.split.remainder, 1e-12) << c.azimuth;
  }
  // Exactly half a notch past notch 48 rounds away from zero: notch 49,
  // fraction −0.5.
  const auto half = authoring::split_azimuth(pi, 97);
  EXPECT_EQ(half.index, 49u);
  EXPECT_EQ(half.fraction, -0.5);
  const auto off = authoring::split_azimuth((7 + 0.25) * kNotch, 96);
  EXPECT_EQ(off.index, 7u);
  EXPECT_NEAR(off.fraction, 0.25, 1e-12);
  // The remainder is the same distance as the fraction, in radians instead of notches: a quarter
  // of a notch here.
  EXPECT_NEAR(off.remainder, 0.25 * kNotch, 1e-15);
}

TEST(MeetsOnStone, JudgesMeetsAgainstTheOtherTiersLeavingSomeOut) {
  domain::Design design = solved_stone();
  tier_by_key(design, "crown").generator.mast_angle_radians = degrees(30.0);
  const FacetPlanes planes(design);
  const domain::Tier& upper = tier_by_key(design, "upper-girdle");
  const Construction& c = *upper.generator.construction;
  // With the flatter crown the corner lies above the table, so it is not on the stone. Leaving the
  // table out, as the next line does, removes the one plane that cuts it off, and the same meet is
  // then accepted.
  EXPECT_FALSE(authoring::meets_on_stone(planes, upper, c, Tolerances{}, {}));
  EXPECT_TRUE(authoring::meets_on_stone(planes, upper, c, Tolerances{}, {tier_id_for("table")}));
  // Fixed points only, or a point that does not evaluate: nothing to judge.
  EXPECT_TRUE(authoring::meets_on_stone(
      planes, upper,
      construction(ConstructionKind::angle_index_point, {domain::FixedPoint{0, 0, 9}}),
      Tolerances{}, {}));
  EXPECT_TRUE(authoring::meets_on_stone(
      planes, upper,
      construction(ConstructionKind::angle_index_point,
                   {authoring::fixture::meet("crown", 6, "girdle", 96, "girdle", 6)}),
      Tolerances{}, {}));
  // The construction is the same one as above; only the stone differs. With the original crown the
  // corner lies below the table, so nothing has to be left out.
  EXPECT_TRUE(authoring::meets_on_stone(FacetPlanes(solved_stone()), upper, c, Tolerances{}, {}));
}

}  // namespace
}  // namespace orvel::authoring
