// When the GPU presenter may keep the picture the window shows instead of
// presenting a frame again: the draw data compared byte for byte (each part
// that decides a pixel, alone, makes a difference), the textures still
// waiting for the renderer, and the decision itself (an event, a capture, a
// new viewport image, a new size each force a present).
#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <ios>
#include <memory>
#include <vector>

#include "shell/desktop/presenters/shown_frame.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// The font atlas the UI's text is drawn from, known to the renderer as 7.
struct Atlas {
  ImTextureData data;
  Atlas() {
    data.TexID = ImTextureID(7);
    data.Status = ImTextureStatus_OK;
  }
};

// Two lists of the UI drawn by hand: one quad over the atlas, one image.
struct Drawn {
  ImDrawListSharedData shared;
  ImDrawList first{&shared};
  ImDrawList second{&shared};
  ImTextureData& atlas;
  ImVector<ImTextureData*> textures;
  ImDrawData data;

  explicit Drawn(Atlas& kept) : atlas(kept.data) {
    textures.push_back(&atlas);
    for (const ImVec2 pos : {ImVec2(1, 2), ImVec2(30, 2), ImVec2(30, 40), ImVec2(1, 40)}) {
      first.VtxBuffer.push_back(ImDrawVert{pos, ImVec2(0.25f, 0.5f), IM_COL32(200, 210, 220, 255)});
    }
    for (const ImDrawIdx index : {0, 1, 2, 0, 2, 3}) first.IdxBuffer.push_back(index);
    ImDrawCmd quad;
    quad.ClipRect = ImVec4(0, 0, 640, 480);
    quad.TexRef = atlas.GetTexRef();
    quad.ElemCount = 6;
    first.CmdBuffer.push_back(quad);

    for (const ImVec2 pos : {ImVec2(50, 60), ImVec2(90, 60), ImVec2(90, 99)}) {
      second.VtxBuffer.push_back(ImDrawVert{pos, ImVec2(1, 1), IM_COL32_WHITE});
    }
    for (const ImDrawIdx index : {0, 1, 2}) second.IdxBuffer.push_back(index);
    ImDrawCmd image;
    image.ClipRect = ImVec4(40, 50, 100, 100);
    image.TexRef = ImTextureRef(ImTextureID(0x5000));
    image.ElemCount = 3;
    second.CmdBuffer.push_back(image);

    data.Valid = true;
    data.CmdLists.push_back(&first);
    data.CmdLists.push_back(&second);
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(640, 480);
    data.FramebufferScale = ImVec2(1, 1);
    data.Textures = &textures;
  }
  Drawn(const Drawn&) = delete;
  Drawn& operator=(const Drawn&) = delete;

  std::vector<std::byte> described() const {
    std::vector<std::byte> bytes;
    describe_draw_data(&data, bytes);
    return bytes;
  }
};

TEST(ShownFrame, TheSameUiDrawnAgainIsDescribedAlike) {
  Atlas atlas;
  const Drawn once(atlas);
  const Drawn again(atlas);
  EXPECT_FALSE(once.described().empty());
  EXPECT_EQ(once.described(), again.described());
  // The description replaces what the buffer held.
  std::vector<std::byte> reused(5, std::byte{1});
  describe_draw_data(&again.data, reused);
  EXPECT_EQ(reused, once.described());
}

// Each part of the draw data that decides a pixel, changed alone.
TEST(ShownFrame, EachPartThatDecidesAPixelChangesTheDescription) {
  struct Case {
    const char* name;
    std::function<void(Drawn&)> change;
  };
  const std::vector<Case> cases{
      {"vertex position", [](Drawn& d) { d.first.VtxBuffer[2].pos.x += 0.5f; }},
      {"vertex texture coordinate", [](Drawn& d) { d.second.VtxBuffer[0].uv.y = 0.75f; }},
      {"vertex colour", [](Drawn& d) { d.first.VtxBuffer[1].col = IM_COL32(200, 210, 221, 255); }},
      {"index", [](Drawn& d) { d.first.IdxBuffer[4] = 1; }},
      {"clip rectangle", [](Drawn& d) { d.second.CmdBuffer[0].ClipRect.w = 99; }},
      {"texture named by id", [](Drawn& d) { d.second.CmdBuffer[0].TexRef = ImTextureRef(ImTextureID(0x5008)); }},
      {"texture named by its data", [](Drawn& d) { d.first.CmdBuffer[0].TexRef = ImTextureRef(ImTextureID(7)); }},
      {"atlas made anew under another id", [](Drawn& d) { d.atlas.TexID = ImTextureID(8); }},
      {"vertex offset", [](Drawn& d) { d.first.CmdBuffer[0].VtxOffset = 1; }},
      {"index offset", [](Drawn& d) { d.first.CmdBuffer[0].IdxOffset = 3; }},
      {"index count", [](Drawn& d) { d.first.CmdBuffer[0].ElemCount = 3; }},
      {"one more command", [](Drawn& d) { d.second.CmdBuffer.push_back(d.second.CmdBuffer[0]); }},
      {"one vertex more", [](Drawn& d) { d.second.VtxBuffer.push_back(d.second.VtxBuffer[2]); }},
      {"one list fewer", [](Drawn& d) { d.data.CmdLists.pop_back(); }},
      {"lists in another order", [](Drawn& d) { std::swap(d.data.CmdLists[0], d.data.CmdLists[1]); }},
      {"display position", [](Drawn& d) { d.data.DisplayPos.x = 1; }},
      {"display size", [](Drawn& d) { d.data.DisplaySize.y = 481; }},
      {"framebuffer scale", [](Drawn& d) { d.data.FramebufferScale = ImVec2(2, 2); }},
  };
  Atlas atlas;
  const std::vector<std::byte> before = Drawn(atlas).described();
  for (const Case& c : cases) {
    Drawn changed(atlas);
    c.change(changed);
    const std::vector<std::byte> after = changed.described();
    atlas.data.TexID = ImTextureID(7);  // the one case that changes it
    EXPECT_FALSE(after.empty()) << c.name;
    EXPECT_NE(after, before) << c.name;
  }
}

void drawn_by_hand(const ImDrawList*, const ImDrawCmd*) {}

// A callback's effect is not in the bytes: such a frame is never compared.
TEST(ShownFrame, AFrameWithACallbackOrNoneCannotBeDescribed) {
  Atlas atlas;
  Drawn called(atlas);
  ImDrawCmd callback;
  callback.UserCallback = drawn_by_hand;
  called.second.CmdBuffer.push_back(callback);
  std::vector<std::byte> bytes(3, std::byte{1});
  describe_draw_data(&called.data, bytes);
  EXPECT_TRUE(bytes.empty());
  bytes.assign(3, std::byte{1});
  describe_draw_data(nullptr, bytes);
  EXPECT_TRUE(bytes.empty());
}

TEST(ShownFrame, ATextureWaitingForTheRendererIsPending) {
  const struct {
    ImTextureStatus status;
    bool pending;
  } cases[] = {
      {ImTextureStatus_OK, false},         {ImTextureStatus_Destroyed, false},
      {ImTextureStatus_WantCreate, true},  {ImTextureStatus_WantUpdates, true},
      {ImTextureStatus_WantDestroy, true},
  };
  for (const auto& c : cases) {
    Atlas atlas;
    Drawn drawn(atlas);
    ImTextureData other;
    other.Status = c.status;
    drawn.textures.push_back(&other);
    EXPECT_EQ(textures_pending(&drawn.data), c.pending) << c.status;
  }
  Atlas atlas;
  Drawn without(atlas);
  without.data.Textures = nullptr;
  EXPECT_FALSE(textures_pending(&without.data));
  EXPECT_FALSE(textures_pending(nullptr));
}

// The frame kept is the one presented last; anything else that decides the
// window's pixels, and an event of the window or a capture, forces a
// present.
TEST(ShownFrame, OnlyAQuietFrameShowingTheSamePictureIsKept) {
  Atlas atlas;
  const std::vector<std::byte> drawn = Drawn(atlas).described();
  std::vector<std::byte> other = drawn;
  other.back() ^= std::byte{1};
  const std::vector<std::byte> nothing;
  ShownFrame shown;
  shown.valid = true;
  shown.draw = drawn;
  shown.viewport_renders = 12;
  shown.width = 640;
  shown.height = 480;
  const NextFrame same{&drawn, 12, 640, 480, false, false, false};
  EXPECT_TRUE(keeps_shown_frame(shown, same));

  struct Case {
    const char* name;
    std::function<void(ShownFrame&, NextFrame&)> change;
  };
  const std::vector<Case> cases{
      {"an event of the window", [](ShownFrame&, NextFrame& n) { n.window_event = true; }},
      {"a capture", [](ShownFrame&, NextFrame& n) { n.capture = true; }},
      {"a texture pending", [](ShownFrame&, NextFrame& n) { n.textures_pending = true; }},
      {"the viewport rendered", [](ShownFrame&, NextFrame& n) { n.viewport_renders = 13; }},
      {"another width", [](ShownFrame&, NextFrame& n) { n.width = 641; }},
      {"another height", [](ShownFrame&, NextFrame& n) { n.height = 479; }},
      {"other draw data", [&](ShownFrame&, NextFrame& n) { n.draw = &other; }},
      {"draw data that cannot be compared", [&](ShownFrame& s, NextFrame& n) {
         s.draw.clear();
         n.draw = &nothing;
       }},
      {"no draw data", [](ShownFrame&, NextFrame& n) { n.draw = nullptr; }},
      {"nothing shown yet", [](ShownFrame& s, NextFrame&) { s.valid = false; }},
  };
  for (const Case& c : cases) {
    ShownFrame kept = shown;
    NextFrame next = same;
    c.change(kept, next);
    EXPECT_FALSE(keeps_shown_frame(kept, next)) << c.name;
  }
}

// Only the window's own events ask for its picture again: input shows in
// the draw data when it changes anything.
TEST(ShownFrame, OnlyEventsOfTheWindowItsDisplayOrItsRendererAskForAPresent) {
  const struct {
    SDL_EventType type;
    bool asks;
  } cases[] = {
      {SDL_EVENT_WINDOW_EXPOSED, true},
      {SDL_EVENT_WINDOW_RESIZED, true},
      {SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, true},
      {SDL_EVENT_WINDOW_RESTORED, true},
      {SDL_EVENT_WINDOW_DISPLAY_CHANGED, true},
      {SDL_EVENT_DISPLAY_CONTENT_SCALE_CHANGED, true},
      {SDL_EVENT_RENDER_TARGETS_RESET, true},
      {SDL_EVENT_RENDER_DEVICE_RESET, true},
      {SDL_EVENT_RENDER_DEVICE_LOST, true},
      {SDL_EVENT_KEY_DOWN, false},
      {SDL_EVENT_KEY_UP, false},
      {SDL_EVENT_TEXT_INPUT, false},
      {SDL_EVENT_MOUSE_MOTION, false},
      {SDL_EVENT_MOUSE_BUTTON_DOWN, false},
      {SDL_EVENT_MOUSE_WHEEL, false},
      {SDL_EVENT_USER, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asks_for_present(c.type), c.asks) << "event 0x" << std::hex << c.type;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
