#pragma once

// The cutting assistant: walks a faceter through the steps of a cutting plan
// one notch (index position) at a time, remembering which notches are done
// in each of the three polishing passes, which notch comes next, which half
// of the stone is on the dop and whether a dop transfer must be confirmed
// before the current step can be cut. A plain value: it holds no reference
// to the design or the plan; the bench panel hands it the steps and reads
// its fields back every frame. Nothing of it is saved.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.hpp"

namespace orvel::bench {

// Each pass keeps its own progress; the panel labels them "Cut",
// "Pre-Polish" and "Polish".
enum class BenchPass : std::uint64_t { cut = 0, pre_polish = 1, polish = 2 };

struct AssistantStep {
  std::string key;  // design id text, ":", tier id text
  std::int32_t half = 0;  // 1: a crown or table tier; 0: any other side
  std::uint64_t notch_count = 0;

  friend bool operator==(const AssistantStep&, const AssistantStep&) = default;
};

struct CuttingAssistant {
  using NotchSet = std::set<std::uint64_t>;

  std::vector<AssistantStep> steps;
  std::vector<NotchSet> done;  // the active pass, one set per step
  std::array<std::vector<NotchSet>, 3> pass_done;  // the passes not active
  BenchPass active_pass = BenchPass::cut;
  // Indexes without a guarantee of range: every operation checks them.
  std::uint64_t current_step = 0;
  std::uint64_t current_notch = 0;
  HalfOnDop half_on_dop = HalfOnDop::pavilion;
  bool transfer_pending = false;

  // Installs a new walk unless it equals the current one, which keeps all
  // progress: an edit that changes no step's identity, half or facet count
  // must not throw away the faceter's place.
  void sync(std::vector<AssistantStep> list) {
    if (list == steps) return;
    steps = std::move(list);
    done.assign(steps.size(), NotchSet{});
    for (std::vector<NotchSet>& sets : pass_done) sets.assign(steps.size(), NotchSet{});
    start_afresh();
  }

  // Marks the current notch done in the active pass and moves to the next
  // notch still to cut: forward within the step (wrapping to notch 0), then
  // the next step with work, then the first earlier step with work. When no
  // notch is left it stays put. False only without a current step.
  bool mark_active_and_advance() {
    if (!has_current_step()) return false;
    const std::uint64_t n = steps[current_step].notch_count;
    NotchSet& set = set_of(current_step);
    if (n > 0 && current_notch < n) set.insert(current_notch);
    for (std::uint64_t i = 1; i < n; ++i) {
      const std::uint64_t e = (current_notch + i) % n;
      if (!set.contains(e)) {
        current_notch = e;
        refresh();
        return true;
      }
    }
    for (std::uint64_t s = current_step + 1; s < steps.size(); ++s) {
      if (has_work(s)) return move_to(s);
    }
    for (std::uint64_t s = 0; s < current_step; ++s) {
      if (has_work(s)) return move_to(s);
    }
    refresh();
    return true;
  }

  void next_notch() {
    if (!has_current_step()) return;
    if (current_notch + 1 < steps[current_step].notch_count) {
      ++current_notch;
    } else if (current_step + 1 < steps.size()) {
      ++current_step;
      current_notch = 0;
    }
    refresh();
  }

  void previous_notch() {
    if (!has_current_step()) return;
    if (current_notch > 0) {
      --current_notch;
    } else if (current_step > 0) {
      --current_step;
      const std::uint64_t n = steps[current_step].notch_count;
      current_notch = n > 0 ? n - 1 : 0;
    }
    refresh();
  }

  // Flips one notch between done and not done and makes it current.
  void toggle_notch(std::uint64_t step, std::uint64_t notch) {
    if (step >= steps.size() || notch >= steps[step].notch_count) return;
    NotchSet& set = set_of(step);
    if (set.erase(notch) == 0) set.insert(notch);
    current_step = step;
    current_notch = notch;
    refresh();
  }

  // Switches pass, keeping each pass's progress, and goes to the first step
  // with work in the pass entered.
  void set_active_pass(BenchPass pass) {
    if (pass == active_pass) return;
    pass_done[index_of(active_pass)] = done;
    std::vector<NotchSet>& entered = pass_done[index_of(pass)];
    if (entered.size() != steps.size()) entered.assign(steps.size(), NotchSet{});
    done = entered;
    active_pass = pass;
    for (std::uint64_t s = 0; s < steps.size(); ++s) {
      if (has_work(s)) {
        move_to(s);
        return;
      }
    }
  }

  // Confirms the dop transfer: the half the current step needs is now on
  // the dop (without a current step the dop side simply flips).
  void complete_transfer() {
    if (current_step < steps.size()) {
      half_on_dop = required(steps[current_step]);
    } else {
      half_on_dop = half_on_dop == HalfOnDop::pavilion ? HalfOnDop::crown : HalfOnDop::pavilion;
    }
    transfer_pending = false;
  }

  // Forgets the progress of every pass; the walk itself stays.
  void reset() {
    for (NotchSet& set : done) set.clear();
    for (std::vector<NotchSet>& sets : pass_done) {
      for (NotchSet& set : sets) set.clear();
    }
    start_afresh();
  }

  static HalfOnDop required(const AssistantStep& step) noexcept {
    return step.half == 1 ? HalfOnDop::crown : HalfOnDop::pavilion;
  }

  // A step has work when it has notches and not all are done in the
  // active pass.
  bool has_work(std::uint64_t step) const noexcept {
    if (step >= steps.size()) return false;
    const std::uint64_t n = steps[step].notch_count;
    const std::uint64_t marked = step < done.size() ? done[step].size() : 0;
    return n > 0 && marked < n;
  }

  // The lowest notch of the step not done in the active pass; 0 when every
  // notch is done.
  std::uint64_t smallest_undone(std::uint64_t step) const noexcept {
    if (step >= steps.size()) return 0;
    for (std::uint64_t n = 0; n < steps[step].notch_count; ++n) {
      if (step >= done.size() || !done[step].contains(n)) return n;
    }
    return 0;
  }

 private:
  static std::size_t index_of(BenchPass pass) noexcept {
    const auto i = static_cast<std::size_t>(pass);
    return i < 3 ? i : 0;
  }

  bool has_current_step() const noexcept { return current_step < steps.size(); }

  // The active pass's set of a step; a walk whose sets were not laid out
  // (steps assigned without `sync`) gets them here rather than failing.
  NotchSet& set_of(std::uint64_t step) {
    if (done.size() < steps.size()) done.resize(steps.size());
    return done[step];
  }

  bool move_to(std::uint64_t step) {
    current_step = step;
    current_notch = smallest_undone(step);
    refresh();
    return true;
  }

  void start_afresh() {
    transfer_pending = false;
    current_step = 0;
    current_notch = 0;
    active_pass = BenchPass::cut;
    half_on_dop = steps.empty() ? HalfOnDop::pavilion : required(steps.front());
  }

  // A transfer is pending while the half on the dop is not the one the
  // current step needs.
  void refresh() noexcept {
    transfer_pending = has_current_step() && half_on_dop != required(steps[current_step]);
  }
};

}  // namespace orvel::bench
