#pragma once

// The viewport panel drawn headless over a real model: the CPU reference
// backend counting its picks, a stand-in presenter, and pointer moves and
// presses between whole frames.

#include <imgui.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/conformance/conformance.hpp"
#include "shell/desktop/frame/input.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {

class CountingBackend final : public renderer::Backend {
 public:
  CountingBackend() { (void)inner.initialize(renderer::DisplaySettings{}); }
  renderer::Result<renderer::RenderStatus> initialize(const renderer::DisplaySettings& settings) override {
    return inner.initialize(settings);
  }
  renderer::Result<renderer::RenderStatus> resize(const renderer::DisplaySettings& settings) override {
    return inner.resize(settings);
  }
  renderer::Result<renderer::FrameResult> render(std::shared_ptr<const renderer::SceneSnapshot> scene,
                                                 bool capture) override {
    ++renders;
    return inner.render(std::move(scene), capture);
  }
  renderer::Result<std::optional<renderer::PickResult>> pick(renderer::PickQuery query) const override {
    ++picks;
    return inner.pick(query);
  }
  renderer::Result<renderer::RenderStatus> inject_conformance_fault(renderer::ConformanceFault fault) override {
    return inner.inject_conformance_fault(fault);
  }
  void shutdown() override { inner.shutdown(); }

  renderer::conformance::ReferenceBackend inner;
  mutable int picks = 0;
  int renders = 0;
};

// The panel over the starter project in a window of its own, drawn through
// a presenter that hands back a stand-in texture for every frame.
class PanelHarness {
 public:
  explicit PanelHarness(ImVec2 window = ImVec2(420.0f, 340.0f))
      : PanelHarness(test_support::starter_project(), window) {}
  explicit PanelHarness(project::Project project, ImVec2 window = ImVec2(420.0f, 340.0f))
      : ui(std::move(project)), window_size(window) {
    (void)detail::take_viewport_pinch_scale();
    detail::more_requested() = false;
  }

  void draw() {
    ui.frame([&] { detail::draw_viewport_panel(panel, surface, ui.station.model, ui.station.application); },
             window_size);
  }

  // The image's top left, from the ledger entry of the button over it.
  ImVec2 image_min() const {
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == "viewport" && !entry.marker && entry.mark.empty()) return ImVec2(entry.x, entry.y);
    }
    ADD_FAILURE() << "the image was not recorded";
    return ImVec2(0.0f, 0.0f);
  }
  ImVec2 image_centre() const {
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == "viewport" && !entry.marker && entry.mark.empty()) return ImVec2(entry.x + entry.w / 2, entry.y + entry.h / 2);
    }
    return ImVec2(0.0f, 0.0f);
  }
  void move_to(ImVec2 at) {
    ui.io().AddMousePosEvent(at.x, at.y);
    draw();
  }
  void button(bool down, int which = ImGuiMouseButton_Left) {
    ui.io().AddMouseButtonEvent(which, down);
    draw();
  }

  WidgetsHarness ui;
  ImVec2 window_size;
  CountingBackend backend;
  detail::ViewportPanel panel{false};
  int presented = 0;
  // The presenter says that the frame's pixels went with its texture.
  bool lose_pixels = false;
  // The last frame's bytes, copied as a texture upload would copy them.
  std::vector<unsigned char> uploaded;
  detail::ViewportSurface surface{backend,
                                  "Reference view (no GPU)",
                                  {1.0f, 0.8f, 0.35f, 1.0f},
                                  "CPU reference",
                                  "",
                                  nullptr,
                                  true,
                                  [this](const renderer::ConformanceFrame* frame) {
                                    ++presented;
                                    if (frame != nullptr) uploaded.assign(frame->rgba.begin(), frame->rgba.end());
                                    return detail::ViewportImage{ImTextureRef(ImTextureID(2)), lose_pixels};
                                  }};
};

}  // namespace orvel::shell::desktop::testing
