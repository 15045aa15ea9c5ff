// A whole-design transform runs on the user-interface thread while the user
// drags its setting, so stretching and regearing a full brilliant of 193
// facets must fit well inside one frame (the goal is under 5 ms each).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/transform/transform.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"

namespace {

using namespace orvel;
using domain::FacetSide;

double degrees(double value) { return value * 3.141592653589793 / 180.0; }

domain::Tier tier_of(const std::string& key, FacetSide side, double angle, double offset,
                     std::uint32_t first, std::uint32_t fold, bool mirror, bool orbit) {
  domain::Tier tier;
  tier.id = base::TierId::from_stable_name("bench-tier", key);
  tier.stable_key = key;
  tier.name = key;
  tier.side = side;
  tier.radial_fold = orbit ? fold : 1;
  tier.bilateral_mirror = orbit && mirror;
  tier.generator.id = base::FacetGeneratorId::from_stable_name("bench-generator", key);
  tier.generator.stable_key = key + "-generator";
  tier.generator.mast_angle_radians = angle;
  tier.generator.offset = offset;
  tier.generator.representation =
      orbit ? domain::IndexRepresentation::orbit : domain::IndexRepresentation::listed;
  tier.generator.listing.push_back({first, 0.0});
  return tier;
}

// A table and twelve 16-facet tiers (four crown, four girdle, four
// pavilion), alternating mirrored 8-fold orbits and plain 16-fold ones.
domain::Design brilliant_193() {
  domain::Design design;
  design.id = base::DesignId::from_stable_name("bench-design", "brilliant-193");
  design.stable_key = "brilliant-193";
  design.tiers.push_back(tier_of("table", FacetSide::table, 0.0, 0.4, 96, 1, false, false));
  const FacetSide sides[] = {FacetSide::crown, FacetSide::girdle, FacetSide::pavilion};
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i < 4; ++i) {
      const bool mirrored = i % 2 == 0;
      const double angle = sides[s] == FacetSide::girdle  ? degrees(90.0)
                           : sides[s] == FacetSide::crown ? degrees(20.0 + 6.0 * i)
                                                          : degrees(38.0 + 2.0 * i);
      const double offset = sides[s] == FacetSide::girdle ? 1.0 + 0.002 * i : 0.5 + 0.12 * i;
      design.tiers.push_back(tier_of(std::string(sides[s] == FacetSide::crown    ? "crown-"
                                                 : sides[s] == FacetSide::girdle ? "girdle-"
                                                                                 : "pavilion-") +
                                         std::to_string(i + 1),
                                     sides[s], angle, offset, mirrored ? 3 : 96, mirrored ? 8 : 16,
                                     mirrored, true));
    }
  }
  for (const domain::Tier& tier : design.tiers) {
    domain::CuttingSequenceEntry entry;
    entry.id = base::SequenceEntryId::from_stable_name("bench-entry", tier.stable_key);
    entry.tier_id = tier.id;
    design.cutting_sequence.entries.push_back(entry);
  }
  std::size_t facets = 0;
  for (const domain::Tier& tier : design.tiers) facets += domain::facet_layout(tier).size();
  if (facets != 193) throw std::logic_error("the benchmark stone must have 193 facets");
  return design;
}

void run(benchmark::State& state, const authoring::TransformRequest& request) {
  const domain::Design design = brilliant_193();
  for (auto _ : state) {
    auto result = authoring::transform(design, request, authoring::IndexPolicy::between,
                                       authoring::Tolerances{});
    if (!result) state.SkipWithError("the transform was refused");
    benchmark::DoNotOptimize(result);
  }
}

void BM_StretchBrilliant193(benchmark::State& state) { run(state, authoring::Stretch{0, 1.15}); }
BENCHMARK(BM_StretchBrilliant193)->Unit(benchmark::kMillisecond);

void BM_RegearBrilliant193(benchmark::State& state) { run(state, authoring::Regear{80}); }
BENCHMARK(BM_RegearBrilliant193)->Unit(benchmark::kMillisecond);

}  // namespace
