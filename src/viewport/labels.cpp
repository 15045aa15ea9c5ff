// Facet labels: model points to frame pixels and back, the part of the
// screen each facet facing the viewer covers, and the labels that fit wholly
// on their own facet without crowding each other.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "geometry/vector_ops.hpp"
#include "viewport/viewport.hpp"

namespace orvel::viewport {
namespace {

using geometry::Vec3;

// The camera's right-handed view frame: forward, right and up.
struct ViewFrame {
  Vec3 f;
  Vec3 s;
  Vec3 u;
};

ViewFrame view_frame(const renderer::Camera& camera) noexcept {
  ViewFrame frame;
  frame.f = renderer::normalized(geometry::subtract(camera.target, camera.eye));
  // camera.up need not be perpendicular to the view direction, only not parallel to it, because
  // the frame's own up is rebuilt from right and forward.
  frame.s = renderer::normalized(geometry::cross(frame.f, camera.up));
  // Already of unit length, as the cross product of two perpendicular unit vectors.
  frame.u = geometry::cross(frame.s, frame.f);
  return frame;
}

double aspect_of(const renderer::DisplaySettings& display) noexcept {
  return static_cast<double>(display.width) / static_cast<double>(display.height);
}

struct Accumulator {
  double area = 0.0;
  double x = 0.0;  // triangle centres weighted by area
  double y = 0.0;
  std::vector<ScreenTriangle> triangles;
};

struct Box {
  double x0, y0, x1, y1;
};

// Whether pt lies in the triangle, on either winding, within 1e-6 of its edges.
bool inside(const Point2& pt, const ScreenTriangle& t) noexcept {
  double e[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const ScreenPoint& p = t[i];
    const ScreenPoint& q = t[(i + 1) % 3];
    // The sign tells on which side of edge i the point lies. For the triangle (0,0), (4,0), (0,4)
    // and the point (1,1) the three values are 4, 8 and 4: one sign throughout, so the point is
    // inside.
    e[i] = (q.x - p.x) * (pt.y - p.y) - (pt.x - p.x) * (q.y - p.y);
  }
  constexpr double slack = 1e-6;
  const bool left = e[0] >= -slack && e[1] >= -slack && e[2] >= -slack;
  const bool right = e[0] <= slack && e[1] <= slack && e[2] <= slack;
  return left || right;
}

}  // namespace

std::optional<ScreenPoint> project(const renderer::Camera& camera,
                                   const renderer::DisplaySettings& display,
                                   const renderer::Vec3& point) noexcept {
  const ViewFrame v = view_frame(camera);
  const Vec3 d = geometry::subtract(point, camera.eye);
  const double depth = geometry::dot(d, v.f);
  // Negated so that a NaN depth is rejected too.
  if (!(camera.near < depth && depth < camera.far)) return std::nullopt;
  // Half the height the view covers at the point. In perspective it grows with depth: a 90 degree
  // field of view gives 2 at depth 2.
  const double h = camera.orthographic ? camera.ortho_height / 2.0
                                       : depth * std::tan(camera.fov_y / 2.0);
  const double ndc_x = geometry::dot(d, v.s) / h / aspect_of(display);
  const double ndc_y = geometry::dot(d, v.u) / h;
  // Maps -1..1 onto the frame and flips y, since pixel rows count downwards. In an 800 by 600
  // frame, (0.5, 0.5) lands on pixel (600, 150).
  return ScreenPoint{(ndc_x * 0.5 + 0.5) * display.width, (0.5 - ndc_y * 0.5) * display.height,
                     depth};
}

Ray unproject(const renderer::Camera& camera, const renderer::DisplaySettings& display, double x,
              double y) noexcept {
  const ViewFrame v = view_frame(camera);
  // Undoes the pixel mapping of project. The aspect is multiplied in here, so a and b are both in
  // units of half the view height.
  const double a = aspect_of(display) * (x / display.width - 0.5) * 2.0;
  const double b = (0.5 - y / display.height) * 2.0;
  if (camera.orthographic) {
    const double h = camera.ortho_height / 2.0;
    // Orthographic rays are parallel, so the pixel shifts the origin and leaves the direction
    // alone.
    const Vec3 origin = geometry::add(
        camera.eye, geometry::add(geometry::scaled(v.s, a * h), geometry::scaled(v.u, b * h)));
    return {origin, v.f};
  }
  const double t = std::tan(camera.fov_y / 2.0);
  // The forward vector has length 1, so the sideways offsets are those at depth 1, where half the
  // view height is t.
  const Vec3 direction = geometry::add(
      v.f, geometry::add(geometry::scaled(v.s, a * t), geometry::scaled(v.u, b * t)));
  return {camera.eye, renderer::normalized(direction)};
}

std::vector<LabelCandidate> facet_label_candidates(const renderer::SceneSnapshot& scene) {
  if (!scene.mesh) return {};
  const renderer::MeshSnapshot& mesh = *scene.mesh;
  const renderer::Camera& camera = scene.camera;
  const Vec3 orthographic_view =
      renderer::normalized(geometry::subtract(camera.eye, camera.target));

  // Keyed by id text, so candidates come out in byte-wise id order.
  std::map<std::string_view, Accumulator> facets;
  for (const renderer::Triangle& t : mesh.triangles) {
    if (is_display_blank(t.facet)) continue;
    const renderer::Vertex& a = mesh.vertices[t.a];
    // The triangles are flat, so any corner would give the same answer to which side the eye is
    // on; the first one will do.
    const Vec3 view = camera.orthographic
                          ? orthographic_view
                          : renderer::normalized(geometry::subtract(camera.eye, a.position));
    if (!(geometry::dot(view, a.normal) > 0.001)) continue;  // only facets turned to the viewer
    const auto p = project(camera, scene.display, a.position);
    const auto q = project(camera, scene.display, mesh.vertices[t.b].position);
    const auto r = project(camera, scene.display, mesh.vertices[t.c].position);
    // A triangle with a corner outside the near and far planes is dropped whole, not clipped.
    if (!p || !q || !r) continue;
    // Half the cross product of two edges; the absolute value makes the winding irrelevant. (0,0),
    // (4,0), (0,3) gives 6.
    const double area = std::abs((q->x - p->x) * (r->y - p->y) - (r->x - p->x) * (q->y - p->y)) / 2.0;
    // The key only views the triangle's id text, which the scene's mesh holds until the candidate
    // takes its own copy.
    Accumulator& sum = facets[t.facet];
    sum.area += area;
    sum.x += (p->x + q->x + r->x) / 3.0 * area;
    sum.y += (p->y + q->y + r->y) / 3.0 * area;
    sum.triangles.push_back({*p, *q, *r});
  }

  std::vector<LabelCandidate> candidates;
  candidates.reserve(facets.size());
  for (auto& [id, sum] : facets) {
    // Keeps a facet projected to nothing from dividing by zero below.
    if (!(sum.area > 0.0)) continue;
    // Triangles of area 6 and 2 centred at x = 10 and 30 give (60 + 60) / 8 = 15, nearer the
    // larger one.
    candidates.push_back({std::string(id), {sum.x / sum.area, sum.y / sum.area}, sum.area,
                          std::move(sum.triangles)});
  }
  // Stability matters: facets of equal area keep the id order of the map, so the result is
  // repeatable.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const LabelCandidate& a, const LabelCandidate& b) {
                     return a.priority > b.priority;
                   });
  return candidates;
}

std::vector<std::size_t> place_labels(std::span<const LabelCandidate> candidates,
                                      std::span<const LabelBox> boxes, double margin) {
  // A candidate without a box, or a box without a candidate, is ignored.
  const std::size_t n = std::min(candidates.size(), boxes.size());
  std::vector<std::size_t> kept;
  std::vector<Box> taken;
  for (std::size_t i = 0; i < n; ++i) {
    const LabelCandidate& candidate = candidates[i];
    if (candidate.triangles.empty()) continue;
    const double half_w = boxes[i].width / 2.0;
    const double half_h = boxes[i].height / 2.0;
    const Box box{candidate.anchor.x - half_w, candidate.anchor.y - half_h,
                  candidate.anchor.x + half_w, candidate.anchor.y + half_h};
    const Point2 corners[4] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x0, box.y1}, {box.x1, box.y1}};
    // Each corner may lie in a different triangle of the facet. On a convex facet four corners
    // inside put the whole box inside.
    const bool on_facet = std::all_of(std::begin(corners), std::end(corners), [&](const Point2& c) {
      return std::any_of(candidate.triangles.begin(), candidate.triangles.end(),
                         [&](const ScreenTriangle& t) { return inside(c, t); });
    });
    if (!on_facet) continue;
    const Box grown{box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
    // Boxes that only touch do not overlap.
    const bool crowded = std::any_of(taken.begin(), taken.end(), [&](const Box& k) {
      return grown.x0 < k.x1 && grown.x1 > k.x0 && grown.y0 < k.y1 && grown.y1 > k.y0;
    });
    if (crowded) continue;
    // The grown box is stored, so the margins of both labels add up. With a margin of 4, a box
    // ending at x = 100 rules out a neighbour starting at 107 but allows one at 108.
    taken.push_back(grown);
    kept.push_back(i);
  }
  return kept;
}

std::vector<FacetLabel> Controller::facet_labels() const {
  if (!labels_visible_ || !scene_ || scene_->mode != renderer::ViewMode::engineering) return {};
  std::vector<FacetLabel> labels;
  for (LabelCandidate& candidate : facet_label_candidates(*scene_)) {
    // A facet the panel has not named, or named with an empty label, gets no label; the others
    // keep the order of largest area first.
    const auto found = facet_names_.find(candidate.facet_id);
    if (found == facet_names_.end() || found->second.label.empty()) continue;
    const FacetName& name = found->second;
    // The id is moved out only after the lookup has used it. The names are copied, because the
    // controller needs them again for later calls.
    labels.push_back({std::move(candidate.facet_id), name.label, name.tier_label, name.tier_id,
                      name.index_text, candidate.anchor, candidate.priority,
                      std::move(candidate.triangles)});
  }
  return labels;
}

}  // namespace orvel::viewport
