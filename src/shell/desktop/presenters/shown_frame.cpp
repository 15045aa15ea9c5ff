/*
 * Turns a frame's UI draw data into a string of bytes and decides, from two such strings and a few
 * facts beside them, whether the window may go on showing what it has. What `describe_draw_data`
 * writes reaches `keeps_shown_frame` through `NextFrame::draw` and is held against the bytes in
 * `ShownFrame`. An empty string stands for a frame that cannot be compared, and such a frame is
 * presented. No state is held here between calls.
 */
#include "shell/desktop/presenters/shown_frame.hpp"

#include <SDL3/SDL_events.h>
#include <imgui.h>

#include <cstdint>
#include <cstring>

namespace orvel::shell::desktop::detail {
namespace {

void append_bytes(std::vector<std::byte>& out, const void* data, std::size_t size) {
  if (size == 0) return;
  const auto* bytes = static_cast<const std::byte*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// One value at a time, so that no padding byte takes part.
template <typename Value>
void append(std::vector<std::byte>& out, const Value& value) {
  append_bytes(out, &value, sizeof value);
}

void append(std::vector<std::byte>& out, const ImVec2& value) {
  append(out, value.x);
  append(out, value.y);
}

void append(std::vector<std::byte>& out, const ImVec4& value) {
  append(out, value.x);
  append(out, value.y);
  append(out, value.z);
  append(out, value.w);
}

// A vertex is compared whole: it must have no padding.
static_assert(sizeof(ImDrawVert) == 2 * sizeof(ImVec2) + sizeof(ImU32));

}  // namespace

void describe_draw_data(const ImDrawData* draw_data, std::vector<std::byte>& out) {
  out.clear();
  if (draw_data == nullptr) return;
  append(out, draw_data->DisplayPos);
  append(out, draw_data->DisplaySize);
  append(out, draw_data->FramebufferScale);
  // The counts go in ahead of the contents, so that the same bytes divided differently among lists
  // or buffers do not compare equal.
  append(out, draw_data->CmdLists.Size);
  for (const ImDrawList* list : draw_data->CmdLists) {
    append(out, list->VtxBuffer.Size);
    append(out, list->IdxBuffer.Size);
    append(out, list->CmdBuffer.Size);
    append_bytes(out, list->VtxBuffer.Data, sizeof(ImDrawVert) * static_cast<std::size_t>(list->VtxBuffer.Size));
    append_bytes(out, list->IdxBuffer.Data, sizeof(ImDrawIdx) * static_cast<std::size_t>(list->IdxBuffer.Size));
    for (const ImDrawCmd& command : list->CmdBuffer) {
      if (command.UserCallback != nullptr) {
        // One callback spoils the whole frame: what earlier lists and commands added is dropped
        // too, since a partial description could match another frame's.
        out.clear();
        return;
      }
      append(out, command.ClipRect);
      // The texture by what names it and by what the renderer knows it as:
      // the same atlas recreated has a new identifier.
      append(out, reinterpret_cast<std::uintptr_t>(command.TexRef._TexData));
      append(out, command.TexRef._TexID);
      append(out, command.TexRef._TexData != nullptr ? command.TexRef._TexData->TexID : ImTextureID_Invalid);
      append(out, command.VtxOffset);
      append(out, command.IdxOffset);
      append(out, command.ElemCount);
    }
  }
}

bool asks_for_present(std::uint32_t event_type) noexcept {
  return (event_type >= SDL_EVENT_DISPLAY_FIRST && event_type <= SDL_EVENT_DISPLAY_LAST) ||
         (event_type >= SDL_EVENT_WINDOW_FIRST && event_type <= SDL_EVENT_WINDOW_LAST) ||
         event_type == SDL_EVENT_RENDER_TARGETS_RESET ||
         event_type == SDL_EVENT_RENDER_DEVICE_RESET || event_type == SDL_EVENT_RENDER_DEVICE_LOST;
}

bool textures_pending(const ImDrawData* draw_data) noexcept {
  if (draw_data == nullptr || draw_data->Textures == nullptr) return false;
  // One waiting texture is enough, whichever list or command uses it.
  for (const ImTextureData* texture : *draw_data->Textures) {
    switch (texture->Status) {
      case ImTextureStatus_WantCreate:
      case ImTextureStatus_WantUpdates:
      case ImTextureStatus_WantDestroy:
        return true;
      default:
        break;
    }
  }
  return false;
}

bool keeps_shown_frame(const ShownFrame& shown, const NextFrame& next) noexcept {
  if (!shown.valid || next.window_event || next.capture || next.textures_pending) return false;
  // Two empty descriptions would compare equal although neither says what its frame draws, so an
  // empty one is refused before the comparison.
  if (next.draw == nullptr || next.draw->empty()) return false;
  // The numbers are compared first; the byte comparison, the costly part, runs only when they all
  // match.
  return next.viewport_renders == shown.viewport_renders && next.width == shown.width &&
         next.height == shown.height && *next.draw == shown.draw;
}

}  // namespace orvel::shell::desktop::detail
