// The stone as the renderer draws it: faces fanned into triangles with flat
// normals, the facet half-spaces the gem preview traces, a replay prefix
// closed by a display box, and the engineering view's flat colours.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "geometry/vector_ops.hpp"
#include "viewport/viewport.hpp"

namespace orvel::viewport {
namespace {

using geometry::Vec3;

// is_display_blank knows a box face by this text alone, so it must stay in step with the design
// and tier keys set in box_id.
constexpr std::string_view display_prefix = "display/blank/";
constexpr std::string_view scene_version = "orvel-viewport-scene-v1";

base::Diagnostic viewport_error(base::Code code, std::string subject) {
  return base::Diagnostic{code, base::Severity::error, "viewport.scene", {}, {},
                          std::move(subject), std::string(scene_version), 0};
}

// Diagnostics of any other severity do not stop design_stone or replay_stone.
bool has_error(const std::vector<base::Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(), [](const base::Diagnostic& d) {
    return d.severity == base::Severity::error;
  });
}

// The six faces of the display box, in the order +x, -x, +y, -y, +z, -z.
constexpr std::array<const char*, 6> box_keys{"+x", "-x", "+y", "-y", "+z", "-z"};

// Only the index key differs between the six faces, which is what keeps their ids distinct.
domain::FacetSemanticId box_id(std::string_view key) {
  domain::FacetSemanticId id;
  id.design_key = "display";
  id.tier_key = "blank";
  id.generator_key = "box";
  id.index_key = std::string(key);
  return id;
}

// The palette of the engineering view, by the side of the facet's tier.
constexpr std::array<renderer::Color, 4> crown_cycle{{{0.52f, 0.68f, 0.90f, 1.0f},
                                                      {0.64f, 0.77f, 0.95f, 1.0f},
                                                      {0.43f, 0.59f, 0.83f, 1.0f},
                                                      {0.58f, 0.73f, 0.87f, 1.0f}}};
constexpr std::array<renderer::Color, 4> pavilion_cycle{{{0.90f, 0.66f, 0.46f, 1.0f},
                                                         {0.95f, 0.75f, 0.55f, 1.0f},
                                                         {0.83f, 0.57f, 0.40f, 1.0f},
                                                         {0.88f, 0.70f, 0.52f, 1.0f}}};
constexpr renderer::Color girdle_color{0.70f, 0.72f, 0.76f, 1.0f};
constexpr renderer::Color table_color{0.80f, 0.86f, 0.95f, 1.0f};
constexpr renderer::Color culet_color{0.86f, 0.60f, 0.44f, 1.0f};
constexpr renderer::Color temporary_color{0.70f, 0.62f, 0.86f, 1.0f};

}  // namespace

Vec3 Bounds::center() const noexcept {
  return {(min.x + max.x) / 2.0, (min.y + max.y) / 2.0, (min.z + max.z) / 2.0};
}

double Bounds::radius() const noexcept {
  const double dx = max.x - min.x;
  const double dy = max.y - min.y;
  const double dz = max.z - min.z;
  // A box measuring 2 by 2 by 1 has a diagonal of 3 and so a radius of 1.5.
  return 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool is_display_blank(std::string_view facet_id) noexcept {
  return facet_id.starts_with(display_prefix);
}

// Each face's normal comes from its loop and is then turned away from the middle of the solid.
// That relies on a convex solid, as half-spaces produce.
StoneView stone_from_solid(const geometry::Solid& solid, std::span<const geometry::Plane> planes,
                           std::uint64_t value) {
  auto mesh = std::make_shared<renderer::MeshSnapshot>();
  mesh->revision = value;
  auto facet_planes = std::make_shared<std::vector<renderer::FacetPlane>>();

  Vec3 centre;
  // The mean of the vertices lies inside a convex solid, so it can tell outward from inward for
  // every face.
  for (const geometry::Vertex& v : solid.vertices) centre = geometry::add(centre, v.position);
  if (!solid.vertices.empty()) {
    centre = geometry::divided(centre, static_cast<double>(solid.vertices.size()));
  }

  // The first plane of each id text; a face takes the plane its id names.
  std::unordered_map<std::string, std::size_t> plane_of;
  plane_of.reserve(planes.size());
  for (std::size_t i = 0; i < planes.size(); ++i) plane_of.try_emplace(planes[i].id.to_string(), i);

  // One vertex per corner is exact when no face is skipped; for triangles it is an upper bound, as
  // n corners give n - 2. A cube has 24 corners and 12 triangles.
  std::size_t corner_count = 0;
  for (const geometry::Face& face : solid.faces) corner_count += face.loop.size();
  mesh->vertices.reserve(corner_count);
  mesh->triangles.reserve(corner_count);
  facet_planes->reserve(solid.faces.size());

  constexpr double inf = std::numeric_limits<double>::infinity();
  // Inverted infinite limits, so that the first corner replaces both.
  Vec3 low{inf, inf, inf};
  Vec3 high{-inf, -inf, -inf};

  for (const geometry::Face& face : solid.faces) {
    const std::size_t n = face.loop.size();
    if (n < 3) continue;
    Vec3 normal;
    Vec3 sum;
    for (std::size_t i = 0; i < n; ++i) {
      const Vec3& p = solid.vertices[face.loop[i]].position;
      const Vec3& q = solid.vertices[face.loop[(i + 1) % n]].position;
      // Summing over the edges gives a vector along the normal, twice the face's area long, and
      // three corners in a line do no harm. The unit square (0,0), (1,0), (1,1), (0,1) at z = 0
      // sums to (0, 0, 2).
      normal.x += (p.y - q.y) * (p.z + q.z);
      normal.y += (p.z - q.z) * (p.x + q.x);
      normal.z += (p.x - q.x) * (p.y + q.y);
      sum = geometry::add(sum, p);
    }
    const double length = geometry::length(normal);
    // Leaves out a face without area, and one with NaN coordinates, before the division.
    if (!(length > 0.0)) continue;
    normal = geometry::divided(normal, length);
    const Vec3 face_centre = geometry::divided(sum, static_cast<double>(n));
    // Negative when the normal points into the solid. The normal is flipped below but d keeps its
    // sign, because the fan needs to know which way the loop ran.
    const double d = geometry::dot(geometry::subtract(face_centre, centre), normal);
    if (d < 0.0) normal = geometry::scaled(normal, -1.0);

    // Must be read before this face's corners are added: it is the index of the first of them.
    const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
    // Corners are repeated for each face rather than shared, since each copy carries that face's
    // flat normal.
    for (const std::uint64_t corner : face.loop) {
      const Vec3& p = solid.vertices[corner].position;
      mesh->vertices.push_back({p, normal});
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    // A loop that runs clockwise seen from outside is fanned the other way,
    // so every triangle is counter-clockwise from outside.
    for (std::size_t k = 3; k <= n; ++k) {
      const auto second = base + static_cast<std::uint32_t>(k - 2);
      const auto third = base + static_cast<std::uint32_t>(k - 1);
      if (d >= 0.0) {
        mesh->triangles.push_back({base, second, third, face.id});
      } else {
        mesh->triangles.push_back({base, third, second, face.id});
      }
    }
    // A face whose id names no given plane is still drawn; it just adds no half-space.
    if (const auto found = plane_of.find(face.id); found != plane_of.end()) {
      const geometry::Plane& plane = planes[found->second];
      facet_planes->push_back({plane.normal, plane.offset, face.id});
    }
  }

  StoneView view;
  // Without vertices the limits are still infinite, so the bounds keep their zero default.
  if (!mesh->vertices.empty()) view.bounds = {low, high};
  view.mesh = std::move(mesh);
  view.facet_planes = std::move(facet_planes);
  view.boxed = false;
  return view;
}

base::Expected<StoneView> design_stone(const domain::Design& design, std::uint64_t value) {
  geometry::DesignReconstruction built = geometry::reconstruct_design(design);
  // Checked before the solid, so a design whose expansion failed is never drawn from the planes
  // that did come out.
  if (has_error(built.expansion.diagnostics)) {
    return std::unexpected(std::move(built.expansion.diagnostics));
  }
  if (built.reconstruction.solid) {
    return stone_from_solid(*built.reconstruction.solid, built.expansion.planes, value);
  }
  // The reconstruction's own diagnostics explain more, so the general error is used only when
  // there are none. Either way the caller gets at least one.
  if (!built.reconstruction.diagnostics.empty()) {
    return std::unexpected(std::move(built.reconstruction.diagnostics));
  }
  return base::failure<StoneView>(viewport_error("design_not_drawable", design.stable_key));
}

base::Expected<StoneView> replay_stone(const domain::Design& design, const Bounds& framing,
                                       std::span<const std::string> cut_ids, std::uint64_t value) {
  geometry::PlaneExpansion expansion = geometry::planes_from_design(design);
  if (has_error(expansion.diagnostics)) return std::unexpected(std::move(expansion.diagnostics));

  // Holds views into cut_ids, which outlives the set. An id that matches no plane of the design
  // has no effect.
  const std::unordered_set<std::string_view> cut(cut_ids.begin(), cut_ids.end());
  std::vector<geometry::Plane> planes;
  for (geometry::Plane& plane : expansion.planes) {
    if (cut.contains(plane.id.to_string())) planes.push_back(std::move(plane));
  }

  // A framing radius of 10 gives 0.8. The floor keeps the box from collapsing when the framing is
  // a single point.
  const double margin = std::max(0.08 * framing.radius(), 1e-6);
  const Vec3& lo = framing.min;
  const Vec3& hi = framing.max;
  // Outward normals with offsets along them, in the order of box_keys. On the low sides the offset
  // changes sign: with lo.x = -5 and a margin of 0.8 it is 5.8 along -x, which puts the face at x
  // = -5.8.
  const std::array<std::pair<Vec3, double>, 6> box{{{{1.0, 0.0, 0.0}, hi.x + margin},
                                                    {{-1.0, 0.0, 0.0}, margin - lo.x},
                                                    {{0.0, 1.0, 0.0}, hi.y + margin},
                                                    {{0.0, -1.0, 0.0}, margin - lo.y},
                                                    {{0.0, 0.0, 1.0}, hi.z + margin},
                                                    {{0.0, 0.0, -1.0}, margin - lo.z}}};
  // The first few cuts alone seldom enclose a volume; these six planes bound the stone whatever
  // has been cut.
  for (std::size_t i = 0; i < box.size(); ++i) {
    planes.push_back({box[i].first, box[i].second, box_id(box_keys[i])});
  }

  const geometry::Reconstruction built =
      geometry::reconstruct(planes, geometry::design_reconstruction_options());
  if (!built.solid) {
    if (!built.diagnostics.empty()) return std::unexpected(built.diagnostics);
    return base::failure<StoneView>(viewport_error("replay_prefix_not_drawable", design.stable_key));
  }
  // planes includes the box here, so box faces get half-spaces for the gem preview as well.
  StoneView view = stone_from_solid(*built.solid, planes, value);
  view.boxed = true;
  return view;
}

std::shared_ptr<const std::vector<renderer::FacetStyle>> engineering_styles(
    const domain::Design& design) {
  std::map<base::TierId, renderer::Color> colour_of;
  std::size_t crowns = 0;
  std::size_t pavilions = 0;
  for (const domain::Tier& tier : design.tiers) {
    renderer::Color colour = girdle_color;
    switch (tier.side) {
      // Each side has its own counter, so tiers of other sides in between do not disturb the
      // cycle. Crown, pavilion, crown takes crown colours 0 and 1 and pavilion colour 0; a fifth
      // crown tier starts again at 0.
      case domain::FacetSide::crown: colour = crown_cycle[crowns++ % 4]; break;
      case domain::FacetSide::pavilion: colour = pavilion_cycle[pavilions++ % 4]; break;
      case domain::FacetSide::table: colour = table_color; break;
      case domain::FacetSide::culet: colour = culet_color; break;
      case domain::FacetSide::temporary: colour = temporary_color; break;
      default: break;  // the girdle and any other value
    }
    // If a tier id occurs twice, the first colour stands.
    colour_of.try_emplace(tier.id, colour);
  }
  auto styles = std::make_shared<std::vector<renderer::FacetStyle>>();
  // Holding the shared pointer keeps the expansion alive while the reference below is in use.
  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(design);
  const domain::Expansion& expansion = *shared_expansion;
  styles->reserve(expansion.facets.size());
  for (const domain::FacetInstance& facet : expansion.facets) {
    const auto found = colour_of.find(facet.semantic_id.tier_id);
    // A facet whose tier is not in the design gets no style.
    if (found != colour_of.end()) styles->push_back({facet.semantic_id.to_string(), found->second});
  }
  return styles;
}

std::optional<domain::FacetSemanticId> facet_for(const domain::Design& design,
                                                 std::string_view facet_id) {
  if (is_display_blank(facet_id)) return std::nullopt;
  // Expands the design afresh and compares id texts one by one, so the cost grows with the number
  // of facets. The first match is returned.
  for (domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    if (facet.semantic_id.to_string() == facet_id) return std::move(facet.semantic_id);
  }
  return std::nullopt;
}

}  // namespace orvel::viewport
