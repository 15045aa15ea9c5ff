// The visible outline of the selected facets: the edges that only one of a
// facet's own triangles uses. Edges are counted per facet, so an edge shared
// with a neighbouring facet stays on each facet's outline.
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "renderer/api/renderer.hpp"

namespace orvel::renderer {

std::vector<OutlineSegment> selection_outline(const SceneSnapshot& scene) {
  std::vector<OutlineSegment> segments;
  if (!scene.mesh || scene.selected.empty()) return segments;
  const MeshSnapshot& mesh = *scene.mesh;

  const std::unordered_set<std::string_view> selected(scene.selected.begin(),
                                                      scene.selected.end());
  // Facets in the order their first triangle appears in the mesh.
  std::vector<std::string_view> order;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> triangles_of;
  for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
    const std::string_view facet = mesh.triangles[i].facet;
    if (!selected.contains(facet)) continue;
    auto [entry, inserted] = triangles_of.try_emplace(facet);
    if (inserted) order.push_back(facet);
    entry->second.push_back(static_cast<std::uint32_t>(i));
  }

  const std::size_t count = mesh.vertices.size();
  for (const std::string_view facet : order) {
    const std::vector<std::uint32_t>& triangles = triangles_of[facet];
    const std::uint32_t first = mesh.triangles[triangles.front()].a;
    if (first >= count) continue;
    const Vertex& stand_in = mesh.vertices[first];
    const Vec3 towards_camera = scene.camera.orthographic
                                    ? geometry::subtract(scene.camera.eye, scene.camera.target)
                                    : geometry::subtract(scene.camera.eye, stand_in.position);
    if (!(geometry::dot(stand_in.normal, towards_camera) > 0.0)) continue;

    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> edges;
    const auto count_edge = [&edges](std::uint32_t p, std::uint32_t q) {
      ++edges[{std::min(p, q), std::max(p, q)}];
    };
    for (const std::uint32_t index : triangles) {
      const Triangle& t = mesh.triangles[index];
      count_edge(t.a, t.b);
      count_edge(t.b, t.c);
      count_edge(t.c, t.a);
    }
    for (const auto& [edge, uses] : edges) {
      if (uses == 1 && edge.second < count) {
        segments.push_back({mesh.vertices[edge.first].position, mesh.vertices[edge.second].position});
      }
    }
  }
  return segments;
}

}  // namespace orvel::renderer
