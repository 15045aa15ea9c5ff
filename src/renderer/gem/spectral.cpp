// Spectral sampling, the tone map and the backdrop.
#include <algorithm>
#include <cmath>

#include "renderer/gem/gem.hpp"

namespace orvel::renderer::gem {

namespace {

// A Gaussian lobe that is wider on one side of its peak than on the other.
double lobe(double wavelength, double mu, double sigma_below, double sigma_from) {
  const double sigma = wavelength < mu ? sigma_below : sigma_from;
  const double t = (wavelength - mu) / sigma;
  return std::exp(-(t * t) / 2.0);
}

double radical_inverse(std::uint32_t n, std::uint32_t base) {
  double inverse = 0.0;
  double scale = 1.0 / base;
  while (n > 0) {
    inverse += static_cast<double>(n % base) * scale;
    n /= base;
    scale /= base;
  }
  return inverse;
}

}  // namespace

Vec3 spectral_rgb(double wavelength_nm) noexcept {
  const double l = wavelength_nm;
  const double x = 1.056 * lobe(l, 599.8, 37.9, 31.0) + 0.362 * lobe(l, 442.0, 16.0, 26.7) -
                   0.065 * lobe(l, 501.1, 20.4, 26.2);
  const double y = 0.821 * lobe(l, 568.8, 46.9, 40.5) + 0.286 * lobe(l, 530.9, 16.3, 31.1);
  const double z = 1.217 * lobe(l, 437.0, 11.8, 36.0) + 0.681 * lobe(l, 459.0, 26.0, 13.8);
  return {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
          0.0557 * x - 0.2040 * y + 1.0570 * z};
}

std::vector<Vec3> spectral_table() {
  std::vector<Vec3> table;
  table.reserve(301);
  for (int i = 0; i <= 300; ++i) table.push_back(spectral_rgb(400.0 + i));
  return table;
}

Vec3 spectral_normalization() {
  const std::vector<Vec3> table = spectral_table();
  Vec3 sum;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const double weight = (i == 0 || i + 1 == table.size()) ? 0.5 : 1.0;
    sum.x += weight * table[i].x;
    sum.y += weight * table[i].y;
    sum.z += weight * table[i].z;
  }
  return {100.0 / sum.x, 100.0 / sum.y, 100.0 / sum.z};
}

Vec3 sample_wavelengths(std::uint32_t sample) noexcept {
  if (sample == 0) return {650.0, 510.0, 475.0};
  const double product = sample * 0.6180339887498949;
  const double phi = product - std::floor(product);
  return {400.0 + 100.0 * phi, 500.0 + 100.0 * phi, 600.0 + 100.0 * phi};
}

std::array<double, 2> sample_jitter(std::uint32_t sample) noexcept {
  if (sample == 0) return {0.0, 0.0};
  return {radical_inverse(sample, 2) - 0.5, radical_inverse(sample, 3) - 0.5};
}

double tonemap(double x) noexcept {
  // Written so that NaN counts as 0; past 1e100 the products would overflow
  // to inf / inf, where the curve has long been clamped to 1.
  x = x > 0.0 ? x : 0.0;
  if (x > 1e100) return 1.0;
  return std::clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

double encode_srgb(double x) noexcept {
  x = x > 0.0 ? std::min(x, 1.0) : 0.0;  // NaN counts as 0
  if (x <= 0.0031308) return 12.92 * x;
  return 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
}

Vec3 backdrop(double v) noexcept {
  v = v > 0.0 ? std::min(v, 1.0) : 0.0;  // NaN counts as 0
  return {0.09 - 0.062 * v, 0.10 - 0.068 * v, 0.122 - 0.082 * v};
}

}  // namespace orvel::renderer::gem
