// The software presenter's images of still pictures, drawn by Dear ImGui's
// SDL renderer backend into SDL's software renderer over a surface of the
// window's format: the optical map shows the same pixels as an image as it
// does as cells, wherever it stands to a fraction of a pixel, and a picture
// whose ground leaves pixels uncovered is drawn as shapes.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer3.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/presenters/software_pictures.hpp"
#include "shell/desktop/widgets/still_pictures.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace detail = desktop::detail;

constexpr int surface_width = 420;
constexpr int surface_height = 320;

// A map of every kind of pixel the lab's maps hold: colours that change
// from cell to cell, misses and pixels nearly the background, which are
// left out.
optics::DiagnosticMap patterned_map(std::size_t side) {
  optics::DiagnosticMap map{side, side, std::vector<std::uint8_t>(side * side * 4)};
  for (std::size_t row = 0; row < side; ++row) {
    for (std::size_t column = 0; column < side; ++column) {
      std::uint8_t* pixel = &map.rgba[(row * side + column) * 4];
      const bool miss = (row * 7 + column * 3) % 11 == 0;
      pixel[0] = miss ? 14 : static_cast<std::uint8_t>(40 + (row * 13 + column * 5) % 200);
      pixel[1] = miss ? 17 : static_cast<std::uint8_t>(30 + (row * 3 + column * 17) % 220);
      pixel[2] = miss ? 23 : static_cast<std::uint8_t>(20 + (row * 11 + column * 7) % 230);
      pixel[3] = 255;
    }
  }
  return map;
}

// An SDL software renderer over a surface of the window's format, with a
// Dear ImGui context drawn through the SDL renderer backend.
class PictureRig {
 public:
  PictureRig() {
    surface_ = SDL_CreateSurface(surface_width, surface_height, SDL_PIXELFORMAT_XRGB8888);
    renderer_ = surface_ != nullptr ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(surface_width, surface_height);
    io.DeltaTime = 1.0f / 60.0f;
    if (renderer_ != nullptr) backend_ = ImGui_ImplSDLRenderer3_Init(renderer_);
    pictures_.emplace(renderer_);
  }
  ~PictureRig() {
    detail::still_picture_images() = {};
    pictures_.reset();
    if (backend_) ImGui_ImplSDLRenderer3_Shutdown();
    ImGui::DestroyContext(context_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (surface_ != nullptr) SDL_DestroySurface(surface_);
  }
  PictureRig(const PictureRig&) = delete;
  PictureRig& operator=(const PictureRig&) = delete;

  bool ready() const { return backend_; }
  detail::SoftwarePictures& pictures() { return *pictures_; }

  // Whether the presenter's images are offered to the widgets.
  void offer_images(bool offered) {
    if (offered) {
      detail::still_picture_images() = [this](const detail::StillPicture& picture,
                                              const ImDrawList& into) {
        return pictures_->image(picture, into);
      };
    } else {
      detail::still_picture_images() = {};
    }
  }

  // One frame with `body` drawn in a window over the whole surface; the
  // surface's pixels, their unused byte cleared.
  std::vector<std::uint32_t> frame(const std::function<void()>& body) {
    pictures_->begin_frame();
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(surface_width, surface_height));
    ImGui::Begin("Pictures", nullptr,
                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoDecoration);
    body();
    ImGui::End();
    ImGui::Render();
    SDL_SetRenderDrawColor(renderer_, 18, 23, 31, 255);
    SDL_RenderClear(renderer_);
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer_);
    SDL_FlushRenderer(renderer_);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(surface_width) * surface_height);
    for (int y = 0; y < surface_height; ++y) {
      std::memcpy(pixels.data() + static_cast<std::size_t>(y) * surface_width,
                  static_cast<const std::uint8_t*>(surface_->pixels) +
                      static_cast<std::ptrdiff_t>(y) * surface_->pitch,
                  static_cast<std::size_t>(surface_width) * 4);
    }
    for (std::uint32_t& pixel : pixels) pixel &= 0x00ffffffu;
    return pixels;
  }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  ImGuiContext* context_ = nullptr;
  bool backend_ = false;
  std::optional<detail::SoftwarePictures> pictures_;
};

TEST(SoftwarePictures, TheOpticalMapShowsTheSamePixelsAsAnImageAsItsCellsDo) {
  struct Case {
    const char* what;
    ImVec2 at;
    float size;
    std::size_t side;
  };
  const std::vector<Case> cases{
      {"on whole pixels", {20.0f, 20.0f}, 218.0f, 96},
      {"a fraction right and down", {31.37f, 12.81f}, 201.4f, 96},
      {"at halves, the lab's smallest", {7.5f, 40.5f}, 146.0f, 96},
      {"a coarse map", {100.25f, 60.75f}, 170.6f, 24},
  };
  for (const Case& c : cases) {
    PictureRig rig;
    ASSERT_TRUE(rig.ready()) << SDL_GetError();
    const optics::DiagnosticMap map = patterned_map(c.side);
    const auto body = [&] {
      ImGui::SetCursorScreenPos(c.at);
      detail::draw_crisp_optical_map(map, c.size, nullptr);
    };
    (void)rig.frame(body);  // the font atlas becomes a texture of the renderer
    const std::vector<std::uint32_t> cells = rig.frame(body);
    rig.offer_images(true);
    const std::vector<std::uint32_t> first = rig.frame(body);
    const std::vector<std::uint32_t> again = rig.frame(body);
    EXPECT_EQ(rig.pictures().made(), 1u) << c.what;  // made once, then shown again
    EXPECT_EQ(rig.pictures().kept(), 1u) << c.what;
    EXPECT_TRUE(first == cells) << c.what;
    EXPECT_TRUE(again == cells) << c.what;
    rig.offer_images(false);
  }
}

TEST(SoftwarePictures, APictureItsGroundDoesNotCoverIsDrawnAsShapes) {
  PictureRig rig;
  ASSERT_TRUE(rig.ready()) << SDL_GetError();
  const auto square = [](ImDrawList& list) {
    list.AddRectFilled(ImVec2(40.3f, 40.3f), ImVec2(60.6f, 60.6f), IM_COL32(200, 120, 40, 255));
  };
  struct Case {
    const char* what;
    std::function<void(ImDrawList&)> ground;
    bool imaged;
  };
  const std::vector<Case> cases{
      {"an opaque ground over the whole rectangle",
       [](ImDrawList& list) {
         list.AddRectFilled(ImVec2(30.0f, 30.0f), ImVec2(70.0f, 70.0f), IM_COL32(10, 13, 19, 255));
       },
       true},
      {"no ground", [](ImDrawList&) {}, false},
      {"a ground that lets the window show through",
       [](ImDrawList& list) {
         list.AddRectFilled(ImVec2(30.0f, 30.0f), ImVec2(70.0f, 70.0f), IM_COL32(10, 13, 19, 128));
       },
       false},
      {"a ground short of the rectangle's last column",
       [](ImDrawList& list) {
         list.AddRectFilled(ImVec2(30.0f, 30.0f), ImVec2(69.0f, 70.0f), IM_COL32(10, 13, 19, 255));
       },
       false},
  };
  for (const Case& c : cases) {
    detail::StillPicture picture{"square", c.ground, square, ImVec2(32.0f, 32.0f),
                                 ImVec2(70.0f, 68.0f)};
    std::optional<ImTextureRef> image;
    const auto body = [&] {
      ImDrawList& list = *ImGui::GetWindowDrawList();
      picture.key = std::string("square ") + c.what;
      image = rig.pictures().image(picture, list);
    };
    (void)rig.frame(body);  // the font atlas becomes a texture of the renderer
    (void)rig.frame(body);
    EXPECT_EQ(image.has_value(), c.imaged) << c.what;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
