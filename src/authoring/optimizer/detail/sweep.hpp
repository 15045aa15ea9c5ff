#pragma once

// The inner steps of the angle sweep, apart so that each can be checked on
// its own: the stone prepared for the tracer, the ranges and counts, the
// merit of one candidate, and the choice of the best and the Pareto front.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "authoring/optimizer/optimizer.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "optics/analysis.hpp"
#include "optics/optics.hpp"

namespace orvel::authoring::detail {

inline constexpr std::string_view optimizer_version = "orvel-angle-optimizer-v1";

struct ExtractedSolid {
  std::vector<optics::Plane> planes;  // planes that bound a face, in reconstruction order
  std::vector<optics::Vec3> vertices;
  double volume_ratio = 0.0;  // Vol / W³; 0 when the solid cannot be measured
};

// The stone of a reconstructed solid, or none with fewer than 4 bounding
// planes.
std::optional<ExtractedSolid> optics_solid_of(const std::vector<geometry::Plane>& planes,
                                              const geometry::Solid& solid);

// The design's stone: none when its reconstruction has an error or no solid.
std::optional<ExtractedSolid> extract_optics_solid(const domain::Design& design);

void fill_candidate_metrics(AngleMeritCandidate& candidate, const optics::OpticalReport& report,
                            double volume_ratio, MeritPreset preset);

base::Diagnostic optimizer_error(base::Code code, std::string subject);

// [low, high] of the crown sweep: the asked range when usable, else about
// the reference angle. Degrees.
std::pair<double, double> crown_range(double asked_min, double asked_max, double reference);

// The same for the pavilion, derived also from the critical angle.
std::pair<double, double> pavilion_range(double asked_min, double asked_max, double reference,
                                         std::optional<double> critical_degrees);

// `count` angles from low to high inclusive, evenly spaced.
std::vector<double> sweep_angles(double low, double high, std::size_t count);

std::size_t clamp_steps(std::size_t steps);

// The analysis settings every candidate of a sweep gets: the request's
// light, grids clamped to 10 .. 64 and 8 .. 32, 16 bounces, energy floor
// 1e-4, fire from a 0.5 degree split, no maps.
optics::AnalysisConfig sweep_config(const AngleSweepRequest& request);

// Marks the eligible candidates' Pareto front and returns the best; fills
// `pareto`. Candidates below the critical angle are passed over as soon as
// one valid candidate is not.
std::optional<std::size_t> choose(std::vector<AngleMeritCandidate>& candidates,
                                  std::vector<std::size_t>& pareto);

}  // namespace orvel::authoring::detail
