#pragma once

// Which of the library's cuts to cut from a rough: each design fitted at its
// heaviest placement that keeps the margin, judged for light, and ranked by
// a score that mixes yield and optics.

#include <span>
#include <vector>

#include "authoring/library/library.hpp"
#include "authoring/rough_fit/rough_fit.hpp"
#include "authoring/rough_fit/rough_mesh.hpp"

namespace orvel::authoring {

struct RoughCutCandidate {
  LibraryEntry entry;
  AutoFitResult fit;
  double cos_brightness = 0.0;  // 0 when the analysis failed
  double iso_brightness = 0.0;
  double leakage = 0.0;
  double fire = 0.0;
  double score = 0.0;  // in [0, 1]
};

// Every entry that fits with the clearance, best first. Entries without a
// design or solid, and entries that cannot keep the clearance, are left out.
std::vector<RoughCutCandidate> rank_cuts_for_rough(const RoughMesh& rough,
                                                   std::span<const LibraryEntry> entries,
                                                   double clearance_mm, double refractive_index,
                                                   double dispersion, double specific_gravity,
                                                   unsigned samples);

}  // namespace orvel::authoring
