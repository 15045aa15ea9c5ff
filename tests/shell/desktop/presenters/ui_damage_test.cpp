// Which parts of the window a frame's UI changed: a change damages the
// tiles it reaches and none far from it, whatever decides a pixel (a
// vertex, the order of drawing, a scissor, a re-rendered viewport image)
// counts, what cannot be compared is drawn whole, the parts stay few, and a
// part is drawn again with each command reaching exactly the pixels it
// reached when drawn whole.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "shell/desktop/presenters/ui_damage.hpp"

namespace orvel::shell::desktop::detail {
namespace {

constexpr int window_width = 640;
constexpr int window_height = 480;

void add_quad(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 colour) {
  const auto first = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
  for (const ImVec2 pos : {min, ImVec2(max.x, min.y), max, ImVec2(min.x, max.y)}) {
    list.VtxBuffer.push_back(ImDrawVert{pos, ImVec2(0.25f, 0.5f), colour});
  }
  for (const int corner : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(ImDrawIdx(first + corner));
  list.CmdBuffer.back().ElemCount += 6;
}

// The font atlas, one for every frame as in the program.
ImTextureData& atlas() {
  static ImTextureData* const atlas = [] {
    auto* made = new ImTextureData;
    made->TexID = ImTextureID(7);
    made->Status = ImTextureStatus_OK;
    return made;
  }();
  return *atlas;
}

// A panel of three quads over the atlas, and the viewport's image.
struct DamageFrame {
  ImDrawListSharedData shared;
  ImDrawList panel{&shared};
  ImDrawList viewport{&shared};
  ImVector<ImTextureData*> textures;
  ImDrawData data;

  DamageFrame() {
    textures.push_back(&atlas());
    ImDrawCmd over_atlas;
    over_atlas.ClipRect = ImVec4(0, 0, window_width, window_height);
    over_atlas.TexRef = atlas().GetTexRef();
    panel.CmdBuffer.push_back(over_atlas);
    add_quad(panel, ImVec2(10, 10), ImVec2(20, 20), IM_COL32(200, 0, 0, 255));      // top left
    add_quad(panel, ImVec2(600, 440), ImVec2(630, 470), IM_COL32(0, 200, 0, 255));  // bottom right
    add_quad(panel, ImVec2(300, 20), ImVec2(340, 30), IM_COL32(0, 0, 200, 255));    // top middle

    ImDrawCmd image;
    image.ClipRect = ImVec4(200, 200, 400, 400);
    image.TexRef = ImTextureRef(ImTextureID(0x5000));
    viewport.CmdBuffer.push_back(image);
    add_quad(viewport, ImVec2(200, 200), ImVec2(400, 400), IM_COL32_WHITE);

    data.Valid = true;
    data.CmdLists.push_back(&panel);
    data.CmdLists.push_back(&viewport);
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(window_width, window_height);
    data.FramebufferScale = ImVec2(1, 1);
    data.Textures = &textures;
  }
  DamageFrame(const DamageFrame&) = delete;
  DamageFrame& operator=(const DamageFrame&) = delete;

  std::optional<TileSigns> signed_tiles(std::uint64_t viewport_renders = 1) const {
    return sign_tiles(&data, viewport_renders, window_width, window_height);
  }
};

bool covers(const std::vector<PixelRect>& parts, int x, int y) {
  for (const PixelRect& part : parts) {
    if (x >= part.x && x < part.x + part.width && y >= part.y && y < part.y + part.height) {
      return true;
    }
  }
  return false;
}

const PixelRect whole_window{0, 0, window_width, window_height};

TEST(UiDamage, TheSameUiDrawnAgainDamagesNothing) {
  const DamageFrame once;
  const DamageFrame again;
  ASSERT_TRUE(once.signed_tiles().has_value());
  EXPECT_EQ(damage_between(once.signed_tiles(), again.signed_tiles(), 4), std::vector<PixelRect>{});
}

void called_back(const ImDrawList*, const ImDrawCmd*) {}

// Without a frame to compare with, or with one of another size, or with a
// frame that cannot be signed, the whole window is drawn.
TEST(UiDamage, WhatCannotBeComparedIsTheWholeWindow) {
  const DamageFrame drawn;
  EXPECT_EQ(damage_between(std::nullopt, drawn.signed_tiles(), 4),
            std::vector<PixelRect>{whole_window});
  const std::optional<TileSigns> smaller = sign_tiles(&drawn.data, 1, 320, 480);
  EXPECT_FALSE(smaller.has_value()) << "draw data of another size than the window";

  struct Case {
    const char* name;
    std::function<void(DamageFrame&)> change;
  };
  const std::vector<Case> unsignable{
      {"a callback", [](DamageFrame& d) { d.viewport.CmdBuffer.back().UserCallback = called_back; }},
      {"a display position off the origin", [](DamageFrame& d) { d.data.DisplayPos = ImVec2(0, 1); }},
      {"a framebuffer scale", [](DamageFrame& d) { d.data.FramebufferScale = ImVec2(2, 2); }},
      {"indices beyond the list", [](DamageFrame& d) { d.panel.CmdBuffer.back().ElemCount += 3; }},
      {"a vertex beyond the list", [](DamageFrame& d) { d.panel.IdxBuffer.back() = 99; }},
  };
  for (const Case& c : unsignable) {
    DamageFrame changed;
    c.change(changed);
    EXPECT_FALSE(changed.signed_tiles().has_value()) << c.name;
  }
  EXPECT_FALSE(sign_tiles(nullptr, 1, window_width, window_height).has_value());
}

// Each change damages the pixels it may reach, and the far corner of the
// window stays as it was.
TEST(UiDamage, AChangeDamagesWhatItReachesAndNothingFarFromIt) {
  struct Point {
    int x;
    int y;
  };
  struct Case {
    const char* name;
    std::function<void(DamageFrame&)> change;
    std::uint64_t viewport_renders;
    std::vector<Point> damaged;
    bool image_unchanged = true;
  };
  const std::vector<Case> cases{
      {"a colour",
       [](DamageFrame& d) { d.panel.VtxBuffer[0].col = IM_COL32(201, 0, 0, 255); },
       1,
       {{10, 10}, {19, 19}}},
      {"a texture coordinate", [](DamageFrame& d) { d.panel.VtxBuffer[9].uv.x = 0.5f; }, 1, {{320, 25}}},
      {"a quad moved: where it was and where it is",
       [](DamageFrame& d) {
         for (int v = 8; v < 12; ++v) d.panel.VtxBuffer[v].pos.y += 100;
       },
       1,
       {{300, 20}, {339, 29}, {300, 120}, {339, 129}}},
      {"a scissor",
       [](DamageFrame& d) { d.viewport.CmdBuffer[0].ClipRect.z = 390; },
       1,
       {{395, 300}},
       false},
      {"the viewport rendered again", [](DamageFrame&) {}, 2, {{200, 200}, {399, 399}}, false},
  };
  const DamageFrame before;
  for (const Case& c : cases) {
    DamageFrame changed;
    c.change(changed);
    const std::vector<PixelRect> parts =
        damage_between(before.signed_tiles(), changed.signed_tiles(c.viewport_renders), 4);
    ASSERT_FALSE(parts.empty()) << c.name;
    for (const Point& p : c.damaged)
      EXPECT_TRUE(covers(parts, p.x, p.y)) << c.name << " " << p.x << "," << p.y;
    EXPECT_FALSE(covers(parts, 620, 10)) << c.name;
    EXPECT_FALSE(covers(parts, 10, 460)) << c.name;
    if (c.image_unchanged) EXPECT_FALSE(covers(parts, 300, 300)) << c.name;
  }

  // The same triangles in another order: a quad over the image, then under.
  const auto over_the_image = [](DamageFrame& d) {
    for (int v = 8; v < 12; ++v) {
      d.panel.VtxBuffer[v].pos.x -= 100;
      d.panel.VtxBuffer[v].pos.y += 190;
    }
  };
  DamageFrame over;
  over_the_image(over);
  std::swap(over.data.CmdLists[0], over.data.CmdLists[1]);
  DamageFrame under;
  over_the_image(under);
  const std::vector<PixelRect> parts = damage_between(over.signed_tiles(), under.signed_tiles(), 4);
  EXPECT_TRUE(covers(parts, 210, 215));
  EXPECT_FALSE(covers(parts, 10, 10)) << "the quads the image does not reach";
  EXPECT_FALSE(covers(parts, 300, 300));
}

// Changes in opposite corners are drawn as two parts, not as the bounds of
// both; damage spread all over is joined into at most the parts allowed,
// still covering every changed tile.
TEST(UiDamage, PartsStayFewAndCoverEveryChange) {
  const DamageFrame before;
  DamageFrame corners;
  corners.panel.VtxBuffer[0].col = IM_COL32(201, 0, 0, 255);
  corners.panel.VtxBuffer[4].col = IM_COL32(0, 201, 0, 255);
  const std::vector<PixelRect> two =
      damage_between(before.signed_tiles(), corners.signed_tiles(), 4);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_FALSE(covers(two, 320, 240));

  // A checkerboard of changed tiles.
  std::optional<TileSigns> was = before.signed_tiles();
  std::optional<TileSigns> now = was;
  const int columns = (window_width + damage_tile - 1) / damage_tile;
  std::vector<std::pair<int, int>> changed;
  for (std::size_t t = 0; t < now->signs.size(); t += 7) {
    now->signs[t] ^= 1;
    changed.emplace_back(int(t) % columns, int(t) / columns);
  }
  for (const std::size_t most :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{6}}) {
    const std::vector<PixelRect> parts = damage_between(was, now, most);
    EXPECT_LE(parts.size(), most);
    for (const auto& [tx, ty] : changed) {
      EXPECT_TRUE(covers(parts, tx * damage_tile, ty * damage_tile))
          << most << ": " << tx << "," << ty;
      EXPECT_TRUE(covers(parts, std::min(window_width, (tx + 1) * damage_tile) - 1,
                         std::min(window_height, (ty + 1) * damage_tile) - 1))
          << most << ": " << tx << "," << ty;
    }
    // No pixel is in two parts: it would be drawn twice, its translucent
    // edges blended twice.
    for (std::size_t a = 0; a < parts.size(); ++a) {
      for (std::size_t b = a + 1; b < parts.size(); ++b) {
        const bool apart = parts[a].x + parts[a].width <= parts[b].x ||
                           parts[b].x + parts[b].width <= parts[a].x ||
                           parts[a].y + parts[a].height <= parts[b].y ||
                           parts[b].y + parts[b].height <= parts[a].y;
        EXPECT_TRUE(apart) << most << ": parts " << a << " and " << b << " overlap";
      }
    }
    for (const PixelRect& part : parts) {
      EXPECT_GE(part.x, 0);
      EXPECT_GE(part.y, 0);
      EXPECT_LE(part.x + part.width, window_width);
      EXPECT_LE(part.y + part.height, window_height);
    }
  }
}

// Cut to parts, each command keeps to the pixels of its own scissor (the
// backend's, which truncates a fractional clip rectangle) inside the part;
// one reaching no part is left out; afterwards the commands are as before.
TEST(UiDamage, APartIsDrawnWithEachCommandInItsOwnPixels) {
  DamageFrame drawn;
  drawn.viewport.CmdBuffer[0].ClipRect = ImVec4(200.5f, 199.75f, 400.3f, 400.9f);
  const PixelRect own = scissor_of(drawn.data, drawn.viewport.CmdBuffer[0]);
  EXPECT_EQ(own, (PixelRect{200, 199, 199, 201}));
  const ImVector<ImDrawCmd> panel_before = drawn.panel.CmdBuffer;
  const ImVector<ImDrawCmd> viewport_before = drawn.viewport.CmdBuffer;
  {
    const DrawnOnlyIn only(drawn.data, {{0, 0, 64, 64}, {384, 384, 64, 64}});
    ASSERT_EQ(drawn.panel.CmdBuffer.Size, 2);  // one command, both parts
    EXPECT_EQ(scissor_of(drawn.data, drawn.panel.CmdBuffer[0]), (PixelRect{0, 0, 64, 64}));
    EXPECT_EQ(scissor_of(drawn.data, drawn.panel.CmdBuffer[1]), (PixelRect{384, 384, 64, 64}));
    ASSERT_EQ(drawn.viewport.CmdBuffer.Size, 1);  // the image reaches the second part only
    // Its scissor ends at pixel 398, as when drawn whole.
    EXPECT_EQ(scissor_of(drawn.data, drawn.viewport.CmdBuffer[0]), (PixelRect{384, 384, 15, 16}));
    EXPECT_EQ(drawn.viewport.CmdBuffer[0].ElemCount, viewport_before[0].ElemCount);
    EXPECT_EQ(drawn.viewport.CmdBuffer[0].GetTexID(), viewport_before[0].GetTexID());
  }
  {
    const DrawnOnlyIn nowhere(drawn.data, {{100, 100, 32, 32}});
    EXPECT_EQ(drawn.viewport.CmdBuffer.Size, 0);
  }
  ASSERT_EQ(drawn.panel.CmdBuffer.Size, panel_before.Size);
  ASSERT_EQ(drawn.viewport.CmdBuffer.Size, viewport_before.Size);
  EXPECT_EQ(std::memcmp(drawn.viewport.CmdBuffer.Data, viewport_before.Data, sizeof(ImDrawCmd)), 0);
  EXPECT_EQ(std::memcmp(drawn.panel.CmdBuffer.Data, panel_before.Data, sizeof(ImDrawCmd)), 0);
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
