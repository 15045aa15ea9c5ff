// Tests of the meets of a reconstructed stone.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "authoring/meets/meets.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring {
namespace {

using authoring::StoneMeet;
using domain::FacetSide;
using domain::SymmetryOp;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using test_support::tier_id_for;

using std::numbers::pi;

// The cube [−1, 1]³ as a design: four girdle facets, a table and a culet.
domain::Design cube_design() {
  return design_of("cube", {orbit_tier("girdle", FacetSide::girdle, pi / 2, 1.0, 96, 4),
                            listed_tier("table", FacetSide::table, 0.0, 1.0, {96}),
                            listed_tier("culet", FacetSide::culet, 0.0, 1.0, {96})});
}

geometry::Solid solid_of(const domain::Design& design) {
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (!rebuilt.reconstruction.solid) throw std::runtime_error("fixture does not close");
  return *rebuilt.reconstruction.solid;
}

StoneMeet meet_at(std::uint64_t place, geometry::Vec3 position, std::vector<base::TierId> tiers) {
  StoneMeet meet;
  meet.vertex = place;
  meet.position = position;
  meet.tiers = std::move(tiers);
  meet.symmetry_class = place;
  return meet;
}

std::vector<std::uint64_t> classes_of(const std::vector<StoneMeet>& meets) {
  std::vector<std::uint64_t> classes;
  for (const StoneMeet& meet : meets) classes.push_back(meet.symmetry_class);
  return classes;
}

std::vector<SymmetryOp> quarter_turns() {
  return {{0.0, false}, {pi / 2, false}, {pi, false}, {3 * pi / 2, false}};
}

TEST(StoneMeets, NamesEveryCornerOfTheCubeByItsThreeFacets) {
  const domain::Design design = cube_design();
  const geometry::Solid solid = solid_of(design);
  const std::vector<StoneMeet> meets = authoring::stone_meets(design, solid, {}, 0.0);

  ASSERT_EQ(meets.size(), 8u);
  const base::TierId girdle = tier_id_for("girdle");
  for (std::size_t i = 0; i < meets.size(); ++i) {
    const StoneMeet& meet = meets[i];
    EXPECT_EQ(meet.vertex, i);
    EXPECT_EQ(meet.symmetry_class, i);
    EXPECT_EQ(meet.position, solid.vertices[i].position);
    EXPECT_EQ(meet.facets, solid.vertices[i].planes);
    const base::TierId cap = tier_id_for(meet.position.z > 0 ? "table" : "culet");
    std::vector<base::TierId> tiers{girdle, girdle, cap};
    std::sort(tiers.begin(), tiers.end());
    EXPECT_EQ(meet.tiers, tiers);

    ASSERT_TRUE(meet.defining.has_value()) << i;
    std::multiset<base::TierId> named;
    for (const domain::FacetReference& reference : meet.defining->facets) {
      named.insert(reference.tier_id);
      EXPECT_EQ(reference.gear, 96u);
    }
    EXPECT_EQ(named, std::multiset<base::TierId>(tiers.begin(), tiers.end()));
  }
}

TEST(StoneMeets, CornersWithoutThreeIndependentFacetsAreUnnamed) {
  // A plane text the design does not know adds no tier and no candidate.
  domain::Design design = cube_design();
  geometry::Solid solid = solid_of(design);
  solid.vertices[0].planes = {"elsewhere/a/b/index-001", solid.vertices[0].planes[0],
                              solid.vertices[0].planes[1]};
  // Three facets whose normals are coplanar: two girdle facets and the
  // opposite girdle facet never fix a point.
  const std::string girdle_prefix = "cube/girdle/girdle-generator/index-0";
  solid.vertices[1].planes = {girdle_prefix + "24", girdle_prefix + "72", girdle_prefix + "96"};

  const std::vector<StoneMeet> meets = authoring::stone_meets(design, solid, {}, 0.0);
  EXPECT_FALSE(meets[0].defining.has_value());
  EXPECT_EQ(meets[0].tiers.size(), 2u);
  EXPECT_FALSE(meets[1].defining.has_value());
  EXPECT_EQ(meets[1].tiers.size(), 3u);
  EXPECT_TRUE(meets[2].defining.has_value());
}

TEST(StoneMeets, OfEquallyFirmTriplesTheFirstDefinesTheMeet) {
  // A cube corner with a fourth plane text added: the face opposite one of
  // its three. Two triples then fix the point equally firmly (the corner's
  // own three, and two of them with the opposite face), and two not at all.
  const domain::Design design = cube_design();
  const geometry::Solid solid = solid_of(design);
  const std::vector<StoneMeet> plain = authoring::stone_meets(design, solid, {}, 0.0);
  for (std::size_t v = 0; v < solid.vertices.size(); ++v) {
    const geometry::Vec3& p = solid.vertices[v].position;
    std::size_t opposite = solid.vertices.size();
    for (std::size_t w = 0; w < solid.vertices.size(); ++w) {
      const geometry::Vec3& q = solid.vertices[w].position;
      if (std::abs(p.x + q.x) + std::abs(p.y + q.y) + std::abs(p.z + q.z) < 1e-9) opposite = w;
    }
    ASSERT_LT(opposite, solid.vertices.size());
    for (const std::string& far_face : solid.vertices[opposite].planes) {
      geometry::Solid crowded = solid;
      crowded.vertices[v].planes.push_back(far_face);
      const std::vector<StoneMeet> meets = authoring::stone_meets(design, crowded, {}, 0.0);
      ASSERT_TRUE(meets[v].defining.has_value());
      EXPECT_EQ(meets[v].defining, plain[v].defining) << v << " " << far_face;
    }
  }
}

TEST(StoneMeets, EmptySolidGivesNoMeets) {
  EXPECT_TRUE(
      authoring::stone_meets(cube_design(), geometry::Solid{}, quarter_turns(), 1e-6).empty());
  EXPECT_TRUE(authoring::classed({}, quarter_turns(), 1e-6).empty());
}

TEST(StoneMeets, ClassesTheCubeCornersUnderTheGirdleSymmetry) {
  const domain::Design design = cube_design();
  const geometry::Solid solid = solid_of(design);
  const std::vector<SymmetryOp> turns = authoring::tier_symmetry(design.tiers[0]);
  ASSERT_EQ(turns.size(), 4u);

  // Turned corners land a rounding step away from the corners: with
  // tolerance 0 nothing is joined, with a small tolerance the four top and
  // the four bottom corners form one class each, named by their first place.
  EXPECT_EQ(classes_of(authoring::stone_meets(design, solid, turns, 0.0)),
            (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  const std::vector<StoneMeet> meets = authoring::stone_meets(design, solid, turns, 1e-9);
  for (const StoneMeet& meet : meets) {
    EXPECT_EQ(meet.symmetry_class, meet.position.z < 0 ? 0u : 1u) << meet.vertex;
  }
}

TEST(Classed, JoinsOnlyUnderClosedOperationsThatCarryEveryMeet) {
  const base::TierId a = tier_id_for("a");
  const base::TierId b = tier_id_for("b");
  // Four meets at the quarter turns of (1, 0), listed out of turn order.
  const std::vector<StoneMeet> ring{meet_at(0, {0, 1, 0}, {a}), meet_at(1, {1, 0, 0}, {a}),
                                    meet_at(2, {0, -1, 0}, {a}), meet_at(3, {-1, 0, 0}, {a})};
  const double tolerance = 1e-9;

  struct Case {
    const char* name;
    std::vector<StoneMeet> meets;
    std::vector<SymmetryOp> operations;
    std::vector<std::uint64_t> classes;
  };
  std::vector<StoneMeet> other_tiers = ring;
  other_tiers[3].tiers = {b};
  std::vector<StoneMeet> lonely = ring;
  lonely.push_back(meet_at(4, {2, 0, 0}, {a}));  // its turned images are not meets
  std::vector<StoneMeet> renumbered = ring;
  for (StoneMeet& meet : renumbered) meet.vertex += 10;

  const Case cases[] = {
      {"no operations", ring, {}, {0, 1, 2, 3}},
      {"identity only", ring, {{2 * pi, false}}, {0, 1, 2, 3}},
      {"closed quarter turns", ring, quarter_turns(), {0, 0, 0, 0}},
      {"a quarter turn without its multiples", ring, {{pi / 2, false}}, {0, 1, 2, 3}},
      {"half turns only", ring, {{0.0, false}, {pi, false}}, {0, 1, 0, 1}},
      // Meets 1 and 3 are half a turn apart but name different tiers, so meet 1
      // has no image and the half turn joins nothing.
      {"different tiers never join", other_tiers, {{0.0, false}, {pi, false}}, {0, 1, 2, 3}},
      {"one meet without an image stops the operation", lonely, quarter_turns(), {0, 1, 2, 3, 4}},
      {"class named by the vertex of its first place",
       renumbered,
       quarter_turns(),
       {10, 10, 10, 10}},
      {"mirror in the x axis", ring, {{0.0, false}, {0.0, true}}, {0, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classes_of(authoring::classed(c.meets, c.operations, tolerance)), c.classes)
        << c.name;
  }
}

TEST(Classed, KeepsEveryOtherFieldAndTheOrder) {
  const base::TierId a = tier_id_for("a");
  std::vector<StoneMeet> meets{meet_at(0, {1, 0, 0.5}, {a}), meet_at(1, {-1, 0, 0.5}, {a})};
  meets[0].facets = {"x"};
  meets[1].defining = domain::MeetPoint{};
  std::vector<StoneMeet> expected = meets;
  expected[1].symmetry_class = 0;
  EXPECT_EQ(authoring::classed(meets, {{0.0, false}, {pi, false}}, 1e-9), expected);
}

TEST(Image, MirrorsYThenTurns) {
  const geometry::Vec3 p{1.0, 2.0, 3.0};
  const geometry::Vec3 turned = authoring::image({pi / 2, false}, p);
  EXPECT_NEAR(turned.x, -2.0, 1e-15);
  EXPECT_NEAR(turned.y, 1.0, 1e-15);
  EXPECT_EQ(turned.z, 3.0);
  const geometry::Vec3 mirrored = authoring::image({pi / 2, true}, p);
  EXPECT_NEAR(mirrored.x, 2.0, 1e-15);
  EXPECT_NEAR(mirrored.y, 1.0, 1e-15);
  EXPECT_EQ(mirrored.z, 3.0);
}

TEST(TierSymmetry, LayoutThatAlreadyMirrorsIsKept) {
  // An orbit from index 6 with a mirror lays the mirror images (index 90
  // and its turns) itself.
  const domain::Tier tier = orbit_tier("t", FacetSide::crown, degrees(40), 1.0, 6, 4, true);
  const std::vector<SymmetryOp> laid = domain::symmetry_operations(tier);
  ASSERT_TRUE(
      std::any_of(laid.begin(), laid.end(), [](const SymmetryOp& op) { return op.mirrored; }));
  EXPECT_EQ(authoring::tier_symmetry(tier), laid);

  const domain::Tier plain = orbit_tier("p", FacetSide::crown, degrees(40), 1.0, 6, 4, false);
  EXPECT_EQ(authoring::tier_symmetry(plain), domain::symmetry_operations(plain));
}

TEST(TierSymmetry, MirroredTierWithoutMirroredLayoutIsDoubled) {
  // A listed tier with the mirror flag: its layout lists plain facets only.
  domain::Tier tier = listed_tier("t", FacetSide::crown, degrees(40), 1.0, {6, 30, 54, 78});
  tier.bilateral_mirror = true;
  const std::vector<SymmetryOp> laid = domain::symmetry_operations(tier);
  ASSERT_EQ(laid.size(), 4u);
  ASSERT_FALSE(
      std::any_of(laid.begin(), laid.end(), [](const SymmetryOp& op) { return op.mirrored; }));
  const std::vector<SymmetryOp> group = authoring::tier_symmetry(tier);
  ASSERT_EQ(group.size(), 8u);
  const double phi = 6 * 2 * pi / 96;
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(group[4 + i].mirrored);
    EXPECT_DOUBLE_EQ(group[4 + i].angle_radians, laid[i].angle_radians + 2 * phi);
    // Each reflection carries the first facet's azimuth onto a laid facet's.
    const geometry::Vec3 first{std::cos(phi), std::sin(phi), 0.0};
    const geometry::Vec3 carried = authoring::image(group[4 + i], first);
    EXPECT_NEAR(std::atan2(carried.y, carried.x),
                std::remainder(phi + laid[i].angle_radians, 2 * pi), 1e-12);
  }

  domain::Tier empty = listed_tier("e", FacetSide::crown, degrees(40), 1.0, {});
  empty.bilateral_mirror = true;
  EXPECT_TRUE(authoring::tier_symmetry(empty).empty());
}

}  // namespace
}  // namespace orvel::authoring
