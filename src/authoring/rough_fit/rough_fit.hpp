#pragma once

// Rough fitting: the uncut stone as a mesh (from a scan file or a preset
// crystal habit), placing a cut stone inside it with a grinding margin and
// judging the placement, and ranking the library's cuts for one rough. A
// caller includes this header only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/library/library.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// ---- The rough ------------------------------------------------------------
// A rough: the uncut stone a design is cut from, as a triangle mesh in
// millimetres, expected to be closed (nothing checks it). It comes from a
// scan file or from one of five parametric crystal habits. Every mesh handed
// out indexes only its own vertices, is wound so its signed volume is not
// negative, and is centred on the middle of its bounding box.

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

// ---- Reading a rough ------------------------------------------------------
// Reading a scanned or modelled rough from Wavefront OBJ text or from STL
// (binary or ASCII), and choosing the reader by the file's extension. A
// failure is one plain English sentence that the caller shows as it is; no
// partial mesh is ever returned. Files and meshes above the limits below are
// refused before they are read whole: real scans run to a few million
// triangles, and a larger file would only exhaust memory.

// Largest rough file read, in bytes (1 GiB).
inline constexpr std::uintmax_t rough_file_limit = std::uintmax_t{1} << 30;
// Most triangles a rough mesh may have.
inline constexpr std::size_t rough_triangle_limit = 10'000'000;

using RoughRead = std::expected<RoughMesh, std::string>;

RoughRead load_rough_obj(std::string_view text, std::string name);

RoughRead load_rough_stl(std::span<const std::uint8_t> bytes, std::string name);

// ".obj" or ".stl" in any case; the mesh takes the path's file name.
RoughRead load_rough_file(const std::filesystem::path& path);

// ---- Placing a stone in the rough -----------------------------------------
// Placing a cut stone inside a rough and judging the placement: the stone's
// solid, scaled to a width, at an offset and an orientation, must keep a
// grinding margin between each of its vertices and the rough's surface. The
// search finds the placement of the heaviest stone that keeps the margin.
// Clearances are answered through a spatial index over the rough's
// triangles, with the same values as a sum over all of them.

// Placed point = offset + R (width_mm / w) (p - c), c the centre of the
// stone's bounding box, w its reference width, R = Rz(yaw) Ry(pitch) Rx(roll).
struct RoughPlacement {
  geometry::Vec3 offset;  // mm, where the centre of the stone's box goes
  double yaw_degrees = 0.0;
  double pitch_degrees = 0.0;
  double roll_degrees = 0.0;
  double width_mm = 6.0;
  double clearance_mm = 0.15;  // grinding margin

  friend bool operator==(const RoughPlacement&, const RoughPlacement&) = default;
};

struct RoughFitEvaluation {
  bool evaluated = false;
  bool inside = false;  // every stone vertex lies inside the rough
  bool clear = false;   // every stone vertex keeps the margin
  double min_clearance_mm = 0.0;
  double shortfall_mm = 0.0;
  std::uint64_t vertices_below_clearance = 0;
  double rough_volume_mm3 = 0.0;
  double stone_volume_mm3 = 0.0;
  double rough_carats = 0.0;
  double stone_carats = 0.0;
  double yield_percent = 0.0;
  double stone_length_mm = 0.0;
  double stone_width_mm = 0.0;
  double stone_depth_mm = 0.0;
  std::vector<geometry::Vec3> placed_vertices;
  std::vector<bool> vertex_clear;
  std::vector<bool> vertex_inside;  // per vertex: inside the rough, margin aside

  friend bool operator==(const RoughFitEvaluation&, const RoughFitEvaluation&) = default;
};

struct AutoFitResult {
  RoughPlacement placement;
  RoughFitEvaluation evaluation;

  friend bool operator==(const AutoFitResult&, const AutoFitResult&) = default;
};

// Distance to the nearest triangle, positive inside the rough (by the
// winding number), negative outside; -1e9 for an empty rough.
double rough_signed_clearance_mm(const RoughMesh& rough, const geometry::Vec3& point);

RoughFitEvaluation evaluate_rough_fit(const RoughMesh& rough, const geometry::Solid& solid,
                                      const RoughPlacement& placement, double specific_gravity);

// The heaviest placement found that keeps the clearance (at least 0).
AutoFitResult auto_fit_max_carat(const RoughMesh& rough, const geometry::Solid& solid,
                                 double clearance_mm, double specific_gravity);

// The rough's vertices in the stone's own coordinates: the exact inverse of
// the placement. Empty when there is nothing to map.
std::vector<geometry::Vec3> rough_in_stone_model_space(const RoughMesh& rough,
                                                       const geometry::Solid& solid,
                                                       const RoughPlacement& placement);

// ---- Ranking the library's cuts for a rough -------------------------------
// Which of the library's cuts to cut from a rough: each design fitted at its
// heaviest placement that keeps the margin, judged for light, and ranked by
// a score that mixes yield and optics.

struct RoughCutCandidate {
  LibraryEntry entry;
  AutoFitResult fit;
  double cos_brightness = 0.0;  // 0 when the analysis failed
  double iso_brightness = 0.0;
  double leakage = 0.0;
  double fire = 0.0;
  double score = 0.0;  // in [0, 1]
};

// Every entry that fits with the clearance, best first. Entries without a
// design or solid, and entries that cannot keep the clearance, are left out.
std::vector<RoughCutCandidate> rank_cuts_for_rough(const RoughMesh& rough,
                                                   std::span<const LibraryEntry> entries,
                                                   double clearance_mm, double refractive_index,
                                                   double dispersion, double specific_gravity,
                                                   unsigned samples);

}  // namespace orvel::authoring
