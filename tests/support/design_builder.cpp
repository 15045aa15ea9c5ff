// Designs built from a few numbers for tests.
#include "support/design_builder.hpp"

#include <numbers>
#include <stdexcept>
#include <utility>

namespace orvel::test_support {

// Turns a few numbers into complete tiers and designs, with ids derived from the keys the test
// gives. A shared helper fills in what tiers have in common, the listed and orbit builders add how
// the facets are indexed, and design_of gathers the tiers and writes a cutting sequence in the
// same order. Angles are taken in radians, so callers convert with degrees first.
double degrees(double value) { return value * std::numbers::pi / 180.0; }

// The id depends on the key alone: a test can name a tier without holding it, but two tiers with
// the same key share one id.
base::TierId tier_id_for(std::string_view tier_key) {
  return base::TierId::from_stable_name("test-tier", tier_key);
}

base::FacetGeneratorId generator_id_for(std::string_view tier_key) {
  return base::FacetGeneratorId::from_stable_name("test-generator", tier_key);
}

base::SequenceEntryId entry_id_for(std::string_view tier_key) {
  return base::SequenceEntryId::from_stable_name("test-entry", tier_key);
}

namespace {

domain::Tier bare_tier(std::string key, domain::FacetSide side, double angle_radians, double offset,
                       std::uint32_t gear) {
  domain::Tier tier;
  tier.id = tier_id_for(key);
  tier.name = key;
  tier.side = side;
  tier.gear.count = gear;
  tier.generator.id = generator_id_for(key);
  tier.generator.stable_key = key + "-generator";
  tier.generator.mast_angle_radians = angle_radians;
  tier.generator.offset = offset;
  // The key is moved last because the lines above still read it.
  tier.stable_key = std::move(key);
  return tier;
}

}  // namespace

domain::Tier listed_tier(std::string key, domain::FacetSide side, double angle_radians,
                         double offset, std::vector<std::uint32_t> indexes, std::uint32_t gear) {
  domain::Tier tier = bare_tier(std::move(key), side, angle_radians, offset, gear);
  tier.generator.representation = domain::IndexRepresentation::listed;
  for (const std::uint32_t index : indexes) tier.generator.listing.push_back({index, 0.0});
  return tier;
}

domain::Tier orbit_tier(std::string key, domain::FacetSide side, double angle_radians,
                        double offset, std::uint32_t first_index, std::uint32_t fold, bool mirror,
                        std::uint32_t gear) {
  domain::Tier tier = bare_tier(std::move(key), side, angle_radians, offset, gear);
  tier.generator.representation = domain::IndexRepresentation::orbit;
  // An orbit stores one starting index, and fold and mirror say how it spreads: brilliant_193 gets
  // its 32 bezels from index 2, fold 16 and a mirror.
  tier.generator.listing.push_back({first_index, 0.0});
  tier.radial_fold = fold;
  tier.bilateral_mirror = mirror;
  return tier;
}

domain::Design design_of(std::string key, std::vector<domain::Tier> tiers) {
  domain::Design design;
  design.id = base::DesignId::from_stable_name("test-design", key);
  design.name = key;
  design.stable_key = std::move(key);
  design.tiers = std::move(tiers);
  for (const domain::Tier& tier : design.tiers) {
    domain::CuttingSequenceEntry entry;
    entry.id = entry_id_for(tier.stable_key);
    entry.tier_id = tier.id;
    // Copied once, so changing a tier's kind afterwards leaves its sequence entry as it was.
    entry.kind = tier.kind;
    design.cutting_sequence.entries.push_back(std::move(entry));
  }
  return design;
}

domain::Design round_design() {
  using domain::FacetSide;
  // Along a facet's own azimuth the crown mains stand at height (1 - sin 35°) / cos 35°, about
  // 0.52, at radius 1, and would meet near 1.22 on the axis. The table at 0.6 cuts them between
  // the two.
  return design_of(
      "round", {orbit_tier("pavilion-mains", FacetSide::pavilion, degrees(41.0), 1.0, 3, 8, true),
                orbit_tier("girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, 16),
                orbit_tier("crown-mains", FacetSide::crown, degrees(35.0), 1.0, 3, 8, true),
                listed_tier("table", FacetSide::table, 0.0, 0.6, {96})});
}

// The reference points into the design's tier vector, so adding tiers may invalidate it.
domain::Tier& tier_by_key(domain::Design& design, std::string_view key) {
  for (domain::Tier& tier : design.tiers) {
    if (tier.stable_key == key) return tier;
  }
  throw std::out_of_range("no tier with key " + std::string(key));
}

// A temporary design binds here as well, and the reference must not outlive it.
const domain::Tier& tier_by_key(const domain::Design& design, std::string_view key) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.stable_key == key) return tier;
  }
  throw std::out_of_range("no tier with key " + std::string(key));
}

}  // namespace orvel::test_support
