// The live stone is made on the user-interface thread when a tier is put on
// the mast, so making it for a full-size stone must feel instant; the mast's
// depths are rebuilt on every change of the mast, and the offered meets once
// when the user starts adding a meet.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "authoring/live_facet/live_facet.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"

namespace {

using namespace orvel;
using domain::FacetSide;

// Measures building a live stone from a 193-facet design, with and without a tier being replaced,
// and the two queries made against a finished stone: meet depths and pick candidates. The design
// is assembled tier by tier from orbits, with a cutting sequence in the same order. The creation
// benchmarks time the construction itself and afterwards build one more stone for their counters.
// The query benchmarks build the stone and the mast before the loop, so only the query is timed.
double degrees(double value) { return value * std::numbers::pi / 180.0; }

domain::Tier orbit(const std::string& key, FacetSide side, double angle, double offset,
                   std::uint32_t first, std::uint32_t fold, bool mirror) {
  domain::Tier tier;
  // Identifiers are derived from the key, so the same key gives the same id in every run, and each
  // tier of a design needs its own key.
  tier.id = base::TierId::from_stable_name("bench-tier", key);
  tier.stable_key = key;
  tier.name = key;
  tier.side = side;
  tier.radial_fold = fold;
  tier.bilateral_mirror = mirror;
  tier.generator.id = base::FacetGeneratorId::from_stable_name("bench-generator", key);
  tier.generator.stable_key = key + "-generator";
  tier.generator.mast_angle_radians = angle;
  tier.generator.offset = offset;
  tier.generator.representation = domain::IndexRepresentation::orbit;
  // Only one index is listed; the orbit representation, the fold and the mirror flag stand for the
  // remaining facets of the tier.
  tier.generator.listing = {{first, 0.0}};
  return tier;
}

// A sixteen-fold brilliant of 193 facets, every one with a face on a 96 gear.
domain::Design brilliant() {
  domain::Design design;
  design.id = base::DesignId::from_stable_name("bench-design", "brilliant");
  design.stable_key = "brilliant";
  design.name = "Brilliant";
  // In tier order the facets number 16 + 32 + 32 + 48 + 16 + 32 + 16, and the table makes 193; a
  // mirrored tier counts twice its fold. The order matters, since the replacing benchmark takes
  // the stars by position.
  design.tiers = {
      orbit("pavilion-mains", FacetSide::pavilion, degrees(41.0), 1.0, 96, 16, false),
      orbit("pavilion-halves", FacetSide::pavilion, degrees(42.0), 1.0, 2, 16, true),
      orbit("pavilion-girdles", FacetSide::pavilion, degrees(43.5), 1.0, 4, 16, true),
      orbit("girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, 48, false),
      orbit("crown-mains", FacetSide::crown, degrees(35.0), 1.0, 96, 16, false),
      orbit("upper-girdles", FacetSide::crown, degrees(42.0), 1.04, 2, 16, true),
      orbit("stars", FacetSide::crown, degrees(20.0), 0.86, 3, 16, false),
  };
  domain::Tier table = orbit("table", FacetSide::table, 0.0, 0.65, 96, 1, false);
  design.tiers.push_back(table);
  // Runs after the table is added, so every tier gets exactly one entry and the stone is cut in
  // the order of the list, table last.
  for (const domain::Tier& tier : design.tiers) {
    domain::CuttingSequenceEntry entry;
    entry.id = base::SequenceEntryId::from_stable_name("bench-entry", tier.stable_key);
    entry.tier_id = tier.id;
    design.cutting_sequence.entries.push_back(entry);
  }
  return design;
}

// Counts the indexes each tier expands to, not the tiers: the eight tiers here give 193.
std::uint64_t facet_count(const domain::Design& design) {
  std::uint64_t count = 0;
  for (const domain::Tier& tier : design.tiers) count += domain::tier_indexes(tier).size();
  return count;
}

// Turns a refused creation into an exception, so callers can use the stone without checking. An
// empty tier means that none is being replaced. The move is needed because dereferencing the named
// result would otherwise copy the stone.
authoring::LiveStone live_of(const domain::Design& design, std::optional<base::TierId> tier) {
  base::Expected<authoring::LiveStone> live = authoring::LiveStone::create(design, tier);
  if (!live) throw std::runtime_error("the benchmark stone does not reconstruct");
  return std::move(*live);
}

void report(benchmark::State& state, const domain::Design& design,
            const authoring::LiveStone& live) {
  state.counters["facets"] = static_cast<double>(facet_count(design));
  state.counters["faces"] = static_cast<double>(live.solid().faces.size());
  state.counters["meets"] = static_cast<double>(live.vertices().size());
  state.counters["tiers_on_stone"] = static_cast<double>(live.tiers_on_stone().size());
}

void BM_LiveStoneCreateForNewTier(benchmark::State& state) {
  const domain::Design design = brilliant();
  for (auto _ : state) {
    base::Expected<authoring::LiveStone> live = authoring::LiveStone::create(design, std::nullopt);
    benchmark::DoNotOptimize(live);
  }
  // The stone for the counters is built again after the loop, outside the timing. It also checks
  // the input: if this design did not reconstruct, live_of would throw here.
  report(state, design, live_of(design, std::nullopt));
}
BENCHMARK(BM_LiveStoneCreateForNewTier)->Unit(benchmark::kMillisecond);

// Re-placing a tier reconstructs the stone without it and the whole design.
void BM_LiveStoneCreateReplacingTier(benchmark::State& state) {
  const domain::Design design = brilliant();
  // Position 6 is the seventh tier in brilliant(), the stars; inserting a tier before it would
  // silently make this benchmark replace another one.
  const base::TierId stars = design.tiers[6].id;
  for (auto _ : state) {
    base::Expected<authoring::LiveStone> live = authoring::LiveStone::create(design, stars);
    benchmark::DoNotOptimize(live);
  }
  report(state, design, live_of(design, stars));
}
BENCHMARK(BM_LiveStoneCreateReplacingTier)->Unit(benchmark::kMillisecond);

void BM_LiveStoneMeetDepths(benchmark::State& state) {
  const authoring::LiveStone live = live_of(brilliant(), std::nullopt);
  // The mast is fixed before the loop and matches the one in the pick benchmark, so both queries
  // are measured on the same stone and setting.
  const authoring::Mast mast = live.new_mast(FacetSide::crown, degrees(30.0), 16);
  for (auto _ : state) {
    authoring::MeetDepths depths = live.meet_depths(mast);
    benchmark::DoNotOptimize(depths);
  }
}
BENCHMARK(BM_LiveStoneMeetDepths)->Unit(benchmark::kMicrosecond);

void BM_LiveStonePickCandidates(benchmark::State& state) {
  const authoring::LiveStone live = live_of(brilliant(), std::nullopt);
  const authoring::Mast mast = live.new_mast(FacetSide::crown, degrees(30.0), 16);
  std::uint64_t offered = 0;
  for (auto _ : state) {
    authoring::PickCandidates candidates = live.pick_candidates(mast, {0.0, 0.0, 1.0});
    // Stone, mast and the other argument never change, so the count from the last iteration stands
    // for all of them.
    offered = candidates.candidates.size();
    benchmark::DoNotOptimize(candidates);
  }
  state.counters["offered"] = static_cast<double>(offered);
}
BENCHMARK(BM_LiveStonePickCandidates)->Unit(benchmark::kMillisecond);

}  // namespace
