// The library's folder scan of a full folder: 96 design files (the built-in
// library's designs written in GemCad's text form, in turn), each read,
// imported, reconstructed and measured. The scan runs off the UI thread in
// interactive runs, but a scripted run waits for it inside one frame; the
// second benchmark runs it through the library's slot as interactive runs do.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "application/cut_plan.hpp"
#include "authoring/library/library.hpp"
#include "compatibility/asc/asc.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
namespace shell = orvel::shell;

// A folder of 96 design files, the built-in designs in GemCad's text form
// in turn; false when none could be written.
bool write_design_folder(const fs::path& folder) {
  std::vector<std::string> texts;
  for (const auto& entry : orvel::authoring::builtin_library_entries()) {
    if (!entry.design) continue;
    const auto plan = orvel::application::assemble_cut_plan(*entry.design, orvel::application::PlanContext{});
    texts.push_back(orvel::compatibility::asc::write(plan).text);
  }
  if (texts.empty()) return false;
  for (std::size_t i = 0; i < shell::library_scan_design_limit; ++i) {
    std::ofstream(folder / ("design-" + std::to_string(i) + ".asc"), std::ios::binary) << texts[i % texts.size()];
  }
  return true;
}

void BM_ScanFolderOfNinetySixDesigns(benchmark::State& state) {
  const orvel::test_support::TemporaryFolder folder("orvel-library-scan-bench");
  if (!write_design_folder(folder.path())) {
    state.SkipWithError("no built-in design to write");
    return;
  }
  std::size_t facets = 0;
  for (auto _ : state) {
    const shell::FolderScanResult result = shell::scan_library_folder(folder.path(), "bench");
    if (result.entries.size() != shell::library_scan_design_limit) {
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

// The same scan as an interactive run does it: started from the library's
// state onto the slot's worker, and taken by the panel's poll once done.
// "submit_us" is what starting it cost the UI thread.
void BM_ScanThroughTheLibrarySlot(benchmark::State& state) {
  const orvel::test_support::TemporaryFolder folder("orvel-library-scan-bench");
  if (!write_design_folder(folder.path())) {
    state.SkipWithError("no built-in design to write");
    return;
  }
  // Workers of the benchmark's own, in the background as in a run.
  const auto workers = std::make_shared<shell::StudioWorkers>();
  double submit_us = 0.0;
  for (auto _ : state) {
    shell::LibraryCompareState library{workers};
    library.pending_folder = folder.path();
    const auto start = std::chrono::steady_clock::now();
    shell::start_pending_scan(library);
    submit_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    while (!shell::take_scan_result(library)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (library.entries.size() != shell::library_scan_design_limit) {
      state.SkipWithError("not every design was indexed");
      break;
    }
  }
  state.counters["submit_us"] = submit_us;
}
BENCHMARK(BM_ScanThroughTheLibrarySlot)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
