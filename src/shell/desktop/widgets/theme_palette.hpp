/*
 * Holds compile-time colour constants and one small template that pairs two values and picks one
 * by a flag. Nothing here has run-time state; inline constexpr lets many sources include the
 * header while each name stays a single entity. Packed colours take channels from 0 to 255 and
 * vector colours floats from 0 to 1, both in the order red, green, blue, alpha. A paired colour
 * becomes a plain one through its in() method, with the look passed by the caller. Names with
 * equal values repeat the numbers instead of referring to each other, so changing one leaves the
 * other as it was.
 */
#pragma once

// Every colour the desktop draws with outside the style's own table, each
// under a name for what it shows. An ImU32 is a packed colour for a draw
// list, an ImVec4 one for a style slot or coloured text; a name is shared
// only by places where the colour means the same thing, and the values are
// the ones the pinned captures were taken with.

#include <imgui.h>

namespace orvel::shell::desktop::theme::palette {

// A colour in the bench's two looks, daylight and dark.
template <class Colour>
struct DayNight {
  // Stays first, because the pairs below are filled by position; swapping the two fields would
  // exchange the looks without a compile error.
  Colour day;
  Colour night;
  // Returns a copy of one side: bench_row.in(true) gives 252, 253, 255, 255 and
  // bench_row.in(false) gives 16, 20, 28, 220.
  constexpr Colour in(bool daylight) const { return daylight ? day : night; }
};

// The selected pill and the active toggle, shared by several widgets.
inline constexpr ImVec4 select_pill_bg{0.118f, 0.169f, 0.243f, 1.0f};
// Every channel is raised over the resting fill, for example red from 0.118 to 0.155 and blue from
// 0.243 to 0.305, so hovering reads as a lift in brightness.
inline constexpr ImVec4 select_pill_hover{0.155f, 0.215f, 0.305f, 1.0f};
// The same colour as focus_outline in float form: 0.353, 0.612 and 0.902 times 255 give 90, 156
// and 230. Change both to keep them equal.
inline constexpr ImVec4 select_pill_border{0.353f, 0.612f, 0.902f, 1.0f};
inline constexpr ImVec4 toggle_active_bg{0.082f, 0.175f, 0.165f, 1.0f};
inline constexpr ImVec4 toggle_active_hover{0.11f, 0.225f, 0.212f, 1.0f};
// An alpha of 0.95 lets a twentieth of the background through, so this border shifts slightly with
// what lies under it.
inline constexpr ImVec4 toggle_active_border{0.21f, 0.56f, 0.47f, 0.95f};

// Shared across panels: clear, plain and bright text, hints, status words,
// accents, cards, picture wells and their outlines.
inline constexpr ImU32 inset_fill = IM_COL32(10, 13, 19, 255);
// IM_COL32 takes red, green, blue, alpha, but the byte order of the packed result depends on how
// ImGui is configured. Build packed colours with the macro instead of writing hex values.
inline constexpr ImU32 focus_outline = IM_COL32(90, 156, 230, 255);
// draw_segment_track outlines its track with the same numbers, written there as a literal.
inline constexpr ImU32 inset_outline = IM_COL32(38, 45, 58, 255);
// Matches the two-pixel stripe draw_pane_header paints on an active pane, which is a separate
// literal in that function.
inline constexpr ImU32 accent = IM_COL32(66, 142, 232, 255);
// Pairs with studio_card below; draw_header_card draws with the same two values.
inline constexpr ImU32 card_outline = IM_COL32(40, 47, 60, 255);
inline constexpr ImU32 white = IM_COL32(255, 255, 255, 255);
inline constexpr ImU32 picture_well = IM_COL32(11, 14, 20, 255);
inline constexpr ImU32 studio_card = IM_COL32(19, 23, 31, 255);
inline constexpr ImVec4 studio_window{0.067f, 0.08f, 0.106f, 1.0f};
inline constexpr ImVec4 blue_pill_border{0.36f, 0.62f, 0.94f, 0.9f};
inline constexpr ImVec4 text_on_accent{0.98f, 0.99f, 1.0f, 1.0f};
inline constexpr ImVec4 warning_text{0.96f, 0.65f, 0.34f, 1.0f};
// Differs from error_text in green alone, 0.50 against 0.48, about five steps of 255. The two are
// easily mistaken for each other, so pick by meaning and not by eye.
inline constexpr ImVec4 failure_text{0.95f, 0.50f, 0.48f, 1.0f};
inline constexpr ImVec4 success_text{0.45f, 0.84f, 0.62f, 1.0f};
inline constexpr ImVec4 error_text{0.95f, 0.48f, 0.48f, 1.0f};
inline constexpr ImVec4 panel_title_text{0.84f, 0.77f, 1.0f, 1.0f};
// Brighter than warning_text on each colour channel: 1.0, 0.75, 0.45 against 0.96, 0.65, 0.34.
inline constexpr ImVec4 caution_text{1.0f, 0.75f, 0.45f, 1.0f};
inline constexpr ImVec4 plain_text{0.86f, 0.89f, 0.93f, 1.0f};
inline constexpr ImVec4 refusal_text{1.0f, 0.66f, 0.52f, 1.0f};
// The zero alpha is what makes this invisible; under normal blending the other three channels then
// have no effect.
inline constexpr ImVec4 clear{0.0f, 0.0f, 0.0f, 0.0f};
// Slightly dimmer than the style's disabled text, whose red is 0.54 against 0.5 here.
inline constexpr ImVec4 hint_text{0.5f, 0.56f, 0.66f, 1.0f};
inline constexpr ImVec4 text_bright{0.96f, 0.98f, 1.0f, 1.0f};

// The workstation frame: its band and strip, the workspace tabs, notices and
// the drop overlay, the node widgets with their pills and switches.
inline constexpr ImU32 replay_row_tint = IM_COL32(106, 80, 24, 175);
// An alpha of 165 covers about 65 percent. Over a row of 16, 20, 28 the result is near 29, 51, 82,
// so the tint depends on the fill below it and has to be painted before the row's text.
inline constexpr ImU32 selected_row_tint = IM_COL32(36, 68, 112, 165);
inline constexpr ImU32 inspector_heading = IM_COL32(138, 152, 174, 235);
inline constexpr ImU32 focus_ring = IM_COL32(92, 204, 255, 255);
// Equal to mast_highlight and rounding_bar, each a literal of its own.
inline constexpr ImU32 meet_ring = IM_COL32(255, 214, 102, 255);
// The same numbers as the fill in draw_segment_track and as heat_frame.
inline constexpr ImU32 choice_fill = IM_COL32(13, 16, 22, 255);
inline constexpr ImU32 replay_row_mark = IM_COL32(255, 200, 80, 255);
inline constexpr ImU32 row_mark = IM_COL32(120, 180, 255, 255);
// Equal to focus_outline, though kept under its own name so that either can change alone.
inline constexpr ImU32 choice_underline = IM_COL32(90, 156, 230, 255);
// The same fill draw_pane_header uses for its band, so a header on this background shows only by
// its title, stripe and lower line.
inline constexpr ImU32 diagnostics_window = IM_COL32(18, 21, 28, 255);
inline constexpr ImU32 frame_band = IM_COL32(16, 19, 25, 255);
// Equal to the line draw_toolbar_divider draws, which keeps its own literal.
inline constexpr ImU32 frame_line = IM_COL32(34, 40, 52, 255);
inline constexpr ImU32 frame_track = IM_COL32(14, 17, 23, 255);
inline constexpr ImU32 switch_on = IM_COL32(48, 114, 196, 255);
// Each colour channel is the off colour times 4/3: 36, 42, 54 become 48, 56, 72. Keep that ratio
// to lighten the track without shifting its hue.
inline constexpr ImU32 switch_hovered = IM_COL32(48, 56, 72, 255);
inline constexpr ImU32 switch_off = IM_COL32(36, 42, 54, 255);
inline constexpr ImU32 switch_knob = IM_COL32(236, 241, 248, 255);
// Shares red, green and blue with mast_follower_outline, which has an alpha of 230, and equals
// margin_bar.
inline constexpr ImU32 tier_mark_bar = IM_COL32(255, 191, 115, 255);
// An alpha of 190 leaves about a quarter of the picture visible: a white pixel below ends with a
// red of about 72. The overlay text is opaque so that it stays readable over it.
inline constexpr ImU32 drop_overlay = IM_COL32(10, 16, 26, 190);
inline constexpr ImU32 drop_overlay_text = IM_COL32(236, 244, 255, 255);
inline constexpr ImU32 notice = IM_COL32(20, 28, 40, 240);
inline constexpr ImU32 notice_text = IM_COL32(235, 242, 252, 255);
inline constexpr ImVec4 table_header_text{0.64f, 0.70f, 0.79f, 1.0f};
inline constexpr ImVec4 node_primary_button{0.165f, 0.395f, 0.685f, 1.0f};
// Lifts the resting button on every colour channel, for example blue from 0.685 to 0.78.
inline constexpr ImVec4 node_primary_hovered{0.21f, 0.465f, 0.78f, 1.0f};
inline constexpr ImVec4 node_primary_border{0.32f, 0.56f, 0.85f, 0.9f};
inline constexpr ImVec4 pill_text_selected{0.95f, 0.97f, 1.0f, 1.0f};
inline constexpr ImVec4 pill_text{0.69f, 0.74f, 0.83f, 1.0f};
inline constexpr ImVec4 reason_text{0.62f, 0.66f, 0.72f, 1.0f};
inline constexpr ImVec4 invalid_border{1.0f, 0.42f, 0.36f, 1.0f};
// The same white as the packed constant of that name, in the form a style slot or coloured text
// takes.
inline constexpr ImVec4 marked_text{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ImVec4 quiet_button_hovered{0.14f, 0.18f, 0.25f, 1.0f};
// Rounds to 14, 17, 23 in bytes, the value of frame_track, so a track drawn on this window is set
// apart only by an outline or its contents.
inline constexpr ImVec4 workspace_window{0.055f, 0.067f, 0.09f, 1.0f};
inline constexpr ImVec4 strip_button_hovered{0.165f, 0.195f, 0.25f, 1.0f};
// One step above the hovered fill, red 0.195 over 0.165, so a press brightens the button further
// instead of darkening it.
inline constexpr ImVec4 strip_button_active{0.195f, 0.235f, 0.305f, 1.0f};
// Equal to field_frame, which is a separate constant.
inline constexpr ImVec4 commands_button{0.09f, 0.11f, 0.16f, 1.0f};
inline constexpr ImVec4 commands_button_hovered{0.15f, 0.19f, 0.27f, 1.0f};
inline constexpr ImVec4 commands_button_border{0.22f, 0.28f, 0.38f, 1.0f};
inline constexpr ImVec4 workspace_tab_pressed{0.17f, 0.22f, 0.30f, 1.0f};
// One hundredth of blue away from segment_text; the near match does not make them the same name.
inline constexpr ImVec4 workspace_tab_text{0.68f, 0.74f, 0.83f, 1.0f};

// Studio widgets: segmented controls, status toggles, steppers, number fields,
// instrument grids, the optical map.
inline constexpr ImU32 stepper_glyph_hovered = IM_COL32(244, 248, 255, 255);
// The hovered glyph is both brighter and fully opaque, while this one lets about 4 percent of the
// button through.
inline constexpr ImU32 stepper_glyph = IM_COL32(198, 208, 224, 245);
// The light variants in this group are separate constants and not DayNight pairs, so the widget
// has to choose between the two names itself.
inline constexpr ImU32 segment_light_track = IM_COL32(224, 231, 242, 255);
inline constexpr ImU32 segment_light_track_outline = IM_COL32(182, 194, 212, 255);
inline constexpr ImU32 optical_map_label = IM_COL32(150, 166, 190, 225);
// Much darker than toggle_on_dot, because it has to stand out on a pale fill where the bright
// green would fade.
inline constexpr ImU32 toggle_light_on_dot = IM_COL32(22, 152, 108, 255);
inline constexpr ImU32 toggle_on_dot = IM_COL32(76, 224, 179, 255);
inline constexpr ImU32 toggle_light_off_ring = IM_COL32(102, 118, 142, 240);
inline constexpr ImU32 toggle_off_ring = IM_COL32(106, 118, 138, 220);
inline constexpr ImU32 instrument_fill = IM_COL32(14, 17, 24, 255);
// The alpha of 235 softens the line a little against the fill it divides.
inline constexpr ImU32 instrument_divider = IM_COL32(34, 41, 54, 235);
inline constexpr ImU32 instrument_label = IM_COL32(138, 150, 170, 245);
inline constexpr ImU32 instrument_value = IM_COL32(238, 242, 248, 255);
inline constexpr ImU32 instrument_detail = IM_COL32(126, 139, 160, 230);
inline constexpr ImVec4 field_label_text{0.73f, 0.78f, 0.85f, 1.0f};
inline constexpr ImVec4 segment_light_selected{0.18f, 0.30f, 0.48f, 1.0f};
inline constexpr ImVec4 segment_light_selected_hovered{0.22f, 0.36f, 0.56f, 1.0f};
// Meant to be blended: with an alpha of 0.8 over the light track, red comes out as 206.6 * 0.8 +
// 224 * 0.2, about 210. On a pale ground the feedback darkens.
inline constexpr ImVec4 segment_light_hovered{0.81f, 0.85f, 0.918f, 0.8f};
// Darker and more opaque than the hover: over the same track red falls to about 194.
inline constexpr ImVec4 segment_light_active{0.75f, 0.80f, 0.885f, 0.9f};
inline constexpr ImVec4 segment_light_text{0.16f, 0.22f, 0.32f, 1.0f};
// Translucent as well, but on a dark ground it lightens: over a track of 13, 16, 22 red rises to
// about 30, and with segment_active below to about 39.
inline constexpr ImVec4 segment_hovered{0.145f, 0.175f, 0.235f, 0.72f};
inline constexpr ImVec4 segment_active{0.17f, 0.205f, 0.275f, 0.85f};
inline constexpr ImVec4 segment_text{0.68f, 0.74f, 0.84f, 1.0f};
inline constexpr ImVec4 stepper_button{0.115f, 0.14f, 0.185f, 1.0f};
inline constexpr ImVec4 stepper_button_hovered{0.175f, 0.22f, 0.295f, 1.0f};
// Lies between the resting and the hovered fill, red 0.115, 0.145, 0.175, so pressing a hovered
// stepper makes it sink back a little.
inline constexpr ImVec4 stepper_button_active{0.145f, 0.195f, 0.275f, 1.0f};
inline constexpr ImVec4 stepper_border{0.215f, 0.26f, 0.345f, 1.0f};
inline constexpr ImVec4 field_label{0.76f, 0.81f, 0.89f, 1.0f};
inline constexpr ImVec4 field_frame{0.09f, 0.11f, 0.16f, 1.0f};
inline constexpr ImVec4 field_frame_hovered{0.13f, 0.17f, 0.24f, 1.0f};
// Blue rises fastest across the three frame states, 0.16, 0.24, 0.35, so a field being edited
// looks bluer as well as lighter.
inline constexpr ImVec4 field_frame_active{0.16f, 0.23f, 0.35f, 1.0f};
inline constexpr ImVec4 toggle_on_text{0.88f, 0.98f, 0.94f, 1.0f};
inline constexpr ImVec4 toggle_light_on{0.86f, 0.945f, 0.915f, 1.0f};
// Hovering darkens in the light variant, red 0.86 to 0.79, the reverse of toggle_off and
// toggle_off_hovered.
inline constexpr ImVec4 toggle_light_on_hovered{0.79f, 0.915f, 0.875f, 1.0f};
inline constexpr ImVec4 toggle_light_on_border{0.14f, 0.56f, 0.43f, 1.0f};
inline constexpr ImVec4 toggle_light_on_text{0.05f, 0.32f, 0.24f, 1.0f};
inline constexpr ImVec4 toggle_off{0.105f, 0.125f, 0.165f, 1.0f};
inline constexpr ImVec4 toggle_off_hovered{0.15f, 0.18f, 0.235f, 1.0f};
// The same values as bench_border_night and the dark side of bench_border.
inline constexpr ImVec4 toggle_off_border{0.2f, 0.238f, 0.305f, 1.0f};
inline constexpr ImVec4 toggle_off_text{0.74f, 0.8f, 0.88f, 1.0f};
inline constexpr ImVec4 toggle_light_off{0.895f, 0.918f, 0.952f, 1.0f};
inline constexpr ImVec4 toggle_light_off_hovered{0.835f, 0.868f, 0.922f, 1.0f};
// Equal to bench_tool_border_day; the numbers are repeated, so edit both to keep the outlines
// alike.
inline constexpr ImVec4 toggle_light_off_border{0.68f, 0.74f, 0.835f, 1.0f};
inline constexpr ImVec4 toggle_light_off_text{0.12f, 0.18f, 0.28f, 1.0f};

// The orientation gizmo of the viewport.
inline constexpr ImU32 gizmo_hovered_fill = IM_COL32(22, 28, 39, 215);
inline constexpr ImU32 gizmo_hovered_ring = IM_COL32(74, 112, 168, 190);
// An alpha of 170 covers two thirds of the scene; the hovered fill raises it to 215, about 84
// percent, so the gizmo firms up under the pointer.
inline constexpr ImU32 gizmo_fill = IM_COL32(15, 19, 27, 170);
inline constexpr ImU32 gizmo_ring = IM_COL32(46, 56, 74, 150);
// The three axes follow the usual convention of red for x, green for y and blue for z.
inline constexpr ImU32 gizmo_x = IM_COL32(232, 92, 96, 255);
inline constexpr ImU32 gizmo_y = IM_COL32(84, 206, 138, 255);
inline constexpr ImU32 gizmo_z_up = IM_COL32(94, 164, 246, 255);
// About two thirds of gizmo_z_up on each colour channel, 62 against 94 in red, and slightly
// translucent, so the two directions differ in strength while the hue stays blue.
inline constexpr ImU32 gizmo_z_down = IM_COL32(62, 108, 168, 220);
inline constexpr ImU32 gizmo_tip_ring = IM_COL32(245, 248, 255, 240);
// Nearly black, which gives contrast against the bright axis colours above.
inline constexpr ImU32 gizmo_tip_label = IM_COL32(12, 16, 22, 255);
inline constexpr ImU32 gizmo_reset_hovered = IM_COL32(34, 48, 70, 235);
// The colour of gizmo_fill with a slightly higher alpha, 185 instead of 170.
inline constexpr ImU32 gizmo_reset = IM_COL32(15, 19, 27, 185);
inline constexpr ImU32 gizmo_reset_outline_hovered = IM_COL32(82, 146, 224, 220);
// The colour of gizmo_ring, with an alpha of 160 instead of 150.
inline constexpr ImU32 gizmo_reset_outline = IM_COL32(46, 56, 74, 160);
inline constexpr ImU32 gizmo_reset_text_hovered = IM_COL32(236, 244, 255, 255);
inline constexpr ImU32 gizmo_reset_text = IM_COL32(178, 190, 210, 235);

// Marks drawn over the viewport: mast angles, meets and tiers, facet labels,
// the rough fit.
inline constexpr ImU32 mark_halo = IM_COL32(20, 22, 28, 230);
inline constexpr ImU32 mark_warning = IM_COL32(255, 92, 80, 255);
// Black at an alpha of 200 keeps 55 parts in 255 of what lies below, so white becomes 55. A shadow
// has to be drawn before the mark it belongs to, or it would darken the mark.
inline constexpr ImU32 mark_shadow = IM_COL32(0, 0, 0, 200);
inline constexpr ImU32 mark_hint_text = IM_COL32(230, 200, 120, 255);
inline constexpr ImU32 mast_highlight = IM_COL32(255, 214, 102, 255);
inline constexpr ImU32 mast_meet = IM_COL32(240, 244, 250, 255);
// mast_meet with the alpha cut from 255 to 150, about 59 percent; change the colour channels of
// both together.
inline constexpr ImU32 mast_meet_faint = IM_COL32(240, 244, 250, 150);
inline constexpr ImU32 mast_follower_outline = IM_COL32(255, 191, 115, 230);
inline constexpr ImU32 mast_tier_fill = IM_COL32(190, 160, 255, 70);
// Hatch, outline and outline_away share one colour and differ in alpha alone: 150, 255 and 110.
// The fill uses a deeper violet at 70, so the stone stays visible through it.
inline constexpr ImU32 mast_tier_hatch = IM_COL32(214, 196, 255, 150);
inline constexpr ImU32 mast_tier_outline = IM_COL32(214, 196, 255, 255);
inline constexpr ImU32 mast_tier_outline_away = IM_COL32(214, 196, 255, 110);
inline constexpr ImU32 mast_lock = IM_COL32(120, 224, 160, 255);
inline constexpr ImU32 mast_lock_number_backing = IM_COL32(10, 12, 16, 230);
inline constexpr ImU32 label_backing = IM_COL32(8, 10, 14, 220);
inline constexpr ImU32 label_selected_text = IM_COL32(255, 236, 170, 255);
// Lighter than mark_shadow: an alpha of 190 keeps 65 of 255 from a white pixel, against 55 there.
inline constexpr ImU32 label_shadow = IM_COL32(0, 0, 0, 190);
inline constexpr ImU32 label_text = IM_COL32(236, 241, 247, 255);
// Very faint on its own, 16 of 255 or about 6 percent, because overlapping faces add up.
inline constexpr ImU32 rough_safe_fill_back = IM_COL32(118, 86, 196, 16);
inline constexpr ImU32 rough_tight_fill_back = IM_COL32(226, 134, 48, 16);
// At an alpha of 26 one layer covers about 10 percent and two overlapping layers about 19, so a
// dense mesh looks darker than a single face suggests.
inline constexpr ImU32 rough_safe_fill_front = IM_COL32(138, 104, 224, 26);
inline constexpr ImU32 rough_tight_fill_front = IM_COL32(236, 152, 62, 26);
// Edges at the back have an alpha of 72 against 175 and 185 at the front; the difference carries
// the sense of depth.
inline constexpr ImU32 rough_safe_edge_back = IM_COL32(126, 98, 196, 72);
inline constexpr ImU32 rough_tight_edge_back = IM_COL32(214, 138, 56, 72);
inline constexpr ImU32 rough_safe_edge_front = IM_COL32(178, 152, 248, 175);
inline constexpr ImU32 rough_tight_edge_front = IM_COL32(248, 182, 74, 185);
inline constexpr ImU32 rough_protruding_point = IM_COL32(244, 74, 82, 245);
inline constexpr ImU32 rough_protruding_point_ring = IM_COL32(255, 178, 182, 225);
// The same colour channels as rough_view_tight_outline and rough_legend_tight, so a tight place
// has one hue in the viewport, the rough views and the legend.
inline constexpr ImU32 rough_tight_point = IM_COL32(246, 182, 68, 245);
inline constexpr ImU32 rough_tight_point_ring = IM_COL32(255, 224, 160, 225);
inline constexpr ImU32 rough_fit_badge = IM_COL32(14, 18, 26, 225);
inline constexpr ImU32 rough_fit_badge_safe_outline = IM_COL32(66, 206, 152, 235);
// The badge has three states, safe, unsafe and tight, each with an outline and a text colour over
// the one rough_fit_badge fill. A new state needs both colours.
inline constexpr ImU32 rough_fit_badge_unsafe_outline = IM_COL32(244, 84, 88, 240);
inline constexpr ImU32 rough_fit_badge_safe_text = IM_COL32(198, 242, 224, 255);
inline constexpr ImU32 rough_fit_badge_unsafe_text = IM_COL32(255, 198, 198, 255);
inline constexpr ImU32 rough_fit_badge_tight_outline = IM_COL32(236, 174, 52, 240);
inline constexpr ImU32 rough_fit_badge_tight_text = IM_COL32(255, 230, 180, 255);
inline constexpr ImU32 viewport_notice_text = IM_COL32(240, 170, 120, 255);
inline constexpr ImVec4 mark_name_text{0.67f, 0.73f, 0.80f, 1.0f};
// In bytes about 255, 219, 117, a close relative of the yellow in mast_highlight but not equal to
// it.
inline constexpr ImVec4 label_selected_outline{1.0f, 0.86f, 0.46f, 1.0f};

// The welcome hub.
inline constexpr ImU32 hub_mark = IM_COL32(138, 162, 196, 140);
inline constexpr ImU32 hub_title = IM_COL32(240, 245, 252, 255);
// Opaque fill, translucent outline and opaque text form one set; the outline's alpha of 220 blends
// it into whatever was painted before it.
inline constexpr ImU32 hub_badge = IM_COL32(26, 46, 76, 255);
inline constexpr ImU32 hub_badge_outline = IM_COL32(66, 128, 208, 220);
inline constexpr ImU32 hub_badge_text = IM_COL32(170, 212, 255, 255);
inline constexpr ImU32 hub_secondary_text = IM_COL32(146, 160, 182, 240);
inline constexpr ImU32 hub_thumbnail_line = IM_COL32(198, 220, 248, 195);
inline constexpr ImU32 hub_card_hovered = IM_COL32(27, 34, 48, 255);
// The resting card is darker than hub_card_hovered on each channel, 19, 24, 33 against 27, 34, 48.
inline constexpr ImU32 hub_card = IM_COL32(19, 24, 33, 255);
inline constexpr ImU32 hub_card_outline_hovered = IM_COL32(72, 136, 214, 225);
inline constexpr ImU32 hub_card_title = IM_COL32(236, 240, 248, 255);
inline constexpr ImU32 hub_card_facts = IM_COL32(142, 156, 178, 240);
inline constexpr ImU32 hub_action = IM_COL32(18, 22, 31, 255);
// The colour of hub_mark at an alpha of 235 instead of 140, so the glyph reads as a control and
// the mark as decoration.
inline constexpr ImU32 hub_action_glyph = IM_COL32(138, 162, 196, 235);
// The brightest of the three action fills: red goes from 18 at rest to 28 hovered and 34 pressed.
inline constexpr ImU32 hub_action_pressed = IM_COL32(34, 44, 62, 255);
inline constexpr ImU32 hub_action_hovered = IM_COL32(28, 35, 49, 255);
inline constexpr ImU32 hub_action_glyph_hovered = IM_COL32(168, 204, 248, 255);
inline constexpr ImU32 hub_action_box = IM_COL32(13, 17, 24, 255);
inline constexpr ImU32 hub_action_box_outline = IM_COL32(42, 50, 66, 230);
inline constexpr ImVec4 hub_section_text{0.56f, 0.63f, 0.74f, 1.0f};
// Section, empty and tip text step down in brightness, red 0.56, 0.48 and 0.42; keep that order so
// that the headings stay the strongest.
inline constexpr ImVec4 hub_empty_text{0.48f, 0.54f, 0.64f, 1.0f};
inline constexpr ImVec4 hub_tip_text{0.42f, 0.48f, 0.57f, 1.0f};
// An alpha of 0.99 is just short of opaque: about one percent of the background remains, at most
// two or three steps of a channel.
inline constexpr ImVec4 hub_window{0.068f, 0.08f, 0.104f, 0.99f};
inline constexpr ImVec4 hub_window_border{0.2f, 0.25f, 0.34f, 1.0f};

// The command palette.
inline constexpr ImU32 palette_row_hovered = IM_COL32(24, 32, 46, 255);
inline constexpr ImU32 palette_badge = IM_COL32(22, 28, 40, 255);
// The lower alpha, 200 against 255 for the badge fill, softens the edge so the badge does not
// compete with the row's title.
inline constexpr ImU32 palette_badge_outline = IM_COL32(52, 64, 86, 200);
inline constexpr ImU32 palette_badge_text = IM_COL32(154, 174, 204, 240);
inline constexpr ImU32 palette_row_title = IM_COL32(236, 242, 250, 255);
// Dimmer and more translucent than palette_row_title, which sets the description second to it.
inline constexpr ImU32 palette_row_description = IM_COL32(138, 152, 176, 235);
inline constexpr ImVec4 palette_window{0.072f, 0.086f, 0.112f, 0.99f};
inline constexpr ImVec4 palette_window_border{0.26f, 0.44f, 0.72f, 0.9f};

// The studios: cut, optics, rough and its views, library comparison, the
// transform and live facet panels, presentation.
inline constexpr ImU32 windowing_warning = IM_COL32(236, 98, 92, 255);
inline constexpr ImU32 section_kicker = IM_COL32(132, 146, 168, 235);
inline constexpr ImU32 choice_card_hovered = IM_COL32(28, 35, 48, 255);
// Equal to energy_bar_track and to the dark side of bench_card_fill.
inline constexpr ImU32 choice_card = IM_COL32(16, 20, 28, 255);
inline constexpr ImU32 choice_card_outline_hovered = IM_COL32(58, 70, 92, 235);
inline constexpr ImU32 choice_card_outline = IM_COL32(34, 41, 54, 220);
// Selection is shown through the title and subtitle colours, while the fill and outline above have
// resting and hovered forms.
inline constexpr ImU32 choice_card_title_selected = IM_COL32(244, 248, 255, 255);
inline constexpr ImU32 choice_card_title = IM_COL32(194, 204, 220, 245);
inline constexpr ImU32 choice_card_subtitle_selected = IM_COL32(168, 198, 236, 235);
// The weakest of the four card texts in both brightness and alpha, 220, so an unselected card
// recedes.
inline constexpr ImU32 choice_card_subtitle = IM_COL32(118, 130, 152, 220);
// Fill and outline of the lower side are translucent, with alphas of 120 and 150, while the upper
// outline has 235; drawn over it, the upper side therefore dominates.
inline constexpr ImU32 plan_lower_fill = IM_COL32(22, 34, 52, 120);
inline constexpr ImU32 plan_lower_outline = IM_COL32(62, 92, 134, 150);
inline constexpr ImU32 plan_upper_outline = IM_COL32(214, 228, 246, 235);
inline constexpr ImU32 plan_caption = IM_COL32(138, 152, 174, 220);
// Five steps of alpha above plan_caption, with the same colour channels.
inline constexpr ImU32 library_plan_caption = IM_COL32(138, 152, 174, 225);
// The same violet as pareto_dot, written out twice.
inline constexpr ImU32 live_facet_accent = IM_COL32(178, 148, 245, 255);
inline constexpr ImU32 energy_bar_track = IM_COL32(16, 20, 28, 255);
inline constexpr ImU32 dropdown_arrow = IM_COL32(168, 178, 198, 255);
inline constexpr ImU32 heat_axis_label = IM_COL32(150, 162, 182, 255);
inline constexpr ImU32 heat_frame = IM_COL32(13, 16, 22, 255);
// Opaque, so nothing of a heat colour below it can be taken for a value.
inline constexpr ImU32 heat_cell_invalid = IM_COL32(20, 22, 28, 255);
// Translucent on purpose of blending: an alpha of 120 covers 47 percent, so a cell's own colour
// still shows at 53 percent and has to be painted first.
inline constexpr ImU32 heat_cell_below_critical = IM_COL32(12, 14, 20, 120);
inline constexpr ImU32 heat_cell_below_critical_strike = IM_COL32(232, 138, 86, 155);
inline constexpr ImU32 pareto_dot = IM_COL32(178, 148, 245, 255);
inline constexpr ImU32 pareto_dot_ring = IM_COL32(15, 18, 24, 220);
// Opaque white, while the hovered outline next to it has an alpha of 190; a selected cell
// therefore stays the stronger of the two.
inline constexpr ImU32 heat_cell_selected = IM_COL32(255, 255, 255, 255);
inline constexpr ImU32 heat_cell_hovered = IM_COL32(220, 232, 250, 190);
inline constexpr ImU32 critical_line = IM_COL32(246, 174, 84, 210);
// The hue of critical_line with an alpha of 235 instead of 210, since thin text needs more
// contrast than a line.
inline constexpr ImU32 critical_label = IM_COL32(246, 174, 84, 235);
inline constexpr ImU32 base_marker = IM_COL32(255, 255, 255, 230);
inline constexpr ImU32 base_marker_cross = IM_COL32(255, 255, 255, 200);
inline constexpr ImU32 presentation_chip = IM_COL32(18, 23, 31, 210);
inline constexpr ImU32 presentation_title = IM_COL32(205, 214, 226, 255);
inline constexpr ImU32 rough_view_label = IM_COL32(150, 164, 188, 235);
// About 9 percent cover, 24 of 255, against 46 percent for the edges, so the mesh reads as a wire
// frame with a light body.
inline constexpr ImU32 rough_mesh_fill = IM_COL32(118, 92, 184, 24);
inline constexpr ImU32 rough_mesh_edge = IM_COL32(154, 128, 224, 118);
inline constexpr ImU32 rough_view_safe_fill = IM_COL32(36, 152, 112, 58);
inline constexpr ImU32 rough_view_tight_fill = IM_COL32(224, 146, 46, 56);
// Shares its colour channels with rough_legend_safe, which is opaque; the tight outline and the
// protruding point pair up with the legend in the same way. Change a view colour and its legend
// entry together, or the legend stops matching.
inline constexpr ImU32 rough_view_safe_outline = IM_COL32(94, 232, 178, 235);
inline constexpr ImU32 rough_view_tight_outline = IM_COL32(246, 182, 68, 235);
inline constexpr ImU32 rough_view_point = IM_COL32(242, 76, 82, 245);
inline constexpr ImU32 rough_view_point_ring = IM_COL32(255, 168, 172, 220);
inline constexpr ImU32 rough_view_axis = IM_COL32(28, 34, 46, 180);
inline constexpr ImU32 rough_view_scale = IM_COL32(146, 162, 188, 210);
inline constexpr ImU32 rough_legend_rough = IM_COL32(154, 128, 224, 255);
inline constexpr ImU32 rough_legend_safe = IM_COL32(94, 232, 178, 255);
inline constexpr ImU32 rough_legend_tight = IM_COL32(246, 182, 68, 255);
// The opaque form of rough_view_point, 242, 76, 82.
inline constexpr ImU32 rough_legend_protruding = IM_COL32(242, 76, 82, 255);
inline constexpr ImU32 rough_legend_text = IM_COL32(174, 186, 206, 255);
inline constexpr ImU32 rough_preview_outline = IM_COL32(204, 222, 246, 175);
inline constexpr ImU32 wizard_winner_card = IM_COL32(20, 24, 34, 255);
// Gold at an alpha of 190 on an almost neutral dark card; the outline, more than the fill, is what
// marks the winner.
inline constexpr ImU32 wizard_winner_card_outline = IM_COL32(182, 140, 52, 190);
inline constexpr ImU32 margin_bar = IM_COL32(255, 191, 115, 255);
inline constexpr ImU32 rounding_bar = IM_COL32(255, 214, 102, 255);
inline constexpr ImVec4 done_pill{0.14f, 0.48f, 0.34f, 1.0f};
// Equal to wizard_open_pill_border, though the two fills differ slightly, 0.48 against 0.46 in
// green.
inline constexpr ImVec4 done_pill_border{0.32f, 0.84f, 0.62f, 1.0f};
inline constexpr ImVec4 primary_pill{0.16f, 0.42f, 0.72f, 1.0f};
// The same numbers as the CheckMark slot in apply_studio_style.
inline constexpr ImVec4 primary_pill_border{0.38f, 0.68f, 0.98f, 1.0f};
inline constexpr ImVec4 primary_button{0.19f, 0.44f, 0.76f, 1.0f};
inline constexpr ImVec4 primary_button_hovered{0.24f, 0.52f, 0.88f, 1.0f};
// Darker than the resting button, red 0.16 under 0.19, while hovering goes up to 0.24, so a press
// is seen as a drop from the hovered state.
inline constexpr ImVec4 primary_button_active{0.16f, 0.38f, 0.66f, 1.0f};
inline constexpr ImVec4 degraded_text{1.0f, 0.8f, 0.35f, 1.0f};
inline constexpr ImVec4 message_failed_text{0.95f, 0.42f, 0.42f, 1.0f};
inline constexpr ImVec4 message_done_text{0.45f, 0.88f, 0.68f, 1.0f};
inline constexpr ImVec4 library_card_facts{0.56f, 0.72f, 0.94f, 1.0f};
inline constexpr ImVec4 better_text{0.36f, 0.86f, 0.64f, 1.0f};
// Green and blue are equal, which gives a plain red; message_failed_text has the same form with
// 0.42 in place of 0.45.
inline constexpr ImVec4 worse_text{0.95f, 0.45f, 0.45f, 1.0f};
inline constexpr ImVec4 neutral_figure{0.62f, 0.68f, 0.78f, 1.0f};
inline constexpr ImVec4 library_stone_text{0.84f, 0.89f, 0.96f, 1.0f};
inline constexpr ImVec4 optics_warning_text{0.95f, 0.72f, 0.36f, 1.0f};
// The three returns are softened primaries: the leading channel is strong, but the others stay
// well above zero, so the text remains light enough for a dark panel.
inline constexpr ImVec4 optics_red_return{0.9f, 0.36f, 0.36f, 1.0f};
inline constexpr ImVec4 optics_green_return{0.32f, 0.8f, 0.48f, 1.0f};
inline constexpr ImVec4 optics_blue_return{0.4f, 0.64f, 0.98f, 1.0f};
inline constexpr ImVec4 optics_tab_selected{0.19f, 0.42f, 0.72f, 1.0f};
inline constexpr ImVec4 optics_tab_selected_hovered{0.24f, 0.5f, 0.84f, 1.0f};
// Follows the order of the primary button: hovered is brightest, pressed is darkest and the
// resting fill lies between.
inline constexpr ImVec4 optics_tab_selected_active{0.16f, 0.36f, 0.62f, 1.0f};
// Times 255 this lands within a step of pareto_dot, so the words and the dots carry the same
// violet.
inline constexpr ImVec4 optics_pareto_text{0.7f, 0.58f, 0.96f, 1.0f};
inline constexpr ImVec4 optics_gain_text{0.38f, 0.86f, 0.58f, 1.0f};
inline constexpr ImVec4 optics_loss_text{0.95f, 0.56f, 0.42f, 1.0f};
inline constexpr ImVec4 leak_low{0.38f, 0.84f, 0.58f, 1.0f};
// Low, middle and high run from green through amber to red. No limits are stored with the colours,
// so the choice between them belongs to the caller.
inline constexpr ImVec4 leak_middle{0.96f, 0.72f, 0.34f, 1.0f};
inline constexpr ImVec4 leak_high{0.96f, 0.44f, 0.44f, 1.0f};
inline constexpr ImVec4 renderer_status_text{0.72f, 0.77f, 0.84f, 1.0f};
inline constexpr ImVec4 apply_pill{0.12f, 0.38f, 0.28f, 1.0f};
// An alpha of 0.95 is about 242 of 255, close to solid but still touched by the background.
inline constexpr ImVec4 apply_pill_border{0.30f, 0.78f, 0.58f, 0.95f};
inline constexpr ImVec4 wizard_winner_text{0.96f, 0.78f, 0.30f, 1.0f};
inline constexpr ImVec4 wizard_plain_figure{0.84f, 0.88f, 0.94f, 1.0f};
inline constexpr ImVec4 wizard_pill{0.18f, 0.40f, 0.68f, 1.0f};
// The same four values as bench_gear_pill_border.
inline constexpr ImVec4 wizard_pill_border{0.36f, 0.64f, 0.96f, 0.95f};
inline constexpr ImVec4 wizard_weight_text{0.76f, 0.86f, 0.96f, 1.0f};
inline constexpr ImVec4 wizard_optics_text{0.62f, 0.74f, 0.88f, 1.0f};
inline constexpr ImVec4 wizard_open_pill{0.14f, 0.46f, 0.32f, 1.0f};
inline constexpr ImVec4 wizard_open_pill_border{0.32f, 0.84f, 0.62f, 1.0f};
inline constexpr ImVec4 wizard_candidate_text{0.48f, 0.86f, 0.98f, 1.0f};
inline constexpr ImVec4 wizard_bright_text{0.38f, 0.86f, 0.64f, 1.0f};
inline constexpr ImVec4 wizard_figure{0.72f, 0.80f, 0.88f, 1.0f};
inline constexpr ImVec4 wizard_summary_text{0.76f, 0.84f, 0.94f, 1.0f};

// Tier sides, as the bench and its notes colour them.
inline constexpr ImU32 side_crown = IM_COL32(76, 152, 242, 255);
// The amber of bench_transfer_outline and rough_fit_badge_tight_outline, here at full alpha. The
// hue alone does not tell the three uses apart.
inline constexpr ImU32 side_pavilion = IM_COL32(236, 174, 52, 255);
inline constexpr ImU32 side_girdle = IM_COL32(66, 190, 178, 255);
// A near grey beside three saturated hues, so temporary tiers stay in the background.
inline constexpr ImU32 side_temporary = IM_COL32(150, 160, 176, 255);

// The bench (the cutting assistant): each colour in its daylight and its dark
// look.
inline constexpr ImU32 bench_card_muted_day = IM_COL32(78, 92, 114, 255);
// Names ending in _day or _night hold a single look and have no in() method; the caller has to
// check the look before using one.
inline constexpr ImU32 bench_side_word_day = IM_COL32(20, 48, 92, 255);
inline constexpr ImU32 bench_readout_box_day = IM_COL32(240, 244, 250, 255);
// The colour of the dark side of bench_card_muted, with an alpha of 240 instead of 255.
inline constexpr ImU32 bench_card_counter_night = IM_COL32(146, 160, 184, 240);
// The transfer fill, outline and text have one value for both looks: a dark ground with light
// text, which stays readable whatever surrounds it.
inline constexpr ImU32 bench_transfer_fill = IM_COL32(56, 38, 12, 240);
inline constexpr ImU32 bench_transfer_outline = IM_COL32(236, 174, 52, 235);
inline constexpr ImU32 bench_transfer_text = IM_COL32(252, 220, 134, 255);
inline constexpr ImU32 bench_risk_note_outline = IM_COL32(236, 86, 88, 230);
// Both note outlines are single values, while the matching fills and texts further down are day
// and night pairs.
inline constexpr ImU32 bench_note_outline = IM_COL32(72, 146, 230, 225);
inline constexpr ImU32 bench_row_current_outline_day = IM_COL32(72, 118, 188, 240);
inline constexpr ImU32 bench_row_letter_day = IM_COL32(26, 52, 96, 255);
inline constexpr ImU32 bench_stone_backing = IM_COL32(15, 20, 29, 240);
// bench_legend_active is this colour at full alpha, 255 instead of 225.
inline constexpr ImU32 bench_face_active_fill = IM_COL32(236, 174, 48, 225);
inline constexpr ImU32 bench_face_active_outline = IM_COL32(255, 248, 224, 255);
inline constexpr ImU32 bench_face_label_backing = IM_COL32(14, 18, 26, 220);
inline constexpr ImU32 bench_face_label_text = IM_COL32(255, 232, 152, 255);
inline constexpr ImU32 bench_pointer_fill = IM_COL32(246, 188, 62, 245);
inline constexpr ImU32 bench_pointer_outline = IM_COL32(255, 244, 210, 255);
inline constexpr ImU32 bench_pointer_dot = IM_COL32(246, 188, 62, 240);
inline constexpr ImU32 bench_pointer_dot_ring = IM_COL32(255, 242, 198, 220);
inline constexpr ImU32 bench_legend_active = IM_COL32(236, 174, 48, 255);
// Cut, current and done swatches equal the dark-look fills of the cut, uncut and done faces,
// without their alpha. Over a dark diagram the faces therefore look somewhat dimmer than the
// swatches.
inline constexpr ImU32 bench_legend_cut = IM_COL32(34, 144, 102, 255);
inline constexpr ImU32 bench_legend_current_tier = IM_COL32(44, 96, 174, 255);
inline constexpr ImU32 bench_legend_done_tier = IM_COL32(26, 74, 82, 255);
// Unlike the three before it, this does not repeat a face fill: the dark upcoming face is 20, 27,
// 38.
inline constexpr ImU32 bench_legend_upcoming = IM_COL32(42, 52, 68, 255);
// Equal to the daylight side of bench_row.
inline constexpr ImU32 bench_diagram_fill_day = IM_COL32(252, 253, 255, 255);
inline constexpr ImU32 bench_diagram_outline_day = IM_COL32(188, 200, 218, 255);
inline constexpr ImU32 bench_diagram_empty_text = IM_COL32(146, 158, 178, 220);
inline constexpr ImVec4 bench_transfer_pill{0.68f, 0.46f, 0.12f, 1.0f};
inline constexpr ImVec4 bench_transfer_pill_border{0.96f, 0.74f, 0.28f, 1.0f};
inline constexpr ImVec4 bench_step_current_border{0.98f, 0.78f, 0.28f, 1.0f};
inline constexpr ImVec4 bench_step_cut_border{0.28f, 0.76f, 0.56f, 0.95f};
inline constexpr ImVec4 bench_window_day{0.955f, 0.965f, 0.982f, 1.0f};
// Repeats the daylight side of bench_button, so the two have to be edited together to stay equal.
inline constexpr ImVec4 bench_button_day{0.875f, 0.902f, 0.945f, 1.0f};
// Repeats the dark side of bench_border in the same way.
inline constexpr ImVec4 bench_border_night{0.20f, 0.238f, 0.305f, 1.0f};
inline constexpr ImVec4 bench_gear_pill{0.18f, 0.38f, 0.64f, 1.0f};
inline constexpr ImVec4 bench_gear_pill_border{0.36f, 0.64f, 0.96f, 0.95f};
inline constexpr ImVec4 bench_progress{0.18f, 0.62f, 0.44f, 1.0f};
inline constexpr ImVec4 bench_crown_pill{0.16f, 0.38f, 0.66f, 1.0f};
inline constexpr ImVec4 bench_pavilion_pill{0.62f, 0.42f, 0.10f, 1.0f};
inline constexpr ImVec4 bench_pavilion_pill_border{0.92f, 0.68f, 0.22f, 0.9f};
inline constexpr ImVec4 bench_profile_pill{0.18f, 0.36f, 0.60f, 1.0f};
inline constexpr ImVec4 bench_pass_accent{0.14f, 0.48f, 0.36f, 1.0f};
inline constexpr ImVec4 bench_pass_accent_border{0.28f, 0.78f, 0.56f, 0.95f};
inline constexpr ImVec4 bench_tool_button_night{0.115f, 0.138f, 0.178f, 1.0f};
inline constexpr ImVec4 bench_tool_border_day{0.68f, 0.74f, 0.835f, 1.0f};
inline constexpr DayNight<ImU32> bench_card_outline{IM_COL32(190, 202, 220, 255),
                                                    IM_COL32(46, 56, 74, 255)};
// The contrast turns over with the look: near black for a white card, near white for a dark one.
// Take text and fill with the same flag, or the words vanish into the card.
inline constexpr DayNight<ImU32> bench_card_title{IM_COL32(14, 20, 30, 255),
                                                  IM_COL32(242, 246, 252, 255)};
inline constexpr DayNight<ImU32> bench_card_muted{IM_COL32(78, 92, 114, 255),
                                                  IM_COL32(146, 160, 184, 255)};
// The daylight fill is pure white, the lightest ground on the bench, so what sits on it needs the
// dark side of the scale.
inline constexpr DayNight<ImU32> bench_card_fill{IM_COL32(255, 255, 255, 255),
                                                 IM_COL32(16, 20, 28, 255)};
inline constexpr DayNight<ImU32> bench_side_badge{IM_COL32(232, 238, 248, 255),
                                                  IM_COL32(28, 36, 50, 255)};
inline constexpr DayNight<ImU32> bench_index_box_outline{IM_COL32(196, 146, 62, 255),
                                                         IM_COL32(82, 66, 28, 255)};
inline constexpr DayNight<ImU32> bench_mast_caption{IM_COL32(72, 86, 108, 255),
                                                    IM_COL32(138, 152, 176, 240)};
inline constexpr DayNight<ImU32> bench_index_caption{IM_COL32(154, 90, 0, 255),
                                                     IM_COL32(220, 180, 92, 245)};
// A deep amber by day and a bright one by night: the hue stays, while the brightness moves away
// from the background.
inline constexpr DayNight<ImU32> bench_current{IM_COL32(168, 92, 0, 255),
                                               IM_COL32(248, 196, 72, 255)};
inline constexpr DayNight<ImU32> bench_instruction{IM_COL32(48, 60, 82, 255),
                                                   IM_COL32(182, 196, 218, 255)};
// Daylight note fills are opaque, dark ones have an alpha of 235 and pick up a little of the panel
// below.
inline constexpr DayNight<ImU32> bench_risk_note_fill{IM_COL32(252, 232, 232, 255),
                                                      IM_COL32(58, 22, 26, 235)};
inline constexpr DayNight<ImU32> bench_note_fill{IM_COL32(232, 242, 254, 255),
                                                 IM_COL32(22, 38, 60, 235)};
inline constexpr DayNight<ImU32> bench_risk_note_text{IM_COL32(158, 26, 28, 255),
                                                      IM_COL32(255, 198, 198, 255)};
inline constexpr DayNight<ImU32> bench_note_text{IM_COL32(20, 62, 118, 255),
                                                 IM_COL32(186, 218, 252, 255)};
// The looks are closer here than in most pairs, because a filled step carries its own strong
// colour instead of following the background.
inline constexpr DayNight<ImVec4> bench_step_current{ImVec4{0.76f, 0.48f, 0.04f, 1.0f},
                                                     ImVec4{0.62f, 0.43f, 0.10f, 1.0f}};
inline constexpr DayNight<ImVec4> bench_step_cut{ImVec4{0.12f, 0.50f, 0.36f, 1.0f},
                                                 ImVec4{0.11f, 0.38f, 0.27f, 1.0f}};
// Row, hovered and current move away from the ground in both looks: red falls 252, 236, 226 by day
// and rises 16, 26, 34 by night.
inline constexpr DayNight<ImU32> bench_row_current{IM_COL32(226, 236, 250, 255),
                                                   IM_COL32(34, 44, 62, 255)};
inline constexpr DayNight<ImU32> bench_row_hovered{IM_COL32(236, 242, 250, 255),
                                                   IM_COL32(26, 33, 46, 255)};
// Only the dark side is translucent, with an alpha of 220.
inline constexpr DayNight<ImU32> bench_row{IM_COL32(252, 253, 255, 255), IM_COL32(16, 20, 28, 220)};
inline constexpr DayNight<ImU32> bench_row_badge{IM_COL32(230, 236, 246, 255),
                                                 IM_COL32(24, 30, 42, 255)};
inline constexpr DayNight<ImU32> bench_row_current_text{IM_COL32(12, 20, 36, 255),
                                                        IM_COL32(244, 248, 255, 255)};
inline constexpr DayNight<ImU32> bench_row_text{IM_COL32(32, 44, 66, 255),
                                                IM_COL32(204, 214, 230, 255)};
// The dark value shares its colour channels with the dark cut-face outline, which has an alpha of
// 240, so finished rows and cut faces match.
inline constexpr DayNight<ImU32> bench_complete{IM_COL32(14, 134, 84, 255),
                                                IM_COL32(94, 224, 170, 255)};
inline constexpr DayNight<ImU32> bench_pending{IM_COL32(84, 98, 122, 255),
                                               IM_COL32(142, 156, 178, 255)};
inline constexpr DayNight<ImU32> bench_row_angle{IM_COL32(64, 78, 102, 255),
                                                 IM_COL32(158, 172, 196, 255)};
inline constexpr DayNight<ImU32> bench_face_cut_outline{IM_COL32(18, 120, 78, 245),
                                                        IM_COL32(94, 224, 170, 240)};
// The fill is more translucent than its outline, 200 against 245 by day, so shared edges stay
// visible where faces meet.
inline constexpr DayNight<ImU32> bench_face_cut_fill{IM_COL32(46, 174, 122, 200),
                                                     IM_COL32(34, 144, 102, 190)};
inline constexpr DayNight<ImU32> bench_face_uncut_outline{IM_COL32(32, 92, 176, 240),
                                                          IM_COL32(118, 178, 250, 235)};
// By day, an alpha of 175 over the diagram fill of 252, 253, 255 gives about 150, 191, 242, paler
// than the numbers here suggest.
inline constexpr DayNight<ImU32> bench_face_uncut_fill{IM_COL32(104, 162, 236, 175),
                                                       IM_COL32(44, 96, 174, 160)};
inline constexpr DayNight<ImU32> bench_face_done_outline{IM_COL32(48, 134, 136, 225),
                                                         IM_COL32(84, 172, 178, 205)};
inline constexpr DayNight<ImU32> bench_face_done_fill{IM_COL32(174, 224, 218, 200),
                                                      IM_COL32(26, 74, 82, 175)};
inline constexpr DayNight<ImU32> bench_face_upcoming_outline{IM_COL32(128, 146, 174, 210),
                                                             IM_COL32(66, 80, 104, 165)};
// The one face state whose fill is more opaque than its outline, 225 over 210 by day and 175 over
// 165 by night, so upcoming faces show as quiet areas without a marked edge.
inline constexpr DayNight<ImU32> bench_face_upcoming_fill{IM_COL32(236, 242, 250, 225),
                                                          IM_COL32(20, 27, 38, 175)};
inline constexpr DayNight<ImU32> bench_dial_rim{IM_COL32(174, 188, 210, 235),
                                                IM_COL32(36, 44, 58, 220)};
// Fainter than the outer rim in both colour and alpha, 210 against 235 by day, so the outer circle
// stays the main one.
inline constexpr DayNight<ImU32> bench_dial_inner_rim{IM_COL32(210, 220, 234, 210),
                                                      IM_COL32(24, 30, 42, 180)};
inline constexpr DayNight<ImU32> bench_tick_major{IM_COL32(38, 52, 76, 245),
                                                  IM_COL32(148, 166, 194, 230)};
// The middle of three ranks. By day the ticks pale from major to minor, red 38, 88, 156, and by
// night they darken, 148, 96, 52; alpha falls along with them in both looks.
inline constexpr DayNight<ImU32> bench_tick_labelled{IM_COL32(88, 104, 130, 220),
                                                     IM_COL32(96, 112, 138, 210)};
inline constexpr DayNight<ImU32> bench_tick_minor{IM_COL32(156, 170, 192, 195),
                                                  IM_COL32(52, 62, 80, 180)};
inline constexpr DayNight<ImU32> bench_tick_label_major{IM_COL32(22, 34, 54, 255),
                                                        IM_COL32(198, 212, 234, 240)};
// Weaker than the major labels in both looks, with alphas of 230 and 210 against 255 and 240.
inline constexpr DayNight<ImU32> bench_tick_label{IM_COL32(84, 98, 124, 230),
                                                  IM_COL32(118, 132, 156, 210)};
inline constexpr DayNight<ImU32> bench_stone_outline{IM_COL32(42, 58, 86, 235),
                                                     IM_COL32(150, 168, 196, 215)};
// The dark side equals rough_legend_text.
inline constexpr DayNight<ImU32> bench_legend_text{IM_COL32(42, 54, 76, 255),
                                                   IM_COL32(174, 186, 206, 255)};
inline constexpr DayNight<ImU32> bench_diagram_caption{IM_COL32(68, 84, 110, 245),
                                                       IM_COL32(146, 160, 184, 230)};
// The dark side repeats the style's Text slot, so text on the dark bench matches the other panels;
// only daylight departs from it.
inline constexpr DayNight<ImVec4> bench_text{ImVec4{0.07f, 0.10f, 0.16f, 1.0f},
                                             ImVec4{0.92f, 0.94f, 0.97f, 1.0f}};
inline constexpr DayNight<ImVec4> bench_text_disabled{ImVec4{0.32f, 0.39f, 0.50f, 1.0f},
                                                      ImVec4{0.56f, 0.62f, 0.72f, 1.0f}};
// Resting, hovered and active darken by day, red 0.875, 0.805, 0.74, and lighten by night, 0.135,
// 0.195, 0.24. A new state should keep that direction in each look.
inline constexpr DayNight<ImVec4> bench_button{ImVec4{0.875f, 0.902f, 0.945f, 1.0f},
                                               ImVec4{0.135f, 0.16f, 0.205f, 1.0f}};
inline constexpr DayNight<ImVec4> bench_button_hovered{ImVec4{0.805f, 0.848f, 0.915f, 1.0f},
                                                       ImVec4{0.195f, 0.232f, 0.295f, 1.0f}};
inline constexpr DayNight<ImVec4> bench_button_active{ImVec4{0.74f, 0.795f, 0.88f, 1.0f},
                                                      ImVec4{0.24f, 0.285f, 0.36f, 1.0f}};
// White by day, so an input field stands out from the slightly grey bench_window_day.
inline constexpr DayNight<ImVec4> bench_frame{ImVec4{1.0f, 1.0f, 1.0f, 1.0f},
                                              ImVec4{0.095f, 0.115f, 0.152f, 1.0f}};
inline constexpr DayNight<ImVec4> bench_border{ImVec4{0.725f, 0.775f, 0.855f, 1.0f},
                                               ImVec4{0.20f, 0.238f, 0.305f, 1.0f}};
inline constexpr DayNight<ImVec4> bench_separator{ImVec4{0.80f, 0.84f, 0.90f, 1.0f},
                                                  ImVec4{0.18f, 0.215f, 0.275f, 1.0f}};
// The track changes with the look, while bench_progress, the bar on it, is one green for both and
// has to contrast with either track.
inline constexpr DayNight<ImVec4> bench_progress_track{ImVec4{0.84f, 0.88f, 0.93f, 1.0f},
                                                       ImVec4{0.11f, 0.14f, 0.19f, 1.0f}};
inline constexpr DayNight<ImVec4> bench_progress_label{ImVec4{0.12f, 0.18f, 0.28f, 1.0f},
                                                       ImVec4{0.76f, 0.84f, 0.92f, 1.0f}};
// The dark side has the values of library_card_facts.
inline constexpr DayNight<ImVec4> bench_machine_name{ImVec4{0.14f, 0.38f, 0.72f, 1.0f},
                                                     ImVec4{0.56f, 0.72f, 0.94f, 1.0f}};
inline constexpr DayNight<ImVec4> bench_reading_zero{ImVec4{0.18f, 0.24f, 0.34f, 1.0f},
                                                     ImVec4{0.72f, 0.78f, 0.86f, 1.0f}};
// Amber in both looks, while bench_reading_zero is a neutral blue-grey; the change of hue
// separates the two and not brightness alone.
inline constexpr DayNight<ImVec4> bench_reading{ImVec4{0.72f, 0.42f, 0.0f, 1.0f},
                                                ImVec4{0.95f, 0.74f, 0.28f, 1.0f}};
// The hovered and active fills are pairs, but the resting dark fill is the single constant
// bench_tool_button_night.
inline constexpr DayNight<ImVec4> bench_tool_button_hovered{ImVec4{0.815f, 0.855f, 0.92f, 1.0f},
                                                            ImVec4{0.165f, 0.198f, 0.258f, 1.0f}};
inline constexpr DayNight<ImVec4> bench_tool_button_active{ImVec4{0.755f, 0.805f, 0.89f, 1.0f},
                                                           ImVec4{0.195f, 0.24f, 0.315f, 1.0f}};
// Near black by day and near white by night; ask for it with the same flag as the button fills, or
// the label loses its contrast.
inline constexpr DayNight<ImVec4> bench_tool_text{ImVec4{0.08f, 0.12f, 0.2f, 1.0f},
                                                  ImVec4{0.9f, 0.93f, 0.97f, 1.0f}};

}  // namespace orvel::shell::desktop::theme::palette
