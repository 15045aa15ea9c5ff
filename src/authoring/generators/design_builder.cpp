// The builder shared by the preform and cut-family generators.

#include "authoring/generators/detail/design_builder.hpp"

#include <cmath>
#include <utility>

#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring::detail {

namespace {

constexpr double two_pi = 6.283185307179586;

}  // namespace

base::Diagnostic gen_error(base::Code code, std::string_view subject) {
  base::Diagnostic diagnostic{code};
  diagnostic.severity = base::Severity::error;
  diagnostic.message_key = "authoring.generator";
  diagnostic.subject = std::string(subject);
  diagnostic.component_version = std::string(generator_version);
  return diagnostic;
}

std::optional<base::Diagnostic> gear_refusal(std::uint32_t gear) {
  // Zero needs its own test, because 0 % 4 is also 0 and would pass as a multiple of four.
  if (gear != 0 && gear % 4 == 0) return std::nullopt;
  return gen_error("starting_block_needs_gear_divisible_by_four", std::to_string(gear));
}

std::string chosen(const std::string& given, const std::string& fallback) {
  return given.empty() ? fallback : given;
}

std::vector<double> regular_azimuths(std::uint32_t n, double offset) {
  std::vector<double> azimuths;
  azimuths.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // The part of a turn stays below 1 because i stops at n - 1: n = 4 gives 0, 0.25, 0.5 and
    // 0.75. With n = 0 the loop never divides and the result is empty.
    const double part = static_cast<double>(i) / static_cast<double>(n);
    azimuths.push_back(part * two_pi + offset);
  }
  return azimuths;
}

std::vector<double> flanking(const std::vector<double>& azimuths, double delta) {
  std::vector<double> flanks;
  for (const double a : azimuths) {
    // Azimuth 0 with a delta of 0.1 gives -0.1 and 0.1. The negative one may stay as it is, since
    // add_tier wraps azimuths into one turn.
    flanks.push_back(a - delta);
    flanks.push_back(a + delta);
  }
  return flanks;
}

DesignBuilder::DesignBuilder(std::string stable_key, std::string name, std::uint32_t gear,
                             std::uint32_t radial_fold, double refractive_index,
                             base::IdGenerator& ids)
    : ids_(ids),
      gear_(gear) {
  design_.id = ids_.generate<base::DesignIdTag>();
  design_.stable_key = std::move(stable_key);
  design_.name = std::move(name);
  design_.gear.count = gear;
  design_.radial_fold = radial_fold;
  design_.bilateral_mirror = true;
  // NaN fails the comparison and infinity fails isfinite; for either, or for 1 and below, the
  // design's index is left unset here.
  if (refractive_index > 1.0 && std::isfinite(refractive_index)) {
    design_.designed_refractive_index = refractive_index;
  }
  design_.precision = 1e-12;
  design_.provenance.id = ids_.generate<base::ProvenanceIdTag>();
  design_.provenance.format = "Korvand parametric";
  design_.provenance.translator_version = std::string(generator_version);
  design_.lineage = domain::Lineage{};
}

void DesignBuilder::add_tier(const std::string& name, domain::FacetSide side, double angle_radians,
                             double depth, const std::vector<double>& azimuths_radians,
                             const std::string& instruction) {
  // Leaving before the counter moves or an identifier is drawn means a skipped tier leaves no gap
  // in the numbered keys and does not shift later identifiers.
  if (!std::isfinite(angle_radians) || !std::isfinite(depth) || !(depth > 1e-6) ||
      azimuths_radians.empty()) {
    return;
  }
  ++tiers_;
  domain::Tier tier;
  tier.id = ids_.generate<base::TierIdTag>();
  tier.stable_key = "gen-tier-" + std::to_string(tiers_);
  tier.name = name;
  tier.original_name = name;
  tier.side = side;
  tier.kind = domain::TierKind::meet;
  tier.gear.count = gear_;
  tier.radial_fold = design_.radial_fold;
  tier.bilateral_mirror = design_.bilateral_mirror;
  tier.original_instruction = instruction;
  tier.authored_instruction = instruction;

  domain::FacetGenerator& generator = tier.generator;
  generator.id = ids_.generate<base::FacetGeneratorIdTag>();
  generator.stable_key = tier.stable_key + "-gen";
  generator.mast_angle_radians = angle_radians;
  generator.offset = depth;
  generator.representation = domain::IndexRepresentation::listed;
  const double g = static_cast<double>(gear_);
  for (const double azimuth : azimuths_radians) {
    double x = azimuth / two_pi;
    // Dropping whole turns and lifting a negative remainder puts x in one turn. With gear 96, an
    // azimuth of -π/2 becomes -0.25, then 0.75, then tooth 72.
    x -= std::trunc(x);
    if (x < 0.0) x += 1.0;
    x *= g;
    const double c = std::round(x);
    // The signed distance to the nearest tooth, at most half a tooth either way: x = 13.7 gives
    // tooth 14 and about -0.3. Tiny rounding noise is then snapped to zero.
    double fraction = x - c;
    if (std::fabs(fraction) < 1e-7) fraction = 0.0;
    // Rounding can reach the gear count itself, as 95.7 does on gear 96; fmod folds that to 0, and
    // 0 is written as 96, so indices run from 1 to the gear.
    auto index = static_cast<std::uint32_t>(std::fmod(c, g));
    if (index == 0) index = gear_;
    bool repeated = false;
    for (const domain::ListedIndex& earlier : generator.listing) {
      // Both tooth and fraction must agree, so azimuths 0 and 2π are listed once while two cuts on
      // one tooth with different fractions both stay.
      if (earlier.index == index && std::fabs(earlier.fraction - fraction) < 1e-5) repeated = true;
    }
    if (repeated) continue;
    generator.listing.push_back({index, fraction});
    // Added only together with a listing entry, so names and listing keep matching positions.
    generator.original_names.push_back(name + std::to_string(index));
  }

  domain::CuttingSequenceEntry entry;
  entry.id = ids_.generate<base::SequenceEntryIdTag>();
  // Copied before the tier is moved into the design below.
  entry.tier_id = tier.id;
  entry.kind = domain::TierKind::meet;
  entry.instruction = instruction;
  design_.tiers.push_back(std::move(tier));
  design_.cutting_sequence.entries.push_back(std::move(entry));
}

base::Expected<domain::Design> DesignBuilder::finish() const {
  auto canonical = domain::canonicalize_design(design_);
  if (!canonical) return canonical;
  // Rebuilt from the canonical form, so the geometry checked is that of the design returned.
  const geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(*canonical);
  bool refused = false;
  for (const base::Diagnostic& d : rebuilt.expansion.diagnostics) {
    if (d.severity == base::Severity::error) refused = true;
  }
  if (refused || !rebuilt.reconstruction.solid ||
      rebuilt.reconstruction.status != geometry::ReconstructionStatus::closed) {
    return base::failure<domain::Design>(gen_error("design_not_drawable", canonical->stable_key));
  }
  return canonical;
}

}  // namespace orvel::authoring::detail
