#pragma once

// A real window for the GPU presenter: SDL on its X11 driver (Xvfb in the
// test run), a Dear ImGui context, and the presenter made on them. Mesa's
// CPU Vulkan driver is pinned by the test's environment; the back-end words
// pin Vulkan so that no OpenGL adapter is chosen instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/presenters/presenter_support.hpp"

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
  // and the viewport's renders as the frame loop passes them (with events
  // the window is always presented).
  bool frame(const std::function<void()>& build, bool capture = false, bool events = true) {
    if (!presenter_->new_frame()) return false;
    ImDrawData* draw_data = ui_->frame(width_, height_, build);
    if (capture) presenter_->request_capture();
    return presenter_->present(draw_data, width_, height_, events, viewport_renders_);
  }

  std::optional<SdlWindow> sdl_;
  std::optional<UiContext> ui_;
  std::unique_ptr<shell::desktop::detail::GpuPresenter> presenter_;
  int width_ = 0;
  int height_ = 0;
  std::uint64_t viewport_renders_ = 0;
};

}  // namespace orvel::test_support
