#pragma once

// The studio background slot: a studio runs one long computation (a folder
// scan, a ranking, an optical analysis) per submission and picks up, once,
// only the newest result on a later frame. In interactive runs each
// submission gets a detached worker thread; in smoke and scripted runs the
// work runs inside `submit`, so results appear at fixed frames. Which of the
// two a run does, and how many of its workers still run, the run's
// `StudioWorkers` keep; every slot of the run holds a share of them.
//
// The worker owns copies of its inputs and a share of the slot's state, so a
// slot destroyed while its worker runs is freed only after the worker, which
// then finds its generation stale and stores nothing.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace orvel::shell {

// The studio workers of one run, counted in all and by what they compute,
// so that a shutdown can wait for them and, when it cannot wait longer, say
// which still run. Every slot of the run holds a share of it and so does
// each of its workers: a worker ending after its slot, or after whatever
// keeps the run's share, still finds its counts. The counts: any thread.
class StudioWorkers {
 public:
  // True runs studio work on background workers, false inside the
  // submission. Set at the start of a run; read by `submit` alone, so only
  // the thread that submits touches it.
  bool background = true;

  // A worker computing `what` (a static text) starts or ends.
  void started(const char* what) noexcept {
    count(what, 1);
    live_.fetch_add(1, std::memory_order_acq_rel);
  }
  void ended(const char* what) noexcept {
    count(what, -1);
    live_.fetch_sub(1, std::memory_order_acq_rel);
  }

  // Workers still running.
  std::uint64_t live() const noexcept { return live_.load(std::memory_order_acquire); }

  // The kinds of work still running, joined by ", "; empty when none.
  std::string running() const {
    std::string names;
    for (const Kind& kind : kinds_) {
      const char* what = kind.what.load(std::memory_order_acquire);
      if (what == nullptr || kind.running.load(std::memory_order_acquire) == 0) continue;
      if (!names.empty()) names += ", ";
      names += what;
    }
    return names;
  }

  // Waits until no worker runs or `bound` has passed; true when none runs.
  // Meant for shutdown, which must not run static destructors under a
  // worker that is still calling into the program.
  bool wait(std::chrono::milliseconds bound) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (live() != 0) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  // Running workers of one kind. More kinds than the table holds are still
  // counted in the total.
  struct Kind {
    std::atomic<const char*> what{nullptr};
    std::atomic<std::uint32_t> running{0};
  };

  void count(const char* what, int delta) noexcept {
    for (Kind& kind : kinds_) {
      const char* seen = kind.what.load(std::memory_order_acquire);
      if (seen == nullptr) {
        const char* expected = nullptr;
        if (!kind.what.compare_exchange_strong(expected, what, std::memory_order_acq_rel) && expected != what) {
          continue;
        }
        seen = what;
      }
      if (seen != what) continue;
      if (delta > 0) kind.running.fetch_add(1, std::memory_order_acq_rel);
      else kind.running.fetch_sub(1, std::memory_order_acq_rel);
      return;
    }
  }

  std::atomic<std::uint64_t> live_{0};
  std::array<Kind, 16> kinds_;
};

// Ends the process with `code` when the wait for the studio workers ran
// out: their threads may still call into the program, so neither static
// destructors nor exit handlers run. Output is flushed first.
[[noreturn]] inline void leave_studio_work_running(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

// How a slot starts a worker: a new thread, detached at once. A slot's
// second parameter replaces it where a test must see a start fail.
struct DetachedThreadStart {
  template <class Run>
  static void start(Run&& run) {
    std::thread(std::forward<Run>(run)).detach();
  }
};

template <class T, class Start = DetachedThreadStart>
class StudioAsyncSlot {
 public:
  struct Shared {
    std::atomic<std::uint64_t> generation{0};
    std::atomic<bool> busy{false};
    std::mutex mutex;
    std::optional<T> result;
    std::uint64_t result_generation = 0;
  };

  // `what` names the computation while a worker runs it; a static text.
  // The slot runs and counts its work as `workers` say, which must not be
  // null.
  StudioAsyncSlot(const char* what, std::shared_ptr<StudioWorkers> workers)
      : shared_(std::make_shared<Shared>()), workers_(std::move(workers)), what_(what) {}
  StudioAsyncSlot(const StudioAsyncSlot&) = delete;
  StudioAsyncSlot& operator=(const StudioAsyncSlot&) = delete;
  // The moved-from slot keeps its share of the counts, so it can still take
  // a submission.
  StudioAsyncSlot(StudioAsyncSlot&& other) noexcept
      : shared_(std::move(other.shared_)), workers_(other.workers_), what_(other.what_) {}

  StudioAsyncSlot& operator=(StudioAsyncSlot&& other) noexcept {
    if (this == &other) return *this;
    cancel();
    shared_ = std::move(other.shared_);
    if (!shared_) shared_ = std::make_shared<Shared>();
    if (other.workers_) workers_ = other.workers_;
    return *this;
  }

  ~StudioAsyncSlot() { cancel(); }

  // Starts a computation of a new generation; every earlier one of this
  // slot becomes stale. `work` takes no arguments and returns a T.
  template <class Work>
  void submit(Work&& work) {
    if (!shared_) shared_ = std::make_shared<Shared>();
    using Job = Worker<std::decay_t<Work>>;
    // Made before the generation advances: a failed allocation leaves the
    // slot as it was instead of busy with nothing running.
    auto job = std::make_shared<Job>(shared_, 0, std::forward<Work>(work));
    std::uint64_t g = 0;
    const bool background = workers_->background;
    {
      // Taken under the mutex so that a worker of the previous generation,
      // which clears busy under the same mutex after checking its number,
      // cannot clear the busy flag of this newer submission.
      std::lock_guard lock(shared_->mutex);
      g = shared_->generation.fetch_add(1, std::memory_order_acq_rel) + 1;
      if (background) shared_->busy.store(true, std::memory_order_release);
    }
    job->g = g;
    if (background) {
      const char* what = what_;
      std::shared_ptr<StudioWorkers> workers = workers_;
      workers->started(what);
      try {
        Start::start([job, workers, what]() mutable {
          {
            std::shared_ptr<Job> owned = std::move(job);
            owned->run();
          }
          workers->ended(what);
        });
        return;
      } catch (...) {
        // No thread: the work runs here instead, so busy cannot stay set.
        workers->ended(what);
      }
    }
    job->run();
  }

  // The newest generation's result, handed out once; empty otherwise.
  std::optional<T> poll() {
    if (!shared_) return std::nullopt;
    std::lock_guard lock(shared_->mutex);
    if (!shared_->result) return std::nullopt;
    if (shared_->result_generation == shared_->generation.load(std::memory_order_acquire)) {
      std::optional<T> out = std::move(shared_->result);
      shared_->result.reset();
      return out;
    }
    shared_->result.reset();
    return std::nullopt;
  }

  // Makes every running computation stale and drops a stored result.
  void cancel() noexcept {
    if (!shared_) return;
    shared_->generation.fetch_add(1, std::memory_order_acq_rel);
    shared_->busy.store(false, std::memory_order_release);
    std::lock_guard lock(shared_->mutex);
    shared_->result.reset();
  }

  bool busy() const noexcept {
    return shared_ && shared_->busy.load(std::memory_order_acquire);
  }

  // Idle: no computation of the newest generation runs and no result of it
  // waits to be polled. A rule that starts work by itself starts it only on
  // an idle slot: a worker may end between a frame's poll and such a rule,
  // and a new submission would drop the result not yet taken and run the
  // same work again. Read under the mutex, so that a worker's store and its
  // clearing of busy are seen together.
  bool idle() const {
    if (!shared_) return true;
    std::lock_guard lock(shared_->mutex);
    if (shared_->busy.load(std::memory_order_acquire)) return false;
    return !shared_->result || shared_->result_generation != shared_->generation.load(std::memory_order_acquire);
  }

  // The counts this slot's workers are kept in.
  const std::shared_ptr<StudioWorkers>& workers() const noexcept { return workers_; }

 private:
  template <class Work>
  struct Worker {
    std::shared_ptr<Shared> shared;
    std::uint64_t g;
    Work work;

    template <class W>
    Worker(std::shared_ptr<Shared> s, std::uint64_t generation, W&& w)
        : shared(std::move(s)), g(generation), work(std::forward<W>(w)) {}

    bool current() const noexcept {
      return shared->generation.load(std::memory_order_acquire) == g;
    }

    // Runs the work and stores its value if no newer submission or
    // cancellation came meanwhile. A failure stores nothing; busy is
    // cleared only for the newest generation, under the mutex.
    void run() noexcept {
      std::optional<T> value;
      try {
        value.emplace(work());
      } catch (...) {
        std::lock_guard lock(shared->mutex);
        if (current()) shared->busy.store(false, std::memory_order_release);
        return;
      }
      if (!current()) return;
      std::lock_guard lock(shared->mutex);
      if (!current()) return;
      shared->result = std::move(value);
      shared->result_generation = g;
      shared->busy.store(false, std::memory_order_release);
    }
  };

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<StudioWorkers> workers_;
  const char* what_;
};

}  // namespace orvel::shell
