/*
 * Turns a size and a build callback into Dear ImGui draw data, and opens the SDL window a
 * presenter can show it in. UiContext::frame makes its own context current, runs the callback and
 * returns the draw data, which the caller hands on to a presenter. starter_window_ui is one such
 * callback body: it needs a frame already begun and lays out fixed panels from the size it is
 * given. SdlWindow is independent of the UI context and reports failure through its members
 * instead of throwing.
 */
#include "shell/desktop/presenters/presenter_support.hpp"

#include <array>
#include <string>

#include "shell/desktop/panes/transform_panel.hpp"

namespace orvel::test_support {

UiContext::UiContext() : context_(ImGui::CreateContext()) {
  shell::desktop::detail::hand_over_transform_drawings();
  // CreateContext makes the new context current only when there was none, so a context that is
  // already current has to be replaced explicitly before the settings below.
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_DockingEnable;
  const std::string regular = std::string(ORVEL_FONT_DIR) + "/Inter-Regular.ttf";
  io.Fonts->AddFontFromFileTTF(regular.c_str(), 15.0f);
  ImGui::StyleColorsDark();
}

// The members are destroyed after this body, so the frame context and its hold outlive the Dear
// ImGui context.
UiContext::~UiContext() { ImGui::DestroyContext(context_); }

ImDrawData* UiContext::frame(int width, int height, const std::function<void()>& build) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  // A fixed step keeps UI timing independent of how long a test really takes.
  io.DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  if (build) build();
  ImGui::Render();
  // The draw data belongs to the context and holds only until its next NewFrame, so present it
  // before building another frame.
  return ImGui::GetDrawData();
}

namespace {

constexpr ImGuiWindowFlags panel_flags =
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;

// Applies to the next Begin only, so call it directly before the window it places.
void place(float x, float y, float w, float h) {
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(ImVec2(w, h));
}

struct TierRow {
  const char* name;
  const char* side;
  const char* angle;
  const char* indexes;
};

constexpr std::array<TierRow, 3> starter_tiers{{
    {"Pavilion mains", "Pavilion", "43.00", "96-24-48-72"},
    {"Girdle", "Girdle", "90.00", "96-24-48-72"},
    {"Crown mains", "Crown", "42.00", "96-24-48-72"},
}};

}  // namespace

void starter_window_ui(float width, float height, std::optional<ImTextureRef> viewport) {
  float top = 0.0f;
  if (ImGui::BeginMainMenuBar()) {
    for (const char* menu : {"File", "Edit", "View", "Design", "Window", "Help"}) {
      if (ImGui::BeginMenu(menu)) ImGui::EndMenu();
    }
    top = ImGui::GetWindowSize().y;
    ImGui::EndMainMenuBar();
  }
  const float side = 260.0f;
  const float table = 190.0f;
  // At 1280 by 800 the middle column is 1280 - 2 * 260 = 760 wide, and the table starts at y = 800
  // - 190 = 610.
  const float middle = width - 2 * side;

  place(0, top, side, height - top);
  ImGui::Begin("Project", nullptr, panel_flags);
  if (ImGui::TreeNodeEx("Plan Workspace", ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::Selectable("Reference Cut", true);
    ImGui::TreePop();
  }
  ImGui::End();

  place(side, top, middle, height - top - table);
  ImGui::Begin("Viewport", nullptr, panel_flags);
  ImGui::TextColored(ImVec4(0.55f, 0.8f, 1.0f, 1.0f), "PREVIEW");
  if (viewport) {
    const ImVec2 room = ImGui::GetContentRegionAvail();
    ImGui::Image(*viewport, room);
  }
  ImGui::End();

  place(side, height - table, middle, table);
  ImGui::Begin("Facets", nullptr, panel_flags);
  if (ImGui::BeginTable("tiers", 4, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
    for (const char* heading : {"Tier", "Side", "Angle", "Indexes"}) {
      ImGui::TableSetupColumn(heading);
    }
    ImGui::TableHeadersRow();
    for (const TierRow& row : starter_tiers) {
      ImGui::TableNextRow();
      for (const char* cell : {row.name, row.side, row.angle, row.indexes}) {
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(cell);
      }
    }
    ImGui::EndTable();
  }
  ImGui::End();

  place(width - side, top, side, height - top);
  ImGui::Begin("Inspector", nullptr, panel_flags);
  ImGui::TextUnformatted("Reference Cut");
  ImGui::Separator();
  ImGui::TextUnformatted("Tiers: 3");
  ImGui::TextUnformatted("Gear: 96");
  ImGui::End();
}

SdlWindow::SdlWindow(const char* driver, int width, int height, bool hidden) {
  // SDL picks its video driver during SDL_Init, so the hint has to come first.
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, driver);
  // Keeps the offscreen driver's framebuffer in memory rather than in
  // Mesa's EGL, which the software renderer does not need.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SDL_Init(SDL_INIT_VIDEO)) {
    error = SDL_GetError();
    return;
  }
  window = SDL_CreateWindow("Korvand", width, height, hidden ? SDL_WINDOW_HIDDEN : 0);
  if (window == nullptr) error = SDL_GetError();
}

SdlWindow::~SdlWindow() {
  if (window != nullptr) SDL_DestroyWindow(window);
  // Shuts down all of SDL, so another SdlWindow must not still be in use.
  SDL_Quit();
}

}  // namespace orvel::test_support
