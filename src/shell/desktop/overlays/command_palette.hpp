#pragma once

// The command palette: a keyboard-first launcher over the workstation's
// workspaces, views, transforms and file actions. The ranking is a pure
// function of the query so that it can be checked without a UI; drawing
// only reports the chosen command, and the workstation frame carries it out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::shell::desktop::detail {

struct CommandPaletteState {
  bool open = false;
  // Give the query field keyboard focus at the next draw.
  bool focus_input = false;
  // Index of the highlighted row within the current ranked list.
  std::int32_t selected = 0;
  // NUL-terminated, at most 127 bytes.
  std::array<char, 128> query{};
};

// Opening by the button or the key starts afresh: empty query, first row.
void open_palette(CommandPaletteState& state);

struct PaletteEntry {
  std::string_view command;
  std::string_view category;
  std::string_view title;
  std::string_view description;
};

// The table's order is the ranking's tie-break.
inline constexpr std::array<PaletteEntry, 26> palette_entries{{
    {"mode.design", "Workspace", "Switch to Design Workspace", "Main 3D viewport, facet table & inspector"},
    {"mode.cut_studio", "Workspace", "Open Cut Studio", "Procedural preforms & parametric cut families"},
    {"mode.optical_lab", "Workspace", "Open Optical Lab", "Angular / COS / ISO judges, 2D optimizer & 3D mesh export"},
    {"mode.rough", "Workspace", "Open Rough Studio", "Rough fitting, live 3D crystal envelope & yield"},
    {"mode.rough_wizard", "Workspace", "Run Best Cut Wizard for Rough", "Rank all 10 built-in cuts for active rough + material"},
    {"mode.library", "Workspace", "Open Pattern Library & Compare", "Browse curated/local patterns & compare A vs B"},
    {"mode.bench", "Workspace", "Open Bench Mode (Cutting Assistant)", "High-contrast mast & index readout with 3-pass lap tracking"},
    {"app.welcome", "Start", "Open Welcome Hub", "Recent files, quick actions & curated starter cuts"},
    {"cmd.design.new", "Design", "New Design...", "Create a new blank gemstone design in the project"},
    {"cmd.liveFacet.pavilion", "Design", "New Pavilion Tier", "Place a live uncommitted pavilion tier on the mast"},
    {"cmd.liveFacet.crown", "Design", "New Crown Tier", "Place a live uncommitted crown tier on the mast"},
    {"cmd.liveFacet.girdle", "Design", "New Girdle Tier", "Place a live uncommitted girdle tier on the mast"},
    {"cmd.transform.tangentRatio", "Transform", "Tangent Ratio Adaptation", "Adapt crown & pavilion angles for a target refractive index"},
    {"cmd.transform.outlineStretch", "Transform", "Outline Stretch (L/W)", "Scale design length-to-width ratio while solving meets"},
    {"cmd.transform.regear", "Transform", "Gear Ranking & Regear", "Convert index gear (96, 64, 72, 80, 120)"},
    {"cmd.tools.sizeAndWeight", "Tools", "Size and Weight...", "Set planning mm dimensions, SG & ideal carat weight"},
    {"cmd.edit.undo", "Edit", "Undo Last Change", "Step back one edit in project history"},
    {"cmd.edit.redo", "Edit", "Redo Change", "Re-apply undone edit"},
    {"cmd.view.crown", "Viewport", "Camera: Crown View", "Snap camera face-up onto crown"},
    {"cmd.view.pavilion", "Viewport", "Camera: Pavilion View", "Snap camera onto pavilion culet"},
    {"cmd.view.profile", "Viewport", "Camera: Profile View", "Snap camera to side profile"},
    {"cmd.view.threeQuarter", "Viewport", "Camera: 3/4 Perspective", "Restore classic 3/4 view angle"},
    {"cmd.view.presentation", "Viewport", "Toggle Presentation View", "Edge-to-edge full-window gemstone display"},
    {"dialog.open", "File", "Open Project...", "Open a saved .korvand project archive"},
    {"dialog.import", "File", "Import Design (.asc / .gcs)...", "Import GemCad ASCII or Gem Cut Studio file"},
    {"dialog.pdf", "Export", "Export Printable Bench Sheet (PDF)...", "Generate publication-grade faceting diagram & cut sheet"},
}};

struct Scored {
  std::size_t row = 0;  // index into palette_entries
  std::int32_t score = 0;

  friend bool operator==(const Scored&, const Scored&) = default;
};

// Every row the query matches, best first; equal scores keep table order.
// Letter case is ignored; spaces count. An empty query lists all at 100; a
// query found whole scores 500 when the title begins with it, else 300; its
// letters found in order score 150.
std::vector<Scored> rank_palette(std::string_view query);

// The selection after this frame's keys over a list of `count` rows: Down
// wins over Up, both wrap, and the result is kept inside the list (0 when
// the list is empty).
std::int32_t step_palette_selection(std::int32_t selected, std::size_t count, bool down, bool up);

// Draws the palette while open and returns the command of the row chosen in
// this frame (which also closes it), or empty text. Needs a UI frame.
std::string draw_command_palette(CommandPaletteState& state);

}  // namespace orvel::shell::desktop::detail
