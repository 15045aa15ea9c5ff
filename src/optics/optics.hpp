#pragma once

// The small pure functions every light calculation is built from: vector
// algebra, the index at a wavelength, the critical angle, Fresnel
// reflectance, mirror reflection, Snell refraction, absorption, and where a
// ray enters or leaves a convex stone given as half-spaces. They sit in the
// innermost loop of the analysis: they allocate nothing and throw nothing,
// and the ones called at every bounce are inline.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include "geometry/geometry.hpp"

namespace orvel::optics {

// z along the stone's axis, positive towards the crown.
// The stone's frame and its vector arithmetic are geometry's, so a ray and a
// facet plane round exactly as the reconstruction does.
using geometry::Vec3;

// A facet half-space: a point p is inside when dot(normal, p) <= offset.
struct Plane {
  Vec3 normal;  // outward, unit
  double offset = 0.0;

  friend bool operator==(const Plane&, const Plane&) = default;
};

struct PlaneHit {
  double t = 0.0;         // the point is origin + t * direction
  std::size_t plane = 0;  // index into the span given

  friend bool operator==(const PlaneHit&, const PlaneHit&) = default;
};

// Wavelengths of the Fraunhofer B, D and G lines, in nanometres.
inline constexpr double wavelength_b_nm = 686.7;
inline constexpr double wavelength_d_nm = 589.3;
inline constexpr double wavelength_g_nm = 430.8;

using geometry::add;
using geometry::cross;
using geometry::dot;
using geometry::subtract;
constexpr Vec3 scale(const Vec3& v, double s) noexcept { return geometry::scaled(v, s); }

// v over its length; the zero vector (never NaN) when the length is not
// above 0.
inline Vec3 normalized(Vec3 v) noexcept {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0)) return {};
  return {v.x / length, v.y / length, v.z / length};
}

// The index at `wavelength_nm` from nD and the B-G dispersion, so that the
// D line gives nD and n(G) - n(B) is the dispersion; nD when the dispersion
// is not above 0.
double refractive_index(double nd, double dispersion, double wavelength_nm) noexcept;

// asin(1 / n) in radians, for a finite n above 1 only.
std::optional<double> critical_angle(double refractive_index) noexcept;

// Reflectance of unpolarised light arriving with cosine `cos_incidence` from
// index n1 onto index n2; 1 past the critical angle.
inline double fresnel_unpolarized(double cos_incidence, double n1, double n2) noexcept {
  // Written so that a NaN cosine is clamped like any other out-of-range one.
  const double c = cos_incidence > 0.0 ? std::min(cos_incidence, 1.0) : 0.0;
  const double s = (n1 / n2) * std::sqrt(std::max(1.0 - c * c, 0.0));
  if (s >= 1.0) return 1.0;
  const double ct = std::sqrt(std::max(1.0 - s * s, 0.0));
  const double rs = (n1 * c - n2 * ct) / (n1 * c + n2 * ct);
  const double rp = (n1 * ct - n2 * c) / (n1 * ct + n2 * c);
  return (rs * rs + rp * rp) / 2.0;
}

// Mirror image of direction d in the plane of unit normal n.
constexpr Vec3 reflect(Vec3 d, Vec3 n) noexcept { return subtract(d, scale(n, 2.0 * dot(d, n))); }

// Snell refraction of d through a surface whose unit normal n faces the
// incoming ray, eta = n1 / n2; empty at total internal reflection. The result
// is not normalised.
inline std::optional<Vec3> refract(Vec3 d, Vec3 n, double eta) noexcept {
  const double c = dot(d, n);
  const double k = 1.0 - eta * eta * (1.0 - c * c);
  if (k < 0.0) return std::nullopt;
  return subtract(scale(d, eta), scale(n, eta * c + std::sqrt(k)));
}

// -ln(transmittance) / path length. Callers give a transmittance in (0, 1]
// and a length above 0.
double absorption_coefficient(double transmittance, double path_length) noexcept;

// Where a ray from outside enters the convex stone; empty when it misses,
// starts inside, or the stone lies behind it.
std::optional<PlaneHit> enter(std::span<const Plane> planes, Vec3 origin, Vec3 direction) noexcept;

// Where a ray inside the stone leaves it, never through plane `skip` (the
// one just crossed or reflected from).
std::optional<PlaneHit> exit(std::span<const Plane> planes, Vec3 origin, Vec3 direction,
                             std::size_t skip) noexcept;

}  // namespace orvel::optics
