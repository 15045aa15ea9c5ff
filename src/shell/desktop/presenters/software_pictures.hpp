#pragma once

// The software presenter's images of still pictures (see still_pictures.hpp):
// each made by SDL's software renderer itself, into a target of the window's
// size and pixel format, from the same vertices the window's draw list would
// hold, so its pixels are those the shapes would leave in the window. The
// picture is drawn twice, over black and over white; a pixel that differs
// between the two shows something the ground did not cover, and the picture
// is then drawn as shapes instead. So is a picture whose shapes reach
// outside its rectangle, or that samples a texture the renderer has yet to
// bring up to date. Its glyphs are moved to whole pixels as the window's are.
//
// An image named by the draw data of the frame being built is never changed
// or destroyed in that frame; `begin_frame` destroys the images the last
// frame did not show.
//
// UI thread only.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/widgets/still_pictures.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace orvel::shell::desktop::detail {

class SoftwarePictures {
 public:
  // The renderer is not owned and must outlive the images.
  explicit SoftwarePictures(SDL_Renderer* renderer);
  ~SoftwarePictures();
  SoftwarePictures(const SoftwarePictures&) = delete;
  SoftwarePictures& operator=(const SoftwarePictures&) = delete;
  SoftwarePictures(SoftwarePictures&&) = delete;
  SoftwarePictures& operator=(SoftwarePictures&&) = delete;

  // Once per frame, before the UI frame starts.
  void begin_frame();
  // The image of `picture` drawn into `into`, or none.
  std::optional<ImTextureRef> image(const StillPicture& picture, const ImDrawList& into);

  // How many images were made (not found made already) so far.
  std::uint64_t made() const noexcept { return made_; }
  std::size_t kept() const noexcept { return images_.size(); }

 private:
  struct Image {
    std::string key;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool shown = false;  // named by the frame being built
  };
  // The picture's pixels from `left`, `top`, `width` × `height`, drawn over
  // `clear`; empty when SDL failed.
  std::vector<std::uint8_t> drawn(const ImDrawList& shapes, int left, int top, int width,
                                  int height, std::uint8_t clear);
  bool make_target(int width, int height);

  SDL_Renderer* renderer_;
  SDL_Texture* target_ = nullptr;
  std::uint32_t target_format_ = 0;  // an SDL_PixelFormat
  int target_width_ = 0;
  int target_height_ = 0;
  std::vector<Image> images_;
  std::uint64_t made_ = 0;
};

}  // namespace orvel::shell::desktop::detail
