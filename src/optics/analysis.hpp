#pragma once

// The deterministic ray-traced judgement of a stone: a regular grid of rays
// straight down onto it, each followed through Fresnel-weighted refraction,
// internal reflections, partial exits and absorption, with every bit of its
// energy booked to exactly one destination. From these traces come face-up
// brightness, leakage, the angular spectrum, fire from red and blue traces,
// brightness over 19 tilted views, scintillation and four optional false
// colour maps; `merit_score` folds four measures into one number. No random
// sampling: the same stone always gives the same report, bit for bit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "optics/optics.hpp"

namespace orvel::optics {

inline constexpr std::string_view optical_report_version = "orvel-optical-judges-v1";

// Filled by the caller; nothing relies on defaults of its own.
struct AnalysisConfig {
  double refractive_index = 0.0;   // analysis runs only when finite and above 1
  double dispersion = 0.0;         // fire only when above 0
  double absorption = 0.0;         // per unit length of the stone's coordinates
  double head_cone_degrees = 0.0;  // 0 or less blocks nothing
  std::size_t grid = 0;            // face-up rays per side, at least 4
  std::size_t tilt_grid = 0;       // rays per side of each tilted view, at least 8
  std::size_t max_bounces = 0;     // the first internal hit is always followed
  double min_energy = 0.0;
  double fire_threshold_degrees = 0.0;
  bool with_tilt_views = false;
  bool with_fire = false;
  bool with_maps = false;
};

// What one ray did; energies are fractions of its starting energy 1.
struct RayTraceResult {
  bool entered = false;
  double returned = 0.0;      // left upwards, not blocked by the head
  double head_blocked = 0.0;  // left upwards inside the head cone
  double leaked = 0.0;        // left with a direction whose z is 0 or below
  double absorbed = 0.0;
  double residual = 0.0;  // still inside when the trace stopped
  double iso = 0.0;       // the same amounts as `returned`
  double cos = 0.0;       // returned amounts times their exit z
  double within_15 = 0.0;
  double from_15_to_45 = 0.0;
  double beyond_45 = 0.0;
  Vec3 direction_sum;   // upward exit directions weighted by energy
  double upward = 0.0;  // all upward energy, blocked or not
};

struct TiltViewResult {
  double tilt_degrees = 0.0;
  double azimuth_degrees = 0.0;
  double iso_brightness = 0.0;
  double cos_brightness = 0.0;
  double leakage = 0.0;

  friend bool operator==(const TiltViewResult&, const TiltViewResult&) = default;
};

// A false-colour picture, RGBA rows from the top; 0 x 0 when not computed.
struct DiagnosticMap {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> rgba;

  friend bool operator==(const DiagnosticMap&, const DiagnosticMap&) = default;
};

struct OpticalReport {
  std::string_view version = optical_report_version;
  double refractive_index = 0.0;
  double dispersion = 0.0;
  double head_cone_degrees = 0.0;
  std::size_t grid = 0;
  std::size_t rays_cast = 0;
  std::size_t rays_entered = 0;
  double iso_brightness = 0.0;
  double cos_brightness = 0.0;
  double leakage = 0.0;
  double lost = 0.0;
  double return_15_to_45 = 0.0;
  double return_beyond_45 = 0.0;
  double return_within_15 = 0.0;
  double windowing = 0.0;
  double tilt_brightness = 0.0;
  double min_view_brightness = 0.0;
  double tilt_drop = 0.0;
  double scintillation = 0.0;
  std::vector<TiltViewResult> tilt_views;
  double fire = 0.0;
  double dispersion_angle_degrees = 0.0;
  double energy_error = 0.0;
  DiagnosticMap angular_map;
  DiagnosticMap cos_map;
  DiagnosticMap iso_map;
  DiagnosticMap leakage_map;

  friend bool operator==(const OpticalReport&, const OpticalReport&) = default;
};

struct MeritWeights {
  double cos = 0.0;
  double tilt = 0.0;
  double scintillation = 0.0;
  double fire = 0.0;

  friend bool operator==(const MeritWeights&, const MeritWeights&) = default;
};

// One ray from `origin` along unit `direction`; `view` is the unit direction
// to the viewer and `head_cosine` the cosine of the head cone (1 blocks
// nothing). Allocates nothing.
RayTraceResult trace_ray(std::span<const Plane> planes, Vec3 origin, Vec3 direction, Vec3 view,
                         double refractive_index, double absorption, double head_cosine,
                         std::size_t max_bounces, double min_energy) noexcept;

// The report of the stone bounded by `planes`; `vertices` (may be empty)
// frame the picture.
OpticalReport analyze_stone(std::span<const Plane> planes, std::span<const Vec3> vertices,
                            const AnalysisConfig& config);

// The weighted merit in [0, 1]; 0 when the weights add up to 0 or less.
double merit_score(const OpticalReport& report, const MeritWeights& weights) noexcept;

}  // namespace orvel::optics
