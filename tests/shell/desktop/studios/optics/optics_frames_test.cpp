// An interactive run never waits for the Optical Lab: the lab's analysis and
// sweep run on workers while the frames go on. Read from the frame spans of
// the run's own performance trace; the bound is what the same work costs
// when done in the frame, measured here first, so that neither a loaded
// machine nor a sanitizer's slowness decides the outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shell/desktop/driver.hpp"
#include "shell/desktop/optics_fixture.hpp"
#include "shell/desktop/studios/optics/optics_lab.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"
#include "support/hang_limit.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The durations, in milliseconds, of every complete span called `name`.
std::vector<double> span_ms(const nlohmann::json& trace, std::string_view name) {
  std::vector<double> found;
  for (const nlohmann::json& event : trace["traceEvents"]) {
    if (event.value("ph", "") == "X" && event.value("name", "") == name) found.push_back(event["dur"].get<double>() / 1000.0);
  }
  return found;
}

class OpticsFrames : public SynchronousStudio {};

// What the lab's first frame over the brilliant starts, done in the frame as
// a scripted run does it: the judges' analysis and the 9 × 9 sweep.
std::chrono::milliseconds lab_work_in_the_frame() {
  shell::testing::Workstation station(shell::testing::project_with({test_support::brilliant_193()}));
  OpticsPanelState state{detail::studio_workers()};
  const LabView view = lab_view(station.model);
  follow_design(view, state);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(refresh_analysis(view, state));
  EXPECT_TRUE(auto_start_sweep(view, state));
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(take_analysis(state) && state.report);
  EXPECT_TRUE(take_sweep(state) && state.sweep);
  return std::chrono::duration_cast<std::chrono::milliseconds>(spent);
}

// The lab opened at start over the brilliant, closed while its work still
// runs: frames kept coming, no frame's build carried the work, and the run
// ends cleanly with its workers still busy.
TEST_F(OpticsFrames, AnInteractiveRunDrawsOnWhileTheLabWorks) {
  const std::chrono::milliseconds work = lab_work_in_the_frame();
  ASSERT_GT(work, 0ms);

  const Driver driver;
  const fs::path trace = driver.home() / "trace.json";
  Launch launch;
  launch.arguments = {"--software-renderer", "--import-design", std::string(ORVEL_UI_SCRIPTS) + "/brilliant-193.asc",
                      "--performance-trace", trace.string()};
  launch.environment = {"ORVEL_OPEN_OPTICS_LAB=1"};
  // Closed halfway through the work as measured here: every frame of the
  // run is drawn while the lab's workers compute.
  launch.close_on = "imgui_layout_ready";
  launch.close_after = work / 2;
  const Ended ended = driver.run(launch);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  // A run that leaves its workers behind ends without exit handlers, so a
  // sanitizer's verdict is only what it wrote as the workers ran.
  EXPECT_EQ(ended.err, "");

  const nlohmann::json spans = nlohmann::json::parse(read_file(trace));
  const std::vector<double> frames = span_ms(spans, "desktop.frame.total");
  const std::vector<double> builds = span_ms(spans, "desktop.imgui_build");
  ASSERT_FALSE(builds.empty());
  EXPECT_GE(frames.size(), 3u) << "the work took " << work.count() << " ms in the frame";
  // Done in the frame, the work would make one frame's build at least as
  // long as the whole of it; half is the bound.
  const double longest = *std::max_element(builds.begin(), builds.end());
  const double slowest_frame = frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end());
  RecordProperty("lab_work_ms", std::to_string(work.count()));
  RecordProperty("longest_build_ms", std::to_string(longest));
  RecordProperty("slowest_frame_ms", std::to_string(slowest_frame));
  RecordProperty("frames", std::to_string(frames.size()));
  EXPECT_LT(longest, static_cast<double>(work.count()) / 2.0) << "of " << builds.size() << " frames";
}

}  // namespace
}  // namespace orvel::shell::desktop::testing

namespace orvel::shell::desktop::testing {
namespace {

// The studio slot on real workers, as in interactive runs, for the test's
// life.
struct OpticsWorkersOn {
  bool kept = detail::studio_async_flag();
  OpticsWorkersOn() { detail::studio_async_flag() = true; }
  ~OpticsWorkersOn() { detail::studio_async_flag() = kept; }
  OpticsWorkersOn(const OpticsWorkersOn&) = delete;
  OpticsWorkersOn& operator=(const OpticsWorkersOn&) = delete;
};

class OpticsPanelOnWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    state.embed_size[0] = 1280.0f;
    state.embed_size[1] = 800.0f;
    state.grid_choice = 0;
    state.open = true;
  }
  void frame(WorkstationModel& model) {
    ImGui::NewFrame();
    detail::draw_optics_lab(model, state);
    ImGui::Render();
  }
  // Frames until `done` holds, each after a short sleep; false when the
  // hang limit passes first. The frames follow one another with hardly a
  // pause, so a worker often ends in the middle of one.
  template <class Done>
  bool frames_until(WorkstationModel& model, Done&& done) {
    const auto end = std::chrono::steady_clock::now() + test_support::hang_limit;
    while (std::chrono::steady_clock::now() < end) {
      frame(model);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  OpticsWorkersOn workers;
  HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};
  OpticsPanelState state{detail::studio_workers()};
};

// The whole lab drawn frame after frame while its analysis, sweep and
// matrix run on workers, the design changed under a running analysis, and
// the panel's state dropped with a sweep still running. The slot shares
// its results across threads; this is the run ThreadSanitizer watches.
TEST_F(OpticsPanelOnWorkers, ResultsArriveOnLaterFramesAndAnApplyUnderWorkIsAnalysedAgain) {
  shell::testing::Workstation station;
  frame(station.model);
  ASSERT_TRUE(frames_until(station.model, [&] { return state.report && state.sweep; }));
  EXPECT_EQ(state.sweep->candidates.size(), 49u);

  state.right_tab = 1;
  ASSERT_TRUE(frames_until(station.model, [&] { return state.matrix_rows.size() == 8; }));

  // The head shadow starts a new analysis; the apply changes the design
  // while that analysis works on its copy.
  state.right_tab = 0;
  state.head_shadow_deg = 12.0;
  frame(station.model);
  const std::size_t corner = state.sweep->candidates.size() - 1;
  ASSERT_TRUE(state.sweep->candidates[corner].valid);
  state.selected_candidate = corner;
  apply_chosen(station.model, state, false);
  ASSERT_EQ(state.apply_message, "Applied angles (undoable)");
  const std::uint64_t applied = lab_view(station.model).history;
  ASSERT_TRUE(frames_until(station.model, [&] {
    return state.analysed_history == applied && !state.analysis_slot.busy() && state.report;
  }));
  EXPECT_EQ(state.analysed_head, 12.0);
  // The heat map stays; the matrix follows the new angles.
  EXPECT_TRUE(state.sweep);
  state.right_tab = 1;
  ASSERT_TRUE(frames_until(station.model, [&] {
    return state.matrix_history == applied && !state.matrix_slot.busy() && state.matrix_rows.size() == 8;
  }));

  // A sweep still running when the panel goes: its worker finds nothing to
  // store into and ends.
  run_sweep(*lab_view(station.model).design, state);
  state = OpticsPanelState{detail::studio_workers()};
  EXPECT_TRUE(detail::studio_workers()->wait(test_support::hang_limit));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
