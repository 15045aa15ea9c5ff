// Rectangles drawn plainly before SDL's software renderer: the window's
// bytes stay those SDL leaves from Dear ImGui's triangles, whether SDL would
// have drawn a rectangle as a blended fill or copy or as two triangles. Only
// what is opaque, on whole pixels and sampling opaque white is filled, and
// only a whole texture without alpha, unblended, at its own size and in
// opaque white is copied.
//
// Which of its two ways SDL takes for a rectangle depends on the bytes it
// reads near the rectangle's vertices; a run of unused vertices before the
// shapes, all of whose fields read as 0.5 or all as 5, steers it to the
// fill or to the triangles.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer3.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "shell/desktop/presenters/software_rectangles.hpp"
#include "shell/desktop/presenters/software_surface_rig.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace detail = desktop::detail;

// The cases below are laid out for 160 by 120: one rectangle spans x 0 to 160 exactly, others run
// past the edges on purpose. With another size those cases would no longer touch or cross the
// border.
constexpr int fill_surface_width = 160;
constexpr int fill_surface_height = 120;
// These vertices are written without indices, so they draw nothing; they just shift the shapes'
// vertices along, the first of which gets index 40.
constexpr int fill_unused_vertices = 40;

// The software presenter's surface, its font atlas already a texture of the
// renderer.
class FillRig {
 public:
  // One empty frame is run so that the backend meets the font atlas and makes its texture. The
  // tests read the white pixel's coordinates and the atlas's texels before their first own
  // drawing. When the surface could not be set up nothing is called, and the tests stop at their
  // check of ready().
  FillRig() {
    if (rig_.ready()) {
      ImGui_ImplSDLRenderer3_NewFrame();
      ImGui::NewFrame();
      ImGui::Render();
      ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), rig_.renderer());
    }
  }

  bool ready() const { return rig_.ready(); }
  SDL_Renderer* renderer() { return rig_.renderer(); }

  // The surface after `shapes`, drawn into a list of their own over a
  // patterned ground after the unused vertices (all fields `unused`), and,
  // when `plainly`, with the opaque rectangles taken out first; `filled`
  // gets how many were.
  std::vector<std::uint32_t> drawn(const std::function<void(ImDrawList&)>& shapes, float unused,
                                   bool plainly, int& filled) {
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui::NewFrame();
    // Set up as a window's list is, so Dear ImGui's own calls make the
    // vertices they make in a window.
    ImGui::Begin("Fills", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    // The window's list is read while the window is still current, between Begin and End.
    const ImDrawList& window = *ImGui::GetWindowDrawList();
    ImDrawList list(ImGui::GetDrawListSharedData());
    // The reset comes before the two lines below it, because it puts the list's own settings back
    // to their defaults and would undo the density and flags taken from the window.
    list._ResetForNewFrame();
    list._SetPixelDensity(window._InvFringeScale);
    list.Flags = window.Flags;
    ImGui::End();
    // The clip rectangle and texture pushed here are the base state of the list. A case that
    // pushes a clip of its own pops it again, so later shapes return to the full surface.
    list.PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(fill_surface_width, fill_surface_height));
    list.PushTexture(ImGui::GetIO().Fonts->TexRef);
    list.PrimReserve(0, fill_unused_vertices);
    ImU32 bits = 0;
    // The colour field is an integer, so the float's bytes are copied rather than its value
    // converted: 0.5 gives 0x3f000000 and 5 gives 0x40a00000. Read as a float, the colour then has
    // the same value as the position and texture coordinates.
    std::memcpy(&bits, &unused, sizeof bits);
    for (int i = 0; i < fill_unused_vertices; ++i)
      list.PrimWriteVtx(ImVec2(unused, unused), ImVec2(unused, unused), bits);
    // The shapes are added before Render, while the frame is open, so glyphs that a case's text
    // brings into the atlas belong to this frame's texture work.
    shapes(list);
    ImGui::Render();
    // The list never belonged to a window, so Render does not gather it and the draw data is put
    // together by hand. Position zero and scale one make a list coordinate equal to a surface
    // pixel.
    ImDrawData data;
    data.Valid = true;
    data.CmdLists.push_back(&list);
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    data.DisplayPos = ImVec2(0.0f, 0.0f);
    data.DisplaySize = ImVec2(fill_surface_width, fill_surface_height);
    data.FramebufferScale = ImVec2(1.0f, 1.0f);
    // The frame's texture list is borrowed so that the backend can carry out pending atlas updates
    // before it draws the list.
    data.Textures = ImGui::GetDrawData()->Textures;
    // A ground of many colours, so that a blend and a plain fill differ.
    for (int y = 0; y < fill_surface_height; ++y) {
      // The pitch counts bytes, so the row is found with byte arithmetic before the cast to 32-bit
      // pixels. Writing the whole ground anew wipes out what the previous call drew, which lets
      // two calls be compared.
      auto* row =
          reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(rig_.surface()->pixels) +
                                           static_cast<std::ptrdiff_t>(y) * rig_.surface()->pitch);
      for (int x = 0; x < fill_surface_width; ++x) {
        // Each channel wraps at 256 and the top byte stays zero. Pixel x 1, y 0 gets red 37, green
        // 5 and blue 13, that is 0x0025050d.
        row[x] = (static_cast<std::uint32_t>(x * 37 + y * 11) & 0xff) << 16 |
                 (static_cast<std::uint32_t>(x * 5 + y * 29) & 0xff) << 8 |
                 (static_cast<std::uint32_t>(x * 13 + y * 7) & 0xff);
      }
    }
    // This must run before the backend draws: it rewrites the command list in place, leaving
    // callbacks where rectangles were taken out, and the backend then meets them in drawing order.
    filled = plainly ? detail::draw_rectangles_plainly(data, rig_.renderer()) : 0;
    ImGui_ImplSDLRenderer3_RenderDrawData(&data, rig_.renderer());
    return rig_.pixels();
  }

 private:
  SoftwareSurfaceRig rig_{fill_surface_width, fill_surface_height};
};

// Four corners and two triangles (0 1 2, 0 2 3) in one colour at one texel.
void opaque_quad(ImDrawList& list, ImVec2 min, ImVec2 max, ImVec2 uv, ImU32 colour) {
  // Passing the same texture coordinate for both corners makes the whole quad sample one texel.
  // Opacity is up to the caller: one case passes alpha 254.
  list.PrimReserve(6, 4);
  list.PrimRectUV(min, max, uv, uv, colour);
}

// The centre of an atlas texel that is not opaque white.
std::optional<ImVec2> texel_not_white() {
  // The atlas pixels must be in memory as four bytes a texel; otherwise nothing is returned and
  // the calling test stops.
  const ImTextureData* atlas = ImGui::GetIO().Fonts->TexData;
  if (atlas == nullptr || atlas->Pixels == nullptr || atlas->Format != ImTextureFormat_RGBA32)
    return std::nullopt;
  for (int y = 0; y < atlas->Height; ++y) {
    for (int x = 0; x < atlas->Width; ++x) {
      const unsigned char* p = atlas->Pixels + (static_cast<std::size_t>(y) * atlas->Width + x) * 4;
      // A partly covered texel, such as the soft edge of a glyph, is wanted; fully clear and fully
      // opaque ones are passed over.
      if (p[3] != 0 && p[3] != 255) {
        // The half moves from the texel's corner to its centre: column 3 of an atlas 512 wide
        // gives 3.5 / 512, about 0.0068.
        return ImVec2((static_cast<float>(x) + 0.5f) / static_cast<float>(atlas->Width),
                      (static_cast<float>(y) + 0.5f) / static_cast<float>(atlas->Height));
      }
    }
  }
  return std::nullopt;
}

// Each case is drawn once by SDL alone and once with rectangles taken out, and the two surfaces
// must match to the byte. The count is checked as well, since equal pixels alone would also result
// from taking nothing out.
TEST(SoftwareRectangles, OnlyOpaqueRectanglesOnWholePixelsAreFilledPlainlyAndTheBytesStaySdls) {
  FillRig rig;
  ASSERT_TRUE(rig.ready()) << SDL_GetError();
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  const std::optional<ImVec2> shaded = texel_not_white();
  ASSERT_TRUE(shaded.has_value());
  constexpr ImU32 teal = IM_COL32(20, 140, 150, 255);
  constexpr ImU32 amber = IM_COL32(230, 160, 20, 255);
  struct Case {
    const char* what;
    std::function<void(ImDrawList&)> shapes;
    // A value of -1 asks for at least one, without fixing the number.
    int filled;  // rectangles taken out of the triangles
  };
  const std::vector<Case> cases{
      {"an opaque rectangle on whole pixels",
       [&](ImDrawList& list) { opaque_quad(list, ImVec2(10, 12), ImVec2(90, 70), white, teal); },
       1},
      {"opaque rectangles side by side and overlapping",
       [&](ImDrawList& list) {
         // Later rectangles paint over earlier ones, and two of them meet at x 60 with one a
         // single pixel wide. A fill out of order or a pixel too wide would change the bytes.
         opaque_quad(list, ImVec2(0, 0), ImVec2(160, 20), white, teal);
         opaque_quad(list, ImVec2(20, 10), ImVec2(60, 90), white, amber);
         opaque_quad(list, ImVec2(60, 10), ImVec2(61, 90), white, teal);
         opaque_quad(list, ImVec2(30, 40), ImVec2(150, 41), white, amber);
       },
       4},
      {"an opaque rectangle under a narrower clip rectangle",
       [&](ImDrawList& list) {
         // The clip has fractions, 25.5 on the left and 52.7 at the bottom, so the plain fill has
         // to round them to the same pixels as the backend does.
         list.PushClipRect(ImVec2(25.5f, 18.0f), ImVec2(70.0f, 52.7f));
         opaque_quad(list, ImVec2(10, 12), ImVec2(90, 70), white, amber);
         list.PopClipRect();
       },
       1},
      {"an opaque rectangle past the window's edges",
       [&](ImDrawList& list) {
         // The rectangle covers the whole surface and must be cut to it, yet still counts as one.
         opaque_quad(list, ImVec2(-30, -20), ImVec2(200, 150), white, teal);
       },
       1},
      {"Dear ImGui's own opaque and rounded rectangles",
       [&](ImDrawList& list) {
         list.AddRectFilled(ImVec2(8, 8), ImVec2(120, 100), teal);
         list.AddRectFilled(ImVec2(30, 20), ImVec2(110, 90), amber, 6.0f);
       },
       -1},
      {"the middle of a rounded rectangle, its triangles sharing edges with the edges' own",
       [&](ImDrawList& list) { list.AddRectFilled(ImVec2(30, 20), ImVec2(110, 90), amber, 6.0f); },
       1},
      {"an opaque rectangle in a later command, with drawing in the commands around it",
       [&](ImDrawList& list) {
         // Changing the clip rectangle splits the list into several commands. The line drawn last
         // crosses the rectangle's lower right part, being near y 70 at x 110 where the rectangle
         // ends at y 80, so a fill moved after the line would erase it.
         list.AddCircleFilled(ImVec2(40, 40), 14.0f, amber);
         list.PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(120.0f, 100.0f));
         opaque_quad(list, ImVec2(60, 30), ImVec2(110, 80), white, teal);
         list.PopClipRect();
         list.AddLine(ImVec2(5, 95), ImVec2(150, 60), amber, 2.0f);
       },
       1},
      {"a translucent rectangle",
       [&](ImDrawList& list) {
         // Alpha 254 is one short of opaque, so the ground still shows through a little and the
         // rectangle has to be blended.
         opaque_quad(list, ImVec2(10, 12), ImVec2(90, 70), white, IM_COL32(20, 140, 150, 254));
       },
       0},
      {"an opaque rectangle between whole pixels",
       [&](ImDrawList& list) {
         // Left edge 10.5 and bottom edge 70.25 are off the pixel grid; the other two edges are on
         // it.
         opaque_quad(list, ImVec2(10.5f, 12.0f), ImVec2(90.0f, 70.25f), white, teal);
       },
       0},
      {"an opaque rectangle sampling a texel that is not opaque white",
       [&](ImDrawList& list) { opaque_quad(list, ImVec2(10, 12), ImVec2(90, 70), *shaded, teal); },
       0},
      {"a rectangle whose first triangle shares an edge with the triangle before it",
       [&](ImDrawList& list) {
         // With the 40 unused vertices ahead, this triangle uses indices 40, 41, 42 and the
         // rectangle uses 40, 43, 42 and 43, 44, 42. The corners do form an opaque rectangle on
         // whole pixels, but the edge from 40 to 42 belongs to the triangle before it too, so it
         // must stay as triangles.
         list.PrimReserve(3, 3);
         const auto first = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
         list.PrimWriteVtx(ImVec2(10, 70), white, teal);
         list.PrimWriteVtx(ImVec2(50, 90), white, teal);
         list.PrimWriteVtx(ImVec2(90, 70), white, teal);
         list.PrimWriteIdx(first);
         list.PrimWriteIdx(static_cast<ImDrawIdx>(first + 1));
         list.PrimWriteIdx(static_cast<ImDrawIdx>(first + 2));
         // The rectangle's corners: 10,12 90,12 90,70 10,70, its first
         // triangle taking 10,70 and 90,70 from the one before.
         list.PrimReserve(6, 2);
         const auto top = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
         list.PrimWriteVtx(ImVec2(10, 12), white, teal);
         list.PrimWriteVtx(ImVec2(90, 12), white, teal);
         for (const ImDrawIdx index :
              {first, top, static_cast<ImDrawIdx>(first + 2), top, static_cast<ImDrawIdx>(top + 1),
               static_cast<ImDrawIdx>(first + 2)}) {
           list.PrimWriteIdx(index);
         }
       },
       0},
      {"text, lines and a circle",
       [&](ImDrawList& list) {
         // Glyphs are quads as well, but their corners sample different texels, so they must not
         // be taken for fills.
         list.AddText(ImVec2(12, 10), teal, "Crown 41.5");
         list.AddLine(ImVec2(5, 60), ImVec2(150, 60), amber, 1.0f);
         list.AddLine(ImVec2(5, 70), ImVec2(150, 110), amber, 2.5f);
         list.AddCircleFilled(ImVec2(100, 40), 14.0f, teal);
       },
       0},
  };
  for (const Case& c : cases) {
    // Both values are tried so that the match holds whichever way SDL draws the rectangle; the
    // expected count is the same for both.
    for (const float unused : {0.5f, 5.0f}) {
      int ignored = 0;
      int filled = 0;
      const std::vector<std::uint32_t> sdl = rig.drawn(c.shapes, unused, false, ignored);
      const std::vector<std::uint32_t> plain = rig.drawn(c.shapes, unused, true, filled);
      EXPECT_TRUE(plain == sdl) << c.what << ", unused vertices at " << unused;
      if (c.filled >= 0) {
        EXPECT_EQ(filled, c.filled) << c.what;
      } else {
        EXPECT_GT(filled, 0) << c.what;
      }
    }
  }
}

// The SDL renderer backend and the frame's clear read the renderer's draw
// colour and blend mode as they were left; a plain fill puts them back.
TEST(SoftwareRectangles, APlainFillLeavesTheRenderersDrawColourAndBlendModeAsItFoundThem) {
  FillRig rig;
  ASSERT_TRUE(rig.ready()) << SDL_GetError();
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  // The colour differs from the fill's 230, 160, 20, 255 in each channel, so a colour left behind
  // by the fill would show.
  ASSERT_TRUE(SDL_SetRenderDrawColor(rig.renderer(), 18, 23, 31, 200));
  ASSERT_TRUE(SDL_SetRenderDrawBlendMode(rig.renderer(), SDL_BLENDMODE_ADD));
  int filled = 0;
  rig.drawn([&](ImDrawList& list) {
    opaque_quad(list, ImVec2(10, 12), ImVec2(90, 70), white, IM_COL32(230, 160, 20, 255));
  }, 5.0f, true, filled);
  // Without a fill the checks below would prove nothing, so the test stops here if none was made.
  ASSERT_EQ(filled, 1);
  Uint8 r = 0;
  Uint8 g = 0;
  Uint8 b = 0;
  Uint8 a = 0;
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  ASSERT_TRUE(SDL_GetRenderDrawColor(rig.renderer(), &r, &g, &b, &a));
  ASSERT_TRUE(SDL_GetRenderDrawBlendMode(rig.renderer(), &blend));
  EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{18, 23, 31, 200}));
  EXPECT_EQ(blend, SDL_BLENDMODE_ADD);
}

// The same rectangle is offered under four set-ups, and just the plain one may have it taken out.
// Nothing is handed to the backend; the result is read from the returned count and the rewritten
// commands.
TEST(SoftwareRectangles, NothingIsTakenOutAwayFromTheOriginOrScaleOne) {
  FillRig rig;
  ASSERT_TRUE(rig.ready()) << SDL_GetError();
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  ImGui_ImplSDLRenderer3_NewFrame();
  ImGui::NewFrame();
  ImDrawList list(ImGui::GetDrawListSharedData());
  list._ResetForNewFrame();
  list.PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(fill_surface_width, fill_surface_height));
  list.PushTexture(ImGui::GetIO().Fonts->TexRef);
  opaque_quad(list, ImVec2(10, 12), ImVec2(90, 70), white, IM_COL32(20, 140, 150, 255));
  ImGui::Render();
  struct Case {
    const char* what;
    ImVec2 origin;
    ImVec2 framebuffer_scale;
    float renderer_scale;
    int filled;
  };
  const Case cases[] = {
      {"at the origin, scale 1", {0, 0}, {1, 1}, 1.0f, 1},
      {"away from the origin", {4, 0}, {1, 1}, 1.0f, 0},
      {"a framebuffer twice the display", {0, 0}, {2, 2}, 1.0f, 0},
      {"a renderer drawing at scale 2", {0, 0}, {1, 1}, 2.0f, 0},
  };
  for (const Case& c : cases) {
    // Taking rectangles out changes the list, so each case works on fresh copies of the three
    // buffers and the original stays whole.
    ImDrawList copy(ImGui::GetDrawListSharedData());
    copy.CmdBuffer = list.CmdBuffer;
    copy.IdxBuffer = list.IdxBuffer;
    copy.VtxBuffer = list.VtxBuffer;
    ImDrawData data;
    data.Valid = true;
    data.CmdLists.push_back(&copy);
    data.CmdListsCount = 1;
    data.DisplayPos = c.origin;
    data.DisplaySize = ImVec2(fill_surface_width, fill_surface_height);
    data.FramebufferScale = c.framebuffer_scale;
    // The scale belongs to the renderer the cases share, so it is set for each case and put back
    // to one after the loop.
    ASSERT_TRUE(SDL_SetRenderScale(rig.renderer(), c.renderer_scale, c.renderer_scale));
    EXPECT_EQ(detail::draw_rectangles_plainly(data, rig.renderer()), c.filled) << c.what;
    // A rectangle taken out leaves a command with a callback in the list, and the number of these
    // must agree with the count returned.
    int fills = 0;
    for (const ImDrawCmd& command : copy.CmdBuffer)
      fills += command.UserCallback != nullptr ? 1 : 0;
    EXPECT_EQ(fills, c.filled) << c.what;
  }
  ASSERT_TRUE(SDL_SetRenderScale(rig.renderer(), 1.0f, 1.0f));
}


// A texture of `format` and `blend`, `width` × `height`, of bytes that vary
// from texel to texel.
SDL_Texture* patterned_texture(SDL_Renderer* renderer, SDL_PixelFormat format, SDL_BlendMode blend,
                               int width, int height) {
  // The format must take four bytes a pixel, because the buffer's size and row length below assume
  // it. Null comes back when SDL cannot make the texture; otherwise the caller destroys it.
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr) return nullptr;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
  // The i / 7 term is a whole-number division that shifts the pattern every seven bytes. Byte 8 is
  // 584 + 31 = 615, which wraps to 103.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 73 + i / 7 * 31) & 0xff);
  SDL_UpdateTexture(texture, nullptr, bytes.data(), width * 4);
  // The blend mode is set outright, so a case does not depend on the mode SDL picks for the
  // format.
  SDL_SetTextureBlendMode(texture, blend);
  return texture;
}

TEST(SoftwareRectangles, OnlyAWholeUnblendedTextureAtItsOwnSizeIsCopiedPlainlyAndTheBytesStaySdls) {
  FillRig rig;
  ASSERT_TRUE(rig.ready()) << SDL_GetError();
  // The three textures share size and byte pattern and differ from the first in just one thing,
  // the alpha channel or the blend mode, so a refusal can be put down to that.
  SDL_Texture* plain =
      patterned_texture(rig.renderer(), SDL_PIXELFORMAT_XRGB8888, SDL_BLENDMODE_NONE, 50, 40);
  SDL_Texture* with_alpha =
      patterned_texture(rig.renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_NONE, 50, 40);
  SDL_Texture* blended =
      patterned_texture(rig.renderer(), SDL_PIXELFORMAT_XRGB8888, SDL_BLENDMODE_BLEND, 50, 40);
  ASSERT_TRUE(plain != nullptr && with_alpha != nullptr && blended != nullptr) << SDL_GetError();
  const auto id = [](SDL_Texture* texture) {
    // Dear ImGui's SDL renderer backend takes the texture's pointer as its id.
    return ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(texture)));
  };
  constexpr ImU32 white = IM_COL32_WHITE;
  struct Case {
    const char* what;
    SDL_Texture* texture;
    ImVec2 at;
    ImVec2 size;
    ImVec2 uv0;
    ImVec2 uv1;
    ImU32 colour;
    int copied;
  };
  // Most refused cases change one property of the first: width 60 for 50, half the texture,
  // swapped left and right, green 200 for 255, or a left edge at 20.5. The copy past the edge runs
  // to 180 by 140, so 30 by 20 pixels of it remain on the surface.
  const Case cases[] = {
      {"a texture of the window's format at its own size", plain, {20, 30}, {50, 40}, {0, 0}, {1, 1}, white, 1},
      {"a texture with alpha, not blended", with_alpha, {90, 10}, {50, 40}, {0, 0}, {1, 1}, white, 0},
      {"partly past the window's edge", plain, {130, 100}, {50, 40}, {0, 0}, {1, 1}, white, 1},
      {"a blended texture of the window's format", blended, {20, 30}, {50, 40}, {0, 0}, {1, 1}, white, 0},
      {"stretched", plain, {20, 30}, {60, 40}, {0, 0}, {1, 1}, white, 0},
      {"part of the texture", plain, {20, 30}, {50, 40}, {0, 0}, {0.5f, 1}, white, 0},
      {"mirrored", plain, {20, 30}, {50, 40}, {1, 0}, {0, 1}, white, 0},
      {"tinted", plain, {20, 30}, {50, 40}, {0, 0}, {1, 1}, IM_COL32(255, 200, 255, 255), 0},
      {"between whole pixels", plain, {20.5f, 30}, {50, 40}, {0, 0}, {1, 1}, white, 0},
  };

  for (const Case& c : cases) {
    const auto shapes = [&](ImDrawList& list) {
      // The first texture coordinate goes to the upper left corner and the second to the lower
      // right, which is how the mirrored case turns the picture round.
      list.AddImage(id(c.texture), c.at, ImVec2(c.at.x + c.size.x, c.at.y + c.size.y), c.uv0, c.uv1,
                    c.colour);
    };
    for (const float unused : {0.5f, 5.0f}) {
      int ignored = 0;
      int copied = 0;
      const std::vector<std::uint32_t> sdl = rig.drawn(shapes, unused, false, ignored);
      const std::vector<std::uint32_t> plainly = rig.drawn(shapes, unused, true, copied);
      EXPECT_TRUE(plainly == sdl) << c.what << ", unused vertices at " << unused;
      EXPECT_EQ(copied, c.copied) << c.what;
    }
  }
  // The textures belong to the rig's renderer, so they are destroyed here, after the last drawing
  // and before the rig goes at the end of the test.
  SDL_DestroyTexture(plain);
  SDL_DestroyTexture(with_alpha);
  SDL_DestroyTexture(blended);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
