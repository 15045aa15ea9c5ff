// The desktop's services of the operating system: reading and writing the
// preferences file (a full record with ten recent files), asking whether a
// hand-off is possible with a PATH of twenty folders, none holding the tool,
// and how long `open` holds its caller for a tool that keeps running.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/platform/crash_report.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/presenters/software_viewport.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"
#include "support/scoped_variable.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
namespace detail = orvel::shell::desktop::detail;

detail::UserPreferences full_record() {
  detail::UserPreferences prefs;
  prefs.window_x = 120;
  prefs.window_y = 80;
  prefs.open_directory = "/home/cutter/designs";
  prefs.export_directory = "/home/cutter/exports";
  prefs.rough_directory = "/home/cutter/rough";
  prefs.library_directory = "/home/cutter/library";
  // The index goes into each file name, so the ten calls record ten different paths, cut-0 first
  // and cut-9 last.
  for (int i = 0; i < 10; ++i) {
    detail::record_recent_file(prefs, "/home/cutter/designs/cut-" + std::to_string(i) + ".korvand",
                               "", "project");
  }
  return prefs;
}

void BM_LoadPreferences(benchmark::State& state) {
  const orvel::test_support::TemporaryFolder folder("orvel-services-bench");
  const fs::path file = folder.path() / "preferences.json";
  // The file is written once before the timing starts, so the loop measures loading alone. If the
  // save fails here, the skip keeps the loop from running at all.
  if (!detail::save_user_preferences(file, full_record())) state.SkipWithError("save failed");
  for (auto _ : state) benchmark::DoNotOptimize(detail::load_user_preferences(file));
}
BENCHMARK(BM_LoadPreferences)->Unit(benchmark::kMicrosecond);

void BM_SavePreferences(benchmark::State& state) {
  const orvel::test_support::TemporaryFolder folder("orvel-services-bench");
  const fs::path file = folder.path() / "preferences.json";
  // Built once outside the loop, so the timing holds the save and not the building of the record.
  const detail::UserPreferences prefs = full_record();
  for (auto _ : state) {
    if (!detail::save_user_preferences(file, prefs)) state.SkipWithError("save failed");
  }
}
// Real time, because a write can wait on the file system, and processor time would not count that
// wait.
BENCHMARK(BM_SavePreferences)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_UnavailableTwentyFolderPath(benchmark::State& state) {
  const orvel::test_support::TemporaryFolder folder("orvel-services-bench");
  std::string path;
  for (int i = 0; i < 20; ++i) {
    const fs::path element = folder.path() / ("bin" + std::to_string(i));
    // The folders really exist but stay empty, so a search meets twenty real directories and finds
    // nothing in them.
    fs::create_directories(element);
    // No colon goes before the first folder, giving "…/bin0:…/bin1" and so on; a leading colon
    // would add an empty element, which a PATH search takes as the current directory.
    path += (i == 0 ? "" : ":") + element.string();
  }
  // Set before the opener is made, so the twenty folders are in place whether it reads PATH when
  // constructed or when asked.
  const orvel::test_support::ScopedVariable scoped("PATH", path);
  const auto opener = orvel::shell::desktop::system_opener();
  for (auto _ : state) benchmark::DoNotOptimize(opener->unavailable({}));
}
BENCHMARK(BM_UnavailableTwentyFolderPath)->Unit(benchmark::kMicrosecond);

void BM_OpenWithAToolThatKeepsRunning(benchmark::State& state) {
  const orvel::test_support::TemporaryFolder folder("orvel-services-bench");
  const fs::path tool = folder.path() / "viewer";
  // `exec` puts the sleep in the shell's own process, so the tool is one process that lives about
  // 5 s; an `open` that waited for it would show about 5,000 ms per iteration. The stream is a
  // temporary, closed at the end of this statement, so the script is complete before it is run.
  std::ofstream(tool) << "#!/bin/sh\nexec /bin/sleep 5\n";
  // A file made by a stream has no execute permission, so it is added here.
  fs::permissions(tool, fs::perms::owner_all);
  // With this folder alone on PATH, no installed "viewer" can be found instead; the script
  // therefore names its programs by full path.
  const orvel::test_support::ScopedVariable scoped("PATH", folder.path().string());
  const detail::PosixOpener opener(std::vector<detail::PosixOpener::Tool>{{"viewer", {}}});
  for (auto _ : state) {
    if (!opener.open(folder.path() / "report.pdf")) state.SkipWithError("open failed");
  }
}
// The fixed count bounds the tools left sleeping to one for each of three iterations.
BENCHMARK(BM_OpenWithAToolThatKeepsRunning)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
