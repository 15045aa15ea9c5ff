// The CPU reference backend: what it draws, what it records per pixel, its
// life cycle, its diagnostics and its instrumentation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <variant>

#include "renderer/conformance/conformance.hpp"
#include "support/png.hpp"

namespace orvel::renderer::conformance {
namespace {

namespace inst = orvel::instrumentation;

using Pixel = std::array<std::uint8_t, 4>;

// Pixels are stored row by row, four bytes each. Widening y before the multiplication keeps the
// index from wrapping in 32 bits. Nothing checks the range, so x and y must lie inside the frame:
// in a 96 x 96 frame, (95, 95) gives (95 * 96 + 95) * 4 = 36860, the last pixel of 36864 bytes.
Pixel pixel_at(const ConformanceFrame& frame, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (static_cast<std::size_t>(y) * frame.width + x) * 4;
  return {frame.rgba[at], frame.rgba[at + 1], frame.rgba[at + 2], frame.rgba[at + 3]};
}

// The size given here only has to satisfy initialize, because a rendered frame takes its size from
// the scene. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
// returns a value, so a failed initialize is reported and the backend is still returned.
ReferenceBackend ready_backend(std::uint32_t width = 96, std::uint32_t height = 96,
                               inst::Context context = {}) {
  ReferenceBackend backend(std::move(context));
  DisplaySettings settings;
  settings.width = width;
  settings.height = height;
  EXPECT_TRUE(backend.initialize(settings).has_value());
  return backend;
}

// Asks for the readback by passing true and unwraps the two layers: the call may fail, and a
// successful call may carry no frame. In both cases an empty frame comes back, so tests that index
// pixels rely on the render having succeeded.
ConformanceFrame render_frame(Backend& backend, std::shared_ptr<const SceneSnapshot> scene) {
  auto result = backend.render(std::move(scene), true);
  EXPECT_TRUE(result.has_value());
  if (!result || !result->frame) return {};
  return *result->frame;
}

// Copies the snapshot so that a test can change camera, display or overlays without touching the
// fixture. The mesh is held by pointer and stays shared with the original, so a test that moves
// vertices has to copy the mesh as well.
std::shared_ptr<SceneSnapshot> editable_fixture(std::uint32_t width = 96, std::uint32_t height = 96) {
  return std::make_shared<SceneSnapshot>(*fixture_scene(width, height));
}

// One triangle facing +z in the plane z = `z`, seen from above by an
// orthographic camera 4 units high over a 41 x 41 frame: model x and y in
// [-2, 2] map to pixels 0..40, 10 pixels per unit.
std::shared_ptr<SceneSnapshot> flat_scene() {
  auto scene = std::make_shared<SceneSnapshot>();
  auto mesh = std::make_shared<MeshSnapshot>();
  // The corners run counter-clockwise as seen from +z, in line with their normals. Both triangles
  // use vertices 0 and 2, so the diagonal is their common edge: "first" is the lower right half of
  // the square and "second" the upper left.
  mesh->vertices = {{{-1, -1, 0}, {0, 0, 1}}, {{1, -1, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}},
                    {{-1, 1, 0}, {0, 0, 1}}};
  mesh->triangles = {{0, 1, 2, "first"}, {0, 2, 3, "second"}};
  scene->mesh = mesh;
  scene->camera.orthographic = true;
  scene->camera.eye = {0.0, 0.0, 10.0};
  scene->camera.target = {0.0, 0.0, 0.0};
  scene->camera.up = {0.0, 1.0, 0.0};
  scene->camera.ortho_height = 4.0;
  // 41 pixels leave 40 intervals for 4 model units, so whole model coordinates land on whole
  // pixels: x = 1 goes to column 30, and y = 1 goes to row 10, since rows count downwards.
  scene->display.width = 41;
  scene->display.height = 41;
  return scene;
}

TEST(ReferenceBackend, FixtureFrameIsPinned) {
  ReferenceBackend backend = ready_backend();
  const ConformanceFrame frame = render_frame(backend, fixture_scene(96, 96));
  // 96 * 96 pixels at 4 bytes each. This is an ASSERT because the pixel reads further down index
  // into the buffer.
  ASSERT_EQ(frame.rgba.size(), 36864u);
  // The frame's own hash must agree with the free function over the same bytes; only then does the
  // pinned string below also fix the pixel data.
  EXPECT_EQ(frame.hash(), hash_frame(frame.rgba));
  // Looked at by eye (fixture-96.png beside the test binary; a copy is in
  // data/): the cube from above and aside on the dark clear colour, the
  // selected table amber on top (without an outline: see the next test),
  // the hovered north face cyan on the right, the east face in its purple
  // mid-tone on the left, and the light-blue axis drawn over the faces
  // down the middle.
  EXPECT_EQ(frame.hash(), "fnv1a64:9472893ded4c21d7");
  // Written on every run, so when the pinned hash no longer matches there is a current image to
  // compare with the description above.
  EXPECT_TRUE(test_support::write_png(std::filesystem::path(ORVEL_RENDERER_IMAGE_DIR) / "fixture-96.png",
                                      frame.width, frame.height, frame.rgba));
  const Pixel clear = {9, 11, 15, 255};
  EXPECT_EQ(pixel_at(frame, 0, 0), clear);
  EXPECT_EQ(pixel_at(frame, 95, 95), clear);
}

// Determinism is checked in three ways: the same backend twice, the same backend at another shape
// (128 * 80 * 4 = 40960 bytes), and a second backend that was initialised at a quite different
// size.
TEST(ReferenceBackend, SameSceneSameBytesAtEverySize) {
  ReferenceBackend backend = ready_backend();
  const auto scene = fixture_scene(96, 96);
  const ConformanceFrame a = render_frame(backend, scene);
  const ConformanceFrame b = render_frame(backend, scene);
  EXPECT_EQ(a, b);
  const ConformanceFrame wide = render_frame(backend, fixture_scene(128, 80));
  EXPECT_EQ(wide.width, 128u);
  EXPECT_EQ(wide.height, 80u);
  EXPECT_EQ(wide.rgba.size(), 40960u);
  // A fresh backend agrees byte for byte.
  ReferenceBackend other = ready_backend(3, 3);
  EXPECT_EQ(render_frame(other, scene), a);
}

// Three sizes compete here: 10 x 10 from initialize, 300 x 7 from resize and 96 x 96 from the
// scene. They all differ, so the frame's extent shows which one was used.
TEST(ReferenceBackend, SceneDisplayWinsOverInitializeAndResize) {
  ReferenceBackend backend = ready_backend(10, 10);
  DisplaySettings other;
  other.width = 300;
  other.height = 7;
  ASSERT_TRUE(backend.resize(other).has_value());
  const ConformanceFrame frame = render_frame(backend, fixture_scene(96, 96));
  EXPECT_EQ(frame.width, 96u);
  EXPECT_EQ(frame.height, 96u);
}

TEST(ReferenceBackend, OnePixelWideOrHighDrawsNoTriangles) {
  for (const auto& [w, h] : {std::pair{1u, 40u}, std::pair{40u, 1u}, std::pair{1u, 1u}}) {
    auto scene = editable_fixture(w, h);
    // Overlays and the selection are removed so that triangles are the only thing left that could
    // colour a pixel; whatever differs from the clear colour would then be a triangle.
    scene->overlays.clear();
    scene->selected.clear();
    ReferenceBackend backend = ready_backend();
    const ConformanceFrame frame = render_frame(backend, scene);
    const Pixel clear = to_rgba8(scene->display.clear);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        EXPECT_EQ(pixel_at(frame, x, y), clear);
        // The pick record is checked as well as the colour. The pick must succeed, since the pixel
        // is in the frame, yet hold no result, since no triangle covered it.
        const auto picked = backend.pick({x, y});
        ASSERT_TRUE(picked.has_value());
        EXPECT_FALSE(picked->has_value());
      }
    }
  }
}

// The eye is at z = 10 and looks down, so a vertex at height z has depth 10 - z. The untouched
// square lies at depth 10, between near = 5 and far = 20. Clipping works on whole triangles: one
// vertex out of range removes the triangle instead of cutting it.
TEST(ReferenceBackend, PerspectiveDropsWholeTrianglesAtNearAndFar) {
  auto scene = flat_scene();
  scene->camera.orthographic = false;
  scene->camera.fov_y = 0.5;
  scene->camera.near = 5.0;
  scene->camera.far = 20.0;
  ReferenceBackend backend = ready_backend();
  const Pixel clear = to_rgba8(scene->display.clear);
  const auto count_drawn = [&](const ConformanceFrame& frame) {
    int drawn = 0;
    for (std::uint32_t y = 0; y < 41; ++y) {
      for (std::uint32_t x = 0; x < 41; ++x) drawn += pixel_at(frame, x, y) != clear ? 1 : 0;
    }
    return drawn;
  };
  // The baseline has to draw something, otherwise the zero count expected for the near plane would
  // prove nothing.
  EXPECT_GT(count_drawn(render_frame(backend, scene)), 0);

  // One vertex exactly at the near plane: the two triangles that use it go.
  auto mesh = std::make_shared<MeshSnapshot>(*scene->mesh);
  // Vertex 0 belongs to both triangles, so moving it alone must empty the frame. A depth equal to
  // near already counts as outside.
  mesh->vertices[0].position.z = 5.0;  // depth 10 - 5 = 5 = near
  auto at_near = std::make_shared<SceneSnapshot>(*scene);
  at_near->mesh = mesh;
  EXPECT_EQ(count_drawn(render_frame(backend, at_near)), 0);

  // One vertex beyond the far plane: only the triangle without it remains.
  mesh = std::make_shared<MeshSnapshot>(*scene->mesh);
  // Vertex 1 is used only by "first". Its depth of 25 exceeds far = 20, so "second" must survive
  // untouched.
  mesh->vertices[1].position.z = -15.0;  // depth 25
  auto beyond_far = std::make_shared<SceneSnapshot>(*scene);
  beyond_far->mesh = mesh;
  const ConformanceFrame partial = render_frame(backend, beyond_far);
  const int remaining = count_drawn(partial);
  EXPECT_GT(remaining, 0);
  // Counting pixels cannot tell which triangle is left, so every pixel is picked, and each one
  // that was hit must name "second".
  for (std::uint32_t y = 0; y < 41; ++y) {
    for (std::uint32_t x = 0; x < 41; ++x) {
      const auto picked = backend.pick({x, y});
      ASSERT_TRUE(picked.has_value());
      if (picked->has_value()) {
        EXPECT_EQ((*picked)->facet, "second");
      }
    }
  }

  // An orthographic camera clips nothing, not even behind the eye.
  auto behind = std::make_shared<SceneSnapshot>(*beyond_far);
  // The near and far values stay in the camera, and the mesh is placed 40 units behind the eye, at
  // depth 10 - 50 = -40. Both triangles must still be drawn, hence more pixels than the single
  // triangle that was left above.
  behind->camera.orthographic = true;
  mesh = std::make_shared<MeshSnapshot>(*scene->mesh);
  for (Vertex& v : mesh->vertices) v.position.z = 50.0;  // above the eye
  behind->mesh = mesh;
  EXPECT_GT(count_drawn(render_frame(backend, behind)), remaining);
}

TEST(ReferenceBackend, CornersProjectedToInfinityAreDroppedBeforeAnyPixel) {
  // Cameras valid by their parameters whose view is so narrow that every
  // corner off the axis lands at an infinite pixel position.
  const double narrowest = std::numeric_limits<double>::denorm_min();
  // The smallest positive double is still greater than zero, so it passes as a camera parameter,
  // but dividing an ordinary coordinate by it overflows to infinity. Converting such a position to
  // a pixel index would be undefined, so these corners have to go before that step.
  auto orthographic = flat_scene();
  orthographic->camera.ortho_height = narrowest;
  auto perspective = flat_scene();
  perspective->camera.orthographic = false;
  perspective->camera.fov_y = narrowest;
  perspective->camera.near = 1.0;
  perspective->camera.far = 20.0;
  // The stone with its outline and overlays, seen through the same cameras.
  auto outlined = editable_fixture(41, 41);
  outlined->camera = orthographic->camera;
  auto outlined_perspective = editable_fixture(41, 41);
  outlined_perspective->camera = perspective->camera;
  outlined_perspective->camera.eye = {0.0, 0.0, 10.0};
  for (const auto& scene : {orthographic, perspective, outlined, outlined_perspective}) {
    // Names the camera kind and the overlay count in each failure message, which tells the four
    // scenes of this loop apart.
    SCOPED_TRACE(std::string(scene->camera.orthographic ? "orthographic " : "perspective ") +
                 std::to_string(scene->overlays.size()));
    ReferenceBackend backend = ready_backend();
    const ConformanceFrame frame = render_frame(backend, scene);
    // Stops before the pixel loop if the render failed, because render_frame then returns an empty
    // frame that must not be indexed.
    ASSERT_EQ(frame.width, 41u);
    const Pixel clear = to_rgba8(scene->display.clear);
    for (std::uint32_t y = 0; y < 41; ++y) {
      for (std::uint32_t x = 0; x < 41; ++x) {
        ASSERT_EQ(pixel_at(frame, x, y), clear) << x << " " << y;
        const auto picked = backend.pick({x, y});
        ASSERT_TRUE(picked.has_value());
        ASSERT_FALSE(picked->has_value()) << x << " " << y;
      }
    }
  }
}

TEST(ReferenceBackend, EarlierTriangleKeepsEqualDepthPixelsAndPicks) {
  auto scene = flat_scene();
  auto mesh = std::make_shared<MeshSnapshot>(*scene->mesh);
  // Both triangles use the same three vertices, so their depths are equal at every pixel and only
  // the drawing order can decide. A later triangle has to be strictly nearer to replace an earlier
  // one.
  mesh->triangles = {{0, 1, 2, "earlier"}, {0, 1, 2, "later"}};
  scene->mesh = mesh;
  ReferenceBackend backend = ready_backend();
  const ConformanceFrame frame = render_frame(backend, scene);
  const Pixel earlier = to_rgba8(semantic_color("earlier", false, false));
  const auto picked = backend.pick({25, 25});  // model (0.55, -0.55): inside (0, 1, 2)
  ASSERT_TRUE(picked.has_value() && picked->has_value());
  EXPECT_EQ((*picked)->facet, "earlier");
  // Colour, facet and triangle index must all come from the same winner; if the depth rule
  // differed between the colour and the pick record, one of these checks would fail.
  EXPECT_EQ((*picked)->triangle, 0u);
  EXPECT_EQ(pixel_at(frame, 25, 25), earlier);
}

TEST(ReferenceBackend, PickRecordsTheSurfacePoint) {
  ReferenceBackend backend = ready_backend();
  // Rendered without a readback, which shows that the pick record is filled even when the caller
  // does not ask for the pixels.
  ASSERT_TRUE(backend.render(fixture_scene(96, 96), false).has_value());
  const auto picked = backend.pick({48, 48});
  ASSERT_TRUE(picked.has_value() && picked->has_value());
  const PickResult& record = **picked;
  EXPECT_EQ(record.facet, "facet.north");
  // The north face consists of triangles 8 and 9, and pixel (48, 48) is so close to the middle
  // that either one is acceptable. The facet name is the same for both.
  EXPECT_TRUE(record.triangle == 8 || record.triangle == 9);
  EXPECT_NEAR(record.point.y, 1.0, 1e-12);  // on the north face
  // The depth is the distance along the view direction from the eye.
  const Vec3 eye{3.0, 3.0, 2.5};
  // The view direction is (-3, -3, -2.5), from the eye to the origin, with length sqrt(24.25),
  // about 4.92. The dot product below divided by this length is the depth along the axis, not the
  // straight distance to the point. For the origin itself it gives 24.25 / 4.92, again about 4.92.
  const double length = std::sqrt(3.0 * 3.0 + 3.0 * 3.0 + 2.5 * 2.5);
  const double depth = ((record.point.x - eye.x) * -3.0 + (record.point.y - eye.y) * -3.0 +
                        (record.point.z - eye.z) * -2.5) / length;
  EXPECT_NEAR(record.depth, depth, 1e-12);
  // A resize afterwards does not move what the last frame recorded.
  DisplaySettings other;
  // Width 5 would put column 48 out of range, so the second pick succeeds only if the bounds still
  // come from the rendered frame and not from the resized settings.
  other.width = 5;
  other.height = 500;
  ASSERT_TRUE(backend.resize(other).has_value());
  const auto again = backend.pick({48, 48});
  ASSERT_TRUE(again.has_value() && again->has_value());
  EXPECT_EQ(**again, record);
}

// A pick has three outcomes: an error when there is no frame or the pixel is outside it, success
// with an empty result on the background, and success with a record on a surface.
TEST(ReferenceBackend, PickOutsideTheFrameOrOnTheClearColour) {
  ReferenceBackend backend = ready_backend();
  // Before any render there is no frame to pick in.
  auto none = backend.pick({0, 0});
  ASSERT_FALSE(none.has_value());
  ASSERT_TRUE(backend.render(fixture_scene(96, 96), false).has_value());
  // Each coordinate has to be compared with its own side. Testing only a flat index would let (96,
  // 0) through, since 0 * 96 + 96 is also the index of pixel (0, 1). The very large column would
  // in addition overflow a 32-bit byte offset.
  for (const PickQuery query : {PickQuery{96, 0}, PickQuery{0, 96}, PickQuery{4000000000u, 4}}) {
    const auto outside = backend.pick(query);
    ASSERT_FALSE(outside.has_value());
    ASSERT_EQ(outside.error().size(), 1u);
    const Diagnostic& d = outside.error()[0];
    EXPECT_EQ(d.code, DiagnosticCode::invalid_input);
    EXPECT_EQ(d.stage, "pick");
    EXPECT_EQ(d.message, "Pick coordinates are outside the rendered frame.");
    EXPECT_EQ(d.reason, "out-of-range pixel");
    EXPECT_EQ(d.backend, BackendKind::reference_cpu);
  }
  // The background is not an error: the call succeeds and the optional inside it is empty.
  const auto corner = backend.pick({0, 0});
  ASSERT_TRUE(corner.has_value());
  EXPECT_FALSE(corner->has_value());
}

TEST(ReferenceBackend, SelectedAndHoveredTakesTheSelectedColourAndTheOutline) {
  auto scene = flat_scene();
  // The same facet is both selected and hovered, which forces a choice between the two tints.
  // Selection must win, and the hover colour may not show anywhere in the frame.
  scene->selected = {"first"};
  scene->hovered = "first";
  ReferenceBackend backend = ready_backend();
  const ConformanceFrame frame = render_frame(backend, scene);
  const Pixel selected = to_rgba8(semantic_color("first", true, false));
  EXPECT_TRUE(contains_color(frame.rgba, semantic_color("first", true, false), 0));
  EXPECT_FALSE(contains_color(frame.rgba, semantic_color("first", false, true), 0));
  // Inside the triangle, away from its edges, the selected colour shows.
  EXPECT_EQ(pixel_at(frame, 24, 22), selected);
  // On the facet's outline the gold core covers the dark halo; the halo
  // shows beside it, beyond the core's radius.
  const Pixel core = to_rgba8({1.0f, 0.86f, 0.46f, 1.0f});
  const Pixel halo = to_rgba8({0.02f, 0.025f, 0.035f, 1.0f});
  EXPECT_EQ(pixel_at(frame, 30, 20), core);  // on the edge x = 1, which projects to x = 30
  EXPECT_EQ(pixel_at(frame, 33, 20), halo);  // 3 pixels out: within 3.5, beyond 1.25
  // Four pixels out is past the halo's radius of 3.5, so together with the previous line this
  // fixes the halo's outer limit between 3 and 4 pixels.
  EXPECT_NE(pixel_at(frame, 34, 20), halo);
  // The diagonal (0, 2) is shared with "second" but counted per facet, so
  // it is on the outline too.
  EXPECT_EQ(pixel_at(frame, 20, 20), core);

  // Seen from below the facet faces away: no outline.
  auto below = std::make_shared<SceneSnapshot>(*scene);
  // The normals point to +z while the eye is now at z = -10, so the facet is seen from its back.
  // Neither the core colour nor the halo colour may remain.
  below->camera.eye = {0.0, 0.0, -10.0};
  const ConformanceFrame hidden = render_frame(backend, below);
  EXPECT_FALSE(contains_color(hidden.rgba, {1.0f, 0.86f, 0.46f, 1.0f}, 0));
  EXPECT_FALSE(contains_color(hidden.rgba, {0.02f, 0.025f, 0.035f, 1.0f}, 0));
}

TEST(ReferenceBackend, FixtureTableOutlineFollowsTheCornerNormal) {
  // The fixture cube's vertices carry corner normals; the table's first
  // vertex (-1, -1, 1) has a normal pointing away from the eye at
  // (3, 3, 2.5), so the selected table is drawn amber without an outline.
  ReferenceBackend backend = ready_backend();
  const ConformanceFrame frame = render_frame(backend, fixture_scene(96, 96));
  // From the vertex (-1, -1, 1) the eye lies in direction (4, 4, 1.5). Its dot product with a
  // normal along (-1, -1, 1) is -4 - 4 + 1.5 = -6.5. The negative sign makes the facet count as
  // facing away, although the camera looks at its top.
  EXPECT_TRUE(selection_outline(*fixture_scene(96, 96)).empty());
  EXPECT_TRUE(contains_color(frame.rgba, semantic_color("facet.table", true, false), 0));
  EXPECT_FALSE(contains_color(frame.rgba, {1.0f, 0.86f, 0.46f, 1.0f}, 0));
}

TEST(ReferenceBackend, OutlineWidthFollowsTheScale) {
  auto scene = flat_scene();
  scene->selected = {"first"};
  ReferenceBackend backend = ready_backend();
  // Counts exact matches of one colour, stepping four bytes at a time so that a match cannot begin
  // in the middle of a pixel. The count stands in for the width of the outline, whose length stays
  // the same.
  const auto count = [](const ConformanceFrame& frame, Color color) {
    const Pixel wanted = to_rgba8(color);
    int n = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
      n += std::equal(wanted.begin(), wanted.end(), frame.rgba.begin() + static_cast<std::ptrdiff_t>(i)) ? 1 : 0;
    }
    return n;
  };
  const Color core{1.0f, 0.86f, 0.46f, 1.0f};
  const int at_one = count(render_frame(backend, scene), core);
  EXPECT_GT(at_one, 0);
  // The scene object is edited in place between renders, so each render has to read the scale
  // again. With 0.5 treated as 1, the count must be equal and not merely close.
  scene->display.scale = 0.5;  // below 1 counts as 1
  EXPECT_EQ(count(render_frame(backend, scene), core), at_one);
  scene->display.scale = 2.0;
  EXPECT_GT(count(render_frame(backend, scene), core), at_one);
}

// The overlay stepping written out plainly for a camera looking straight
// down: every step from 0 to n, no skipping.
TEST(ReferenceBackend, OverlaysAreOnePixelStepsAndMarkers) {
  auto scene = flat_scene();
  auto mesh = std::make_shared<MeshSnapshot>(*scene->mesh);
  // Shrinks the square to one pixel either side of the centre, so nearly all overlay pixels fall
  // on the clear colour and a misplaced step is visible.
  for (Vertex& v : mesh->vertices) v.position = {v.position.x * 0.1, v.position.y * 0.1, 0.0};
  scene->mesh = mesh;
  Overlay line;
  line.kind = OverlayKind::polyline;
  line.id = "line";
  line.color = {1.0f, 0.0f, 0.0f, 1.0f};
  // Reaches far outside the frame on both sides.
  line.points = {{-3000.0, -1.0, 0.0}, {5000.0, 1.3, 0.0}, {1.0, 1.9, 0.0}};
  Overlay marker;
  marker.kind = OverlayKind::marker;
  marker.id = "marker";
  marker.color = {0.0f, 0.0f, 1.0f, 1.0f};
  // Projects to column 20 + 10.4 = 30.4 and row 20 + 16.6 = 36.6, so the marker must land on pixel
  // (30, 37). The fractions lie on either side of one half, which tells rounding from truncation.
  marker.points = {{1.04, -1.66, 0.0}};
  Overlay label = marker;
  label.kind = OverlayKind::label;
  label.id = "label";
  // The text is not drawn by this backend: a label, like a marker, contributes one pixel at its
  // rounded position, here (0.4, 0.4) to (0, 0).
  label.text = "L";
  label.color = {0.0f, 1.0f, 0.0f, 1.0f};
  label.points = {{-1.96, 1.96, 0.0}};
  Overlay single = line;
  single.id = "single";
  single.points = {{0.0, 0.0, 0.0}};  // one point: nothing drawn
  single.color = {1.0f, 1.0f, 1.0f, 1.0f};
  // Overlays are painted in list order, and the expected frame below is built in the same order,
  // so a later one would win on a shared pixel.
  scene->overlays = {line, marker, label, single};

  ReferenceBackend backend = ready_backend();
  const ConformanceFrame frame = render_frame(backend, scene);

  // Expected frame: the clear colour, the tiny square, then the steps.
  ConformanceFrame expected;
  {
    // The background comes from the backend itself, rendered without overlays, so the comparison
    // at the end tests only the overlay pixels and does not repeat the triangle drawing.
    auto bare = std::make_shared<SceneSnapshot>(*scene);
    bare->overlays.clear();
    expected = render_frame(backend, bare);
  }
  const auto to_pixel = [](const Vec3& p) { return std::pair{(0.5 + 0.5 * p.x / 2.0) * 40.0, (0.5 - 0.5 * p.y / 2.0) * 40.0}; };
  const auto put = [&expected](double column, double row, const Pixel& color) {
    // The test comes before the conversion to an integer, because converting a negative or far too
    // large double to an unsigned type is undefined. The values are already rounded, so 40 is the
    // last column or row that passes.
    if (column < 0.0 || row < 0.0 || column >= 41.0 || row >= 41.0) return;
    const std::size_t at = (static_cast<std::size_t>(row) * 41 + static_cast<std::size_t>(column)) * 4;
    std::copy(color.begin(), color.end(), expected.rgba.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const Pixel red = to_rgba8(line.color);
  for (std::size_t k = 0; k + 1 < line.points.size(); ++k) {
    const auto [x0, y0] = to_pixel(line.points[k]);
    const auto [x1, y1] = to_pixel(line.points[k + 1]);
    // One step per whole pixel along the longer axis, with the fraction cut off. The first segment
    // runs from (-29980, 30) to (50020, 7), so n = 80000. At step 29980 it enters the frame at
    // column 0, with row 30 - 23 * 0.37475 = 21.4, rounded to 21.
    const auto n = static_cast<std::uint32_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)));
    for (std::uint32_t s = 0; s <= n; ++s) {
      // Ends less than a pixel apart give n = 0; the guard avoids 0 / 0 and paints just the
      // starting point.
      const double t = n == 0 ? 0.0 : static_cast<double>(s) / n;
      put(std::round(x0 + (x1 - x0) * t), std::round(y0 + (y1 - y0) * t), red);
    }
  }
  const auto [mx, my] = to_pixel(marker.points[0]);
  put(std::round(mx), std::round(my), to_rgba8(marker.color));
  const auto [lx, ly] = to_pixel(label.points[0]);
  put(std::round(lx), std::round(ly), to_rgba8(label.color));
  EXPECT_EQ(frame.rgba, expected.rgba);
  // Equal buffers alone would not show that the overlays were visible at all, so their colours are
  // looked for too, and the single-point polyline must leave none of its white.
  EXPECT_TRUE(contains_color(frame.rgba, marker.color, 0));
  EXPECT_TRUE(contains_color(frame.rgba, label.color, 0));
  EXPECT_FALSE(contains_color(frame.rgba, single.color, 0));
}

TEST(ReferenceBackend, LongOverlaySegmentsCostOnlyTheirPixelsInTheFrame) {
  auto scene = flat_scene();
  Overlay line;
  line.id = "far";
  line.color = {1.0f, 0.0f, 0.0f, 1.0f};
  // 2e8 one-pixel steps, of which only the 41 inside the frame are drawn.
  line.points = {{-1e7, 0.3, 0.0}, {1e7, 0.3, 0.0}};
  scene->overlays = {line};
  ReferenceBackend backend = ready_backend();
  const ConformanceFrame frame = render_frame(backend, scene);
  const Pixel red = to_rgba8(line.color);
  // Height 0.3 projects to row 20 - 3 = 17, and the line must cover that row without a gap. No
  // time limit is asserted: a walk through all the steps outside the frame would show only as a
  // slow test.
  for (std::uint32_t x = 0; x < 41; ++x) EXPECT_EQ(pixel_at(frame, x, 17), red) << x;

  // Steps more than 2^32 - 1 apart are capped there: such a segment
  // finishes at once and its sparse steps land outside the frame.
  line.points = {{-1e15, 0.3, 0.0}, {1e15, 0.3, 0.0}, {0.0, -1e300, 0.0}, {0.0, 1e300, 0.0}};
  scene->overlays = {line};
  // Only completion and the frame size are checked. With the cap, the first segment's 2e16 pixels
  // are spread over 2^32 - 1 steps, about 4.7 million pixels apart, so no particular pixel can be
  // expected.
  EXPECT_EQ(render_frame(backend, scene).width, 41u);
}

TEST(ReferenceBackend, NeverInitialisedShutDownAndLost) {
  // Walks one life cycle in order: never initialised, ready, lost, shut down, ready again. The
  // refused calls must report the state they were refused in, so the order of the blocks below
  // matters.
  ReferenceBackend fresh;
  DisplaySettings settings;
  settings.width = 8;
  settings.height = 8;
  // Not recoverable: a caller that recovers from losses must not loop here.
  const auto resized = fresh.resize(settings);
  ASSERT_FALSE(resized.has_value());
  ASSERT_EQ(resized.error().size(), 1u);
  EXPECT_EQ(resized.error()[0].code, DiagnosticCode::initialization_failed);
  EXPECT_EQ(resized.error()[0].stage, "resize");
  EXPECT_EQ(resized.error()[0].message, "The renderer has not been initialized.");
  EXPECT_FALSE(resized.error()[0].recoverable);
  const auto rendered = fresh.render(fixture_scene(8, 8), true);
  ASSERT_FALSE(rendered.has_value());
  ASSERT_EQ(rendered.error().size(), 1u);
  EXPECT_EQ(rendered.error()[0].code, DiagnosticCode::initialization_failed);
  EXPECT_EQ(rendered.error()[0].stage, "render");
  EXPECT_EQ(rendered.error()[0].message, "The renderer has not been initialized.");
  EXPECT_EQ(rendered.error()[0].reason, "invalid lifecycle state");

  ReferenceBackend backend = ready_backend();
  ASSERT_TRUE(backend.render(fixture_scene(96, 96), false).has_value());
  // The loss is reported as a successful call whose status carries the diagnostic. That same
  // diagnostic is then the error of each call tried in the loop below.
  const auto lost = backend.inject_conformance_fault(ConformanceFault::device_loss);
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->state, DeviceState::lost);
  ASSERT_EQ(lost->diagnostics.size(), 1u);
  // The null scene in this list shows the order of the checks: while the device is lost, render
  // reports the loss before it looks at its scene argument.
  for (const auto& failure : {backend.render(fixture_scene(96, 96), true).error(),
                              backend.pick({1, 1}).error(), backend.resize(settings).error(),
                              backend.render(nullptr, false).error()}) {
    ASSERT_EQ(failure.size(), 1u);
    const Diagnostic& d = failure[0];
    EXPECT_EQ(d, lost->diagnostics[0]);
    EXPECT_EQ(d.code, DiagnosticCode::device_lost);
    EXPECT_EQ(d.severity, severity_error);
    EXPECT_EQ(d.stage, "device");
    EXPECT_EQ(d.message, "The renderer device was lost.");
    EXPECT_EQ(d.adapter, "deterministic software reference");
    EXPECT_EQ(d.reason, "conformance fault injection");
    EXPECT_TRUE(d.recoverable);
    EXPECT_EQ(d.fields, (std::vector<DiagnosticField>{{"fault", "device_loss"}}));
  }
  // An unknown fault changes nothing and still succeeds.
  const auto unknown = backend.inject_conformance_fault(ConformanceFault{3});
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->state, DeviceState::lost);

  // Shutdown also ends the lost state: the next render complains about the missing initialisation
  // and no longer about the device.
  backend.shutdown();
  const auto after = backend.render(fixture_scene(8, 8), true);
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(after.error().at(0).message, "The renderer has not been initialized.");
  const auto stopped_resize = backend.resize(settings);
  ASSERT_FALSE(stopped_resize.has_value());
  EXPECT_EQ(stopped_resize.error().at(0).code, DiagnosticCode::initialization_failed);
  EXPECT_FALSE(stopped_resize.error().at(0).recoverable);
  EXPECT_FALSE(backend.pick({0, 0}).has_value());
  // Initialising again is allowed after a shutdown.
  const auto restarted = backend.initialize(settings);
  ASSERT_TRUE(restarted.has_value());
  EXPECT_EQ(restarted->state, DeviceState::ready);
  // There is no recovery note here, because the shutdown came between the loss and this
  // initialize.
  EXPECT_TRUE(restarted->diagnostics.empty());
}

TEST(ReferenceBackend, InvalidSettingsAndNullScene) {
  ReferenceBackend backend;
  // A valid scale is finite and greater than zero. NaN has a case of its own because its
  // comparisons are false, so a plain test for scale <= 0 would let it pass.
  for (const double scale : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    DisplaySettings settings;
    settings.width = 4;
    settings.height = 4;
    settings.scale = scale;
    const auto failed = backend.initialize(settings);
    ASSERT_FALSE(failed.has_value());
    ASSERT_EQ(failed.error().size(), 1u);
    EXPECT_EQ(failed.error()[0].message, "Display settings are invalid.");
    EXPECT_EQ(failed.error()[0].reason, "zero extent or invalid scale factor");
    EXPECT_EQ(failed.error()[0].stage, "initialize");
  }
  DisplaySettings zero_width;
  zero_width.width = 0;
  EXPECT_FALSE(backend.initialize(zero_width).has_value());
  DisplaySettings subnormal;
  subnormal.scale = std::numeric_limits<double>::denorm_min();
  // The smallest positive double is accepted, so there is no lower limit above zero. This call
  // also makes the backend ready, which the resize and null scene checks below need in order to
  // get past the life cycle check.
  ASSERT_TRUE(backend.initialize(subnormal).has_value());

  DisplaySettings zero_scale;
  zero_scale.width = 5;
  zero_scale.height = 5;
  zero_scale.scale = 0.0;
  EXPECT_TRUE(backend.resize(zero_scale).has_value());  // the scale is not checked here
  zero_scale.height = 0;
  const auto zero = backend.resize(zero_scale);
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(zero.error()[0].message, "A renderer extent cannot be zero.");
  EXPECT_EQ(zero.error()[0].reason, "zero extent");

  // With the backend ready, the missing scene itself is reported; on a lost device the same
  // argument gives the device error instead.
  const auto null = backend.render(nullptr, true);
  ASSERT_FALSE(null.has_value());
  EXPECT_EQ(null.error()[0].message, "The immutable scene snapshot is null.");
  EXPECT_EQ(null.error()[0].reason, "null scene");
}

TEST(ReferenceBackend, ValidationFailureLeavesTheLastFrame) {
  ReferenceBackend backend = ready_backend();
  const auto good = backend.render(fixture_scene(96, 96), true);
  ASSERT_TRUE(good.has_value());
  auto bad = editable_fixture();
  // Two separate faults, so that the refusal must list both: validation does not stop at the first
  // one, and render hands on its diagnostics unchanged.
  bad->camera.far = 0.0;
  bad->display.width = 0;
  const auto refused = backend.render(bad, true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), validate(*bad));
  EXPECT_EQ(refused.error().size(), 2u);
  // Nothing moved: the counters and the pick buffer are the last frame's.
  const auto picked = backend.pick({48, 48});
  ASSERT_TRUE(picked.has_value() && picked->has_value());
  EXPECT_EQ((*picked)->facet, "facet.north");
  const auto next = backend.render(fixture_scene(96, 96), false);
  ASSERT_TRUE(next.has_value());
  // Two renders were accepted, one before and one after the refused scene, so a value of 3 would
  // mean that the refusal had been counted.
  EXPECT_EQ(next->status.frames_submitted, 2u);
  EXPECT_EQ(next->status.frames_completed, 2u);
  EXPECT_FALSE(next->frame.has_value());
}

TEST(ReferenceBackend, RefusesAFrameTooLargeToHold) {
  ReferenceBackend backend = ready_backend();
  ASSERT_TRUE(backend.render(fixture_scene(96, 96), false).has_value());
  // Each side is valid; together they are 17 gigapixels.
  for (const auto& [w, h] : {std::pair{0xffffffffu, 0xffffffffu}, std::pair{131072u, 131072u}}) {
    // The size check must not wrap. 131072 is 2^17, so the pixel count is 2^34, which becomes 0 in
    // 32 bits, and the buffer would need 2^36 bytes. For the larger pair the pixel count just fits
    // in 64 bits, but four times that does not.
    const auto refused = backend.render(fixture_scene(w, h), true);
    ASSERT_FALSE(refused.has_value());
    ASSERT_EQ(refused.error().size(), 1u);
    const Diagnostic& d = refused.error()[0];
    EXPECT_EQ(d.code, DiagnosticCode::out_of_memory);
    EXPECT_EQ(d.stage, "render");
    EXPECT_EQ(d.message, "The frame does not fit in memory.");
    EXPECT_EQ(d.reason, "frame too large");
  }
  // The last frame stays, and nothing was counted.
  const auto picked = backend.pick({48, 48});
  ASSERT_TRUE(picked.has_value() && picked->has_value());
  const auto next = backend.render(fixture_scene(96, 96), false);
  ASSERT_TRUE(next.has_value());
  // The first render and this one make two; the oversized scenes were refused before the submitted
  // counter moved.
  EXPECT_EQ(next->status.frames_submitted, 2u);
}

TEST(ReferenceBackend, StatusOfAFreshBackend) {
  ReferenceBackend backend;
  DisplaySettings settings;
  // Default settings are valid as they stand; other tests here rely on that when they pass a plain
  // DisplaySettings to initialize.
  const auto status = backend.initialize(settings);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->state, DeviceState::ready);
  EXPECT_EQ(status->backend, BackendKind::reference_cpu);
  EXPECT_EQ(status->backend_name, "reference-cpu");
  EXPECT_EQ(status->adapter, "deterministic software reference");
  EXPECT_EQ(status->driver, "orvel-renderer-conformance-v1");
  EXPECT_TRUE(status->available);
  EXPECT_TRUE(status->fallback);
  EXPECT_EQ(status->frames_submitted, 0u);
  EXPECT_EQ(status->samples_target, 0u);
}

TEST(ReferenceBackend, MovedBackendKeepsItsState) {
  ReferenceBackend first = ready_backend();
  ASSERT_TRUE(first.render(fixture_scene(96, 96), false).has_value());
  // State has to survive both move construction and move assignment. Picking needs a ready backend
  // and the last frame's record, so a successful pick shows that both moved along.
  ReferenceBackend second(std::move(first));
  const auto picked = second.pick({48, 48});
  ASSERT_TRUE(picked.has_value() && picked->has_value());
  // This object was never initialised, so its later pick can succeed only with the state it
  // receives by assignment.
  ReferenceBackend third;
  third = std::move(second);
  EXPECT_TRUE(third.pick({48, 48}).has_value());
}

// Splits the collected records by kind. The order within each list is kept, but the order between,
// say, a span and a counter is lost, so the test can compare only within a kind.
struct Recorded {
  std::vector<std::pair<std::string, std::optional<bool>>> spans;  // name, outcome
  std::vector<std::pair<std::string, std::int64_t>> counters;
  std::vector<std::pair<std::string, double>> gauges;
};

// Turns the collector's variant records into plain names and values that can be compared with
// literal lists. Records of other kinds are skipped.
Recorded recorded(const inst::InMemoryCollector& collector) {
  Recorded out;
  for (const inst::Record& record : collector.snapshot()) {
    if (const auto* span = std::get_if<inst::SpanRecord>(&record)) {
      // Stays empty when the span has no outcome entry, which keeps "not stated" apart from
      // "failed"; a value other than success becomes false.
      std::optional<bool> outcome;
      for (std::size_t i = 0; i < span->metadata.count; ++i) {
        if (span->metadata.entries[i].key == inst::MetadataKey::outcome) {
          outcome = span->metadata.entries[i].value == inst::MetadataValue::success;
        }
      }
      out.spans.emplace_back(std::string(*inst::name(span->scope)), outcome);
    } else if (const auto* counter = std::get_if<inst::CounterRecord>(&record)) {
      out.counters.emplace_back(std::string(*inst::name(counter->metric)), counter->delta);
    } else if (const auto* gauge = std::get_if<inst::GaugeRecord>(&record)) {
      out.gauges.emplace_back(std::string(*inst::name(gauge->metric)), gauge->value);
    }
  }
  return out;
}

TEST(ReferenceBackend, Instrumentation) {
  auto collector = std::make_shared<inst::InMemoryCollector>(1024);
  const inst::Context context(collector, std::make_shared<inst::SteadyClock>());
  ReferenceBackend backend = ready_backend(96, 96, context);
  ASSERT_TRUE(backend.render(fixture_scene(96, 96), true).has_value());
  ASSERT_FALSE(backend.render(nullptr, true).has_value());
  ASSERT_TRUE(backend.inject_conformance_fault(ConformanceFault::device_loss).has_value());
  DisplaySettings bad;
  bad.scale = 0.0;
  // This initialize follows the loss, so it is recorded as a failed recovery and not as a failed
  // initialize. The device remains lost, and therefore the next, valid attempt is a recovery too.
  ASSERT_FALSE(backend.initialize(bad).has_value());
  ASSERT_TRUE(backend.initialize(DisplaySettings{}).has_value());
  backend.shutdown();

  const Recorded r = recorded(*collector);
  using Span = std::pair<std::string, std::optional<bool>>;
  // The readback stands before its render because it runs inside it and ends first. The fault
  // injection and the shutdown add no span, while the render with a null scene adds a failed one.
  EXPECT_EQ(r.spans, (std::vector<Span>{{"renderer.reference_cpu.initialize", true},
                                        {"renderer.reference_cpu.readback", std::nullopt},
                                        {"renderer.reference_cpu.render", true},
                                        {"renderer.reference_cpu.render", false},
                                        {"renderer.reference_cpu.recovery", false},
                                        {"renderer.reference_cpu.recovery", true}}));
  using Count = std::pair<std::string, std::int64_t>;
  // Only the successful render counts: the null scene is refused before anything is submitted, so
  // each counter appears once, with a delta of 1.
  EXPECT_EQ(r.counters, (std::vector<Count>{{"scene.renderer.reference_cpu.submitted_count", 1},
                                            {"scene.renderer.reference_cpu.completed_count", 1},
                                            {"frame.renderer.reference_cpu.completed_count", 1}}));
  // 456 + 48 x 8 vertices + 40 x 12 triangles + 134 bytes of facet ids
  // + 24 + 11 for the selection + 11 for the hovered id + 128 + 6 + 2 x 24
  // for the axis overlay.
  using Level = std::pair<std::string, double>;
  // The owned bytes add up as 456 + 384 + 480 + 134 + 35 + 11 + 182 = 1682. The levels are
  // reported once for the rendered scene and once as zero on release; the loss, the two initialize
  // calls and the shutdown together produce just one set of zeros.
  EXPECT_EQ(r.gauges, (std::vector<Level>{{"resource.renderer.reference_cpu.scene_vertex_count", 8},
                                          {"resource.renderer.reference_cpu.scene_triangle_count", 12},
                                          {"resource.renderer.reference_cpu.scene_owned_bytes", 1682},
                                          {"resource.renderer.reference_cpu.frame_rgba8_bytes", 36864},
                                          {"resource.renderer.reference_cpu.scene_vertex_count", 0},
                                          {"resource.renderer.reference_cpu.scene_triangle_count", 0},
                                          {"resource.renderer.reference_cpu.scene_owned_bytes", 0},
                                          {"resource.renderer.reference_cpu.frame_rgba8_bytes", 0}}));
}

TEST(ReferenceBackend, RecoveryNoteAfterDeviceLoss) {
  ReferenceBackend backend = ready_backend();
  ASSERT_TRUE(backend.inject_conformance_fault(ConformanceFault::device_loss).has_value());
  // Initialising directly after the loss, without a shutdown in between, is what makes this a
  // recovery. The status then has state ready and still carries one diagnostic, so a non-empty
  // list does not by itself mean failure.
  const auto recovered = backend.initialize(DisplaySettings{});
  ASSERT_TRUE(recovered.has_value());
  EXPECT_EQ(recovered->state, DeviceState::ready);
  ASSERT_EQ(recovered->diagnostics.size(), 1u);
  const Diagnostic& note = recovered->diagnostics[0];
  EXPECT_EQ(note.code, DiagnosticCode::recovery_succeeded);
  EXPECT_EQ(note.severity, severity_note);
  EXPECT_EQ(note.stage, "initialize");
  EXPECT_EQ(note.message, "The renderer recovered after device loss.");
  EXPECT_EQ(note.adapter, "deterministic software reference");
  // The reason given for the loss is not carried over into the note.
  EXPECT_TRUE(note.reason.empty());
  EXPECT_TRUE(note.recoverable);
  // A second initialise no longer comes from a loss: the note goes.
  const auto again = backend.initialize(DisplaySettings{});
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->diagnostics.empty());
}

}  // namespace
}  // namespace orvel::renderer::conformance
