// The viewport controller's drawing side: when a new scene is needed, when
// the gem preview just refines the one it has, and when nothing needs
// drawing; picking through the backend; the status line.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "renderer/gem/gem.hpp"
#include "viewport/viewport.hpp"

namespace orvel::viewport {
namespace {

// Decides for each frame whether to build a new scene, send the held one again for more samples,
// or draw nothing, and keeps what the backend reports for the next decision. render leads: it
// takes a scene from make_scene when the old one is gone or has another size, and stores it only
// once the backend has drawn it. The setters elsewhere in the controller steer this by dropping
// the scene. pick answers from the last scene drawn, so it finds nothing before a successful
// render.
constexpr renderer::Color viewport_background{0.055f, 0.066f, 0.086f, 1.0f};

}  // namespace

// Needs a stone, which render checks first. The camera is a parameter because an animated frame
// passes a moved copy of the stored one.
std::shared_ptr<const renderer::SceneSnapshot> Controller::make_scene(const ViewportFrame& frame,
                                                                      const OrbitCamera& camera,
                                                                      bool animated) {
  const renderer::ViewMode m = mode();
  auto scene = std::make_shared<renderer::SceneSnapshot>();
  scene->sequence = ++scene_counter_;
  scene->mesh = stone_->mesh;
  // A frame without height counts as square, which avoids a division by zero.
  const double aspect =
      frame.height > 0 ? static_cast<double>(frame.width) / static_cast<double>(frame.height) : 1.0;
  scene->camera = camera_for(camera, framing_keeping(framing_, kept_in_view_, aspect));
  scene->display = {frame.width, frame.height, frame.scale, viewport_background};
  scene->selected = selected_ids_;
  if (m != renderer::ViewMode::gem) scene->hovered = hovered_;
  scene->mode = m;
  scene->facet_styles = facet_styles_;
  if (m == renderer::ViewMode::gem) {
    renderer::GemPreview gem;
    gem.planes = stone_->facet_planes;
    gem.material = preview_.material;
    // The scale stored with the material is replaced here, since it depends on the stone's real
    // and model widths, which can change without the material.
    gem.material.path_scale = renderer::gem::reference_path_length(stone_width_mm(), model_width_);
    gem.lighting = preview_.lighting;
    // The setting is in degrees and the renderer takes radians: 90 becomes about 1.571.
    gem.head_shadow = preview_.head_shadow * std::numbers::pi / 180.0;
    gem.bounce_cap = bounce_cap;
    gem.exposure = preview_.exposure;
    // An animated scene is replaced by the next frame, so more than one sample would be wasted. A
    // still one gets the budget, with zero raised to one.
    gem.samples = animated ? 1 : std::max<std::uint32_t>(budget_.samples, 1);
    scene->gem = std::move(gem);
  }
  return scene;
}

RenderOutcome Controller::render(renderer::Backend& backend, const ViewportFrame& frame) {
  RenderOutcome outcome;
  if (!stone_) return outcome;

  const bool gem = mode() == renderer::ViewMode::gem;
  const bool animated = gem && (preview_.rock || preview_.turntable);
  OrbitCamera camera = camera_;
  if (animated) {
    // The stored camera never moves; each frame sways or turns a copy.
    const double h = 2.0 * std::numbers::pi * frame.clock_seconds;
    double yaw = 0.0;
    double pitch = 0.0;
    if (preview_.rock) {
      yaw += 0.1 * std::sin(h / 4.0);
      pitch = 0.07 * std::sin(h / 3.0);
    }
    if (preview_.turntable) yaw += h / 12.0;
    camera.orbit(yaw, pitch);
    // Dropping the scene makes each animated frame a fresh one and also clears a remembered
    // failure, so an animation tries again after a failed frame.
    drop_scene(preview_.turntable ? Reason("turntable") : Reason("rock"));
  }

  const renderer::SceneSnapshot* held = scene_.get();
  const bool refining = gem && held != nullptr && preview_samples_ < preview_target_;
  const bool resized = held != nullptr &&
                       (held->display.width != frame.width || held->display.height != frame.height);
  // A failed render is not repeated at the same size on every frame. Another size, or anything
  // that drops the scene, allows a new try.
  const bool held_back = held == nullptr && !render_failure_.empty() &&
                         failed_width_ == frame.width && failed_height_ == frame.height;
  // With a scene held, only a new size or missing samples lead to drawing; with none, drawing goes
  // on unless it is held back.
  if (!resized && !refining && !(held == nullptr && !held_back)) return outcome;

  std::shared_ptr<const renderer::SceneSnapshot> scene = scene_;
  // While refining, the same scene object goes back to the backend, so that its samples add up
  // instead of starting over.
  const bool fresh = !refining || resized;
  if (fresh) {
    scene = make_scene(frame, camera, animated);
    if (resized) invalidated_by_ = "size";
    outcome.rebuilt = true;
  }

  std::uint32_t passes = 1;
  if (!preview_.rock && whole_refinement_ && gem && scene->gem) {
    const std::uint32_t done = fresh ? 0 : preview_samples_;
    const std::uint32_t target = scene->gem->samples;
    // For a target of 64 with 10 samples done this gives 54 passes. A target already met still
    // gives one pass.
    passes = target > done ? target - done : 1;
  }
  renderer::Result<renderer::FrameResult> result;
  for (std::uint32_t pass = 1; pass <= passes; ++pass) {
    // The picture is asked for on the last pass only, since the ones before it would be thrown
    // away.
    result = backend.render(scene, frame.capture && pass == passes);
    if (!result) break;
    // A backend goes on from the samples of a scene that traced just what
    // this one traces (another selection): finished early, it is asked
    // only for the frame wanted.
    if (pass < passes && result->status.samples_accumulated >= result->status.samples_target) {
      // The pass that finished early was not asked for a picture, so one more render is needed to
      // get it.
      if (frame.capture) result = backend.render(scene, true);
      break;
    }
  }
  outcome.rendered = true;

  if (result) {
    preview_samples_ = result->status.samples_accumulated;
    preview_target_ = result->status.samples_target;
    scene_ = std::move(scene);
    render_failure_.clear();
    outcome.status = std::move(result->status);
    outcome.frame = std::move(result->frame);
  } else {
    // Without a scene the next frame starts afresh, if the failure recorded here does not hold it
    // back.
    scene_.reset();
    const std::vector<renderer::Diagnostic>& found = result.error();
    // The text must not be empty, because render takes an empty one to mean that nothing failed.
    render_failure_ = !found.empty() && !found.front().reason.empty()
                          ? found.front().reason
                          : std::string("unknown error");
    failed_width_ = frame.width;
    failed_height_ = frame.height;
    outcome.diagnostics = std::move(result.error());
  }
  return outcome;
}

std::optional<std::string> Controller::pick(const renderer::Backend& backend, std::uint32_t x,
                                            std::uint32_t y) const {
  // The point is checked against the size of the scene last drawn, which may differ from the
  // panel's present size.
  if (!scene_ || x >= scene_->display.width || y >= scene_->display.height) return std::nullopt;
  renderer::Result<std::optional<renderer::PickResult>> picked = backend.pick({x, y});
  if (!picked || !*picked || is_display_blank((*picked)->facet)) return std::nullopt;
  return std::move((*picked)->facet);
}

std::string Controller::summary() const {
  if (!gem_available_) return "Engineering view \u00b7 reference fallback, flat facet colors";
  if (mode_ != renderer::ViewMode::gem) return "Engineering view";
  using domain::display::Quantity;
  // The decimal sign is fixed as a point, whatever the number format used elsewhere.
  const auto shown = [](Quantity quantity, double value) {
    return domain::display::shown(quantity, value, '.');
  };
  const renderer::GemMaterial& material = preview_.material;
  std::string line = "Gem \u00b7 ";
  line += renderer::name(preview_.lighting);
  line += " \u00b7 " + material.key + " " +
          shown(Quantity::refractive_index, material.refractive_index);
  line += " \u00b7 dispersion " + shown(Quantity::refractive_index, material.dispersion);
  line += " \u00b7 " + shown(Quantity::millimetres, stone_width_mm());
  line += planning_width() ? " mm, the planning size" : " mm preview";
  line += " \u00b7 head shadow ";
  line += preview_.head_shadow == 0.0 ? std::string("off")
                                      : shown(Quantity::angle, preview_.head_shadow) + "\u00b0";
  char cap[16];
  line += " \u00b7 bounce cap ";
  // to_chars writes no terminating zero, so the text is appended up to the end it returns.
  line.append(cap, std::to_chars(cap, cap + sizeof cap, bounce_cap).ptr);
  line += " \u00b7 ";
  line += gem_preview_version;
  return line;
}

}  // namespace orvel::viewport
