// Glyph rectangles moved to whole pixels before a presenter draws them: SDL's
// software renderer cuts each textured rectangle to whole pixels, and a GPU
// covers only pixel centres, so both dropped glyphs under a pixel wide or
// tall.

#include <imgui.h>

#include <vector>

#include <gtest/gtest.h>

#include "shell/desktop/presenters/glyph_pixels.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

constexpr ImTextureID atlas_id = 1;
constexpr ImTextureID stone_id = 7;
const ImVec2 white_uv(0.01f, 0.01f);
const ImVec2 glyph_uv(0.5f, 0.25f);

struct GlyphRect {
  ImVec2 min;
  ImVec2 max;
  ImVec2 uv;
};

// One draw list of one command: a lone triangle first when asked (so the
// rectangles do not start on a multiple of six indices), then the
// rectangles in the order given.
struct GlyphFrame {
  explicit GlyphFrame(ImTextureID texture, const std::vector<GlyphRect>& rects, bool lone_triangle = false)
      : list(ImGui::GetDrawListSharedData()) {
    list.CmdBuffer.resize(0);
    list.VtxBuffer.resize(0);
    list.IdxBuffer.resize(0);
    if (lone_triangle) {
      for (const ImVec2 p : {ImVec2(1, 1), ImVec2(4, 1), ImVec2(1, 4)}) vertex(p, white_uv);
      for (ImDrawIdx i = 0; i < 3; ++i) list.IdxBuffer.push_back(i);
    }
    for (const GlyphRect& r : rects) {
      const auto a = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
      vertex(r.min, r.uv);
      vertex(ImVec2(r.max.x, r.min.y), r.uv);
      vertex(r.max, r.uv);
      vertex(ImVec2(r.min.x, r.max.y), r.uv);
      for (const int k : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(a + k));
    }
    ImDrawCmd command;
    command.TexRef = ImTextureRef(texture);
    command.ElemCount = static_cast<unsigned>(list.IdxBuffer.Size);
    list.CmdBuffer.push_back(command);
    data.CmdLists.push_back(&list);
  }
  void vertex(ImVec2 p, ImVec2 uv) { list.VtxBuffer.push_back(ImDrawVert{p, uv, IM_COL32_WHITE}); }
  // The corners of rectangle `k`: top left and bottom right.
  std::pair<ImVec2, ImVec2> rect(int k, bool lone_triangle = false) const {
    const int first = (lone_triangle ? 3 : 0) + 4 * k;
    return {list.VtxBuffer[first].pos, list.VtxBuffer[first + 2].pos};
  }

  ImDrawList list;
  ImDrawData data;
};

TEST(SoftwareGlyphs, GlyphRectanglesLandOnWholePixelsAtLeastOneApart) {
  const testing::HeadlessImGui imgui(ImVec2(400, 300));
  struct Case {
    const char* what;
    GlyphRect given;
    ImVec2 min;
    ImVec2 max;
  };
  const Case cases[] = {
      {"an I's stroke, 0.6 px wide", {{10.3f, 5.2f}, {10.9f, 16.7f}, glyph_uv}, {10, 5}, {11, 17}},
      {"a dash, 0.8 px tall", {{20.6f, 12.4f}, {24.1f, 13.2f}, glyph_uv}, {21, 12}, {24, 13}},
      {"a glyph already on whole pixels", {{30, 4}, {36, 15}, glyph_uv}, {30, 4}, {36, 15}},
      {"both edges rounding to one pixel", {{40.6f, 3.6f}, {41.4f, 4.4f}, glyph_uv}, {41, 4}, {42, 5}},
  };
  for (const bool lone_triangle : {false, true}) {
    std::vector<GlyphRect> rects;
    for (const Case& c : cases) rects.push_back(c.given);
    GlyphFrame frame(atlas_id, rects, lone_triangle);
    EXPECT_EQ(detail::snap_glyphs_to_pixels(frame.data, atlas_id, white_uv), 4);
    for (int k = 0; k < 4; ++k) {
      const auto [min, max] = frame.rect(k, lone_triangle);
      EXPECT_EQ(min.x, cases[k].min.x) << cases[k].what;
      EXPECT_EQ(min.y, cases[k].min.y) << cases[k].what;
      EXPECT_EQ(max.x, cases[k].max.x) << cases[k].what;
      EXPECT_EQ(max.y, cases[k].max.y) << cases[k].what;
    }
    if (lone_triangle) EXPECT_EQ(frame.list.VtxBuffer[1].pos.x, 4.0f);  // the triangle stays
  }
}

TEST(SoftwareGlyphs, ShapesImagesAndTiltedQuadsAreLeftAlone) {
  const testing::HeadlessImGui imgui(ImVec2(400, 300));
  const GlyphRect thin{{10.3f, 5.2f}, {10.9f, 16.7f}, glyph_uv};
  GlyphFrame plain(atlas_id, {{thin.min, thin.max, white_uv}});  // a filled rectangle
  GlyphFrame image(stone_id, {thin});                             // another texture
  for (GlyphFrame* frame : {&plain, &image}) {
    EXPECT_EQ(detail::snap_glyphs_to_pixels(frame->data, atlas_id, white_uv), 0);
    EXPECT_EQ(frame->rect(0).first.x, 10.3f);
    EXPECT_EQ(frame->rect(0).second.y, 16.7f);
  }
  GlyphFrame tilted(atlas_id, {thin});
  tilted.list.VtxBuffer[1].pos.y += 0.5f;  // no longer a rectangle
  EXPECT_EQ(detail::snap_glyphs_to_pixels(tilted.data, atlas_id, white_uv), 0);
  EXPECT_EQ(tilted.list.VtxBuffer[0].pos.x, 10.3f);
}

}  // namespace
}  // namespace orvel::shell::desktop
