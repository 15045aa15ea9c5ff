/*
 * Draws a still picture once into a texture of its own and hands that texture out for as long as
 * the picture is asked for in successive frames. `begin_frame` drops what the last frame did not
 * use; `image` then looks the picture up by key or makes it. To make one, the shapes go into a
 * private draw list, and `drawn` renders them twice into a shared target, over black and over
 * white. Only a picture that comes out the same both times is kept, because it hides whatever lies
 * beneath it. The textures belong to the renderer passed in, which must therefore outlive this
 * object.
 */
#include "shell/desktop/presenters/software_pictures.hpp"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "shell/desktop/presenters/draw_state_kept.hpp"
#include "shell/desktop/presenters/glyph_pixels.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// The most images kept at once; a frame with more pictures draws the rest
// as shapes.
constexpr std::size_t image_limit = 8;

// A texture that has not been created yet yields `ImTextureID_Invalid`, which `image` checks for
// before drawing.
ImTextureID texture_of(const ImDrawCmd& command) {
  return command.TexRef._TexData != nullptr ? command.TexRef._TexData->TexID
                                            : command.TexRef._TexID;
}

// A draw list set up as `into` is: the same shared data, pixel density,
// flags, clip rectangle and texture, so the same calls make the same
// vertices.
void set_up_like(ImDrawList& list, const ImDrawList& into) {
  // The reset comes first because it clears the list and puts back the default flags, which would
  // undo the settings below.
  list._ResetForNewFrame();
  list._SetPixelDensity(into._InvFringeScale);
  list.Flags = into.Flags;
  const ImVec4 clip = into._CmdHeader.ClipRect;
  list.PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w));
  list.PushTexture(into._CmdHeader.TexRef);
}

}  // namespace

SoftwarePictures::SoftwarePictures(SDL_Renderer* renderer) : renderer_(renderer) {}

SoftwarePictures::~SoftwarePictures() {
  for (Image& image : images_) SDL_DestroyTexture(image.texture);
  if (target_ != nullptr) SDL_DestroyTexture(target_);
}

void SoftwarePictures::begin_frame() {
  // The texture is destroyed in the same step that drops its entry, as an `Image` removed from the
  // list no longer leads to it.
  std::erase_if(images_, [](const Image& image) {
    if (!image.shown) SDL_DestroyTexture(image.texture);
    return !image.shown;
  });
  // An image shown in frame 1 loses its mark when frame 2 begins; if frame 2 does not ask for it,
  // the start of frame 3 destroys it.
  for (Image& image : images_) image.shown = false;
}

std::optional<ImTextureRef> SoftwarePictures::image(const StillPicture& picture,
                                                    const ImDrawList& into) {
  // Pixels are UI units only at scale 1 and with the window at the origin.
  const ImGuiIO& io = ImGui::GetIO();
  if (io.DisplayFramebufferScale.x != 1.0f || io.DisplayFramebufferScale.y != 1.0f)
    return std::nullopt;
  if (ImGui::GetMainViewport()->Pos.x != 0.0f || ImGui::GetMainViewport()->Pos.y != 0.0f)
    return std::nullopt;
  const int left = static_cast<int>(picture.min.x);
  const int top = static_cast<int>(picture.min.y);
  const int width = static_cast<int>(picture.max.x) - left;
  const int height = static_cast<int>(picture.max.y) - top;
  // Converting back to float refuses bounds that are not whole pixels: a left edge of 10.5 becomes
  // 10, which no longer equals it.
  if (left < 0 || top < 0 || width <= 0 || height <= 0 ||
      static_cast<float>(left) != picture.min.x || static_cast<float>(top) != picture.min.y ||
      static_cast<float>(left + width) != picture.max.x ||
      static_cast<float>(top + height) != picture.max.y) {
    return std::nullopt;
  }

  // The caller's key covers the picture itself; what is added covers the state of the draw list
  // that also shapes its vertices and colours, so a change there makes a new image.
  std::string key = picture.key;
  append_key(key, into.Flags);
  append_key(key, into._InvFringeScale);
  append_key(key, ImGui::GetFontTexUvWhitePixel());
  append_key(key, into._CmdHeader.ClipRect);
  append_key(key, into._CmdHeader.TexRef.GetTexID());
  for (Image& image : images_) {
    if (image.key == key) {
      image.shown = true;
      return ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(image.texture)));
    }
  }
  // The index of the first image not yet asked for in this frame, or the size of the list when
  // there is none. Images already marked may stand in this frame's draw data, so they must not be
  // overwritten; with eight of them marked, a ninth picture is refused.
  const std::size_t spare =
      static_cast<std::size_t>(std::find_if(images_.begin(), images_.end(),
                                            [](const Image& image) { return !image.shown; }) -
                               images_.begin());
  if (spare == images_.size() && images_.size() >= image_limit) return std::nullopt;

  ImDrawList shapes(into._Data);
  set_up_like(shapes, into);
  picture.ground(shapes);
  // Vertices before this count belong to the ground, which may reach beyond the picture; the
  // bounds check below starts after them.
  const int ground_vertices = shapes.VtxBuffer.Size;
  picture.shapes(shapes);
  for (const ImDrawCmd& command : shapes.CmdBuffer) {
    if (command.ElemCount > 0 &&
        (command.UserCallback != nullptr || texture_of(command) == ImTextureID_Invalid)) {
      return std::nullopt;
    }
    // A texture still to be updated would be drawn as it was.
    if (command.ElemCount > 0 && command.TexRef._TexData != nullptr &&
        command.TexRef._TexData->Status != ImTextureStatus_OK) {
      return std::nullopt;
    }
  }
  // The glyphs moved as the presenter moves those of the window.
  {
    ImDrawData only;
    only.CmdLists.push_back(&shapes);
    snap_glyphs_to_pixels(only, ImGui::GetIO().Fonts->TexRef.GetTexID(),
                          ImGui::GetFontTexUvWhitePixel());
  }
  // A shape outside the image would be cut off by it.
  for (int i = ground_vertices; i < shapes.VtxBuffer.Size; ++i) {
    const ImVec2 p = shapes.VtxBuffer[i].pos;
    if (!(p.x >= picture.min.x && p.x <= picture.max.x && p.y >= picture.min.y &&
          p.y <= picture.max.y)) {
      return std::nullopt;
    }
  }
  const std::vector<std::uint8_t> black = drawn(shapes, left, top, width, height, 0);
  // A pixel that is not fully covered takes on some of what lies under it: a grey of 100 at half
  // alpha gives 50 over black and about 178 over white. Such a difference refuses the picture.
  const std::vector<std::uint8_t> white = drawn(shapes, left, top, width, height, 255);
  // `drawn` returns nothing on failure. Past this point `make_target` has succeeded, so
  // `target_format_` is set and its details are known to exist.
  if (black.empty() || white.size() != black.size()) return std::nullopt;
  // Only the colour counts: a format's unused byte says nothing of the
  // picture.
  const SDL_PixelFormatDetails* details =
      SDL_GetPixelFormatDetails(static_cast<SDL_PixelFormat>(target_format_));
  const Uint32 colour = details->Rmask | details->Gmask | details->Bmask;
  for (std::size_t i = 0; i < black.size(); i += 4) {
    Uint32 over_black = 0;
    Uint32 over_white = 0;
    std::memcpy(&over_black, black.data() + i, 4);
    std::memcpy(&over_white, white.data() + i, 4);
    if ((over_black & colour) != (over_white & colour)) return std::nullopt;
  }

  // The list of images is first changed here, so a picture refused above leaves the kept ones as
  // they were.
  if (spare == images_.size()) images_.push_back(Image{});
  Image& image = images_[spare];
  // A reused entry keeps its texture when the size fits; only the pixels and the key are replaced.
  if (image.texture == nullptr || image.width != width || image.height != height) {
    if (image.texture != nullptr) SDL_DestroyTexture(image.texture);
    image.texture = SDL_CreateTexture(renderer_, static_cast<SDL_PixelFormat>(target_format_),
                                      SDL_TEXTUREACCESS_STATIC, width, height);
    image.width = width;
    image.height = height;
  }
  // The image stands for the pixels themselves: copied, never blended.
  if (image.texture == nullptr || !SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_NONE) ||
      !SDL_UpdateTexture(image.texture, nullptr, black.data(), width * 4)) {
    if (image.texture != nullptr) SDL_DestroyTexture(image.texture);
    // The entry goes as well, even a reused one, so that no image stays in the list without a
    // usable texture.
    images_.erase(images_.begin() + static_cast<std::ptrdiff_t>(spare));
    return std::nullopt;
  }
  image.key = std::move(key);
  image.shown = true;
  made_ += 1;
  return ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(image.texture)));
}

bool SoftwarePictures::make_target(int width, int height) {
  if (target_ != nullptr && target_width_ >= width && target_height_ >= height) return true;
  // The window's own format, as a read of its pixels gives it.
  const SDL_Rect corner{0, 0, 1, 1};
  // This reads from the current render target, so `drawn` calls it before switching to `target_`.
  SDL_Surface* probe = SDL_RenderReadPixels(renderer_, &corner);
  if (probe == nullptr) return false;
  const SDL_PixelFormat format = probe->format;
  SDL_DestroySurface(probe);
  if (SDL_BYTESPERPIXEL(format) != 4 || SDL_GetPixelFormatDetails(format) == nullptr) return false;
  if (target_ != nullptr) SDL_DestroyTexture(target_);
  target_format_ = static_cast<std::uint32_t>(format);
  // The target grows in each direction and does not shrink: with 300 by 200 held, a request for
  // 250 by 400 makes it 300 by 400, so pictures of different shapes do not keep replacing it.
  target_width_ = std::max(width, target_width_);
  target_height_ = std::max(height, target_height_);
  target_ =
      SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, target_width_, target_height_);
  return target_ != nullptr;
}

std::vector<std::uint8_t> SoftwarePictures::drawn(const ImDrawList& shapes, int left, int top,
                                                  int width, int height, std::uint8_t clear) {
  // The shapes keep their window coordinates, so the target must reach from the origin to the
  // picture's far corner: a picture of 40 by 30 at (100, 50) needs 140 by 80.
  if (!make_target(left + width, top + height)) return {};
  SDL_Texture* const previous = SDL_GetRenderTarget(renderer_);
  // `kept` lives until the function returns, which is after the previous target has been set
  // again.
  const DrawStateKept kept(renderer_);

  bool ok = SDL_SetRenderTarget(renderer_, target_) && SDL_SetRenderClipRect(renderer_, nullptr) &&
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE) &&
            SDL_SetRenderDrawColor(renderer_, clear, clear, clear, 255) &&
            SDL_RenderClear(renderer_);
  // As Dear ImGui's SDL renderer backend hands a draw list to SDL.
  std::vector<SDL_FColor> colours;
  for (const ImDrawCmd& command : shapes.CmdBuffer) {
    if (!ok || command.ElemCount == 0) continue;
    const ImDrawVert* vertices = shapes.VtxBuffer.Data + command.VtxOffset;
    // Indices count from `VtxOffset`, and the command does not say how many vertices it uses, so
    // all from there to the end of the list are passed.
    const int count = shapes.VtxBuffer.Size - static_cast<int>(command.VtxOffset);
    colours.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const ImU32 c = vertices[i].col;
      colours[static_cast<std::size_t>(i)] =
          SDL_FColor{static_cast<float>((c >> IM_COL32_R_SHIFT) & 0xff) / 255.0f,
                     static_cast<float>((c >> IM_COL32_G_SHIFT) & 0xff) / 255.0f,
                     static_cast<float>((c >> IM_COL32_B_SHIFT) & 0xff) / 255.0f,
                     static_cast<float>((c >> IM_COL32_A_SHIFT) & 0xff) / 255.0f};
    }
    SDL_Texture* texture =
        reinterpret_cast<SDL_Texture*>(static_cast<std::intptr_t>(texture_of(command)));
    // After a failure the remaining commands are skipped and nothing is read back, but the
    // previous target is still restored below.
    ok = SDL_RenderGeometryRaw(renderer_, texture, &vertices->pos.x, sizeof(ImDrawVert),
                               colours.data(), sizeof(SDL_FColor), &vertices->uv.x,
                               sizeof(ImDrawVert), count, shapes.IdxBuffer.Data + command.IdxOffset,
                               static_cast<int>(command.ElemCount), sizeof(ImDrawIdx));
  }
  std::vector<std::uint8_t> pixels;
  const SDL_Rect area{left, top, width, height};
  if (SDL_Surface* read = ok ? SDL_RenderReadPixels(renderer_, &area) : nullptr) {
    // A read of another size or format is discarded, since the caller compares and uploads the
    // bytes as tightly packed rows of `target_format_`.
    if (static_cast<std::uint32_t>(read->format) == target_format_ && read->w == width &&
        read->h == height) {
      const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
      pixels.resize(row_bytes * static_cast<std::size_t>(height));
      // Rows are copied one by one because the surface's `pitch` may be larger than the row's own
      // bytes.
      for (int y = 0; y < height; ++y) {
        std::memcpy(pixels.data() + row_bytes * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(read->pixels) +
                        static_cast<std::ptrdiff_t>(y) * read->pitch,
                    row_bytes);
      }
    }
    SDL_DestroySurface(read);
  }
  SDL_SetRenderTarget(renderer_, previous);
  return pixels;
}

}  // namespace orvel::shell::desktop::detail
