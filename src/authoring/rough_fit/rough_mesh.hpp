#pragma once

// A rough: the uncut stone a design is cut from, as a triangle mesh in
// millimetres, expected to be closed (nothing checks it). It comes from a
// scan file or from one of five parametric crystal habits. Every mesh handed
// out indexes only its own vertices, is wound so its signed volume is not
// negative, and is centred on the middle of its bounding box.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/vec3.hpp"

namespace orvel::authoring {

struct RoughMesh {
  std::string name;  // the file name or the preset's name
  std::vector<geometry::Vec3> vertices;
  // Counter-clockwise seen from outside when consistently wound.
  std::vector<std::array<std::uint64_t, 3>> triangles;

  double volume_mm3() const;
  double weight_carats(double specific_gravity) const;
  // min x, min y, min z, max x, max y, max z; all 0 without vertices.
  std::array<double, 6> bounds() const;
  std::array<double, 3> extent_mm() const;

  friend bool operator==(const RoughMesh&, const RoughMesh&) = default;
};

enum class RoughPreset : std::uint32_t {
  octahedron_crystal = 0,
  hexagonal_prism = 1,
  alluvial_pebble = 2,
  tabular_slab = 3,
  garnet_dodecahedron = 4,
};

// The preset's display name; "Rough" for a value above 4.
std::string_view rough_preset_name(RoughPreset preset) noexcept;

// The preset scaled so its largest extent is `size_mm` (clamped to
// 2 .. 80 mm) and centred; an empty mesh named "Rough" for a value above 4.
RoughMesh generate_rough_preset(RoughPreset preset, double size_mm);

// Sum over the triangles of a · (b × c): six times the signed volume.
// Triangles with an index outside the vertex list are skipped.
double signed_volume_sum(const RoughMesh& mesh);

// Swaps the second and third corner of every triangle when the signed volume
// is negative.
void orient_outwards(RoughMesh& mesh);

// Moves the mesh so the middle of its bounding box is the origin.
void center_mesh(RoughMesh& mesh);

// Centres the mesh and scales it so its largest extent is `size` (no
// scaling when `size` is not above 0).
void center_and_scale_mesh(RoughMesh& mesh, double size);

}  // namespace orvel::authoring
