// The command palette's ranking and drawing.
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "shell/desktop/overlays/command_palette.hpp"
#include "shell/desktop/widgets/overlay_window.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Scores the command table against the typed query and shows the matches in a window worked by
// keyboard or mouse. On a frame when the window is shown, the text field is handled first, then
// the list is ranked afresh, the selection is moved within it, and the rows are drawn from that
// result. CommandPaletteState carries the query, the selection and the open flag from frame to
// frame, and a hovered row writes itself into the selection. The chosen command is only returned
// as text; the caller has to run it.
std::string lowered(std::string_view text) {
  std::string out(text);
  // tolower is undefined for a negative value other than EOF, and where char is signed a UTF-8
  // byte above 127 is negative, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The bytes of `needle` occur in `haystack` in order, each taken at the
// first place after the previous one.
bool in_order(std::string_view needle, std::string_view haystack) {
  std::size_t at = 0;
  for (const char c : needle) {
    const std::size_t found = haystack.find(c, at);
    if (found == std::string_view::npos) return false;
    // The next search starts past the match, so a repeated letter needs two places: "nn" is not
    // found in "new", as its second search starts at 1.
    at = found + 1;
  }
  return true;
}

// The query must already be in lower case, which rank_palette sees to once for the whole table.
// The fields are joined by single spaces so that a query can run across them: "edit undo" is found
// whole in the undo row, but scores 300 because the title alone does not begin with it.
std::int32_t row_score(const PaletteEntry& entry, std::string_view q) {
  // Without this an empty query would count as the beginning of every title and score 500.
  if (q.empty()) return 100;
  std::string haystack;
  haystack.reserve(entry.category.size() + entry.title.size() + entry.description.size() + 2);
  haystack.append(entry.category)
      .append(" ")
      .append(entry.title)
      .append(" ")
      .append(entry.description);
  haystack = lowered(haystack);
  if (haystack.find(q) != std::string::npos) return lowered(entry.title).starts_with(q) ? 500 : 300;
  return in_order(q, haystack) ? 150 : 0;
}

// One listed row; true when it was clicked.
bool draw_row(const PaletteEntry& entry, int index, bool selected_before,
              CommandPaletteState& state) {
  const theme::StudioFonts& faces = theme::fonts();
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // The rows share one button label; the pushed index is what keeps their ids apart.
  ImGui::PushID(index);
  // Dear ImGui asserts on an invisible button with a side of zero, so the width is kept at 1 or
  // more.
  const bool clicked = ImGui::InvisibleButton("##cmd_row", ImVec2(std::max(width, 1.0f), 40.0f));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  // The caller compared the selection before this call, so a newly hovered row has the hovered
  // fill now and can take the selected look only from the next frame.
  if (hovered) state.selected = index;
  const ImVec2 bottom_right(top_left.x + width, top_left.y + 40.0f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (selected_before) {
    draw->AddRectFilled(top_left, bottom_right, ImGui::GetColorU32(theme::palette::select_pill_bg),
                        5.0f);
    draw->AddRect(top_left, bottom_right, theme::palette::focus_outline, 5.0f, 0, 1.15f);
  } else if (hovered) {
    draw->AddRectFilled(top_left, bottom_right, theme::palette::palette_row_hovered, 5.0f);
  }
  ImFont* small = face_or_current(faces.small);
  // A string_view promises no terminating NUL, which the text calls below rely on, so they get a
  // copy.
  const std::string category(entry.category);
  const ImVec2 text = small->CalcTextSizeA(11.0f, 120.0f, 120.0f, category.c_str());
  // The badge is the text plus 7 on each side, set 8 in from the right edge: a text 40 wide gives
  // a badge from 62 to 8 left of that edge.
  const ImVec2 badge_min(bottom_right.x - 8.0f - (text.x + 14.0f), top_left.y + 10.0f);
  const ImVec2 badge_max(bottom_right.x - 8.0f, top_left.y + 28.0f);
  draw->AddRectFilled(badge_min, badge_max, theme::palette::palette_badge, 4.0f);
  draw->AddRect(badge_min, badge_max, theme::palette::palette_badge_outline, 4.0f, 0, 1.0f);
  draw->AddText(small, 11.0f, ImVec2(badge_min.x + 7.0f, badge_min.y + 3.0f),
                theme::palette::palette_badge_text, category.c_str());
  const std::string title(entry.title);
  const std::string description(entry.description);
  draw->AddText(face_or_current(faces.semibold), 13.5f,
                ImVec2(top_left.x + 12.0f, top_left.y + 4.0f), theme::palette::palette_row_title,
                title.c_str());
  draw->AddText(small, 11.5f, ImVec2(top_left.x + 12.0f, top_left.y + 22.0f),
                theme::palette::palette_row_description, description.c_str());
  return clicked;
}

}  // namespace

void open_palette(CommandPaletteState& state) {
  state.open = true;
  state.focus_input = true;
  // Clearing the first byte is enough, since the field and the ranking both read up to the first
  // NUL.
  state.query[0] = '\0';
  state.selected = 0;
}

std::vector<Scored> rank_palette(std::string_view query) {
  const std::string q = lowered(query);
  std::vector<Scored> ranked;
  ranked.reserve(palette_entries.size());
  for (std::size_t row = 0; row < palette_entries.size(); ++row) {
    const std::int32_t score = row_score(palette_entries[row], q);
    if (score > 0) ranked.push_back({row, score});
  }
  // Rows were added in table order, and the stable sort keeps that order among equal scores. For
  // "undo", the undo row's title gives 500, while the redo row gets 300 through "undone" in its
  // description.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  return ranked;
}

std::int32_t step_palette_selection(std::int32_t selected, std::size_t count, bool down, bool up) {
  if (count == 0) return 0;
  const auto n = static_cast<std::int64_t>(count);
  std::int64_t next = selected;
  if (down) {
    next = (next + 1) % n;
  } else if (up) {
    // Adding n first keeps the remainder from going negative: from row 0 of 5, Up gives (0 + 5 -
    // 1) % 5 = 4.
    next = (next + n - 1) % n;
  }
  // With no key pressed this still pulls in a selection left from a longer list: 9 in a list of 3
  // becomes 2.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, 0, n - 1));
}

std::string draw_command_palette(CommandPaletteState& state) {
  if (!state.open) return {};
  // The buffer is the field's; keep it terminated whatever was put in it.
  state.query.back() = '\0';
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float width = std::min(viewport->Size.x - 40.0f, 620.0f);
  const float height = std::min(viewport->Size.y - 80.0f, 430.0f);
  std::string chosen;
  {
    const OverlayWindow window(
        {"##CommandPalette",
         ImVec2(viewport->Pos.x + (viewport->Size.x - width) / 2.0f, viewport->Pos.y + 68.0f),
         ImVec2(width, height), ImVec2(14.0f, 12.0f), 8.0f, theme::palette::palette_window,
         theme::palette::palette_window_border, 150});
    if (window.shown) {
      // Escape closes, but this frame is still drawn.
      if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) state.open = false;
      if (state.focus_input) {
        // Focus goes to the next item, so this has to stay ahead of the text field. The request is
        // cleared only here and so waits while the window is not shown.
        ImGui::SetKeyboardFocusHere();
        state.focus_input = false;
      }
      ImGui::SetNextItemWidth(width - 28.0f);
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10.0f, 8.0f));
      ImGui::InputTextWithHint("##cmd_query", "Type a command, workspace, view, or transform...",
                               state.query.data(), state.query.size());
      ImGui::PopStyleVar();
      ImGui::Dummy(ImVec2(0.0f, 4.0f));
      ImGui::Separator();
      ImGui::Dummy(ImVec2(0.0f, 4.0f));

      // Ranked after the field so that this frame's typing counts, and before the selection is
      // stepped, which needs the new length.
      const std::vector<Scored> ranked = rank_palette(std::string_view(state.query.data()));
      state.selected = step_palette_selection(state.selected, ranked.size(),
                                              ImGui::IsKeyPressed(ImGuiKey_DownArrow, true),
                                              ImGui::IsKeyPressed(ImGuiKey_UpArrow, true));
      // An empty list also leaves the selection at 0, so it must be tested before indexing. Enter
      // takes the row reached by this frame's arrow key.
      if (!ranked.empty() && (ImGui::IsKeyPressed(ImGuiKey_Enter, false) ||
                              ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false))) {
        chosen = std::string(
            palette_entries[ranked[static_cast<std::size_t>(state.selected)].row].command);
      }

      const float list_height = std::max(ImGui::GetContentRegionAvail().y - 22.0f, 80.0f);
      if (ImGui::BeginChild("##cmd_list", ImVec2(0.0f, list_height))) {
        if (ranked.empty()) {
          ImGui::TextDisabled("No matching commands.");
        }
        for (std::size_t i = 0; i < ranked.size(); ++i) {
          const int index = static_cast<int>(i);
          const bool selected_before = state.selected == index;
          // draw_row comes first in the condition because a row must be drawn even when a command
          // is already chosen. Enter thus wins over a click in the same frame.
          if (draw_row(palette_entries[ranked[i].row], index, selected_before, state) &&
              chosen.empty()) {
            chosen = std::string(palette_entries[ranked[i].row].command);
          }
        }
      }
      // Dear ImGui wants EndChild whatever BeginChild returned.
      ImGui::EndChild();
      ImGui::Separator();
      {
        const theme::FontGuard face(theme::fonts().small);
        ImGui::TextDisabled(
            "Up / Down: Navigate   \xE2\x80\xA2   Enter: Run   \xE2\x80\xA2   Esc: Close");
      }
    }
  }
  if (!chosen.empty()) state.open = false;
  return chosen;
}

}  // namespace orvel::shell::desktop::detail
