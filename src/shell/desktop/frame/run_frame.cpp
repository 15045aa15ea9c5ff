// One frame of a run: the events (the user's, or a script's), the window's
// size told to the model, the UI built over the workstation, the picture
// presented by whichever presenter there is, and the wait the frame's
// activity asks for before the next.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/frame/drawn_report.hpp"
#include "shell/desktop/frame/run_state.hpp"
#include "shell/desktop/presenters/shown_frame.hpp"
#include "shell/desktop/presenters/software_rectangles.hpp"
#include "shell/desktop/presenters/glyph_pixels.hpp"
#include "shell/desktop/studios/studio_async_slot.hpp"
#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// The rendered pixels as RGBA rows from the top, every alpha byte 255 (the
// presented window is opaque whatever the UI drew); false when SDL could
// not read them back.
bool read_back(SDL_Renderer* renderer, std::uint32_t& width, std::uint32_t& height,
               std::vector<std::uint8_t>& pixels) {
  SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
  SDL_Surface* rgba = read != nullptr ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32) : nullptr;
  if (read != nullptr) SDL_DestroySurface(read);
  if (rgba == nullptr || rgba->w <= 0 || rgba->h <= 0) {
    if (rgba != nullptr) SDL_DestroySurface(rgba);
    return false;
  }
  width = static_cast<std::uint32_t>(rgba->w);
  height = static_cast<std::uint32_t>(rgba->h);
  pixels.resize(std::size_t{width} * height * 4);
  const auto* rows = static_cast<const std::uint8_t*>(rgba->pixels);
  for (std::uint32_t row = 0; row < height; ++row) {
    std::copy_n(rows + std::size_t{row} * static_cast<std::size_t>(rgba->pitch), std::size_t{width} * 4,
                pixels.data() + std::size_t{row} * width * 4);
  }
  for (std::size_t at = 3; at < pixels.size(); at += 4) pixels[at] = 255;
  SDL_DestroySurface(rgba);
  return true;
}

// While a script runs, the user's own input, pointer crossings and focus
// changes would make the run depend on the desk it runs at.
bool scripted_drop(std::uint32_t type) {
  return (type >= 0x300 && type <= 0x5FF) || (type >= 0x700 && type <= 0x8FF) ||
         (type >= 0x1300 && type <= 0x13FF) || (type >= 0x20C && type <= 0x20F);
}

// The rebuild job runs on a thread of its own until it is ready for the
// model to take.
bool job_running(const WorkstationModel& model) {
  const application::JobStatus job = model.job_status();
  return !job.job_id.empty() &&
         (job.phase == application::JobPhase::queued || job.phase == application::JobPhase::reconstructing);
}

// A key or a mouse button held down: the UI repeats keys and follows drags
// by the clock.
bool input_held() {
  if (ImGui::IsAnyMouseDown()) return true;
  for (int key = ImGuiKey_NamedKey_BEGIN; key < ImGuiKey_NamedKey_END; ++key) {
    if (ImGui::IsKeyDown(static_cast<ImGuiKey>(key))) return true;
  }
  return false;
}

bool present_frame(const instrumentation::Context& context, SDL_Renderer* renderer,
                   UiScriptRunner* runner, WorkstationModel& model) {
  instrumentation::Span render_span(context, scope("desktop.software_ui_render"));
  const ImGuiIO& io = ImGui::GetIO();
  const bool rendered = SDL_SetRenderScale(renderer, io.DisplayFramebufferScale.x,
                                           io.DisplayFramebufferScale.y) &&
                        SDL_SetRenderDrawColor(renderer, 18, 23, 31, 255) &&
                        SDL_RenderClear(renderer);
  if (ImDrawData* data = ImGui::GetDrawData(); data != nullptr) draw_rectangles_plainly(*data, renderer);
  ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
  if (!rendered) diagnostic("software_ui_render_failed", "error", sdl_error());
  if (runner != nullptr && runner->wants_capture()) {
    // The software renderer's target is only defined until it is presented.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    if (read_back(renderer, width, height, pixels)) runner->captured(width, height, pixels, model, "");
    else runner->captured(0, 0, {}, model, "software_capture_failed");
  }
  render_span.set_outcome(rendered);
  render_span.finish();
  instrumentation::Span present_span(context, scope("desktop.software_present"));
  const bool presented = SDL_RenderPresent(renderer);
  if (!presented) diagnostic("software_present_failed", "error", sdl_error());
  present_span.set_outcome(presented);
  return rendered && presented;
}

// The events of a frame: whether the user's arrived, and whether one (or
// one a script fed) asks for the window's picture again.
struct FrameInput {
  bool had_events = false;
  bool window_event = false;
};

FrameInput take_input(RunState& state) {
  FrameInput input;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (state.runner && scripted_drop(event.type)) continue;
    state.events->handle_event(event);
    input.had_events = true;
    input.window_event = input.window_event || asks_for_present(event.type);
  }
  if (state.runner) {
    GpuPresenter* gpu = state.screen.gpu.get();
    // Ready once the panes had usable bounds; a window too small to dock
    // them must not hold the script back for ever.
    const bool ready = state.frame >= 300 || (state.frame >= 2 && state.layout_state.ready);
    // A capture taken while the rebuild job works would depend on how fast
    // it was; one of a gem preview still refining, on how many samples the
    // frames had time for.
    const bool settled = gpu == nullptr || viewport_settled(*state.viewport_panel);
    for (SDL_Event& scripted :
         state.runner->begin_frame(state.window_id, *state.model, ready, !job_running(*state.model) && settled)) {
      state.events->handle_event(scripted);
      input.window_event = input.window_event || asks_for_present(scripted.type);
    }
    // Nobody watches a scripted run's frames refine, and the step waits for
    // the finished preview before its capture: once the step has sent its
    // input and the stone is rebuilt, the preview is finished in the frame
    // it changes, and the frames after it show one picture instead of a
    // sample more each.
    if (gpu != nullptr) {
      const bool whole = state.runner->awaits_viewport() ||
                         (state.runner->input_sent() && !job_running(*state.model));
      set_whole_refinement(*state.viewport_panel, whole);
      gpu->draft_changed_views(!whole);
    }
  }
  return input;
}

// What the model takes from the window once a frame: the clipboard, the
// dialog's answer, the scales and where the text input goes. The window's
// size in pixels comes back.
void tell_model_of_window(RunState& state, int& width, int& height) {
  WorkstationModel& model = *state.model;
  SDL_Window* window = state.screen.window;
  if (model.close_ready()) state.running = false;  // the frame still completes
  if (auto text = model.take_clipboard()) SDL_SetClipboardText(text->c_str());
  if (const std::optional<DialogSelection> chosen = state.dialogs.poll()) {
    route_dialog_selection(*chosen, model, state.panels);
  }
  model.set_dialog_pending(state.dialogs.active());

  width = 1280;
  height = 800;
  if (!SDL_GetWindowSizeInPixels(window, &width, &height)) {
    width = 1280;
    height = 800;
  }
  const double display_scale = SDL_GetWindowDisplayScale(window);
  const double user_scale = model.layout().user_scale;
  model.set_display_scale({display_scale > 0.0 ? display_scale : 1.0, user_scale});
  const TextInputPixels input = text_input_pixels(width, height);
  const SDL_Rect input_rect{input.x, input.y, input.width, input.height};
  SDL_SetTextInputArea(window, &input_rect, 0);
  model.set_text_input_area(text_input_area(input, display_scale, user_scale));
}

// The presenter's start of a frame: a GPU device lost for good hands the
// run to the software presenter. False when that failed too and the run
// has ended.
bool begin_presenter_frame(RunState& state) {
  Screen& screen = state.screen;
  const Options& options = state.options;
  if (state.viewport_panel) begin_viewport_frame(*state.viewport_panel);
  if (screen.gpu != nullptr) {
    // Only the test options inject a loss; without them none happens.
    if (options.inject_gpu_loss >= 0 && options.inject_gpu_loss == state.frame) {
      screen.gpu->inject_device_loss(!options.inject_gpu_loss_unrecoverable);
    }
    if (!screen.gpu->new_frame()) {
      const StartContext start{*state.faults, state.interactive};
      if (const int code = fall_back(start, screen, *state.model, *state.backend, state.software_viewport,
                                       state.viewport_panel);
          code != 0) {
        state.software_viewport.reset();
        screen.close();
        state.ended = code;
        state.running = false;
        return false;
      }
      if (state.runner) state.runner->set_presenter("software");
    } else if (screen.gpu->recoveries() != state.recoveries_seen) {
      state.recoveries_seen = screen.gpu->recoveries();
      presenter_recovered(*state.viewport_panel, screen.gpu->processor_adapter());
      diagnostic("gpu_recovered", "note", "GPU device recreated after loss; viewport restored.");
    }
  }
  if (screen.gpu == nullptr) {
    if (state.software_viewport != nullptr) state.software_viewport->begin_frame();
    if (screen.pictures != nullptr) screen.pictures->begin_frame();
    ImGui_ImplSDLRenderer3_NewFrame();
  }
  return true;
}

// The UI of the frame, built over the workstation and rendered.
void build_ui(RunState& state) {
  WorkstationModel& model = *state.model;
  Screen& screen = state.screen;
  ImGui_ImplSDL3_NewFrame();
  if (state.runner) state.runner->hold_pointer(ImGui::GetIO());
  ImGui::NewFrame();
  set_item_hooks(state.runner.has_value());  // the runner reads the items the hooks see
  begin_frame();
  if (const std::string title = model.window_title(); title != state.shown_title) {
    SDL_SetWindowTitle(screen.window, title.c_str());
    state.shown_title = title;
  }
  if (const auto snapshot = frame_snapshot(model); snapshot != nullptr) {
    build_imgui_workstation(model, *state.application, state.dialogs, screen.window, state.layout_state,
                            GemView{screen.gpu.get(), state.software_viewport.get(),
                                    state.viewport_panel ? &*state.viewport_panel : nullptr},
                            state.panels);
  }
  mark_covered();
  ImGui::Render();
  report_drawn(model);
}

// The software presenter's frame. Drawing the whole window on the processor
// costs far more than building the UI, so a frame that would leave the same
// pixels (the same draw data, the same viewport image and still pictures,
// the same size, no event of the window, no capture) keeps the picture on
// screen.
bool show_software(RunState& state, int width, int height, const FrameInput& input) {
  UiScriptRunner* runner = state.runner ? &*state.runner : nullptr;
  ImDrawData* data = ImGui::GetDrawData();
  if (data != nullptr) {
    const ImGuiIO& io = ImGui::GetIO();
    detail::snap_glyphs_to_pixels(*data, io.Fonts->TexRef.GetTexID(), ImGui::GetFontTexUvWhitePixel());
  }
  // Either image may change in place under the same texture: their counts
  // of renders and of images made tell that it did.
  std::uint64_t images = state.screen.pictures != nullptr ? state.screen.pictures->made() : 0;
  if (state.software_viewport != nullptr && state.viewport_panel) images += state.viewport_panel->renders;
  describe_draw_data(data, state.next_software_draw);
  const NextFrame next{&state.next_software_draw, images, width, height,
                       input.window_event, runner != nullptr && runner->wants_capture(),
                       textures_pending(data)};
  if (keeps_shown_frame(state.software_shown, next)) return true;
  state.software_shown.valid = false;
  if (!present_frame(state.context, state.screen.renderer, runner, *state.model)) return false;
  state.software_shown = {true, std::move(state.next_software_draw), images, width, height};
  state.next_software_draw.clear();
  return true;
}

// The frame on screen, and in the script's capture when it wants one.
bool show(RunState& state, int width, int height, const FrameInput& input) {
  GpuPresenter* gpu = state.screen.gpu.get();
  UiScriptRunner* runner = state.runner ? &*state.runner : nullptr;
  if (gpu == nullptr) return show_software(state, width, height, input);
  const bool capture = runner != nullptr && runner->wants_capture();
  if (capture) gpu->request_capture();
  const bool shown = gpu->present(ImGui::GetDrawData(), width, height, input.window_event,
                                  state.viewport_panel ? state.viewport_panel->renders : 0);
  if (!shown) diagnostic("gpu_present_failed", "error", first_message(gpu->status(), "GPU present failed."));
  if (capture) {
    if (std::optional<Capture> taken = gpu->take_capture()) {
      runner->captured(taken->width, taken->height, taken->rgba, *state.model, taken->error);
    } else {
      runner->captured(0, 0, {}, *state.model, std::string(capture_presenter_failed));
    }
  }
  return shown;
}

// What went on in the frame, as the pacing weighs it.
FrameActivity activity_of(const RunState& state, bool had_events) {
  const GpuPresenter* gpu = state.screen.gpu.get();
  FrameActivity activity;
  activity.scripted = state.runner.has_value();
  activity.smoke = state.options.smoke;
  activity.animating = (state.panels.notice_seconds > 0.0f && !state.panels.notice_text.empty()) ||
                       (gpu != nullptr && viewport_animating(*state.viewport_panel));
  activity.preview_refining = gpu != nullptr && !viewport_settled(*state.viewport_panel);
  activity.job_running = job_running(*state.model);
  activity.studio_busy = studio_workers()->live() != 0;
  activity.dialog_pending = state.dialogs.active();
  activity.input_held = input_held();
  if (const ImGuiContext* ui = ImGui::GetCurrentContext();
      ui->IO.WantTextInput && ui->IO.ConfigInputTextCursorBlink && ui->InputTextState.ID != 0) {
    activity.caret_milliseconds = caret_wait_milliseconds(ui->InputTextState.CursorAnim);
  }
  activity.events = had_events;
  return activity;
}

// A GPU presenter that presented paces itself on its swap chain (one that
// kept the window's picture did not, and pauses instead); a scripted run
// counts frames, not time, and runs as fast as it can; a window with
// nothing to change sleeps until an event arrives (looking for one now and
// then itself where SDL could only look every millisecond).
void pace(RunState& state, bool had_events) {
  const SDL_WindowFlags window_flags = SDL_GetWindowFlags(state.screen.window);
  const bool idle = (window_flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0 ||
                    (state.screen.gpu != nullptr && !state.screen.gpu->presented_last_frame());
  const FrameActivity activity = activity_of(state, had_events);
  const std::uint64_t frame_end = SDL_GetTicksNS();
  state.quiet = next_quiet(state.quiet, activity, static_cast<double>(frame_end - state.last_frame_end) / 1e9);
  state.last_frame_end = frame_end;
  const Pace pace = frame_pace(activity, state.quiet, state.screen.gpu != nullptr, idle);
  if (state.running && pace.kind != PaceKind::none) {
    const instrumentation::Span pacing(state.context, scope("desktop.frame.pacing_delay"));
    if (pace.kind == PaceKind::pause) {
      SDL_Delay(pace.milliseconds);
    } else {
      const char* driver = SDL_GetCurrentVideoDriver();
      wait_for_event(pace.milliseconds, look_interval_milliseconds(driver != nullptr ? driver : ""));
    }
  }
}

}  // namespace

void run_frame(RunState& state) {
  reassert_crash_report();
  instrumentation::Span frame_span(state.context, scope("desktop.frame.total"));
  instrumentation::Span pump_span(state.context, scope("desktop.event_pump"));
  const FrameInput input = take_input(state);
  pump_span.finish();
  int width = 1280;
  int height = 800;
  tell_model_of_window(state, width, height);

  instrumentation::Span build_span(state.context, scope("desktop.imgui_build"));
  if (!begin_presenter_frame(state)) return;
  build_ui(state);
  build_span.finish();
  const bool shown = show(state, width, height, input);
  state.model->refresh_job();
  state.model->refresh_live();
  frame_span.set_outcome(shown);
  if (shown) state.completed_frames->add(1);

  if (state.frame == 0) enter_stage(StartStage::running);
  if (state.frame == 1 && state.faults->overflow) overflow_the_stack();
  if (state.runner) {
    if (state.runner->done()) state.running = false;
  } else if (state.options.smoke && state.frame + 1 >= state.options.frames) {
    state.running = false;
  }
  frame_span.finish();
  pace(state, input.had_events);
  ++state.frame;
}

}  // namespace orvel::shell::desktop::detail
