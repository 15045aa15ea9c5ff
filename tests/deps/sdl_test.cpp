// SDL3 on this machine: a window on the offscreen video driver, drawn by the
// software renderer, read back pixel for pixel.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Paints a filled rectangle on a hidden window with SDL's software renderer and compares the
// pixels read back with the colours expected at each position. The fixture brings SDL up before a
// test body and shuts it down afterwards, so a test has to destroy its own window, renderer and
// surfaces before it returns. Colours are compared as whole four-channel values, alpha included.
struct Rgba {
  std::uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

class DepsSdl : public ::testing::Test {
 protected:
  // SDL_Init picks the video driver, so both hints have to be set before it.
  void SetUp() override {
    // The offscreen driver needs no display server. Without the second hint
    // the window's framebuffer would go through Mesa's EGL, which the
    // software renderer does not need.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }
};

TEST_F(DepsSdl, IsVersionThreeTwoOnTheOffscreenDriver) {
  const int version = SDL_GetVersion();
  EXPECT_EQ(SDL_VERSIONNUM_MAJOR(version), 3);
  EXPECT_GE(SDL_VERSIONNUM_MINOR(version), 2);
  ASSERT_NE(SDL_GetCurrentVideoDriver(), nullptr);
  EXPECT_EQ(std::string(SDL_GetCurrentVideoDriver()), "offscreen");
}

TEST_F(DepsSdl, SoftwareRendererDrawsExactPixels) {
  constexpr int width = 64;
  constexpr int height = 48;
  SDL_Window* window = SDL_CreateWindow("deps", width, height, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Renderer* renderer = SDL_CreateRenderer(window, "software");
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  EXPECT_EQ(std::string(SDL_GetRendererName(renderer)), "software");

  const Rgba background{10, 20, 30, 255};
  const Rgba fill{200, 100, 50, 255};
  const SDL_FRect rect{8, 6, 16, 12};
  ASSERT_TRUE(SDL_SetRenderDrawColor(renderer, background.r, background.g, background.b, 255));
  ASSERT_TRUE(SDL_RenderClear(renderer));
  ASSERT_TRUE(SDL_SetRenderDrawColor(renderer, fill.r, fill.g, fill.b, 255));
  ASSERT_TRUE(SDL_RenderFillRect(renderer, &rect));

  SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
  ASSERT_NE(read, nullptr) << SDL_GetError();
  // The surface read back may come in another pixel format; RGBA32 fixes the byte order in memory
  // to r, g, b, a, which the loop below indexes.
  SDL_Surface* pixels = SDL_ConvertSurface(read, SDL_PIXELFORMAT_RGBA32);
  SDL_DestroySurface(read);
  ASSERT_NE(pixels, nullptr) << SDL_GetError();
  ASSERT_EQ(pixels->w, width);
  ASSERT_EQ(pixels->h, height);

  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by pitch, which may be larger than width * 4.
    const auto* row = static_cast<const std::uint8_t*>(pixels->pixels) + y * pixels->pitch;
    for (int x = 0; x < width; ++x) {
      const Rgba got{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
      // The rectangle starts at 8,6 and measures 16 x 12, so it covers x 8 to 23 and y 6 to 17;
      // the upper bounds are exclusive.
      const bool inside = x >= 8 && x < 24 && y >= 6 && y < 18;
      if (got != (inside ? fill : background) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(got.r) << "," << int(got.g)
                      << "," << int(got.b) << "," << int(got.a);
      }
    }
  }
  EXPECT_EQ(wrong, 0);

  SDL_DestroySurface(pixels);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}

}  // namespace
