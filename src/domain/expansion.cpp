// A design expanded into facet instances with their semantic identities.
#include "domain/expansion.hpp"

#include <algorithm>
#include <cstddef>
#include <numbers>
#include <numeric>
#include <utility>

#include "base/base.hpp"
#include "domain/layout.hpp"

namespace orvel::domain {

namespace {

constexpr double pi = std::numbers::pi;

}  // namespace

std::string FacetSemanticId::to_string() const {
  std::string text;
  // The 3 is for the slashes between the four keys.
  text.reserve(design_key.size() + tier_key.size() + generator_key.size() + index_key.size() + 3);
  text.append(design_key).append("/").append(tier_key).append("/");
  text.append(generator_key).append("/").append(index_key);
  return text;
}

std::string index_key(std::uint32_t index, std::uint32_t gear_count) {
  const std::string digits = base::decimal(index);
  // Zero fill to the width of the gear's largest index keeps the text order
  // of a tier's facets numeric.
  const std::size_t width = std::max<std::size_t>(base::decimal(gear_count).size(), 3);
  std::string key = "index-";
  // The test also guards the unsigned subtraction; an index with more digits than the width is
  // written in full, never cut.
  if (digits.size() < width) key.append(width - digits.size(), '0');
  key.append(digits);
  return key;
}

// Lays out each tier, turns its laid facets into instances, then sorts the whole list by identity
// text. Findings from the layout and from the gear are gathered on the way and put in canonical
// order at the end.
Expansion expand_facets(const Design& design) {
  Expansion expansion;
  for (const Tier& tier : design.tiers) {
    std::vector<base::Diagnostic> findings = layout_findings(tier, design.stable_key);
    for (base::Diagnostic& d : findings) expansion.diagnostics.push_back(std::move(d));

    const FacetGenerator& generator = tier.generator;
    // At least 1, so a gear count of 0 cannot divide by zero in the azimuth below.
    const double g = static_cast<double>(std::max<std::uint32_t>(tier.gear.count, 1));
    const std::vector<LaidFacet> layout = facet_layout(tier);
    for (std::size_t i = 0; i < layout.size(); ++i) {
      const LaidFacet& laid = layout[i];
      auto azimuth = tier.gear.azimuth_radians(laid.index);
      // Only this facet is dropped. The ordinal is the layout position, so those after it keep
      // their numbers and a gap remains.
      if (!azimuth) {
        for (base::Diagnostic& d : azimuth.error()) expansion.diagnostics.push_back(std::move(d));
        continue;
      }
      FacetInstance facet;
      facet.semantic_id = FacetSemanticId{
          .design_id = design.id,
          .tier_id = tier.id,
          .generator_id = generator.id,
          .ordinal = static_cast<std::uint32_t>(i),
          .design_key = design.stable_key,
          .tier_key = tier.stable_key,
          .generator_key = generator.stable_key,
          .index_key = index_key(laid.index, tier.gear.count),
      };
      facet.side = tier.side;
      facet.mast_angle_radians = generator.mast_angle_radians;
      // One notch is 2 * pi / g radians, and the fraction adds its share: 0.5 on a gear of 96 adds
      // about 0.0327 radians, or 1.875 degrees.
      facet.azimuth_radians = *azimuth + 2.0 * laid.fraction * pi / g;
      facet.offset = generator.offset;
      facet.index = laid.index;
      // Names are matched by layout position; a list shorter than the layout leaves the remaining
      // facets unnamed.
      if (i < generator.original_names.size()) facet.file_name = generator.original_names[i];
      expansion.facets.push_back(std::move(facet));
    }
  }

  // Sort once by the identity texts, computed once each.
  std::vector<std::string> texts;
  texts.reserve(expansion.facets.size());
  for (const FacetInstance& facet : expansion.facets)
    texts.push_back(facet.semantic_id.to_string());
  std::vector<std::size_t> order(expansion.facets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Positions are sorted rather than facets, so the texts stay matched to them. Facets that differ
  // only in their fraction share one text, and the stable sort keeps those in layout order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
  std::vector<FacetInstance> sorted;
  sorted.reserve(order.size());
  // Each position occurs once in `order`, so no facet is moved from twice.
  for (const std::size_t i : order) sorted.push_back(std::move(expansion.facets[i]));
  expansion.facets = std::move(sorted);

  base::canonicalize(expansion.diagnostics);
  return expansion;
}

}  // namespace orvel::domain
