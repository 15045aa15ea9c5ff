// Ranking the library's cuts for one rough.
#include "authoring/rough_fit/rough_fit.hpp"

#include <algorithm>
#include <utility>

#include "authoring/optimizer/optimizer.hpp"
#include "authoring/rough_fit/detail/ranking.hpp"

namespace orvel::authoring {

// Fits each library design into the rough at its greatest carat weight, runs the optics analysis
// on those that keep the clearance, and returns them ordered by score. The work takes two passes
// because the score compares a stone with the heaviest one, which is known only after every entry
// has been fitted. A rough without vertices or triangles, or an empty library, gives an empty
// list. When the optics analysis yields no report, the candidate stays in the ranking with its
// light figures at zero.
std::vector<RoughCutCandidate> rank_cuts_for_rough(const RoughMesh& rough,
                                                   std::span<const LibraryEntry> entries,
                                                   double clearance_mm, double refractive_index,
                                                   double dispersion, double specific_gravity,
                                                   unsigned samples) {
  if (rough.vertices.empty() || rough.triangles.empty() || entries.empty()) return {};
  optics::AnalysisConfig config;
  config.refractive_index = refractive_index;
  config.dispersion = dispersion;
  config.absorption = 0.0;
  config.head_cone_degrees = 0.0;
  // Requests outside 16 to 48 are pulled to the nearer end, so 8 becomes 16 and 200 becomes 48.
  config.grid = std::clamp(samples, 16u, 48u);
  config.tilt_grid = 28;
  config.max_bounces = 16;
  config.min_energy = 1e-4;
  config.fire_threshold_degrees = 0.5;
  config.with_tilt_views = false;
  config.with_fire = true;
  config.with_maps = false;

  double heaviest = 1e-6;
  std::vector<RoughCutCandidate> candidates;
  for (const LibraryEntry& entry : entries) {
    if (!entry.design || !entry.solid) continue;
    AutoFitResult fit = auto_fit_max_carat(rough, *entry.solid, clearance_mm, specific_gravity);
    if (!fit.evaluation.evaluated || !fit.evaluation.clear) continue;
    RoughCutCandidate candidate;
    candidate.entry = entry;
    candidate.fit = std::move(fit);
    // Taken after the skips above, so an entry that does not fit cannot set the yardstick for the
    // others.
    heaviest = std::max(heaviest, candidate.fit.evaluation.stone_carats);
    if (const auto report = evaluate_design_optics(*entry.design, config)) {
      candidate.cos_brightness = report->cos_brightness;
      candidate.iso_brightness = report->iso_brightness;
      candidate.leakage = report->leakage;
      candidate.fire = report->fire;
    }
    candidates.push_back(std::move(candidate));
  }

  std::vector<double> scores;
  std::vector<double> carats;
  for (RoughCutCandidate& candidate : candidates) {
    candidate.score =
        detail::rough_cut_score(candidate.fit.evaluation.stone_carats, heaviest,
                                candidate.cos_brightness, candidate.leakage, candidate.fire);
    scores.push_back(candidate.score);
    carats.push_back(candidate.fit.evaluation.stone_carats);
  }
  std::vector<RoughCutCandidate> ranked;
  ranked.reserve(candidates.size());
  // Candidates are moved out, so the order must name an index at most once.
  for (const std::size_t i : detail::rough_cut_order(scores, carats)) {
    ranked.push_back(std::move(candidates[i]));
  }
  return ranked;
}

}  // namespace orvel::authoring
