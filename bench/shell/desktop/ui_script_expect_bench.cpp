// What a script's checks cost the UI thread on the 193-facet brilliant: the
// checks of one expect step that asks nearly everything of a facet row
// against the ledger of a drawn frame (all but "region", which a row is
// not), and one re-import of the design's exported GemCad file into a
// scratch Work.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "headless_tree.hpp"
#include "shell/desktop/script/ui_script_expect.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;
namespace fs = std::filesystem;

std::string same(std::string_view text) { return std::string(text); }

void BM_ExpectStepOnTheBrilliant(benchmark::State& state) {
  orvel::bench::HeadlessBrilliantTree drawn;
  drawn.frame(true);
  detail::set_item_hooks(false);
  // The last row well inside the view: the lookups walk most of the ledger before they
  // find it, and every check passes, so the step does all its work.
  const detail::LedgerEntry* last = nullptr;
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id.starts_with("facet.") && !entry.part && !entry.marker && detail::seen(entry) &&
        entry.y >= entry.clip_top + 8.0f && entry.y + entry.h <= entry.clip_bottom - 8.0f) {
      last = &entry;
    }
  }
  if (last == nullptr) {
    state.SkipWithError("no facet row drawn");
    return;
  }
  std::map<std::string, std::string> before;
  const orvel::shell::Node* node = detail::select_node(drawn.held->root, last->id);
  before[node->id] = detail::shown_text(*node);
  before["project.tree"] = detail::shown_text(*detail::select_node(drawn.held->root, "project.tree"));
  detail::UiStep step;
  step.kind = detail::UiStepKind::expect;
  step.node = node->id;
  step.value = node->value;
  step.shows = detail::display(*node);
  step.after = "project.tree";
  step.drawn = last->shown;
  step.inset = 8.0f;
  step.unchanged = {node->id, "project.tree"};
  step.state = "!busy";
  const std::string first = detail::expect_outcome(step, drawn.held.get(), detail::frame_ledger(), before, same).error;
  if (!first.empty()) state.SetLabel(first);
  std::size_t failures = 0;
  for (auto _ : state) {
    const detail::ExpectOutcome outcome =
        detail::expect_outcome(step, drawn.held.get(), detail::frame_ledger(), before, same);
    failures += outcome.error.empty() ? 0 : 1;
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["ledger_entries"] = static_cast<double>(detail::frame_ledger().size());
  state.counters["failed"] = failures > 0 ? 1.0 : 0.0;
}

void BM_ReimportTheBrilliant(benchmark::State& state) {
  orvel::shell::testing::Workstation station(
      orvel::shell::testing::project_with({orvel::test_support::brilliant_193()}));
  orvel::test_support::TemporaryFolder folder{"bench-reimport"};
  const fs::path path = folder.path() / "plan.asc";
  if (!station.model.dispatch("report.exportAsc", path.string())) {
    state.SkipWithError("export failed");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (auto _ : state) {
    const std::string found = detail::reimport_differs(station.model, "plan.asc", bytes);
    if (!found.empty()) state.SkipWithError(found.c_str());
    benchmark::DoNotOptimize(found);
  }
}

BENCHMARK(BM_ExpectStepOnTheBrilliant)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReimportTheBrilliant)->Unit(benchmark::kMillisecond);

}  // namespace
