// The optical primitives: index at a wavelength, Fresnel, Snell, and the
// entry into and exit from a convex stone.
#include "optics/optics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "optics/detail/thresholds.hpp"

namespace orvel::optics {

namespace {

// 1/589.3² and 1/430.8² - 1/686.7², per nm².
constexpr double inverse_square_d = 2.879566535393948e-6;
constexpr double inverse_square_g_minus_b = 3.2676259295363288e-6;

}  // namespace


double refractive_index(double nd, double dispersion, double wavelength_nm) noexcept {
  if (!(dispersion > 0.0)) return nd;
  const double inverse_square = 1.0 / (wavelength_nm * wavelength_nm);
  return nd + dispersion * (inverse_square - inverse_square_d) / inverse_square_g_minus_b;
}

std::optional<double> critical_angle(double refractive_index) noexcept {
  if (!std::isfinite(refractive_index) || !(refractive_index > 1.0)) return std::nullopt;
  return std::asin(1.0 / refractive_index);
}


double absorption_coefficient(double transmittance, double path_length) noexcept {
  return -std::log(transmittance) / path_length;
}

std::optional<PlaneHit> enter(std::span<const Plane> planes, Vec3 origin, Vec3 direction) noexcept {
  if (planes.empty()) return std::nullopt;
  double t_near = -std::numeric_limits<double>::infinity();
  double t_far = std::numeric_limits<double>::infinity();
  std::size_t entry = 0;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const double denom = dot(planes[i].normal, direction);
    const double dist = planes[i].offset - dot(planes[i].normal, origin);
    if (std::abs(denom) < detail::entry_level) {
      if (dist < 0.0) return std::nullopt;
      continue;
    }
    const double t = dist / denom;
    if (denom < 0.0) {
      if (t > t_near) {
        t_near = t;
        entry = i;
      }
    } else {
      t_far = std::min(t_far, t);
    }
  }
  if (t_near > t_far || t_near < 0.0) return std::nullopt;
  return PlaneHit{t_near, entry};
}

std::optional<PlaneHit> exit(std::span<const Plane> planes, Vec3 origin, Vec3 direction,
                             std::size_t skip) noexcept {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  double best = infinity;
  std::size_t winner = planes.size();
  // Written without a branch on the direction: whether the ray moves towards
  // a plane is as good as random, and a mispredicted branch per plane costs
  // more than the division it would save. A plane passed over gets an
  // infinite distance, which never wins.
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const double denom = dot(planes[i].normal, direction);
    const double t = (planes[i].offset - dot(planes[i].normal, origin)) / denom;
    const double candidate = (denom > detail::exit_facing && i != skip) ? t : infinity;
    if (candidate < best) {
      best = candidate;
      winner = i;
    }
  }
  if (winner == planes.size()) return std::nullopt;
  return PlaneHit{std::max(best, 0.0), winner};
}

}  // namespace orvel::optics
