// The orbit camera: an eye circling the stone at a distance counted in
// framing radii, the standard views, and the renderer camera it gives.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/order.hpp"
#include "geometry/vector_ops.hpp"
#include "viewport/viewport.hpp"

namespace orvel::viewport {

using geometry::Vec3;

// Describes the view by yaw, pitch, distance and pan, and turns that into the eye, target and
// clipping planes the renderer needs. Distance and pan count in framing radii, so the same camera
// suits a stone of any size; camera_for multiplies them by the radius of the bounds it is given.
// framing_keeping can widen those bounds beforehand so that extra points stay in sight.
// order_by_view stands apart from the camera and sorts points by depth from a given eye.
void OrbitCamera::orbit(double yaw_delta, double pitch_delta) noexcept {
  // The remainder keeps yaw within half a turn either way, so long orbiting does not lose
  // precision: 3.0 plus 0.5 gives 3.5, which becomes about -2.78.
  yaw = std::remainder(yaw + yaw_delta, 2.0 * std::numbers::pi);
  pitch = std::clamp(pitch + pitch_delta, -pitch_limit, pitch_limit);
}

void OrbitCamera::zoom(double factor) noexcept {
  // NaN, infinity, zero and negative factors are ignored, as they would spoil the distance for
  // good or throw it to a limit.
  if (!std::isfinite(factor) || !(factor > 0.0)) return;
  distance = std::clamp(distance * factor, min_distance, max_distance);
}

void OrbitCamera::pan(double dx, double dy) noexcept {
  pan_x += dx;
  pan_y += dy;
}

OrbitCamera standard_view(StandardView view) noexcept {
  OrbitCamera camera;  // "3/4", and any value outside the table
  const auto fixed = [&camera](double yaw, double pitch) {
    camera.yaw = yaw;
    camera.pitch = pitch;
    camera.projection = Projection::orthographic;
  };
  // At this yaw the eye stands on the negative y side and right comes out as (1, 0, 0), so x runs
  // to the right on screen.
  constexpr double quarter = -std::numbers::pi / 2.0;
  switch (view) {
    case StandardView::crown: fixed(quarter, pitch_limit); break;
    case StandardView::pavilion: fixed(quarter, -pitch_limit); break;
    case StandardView::profile: fixed(quarter, 0.0); break;
    case StandardView::side: fixed(0.0, 0.0); break;
    default: break;
  }
  return camera;
}

renderer::Camera camera_for(const OrbitCamera& camera, const Bounds& framing) noexcept {
  // The floor keeps the distance and the near plane above zero for bounds without extent.
  const double r = std::max(framing.radius(), 1e-9);
  const Vec3 c = framing.center();
  const double sp = std::sin(camera.pitch);
  const double cp = std::cos(camera.pitch);
  const double sy = std::sin(camera.yaw);
  const double cy = std::cos(camera.yaw);
  const Vec3 forward{cp * cy, cp * sy, sp};  // from the target towards the eye
  const Vec3 up{-sp * cy, -sp * sy, cp};
  // Written out, the product already has unit length, and as it does not depend on pitch it stays
  // defined when looking straight down.
  const Vec3 right{-sy, cy, 0.0};  // up x forward

  const Vec3 target = geometry::add(
      c, geometry::scaled(geometry::add(geometry::scaled(right, camera.pan_x),
                                        geometry::scaled(up, camera.pan_y)),
                          r));
  const double d = camera.distance * r;

  renderer::Camera out;
  out.orthographic = camera.projection != Projection::perspective;
  out.eye = geometry::add(target, geometry::scaled(forward, d));
  out.target = target;
  out.up = up;
  out.fov_y = camera.fov;
  // This is the height the perspective view shows at the target's distance, so changing the
  // projection keeps the stone's apparent size.
  out.ortho_height = 2.0 * d * std::tan(camera.fov / 2.0);
  // Two radii in front would reach the eye or pass behind it once the distance is two radii or
  // less, so a thousandth of the distance is the least. At a distance of 5 radii the planes lie at
  // 3 and 7; at 1.5 radii the near one lies at 0.0015.
  out.near = std::max(d - 2.0 * r, d / 1000.0);
  out.far = d + 2.0 * r;
  return out;
}

Bounds framing_keeping(const Bounds& stone, std::span<const Vec3> points, double aspect) noexcept {
  if (points.empty()) return stone;
  // A default camera is measured, not the user's, so zooming does not change the framing.
  const OrbitCamera standard;
  // Only a view taller than wide narrows the angle; a wide one is bounded by its height. An
  // unusable aspect counts as square.
  const double narrow = std::isfinite(aspect) && aspect > 0.0 ? std::min(aspect, 1.0) : 1.0;
  const double half_view = std::atan(std::tan(standard.fov / 2.0) * narrow);
  // A sphere of radius R at distance D shows whole while R / D is at most
  // the sine of the half view; the framing radius is D over the distance.
  const double reach = standard.distance * std::sin(half_view);
  const auto farthest = [&](const Vec3& from) {
    double r = 0.0;
    for (const Vec3& p : points) r = std::max(r, geometry::length(geometry::subtract(p, from)));
    return r;
  };
  const Vec3 stone_centre = stone.center();
  if (farthest(stone_centre) <= stone.radius() * reach) return stone;

  Vec3 low = stone.min;
  Vec3 high = stone.max;
  for (const Vec3& p : points) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  const Vec3 centre = geometry::scaled(geometry::add(low, high), 0.5);
  // The sphere must hold the farthest point and also the stone's whole sphere seen from the
  // shifted centre, hence the offset added to the stone's radius.
  const double sphere = std::max(farthest(centre), stone.radius() + geometry::length(geometry::subtract(
                                                                         stone_centre, centre)));
  // A cube whose half diagonal is the framing radius, a little over what
  // is needed so that no edge pixel is lost to rounding.
  const double half_side = 1.02 * sphere / reach / std::sqrt(3.0);
  const Vec3 half{half_side, half_side, half_side};
  return Bounds{geometry::subtract(centre, half), geometry::add(centre, half)};
}

std::vector<std::uint64_t> order_by_view(
    std::span<const Vec3> points, const Vec3& eye, const Vec3& target, bool perspective,
    const std::function<bool(std::uint64_t, std::uint64_t)>& tie) {
  if (points.empty()) return {};
  const Vec3 view = geometry::subtract(target, eye);
  std::vector<std::vector<double>> keys(4);
  for (auto& key : keys) key.reserve(points.size());
  double largest = 1.0;
  for (const Vec3& p : points) {
    const Vec3 from_eye = geometry::subtract(p, eye);
    // The view vector is not normalised, so parallel depths are scaled by its length. That factor
    // is the same for all points and leaves their order alone.
    const double depth = perspective ? geometry::length(from_eye) : geometry::dot(from_eye, view);
    keys[0].push_back(depth);
    keys[1].push_back(p.x);
    keys[2].push_back(p.y);
    keys[3].push_back(p.z);
    largest = std::max({largest, std::abs(depth), std::abs(p.x), std::abs(p.y), std::abs(p.z)});
  }
  // One tolerance serves the four keys. It grows with the largest magnitude met and is at least
  // 1e-9, because largest starts at 1.
  const double tolerance = 1e-9 * largest;
  // The caller's rule is asked both ways round; where it prefers neither point, the lower index
  // goes first, so the result is repeatable.
  const geometry::TieOrder order = [&tie](std::uint64_t i, std::uint64_t j) {
    if (tie) {
      if (tie(i, j)) return true;
      if (tie(j, i)) return false;
    }
    return i < j;
  };
  return geometry::tolerant_order(keys, std::vector<double>(4, tolerance), order);
}

}  // namespace orvel::viewport
