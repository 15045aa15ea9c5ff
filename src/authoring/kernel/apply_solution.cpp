// Carrying a solved plane back into a tier's stored mast angle, offset and index.
#include "authoring/kernel/detail/apply_solution.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "authoring/kernel/detail/facet_copies.hpp"
#include "authoring/kernel/detail/kernel_diagnostics.hpp"
#include "authoring/kernel/detail/tolerances.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

base::Expected<void> apply(domain::Tier& tier, const Solution& solution) {
  double turn = domain::generator_turn(tier);

  if (solution.azimuth_solved) {
    const double nominal = nominal_azimuth(tier);
    const std::uint32_t gear = tier.gear.count;
    const double notch = gear != 0 ? two_pi / gear : two_pi;

    // The turn that would bring each facet of the tier onto the solved
    // azimuth: the first facet, then every turned facet of an orbit and, with
    // a mirror, every mirrored one.
    std::vector<double> candidates{wrap_angle(solution.azimuth - nominal)};
    const std::uint32_t fold = tier.radial_fold;
    if (tier.generator.representation == domain::IndexRepresentation::orbit && fold != 0) {
      for (std::uint32_t i = 0; i < fold; ++i) {
        const double step = two_pi * i / fold;
        candidates.push_back(wrap_angle(solution.azimuth - nominal - step));
        if (tier.bilateral_mirror)
          candidates.push_back(wrap_angle(step - solution.azimuth - nominal));
      }
    }
    double nearest = candidates.front();
    for (const double candidate : candidates) {
      if (std::abs(candidate) < std::abs(nearest)) nearest = candidate;  // earlier wins a tie
    }

    const double notches = nearest / notch;
    if (std::abs(notches) > 0.5) {
      return base::failure<void>(error("construction_changes_index", tier.stable_key,
                                       {{"notches", number_text(notches)}}));
    }
    turn = std::abs(notches) < 1e-9 ? 0.0 : nearest;
  }

  domain::Tier turned = tier;
  if (!domain::set_generator_turn(turned, turn)) {
    return base::failure<void>(
        error("construction_changes_index", tier.stable_key, {{"notches", "0.5"}}));
  }

  tier.generator.listing = std::move(turned.generator.listing);
  if (solution.angle_solved) tier.generator.mast_angle_radians = solution.angle;
  tier.generator.offset = solution.depth;
  if (solution.branch != 0 && tier.generator.construction) {
    tier.generator.construction->branch = solution.branch;
  }
  return {};
}

}  // namespace orvel::authoring
