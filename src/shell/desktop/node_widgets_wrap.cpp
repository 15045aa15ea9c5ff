// Wrapped text and tooltips. Dear ImGui never wraps the workstation's text
// on its own: every wrapped text is broken by the model's one rule, so the
// screen audit can check each drawn line against it.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "shell/desktop/detail/node_widgets.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// The size of a text as drawn, "##" parts included, never wrapped.
float measured(std::string_view text) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false).x;
}

float least_width() { return 4.0f * ImGui::CalcTextSize("M").x; }

// The lines joined by line breaks, in one buffer kept between calls so that
// steady frames allocate nothing for it.
const std::string& joined(std::string_view text, const std::vector<TextLine>& lines, std::size_t first) {
  static auto* out = new std::string();
  out->clear();
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) out->push_back('\n');
    out->append(text.substr(lines[i].first, lines[i].second - lines[i].first));
  }
  return *out;
}

void draw_unformatted(const std::string& text) { ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size()); }

}  // namespace

void text_wrapped(std::string_view text, float width) {
  if (width <= 0.0f) width = ImGui::GetContentRegionAvail().x;
  const float limit = std::max(width, least_width());
  std::vector<TextLine> lines = wrap_text(text, limit, measured);
  draw_unformatted(joined(text, lines, 0));
  const ImRect item = GImGui->LastItemData.Rect;
  WrapEntry entry;
  entry.text = std::string(text);
  entry.widths.assign(lines.size(), limit);
  entry.lines = std::move(lines);
  entry.x = item.Min.x;
  entry.y = item.Min.y;
  entry.w = item.GetWidth();
  entry.h = item.GetHeight();
  frame_wraps().push_back(std::move(entry));
}

void text_wrapped_flowing(std::string_view text, float first_width, float rest_width) {
  const float first_limit = std::max(first_width, least_width());
  const float rest_limit = std::max(rest_width, first_limit);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  std::vector<TextLine> lines = wrap_text(text, first_limit, measured);
  WrapEntry entry;
  entry.text = std::string(text);
  std::vector<TextLine> first(lines.begin(), lines.begin() + 1);
  draw_unformatted(joined(text, first, 0));
  entry.lines.push_back(lines.front());
  entry.widths.push_back(first_limit);
  ImRect item = GImGui->LastItemData.Rect;
  float left = start.x;
  float right = item.Max.x;
  if (lines.size() > 1) {
    const std::size_t from = lines[1].first;
    const std::string_view rest = text.substr(from);
    std::vector<TextLine> more = wrap_text(rest, rest_limit, measured);
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, start.y + ImGui::GetTextLineHeight()));
    draw_unformatted(joined(rest, more, 0));
    for (const TextLine& line : more) {
      entry.lines.emplace_back(line.first + from, line.second + from);
      entry.widths.push_back(rest_limit);
    }
    item = GImGui->LastItemData.Rect;
    left = std::min(left, item.Min.x);
    right = std::max(right, item.Max.x);
  }
  entry.x = left;
  entry.y = start.y;
  entry.w = right - left;
  entry.h = item.Max.y - start.y;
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
