// The cost of one autosave: encode, durable write with its flushes, and the
// full read-back, for a Work of ten designs of about sixty facets.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "domain/domain.hpp"
#include "project/project.hpp"
#include "support/design_builder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orvel;

// A round stone with stars: 16 pavilion mains, 16 girdle facets, 16 crown
// mains, 8 stars and a table, 57 facets.
domain::Design design(int n) {
  domain::Design design = test_support::round_design();
  design.tiers.push_back(test_support::orbit_tier("stars", domain::FacetSide::crown,
                                                  test_support::degrees(20.0), 0.8, 6, 8));
  design.cutting_sequence.entries.push_back(domain::CuttingSequenceEntry{
      test_support::entry_id_for("stars"), test_support::tier_id_for("stars"),
      domain::TierKind::meet, false, ""});
  design.id = base::DesignId{0x100, static_cast<std::uint64_t>(n)};
  design.stable_key = "round-" + std::to_string(n);
  design.provenance.source_media_type = "application/octet-stream";
  return domain::canonicalize_design(std::move(design)).value();
}

const project::Project& work() {
  static const project::Project built = [] {
    project::Project project;
    project.id = base::ProjectId{1, 2};
    for (int n = 0; n < 10; ++n) project.designs.push_back(design(n));
    return project;
  }();
  return built;
}

void save_in(benchmark::State& state, const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path path = folder / "bench.korvand";
  project::SaveOptions options;
  options.keep_last_good = true;
  for (auto _ : state) {
    const auto saved = project::save_autosave(path, work(), options);
    if (!saved) state.SkipWithError("save failed");
  }
  fs::remove_all(folder);
}

// On a RAM-backed folder the flushes cost next to nothing.
void AutosaveOnRamFolder(benchmark::State& state) {
  save_in(state, fs::path("/dev/shm") / ("orvel-bench-" + std::to_string(::getpid())));
}
BENCHMARK(AutosaveOnRamFolder)->Unit(benchmark::kMillisecond);

// On the disk the temporary file and the folder are flushed for real.
void AutosaveOnDisk(benchmark::State& state) {
  save_in(state, fs::temp_directory_path() / ("orvel-bench-" + std::to_string(::getpid())));
}
BENCHMARK(AutosaveOnDisk)->Unit(benchmark::kMillisecond);

// The same work without any file: encode and decode only.
void EncodeAndDecode(benchmark::State& state) {
  for (auto _ : state) {
    const auto bytes = project::encode(work(), archive::Limits{});
    const auto loaded = project::decode(*bytes, archive::Limits{});
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(EncodeAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace
