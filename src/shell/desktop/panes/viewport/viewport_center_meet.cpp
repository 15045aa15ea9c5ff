// Centring on a meet by clicking it: while a centring transform offers its
// meets, a click near a visible meet of the current design's stone chooses
// it. The view shows the staged result, so the meets are moved by the
// offset between the result's centre and the current stone's.

#include <imgui.h>

#include <cmath>
#include <vector>

#include "geometry/geometry.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::detail {
using geometry::add;
using geometry::cross;
using geometry::dot;
using geometry::scaled;
using geometry::subtract;

// Gives a choice only while the open session is a centring transform set to a meet, and the
// snapshot holds that meet's node. The chosen index is checked against the session's meets before
// it is used. The node found lies in the snapshot's own tree, so the result must not outlive the
// snapshot passed in.
std::optional<CenterMeet> center_meet(const TransformSession* session,
                                      const std::shared_ptr<const TreeSnapshot>& snapshot) {
  if (session == nullptr || session->kind() != TransformKind::center || !snapshot) return std::nullopt;
  const TransformSettings& settings = session->settings();
  if (!settings.on_meet || settings.meet >= session->meets().size()) return std::nullopt;
  const Node* node = node_named(snapshot->root, ids::transform_meet);
  if (node == nullptr) return std::nullopt;
  const authoring::StoneMeet& meet = session->meets()[settings.meet];
  return CenterMeet{session, meet.vertex, meet.position, node};
}

// `solid` is the current stone, not yet moved, and `offset` is what carries it to where the view
// shows it. The key returned is the meet's vertex index.
std::optional<std::uint64_t> meet_clicked(const TransformSession& session, const geometry::Solid& solid,
                                          geometry::Vec3 offset, const renderer::SceneSnapshot& scene, ImVec2 mouse,
                                          ImVec2 image_min, float scale_x, float scale_y) {
  // Moving the camera back by the offset gives the same view of the unmoved solid as the real
  // camera has of the moved one, so the solid need not be copied and shifted.
  renderer::Camera camera = scene.camera;
  camera.eye = subtract(camera.eye, offset);
  camera.target = subtract(camera.target, offset);
  const std::vector<bool> facing = facing_faces(solid, camera);
  // A vertex counts as seen once one face turned to the camera has it in its loop, so corners on
  // the silhouette, shared with a hidden face, can still be clicked.
  std::vector<bool> seen(solid.vertices.size(), false);
  for (std::size_t f = 0; f < solid.faces.size(); ++f) {
    if (!facing[f]) continue;
    for (const std::uint64_t index : solid.faces[f].loop) seen[index] = true;
  }
  std::optional<std::uint64_t> best;
  // The reach in logical pixels. The comparison is strict, so a meet exactly 16 away is missed,
  // and of two equally near the first is kept.
  double nearest = 16.0;
  for (const authoring::StoneMeet& meet : session.meets()) {
    if (meet.vertex >= seen.size() || !seen[meet.vertex]) continue;
    const std::optional<viewport::ScreenPoint> p =
        viewport::project(scene.camera, scene.display, add(meet.position, offset));
    if (!p) continue;
    // Projection gives frame pixels, the mouse is in logical ones: with image_min.x 100 and scale
    // 2, p->x 400 lies at 300.
    const double d = std::hypot(image_min.x + p->x / scale_x - mouse.x, image_min.y + p->y / scale_y - mouse.y);
    if (d < nearest) {
      nearest = d;
      best = meet.vertex;
    }
  }
  return best;
}

// Works the offset out once per evaluation of the session and keeps it in the panel. It stays zero
// when the result can't be applied or either solid is absent, and that zero is kept for the
// evaluation too.
geometry::Vec3 shown_offset(ViewportPanel& panel, const TransformSession& session,
                            const application::Application& app) {
  const auto evaluation = static_cast<std::int64_t>(session.evaluation());
  if (panel.offset_evaluation == evaluation) return panel.offset;
  geometry::Vec3 offset{};
  if (session.appliable() && session.staged()->preview.solid) {
    const application::StoneFacts facts = app.stone_facts(session.design_id());
    if (facts.solid) {
      offset = subtract(geometry::bounds_center(*session.staged()->preview.solid), geometry::bounds_center(*facts.solid));
    }
  }
  panel.offset_evaluation = evaluation;
  panel.offset = offset;
  return offset;
}

}  // namespace orvel::shell::desktop::detail
