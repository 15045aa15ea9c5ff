// The orbit camera: the standard views' directions, the limits of orbit,
// zoom and pan, the renderer camera's planes, and points ordered along a view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "geometry/vector_ops.hpp"
#include "viewport/viewport.hpp"

namespace orvel::viewport {
namespace {

using geometry::Vec3;

constexpr double pi = std::numbers::pi;

void expect_near(const Vec3& actual, const Vec3& expected, double tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(StandardView, EachViewLooksFromItsDirectionWithItsUpAndRight) {
  struct Case {
    StandardView view;
    const char* name;
    Vec3 eye_direction;
    Vec3 up;
    Vec3 right;
    bool orthographic;
  };
  const std::vector<Case> cases{
      {StandardView::three_quarter, "3/4", {0.5174, 0.5174, 0.6816}, {-0.4820, -0.4820, 0.7317},
       {-0.7071, 0.7071, 0}, false},
      {StandardView::crown, "Crown", {0, -0.0001, 1}, {0, 1, 0.0001}, {1, 0, 0}, true},
      {StandardView::pavilion, "Pavilion", {0, -0.0001, -1}, {0, -1, 0.0001}, {1, 0, 0}, true},
      {StandardView::profile, "Profile", {0, -1, 0}, {0, 0, 1}, {1, 0, 0}, true},
      {StandardView::side, "Side", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, true},
      {static_cast<StandardView>(9), "unknown: 3/4", {0.5174, 0.5174, 0.6816},
       {-0.4820, -0.4820, 0.7317}, {-0.7071, 0.7071, 0}, false},
  };
  const Bounds framing{{-1, -1, -1}, {1, 1, 1}};
  for (const Case& test : cases) {
    const OrbitCamera orbit = standard_view(test.view);
    EXPECT_EQ(orbit.distance, 3.2) << test.name;
    EXPECT_EQ(orbit.pan_x, 0.0) << test.name;
    EXPECT_EQ(orbit.pan_y, 0.0) << test.name;
    EXPECT_EQ(orbit.fov, pi / 6.0) << test.name;
    const renderer::Camera camera = camera_for(orbit, framing);
    EXPECT_EQ(camera.orthographic, test.orthographic) << test.name;
    const Vec3 eye_direction = renderer::normalized(geometry::subtract(camera.eye, camera.target));
    const Vec3 right = renderer::normalized(
        geometry::cross(geometry::subtract(camera.target, camera.eye), camera.up));
    expect_near(eye_direction, test.eye_direction, 1e-4, test.name);
    expect_near(camera.up, test.up, 1e-4, test.name);
    expect_near(right, test.right, 1e-4, test.name);
  }
}

TEST(OrbitCamera, OrbitZoomAndPanKeepTheirLimits) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(OrbitCamera&)> act;
    OrbitCamera expected;
  };
  const OrbitCamera start;
  const auto with = [&](auto change) {
    OrbitCamera c = start;
    change(c);
    return c;
  };
  const std::vector<Case> cases{
      {"zoom by 0", [](OrbitCamera& c) { c.zoom(0.0); }, start},
      {"zoom by -1", [](OrbitCamera& c) { c.zoom(-1.0); }, start},
      {"zoom by NaN", [](OrbitCamera& c) { c.zoom(std::nan("")); }, start},
      {"zoom by +inf", [](OrbitCamera& c) { c.zoom(inf); }, start},
      {"zoom by -inf", [](OrbitCamera& c) { c.zoom(-inf); }, start},
      {"zoom by 1000", [](OrbitCamera& c) { c.zoom(1000.0); }, with([](OrbitCamera& c) { c.distance = 50.0; })},
      {"zoom by 0.001", [](OrbitCamera& c) { c.zoom(0.001); }, with([](OrbitCamera& c) { c.distance = 1.05; })},
      {"zoom by 2", [](OrbitCamera& c) { c.zoom(2.0); }, with([](OrbitCamera& c) { c.distance = 6.4; })},
      {"orbit past pi wraps", [](OrbitCamera& c) { c.orbit(pi, 0.0); },
       with([](OrbitCamera& c) { c.yaw = -3.0 * pi / 4.0; })},
      {"pitch past the pole stops short of it", [](OrbitCamera& c) { c.orbit(0.0, 10.0); },
       with([](OrbitCamera& c) { c.pitch = 1.5706963267948966; })},
      {"pitch past the lower pole", [](OrbitCamera& c) { c.orbit(0.0, -10.0); },
       with([](OrbitCamera& c) { c.pitch = -1.5706963267948966; })},
      {"pan has no limit", [](OrbitCamera& c) { c.pan(1e9, -1e9); },
       with([](OrbitCamera& c) { c.pan_x = 1e9; c.pan_y = -1e9; })},
  };
  for (const Case& test : cases) {
    OrbitCamera camera;
    test.act(camera);
    EXPECT_NEAR(camera.yaw, test.expected.yaw, 1e-12) << test.name;
    EXPECT_EQ(camera.pitch, test.expected.pitch) << test.name;
    EXPECT_EQ(camera.distance, test.expected.distance) << test.name;
    EXPECT_EQ(camera.pan_x, test.expected.pan_x) << test.name;
    EXPECT_EQ(camera.pan_y, test.expected.pan_y) << test.name;
  }
  OrbitCamera turned;
  turned.orbit(2.0 * pi, 0.0);
  EXPECT_NEAR(turned.yaw, pi / 4.0, 1e-12);
  EXPECT_LE(std::abs(turned.yaw), pi);
}

TEST(CameraFor, NearAndFarHugTheFramingSphere) {
  const Bounds framing{{-2, -2, -1}, {2, 2, 1}};
  const double r = framing.radius();
  const renderer::Camera camera = camera_for(OrbitCamera{}, framing);
  EXPECT_NEAR(camera.near, 1.2 * r, 1e-12);
  EXPECT_NEAR(camera.far, 5.2 * r, 1e-12);
  EXPECT_NEAR(geometry::length(geometry::subtract(camera.eye, camera.target)), 3.2 * r, 1e-12);
  EXPECT_NEAR(camera.ortho_height, 2.0 * 3.2 * r * std::tan(pi / 12.0), 1e-12);
  expect_near(camera.target, {0, 0, 0}, 1e-15, "target at the centre");

  OrbitCamera close;
  close.distance = 1.05;
  const renderer::Camera near_camera = camera_for(close, framing);
  EXPECT_NEAR(near_camera.near, 1.05 * r / 1000.0, 1e-15);
  EXPECT_NEAR(near_camera.far, 3.05 * r, 1e-12);

  // Pan moves the target along the view's right and up, in framing radii.
  OrbitCamera panned;
  panned.pan(1.0, 0.0);
  const renderer::Camera moved = camera_for(panned, framing);
  expect_near(moved.target, geometry::scaled(Vec3{-std::sin(pi / 4), std::cos(pi / 4), 0}, r), 1e-12,
              "panned target");
}

// Empty bounds frame a sphere of radius 1e-9. The near plane follows its
// formula, d - 2r = 1.2e-9 at the default distance, which is more than the
// floor of d / 1000 = 3.2e-12: the floor only counts when the eye comes
// within 2r of the target, as it does at the closest zoom.
TEST(CameraFor, EmptyBoundsUseATinyRadiusAndTheNearPlaneFollowsItsFormula) {
  const renderer::Camera camera = camera_for(OrbitCamera{}, Bounds{});
  EXPECT_NEAR(camera.near, 1.2e-9, 1e-24);
  EXPECT_NEAR(camera.far, 5.2e-9, 1e-24);
  EXPECT_GT(camera.near, 0.0);
  EXPECT_GT(camera.far, camera.near);

  OrbitCamera close;
  close.zoom(0.001);
  const renderer::Camera floor = camera_for(close, Bounds{});
  EXPECT_NEAR(floor.near, 1.05e-9 / 1000.0, 1e-27);
}

TEST(OrderByView, NearestFirstThenPositionThenTheCallersTie) {
  const Vec3 eye{0, 0, 10};
  const Vec3 target{0, 0, 0};
  EXPECT_TRUE(order_by_view({}, eye, target, true, {}).empty());

  const std::vector<Vec3> points{{0, 0, 0}, {0, 0, 5}, {3, 0, 5}, {-3, 0, 5}};
  // Perspective: distance from the eye; point 1 is nearest, 2 and 3 tie on
  // distance and fall to x.
  EXPECT_EQ(order_by_view(points, eye, target, true, {}), (std::vector<std::uint64_t>{1, 3, 2, 0}));
  // Orthographic: depth along the view; 1, 2 and 3 share it and fall to x.
  EXPECT_EQ(order_by_view(points, eye, target, false, {}), (std::vector<std::uint64_t>{3, 1, 2, 0}));

  const std::vector<Vec3> same{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  EXPECT_EQ(order_by_view(same, eye, target, true, {}), (std::vector<std::uint64_t>{0, 1, 2}));
  const auto reversed = [](std::uint64_t i, std::uint64_t j) { return i > j; };
  EXPECT_EQ(order_by_view(same, eye, target, true, reversed), (std::vector<std::uint64_t>{2, 1, 0}));
  // A tie-break that decides nothing falls back to index order.
  const auto undecided = [](std::uint64_t, std::uint64_t) { return false; };
  EXPECT_EQ(order_by_view(same, eye, target, false, undecided), (std::vector<std::uint64_t>{0, 1, 2}));
}

// Every point strictly inside the frame of the camera for this orbit.
bool all_in_frame(const OrbitCamera& orbit, const Bounds& framing, const std::vector<Vec3>& points,
                  std::uint32_t width, std::uint32_t height) {
  const renderer::Camera camera = camera_for(orbit, framing);
  const renderer::DisplaySettings display{width, height, 1.0, {}};
  for (const Vec3& p : points) {
    const std::optional<ScreenPoint> at = project(camera, display, p);
    if (!at || at->x < 0.0 || at->y < 0.0 || at->x > width || at->y > height) return false;
  }
  return true;
}

std::vector<Vec3> box_corners(const Vec3& low, const Vec3& high) {
  std::vector<Vec3> corners;
  for (int i = 0; i < 8; ++i) {
    corners.push_back({(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z});
  }
  return corners;
}

// A rough larger than the stone, off its centre, is framed whole from every
// standard view and from directions all round, in wide and tall frames.
TEST(FramingKeeping, PointsAroundTheStoneShowWholeFromEveryDirection) {
  const Bounds stone{{-1.0, -1.0, -0.6}, {1.0, 1.0, 0.6}};
  struct Case {
    const char* what;
    std::vector<Vec3> points;
    std::uint32_t width;
    std::uint32_t height;
  };
  const std::vector<Case> cases{
      {"a wide frame", box_corners({-2.5, -2.0, -1.5}, {2.5, 2.0, 1.8}), 900, 500},
      {"a tall frame", box_corners({-2.5, -2.0, -1.5}, {2.5, 2.0, 1.8}), 360, 800},
      {"a rough off the stone's centre", box_corners({-1.2, -1.1, -0.8}, {4.0, 1.5, 2.6}), 640, 640},
  };
  for (const Case& c : cases) {
    const Bounds framing = framing_keeping(stone, c.points, static_cast<double>(c.width) / c.height);
    std::vector<Vec3> with_stone = c.points;
    for (const Vec3& corner : box_corners(stone.min, stone.max)) with_stone.push_back(corner);
    for (const StandardView view : {StandardView::three_quarter, StandardView::crown, StandardView::pavilion,
                                    StandardView::profile, StandardView::side}) {
      EXPECT_TRUE(all_in_frame(standard_view(view), framing, with_stone, c.width, c.height))
          << c.what << ", view " << static_cast<int>(view);
    }
    for (int yaw = -180; yaw < 180; yaw += 30) {
      for (int pitch = -80; pitch <= 80; pitch += 20) {
        OrbitCamera orbit;
        orbit.yaw = yaw * pi / 180.0;
        orbit.pitch = pitch * pi / 180.0;
        EXPECT_TRUE(all_in_frame(orbit, framing, with_stone, c.width, c.height))
            << c.what << ", yaw " << yaw << ", pitch " << pitch;
      }
    }
  }
}

// Points the stone's framing already shows whole leave it as it is, as does
// no point at all: the stone does not shrink for a rough that fits.
TEST(FramingKeeping, PointsAlreadyInViewLeaveTheStoneFraming) {
  const Bounds stone{{-1.0, -1.0, -0.6}, {1.0, 1.0, 0.6}};
  EXPECT_EQ(framing_keeping(stone, {}, 1.5), stone);
  EXPECT_EQ(framing_keeping(stone, box_corners({-0.5, -0.5, -0.3}, {0.5, 0.5, 0.3}), 1.5), stone);
  const Bounds grown = framing_keeping(stone, box_corners({-2.5, -2.0, -1.5}, {2.5, 2.0, 1.8}), 1.5);
  EXPECT_GT(grown.radius(), stone.radius());
}

}  // namespace
}  // namespace orvel::viewport
