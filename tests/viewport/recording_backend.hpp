#pragma once

// A renderer backend for the controller's tests: it counts calls, keeps
// every scene it was handed and the capture flag of each call, accumulates
// one gem sample per render of the same scene, and fails or picks on demand.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "renderer/api/renderer.hpp"

namespace orvel::viewport::testing {

class RecordingBackend final : public renderer::Backend {
 public:
  std::vector<std::shared_ptr<const renderer::SceneSnapshot>> scenes;  // one per render call
  std::vector<bool> captures;
  // Renders fail from this call on (counted from 1); none: never.
  std::optional<std::size_t> fail_from;
  // On: a new scene goes on from the last one's samples, and no scene
  // counts past its target, as a backend does for a scene that traces just
  // what the last one traced.
  bool keeps_samples = false;
  std::string failure_reason = "device lost";
  // What `pick` answers.
  std::optional<std::string> picked_facet;
  bool pick_fails = false;
  mutable std::size_t picks = 0;

  std::size_t renders() const { return scenes.size(); }

  renderer::Result<renderer::RenderStatus> initialize(const renderer::DisplaySettings&) override {
    return status_;
  }
  renderer::Result<renderer::RenderStatus> resize(const renderer::DisplaySettings&) override {
    return status_;
  }
  renderer::Result<renderer::FrameResult> render(
      std::shared_ptr<const renderer::SceneSnapshot> scene, bool capture) override {
    const bool same = !scenes.empty() && scenes.back() == scene;
    scenes.push_back(scene);
    captures.push_back(capture);
    if (fail_from && scenes.size() >= *fail_from) {
      renderer::Diagnostic d;
      d.code = renderer::DiagnosticCode::frame_failed;
      d.reason = failure_reason;
      return std::unexpected(std::vector<renderer::Diagnostic>{d});
    }
    const std::uint32_t target = scene->gem ? scene->gem->samples : 0;
    if (keeps_samples) {
      status_.samples_accumulated = std::min(status_.samples_accumulated + 1, target);
    } else {
      status_.samples_accumulated = same ? status_.samples_accumulated + 1 : 1;
    }
    status_.samples_target = target;
    renderer::FrameResult result{status_, std::nullopt};
    if (capture) {
      renderer::ConformanceFrame frame;
      frame.width = scene->display.width;
      frame.height = scene->display.height;
      result.frame = frame;
    }
    return result;
  }
  renderer::Result<std::optional<renderer::PickResult>> pick(renderer::PickQuery) const override {
    ++picks;
    if (pick_fails) {
      return std::unexpected(std::vector<renderer::Diagnostic>{renderer::Diagnostic{}});
    }
    if (!picked_facet) return std::optional<renderer::PickResult>{};
    renderer::PickResult hit;
    hit.facet = *picked_facet;
    return std::optional<renderer::PickResult>{hit};
  }
  renderer::Result<renderer::RenderStatus> inject_conformance_fault(renderer::ConformanceFault) override {
    return status_;
  }
  void shutdown() override {}

 private:
  renderer::RenderStatus status_{};
};

}  // namespace orvel::viewport::testing
