// The welcome hub's drawing and its choice of starter cuts.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "domain/display.hpp"
#include "shell/desktop/overlays/welcome_hub.hpp"
#include "shell/desktop/widgets/overlay_window.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Draws the start window, with its header, action cards, recent files, starter cuts and footer,
// and reports at most one choice a frame for the caller to carry out. draw_welcome_hub hands a
// single action through the parts in drawing order, and a part fills it only while it is still
// none, so the earliest choice wins and then closes the hub. WelcomeHubState keeps the starter
// cuts, loaded once, and the last look at which recent files exist; a negative check time forces a
// new look. The footer's checkbox is no such choice: it changes the preferences directly.
void text_at(ImDrawList* draw, ImFont* face, float size, ImVec2 at, ImU32 colour,
             std::string_view text) {
  // The end is passed because a string_view need not be NUL-terminated.
  draw->AddText(face_or_current(face), size, at, colour, text.data(), text.data() + text.size());
}

void heading(const char* text) {
  const theme::FontGuard face(theme::fonts().caption);
  ImGui::TextColored(theme::palette::hub_section_text, "%s", text);
}

// Points are offsets from the centre c, with y growing downwards. They stay within 9 of it, which
// fits the box of 30 that draw_action_card paints behind the glyph. A new glyph needs its own
// case, as one without a case draws nothing.
void draw_glyph(ImDrawList* draw, ActionGlyph glyph, ImVec2 c, ImU32 colour) {
  const auto at = [c](float x, float y) { return ImVec2(c.x + x, c.y + y); };
  switch (glyph) {
    case ActionGlyph::new_cut: {
      const std::array<ImVec2, 5> points{at(-6, -5), at(6, -5), at(9, -1), at(0, 7.5f), at(-9, -1)};
      // The closed flag joins the last point to the first, so the arrays do not repeat their
      // starting point.
      draw->AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_Closed,
                        1.3f);
      draw->AddLine(at(-9, -1), at(9, -1), colour, 1.1f);
      break;
    }
    case ActionGlyph::folder: {
      const std::array<ImVec2, 6> points{at(-8, -5.5f), at(-2, -5.5f), at(0, -3),
                                         at(8, -3),     at(8, 6),      at(-8, 6)};
      draw->AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_Closed,
                        1.3f);
      break;
    }
    case ActionGlyph::rough_crystal: {
      const std::array<ImVec2, 6> points{at(0, -8), at(7, -3.5f), at(7, 3.5f),
                                         at(0, 8),  at(-7, 3.5f), at(-7, -3.5f)};
      draw->AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_Closed,
                        1.3f);
      draw->AddLine(at(0, -8), at(0, 8), theme::palette::hub_mark, 1.0f);
      break;
    }
    case ActionGlyph::bench_dial:
      draw->AddCircle(c, 7.5f, colour, 20, 1.3f);
      draw->AddCircleFilled(c, 2.0f, colour, 12);
      // The hand is about 6.7 long and so ends inside the ring of radius 7.5.
      draw->AddLine(c, at(5.2f, -4.2f), colour, 1.4f);
      break;
  }
}

// A path whose status is "not found" or cannot be read counts as missing.
bool file_missing(const std::string& path) {
  // With an error_code, status reports a failure instead of throwing in the middle of a frame. It
  // follows links, so a link whose target is gone counts as missing, while a directory counts as
  // present.
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::path(path), error);
  return error || status.type() == std::filesystem::file_type::not_found;
}

// Asks the file system only when the hub has just opened, the shown list
// changed, or a second has passed since the last look.
void refresh_recent_status(WelcomeHubState& state, const std::vector<RecentFileEntry>& shown) {
  std::vector<std::string> paths;
  paths.reserve(shown.size());
  for (const RecentFileEntry& entry : shown) paths.push_back(entry.path);
  const double now = ImGui::GetTime();
  // The paths are compared in order, so a mere reordering also counts as a change. The last test
  // covers a clock that reads earlier than the stored time, which would otherwise put off the next
  // look until it had caught up.
  const bool due = state.checked_at < 0.0 || paths != state.checked_paths ||
                   now - state.checked_at >= recent_status_interval_seconds ||
                   now < state.checked_at;
  if (!due) return;
  // missing and checked_paths are replaced together, and a call that returns early has found the
  // paths equal. Either way missing has one entry for each shown row, which draw_recent_files
  // relies on when it indexes it.
  state.missing.assign(paths.size(), false);
  for (std::size_t i = 0; i < paths.size(); ++i) state.missing[i] = file_missing(paths[i]);
  state.checked_paths = std::move(paths);
  state.checked_at = now;
}

// content_right is a screen position. The texts and the badge go straight to the draw list, which
// does not move the layout cursor, so the function has to place the cursor itself at the end.
void draw_header(float content_right) {
  const theme::StudioFonts& faces = theme::fonts();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  ImFont* title = face_or_current(faces.title);
  text_at(draw, title, 22.0f, cursor, theme::palette::hub_title, "Korvand");
  // A wrap width of 0 and an unlimited maximum measure the whole name on one line, so that the
  // badge can start 12 after it.
  const float name_width =
      title->CalcTextSizeA(22.0f, std::numeric_limits<float>::max(), 0.0f, "Korvand").x;
  const ImVec2 badge(cursor.x + name_width + 12.0f, cursor.y + 3.0f);
  // The badge is a fixed 88 by 20 and is not measured from its text; a longer label needs a wider
  // box here and in the outline below.
  draw->AddRectFilled(badge, ImVec2(badge.x + 88.0f, badge.y + 20.0f), theme::palette::hub_badge, 4.0f);
  draw->AddRect(badge, ImVec2(badge.x + 88.0f, badge.y + 20.0f), theme::palette::hub_badge_outline, 4.0f, 0,
                1.0f);
  text_at(draw, faces.small, 11.5f, ImVec2(badge.x + 8.0f, badge.y + 3.0f),
          theme::palette::hub_badge_text, "v0.1.0-alpha.3");
  text_at(
      draw, faces.small, 13.0f, ImVec2(cursor.x, cursor.y + 28.0f), theme::palette::hub_secondary_text,
      "Native gemstone faceting CAD, deterministic optical lab & at-the-bench cutting workstation");
  // 178 is the width of the button that draw_welcome_hub draws next, so its right edge meets
  // content_right. The two numbers have to change together.
  ImGui::SetCursorScreenPos(ImVec2(content_right - 178.0f, cursor.y + 6.0f));
}

// One action card. The id must differ from row to row, because the cards' buttons share one label;
// kind is handed to the caller unchanged as the action's kind.
struct CardRow {
  const char* id;
  const char* title;
  const char* description;
  ActionGlyph glyph;
  std::int32_t kind;
};
// The order here is the order on screen, from top to bottom.
constexpr std::array<CardRow, 4> start_cards{{
    {"act_new", "New Parametric Cut (Cut Studio)",
     "Generate SRB, Emerald, Portuguese, Cushion or Triangle", ActionGlyph::new_cut,
     hub_action::new_parametric_cut},
    {"act_import", "Open or Import Design (.asc, .gcs)",
     "Load GemCad ASCII, Gem Cut Studio, or Korvand project", ActionGlyph::folder,
     hub_action::import_design},
    {"act_rough", "Best Cut for My Rough",
     "Fit .obj/.stl crystal or habit & rank 10 cuts by yield + optics", ActionGlyph::rough_crystal,
     hub_action::best_cut_for_rough},
    {"act_bench", "At-the-Bench Cutting Mode",
     "High-contrast mast & index readout with 3-pass lap tracking", ActionGlyph::bench_dial,
     hub_action::bench_mode},
}};

// Lists the first hub_recent_rows files as flat buttons, and a click fills the action with the
// file's path and kind. A missing file keeps its row, but is marked and disabled.
void draw_recent_files(WelcomeHubState& state, const UserPreferences& preferences,
                       WelcomeHubAction& action) {
  if (preferences.recent_files.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme::palette::hub_empty_text);
    ImGui::TextWrapped(
        "No recent files yet.\nDrag & drop any .korvand, .asc, .gcs, .obj, or .stl onto the window.");
    ImGui::PopStyleColor();
    return;
  }
  const std::size_t count = std::min(preferences.recent_files.size(), hub_recent_rows);
  const std::vector<RecentFileEntry> shown(
      preferences.recent_files.begin(),
      preferences.recent_files.begin() + static_cast<std::ptrdiff_t>(count));
  // Must run before the loop, which reads state.missing for each row.
  refresh_recent_status(state, shown);
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.5f));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_Button, theme::palette::clear);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::palette::quiet_button_hovered);
  for (std::size_t i = 0; i < count; ++i) {
    const RecentFileEntry& entry = shown[i];
    const bool missing = state.missing[i];
    const std::string label = missing ? entry.title + " (missing)" : entry.title;
    // Two files may have the same title; the row number keeps their buttons apart.
    ImGui::PushID(static_cast<int>(i));
    ImGui::BeginDisabled(missing);
    const bool clicked = ImGui::Button(label.c_str(), ImVec2(width, 24.0f));
    ImGui::EndDisabled();
    // A disabled item does not normally count as hovered; the flag lets the user still read the
    // path of a missing file.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", entry.path.c_str());
    ImGui::PopID();
    if (clicked && !missing && action.kind == hub_action::none) {
      action = {hub_action::recent_file, entry.path, entry.kind, 0};
    }
  }
  // The counts match the two colours and two style variables pushed before the loop. The return
  // for an empty list comes before those pushes and pops its own colour.
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
}

// The stone seen from above, scaled into the thumbnail square.
void draw_thumbnail(ImDrawList* draw, const geometry::Solid& solid, ImVec2 centre, float side) {
  // The bounds below start from the first vertex, so there has to be one.
  if (solid.vertices.empty()) return;
  double min_x = solid.vertices.front().position.x, max_x = min_x;
  double min_y = solid.vertices.front().position.y, max_y = min_y;
  for (const geometry::Vertex& vertex : solid.vertices) {
    min_x = std::min(min_x, vertex.position.x);
    max_x = std::max(max_x, vertex.position.x);
    min_y = std::min(min_y, vertex.position.y);
    max_y = std::max(max_y, vertex.position.y);
  }
  // The larger extent serves both axes, which keeps the stone's proportions. The small floor
  // avoids dividing by zero when all the vertices share one x and y.
  const double extent = std::max({max_x - min_x, max_y - min_y, 0.0001});
  // Leaves a margin of 9 on each side: in a square of 118, a stone 4 by 2 gets the scale 100 / 4 =
  // 25 and is drawn 100 by 50.
  const double scale = (side - 18.0) / extent;
  const double mid_x = (min_x + max_x) / 2.0;
  const double mid_y = (min_y + max_y) / 2.0;
  std::vector<ImVec2> points;
  for (const geometry::Face& face : solid.faces) {
    if (face.loop.size() <= 2) continue;
    points.clear();
    for (const std::uint64_t corner : face.loop) {
      // An index beyond the vertices is skipped rather than read, which can shorten the loop;
      // hence the second count of points before drawing.
      if (corner >= solid.vertices.size()) continue;
      const geometry::Vec3& p = solid.vertices[corner].position;
      // y is subtracted because screen y grows downwards. Nothing here looks at z, so the edges of
      // the underside are drawn as well.
      points.emplace_back(static_cast<float>(centre.x + (p.x - mid_x) * scale),
                          static_cast<float>(centre.y - (p.y - mid_y) * scale));
    }
    if (points.size() > 2) {
      draw->AddPolyline(points.data(), static_cast<int>(points.size()), theme::palette::hub_thumbnail_line,
                        ImDrawFlags_Closed, 1.05f);
    }
  }
}

// The invisible button takes the clicks and the space in the layout; everything else is painted
// over its rectangle. The index keeps the ids of the cards apart.
bool draw_starter_card(const authoring::LibraryEntry& entry, int index, ImVec2 size) {
  const theme::StudioFonts& faces = theme::fonts();
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  ImGui::PushID(index);
  const bool clicked = ImGui::InvisibleButton(
      "##starter_card", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 bottom_right(top_left.x + size.x, top_left.y + size.y);
  draw->AddRectFilled(top_left, bottom_right,
                      hovered ? theme::palette::hub_card_hovered : theme::palette::hub_card, 7.0f);
  draw->AddRect(top_left, bottom_right,
                hovered ? theme::palette::hub_card_outline_hovered : theme::palette::card_outline,
                7.0f, 0, 1.0f);
  // The square leaves at least 12 on each side, 10 above and 58 below for the two lines of text. A
  // card of 250 by 220 gets min(226, 152) = 152, so the picture starts 49 from the left and ends
  // 162 down, with the title at 170 and the facts at 188.
  const float side = std::min(size.x - 24.0f, size.y - 68.0f);
  const ImVec2 thumb_min(top_left.x + (size.x - side) / 2.0f, top_left.y + 10.0f);
  const ImVec2 thumb_max(thumb_min.x + side, thumb_min.y + side);
  draw->AddRectFilled(thumb_min, thumb_max, theme::palette::picture_well, 6.0f);
  draw->AddRect(thumb_min, thumb_max, theme::palette::inset_outline, 6.0f, 0, 1.0f);
  // An entry may come without a solid, and a very small window can leave no room; the card is then
  // drawn without its outline picture.
  if (entry.solid && side > 0.0f) {
    draw_thumbnail(draw, *entry.solid, ImVec2(thumb_min.x + side / 2.0f, thumb_min.y + side / 2.0f),
                   side);
  }
  text_at(draw, faces.semibold, 13.5f, ImVec2(top_left.x + 12.0f, thumb_max.y + 8.0f),
          theme::palette::hub_card_title, entry.name);
  std::string facts = std::to_string(entry.facet_count);
  facts += " facets  \xE2\x80\xA2  RI ";
  facts += domain::display::shown(domain::display::Quantity::refractive_index,
                                  entry.refractive_index, '.');
  facts += "  \xE2\x80\xA2  ";
  facts += entry.shape;
  text_at(draw, faces.small, 11.5f, ImVec2(top_left.x + 12.0f, thumb_max.y + 26.0f),
          theme::palette::hub_card_facts, facts);
  return clicked;
}

// Lays the starters out in two columns. The cards are sized for two rows, which fits the four
// entries at most that choose_starter_cuts returns; the surrounding child window has no scrollbar,
// so further rows would not fit.
void draw_starters(const WelcomeHubState& state, WelcomeHubAction& action) {
  heading("STARTER CUTS  (1-CLICK TO OPEN)");
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  const ImVec2 region = ImGui::GetWindowSize();
  // Takes off one gap of 12 in each direction and 38 for the heading, then rounds down to whole
  // pixels: a region of 500 by 400 gives cards of 244 by 175.
  const ImVec2 card(std::floor((region.x - 12.0f) / 2.0f),
                    std::floor((region.y - 38.0f - 12.0f) / 2.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12.0f, 8.0f));
  for (std::size_t i = 0; i < state.starters.size(); ++i) {
    // Cards 1 and 3 continue the line of the card before them.
    if (i % 2 == 1) ImGui::SameLine(0.0f, 12.0f);
    // The card is drawn before the action is tested, so an earlier choice does not make the
    // remaining cards vanish for a frame.
    if (draw_starter_card(state.starters[i], static_cast<int>(i), card) &&
        action.kind == hub_action::none) {
      action.kind = hub_action::starter_cut;
      // This is an index into state.starters, not into the built-in library.
      action.starter = i;
    }
  }
  ImGui::PopStyleVar();
}

void draw_footer(UserPreferences& preferences) {
  ImGui::Separator();
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  ImGui::Checkbox("Show Welcome Hub on startup", &preferences.show_welcome_on_startup);
  const float checkbox_right = ImGui::GetItemRectMax().x;
  const char* tip = "Tip: Drag & drop .korvand, .asc, .gcs, .obj, or .stl onto the window";
  const float tip_width = ImGui::CalcTextSize(tip).x;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  // The tip is left out when it would come within 16 of the checkbox: with the right edge at 900
  // and a tip 430 wide, the checkbox must end before 454.
  if (right - tip_width > checkbox_right + 16.0f) {
    // SameLine comes first so that the y read below is that of the checkbox's line.
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(right - tip_width, ImGui::GetCursorScreenPos().y));
    ImGui::TextColored(theme::palette::hint_text, "%s", tip);
  }
  const theme::FontGuard face(theme::fonts().small);
  ImGui::TextColored(
      theme::palette::hub_tip_text, "%s",
      "Independent software. Not affiliated with or endorsed by GemCad, Gem Cut Studio, or any "
      "third-party trademark holder.");
}

}  // namespace

// Takes the first entry of each named family, in the order of the families and not of the library,
// and skips a family that has none. Shapes must match exactly, letter case included. A library of
// Oval, Emerald, Round and Round gives the first Round, then the Emerald. The entries are copied,
// so the result does not depend on the library staying alive.
std::vector<authoring::LibraryEntry> choose_starter_cuts(
    const std::vector<authoring::LibraryEntry>& library) {
  std::vector<authoring::LibraryEntry> starters;
  for (const std::string_view family : {"Round", "Emerald", "Portuguese", "Cushion"}) {
    const auto found = std::find_if(
        library.begin(), library.end(),
        [family](const authoring::LibraryEntry& entry) { return entry.shape == family; });
    if (found != library.end()) starters.push_back(*found);
  }
  // With none of the families present, the first four entries stand in, or as many as there are;
  // an empty library gives an empty list.
  if (starters.empty()) {
    starters.assign(
        library.begin(),
        library.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(library.size(), 4)));
  }
  return starters;
}

// Keeps 20 free on each side up to a largest size of 940 by 600: a display of 1280 by 720 gets the
// full size, one of 800 by 600 gets 760 by 560.
ImVec2 welcome_hub_size(ImVec2 display) {
  return ImVec2(std::min(display.x - 40.0f, 940.0f), std::min(display.y - 40.0f, 600.0f));
}

// Returns true in the frame of the click. The id has to be unique among the cards of one window,
// as the button's own label is the same for all of them.
bool draw_action_card(const char* id, std::string_view title, std::string_view description,
                      ActionGlyph glyph, float width) {
  const theme::StudioFonts& faces = theme::fonts();
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  ImGui::PushID(id);
  const bool clicked = ImGui::InvisibleButton("##act", ImVec2(std::max(width, 1.0f), 52.0f));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImU32 fill = theme::palette::hub_action;
  ImU32 outline = theme::palette::card_outline;
  ImU32 glyph_colour = theme::palette::hub_action_glyph;
  if (hovered) {
    fill = ImGui::IsMouseDown(ImGuiMouseButton_Left) ? theme::palette::hub_action_pressed
                                                     : theme::palette::hub_action_hovered;
    outline = theme::palette::focus_outline;
    glyph_colour = theme::palette::hub_action_glyph_hovered;
  }
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 bottom_right(top_left.x + width, top_left.y + 52.0f);
  draw->AddRectFilled(top_left, bottom_right, fill, 6.0f);
  draw->AddRect(top_left, bottom_right, outline, 6.0f, 0, 1.0f);
  // The box of 30 is centred in the height of 52, (52 - 30) / 2 = 11. The texts start at 49, which
  // is 9 past its right edge.
  const ImVec2 box(top_left.x + 10.0f, top_left.y + 11.0f);
  draw->AddRectFilled(box, ImVec2(box.x + 30.0f, box.y + 30.0f), theme::palette::hub_action_box, 5.0f);
  draw->AddRect(box, ImVec2(box.x + 30.0f, box.y + 30.0f), theme::palette::hub_action_box_outline, 5.0f, 0, 1.0f);
  draw_glyph(draw, glyph, ImVec2(box.x + 15.0f, box.y + 15.0f), glyph_colour);
  text_at(draw, faces.semibold, 14.0f, ImVec2(top_left.x + 49.0f, top_left.y + 8.0f),
          theme::palette::hub_card_title, title);
  text_at(draw, faces.small, 12.0f, ImVec2(top_left.x + 49.0f, top_left.y + 28.0f),
          theme::palette::hub_secondary_text, description);
  return clicked;
}

// Must be called on frames when the hub is closed too if a later opening is to find the check time
// reset, unless it was closed by a choice made here, which resets it as well.
WelcomeHubAction draw_welcome_hub(WorkstationModel& /*model*/, WelcomeHubState& state,
                                  UserPreferences& preferences) {
  WelcomeHubAction action;
  if (!state.open) {
    // The next opening looks at the recent files afresh.
    state.checked_at = -1.0;
    return action;
  }
  // The starters outlive a closing of the hub. A flag of its own, rather than a test for an empty
  // list, keeps an empty library from being asked again on each frame.
  if (!state.starters_loaded) {
    state.starters = choose_starter_cuts(authoring::builtin_library_entries());
    state.starters_loaded = true;
  }
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 size = welcome_hub_size(viewport->Size);
  {
    const OverlayWindow window({"##WelcomeHub",
                                ImVec2(viewport->Pos.x + (viewport->Size.x - size.x) / 2.0f,
                                       viewport->Pos.y + (viewport->Size.y - size.y) / 2.0f),
                                size, ImVec2(24.0f, 20.0f), 10.0f,
                                theme::palette::hub_window,
                                theme::palette::hub_window_border, 175});
    if (window.shown) {
      // Tested before anything is drawn, so Escape wins over a click in the same frame; the hub is
      // still drawn to its end.
      if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) action.kind = hub_action::dismissed;
      const float content_right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
      draw_header(content_right);
      // Stands where draw_header left the cursor, at the right end of the title line.
      if (ImGui::Button("Continue to Workspace", ImVec2(178.0f, 30.0f)) &&
          action.kind == hub_action::none) {
        action.kind = hub_action::dismissed;
      }
      ImGui::Dummy(ImVec2(0.0f, 18.0f));
      ImGui::Separator();
      ImGui::Dummy(ImVec2(0.0f, 8.0f));

      const ImVec2 available = ImGui::GetContentRegionAvail();
      // 54 is kept back below the columns for the footer.
      const float column_height = available.y - 54.0f;
      const float left_width = std::floor(0.44f * available.x);
      if (ImGui::BeginChild("##welcome_left", ImVec2(left_width, column_height))) {
        heading("START");
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        const float width = ImGui::GetContentRegionAvail().x;
        // Only the vertical gap between the cards changes; it is undone before the recent files
        // are drawn.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                            ImVec2(ImGui::GetStyle().ItemSpacing.x, 4.0f));
        for (const CardRow& card : start_cards) {
          // The order of the condition matters: with the action tested first, the cards after a
          // chosen one would not be drawn in that frame.
          if (draw_action_card(card.id, card.title, card.description, card.glyph, width) &&
              action.kind == hub_action::none) {
            action.kind = card.kind;
          }
        }
        ImGui::PopStyleVar();
        ImGui::Dummy(ImVec2(0.0f, 12.0f));
        heading("RECENT FILES");
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        draw_recent_files(state, preferences, action);
      }
      ImGui::EndChild();
      ImGui::SameLine(0.0f, 18.0f);
      // Measured after SameLine, so the left column and the gap are already taken off, and a
      // further 18 stays free on the right. Of 892 in all, the left column takes 392 and this one
      // 892 - 392 - 18 - 18 = 464.
      const float right_width = ImGui::GetContentRegionAvail().x - 18.0f;
      if (ImGui::BeginChild("##welcome_right", ImVec2(right_width, column_height), false,
                            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        draw_starters(state, action);
      }
      ImGui::EndChild();
      draw_footer(preferences);
    }
  }
  // Resetting the check time here as well makes the next opening look at the files again even if
  // no frame is drawn with the hub closed in between.
  if (action.kind != hub_action::none) {
    state.open = false;
    state.checked_at = -1.0;
  }
  return action;
}

}  // namespace orvel::shell::desktop::detail
