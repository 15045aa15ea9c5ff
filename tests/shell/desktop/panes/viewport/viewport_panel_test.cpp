// The viewport panel's pieces: the model's requests on the controller, the
// pick ray's text, the image tiles, the tier on the mast's click targets,
// the toolbar's fit, the pinch feed, faces turned to the camera, the number
// field, the ledger probes and the navigation guard.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/panes/viewport/viewport_fixture.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::PanelHarness;
using testing::ProbeGuard;
using testing::WidgetsHarness;

// ---- Requests ----------------------------------------------------------------

struct RequestCase {
  std::string verb;
  std::string argument;
  NumericLocale locale = NumericLocale::en_us;
  // The defaults are the settings an untouched controller is expected to show, so a row that stops
  // early also asserts that the remaining settings did not move. Rows fill the fields by position,
  // so a new field belongs at the end.
  double exposure = 1.0;
  double size_mm = 8.0;
  double head_shadow = 10.0;
  // Empty means the request must leave the material's key empty, not merely its colour unchanged.
  std::optional<renderer::Color> tint;
};

// Each row sends one request and then checks all the settings, so a request that spills into a
// neighbouring setting fails as well.
TEST(ViewportRequests, PreviewSettingsReadTheirArgumentsOrStayAsTheyWere) {
  // Exposure and size are clamped: 10 becomes 4 and 0.1 becomes 0.25, while a size of 55 becomes
  // 40. The head shadow is refused instead, so 15.01 leaves the 10 in place where 15 is taken. A
  // colour part that reads as a number is held to 0.01 to 1, but one that does not read stays at
  // 0: "0;0;0" gives 0.01 three times, "0.5;x" gives 0.5, 0, 0, and the surplus fourth part in
  // "1;1;1;1" costs the third its value.
  const std::vector<RequestCase> cases{
      {"exposure", "10", NumericLocale::en_us, 4.0},
      {"exposure", "0.1", NumericLocale::en_us, 0.25},
      {"exposure", "2,5", NumericLocale::de_de, 2.5},
      {"exposure", "bright", NumericLocale::en_us, 1.0},
      {"exposure", "nan", NumericLocale::en_us, 1.0},
      {"size", "0.5", NumericLocale::en_us, 1.0, 1.0},
      {"size", "55", NumericLocale::en_us, 1.0, 40.0},
      {"size", "wide", NumericLocale::en_us, 1.0, 8.0},
      // Only an angle of the list's range: the preview draws no other.
      {"head_shadow", "-5", NumericLocale::en_us, 1.0, 8.0, 10.0},
      {"head_shadow", "1e308", NumericLocale::en_us, 1.0, 8.0, 10.0},
      {"head_shadow", "15.01", NumericLocale::en_us, 1.0, 8.0, 10.0},
      {"head_shadow", "15", NumericLocale::en_us, 1.0, 8.0, 15.0},
      {"head_shadow", "2,5", NumericLocale::de_de, 1.0, 8.0, 2.5},
      {"body_color", "0.5;x", NumericLocale::en_us, 1.0, 8.0, 10.0, renderer::Color{0.5f, 0.0f, 0.0f, 1.0f}},
      {"body_color", "0;0;0", NumericLocale::en_us, 1.0, 8.0, 10.0, renderer::Color{0.01f, 0.01f, 0.01f, 1.0f}},
      {"body_color", "0,2; 0,4; 0,6", NumericLocale::de_de, 1.0, 8.0, 10.0,
       renderer::Color{0.2f, 0.4f, 0.6f, 1.0f}},
      {"body_color", "1;1;1;1", NumericLocale::en_us, 1.0, 8.0, 10.0, renderer::Color{1.0f, 1.0f, 0.0f, 1.0f}},
      {"body_color", "1e308; 2; -1e308", NumericLocale::en_us, 1.0, 8.0, 10.0,
       renderer::Color{1.0f, 1.0f, 0.01f, 1.0f}},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.verb + " " + c.argument);
    // A fresh controller for each row, because a refused request is only recognisable against the
    // starting values.
    viewport::Controller controller(true);
    detail::apply_viewport_request(controller, ViewportRequest{c.verb, c.argument}, c.locale);
    const viewport::PreviewSettings& preview = controller.preview();
    EXPECT_DOUBLE_EQ(preview.exposure, c.exposure);
    EXPECT_DOUBLE_EQ(preview.size_mm, c.size_mm);
    EXPECT_DOUBLE_EQ(preview.head_shadow, c.head_shadow);
    // A tint that is taken also detaches the material from the catalogue: the key turns to
    // "Custom" and the catalogue id is emptied, so the preview no longer claims a listed material
    // whose colour it does not show.
    if (c.tint) {
      EXPECT_EQ(preview.material.tint, *c.tint);
      EXPECT_EQ(preview.material.key, "Custom");
      EXPECT_TRUE(preview.catalog_id.empty());
    } else {
      EXPECT_EQ(preview.material.key, "");
    }
  }
}

// A view request replaces the whole camera except for its projection, and its name is matched with
// regard to case: "crown" does nothing where "Crown" turns the stone.
TEST(ViewportRequests, ViewsKeepTheProjectionAndIgnoreWordsThatAreNoView) {
  viewport::Controller controller(true);
  // Held by value, so the comparison after the request is against the camera as it was before it.
  const viewport::OrbitCamera start = controller.camera();
  detail::apply_viewport_request(controller, {"view", "crown"}, NumericLocale::en_us);
  EXPECT_EQ(controller.camera(), start);

  detail::apply_viewport_request(controller, {"projection", "orthographic"}, NumericLocale::en_us);
  detail::apply_viewport_request(controller, {"view", "Crown"}, NumericLocale::en_us);
  // The expected camera is the standard view with only the projection overwritten, so a view that
  // also kept the old angle or distance would fail.
  viewport::OrbitCamera crown = viewport::standard_view(viewport::StandardView::crown);
  crown.projection = viewport::Projection::orthographic;
  EXPECT_EQ(controller.camera(), crown);

  // Standard views of their own projection still take the current one.
  detail::apply_viewport_request(controller, {"projection", "perspective"}, NumericLocale::en_us);
  // One controller runs through all the named views, so each must also replace whatever the view
  // before it left behind.
  for (const detail::NamedView& named : detail::standard_views()) {
    detail::apply_viewport_request(controller, {"view", std::string(named.name)}, NumericLocale::en_us);
    viewport::OrbitCamera expected = viewport::standard_view(named.view);
    expected.projection = viewport::Projection::perspective;
    EXPECT_EQ(controller.camera(), expected) << named.name;
  }
}

// Words are matched exactly, and an unknown one leaves the setting alone. Each refused word is
// sent while the setting differs from what a lenient match would give, since otherwise ignoring
// and obeying it would look the same.
TEST(ViewportRequests, ModeLabelsLightingAndMore) {
  // A controller built with false has no gem mode to offer, so the request is dropped and the mode
  // stays on engineering.
  viewport::Controller gemless(false);
  detail::apply_viewport_request(gemless, {"mode", "gem"}, NumericLocale::en_us);
  EXPECT_EQ(gemless.mode(), renderer::ViewMode::engineering);

  viewport::Controller controller(true);
  detail::apply_viewport_request(controller, {"mode", "engineering"}, NumericLocale::en_us);
  EXPECT_EQ(controller.mode(), renderer::ViewMode::engineering);
  detail::apply_viewport_request(controller, {"mode", "Gem"}, NumericLocale::en_us);
  EXPECT_EQ(controller.mode(), renderer::ViewMode::engineering);
  detail::apply_viewport_request(controller, {"mode", "gem"}, NumericLocale::en_us);
  EXPECT_EQ(controller.mode(), renderer::ViewMode::gem);

  detail::apply_viewport_request(controller, {"labels", "off"}, NumericLocale::en_us);
  EXPECT_FALSE(controller.labels_visible());
  detail::apply_viewport_request(controller, {"labels", "On"}, NumericLocale::en_us);
  EXPECT_FALSE(controller.labels_visible());
  detail::apply_viewport_request(controller, {"labels", "on"}, NumericLocale::en_us);
  EXPECT_TRUE(controller.labels_visible());

  detail::apply_viewport_request(controller, {"lighting", "Jeweler's Spot"}, NumericLocale::en_us);
  EXPECT_EQ(controller.preview().lighting, renderer::LightingModel::jeweler_spot);
  detail::apply_viewport_request(controller, {"lighting", "Candle"}, NumericLocale::en_us);
  EXPECT_EQ(controller.preview().lighting, renderer::LightingModel::jeweler_spot);

  // This flag lives outside the controller and outlasts the test. It is cleared first so that the
  // request alone can set it, and cleared again at the end so that later tests do not find it
  // raised.
  detail::more_requested() = false;
  detail::apply_viewport_request(controller, {"more", ""}, NumericLocale::en_us);
  EXPECT_TRUE(detail::more_requested());
  detail::more_requested() = false;
}

// ---- Small pieces ------------------------------------------------------------

TEST(ViewportPickRay, NumbersCarrySeventeenSignificantDigits) {
  // Seventeen significant digits are enough for a double to read back as the same value, which is
  // why 0.1 appears as 0.10000000000000001. Whole numbers carry no trailing zeros, so -2 stays
  // "-2".
  const viewport::Ray ray{{0.1, 1.0 / 3.0, -2.0}, {0.0, -0.6, 0.8}};
  EXPECT_EQ(detail::pick_ray_value(ray),
            "0.10000000000000001;0.33333333333333331;-2;0;-0.59999999999999998;0.80000000000000004");
  // Very small and very large magnitudes switch to exponent form, while 123456789.125 is exact in
  // binary and prints unchanged.
  const viewport::Ray tiny{{1e-20, 123456789.125, 1e300}, {1.0, 0.0, 0.0}};
  EXPECT_EQ(detail::pick_ray_value(tiny), "9.9999999999999995e-21;123456789.125;1.0000000000000001e+300;1;0;0");
}

TEST(ViewportImage, DrawnInTilesOfAtMost512Pixels) {
  struct Case {
    ImVec2 size;
    std::size_t columns;
    std::size_t rows;
  };
  // The count is the size divided by 512, rounded up: 1100 needs 3 columns, 513 already needs 2
  // and 512 still needs 1. The tiles share the size evenly, so 1100 gives three of about 366.7
  // pixels and not two full ones with a narrow rest.
  for (const Case& c : {Case{{1100, 300}, 3, 1}, Case{{512, 512}, 1, 1}, Case{{513, 64}, 2, 1},
                        Case{{64, 1025}, 1, 3}}) {
    SCOPED_TRACE(std::to_string(c.size.x) + " x " + std::to_string(c.size.y));
    // An origin away from zero, unequal in x and y, exposes a tile that forgets the offset or
    // swaps the axes.
    const ImVec2 origin(10.0f, 20.0f);
    const auto tiles = detail::image_tiles(origin, ImVec2(origin.x + c.size.x, origin.y + c.size.y));
    ASSERT_EQ(tiles.size(), c.columns * c.rows);
    // Rows outer, columns inner; together they cover the image and the
    // whole texture exactly once.
    float area = 0.0f;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
      // Undoes the row by row order: with 3 columns, tile 2 is column 2 of row 0.
      const std::size_t i = k % c.columns;
      const std::size_t j = k / c.columns;
      EXPECT_FLOAT_EQ(tiles[k].uv0.x, static_cast<float>(i) / c.columns);
      EXPECT_FLOAT_EQ(tiles[k].uv1.y, static_cast<float>(j + 1) / c.rows);
      EXPECT_FLOAT_EQ(tiles[k].min.x, origin.x + tiles[k].uv0.x * c.size.x);
      EXPECT_FLOAT_EQ(tiles[k].max.y, origin.y + tiles[k].uv1.y * c.size.y);
      area += (tiles[k].max.x - tiles[k].min.x) * (tiles[k].max.y - tiles[k].min.y);
    }
    // The tolerance is a ten-thousandth of the image's area, 33 square pixels for 1100 by 300.
    // That absorbs float rounding, yet a missing or doubled tile is far larger.
    EXPECT_NEAR(area, c.size.x * c.size.y, 1e-2f * c.size.x * c.size.y / 100.0f);
    EXPECT_FLOAT_EQ(tiles.back().max.x, origin.x + c.size.x);
  }
}

// Both limits are strict, and a meet within reach is preferred to an edge however close the edge
// is. Only when no meet qualifies are the edges measured.
TEST(ViewportLiveClick, AMeetWithinTenPixelsWinsElseTheEdgeWithinSix) {
  const ImVec2 mouse(100.0f, 100.0f);
  // The last edge has its one projected end right under the mouse. It must still be skipped, or it
  // would beat edge 4;2, which is 1 pixel away.
  const std::vector<detail::ScreenEdge> edges{
      {3, 8, ImVec2(90.0f, 106.0f), ImVec2(120.0f, 106.0f)},     // 6 px below: too far
      {4, 2, ImVec2(90.0f, 101.0f), ImVec2(120.0f, 101.0f)},     // 1 px below
      {5, 6, std::nullopt, ImVec2(100.0f, 100.0f)},              // an end that does not project
  };
  struct Case {
    std::string name;
    std::vector<detail::ScreenMeet> meets;
    std::vector<detail::ScreenEdge> edges;
    std::optional<detail::LiveClick> expected;
  };
  // In the row of equals the distances are 5, 4 and 4, so meet 2 wins over meet 3 by coming first.
  // In the row beyond the end, the nearest point is the end itself at (103, 96), and 3 across and
  // 4 up make 5 pixels, inside the limit of 6. An edge's argument keeps its two numbers in the
  // given order, "4;2" and not "2;4".
  const std::vector<Case> cases{
      {"meet at 9 px beats a nearer edge", {{7, ImVec2(109.0f, 100.0f)}}, edges,
       detail::LiveClick{"liveFacet.lockMeet", "7"}},
      {"meet at 10 px falls to the edge", {{7, ImVec2(110.0f, 100.0f)}}, edges,
       detail::LiveClick{"liveFacet.pickEdge", "4;2"}},
      {"nearest meet, first of equals",
       {{1, ImVec2(105.0f, 100.0f)}, {2, ImVec2(100.0f, 104.0f)}, {3, ImVec2(96.0f, 100.0f)}}, edges,
       detail::LiveClick{"liveFacet.lockMeet", "2"}},
      {"meet that does not project", {{7, std::nullopt}}, edges, detail::LiveClick{"liveFacet.pickEdge", "4;2"}},
      {"edge at exactly 6 px", {}, {edges[0]}, std::nullopt},
      {"edge at 5.9 px", {}, {{3, 8, ImVec2(90.0f, 105.9f), ImVec2(120.0f, 105.9f)}},
       detail::LiveClick{"liveFacet.pickEdge", "3;8"}},
      {"edge beyond its end is measured to the end", {}, {{1, 9, ImVec2(103.0f, 96.0f), ImVec2(140.0f, 96.0f)}},
       detail::LiveClick{"liveFacet.pickEdge", "1;9"}},
      {"nothing near", {{7, ImVec2(200.0f, 100.0f)}}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::live_click(c.meets, c.edges, mouse), c.expected);
  }
}

// Items are placed from the left until one does not fit; that one and all after it overflow, which
// keeps the order of the toolbar. With a right edge of 150, "a" ends at 62 and "b" would end at
// 154, so the short "c" overflows too although it alone would have fitted.
TEST(ViewportToolbarFit, CandidatesOverflowInOrderOnceOneDoesNotFit) {
  using Items = std::vector<detail::ToolbarFitItem>;
  struct Case {
    std::string name;
    Items items;
    float right;
    std::optional<float> more;
    detail::ToolbarFit expected;
  };
  // Ordered comparisons with NaN are false, so a check that asks whether an item is too wide would
  // let it through. The NaN rows demand the opposite, that an unknown width or edge counts as not
  // fitting.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Spacing 8: the first gap is 12, later gaps 2; the last item reserves 4.
  const std::vector<Case> cases{
      {"all fit", {{"a", 50}, {"b", 50}}, 200, 40.0f, {{"a", "b"}, {}}},
      {"a later short item still overflows", {{"a", 50}, {"b", 90}, {"c", 5}}, 150, 30.0f, {{"a"}, {"b", "c"}}},
      {"a line equal to the budget fits", {{"a", 50}, {"b", 50}}, 0 + 12 + 50 + 2 + 50 + 4, 40.0f,
       {{"a", "b"}, {}}},
      {"one pixel short overflows", {{"a", 50}, {"b", 50}}, 12 + 50 + 2 + 50 + 4 - 1, 40.0f, {{"a"}, {"b"}}},
      {"the last needs only 4 of reserve", {{"a", 50}}, 12 + 50 + 4, 40.0f, {{"a"}, {}}},
      {"an earlier item of the same width needs the more reserve", {{"a", 50}, {"b", 1}}, 12 + 50 + 4, 40.0f,
       {{}, {"a", "b"}}},
      {"without more every item reserves 4", {{"a", 50}, {"b", 1}}, 12 + 50 + 2 + 1 + 4, std::nullopt,
       {{"a", "b"}, {}}},
      {"NaN never fits", {{"a", nan}, {"b", 1}}, 1000, 40.0f, {{}, {"a", "b"}}},
      {"NaN right edge fits nothing", {{"a", 1}}, nan, 40.0f, {{}, {"a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::fit_toolbar(c.items, 0.0f, c.right, 8.0f, c.more), c.expected);
  }
}

// ---- Pinch, wheel and drags ----------------------------------------------------

TEST(ViewportPinch, OnlyFactorsStrictlyBetweenTheBoundsCount) {
  (void)detail::take_viewport_pinch_scale();
  // The bounds 0.05 and 20 are themselves refused, as are zero, negative and non-finite factors.
  // Factors multiply up, so a single one of these let through would spoil the whole product.
  for (const float ignored : {0.05f, 20.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, -2.0f,
                              std::numeric_limits<float>::infinity()}) {
    detail::feed_viewport_pinch_scale(ignored);
  }
  // 1 is the neutral factor, meaning no pinch.
  EXPECT_EQ(detail::take_viewport_pinch_scale(), 1.0f);
  // Two feeds before one take multiply to 0.25, and taking resets the product to 1 so that a pinch
  // is applied once. Powers of two are exact in float, which allows the plain equality.
  detail::feed_viewport_pinch_scale(0.5f);
  detail::feed_viewport_pinch_scale(0.5f);
  EXPECT_EQ(detail::take_viewport_pinch_scale(), 0.25f);
  EXPECT_EQ(detail::take_viewport_pinch_scale(), 1.0f);
}

// ---- Faces turned to the camera ---------------------------------------------------

geometry::Solid cube_at(const geometry::Vec3& centre) {
  geometry::Solid solid;
  // The bits of i choose the corner: bit 0 is the side in x, bit 1 in y and bit 2 in z. Corner 5
  // is thus +x, -y, +z, and the cube's sides are 2 long.
  for (int i = 0; i < 8; ++i) {
    geometry::Vertex vertex;
    vertex.position = {centre.x + ((i & 1) ? 1.0 : -1.0), centre.y + ((i & 2) ? 1.0 : -1.0),
                       centre.z + ((i & 4) ? 1.0 : -1.0)};
    solid.vertices.push_back(vertex);
  }
  // -x, +x, -y, +y, -z, +z; some loops clockwise from outside on purpose.
  const std::vector<std::vector<std::uint64_t>> loops{{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 1, 5, 4},
                                                      {2, 6, 7, 3}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  // Only the two y loops run counter-clockwise seen from outside. The +x loop 1, 5, 7, 3 gives a
  // normal toward -x, so trusting the winding would report the -x face in place of the +x one.
  for (const auto& loop : loops) solid.faces.push_back(geometry::Face{"f", loop, 4.0});
  return solid;
}

TEST(ViewportCenterMeet, FacesTowardTheCameraWhereverTheStoneStands) {
  struct Case {
    std::string name;
    geometry::Vec3 centre;
    bool orthographic;
  };
  // Away from the origin, a face's position no longer tells which way is out: with the centre at x
  // = 100 the -x face lies at 99, still on the positive side. Outward has to be judged from the
  // solid itself.
  for (const Case& c : {Case{"at the origin", {0, 0, 0}, false}, Case{"far off the origin", {100, 0, 0}, false},
                        Case{"far off, orthographic", {100, -40, 7}, true}}) {
    SCOPED_TRACE(c.name);
    renderer::Camera camera;
    camera.orthographic = c.orthographic;
    camera.target = c.centre;
    // The eye is level with the centre, so the four side faces must not count. In the orthographic
    // case they are exactly edge-on, and edge-on is not facing.
    camera.eye = {c.centre.x + 10.0, c.centre.y, c.centre.z};
    // Only the +x face looks at an eye on the +x axis.
    EXPECT_EQ(detail::facing_faces(cube_at(c.centre), camera),
              (std::vector<bool>{false, true, false, false, false, false}));
  }
}

// ---- Number fields -------------------------------------------------------------------

// The exposure field as the render settings show it, with this value text.
Node exposure_node(std::string value) {
  Node node;
  node.id = "viewport.render.exposure";
  node.role = Role::numeric_field;
  node.name = "Exposure";
  node.value = std::move(value);
  node.states = {State::enabled};
  node.actions = {ActionKind::focus, ActionKind::set_value};
  return node;
}

// Plays a whole drag through real input frames, then reads back the last request the field sent to
// the model.
TEST(ViewportNumberField, ADragSendsTheNumberInTheModelsLocale) {
  struct Case {
    NumericLocale locale;
    std::string value;
    float start;
    char separator;
  };
  // "bright" and "50%" do not read as numbers, so their drags start at the lowest value, 0.25.
  // "1,50" reads as 1.5 only in the German locale.
  for (const Case& c : {Case{NumericLocale::en_us, "bright", 0.25f, '.'}, Case{NumericLocale::de_de, "1,50", 1.5f, ','},
                        Case{NumericLocale::en_us, "50%", 0.25f, '.'}}) {
    SCOPED_TRACE(c.value);
    WidgetsHarness ui;
    ui.station.model.set_viewport_state(shell::testing::reported_viewport(true, true));
    ui.station.model.set_numeric_locale(c.locale);
    const Node node = exposure_node(c.value);
    const auto draw = [&] { ui.frame([&] { detail::draw_number(ui.station.model, node, 0.01f, 0.25f, 4.0f); }); };
    // The field has to be drawn once before the ledger can tell where it lies.
    draw();
    const detail::LedgerEntry* field = nullptr;
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == node.id) field = &entry;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, "Exposure: " + c.value);
    // The position is copied out now because the pointer leads into the ledger of the current
    // frame, which the next draw replaces.
    const ImVec2 at(field->x + field->w / 2, field->y + field->h / 2);
    (void)ui.station.model.take_viewport_requests();
    // Move, press and release each get a frame of their own: ImGui has to see the field hovered
    // before a press can activate it.
    ui.io().AddMousePosEvent(at.x, at.y);
    draw();
    ui.io().AddMouseButtonEvent(ImGuiMouseButton_Left, true);
    draw();
    // The pointer travels 40 pixels in all, well past ImGui's drag threshold. At the 0.01 given to
    // draw_number that adds at most 0.4, which is why the result must stay below the start plus
    // 0.5.
    for (int step = 1; step <= 4; ++step) {
      ui.io().AddMousePosEvent(at.x + 10.0f * step, at.y);
      draw();
    }
    ui.io().AddMouseButtonEvent(ImGuiMouseButton_Left, false);
    draw();
    const std::vector<ViewportRequest> requests = ui.station.model.take_viewport_requests();
    ASSERT_FALSE(requests.empty());
    const ViewportRequest& last = requests.back();
    EXPECT_EQ(last.verb, "exposure");
    EXPECT_NE(last.argument.find(c.separator), std::string::npos) << last.argument;
    // Read back in the locale it was written for, since the separator changes what the text means.
    const std::optional<double> sent = quantities::parse(last.argument, c.locale);
    ASSERT_TRUE(sent.has_value()) << last.argument;
    // The drag starts from the value the text reads as, or from the lowest.
    EXPECT_GT(*sent, c.start);
    EXPECT_LT(*sent, c.start + 0.5);
  }
}

// ---- Probes and the navigation guard -------------------------------------------

using testing::ProbeGuard;

TEST(ViewportProbe, OnlyTheExactWordPlantsItsFault) {
  // Without window padding the image stands 2 pixels in from the edge, so
  // the presentation's focus ring stays inside the window; the probe that
  // removes the inset counts only when spelled exactly.
  struct Case {
    // A null pointer stands for no probe set at all, which is kept apart from a probe set to the
    // empty string.
    const char* probe;
    float inset;
  };
  for (const Case& c : {Case{nullptr, 2.0f}, Case{"presentation-ring-edge", 0.0f},
                        Case{"presentation-ring-edge ", 2.0f}, Case{"Presentation-ring-edge", 2.0f},
                        Case{"presentation-ring", 2.0f}, Case{"", 2.0f}}) {
    SCOPED_TRACE(c.probe != nullptr ? c.probe : "(unset)");
    ProbeGuard probe(c.probe);
    PanelHarness view;
    // Window padding would shift the image as well and hide the inset under test. It is pushed
    // around the whole draw because ImGui takes the padding when a window begins.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    view.draw();
    ImGui::PopStyleVar();
    EXPECT_FLOAT_EQ(view.image_min().x, c.inset);
  }
}

TEST(ViewportNavigation, AViewportItemTheModelNoLongerFocusesLosesTheNavigationItem) {
  PanelHarness view(ImVec2(900.0f, 300.0f));
  view.ui.station.model.set_viewport_state(shell::testing::reported_viewport(false, false));
  view.draw();
  view.draw();
  // Entries without an ImGui item are passed over, and 0 stands for not found, which is also
  // ImGui's value for no item.
  const auto item_of = [](std::string_view id) -> ImGuiID {
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == id && entry.item_id != 0) return entry.item_id;
    }
    return 0;
  };
  const ImGuiID projection = item_of("viewport.projection");
  ASSERT_NE(projection, 0u);
  // A precondition: if the model did focus this button, keeping the navigation on it would be
  // right and the test would show nothing.
  ASSERT_NE(view.ui.snapshot->focus, "viewport.projection");
  // Keyboard navigation left on the projection button while the model
  // focuses something else.
  ImGuiContext& g = *GImGui;
  // Plants the navigation item inside the frame, just before the panel draws, so that ImGui's own
  // navigation update at the start of the frame cannot change it first. The value returned is what
  // remains once the frame has ended.
  const auto nav_after_frame_on = [&](ImGuiID item) {
    view.ui.frame([&] {
      g.NavWindow = ImGui::GetCurrentWindow();
      g.NavId = item;
      detail::draw_viewport_panel(view.panel, view.surface, view.ui.station.model, view.ui.station.application);
    }, view.window_size);
    return g.NavId;
  };
  EXPECT_EQ(nav_after_frame_on(projection), 0u);
  // An item the ledger does not know is left alone.
  EXPECT_EQ(nav_after_frame_on(projection ^ 0x5a5a5a5au), projection ^ 0x5a5a5a5au);
}

}  // namespace
}  // namespace orvel::shell::desktop
