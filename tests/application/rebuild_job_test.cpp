// The background rebuild: a job held back, cancelled, waited for, refused
// while another runs, and accepted as one undoable step while its design is
// still the one rebuilt. These tests start a worker thread and also run
// under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <mutex>
#include <vector>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "support/temporary_folder.hpp"
#include "work_fixture.hpp"
#include "workflow_fixture.hpp"
#include "support/hang_limit.hpp"

namespace orvel::application::testing {
namespace {

using namespace std::chrono_literals;

// Upper bound for waits on the worker. wait_for_job returns as soon as the job ends, so a passing
// test does not spend this time; a job that never ends becomes a failed assertion instead of a
// hung run.
constexpr auto long_wait = test_support::hang_limit;

// Waits until the worker has reached its hold (phase reconstructing).
void until_reconstructing(const Application& work) {
  // The steady clock keeps the deadline fixed even if the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + long_wait;
  // The loop ends on any phase other than queued and also, without an error, at the deadline.
  // Callers therefore take a hold before starting the job, so that the phase cannot run on past
  // reconstructing while they look at it.
  while (work.job_status().phase == JobPhase::queued &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
}

// Turns a result into one comparable string: empty on success, otherwise the code of the first
// error. An unexpected success then shows up in EXPECT_EQ as a mismatch with the expected code.
// Later errors in the list are not looked at.
std::string code_of(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().code.string();
}
// The same for results that carry a value. For Expected<void> the plain overload above wins, since
// a non-template function is preferred over an equally good template.
template <class T>
std::string code_of(const base::Expected<T>& result) {
  return result ? std::string() : result.error().front().code.string();
}

TEST(RebuildJob, AHeldJobWaitsThenFinishesWhenReleased) {
  Application work = work_of({round_named("a")});
  // The hold is taken before the start. Taken afterwards, the worker could already have finished
  // the small design, and the checks on a running job would depend on timing.
  Application::JobHold hold = work.hold_jobs();
  const auto started = work.start_rebuild(design_id_of("a"));
  ASSERT_TRUE(started);
  EXPECT_EQ(started->job_id, "rebuild-1");
  EXPECT_EQ(started->algorithm, "orvel-incremental-halfspace-v1");
  EXPECT_EQ(started->tolerance_policy, "orvel-tolerance-v1");
  EXPECT_EQ(started->design_hash.size(), 64u);
  until_reconstructing(work);
  // Gives a worker that ignored the hold time to move on, so that the phase and progress read next
  // would show it.
  std::this_thread::sleep_for(10ms);
  JobStatus status = work.job_status();
  EXPECT_EQ(status.phase, JobPhase::reconstructing);
  EXPECT_EQ(status.progress, 0.1);
  EXPECT_TRUE(work.command_enabled("job.cancel"));
  // A zero wait is a poll: it reports the timeout at once and leaves the job running, as the later
  // successful wait shows.
  EXPECT_EQ(code_of(work.wait_for_job(0ms)), "job_wait_timeout");
  EXPECT_EQ(code_of(work.start_rebuild(design_id_of("a"))), "job_already_running");
  EXPECT_EQ(code_of(work.start_rebuild(design_id_of("zz"))), "design_not_found")
      << "the design is looked up before the running job";
  EXPECT_EQ(code_of(work.remove_design({design_id_of("a")})), "job_already_running");

  // The release has to come before the long wait, because the held job would otherwise keep the
  // wait going until its limit.
  hold.release();
  const auto ended = work.wait_for_job(long_wait);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->phase, JobPhase::completed);
  EXPECT_EQ(ended->outcome, JobOutcome::completed);
  EXPECT_EQ(ended->progress, 1.0);
  ASSERT_TRUE(work.provisional_result());
  // The result carries the hash reported at the start, which ties it to the design as it was when
  // the job began.
  EXPECT_EQ(work.provisional_result()->design_hash, started->design_hash);
  EXPECT_FALSE(work.command_enabled("job.cancel"));
  EXPECT_TRUE(work.command_enabled("geometry.acceptResult"));
  EXPECT_TRUE(work.wait_for_job(0ms)) << "an ended run answers at once";

  // A new start joins the old worker, numbers the job 2 and drops the old result.
  Application::JobHold again = work.hold_jobs();
  // This job is held too. If it could finish, it might publish a new result before the check that
  // the old one is gone, and the cancel below might find no running job.
  const auto second = work.start_rebuild(design_id_of("a"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->job_id, "rebuild-2");
  EXPECT_FALSE(work.provisional_result());
  ASSERT_TRUE(work.cancel_job("rebuild-2"));
}

TEST(RebuildJob, CancellingAHeldJobRebuildsNothing) {
  Application work = work_of({round_named("a")});
  Application::JobHold hold = work.hold_jobs();
  ASSERT_TRUE(work.start_rebuild(design_id_of("a")));
  until_reconstructing(work);
  // A wrong id is refused without touching the running job: the cancel with the right id still
  // succeeds on the next line.
  EXPECT_EQ(code_of(work.cancel_job("rebuild-9")), "job_not_cancellable");
  ASSERT_TRUE(work.cancel_job("rebuild-1"));
  // The hold is still in place here, so the cancel alone has to wake the worker. If only a release
  // could wake it, this wait would time out.
  const auto ended = work.wait_for_job(long_wait);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->phase, JobPhase::cancelled);
  EXPECT_EQ(ended->outcome, JobOutcome::cancelled);
  // Progress stays where the hold stopped it, at 0.1; only a completed run reports 1.0.
  EXPECT_EQ(ended->progress, 0.1);
  EXPECT_TRUE(ended->cancel_requested);
  EXPECT_TRUE(ended->cancel_acknowledged);
  EXPECT_FALSE(work.provisional_result());
  EXPECT_FALSE(work.command_enabled("geometry.acceptResult"));
}

// Sees every span as it ends, from any thread, and can act when the
// worker's plane expansion ends: the moment reconstruction begins.
class SpanWatch final : public instrumentation::Collector {
 public:
  // Read in record() without the mutex. Setting it before start_rebuild is what keeps this free of
  // a data race, because starting the worker thread makes earlier writes visible to it.
  std::function<void()> at_expansion_end;  // set before the job starts

  // Being noexcept, this ends the process if the callback or an allocation throws, so a callback
  // should store its outcome and leave the assertions to the test thread.
  void record(const instrumentation::Record& record) noexcept override {
    const auto* span = std::get_if<instrumentation::SpanRecord>(&record);
    if (span == nullptr) return;
    const std::string scope(instrumentation::name(span->scope).value_or(""));
    {
      // The lock covers only the push and is released before the callback runs. A callback that
      // caused another span to be recorded on the same thread would otherwise lock a mutex it
      // already holds.
      std::lock_guard lock(mutex_);
      scopes_.push_back(scope);
    }
    if (scope == "application.rebuild.plane_expansion" && at_expansion_end) at_expansion_end();
  }
  bool saw(std::string_view scope) const {
    // Spans can still arrive from the worker while a test asks, so reading needs the lock as well;
    // that is why the mutex is mutable.
    std::lock_guard lock(mutex_);
    return std::find(scopes_.begin(), scopes_.end(), scope) != scopes_.end();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> scopes_;
};

// Builds a Work with the single design "a" whose spans go to the given watch. The test keeps its
// own share of the watch, so it can set the callback first and query the scopes afterwards.
Application watched_work(const std::shared_ptr<SpanWatch>& watch) {
  return Application(project_of({round_named("a")}),
                     instrumentation::Context(watch, std::make_shared<instrumentation::SteadyClock>()),
                     nullptr, {}, nullptr, nullptr);
}

TEST(RebuildJob, ACancelDuringReconstructionEndsTheJobWithoutAResult) {
  auto watch = std::make_shared<SpanWatch>();
  Application work = watched_work(watch);
  // Atomic because the callback writes it on the worker's thread while the test thread reads it.
  std::atomic<bool> cancelled{false};
  // The cancel is sent from inside the job, at the end of plane expansion, so it lands at the same
  // point on every run and needs neither a hold nor a sleep. The lambda refers to locals, which is
  // why the test waits for the job before it leaves.
  watch->at_expansion_end = [&] { cancelled = work.cancel_job("rebuild-1").has_value(); };
  ASSERT_TRUE(work.start_rebuild(design_id_of("a")));
  const auto ended = work.wait_for_job(long_wait);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(cancelled) << "the cancel reached the job while it reconstructed";
  // Reconstruction did begin and its span ended. That separates this cancel from one that stops
  // the job at the hold, where the scope must be missing.
  EXPECT_TRUE(watch->saw("application.rebuild.reconstruction"));
  EXPECT_EQ(ended->phase, JobPhase::cancelled);
  EXPECT_EQ(ended->outcome, JobOutcome::cancelled);
  EXPECT_FALSE(work.provisional_result());
  EXPECT_FALSE(work.command_enabled("geometry.acceptResult"));
}

TEST(RebuildJob, ACancelledHeldJobNeverReconstructs) {
  auto watch = std::make_shared<SpanWatch>();
  Application work = watched_work(watch);
  Application::JobHold hold = work.hold_jobs();
  ASSERT_TRUE(work.start_rebuild(design_id_of("a")));
  until_reconstructing(work);
  ASSERT_TRUE(work.cancel_job("rebuild-1"));
  // Released only after the cancel, so the worker leaves the hold with the cancel already
  // requested and must end without starting plane expansion.
  hold.release();
  const auto ended = work.wait_for_job(long_wait);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->phase, JobPhase::cancelled);
  // Shows that the worker ran and that the watch was recording, so the two missing scopes below
  // mean skipped work and not a silent collector.
  EXPECT_TRUE(watch->saw("application.rebuild.worker"));
  EXPECT_FALSE(watch->saw("application.rebuild.plane_expansion"));
  EXPECT_FALSE(watch->saw("application.rebuild.reconstruction"));
}

TEST(RebuildJob, NothingToCancelIsRefusedAndLeavesTheStatus) {
  Application work = work_of({round_named("a")});
  EXPECT_FALSE(work.command_enabled("job.cancel"));
  // The second id is the one the first job will be given. It is refused because no job exists yet,
  // not because the name is unknown.
  for (const char* id : {"", "rebuild-1"}) {
    EXPECT_EQ(code_of(work.cancel_job(id)), "job_not_cancellable") << "no job yet: " << id;
  }
  JobStatus idle = work.job_status();
  EXPECT_FALSE(idle.cancel_requested);
  EXPECT_FALSE(idle.cancel_acknowledged);
  EXPECT_EQ(code_of(work.wait_for_job(0ms)), "job_not_started");

  ASSERT_TRUE(work.start_rebuild(design_id_of("a")));
  ASSERT_TRUE(work.wait_for_job(long_wait));
  const JobStatus ended = work.job_status();
  // The id is right this time, but the job has ended. The status copied just before is the measure
  // that the refusal changed nothing.
  EXPECT_EQ(code_of(work.cancel_job("rebuild-1")), "job_not_cancellable");
  const JobStatus after = work.job_status();
  EXPECT_EQ(after.phase, ended.phase);
  EXPECT_FALSE(after.cancel_requested) << "a refused cancel marks nothing";
}

TEST(RebuildJob, AcceptingIsOneUndoableStepAndRewritesTheAutosave) {
  test_support::TemporaryFolder folder("application-rebuild");
  const std::filesystem::path path = folder.path() / "work.korvand";
  Application work = work_of({round_named("a")});
  work.set_autosave_path(path);
  ASSERT_TRUE(work.start_rebuild(design_id_of("a")));
  ASSERT_TRUE(work.wait_for_job(long_wait));
  // Both baselines are taken once the job has ended, so the differences below belong to accepting
  // alone. The refused accept in between must add nothing either, or the revision would be more
  // than one higher.
  const std::uint64_t revision = work.revision();
  const std::size_t entries = impl(work).undo_stack.size();
  EXPECT_EQ(code_of(work.accept_provisional("rebuild-7")), "provisional_result_not_found");
  ASSERT_TRUE(work.accept_provisional("rebuild-1"));
  EXPECT_TRUE(work.accepted_geometry());
  EXPECT_EQ(work.revision(), revision + 1);
  EXPECT_EQ(impl(work).undo_stack.size(), entries + 1);
  auto saved = project::load(project::autosave_path(path), archive::Limits{});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->project.revision, work.revision()) << "the autosave follows the accepted step";
  // Accepting uses up the result, so the same job cannot be accepted twice.
  EXPECT_EQ(code_of(work.accept_provisional("rebuild-1")), "provisional_result_not_found");
  ASSERT_TRUE(work.undo());
  EXPECT_FALSE(work.accepted_geometry());
}

TEST(RebuildJob, TwoAcceptedRebuildsGiveBackTheirOwnSolidThroughUndoAndRedo) {
  domain::Design other = round_named("b");
  // Gives "b" its own crown angle. With the same angles the two stones could come out equal, and a
  // history that mixed up their solids would go unnoticed.
  test_support::tier_by_key(other, "b-crown").generator.mast_angle_radians =
      test_support::degrees(38.0);
  Application work = work_of({round_named("a"), other});
  // Slot 0 stands for the time before any accept, so an index into this list equals the number of
  // accepted rebuilds in force: 1 after "a", 2 after "b".
  std::vector<std::optional<geometry::Solid>> solids{std::nullopt};
  for (const char* key : {"a", "b"}) {
    ASSERT_TRUE(work.start_rebuild(design_id_of(key)));
    ASSERT_TRUE(work.wait_for_job(long_wait));
    const std::string job = work.job_status().job_id;
    ASSERT_TRUE(work.accept_provisional(job)) << job;
    ASSERT_TRUE(work.accepted_geometry());
    solids.push_back(work.accepted_geometry());
  }
  ASSERT_NE(solids[1], solids[2]) << "the two stones differ";
  // Every crossing lands on the solid accepted at that point of the history.
  const std::vector<std::pair<bool, std::size_t>> crossings{
      {true, 1}, {true, 0}, {false, 1}, {false, 2}, {true, 1}, {false, 2}};
  // Starting from solid 2, the steps go undo to 1, undo to 0, redo to 1, redo to 2, undo to 1 and
  // redo to 2. The last pair crosses the same step again after a full round trip.
  for (const auto& [back, expected] : crossings) {
    ASSERT_TRUE(back ? work.undo() : work.redo());
    EXPECT_EQ(work.accepted_geometry(), solids[expected]) << expected;
  }
}

TEST(RebuildJob, AFailedAutosaveOnAcceptLeavesTheWorkItsSolidAndItsHistory) {
  test_support::TemporaryFolder folder("application-rebuild");
  // A parent that is a regular file refuses the write even to root.
  std::ofstream(folder.path() / "plain") << "not a folder";
  Application work = work_of({round_named("a")});
  ASSERT_TRUE(work.start_rebuild(design_id_of("a")));
  ASSERT_TRUE(work.wait_for_job(long_wait));
  ASSERT_TRUE(work.accept_provisional("rebuild-1"));
  ASSERT_TRUE(work.accepted_geometry());
  const std::optional<geometry::Solid> solid = work.accepted_geometry();
  ASSERT_TRUE(work.start_rebuild(design_id_of("a")));
  ASSERT_TRUE(work.wait_for_job(long_wait));
  // The rebuild of the same design gives the same stone; a marker tells the
  // solid kept from the one refused.
  {
    // The provisional result is shared with the worker and guarded by job_mutex, so a test that
    // reaches into it takes the same lock.
    std::lock_guard lock(impl(work).job_mutex);
    ASSERT_TRUE(impl(work).provisional);
    impl(work).provisional->reconstruction.solid->inactive_planes.push_back("marker");
  }

  const project::Project before = work.project();
  const std::uint64_t revision = work.revision();
  const std::size_t undo = impl(work).undo_stack.size();
  const std::string label = work.undo_label();
  // Set only now, so that the first accept succeeds and leaves a solid to keep. The path runs
  // through the regular file "plain", so the autosave for the second accept cannot be written.
  work.set_autosave_path(folder.path() / "plain" / "work.korvand");
  EXPECT_FALSE(work.accept_provisional("rebuild-2"));
  EXPECT_EQ(work.project(), before);
  EXPECT_EQ(work.revision(), revision);
  EXPECT_EQ(work.accepted_geometry(), solid);
  EXPECT_EQ(impl(work).undo_stack.size(), undo);
  EXPECT_EQ(work.undo_label(), label);
  EXPECT_TRUE(work.provisional_result()) << "the result can still be accepted later";
}

TEST(RebuildJob, AStaleResultIsRefusedOnAccept) {
  struct Case {
    const char* name;
    std::function<void(project::Project&)> change;
    // Whether accepting must be refused after the change.
    bool stale;
  };
  // The changes use index 0 because "a" is the first design put into the Work. A case marked stale
  // needs a value that differs from the fixture's own, or the design would still be the one
  // rebuilt.
  const std::vector<Case> cases{
      {"a tier renamed", [](project::Project& p) { p.designs[0].tiers[0].name = "Other"; }, false},
      {"another design edited", set_angle(tier_of("b-crown"), 0.4), false},
      {"the design renamed", [](project::Project& p) { p.designs[0].name = "Renamed"; }, true},
      {"an angle", set_angle(tier_of("a-crown"), 0.5), true},
      {"an offset", [](project::Project& p) { p.designs[0].tiers[0].generator.offset = 0.9; }, true},
      {"the side", [](project::Project& p) { p.designs[0].tiers[0].side = domain::FacetSide::crown; }, true},
      {"the mirror", [](project::Project& p) { p.designs[0].tiers[1].bilateral_mirror = true; }, true},
      {"the design removed", [](project::Project& p) { p.designs.erase(p.designs.begin()); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Work for each case restarts the job numbers, so the id is "rebuild-1" every time and
    // no change leaks into the next case.
    Application work = work_of({round_named("a"), round_named("b")});
    Application::JobHold hold = work.hold_jobs();
    ASSERT_TRUE(work.start_rebuild(design_id_of("a")));
    commit(work, c.change);  // the Work changes while the job works on its copy
    hold.release();
    ASSERT_TRUE(work.wait_for_job(long_wait));
    // A result is published even when the design has changed meanwhile. Whether it is stale is
    // decided on accept.
    ASSERT_TRUE(work.provisional_result());
    const auto accepted = work.accept_provisional("rebuild-1");
    EXPECT_EQ(code_of(accepted), c.stale ? "stale_provisional_result" : "");
  }
}

TEST(RebuildJob, AWorkEndsPromptlyUnderAHoldThatOutlivesIt) {
  Application::JobHold outliving;
  const auto start = std::chrono::steady_clock::now();
  {
    Application work = work_of({round_named("a")});
    outliving = work.hold_jobs();
    ASSERT_TRUE(work.start_rebuild(design_id_of("a")));
    // Makes sure the worker is really sitting at the hold when the scope closes, so the destructor
    // has to end a waiting thread.
    until_reconstructing(work);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  outliving.release();  // the Work is gone: nothing to reach
  // The same through move assignment.
  Application first = work_of({round_named("a")});
  Application::JobHold held = first.hold_jobs();
  ASSERT_TRUE(first.start_rebuild(design_id_of("a")));
  // The assignment replaces a Work whose worker is still held, so that worker has to be stopped
  // here as well, without any release.
  first = work_of({round_named("b")});
  EXPECT_EQ(first.job_status().job_id, "");
}

TEST(RebuildJob, ANewBlockRebuildsToItsExtents) {
  Application work = work_of({});
  ASSERT_TRUE(work.create_design({"block", "Block", 96, {2.0, 2.0, 2.0}, std::nullopt}));
  ASSERT_EQ(work.project().designs.size(), 1u);
  commit(work, [](project::Project&) {});  // a step to undo back to
  const base::DesignId id = work.project().designs[0].id;
  ASSERT_TRUE(work.start_rebuild(id));
  const auto ended = work.wait_for_job(long_wait);
  ASSERT_TRUE(ended);
  ASSERT_EQ(ended->phase, JobPhase::completed);
  ASSERT_TRUE(work.accept_provisional("rebuild-1"));
  ASSERT_TRUE(work.accepted_geometry());
  const geometry::Solid& solid = *work.accepted_geometry();
  EXPECT_EQ(solid.vertices.size(), 8u);
  for (const geometry::Vertex& v : solid.vertices) {
    // A block with extents of 2.0 centred on the origin has corners at plus or minus 1.0 on each
    // axis, so the absolute value lets one check serve all eight.
    EXPECT_NEAR(std::abs(v.position.x), 1.0, 1e-9);
    EXPECT_NEAR(std::abs(v.position.y), 1.0, 1e-9);
    EXPECT_NEAR(std::abs(v.position.z), 1.0, 1e-9);
  }
  ASSERT_TRUE(work.undo());
  EXPECT_FALSE(work.accepted_geometry());
}

TEST(RebuildJob, TheDesignHashReadsLayoutNotNames) {
  domain::Design design = round_named("a");
  const std::string base = detail::design_hash(design);
  EXPECT_EQ(base.size(), 64u);
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
  domain::Design renamed_tier = design;
  renamed_tier.tiers[0].name = "Elsewhere";
  // The stable key changes along with the name, so neither of them may feed the hash.
  renamed_tier.tiers[0].stable_key = "elsewhere";
  EXPECT_EQ(detail::design_hash(renamed_tier), base);
  // One fraction shared by every entry reaches the hash through the turn
  // only; fractions that differ are hashed one by one.
  domain::Design differing = design;
  domain::Tier& table = test_support::tier_by_key(differing, "a-table");
  table.generator.listing.push_back({48, 0.25});
  domain::Design differing_other = differing;
  // The two designs now list the same indexes and differ only in the last fraction, 0.25 against
  // 0.5, so a different hash can come only from that fraction.
  test_support::tier_by_key(differing_other, "a-table").generator.listing.back().fraction = 0.5;
  EXPECT_NE(detail::design_hash(differing), detail::design_hash(differing_other));
  EXPECT_NE(detail::design_hash(differing), base);
}

}  // namespace
}  // namespace orvel::application::testing
