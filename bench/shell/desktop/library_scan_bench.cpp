// The library's folder scan of a full folder: 96 design files (the built-in
// library's designs written in GemCad's text form, in turn), each read,
// imported, reconstructed and measured. The scan runs off the UI thread in
// interactive runs, but a scripted run waits for it inside one frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "application/cut_plan.hpp"
#include "authoring/library/library.hpp"
#include "compatibility/asc/asc.hpp"
#include "shell/desktop/detail/library_folder_scan.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
namespace detail = orvel::shell::desktop::detail;

void BM_ScanFolderOfNinetySixDesigns(benchmark::State& state) {
  const orvel::test_support::TemporaryFolder folder("orvel-library-scan-bench");
  std::vector<std::string> texts;
  for (const auto& entry : orvel::authoring::builtin_library_entries()) {
    if (!entry.design) continue;
    const auto plan = orvel::application::assemble_cut_plan(*entry.design, orvel::application::PlanContext{});
    texts.push_back(orvel::compatibility::asc::write(plan).text);
  }
  if (texts.empty()) {
    state.SkipWithError("no built-in design to write");
    return;
  }
  for (std::size_t i = 0; i < detail::library_scan_design_limit; ++i) {
    std::ofstream(folder.path() / ("design-" + std::to_string(i) + ".asc"), std::ios::binary)
        << texts[i % texts.size()];
  }
  std::size_t facets = 0;
  for (auto _ : state) {
    const detail::FolderScanResult result = detail::scan_library_folder(folder.path(), "bench");
    if (result.entries.size() != detail::library_scan_design_limit) {
      state.SkipWithError("not every design was indexed");
      return;
    }
    facets = 0;
    for (const auto& entry : result.entries) facets += entry.facet_count;
    benchmark::DoNotOptimize(result);
  }
  state.counters["facets"] = static_cast<double>(facets);
}
BENCHMARK(BM_ScanFolderOfNinetySixDesigns)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
