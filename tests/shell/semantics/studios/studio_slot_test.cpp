// The studio background slot: only the newest submission's result is ever
// handed out, busy follows the newest computation, a destroyed slot's worker
// stores nothing, and failures (thrown work, a thread that cannot start)
// leave the slot idle in both modes. Workers are held at latches so every
// interleaving below is forced, not hoped for. Each test counts its workers
// in counts of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "shell/semantics/studios/slot_gate.hpp"
#include "shell/semantics/studios/studio_slot.hpp"

namespace orvel::shell {
namespace {

using namespace std::chrono_literals;

// Waits until exactly `count` workers counted in `workers` run (or fails
// after five seconds).
bool slot_workers_become(const StudioWorkers& workers, std::uint64_t count) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (workers.live() != count) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

bool slot_becomes_idle(const StudioAsyncSlot<int>& slot) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (slot.busy()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

auto slot_gated(SlotGate gate, int value) {
  return [gate, value] {
    gate.latch->wait();
    return value;
  };
}

// Each test counts its slots' workers apart from every other test's.
class StudioSlotTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(workers->wait(5000ms)); }
  bool workers_become(std::uint64_t count) const { return slot_workers_become(*workers, count); }
  // Sets whether the slots of the test run their work in the background.
  void background(bool on) { workers->background = on; }
  std::shared_ptr<StudioWorkers> workers = std::make_shared<StudioWorkers>();
};

TEST_F(StudioSlotTest, OfTwoSubmissionsOnlyTheSecondIsPolledWhicheverEndsFirst) {
  for (const bool first_ends_first : {true, false}) {
    SCOPED_TRACE(first_ends_first ? "first ends first" : "second ends first");
    StudioAsyncSlot<int> slot{"test work", workers};
    SlotGate first, second;
    slot.submit(slot_gated(first, 1));
    slot.submit(slot_gated(second, 2));
    EXPECT_TRUE(slot.busy());
    if (first_ends_first) {
      first.open();
      ASSERT_TRUE(workers_become(1));
      EXPECT_TRUE(slot.busy()) << "the first worker must not clear the second's busy flag";
      EXPECT_EQ(slot.poll(), std::nullopt);
      second.open();
      ASSERT_TRUE(workers_become(0));
      EXPECT_FALSE(slot.busy());
      EXPECT_EQ(slot.poll(), std::optional<int>(2));
    } else {
      second.open();
      ASSERT_TRUE(slot_becomes_idle(slot));
      EXPECT_EQ(slot.poll(), std::optional<int>(2));
      first.open();
      ASSERT_TRUE(workers_become(0));
      EXPECT_FALSE(slot.busy());
    }
    EXPECT_EQ(slot.poll(), std::nullopt) << "a result is handed out once";
  }
}

TEST_F(StudioSlotTest, SubmitCancelThenEndGivesNothingAndIdleFromTheCancel) {
  StudioAsyncSlot<int> slot{"test work", workers};
  SlotGate gate;
  slot.submit(slot_gated(gate, 7));
  ASSERT_TRUE(slot.busy());
  slot.cancel();
  EXPECT_FALSE(slot.busy());
  gate.open();
  ASSERT_TRUE(workers_become(0));
  EXPECT_FALSE(slot.busy());
  EXPECT_EQ(slot.poll(), std::nullopt);
}

TEST_F(StudioSlotTest, AResultSupersededBeforeItsPollIsNeverDelivered) {
  StudioAsyncSlot<int> slot{"test work", workers};
  slot.submit([] { return 1; });
  ASSERT_TRUE(workers_become(0));
  ASSERT_FALSE(slot.busy());  // 1 is stored, not yet polled
  SlotGate gate;
  slot.submit(slot_gated(gate, 2));
  EXPECT_EQ(slot.poll(), std::nullopt);
  EXPECT_TRUE(slot.busy());
  gate.open();
  ASSERT_TRUE(workers_become(0));
  EXPECT_EQ(slot.poll(), std::optional<int>(2));
  EXPECT_EQ(slot.poll(), std::nullopt);
}

TEST_F(StudioSlotTest, ASlotDestroyedWhileRunningIsFreedAfterItsWorkerWhichStoresNothing) {
  // The value carries a tracker: once the worker has ended, nothing may
  // still hold it (no stored result kept alive by a leftover state).
  const auto tracker = std::make_shared<int>(0);
  SlotGate gate;
  {
    StudioAsyncSlot<std::shared_ptr<int>> slot{"test work", workers};
    slot.submit([gate, tracker] {
      gate.latch->wait();
      return tracker;
    });
    ASSERT_TRUE(slot.busy());
  }
  EXPECT_EQ(workers->live(), 1u);
  gate.open();
  ASSERT_TRUE(workers_become(0));
  EXPECT_EQ(tracker.use_count(), 1);
}

TEST_F(StudioSlotTest, MoveAssignmentCancelsTheOldWorkAndTakesTheOtherState) {
  StudioAsyncSlot<int> running{"test work", workers};
  SlotGate gate;
  running.submit(slot_gated(gate, 1));
  StudioAsyncSlot<int> holding{"test work", workers};
  background(false);
  holding.submit([] { return 2; });
  background(true);
  running = std::move(holding);
  EXPECT_FALSE(running.busy());
  EXPECT_FALSE(holding.busy());
  EXPECT_EQ(holding.poll(), std::nullopt);
  gate.open();
  ASSERT_TRUE(workers_become(0));
  EXPECT_EQ(running.poll(), std::optional<int>(2)) << "the old worker must not replace it";
  EXPECT_EQ(running.poll(), std::nullopt);

  // `holding` now has no state; a slot assigned from it stays usable.
  holding.cancel();
  StudioAsyncSlot<int> assigned{"test work", workers};
  assigned = std::move(holding);
  background(false);
  assigned.submit([] { return 3; });
  EXPECT_EQ(assigned.poll(), std::optional<int>(3));
}

// Idle is nothing of the newest generation running and no result of it
// waiting: not while the work runs, nor once it ended until the poll; again
// after the poll, a cancel, or a move that took the state away.
TEST_F(StudioSlotTest, IdleIsNothingRunningAndNoNewestResultWaiting) {
  StudioAsyncSlot<int> slot{"test work", workers};
  EXPECT_TRUE(slot.idle());
  SlotGate gate;
  slot.submit(slot_gated(gate, 1));
  EXPECT_FALSE(slot.idle()) << "running";
  gate.open();
  ASSERT_TRUE(workers_become(0));
  EXPECT_FALSE(slot.busy());
  EXPECT_FALSE(slot.idle()) << "ended, not polled";
  EXPECT_EQ(slot.poll(), std::optional<int>(1));
  EXPECT_TRUE(slot.idle()) << "polled";

  slot.submit([] { return 2; });
  ASSERT_TRUE(workers_become(0));
  SlotGate newer;
  slot.submit(slot_gated(newer, 3));
  EXPECT_FALSE(slot.idle()) << "a newer submission runs over a stale result";
  newer.open();
  ASSERT_TRUE(workers_become(0));
  EXPECT_FALSE(slot.idle());
  slot.cancel();
  EXPECT_TRUE(slot.idle()) << "cancelled";

  SlotGate cancelled;
  slot.submit(slot_gated(cancelled, 4));
  slot.cancel();
  EXPECT_TRUE(slot.idle()) << "cancelled while running";
  cancelled.open();
  ASSERT_TRUE(workers_become(0));
  EXPECT_TRUE(slot.idle()) << "the cancelled worker stores nothing";

  background(false);
  slot.submit([] { return 5; });
  EXPECT_FALSE(slot.idle()) << "synchronous";
  StudioAsyncSlot<int> taker{"test work", workers};
  taker = std::move(slot);
  EXPECT_TRUE(slot.idle()) << "moved from";
  EXPECT_FALSE(taker.idle());
  EXPECT_EQ(taker.poll(), std::optional<int>(5));
  EXPECT_TRUE(taker.idle());
}

TEST_F(StudioSlotTest, SynchronousModeReturnsIdleWithTheValueAtTheNextPoll) {
  background(false);
  StudioAsyncSlot<int> slot{"test work", workers};
  slot.submit([] { return 5; });
  EXPECT_FALSE(slot.busy());
  EXPECT_EQ(workers->live(), 0u);
  EXPECT_EQ(slot.poll(), std::optional<int>(5));
  EXPECT_EQ(slot.poll(), std::nullopt);
}

TEST_F(StudioSlotTest, AnOptionalResultDistinguishesNothingNewFromNoReport) {
  background(false);
  StudioAsyncSlot<std::optional<int>> slot{"test work", workers};
  EXPECT_EQ(slot.poll(), std::nullopt);
  slot.submit([] { return std::optional<int>(); });
  const std::optional<std::optional<int>> polled = slot.poll();
  ASSERT_TRUE(polled.has_value());
  EXPECT_FALSE(polled->has_value());
}

TEST_F(StudioSlotTest, ThrowingWorkLeavesTheSlotIdleInBothModes) {
  for (const bool in_background : {true, false}) {
    SCOPED_TRACE(in_background ? "background" : "synchronous");
    background(in_background);
    StudioAsyncSlot<int> slot{"test work", workers};
    EXPECT_NO_THROW(slot.submit([]() -> int { throw std::runtime_error("scan failed"); }));
    ASSERT_TRUE(workers_become(0));
    EXPECT_FALSE(slot.busy());
    EXPECT_EQ(slot.poll(), std::nullopt);
    // The slot still works afterwards.
    slot.submit([] { return 4; });
    ASSERT_TRUE(slot_becomes_idle(slot));
    EXPECT_EQ(slot.poll(), std::optional<int>(4));
  }
}

TEST_F(StudioSlotTest, AStaleComputationThatThrowsLeavesTheNewerOneBusy) {
  StudioAsyncSlot<int> slot{"test work", workers};
  SlotGate first, second;
  slot.submit([gate = first]() -> int {
    gate.latch->wait();
    throw std::runtime_error("stale failure");
  });
  slot.submit(slot_gated(second, 2));
  first.open();
  ASSERT_TRUE(workers_become(1));
  EXPECT_TRUE(slot.busy());
  second.open();
  ASSERT_TRUE(workers_become(0));
  EXPECT_EQ(slot.poll(), std::optional<int>(2));
}

// A start that always fails the way std::thread does when the system has no
// thread to give.
struct SlotRefusedStart {
  template <class Run>
  static void start(Run&&) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
};

TEST_F(StudioSlotTest, AFailedThreadStartRunsTheWorkSynchronously) {
  StudioAsyncSlot<int, SlotRefusedStart> slot{"test work", workers};
  EXPECT_NO_THROW(slot.submit([] { return 9; }));
  EXPECT_FALSE(slot.busy());
  EXPECT_EQ(workers->live(), 0u);
  EXPECT_EQ(slot.poll(), std::optional<int>(9));

  EXPECT_NO_THROW(slot.submit([]() -> int { throw std::runtime_error("no"); }));
  EXPECT_FALSE(slot.busy());
  EXPECT_EQ(slot.poll(), std::nullopt);
}

TEST_F(StudioSlotTest, WaitingForWorkersEndsAtItsBound) {
  StudioAsyncSlot<int> slot{"test work", workers};
  SlotGate gate;
  slot.submit(slot_gated(gate, 1));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(workers->wait(30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  gate.open();
  EXPECT_TRUE(workers->wait(5000ms));
}

TEST_F(StudioSlotTest, EachSlotCountsItsWorkersInTheCountsItWasGiven) {
  const auto others = std::make_shared<StudioWorkers>();
  StudioAsyncSlot<int> ours{"ours", workers};
  StudioAsyncSlot<int> theirs{"theirs", others};
  SlotGate gate;
  ours.submit(slot_gated(gate, 1));
  EXPECT_EQ(workers->live(), 1u);
  EXPECT_EQ(workers->running(), "ours");
  EXPECT_EQ(others->live(), 0u);
  EXPECT_EQ(others->running(), "");
  EXPECT_TRUE(others->wait(0ms));
  theirs.submit(slot_gated(gate, 2));
  EXPECT_EQ(others->running(), "theirs");
  EXPECT_EQ(workers->running(), "ours");
  gate.open();
  ASSERT_TRUE(others->wait(5000ms));
  ASSERT_TRUE(workers_become(0));
  EXPECT_EQ(workers->running(), "");
}

TEST_F(StudioSlotTest, AWorkerKeepsItsCountsAliveAfterTheSlotAndEveryOtherHolderAreGone) {
  SlotGate gate;
  const std::weak_ptr<StudioWorkers> watched = workers;
  {
    StudioAsyncSlot<int> slot{"outliving work", std::exchange(workers, nullptr)};
    slot.submit(slot_gated(gate, 1));
  }
  // Only the worker still holds the counts; it counts itself out into them.
  const std::shared_ptr<StudioWorkers> seen = watched.lock();
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->live(), 1u);
  EXPECT_EQ(seen->running(), "outliving work");
  gate.open();
  EXPECT_TRUE(seen->wait(5000ms));
  EXPECT_EQ(seen->running(), "");
  workers = seen;  // for the fixture's own wait
}

TEST_F(StudioSlotTest, AMovedSlotAndTheSlotItLeftKeepCountingInTheSameCounts) {
  StudioAsyncSlot<int> first{"moved work", workers};
  StudioAsyncSlot<int> moved(std::move(first));
  SlotGate gate;
  moved.submit(slot_gated(gate, 1));
  first.submit(slot_gated(gate, 2));
  EXPECT_EQ(workers->live(), 2u);
  gate.open();
  ASSERT_TRUE(workers_become(0));
}

// Starts each worker on a thread the test joins, so that the test can wait
// for a worker to have ended entirely, not only to have counted itself out.
std::vector<std::thread> joined_threads;
struct JoinedThreadStart {
  template <class Run>
  static void start(Run&& run) {
    joined_threads.emplace_back(std::forward<Run>(run));
  }
};

void join_started_threads() {
  for (std::thread& thread : joined_threads) thread.join();
  joined_threads.clear();
}

TEST_F(StudioSlotTest, AResultPolledWhileTheWorkerStoresItComesWholeOrNotAtAll) {
  // Several rounds, so that some poll meets the worker in the middle of
  // storing its result.
  for (int round = 0; round < 20; ++round) {
    StudioAsyncSlot<std::vector<int>, JoinedThreadStart> slot{"joined work", workers};
    slot.submit([round] {
      std::vector<int> values(4096);
      for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(i) * 3 + round;
      return values;
    });
    // Polled from this thread while the worker's thread may be storing.
    std::optional<std::vector<int>> polled;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!polled && std::chrono::steady_clock::now() < end) polled = slot.poll();
    join_started_threads();
    ASSERT_TRUE(polled.has_value()) << round;
    ASSERT_EQ(polled->size(), 4096u) << round;
    EXPECT_EQ(polled->back(), 4095 * 3 + round) << round;
    EXPECT_FALSE(slot.busy()) << round;
    EXPECT_EQ(workers->live(), 0u) << round;
  }
}

}  // namespace
}  // namespace orvel::shell
