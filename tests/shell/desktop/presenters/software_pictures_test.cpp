// The software presenter's images of still pictures, drawn by Dear ImGui's
// SDL renderer backend into SDL's software renderer over a surface of the
// window's format: the optical map and the optimizer's merit map show the
// same pixels as images as they do as shapes, the merit map in every state
// it passes through, and a picture is drawn as shapes when its ground leaves
// pixels uncovered, when its shapes reach outside its rectangle, or while
// the glyphs it shows are still to reach the renderer.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer3.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/presenters/glyph_pixels.hpp"
#include "shell/desktop/presenters/software_pictures.hpp"
#include "shell/desktop/presenters/software_surface_rig.hpp"
#include "shell/desktop/studios/optics/optics_lab.hpp"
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

// The software presenter's surface with the presenter's images of still
// pictures.
class PictureRig {
 public:
  PictureRig() { pictures_.emplace(rig_.renderer()); }
  ~PictureRig() {
    detail::still_picture_images() = {};
    pictures_.reset();
  }
  PictureRig(const PictureRig&) = delete;
  PictureRig& operator=(const PictureRig&) = delete;

  bool ready() const { return rig_.ready(); }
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
    SDL_SetRenderDrawColor(rig_.renderer(), 18, 23, 31, 255);
    SDL_RenderClear(rig_.renderer());
    // As the presenter hands the frame to SDL.
    detail::snap_glyphs_to_pixels(*ImGui::GetDrawData(), ImGui::GetIO().Fonts->TexRef.GetTexID(),
                                  ImGui::GetFontTexUvWhitePixel());
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), rig_.renderer());
    std::vector<std::uint32_t> pixels = rig_.pixels();
    for (std::uint32_t& pixel : pixels) pixel &= 0x00ffffffu;
    return pixels;
  }

 private:
  SoftwareSurfaceRig rig_{surface_width, surface_height};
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


// A sweep of `rows` crown angles by `columns` pavilion angles with every
// kind of cell: valid and not, below the critical angle, on the Pareto
// front, and merits spread over the ramp.
authoring::AngleMeritResult patterned_sweep(std::size_t rows, std::size_t columns) {
  authoring::AngleMeritResult sweep;
  sweep.crown_steps = rows;
  sweep.pavilion_steps = columns;
  for (std::size_t k = 0; k < rows; ++k) sweep.crown_angles.push_back(30.0 + 2.5 * static_cast<double>(k));
  for (std::size_t l = 0; l < columns; ++l) sweep.pavilion_angles.push_back(38.0 + 1.5 * static_cast<double>(l));
  sweep.critical_angle_degrees = 41.2;
  for (std::size_t k = 0; k < rows; ++k) {
    for (std::size_t l = 0; l < columns; ++l) {
      authoring::AngleMeritCandidate candidate;
      candidate.crown_index = k;
      candidate.pavilion_index = l;
      candidate.crown_degrees = sweep.crown_angles[k];
      candidate.pavilion_degrees = sweep.pavilion_angles[l];
      candidate.valid = (k * 3 + l) % 7 != 0;
      candidate.below_critical = l < 2;
      candidate.on_pareto_front = (k * l) % 5 == 1;
      candidate.merit = static_cast<double>((k * 5 + l * 11) % 17) / 16.0;
      sweep.candidates.push_back(candidate);
    }
  }
  sweep.baseline = sweep.candidates[rows / 2 * columns + columns / 2];
  return sweep;
}

TEST(SoftwarePictures, TheMeritMapShowsTheSamePixelsAsAnImageInEveryState) {
  struct State {
    const char* what;
    authoring::AngleMeritResult sweep;
    std::optional<std::size_t> selected;
    std::optional<std::size_t> hovered;
  };
  // Each change alone, from the one before.
  authoring::AngleMeritResult remerited = patterned_sweep(9, 9);
  remerited.candidates[40].merit = 0.97;
  authoring::AngleMeritResult invalid = remerited;
  invalid.candidates[41].valid = false;
  authoring::AngleMeritResult pareto = invalid;
  pareto.candidates[42].on_pareto_front = !pareto.candidates[42].on_pareto_front;
  authoring::AngleMeritResult below = pareto;
  below.candidates[43].below_critical = true;
  authoring::AngleMeritResult steeper = below;
  steeper.critical_angle_degrees = 45.0;
  const std::vector<State> states{
      {"nothing chosen", patterned_sweep(9, 9), std::nullopt, std::nullopt},
      {"a cell chosen", patterned_sweep(9, 9), 30, std::nullopt},
      {"another cell chosen", patterned_sweep(9, 9), 31, std::nullopt},
      {"a cell under the pointer", patterned_sweep(9, 9), 31, 12},
      {"a cell's merit changed", remerited, 31, 12},
      {"a cell found invalid", invalid, 31, 12},
      {"a cell joining or leaving the Pareto front", pareto, 31, 12},
      {"a cell found below the critical angle", below, 31, 12},
      {"the critical angle moved", steeper, 31, 12},
      {"a finer sweep", patterned_sweep(11, 11), 31, std::nullopt},
  };
  PictureRig rig;
  ASSERT_TRUE(rig.ready()) << SDL_GetError();
  const auto body = [](const State& state) {
    return [&state] {
      detail::draw_merit_map(state.sweep, 10.0f, 12.0f, 396.5f, 251.0f, state.selected, state.hovered);
    };
  };
  std::vector<std::vector<std::uint32_t>> shapes;
  for (const State& state : states) {
    (void)rig.frame(body(state));  // the labels' glyphs reach the atlas
    shapes.push_back(rig.frame(body(state)));
  }
  rig.offer_images(true);
  for (std::size_t i = 0; i < states.size(); ++i) {
    EXPECT_TRUE(rig.frame(body(states[i])) == shapes[i]) << states[i].what;
    EXPECT_TRUE(rig.frame(body(states[i])) == shapes[i]) << states[i].what << ", shown again";
  }
  // One image a state: each state is one the image before it did not show.
  EXPECT_EQ(rig.pictures().made(), states.size());
  rig.offer_images(false);
}

TEST(SoftwarePictures, APictureWhoseShapesReachOutsideItsRectangleIsDrawnAsShapes) {
  const auto ground = [](ImDrawList& list) {
    list.AddRectFilled(ImVec2(20.0f, 20.0f), ImVec2(120.0f, 120.0f), IM_COL32(10, 13, 19, 255));
  };
  struct Case {
    const char* what;
    ImVec2 min;
    ImVec2 max;
    bool imaged;
  };
  const Case cases[] = {
      {"inside, touching the rectangle's edges", {40, 40}, {80, 80}, true},
      {"a pixel past the left edge", {39, 40}, {80, 80}, false},
      {"past the bottom edge", {40, 40}, {80, 80.5f}, false},
  };
  for (const Case& c : cases) {
    PictureRig rig;
    ASSERT_TRUE(rig.ready()) << SDL_GetError();
    std::optional<ImTextureRef> image;
    const auto body = [&](bool offered) {
      return [&, offered] {
        detail::StillPicture picture{
            std::string("square ") + c.what, ground,
            [&c](ImDrawList& list) { list.AddRectFilled(c.min, c.max, IM_COL32(200, 120, 40, 255)); },
            ImVec2(40.0f, 40.0f), ImVec2(80.0f, 80.0f)};
        ImDrawList& list = *ImGui::GetWindowDrawList();
        if (offered) image = rig.pictures().image(picture, list);
        detail::draw_still_picture(list, picture);
      };
    };
    (void)rig.frame(body(false));  // the font atlas becomes a texture of the renderer
    const std::vector<std::uint32_t> shapes = rig.frame(body(false));
    rig.offer_images(true);
    EXPECT_TRUE(rig.frame(body(true)) == shapes) << c.what;
    EXPECT_EQ(image.has_value(), c.imaged) << c.what;
    rig.offer_images(false);
  }
}

TEST(SoftwarePictures, APictureOfTextShowsTheGlyphsAsTheWindowDoes) {
  // Text at a size the frame before did not use: its glyphs are made in the
  // frame that first shows it, and reach the renderer only when it draws.
  const auto ground = [](ImDrawList& list) {
    list.AddRectFilled(ImVec2(10.0f, 10.0f), ImVec2(300.0f, 90.0f), IM_COL32(10, 13, 19, 255));
  };
  const auto text = [](ImDrawList& list) {
    list.AddText(ImGui::GetFont(), 17.3f, ImVec2(30.71f, 31.83f), IM_COL32(230, 200, 120, 255), "Crown 41.25 lI-");
  };
  const detail::StillPicture picture{"text", ground, text, ImVec2(20.0f, 20.0f), ImVec2(290.0f, 80.0f)};
  const auto nothing = [] {};
  const auto body = [&] { detail::draw_still_picture(*ImGui::GetWindowDrawList(), picture); };
  std::vector<std::vector<std::uint32_t>> shapes;
  {
    PictureRig rig;
    ASSERT_TRUE(rig.ready()) << SDL_GetError();
    (void)rig.frame(nothing);
    for (int i = 0; i < 3; ++i) shapes.push_back(rig.frame(body));
  }
  PictureRig rig;
  ASSERT_TRUE(rig.ready()) << SDL_GetError();
  (void)rig.frame(nothing);
  rig.offer_images(true);
  for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_TRUE(rig.frame(body) == shapes[i]) << "frame " << i;
  EXPECT_EQ(rig.pictures().made(), 1u);
  rig.offer_images(false);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
