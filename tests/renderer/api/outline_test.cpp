// The selection outline: the edges only one of a selected facet's own
// triangles uses, for the facets that face the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "renderer/api/renderer.hpp"

namespace orvel::renderer {
namespace {

// The regular pentagon in the plane z = 0, seen from above.
std::vector<Vertex> pentagon() {
  std::vector<Vertex> out;
  for (int i = 0; i < 5; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / 5.0;
    out.push_back({{std::cos(a), std::sin(a), 0.0}, {0.0, 0.0, 1.0}});
  }
  return out;
}

SceneSnapshot scene_of(MeshSnapshot mesh, std::vector<std::string> selected) {
  SceneSnapshot scene;
  scene.mesh = std::make_shared<MeshSnapshot>(std::move(mesh));
  scene.camera.eye = {0.0, 0.0, 5.0};
  scene.camera.up = {0.0, 1.0, 0.0};
  scene.selected = std::move(selected);
  return scene;
}

std::vector<std::pair<Vec3, Vec3>> pairs(const std::vector<OutlineSegment>& segments) {
  std::vector<std::pair<Vec3, Vec3>> out;
  for (const auto& s : segments) out.emplace_back(s.start, s.end);
  return out;
}

TEST(SelectionOutline, ClosedFanOfFourTrianglesHasFourEdges) {
  // Four triangles round a centre vertex over five vertices: the four spokes
  // are each used by two triangles of the facet and cancel, leaving the four
  // rim edges. (Five edges come from an open fan, the next test.)
  MeshSnapshot mesh;
  mesh.vertices = {{{0, 0, 0}, {0, 0, 1}},
                   {{1, 0, 0}, {0, 0, 1}},
                   {{0, 1, 0}, {0, 0, 1}},
                   {{-1, 0, 0}, {0, 0, 1}},
                   {{0, -1, 0}, {0, 0, 1}}};
  mesh.triangles = {{0, 1, 2, "f"}, {0, 2, 3, "f"}, {0, 3, 4, "f"}, {0, 4, 1, "f"}};
  const auto segments = selection_outline(scene_of(mesh, {"f"}));
  // In ascending (smaller, larger) index order: (1,2), (1,4), (2,3), (3,4).
  const std::vector<std::pair<Vec3, Vec3>> expected = {{{1, 0, 0}, {0, 1, 0}},
                                                       {{1, 0, 0}, {0, -1, 0}},
                                                       {{0, 1, 0}, {-1, 0, 0}},
                                                       {{-1, 0, 0}, {0, -1, 0}}};
  EXPECT_EQ(pairs(segments), expected);
}

TEST(SelectionOutline, OpenFanOverAPentagonHasFiveEdges) {
  MeshSnapshot mesh;
  mesh.vertices = pentagon();
  mesh.triangles = {{0, 1, 2, "f"}, {0, 2, 3, "f"}, {0, 3, 4, "f"}};
  const auto segments = selection_outline(scene_of(mesh, {"f"}));
  ASSERT_EQ(segments.size(), 5u);
  // (0,1), (0,4), (1,2), (2,3), (3,4).
  EXPECT_EQ(segments[0].start, mesh.vertices[0].position);
  EXPECT_EQ(segments[0].end, mesh.vertices[1].position);
  EXPECT_EQ(segments[1].end, mesh.vertices[4].position);
  EXPECT_EQ(segments[4].start, mesh.vertices[3].position);
}

MeshSnapshot two_facets() {
  // Two squares sharing the edge (1, 2): "left" and "right", both facing +z.
  MeshSnapshot mesh;
  mesh.vertices = {{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}},
                   {{0, 1, 0}, {0, 0, 1}}, {{2, 0, 0}, {0, 0, 1}}, {{2, 1, 0}, {0, 0, 1}}};
  mesh.triangles = {{0, 1, 2, "left"}, {0, 2, 3, "left"}, {1, 4, 5, "right"}, {1, 5, 2, "right"}};
  return mesh;
}

TEST(SelectionOutline, FacetsInMeshOrderAndSharedEdgesKept) {
  const auto both = selection_outline(scene_of(two_facets(), {"right", "left", "missing"}));
  const auto left = selection_outline(scene_of(two_facets(), {"left"}));
  const auto right = selection_outline(scene_of(two_facets(), {"right"}));
  ASSERT_EQ(left.size(), 4u);
  ASSERT_EQ(right.size(), 4u);
  std::vector<OutlineSegment> expected = left;
  expected.insert(expected.end(), right.begin(), right.end());
  EXPECT_EQ(both, expected);  // "left" first: it comes first in the mesh
  // The shared edge (1, 2) is on both outlines.
  const OutlineSegment shared{{1, 0, 0}, {1, 1, 0}};
  EXPECT_NE(std::find(left.begin(), left.end(), shared), left.end());
  EXPECT_NE(std::find(right.begin(), right.end(), shared), right.end());
}

TEST(SelectionOutline, SelectingTwiceIsSelectingOnce) {
  EXPECT_EQ(selection_outline(scene_of(two_facets(), {"left", "left"})),
            selection_outline(scene_of(two_facets(), {"left"})));
}

TEST(SelectionOutline, NothingForFacetsFacingAwayOrNoSelection) {
  SceneSnapshot away = scene_of(two_facets(), {"left"});
  away.camera.eye = {0.0, 0.0, -5.0};
  EXPECT_TRUE(selection_outline(away).empty());
  // Edge-on counts as facing away.
  SceneSnapshot edge_on = scene_of(two_facets(), {"left"});
  edge_on.camera.orthographic = true;
  edge_on.camera.eye = {5.0, 0.0, 0.0};
  EXPECT_TRUE(selection_outline(edge_on).empty());
  EXPECT_TRUE(selection_outline(scene_of(two_facets(), {})).empty());
  SceneSnapshot no_mesh;
  no_mesh.selected = {"left"};
  EXPECT_TRUE(selection_outline(no_mesh).empty());
}

TEST(SelectionOutline, OrthographicAndPerspectiveJudgeFacingDifferently) {
  // The facet's stand-in vertex is at (0, 0, 0) with normal +z. An
  // orthographic camera at (10, 0, 1) looking at (0, 0, 2) sees it from
  // below (eye - target points down); a perspective camera there sees it from
  // above (eye - vertex points up).
  SceneSnapshot scene = scene_of(two_facets(), {"left"});
  scene.camera.eye = {10.0, 0.0, 1.0};
  scene.camera.target = {0.0, 0.0, 2.0};
  EXPECT_EQ(selection_outline(scene).size(), 4u);
  scene.camera.orthographic = true;
  EXPECT_TRUE(selection_outline(scene).empty());
}

TEST(SelectionOutline, SkipsOutOfRangeVertices) {
  MeshSnapshot mesh = two_facets();
  mesh.triangles[0].a = 99;  // the stand-in of "left" is missing
  mesh.triangles[3].c = 42;  // "right" has edges reaching a missing vertex
  const auto left = selection_outline(scene_of(mesh, {"left"}));
  EXPECT_TRUE(left.empty());
  const auto right = selection_outline(scene_of(mesh, {"right"}));
  for (const auto& s : right) {
    EXPECT_TRUE(std::isfinite(s.start.x) && std::isfinite(s.end.x));
  }
  // (1,5) is inside the facet; (5,42) and (1,42) reach the missing vertex.
  EXPECT_EQ(right.size(), 2u);  // (1,4), (4,5)
}

}  // namespace
}  // namespace orvel::renderer
