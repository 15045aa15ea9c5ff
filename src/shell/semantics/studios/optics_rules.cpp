// The Optical Lab's pure parts: number texts, the material it follows, the
// steppers, the sweep's request and the heat map's geometry and colours.

#include <algorithm>
#include <array>
#include <cmath>

#include "domain/display.hpp"
#include "shell/semantics/studios/optics_rules.hpp"

namespace orvel::shell {

namespace display = domain::display;

std::string deg_text(double degrees) {
  return display::shown(display::Quantity::angle, degrees, '.') + "°";
}

std::string pct_text(double fraction) {
  return display::shown(display::Quantity::percent, fraction * 100.0, '.') + "%";
}

// The value is compared after scaling to percent, so the 0.05 limits mark where one decimal stops
// showing zero: 0.0004 is 0.04 percent and gives "0.0%", never "+0.0%" or "-0.0%". The sign is
// written by hand, so the number itself is formatted from its magnitude.
std::string signed_pct_text(double fraction) {
  const double p = fraction * 100.0;
  if (p > 0.05) return "+" + display::shown(display::Quantity::percent, std::fabs(p), '.') + "%";
  if (p < -0.05) return "-" + display::shown(display::Quantity::percent, std::fabs(p), '.') + "%";
  return "0.0%";
}

std::string ri_text(double ri) { return display::shown(display::Quantity::refractive_index, ri, '.'); }

std::string dispersion_text(double dispersion) {
  return display::shown(display::Quantity::ratio, dispersion, '.');
}

std::string width_text(double millimetres) {
  return display::shown(display::Quantity::millimetres, millimetres, '.') + " mm";
}

MaterialChoice material_for(const std::optional<domain::WorkingMaterial>& working, double dispersion,
                            std::span<const optics::MaterialConstants> table) {
  MaterialChoice choice;
  choice.dispersion = dispersion;
  if (working) {
    choice.ri = working->refractive_index;
    if (working->dispersion) choice.dispersion = *working->dispersion;
  } else {
    choice.ri = 1.54;
  }
  // The first row within the tolerance wins, not the nearest, so table order matters. A match
  // replaces even the working material's own dispersion, but the nD stays the design's: 1.76
  // beside a row at 1.77 sets the index and keeps 1.76.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (std::fabs(table[i].refractive_index - choice.ri) < 0.015) {
      choice.index = static_cast<std::int32_t>(i);
      choice.dispersion = table[i].dispersion;
      break;
    }
  }
  return choice;
}

std::string material_label(std::int32_t index, std::span<const optics::MaterialConstants> table) {
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return "Custom";
  return std::string(table[static_cast<std::size_t>(index)].display_name);
}

std::string material_item_text(const optics::MaterialConstants& material) {
  return std::string(material.display_name) + " (" + ri_text(material.refractive_index) + ")";
}

std::string short_material_name(std::string_view name) {
  const std::size_t paren = name.find('(');
  // Cutting "Iolite (cordierite)" at the parenthesis leaves "Iolite " with its blank, which the
  // loop below removes. A name without a parenthesis is only trimmed.
  if (paren != std::string_view::npos) name = name.substr(0, paren);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return std::string(name);
}

// Only the sign of the direction counts, and zero steps up. A step that would pass the limit lands
// on it: 1.11 stepped down gives 1.1.
double ri_stepped(double ri, int direction) {
  return direction < 0 ? std::max(ri - 0.02, 1.1) : std::min(ri + 0.02, 3.0);
}

double dispersion_stepped(double dispersion, int direction) {
  return direction < 0 ? std::max(dispersion - 0.005, 0.0) : std::min(dispersion + 0.005, 0.15);
}

double width_stepped(double millimetres, int direction) {
  return direction < 0 ? std::max(millimetres - 0.5, 2.0) : std::min(millimetres + 0.5, 50.0);
}

void step_ri(OpticsPanelState& state, int direction) {
  state.ri = ri_stepped(state.ri, direction);
  // The index is cleared even when the value already sat at its limit and did not move.
  state.material_index = -1;
}

void step_dispersion(OpticsPanelState& state, int direction) {
  state.dispersion = dispersion_stepped(state.dispersion, direction);
  state.material_index = -1;
}

void choose_material(OpticsPanelState& state, std::int32_t index,
                     std::span<const optics::MaterialConstants> table) {
  // An index outside the table leaves the state as it was. Otherwise index, nD and dispersion
  // change together, so the label and the numbers keep describing the same row.
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return;
  const optics::MaterialConstants& row = table[static_cast<std::size_t>(index)];
  state.material_index = index;
  state.ri = row.refractive_index;
  state.dispersion = row.dispersion;
}

// The limits lie between the angles that head_for_segment hands out, so 0, 12 and 15 degrees map
// back to segments 0, 1 and 2. Keep both functions in step when an angle changes.
std::int32_t head_segment(double head_degrees) {
  if (head_degrees < 1.0) return 0;
  return head_degrees < 14.0 ? 1 : 2;
}

double head_for_segment(std::int32_t segment) {
  if (segment == 1) return 12.0;
  return segment == 2 ? 15.0 : 0.0;
}

std::size_t sweep_steps(std::int32_t grid_choice) {
  switch (grid_choice) {
    case 0: return 7;
    case 2: return 11;
    default: return 9;
  }
}

authoring::AngleSweepRequest sweep_request(const OpticsPanelState& state) {
  authoring::AngleSweepRequest request;
  request.refractive_index = state.ri;
  request.dispersion = state.dispersion;
  request.absorption = 0.0;
  request.head_cone_degrees = state.head_shadow_deg;
  // Zero ranges: the optimizer lays its own around the reference tiers.
  request.crown_steps = sweep_steps(state.grid_choice);
  // Both axes take the same number of steps, so one grid choice sets the whole map.
  request.pavilion_steps = request.crown_steps;
  request.grid = 18;
  request.tilt_grid = 8;
  request.with_tilt_views = true;
  request.with_fire = true;
  // The cast to the enum checks nothing, so the stored number is first held to 0 to 3: -1 becomes
  // 0 and 7 becomes 3.
  request.preset = static_cast<authoring::MeritPreset>(std::clamp(state.merit_preset, 0, 3));
  return request;
}

namespace {

struct RampStop {
  double t;
  double rgb[3];
};

// Positions must ascend, and ramp_colour repeats the inner ones as literals when it picks a
// segment. Moving a stop here means changing the matching limit there.
constexpr std::array<RampStop, 5> ramp_stops{{
    {0.0, {18, 24, 38}},
    {0.3, {26, 72, 108}},
    {0.6, {44, 138, 196}},
    {0.84, {96, 194, 210}},
    {1.0, {244, 196, 82}},
}};

}  // namespace

std::uint32_t ramp_colour(double t) {
  std::size_t i = 3;
  if (t <= 0.3) {
    i = 0;
  } else if (t <= 0.6) {
    i = 1;
  } else if (t <= 0.84) {
    i = 2;
  }
  const RampStop& a = ramp_stops[i];
  const RampStop& b = ramp_stops[i + 1];
  // The share of the way from stop a to stop b. For t = 0.45 the segment runs from 0.3 to 0.6, so
  // u is 0.5 and the channels come to 35, 105 and 152.
  const double u = std::clamp((t - a.t) / std::max(b.t - a.t, 1e-6), 0.0, 1.0);
  std::uint32_t packed = 0xff000000u;
  for (int c = 0; c < 3; ++c) {
    // std::round rounds halves away from zero.
    const auto channel = static_cast<std::uint32_t>(std::round(a.rgb[c] + (b.rgb[c] - a.rgb[c]) * u));
    // Red goes into the lowest byte, then green, then blue, under the opaque alpha set above: 35,
    // 105, 152 packs to 0xff986923.
    packed |= std::min<std::uint32_t>(channel, 255u) << (8 * c);
  }
  return packed;
}

MeritScale merit_scale(std::span<const authoring::AngleMeritCandidate> candidates) {
  double hi = 0.0;
  double lo = 1.0;
  for (const authoring::AngleMeritCandidate& candidate : candidates) {
    if (!candidate.valid) continue;
    hi = std::max(hi, candidate.merit);
    lo = std::min(lo, candidate.merit);
  }
  MeritScale scale;
  if (hi <= lo + 1e-4) {
    // One merit everywhere tells nothing by its spread: show it on the
    // absolute scale instead of stretching nothing over the whole ramp.
    scale.low = 0.0;
    // If every merit is 0.6 the span is 1, and the cells sit at 0.6 on the ramp. A merit above 1
    // widens the span to itself so that it still fits.
    scale.span = hi < 1.0 ? 1.0 : hi;
  } else {
    scale.low = lo;
    scale.span = hi - lo;
  }
  scale.span = std::max(scale.span, 1e-6);
  return scale;
}

double merit_position(const MeritScale& scale, double merit) {
  return std::clamp((merit - scale.low) / scale.span, 0.0, 1.0);
}

float heat_frame_height(float available_height) {
  return std::clamp(available_height - 210.0f, 165.0f, 270.0f);
}

// The margins around the cells are 44 left, 12 right, 19 above and 28 below. The 80 pixel minimum
// holds even in a smaller frame, where the cells then reach past its edge. A zero count gives a
// zero cell size, which cell_at rejects.
HeatGrid heat_grid(float x, float y, float frame_w, float frame_h, std::size_t rows,
                   std::size_t columns) {
  HeatGrid grid;
  grid.gx = x + 44.0f;
  grid.gy = y + 19.0f;
  grid.width = std::max(frame_w - 44.0f - 12.0f, 80.0f);
  grid.height = std::max(frame_h - 19.0f - 28.0f, 80.0f);
  grid.rows = rows;
  grid.columns = columns;
  grid.cell_w = columns > 0 ? grid.width / static_cast<float>(columns) : 0.0f;
  grid.cell_h = rows > 0 ? grid.height / static_cast<float>(rows) : 0.0f;
  return grid;
}

// The row must be below grid.rows, since the unsigned subtraction would wrap. With nine rows, row
// 0 starts eight cells down and row 8 starts at gy.
CellBox cell_box(const HeatGrid& grid, std::size_t row, std::size_t column) {
  return {grid.gx + grid.cell_w * static_cast<float>(column),
          grid.gy + grid.cell_h * static_cast<float>(grid.rows - 1 - row)};
}

std::optional<std::size_t> cell_at(const HeatGrid& grid, float mouse_x, float mouse_y) {
  if (grid.rows == 0 || grid.columns == 0 || !(grid.cell_w > 0.0f) || !(grid.cell_h > 0.0f)) {
    return std::nullopt;
  }
  // Floor, not truncation: a pointer just left of or above the grid must not
  // land on the first column or the top row.
  const double column = std::floor((mouse_x - grid.gx) / grid.cell_w);
  const double from_top = std::floor((mouse_y - grid.gy) / grid.cell_h);
  // Negative positions must be gone before the casts below, because converting a negative double
  // to an unsigned type is undefined.
  if (column < 0.0 || from_top < 0.0) return std::nullopt;
  if (column >= static_cast<double>(grid.columns) || from_top >= static_cast<double>(grid.rows)) {
    return std::nullopt;
  }
  // Screen rows count from the top and candidates from the bottom, so the row is flipped before
  // the row-by-row index is built. On a 9×9 grid the top row's third cell is row 8, column 2,
  // index 74.
  const std::size_t row = grid.rows - 1 - static_cast<std::size_t>(from_top);
  return row * grid.columns + static_cast<std::size_t>(column);
}

std::optional<float> critical_line_x(const HeatGrid& grid, const authoring::AngleMeritResult& result) {
  if (!result.critical_angle_degrees || result.pavilion_angles.empty() || grid.columns == 0) {
    return std::nullopt;
  }
  const double critical = *result.critical_angle_degrees;
  const double p0 = result.pavilion_angles.front();
  const double p1 = result.pavilion_angles.back();
  // A single pavilion angle leaves no range to divide by, so it gives no line.
  if (!(p0 <= critical && critical <= p1) || p0 == p1) return std::nullopt;
  // Each swept angle stands at the centre of its column, hence columns - 1 intervals and the added
  // half cell. With nine columns from 38 to 42 degrees, a critical angle of 40 falls at 4.5 cells,
  // the middle of the grid.
  const double along = (critical - p0) / (p1 - p0) * static_cast<double>(grid.columns - 1) + 0.5;
  const double x = grid.gx + grid.cell_w * along;
  return static_cast<float>(std::clamp(x, static_cast<double>(grid.gx),
                                       static_cast<double>(grid.gx + grid.width)));
}

std::optional<MarkerPoint> base_marker(const HeatGrid& grid, const authoring::AngleMeritResult& result) {
  if (result.pavilion_angles.empty() || result.crown_angles.empty() || grid.rows == 0 ||
      grid.columns == 0) {
    return std::nullopt;
  }
  const double p0 = result.pavilion_angles.front();
  const double p1 = result.pavilion_angles.back();
  const double c0 = result.crown_angles.front();
  const double c1 = result.crown_angles.back();
  const double pav = result.baseline.pavilion_degrees;
  const double crown = result.baseline.crown_degrees;
  // Both axes need a real range, or the divisions below would be by zero.
  if (!(p0 < p1) || !(c0 < c1) || pav < p0 || pav > p1 || crown < c0 || crown > c1) return std::nullopt;
  const double x = grid.gx + grid.cell_w * ((pav - p0) / (p1 - p0) * static_cast<double>(grid.columns - 1) + 0.5);
  // Measured up from the bottom edge, since y grows downward while crown angles grow upward. The
  // lowest crown angle sits half a cell above the bottom, matching the row order of cell_box.
  const double y = grid.gy + grid.height -
                   grid.cell_h * ((crown - c0) / (c1 - c0) * static_cast<double>(grid.rows - 1) + 0.5);
  return MarkerPoint{static_cast<float>(x), static_cast<float>(y)};
}

void click_cell(OpticsPanelState& state, std::optional<std::size_t> hovered) {
  if (!hovered || !state.sweep || *hovered >= state.sweep->candidates.size()) return;
  if (!state.sweep->candidates[*hovered].valid) return;
  state.selected_candidate = *hovered;
}

std::string axis_angle_text(double degrees) {
  // The percent quantity is used here only for its single decimal; deg_text shows two.
  return display::shown(display::Quantity::percent, degrees, '.') + "°";
}

std::vector<BarSegment> energy_segments(const optics::OpticalReport& report, float width) {
  const double values[] = {report.return_15_to_45, report.return_beyond_45, report.return_within_15,
                           report.windowing, report.lost};
  // Paired by position with the values above, so the two lists must keep the same order.
  constexpr std::uint32_t colours[] = {0xff3434e0u, 0xff60be30u, 0xfff0843eu, 0xfff2ececu, 0xff322824u};
  double sum = 0.0;
  for (const double v : values) sum += std::max(v, 0.0);
  std::vector<BarSegment> segments;
  if (!(sum > 1e-6)) return segments;
  float left = 0.0f;
  for (std::size_t i = 0; i < 5; ++i) {
    const auto w = static_cast<float>(std::max(values[i], 0.0) / sum * width);
    // Skipping leaves the running edge where it was, so the next segment closes the gap and the
    // bar may end short of its width. At width 200 a share of 0.002 is 0.4 pixels and is dropped.
    if (w <= 0.5f) continue;
    segments.push_back({left, w, colours[i]});
    left += w;
  }
  return segments;
}

std::uint32_t matrix_row_fill(double row_ri, double panel_ri, std::size_t i) {
  if (std::fabs(row_ri - panel_ri) < 0.015) return 0xff4a2e1cu;
  return i % 2 == 1 ? 0xff17110eu : 0xff1c1511u;
}

std::uint32_t leak_marker_colour(double leak) {
  // The limits belong to the worse band: a leak of exactly 0.1 is already amber, and 0.25 is red.
  if (leak < 0.1) return 0xff84c63eu;
  return leak < 0.25 ? 0xff4cb6f2u : 0xff565cecu;
}

std::optional<float> optimize_button_x(float pane_width) {
  // The button keeps 76 pixels from the right edge while that position lies beyond 386. A pane of
  // 463 gives 387, and one of 462 gives nothing.
  if (pane_width - 76.0f > 386.0f) return pane_width - 76.0f;
  return std::nullopt;
}

}  // namespace orvel::shell
