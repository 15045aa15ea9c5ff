/*
 * Builds the designs, tiers and reconstructed stones that several application tests share. Facts
 * are taken from a real reconstruction of the design, so a design that does not close passes a
 * null solid on to stone_facts. Ids are derived from stable names, which lets a test work out a
 * tier's id from its key instead of reading it back. A tier and its cutting entry are separate
 * records joined by the tier id, and whoever adds one must see to the other.
 */
#include "application/stone_fixtures.hpp"

#include <utility>

#include "authoring/library/library.hpp"
#include "domain/gear.hpp"
#include "geometry/reconstruction.hpp"
#include <stdexcept>
#include <string>
#include "support/design_builder.hpp"

namespace orvel::application::testing {

std::shared_ptr<const geometry::Solid> solid_of(const domain::Design& design) {
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (!rebuilt.reconstruction.solid) return nullptr;
  // The reconstruction is local, so its solid is moved into the shared pointer instead of copied.
  return std::make_shared<const geometry::Solid>(std::move(*rebuilt.reconstruction.solid));
}

StoneFacts facts_of(const domain::Design& design) {
  return stone_facts(design, solid_of(design));
}

domain::Design round_with_lost_tier() {
  domain::Design design = test_support::round_design();
  domain::Tier lost = test_support::orbit_tier("lost", domain::FacetSide::crown,
                                               test_support::degrees(20.0), 5.0, 6, 8);
  domain::CuttingSequenceEntry entry;
  entry.id = test_support::entry_id_for("lost");
  // The id has to be read before the tier is moved into the list below.
  entry.tier_id = lost.id;
  design.tiers.insert(design.tiers.begin() + 1, std::move(lost));
  design.cutting_sequence.entries.insert(design.cutting_sequence.entries.begin() + 1,
                                         std::move(entry));
  return design;
}

domain::Tier blank_tier(std::string key, double angle_radians, double offset) {
  domain::Tier tier = test_support::orbit_tier(std::move(key), domain::FacetSide::temporary,
                                               angle_radians, offset, 96, 8);
  // Callers add the cutting entry themselves, with the preform kind, if the test needs one.
  tier.kind = domain::TierKind::preform;
  return tier;
}

}  // namespace orvel::application::testing

namespace orvel::application::testing {

domain::Design starter_design() {
  using domain::FacetSide;
  struct Row {
    const char* name;
    FacetSide side;
    double degrees;
  };
  // The row order sets the list order, the cutting order and the numbered keys: the girdle is
  // tier-2. A row put in front of it would change its key and ids.
  const Row rows[] = {{"Crown mains", FacetSide::crown, 42.0},
                      {"Girdle", FacetSide::girdle, 90.0},
                      {"Pavilion mains", FacetSide::pavilion, 43.0}};
  domain::Design design;
  design.id = base::DesignId::from_stable_name("design", "desktop-starter");
  design.stable_key = "desktop-starter";
  design.name = "Reference Cut";
  design.radial_fold = 4;
  design.bilateral_mirror = true;
  int position = 1;
  for (const Row& row : rows) {
    const std::string key = "tier-" + std::to_string(position++);
    domain::Tier tier;
    tier.id = base::TierId::from_stable_name("tier", key);
    tier.stable_key = key;
    tier.name = row.name;
    tier.side = row.side;
    tier.generator.id = base::FacetGeneratorId::from_stable_name("generator", key);
    tier.generator.stable_key = key;
    tier.generator.mast_angle_radians = test_support::degrees(row.degrees);
    tier.generator.offset = 1.0;
    tier.generator.listing = domain::on_notches({96, 24, 48, 72});
    domain::CuttingSequenceEntry entry;
    entry.id = base::SequenceEntryId::from_stable_name("entry", "desktop-starter/" + key);
    entry.tier_id = tier.id;
    design.cutting_sequence.entries.push_back(entry);
    design.tiers.push_back(std::move(tier));
  }
  return design;
}

// Entries without a design are skipped. If none has one, the throw fails the test at once instead
// of letting it run on an empty design.
domain::Design library_round_brilliant() {
  for (authoring::LibraryEntry& entry : authoring::builtin_library_entries()) {
    if (entry.design) return std::move(*entry.design);
  }
  throw std::runtime_error("the built-in library has no design");
}

}  // namespace orvel::application::testing
