// The Cut Studio's preview, rebuilt on the UI thread in a frame where a
// parameter changed: the default round brilliant generated, reconstructed,
// its meets found, measured and analysed at grid 80 with its maps. The
// goal: under 60 ms, so that dragging a scrubber stays smooth.

#include <benchmark/benchmark.h>

#include "shell/desktop/studios/cut/cut_studio.hpp"

namespace {

void BM_CutStudioRegenerateRoundBrilliant(benchmark::State& state) {
  orvel::shell::CutStudioState panel;
  for (auto _ : state) {
    panel.regenerate = true;
    orvel::shell::regenerate_preview(panel);
    if (!panel.preview_design || !panel.preview_report) {
      state.SkipWithError("the round brilliant gave no preview");
      return;
    }
    benchmark::DoNotOptimize(panel.meet_count);
  }
}
BENCHMARK(BM_CutStudioRegenerateRoundBrilliant)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
