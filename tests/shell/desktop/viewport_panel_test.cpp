// The viewport panel drawn headless over a real model and the CPU reference
// backend: the model's requests on the controller, pinch, wheel and drags on
// the camera, clicks against drags, hover picks counted at the backend, the
// tier on the mast's click targets, the pick ray's text, the image tiles and
// the toolbar's fit.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "renderer/conformance/conformance.hpp"
#include "shell/desktop/detail/input.hpp"
#include "shell/desktop/detail/viewport_panel.hpp"
#include "widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

// The reference backend, counting the picks made through it.
class CountingBackend final : public renderer::Backend {
 public:
  // Starts the inner backend at once with default settings, because the harness hands this object
  // to the panel without an initialize call of its own.
  CountingBackend() { (void)inner.initialize(renderer::DisplaySettings{}); }
  renderer::Result<renderer::RenderStatus> initialize(const renderer::DisplaySettings& settings) override {
    return inner.initialize(settings);
  }
  renderer::Result<renderer::RenderStatus> resize(const renderer::DisplaySettings& settings) override {
    return inner.resize(settings);
  }
  renderer::Result<renderer::FrameResult> render(std::shared_ptr<const renderer::SceneSnapshot> scene,
                                                 bool capture) override {
    // Counted before the call is forwarded, so the number is of renders asked for, whether or not
    // the inner backend succeeds.
    ++renders;
    return inner.render(std::move(scene), capture);
  }
  renderer::Result<std::optional<renderer::PickResult>> pick(renderer::PickQuery query) const override {
    ++picks;
    return inner.pick(query);
  }
  renderer::Result<renderer::RenderStatus> inject_conformance_fault(renderer::ConformanceFault fault) override {
    return inner.inject_conformance_fault(fault);
  }
  void shutdown() override { inner.shutdown(); }

  renderer::conformance::ReferenceBackend inner;
  // The pick override is const, so its counter has to be mutable. A pick made directly on `inner`
  // would not be counted.
  mutable int picks = 0;
  int renders = 0;
};

// The panel over the starter project in a window of its own, drawn through
// a presenter that hands back a stand-in texture for every frame.
class PanelHarness {
 public:
  explicit PanelHarness(ImVec2 window = ImVec2(420.0f, 340.0f))
      : PanelHarness(test_support::starter_project(), window) {}
  // The pinch scale and the "more" flag live behind free functions, outside any panel, so they
  // would carry over from one test to the next. Each harness starts by taking the leftover pinch
  // and clearing the flag.
  explicit PanelHarness(project::Project project, ImVec2 window = ImVec2(420.0f, 340.0f))
      : ui(std::move(project)), window_size(window) {
    (void)detail::take_viewport_pinch_scale();
    detail::more_requested() = false;
  }

  // One whole ImGui frame with the panel alone in a window of `window_size`. Input queued through
  // io takes effect when a frame begins, so the helpers below queue an event first and then draw.
  void draw() {
    ui.frame([&] { detail::draw_viewport_panel(panel, surface, ui.station.model, ui.station.application); },
             window_size);
  }

  // The image's top left, from the ledger entry of the button over it.
  ImVec2 image_min() const {
    // Reads the last drawn frame, so a draw must come first. The ledger can hold marker entries
    // under the same id, and these are skipped. If nothing matches, the test is marked failed but
    // goes on with (0, 0).
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == "viewport" && !entry.marker) return ImVec2(entry.x, entry.y);
    }
    ADD_FAILURE() << "the image was not recorded";
    return ImVec2(0.0f, 0.0f);
  }
  ImVec2 image_centre() const {
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == "viewport" && !entry.marker) return ImVec2(entry.x + entry.w / 2, entry.y + entry.h / 2);
    }
    // Unlike image_min, this gives (0, 0) without failing the test.
    return ImVec2(0.0f, 0.0f);
  }
  // The event is queued and a frame drawn at once, so on return the panel has already reacted to
  // the new position. The same holds for `button`.
  void move_to(ImVec2 at) {
    ui.io().AddMousePosEvent(at.x, at.y);
    draw();
  }
  void button(bool down, int which = ImGuiMouseButton_Left) {
    ui.io().AddMouseButtonEvent(which, down);
    draw();
  }

  WidgetsHarness ui;
  ImVec2 window_size;
  CountingBackend backend;
  detail::ViewportPanel panel{false};
  int presented = 0;
  // Built from `backend`, and its callback captures `this` to count in `presented`, so both must
  // be declared above it. A harness is to be used where it was made: the callback of a copy would
  // still count in the first one.
  detail::ViewportSurface surface{backend,
                                  "Reference view (no GPU)",
                                  {1.0f, 0.8f, 0.35f, 1.0f},
                                  "CPU reference",
                                  "",
                                  nullptr,
                                  true,
                                  [this](const renderer::ConformanceFrame*) -> std::optional<ImTextureRef> {
                                    // The frame argument is ignored and the texture id is a dummy,
                                    // so a call counts as a presentation whatever the frame held.
                                    ++presented;
                                    return ImTextureRef(ImTextureID(2));
                                  }};
};

// ---- Requests ----------------------------------------------------------------

struct RequestCase {
  std::string verb;
  std::string argument;
  // The defaults from here down are what a new controller's preview holds. A row therefore fails
  // if its request changes a setting it does not name: "size 55" expects 40 mm with the exposure
  // still at 1.0 and the head shadow at 10.
  NumericLocale locale = NumericLocale::en_us;
  double exposure = 1.0;
  double size_mm = 8.0;
  double head_shadow = 10.0;
  // Left empty where the material must stay untouched. The test then expects the material's key to
  // be empty as it was at the start.
  std::optional<renderer::Color> tint;
};

TEST(ViewportRequests, PreviewSettingsReadTheirArgumentsOrStayAsTheyWere) {
  // Exposure is held to 0.25..4 and size to 1..40, while unreadable text and NaN leave the old
  // value. In a colour, an unreadable part counts as 0, so "0.5;x" gives (0.5, 0, 0). Pure black
  // is lifted to 0.01 in each channel, and a fourth number leaves blue at 0, as "1;1;1;1" shows.
  const std::vector<RequestCase> cases{
      {"exposure", "10", NumericLocale::en_us, 4.0},
      {"exposure", "0.1", NumericLocale::en_us, 0.25},
      {"exposure", "2,5", NumericLocale::de_de, 2.5},
      {"exposure", "bright", NumericLocale::en_us, 1.0},
      {"exposure", "nan", NumericLocale::en_us, 1.0},
      {"size", "0.5", NumericLocale::en_us, 1.0, 1.0},
      {"size", "55", NumericLocale::en_us, 1.0, 40.0},
      {"size", "wide", NumericLocale::en_us, 1.0, 8.0},
      {"head_shadow", "-5", NumericLocale::en_us, 1.0, 8.0, -5.0},
      {"body_color", "0.5;x", NumericLocale::en_us, 1.0, 8.0, 10.0, renderer::Color{0.5f, 0.0f, 0.0f, 1.0f}},
      {"body_color", "0;0;0", NumericLocale::en_us, 1.0, 8.0, 10.0, renderer::Color{0.01f, 0.01f, 0.01f, 1.0f}},
      {"body_color", "0,2; 0,4; 0,6", NumericLocale::de_de, 1.0, 8.0, 10.0,
       renderer::Color{0.2f, 0.4f, 0.6f, 1.0f}},
      {"body_color", "1;1;1;1", NumericLocale::en_us, 1.0, 8.0, 10.0, renderer::Color{1.0f, 1.0f, 0.0f, 1.0f}},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.verb + " " + c.argument);
    // A new controller for each row, so no row starts from what an earlier one set.
    viewport::Controller controller(true);
    detail::apply_viewport_request(controller, ViewportRequest{c.verb, c.argument}, c.locale);
    const viewport::PreviewSettings& preview = controller.preview();
    EXPECT_DOUBLE_EQ(preview.exposure, c.exposure);
    EXPECT_DOUBLE_EQ(preview.size_mm, c.size_mm);
    EXPECT_DOUBLE_EQ(preview.head_shadow, c.head_shadow);
    // A typed colour makes the material "Custom" and drops its catalogue id, so the preview no
    // longer claims to show a catalogued stone.
    if (c.tint) {
      EXPECT_EQ(preview.material.tint, *c.tint);
      EXPECT_EQ(preview.material.key, "Custom");
      EXPECT_TRUE(preview.catalog_id.empty());
    } else {
      EXPECT_EQ(preview.material.key, "");
    }
  }
}

TEST(ViewportRequests, ViewsKeepTheProjectionAndIgnoreWordsThatAreNoView) {
  viewport::Controller controller(true);
  const viewport::OrbitCamera start = controller.camera();
  // View names are matched with their case: "crown" is no view and must leave the camera exactly
  // as it was, whereas "Crown" below is one.
  detail::apply_viewport_request(controller, {"view", "crown"}, NumericLocale::en_us);
  EXPECT_EQ(controller.camera(), start);

  detail::apply_viewport_request(controller, {"projection", "orthographic"}, NumericLocale::en_us);
  detail::apply_viewport_request(controller, {"view", "Crown"}, NumericLocale::en_us);
  // The expected camera is the standard view with its projection overwritten. Comparing whole
  // cameras also catches a view that brings its own projection along or keeps an old pan or
  // distance.
  viewport::OrbitCamera crown = viewport::standard_view(viewport::StandardView::crown);
  crown.projection = viewport::Projection::orthographic;
  EXPECT_EQ(controller.camera(), crown);

  // Standard views of their own projection still take the current one.
  detail::apply_viewport_request(controller, {"projection", "perspective"}, NumericLocale::en_us);
  // Goes through the whole table of named views, so a view added there is covered without a change
  // here.
  for (const detail::NamedView& named : detail::standard_views()) {
    detail::apply_viewport_request(controller, {"view", std::string(named.name)}, NumericLocale::en_us);
    viewport::OrbitCamera expected = viewport::standard_view(named.view);
    expected.projection = viewport::Projection::perspective;
    EXPECT_EQ(controller.camera(), expected) << named.name;
  }
}

TEST(ViewportRequests, ModeLabelsLightingAndMore) {
  // Built with false, the controller has no gem mode to enter, so the request leaves it in
  // engineering mode.
  viewport::Controller gemless(false);
  detail::apply_viewport_request(gemless, {"mode", "gem"}, NumericLocale::en_us);
  EXPECT_EQ(gemless.mode(), renderer::ViewMode::engineering);

  viewport::Controller controller(true);
  detail::apply_viewport_request(controller, {"mode", "engineering"}, NumericLocale::en_us);
  EXPECT_EQ(controller.mode(), renderer::ViewMode::engineering);
  // Each misspelt word is sent while the opposite state holds: "Gem" in engineering mode, "On"
  // with the labels off. A match that ignored case would change the state and be seen.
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
  // An unknown lighting name keeps the last one chosen; it does not go back to a default.
  detail::apply_viewport_request(controller, {"lighting", "Candle"}, NumericLocale::en_us);
  EXPECT_EQ(controller.preview().lighting, renderer::LightingModel::jeweler_spot);

  // The flag is shared by all panels in the process. It is cleared first so that the request alone
  // can set it, and cleared again at the end so that a later test does not find it set.
  detail::more_requested() = false;
  detail::apply_viewport_request(controller, {"more", ""}, NumericLocale::en_us);
  EXPECT_TRUE(detail::more_requested());
  detail::more_requested() = false;
}

// ---- Small pieces ------------------------------------------------------------

TEST(ViewportPickRay, NumbersCarrySeventeenSignificantDigits) {
  // The six numbers are the origin and then the direction, joined by semicolons. Seventeen
  // significant digits are enough to read back the same double, which is why 0.1 comes out as
  // 0.10000000000000001, while -2 and 0 need no decimals.
  const viewport::Ray ray{{0.1, 1.0 / 3.0, -2.0}, {0.0, -0.6, 0.8}};
  EXPECT_EQ(detail::pick_ray_value(ray),
            "0.10000000000000001;0.33333333333333331;-2;0;-0.59999999999999998;0.80000000000000004");
  // Very small and very large values switch to exponent form and still keep all their digits.
  const viewport::Ray tiny{{1e-20, 123456789.125, 1e300}, {1.0, 0.0, 0.0}};
  EXPECT_EQ(detail::pick_ray_value(tiny), "9.9999999999999995e-21;123456789.125;1.0000000000000001e+300;1;0;0");
}

TEST(ViewportImage, DrawnInTilesOfAtMost512Pixels) {
  struct Case {
    ImVec2 size;
    std::size_t columns;
    std::size_t rows;
  };
  // The counts are the size divided by 512, rounded up: 1100 gives 3 columns and 513 gives 2,
  // while exactly 512 stays 1. The tiles of one image are equal parts, so 1100 pixels make three
  // tiles of about 366.7, not two of 512 and a narrow rest.
  for (const Case& c : {Case{{1100, 300}, 3, 1}, Case{{512, 512}, 1, 1}, Case{{513, 64}, 2, 1},
                        Case{{64, 1025}, 1, 3}}) {
    SCOPED_TRACE(std::to_string(c.size.x) + " x " + std::to_string(c.size.y));
    const ImVec2 origin(10.0f, 20.0f);
    const auto tiles = detail::image_tiles(origin, ImVec2(origin.x + c.size.x, origin.y + c.size.y));
    // Fatal, because the loop takes rows and columns from the index and `back()` needs at least
    // one tile.
    ASSERT_EQ(tiles.size(), c.columns * c.rows);
    // Rows outer, columns inner; together they cover the image and the
    // whole texture exactly once.
    float area = 0.0f;
    // Tile k stands in column k % columns of row k / columns. For the 64 x 1025 image, tile 2 is
    // column 0 of row 2 and covers the texture from 2/3 to 1 downwards.
    for (std::size_t k = 0; k < tiles.size(); ++k) {
      const std::size_t i = k % c.columns;
      const std::size_t j = k / c.columns;
      EXPECT_FLOAT_EQ(tiles[k].uv0.x, static_cast<float>(i) / c.columns);
      EXPECT_FLOAT_EQ(tiles[k].uv1.y, static_cast<float>(j + 1) / c.rows);
      // Screen corners must follow from the texture coordinates. With three columns and the origin
      // at 10, tile 1 starts at u = 1/3, thus at x = 10 + 366.7. If the two drifted apart, the
      // picture would be stretched or show seams.
      EXPECT_FLOAT_EQ(tiles[k].min.x, origin.x + tiles[k].uv0.x * c.size.x);
      EXPECT_FLOAT_EQ(tiles[k].max.y, origin.y + tiles[k].uv1.y * c.size.y);
      area += (tiles[k].max.x - tiles[k].min.x) * (tiles[k].max.y - tiles[k].min.y);
    }
    // The allowed error is a ten-thousandth of the area, 33 square pixels for the 1100 x 300
    // image. That absorbs float rounding but not a missing or doubled tile.
    EXPECT_NEAR(area, c.size.x * c.size.y, 1e-2f * c.size.x * c.size.y / 100.0f);
    EXPECT_FLOAT_EQ(tiles.back().max.x, origin.x + c.size.x);
  }
}

TEST(ViewportLiveClick, AMeetWithinTenPixelsWinsElseTheEdgeWithinSix) {
  // Distances in the rows are measured from this point. Both limits are exclusive: a meet at 9
  // pixels counts and one at 10 does not, an edge at 5.9 counts and one at 6 does not. A meet in
  // range wins even over an edge 1 pixel away.
  const ImVec2 mouse(100.0f, 100.0f);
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
  // Among meets the nearest wins and the first of equals is kept: at 5, 4 and 4 pixels the answer
  // is meet 2. The edge from (103, 96) is measured to its near end, hypot(3, 4) = 5 pixels. Edge
  // 5;6 ends right under the mouse, yet it is passed over because its other end does not project.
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
    // Compares the action and its argument together, and an empty answer where nothing is close
    // enough.
    EXPECT_EQ(detail::live_click(c.meets, c.edges, mouse), c.expected);
  }
}

TEST(ViewportToolbarFit, CandidatesOverflowInOrderOnceOneDoesNotFit) {
  using Items = std::vector<detail::ToolbarFitItem>;
  struct Case {
    std::string name;
    Items items;
    float right;
    std::optional<float> more;
    detail::ToolbarFit expected;
  };
  // Any comparison with NaN is false, so a NaN width or right edge must come out as "does not
  // fit". A test written the other way round would let such an item onto the row.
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
  // Trace of two 50-wide items with 40 for "more": a ends at 12 + 50 = 62 and b at 62 + 2 + 50 =
  // 114, and b needs 4 beyond that. A right edge of 118 takes both, and 117 sends b to the
  // overflow. An item that is not the last must leave room for "more" as well, so at 66 a 50-wide
  // item fits alone but not with another behind it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::fit_toolbar(c.items, 0.0f, c.right, 8.0f, c.more), c.expected);
  }
}

// ---- Pinch, wheel and drags ----------------------------------------------------

TEST(ViewportPinch, OnlyFactorsStrictlyBetweenTheBoundsCount) {
  (void)detail::take_viewport_pinch_scale();
  // The two bounds themselves are refused, and so are zero, negative, NaN and infinite factors.
  // Any of these multiplied into the scale would spoil the camera's distance for good.
  for (const float ignored : {0.05f, 20.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, -2.0f,
                              std::numeric_limits<float>::infinity()}) {
    detail::feed_viewport_pinch_scale(ignored);
  }
  EXPECT_EQ(detail::take_viewport_pinch_scale(), 1.0f);
  // Factors fed between two frames multiply: 0.5 twice gives 0.25. Taking the scale sets it back
  // to 1, so one pinch is applied once. Powers of two are exact in a float, which permits the
  // exact comparison.
  detail::feed_viewport_pinch_scale(0.5f);
  detail::feed_viewport_pinch_scale(0.5f);
  EXPECT_EQ(detail::take_viewport_pinch_scale(), 0.25f);
  EXPECT_EQ(detail::take_viewport_pinch_scale(), 1.0f);
}

TEST(ViewportPinch, ZoomsOverTheImageAndIsLostOutsideIt) {
  PanelHarness view;
  view.draw();
  ASSERT_TRUE(view.panel.controller.stone());
  // Pinch and wheel act on the image only while the pointer is over it, so the pointer is placed
  // there before anything is fed.
  view.move_to(view.image_centre());
  const double distance = view.panel.controller.camera().distance;

  detail::feed_viewport_pinch_scale(0.5f);
  detail::feed_viewport_pinch_scale(0.5f);
  view.draw();
  // The distance is divided by the combined scale: 1 / 0.25 makes it four times as long.
  EXPECT_DOUBLE_EQ(view.panel.controller.camera().distance, distance * 4.0);

  // Outside the image the pinch is dropped, and does not wait for the
  // pointer's return.
  view.move_to(ImVec2(view.window_size.x + 50.0f, 10.0f));
  // Fed while the pointer is outside. Had the panel kept it for later, the return to the image
  // would halve the distance, and the check after it would see 2 times the first distance in place
  // of 4.
  detail::feed_viewport_pinch_scale(2.0f);
  view.draw();
  view.move_to(view.image_centre());
  EXPECT_DOUBLE_EQ(view.panel.controller.camera().distance, distance * 4.0);
  EXPECT_EQ(detail::take_viewport_pinch_scale(), 1.0f);
}

TEST(ViewportWheel, OneNotchZoomsByPoint88) {
  PanelHarness view;
  view.draw();
  view.move_to(view.image_centre());
  const double distance = view.panel.controller.camera().distance;
  // A whole vertical step zooms, while the fractional step on both axes in the next test orbits as
  // a trackpad does. The reason given to the controller, "zoom" or "trackpad", shows which path
  // was taken.
  view.ui.io().AddMouseWheelEvent(0.0f, 1.0f);
  view.draw();
  EXPECT_DOUBLE_EQ(view.panel.controller.camera().distance, distance * 0.88);
  EXPECT_EQ(view.panel.controller.invalidated_by(), "zoom");
}

TEST(ViewportCamera, TrackpadScrollOrbitsAndWithShiftPans) {
  PanelHarness view;
  view.draw();
  view.move_to(view.image_centre());
  viewport::OrbitCamera expected = view.panel.controller.camera();
  view.ui.io().AddMouseWheelEvent(0.5f, 0.25f);
  view.draw();
  // Each unit of scroll turns the camera by 0.14: 0.5 sideways gives a yaw of -0.07 and 0.25
  // upwards a pitch of +0.035. The sideways sign is reversed.
  expected.orbit(-0.14 * 0.5, 0.14 * 0.25);
  EXPECT_EQ(view.panel.controller.camera(), expected);
  EXPECT_EQ(view.panel.controller.invalidated_by(), "trackpad");

  // Shift gets a frame of its own before the scroll, so it is already held when the scroll
  // arrives.
  view.ui.io().AddKeyEvent(ImGuiMod_Shift, true);
  view.draw();
  view.ui.io().AddMouseWheelEvent(1.0f, 0.0f);
  view.draw();
  // Just the direction of the pan is checked, while the yaw must be exactly the old one: with
  // Shift the same gesture no longer orbits.
  EXPECT_LT(view.panel.controller.camera().pan_x, expected.pan_x);
  EXPECT_EQ(view.panel.controller.camera().yaw, expected.yaw);
  view.ui.io().AddKeyEvent(ImGuiMod_Shift, false);
}

TEST(ViewportCamera, KeysTurnZoomAndFrameWhileTheWindowHasFocus) {
  PanelHarness view;
  view.draw();
  // The panel listens to keys only while its window has the focus, so the harness's window is
  // focused by name before the first key.
  ImGui::SetWindowFocus("Workstation");
  view.draw();
  // Down for one frame and up in the next, so each press gives a single step and no key is still
  // held when the next one is tried.
  const auto press = [&](ImGuiKey key) {
    view.ui.io().AddKeyEvent(key, true);
    view.draw();
    view.ui.io().AddKeyEvent(key, false);
    view.draw();
  };
  // Equal to pi / 36, five degrees in radians: the turn of one arrow press.
  constexpr double step = 0.08726646259971647;
  viewport::OrbitCamera expected = view.panel.controller.camera();
  press(ImGuiKey_LeftArrow);
  expected.orbit(step, 0.0);
  EXPECT_EQ(view.panel.controller.camera(), expected);
  press(ImGuiKey_DownArrow);
  expected.orbit(0.0, -step);
  EXPECT_EQ(view.panel.controller.camera(), expected);
  press(ImGuiKey_Minus);
  // Minus moves away by the inverse of one wheel notch, so a notch in and one press of Minus
  // cancel out.
  expected.zoom(1.0 / 0.88);
  EXPECT_EQ(view.panel.controller.camera(), expected);
  EXPECT_EQ(view.panel.controller.invalidated_by(), "keyboard");
  // The pan and the distance are disturbed on a copy, and `expected` keeps the old pan. F must
  // bring that pan back and set the distance to 3.2, while the yaw and pitch turned by the arrows
  // stay.
  view.panel.controller.set_camera([&] {
    viewport::OrbitCamera moved = expected;
    moved.pan(0.3, -0.2);
    moved.zoom(2.0);
    return moved;
  }(), "drag");
  press(ImGuiKey_F);
  expected.distance = 3.2;
  EXPECT_EQ(view.panel.controller.camera(), expected);

  // Without focus the keys do nothing.
  ImGui::SetWindowFocus(nullptr);
  press(ImGuiKey_RightArrow);
  EXPECT_EQ(view.panel.controller.camera(), expected);
}

TEST(ViewportSession, TheTierOnTheMastIsHandedOverOnceAndDroppedWithTheSession) {
  PanelHarness view;
  WorkstationModel& model = view.ui.station.model;
  view.draw();
  EXPECT_EQ(view.panel.controller.live(), nullptr);
  ASSERT_TRUE(model.dispatch("liveFacet.new", "pavilion"));
  view.draw();
  const LiveFacetSession* session = model.live_facet();
  ASSERT_NE(session, nullptr);
  const viewport::LiveView* live = view.panel.controller.live();
  ASSERT_NE(live, nullptr);
  // Read from the model and not assumed, since whether a preview is staged depends on the starter
  // stone. The staging number and the mast's facet ids must both agree with it.
  const bool staged = model.live_preview_staged();
  // The evaluation count is shifted past two flag bits: 2 for a staged preview and 1 for picking.
  // At evaluation 3, staged gives 14 and staged while picking gives 15, so a change in any of the
  // three makes a new number and the session is handed over again.
  EXPECT_EQ(live->staging, session->evaluation() * 4 + (staged ? 2 : 0));
  EXPECT_EQ(live->mast_facet_ids.empty(), !staged);
  view.draw();
  // Compares addresses: the controller must still hold the very same live view, not an equal one
  // made anew.
  EXPECT_EQ(view.panel.controller.live(), live) << "an unchanged session is not handed over again";

  ASSERT_TRUE(model.dispatch("liveFacet.pick", ""));
  view.draw();
  ASSERT_NE(view.panel.controller.live(), nullptr);
  EXPECT_EQ(view.panel.controller.live()->staging % 2, 1u) << "picking is part of the staging number";

  ASSERT_TRUE(model.dispatch("liveFacet.cancel", ""));
  ASSERT_EQ(model.live_facet(), nullptr);
  view.draw();
  EXPECT_EQ(view.panel.controller.live(), nullptr);
  // The panel's own record goes back to 0 along with the controller's live view, so a later
  // session is not mistaken for the one just cancelled.
  EXPECT_EQ(view.panel.live_evaluation, 0u);
}

// A press, a move by `dx` pixels and a release at the image's centre; what
// the selection and the camera were before.
struct PressResult {
  application::SelectionModel selection_before;
  viewport::OrbitCamera camera_before;
};
// The pointer is brought over the image before the "before" state is copied, so whatever hovering
// does is not counted as an effect of the press. The last frame lets the click's result settle.
PressResult press_and_move(PanelHarness& view, float dx) {
  view.draw();
  const ImVec2 at = view.image_centre();
  view.move_to(at);
  PressResult before{view.ui.station.application.selection(), view.panel.controller.camera()};
  view.button(true);
  view.move_to(ImVec2(at.x + dx, at.y));
  view.button(false);
  view.draw();
  return before;
}

TEST(ViewportClick, UnderThreePixelsPicksAFacetAtThreeItOrbits) {
  {
    // Each distance gets its own harness, so the second press does not start from the selection
    // left by the first.
    PanelHarness view;
    const PressResult before = press_and_move(view, 2.0f);
    const application::SelectionModel& now = view.ui.station.application.selection();
    EXPECT_NE(now, before.selection_before) << "a click on the stone's centre selects its facet";
    EXPECT_EQ(view.panel.controller.camera(), before.camera_before);
  }
  {
    PanelHarness view;
    const PressResult before = press_and_move(view, 3.0f);
    EXPECT_EQ(view.ui.station.application.selection(), before.selection_before);
    EXPECT_NE(view.panel.controller.camera().yaw, before.camera_before.yaw);
    // The pointer moved purely sideways, so the pitch must be exactly the old one.
    EXPECT_EQ(view.panel.controller.camera().pitch, before.camera_before.pitch);
  }
}

TEST(ViewportDrag, RightButtonPans) {
  PanelHarness view;
  view.draw();
  const ImVec2 at = view.image_centre();
  view.move_to(at);
  const viewport::OrbitCamera before = view.panel.controller.camera();
  view.button(true, ImGuiMouseButton_Right);
  // The pointer travels 20 pixels to the right in two frames while the button is held. A pan
  // lowers pan_x and leaves the yaw and pan_y exactly as they were.
  view.move_to(ImVec2(at.x + 10.0f, at.y));
  view.move_to(ImVec2(at.x + 20.0f, at.y));
  view.button(false, ImGuiMouseButton_Right);
  const viewport::OrbitCamera after = view.panel.controller.camera();
  EXPECT_EQ(after.yaw, before.yaw);
  EXPECT_LT(after.pan_x, before.pan_x);
  EXPECT_EQ(after.pan_y, before.pan_y);
}

// ---- Clicks on the tier on the mast's stone ---------------------------------------

// Where a meet of the live stone shows in the panel's image, logical pixels.
std::optional<ImVec2> meet_on_screen(PanelHarness& view, std::uint64_t meet) {
  // Needs a drawn frame, since the scene and the image's place both come from the last one. The
  // answer is empty without a session or a scene, for a meet number beyond the stone's vertices,
  // and for a point that does not project.
  const LiveFacetSession* live = view.ui.station.model.live_facet();
  const renderer::SceneSnapshot* scene = view.panel.controller.scene();
  if (live == nullptr || scene == nullptr || meet >= live->stone().vertices().size()) return std::nullopt;
  // Projects with the camera and display stored in the scene, those of the picture on screen. The
  // result counts from the image's top left, so the image's origin is added to reach window
  // coordinates.
  const auto p = viewport::project(scene->camera, scene->display, live->stone().vertices()[meet].position);
  if (!p) return std::nullopt;
  const ImVec2 origin = view.image_min();
  return ImVec2(origin.x + static_cast<float>(p->x), origin.y + static_cast<float>(p->y));
}

// Press and release happen in separate frames at one spot. With no travel between them the panel
// takes it as a click and not as a drag.
void click_at(PanelHarness& view, ImVec2 at) {
  view.move_to(at);
  view.button(true);
  view.button(false);
  view.draw();
}

TEST(ViewportLiveClick, ClickingAMeetTargetLocksIt) {
  PanelHarness view(ImVec2(700.0f, 600.0f));
  ASSERT_TRUE(view.ui.station.model.dispatch("liveFacet.new", "pavilion"));
  view.draw();
  view.draw();
  const LiveFacetSession* live = view.ui.station.model.live_facet();
  ASSERT_NE(live, nullptr);
  ASSERT_TRUE(live->live());
  ASSERT_FALSE(live->live()->assessment.touched.empty());
  // Starts from no locks, so the single lock found at the end must come from the click.
  ASSERT_TRUE(live->mast().locks.empty());
  // The first target that shows and has no other target within 10 pixels.
  std::optional<std::pair<std::uint64_t, ImVec2>> chosen;
  // A click takes the nearest meet, so a target with a close neighbour could lock the wrong one.
  // Targets that do not show are skipped, both as the choice and as neighbours.
  for (const authoring::MeetTarget& target : live->live()->assessment.touched) {
    const std::optional<ImVec2> at = meet_on_screen(view, target.meet);
    if (!at) continue;
    bool alone = true;
    for (const authoring::MeetTarget& other : live->live()->assessment.touched) {
      const std::optional<ImVec2> there = meet_on_screen(view, other.meet);
      if (other.meet != target.meet && there && std::hypot(there->x - at->x, there->y - at->y) < 10.0f) alone = false;
    }
    if (alone) {
      chosen = std::pair{target.meet, *at};
      break;
    }
  }
  ASSERT_TRUE(chosen.has_value());
  // The click lands hypot(4, 3) = 5 pixels off the target, inside the 10 pixel reach. Any other
  // target that shows is at least 10 pixels from the chosen one, hence at least 5 from the click,
  // so none is nearer.
  click_at(view, ImVec2(chosen->second.x + 4.0f, chosen->second.y + 3.0f));
  // The session is asked for again, since the click has changed the model since the earlier
  // pointer was taken.
  live = view.ui.station.model.live_facet();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->mast().locks.size(), 1u) << "meet " << chosen->first;
}

TEST(ViewportLiveClick, WhilePickingTheClickSendsARayThatFindsTheCandidate) {
  PanelHarness view(ImVec2(700.0f, 600.0f));
  WorkstationModel& model = view.ui.station.model;
  ASSERT_TRUE(model.dispatch("liveFacet.new", "pavilion"));
  ASSERT_TRUE(model.dispatch("liveFacet.pick", ""));
  ASSERT_TRUE(model.picking_shown().has_value());
  view.draw();
  view.draw();
  // Candidates on the far side lie behind the stone's front faces; the
  // click on one in front lands on it.
  const std::vector<authoring::PickCandidate> offered = model.picking_shown()->candidates.candidates;
  ASSERT_FALSE(offered.empty());
  std::size_t clicks = 0;
  // Walks its own copy of the candidates, because the model's list is gone once a click has picked
  // one. Candidates hidden behind the stone may take a click without ending the pick, so the loop
  // goes on until one does.
  for (const authoring::PickCandidate& candidate : offered) {
    const std::optional<ImVec2> at = meet_on_screen(view, candidate.meet);
    if (!at || !model.picking_shown()) continue;
    click_at(view, *at);
    ++clicks;
    if (!model.picking_shown()) break;
  }
  EXPECT_GT(clicks, 0u);
  const LiveFacetSession* live = model.live_facet();
  ASSERT_NE(live, nullptr);
  // Several clicks may have been made, but they must leave exactly one lock, and picking must be
  // over.
  EXPECT_EQ(live->mast().locks.size(), 1u);
  EXPECT_FALSE(model.picking_shown().has_value());
}

// ---- Centring on a meet by clicking it --------------------------------------------

// A cube of side 2 around `centre`, each face's loop wound whichever way.
geometry::Solid cube_at(const geometry::Vec3& centre) {
  geometry::Solid solid;
  // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 6 is binary
  // 110, so it lies at -x, +y, +z. The loops below use these numbers.
  for (int i = 0; i < 8; ++i) {
    geometry::Vertex vertex;
    vertex.position = {centre.x + ((i & 1) ? 1.0 : -1.0), centre.y + ((i & 2) ? 1.0 : -1.0),
                       centre.z + ((i & 4) ? 1.0 : -1.0)};
    solid.vertices.push_back(vertex);
  }
  // -x, +x, -y, +y, -z, +z; some loops clockwise from outside on purpose.
  const std::vector<std::vector<std::uint64_t>> loops{{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 1, 5, 4},
                                                      {2, 6, 7, 3}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  // With the loops wound both ways, a test of direction that relied on the winding would get some
  // faces wrong; the outward side has to be found from the solid itself.
  for (const auto& loop : loops) solid.faces.push_back(geometry::Face{"f", loop, 4.0});
  return solid;
}

TEST(ViewportCenterMeet, FacesTowardTheCameraWhereverTheStoneStands) {
  struct Case {
    std::string name;
    geometry::Vec3 centre;
    bool orthographic;
  };
  // Off the origin, "outward" must be judged from the stone's own middle. With the cube at x =
  // 100, its -x face at 99 points away from the world's origin and towards the eye at 110, so
  // measuring from the origin would wrongly count it as facing.
  for (const Case& c : {Case{"at the origin", {0, 0, 0}, false}, Case{"far off the origin", {100, 0, 0}, false},
                        Case{"far off, orthographic", {100, -40, 7}, true}}) {
    SCOPED_TRACE(c.name);
    renderer::Camera camera;
    camera.orthographic = c.orthographic;
    camera.target = c.centre;
    // The eye shares the centre's y and z, so it lies between the planes of the four side faces
    // and in front of the +x face alone. In the orthographic case the view runs along those side
    // faces, and edge-on does not count as facing.
    camera.eye = {c.centre.x + 10.0, c.centre.y, c.centre.z};
    // Only the +x face looks at an eye on the +x axis.
    EXPECT_EQ(detail::faces_toward(cube_at(c.centre), camera),
              (std::vector<bool>{false, true, false, false, false, false}));
  }
}

TEST(ViewportCenterMeet, ClickingAVisibleMeetCentresOnIt) {
  PanelHarness view(ImVec2(700.0f, 600.0f));
  WorkstationModel& model = view.ui.station.model;
  // The order matters: the session is opened, then set to centre on a meet, and then a first meet
  // is chosen. Without the session the later requests would have nothing to act on.
  ASSERT_TRUE(model.dispatch("transform.center", ""));
  ASSERT_TRUE(model.dispatch("transform.setCenterOn", "meet"));
  ASSERT_TRUE(model.dispatch("transform.nextMeet", ""));
  view.draw();
  view.draw();
  const TransformSession* session = model.transform_session();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(detail::center_meet(session, view.ui.snapshot).has_value());
  // An index into the session's list of meets, not a vertex number. That meet is skipped in the
  // search below, since clicking it again would show no change.
  const std::uint64_t chosen = session->settings().meet;
  const application::StoneFacts facts = view.ui.station.application.stone_facts(session->design_id());
  ASSERT_TRUE(facts.solid);
  const renderer::SceneSnapshot* scene = view.panel.controller.scene();
  ASSERT_NE(scene, nullptr);
  // The meets' positions and the stone as the panel shows it can differ by this shift, so it is
  // added to each meet before projecting.
  const geometry::Vec3 offset = detail::shown_offset(view.panel, *session, view.ui.station.application);

  // Another meet whose spot lands on itself is the one a click there picks.
  const ImVec2 origin = view.image_min();
  std::optional<std::pair<std::uint64_t, ImVec2>> target;
  for (std::size_t k = 0; k < session->meets().size() && !target; ++k) {
    if (k == chosen) continue;
    const authoring::StoneMeet& meet = session->meets()[k];
    const auto p = viewport::project(scene->camera, scene->display, geometry::add(meet.position, offset));
    if (!p) continue;
    const ImVec2 at(origin.x + static_cast<float>(p->x), origin.y + static_cast<float>(p->y));
    // Asks the panel's own hit test what a click at this spot would give. A meet that is hidden,
    // or has another one in its place, does not answer with its own vertex and is passed over. The
    // test compares vertices, but the index k is kept, as the settings store the index.
    if (detail::meet_clicked(*session, *facts.solid, offset, *scene, at, origin, 1.0f, 1.0f) == meet.vertex) {
      target = std::pair{static_cast<std::uint64_t>(k), at};
    }
  }
  ASSERT_TRUE(target.has_value());
  click_at(view, target->second);
  session = model.transform_session();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->settings().meet, target->first);
  EXPECT_TRUE(session->settings().on_meet);
  // A click far from any meet changes nothing and selects nothing.
  const application::SelectionModel selection = view.ui.station.application.selection();
  // Close to the image's corner, away from the stone. While centring, a miss must not fall through
  // to the ordinary click that changes the selection.
  click_at(view, ImVec2(origin.x + 3.0f, origin.y + 3.0f));
  EXPECT_EQ(model.transform_session()->settings().meet, target->first);
  EXPECT_EQ(view.ui.station.application.selection(), selection);
}

// ---- Hover ---------------------------------------------------------------------

TEST(ViewportHover, PicksOnlyWhenThePointerMovesOrANewSceneIsBuilt) {
  PanelHarness view;
  view.draw();
  const ImVec2 at = view.image_centre();
  view.move_to(at);
  // The first frame made no pick, as the pointer was not yet over the image; the move makes the
  // one counted here.
  EXPECT_EQ(view.backend.picks, 1);
  EXPECT_TRUE(view.panel.controller.hovered().has_value());
  // The hovered facet is drawn in a new scene, which the next frame picks
  // on once more.
  view.draw();
  const int first = view.backend.picks;
  EXPECT_EQ(first, 2);
  view.draw();
  view.draw();
  EXPECT_EQ(view.backend.picks, first) << "a still pointer over the same scene makes no pick";

  view.move_to(ImVec2(at.x + 1.0f, at.y));
  EXPECT_EQ(view.backend.picks, first + 1);
  // If the move changed the hovered facet, a new scene follows and is picked once more. This frame
  // takes that in before the next count is read.
  view.draw();

  // A dropped scene is rebuilt, maybe where the old one lay: known by its
  // number, it is new and the hover is picked again.
  view.panel.controller.invalidate("texture");
  // Hover comes before the render: the frame that rebuilds has no scene to
  // pick on yet, the next one picks on the new scene.
  const int before_rebuild = view.backend.picks;
  view.draw();
  EXPECT_EQ(view.backend.picks, before_rebuild);
  view.draw();
  const int after_rebuild = view.backend.picks;
  EXPECT_EQ(after_rebuild, before_rebuild + 1);
  view.draw();
  EXPECT_EQ(view.backend.picks, after_rebuild);

  // Leaving the image clears the hovered facet without a pick.
  view.move_to(ImVec2(view.window_size.x + 40.0f, 10.0f));
  EXPECT_FALSE(view.panel.controller.hovered().has_value());
  // Outside the image there is nothing to ask the backend, so the count stays where it was.
  EXPECT_EQ(view.backend.picks, after_rebuild);
}

TEST(ViewportHover, SameNumberKeepsTheHoverAnotherNumberPicksAgain) {
  PanelHarness view;
  view.draw();
  view.move_to(view.image_centre());
  view.draw();
  const renderer::SceneSnapshot* scene = view.panel.controller.scene();
  ASSERT_NE(scene, nullptr);
  // The panel remembers which scene its hover was picked on by the scene's sequence number. A new
  // scene can be allocated at an old one's address, so comparing pointers could keep a stale
  // hover.
  EXPECT_EQ(view.panel.hover_scene, scene->sequence);
  const int picks = view.backend.picks;
  // A record left by another scene, whatever its address, is stale.
  view.panel.hover_scene = scene->sequence + 1;
  // The pointer is still and the scene unchanged, so the altered number is the sole cause of the
  // extra pick, after which the record is right again.
  view.draw();
  EXPECT_EQ(view.backend.picks, picks + 1);
  EXPECT_EQ(view.panel.hover_scene, scene->sequence);
}

// ---- Frame, image and toolbar ---------------------------------------------------

TEST(ViewportFrame, ImageFillsTheWindowAndIsNeverSmallerThan64) {
  // A window 60 pixels high cannot give the image its 64, so the least height decides and the
  // image runs past the window.
  PanelHarness view(ImVec2(300.0f, 60.0f));
  view.draw();
  const detail::LedgerEntry* image = nullptr;
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == "viewport" && !entry.marker) image = &entry;
  }
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->h, 64.0f);
  EXPECT_GT(view.presented, 0);
}

TEST(ViewportFrame, NoDesignDrawsTheSentenceAndNothingElse) {
  PanelHarness view(shell::testing::project_with({}));
  view.draw();
  bool sentence = false;
  for (const detail::WrapEntry& wrap : detail::frame_wraps()) {
    sentence = sentence || wrap.text == "No design. Open or import a design to see it here.";
  }
  EXPECT_TRUE(sentence);
  // Without a design the panel stops before the backend: no render, no presented texture and no
  // image in the ledger.
  EXPECT_EQ(view.backend.renders, 0);
  EXPECT_EQ(view.presented, 0);
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) EXPECT_NE(entry.id, "viewport");
}

// Tells whether the last frame recorded any entry with this id. Markers count too, unlike in the
// image lookups above.
bool in_ledger(std::string_view id) {
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == id) return true;
  }
  return false;
}

TEST(ViewportToolbar, OverflowIsReportedInOrderAndMoreOpensOnRequest) {
  const std::vector<std::string> order{"viewport.view.three-quarter", "viewport.view.crown",
                                       "viewport.view.pavilion",      "viewport.view.profile",
                                       "viewport.view.side",          "viewport.projection",
                                       "viewport.labels"};
  // The widths are chosen for three outcomes: at 260 all of the items overflow, at 480 some do,
  // and at 900 none.
  for (const float width : {260.0f, 480.0f, 900.0f}) {
    SCOPED_TRACE(width);
    PanelHarness view(ImVec2(width, 300.0f));
    view.ui.station.model.set_viewport_state(shell::testing::reported_viewport(false, false));
    // The fit is found while drawing and read back below from the model's tree, so a second frame
    // is drawn before the tree is looked at.
    view.draw();
    view.draw();
    std::vector<std::string> moved;
    for (const Node& child : view.ui.node("viewport").children) {
      if (child.id != "viewport.more") continue;
      for (const Node& inner : child.children) moved.push_back(inner.id);
    }
    // What overflows is always the tail of the toolbar's order; the rest is
    // drawn on the row.
    ASSERT_LE(moved.size(), order.size());
    // If three items moved, they must be the last three of `order`, in that order. The length
    // check before it keeps the iterator arithmetic inside the list.
    EXPECT_EQ(moved, std::vector<std::string>(order.end() - static_cast<std::ptrdiff_t>(moved.size()), order.end()));
    for (std::size_t i = 0; i + moved.size() < order.size(); ++i) EXPECT_TRUE(in_ledger(order[i])) << order[i];
    if (width == 260.0f) EXPECT_EQ(moved.size(), order.size());
    if (width == 900.0f) {
      EXPECT_TRUE(moved.empty());
      // With nothing overflowing, a "more" request waits for a frame that
      // draws the button.
      ASSERT_TRUE(view.ui.station.model.dispatch("viewport.more", ""));
      view.draw();
      view.draw();
      // The request stays pending while there is no "more" button to open. The flag outlives this
      // harness, and the next harness clears it when built.
      EXPECT_TRUE(detail::more_requested());
    }
    if (width != 480.0f) continue;
    ASSERT_FALSE(moved.empty());
    // Guards the rest of the case: without items both on the row and in the overflow, the popup
    // would prove nothing.
    ASSERT_LT(moved.size(), order.size());

    // A "more" request opens the popup, which draws what overflowed.
    EXPECT_FALSE(in_ledger(moved.back()));
    ASSERT_TRUE(view.ui.station.model.dispatch("viewport.more", ""));
    view.draw();
    // One frame takes the request and clears the flag, and the items are looked for in the popup a
    // frame later.
    EXPECT_FALSE(detail::more_requested());
    view.draw();
    EXPECT_TRUE(in_ledger(moved.back()));
  }
}

// ---- Number fields -------------------------------------------------------------------

// The exposure field as the render settings show it, with this value text.
Node exposure_node(std::string value) {
  // Made by hand and not taken from the model's tree, so the value can be a text that is no
  // number, such as "bright".
  Node node;
  node.id = "viewport.render.exposure";
  node.role = Role::numeric_field;
  node.name = "Exposure";
  node.value = std::move(value);
  node.states = {State::enabled};
  node.actions = {ActionKind::focus, ActionKind::set_value};
  return node;
}

TEST(ViewportNumberField, ADragSendsTheNumberInTheModelsLocale) {
  struct Case {
    NumericLocale locale;
    std::string value;
    float start;
    char separator;
  };
  // A text that does not read as a number in the given locale, such as "bright" or "50%", starts
  // the drag from the field's lowest value, 0.25. "1,50" in the German locale reads as 1.5.
  for (const Case& c : {Case{NumericLocale::en_us, "bright", 0.25f, '.'}, Case{NumericLocale::de_de, "1,50", 1.5f, ','},
                        Case{NumericLocale::en_us, "50%", 0.25f, '.'}}) {
    SCOPED_TRACE(c.value);
    WidgetsHarness ui;
    ui.station.model.set_viewport_state(shell::testing::reported_viewport(true, true));
    ui.station.model.set_numeric_locale(c.locale);
    const Node node = exposure_node(c.value);
    // The field moves by 0.01 for each pixel dragged and runs from 0.25 to 4.
    const auto draw = [&] { ui.frame([&] { detail::draw_number(ui.station.model, node, 0.01f, 0.25f, 4.0f); }); };
    draw();
    const detail::LedgerEntry* field = nullptr;
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == node.id) field = &entry;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, "Exposure: " + c.value);
    // Worked out before the next frame is drawn, since `field` points into the ledger of this one.
    const ImVec2 at(field->x + field->w / 2, field->y + field->h / 2);
    (void)ui.station.model.take_viewport_requests();
    ui.io().AddMousePosEvent(at.x, at.y);
    draw();
    ui.io().AddMouseButtonEvent(ImGuiMouseButton_Left, true);
    draw();
    // The pointer goes 40 pixels in four frames, worth at most 0.4. Some of it may be spent before
    // the drag begins, so the checks below ask for a rise between 0 and 0.5 and not for an exact
    // value.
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
    // The separator shows that the number was written in the model's locale. Reading it back in
    // that same locale proves that the request can be understood by whoever applies it.
    EXPECT_NE(last.argument.find(c.separator), std::string::npos) << last.argument;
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
    const char* probe;
    float inset;
  };
  // The near misses are a trailing space, a capital letter, a shortened word and the empty text.
  // Each must act as if no probe were set and leave the inset at 2.
  for (const Case& c : {Case{nullptr, 2.0f}, Case{"presentation-ring-edge", 0.0f},
                        Case{"presentation-ring-edge ", 2.0f}, Case{"Presentation-ring-edge", 2.0f},
                        Case{"presentation-ring", 2.0f}, Case{"", 2.0f}}) {
    SCOPED_TRACE(c.probe != nullptr ? c.probe : "(unset)");
    // Set before the panel is drawn and in force until the end of this pass, so every row is drawn
    // under its own probe.
    ProbeGuard probe(c.probe);
    PanelHarness view;
    // ImGui reads the window padding when the window begins, so it has to be pushed around the
    // whole frame. With it at zero, the image's x is the inset alone.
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
  // Gives the ImGui id recorded for a node in the last frame. Entries without an id are skipped,
  // and 0 means that none was found.
  const auto item_of = [](std::string_view id) -> ImGuiID {
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == id && entry.item_id != 0) return entry.item_id;
    }
    return 0;
  };
  const ImGuiID projection = item_of("viewport.projection");
  ASSERT_NE(projection, 0u);
  // The case needs the model's focus elsewhere; otherwise the panel would be right to keep the
  // navigation item.
  ASSERT_NE(view.ui.snapshot->focus, "viewport.projection");
  // Keyboard navigation left on the projection button while the model
  // focuses something else.
  ImGuiContext& g = *GImGui;
  // The navigation state is planted inside the frame, just before the panel draws, because
  // starting a frame may change it. What is left after the frame shows whether the panel took it
  // away.
  const auto nav_after_frame_on = [&](ImGuiID item) {
    view.ui.frame([&] {
      g.NavWindow = ImGui::GetCurrentWindow();
      g.NavId = item;
      detail::draw_viewport_panel(view.panel, view.surface, view.ui.station.model, view.ui.station.application);
    }, view.window_size);
    return g.NavId;
  };
  // Focus in the model decides: a viewport item that ImGui still navigates but the model does not
  // focus is reset to 0. An id that belongs to no recorded item may be another window's and has to
  // survive.
  EXPECT_EQ(nav_after_frame_on(projection), 0u);
  // An item the ledger does not know is left alone.
  EXPECT_EQ(nav_after_frame_on(projection ^ 0x5a5a5a5au), projection ^ 0x5a5a5a5au);
}

}  // namespace
}  // namespace orvel::shell::desktop
