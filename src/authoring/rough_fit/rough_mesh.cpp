// The rough mesh's measures and the five parametric crystal habits.
#include "authoring/rough_fit/rough_fit.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "base/base.hpp"

namespace orvel::authoring {

namespace {

using geometry::Vec3;
using Triangle = std::array<std::uint64_t, 3>;


// Builds the preset roughs and supplies the measures and adjustments that rough meshes share.
// generate_rough_preset picks a builder, whose shape is only a few units across, then winds it
// outwards, centres it and scales it to the requested size. Volume, weight and winding all rest on
// signed_volume_sum, while extent and centring rest on bounds. The helper here projects a point
// onto the unit sphere for the pebble and needs a vector that is not zero.
Vec3 unit(Vec3 v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

// Vertices 0 and 1 lie near the x axis, 2 and 3 near y, 4 and 5 near z, and each face joins one of
// each pair. The small offsets keep the crystal slightly irregular.
RoughMesh octahedron() {
  RoughMesh mesh;
  mesh.vertices = {{1.05, 0.02, 0.0},   {-0.98, -0.02, 0.0}, {0.0, 1.0, 0.02},
                   {0.0, -1.02, -0.02}, {0.02, 0.0, 0.94},   {-0.02, 0.0, -0.96}};
  mesh.triangles = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                    {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  return mesh;
}

// Two rings of `sides` vertices, then the bottom and top apex.
RoughMesh ringed(std::size_t sides, const std::vector<Vec3>& lower, const std::vector<Vec3>& upper,
                 Vec3 bottom, Vec3 top) {
  RoughMesh mesh;
  mesh.vertices = lower;
  mesh.vertices.insert(mesh.vertices.end(), upper.begin(), upper.end());
  mesh.vertices.push_back(bottom);
  mesh.vertices.push_back(top);
  // Both rings must hold this many points in the same angular order. The lower ring has indices 0
  // to s-1, the upper s to 2s-1, the bottom apex is 2s and the top one 2s+1.
  const std::uint64_t s = sides;
  for (std::uint64_t k = 0; k < s; ++k) {
    // The modulo closes the ring. With 6 sides and k = 5, n is 0 and the four triangles are
    // {5,0,6}, {5,6,11}, {12,0,5} and {13,11,6}: two for the side wall and one for each cap.
    const std::uint64_t n = (k + 1) % s;
    mesh.triangles.push_back({k, n, s + n});
    mesh.triangles.push_back({k, s + n, s + k});
    mesh.triangles.push_back({2 * s, n, k});
    mesh.triangles.push_back({2 * s + 1, s + k, s + n});
  }
  return mesh;
}

// Corner radii alternate around 0.62, and more strongly in the lower ring, so the sides are a
// little uneven. The apexes at ±1.18 make the height of 2.36 the largest extent, which is
// therefore what the requested size sets.
RoughMesh hexagonal_prism() {
  std::vector<Vec3> lower;
  std::vector<Vec3> upper;
  for (int k = 0; k < 6; ++k) {
    const double theta = base::radians(k * 60.0);
    const double r_low = k % 2 == 0 ? 0.6448 : 0.5952;
    const double r_up = k % 2 == 0 ? 0.6324 : 0.6076;
    lower.push_back({r_low * std::cos(theta), r_low * std::sin(theta), -0.95});
    upper.push_back({r_up * std::cos(theta), r_up * std::sin(theta), 0.95});
  }
  return ringed(6, lower, upper, {0.0, 0.0, -1.18}, {0.0, 0.0, 1.18});
}

// The half step puts the corners at 22.5°, 67.5° and so on, so flat sides face the axes. The
// apexes stand only 0.04 beyond the rings, giving nearly flat caps.
RoughMesh tabular_slab() {
  std::vector<Vec3> lower;
  std::vector<Vec3> upper;
  for (int k = 0; k < 8; ++k) {
    const double theta = base::radians((k + 0.5) * 45.0);
    lower.push_back({1.05 * std::cos(theta), 0.84 * std::sin(theta), -0.42});
    upper.push_back({1.05 * std::cos(theta), 0.84 * std::sin(theta), 0.42});
  }
  return ringed(8, lower, upper, {0.0, 0.0, -0.46}, {0.0, 0.0, 0.46});
}

// Starts from an icosahedron on the unit sphere, splits each triangle into four twice, then
// distorts the sphere. The counts go from 12 vertices and 20 triangles to 42 and 80, then 162 and
// 320.
RoughMesh pebble() {
  constexpr double phi = 1.618033988749895;
  RoughMesh mesh;
  for (const Vec3 v : {Vec3{-1, phi, 0}, Vec3{1, phi, 0}, Vec3{-1, -phi, 0}, Vec3{1, -phi, 0},
                       Vec3{0, -1, phi}, Vec3{0, 1, phi}, Vec3{0, -1, -phi}, Vec3{0, 1, -phi},
                       Vec3{phi, 0, -1}, Vec3{phi, 0, 1}, Vec3{-phi, 0, -1}, Vec3{-phi, 0, 1}}) {
    mesh.vertices.push_back(unit(v));
  }
  mesh.triangles = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                    {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                    {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                    {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int pass = 0; pass < 2; ++pass) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> midpoints;
    const auto midpoint = [&](std::uint64_t a, std::uint64_t b) {
      // The pair is sorted because the two triangles at an edge walk it in opposite directions.
      // Both must find the same midpoint, or the mesh would hold duplicate vertices along its
      // edges.
      const auto key = std::minmax(a, b);
      const auto found = midpoints.find(key);
      if (found != midpoints.end()) return found->second;
      // Copies, not references, since the push_back below may reallocate the vertex list.
      const Vec3 p = mesh.vertices[a];
      const Vec3 q = mesh.vertices[b];
      mesh.vertices.push_back(unit({(p.x + q.x) / 2.0, (p.y + q.y) / 2.0, (p.z + q.z) / 2.0}));
      const std::uint64_t index = mesh.vertices.size() - 1;
      midpoints.emplace(key, index);
      return index;
    };
    // Collected apart because the loop is still reading mesh.triangles. Three corner triangles and
    // the middle one keep the winding of their parent.
    std::vector<Triangle> finer;
    finer.reserve(mesh.triangles.size() * 4);
    for (const Triangle& t : mesh.triangles) {
      const std::uint64_t ab = midpoint(t[0], t[1]);
      const std::uint64_t bc = midpoint(t[1], t[2]);
      const std::uint64_t ca = midpoint(t[2], t[0]);
      finer.push_back({t[0], ab, ca});
      finer.push_back({t[1], bc, ab});
      finer.push_back({t[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    mesh.triangles = std::move(finer);
  }
  for (Vec3& v : mesh.vertices) {
    // The factor stays between 0.90 and 1.10 and depends only on the vertex's position on the
    // sphere. Shared vertices move once, so the surface stays closed; the unequal axis factors
    // then flatten it.
    const double f = 1.0 + 0.06 * std::sin(2.3 * v.x + 0.5) * std::cos(1.9 * v.y - 0.3) +
                     0.04 * std::sin(3.1 * v.z + 1.1);
    v = {1.05 * v.x * f, 0.86 * v.y * f, 0.72 * v.z * f};
  }
  return mesh;
}

// Eight cube corners and six points at distance 2 on the axes form twelve rhombic faces. The four
// corners of a face are coplanar, for instance x - z = 2 for the first, so cutting it along f[0]
// to f[2] leaves it flat.
RoughMesh dodecahedron() {
  RoughMesh mesh;
  mesh.vertices = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1},
                   {1, -1, 1},   {1, 1, 1},   {-1, 1, 1}, {2, 0, 0},   {-2, 0, 0},
                   {0, 2, 0},    {0, -2, 0},  {0, 0, 2},  {0, 0, -2}};
  constexpr std::uint64_t faces[12][4] = {
      {8, 1, 13, 2}, {8, 2, 10, 6}, {8, 6, 12, 5},  {8, 5, 11, 1},  {9, 3, 13, 0},  {9, 0, 11, 4},
      {9, 4, 12, 7}, {9, 7, 10, 3}, {10, 2, 13, 3}, {10, 7, 12, 6}, {11, 0, 13, 1}, {11, 5, 12, 4}};
  for (const auto& f : faces) {
    mesh.triangles.push_back({f[0], f[1], f[2]});
    mesh.triangles.push_back({f[0], f[2], f[3]});
  }
  return mesh;
}

}  // namespace

// Each term is six times the signed volume of the tetrahedron between the origin and a triangle.
// In a closed, consistently wound mesh the parts outside cancel, so the sum does not depend on
// where the mesh lies.
double signed_volume_sum(const RoughMesh& mesh) {
  double sum = 0.0;
  const std::size_t count = mesh.vertices.size();
  for (const Triangle& t : mesh.triangles) {
    if (t[0] >= count || t[1] >= count || t[2] >= count) continue;
    const Vec3 a = mesh.vertices[t[0]];
    const Vec3 b = mesh.vertices[t[1]];
    const Vec3 c = mesh.vertices[t[2]];
    sum += a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) +
           a.z * (b.x * c.y - b.y * c.x);
  }
  return sum;
}

// The absolute value makes the volume independent of whether the winding faces in or out.
double RoughMesh::volume_mm3() const {
  if (triangles.empty()) return 0.0;
  return std::abs(signed_volume_sum(*this)) / 6.0;
}

// A negative specific gravity counts as 0; the factor turns mm³ times specific gravity into
// carats.
double RoughMesh::weight_carats(double specific_gravity) const {
  return volume_mm3() * std::max(specific_gravity, 0.0) * 0.005;
}

std::array<double, 6> RoughMesh::bounds() const {
  if (vertices.empty()) return {};
  // Seeded from the first vertex, since starting at zero would stretch the box to the origin for a
  // mesh lying away from it.
  std::array<double, 6> box{vertices[0].x, vertices[0].y, vertices[0].z,
                            vertices[0].x, vertices[0].y, vertices[0].z};
  for (const Vec3& v : vertices) {
    box[0] = std::min(box[0], v.x);
    box[1] = std::min(box[1], v.y);
    box[2] = std::min(box[2], v.z);
    box[3] = std::max(box[3], v.x);
    box[4] = std::max(box[4], v.y);
    box[5] = std::max(box[5], v.z);
  }
  return box;
}

std::array<double, 3> RoughMesh::extent_mm() const {
  const std::array<double, 6> box = bounds();
  return {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
}

std::string_view rough_preset_name(RoughPreset preset) noexcept {
  switch (preset) {
    case RoughPreset::octahedron_crystal:
      return "Octahedron Crystal";
    case RoughPreset::hexagonal_prism:
      return "Hexagonal Prism (Beryl)";
    case RoughPreset::alluvial_pebble:
      return "Alluvial River Pebble";
    case RoughPreset::tabular_slab:
      return "Tabular Sawed Slab";
    case RoughPreset::garnet_dodecahedron:
      return "Garnet Dodecahedron";
  }
  return "Rough";
}

// Judges the mesh as a whole: {0,1,2} becomes {0,2,1} everywhere or nowhere, so triangles that
// disagree with each other still do afterwards. A zero or NaN sum changes nothing.
void orient_outwards(RoughMesh& mesh) {
  if (!(signed_volume_sum(mesh) < 0.0)) return;
  for (Triangle& t : mesh.triangles) std::swap(t[1], t[2]);
}

void center_mesh(RoughMesh& mesh) {
  if (mesh.vertices.empty()) return;
  const std::array<double, 6> box = mesh.bounds();
  const Vec3 centre{(box[0] + box[3]) / 2.0, (box[1] + box[4]) / 2.0, (box[2] + box[5]) / 2.0};
  for (Vec3& v : mesh.vertices) v = {v.x - centre.x, v.y - centre.y, v.z - centre.z};
}

void center_and_scale_mesh(RoughMesh& mesh, double size) {
  if (mesh.vertices.empty()) return;
  const std::array<double, 6> box = mesh.bounds();
  const Vec3 centre{(box[0] + box[3]) / 2.0, (box[1] + box[4]) / 2.0, (box[2] + box[5]) / 2.0};
  const double largest = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  // The floor prevents a division by zero when all vertices coincide. A largest extent of 4 and a
  // size of 20 give 5, so x = 3 with the centre at 1 moves to 10.
  const double s = size > 0.0 ? size / std::max(largest, 1e-6) : 1.0;
  for (Vec3& v : mesh.vertices) {
    v = {(v.x - centre.x) * s, (v.y - centre.y) * s, (v.z - centre.z) * s};
  }
}

RoughMesh generate_rough_preset(RoughPreset preset, double size_mm) {
  RoughMesh mesh;
  switch (preset) {
    case RoughPreset::octahedron_crystal:
      mesh = octahedron();
      break;
    case RoughPreset::hexagonal_prism:
      mesh = hexagonal_prism();
      break;
    case RoughPreset::alluvial_pebble:
      mesh = pebble();
      break;
    case RoughPreset::tabular_slab:
      mesh = tabular_slab();
      break;
    case RoughPreset::garnet_dodecahedron:
      mesh = dodecahedron();
      break;
    default:
      break;
  }
  // Set before the empty check, so an unknown preset still returns a mesh with the fallback name.
  mesh.name = std::string(rough_preset_name(preset));
  if (mesh.vertices.empty()) return mesh;
  // A NaN size is clamped like a too small one.
  const double size = size_mm >= 2.0 ? std::min(size_mm, 80.0) : 2.0;
  orient_outwards(mesh);
  center_and_scale_mesh(mesh, size);
  return mesh;
}

}  // namespace orvel::authoring
