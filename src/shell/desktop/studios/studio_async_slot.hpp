#pragma once

// The studio background slot: a studio panel runs one long computation (a
// folder scan, a ranking, an optical analysis) per submission and picks up,
// once, only the newest result on a later frame. In interactive runs each
// submission gets a detached worker thread; in smoke and scripted runs the
// work runs inside `submit`, so results appear at fixed frames.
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

namespace orvel::shell::desktop::detail {

// True runs studio work on background workers, false runs it inside the
// submission. Set once at the start of a run; kept in its frame context.
bool& studio_async_flag() noexcept;

// Workers of every slot still running. The counter is trivially destructible
// so that a worker ending while the program's statics go away still finds it.
inline std::atomic<std::uint64_t>& studio_live_workers() noexcept {
  static std::atomic<std::uint64_t> count{0};
  return count;
}

// Running workers by what they compute, so that a shutdown that cannot
// wait for them can say which. Names are the slots' own static texts; more
// kinds than the table holds are still counted in the total above.
struct StudioWorkCount {
  std::atomic<const char*> what{nullptr};
  std::atomic<std::uint32_t> running{0};
};
inline std::array<StudioWorkCount, 16>& studio_work_counts() noexcept {
  static std::array<StudioWorkCount, 16> table;
  return table;
}

inline void count_studio_work(const char* what, int delta) noexcept {
  for (StudioWorkCount& entry : studio_work_counts()) {
    const char* seen = entry.what.load(std::memory_order_acquire);
    if (seen == nullptr) {
      const char* expected = nullptr;
      if (!entry.what.compare_exchange_strong(expected, what, std::memory_order_acq_rel) && expected != what) {
        continue;
      }
      seen = what;
    }
    if (seen != what) continue;
    if (delta > 0) entry.running.fetch_add(1, std::memory_order_acq_rel);
    else entry.running.fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
}

// The kinds of studio work still running, joined by ", "; empty when none.
inline std::string running_studio_work() {
  std::string names;
  for (const StudioWorkCount& entry : studio_work_counts()) {
    const char* what = entry.what.load(std::memory_order_acquire);
    if (what == nullptr || entry.running.load(std::memory_order_acquire) == 0) continue;
    if (!names.empty()) names += ", ";
    names += what;
  }
  return names;
}

// Waits until no studio worker runs or `bound` has passed; true when none
// runs. Meant for shutdown, which must not run static destructors under a
// worker that is still calling into the program.
inline bool wait_for_studio_workers(std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (studio_live_workers().load(std::memory_order_acquire) != 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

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

  StudioAsyncSlot() : shared_(std::make_shared<Shared>()) {}
  // `what` names the computation while a worker runs it; a static text.
  explicit StudioAsyncSlot(const char* what) : shared_(std::make_shared<Shared>()), what_(what) {}
  StudioAsyncSlot(const StudioAsyncSlot&) = delete;
  StudioAsyncSlot& operator=(const StudioAsyncSlot&) = delete;
  StudioAsyncSlot(StudioAsyncSlot&& other) noexcept : shared_(std::move(other.shared_)), what_(other.what_) {}

  StudioAsyncSlot& operator=(StudioAsyncSlot&& other) noexcept {
    if (this == &other) return *this;
    cancel();
    shared_ = std::move(other.shared_);
    if (!shared_) shared_ = std::make_shared<Shared>();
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
    const bool background = studio_async_flag();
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
      count_studio_work(what, 1);
      studio_live_workers().fetch_add(1, std::memory_order_acq_rel);
      try {
        Start::start([job, what]() mutable {
          {
            std::shared_ptr<Job> owned = std::move(job);
            owned->run();
          }
          count_studio_work(what, -1);
          studio_live_workers().fetch_sub(1, std::memory_order_acq_rel);
        });
        return;
      } catch (...) {
        // No thread: the work runs here instead, so busy cannot stay set.
        count_studio_work(what, -1);
        studio_live_workers().fetch_sub(1, std::memory_order_acq_rel);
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
  const char* what_ = "studio computation";
};

}  // namespace orvel::shell::desktop::detail
