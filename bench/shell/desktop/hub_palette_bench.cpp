// The command palette's ranking for one keystroke (goal: under 50 µs), one
// headless frame of the welcome hub with five recent files (goal: under
// 1 ms), and what asking the file system about those five files costs, the
// work the hub now does only when it opens and then once a second.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;
namespace fs = std::filesystem;

void BM_PaletteRanking(benchmark::State& state) {
  const char* queries[] = {"", "o", "op", "ope", "open", "crown view", "crwn", "zzz"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(detail::rank_palette(queries[i++ % std::size(queries)]));
  }
}
BENCHMARK(BM_PaletteRanking);

// Five files that exist, in a folder of the benchmark's own.
struct RecentFiles {
  RecentFiles() {
    folder = fs::temp_directory_path() / ("orvel-hub-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (int i = 0; i < 5; ++i) {
      const fs::path file = folder / ("cut" + std::to_string(i) + ".korvand");
      std::ofstream(file) << "x";
      prefs.recent_files.push_back({file.string(), "Cut " + std::to_string(i), "project"});
    }
  }
  ~RecentFiles() { fs::remove_all(folder); }
  fs::path folder;
  detail::UserPreferences prefs;
};

void BM_RecentFileStatus(benchmark::State& state) {
  const RecentFiles files;
  for (auto _ : state) {
    for (const detail::RecentFileEntry& entry : files.prefs.recent_files) {
      std::error_code error;
      benchmark::DoNotOptimize(fs::status(entry.path, error));
    }
  }
}
BENCHMARK(BM_RecentFileStatus);

void BM_WelcomeHubFrame(benchmark::State& state) {
  const RecentFiles files;
  detail::UserPreferences prefs = files.prefs;
  orvel::shell::desktop::testing::HeadlessImGui imgui(ImVec2(1280.0f, 800.0f));
  orvel::shell::testing::Workstation station;
  detail::WelcomeHubState hub;
  hub.open = true;
  const auto frame = [&] {
    ImGui::NewFrame();
    benchmark::DoNotOptimize(detail::draw_welcome_hub(station.model, hub, prefs));
    ImGui::Render();
  };
  frame();  // the starter cuts are chosen on the first open frame
  for (auto _ : state) frame();
}
BENCHMARK(BM_WelcomeHubFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
