#pragma once

// A real window for the GPU presenter: SDL on its X11 driver (Xvfb in the
// test run), a Dear ImGui context, and the presenter made on them. Mesa's
// CPU Vulkan driver is pinned by the test's environment; the back-end words
// pin Vulkan so that no OpenGL adapter is chosen instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/platform/crash_report.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/presenters/presenter_support.hpp"
#include "shell/desktop/presenters/software_viewport.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::test_support {

class GpuWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("WGPU_BACKEND", "vulkan", 0); }

  virtual std::pair<int, int> window_size() const { return {1280, 800}; }

  void SetUp() override {
    const auto [width, height] = window_size();
    sdl_.emplace("x11", width, height);
    ASSERT_NE(sdl_->window, nullptr) << sdl_->error;
    ASSERT_TRUE(SDL_GetWindowSizeInPixels(sdl_->window, &width_, &height_));
    ui_.emplace();
  }

  void TearDown() override {
    presenter_.reset();
    ui_.reset();
    sdl_.reset();
  }

  // The presenter on this window; a failed start fails the test.
  shell::desktop::detail::GpuPresenter& start() {
    shell::desktop::detail::StartFailure failure;
    presenter_ = shell::desktop::detail::GpuPresenter::create(sdl_->window, failure, {});
    EXPECT_NE(presenter_, nullptr) << failure.words();
    if (presenter_ == nullptr) throw std::runtime_error(failure.words());
    return *presenter_;
  }

  // One whole frame: new_frame, the UI built by `build`, present; `events`
  // as the frame loop passes it (with events the window is always presented).
  bool frame(const std::function<void()>& build, bool capture = false, bool events = true) {
    if (!presenter_->new_frame()) return false;
    ImDrawData* draw_data = ui_->frame(width_, height_, build);
    if (capture) presenter_->request_capture();
    return presenter_->present(draw_data, width_, height_, events);
  }

  std::optional<SdlWindow> sdl_;
  std::optional<UiContext> ui_;
  std::unique_ptr<shell::desktop::detail::GpuPresenter> presenter_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace orvel::test_support
