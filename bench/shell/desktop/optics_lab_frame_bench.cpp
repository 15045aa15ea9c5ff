// One whole frame of the window with the Optical Lab open over the 193-facet
// brilliant on the software presenter, as the desktop draws it: the model's
// snapshot, the docked workstation with the lab covering the panes, Dear
// ImGui's SDL renderer into SDL's software renderer on the offscreen driver,
// and the present. The lab's computations are done before the first timed
// frame, so every frame draws the same picture. The goal: a median frame
// under 33 ms and none over 50 ms. Counters: the median and the slowest
// frame, in wall time and in this thread's processor time, the software
// renderer's own share (from the clear to the present)
// and the images the presenter made of still pictures over the timed frames.
// With `pointer_moves:1` the pointer crosses the lab a few pixels a frame,
// so the optimizer's cells it passes over change their hover ring and the
// merit map's image is made again in those frames.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/workstation_frame.hpp"
#include "shell/desktop/panes/transform_panel.hpp"
#include "shell/desktop/presenters/software_rectangles.hpp"
#include "shell/desktop/presenters/glyph_pixels.hpp"
#include "shell/desktop/presenters/software_pictures.hpp"
#include "shell/desktop/studios/optics/optics_lab.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/still_pictures.hpp"
#include "shell/desktop/widgets/theme.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;
namespace theme = orvel::shell::desktop::theme;
using Clock = std::chrono::steady_clock;

constexpr int window_width = 1280;
constexpr int window_height = 800;

double milliseconds(Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

// The processor time of this thread, which draws the whole frame: on a
// shared machine it tells the frame's own cost apart from waiting.
double thread_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_OpticsLabSoftwareFrame193(benchmark::State& state) {
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
  if (!SDL_Init(SDL_INIT_VIDEO)) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Window* window = SDL_CreateWindow("Korvand", window_width, window_height, 0);
  // As the desktop's software presenter: into the window's plain framebuffer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, "software") : nullptr;
  if (renderer == nullptr) {
    state.SkipWithError(SDL_GetError());
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
    return;
  }
  // What the drawing keeps between frames, held as a run holds its own.
  detail::FrameContext frame_context;
  const detail::FrameContextHold frame_hold{frame_context};
  ImGuiContext* context = ImGui::CreateContext();
  detail::hand_over_transform_drawings();
  {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_DockingEnable;
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(window_width, window_height);
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    io.DeltaTime = 1.0f / 60.0f;
  }
  const bool fonts = theme::load_studio_fonts(theme::find_regular_face({}));
  theme::apply_studio_style();
  ImGui_ImplSDLRenderer3_Init(renderer);
  {
    detail::SoftwarePictures pictures(renderer);
    detail::still_picture_images() = [&pictures](const detail::StillPicture& picture,
                                                 const ImDrawList& into) {
      return pictures.image(picture, into);
    };
    detail::studio_async_flag() =
        false;  // the lab's computations finish in the frame that starts them
    orvel::shell::testing::Workstation station(
        orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}));
    detail::DialogRequestQueue dialogs;
    detail::DesktopLayoutState layout;
    detail::PanelMemory panels;
    panels.workspace = orvel::shell::Workspace::optics;
    double rendering = 0.0;
    const bool pointer_moves = state.range(0) != 0;
    int pointer_step = 0;
    const auto frame = [&] {
      if (pointer_moves) {
        // Across the right half of the window, where the optimizer's map is.
        const float x = 660.0f + static_cast<float>((pointer_step * 7) % 600);
        const float y = 150.0f + static_cast<float>((pointer_step * 3) % 180);
        ++pointer_step;
        ImGui::GetIO().AddMousePosEvent(x, y);
      }
      pictures.begin_frame();
      ImGui_ImplSDLRenderer3_NewFrame();
      ImGui::NewFrame();
      detail::begin_frame();
      if (detail::frame_snapshot(station.model) != nullptr) {
        detail::build_imgui_workstation(station.model, station.application, dialogs, window, layout, {}, panels);
      }
      detail::mark_covered();
      ImGui::Render();
      const Clock::time_point drawn = Clock::now();
      SDL_SetRenderDrawColor(renderer, 18, 23, 31, 255);
      SDL_RenderClear(renderer);
      ImDrawData* data = ImGui::GetDrawData();
      detail::snap_glyphs_to_pixels(*data, ImGui::GetIO().Fonts->TexRef.GetTexID(),
                                    ImGui::GetFontTexUvWhitePixel());
      detail::draw_rectangles_plainly(*data, renderer);
      ImGui_ImplSDLRenderer3_RenderDrawData(data, renderer);
      SDL_RenderPresent(renderer);
      rendering = milliseconds(Clock::now() - drawn);
    };
    for (int warm = 0; warm < 8; ++warm) frame();
    if (!fonts) state.SkipWithError("the Inter faces did not load");
    if (!panels.optics.open || !panels.optics.report)
      state.SkipWithError("the lab shows no analysis");
    const std::uint64_t made_before = pictures.made();
    std::vector<double> frames;
    std::vector<double> processor;
    std::vector<double> renders;
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      const double cpu_start = thread_milliseconds();
      frame();
      processor.push_back(thread_milliseconds() - cpu_start);
      frames.push_back(milliseconds(Clock::now() - start));
      renders.push_back(rendering);
    }
    if (!frames.empty()) {
      const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
      };
      state.counters["median_ms"] = median(frames);
      state.counters["slowest_ms"] = *std::max_element(frames.begin(), frames.end());
      state.counters["median_cpu_ms"] = median(processor);
      state.counters["slowest_cpu_ms"] = *std::max_element(processor.begin(), processor.end());
      state.counters["software_renderer_ms"] = median(renders);
    }
    state.counters["images_made"] = static_cast<double>(pictures.made() - made_before);
    detail::still_picture_images() = {};
  }
  ImGui_ImplSDLRenderer3_Shutdown();
  ImGui::DestroyContext(context);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
}
BENCHMARK(BM_OpticsLabSoftwareFrame193)
    ->ArgName("pointer_moves")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
