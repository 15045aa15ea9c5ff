// Dear ImGui (docking branch) on this machine: a frame with a dock space and
// a docked text window, Inter loaded through the FreeType loader, drawn by
// the SDL renderer backend on SDL's offscreen driver and read back.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr std::uint8_t kBackground[3] = {12, 34, 56};

class DepsImgui : public ::testing::Test {
 protected:
  void SetUp() override {
    // No display server, and a plain memory framebuffer rather than EGL.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    window_ = SDL_CreateWindow("deps", kWidth, kHeight, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateRenderer(window_, "software");
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // a test leaves no imgui.ini behind
    io.ConfigFlags |= ImGuiConfigFlags_DockingEnable;
    ASSERT_TRUE(ImGui_ImplSDL3_InitForSDLRenderer(window_, renderer_));
    ASSERT_TRUE(ImGui_ImplSDLRenderer3_Init(renderer_));
    backends_ = true;
  }

  void TearDown() override {
    if (backends_) {
      ImGui_ImplSDLRenderer3_Shutdown();
      ImGui_ImplSDL3_Shutdown();
    }
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // Draws one frame: a dock space over the whole window and a window docked
  // into it, showing `text`. Returns whether the window was docked.
  bool draw_frame(const char* text) {
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    const ImGuiID dock_space = ImGui::DockSpaceOverViewport();
    ImGui::SetNextWindowDockID(dock_space, ImGuiCond_Always);
    ImGui::Begin("Facets");
    ImGui::TextUnformatted(text);
    const bool docked = ImGui::IsWindowDocked();
    ImGui::End();
    ImGui::Render();
    SDL_SetRenderDrawColor(renderer_, kBackground[0], kBackground[1], kBackground[2], 255);
    SDL_RenderClear(renderer_);
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer_);
    return docked;
  }

  // The window's pixels as RGBA rows.
  std::vector<std::uint8_t> read_pixels() {
    std::vector<std::uint8_t> rgba;
    SDL_Surface* read = SDL_RenderReadPixels(renderer_, nullptr);
    EXPECT_NE(read, nullptr) << SDL_GetError();
    if (read == nullptr) return rgba;
    SDL_Surface* pixels = SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(read);
    EXPECT_NE(pixels, nullptr) << SDL_GetError();
    if (pixels == nullptr) return rgba;
    EXPECT_EQ(pixels->w, kWidth);
    EXPECT_EQ(pixels->h, kHeight);
    for (int y = 0; y < pixels->h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(pixels->pixels) + y * pixels->pitch;
      rgba.insert(rgba.end(), row, row + 4 * pixels->w);
    }
    SDL_DestroySurface(pixels);
    return rgba;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool backends_ = false;
};

TEST_F(DepsImgui, DrawsADockedTextWindowInInterThroughTheSdlRenderer) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->SetFontLoader(ImGuiFreeType::GetFontLoader());
  const std::string font_path = std::string(ORVEL_FONT_DIR) + "/Inter-Regular.ttf";
  ImFont* font = io.Fonts->AddFontFromFileTTF(font_path.c_str(), 16.0f);
  ASSERT_NE(font, nullptr) << font_path;
  ASSERT_NE(io.Fonts->FontLoaderName, nullptr);
  EXPECT_TRUE(std::string_view(io.Fonts->FontLoaderName).starts_with("FreeType"))
      << io.Fonts->FontLoaderName;

  // Docking settles over a frame or two.
  bool docked = false;
  for (int frame = 0; frame < 3; ++frame)
    docked = draw_frame("Pavilion mains 41.00\xC2\xB0 index 96");
  EXPECT_TRUE(docked);
  EXPECT_EQ(std::string(font->GetDebugName()), "Inter-Regular.ttf");
  const std::vector<std::uint8_t> with_text = read_pixels();
  ASSERT_EQ(with_text.size(), std::size_t{4} * kWidth * kHeight);

  long drawn = 0;
  for (std::size_t i = 0; i < with_text.size(); i += 4) {
    if (with_text[i] != kBackground[0] || with_text[i + 1] != kBackground[1] ||
        with_text[i + 2] != kBackground[2]) {
      ++drawn;
    }
  }
  // The docked window fills the dock space, so most of the window is drawn.
  EXPECT_GT(drawn, kWidth * kHeight / 2);

  // The same frame without the text: the difference is the glyphs FreeType
  // rasterised from Inter.
  draw_frame("");
  const std::vector<std::uint8_t> without_text = read_pixels();
  ASSERT_EQ(without_text.size(), with_text.size());
  long glyph_pixels = 0;
  for (std::size_t i = 0; i < with_text.size(); i += 4) {
    if (with_text[i] != without_text[i] || with_text[i + 1] != without_text[i + 1] ||
        with_text[i + 2] != without_text[i + 2]) {
      ++glyph_pixels;
    }
  }
  EXPECT_GT(glyph_pixels, 100);
}

}  // namespace
