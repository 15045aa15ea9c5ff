// Captures of the whole window through the GPU presenter on a real X11
// window: the layout and colour order of the bytes, when there is no
// capture, how often a capture frame draws the UI, the kept picture against
// frames drawn whole, and the starter window written as PNG for a person to
// look at.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "renderer/wgpu/wgpu.hpp"
#include "shell/desktop/presenters/gpu_fixture.hpp"
#include "support/png.hpp"
#include "support/starter_project.hpp"
#include "support/stone_scene.hpp"

namespace {

using namespace orvel::shell::desktop::detail;

// The window's background, as 8-bit red, green, blue.
constexpr std::array<std::uint8_t, 3> window_background{18, 23, 31};

class TinyWindowCapture : public orvel::test_support::GpuWindowTest {
 protected:
  std::pair<int, int> window_size() const override { return {3, 1}; }
};

using WindowCapture = orvel::test_support::GpuWindowTest;

// Three pixels of background: 12 bytes, every fourth 255, and red before
// blue whatever order the surface keeps them in.
TEST_F(TinyWindowCapture, ThreeByOneFrameGivesTwelveBytes) {
  GpuPresenter& presenter = start();
  ASSERT_EQ(width_, 3);
  ASSERT_EQ(height_, 1);
  ASSERT_TRUE(frame(nullptr, true));
  const std::optional<Capture> capture = presenter.take_capture();
  ASSERT_TRUE(capture.has_value());
  EXPECT_EQ(capture->error, "");
  EXPECT_EQ(capture->width, 3u);
  EXPECT_EQ(capture->height, 1u);
  ASSERT_EQ(capture->rgba.size(), 12u);
  for (std::size_t pixel = 0; pixel < 3; ++pixel) {
    const std::uint8_t* p = capture->rgba.data() + 4 * pixel;
    EXPECT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}), window_background) << pixel;
    EXPECT_EQ(p[3], 255) << pixel;
  }
  // Handed out once.
  EXPECT_EQ(presenter.take_capture(), std::nullopt);
}

TEST_F(WindowCapture, NoCaptureWithoutARequestOrOfAnEmptyFrame) {
  GpuPresenter& presenter = start();
  ASSERT_TRUE(frame(nullptr));
  EXPECT_EQ(presenter.take_capture(), std::nullopt);
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{width_, 0}, std::pair{0, height_}}) {
    ASSERT_TRUE(presenter.new_frame());
    ImDrawData* draw_data = ui_->frame(width_, height_, nullptr);
    presenter.request_capture();
    EXPECT_TRUE(presenter.present(draw_data, w, h, true, 0));
    EXPECT_FALSE(presenter.presented_last_frame());
    EXPECT_EQ(presenter.take_capture(), std::nullopt) << w << "x" << h;
  }
  // The dropped request does not linger into the next frame.
  ASSERT_TRUE(frame(nullptr));
  EXPECT_EQ(presenter.take_capture(), std::nullopt);
}

// A frame larger than the device can take (a window spanning displays) is
// neither presented nor captured, and the next frame of a fitting size is.
TEST_F(WindowCapture, FrameBeyondTheDevicesLimitIsSkipped) {
  GpuPresenter& presenter = start();
  ASSERT_TRUE(presenter.new_frame());
  ImDrawData* draw_data = ui_->frame(width_, height_, nullptr);
  presenter.request_capture();
  EXPECT_TRUE(presenter.present(draw_data, 100000, 100, true, 0));
  EXPECT_FALSE(presenter.presented_last_frame());
  EXPECT_EQ(presenter.take_capture(), (Capture{100000, 100, {}, "gpu_capture_allocation_failed"}));
  EXPECT_TRUE(frame(nullptr, true));
  EXPECT_TRUE(presenter.presented_last_frame());
  const std::optional<Capture> capture = presenter.take_capture();
  ASSERT_TRUE(capture.has_value());
  EXPECT_EQ(capture->error, "");
}

TEST_F(WindowCapture, AnUntakenCaptureIsReplaced) {
  GpuPresenter& presenter = start();
  ASSERT_TRUE(frame(nullptr, true));
  ASSERT_TRUE(frame([] { orvel::test_support::starter_window_ui(1280, 800, std::nullopt); }, true));
  const std::optional<Capture> capture = presenter.take_capture();
  ASSERT_TRUE(capture.has_value());
  // The second frame's menu bar, not the first frame's bare background.
  const std::uint8_t* corner = capture->rgba.data() + 4 * (5 * capture->width + 5);
  EXPECT_NE((std::array<std::uint8_t, 3>{corner[0], corner[1], corner[2]}), window_background);
  EXPECT_EQ(presenter.take_capture(), std::nullopt);
}

// Counts the times the UI's draw data is drawn: once per UI pass recorded.
void count_pass(const ImDrawList*, const ImDrawCmd* command) {
  ++*static_cast<int*>(command->UserCallbackData);
}

// A capture frame draws the UI once when the presenter keeps the window's
// picture (the capture reads it) or draws whole frames into a surface that
// can be copied from (the capture reads the frame presented), and once more
// into a texture of its own otherwise; every way, the capture holds the
// same bytes.
TEST_F(WindowCapture, DrawsTheUiOnceWhenTheFrameCanBeReadElseTwice) {
  struct Case {
    const char* name;
    bool whole_frames;
    bool copy_withheld;
    int passes;
  };
  const Case cases[] = {{"picture kept", false, false, 1},
                        {"whole frames, surface copied from", true, false, 1},
                        {"whole frames, surface not copied from", true, true, 2}};
  std::vector<std::vector<std::uint8_t>> captured;
  for (const Case& c : cases) {
    // One presenter at a time: each registers the UI's backend anew.
    presenter_.reset();
    GpuPresenter& presenter = start();
    if (c.whole_frames) presenter.draw_whole_frames();
    if (c.copy_withheld) presenter.withhold_surface_copy();
    int passes = 0;
    const auto build = [&] {
      orvel::test_support::starter_window_ui(1280, 800, std::nullopt);
      ImGui::Begin("Viewport");
      ImGui::GetWindowDrawList()->AddCallback(count_pass, &passes);
      ImGui::End();
    };
    // The UI's windows take a few frames to size themselves.
    for (int settle = 0; settle < 3; ++settle) ASSERT_TRUE(frame(build)) << c.name;
    passes = 0;
    ASSERT_TRUE(frame(build, true)) << c.name;
    EXPECT_TRUE(presenter.presented_last_frame()) << c.name;
    EXPECT_EQ(passes, c.passes) << c.name;
    std::optional<Capture> capture = presenter.take_capture();
    ASSERT_TRUE(capture.has_value()) << c.name;
    EXPECT_EQ(capture->error, "") << c.name;
    ASSERT_EQ(capture->rgba.size(), std::size_t{1280} * 800 * 4) << c.name;
    // The menu bar, not the bare background.
    const std::uint8_t* corner = capture->rgba.data() + 4 * (5 * capture->width + 5);
    EXPECT_NE((std::array<std::uint8_t, 3>{corner[0], corner[1], corner[2]}), window_background)
        << c.name;
    captured.push_back(std::move(capture->rgba));
  }
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_TRUE(captured[0] == captured[1]) << "the kept picture differs from the frame drawn whole";
  EXPECT_TRUE(captured[1] == captured[2]) << "the two ways of capturing a whole frame differ";
}

// Over frames that change a little (a line of text, a window moved, the
// viewport's image rendered anew, a window moved where nothing else is
// drawn, so that only the window's background must come back) and frames
// that change nothing, the kept picture shows exactly what each frame drawn
// whole shows, while drawing only a small part of the window again.
TEST_F(WindowCapture, TheKeptPictureShowsWhatEachFrameDrawnWholeShows) {
  struct Step {
    const char* name;
    int count;                // the line of text, in glyphs the font already has
    float probe_x;            // where its window stands
    bool panes;               // the starter's panes are drawn, under the line's window
    orvel::renderer::ViewMode view;  // the viewport's image
    double most_drawn;        // of the window's pixels drawn again, at most
    double least_drawn;       // and at least
  };
  using orvel::renderer::ViewMode;
  const std::vector<Step> steps{
      {"first", 10, 900, true, ViewMode::engineering, 1.0, 1.0},
      {"windows sizing themselves", 10, 900, true, ViewMode::engineering, 1.0, 0.0},
      {"settled", 10, 900, true, ViewMode::engineering, 1.0, 0.0},
      {"the same again", 10, 900, true, ViewMode::engineering, 0.0, 0.0},
      {"another line of text", 11, 900, true, ViewMode::engineering, 0.05, 0.0001},
      {"its window moved", 11, 300, true, ViewMode::engineering, 0.6, 0.001},
      {"the viewport's image rendered anew", 11, 300, true, ViewMode::semantic, 0.6, 0.05},
      {"the same again", 11, 300, true, ViewMode::semantic, 0.0, 0.0},
      {"the panes gone", 11, 300, false, ViewMode::semantic, 1.0, 0.0},
      {"its window moved over the bare background", 11, 900, false, ViewMode::semantic, 0.1, 0.001},
  };
  constexpr std::uint32_t image_width = 740;
  constexpr std::uint32_t image_height = 560;
  const auto stone = orvel::test_support::stone_scene(orvel::test_support::starter_design());

  // Each step's capture, and the share of the window it drew again.
  const auto run = [&](bool whole_frames, std::vector<double>* drawn) {
    presenter_.reset();
    ui_.reset();
    ui_.emplace();
    viewport_renders_ = 0;
    GpuPresenter& presenter = start();
    if (whole_frames) presenter.draw_whole_frames();
    std::vector<std::vector<std::uint8_t>> captures;
    std::optional<ViewMode> rendered;
    for (const Step& step : steps) {
      EXPECT_TRUE(presenter.new_frame()) << step.name;
      auto surface = presenter.viewport_surface();
      EXPECT_TRUE(surface.has_value()) << step.name;
      if (!surface) return captures;
      if (rendered != step.view) {
        const orvel::renderer::DisplaySettings display{image_width, image_height, 1.0,
                                                       {0.035f, 0.045f, 0.06f, 1.0f}};
        EXPECT_TRUE(surface->backend.resize(display));
        EXPECT_TRUE(surface->backend.render(
            orvel::test_support::stone_view(stone, image_width, image_height, step.view), false));
        rendered = step.view;
        ++viewport_renders_;
      }
      const auto texture = surface->present(nullptr).texture;
      ImDrawData* draw_data = ui_->frame(width_, height_, [&] {
        if (step.panes) orvel::test_support::starter_window_ui(1280, 800, texture);
        ImGui::SetNextWindowPos(ImVec2(step.probe_x, 620));
        ImGui::SetNextWindowSize(ImVec2(220, 60));
        ImGui::Begin("Probe");
        ImGui::Text("Count %d", step.count);
        ImGui::End();
      });
      presenter.request_capture();
      EXPECT_TRUE(presenter.present(draw_data, width_, height_, true, viewport_renders_)) << step.name;
      std::optional<Capture> capture = presenter.take_capture();
      EXPECT_TRUE(capture.has_value() && capture->error.empty()) << step.name;
      captures.push_back(capture ? std::move(capture->rgba) : std::vector<std::uint8_t>{});
      if (drawn != nullptr) {
        double pixels = 0;
        for (const PixelRect& part : presenter.drawn_parts()) pixels += double(part.width) * part.height;
        drawn->push_back(pixels / (double(width_) * height_));
      }
    }
    return captures;
  };
  std::vector<double> drawn;
  const std::vector<std::vector<std::uint8_t>> kept = run(false, &drawn);
  const std::vector<std::vector<std::uint8_t>> whole = run(true, nullptr);
  ASSERT_EQ(kept.size(), steps.size());
  ASSERT_EQ(whole.size(), steps.size());
  ASSERT_EQ(drawn.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_FALSE(kept[i].empty()) << steps[i].name;
    EXPECT_TRUE(kept[i] == whole[i]) << steps[i].name << ": the kept picture differs";
    EXPECT_LE(drawn[i], steps[i].most_drawn) << steps[i].name;
    EXPECT_GE(drawn[i], steps[i].least_drawn) << steps[i].name;
  }
  // The text and the image did change what the window shows.
  EXPECT_FALSE(whole[3] == whole[4]);
  EXPECT_FALSE(whole[5] == whole[6]);
  EXPECT_FALSE(whole[8] == whole[9]);
}

// The starter window at 1280 x 800 with the starter stone in its viewport,
// written beside the test's build folder as a PNG.
TEST_F(WindowCapture, StarterWindowAt1280By800) {
  GpuPresenter& presenter = start();
  ASSERT_EQ(width_, 1280);
  ASSERT_EQ(height_, 800);
  constexpr std::uint32_t image_width = 740;
  constexpr std::uint32_t image_height = 560;
  std::optional<Capture> capture;
  for (int step = 0; step < 2 && !capture; ++step) {
    ASSERT_TRUE(presenter.new_frame());
    auto surface = presenter.viewport_surface();
    ASSERT_TRUE(surface.has_value());
    const orvel::renderer::DisplaySettings display{image_width, image_height, 1.0,
                                                   {0.035f, 0.045f, 0.06f, 1.0f}};
    ASSERT_TRUE(surface->backend.resize(display));
    const auto stone = orvel::test_support::stone_scene(orvel::test_support::starter_design());
    ASSERT_TRUE(surface->backend.render(
        orvel::test_support::stone_view(stone, image_width, image_height,
                                        orvel::renderer::ViewMode::engineering),
        false));
    const auto texture = surface->present(nullptr).texture;
    ASSERT_TRUE(texture.has_value());
    ImDrawData* draw_data = ui_->frame(width_, height_, [&] {
      orvel::test_support::starter_window_ui(1280, 800, texture);
    });
    // The first frame lays the windows out; the second is captured.
    if (step == 1) presenter.request_capture();
    ASSERT_TRUE(presenter.present(draw_data, width_, height_, true, 0));
    capture = presenter.take_capture();
  }
  ASSERT_TRUE(capture.has_value());
  EXPECT_EQ(capture->error, "");
  ASSERT_EQ(capture->rgba.size(), std::size_t{1280} * 800 * 4);
  const std::filesystem::path file =
      std::filesystem::path(ORVEL_PRESENTER_IMAGE_DIR) / "starter-window-gpu.png";
  EXPECT_TRUE(orvel::test_support::write_png(file, 1280, 800, capture->rgba)) << file;

  auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = capture->rgba.data() + 4 * (std::size_t{y} * 1280 + x);
    return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  // The stone stands in the middle of the viewport image, lit, not the
  // image's dark clear colour or a panel's background.
  const auto centre = pixel(640, 330);
  EXPECT_GT(centre[0] + centre[1] + centre[2], 3 * 40)
      << int(centre[0]) << "," << int(centre[1]) << "," << int(centre[2]);
  // Every pixel is opaque.
  bool opaque = true;
  for (std::size_t i = 3; i < capture->rgba.size(); i += 4) opaque = opaque && capture->rgba[i] == 255;
  EXPECT_TRUE(opaque);
}

// A glyph narrower than a pixel lying between two pixel centres covers no
// centre, so the rasterizer drew nothing of it: the "I" of small capitals
// vanished from a studio's tile. Moved to whole pixels it shows, whichever
// side of a centre it fell.
TEST_F(WindowCapture, AGlyphNarrowerThanAPixelBetweenPixelCentresIsDrawn) {
  start();
  for (const float left : {100.6f, 200.1f}) {
    SCOPED_TRACE(left);
    ASSERT_TRUE(frame([&] {
      const ImFontGlyph* glyph = ImGui::GetFontBaked()->FindGlyph('I');
      ASSERT_NE(glyph, nullptr);
      ImDrawList* list = ImGui::GetForegroundDrawList();
      list->PrimReserve(6, 4);
      list->PrimRectUV(ImVec2(left, 100.0f), ImVec2(left + 0.8f, 130.0f), ImVec2(glyph->U0, glyph->V0),
                       ImVec2(glyph->U1, glyph->V1), IM_COL32_WHITE);
    }, true));
    const std::optional<Capture> capture = presenter_->take_capture();
    ASSERT_TRUE(capture.has_value());
    ASSERT_EQ(capture->rgba.size(), std::size_t{1280} * 800 * 4);
    const auto column = static_cast<std::uint32_t>(left);
    int brightest = 0;
    for (std::uint32_t y = 100; y < 130; ++y) {
      for (std::uint32_t x = column - 1; x <= column + 2; ++x) {
        const std::uint8_t* p = capture->rgba.data() + 4 * (std::size_t{y} * 1280 + x);
        brightest = std::max(brightest, p[0] + p[1] + p[2]);
      }
    }
    EXPECT_GT(brightest, 3 * 60) << "the glyph's stroke stands out from the dark clear colour";
  }
}

// The capture itself on a device without a window: both byte orders come
// back as red, green, blue, and a frame beyond the device's limits is
// refused rather than submitted (wgpu-native aborts on invalid work).
TEST(OffscreenCapture, ReadsBothByteOrdersAndRefusesOversizedFrames) {
  setenv("WGPU_BACKEND", "vulkan", 0);
  auto created = orvel::renderer::wgpu::Context::create(orvel::renderer::wgpu::backend_vulkan);
  ASSERT_TRUE(created.has_value());
  const std::shared_ptr<orvel::renderer::wgpu::Context> context = *created;
  ASSERT_TRUE(context->request_device(nullptr).has_value());
  const WGPUColor clear{18 / 255.0, 23 / 255.0, 31 / 255.0, 1.0};
  for (const WGPUTextureFormat format : {WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_BGRA8Unorm}) {
    const Capture capture = capture_frame(context->instance(), context->device(), context->queue(),
                                          format, nullptr, 3, 2, clear);
    EXPECT_EQ(capture.error, "") << format;
    EXPECT_EQ(capture.width, 3u);
    EXPECT_EQ(capture.height, 2u);
    std::vector<std::uint8_t> expected;
    for (int pixel = 0; pixel < 6; ++pixel) expected.insert(expected.end(), {18, 23, 31, 255});
    EXPECT_EQ(capture.rgba, expected) << format;
  }
  const Capture oversized = capture_frame(context->instance(), context->device(), context->queue(),
                                          WGPUTextureFormat_RGBA8Unorm, nullptr, 100000, 1, clear);
  EXPECT_EQ(oversized, (Capture{100000, 1, {}, "gpu_capture_allocation_failed"}));
  EXPECT_EQ(context->take_error(), "");
}

}  // namespace
