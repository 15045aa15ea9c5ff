// The starter Work, built from its fixed table of tiers. Its identifiers
// come from fixed names so that every start (and the application's check
// for an untouched starter Work) sees the same ones.
#include <array>
#include <string>
#include <utility>

#include "base/base.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/run_mode.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Constants become a whole project here. Each row of the table turns into a tier, starter_design
// pairs that tier with an entry of the cutting sequence, and starter_project wraps the design in a
// project with a fixed id and time text. The row's position supplies the key that its ids are
// derived from, so the order of the table matters as much as its contents.
struct StarterTier {
  const char* name;
  domain::FacetSide side;
  double degrees;
};

constexpr std::array<StarterTier, 3> starter_tiers{{
    {"Crown mains", domain::FacetSide::crown, 42.0},
    {"Girdle", domain::FacetSide::girdle, 90.0},
    {"Pavilion mains", domain::FacetSide::pavilion, 43.0},
}};

// Feeds the design id, the project id and the prefix of each sequence entry's name, so changing it
// changes all of those; tier and generator ids rest on their own literals and stay.
constexpr const char* design_key = "desktop-starter";

domain::Tier starter_tier(const StarterTier& row, const std::string& key) {
  domain::Tier tier;
  tier.id = base::TierId::from_stable_name("desktop-starter-tier", key);
  tier.stable_key = key;
  tier.name = row.name;
  tier.side = row.side;
  tier.kind = domain::TierKind::meet;
  tier.gear.count = 96;
  tier.radial_fold = 1;
  tier.bilateral_mirror = false;
  tier.generator.id = base::FacetGeneratorId::from_stable_name("desktop-starter-generator", key);
  tier.generator.stable_key = key;
  // The table is in degrees and the generator in radians: 42 becomes about 0.733.
  tier.generator.mast_angle_radians = base::radians(row.degrees);
  tier.generator.offset = 1.0;
  // On a 96-notch gear one notch is 3.75 degrees, so these four lie 24 notches, or 90 degrees,
  // apart.
  tier.generator.listing = domain::on_notches({96, 24, 48, 72});
  tier.generator.representation = domain::IndexRepresentation::listed;
  return tier;
}

domain::Design starter_design() {
  domain::Design design;
  design.id = base::DesignId::from_stable_name("design", design_key);
  design.stable_key = design_key;
  design.name = "Reference Cut";
  design.geometry_kind = "convex_halfspace";
  design.gear.count = 96;
  design.gear_rotation = 0;
  design.radial_fold = 4;
  design.bilateral_mirror = true;
  design.precision = 1e-12;
  design.cutting_sequence.schema = 1;
  for (std::size_t i = 0; i < starter_tiers.size(); ++i) {
    // Keys count from one, tier-1 to tier-3. Inserting or reordering rows hands existing ids to
    // other tiers; appending a row leaves them where they are.
    const std::string key = "tier-" + std::to_string(i + 1);
    domain::Tier tier = starter_tier(starter_tiers[i], key);
    domain::CuttingSequenceEntry entry;
    entry.id = base::SequenceEntryId::from_stable_name("desktop-starter-entry",
                                                       std::string(design_key) + "/" + key);
    // The id and kind are read before the tier is moved into the design below; the two pushes keep
    // entries and tiers in the same order.
    entry.tier_id = tier.id;
    entry.kind = tier.kind;
    entry.frosted = false;
    design.cutting_sequence.entries.push_back(std::move(entry));
    design.tiers.push_back(std::move(tier));
  }
  return design;
}

}  // namespace

project::Project starter_project(bool with_design) {
  project::Project project =
      project::new_project(base::ProjectId::from_stable_name("project", design_key),
                           "Plan Workspace", "2026-08-22T00:00:00Z");
  if (with_design) project.designs.push_back(starter_design());
  return project;
}

project::Project first_work(const Options& options) {
  return starter_project(options.import_design.empty() || interactive_run(options));
}

}  // namespace orvel::shell::desktop::detail
