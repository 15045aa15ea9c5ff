// Import speed for a folder scan of thousands of files: a 100-facet design in
// either format, and files grown towards each reader's size limit, whose time
// should grow linearly with their size.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "import/design_import.hpp"

namespace {

using orvel::importing::DesignImportRequest;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A round of 100 facets: 32 pavilion, 32 girdle and 32 crown facets, three
// stars and a table.
std::string asc_100_facets() {
  std::string text = "GemCad 5.0\ng 96 0.0\ny 1 n\nI 1.54\nH Bench round\n";
  const auto tier = [&](const char* head, int first, int step, int count) {
    text += head;
    for (int k = 0; k < count; ++k) text += " " + std::to_string(first + k * step);
    text += "\n";
  };
  tier("a -41 1.0", 3, 3, 32);
  tier("a 90 1.05", 3, 3, 32);
  tier("a 35 1.1", 3, 3, 32);
  tier("a 20 1.2", 32, 32, 3);
  text += "a 0 0.6 96\n";
  return text;
}

// The 100-facet design followed by footnote lines until `size` bytes.
std::string asc_of_size(std::size_t size) {
  std::string text = asc_100_facets();
  const std::string line = "F " + std::string(1000, 'x') + "\n";
  while (text.size() + line.size() <= size) text += line;
  return text;
}

std::string gcs_100_facets() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GemCutStudio version=\"1\">"
      "<index gear=\"100\"/>";
  const auto tier = [&](const char* angle, double nz, double s, int t) {
    text += std::string("<tier angle=\"") + angle + "\" depth=\"1\">";
    for (int k = 0; k < 25; ++k) {
      const double z = 2.0 * 3.141592653589793 * (4 * k + t) / 100.0;
      text += "<facet nx=\"" + std::to_string(s * std::cos(z)) + "\" ny=\"" +
              std::to_string(s * std::sin(z)) + "\" nz=\"" + std::to_string(nz) + "\"/>";
    }
    text += "</tier>";
  };
  // Normals written with six decimals agree with a tier angle to 1e-9 only
  // at 90 degrees, where z is exact: four girdle tiers of 25 facets.
  for (int t = 0; t < 4; ++t) tier("90", 0.0, 1.0, t);
  return text + "</GemCutStudio>\n";
}

std::string gcs_of_size(std::size_t size) {
  std::string text = gcs_100_facets();
  text.erase(text.size() - std::string("</GemCutStudio>\n").size());
  const std::string element =
      "<render refractive_index=\"1.54\" note=\"" + std::string(3000, 'x') + "\"/>\n";
  while (text.size() + element.size() + 16 <= size) text += element;
  return text + "</GemCutStudio>\n";
}

void run(benchmark::State& state, const std::string& text, const char* name) {
  const DesignImportRequest request{bytes_of(text), name, "bench", "", ""};
  for (auto _ : state) {
    auto outcome = orvel::importing::import_design(request);
    if (outcome.status == 2) state.SkipWithError("the bench file was refused");
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

void BM_ImportAsc100Facets(benchmark::State& state) { run(state, asc_100_facets(), "a.asc"); }
BENCHMARK(BM_ImportAsc100Facets);

void BM_ImportGcs100Facets(benchmark::State& state) { run(state, gcs_100_facets(), "a.gcs"); }
BENCHMARK(BM_ImportGcs100Facets);

// Up to the GemCad reader's 4 MiB limit.
void BM_ImportAscBySize(benchmark::State& state) {
  run(state, asc_of_size(static_cast<std::size_t>(state.range(0))), "a.asc");
}
BENCHMARK(BM_ImportAscBySize)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 22)
    ->Complexity(benchmark::oN);

// Up to the Gem Cut Studio reader's 8 MiB limit.
void BM_ImportGcsBySize(benchmark::State& state) {
  run(state, gcs_of_size(static_cast<std::size_t>(state.range(0))), "a.gcs");
}
BENCHMARK(BM_ImportGcsBySize)
    ->RangeMultiplier(4)
    ->Range(1 << 13, 1 << 23)
    ->Complexity(benchmark::oN);

}  // namespace
