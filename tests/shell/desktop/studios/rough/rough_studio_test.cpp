// The Rough Studio window's parts over a real workstation, without Dear
// ImGui: the first fit's readouts, the texts of its numbers and the
// scrubbers' units, the views' common scale, and the overlay published to
// the viewport and withdrawn with the state.

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "shell/desktop/optics_fixture.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/studios/rough/rough_studio.hpp"
#include "shell/semantics/workstation_fixture.hpp"

namespace orvel::shell::desktop::detail {
namespace {

using shell::testing::Workstation;

// The longest side of the box, whichever axis it lies on.
double largest(const std::array<double, 3>& extent) { return std::max({extent[0], extent[1], extent[2]}); }

// Joins a real workstation to a studio state without an ImGui context, so tests call the studio's
// functions directly. The state starts closed, and tests that need the studio open set that
// themselves.
class RoughStudio : public testing::SynchronousStudio {
 protected:
  Workstation station;
  RoughStudioPanelState state{studio_workers()};

  // Makes the rough, the solid and the first fit in one call, without drawing a frame.
  void refresh() { ensure_rough_and_solid(station.model, state); }
};

TEST_F(RoughStudio, FirstOpenFitsTheDesignInATwelveMillimetrePebbleOfTourmaline) {
  refresh();
  ASSERT_TRUE(state.rough);
  EXPECT_EQ(state.rough->name, "Alluvial River Pebble");
  // The preset's size is the longest extent of the rough, not a mean or a fixed axis.
  EXPECT_NEAR(largest(state.rough->extent_mm()), 12.0, 1e-9);
  EXPECT_STREQ(rough_material(state.material).label, "Tourmaline (RI 1.62 | SG 3.06)");
  EXPECT_EQ(state.placement.width_mm, 6.0);
  EXPECT_EQ(state.placement.clearance_mm, 0.15);
  ASSERT_TRUE(state.solid);
  EXPECT_TRUE(state.evaluation.evaluated);
  // The fit was made within the same call, so the readouts below describe the current placement.
  EXPECT_FALSE(state.fit_stale);
  const std::vector<InstrumentCell> cells = rough_fit_cells(state);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_GT(state.evaluation.stone_carats, 0.0);
  // Tiles are compared with the text helpers rather than with literals, so a change in the weights
  // does not break the test; the helpers' own formats are checked separately below.
  EXPECT_EQ(cells[0].value, rough_ct_text(state.evaluation.stone_carats));
  EXPECT_EQ(cells[1].value, rough_ct_text(state.evaluation.rough_carats));
  EXPECT_EQ(cells[1].detail, rough_box_text(state.rough->extent_mm()));
  EXPECT_EQ(cells[2].value, rough_pct_text(state.evaluation.yield_percent));
}
// Feeds made-up evaluations straight to the tile, so each verdict is reached without having to
// find a placement that produces it.
TEST_F(RoughStudio, TheClearanceTileNamesTheVerdict) {
  struct Case {
    bool inside;
    bool clear;
    double clearance;
    std::uint64_t below;
    const char* value;
    const char* detail;
    std::uint32_t colour;
  };
  // Inside and clear together pick the verdict. A clear fit shows its signed clearance, so 0.2
  // reads +0.20 mm, while the other two put the number of points below the clearance first, as in
  // 5 pts (-0.30 mm).
  const Case cases[] = {
      {true, true, 0.2, 0, "SAFE FIT", "Clearance: +0.20 mm", rough_safe_colour},
      {true, false, 0.05, 2, "TIGHT MARGIN", "2 pts (0.05 mm)", rough_tight_colour},
      {false, false, -0.3, 5, "PROTRUDING", "5 pts (-0.30 mm)", rough_protruding_colour},
  };
  for (const Case& c : cases) {
    // Starts from an empty evaluation so that nothing carries over from the case before.
    state.evaluation = {};
    state.evaluation.evaluated = true;
    state.evaluation.inside = c.inside;
    state.evaluation.clear = c.clear;
    state.evaluation.min_clearance_mm = c.clearance;
    state.evaluation.vertices_below_clearance = c.below;
    // The clearance tile is the last of the cells.
    const InstrumentCell cell = rough_fit_cells(state).back();
    EXPECT_STREQ(cell.label, "CLEARANCE STATUS");
    EXPECT_EQ(cell.value, c.value);
    EXPECT_EQ(cell.detail, c.detail);
    EXPECT_EQ(cell.colour, c.colour) << c.value;
  }
}

TEST(RoughStudioTexts, NumbersAndScrubberUnits) {
  EXPECT_EQ(rough_mm_text(6.0), "6.00 mm");
  EXPECT_EQ(rough_ct_text(1.234), "1.23 ct");
  // Percentages keep one decimal, so 41.26 rounds to 41.3, while weights and lengths keep two.
  EXPECT_EQ(rough_pct_text(41.26), "41.3%");
  EXPECT_EQ(rough_deg_text(15.0), "15.00°");
  EXPECT_EQ(rough_box_text({12.0, 9.5, 7.25}), "12.00 x 9.50 x 7.25 mm");
  // The decimals follow the unit and not the digits in the text: 15.00° has two digits after the
  // point but gives 1, and 0.5 without a unit gives 2.
  const std::pair<const char*, ScrubberUnit> cases[] = {
      {"6.00 mm", {"mm", 2}}, {"15.00°", {"°", 1}}, {"0.5", {"", 2}}};
  for (const auto& [text, unit] : cases) {
    EXPECT_EQ(scrubber_unit(text).suffix, unit.suffix) << text;
    EXPECT_EQ(scrubber_unit(text).decimals, unit.decimals) << text;
  }
}

TEST(RoughOrthoViews, ShareOneScaleFromTheLargestExtent) {
  const authoring::RoughMesh rough = authoring::generate_rough_preset(authoring::RoughPreset::alluvial_pebble, 12.0);
  // A 500 by 600 panel with a stone 6 mm wide. The rough is larger at 12 mm, so it sets the
  // extent.
  const OrthoLayout layout = ortho_layout(500.0f, 600.0f, rough, 6.0);
  EXPECT_NEAR(layout.extent_mm, 12.0, 1e-9);
  // 574 high: top 309.96, bottom 256.04; halves of 246 are the tightest.
  EXPECT_NEAR(layout.top_height, 309.96f, 1e-3f);
  // The two heights add up to 566, which leaves 8 of the 574 between the rows.
  EXPECT_NEAR(layout.bottom_height, 256.04f, 1e-3f);
  EXPECT_EQ(layout.half_width, 246.0f);
  // The tightest half less 36 for margins is 210, and 210 over 12 mm gives 17.5 pixels per
  // millimetre for all the views.
  EXPECT_NEAR(layout.scale, (246.0f - 36.0f) / 12.0f, 1e-4f);
  // A stone wider than the rough sets the extent.
  EXPECT_NEAR(ortho_layout(500.0f, 600.0f, rough, 15.0).extent_mm, 15.0, 1e-9);
  // An empty rough and a tiny stone still divide by at least 2 mm.
  EXPECT_EQ(ortho_layout(500.0f, 600.0f, authoring::RoughMesh{}, 0.5).extent_mm, 2.0);
}

TEST(RoughOrthoViews, NeverLessThanOnePixelPerMillimetre) {
  const authoring::RoughMesh rough = authoring::generate_rough_preset(authoring::RoughPreset::tabular_slab, 80.0);
  // An 80 mm slab does not fit this small panel at a larger scale, so the result is the floor
  // itself and can be compared exactly.
  EXPECT_EQ(ortho_layout(260.0f, 260.0f, rough, 6.0).scale, 1.0f);
}

TEST(RoughOrthoViews, ScaleBarOnlyWhenTwoMillimetresAreReadable) {
  struct Case {
    float scale;
    float width;
    bool drawn;
  };
  // Both limits are inclusive: a scale of 6 makes the two millimetres 12 pixels long and is
  // enough, 5.9 is not, and a width of 50 passes where 49 fails. A wide panel does not make up for
  // a small scale.
  const Case cases[] = {{5.9f, 300.0f, false}, {6.0f, 300.0f, true}, {10.0f, 49.0f, false},
                        {10.0f, 50.0f, true},  {1.0f, 900.0f, false}};
  for (const Case& c : cases) EXPECT_EQ(scale_bar_drawn(c.scale, c.width), c.drawn) << c.scale << " " << c.width;
}

// Three different coordinates make a swapped or repeated axis show up: view 0 takes x and y, view
// 1 x and z, view 2 y and z.
TEST(RoughOrthoViews, EachViewTakesItsTwoAxes) {
  const geometry::Vec3 p{1.0, 2.0, 3.0};
  EXPECT_EQ(ortho_coordinates(0, p), (std::array<double, 2>{1.0, 2.0}));
  EXPECT_EQ(ortho_coordinates(1, p), (std::array<double, 2>{1.0, 3.0}));
  EXPECT_EQ(ortho_coordinates(2, p), (std::array<double, 2>{2.0, 3.0}));
}

TEST_F(RoughStudio, PlacedStoneDrawsOnlyWithOnePointPerVertex) {
  refresh();
  EXPECT_TRUE(placed_stone_drawable(state.evaluation, *state.solid));
  // Dropping one point from a copy breaks the pairing of placed points with the solid's vertices,
  // and the stone must then be refused rather than drawn with indices past the end.
  authoring::RoughFitEvaluation short_one = state.evaluation;
  short_one.placed_vertices.pop_back();
  EXPECT_FALSE(placed_stone_drawable(short_one, *state.solid));
  EXPECT_FALSE(placed_stone_drawable(authoring::RoughFitEvaluation{}, *state.solid));
}

// ---- The overlay ------------------------------------------------------------------

TEST_F(RoughStudio, TheEnvelopeOffPublishesNothing) {
  const RoughViewportOverlay other;
  set_rough_viewport_overlay(&other);  // a stale publication is withdrawn
  // The rough is made here by hand, so a missing rough cannot be the reason that nothing is
  // published.
  state.rough = authoring::generate_rough_preset(state.preset, state.preset_size_mm);
  state.show_envelope = false;
  sync_rough_viewport_overlay(station.model, state);
  EXPECT_EQ(rough_viewport_overlay(), nullptr);
  EXPECT_FALSE(state.overlay.visible);
}

// The viewport holds a plain pointer to the overlay inside the state, so a state must withdraw it
// on destruction or the pointer would dangle. It may withdraw only its own.
TEST_F(RoughStudio, AStateThatGoesWithdrawsItsOverlay) {
  const RoughViewportOverlay other;
  {
    RoughStudioPanelState gone{studio_workers()};
    gone.open = true;
    sync_rough_viewport_overlay(station.model, gone);
    // The address is compared, since the publication is the state's own overlay and not a copy.
    ASSERT_EQ(rough_viewport_overlay(), &gone.overlay);
  }
  EXPECT_EQ(rough_viewport_overlay(), nullptr);
  // Another's publication stays.
  set_rough_viewport_overlay(&other);
  { RoughStudioPanelState unpublished{studio_workers()}; }
  EXPECT_EQ(rough_viewport_overlay(), &other);
  // Clears the shared pointer before the local overlay goes out of scope, so later tests do not
  // find a dangling one.
  set_rough_viewport_overlay(nullptr);
}

TEST_F(RoughStudio, NoRoughAndAClosedStudioPublishNothing) {
  sync_rough_viewport_overlay(station.model, state);
  EXPECT_EQ(rough_viewport_overlay(), nullptr);
  EXPECT_FALSE(state.rough);  // the preset is not made for a studio never opened
}

TEST_F(RoughStudio, TheEnvelopeOnPublishesTheRoughAroundTheStone) {
  state.open = true;
  sync_rough_viewport_overlay(station.model, state);
  ASSERT_EQ(rough_viewport_overlay(), &state.overlay);
  const RoughViewportOverlay& overlay = state.overlay;
  EXPECT_TRUE(overlay.visible);
  // The rough is brought into the stone's model space, because the viewport draws the stone there.
  // Only the points move, so the triangles keep their indices and must match the rough's
  // unchanged.
  EXPECT_EQ(overlay.vertices, authoring::rough_in_stone_model_space(*state.rough, *state.solid, state.placement));
  EXPECT_EQ(overlay.triangles, state.rough->triangles);
  EXPECT_EQ(overlay.cut_weight_ct, state.evaluation.stone_carats);
  // Safe follows clear and not inside: a stone within the rough but under the wanted clearance is
  // not a safe fit.
  EXPECT_EQ(overlay.safe_fit, state.evaluation.clear);
}


TEST_F(RoughStudio, AStoneThatDoesNotCloseShowsNoOverlay) {
  // A second workstation is needed because the fixture's own holds a design that closes.
  Workstation open_station(shell::testing::project_with({testing::open_design()}));
  state.open = true;
  sync_rough_viewport_overlay(open_station.model, state);
  EXPECT_FALSE(state.solid);
  EXPECT_TRUE(state.rough);  // the header stays usable
  EXPECT_EQ(rough_viewport_overlay(), nullptr);
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
