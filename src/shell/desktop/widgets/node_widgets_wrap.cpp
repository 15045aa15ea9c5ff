// Wrapped text and tooltips. Dear ImGui never wraps the workstation's text
// on its own: every wrapped text is broken by the model's one rule, so the
// screen audit can check each drawn line against it.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// The size of a text as drawn, "##" parts included, never wrapped.
float measured(std::string_view text) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false).x;
}

float least_width() { return 4.0f * ImGui::CalcTextSize("M").x; }

// The room a wrap position pushed around the text leaves from the cursor:
// the lines are broken within it here, so that Dear ImGui need not break
// them again. Without one, no limit.
float room_to_wrap_position() {
  const float wrap_position = GImGui->CurrentWindow->DC.TextWrapPos;
  if (wrap_position < 0.0f) return FLT_MAX;
  return ImGui::CalcWrapWidthForPos(ImGui::GetCursorScreenPos(), wrap_position);
}

// The lines joined by line breaks, in one buffer kept between calls so that
// steady frames allocate nothing for it.
const std::string& joined(std::string_view text, const std::vector<TextLine>& lines, std::size_t first = 0,
                          std::size_t count = SIZE_MAX) {
  std::string& out = frame_context().widgets.joined_lines;
  out.clear();
  const std::size_t end = std::min(lines.size(), count == SIZE_MAX ? lines.size() : first + count);
  for (std::size_t i = first; i < end; ++i) {
    if (i > first) out.push_back('\n');
    out.append(text.substr(lines[i].first, lines[i].second - lines[i].first));
  }
  return out;
}

// The lines as broken, every one starting under the first: Dear ImGui's own
// wrapping is off while they are drawn.
void draw_lines(const std::string& text) {
  ImGui::PushTextWrapPos(-1.0f);
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  ImGui::PopTextWrapPos();
}

}  // namespace

void text_wrapped(std::string_view text, float width) {
  if (width <= 0.0f) width = ImGui::GetContentRegionAvail().x;
  const float limit = std::max(std::min(width, room_to_wrap_position()), least_width());
  const float line_height = ImGui::GetTextLineHeight();
  const ImGuiID window = GImGui->CurrentWindow->ID;
  std::vector<TextLine> lines = wrap_text(text, limit, measured);
  draw_lines(joined(text, lines));
  const ImRect item = GImGui->LastItemData.Rect;
  WrapEntry entry;
  entry.text = std::string(text);
  entry.widths.assign(lines.size(), limit);
  entry.pieces.push_back(WrapPiece{0, lines.size(), item.Min.x, item.Min.y, item.GetWidth(), item.GetHeight()});
  entry.lines = std::move(lines);
  entry.x = item.Min.x;
  entry.y = item.Min.y;
  entry.w = item.GetWidth();
  entry.h = item.GetHeight();
  entry.line_height = line_height;
  entry.window = window;
  entry.font = ImGui::GetFont();
  entry.font_size = ImGui::GetFontSize();
  frame_wraps().push_back(std::move(entry));
}

void text_wrapped_flowing(std::string_view text, float first_width, float rest_width) {
  const float room = room_to_wrap_position();
  const float first_limit = std::max(std::min(first_width, room), least_width());
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImGuiWindow* window = GImGui->CurrentWindow;
  // The lines after the first start under it, not back at the line's left:
  // they keep the right edge `rest_width` gives them from the line's left,
  // so their room is that less how far in the first line starts.
  const float line_left = window->Pos.x + window->DC.Indent.x + window->DC.ColumnsOffset.x;
  const float indent = std::max(start.x - line_left, 0.0f);
  const float rest_limit = std::max(std::min(rest_width - indent, room), first_limit);

  WrapEntry entry;
  entry.text = std::string(text);
  entry.line_height = ImGui::GetTextLineHeight();
  entry.window = window->ID;
  entry.font = ImGui::GetFont();
  entry.font_size = ImGui::GetFontSize();
  std::vector<TextLine> first = wrap_text(text, first_limit, measured);
  entry.lines.push_back(first.front());
  entry.widths.push_back(first_limit);
  if (first.size() > 1) {
    const std::size_t from = first[1].first;
    for (const TextLine& line : wrap_text(text.substr(from), rest_limit, measured)) {
      entry.lines.emplace_back(line.first + from, line.second + from);
      entry.widths.push_back(rest_limit);
    }
  }
  // Lines of one limit are one run; a wider rest is a second run placed
  // under the first line.
  const std::size_t first_run = rest_limit > first_limit ? 1 : entry.lines.size();
  draw_lines(joined(text, entry.lines, 0, first_run));
  ImRect item = GImGui->LastItemData.Rect;
  entry.pieces.push_back(WrapPiece{0, first_run, item.Min.x, item.Min.y, item.GetWidth(), item.GetHeight()});
  float left = item.Min.x;
  float right = item.Max.x;
  if (first_run < entry.lines.size()) {
    ImGui::SetCursorScreenPos(ImVec2(item.Min.x, item.Max.y));
    draw_lines(joined(text, entry.lines, first_run));
    item = GImGui->LastItemData.Rect;
    entry.pieces.push_back(WrapPiece{first_run, entry.lines.size() - first_run, item.Min.x, item.Min.y,
                                     item.GetWidth(), item.GetHeight()});
    left = std::min(left, item.Min.x);
    right = std::max(right, item.Max.x);
  }
  entry.x = left;
  entry.y = entry.pieces.front().y;
  entry.w = right - left;
  entry.h = item.Max.y - entry.y;
  frame_wraps().push_back(std::move(entry));
}

void show_tooltip(const Node& node) {
  if (node.description.empty()) return;
  const ImGuiContext& g = *GImGui;
  const ImGuiStyle& style = g.Style;
  const float room = ImGui::GetIO().DisplaySize.x - 2.0f * style.WindowPadding.x -
                     2.0f * style.DisplaySafeAreaPadding.x - 2.0f;
  const float width = std::min(room, 40.0f * g.FontSize);
  const float font_size = g.FontSize;
  if (!ImGui::BeginTooltip()) return;
  text_wrapped(node.description, width);
  const ImRect item = g.LastItemData.Rect;
  const ImGuiWindow* window = g.CurrentWindow;
  // Dear ImGui measures a new tooltip hidden for a frame; that frame shows
  // nothing, so nothing is recorded (the program's first frame excepted).
  const bool hidden = window->Hidden || window->HiddenFramesCanSkipItems > 0 || window->HiddenFramesCannotSkipItems > 0;
  ImGui::EndTooltip();
  if (hidden && g.FrameCount > 1) return;
  frame_tooltips().push_back({node.id, node.description, item.Min.x, item.Min.y, item.GetWidth(), item.GetHeight(),
                              font_size});
}

void tooltip(const Node& node) {
  if (node.description.empty()) return;
  constexpr ImGuiHoveredFlags flags =
      ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_AllowWhenDisabled | ImGuiHoveredFlags_NoNavOverride;
  if (ImGui::IsItemHovered(flags)) show_tooltip(node);
}

}  // namespace orvel::shell::desktop::detail
