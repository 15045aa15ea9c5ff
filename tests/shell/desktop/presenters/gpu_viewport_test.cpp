// The GPU presenter on a real X11 window and Mesa's CPU Vulkan driver: its
// start and the stage every failure names, device loss and recovery, and the
// viewport image's view references.
#include <gtest/gtest.h>
#include <imgui_impl_wgpu.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "renderer/wgpu/wgpu.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "shell/desktop/presenters/gpu_fixture.hpp"
#include "support/starter_project.hpp"
#include "support/stone_scene.hpp"

namespace {

using namespace orvel::shell::desktop::detail;
using orvel::renderer::DeviceState;
using orvel::renderer::DiagnosticCode;
using GpuPresenterStart = orvel::test_support::GpuWindowTest;
using GpuPresenterLoss = orvel::test_support::GpuWindowTest;
using GpuPresenterViews = orvel::test_support::GpuWindowTest;

TEST_F(GpuPresenterStart, StartsOnTheWindowsX11Surface) {
  const GpuPresenter& presenter = start();
  const orvel::renderer::RenderStatus& status = presenter.status();
  EXPECT_EQ(status.state, DeviceState::ready);
  EXPECT_EQ(status.backend, orvel::renderer::BackendKind::vulkan);
  EXPECT_TRUE(status.available);
  EXPECT_FALSE(status.fallback);
  EXPECT_NE(status.adapter.find("llvmpipe"), std::string::npos) << status.adapter;
  // Mesa offers the sRGB format first; the linear one is taken.
  EXPECT_TRUE(presenter.surface_format() == WGPUTextureFormat_BGRA8Unorm ||
              presenter.surface_format() == WGPUTextureFormat_RGBA8Unorm)
      << presenter.surface_format();
  EXPECT_FALSE(presenter.failed());
  EXPECT_EQ(presenter.recoveries(), 0u);
  // Until a frame says otherwise the window counts as presented.
  EXPECT_TRUE(presenter.presented_last_frame());
  // The UI backend speaks wgpu-native's dialect of webgpu.h: the flavour the
  // imgui target pins.
  ASSERT_NE(ImGui::GetIO().BackendRendererName, nullptr);
  EXPECT_STREQ(ImGui::GetIO().BackendRendererName, "imgui_impl_wgpu (WGPU, Native)");
  EXPECT_EQ(current_stage(), StartStage::gpu_viewport);
}

TEST_F(GpuPresenterStart, SurfaceSaysPreviewAndNamesTheAdapter) {
  GpuPresenter& presenter = start();
  auto surface = presenter.viewport_surface();
  ASSERT_TRUE(surface.has_value());
  EXPECT_STREQ(surface->title, "PREVIEW");
  EXPECT_EQ(surface->accent, (std::array<float, 4>{0.55f, 0.8f, 1.0f, 1.0f}));
  EXPECT_EQ(surface->renderer_label,
            presenter.status().backend_name + " \xC2\xB7 " + presenter.status().adapter);
  EXPECT_EQ(surface->renderer_label.rfind("vulkan \xC2\xB7 ", 0), 0u) << surface->renderer_label;
  EXPECT_TRUE(surface->notice.empty());
  EXPECT_EQ(surface->status, &presenter.status());
  EXPECT_FALSE(surface->reference);
  EXPECT_NE(dynamic_cast<orvel::renderer::wgpu::Backend*>(&surface->backend), nullptr);
  // Mesa's CPU driver traces on the processor (so the pane keeps the gem
  // preview to the budget a frame there can afford).
  EXPECT_TRUE(presenter.processor_adapter());
}

TEST_F(GpuPresenterStart, PresentsTheUiToTheWindow) {
  start();
  EXPECT_TRUE(frame([&] { orvel::test_support::starter_window_ui(1280, 800, std::nullopt); }));
  EXPECT_TRUE(presenter_->presented_last_frame());
  EXPECT_TRUE(presenter_->status().diagnostics.empty() ||
              presenter_->status().diagnostics.front().code == DiagnosticCode::adapter_selected);
}

// A frame without events that would show just what the window shows is
// not presented again (so no swap chain paces the loop); an event, a
// capture, another picture and a recovered device each get a present.
TEST_F(GpuPresenterStart, AQuietFrameShowingTheSamePictureIsNotPresentedAgain) {
  GpuPresenter& presenter = start();
  const auto starter = [] { orvel::test_support::starter_window_ui(1280, 800, std::nullopt); };
  // The UI's windows take a few frames to size themselves.
  for (int settle = 0; settle < 4; ++settle) ASSERT_TRUE(frame(starter));
  EXPECT_TRUE(presenter.presented_last_frame());
  const struct {
    const char* name;
    std::function<void()> build;
    bool capture;
    bool events;
    bool presents;
    int renders = 0;  // the viewport's renders before the frame
  } steps[] = {
      {"the same picture", starter, false, false, false},
      {"again", starter, false, false, false},
      {"an event", starter, false, true, true},
      {"a capture", starter, true, false, true},
      {"the same after the capture", starter, false, false, false},
      {"the viewport rendered", starter, false, false, true, 1},
      {"no render since", starter, false, false, false},
      {"another picture", nullptr, false, false, true},
      {"the other picture again", nullptr, false, false, false},
  };
  for (const auto& step : steps) {
    viewport_renders_ += static_cast<std::uint64_t>(step.renders);
    EXPECT_TRUE(frame(step.build, step.capture, step.events)) << step.name;
    EXPECT_EQ(presenter.presented_last_frame(), step.presents) << step.name;
    EXPECT_EQ(presenter.take_capture().has_value(), step.capture) << step.name;
    EXPECT_EQ(presenter.frame_views(), 0u) << step.name;
    // A frame not presented drew nothing, whatever the one before drew.
    if (!step.presents) EXPECT_TRUE(presenter.drawn_parts().empty()) << step.name;
  }
  presenter.inject_device_loss(true);
  EXPECT_TRUE(frame(nullptr, false, false));
  EXPECT_EQ(presenter.recoveries(), 1u);
  EXPECT_TRUE(presenter.presented_last_frame());
}

// Each stage injected fails there with the injected words, releases what it
// made (the UI backend is gone from the Dear ImGui context again), and asks
// for a device only from the device stage on.
TEST_F(GpuPresenterStart, EachInjectedStageFailsThereAlone) {
  struct Case {
    StartStage stage;
    bool asks_for_device;
  };
  const std::vector<Case> cases{
      {StartStage::gpu_instance, false},      {StartStage::gpu_surface, false},
      {StartStage::gpu_adapter, false},       {StartStage::gpu_device, true},
      {StartStage::gpu_surface_format, true}, {StartStage::gpu_imgui, true},
      {StartStage::gpu_viewport, true},
  };
  for (const Case& c : cases) {
    StartFaults faults;
    faults.stages = std::uint32_t{1} << static_cast<unsigned>(c.stage);
    const std::uint64_t requests = gpu_device_requests();
    StartFailure failure;
    const auto presenter = GpuPresenter::create(sdl_->window, failure, faults);
    EXPECT_EQ(presenter, nullptr) << name(c.stage);
    EXPECT_EQ(failure.stage, c.stage) << name(c.stage);
    EXPECT_EQ(failure.detail, StartFaults::injected) << name(c.stage);
    EXPECT_EQ(current_stage(), c.stage);
    EXPECT_EQ(gpu_device_requests() - requests, c.asks_for_device ? 1u : 0u) << name(c.stage);
    EXPECT_EQ(ImGui::GetIO().BackendRendererUserData, nullptr) << name(c.stage);
  }
  // And afterwards the window still takes a presenter.
  start();
}

TEST_F(GpuPresenterStart, UnknownBackendWordFailsAtTheInstance) {
  const char* kept = std::getenv("WGPU_BACKEND");
  const std::string restore = kept != nullptr ? kept : "";
  setenv("WGPU_BACKEND", "vulkan,warp", 1);
  StartFailure failure;
  const auto presenter = GpuPresenter::create(sdl_->window, failure, {});
  setenv("WGPU_BACKEND", restore.c_str(), 1);
  EXPECT_EQ(presenter, nullptr);
  EXPECT_EQ(failure.stage, StartStage::gpu_instance);
  EXPECT_NE(failure.detail.find("WGPU_BACKEND"), std::string::npos) << failure.detail;
  EXPECT_NE(failure.detail.find("warp"), std::string::npos) << failure.detail;
}

// A window of another video driver has no X11 window: the surface stage
// fails with words of its own on Linux.
TEST(GpuPresenterSurface, WindowWithoutX11WindowFailsAtTheSurface) {
  orvel::test_support::SdlWindow offscreen("offscreen", 64, 48, true);
  ASSERT_NE(offscreen.window, nullptr) << offscreen.error;
  orvel::test_support::UiContext ui;
  StartFailure failure;
  const auto presenter = GpuPresenter::create(offscreen.window, failure, {});
  EXPECT_EQ(presenter, nullptr);
  EXPECT_EQ(failure.stage, StartStage::gpu_surface);
  EXPECT_EQ(failure.detail, "SDL window has no X11 window.");
  EXPECT_EQ(failure.words(), "gpu_surface: SDL window has no X11 window.");
}

TEST_F(GpuPresenterLoss, RecoverableLossStartsOverOnce) {
  GpuPresenter& presenter = start();
  ASSERT_TRUE(frame(nullptr));
  enter_stage(StartStage::running);
  for (std::uint32_t loss = 1; loss <= 2; ++loss) {
    const std::uint64_t requests = gpu_device_requests();
    presenter.inject_device_loss(true);
    ASSERT_TRUE(presenter.new_frame()) << loss;
    EXPECT_EQ(presenter.recoveries(), loss);
    EXPECT_EQ(gpu_device_requests() - requests, 1u);
    EXPECT_EQ(current_stage(), StartStage::running);
    EXPECT_EQ(presenter.status().state, DeviceState::ready);
    EXPECT_FALSE(presenter.failed());
    // The rebuilt device presents the next frame.
    ImDrawData* draw_data = ui_->frame(width_, height_, [] {
      orvel::test_support::starter_window_ui(1280, 800, std::nullopt);
    });
    EXPECT_TRUE(presenter.present(draw_data, width_, height_, true, 0));
    EXPECT_TRUE(presenter.presented_last_frame());
  }
}

TEST_F(GpuPresenterLoss, UnrecoverableLossFailsForGood) {
  GpuPresenter& presenter = start();
  ASSERT_TRUE(frame(nullptr));
  enter_stage(StartStage::running);
  const std::uint64_t requests = gpu_device_requests();
  presenter.inject_device_loss(false);
  EXPECT_FALSE(presenter.new_frame());
  EXPECT_TRUE(presenter.failed());
  EXPECT_EQ(gpu_device_requests(), requests);
  EXPECT_EQ(current_stage(), StartStage::running);
  EXPECT_EQ(presenter.recoveries(), 0u);
  const orvel::renderer::RenderStatus& status = presenter.status();
  EXPECT_EQ(status.state, DeviceState::failed);
  ASSERT_EQ(status.diagnostics.size(), 1u);
  const orvel::renderer::Diagnostic& d = status.diagnostics.front();
  EXPECT_EQ(d.code, DiagnosticCode::recovery_failed);
  EXPECT_EQ(d.severity, orvel::renderer::severity_error);
  EXPECT_EQ(d.stage, "present");
  EXPECT_EQ(d.message, "GPU presentation could not recover.");
  EXPECT_EQ(d.reason, "Injected unrecoverable device loss.");
  EXPECT_FALSE(d.recoverable);
  // Failed for good: every later frame too, and nothing of the device is
  // kept (the software path can take the UI context at once).
  EXPECT_FALSE(presenter.new_frame());
  EXPECT_FALSE(presenter.viewport_surface().has_value());
  EXPECT_EQ(ImGui::GetIO().BackendRendererUserData, nullptr);
  presenter.request_capture();
  EXPECT_FALSE(presenter.present(nullptr, width_, height_, true, 0));
  EXPECT_FALSE(presenter.presented_last_frame());
  EXPECT_EQ(presenter.take_capture(), (Capture{0, 0, {}, "gpu_presenter_failed"}));
  EXPECT_EQ(presenter.take_capture(), std::nullopt);
}

TEST_F(GpuPresenterLoss, PresentWithALossPendingWaitsForTheNextFrame) {
  GpuPresenter& presenter = start();
  ASSERT_TRUE(presenter.new_frame());
  ImDrawData* draw_data = ui_->frame(width_, height_, nullptr);
  presenter.inject_device_loss(true);
  presenter.request_capture();
  EXPECT_TRUE(presenter.present(draw_data, width_, height_, true, 0));
  EXPECT_FALSE(presenter.presented_last_frame());
  EXPECT_EQ(presenter.take_capture(), std::nullopt);
  EXPECT_TRUE(presenter.new_frame());
  EXPECT_EQ(presenter.recoveries(), 1u);
}

// The viewport's stone rendered through the presenter's own backend, the
// way the panel renders it.
std::optional<ImTextureRef> render_starter(ViewportSurface& surface, std::uint32_t width,
                                           std::uint32_t height, orvel::renderer::ViewMode mode) {
  const orvel::renderer::DisplaySettings display{width, height, 1.0, {0.035f, 0.045f, 0.06f, 1.0f}};
  EXPECT_TRUE(surface.backend.resize(display));
  const auto stone = orvel::test_support::stone_scene(orvel::test_support::starter_design());
  EXPECT_TRUE(surface.backend.render(orvel::test_support::stone_view(stone, width, height, mode),
                                     false));
  return surface.present(nullptr).texture;
}

// How many gem drafts and samples the presenter's backend has traced.
orvel::renderer::wgpu::UploadCounts traced(ViewportSurface& surface) {
  auto* backend = dynamic_cast<orvel::renderer::wgpu::Backend*>(&surface.backend);
  EXPECT_NE(backend, nullptr);
  return backend != nullptr ? backend->upload_counts() : orvel::renderer::wgpu::UploadCounts{};
}

// A scripted run turns drafts off while it finishes the preview in the
// frame that changes it; a recovery makes a new backend, which must keep
// that choice rather than fall back to drafting.
TEST_F(GpuPresenterLoss, DraftsOfChangedViewsFollowTheChoiceAcrossARecovery) {
  GpuPresenter& presenter = start();
  ASSERT_TRUE(presenter.processor_adapter()) << "the test runs on Mesa's CPU driver";
  struct Step {
    const char* name;
    std::optional<bool> drafts;  // none: left as it was
    bool recover_first;
    std::uint64_t drafts_traced;   // by this backend, after the step's render
    std::uint64_t samples_traced;
  };
  // Each step renders at another size, so that each starts a new trace.
  const std::vector<Step> steps{
      {"drafts on at first", std::nullopt, false, 1, 0},
      {"turned off", false, false, 1, 1},
      {"still off after a recovery", std::nullopt, true, 0, 1},
      {"turned on again", true, false, 1, 1},
  };
  std::uint32_t side = 48;
  for (const Step& step : steps) {
    if (step.recover_first) presenter.inject_device_loss(true);
    ASSERT_TRUE(presenter.new_frame()) << step.name;
    if (step.drafts) presenter.draft_changed_views(*step.drafts);
    auto surface = presenter.viewport_surface();
    ASSERT_TRUE(surface.has_value()) << step.name;
    side += 8;
    ASSERT_TRUE(render_starter(*surface, side, side, orvel::renderer::ViewMode::gem).has_value())
        << step.name;
    const auto counts = traced(*surface);
    EXPECT_EQ(counts.drafts, step.drafts_traced) << step.name;
    EXPECT_EQ(counts.samples, step.samples_traced) << step.name;
    EXPECT_TRUE(presenter.present(ui_->frame(width_, height_, nullptr), width_, height_, true, 0))
        << step.name;
  }
  EXPECT_EQ(presenter.recoveries(), 1u);
}

TEST_F(GpuPresenterViews, FrameTextureIsTheBackendsColourView) {
  GpuPresenter& presenter = start();
  ASSERT_TRUE(presenter.new_frame());
  auto surface = presenter.viewport_surface();
  ASSERT_TRUE(surface.has_value());
  const auto texture =
      render_starter(*surface, 200, 150, orvel::renderer::ViewMode::engineering);
  ASSERT_TRUE(texture.has_value());
  auto& backend = dynamic_cast<orvel::renderer::wgpu::Backend&>(surface->backend);
  EXPECT_EQ(texture->GetTexID(),
            static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(backend.color_view())));
  EXPECT_EQ(presenter.frame_views(), 1u);
  EXPECT_TRUE(surface->present(nullptr).texture.has_value());
  EXPECT_EQ(presenter.frame_views(), 2u);
}

// Every way out of `present` lets go of the frame's view references.
TEST_F(GpuPresenterViews, PresentReleasesTheViewsOnEveryPath) {
  GpuPresenter& presenter = start();
  struct Case {
    const char* name;
    int width;
    int height;
    bool lose_device;
  };
  const std::vector<Case> cases{
      {"presented", width_, height_, false},
      {"nothing to present", 0, 0, false},
      {"device lost", width_, height_, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(presenter.new_frame()) << c.name;
    auto surface = presenter.viewport_surface();
    ASSERT_TRUE(surface.has_value());
    const auto texture = render_starter(*surface, 120, 90, orvel::renderer::ViewMode::engineering);
    ASSERT_TRUE(texture.has_value()) << c.name;
    ImDrawData* draw_data = ui_->frame(width_, height_, [&] {
      orvel::test_support::starter_window_ui(1280, 800, texture);
    });
    ASSERT_EQ(presenter.frame_views(), 1u) << c.name;
    if (c.lose_device) presenter.inject_device_loss(true);
    EXPECT_TRUE(presenter.present(draw_data, c.width, c.height, true, 0)) << c.name;
    EXPECT_EQ(presenter.frame_views(), 0u) << c.name;
  }
}

// Makes an invalid buffer on the device the UI is drawn with: a
// validation error the implementation reports through the device's error
// callback, without spoiling the pass.
void make_invalid_buffer(const ImDrawList*, const ImDrawCmd*) {
  auto* state = static_cast<ImGui_ImplWGPU_RenderState*>(ImGui::GetPlatformIO().Renderer_RenderState);
  WGPUBufferDescriptor descriptor = WGPU_BUFFER_DESCRIPTOR_INIT;
  descriptor.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_Uniform;
  descriptor.size = 16;
  WGPUBuffer buffer = wgpuDeviceCreateBuffer(state->Device, &descriptor);
  if (buffer != nullptr) wgpuBufferRelease(buffer);
}

// An error the implementation reports while the UI is drawn fails the
// present, with its words in the status, and still releases the views.
TEST_F(GpuPresenterViews, ReportedErrorFailsThePresent) {
  GpuPresenter& presenter = start();
  ASSERT_TRUE(presenter.new_frame());
  auto surface = presenter.viewport_surface();
  const auto texture = render_starter(*surface, 64, 64, orvel::renderer::ViewMode::engineering);
  ASSERT_TRUE(texture.has_value());
  ImDrawData* draw_data = ui_->frame(width_, height_, [&] {
    orvel::test_support::starter_window_ui(1280, 800, texture);
    ImGui::Begin("Viewport");
    ImGui::GetWindowDrawList()->AddCallback(make_invalid_buffer, nullptr);
    ImGui::End();
  });
  EXPECT_FALSE(presenter.present(draw_data, width_, height_, true, 0));
  EXPECT_EQ(presenter.frame_views(), 0u);
  ASSERT_EQ(presenter.status().diagnostics.size(), 1u);
  const orvel::renderer::Diagnostic& d = presenter.status().diagnostics.front();
  EXPECT_EQ(d.code, DiagnosticCode::frame_failed);
  EXPECT_EQ(d.severity, orvel::renderer::severity_error);
  EXPECT_EQ(d.stage, "present");
  EXPECT_EQ(d.message, "GPU presentation reported an error.");
  EXPECT_NE(d.reason.find("MAP_READ"), std::string::npos) << d.reason;
  EXPECT_FALSE(d.recoverable);
  // The error was taken: the next frame presents cleanly.
  EXPECT_TRUE(frame(nullptr));
}

// The presenter draws the pane the run attached, through its own surface,
// notes that it did until the next frame starts, and switches that pane's
// view.
TEST_F(GpuPresenterViews, DrawViewportDrawsTheAttachedPaneAndIsNotedForTheFrame) {
  GpuPresenter& presenter = start();
  orvel::shell::testing::Workstation station;
  std::vector<std::string> labels;
  std::vector<orvel::renderer::ViewMode> modes;
  presenter.set_view_mode(orvel::renderer::ViewMode::engineering);  // nothing attached yet: no effect
  presenter.attach_viewport(ViewportPane{
      [&](ViewportSurface& surface, orvel::shell::WorkstationModel&, orvel::application::Application&) {
        labels.push_back(surface.renderer_label);
      },
      [&](orvel::renderer::ViewMode mode) { modes.push_back(mode); }});
  ASSERT_TRUE(presenter.new_frame());
  EXPECT_FALSE(presenter.viewport_drawn());
  presenter.draw_viewport(station.model, station.application);
  EXPECT_TRUE(presenter.viewport_drawn());
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels.front(), presenter.viewport_surface()->renderer_label);
  presenter.set_view_mode(orvel::renderer::ViewMode::engineering);
  EXPECT_EQ(modes, std::vector<orvel::renderer::ViewMode>{orvel::renderer::ViewMode::engineering});
  ASSERT_TRUE(presenter.new_frame());
  EXPECT_FALSE(presenter.viewport_drawn()) << "a new frame has not drawn the viewport yet";
}

}  // namespace
