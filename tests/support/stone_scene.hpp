#pragma once

// Renderer scenes of real stones for tests and benchmarks: a design's
// reconstructed solid as a mesh with one vertex per face corner (so each
// vertex carries its facet's normal) and the facet planes of the gem preview.

#include <cstdint>
#include <memory>

#include "domain/domain.hpp"
#include "renderer/api/renderer.hpp"

namespace orvel::test_support {

struct StoneScene {
  std::shared_ptr<const renderer::MeshSnapshot> mesh;
  std::shared_ptr<const std::vector<renderer::FacetPlane>> planes;  // planes that bound a face
  std::size_t faces = 0;
};

// Throws when the design does not close into a solid.
StoneScene stone_scene(const domain::Design& design);

// A scene of the stone seen from above and aside by a perspective camera,
// framed to fit, in the given mode; gem mode adds a diamond under the studio
// rig.
std::shared_ptr<const renderer::SceneSnapshot> stone_view(const StoneScene& stone,
                                                          std::uint32_t width,
                                                          std::uint32_t height,
                                                          renderer::ViewMode mode);

}  // namespace orvel::test_support
