// The stone view: faces fanned into outward triangles whatever way their
// loops run, degenerate faces left out, the replay prefix closed by the
// display box, and the flat colours of the engineering view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "geometry/vector_ops.hpp"
#include "support/design_builder.hpp"
#include "support/starter_project.hpp"
#include "viewport/viewport.hpp"

namespace orvel::viewport {
namespace {

using geometry::Vec3;

// The unit cube [0, 1]^3 with every loop running clockwise seen from
// outside, and the planes its faces lie on, named "f/<axis>".
struct Cube {
  geometry::Solid solid;
  // Planes and faces are joined by id, not by position: a plane belongs to the face whose id
  // string equals its own.
  std::vector<geometry::Plane> planes;
};

// Only the index key varies, so two ids differ exactly when their keys do.
domain::FacetSemanticId named(const std::string& key) {
  domain::FacetSemanticId id;
  id.design_key = "f";
  id.tier_key = "t";
  id.generator_key = "g";
  id.index_key = key;
  return id;
}

Cube clockwise_cube() {
  Cube cube;
  for (int i = 0; i < 8; ++i) {
    // The bits of the corner number are its coordinates: bit 0 is x, bit 1 is y, bit 2 is z.
    // Corner 5, binary 101, is (1, 0, 1).
    cube.solid.vertices.push_back({{double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)}, {}});
  }
  // Each loop runs clockwise seen from outside (its Newell normal points in).
  const std::vector<std::pair<std::string, std::vector<std::uint64_t>>> faces{
      {"+z", {4, 6, 7, 5}}, {"-z", {0, 1, 3, 2}}, {"+x", {1, 5, 7, 3}},
      {"-x", {0, 2, 6, 4}}, {"+y", {2, 3, 7, 6}}, {"-y", {0, 4, 5, 1}}};
  // Outward normal and offset, with dot(normal, point) equal to the offset on the face. The rows
  // must stay in the order of the faces above, because the loop below pairs them by position.
  const std::vector<std::pair<Vec3, double>> planes{{{0, 0, 1}, 1.0}, {{0, 0, -1}, 0.0},
                                                    {{1, 0, 0}, 1.0}, {{-1, 0, 0}, 0.0},
                                                    {{0, 1, 0}, 1.0}, {{0, -1, 0}, 0.0}};
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // The same id goes to the face, as a string, and to its plane; this is the link by which the
    // plane is found.
    const domain::FacetSemanticId id = named(faces[i].first);
    cube.solid.faces.push_back({id.to_string(), faces[i].second, 1.0});
    cube.planes.push_back({planes[i].first, planes[i].second, id});
  }
  return cube;
}

Vec3 position(const renderer::MeshSnapshot& mesh, std::uint32_t i) { return mesh.vertices[i].position; }

// The loops run the wrong way on purpose, so a fan that simply kept their order would produce
// inward triangles and fail here.
TEST(StoneFromSolid, ClockwiseLoopsGiveOutwardNormalsAndCounterClockwiseTriangles) {
  const Cube cube = clockwise_cube();
  const StoneView view = stone_from_solid(cube.solid, cube.planes, 77);
  const renderer::MeshSnapshot& mesh = *view.mesh;
  EXPECT_EQ(mesh.revision, 77u);
  // Corners are not shared between faces because each vertex carries the normal of its own face: 6
  // * 4 = 24.
  ASSERT_EQ(mesh.vertices.size(), 24u);  // four corners per face, none shared
  ASSERT_EQ(mesh.triangles.size(), 12u);  // n - 2 per face
  const Vec3 centre{0.5, 0.5, 0.5};
  // Two checks are needed together. The first ties the winding to the stored normal, but would
  // also pass if both were reversed; the second shows that the normal itself points away from the
  // cube's centre.
  for (const renderer::Triangle& t : mesh.triangles) {
    const Vec3 a = position(mesh, t.a);
    const Vec3 winding = geometry::cross(geometry::subtract(position(mesh, t.b), a),
                                         geometry::subtract(position(mesh, t.c), a));
    const Vec3 outward = geometry::subtract(a, centre);
    EXPECT_GT(geometry::dot(winding, mesh.vertices[t.a].normal), 0.0) << t.facet;
    EXPECT_GT(geometry::dot(mesh.vertices[t.a].normal, outward), 0.0) << t.facet;
    const auto plane = std::find_if(cube.planes.begin(), cube.planes.end(),
                                    [&](const geometry::Plane& p) { return p.id.to_string() == t.facet; });
    ASSERT_NE(plane, cube.planes.end());
    // Exact equality: the vertex normal is the plane's own, not one recomputed from the corners
    // with rounding.
    EXPECT_EQ(mesh.vertices[t.a].normal, plane->normal) << t.facet;
  }
  EXPECT_EQ(view.facet_planes->size(), 6u);
  EXPECT_EQ(view.bounds, (Bounds{{0, 0, 0}, {1, 1, 1}}));
  EXPECT_FALSE(view.boxed);
}

TEST(StoneFromSolid, AFaceOfNCornersGivesNVerticesAndNMinusTwoTrianglesWithItsId) {
  geometry::Solid solid;
  for (int i = 0; i < 7; ++i) {
    // Seven points evenly spaced on the unit circle, all in the plane z = 0.
    const double a = 2.0 * 3.141592653589793 * i / 7.0;
    solid.vertices.push_back({{std::cos(a), std::sin(a), 0.0}, {}});
  }
  solid.faces.push_back({"heptagon", {0, 1, 2, 3, 4, 5, 6}, 1.0});
  // No planes are given, so this also shows that a face is drawn when nothing supplies a normal
  // for it.
  const StoneView view = stone_from_solid(solid, {}, 0);
  EXPECT_EQ(view.mesh->vertices.size(), 7u);
  ASSERT_EQ(view.mesh->triangles.size(), 5u);
  for (const renderer::Triangle& t : view.mesh->triangles) EXPECT_EQ(t.facet, "heptagon");
  EXPECT_TRUE(view.facet_planes->empty());  // no plane carries its id
}

// Each case alters a fresh cube and states what must be left: the triangles, the planes that
// belong to drawn faces, and the bounds.
TEST(StoneFromSolid, DegenerateFacesAreLeftOutAndTheRestKept) {
  struct Case {
    const char* name;
    std::function<void(Cube&)> change;
    std::size_t triangles;
    std::size_t planes;
    Bounds bounds;
  };
  // The added faces use points on the cube only, so the bounds stay those of the unit cube.
  const Bounds unit{{0, 0, 0}, {1, 1, 1}};
  const std::vector<Case> cases{
      {"collinear face gone",
       [](Cube& c) {
         // The new vertex gets index 8, after the cube's 0 to 7. The loop 0, 8, 1 then has three
         // corners on one straight line and encloses no area, so the corner count alone cannot
         // rule it out.
         c.solid.vertices.push_back({{0.5, 0.0, 0.0}, {}});  // on the edge from corner 0 to 1
         c.solid.faces.push_back({named("line").to_string(), {0, 8, 1}, 0.0});
       },
       12, 6, unit},
      {"two-corner face gone", [](Cube& c) { c.solid.faces.push_back({"pair", {0, 1}, 0.0}); }, 12, 6, unit},
      {"face without plane kept", [](Cube& c) { c.planes.pop_back(); }, 12, 5, unit},
      {"empty solid", [](Cube& c) { c = Cube{}; }, 0, 0, Bounds{}},
  };
  for (const Case& test : cases) {
    // Built anew for each case, so that one change does not carry over into the next.
    Cube cube = clockwise_cube();
    test.change(cube);
    const StoneView view = stone_from_solid(cube.solid, cube.planes, 1);
    EXPECT_EQ(view.mesh->triangles.size(), test.triangles) << test.name;
    EXPECT_EQ(view.facet_planes->size(), test.planes) << test.name;
    EXPECT_EQ(view.bounds, test.bounds) << test.name;
    // The count alone would not tell which faces were kept, so the degenerate ones are also looked
    // for by name.
    for (const renderer::Triangle& t : view.mesh->triangles) {
      EXPECT_NE(t.facet, named("line").to_string()) << test.name;
      EXPECT_NE(t.facet, "pair") << test.name;
    }
  }
}

TEST(DisplayBlank, OnlyTheFullPrefixCounts) {
  // The prefix counts even with nothing after it, but its closing slash is required, as the third
  // check shows.
  EXPECT_TRUE(is_display_blank("display/blank/"));
  EXPECT_TRUE(is_display_blank("display/blank/box/+x"));
  EXPECT_FALSE(is_display_blank("display/blank"));
  EXPECT_FALSE(is_display_blank("desktop-starter/tier-1/tier-1/index-096"));
}

std::vector<std::string> facet_ids(const domain::Design& design) {
  std::vector<std::string> ids;
  for (const auto& facet : domain::expand_facets(design).facets) ids.push_back(facet.semantic_id.to_string());
  return ids;
}

// Collects ids from the triangles, so a facet with several triangles appears once and a face that
// drew nothing does not appear.
std::set<std::string> face_ids(const StoneView& view) {
  std::set<std::string> ids;
  for (const renderer::Triangle& t : view.mesh->triangles) ids.insert(t.facet);
  return ids;
}

TEST(ReplayStone, CutFacetsAreClosedByTheDisplayBox) {
  const domain::Design design = test_support::starter_design();
  // The finished stone supplies the framing for every case below, which keeps the box the same
  // size however few facets are cut.
  const base::Expected<StoneView> whole = design_stone(design, 5);
  ASSERT_TRUE(whole.has_value());
  const std::vector<std::string> all = facet_ids(design);
  ASSERT_EQ(all.size(), 12u);
  std::vector<std::string> crown;
  for (const std::string& id : all) {
    // The slash at the end of the prefix keeps out a tier whose key merely begins the same way,
    // such as tier-10.
    if (id.starts_with("desktop-starter/tier-1/")) crown.push_back(id);
  }
  const std::set<std::string> box{"display/blank/box/+x", "display/blank/box/-x",
                                  "display/blank/box/+y", "display/blank/box/-y",
                                  "display/blank/box/+z", "display/blank/box/-z"};
  struct Case {
    const char* name;
    std::vector<std::string> cut;
    Bounds framing;
    std::set<std::string> faces;
  };
  // The expected faces are the crown and the box together, less the side of the box that the crown
  // cuts away.
  std::set<std::string> crown_and_box(crown.begin(), crown.end());
  crown_and_box.insert(box.begin(), box.end());
  // Of the box, only the faces the cut crown leaves open: its four sides and
  // its bottom (the crown closes the top).
  crown_and_box.erase("display/blank/box/+z");
  // With everything cut, no box face is left, because the closed stone lies wholly inside the box.
  const std::vector<Case> cases{
      {"nothing cut: the box alone", {}, whole->bounds, box},
      {"the crown cut", crown, whole->bounds, crown_and_box},
      {"everything cut: the whole stone", all, whole->bounds, std::set<std::string>(all.begin(), all.end())},
  };
  for (const Case& test : cases) {
    const base::Expected<StoneView> view = replay_stone(design, test.framing, test.cut, 9);
    ASSERT_TRUE(view.has_value()) << test.name;
    // True even when no box face can be seen: the flag tells how the view was built, not what
    // shows in it.
    EXPECT_TRUE(view->boxed) << test.name;
    EXPECT_EQ(view->mesh->revision, 9u) << test.name;
    EXPECT_EQ(face_ids(*view), test.faces) << test.name;
    // Every drawn face has its half-space, the box's included.
    EXPECT_EQ(view->facet_planes->size(), test.faces.size()) << test.name;
  }
}

TEST(ReplayStone, TheBoxIsEightPercentOfTheFramingRadiusOutsideAndAtLeastAMillionth) {
  const domain::Design design = test_support::starter_design();
  // This framing has nothing to do with the design's own size. With no facet cut, the bounds of
  // the view are the box itself, so its margin can be read off directly.
  const Bounds framing{{-1, -2, -3}, {1, 2, 3}};
  const double m = 0.08 * framing.radius();
  const base::Expected<StoneView> boxed = replay_stone(design, framing, {}, 0);
  ASSERT_TRUE(boxed.has_value());
  EXPECT_NEAR(boxed->bounds.max.x, 1 + m, 1e-12);
  EXPECT_NEAR(boxed->bounds.min.z, -3 - m, 1e-12);

  // Default bounds are a single point at the origin, where eight percent of the radius is zero and
  // the box would have no volume. The least margin of 1e-6 gives it sides of 2e-6.
  const base::Expected<StoneView> tiny = replay_stone(design, Bounds{}, {}, 0);
  ASSERT_TRUE(tiny.has_value());
  // The faces here have an area of only 4e-12, so the test for degenerate faces must not mistake
  // small ones for empty ones.
  EXPECT_EQ(face_ids(*tiny).size(), 6u);
  EXPECT_NEAR(tiny->bounds.max.x, 1e-6, 1e-12);
  EXPECT_NEAR(tiny->bounds.min.y, -1e-6, 1e-12);
}

TEST(DesignStone, ADesignThatDoesNotCloseFailsWithTheReconstructionsFindings) {
  domain::Design open = test_support::starter_design();
  open.tiers.pop_back();  // no pavilion: the stone is open below
  // The last cutting entry goes along with the last tier, so that the two lists stay in step.
  open.cutting_sequence.entries.pop_back();
  const base::Expected<StoneView> view = design_stone(open, 0);
  // Must stop here on success, since reading the error is valid only when there is no value.
  ASSERT_FALSE(view.has_value());
  EXPECT_FALSE(view.error().empty());
}

TEST(EngineeringStyles, EachSideTakesItsColourAndTheSixthCrownTierTheSecondCrownColour) {
  using domain::FacetSide;
  using test_support::listed_tier;
  std::vector<domain::Tier> tiers;
  // Six crown tiers, numbered from 0, so "crown-5" is the sixth. Every tier in this test has one
  // index and therefore one facet.
  for (int i = 0; i < 6; ++i) {
    tiers.push_back(listed_tier("crown-" + std::to_string(i), FacetSide::crown, 0.5, 1.0, {96}));
  }
  tiers.push_back(listed_tier("pavilion-0", FacetSide::pavilion, 0.5, 1.0, {96}));
  tiers.push_back(listed_tier("pavilion-1", FacetSide::pavilion, 0.5, 1.0, {48}));
  tiers.push_back(listed_tier("girdle", FacetSide::girdle, 1.5, 1.0, {96}));
  tiers.push_back(listed_tier("table", FacetSide::table, 0.0, 1.0, {96}));
  tiers.push_back(listed_tier("culet", FacetSide::culet, 0.0, 1.0, {96}));
  tiers.push_back(listed_tier("blank", FacetSide::temporary, 0.0, 1.0, {96}));
  // The design key "styles" becomes the first part of each facet id, and the lookup below relies
  // on it.
  const domain::Design design = test_support::design_of("styles", tiers);
  const auto styles = engineering_styles(design);
  // Takes the first style whose facet belongs to the tier; the slash after the key prevents a
  // match on a longer key. If a tier has no style, the expectation records the failure and a
  // default colour is returned, so the end iterator is not read.
  const auto colour_of = [&](const std::string& tier) {
    const auto found = std::find_if(styles->begin(), styles->end(), [&](const renderer::FacetStyle& s) {
      return s.facet.starts_with("styles/" + tier + "/");
    });
    EXPECT_NE(found, styles->end()) << tier;
    return found == styles->end() ? renderer::Color{} : found->color;
  };
  // One style per facet: six crown, two pavilion, and one each for girdle, table, culet and blank.
  EXPECT_EQ(styles->size(), 12u);
  EXPECT_EQ(colour_of("crown-0"), (renderer::Color{0.52f, 0.68f, 0.90f, 1.0f}));
  EXPECT_EQ(colour_of("crown-5"), (renderer::Color{0.64f, 0.77f, 0.95f, 1.0f}));
  // The second pavilion tier is checked, which shows that the pavilion is coloured from a list of
  // its own.
  EXPECT_EQ(colour_of("pavilion-1"), (renderer::Color{0.95f, 0.75f, 0.55f, 1.0f}));
  EXPECT_EQ(colour_of("girdle"), (renderer::Color{0.70f, 0.72f, 0.76f, 1.0f}));
  EXPECT_EQ(colour_of("table"), (renderer::Color{0.80f, 0.86f, 0.95f, 1.0f}));
  EXPECT_EQ(colour_of("culet"), (renderer::Color{0.86f, 0.60f, 0.44f, 1.0f}));
  EXPECT_EQ(colour_of("blank"), (renderer::Color{0.70f, 0.62f, 0.86f, 1.0f}));
}

TEST(FacetFor, FindsADesignFacetAndNeverADisplayFace) {
  const domain::Design design = test_support::starter_design();
  const std::string id = facet_ids(design).front();
  const std::optional<domain::FacetSemanticId> found = facet_for(design, id);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->to_string(), id);
  // The id of a box face is drawn on screen and can be picked, yet it names no facet of the
  // design.
  EXPECT_FALSE(facet_for(design, "display/blank/box/+x").has_value());
  // This id has the right form and the right design key, but the design holds no such tier.
  EXPECT_FALSE(facet_for(design, "desktop-starter/tier-9/tier-9/index-096").has_value());
}

}  // namespace
}  // namespace orvel::viewport
