// The exit path and the performance bundle: where the bundle's files go,
// the manifest's bytes, and what a failed trace or bundle does to the lines
// and the exit code, with a real Application and through the executable.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "application/application.hpp"
#include "base/base.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "support/design_builder.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using detail::publish_performance_bundle;

// Covers publish_performance_bundle and exit_path, first by direct calls and then by running the
// executable through Driver. The bundle tests pass a fixed trace and snapshot, then compare the
// files with a golden manifest and with a trace name worked out from the hash. The exit tests look
// at the returned code, the lines on standard output and the files left on disk. InFolder and
// CapturedOutput change things the whole process shares, the working folder and standard output,
// and put them back when they are destroyed.
const std::string fixed_trace = R"({"traceEvents":[],"otherData":{"note":"fixed"}})";

// Three default records, a capacity of 65536 and 2 dropped: the golden manifest is compared byte
// for byte, so a change to these numbers needs a change to that file.
instrumentation::CollectorSnapshot three_records() {
  instrumentation::CollectorSnapshot snapshot;
  snapshot.records.resize(3, instrumentation::CounterRecord{});
  snapshot.capacity = 65536;
  snapshot.dropped = 2;
  return snapshot;
}

std::string trace_name_of(std::string_view trace) {
  // Cuts the first seven characters of the hash text from the file name; the manifest's
  // trace_sha256 keeps the text whole.
  return "trace-" + base::sha256(trace).substr(7) + ".json";
}

// Runs in the folder, then goes back.
class InFolder {
 public:
  // The old folder is stored before the body changes it. Relative targets then resolve inside the
  // given folder.
  explicit InFolder(const fs::path& folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(before_); }

 private:
  fs::path before_;
};

TEST(PerformanceBundle, TheManifestIsCompactSortedAndNamesTheTraceByItsHash) {
  const test_support::TemporaryFolder folder("orvel-bundle");
  ASSERT_TRUE(publish_performance_bundle(folder.path() / "b", three_records(), fixed_trace));
  EXPECT_EQ(read_file(folder.path() / "b" / "manifest.json"), golden("bundle_manifest.json"));
  EXPECT_EQ(read_file(folder.path() / "b" / trace_name_of(fixed_trace)), fixed_trace);
}

// The target is given relative to the test's folder, and so are the two expected places; a trace
// folder of "." is that folder itself.
struct FormCase {
  std::string target;
  std::string manifest;  // where the manifest lands, relative to the folder
  std::string trace_folder;
};

class BundleForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(BundleForm, PutsBothFilesWhereTheTargetSays) {
  const test_support::TemporaryFolder folder("orvel-bundle");
  // Made beforehand for the last form: a folder with a dot in its name must still be taken as a
  // folder, not as the manifest's file name.
  fs::create_directory(folder.path() / "perf.d");
  // Declared outside the block, so that the working folder is restored before the checks run and
  // before the temporary folder is removed.
  bool published = false;
  {
    const InFolder in(folder.path());
    published = publish_performance_bundle(GetParam().target, three_records(), fixed_trace);
  }
  ASSERT_TRUE(published);
  const fs::path trace_folder = folder.path() / GetParam().trace_folder;
  EXPECT_EQ(read_file(trace_folder / trace_name_of(fixed_trace)), fixed_trace);
  EXPECT_EQ(read_file(folder.path() / GetParam().manifest), golden("bundle_manifest.json"));
  // A name with ".tmp" left at any depth would mean that a half-finished write stayed behind.
  for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// A target ending in .json names the manifest, and the trace goes beside it: "out/perf/run.json"
// puts the trace in "out/perf". Another target is a folder, made if needed, which gets
// manifest.json.
INSTANTIATE_TEST_SUITE_P(
    Table, BundleForm,
    ::testing::Values(FormCase{"out/perf", "out/perf/manifest.json", "out/perf"},
                      FormCase{"out/perf/run.json", "out/perf/run.json", "out/perf"},
                      FormCase{"run.json", "run.json", "."},
                      FormCase{"perf.d", "perf.d/manifest.json", "perf.d"}),
    [](const auto& info) { return "Form" + std::to_string(info.index); });

TEST(PerformanceBundle, ASecondRunReplacesBothFilesAndKeepsOlderTraces) {
  const test_support::TemporaryFolder folder("orvel-bundle");
  const fs::path target = folder.path() / "b";
  ASSERT_TRUE(publish_performance_bundle(target, {}, "older"));
  ASSERT_TRUE(publish_performance_bundle(target, three_records(), fixed_trace));
  ASSERT_TRUE(publish_performance_bundle(target, three_records(), fixed_trace));
  // Three runs leave three files: the manifest is replaced each time, and the repeated trace has
  // the same hash and so the same name. Only the older trace, with other content, keeps a file of
  // its own.
  EXPECT_EQ(names_in(target), (std::vector<std::string>{"manifest.json", trace_name_of("older"),
                                                        trace_name_of(fixed_trace)}));
  EXPECT_EQ(read_file(target / "manifest.json"), golden("bundle_manifest.json"));
}

TEST(PerformanceBundle, AnEmptySnapshotStillReportsItsCapacity) {
  instrumentation::CollectorSnapshot empty;
  empty.capacity = 65536;
  const auto manifest = nlohmann::json::parse(detail::bundle_manifest(empty, "f", "h", 0));
  // The capacity must come from the snapshot even with nothing recorded. Comparing parsed JSON
  // leaves the order of keys out of it; the golden file covers that.
  EXPECT_EQ(manifest["records"],
            (nlohmann::json{{"capacity", 65536}, {"dropped", 0}, {"recorded", 0}}));
}

TEST(PerformanceBundle, AFolderThatCannotBeMadeWritesNothing) {
  const test_support::TemporaryFolder folder("orvel-bundle");
  // A plain file where a parent folder is needed makes creating the folder fail, even for a user
  // whom permissions would not stop.
  write_file(folder.path() / "file", "a file, not a folder");
  EXPECT_FALSE(publish_performance_bundle(folder.path() / "file" / "perf", {}, fixed_trace));
  // The file alone remains, so neither a trace nor a manifest was written somewhere else in the
  // folder.
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"file"});
}

// Standard output of the calls made while it lives, read back at the end.
class CapturedOutput {
 public:
  CapturedOutput() : folder_("orvel-captured") {
    // Text still in the buffer belongs to the time before the capture; without this flush it would
    // end up in the file.
    std::fflush(stdout);
    // A second descriptor for the real output, the only way back once descriptor 1 is redirected.
    saved_ = ::dup(1);
    // After dup2, descriptor 1 keeps the file open by itself, so this one can be closed at once.
    const int file = ::open((folder_.path() / "out").c_str(), O_WRONLY | O_CREAT, 0600);
    ::dup2(file, 1);
    ::close(file);
  }
  // Covers a test that leaves early, before it asks for the text. The folder is removed only after
  // this body, when the output no longer goes there.
  ~CapturedOutput() { restore(); }
  // Ends the capture before reading, since the last lines may still be in the buffer. Output after
  // this call goes to the real standard output again.
  std::string text() {
    restore();
    return read_file(folder_.path() / "out");
  }

 private:
  void restore() {
    // Makes a second call do nothing: text() restores first, and the destructor then finds -1.
    if (saved_ < 0) return;
    // Must come before dup2, while descriptor 1 still leads to the file, or the captured text
    // would go to the real output.
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    saved_ = -1;
  }
  test_support::TemporaryFolder folder_;
  int saved_ = -1;
};

// One design is enough to have something to rebuild. The returned Application is built directly in
// the caller's variable, so it is neither copied nor moved.
application::Application work_with_a_design() {
  project::Project project;
  project.designs.push_back(test_support::round_design());
  return application::Application(std::move(project), {}, nullptr, {}, nullptr, nullptr);
}

TEST(ExitPath, WithoutACollectorTheCodeIsKeptAndNothingWritten) {
  application::Application work = work_with_a_design();
  CapturedOutput output;
  // The trace path lies in a folder that is not there, so an attempt to write it would show up as
  // a line in the output.
  EXPECT_EQ(detail::exit_path(15, work, {true, "/nowhere/t.json", "", nullptr}), 15);
  EXPECT_EQ(output.text(), "");
}

TEST(ExitPath, AQueuedJobIsCancelledAndAwaitedBeforeTheTrace) {
  const test_support::TemporaryFolder folder("orvel-exit");
  application::Application work = work_with_a_design();
  // Taken before the rebuild starts, so that the job is still queued when exit_path runs.
  application::Application::JobHold hold = work.hold_jobs();
  ASSERT_TRUE(work.start_rebuild(work.project().designs.front().id));
  const auto collector = std::make_shared<instrumentation::InMemoryCollector>(65536);
  // The hold ends on another thread once the cancel has been asked for, as
  // a worker would come back to a cancelled job.
  std::thread release([&] {
    // Ends only when the cancel has been requested, so exit_path must ask first and wait
    // afterwards. Waiting first would leave it and this thread waiting for each other.
    while (!work.job_status().cancel_requested)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hold.release();
  });
  CapturedOutput output;
  const int code =
      detail::exit_path(0, work, {true, folder.path() / "t.json", folder.path() / "b", collector});
  // The thread uses work and hold by reference, and destroying a thread that was not joined ends
  // the program, so it is joined before the checks.
  release.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output.text(), "");
  EXPECT_EQ(work.job_status().phase, application::JobPhase::cancelled);
  EXPECT_TRUE(fs::exists(folder.path() / "t.json"));
  EXPECT_TRUE(fs::exists(folder.path() / "b" / "manifest.json"));
}

TEST(ExitPath, OnlyACodeZeroOfASmokeRunChanges) {
  const test_support::TemporaryFolder folder("orvel-exit");
  application::Application work = work_with_a_design();
  const auto collector = std::make_shared<instrumentation::InMemoryCollector>(65536);
  CapturedOutput output;
  // The folder "no" is never made, so the trace fails in a smoke run. The failure is still
  // reported, but 15 already tells of an earlier problem and must not be replaced.
  EXPECT_EQ(detail::exit_path(15, work, {true, folder.path() / "no" / "t.json", "", collector}),
            15);
  EXPECT_EQ(output.text(), detail::diagnostic_json(
                               "performance_trace_write_failed", "error",
                               "The explicitly requested local performance trace could not be "
                               "written.") +
                               "\n");
}

// ---- Through the executable ------------------------------------------------

const nlohmann::json trace_failed_line{
    {"code", "performance_trace_write_failed"},
    {"component", "desktop"},
    {"message", "The explicitly requested local performance trace could not be written."}};
const nlohmann::json bundle_failed_line{
    {"code", "performance_bundle_write_failed"},
    {"component", "desktop"},
    {"message",
     "The explicitly requested privacy-filtered local performance bundle could not be written."}};

// Takes the line by value, so the shared constants stay without a severity, which depends on the
// kind of run.
nlohmann::json with_severity(nlohmann::json line, const char* severity) {
  line["severity"] = severity;
  return line;
}

struct FailureCase {
  bool smoke;
  bool trace_fails;
  bool bundle_fails;
  int exit_code;
};

class OutputFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OutputFailure, ReportsEveryFailedOutputAndChoosesTheCode) {
  const Driver driver;
  const FailureCase& c = GetParam();
  // Blocks the folder "file/perf" in the cases where the bundle has to fail; "missing", for the
  // trace, is simply not created.
  write_file(driver.home() / "file", "not a folder");
  std::vector<std::string> arguments;
  if (c.smoke) arguments.push_back("--smoke");
  // A folder that does not exist, and one that cannot be made.
  arguments.insert(arguments.end(),
                   {"--performance-trace", c.trace_fails ? "missing/t.json" : "t.json",
                    "--performance-bundle", c.bundle_fails ? "file/perf" : "perf"});
  const Ended ended = driver.run(arguments);
  EXPECT_EQ(ended.exit_code, c.exit_code);
  const char* severity = c.smoke ? "error" : "warning";
  std::vector<nlohmann::json> expected;
  // The order counts, as the lists are compared item by item: the trace's line comes before the
  // bundle's.
  if (c.trace_fails) expected.push_back(with_severity(trace_failed_line, severity));
  if (c.bundle_fails) expected.push_back(with_severity(bundle_failed_line, severity));
  EXPECT_EQ(beyond_start(ended), expected) << ended.out;
  EXPECT_EQ(fs::exists(driver.home() / "t.json"), !c.trace_fails);
  EXPECT_EQ(fs::exists(driver.home() / "perf" / "manifest.json"), !c.bundle_fails);
}

// In a smoke run a failed trace gives 10 and a failed bundle 12; when both fail the trace's 10
// wins. An interactive run ends with 0 in each case and only warns.
INSTANTIATE_TEST_SUITE_P(Table, OutputFailure,
                         ::testing::Values(FailureCase{true, true, false, 10},
                                           FailureCase{false, true, false, 0},
                                           FailureCase{true, false, true, 12},
                                           FailureCase{false, false, true, 0},
                                           FailureCase{true, true, true, 10},
                                           FailureCase{false, true, true, 0},
                                           FailureCase{true, false, false, 0}),
                         [](const auto& info) {
                           const FailureCase& c = info.param;
                           // Test names must be unique and without spaces: {true, true, true, 10}
                           // becomes SmokeTraceFailsBundleFails.
                           return std::string(c.smoke ? "Smoke" : "Interactive") +
                                  (c.trace_fails ? "TraceFails" : "") +
                                  (c.bundle_fails ? "BundleFails" : "") +
                                  (!c.trace_fails && !c.bundle_fails ? "BothWritten" : "");
                         });

TEST(ExitPath, TheBundleCarriesTheSameTraceAsTheTraceFile) {
  const Driver driver;
  const Ended ended =
      driver.run({"--smoke", "--performance-trace", "t.json", "--performance-bundle", "out/perf"});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  const std::string trace = read_file(driver.home() / "t.json");
  const auto manifest = nlohmann::json::parse(read_file(driver.home() / "out/perf/manifest.json"));
  const std::string file = manifest["trace"]["file"];
  // The expected name is worked out from the bytes of t.json, so it matches only if the bundle was
  // named after that very trace.
  EXPECT_EQ(file, trace_name_of(trace));
  EXPECT_EQ(read_file(driver.home() / "out/perf" / file), trace);
  EXPECT_EQ(manifest["hashes"]["trace_sha256"], base::sha256(trace));
  EXPECT_EQ(manifest["trace"]["bytes"], trace.size());
  EXPECT_EQ(manifest["records"]["capacity"], 65536);
  EXPECT_EQ(manifest["schema"], "orvel-performance-bundle-v1");
  EXPECT_EQ(manifest["trace"]["schema"], "orvel-performance-trace-v2");
  // With exceptions turned off, parse returns a discarded value for bad JSON, so a broken trace
  // fails this check instead of throwing.
  EXPECT_EQ(nlohmann::json::parse(trace, nullptr, false).is_discarded(), false);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
