#pragma once

// How a cutter judges a design's light and looks for better angles: the
// design's stone analysed by the ray tracer, and a sweep of crown and
// pavilion angles over a grid of candidates, each the design re-angled by
// one tangent ratio per half (which keeps the outline seen from above),
// analysed and scored by a merit preset. The sweep reports every candidate,
// the best, the Pareto front and the unchanged design as a baseline. Pure
// functions: several sweeps may run at once on different threads.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "optics/analysis.hpp"

namespace orvel::authoring {

enum class MeritPreset : int {
  balanced = 0,
  brightness = 1,
  fire = 2,
  yield = 3,  // merit blended with the stone's volume ratio
};

struct AngleSweepRequest {
  double refractive_index = 0.0;  // also gives the critical angle
  double dispersion = 0.0;
  double absorption = 0.0;
  double head_cone_degrees = 0.0;
  // A range is used only when min > 0, max > min and max < 85; otherwise
  // one is derived from the design's reference tier.
  double crown_min_degrees = 0.0;
  double crown_max_degrees = 0.0;
  double pavilion_min_degrees = 0.0;
  double pavilion_max_degrees = 0.0;
  std::size_t crown_steps = 0;     // clamped to 3 .. 21
  std::size_t pavilion_steps = 0;  // clamped to 3 .. 21
  std::size_t grid = 0;            // clamped to 10 .. 64
  std::size_t tilt_grid = 0;       // clamped to 8 .. 32
  bool with_tilt_views = false;
  bool with_fire = false;
  MeritPreset preset = MeritPreset::balanced;
};

// One crown/pavilion pair; a new candidate has both ratios 1 and every
// other number 0.
struct AngleMeritCandidate {
  std::size_t crown_index = 0;
  std::size_t pavilion_index = 0;
  double crown_degrees = 0.0;
  double pavilion_degrees = 0.0;
  double crown_ratio = 1.0;
  double pavilion_ratio = 1.0;
  bool valid = false;           // built and analysed
  bool below_critical = false;  // a pavilion tier lies below the critical angle
  bool on_pareto_front = false;
  double iso_brightness = 0.0;
  double cos_brightness = 0.0;
  double tilt_brightness = 0.0;
  double scintillation = 0.0;
  double fire = 0.0;
  double leakage = 0.0;
  double lost = 0.0;
  double volume_ratio = 0.0;  // Vol / W³
  double merit = 0.0;         // in [0, 1] under the preset

  friend bool operator==(const AngleMeritCandidate&, const AngleMeritCandidate&) = default;
};

struct AngleMeritResult {
  std::string crown_tier_name;
  std::string pavilion_tier_name;
  base::TierId crown_tier_id;
  base::TierId pavilion_tier_id;
  double refractive_index = 0.0;
  double dispersion = 0.0;
  std::optional<double> critical_angle_degrees;
  MeritPreset preset = MeritPreset::balanced;
  std::size_t crown_steps = 0;
  std::size_t pavilion_steps = 0;
  std::vector<double> crown_angles;     // degrees, ascending
  std::vector<double> pavilion_angles;  // degrees, ascending
  // crown_steps x pavilion_steps; candidate (k, l) at k * pavilion_steps + l.
  std::vector<AngleMeritCandidate> candidates;
  AngleMeritCandidate baseline;  // the unchanged design
  std::optional<std::size_t> best;
  std::vector<std::size_t> pareto;  // ascending
  double elapsed_ms = 0.0;
};

// The weights of a preset; any value other than the four is `balanced`.
optics::MeritWeights merit_weights_for(MeritPreset preset) noexcept;

// The design's stone analysed; "design_not_drawable" when it has none.
base::Expected<optics::OpticalReport> evaluate_design_optics(const domain::Design& design,
                                                             const optics::AnalysisConfig& config);

// The crown x pavilion sweep; "design_not_drawable" without a stone,
// "tangent_reference_flat" without a crown or a pavilion reference tier.
base::Expected<AngleMeritResult> optimize_angles(const domain::Design& design,
                                                 const AngleSweepRequest& request);

}  // namespace orvel::authoring
