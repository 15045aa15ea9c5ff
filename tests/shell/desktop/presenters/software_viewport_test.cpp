// The software presenter on SDL's offscreen video driver and software
// renderer: which texture shows the reference backend's frame, when a
// texture is replaced, retired and destroyed, and that what it shows is the
// frame's pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "renderer/conformance/conformance.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "shell/desktop/presenters/presenter_support.hpp"
#include "shell/desktop/presenters/software_viewport.hpp"
#include "shell/desktop/presenters/viewport_surface.hpp"
#include "support/starter_project.hpp"
#include "support/stone_scene.hpp"

namespace {

using orvel::renderer::ConformanceFrame;
using orvel::shell::desktop::detail::SoftwareViewport;
using orvel::shell::desktop::detail::ViewportImage;
using orvel::shell::desktop::detail::ViewportSurface;

// A frame whose every pixel differs from its neighbours and from `seed`'s
// other frames.
ConformanceFrame pattern(std::uint32_t width, std::uint32_t height, std::uint8_t seed) {
  ConformanceFrame frame;
  frame.width = width;
  frame.height = height;
  frame.rgba.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < frame.rgba.size(); ++i) {
    frame.rgba[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(seed + 7 * i);
  }
  return frame;
}

// Records, in order, the textures SDL destroys (through a property whose
// cleanup runs when its texture goes).
struct Destructions {
  struct Mark {
    Destructions* log;
    std::string name;
  };

  void watch(SDL_Texture* texture, std::string name) {
    ASSERT_NE(texture, nullptr);
    auto* mark = new Mark{this, std::move(name)};
    ASSERT_TRUE(SDL_SetPointerPropertyWithCleanup(
        SDL_GetTextureProperties(texture), "orvel.test.destroyed", mark,
        [](void*, void* value) {
          std::unique_ptr<Mark> gone(static_cast<Mark*>(value));
          gone->log->names.push_back(gone->name);
        },
        nullptr));
  }

  std::vector<std::string> names;
};

class SoftwarePresenter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(sdl_.window, nullptr) << sdl_.error;
    renderer_ = SDL_CreateRenderer(sdl_.window, "software");
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    presenter_ = std::make_unique<SoftwareViewport>(renderer_, backend_);
  }

  void TearDown() override {
    presenter_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  }

  // One call of the surface's frame step, as the panel makes it.
  ViewportImage image_of(const ConformanceFrame* frame) {
    ViewportSurface surface = presenter_->viewport_surface();
    return surface.present(frame);
  }
  std::optional<ImTextureRef> show(const ConformanceFrame* frame) { return image_of(frame).texture; }

  static SDL_Texture* texture_of(const std::optional<ImTextureRef>& ref) {
    return ref ? reinterpret_cast<SDL_Texture*>(static_cast<std::uintptr_t>(ref->GetTexID()))
               : nullptr;
  }

  // The texture drawn 1:1 at the window's corner and read back as RGBA.
  std::vector<std::uint8_t> drawn(SDL_Texture* texture, int width, int height) {
    EXPECT_TRUE(SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255));
    EXPECT_TRUE(SDL_RenderClear(renderer_));
    const SDL_FRect place{0, 0, static_cast<float>(width), static_cast<float>(height)};
    EXPECT_TRUE(SDL_RenderTexture(renderer_, texture, nullptr, &place)) << SDL_GetError();
    const SDL_Rect area{0, 0, width, height};
    SDL_Surface* read = SDL_RenderReadPixels(renderer_, &area);
    EXPECT_NE(read, nullptr) << SDL_GetError();
    if (read == nullptr) return {};
    SDL_Surface* rgba = SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(read);
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
      bytes.insert(bytes.end(), row, row + 4 * width);
    }
    SDL_DestroySurface(rgba);
    return bytes;
  }

  orvel::test_support::SdlWindow sdl_{"offscreen", 128, 96, true};
  SDL_Renderer* renderer_ = nullptr;
  orvel::renderer::conformance::ReferenceBackend backend_;
  std::unique_ptr<SoftwareViewport> presenter_;
};

TEST_F(SoftwarePresenter, SurfaceSaysReferenceView) {
  ViewportSurface surface = presenter_->viewport_surface();
  EXPECT_EQ(&surface.backend, &backend_);
  EXPECT_STREQ(surface.title, "Reference view (no GPU)");
  EXPECT_EQ(surface.accent, (std::array<float, 4>{1.0f, 0.8f, 0.35f, 1.0f}));
  EXPECT_EQ(surface.renderer_label, "CPU reference");
  EXPECT_EQ(surface.notice, "No GPU: reference view; the gem preview needs the GPU renderer.");
  EXPECT_EQ(surface.status, nullptr);
  EXPECT_TRUE(surface.reference);
}

TEST_F(SoftwarePresenter, TwoFramesOfOneSizeShareOneTexture) {
  const ConformanceFrame first = pattern(3, 2, 1);
  const ConformanceFrame second = pattern(3, 2, 90);
  SDL_Texture* shown = texture_of(show(&first));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(drawn(shown, 3, 2), first.rgba);
  EXPECT_EQ(texture_of(show(&second)), shown);
  EXPECT_EQ(presenter_->texture_width(), 3u);
  EXPECT_EQ(presenter_->texture_height(), 2u);
  EXPECT_TRUE(presenter_->retired().empty());
  // Updated in place: the second frame's pixels are what it shows.
  EXPECT_EQ(drawn(shown, 3, 2), second.rgba);
}

TEST_F(SoftwarePresenter, ResizeRetiresTheOldTextureUntilTheNextFrame) {
  Destructions destroyed;
  const ConformanceFrame small = pattern(4, 4, 3);
  const ConformanceFrame wide = pattern(8, 2, 5);
  SDL_Texture* old_texture = texture_of(show(&small));
  destroyed.watch(old_texture, "old");
  SDL_Texture* new_texture = texture_of(show(&wide));
  ASSERT_NE(new_texture, nullptr);
  EXPECT_NE(new_texture, old_texture);
  EXPECT_EQ(presenter_->texture_width(), 8u);
  EXPECT_EQ(presenter_->texture_height(), 2u);
  // This frame's draw data may still name the old texture.
  EXPECT_EQ(presenter_->retired(), std::vector<SDL_Texture*>{old_texture});
  EXPECT_TRUE(destroyed.names.empty());
  presenter_->begin_frame();
  EXPECT_EQ(destroyed.names, std::vector<std::string>{"old"});
  EXPECT_TRUE(presenter_->retired().empty());
  EXPECT_EQ(drawn(new_texture, 8, 2), wide.rgba);
}

TEST_F(SoftwarePresenter, NoNewFrameShowsTheLastTextureAgain) {
  EXPECT_FALSE(show(nullptr).has_value());
  const ConformanceFrame frame = pattern(5, 3, 9);
  SDL_Texture* shown = texture_of(show(&frame));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(texture_of(show(nullptr)), shown);
  EXPECT_TRUE(presenter_->retired().empty());
  EXPECT_EQ(drawn(shown, 5, 3), frame.rgba);
}

// A frame whose bytes do not cover its size is refused rather than read
// past its end; the texture goes and the next frame renders a new scene.
TEST_F(SoftwarePresenter, FailedUploadRetiresTheTextureAndAsksForANewScene) {
  const ConformanceFrame good = pattern(4, 4, 11);
  ConformanceFrame short_frame = pattern(4, 4, 13);
  short_frame.rgba.resize(4 * 4 * 4 - 1);
  const ViewportImage first = image_of(&good);
  SDL_Texture* shown = texture_of(first.texture);
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(first.pixels_lost);

  const ViewportImage refused = image_of(&short_frame);
  EXPECT_FALSE(refused.texture.has_value());
  EXPECT_TRUE(refused.pixels_lost) << "the pane must render a new scene";
  EXPECT_EQ(presenter_->texture(), nullptr);
  EXPECT_EQ(presenter_->texture_width(), 0u);
  EXPECT_EQ(presenter_->texture_height(), 0u);
  EXPECT_EQ(presenter_->retired(), std::vector<SDL_Texture*>{shown});

  // The next rendered frame gets a texture of its own.
  SDL_Texture* again = texture_of(show(&good));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(presenter_->retired(), std::vector<SDL_Texture*>{shown});
  EXPECT_EQ(drawn(again, 4, 4), good.rgba);
}

TEST_F(SoftwarePresenter, FailedCreationLeavesNoTextureAndTriesAgain) {
  const ConformanceFrame empty = pattern(0, 0, 0);
  const ViewportImage none = image_of(&empty);
  EXPECT_FALSE(none.texture.has_value());
  EXPECT_FALSE(none.pixels_lost) << "no texture held the pixels, so none was lost";
  EXPECT_EQ(presenter_->texture(), nullptr);
  EXPECT_EQ(presenter_->texture_width(), 0u);
  EXPECT_EQ(presenter_->texture_height(), 0u);
  const ConformanceFrame frame = pattern(2, 2, 17);
  EXPECT_NE(texture_of(show(&frame)), nullptr);
  EXPECT_EQ(presenter_->texture_width(), 2u);
}

TEST_F(SoftwarePresenter, DestroysRetiredTexturesBeforeTheCurrentOne) {
  Destructions destroyed;
  const ConformanceFrame a = pattern(4, 4, 1);
  const ConformanceFrame b = pattern(8, 8, 2);
  const ConformanceFrame c = pattern(2, 2, 3);
  destroyed.watch(texture_of(show(&a)), "a");
  destroyed.watch(texture_of(show(&b)), "b");
  destroyed.watch(texture_of(show(&c)), "c");
  ASSERT_EQ(presenter_->retired().size(), 2u);
  presenter_.reset();
  EXPECT_EQ(destroyed.names, (std::vector<std::string>{"a", "b", "c"}));
}

// The whole path: the reference backend renders the starter stone with a
// capture, and the texture shows exactly its pixels.
TEST_F(SoftwarePresenter, ShowsTheReferenceBackendsFrame) {
  constexpr std::uint32_t width = 96;
  constexpr std::uint32_t height = 64;
  ASSERT_TRUE(backend_.initialize({width, height, 1.0, {0.035f, 0.045f, 0.06f, 1.0f}}));
  const auto stone = orvel::test_support::stone_scene(orvel::test_support::starter_design());
  const auto rendered = backend_.render(
      orvel::test_support::stone_view(stone, width, height, orvel::renderer::ViewMode::engineering),
      true);
  ASSERT_TRUE(rendered);
  ASSERT_TRUE(rendered->frame.has_value());
  SDL_Texture* shown = texture_of(show(&*rendered->frame));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(drawn(shown, width, height), rendered->frame->rgba);
}

// The presenter draws the pane the run attached, with its own surface; with
// none attached it draws nothing.
TEST_F(SoftwarePresenter, DrawHandsTheAttachedPaneThisPresentersSurface) {
  orvel::shell::testing::Workstation station;
  presenter_->draw(station.model, station.application);  // nothing attached: nothing drawn, no crash
  std::vector<std::string> drawn_titles;
  std::vector<orvel::renderer::ViewMode> modes;
  presenter_->attach_viewport(orvel::shell::desktop::detail::ViewportPane{
      [&](ViewportSurface& surface, orvel::shell::WorkstationModel& model,
          orvel::application::Application& app) {
        EXPECT_EQ(&surface.backend, &backend_);
        EXPECT_EQ(&model, &station.model);
        EXPECT_EQ(&app, &station.application);
        drawn_titles.emplace_back(surface.title);
      },
      [&](orvel::renderer::ViewMode mode) { modes.push_back(mode); }});
  presenter_->draw(station.model, station.application);
  EXPECT_EQ(drawn_titles, std::vector<std::string>{"Reference view (no GPU)"});
  EXPECT_TRUE(modes.empty()) << "drawing never switches the view";
}

}  // namespace
