#pragma once

// The deterministic software renderer and the conformance run that checks
// any renderer against it.
//
// `ReferenceBackend` draws a scene on the CPU in the flat semantic colour of
// each facet, with the overlays as one-pixel lines and points and the
// selection outline on top, and keeps a depth and a pick record per pixel.
// The same scene always gives the same bytes: that is what defines a correct
// frame. It has no threads of its own; it is created, called and destroyed on
// the thread that owns it.
//
// `run` drives a backend through twelve fixed checks on a small cube scene;
// `report_json` writes the result as one compact JSON object.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "instrumentation/instrumentation.hpp"
#include "renderer/api/renderer.hpp"

namespace orvel::renderer::conformance {

// The version tag the reference backend reports as its driver and the
// conformance run as its harness.
inline constexpr std::string_view harness_tag = "orvel-renderer-conformance-v1";

class ReferenceBackend final : public Backend {
 public:
  explicit ReferenceBackend(instrumentation::Context context = {});
  ~ReferenceBackend() override;
  ReferenceBackend(ReferenceBackend&& other) noexcept;
  ReferenceBackend& operator=(ReferenceBackend&& other) noexcept;
  ReferenceBackend(const ReferenceBackend&) = delete;
  ReferenceBackend& operator=(const ReferenceBackend&) = delete;

  Result<RenderStatus> initialize(const DisplaySettings& settings) override;
  Result<RenderStatus> resize(const DisplaySettings& settings) override;
  Result<FrameResult> render(std::shared_ptr<const SceneSnapshot> scene, bool capture) override;
  Result<std::optional<PickResult>> pick(PickQuery query) const override;
  Result<RenderStatus> inject_conformance_fault(ConformanceFault fault) override;
  void shutdown() override;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// One verdict of a run.
struct Check {
  std::string name;
  bool passed = false;
  std::string evidence;

  friend bool operator==(const Check&, const Check&) = default;
};

struct Report {
  std::string harness{harness_tag};
  std::vector<Check> checks;
  // The backend's own diagnostics, only when the run stopped at its first or
  // second check.
  std::vector<Diagnostic> diagnostics;

  // Some checks ran, all passed, and there are no diagnostics.
  bool passed() const;
};

enum class CandidateOutcome : std::uint32_t {
  pass = 0,
  blocked = 1,
  fail = 2,
};

// "pass", "blocked" or "fail"; "fail" for any other value.
std::string_view name(CandidateOutcome outcome) noexcept;

// The twelve checks, in order; never fails as a whole.
Report run(Backend& backend);

// The report of one candidate as compact JSON, keys in a fixed order.
std::string report_json(std::string_view candidate, CandidateOutcome outcome,
                        const Report& report);

// True when some whole pixel of the RGBA8 bytes is within `tolerance` of the
// colour in every channel.
bool contains_color(std::span<const std::uint8_t> rgba8, Color color, std::uint8_t tolerance);

// The colour as RGBA8: each channel clamped to [0, 1], times 255 in single
// precision, rounded half away from zero.
std::array<std::uint8_t, 4> to_rgba8(Color color) noexcept;

// The same colour as orvel::renderer::semantic_color.
Color semantic_color(std::string_view facet_id, bool selected, bool hovered) noexcept;

// The cube with named faces, "facet.table" selected, "facet.north" hovered and
// an axis overlay, seen by an orthographic camera.
std::shared_ptr<const SceneSnapshot> fixture_scene(std::uint32_t width, std::uint32_t height);
// A copy with the next sequence number and another camera.
std::shared_ptr<const SceneSnapshot> fixture_scene_with_camera(const SceneSnapshot& scene,
                                                               Camera camera);
// A copy with the next sequence number and one more overlay at the end.
std::shared_ptr<const SceneSnapshot> fixture_scene_with_overlay(const SceneSnapshot& scene,
                                                                Overlay overlay);
// The measurement overlay the overlay check adds.
Overlay measurement_overlay();

}  // namespace orvel::renderer::conformance
