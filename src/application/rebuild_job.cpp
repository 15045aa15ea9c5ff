// The background rebuild: one job at a time reconstructs a copy of one
// design on a worker thread. The UI thread starts, holds, cancels, waits for
// and accepts it; the worker touches only the job's own fields, under the
// job mutex and briefly, and never the Work's project.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "base/stable.hpp"
#include "domain/layout.hpp"
#include "geometry/tolerance.hpp"

namespace orvel::application {

using Impl = Application::Impl;

namespace {

// Copied into each job's snapshot, so that a result can be traced to the method that produced it.
constexpr std::string_view algorithm_name = "orvel-incremental-halfspace-v1";

// Returns a pointer into the project, or null when no design has the identifier. It stays valid
// only while the design list is unchanged, so callers use it with the document mutex held.
const domain::Design* find_design(const project::Project& project, const base::DesignId& id) {
  for (const domain::Design& design : project.designs) {
    if (design.id == id) return &design;
  }
  return nullptr;
}

template <class T>
base::Expected<T> refuse(base::Code code, std::string subject) {
  return base::failure<T>(detail::error(code, std::move(subject)));
}

}  // namespace

// ---- The design hash -------------------------------------------------------------

std::string detail::design_hash(const domain::Design& design) {
  // Collects the design's identity, its name and the cutting values of its tiers, in tier order,
  // into one text and hashes that. accept_provisional compares this hash to find out whether the
  // design has changed since the job began, so a rename or a reordering of tiers also makes a
  // result stale. A design field that affects the stone must be added here, or a stale result
  // could be accepted.
  std::string text;
  const auto put = [&text](std::string_view part) {
    text += ':';
    text += part;
  };
  text += design.id.to_string();
  put(design.stable_key);
  put(design.name);
  for (const domain::Tier& tier : design.tiers) {
    const domain::FacetGenerator& generator = tier.generator;
    put(tier.id.to_string());
    put(domain::side_name(tier.side));
    put(base::decimal(tier.gear.count));
    put(base::decimal(tier.radial_fold));
    put(tier.bilateral_mirror ? "m" : "-");
    put(base::signed_decimal(static_cast<std::int64_t>(generator.representation)));
    put(base::stable_double(generator.mast_angle_radians));
    put(base::stable_double(domain::generator_turn(tier)));
    put(base::stable_double(generator.offset));
    for (const domain::ListedIndex& entry : generator.listing) put(base::decimal(entry.index));
    // One shared fraction reaches the hash through the turn already.
    bool fractions_differ = false;
    // Compares each entry with the first. Fractions 0.25 and 0.25 add nothing here, while 0.25 and
    // 0.5 are both written out below. With an empty listing the loop does not run, so front() is
    // never reached.
    for (const domain::ListedIndex& entry : generator.listing) {
      if (entry.fraction != generator.listing.front().fraction) fractions_differ = true;
    }
    if (fractions_differ) {
      for (const domain::ListedIndex& entry : generator.listing) {
        put(base::stable_double(entry.fraction));
      }
    }
  }
  std::string hash = base::sha256(std::string_view(text));
  constexpr std::string_view prefix = "sha256:";
  // Leaves the bare digest, whether or not the hash function put its prefix in front.
  if (hash.starts_with(prefix)) hash.erase(0, prefix.size());
  return hash;
}

// ---- Holds -----------------------------------------------------------------------

Application::JobHold Application::hold_jobs() {
  // The link is shared with the hold and can outlive the Work. Its mutex is taken before the job
  // mutex, the same order as in release, so the two cannot deadlock.
  std::shared_ptr<JobHold::Link> link = impl_->hold_link;
  std::lock_guard link_lock(link->mutex);
  std::lock_guard lock(impl_->job_mutex);
  // Holds are counted, so the worker goes on only when the last one is released. A hold stops a
  // job only at its wait before the geometry; a job already past that point runs on.
  ++impl_->job_holds;
  return JobHold(std::move(link));
}

void Application::JobHold::release() noexcept {
  // Moving the link out makes a second release do nothing, so an explicit release followed by the
  // destructor counts down once.
  std::shared_ptr<Link> link = std::move(link_);
  if (link == nullptr) return;
  // Kept until the function returns. end_jobs needs this mutex to clear the link, so the Work
  // cannot finish ending while its count is lowered and its waiters are woken.
  std::lock_guard link_lock(link->mutex);
  Impl* work = link->work;
  if (work == nullptr) return;  // the Work has ended
  {
    std::lock_guard lock(work->job_mutex);
    --work->job_holds;
  }
  work->job_changed.notify_all();
}

Application::JobHold::~JobHold() { release(); }

// The source is left with a null link, so its destructor does not count the same hold down again.
Application::JobHold::JobHold(JobHold&& other) noexcept : link_(std::move(other.link_)) {}

Application::JobHold& Application::JobHold::operator=(JobHold&& other) noexcept {
  if (this != &other) {
    // Gives up the hold this object already has before taking over the other; without this the old
    // one would never be counted down.
    release();
    link_ = std::move(other.link_);
  }
  return *this;
}

// ---- Starting ----------------------------------------------------------------------

base::Expected<JobSnapshot> Application::start_rebuild(const base::DesignId& design_id) {
  Impl& work = *impl_;
  instrumentation::Span span(work.instrumentation,
                             detail::scope_named("application.rebuild.submit"));
  // The design is copied out under the document mutex, so the worker can compute for a long time
  // while the Work goes on being edited.
  domain::Design design;
  std::uint64_t revision = 0;
  {
    std::lock_guard lock(work.document_mutex);
    const domain::Design* found = find_design(work.project, design_id);
    if (found == nullptr) {
      span.set_outcome(false);
      return refuse<JobSnapshot>("design_not_found", design_id.to_string());
    }
    design = *found;
    revision = work.project.revision;
  }

  // Taken before the job mutex and held to the end, so starting, joining and replacing a thread
  // handle never overlap.
  std::lock_guard thread_lock(work.job_thread_mutex);
  std::unique_lock lock(work.job_mutex);
  if (work.current_run && work.current_run->thread.joinable() &&
      job_active(work.job_status.phase)) {
    span.set_outcome(false);
    return refuse<JobSnapshot>("job_already_running", "");
  }
  // The previous worker has ended or is publishing its end: join it without
  // the job mutex, which its last step takes.
  std::shared_ptr<Impl::JobRun> previous = work.current_run;
  lock.unlock();
  if (previous && previous->thread.joinable()) previous->thread.join();
  lock.lock();

  // Numbers only go up, so a job's name is not used again within this Work: number 3 gives
  // "rebuild-3".
  const std::uint64_t number = work.next_job_number++;
  JobSnapshot snapshot;
  snapshot.job_id = "rebuild-" + base::decimal(number);
  snapshot.design_id = design.id;
  snapshot.revision = revision;
  snapshot.design_hash = detail::design_hash(design);
  snapshot.algorithm = std::string(algorithm_name);
  snapshot.tolerance_policy = geometry::TolerancePolicy::version_1().name;

  // Each job gets its own run object. A caller still waiting on an earlier job keeps that job's
  // run and reads its final status there, even after the shared status belongs to the new job.
  auto run = std::make_shared<Impl::JobRun>();
  run->number = work.next_run_number++;
  work.current_run = run;
  work.job_snapshot = snapshot;
  // Starting a job drops an unaccepted result of the one before, which from here on can no longer
  // be accepted.
  work.provisional.reset();
  work.job_status = JobStatus{};
  work.job_status.job_id = snapshot.job_id;
  // Clears a cancellation left from the previous job, which would otherwise end this one at its
  // first check.
  work.job_cancel.store(false, std::memory_order_release);
  lock.unlock();

  instrumentation::Gauge(work.instrumentation,
                         detail::metric_named("resource.application.rebuild_queue_depth"))
      .set(1.0);
  instrumentation::AsyncSpan total(work.instrumentation,
                                   detail::scope_named("application.rebuild.total"));
  instrumentation::AsyncSpan queue_wait(work.instrumentation,
                                        detail::scope_named("application.rebuild.queue_wait"));
  // The thread handle is written under job_thread_mutex, still held; the
  // worker never reads it.
  try {
    // The design and both spans move into the worker, while the snapshot is copied because it is
    // also returned to the caller.
    run->thread = std::thread(&Impl::run_rebuild, &work, run, snapshot, std::move(design),
                              std::move(total), std::move(queue_wait));
  } catch (...) {
    // No worker will ever end this job: end it here, so that neither the
    // status nor a waiter is left with a job that never finishes.
    {
      std::lock_guard end_lock(work.job_mutex);
      work.job_status.phase = JobPhase::failed;
      work.job_status.outcome = JobOutcome::failed;
      run->final_status = work.job_status;
    }
    work.job_changed.notify_all();
    throw;
  }
  span.set_outcome(true);
  return snapshot;
}

// ---- The worker ----------------------------------------------------------------------

void Impl::run_rebuild(std::shared_ptr<JobRun> run, JobSnapshot snapshot, domain::Design design,
                       instrumentation::AsyncSpan total, instrumentation::AsyncSpan queue_wait) {
  queue_wait.finish();
  instrumentation::Span worker(instrumentation, detail::scope_named("application.rebuild.worker"));
  {
    std::lock_guard lock(job_mutex);
    job_status.phase = JobPhase::reconstructing;
    job_status.progress = 0.1;
  }
  job_changed.notify_all();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));

  // The steps below fill in these three, and the completion step at the end publishes them.
  std::optional<ProvisionalResult> result;
  JobStatus settled;
  instrumentation::Outcome outcome = instrumentation::Outcome::cancelled;
  // Decides the job's end under the job mutex; from here a cancellation is
  // refused until the end is published.
  const auto settle = [&](std::unique_lock<std::mutex>& lock) {
    // Must be called with the job mutex held, and releases it. Copying the status here keeps what
    // a cancellation request may already have written into it.
    run->settling = true;
    settled = job_status;
    lock.unlock();
  };
  const auto settle_cancelled = [&](std::unique_lock<std::mutex>& lock) {
    settle(lock);
    settled.phase = JobPhase::cancelled;
    settled.cancel_acknowledged = true;
    settled.outcome = JobOutcome::cancelled;
    outcome = instrumentation::Outcome::cancelled;
  };
  // Keeps the diagnostics in the settled status, where the caller can read why no stone was built.
  const auto settle_failed = [&](std::unique_lock<std::mutex>& lock,
                                 std::vector<base::Diagnostic> diagnostics) {
    settle(lock);
    settled.phase = JobPhase::failed;
    settled.outcome = JobOutcome::failed;
    settled.diagnostics = std::move(diagnostics);
    outcome = instrumentation::Outcome::failure;
  };

  // Wrapped in a lambda so that each early return still reaches the completion step. A plain
  // return from the worker would leave waiters without a final status.
  [&] {
    {
      std::unique_lock lock(job_mutex);
      // Waits until no holds remain or a cancellation is asked for, so a cancelled job does not
      // sit behind a hold.
      job_changed.wait(lock, [this] {
        return job_holds == 0 || job_cancel.load(std::memory_order_acquire);
      });
      if (job_cancel.load(std::memory_order_acquire)) return settle_cancelled(lock);
    }

    // From here the geometry runs on the worker's own copy with no lock held. A cancellation that
    // arrives meanwhile is noticed at the next check, not in the middle of a calculation.
    geometry::PlaneExpansion expansion;
    {
      instrumentation::Span span(instrumentation,
                                 detail::scope_named("application.rebuild.plane_expansion"));
      expansion = geometry::planes_from_design(design);
    }
    instrumentation::Gauge(instrumentation,
                           detail::metric_named("resource.geometry.owned_plane_count"))
        .set(static_cast<double>(expansion.planes.size()));
    // Only diagnostics of error severity end the job; lesser ones let the reconstruction go ahead.
    bool expansion_failed = false;
    for (const base::Diagnostic& diagnostic : expansion.diagnostics) {
      if (diagnostic.severity == base::Severity::error) expansion_failed = true;
    }
    if (expansion_failed) {
      std::unique_lock lock(job_mutex);
      // Checked before the failure is recorded, so a job that was cancelled and also failed ends
      // as cancelled.
      if (job_cancel.load(std::memory_order_acquire)) return settle_cancelled(lock);
      return settle_failed(lock, std::move(expansion.diagnostics));
    }

    geometry::Reconstruction reconstruction;
    {
      instrumentation::Span span(instrumentation,
                                 detail::scope_named("application.rebuild.reconstruction"));
      reconstruction =
          geometry::reconstruct(expansion.planes, geometry::design_reconstruction_options());
    }
    if (reconstruction.solid) {
      instrumentation::Gauge(instrumentation,
                             detail::metric_named("resource.geometry.owned_vertex_count"))
          .set(static_cast<double>(reconstruction.solid->vertices.size()));
      instrumentation::Gauge(instrumentation,
                             detail::metric_named("resource.geometry.owned_triangle_count"))
          .set(static_cast<double>(reconstruction.solid->triangles.size()));
    }

    // The last point at which a cancellation counts. The check and the settling share one hold of
    // the mutex, so a request is either seen here or refused by cancel_job.
    std::unique_lock lock(job_mutex);
    if (job_cancel.load(std::memory_order_acquire)) return settle_cancelled(lock);
    if (!reconstruction.solid) return settle_failed(lock, std::move(reconstruction.diagnostics));
    settle(lock);
    settled.phase = JobPhase::completed;
    settled.progress = 1.0;
    settled.outcome = JobOutcome::completed;
    outcome = instrumentation::Outcome::success;
    // Carries the design hash taken at the start, which accept_provisional checks against the
    // design as it is then. Only this path sets a result, so a stored one always contains a solid.
    result = ProvisionalResult{snapshot.job_id, snapshot.design_id, snapshot.revision,
                               snapshot.design_hash, std::move(reconstruction)};
  }();

  // The completion step: instrumentation first, then the end is published.
  worker.set_outcome(outcome);
  worker.finish();
  instrumentation::Gauge(instrumentation,
                         detail::metric_named("resource.application.rebuild_queue_depth"))
      .set(0.0);
  total.set_outcome(outcome);
  total.finish();
  {
    // The result, the status and the run's final status change together under one lock, so a
    // reader who sees the job completed also finds its result.
    std::lock_guard lock(job_mutex);
    if (result) provisional = std::move(result);
    job_status = std::move(settled);
    run->final_status = job_status;
    run->settling = false;
  }
  job_changed.notify_all();
}

// ---- Cancelling, waiting, draining --------------------------------------------------

base::Expected<void> Application::cancel_job(std::string_view job_id) {
  Impl& work = *impl_;
  instrumentation::Span span(
      work.instrumentation,
      detail::scope_named("application.rebuild.cancellation_acknowledgement"));
  {
    std::lock_guard lock(work.job_mutex);
    // Before the first job the status names none: nothing can be cancelled.
    const bool cancellable = !work.job_status.job_id.empty() &&
                             job_id == work.job_status.job_id &&
                             (!work.current_run || !work.current_run->settling) &&
                             job_active(work.job_status.phase);
    if (!cancellable) {
      span.set_outcome(false);
      return refuse<void>("job_not_cancellable", std::string(job_id));
    }
    // Set under the job mutex so that a worker about to wait on holds cannot miss it. The phase
    // does not change here; the worker moves it to cancelled when it reaches its next check.
    work.job_cancel.store(true, std::memory_order_release);
    work.job_status.cancel_requested = true;
    work.job_status.cancel_acknowledged = true;
  }
  work.job_changed.notify_all();
  span.set_outcome(true);
  return {};
}

base::Expected<JobStatus> Application::wait_for_job(std::chrono::milliseconds timeout) {
  Impl& work = *impl_;
  std::shared_ptr<Impl::JobRun> run;
  std::optional<JobStatus> final_status;
  {
    // Waits on the run that is current now, and keeps it alive even if another job takes its place
    // in the meantime.
    std::unique_lock lock(work.job_mutex);
    run = work.current_run;
    if (!run) return refuse<JobStatus>("job_not_started", "");
    // A fixed point in time, so wake-ups for other changes do not prolong the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    work.job_changed.wait_until(lock, deadline, [&run] { return run->final_status.has_value(); });
    final_status = run->final_status;
  }
  // A timeout only ends the wait; the job goes on and can be waited for again.
  if (!final_status) return refuse<JobStatus>("job_wait_timeout", "");
  std::lock_guard thread_lock(work.job_thread_mutex);
  // The thread mutex lets only one caller join, and the others then find the thread no longer
  // joinable. The identifier check keeps a thread from joining itself.
  if (run->thread.joinable() && run->thread.get_id() != std::this_thread::get_id()) {
    try {
      run->thread.join();
    } catch (const std::system_error&) {
      // The worker has published its end; a join that fails leaves nothing to wait for.
    }
  }
  return *final_status;
}

// Waits without a time limit and does not cancel, so a job stopped by a hold keeps the caller here
// until the hold is released or the job is cancelled.
void Application::drain_job() {
  Impl& work = *impl_;
  std::shared_ptr<Impl::JobRun> run;
  {
    std::lock_guard lock(work.job_mutex);
    run = work.current_run;
  }
  if (!run) return;
  std::lock_guard thread_lock(work.job_thread_mutex);
  if (run->thread.joinable() && run->thread.get_id() != std::this_thread::get_id()) {
    try {
      run->thread.join();
    } catch (const std::system_error&) {
    }
  }
}

void Impl::end_jobs() noexcept {
  if (hold_link) {
    std::lock_guard link_lock(hold_link->mutex);
    // Holds that outlive the Work find null here and do nothing when released.
    hold_link->work = nullptr;
  }
  // Under the job mutex, so a worker waiting on holds cannot miss the flag
  // between its check and its wait.
  {
    std::lock_guard lock(job_mutex);
    job_cancel.store(true, std::memory_order_release);
  }
  job_changed.notify_all();
  // start_rebuild replaces current_run with this mutex held, so the run cannot change while it is
  // being joined. The worker never takes this mutex, so joining under it cannot deadlock.
  std::lock_guard thread_lock(job_thread_mutex);
  if (current_run && current_run->thread.joinable() &&
      current_run->thread.get_id() != std::this_thread::get_id()) {
    try {
      current_run->thread.join();
    } catch (const std::system_error&) {
    }
  }
}

// ---- Reads and accepting ----------------------------------------------------------------

JobStatus Application::job_status() const {
  std::lock_guard lock(impl_->job_mutex);
  return impl_->job_status;
}

std::optional<ProvisionalResult> Application::provisional_result() const {
  // Returns a copy made under the job mutex, so a job starting later does not disturb what the
  // caller holds.
  std::lock_guard lock(impl_->job_mutex);
  return impl_->provisional;
}

base::Expected<void> Application::accept_provisional(std::string_view job_id) {
  Impl& work = *impl_;
  // The result is copied out and the job mutex released before the document mutex is taken, so the
  // two are never held together here.
  std::optional<ProvisionalResult> result;
  {
    std::lock_guard lock(work.job_mutex);
    if (work.provisional && work.provisional->job_id == job_id) result = work.provisional;
  }
  if (!result) return refuse<void>("provisional_result_not_found", std::string(job_id));
  {
    std::lock_guard lock(work.document_mutex);
    const domain::Design* design = find_design(work.project, result->design_id);
    // Compares the content and not the revision, so edits elsewhere in the Work do not make the
    // result stale.
    if (design == nullptr || detail::design_hash(*design) != result->design_hash) {
      return refuse<void>("stale_provisional_result", std::string(job_id));
    }
    project::Project before = work.project;
    std::optional<geometry::Solid> solid_before = work.accepted_solid;
    // The counter itself moves only after the autosave succeeds. With the counter at 7, the
    // project is written as revision 8; if the write is refused, the old project returns and the
    // counter still reads 7.
    const std::uint64_t revision = work.revision_counter + 1;
    work.project.revision = revision;
    work.accepted_solid = std::move(*result->reconstruction.solid);
    // The saved Work must not fall behind the one shown: a refused autosave
    // puts the Work back and refuses the step.
    if (base::Expected<void> written = work.write_autosave(work.project); !written) {
      work.project = std::move(before);
      work.accepted_solid = std::move(solid_before);
      return written;
    }
    work.revision_counter = revision;
    // Recorded last, with the project and solid from before the step, so a refused step leaves no
    // entry.
    work.record({"geometry.rebuild", "", std::nullopt}, std::move(before), std::move(solid_before),
                work.projection_states, std::nullopt, true);
  }
  std::lock_guard lock(work.job_mutex);
  // Checked again because the job mutex was free in between, and a newer job may have stored its
  // own result, which must not be dropped.
  if (work.provisional && work.provisional->job_id == job_id) work.provisional.reset();
  return {};
}

}  // namespace orvel::application
