#pragma once

// The window's picture kept in a texture of the presenter's own, for an
// adapter that draws on the processor. There, drawing the whole UI costs
// most of a frame, while most frames change a small part of it (a field, a
// status line, the viewport's image). Each frame draws only the parts whose
// tiles changed (ui_damage.hpp) into the kept picture, over the window's
// background, and shows the whole picture in the surface's texture, whose
// contents do not outlive a present, with one pass that loads each pixel's
// texel. A capture reads the kept picture: the very pixels presented.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "shell/desktop/presenters/ui_damage.hpp"

struct ImDrawData;

namespace orvel::shell::desktop::detail {

class KeptPicture {
 public:
  KeptPicture() = default;
  ~KeptPicture();
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;

  // Records into `encoder` the parts of the kept picture this frame changed,
  // cleared to `background` and drawn again, then the whole picture shown
  // in `target`, a view of a texture of `width` × `height` in `format`.
  // False when the picture's textures or the pass that shows it could not
  // be made; nothing is recorded then.
  bool record(WGPUDevice device, WGPUCommandEncoder encoder, WGPUTextureView target,
              WGPUTextureFormat format, WGPUColor background, ImDrawData* draw_data,
              std::uint64_t viewport_renders, int width, int height);
  // The recorded frame was submitted without error: the next frame compares
  // with it.
  void keep();
  // What the texture holds is no longer known (an error, a lost device):
  // the next frame draws everything.
  void forget();
  // Releases the textures; the next frame makes them again.
  void release();

  // The picture, for a capture to copy from once recorded; null before.
  WGPUTexture texture() const noexcept { return picture_; }
  // The parts the last `record` drew.
  const std::vector<PixelRect>& drawn() const noexcept { return drawn_; }

  // Parts drawn in one frame at most: each draws every command reaching it.
  static constexpr std::size_t most_parts = 4;

 private:
  bool make(WGPUDevice device, WGPUTextureFormat format, WGPUColor background, int width,
            int height);

  WGPUTexture picture_ = nullptr;
  WGPUTexture blank_ = nullptr;  // the window's background, copied under a part drawn again
  WGPURenderPipeline show_ = nullptr;
  WGPUBindGroup shown_with_ = nullptr;  // the picture, for `show_`
  WGPUTextureFormat format_ = WGPUTextureFormat_Undefined;
  int width_ = 0;
  int height_ = 0;
  std::optional<TileSigns> shown_;
  std::optional<TileSigns> recorded_;
  std::vector<PixelRect> drawn_;
};

}  // namespace orvel::shell::desktop::detail
