// The Optical Lab's pure parts, without Dear ImGui: the material it follows,
// the steppers, the number texts, the heat map's ramp, scale and geometry,
// and the choice of the matrix's eight materials.

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "shell/semantics/semantics.hpp"
#include "shell/semantics/studios/optics_fixture.hpp"

namespace orvel::shell {
namespace {

// A match takes the dispersion from the table row and leaves the refractive index as asked. With
// no working material the index stays 1.54 while row 0, quartz at 1.548, supplies 0.013. Diamond
// brings 0.05 of its own and still gets the row's 0.044. Index -1 stands for no row within reach;
// the material's own dispersion then applies.
TEST(OpticsLabMaterial, FollowsTheWorkingMaterialToTheFirstNearRow) {
  const auto table = optics::materials();
  struct Case {
    const char* what;
    std::optional<domain::WorkingMaterial> working;
    // Used as the last resort: it shows up only in the final case, where no row matches and the
    // material brings no dispersion, so 0.011 passes through.
    double kept_dispersion;
    MaterialChoice expected;
  };
  const Case cases[] = {
      // 1.54 lies within 0.015 of quartz (1.548) before the exact iolite row.
      {"none", std::nullopt, 0.03, {0, 1.54, 0.013}},
      {"diamond", domain::WorkingMaterial{"diamond", 2.417, 0.05}, 0.01, {19, 2.417, 0.044}},
      // The first row within reach wins, not the nearest: pyrope (1.74)
      // comes before chrysoberyl (1.75) in the table.
      {"1.75", domain::WorkingMaterial{"", 1.75, std::nullopt}, 0.01, {12, 1.75, 0.022}},
      {"outside the table, own dispersion", domain::WorkingMaterial{"", 1.30, 0.02}, 0.01, {-1, 1.30, 0.02}},
      {"outside the table, none", domain::WorkingMaterial{"", 1.30, std::nullopt}, 0.011, {-1, 1.30, 0.011}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(material_for(c.working, c.kept_dispersion, table), c.expected) << c.what;
  }
}

TEST(OpticsLabMaterial, LabelIsTheRowNameOrCustom) {
  const auto table = optics::materials();
  // The size is pinned before the labels because 36 serves below as the first index past the end.
  // If the table grew, row 36 would have a name and the "Custom" check would no longer test the
  // upper bound.
  ASSERT_EQ(table.size(), 36u);
  EXPECT_EQ(material_label(0, table), "Quartz (rock crystal)");
  EXPECT_EQ(material_label(-1, table), "Custom");
  EXPECT_EQ(material_label(36, table), "Custom");
}

// Trailing blanks go as well, with or without a bracket, so "GGG  " becomes "GGG". A name that
// starts with the bracket leaves an empty string.
TEST(OpticsLabMaterial, ShortNamesAreCutBeforeTheBracket) {
  const std::pair<const char*, const char*> cases[] = {
      {"Iolite (cordierite)", "Iolite"},
      {"Blue zircon (high type)", "Blue zircon"},
      {"Diamond", "Diamond"},
      {"GGG  ", "GGG"},
      {"(unnamed)", ""},
  };
  for (const auto& [name, shortened] : cases) EXPECT_EQ(short_material_name(name), shortened) << name;
}

TEST(OpticsLabSteppers, ClampAtTheirEnds) {
  struct Case {
    // The three steppers share one signature, value and direction, so a single table can drive
    // them all.
    double (*step)(double, int);
    double value;
    int direction;
    double expected;
  };
  const Case cases[] = {
      {ri_stepped, 1.11, -1, 1.1},       {ri_stepped, 1.1, -1, 1.1},
      {ri_stepped, 2.99, +1, 3.0},       {ri_stepped, 1.54, +1, 1.56},
      {dispersion_stepped, 0.004, -1, 0.0}, {dispersion_stepped, 0.148, +1, 0.15},
      {dispersion_stepped, 0.013, +1, 0.018}, {width_stepped, 2.2, -1, 2.0},
      {width_stepped, 49.8, +1, 50.0},   {width_stepped, 8.0, +1, 8.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.step(c.value, c.direction), c.expected, 1e-12) << c.value << " " << c.direction;
  }
}

TEST(OpticsLabSteppers, AnyStepLeavesTheTableForCustom) {
  const auto table = optics::materials();
  OpticsPanelState state{testing::synchronous_workers()};
  choose_material(state, 19, table);
  EXPECT_EQ(state.material_index, 19);
  // Exact comparison holds here because the values come from the row unchanged. After a step they
  // are computed, which is why the dispersion further down, 0.013 + 0.005, is compared with a
  // tolerance.
  EXPECT_EQ(state.ri, 2.417);
  EXPECT_EQ(state.dispersion, 0.044);
  step_ri(state, -1);
  EXPECT_EQ(material_label(state.material_index, table), "Custom");
  choose_material(state, 0, table);
  step_dispersion(state, +1);
  EXPECT_EQ(material_label(state.material_index, table), "Custom");
  EXPECT_NEAR(state.dispersion, 0.018, 1e-12);
  choose_material(state, 40, table);  // outside: nothing changes
  // The dispersion step before had already left -1, so this also shows that 40 is not pulled back
  // to the last row, 35.
  EXPECT_EQ(state.material_index, -1);
}

// The segments split at 1 and 14 degrees, and each boundary belongs to the upper segment. The
// angles handed out for the segments, 0, 12 and 15, fall back into the segment they came from, so
// choosing one and reading it again is stable.
TEST(OpticsLabHead, SegmentsOfStoredAngles) {
  const std::pair<double, std::int32_t> cases[] = {{0.0, 0}, {0.99, 0}, {1.0, 1},  {12.0, 1},
                                                    {13.9, 1}, {14.0, 2}, {15.0, 2}, {40.0, 2}};
  for (const auto& [angle, segment] : cases) EXPECT_EQ(head_segment(angle), segment) << angle;
  EXPECT_EQ(head_for_segment(0), 0.0);
  EXPECT_EQ(head_for_segment(1), 12.0);
  EXPECT_EQ(head_for_segment(2), 15.0);
}

// The sign follows the rounded number and not the raw one: 0.0004 and -0.0004 both round to zero
// and print without a sign. A refractive index keeps a third decimal only when it has one, so
// 1.548 stays and 1.54 gets no trailing zero.
TEST(OpticsLabTexts, NumbersWithThePoint) {
  const std::pair<std::string, std::string> cases[] = {
      {signed_pct_text(0.0004), "0.0%"},  {signed_pct_text(0.0012), "+0.1%"},
      {signed_pct_text(-0.0123), "-1.2%"}, {signed_pct_text(-0.0004), "0.0%"},
      {pct_text(0.7234), "72.3%"},        {deg_text(34.5), "34.50°"},
      {ri_text(1.548), "1.548"},          {ri_text(1.54), "1.54"},
      {dispersion_text(0.013), "0.013"},  {width_text(8.0), "8.00 mm"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

// Red sits in the lowest byte. 0.45 lies halfway between the colours at 0.3 and 0.6, and each
// channel is the mean of the two: red 0x1a and 0x2c give 0x23. Positions below 0 or above 1 take
// the colour of the nearer end.
TEST(OpticsLabHeatMap, RampAtItsStopsAndBetween) {
  // Packed 0xAABBGGRR.
  const std::pair<double, std::uint32_t> cases[] = {
      {0.0, 0xff261812u},  {0.3, 0xff6c481au}, {0.45, 0xff986923u}, {0.6, 0xffc48a2cu},
      {0.84, 0xffd2c260u}, {1.0, 0xff52c4f4u}, {-0.5, 0xff261812u}, {1.5, 0xff52c4f4u},
  };
  for (const auto& [t, colour] : cases) EXPECT_EQ(ramp_colour(t), colour) << t;
}

authoring::AngleMeritCandidate candidate(bool valid, double merit) {
  authoring::AngleMeritCandidate c;
  c.valid = valid;
  c.merit = merit;
  return c;
}

// The scale starts at the lowest valid merit and spans to the highest: 0.2 and 0.8 give a span of
// 0.6, where counting the invalid 0.99 would give 0.79. With no valid candidate, or when the valid
// ones share one merit, it falls back to 0 and 1, so the span does not become zero.
TEST(OpticsLabHeatMap, ScaleOverValidCandidates) {
  using C = std::vector<authoring::AngleMeritCandidate>;
  struct Case {
    const char* what;
    C candidates;
    MeritScale expected;
  };
  const Case cases[] = {
      {"one merit everywhere", C{candidate(true, 0.62), candidate(true, 0.62)}, {0.0, 1.0}},
      {"spread, invalid left out", C{candidate(true, 0.2), candidate(true, 0.8), candidate(false, 0.99)}, {0.2, 0.6}},
      {"nothing valid", C{candidate(false, 0.5)}, {0.0, 1.0}},
      {"all perfect", C{candidate(true, 1.0), candidate(true, 1.0)}, {0.0, 1.0}},
  };
  for (const Case& c : cases) {
    const MeritScale scale = merit_scale(c.candidates);
    EXPECT_NEAR(scale.low, c.expected.low, 1e-12) << c.what;
    EXPECT_NEAR(scale.span, c.expected.span, 1e-12) << c.what;
  }
  // Every cell of one merit keeps that merit's colour on the 0 to 1 scale.
  const MeritScale flat = merit_scale(C{candidate(true, 0.62), candidate(true, 0.62)});
  // With low 0 and span 1, a merit is its own position on the ramp. A flat map therefore shows how
  // good its merit is and not an arbitrary end of the ramp.
  EXPECT_EQ(ramp_colour(merit_position(flat, 0.62)), ramp_colour(0.62));
}

TEST(OpticsLabHeatMap, GridGeometry) {
  EXPECT_EQ(heat_frame_height(100.0f), 165.0f);
  EXPECT_EQ(heat_frame_height(400.0f), 190.0f);
  EXPECT_EQ(heat_frame_height(900.0f), 270.0f);
  // The arguments are the frame's left, top, width and height, then 4 rows and 5 columns. The grid
  // sits 44 in from the left and 19 from the top, and loses 56 of the width and 47 of the height,
  // which leaves 400 by 200 and cells of 80 by 50.
  const HeatGrid grid = heat_grid(10.0f, 20.0f, 456.0f, 247.0f, 4, 5);
  EXPECT_EQ(grid.gx, 54.0f);
  EXPECT_EQ(grid.gy, 39.0f);
  EXPECT_EQ(grid.width, 400.0f);
  EXPECT_EQ(grid.height, 200.0f);
  EXPECT_EQ(grid.cell_w, 80.0f);
  EXPECT_EQ(grid.cell_h, 50.0f);
  // Row 0 at the bottom.
  EXPECT_EQ(cell_box(grid, 0, 0).top, 39.0f + 150.0f);
  // The row comes before the column. Row 3 and column 4 are the last of each, so the box starts
  // four cells of 80 from the left and touches the grid's top edge.
  EXPECT_EQ(cell_box(grid, 3, 4).left, 54.0f + 320.0f);
  EXPECT_EQ(cell_box(grid, 3, 4).top, 39.0f);
  // A tiny frame keeps a usable grid.
  const HeatGrid small = heat_grid(0.0f, 0.0f, 50.0f, 50.0f, 3, 3);
  // Taking the margins from a frame of 50 would leave a negative size; both sides stop at 80
  // instead.
  EXPECT_EQ(small.width, 80.0f);
  EXPECT_EQ(small.height, 80.0f);
}

// The index counts along the pavilion columns first and up the crown rows from the bottom: row
// times 5 plus column. The point (453, 40) is in column 4 of row 3, which gives 19. The grid
// covers 54 to 454 across and 39 to 239 down, and half a pixel outside already gives no cell.
TEST(OpticsLabHeatMap, PointerToCell) {
  const HeatGrid grid = heat_grid(10.0f, 20.0f, 456.0f, 247.0f, 4, 5);  // cells 80 × 50 from (54, 39)
  struct Case {
    const char* what;
    float x, y;
    std::optional<std::size_t> index;
  };
  const Case cases[] = {
      {"bottom left: lowest crown and pavilion", 55.0f, 238.0f, 0u},
      {"top right: highest of both", 453.0f, 40.0f, 19u},
      {"top left", 55.0f, 40.0f, 15u},
      {"second column, bottom row", 140.0f, 230.0f, 1u},
      {"left of the grid", 53.5f, 100.0f, std::nullopt},
      {"above the grid", 100.0f, 38.5f, std::nullopt},
      {"right of the grid", 454.5f, 100.0f, std::nullopt},
      {"below the grid", 100.0f, 239.5f, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_at(grid, c.x, c.y), c.index) << c.what;
}

authoring::AngleMeritResult result_with(std::vector<double> crowns, std::vector<double> pavilions,
                                        std::optional<double> critical) {
  authoring::AngleMeritResult result;
  result.crown_angles = std::move(crowns);
  result.pavilion_angles = std::move(pavilions);
  // The counts are read from the result's own vectors, because the arguments have just been moved
  // from.
  result.crown_steps = result.crown_angles.size();
  result.pavilion_steps = result.pavilion_angles.size();
  result.critical_angle_degrees = critical;
  // One candidate for each pair of angles, so that cell indices from the grid are valid indices
  // here.
  result.candidates.resize(result.crown_steps * result.pavilion_steps);
  return result;
}

// Angles sit at the centres of their columns, with straight interpolation between them. 39 is
// midway between 38 in column 1 and 40 in column 2, so its line falls on their shared edge, two
// cells in. Both ends of the range count as inside. When all pavilion angles are equal the range
// has no width to place a line in, and there is none.
TEST(OpticsLabHeatMap, CriticalLine) {
  const HeatGrid grid = heat_grid(10.0f, 20.0f, 456.0f, 247.0f, 4, 5);
  const std::vector<double> crowns{30, 32, 34, 36};
  const std::vector<double> pavilions{36, 38, 40, 42, 44};
  struct Case {
    const char* what;
    std::optional<double> critical;
    std::vector<double> pavilions;
    std::optional<float> x;
  };
  const Case cases[] = {
      {"at the last pavilion angle: the last column's centre", 44.0, pavilions, 54.0f + 80.0f * 4.5f},
      {"at the first: the first column's centre", 36.0, pavilions, 54.0f + 40.0f},
      {"between", 39.0, pavilions, 54.0f + 80.0f * 2.0f},
      {"below the range", 35.9, pavilions, std::nullopt},
      {"above the range", 44.1, pavilions, std::nullopt},
      {"no critical angle", std::nullopt, pavilions, std::nullopt},
      {"one pavilion angle only", 40.0, std::vector<double>{40, 40, 40, 40, 40}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<float> x = critical_line_x(grid, result_with(crowns, c.pavilions, c.critical));
    // Stops the test on a mismatch, since the expected value is dereferenced below once a line was
    // returned.
    ASSERT_EQ(x.has_value(), c.x.has_value()) << c.what;
    if (x) {
      EXPECT_NEAR(*x, *c.x, 1e-3) << c.what;
    }
  }
}

TEST(OpticsLabHeatMap, DesignMarkerSitsOnItsAngles) {
  const HeatGrid grid = heat_grid(10.0f, 20.0f, 456.0f, 247.0f, 4, 5);
  authoring::AngleMeritResult result = result_with({30, 32, 34, 36}, {36, 38, 40, 42, 44}, std::nullopt);
  result.baseline.crown_degrees = 30.0;
  result.baseline.pavilion_degrees = 44.0;
  const std::optional<MarkerPoint> marker = base_marker(grid, result);
  ASSERT_TRUE(marker);
  // The last column's centre and the bottom row's middle.
  EXPECT_NEAR(marker->x, 54.0f + 80.0f * 4.5f, 1e-3);
  EXPECT_NEAR(marker->y, 39.0f + 200.0f - 25.0f, 1e-3);
  // Only the crown leaves its range of 30 to 36 while the pavilion stays valid, so one angle
  // outside is enough to drop the marker.
  result.baseline.crown_degrees = 29.0;
  EXPECT_FALSE(base_marker(grid, result));
}

TEST(OpticsLabHeatMap, ClickChoosesOnlyValidCells) {
  OpticsPanelState state{testing::synchronous_workers()};
  // Two by two angles give four candidates: 1 and 2 exist and differ in validity, while 9 is past
  // the end.
  state.sweep = result_with({30, 32}, {38, 40}, std::nullopt);
  state.sweep->candidates[1].valid = true;
  state.sweep->candidates[2].valid = false;
  click_cell(state, 1u);
  EXPECT_EQ(state.selected_candidate, 1u);
  click_cell(state, 2u);  // dark cell: the choice stays
  EXPECT_EQ(state.selected_candidate, 1u);
  click_cell(state, 9u);  // beyond the candidates
  EXPECT_EQ(state.selected_candidate, 1u);
  click_cell(state, std::nullopt);
  EXPECT_EQ(state.selected_candidate, 1u);
}

// A choice that is not in the list gives 9 steps, the same as choice 1. The chosen number is used
// for both angles, so choice 2 asks for 11 by 11.
TEST(OpticsLabSweep, GridChoicesAndTheRequest) {
  const std::pair<std::int32_t, std::size_t> cases[] = {{0, 7}, {1, 9}, {2, 11}, {3, 9}, {-1, 9}};
  for (const auto& [choice, steps] : cases) EXPECT_EQ(sweep_steps(choice), steps) << choice;
  OpticsPanelState state{testing::synchronous_workers()};
  state.grid_choice = 2;
  state.ri = 1.77;
  state.dispersion = 0.018;
  state.head_shadow_deg = 12.0;
  state.merit_preset = 3;
  const authoring::AngleSweepRequest request = sweep_request(state);
  EXPECT_EQ(request.crown_steps, 11u);
  EXPECT_EQ(request.pavilion_steps, 11u);
  EXPECT_EQ(request.refractive_index, 1.77);
  EXPECT_EQ(request.dispersion, 0.018);
  EXPECT_EQ(request.head_cone_degrees, 12.0);
  EXPECT_EQ(request.crown_min_degrees, 0.0);
  EXPECT_EQ(request.pavilion_max_degrees, 0.0);
  EXPECT_EQ(request.grid, 18u);
  EXPECT_EQ(request.tilt_grid, 8u);
  EXPECT_TRUE(request.with_tilt_views);
  EXPECT_TRUE(request.with_fire);
  EXPECT_EQ(request.preset, authoring::MeritPreset::yield);
}

TEST(OpticsLabMatrix, EightDistinctRowsEachNearestItsTarget) {
  const auto table = optics::materials();
  const std::vector<std::size_t> taken = matrix_materials(table);
  ASSERT_EQ(taken.size(), 8u);
  EXPECT_EQ(std::set<std::size_t>(taken.begin(), taken.end()).size(), 8u);
  const double targets[] = {1.54, 1.58, 1.62, 1.66, 1.72, 1.77, 1.93, 2.42};
  // Two targets have no exact row: 1.66 is met by 1.665 and 2.42 by 2.417.
  const double expected_nd[] = {1.54, 1.58, 1.62, 1.665, 1.72, 1.77, 1.93, 2.417};
  for (std::size_t i = 0; i < 8; ++i) {
    double nearest = 1e9;
    for (const auto& row : table) nearest = std::min(nearest, std::fabs(row.refractive_index - targets[i]));
    // Distances are compared instead of row numbers, since several rows may lie equally near a
    // target.
    EXPECT_NEAR(std::fabs(table[taken[i]].refractive_index - targets[i]), nearest, 1e-12) << targets[i];
    EXPECT_EQ(table[taken[i]].refractive_index, expected_nd[i]) << targets[i];
  }
  EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end(), [&](std::size_t a, std::size_t b) {
    return table[a].refractive_index < table[b].refractive_index;
  }));
  // Iolite is at exactly 1.54 and beats quartz at 1.548. The matrix takes the nearest row, unlike
  // material_for, which stops at the first one within reach.
  EXPECT_EQ(short_material_name(table[taken.front()].display_name), "Iolite");
}

TEST(OpticsLabMatrix, EqualIndicesTakeDistinctRows) {
  // Eight rows of one nD: each target takes a row of its own.
  std::vector<optics::MaterialConstants> same(8);
  for (auto& row : same) row.refractive_index = 1.6;
  // All eight rows are equally near to every target. Unless a row already taken were passed over,
  // the same one would be chosen eight times and the set would shrink to one.
  const std::vector<std::size_t> taken = matrix_materials(same);
  EXPECT_EQ(std::set<std::size_t>(taken.begin(), taken.end()).size(), 8u);
  // A short table gives as many rows as it has.
  EXPECT_EQ(matrix_materials(std::span(same).first(3)).size(), 3u);
}

}  // namespace
}  // namespace orvel::shell

namespace orvel::shell {
namespace {

// A share times the bar's 400 pixels gives a segment's width: 0.5 is 200 and 0.25 is 100, so the
// dark one starts at 300. The share of 0.0005 would be 0.2 pixels wide.
TEST(OpticsLabPanelParts, EnergyBarSegments) {
  optics::OpticalReport report;
  report.return_15_to_45 = 0.5;
  report.return_beyond_45 = 0.25;
  report.return_within_15 = 0.0005;  // half a pixel or less: left out
  report.windowing = -0.2;           // clamped to nothing
  report.lost = 0.2495;
  const std::vector<BarSegment> segments = energy_segments(report, 400.0f);
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].colour, 0xff3434e0u);
  EXPECT_NEAR(segments[0].width, 200.0f, 1e-3);
  EXPECT_EQ(segments[1].colour, 0xff60be30u);
  EXPECT_NEAR(segments[1].left, 200.0f, 1e-3);
  EXPECT_EQ(segments[2].colour, 0xff322824u);
  // The dropped segment takes no room: dark follows green directly.
  EXPECT_NEAR(segments[2].left, 300.0f, 1e-3);
  EXPECT_TRUE(energy_segments(optics::OpticalReport{}, 400.0f).empty());
}

// Rows that are not in use alternate between two fills by odd and even position. The leak marker
// is green at 0.05, amber from 0.1 to 0.2 with both ends included, and red at 0.25. The button
// needs a width of 463 and then stands 76 from the right edge; one pixel less and there is no
// button.
TEST(OpticsLabPanelParts, MatrixRowColoursAndTheOptimizeButton) {
  // The material in use stands out even when it is a neighbour of the chosen one.
  EXPECT_EQ(matrix_row_fill(1.548, 1.54, 3), 0xff4a2e1cu);
  EXPECT_EQ(matrix_row_fill(1.58, 1.54, 1), 0xff17110eu);
  EXPECT_EQ(matrix_row_fill(1.58, 1.54, 2), 0xff1c1511u);
  const std::pair<double, std::uint32_t> leaks[] = {
      {0.05, 0xff84c63eu}, {0.1, 0xff4cb6f2u}, {0.2, 0xff4cb6f2u}, {0.25, 0xff565cecu}};
  for (const auto& [leak, colour] : leaks) EXPECT_EQ(leak_marker_colour(leak), colour) << leak;
  EXPECT_EQ(optimize_button_x(462.0f), std::nullopt);
  EXPECT_EQ(optimize_button_x(463.0f), 387.0f);
  EXPECT_EQ(axis_angle_text(40.75), "40.8°");
}

}  // namespace
}  // namespace orvel::shell
