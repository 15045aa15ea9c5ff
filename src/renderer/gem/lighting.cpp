// The viewer-fixed lighting: the view frame, the rigs of spot lights, the
// sky domes and the radiance arriving from a direction.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "renderer/gem/detail/vector.hpp"
#include "renderer/gem/gem.hpp"

namespace orvel::renderer::gem {

using geometry::cross;
using geometry::dot;

namespace {

// Works out how much light reaches the stone from a given world direction. environment and
// environment_rgb project the direction onto the viewer's axes, test it against the head shadow,
// take the dome's grey or coloured value and add the spot lights on top. The Rig and ViewFrame
// they read are built beforehand by rig and view_frame and passed in, so nothing is kept between
// calls. Lights are stored in view coordinates and therefore follow the camera, not the stone.
constexpr double cos_15 = 0.9659258262890683;
// The band edges are cosines because the z of a unit local direction is the cosine of its angle
// from the view axis; a larger cosine means a smaller angle.
constexpr double cos_45 = 0.7071067811865476;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A light at elevation e above the image plane toward the viewer and azimuth
// a from the right axis toward up, both in degrees.
Light light_at(double elevation, double azimuth, double outer, double inner, double intensity) {
  const double e = radians(elevation);
  const double a = radians(azimuth);
  // Elevation 90 gives (0, 0, 1), straight at the viewer; elevation 0 with azimuth 90 gives (0, 1,
  // 0). The result has unit length, which add_lights needs to compare dot products with cosines.
  return {{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)},
          std::cos(radians(outer)),
          std::cos(radians(inner)),
          intensity};
}

// The small integer hash the GPU's pixel hash shares, wrapping arithmetic.
std::uint32_t hash32(std::uint32_t v) {
  const std::uint32_t state = v * 747796405u + 2891336453u;
  // The top four bits pick a shift of 4 to 19, which stays below the word's 32 bits for every
  // input.
  const std::uint32_t word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
  return (word >> 22u) ^ word;
}

// Dividing by 2^32 keeps the result below 1 even for the largest hash, 4294967295.
double unit_hash(std::uint32_t v) { return static_cast<double>(hash32(v)) / 4294967296.0; }

Vec3 local_of(const ViewFrame& frame, Vec3 direction) {
  return {dot(direction, frame.right), dot(direction, frame.up), dot(direction, frame.back)};
}

// Adds every light's term to `radiance`, one light after the other.
Vec3 add_lights(const Rig& rig, Vec3 local, Vec3 radiance) {
  for (const Light& light : rig.lights) {
    const double a = dot(local, light.direction);
    if (a > light.cos_outer) {
      // Smoothstep between the cones: s is 0 at the outer edge and 1 from the inner edge inward.
      // Halfway, 0.25 * 2 gives half the intensity. The inner angle must be the smaller one, or
      // the divisor is not positive.
      const double s =
          std::clamp((a - light.cos_outer) / (light.cos_inner - light.cos_outer), 0.0, 1.0);
      const double term = light.intensity * s * s * (3.0 - 2.0 * s);
      radiance = {radiance.x + term, radiance.y + term, radiance.z + term};
    }
  }
  return radiance;
}

}  // namespace

// The up axis is rebuilt from right and f, so camera.up may lean but must not be parallel to the
// view direction, and eye must differ from target. As right and f are perpendicular unit vectors,
// their cross product needs no normalizing.
ViewFrame view_frame(const Camera& camera) noexcept {
  const Vec3 f = normalized(geometry::subtract(camera.target, camera.eye));
  const Vec3 right = normalized(cross(f, camera.up));
  const Vec3 up = cross(right, f);
  return {right, up, {-f.x, -f.y, -f.z}};
}

Rig rig(LightingModel model, double head_shadow_half_angle) {
  Rig out;
  out.model = model;
  // A wider angle gives a smaller cosine. The shadow tests ask for a strictly greater cosine, so 1
  // switches the shadow off.
  out.head_shadow_cos = head_shadow_half_angle > 0.0 ? std::cos(head_shadow_half_angle) : 1.0;
  switch (model) {
    case LightingModel::studio:
      out.lights = {light_at(58, 20, 14, 12.5, 5),   light_at(58, 140, 12, 10.5, 4),
                    light_at(58, 260, 12, 10.5, 4.5), light_at(32, 80, 9, 7.5, 6),
                    light_at(32, 200, 9, 7.5, 5),     light_at(32, 320, 9, 7.5, 5.5),
                    light_at(12, 45, 6, 4.5, 3),      light_at(12, 165, 6, 4.5, 3),
                    light_at(12, 285, 6, 4.5, 3)};
      break;
    case LightingModel::jeweler_spot:
      out.lights = {light_at(68, 15, 5.5, 4, 16),   light_at(68, 105, 5, 3.5, 14),
                    light_at(68, 195, 5.5, 4, 15),  light_at(68, 285, 5, 3.5, 14),
                    light_at(46, 48, 4.5, 3, 18),   light_at(46, 138, 4.5, 3, 16),
                    light_at(46, 228, 4.5, 3, 17),  light_at(46, 318, 4.5, 3, 16),
                    light_at(24, 0, 4, 2.5, 12),    light_at(24, 90, 4, 2.5, 12),
                    light_at(24, 180, 4, 2.5, 12),  light_at(24, 270, 4, 2.5, 12)};
      break;
    case LightingModel::rnd_preview:
      // A golden-angle spiral over the hemisphere toward the viewer, each
      // light nudged and sized by the hash so the rig looks random but is
      // the same on every run and on the GPU.
      for (std::uint32_t i = 0; i < 24; ++i) {
        const double z = 1.0 - (2.0 * i + 1.0) / 24.0;
        // Each light hashes 3i, 3i + 1 and 3i + 2, so no two draws in the rig share an input.
        const double azimuth = 2.399963229728653 * i + 0.8 * unit_hash(3 * i);
        const double ring = std::sqrt(std::max(1.0 - z * z, 0.0));
        // The outer angle lies from 2.5 up to 4.5 degrees and the inner is one degree less, which
        // keeps the falloff's divisor positive.
        const double outer = 2.5 + 2.0 * unit_hash(3 * i + 1);
        out.lights.push_back({{ring * std::cos(azimuth), ring * std::sin(azimuth), z},
                              std::cos(radians(outer)),
                              std::cos(radians(outer - 1.0)),
                              1.5 + 2.0 * unit_hash(3 * i + 2)});
      }
      break;
    default:
      break;
  }
  return out;
}

Vec3 absorption(const GemMaterial& material) noexcept {
  return {optics::absorption_coefficient(material.tint.r, material.path_scale),
          optics::absorption_coefficient(material.tint.g, material.path_scale),
          optics::absorption_coefficient(material.tint.b, material.path_scale)};
}

double dome(LightingModel model, Vec3 local) noexcept {
  const double c = local.z;
  switch (model) {
    case LightingModel::studio:
      return c > 0.0 ? 0.10 + 0.20 * c : 0.015;
    case LightingModel::iso_preview:
      return c > 0.0 ? 1.0 : 0.0;
    case LightingModel::cos_preview:
      return c > 0.0 ? c : 0.0;
    case LightingModel::sc2_preview:
      // This is the sine of twice the angle from the view axis: 1 at 45 degrees, 0 on the axis.
      // The max guards the root when rounding lifts c just past 1.
      return c > 0.0 ? 2.0 * c * std::sqrt(std::max(0.0, 1.0 - c * c)) : 0.0;
    case LightingModel::rnd_preview:
      // The product of sines stays within -1 and 1, so the value stays between 0.10 and 0.50.
      return 0.30 + 0.20 * std::sin(7.1 * local.x + 2.3) * std::sin(6.3 * local.y + 1.1) *
                        std::sin(5.7 * local.z + 0.7);
    case LightingModel::angular_return_preview:
      return c > 0.0 ? 1.0 : 0.0;
    case LightingModel::contrast_scope_preview:
      return c > 0.0 ? 0.78 + 0.22 * c : 1.25;
    case LightingModel::jeweler_spot:
      return c > 0.0 ? 0.04 + 0.08 * c : 0.01;
  }
  return 0.0;
}

Vec3 dome_rgb(LightingModel model, Vec3 local) noexcept {
  const double c = local.z;
  if (model == LightingModel::angular_return_preview) {
    // Written as a negation so that NaN is black too. In front, 0.9 (about 26 degrees) falls
    // between the two edges and is red.
    if (!(c > 0.0)) return {0.0, 0.0, 0.0};
    if (c >= cos_15) return {0.08, 0.28, 1.05};
    if (c >= cos_45) return {1.12, 0.08, 0.08};
    return {0.08, 0.88, 0.22};
  }
  if (model == LightingModel::contrast_scope_preview) {
    if (!(c > 0.0)) return {1.25, 1.25, 1.25};
    const double k = 0.78 + 0.22 * c;
    return {1.18 * k, 0.24 * k, 0.42 * k};
  }
  const double grey = dome(model, local);
  return {grey, grey, grey};
}

double environment(const Rig& rig, const ViewFrame& frame, Vec3 direction) noexcept {
  const Vec3 local = local_of(frame, direction);
  if (local.z > rig.head_shadow_cos) return 0.0;
  const double grey = dome(rig.model, local);
  return add_lights(rig, local, {grey, grey, grey}).x;
}

Vec3 environment_rgb(const Rig& rig, const ViewFrame& frame, Vec3 direction) noexcept {
  const Vec3 local = local_of(frame, direction);
  const double c = local.z;
  // The smaller cosine is the wider window: a 10 degree shadow (0.985) still darkens 15 degrees
  // (0.966), while a 20 degree one (0.940) widens it.
  if (rig.model == LightingModel::contrast_scope_preview) {
    // The scope's own dark window round the viewer, at least 15 degrees wide.
    if (c > std::min(rig.head_shadow_cos, cos_15)) return {0.02, 0.02, 0.03};
  } else if (rig.model != LightingModel::angular_return_preview) {
    // Angular return skips this test, since a shadow would black out part of its band nearest the
    // viewer.
    if (c > rig.head_shadow_cos) return {0.0, 0.0, 0.0};
  }
  return add_lights(rig, local, dome_rgb(rig.model, local));
}

}  // namespace orvel::renderer::gem
