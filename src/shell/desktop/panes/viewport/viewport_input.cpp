// What the pointer and keys do on the viewport's image: drags, wheel,
// trackpad and keys move the camera; a click selects a facet or locks a
// point of the tier on the mast; hovering marks the facet under the pointer.
// Each reads the image button drawn just before it.

#include <imgui.h>

#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::detail {
namespace {

constexpr double key_step = 0.08726646259971647;  // 5 degrees, radians
// Logical pixels the pointer must travel with a button held before the press becomes a drag; a
// release short of that is still a click.
constexpr float drag_threshold = 3.0f;

// The product of the pinch factors fed since the last take; 1 means no pinch. It is a reference so
// that feeding can multiply it and taking can reset it.
float& pending_pinch_scale() { return frame_context().input.pinch_scale; }

// The frame pixel under a logical point; none left of or above the image.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pick_pixel(const ImageFrame& image, ImVec2 mouse) {
  const float x = (mouse.x - image.min.x) * image.scale_x;
  const float y = (mouse.y - image.min.y) * image.scale_y;
  // Written as a negation so that NaN is refused as well; converting NaN or a negative such as -3
  // to an unsigned integer would be undefined. With image.min.x 50 and scale 2, a mouse x of 170.5
  // gives pixel 241.
  if (!(x >= 0.0f && y >= 0.0f)) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
}

// Where a model point shows on screen, logical pixels.
std::optional<ImVec2> on_screen(const renderer::SceneSnapshot& scene, const ImageFrame& image,
                                const geometry::Vec3& point) {
  const std::optional<viewport::ScreenPoint> p = viewport::project(scene.camera, scene.display, point);
  if (!p) return std::nullopt;
  return ImVec2(image.min.x + static_cast<float>(p->x) / image.scale_x,
                image.min.y + static_cast<float>(p->y) / image.scale_y);
}

// A click on the tier on the mast's stone: a ray while meets are being
// picked, else the meet target or edge under the pointer.
void live_stone_click(const LiveFacetSession& session, const renderer::SceneSnapshot& scene,
                      const ImageFrame& image, ImVec2 mouse, WorkstationModel& model) {
  if (model.picking_shown()) {
    const float x = (mouse.x - image.min.x) * image.scale_x;
    const float y = (mouse.y - image.min.y) * image.scale_y;
    const viewport::Ray ray = viewport::unproject(scene.camera, scene.display, x, y);
    (void)model.dispatch("liveFacet.pickRay", pick_ray_value(ray));
    return;
  }
  const authoring::LiveStone& stone = session.stone();
  const std::vector<authoring::StoneMeet>& vertices = stone.vertices();
  // A vertex out of range or one that doesn't project has no screen position. Its meet or edge is
  // still listed below, with that position empty.
  const auto at = [&](std::uint64_t vertex) -> std::optional<ImVec2> {
    if (vertex >= vertices.size()) return std::nullopt;
    return on_screen(scene, image, vertices[vertex].position);
  };
  std::vector<ScreenMeet> meets;
  // Without a live result there are no meet targets, but the stone's edges are still offered to
  // the click.
  if (session.live()) {
    for (const authoring::MeetTarget& target : session.live()->assessment.touched) {
      meets.push_back(ScreenMeet{target.meet, at(target.meet)});
    }
  }
  std::vector<ScreenEdge> edges;
  for (const geometry::Edge& edge : stone.solid().edges) {
    edges.push_back(ScreenEdge{edge.first, edge.second, at(edge.first), at(edge.second)});
  }
  if (const std::optional<LiveClick> click = live_click(meets, edges, mouse)) {
    (void)model.dispatch(click->command, click->value);
  }
}

}  // namespace

// The range test also refuses NaN, zero and negative factors, which matters because camera_input
// divides by the product. Factors that arrive within one frame multiply: 1.1 twice makes 1.21.
void feed_viewport_pinch_scale(float factor) noexcept {
  if (factor > 0.05f && factor < 20.0f) pending_pinch_scale() *= factor;
}

// Resets the factor to 1 as it reads it, so a pinch is applied once and not again on the next
// frame.
float take_viewport_pinch_scale() noexcept { return std::exchange(pending_pinch_scale(), 1.0f); }

// Each kind of input changes a copy of the camera and hands it back through set_camera with a word
// naming its source. Pans divide by the image height, so the image must not be empty.
void camera_input(ViewportPanel& panel, const ImageFrame& image) {
  ImGuiIO& io = ImGui::GetIO();
  viewport::Controller& controller = panel.controller;
  const float h = image.max.y - image.min.y;
  // The height of the scene visible at the camera's distance. Dividing by the image height turns
  // pixels into scene units: with a span of 3 over 600 pixels, a drag of 60 pans by 0.3.
  const auto span = [&](const viewport::OrbitCamera& camera) {
    return 2.0 * camera.distance * std::tan(camera.fov / 2.0);
  };

  // Cleared on the press and not on the release, because image_clicks reads it on the release to
  // tell a click from a drag.
  if (ImGui::IsItemActivated()) panel.dragged = false;
  if (ImGui::IsItemActive() && (ImGui::IsMouseDragging(ImGuiMouseButton_Left, drag_threshold) ||
                                ImGui::IsMouseDragging(ImGuiMouseButton_Right, drag_threshold) ||
                                ImGui::IsMouseDragging(ImGuiMouseButton_Middle, drag_threshold))) {
    // Stays set for the rest of the press, so bringing the pointer back to where it started
    // doesn't turn a drag into a click.
    panel.dragged = true;
  }
  const ImVec2 delta = io.MouseDelta;
  if (ImGui::IsItemActive() && panel.dragged && (delta.x != 0.0f || delta.y != 0.0f)) {
    viewport::OrbitCamera camera = controller.camera();
    // Read anew each frame, so pressing or letting go of Shift during a left drag switches between
    // panning and orbiting.
    const bool pan = io.MouseDown[ImGuiMouseButton_Right] || io.MouseDown[ImGuiMouseButton_Middle] || io.KeyShift;
    if (pan) {
      camera.pan(-delta.x * span(camera) / h, delta.y * span(camera) / h);
    } else {
      // Radians per logical pixel: a drag of 100 pixels turns the camera by 0.8, about 46 degrees.
      camera.orbit(-0.008 * delta.x, 0.008 * delta.y);
    }
    controller.set_camera(camera, "drag");
  }

  // A pinch made anywhere but over the image is dropped.
  const float pinch = take_viewport_pinch_scale();
  // One of these acts per frame: a pinch goes before the wheel, and a wheel with sideways motion
  // is taken as a trackpad, whose two axes orbit, or pan with Shift. A purely vertical scroll
  // zooms.
  if (ImGui::IsItemHovered()) {
    viewport::OrbitCamera camera = controller.camera();
    const float w = io.MouseWheel;
    const float wh = io.MouseWheelH;
    if (std::fabs(pinch - 1.0f) > 0.0001f) {
      // The zoom factor runs opposite to the pinch: spreading to 1.25 gives 0.8, on the same side
      // of 1 as the Equal key's 0.88.
      camera.zoom(1.0 / pinch);
      controller.set_camera(camera, "pinch");
    } else if (wh == 0.0f && w != 0.0f) {
      // A power keeps scrolling even: two steps of 1 give 0.88 * 0.88 = 0.7744, the same as one
      // step of 2, and a step of -1 undoes a step of 1.
      camera.zoom(std::pow(0.88, w));
      controller.set_camera(camera, "zoom");
    } else if (wh != 0.0f) {
      if (io.KeyShift) {
        camera.pan(-28.0 * wh * span(camera) / h, 28.0 * w * span(camera) / h);
      } else {
        camera.orbit(-0.14 * wh, 0.14 * w);
      }
      controller.set_camera(camera, "trackpad");
    }
  }

  // Not while the toolbar's popup is open: the arrows are its own then.
  if (window_holds_keys()) {
    viewport::OrbitCamera camera = controller.camera();
    if (ImGui::IsKeyPressed(ImGuiKey_LeftArrow, true)) camera.orbit(key_step, 0.0);
    if (ImGui::IsKeyPressed(ImGuiKey_RightArrow, true)) camera.orbit(-key_step, 0.0);
    if (ImGui::IsKeyPressed(ImGuiKey_UpArrow, true)) camera.orbit(0.0, key_step);
    if (ImGui::IsKeyPressed(ImGuiKey_DownArrow, true)) camera.orbit(0.0, -key_step);
    if (ImGui::IsKeyPressed(ImGuiKey_Equal, true)) camera.zoom(0.88);
    if (ImGui::IsKeyPressed(ImGuiKey_Minus, true)) camera.zoom(1.0 / 0.88);
    // Restores distance and pan but leaves the viewing angles alone, as the gizmo's reset does in
    // apply_gizmo_choice.
    if (ImGui::IsKeyPressed(ImGuiKey_F, true)) {
      camera.distance = 3.2;
      camera.pan_x = 0.0;
      camera.pan_y = 0.0;
    }
    controller.set_camera(camera, "keyboard");
  }
}

// Only a left release that ends an undragged press on the image counts. A live facet session takes
// the click first, then a centring choice, and only then is a facet selected. The first two return
// even when nothing was hit, so a near miss doesn't change the selection; without a scene both are
// passed over.
void image_clicks(ViewportPanel& panel, const ViewportSurface& surface, const ImageFrame& image,
                  WorkstationModel& model, const application::Application& app) {
  if (!(ImGui::IsItemDeactivated() && !panel.dragged && ImGui::IsMouseReleased(ImGuiMouseButton_Left))) return;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const renderer::SceneSnapshot* scene = panel.controller.scene();
  if (const LiveFacetSession* session = model.live_facet(); session != nullptr && scene != nullptr) {
    live_stone_click(*session, *scene, image, mouse, model);
    return;
  }
  if (const std::optional<CenterMeet> choice = center_meet(model.transform_session(), cached_snapshot());
      choice && scene != nullptr) {
    const application::StoneFacts facts = app.stone_facts(choice->session->design_id());
    if (!facts.solid) return;
    const geometry::Vec3 offset = shown_offset(panel, *choice->session, app);
    if (const std::optional<std::uint64_t> key = meet_clicked(*choice->session, *facts.solid, offset, *scene, mouse,
                                                              image.min, image.scale_x, image.scale_y)) {
      // 24 characters are enough, since a 64-bit number has at most 20 digits. to_chars writes no
      // terminator, so the string is built up to the end it returns.
      std::array<char, 24> digits{};
      const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *key).ptr;
      (void)model.dispatch("transform.centerOnMeet", std::string(digits.data(), end));
    }
    return;
  }
  const auto pixel = pick_pixel(image, mouse);
  if (!pixel) return;
  const std::optional<std::string> hit = panel.controller.pick(surface.backend, pixel->first, pixel->second);
  if (!hit) return;
  const viewport::LiveView* live = panel.controller.live();
  // The hit is looked up in the live view's design when there is one, and otherwise in the
  // application's current design.
  const domain::Design* design = live != nullptr ? &live->design : app.current_design();
  if (design == nullptr) return;
  if (const std::optional<domain::FacetSemanticId> facet = viewport::facet_for(*design, *hit)) {
    (void)model.dispatch("selection.facet", "viewport:" + facet->to_string());
  }
}

// Picks only when the pointer or the scene has changed since the last pick, so a resting pointer
// costs nothing. Hover is dropped while the button is held, which keeps marks from flickering
// across facets during a drag.
void image_hover(ViewportPanel& panel, const ViewportSurface& surface, const ImageFrame& image) {
  viewport::Controller& controller = panel.controller;
  if (!ImGui::IsItemHovered() || ImGui::IsItemActive()) {
    controller.set_hovered(std::nullopt);
    // Forgetting the scene makes a pointer that comes back to the same spot pick again; otherwise
    // the early return below could leave the cleared hover empty.
    panel.hover_scene = 0;
    return;
  }
  const renderer::SceneSnapshot* scene = controller.scene();
  if (scene == nullptr) return;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // The scene is known by its sequence number: a new scene can be allocated
  // at the old one's address.
  if (panel.hover_mouse == std::pair{mouse.x, mouse.y} && panel.hover_scene == scene->sequence) return;
  const auto pixel = pick_pixel(image, mouse);
  controller.set_hovered(pixel ? controller.pick(surface.backend, pixel->first, pixel->second) : std::nullopt);
  panel.hover_mouse = {mouse.x, mouse.y};
  panel.hover_scene = scene->sequence;
}

}  // namespace orvel::shell::desktop::detail
