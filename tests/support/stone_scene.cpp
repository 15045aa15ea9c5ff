// Renderer scenes of reconstructed stones.
#include "support/stone_scene.hpp"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "geometry/geometry.hpp"

namespace orvel::test_support {

StoneScene stone_scene(const domain::Design& design) {
  const geometry::DesignReconstruction built = geometry::reconstruct_design(design);
  if (!built.reconstruction.solid ||
      built.reconstruction.status != geometry::ReconstructionStatus::closed) {
    throw std::runtime_error("stone_scene: the design does not close");
  }
  const geometry::Solid& solid = *built.reconstruction.solid;
  // The map points into the expansion's planes, so it is valid only while the reconstruction above
  // lives and its planes stay in place.
  std::unordered_map<std::string, const geometry::Plane*> plane_of;
  for (const geometry::Plane& plane : built.expansion.planes) plane_of[plane.id.to_string()] = &plane;

  auto mesh = std::make_shared<renderer::MeshSnapshot>();
  mesh->revision = 1;
  auto planes = std::make_shared<std::vector<renderer::FacetPlane>>();
  for (const geometry::Face& face : solid.faces) {
    // Throws std::out_of_range if a face names an id that no plane has.
    const geometry::Plane& plane = *plane_of.at(face.id);
    const renderer::Vec3& normal = plane.normal;
    planes->push_back({normal, plane.offset, face.id});
    // Corners are not shared between faces, so this face's vertices start at the current end of
    // the list and its triangles count from there.
    const auto first = static_cast<std::uint32_t>(mesh->vertices.size());
    for (const std::uint64_t corner : face.loop) {
      mesh->vertices.push_back({solid.vertices[corner].position, normal});
    }
    // Cuts the face into a fan around its first corner, n - 2 triangles for n corners. With first
    // = 12 and five corners these are 12-13-14, 12-14-15 and 12-15-16. Each carries the face's id,
    // the same one its plane got above.
    for (std::uint32_t k = 1; k + 1 < face.loop.size(); ++k) {
      mesh->triangles.push_back({first, first + k, first + k + 1, face.id});
    }
  }
  return {std::move(mesh), std::move(planes), solid.faces.size()};
}

std::shared_ptr<const renderer::SceneSnapshot> stone_view(const StoneScene& stone,
                                                          std::uint32_t width,
                                                          std::uint32_t height,
                                                          renderer::ViewMode mode) {
  auto scene = std::make_shared<renderer::SceneSnapshot>();
  scene->sequence = 1;
  // The mesh is shared, not copied, so several views of one stone can use it and it outlives the
  // StoneScene given here.
  scene->mesh = stone.mesh;
  scene->camera.orthographic = false;
  // The eye is about 4.43 from the target, the root of 2.2² + 3.0² + 2.4², which lies between the
  // near and far distances set below.
  scene->camera.eye = {2.2, -3.0, 2.4};
  scene->camera.target = {0.0, 0.0, 0.0};
  scene->camera.up = {0.0, 0.0, 1.0};
  scene->camera.fov_y = 0.6;
  scene->camera.near = 0.1;
  scene->camera.far = 50.0;
  scene->display.width = width;
  scene->display.height = height;
  scene->mode = mode;
  // Selects the facet of the first triangle; an empty mesh has none, and the selection keeps its
  // default.
  if (!stone.mesh->triangles.empty()) scene->selected = {stone.mesh->triangles.front().facet};
  // In the other modes the scene's gem keeps its default, and the stone's planes go unused.
  if (mode == renderer::ViewMode::gem) {
    renderer::GemPreview gem;
    gem.planes = stone.planes;
    gem.material = {"Diamond", 2.417, 0.044, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0};
    gem.lighting = renderer::LightingModel::studio;
    gem.bounce_cap = 16;
    gem.exposure = 1.0;
    gem.samples = 1;
    scene->gem = gem;
  }
  return scene;
}

}  // namespace orvel::test_support
