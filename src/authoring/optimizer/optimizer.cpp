// Judging a design's light, and the crown by pavilion angle sweep.
#include "authoring/optimizer/optimizer.hpp"

#include "authoring/optimizer/detail/sweep.hpp"

namespace orvel::authoring {

optics::MeritWeights merit_weights_for(MeritPreset preset) noexcept {
  switch (preset) {
    case MeritPreset::brightness:
      return {0.55, 0.35, 0.05, 0.05};
    case MeritPreset::fire:
      return {0.25, 0.20, 0.15, 0.40};
    case MeritPreset::yield:
      return {0.45, 0.30, 0.15, 0.10};
    case MeritPreset::balanced:
      break;
  }
  return {0.40, 0.30, 0.15, 0.15};
}

base::Expected<optics::OpticalReport> evaluate_design_optics(
    const domain::Design& design, const optics::AnalysisConfig& config) {
  const auto stone = detail::extract_optics_solid(design);
  if (!stone) {
    return base::failure<optics::OpticalReport>(
        detail::optimizer_error("design_not_drawable", design.stable_key));
  }
  return optics::analyze_stone(stone->planes, stone->vertices, config);
}

}  // namespace orvel::authoring
