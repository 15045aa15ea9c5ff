// The screen of a run: the window's UI context and fonts, the presenter
// that starts (the GPU one, else SDL's software renderer), and the
// fall-back from a GPU device lost for good.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <utility>

#include "shell/desktop/frame/run_state.hpp"
#include "shell/desktop/panes/transform_panel.hpp"
#include "shell/desktop/widgets/still_pictures.hpp"

namespace orvel::shell::desktop::detail {

// Teardown runs against the order of building: what draws goes first, then the UI backends, the UI
// context they live in, the renderer and last the window. The flags and null checks let a
// half-built screen be closed, and clearing them keeps a second call from shutting a backend down
// twice. A software viewport made over the renderer is not held here, so its owner must drop it
// beforehand.
void Screen::close() {
  gpu.reset();
  // The stored function holds a bare pointer to the pictures, so it is emptied before they are
  // destroyed.
  still_picture_images() = {};
  pictures.reset();
  if (ui_renderer) ImGui_ImplSDLRenderer3_Shutdown();
  ui_renderer = false;
  if (ui_platform) ImGui_ImplSDL3_Shutdown();
  ui_platform = false;
  if (ui_context) ImGui::DestroyContext();
  ui_context = false;
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  renderer = nullptr;
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  SDL_Quit();
}

// Needs a window and a current UI context, and returns 0 or the exit code 5, 6 or 7. A failing
// step undoes the earlier ones itself and leaves the renderer null and both backend flags false,
// so a later close() does not release them again.
int software_path(const StartContext& start, Screen& screen, WorkstationModel& model,
                  const std::string& reason) {
  SDL_Window* window = screen.window;
  // A reference, so the assignments below land in the screen that close() reads.
  SDL_Renderer*& renderer = screen.renderer;
  reassert_crash_report();
  enter_stage(StartStage::software_renderer);
  // The software renderer draws into the window's plain framebuffer; an
  // accelerated one would load the GL stack for nothing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // An injected fault leaves the renderer null and so takes the same way out as a real failure.
  if (!start.faults.fails(StartStage::software_renderer)) renderer = SDL_CreateRenderer(window, "software");
  if (renderer == nullptr) {
    report_start_failure(start, StartStage::software_renderer, "ui_renderer_initialization_failed",
                         sdl_error(), window);
    return 5;
  }
  const char* name = SDL_GetRendererName(renderer);
  const std::string renderer_name = name == nullptr ? std::string("unknown") : std::string(name);
  diagnostic("ui_renderer", "note", renderer_name);
  model.set_software_presenter("SDL's " + renderer_name + " renderer, drawing the reference view",
                               reason);

  enter_stage(StartStage::imgui_platform);
  if (start.faults.fails(StartStage::imgui_platform) ||
      !ImGui_ImplSDL3_InitForSDLRenderer(window, renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    report_start_failure(start, StartStage::imgui_platform, "imgui_sdl_initialization_failed",
                         "Dear ImGui SDL3 platform backend failed.", window);
    return 6;
  }
  enter_stage(StartStage::imgui_renderer);
  if (start.faults.fails(StartStage::imgui_renderer) || !ImGui_ImplSDLRenderer3_Init(renderer)) {
    // The platform backend did start, but its flag is not set yet, so close() would not know to
    // shut it down.
    ImGui_ImplSDL3_Shutdown();
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    report_start_failure(start, StartStage::imgui_renderer, "imgui_renderer_initialization_failed",
                         "Dear ImGui SDLRenderer3 backend failed.", window);
    return 7;
  }
  // Set once both backends are up; before this point the failure branches do the undoing.
  screen.ui_platform = true;
  screen.ui_renderer = true;
  screen.pictures = std::make_unique<detail::SoftwarePictures>(renderer);
  // The captured pointer stays valid because close() empties this function before it resets the
  // pictures.
  detail::still_picture_images() = [pictures = screen.pictures.get()](const detail::StillPicture& picture,
                                                                      const ImDrawList& into) {
    return pictures->image(picture, into);
  };
  return 0;
}

// The caller sets the screen's ui_context flag afterwards; without it close() would leave the
// context alive.
void create_ui_context() {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  hand_over_transform_drawings();
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_DockingEnable;
  io.ConfigFlags &= ~ImGuiConfigFlags_ViewportsEnable;
  io.IniFilename = nullptr;  // the workstation keeps its own layout
  // No key combination may cycle the UI's windows: Ctrl+Tab belongs to the
  // workstation.
  ImGuiContext& context = *ImGui::GetCurrentContext();
  // Zero means no key chord is bound. These fields belong to ImGui's internal context, hence the
  // internal header.
  context.ConfigNavWindowingKeyNext = 0;
  context.ConfigNavWindowingKeyPrev = 0;
}

// False does not end the start: start_presenter goes on and logs the failure.
bool load_fonts() {
  const char* base = SDL_GetBasePath();
  const std::filesystem::path face =
      theme::find_regular_face(base == nullptr ? std::filesystem::path() : std::filesystem::path(base));
  if (face.empty()) {
    diagnostic("inter_font_missing", "error", "The packaged hash-admitted Inter face is missing.");
    return false;
  }
  return theme::load_studio_fonts(face);
}

// What the GPU presenter and its viewport panel are told at start, and the
// line naming the renderer.
void start_gpu_view(const Options& options, GpuPresenter& gpu, ViewportPanel& panel, WorkstationModel& model,
                    std::string& adapter_type) {
  gpu.attach_viewport(viewport_pane(panel));
  presenter_started(panel, gpu.processor_adapter());
  // An empty mode and "gem" both leave the presenter's own mode as it is; another unknown word
  // just adds a warning.
  if (options.viewport_mode == "engineering") {
    gpu.set_view_mode(renderer::ViewMode::engineering);
  } else if (!options.viewport_mode.empty() && options.viewport_mode != "gem") {
    diagnostic("viewport_mode_unknown", "warning", "Unknown viewport mode; the gem preview is used.");
  }
  if (!options.preview_material.empty() && !model.start_with_material(options.preview_material)) {
    diagnostic("preview_material_unknown", "warning", "Unknown preview material; the Designed RI is used.");
  }
  const renderer::RenderStatus& status = gpu.status();
  for (const renderer::Diagnostic& found : status.diagnostics) {
    for (const renderer::DiagnosticField& field : found.fields) {
      if (field.name == "adapter_type") adapter_type = field.value;  // the last one wins
    }
  }
  // An adapter type of "integrated" would end the line with " (integrated)"; an empty one adds no
  // brackets.
  std::string words = std::string(renderer::name(status.backend)) + " / " + status.backend_name;
  if (!adapter_type.empty()) words += " (" + adapter_type + ")";
  diagnostic("gpu_renderer", "note", words);
  model.set_renderer_status(status);
}


// The GPU device is lost for good: the software presenter takes over for
// the rest of the run. 0, or the exit code of the software path's failure.
int fall_back(const StartContext& start, Screen& screen, WorkstationModel& model,
              renderer::conformance::ReferenceBackend& backend,
              std::unique_ptr<SoftwareViewport>& software_viewport, std::optional<ViewportPanel>& panel) {
  // Copied out now, because the status goes away with the presenter on the next line; the text is
  // logged at the end.
  const std::string lost = first_message(screen.gpu->status(), "GPU device lost");
  screen.gpu.reset();
  // The presenter was given a pane of this panel, so the panel goes after it.
  panel.reset();
  // The platform backend was started for a GPU window and must stop before software_path starts it
  // again for an SDL renderer. The UI context stays, and clearing the flag keeps close() from a
  // second shutdown if that path fails.
  ImGui_ImplSDL3_Shutdown();
  screen.ui_platform = false;
  const std::string reason = "the GPU device was lost and could not be recovered";
  if (const int code = software_path(start, screen, model, reason); code != 0) return code;
  // The backend is first initialized here, since prepare_frames does so just when the run starts
  // without a GPU. On failure the run still goes on with 0: panel and software viewport stay
  // empty, and the software frame code checks for that.
  if (backend.initialize(reference_display)) {
    software_viewport = std::make_unique<SoftwareViewport>(screen.renderer, backend);
    software_viewport->attach_viewport(viewport_pane(panel.emplace(false)));
  } else {
    diagnostic("reference_renderer_failed", "error", "Neutral reference renderer initialization failed.");
  }
  model.set_viewport_preview("");
  model.degrade_renderer("The GPU device was lost and could not be recovered; neutral reference fallback.");
  const char* name = SDL_GetRendererName(screen.renderer);
  model.set_software_presenter(
      "SDL's " + std::string(name == nullptr ? "unknown" : name) + " renderer, drawing the reference view",
      reason);
  diagnostic("gpu_fallback", "warning", lost);
  return 0;
}

}  // namespace orvel::shell::desktop::detail
