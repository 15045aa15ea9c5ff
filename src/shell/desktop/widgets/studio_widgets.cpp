// The studios' own small controls, drawn with the UI toolkit and its draw
// lists; every style pushed here is popped before the widget returns.
#include "shell/desktop/widgets/studio_widgets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "shell/desktop/widgets/still_pictures.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// A null face falls back to ImGui's current font, so the result can be dereferenced, as the gizmo
// does when it measures its captions.
ImFont* face_or_current(ImFont* face) { return face != nullptr ? face : ImGui::GetFont(); }

// The visible part of a label: what stands before its first "##".
std::string_view visible_part(std::string_view label) {
  // The result points into the caller's characters and must not outlive them. "Cut##2" gives
  // "Cut", and "##dec" gives an empty view.
  const std::size_t mark = label.find("##");
  return mark == std::string_view::npos ? label : label.substr(0, mark);
}

bool inside(ImVec2 point, ImVec2 min, ImVec2 max) {
  return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
}

float distance(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct SegmentColours {
  ImVec4 button;
  ImVec4 hovered;
  ImVec4 active;
  ImVec4 border;
  ImVec4 text;
};

// The accents touch only a selected segment. Fill and border are tested apart, so an accent border
// applies even when the accent itself is clear.
SegmentColours segment_colours(bool selected, bool light, ImVec4 accent, ImVec4 accent_border) {
  const bool accented = accent.w > 0.01f;
  if (selected) {
    ImVec4 fill = light ? theme::palette::segment_light_selected : theme::palette::select_pill_bg;
    ImVec4 hover = light ? theme::palette::segment_light_selected_hovered : theme::palette::select_pill_hover;
    if (accented) {
      fill = accent;
      // Each channel is lifted by 0.05 and held at 1, so 0.98 becomes 1.0. The hover colour is
      // opaque whatever the accent's alpha.
      hover = ImVec4(std::min(accent.x + 0.05f, 1.0f), std::min(accent.y + 0.05f, 1.0f),
                     std::min(accent.z + 0.05f, 1.0f), 1.0f);
    }
    const ImVec4 border = accent_border.w > 0.01f ? accent_border : theme::palette::select_pill_border;
    return {fill, hover, fill, border, theme::palette::text_bright};
  }
  // An unselected segment has no fill of its own, so the track drawn beneath the buttons shows
  // through it.
  const ImVec4 clear = theme::palette::clear;
  if (light) {
    return {clear, theme::palette::segment_light_hovered, theme::palette::segment_light_active, clear,
            theme::palette::segment_light_text};
  }
  return {clear, theme::palette::segment_hovered, theme::palette::segment_active, clear,
          theme::palette::segment_text};
}

// Pushes five colours and pops none: the caller has to pop exactly five after its button.
void push_segment_colours(const SegmentColours& colours) {
  ImGui::PushStyleColor(ImGuiCol_Button, colours.button);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colours.hovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, colours.active);
  ImGui::PushStyleColor(ImGuiCol_Border, colours.border);
  ImGui::PushStyleColor(ImGuiCol_Text, colours.text);
}

}  // namespace

bool draw_stepper_button(const char* label, bool plus, float size) {
  const float s = size > 0.0f ? size : ImGui::GetFrameHeight();
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImGui::PushStyleColor(ImGuiCol_Button, theme::palette::stepper_button);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, theme::palette::stepper_button_hovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme::palette::stepper_button_active);
  ImGui::PushStyleColor(ImGuiCol_Border, theme::palette::stepper_border);
  const bool clicked = ImGui::Button(label, ImVec2(s, s));
  // Hover is read right after the button because ImGui answers for the last item submitted.
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar();

  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImVec2 centre(std::round((min.x + max.x) * 0.5f), std::round((min.y + max.y) * 0.5f));
  // Each arm is a fifth of the side in whole pixels, 4 at most: a side of 17 gives 3, and a side
  // of 24 gives 4 instead of 4.8.
  const float half = std::floor(std::min(0.2f * s, 4.0f));
  const ImU32 colour = hovered ? theme::palette::stepper_glyph_hovered : theme::palette::stepper_glyph;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddLine(ImVec2(centre.x - half, centre.y), ImVec2(centre.x + half, centre.y), colour, 1.6f);
  if (plus) draw->AddLine(ImVec2(centre.x, centre.y - half), ImVec2(centre.x, centre.y + half), colour, 1.6f);
  return clicked;
}

float measure_segmented_control_width(const std::vector<std::string>& labels) {
  // The numbers mirror draw_segmented_control: 4 is the track's inset of 2 at both ends, 18 is
  // twice its frame padding of 9, and 2 is the gap between buttons. Texts 30.2 and 41 wide give 4
  // + 31 + 18 + 41 + 18 + 2 = 114. Change them together.
  float width = 4.0f;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string_view shown = visible_part(labels[i]);
    width += std::ceil(ImGui::CalcTextSize(shown.data(), shown.data() + shown.size()).x) + 18.0f;
    if (i > 0) width += 2.0f;
  }
  return width;
}

float segment_width(float width, std::size_t count) {
  if (width <= 0.0f || count == 0) return 0.0f;
  const float n = static_cast<float>(count);
  // Takes off the insets and gaps before sharing out the rest: 200 for three segments gives (200 -
  // 4 - 4) / 3 = 64. A width of 50 would give 14, so the floor of 24 applies and the control grows
  // wider than asked.
  return std::max((width - 4.0f - 2.0f * (n - 1.0f)) / n, 24.0f);
}

int draw_segmented_control(const char* id, const std::vector<std::string>& labels, int selected, float width,
                           float height, bool light, ImVec4 accent, ImVec4 accent_border) {
  if (labels.empty()) return -1;
  // A segment width of 0 makes ImGui size each button to its label and the frame padding.
  const ImVec2 segment(segment_width(width, labels.size()), height > 0.0f ? height : ImGui::GetFrameHeight());
  int clicked = -1;

  ImGui::PushID(id);
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(9.0f, 4.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The track must lie beneath the buttons, yet its size is known only once they are laid out.
  // Buttons therefore go to channel 1 and the track to channel 0, which the merge puts first. A
  // draw list's own splits do not nest, so a caller must not have one open here.
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(origin.x + 2.0f, origin.y));
  float right = origin.x;
  float bottom = origin.y;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) ImGui::SameLine(0.0f, 2.0f);
    // The index in the ID keeps two segments with the same label apart.
    ImGui::PushID(static_cast<int>(i));
    // An index outside the labels, such as -1, leaves every segment unselected.
    const bool is_selected = static_cast<int>(i) == selected;
    push_segment_colours(segment_colours(is_selected, light, accent, accent_border));
    {
      // The inner braces end the guard's life right after the button, so that it covers this one
      // label.
      theme::FontGuard face(is_selected ? theme::fonts().medium : nullptr);
      if (ImGui::Button(labels[i].c_str(), segment)) clicked = static_cast<int>(i);
    }
    ImGui::PopStyleColor(5);
    ImGui::PopID();
    right = std::max(right, ImGui::GetItemRectMax().x);
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
  }
  // Extends the group by the right-hand inset, so that the layout counts the track's full width
  // and not just the last button's edge.
  ImGui::SameLine(0.0f, 0.0f);
  ImGui::Dummy(ImVec2(2.0f, segment.y));

  draw->ChannelsSetCurrent(0);
  // The requested width holds only if it reaches past the last button and its inset. Three
  // segments held at 24 for a width of 50 end 78 from the origin, so the track ends at 80.
  const float track_right = width > 0.0f && origin.x + width >= right + 2.0f ? origin.x + width : right + 2.0f;
  const ImVec2 track_min(origin.x, origin.y - 2.0f);
  const ImVec2 track_max(track_right, bottom + 2.0f);
  if (light) {
    draw->AddRectFilled(track_min, track_max, theme::palette::segment_light_track, 5.0f);
    draw->AddRect(track_min, track_max, theme::palette::segment_light_track_outline, 5.0f, 0, 1.0f);
  } else {
    theme::draw_segment_track(track_min, track_max);
  }
  // The merge has to come before anything else draws to this list; until then new shapes would
  // land in the track's channel.
  draw->ChannelsMerge();
  ImGui::PopStyleVar(2);
  ImGui::EndGroup();
  ImGui::PopID();
  return clicked;
}

double stepped_value(double value, double delta, double minimum, double maximum) {
  // Needs minimum <= maximum, as std::clamp does. In 0..10, 9.8 stepped by 0.5 stops at 10, and a
  // value of 12 that starts outside the range is pulled back to 10.
  const double candidate = std::clamp(value + delta, minimum, maximum);
  // Returning the original value, not a near copy, keeps its exact bits when a step at a limit has
  // no effect.
  return std::abs(candidate - value) > 1e-9 ? candidate : value;
}

std::string scrubber_format(int decimals, const char* suffix) {
  std::string format = "%.";
  // The clamp also guarantees a single digit, which the character arithmetic relies on. One
  // decimal and the suffix "%" build "%.1f %%", which shows 12.5 as "12.5 %".
  format += static_cast<char>('0' + std::clamp(decimals, 0, 3));
  format += 'f';
  if (suffix != nullptr && suffix[0] != '\0') {
    format += ' ';
    for (const char* c = suffix; *c != '\0'; ++c) {
      format += *c;
      if (*c == '%') format += '%';
    }
  }
  return format;
}

bool draw_pro_scrubber_row(const char* id, const char* label, double& value, double step, double minimum,
                           double maximum, const char* suffix, int decimals, const char* tooltip) {
  bool changed = false;
  // Both steppers and the drag field write through here, so a move of 1e-9 or less neither alters
  // the value nor reports a change.
  const auto store = [&](double candidate) {
    if (std::abs(candidate - value) > 1e-9) {
      value = candidate;
      changed = true;
    }
  };
  ImGui::PushID(id);
  const float available = ImGui::GetContentRegionAvail().x;
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(theme::palette::field_label, "%s", label);
  if (tooltip != nullptr && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);

  const float h = ImGui::GetFrameHeight();
  // Two steppers of side h, the 88-wide field and the two gaps of 3 around it: 88 + 6 = 94.
  const float controls = 2.0f * h + 94.0f;
  ImGui::SameLine(std::max(ImGui::GetCursorPosX() + 6.0f, available - controls));
  if (draw_stepper_button("##dec", false, h)) store(stepped_value(value, -step, minimum, maximum));

  ImGui::SameLine(0.0f, 3.0f);
  ImGui::SetNextItemWidth(88.0f);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, theme::palette::field_frame);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, theme::palette::field_frame_hovered);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, theme::palette::field_frame_active);
  // The value's movement per pixel, before ImGui applies modifiers of its own: a step of 0.1 gives
  // 0.05, or 0.015 while Shift is held.
  const float speed = static_cast<float>((ImGui::GetIO().KeyShift ? 0.15 : 0.5) * step);
  // The field edits a copy, so that the tolerance in `store` decides what counts as a change. The
  // copy is taken after the minus stepper, so a click there shows in the field in the same frame.
  double dragged = value;
  const std::string format = scrubber_format(decimals, suffix);
  // AlwaysClamp extends the limits to typed numbers, which ImGui otherwise lets through.
  if (ImGui::DragScalar("##scrub", ImGuiDataType_Double, &dragged, speed, &minimum, &maximum, format.c_str(),
                        ImGuiSliderFlags_AlwaysClamp)) {
    store(std::clamp(dragged, minimum, maximum));
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Drag left/right to scrub, or double-click to type");
  ImGui::PopStyleColor(3);

  ImGui::SameLine(0.0f, 3.0f);
  if (draw_stepper_button("##inc", true, h)) store(stepped_value(value, step, minimum, maximum));
  ImGui::PopID();
  return changed;
}

bool optical_pixel_skipped(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
  // The three colour limits must hold together: an opaque (16, 19, 25) is left out, while (16, 20,
  // 25) is drawn. An alpha of 17 or less is enough by itself.
  return alpha < 18 || (red <= 16 && green <= 19 && blue <= 25);
}

void draw_crisp_optical_map(const optics::DiagnosticMap& map, float size, const char* label) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const auto ground = [at, size](ImDrawList& list) {
    list.AddRectFilled(at, ImVec2(at.x + size, at.y + size), theme::palette::inset_fill, 8.0f);
    list.AddRect(at, ImVec2(at.x + size, at.y + size), theme::palette::inset_outline, 8.0f, 0, 1.0f);
  };
  // The zero tests come first because the last test divides by the width. Dividing the byte count,
  // rather than multiplying the dimensions, cannot overflow. A 64 by 64 map needs 16384 bytes; one
  // byte fewer gives 4095 / 64 = 63 rows and fails.
  const bool cells = map.width > 0 && map.height > 0 && map.rgba.size() / 4 / map.width >= map.height;
  // Holds the map by reference and indexes it without checks, so it may run only while the map
  // lives and only when `cells` is true.
  const auto shapes = [&map, at, size](ImDrawList& list) {
    // Leaves a margin of 8 on each side: a size of 200 gives 184, so a map 92 pixels wide gets
    // cells 2 wide. The grid never shrinks below 16.
    const float inner = std::max(size - 16.0f, 16.0f);
    const float cell_w = inner / static_cast<float>(map.width);
    const float cell_h = inner / static_cast<float>(map.height);
    for (std::size_t row = 0; row < map.height; ++row) {
      for (std::size_t column = 0; column < map.width; ++column) {
        const std::uint8_t* p = &map.rgba[(row * map.width + column) * 4];
        if (optical_pixel_skipped(p[0], p[1], p[2], p[3])) continue;
        const ImVec2 min(at.x + 8.0f + static_cast<float>(column) * cell_w,
                         at.y + 8.0f + static_cast<float>(row) * cell_h);
        // The extra 0.25 makes neighbouring cells overlap slightly, so that fractional cell sizes
        // leave no hairline gaps between them.
        list.AddRectFilled(min, ImVec2(min.x + cell_w + 0.25f, min.y + cell_h + 0.25f),
                           IM_COL32(p[0], p[1], p[2], p[3]));
      }
    }
  };
  if (!cells) {
    ground(*draw);
  } else if (size < 32.0f) {
    // A small frame can be overrun by the 16-wide minimum grid: at size 20 the cells end 24 from
    // the corner. That would break the bounds a StillPicture promises, so the shapes go straight
    // to the window.
    ground(*draw);
    shapes(*draw);
  } else {
    // The cells, their fringes included, lie inside the frame's opaque fill
    // six pixels in from its edge.
    StillPicture picture;
    // The key holds everything the shapes read. Position belongs in it because the cells use
    // screen coordinates, and the dimensions because the same bytes can form a 2 by 8 or a 4 by 4
    // map. The fixed text sets these keys apart from other pictures' keys.
    picture.key = "optical map";
    append_key(picture.key, at);
    append_key(picture.key, size);
    append_key(picture.key, map.width);
    append_key(picture.key, map.height);
    picture.key.append(reinterpret_cast<const char*>(map.rgba.data()), map.rgba.size());
    picture.ground = ground;
    picture.shapes = shapes;
    // Rounding outward gives whole pixels without cutting a cell. With x at 10.4 and size 100 the
    // bounds are 16 and 105, while the cells run from 18.4 to 102.65.
    picture.min = ImVec2(std::floor(at.x + 6.0f), std::floor(at.y + 6.0f));
    picture.max = ImVec2(std::ceil(at.x + size - 6.0f), std::ceil(at.y + size - 6.0f));
    draw_still_picture(*draw, picture);
  }
  // The label is drawn after the map so that it lies on top. It is not part of the picture, so it
  // needs no place in the key.
  if (label != nullptr && label[0] != '\0') {
    draw->AddText(face_or_current(theme::fonts().caption), 11.0f, ImVec2(at.x + 8.0f, at.y + 6.0f),
                  theme::palette::optical_map_label, label);
  }
  // Draw list calls do not move the layout cursor, so the square is reserved here, even when no
  // cells were drawn.
  ImGui::Dummy(ImVec2(size, size));
}

bool draw_status_toggle(const char* label, bool on, float width, float height, bool light) {
  // The leading spaces keep the text clear of the dot, which is drawn later, 11 pixels from the
  // left edge.
  const std::string text = std::string("    ") + label;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 size(width > 0.0f ? width : ImGui::CalcTextSize(text.c_str()).x + 2.0f * style.FramePadding.x + 4.0f,
                    height > 0.0f ? height : ImGui::GetFrameHeight());
  struct Look {
    ImVec4 fill, hover, border, text;
  };
  // The order must match the index below: on, on light, off, off light. An off toggle in the light
  // style picks 2 + 1 = 3.
  static constexpr std::array<Look, 4> looks{{
      {theme::palette::toggle_active_bg, theme::palette::toggle_active_hover,
       theme::palette::toggle_active_border, theme::palette::toggle_on_text},
      {theme::palette::toggle_light_on, theme::palette::toggle_light_on_hovered,
       theme::palette::toggle_light_on_border, theme::palette::toggle_light_on_text},
      {theme::palette::toggle_off, theme::palette::toggle_off_hovered,
       theme::palette::toggle_off_border, theme::palette::toggle_off_text},
      {theme::palette::toggle_light_off, theme::palette::toggle_light_off_hovered,
       theme::palette::toggle_light_off_border, theme::palette::toggle_light_off_text},
  }};
  const Look& look = looks[(on ? 0 : 2) + (light ? 1 : 0)];
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5.0f);
  ImGui::PushStyleColor(ImGuiCol_Button, look.fill);
  // The pressed colour is the resting fill, so a press shows as the hover colour going away.
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, look.fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, look.hover);
  ImGui::PushStyleColor(ImGuiCol_Border, look.border);
  ImGui::PushStyleColor(ImGuiCol_Text, look.text);
  const bool clicked = ImGui::Button(text.c_str(), size);
  ImGui::PopStyleColor(5);
  ImGui::PopStyleVar();

  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImVec2 dot(min.x + 11.0f, (min.y + max.y) * 0.5f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (on) {
    // The disc's radius of 3.8 nearly matches the ring's outer edge, 3.3 plus half of its 1.4
    // stroke, so the dot hardly changes size when toggled.
    draw->AddCircleFilled(dot, 3.8f, light ? theme::palette::toggle_light_on_dot : theme::palette::toggle_on_dot, 14);
  } else {
    draw->AddCircle(dot, 3.3f,
                    light ? theme::palette::toggle_light_off_ring : theme::palette::toggle_off_ring,
                    14, 1.4f);
  }
  return clicked;
}

void draw_instrument_grid(const char* id, const std::vector<InstrumentCell>& cells, int columns, float width,
                          float cell_height) {
  // Must precede the cast and the divisions: a negative column count would turn into a huge
  // unsigned one, and zero would divide by zero. An empty grid takes up no space.
  if (cells.empty() || columns <= 0) return;
  const std::size_t per_row = static_cast<std::size_t>(columns);
  // Rounds up so that a part-filled last row counts: 7 cells in 3 columns give (7 + 2) / 3 = 3
  // rows.
  const std::size_t rows = (cells.size() + per_row - 1) / per_row;
  const float height = static_cast<float>(rows) * cell_height;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(at, ImVec2(at.x + width, at.y + height), theme::palette::instrument_fill, 6.0f);
  draw->AddRect(at, ImVec2(at.x + width, at.y + height), theme::palette::card_outline, 6.0f, 0, 1.0f);

  const float column_width = width / static_cast<float>(columns);
  const ImU32 divider = theme::palette::instrument_divider;
  for (int i = 1; i < columns; ++i) {
    // Flooring gives each divider the same pixel fraction, so they look alike when columns have
    // fractional widths: 100 across 3 columns puts them at 33.5 and 66.5 from a whole-pixel left
    // edge.
    const float x = std::floor(at.x + column_width * static_cast<float>(i)) + 0.5f;
    draw->AddLine(ImVec2(x, at.y + 6.0f), ImVec2(x, at.y + height - 6.0f), divider, 1.0f);
  }
  for (std::size_t i = 1; i < rows; ++i) {
    const float y = std::floor(at.y + cell_height * static_cast<float>(i)) + 0.5f;
    draw->AddLine(ImVec2(at.x + 8.0f, y), ImVec2(at.x + width - 8.0f, y), divider, 1.0f);
  }

  const theme::StudioFonts& faces = theme::fonts();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const InstrumentCell& cell = cells[i];
    const float cx = at.x + column_width * static_cast<float>(i % per_row);
    const float cy = at.y + cell_height * static_cast<float>(i / per_row);
    // Keeps long text inside its own cell. The final `true` intersects with the current clip, so a
    // grid scrolled partly out of its window does not paint outside it.
    draw->PushClipRect(ImVec2(cx + 8.0f, cy + 2.0f), ImVec2(cx + column_width - 8.0f, cy + cell_height - 2.0f),
                       true);
    if (cell.label != nullptr) {
      draw->AddText(face_or_current(faces.small), 11.5f, ImVec2(cx + 12.0f, cy + 7.0f),
                    theme::palette::instrument_label, cell.label);
    }
    // A value with a detail line moves up by 3 to make room for the detail at 40.
    const float value_y = cy + (cell.detail.empty() ? 25.0f : 22.0f);
    draw->AddText(face_or_current(faces.semibold), 15.0f, ImVec2(cx + 12.0f, value_y),
                  cell.colour != 0 ? cell.colour : theme::palette::instrument_value, cell.value.c_str());
    if (!cell.detail.empty()) {
      draw->AddText(face_or_current(faces.small), 11.0f, ImVec2(cx + 12.0f, cy + 40.0f),
                    theme::palette::instrument_detail, cell.detail.c_str());
    }
    draw->PopClipRect();
  }
  ImGui::PushID(id);
  ImGui::Dummy(ImVec2(width, height));
  ImGui::PopID();
}

GizmoProjection project_gizmo_axis(double x, double y, double z, double yaw, double pitch) {
  const double cy = std::cos(yaw);
  const double sy = std::sin(yaw);
  const double cp = std::cos(pitch);
  const double sp = std::sin(pitch);
  // Dot products with the camera's right, up and toward-viewer vectors. At yaw 0 and pitch 0, X
  // gives depth 1 and points at the viewer, Y gives right 1 and Z gives up 1. At a pitch of a
  // quarter turn Z is the one facing the viewer.
  return {cy * y - sy * x, -sp * cy * x - sp * sy * y + cp * z, cp * cy * x + cp * sy * y + sp * z};
}

int draw_viewport_axis_gizmo(ImDrawList* draw, ImVec2 viewport_min, ImVec2 viewport_max, double yaw,
                             double pitch) {
  if (viewport_max.x - viewport_min.x < 180.0f || viewport_max.y - viewport_min.y < 140.0f) return 0;
  // With a radius of 35, the disc stays 11 pixels clear of the viewport's right and bottom edges.
  const ImVec2 o(viewport_max.x - 46.0f, viewport_max.y - 46.0f);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // The gizmo reads the mouse directly and submits no ImGui item, so its return value is the only
  // sign that a click landed on it.
  const bool clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);

  if (distance(mouse, o) <= 36.0f) {
    draw->AddCircleFilled(o, 35.0f, theme::palette::gizmo_hovered_fill, 32);
    draw->AddCircle(o, 35.0f, theme::palette::gizmo_hovered_ring, 32, 1.0f);
  } else {
    draw->AddCircleFilled(o, 35.0f, theme::palette::gizmo_fill, 32);
    draw->AddCircle(o, 35.0f, theme::palette::gizmo_ring, 32, 1.0f);
  }

  struct AxisItem {
    std::array<double, 3> direction;
    const char* label;
    ImU32 colour;
    int code;
    double depth;
    ImVec2 tip;
  };
  // Depth and tip are placeholders until the loop below projects each direction.
  std::array<AxisItem, 4> items{{
      {{1, 0, 0}, "X", theme::palette::gizmo_x, gizmo_pick::x_axis, 0.0, {}},
      {{0, 1, 0}, "Y", theme::palette::gizmo_y, gizmo_pick::y_axis, 0.0, {}},
      {{0, 0, 1}, "Z", theme::palette::gizmo_z_up, gizmo_pick::z_up, 0.0, {}},
      {{0, 0, -1}, "-Z", theme::palette::gizmo_z_down, gizmo_pick::z_down, 0.0, {}},
  }};
  for (AxisItem& item : items) {
    const GizmoProjection p = project_gizmo_axis(item.direction[0], item.direction[1], item.direction[2], yaw, pitch);
    item.depth = p.depth;
    // Screen y grows downward, hence the minus. The arm of 23 plus the largest tip radius of 8.5
    // stays within the disc's 35.
    item.tip = ImVec2(o.x + 23.0f * static_cast<float>(p.right), o.y - 23.0f * static_cast<float>(p.up));
  }
  // Far tips come first, so that nearer ones paint over them. The stable sort keeps the array's
  // order for equal depths, as for Y, Z and -Z at yaw 0 and pitch 0.
  std::stable_sort(items.begin(), items.end(),
                   [](const AxisItem& a, const AxisItem& b) { return a.depth < b.depth; });

  ImFont* caption = face_or_current(theme::fonts().caption);
  int result = gizmo_pick::nothing;
  for (const AxisItem& item : items) {
    // The label's first character selects the look: a negative axis gets a smaller tip, with no
    // arm and no caption.
    const bool negative = item.label[0] == '-';
    const float radius = negative ? 6.5f : 8.5f;
    if (!negative) draw->AddLine(o, item.tip, item.colour, 1.8f);
    draw->AddCircleFilled(item.tip, radius, item.colour, 18);
    if (distance(mouse, item.tip) <= radius + 2.5f) {
      draw->AddCircle(item.tip, radius + 1.5f, theme::palette::gizmo_tip_ring, 18, 1.4f);
      // A later, nearer tip overwrites an earlier one. Seen from straight above, Z and -Z share
      // the centre, and a click there reports z_up because Z comes last.
      if (clicked) result = item.code;
    }
    if (!negative) {
      const ImVec2 text = caption->CalcTextSizeA(10.5f, 1.0e9f, 0.0f, item.label);
      draw->AddText(caption, 10.5f, ImVec2(item.tip.x - text.x * 0.5f, item.tip.y - text.y * 0.5f),
                    theme::palette::gizmo_tip_label, item.label);
    }
  }

  const char* reset = "Reset";
  const ImVec2 text = caption->CalcTextSizeA(11.0f, 1.0e9f, 0.0f, reset);
  const float button_w = std::max(text.x + 16.0f, 54.0f);
  // The button ends 7 pixels left of the disc. At the minimum viewport width of 180, a button 54
  // wide spans 38 to 92 and still fits.
  const ImVec2 button_max(o.x - 42.0f, viewport_max.y - 12.0f);
  const ImVec2 button_min(button_max.x - button_w, button_max.y - 21.0f);
  const bool hovered = inside(mouse, button_min, button_max);
  draw->AddRectFilled(button_min, button_max,
                      hovered ? theme::palette::gizmo_reset_hovered : theme::palette::gizmo_reset,
                      4.0f);
  draw->AddRect(
      button_min, button_max,
      hovered ? theme::palette::gizmo_reset_outline_hovered : theme::palette::gizmo_reset_outline,
      4.0f, 0, 1.0f);
  draw->AddText(caption, 11.0f,
                ImVec2(button_min.x + (button_w - text.x) * 0.5f, button_min.y + (21.0f - text.y) * 0.5f),
                hovered ? theme::palette::gizmo_reset_text_hovered : theme::palette::gizmo_reset_text, reset);
  // The two picks cannot collide: a tip reacts at most 23 + 8.5 + 2.5 = 34 from the centre, while
  // the button starts 42 away.
  return hovered && clicked ? gizmo_pick::reset : result;
}

// The results view string literals, so callers may keep them.
std::string_view gizmo_view_word(int code) {
  switch (code) {
    case gizmo_pick::z_up:
      return "Crown";
    case gizmo_pick::z_down:
      return "Pavilion";
    case gizmo_pick::x_axis:
      return "Profile";
    case gizmo_pick::y_axis:
      return "Side";
    default:
      return {};
  }
}

bool draw_studio_chip(const char* label, ImVec4 fill, ImVec4 border, ImVec2 size) {
  // The hover colour is opaque even over a translucent fill, and each channel stops at 1.
  const ImVec4 hovered(std::min(fill.x + 0.06f, 1.0f), std::min(fill.y + 0.06f, 1.0f),
                       std::min(fill.z + 0.06f, 1.0f), 1.0f);
  ImGui::PushStyleColor(ImGuiCol_Button, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hovered);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
  ImGui::PushStyleColor(ImGuiCol_Border, border);
  // Sets the border width here so that the border shows even when the current style draws frames
  // without one.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  const bool pressed = ImGui::Button(label, size);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(4);
  return pressed;
}

ImGuiWindowFlags place_studio_window(const StudioWindow& window, ImVec2 floating_size, ImVec2 margin,
                                     ImGuiWindowFlags flags) {
  if (window.embedded) {
    // With no condition given, position and size are applied on every call, so the window follows
    // the workspace area.
    ImGui::SetNextWindowPos(ImVec2(window.embed_position[0], window.embed_position[1]));
    ImGui::SetNextWindowSize(ImVec2(window.embed_size[0], window.embed_size[1]));
    // NoSavedSettings keeps this imposed rectangle out of ImGui's settings file, and NoDocking
    // keeps the window from joining a dock node that would place it instead.
    return flags | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
           ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoDocking;
  }
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // The margin comes off the whole axis: a viewport 1280 wide with a margin of 80 allows 1200,
  // which leaves 40 on each side when centred. A wanted width of 900 stays 900.
  const ImVec2 size(std::min(viewport->Size.x - margin.x, floating_size.x),
                    std::min(viewport->Size.y - margin.y, floating_size.y));
  // FirstUseEver applies only while ImGui has no stored placement for the window, so a later move
  // or resize by the user is kept. The pivot of 0.5 puts the window's middle, not its corner, at
  // the viewport's centre.
  ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
  return flags;
}

}  // namespace orvel::shell::desktop::detail
