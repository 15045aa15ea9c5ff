// Judging a design's light, and the crown by pavilion angle sweep.
#include "authoring/optimizer/optimizer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "authoring/kernel/kernel.hpp"
#include "authoring/optimizer/detail/sweep.hpp"
#include "authoring/transform/transform.hpp"
#include "base/base.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// Each row adds up to 1, and the values go into the returned struct by position, so their order
// has to follow the fields of `optics::MeritWeights`. The yield row is only part of that preset's
// merit: `fill_candidate_metrics` blends the volume ratio in afterwards.
optics::MeritWeights merit_weights_for(MeritPreset preset) noexcept {
  switch (preset) {
    case MeritPreset::brightness:
      return {0.55, 0.35, 0.05, 0.05};
    case MeritPreset::fire:
      return {0.25, 0.20, 0.15, 0.40};
    case MeritPreset::yield:
      return {0.45, 0.30, 0.15, 0.10};
    // Breaking out here lets balanced share the final return with any integer cast to the enum
    // that matches no case.
    case MeritPreset::balanced:
      break;
  }
  return {0.40, 0.30, 0.15, 0.15};
}

base::Expected<optics::OpticalReport> evaluate_design_optics(const domain::Design& design,
                                                             const optics::AnalysisConfig& config) {
  // Empty on an error diagnostic, on a missing solid, or when fewer than four planes bound a face;
  // all three give the caller the same code.
  const auto stone = detail::extract_optics_solid(design);
  if (!stone) {
    return base::failure<optics::OpticalReport>(
        detail::optimizer_error("design_not_drawable", design.stable_key));
  }
  return optics::analyze_stone(stone->planes, stone->vertices, config);
}

namespace {

// The pointer aims into `design.tiers`, so it holds only while the design lives and its tier list
// is unchanged. Null when no tier has the id.
const domain::Tier* tier_with_id(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

// Some pavilion tier (not the culet) lies above 0 and below the critical
// angle, so light would leak straight through it.
bool below_critical(const domain::Design& design, std::optional<double> critical_radians) {
  // Without a critical angle nothing can lie below it, so no candidate gets marked and `choose`
  // passes none over.
  if (!critical_radians) return false;
  return std::any_of(design.tiers.begin(), design.tiers.end(), [&](const domain::Tier& tier) {
    const double angle = tier.generator.mast_angle_radians;
    // Both angles are in radians. The comparison is strict, so a tier exactly at the critical
    // angle does not count, and a flat tier at 0 is left out.
    return tier.side == domain::FacetSide::pavilion && angle > 0.0 && angle < *critical_radians;
  });
}

// Marks the candidate valid and fills its measures when the design yields
// a stone; leaves it as it is otherwise.
void judge(AngleMeritCandidate& candidate, const domain::Design& design,
           const optics::AnalysisConfig& config, std::optional<double> critical_radians,
           MeritPreset preset) {
  // On the early return the candidate keeps valid false and merit 0, along with any indices,
  // angles and ratios the caller has already written.
  const auto stone = detail::extract_optics_solid(design);
  if (!stone) return;
  candidate.valid = true;
  candidate.below_critical = below_critical(design, critical_radians);
  const optics::OpticalReport report =
      optics::analyze_stone(stone->planes, stone->vertices, config);
  detail::fill_candidate_metrics(candidate, report, stone->volume_ratio, preset);
}

}  // namespace

base::Expected<AngleMeritResult> optimize_angles(const domain::Design& design,
                                                 const AngleSweepRequest& request) {
  const auto started = std::chrono::steady_clock::now();
  // The solid is needed here to pick the reference tiers; `judge` reconstructs again for the
  // baseline and for each changed design.
  const geometry::DesignReconstruction built = geometry::reconstruct_design(design);
  const auto has_error = [](const std::vector<base::Diagnostic>& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(), [](const base::Diagnostic& d) {
      return d.severity == base::Severity::error;
    });
  };
  if (has_error(built.expansion.diagnostics) || has_error(built.reconstruction.diagnostics) ||
      !built.reconstruction.solid) {
    return base::failure<AngleMeritResult>(
        detail::optimizer_error("design_not_drawable", design.stable_key));
  }
  // A reference into `built`, which therefore has to stay in scope while the solid is used.
  const geometry::Solid& solid = *built.reconstruction.solid;
  const auto crown_id = default_reference(design, solid, DesignHalf::crown);
  const auto pavilion_id = default_reference(design, solid, DesignHalf::pavilion);
  const domain::Tier* crown = crown_id ? tier_with_id(design, *crown_id) : nullptr;
  const domain::Tier* pavilion = pavilion_id ? tier_with_id(design, *pavilion_id) : nullptr;
  // Both halves need a reference tier, because each candidate is expressed as one tangent ratio
  // per half measured from that tier's angle.
  if (crown == nullptr || pavilion == nullptr) {
    return base::failure<AngleMeritResult>(
        detail::optimizer_error("tangent_reference_flat", design.stable_key));
  }

  const double ref_crown = base::degrees(crown->generator.mast_angle_radians);
  const double ref_pavilion = base::degrees(pavilion->generator.mast_angle_radians);
  // Kept in radians for `judge`, which compares it with mast angles, and converted to degrees
  // below for the range and the result. Mixing the two would misjudge the candidates.
  const std::optional<double> critical = optics::critical_angle(request.refractive_index);
  const std::optional<double> critical_degrees =
      critical ? std::optional<double>(base::degrees(*critical)) : std::nullopt;
  const auto [crown_low, crown_high] =
      detail::crown_range(request.crown_min_degrees, request.crown_max_degrees, ref_crown);
  const auto [pavilion_low, pavilion_high] = detail::pavilion_range(
      request.pavilion_min_degrees, request.pavilion_max_degrees, ref_pavilion, critical_degrees);
  const optics::AnalysisConfig config = detail::sweep_config(request);

  AngleMeritResult result;
  result.crown_tier_name = crown->name;
  result.pavilion_tier_name = pavilion->name;
  result.crown_tier_id = crown->id;
  result.pavilion_tier_id = pavilion->id;
  result.refractive_index = request.refractive_index;
  result.dispersion = request.dispersion;
  result.critical_angle_degrees = critical_degrees;
  result.preset = request.preset;
  // Clamped before anything is sized: at least 3 steps keeps the division by count - 1 in
  // `sweep_angles` valid, and at most 21 per side bounds the sweep at 441 candidates.
  result.crown_steps = detail::clamp_steps(request.crown_steps);
  result.pavilion_steps = detail::clamp_steps(request.pavilion_steps);
  result.crown_angles = detail::sweep_angles(crown_low, crown_high, result.crown_steps);
  result.pavilion_angles = detail::sweep_angles(pavilion_low, pavilion_high, result.pavilion_steps);

  // The baseline keeps both ratios at 1 and is judged with the same settings as the candidates, so
  // their figures compare directly. It stays outside `candidates` and so cannot be chosen as best.
  result.baseline.crown_degrees = ref_crown;
  result.baseline.pavilion_degrees = ref_pavilion;
  judge(result.baseline, design, config, critical, request.preset);

  // Every slot exists from the start, so a pair that fails later still has its place. With 5
  // pavilion steps, candidate (2, 3) sits at 2 * 5 + 3 = 13.
  result.candidates.resize(result.crown_steps * result.pavilion_steps);
  const Tolerances tolerances{};
  for (std::size_t k = 0; k < result.crown_steps; ++k) {
    // Depends on the crown angle alone, so it is worked out once per row.
    const auto crown_ratio = half_ratio(*crown, base::radians(result.crown_angles[k]));
    for (std::size_t l = 0; l < result.pavilion_steps; ++l) {
      AngleMeritCandidate& candidate = result.candidates[k * result.pavilion_steps + l];
      candidate.crown_index = k;
      candidate.pavilion_index = l;
      candidate.crown_degrees = result.crown_angles[k];
      candidate.pavilion_degrees = result.pavilion_angles[l];
      const auto pavilion_ratio = half_ratio(*pavilion, base::radians(result.pavilion_angles[l]));
      // A pair without both ratios stays in the grid with its indices and angles but remains
      // invalid, which `choose` skips.
      if (!crown_ratio || !pavilion_ratio) continue;
      candidate.crown_ratio = crown_ratio->ratio;
      candidate.pavilion_ratio = pavilion_ratio->ratio;
      // Starts from the original design each time, so ratios never build up from one candidate to
      // the next.
      const auto changed =
          transform(design, TangentRatio{crown_ratio->ratio, pavilion_ratio->ratio},
                    IndexPolicy::between, tolerances);
      if (!changed) continue;
      judge(candidate, changed->design, config, critical, request.preset);
    }
  }

  // Has to follow the loops, since it compares finished candidates. It also sets their front
  // flags; `best` and `pareto` hold positions in `candidates`.
  result.best = detail::choose(result.candidates, result.pareto);
  result.elapsed_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return result;
}

}  // namespace orvel::authoring
