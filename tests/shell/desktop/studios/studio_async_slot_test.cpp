// The studio background slot: only the newest submission's result is ever
// handed out, busy follows the newest computation, a destroyed slot's worker
// stores nothing, and failures (thrown work, a thread that cannot start)
// leave the slot idle in both modes. Workers are held at latches so every
// interleaving below is forced, not hoped for.

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "shell/desktop/slot_gate.hpp"
#include "shell/desktop/studios/studio_async_slot.hpp"

namespace orvel::shell::desktop::detail {
namespace {

using namespace std::chrono_literals;

// Waits until exactly `count` workers run (or fails after five seconds).
bool slot_workers_become(std::uint64_t count) {
  // The steady clock keeps the deadline right if the system time is changed during the wait.
  const auto end = std::chrono::steady_clock::now() + 5s;
  // Waits for equality, so a test must ask for a count that holds until it opens the next gate.
  // The counter is shared by all slots, not kept per slot.
  while (studio_live_workers().load() != count) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Needed where an older worker is still held at its gate: busy clears when the newest work ends,
// while the worker count could not reach zero.
bool slot_becomes_idle(const StudioAsyncSlot<int>& slot) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (slot.busy()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The gate is captured by value, but its copies share one latch, so opening the test's copy
// releases the worker.
auto slot_gated(SlotGate gate, int value) {
  return [gate, value] {
    gate.latch->wait();
    return value;
  };
}

// Runs each test in background mode between two waits for zero workers. The live count is shared,
// so a worker left by one test would spoil the exact counts in the next.
class StudioSlotTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(wait_for_studio_workers(5000ms)); }
  void TearDown() override { EXPECT_TRUE(wait_for_studio_workers(5000ms)); }
  // Tests of synchronous mode put a second guard over this one for their scope.
  SlotModeGuard mode{true};
};

TEST_F(StudioSlotTest, OfTwoSubmissionsOnlyTheSecondIsPolledWhicheverEndsFirst) {
  for (const bool first_ends_first : {true, false}) {
    SCOPED_TRACE(first_ends_first ? "first ends first" : "second ends first");
    StudioAsyncSlot<int> slot;
    SlotGate first, second;
    slot.submit(slot_gated(first, 1));
    slot.submit(slot_gated(second, 2));
    EXPECT_TRUE(slot.busy());
    if (first_ends_first) {
      first.open();
      // A count of 1 proves that the first worker has ended, so the checks after it see whatever
      // it left behind.
      ASSERT_TRUE(slot_workers_become(1));
      EXPECT_TRUE(slot.busy()) << "the first worker must not clear the second's busy flag";
      EXPECT_EQ(slot.poll(), std::nullopt);
      second.open();
      ASSERT_TRUE(slot_workers_become(0));
      EXPECT_FALSE(slot.busy());
      EXPECT_EQ(slot.poll(), std::optional<int>(2));
    } else {
      second.open();
      // The first worker is still at its latch, so this waits on the slot and not on the worker
      // count.
      ASSERT_TRUE(slot_becomes_idle(slot));
      EXPECT_EQ(slot.poll(), std::optional<int>(2));
      first.open();
      // The stale worker now ends last. It must neither store its 1 nor mark the slot busy, which
      // the final poll confirms.
      ASSERT_TRUE(slot_workers_become(0));
      EXPECT_FALSE(slot.busy());
    }
    EXPECT_EQ(slot.poll(), std::nullopt) << "a result is handed out once";
  }
}

TEST_F(StudioSlotTest, SubmitCancelThenEndGivesNothingAndIdleFromTheCancel) {
  StudioAsyncSlot<int> slot;
  SlotGate gate;
  slot.submit(slot_gated(gate, 7));
  ASSERT_TRUE(slot.busy());
  slot.cancel();
  // Idle at once, although the worker is still at its latch: cancel disowns the work and does not
  // wait for it.
  EXPECT_FALSE(slot.busy());
  gate.open();
  ASSERT_TRUE(slot_workers_become(0));
  EXPECT_FALSE(slot.busy());
  EXPECT_EQ(slot.poll(), std::nullopt);
}

TEST_F(StudioSlotTest, AResultSupersededBeforeItsPollIsNeverDelivered) {
  StudioAsyncSlot<int> slot;
  slot.submit([] { return 1; });
  ASSERT_TRUE(slot_workers_become(0));
  ASSERT_FALSE(slot.busy());  // 1 is stored, not yet polled
  SlotGate gate;
  slot.submit(slot_gated(gate, 2));
  // The second submission discards the stored 1 immediately, not only when its own result arrives.
  EXPECT_EQ(slot.poll(), std::nullopt);
  EXPECT_TRUE(slot.busy());
  gate.open();
  ASSERT_TRUE(slot_workers_become(0));
  EXPECT_EQ(slot.poll(), std::optional<int>(2));
  EXPECT_EQ(slot.poll(), std::nullopt);
}

// Also shows that the destructor does not join: the gate opens only after the slot's scope has
// closed, so a join there would never return.
TEST_F(StudioSlotTest, ASlotDestroyedWhileRunningIsFreedAfterItsWorkerWhichStoresNothing) {
  // The value carries a tracker: once the worker has ended, nothing may
  // still hold it (no stored result kept alive by a leftover state).
  const auto tracker = std::make_shared<int>(0);
  SlotGate gate;
  {
    StudioAsyncSlot<std::shared_ptr<int>> slot;
    slot.submit([gate, tracker] {
      gate.latch->wait();
      return tracker;
    });
    ASSERT_TRUE(slot.busy());
  }
  // The worker outlives its slot and is still counted, so the state it uses must live as long as
  // it does.
  EXPECT_EQ(studio_live_workers().load(), 1u);
  gate.open();
  ASSERT_TRUE(slot_workers_become(0));
  // Only the test's own pointer is left, so both the captured copy and the returned one are gone.
  EXPECT_EQ(tracker.use_count(), 1);
}

TEST_F(StudioSlotTest, MoveAssignmentCancelsTheOldWorkAndTakesTheOtherState) {
  StudioAsyncSlot<int> running;
  SlotGate gate;
  running.submit(slot_gated(gate, 1));
  StudioAsyncSlot<int> holding;
  {
    // Synchronous for this block only, so the 2 is stored without a second worker while the first
    // stays at its gate.
    SlotModeGuard synchronous(false);
    holding.submit([] { return 2; });
  }
  running = std::move(holding);
  // The old work is cancelled by the assignment, so the slot is idle while its former worker still
  // waits.
  EXPECT_FALSE(running.busy());
  EXPECT_FALSE(holding.busy());
  EXPECT_EQ(holding.poll(), std::nullopt);
  gate.open();
  ASSERT_TRUE(slot_workers_become(0));
  EXPECT_EQ(running.poll(), std::optional<int>(2)) << "the old worker must not replace it";
  EXPECT_EQ(running.poll(), std::nullopt);

  // `holding` now has no state; a slot assigned from it stays usable.
  holding.cancel();
  StudioAsyncSlot<int> assigned;
  // Assigning from a slot without state hands over that lack of state, so the submit below has to
  // make a new one.
  assigned = std::move(holding);
  SlotModeGuard synchronous(false);
  assigned.submit([] { return 3; });
  EXPECT_EQ(assigned.poll(), std::optional<int>(3));
}

TEST_F(StudioSlotTest, SynchronousModeReturnsIdleWithTheValueAtTheNextPoll) {
  SlotModeGuard synchronous(false);
  StudioAsyncSlot<int> slot;
  slot.submit([] { return 5; });
  EXPECT_FALSE(slot.busy());
  // The work ran inside submit on the calling thread, so no worker was ever counted.
  EXPECT_EQ(studio_live_workers().load(), 0u);
  EXPECT_EQ(slot.poll(), std::optional<int>(5));
  EXPECT_EQ(slot.poll(), std::nullopt);
}

// The two levels mean different things: an empty outer optional says nothing new has arrived, and
// an empty inner one says the work ended without a report. Flattening them would hide the second
// case.
TEST_F(StudioSlotTest, AnOptionalResultDistinguishesNothingNewFromNoReport) {
  SlotModeGuard synchronous(false);
  StudioAsyncSlot<std::optional<int>> slot;
  EXPECT_EQ(slot.poll(), std::nullopt);
  slot.submit([] { return std::optional<int>(); });
  const std::optional<std::optional<int>> polled = slot.poll();
  ASSERT_TRUE(polled.has_value());
  EXPECT_FALSE(polled->has_value());
}

// In synchronous mode the exception arises inside submit; in the background it arises on the
// worker, where letting it escape would end the process.
TEST_F(StudioSlotTest, ThrowingWorkLeavesTheSlotIdleInBothModes) {
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "background" : "synchronous");
    SlotModeGuard mode_of_case(background);
    StudioAsyncSlot<int> slot;
    EXPECT_NO_THROW(slot.submit([]() -> int { throw std::runtime_error("scan failed"); }));
    // Returns at once in the synchronous case, where no worker was started.
    ASSERT_TRUE(slot_workers_become(0));
    EXPECT_FALSE(slot.busy());
    EXPECT_EQ(slot.poll(), std::nullopt);
    // The slot still works afterwards.
    slot.submit([] { return 4; });
    ASSERT_TRUE(slot_becomes_idle(slot));
    EXPECT_EQ(slot.poll(), std::optional<int>(4));
  }
}

// The failure path must check that it is still the newest, just as the success path does, or the
// stale exception would clear the second submission's busy flag.
TEST_F(StudioSlotTest, AStaleComputationThatThrowsLeavesTheNewerOneBusy) {
  StudioAsyncSlot<int> slot;
  SlotGate first, second;
  slot.submit([gate = first]() -> int {
    gate.latch->wait();
    throw std::runtime_error("stale failure");
  });
  slot.submit(slot_gated(second, 2));
  first.open();
  ASSERT_TRUE(slot_workers_become(1));
  EXPECT_TRUE(slot.busy());
  second.open();
  ASSERT_TRUE(slot_workers_become(0));
  EXPECT_EQ(slot.poll(), std::optional<int>(2));
}

// A start that always fails the way std::thread does when the system has no
// thread to give.
struct SlotRefusedStart {
  // Throws before touching the callable, so the slot still has work to run itself.
  template <class Run>
  static void start(Run&&) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
};

TEST_F(StudioSlotTest, AFailedThreadStartRunsTheWorkSynchronously) {
  StudioAsyncSlot<int, SlotRefusedStart> slot;
  EXPECT_NO_THROW(slot.submit([] { return 9; }));
  EXPECT_FALSE(slot.busy());
  // A failed start must leave no worker counted, or later waits for zero would run into their
  // limit.
  EXPECT_EQ(studio_live_workers().load(), 0u);
  EXPECT_EQ(slot.poll(), std::optional<int>(9));

  // The fallback run has to contain a throw as well, although it happens while a failed start is
  // being handled.
  EXPECT_NO_THROW(slot.submit([]() -> int { throw std::runtime_error("no"); }));
  EXPECT_FALSE(slot.busy());
  EXPECT_EQ(slot.poll(), std::nullopt);
}

TEST_F(StudioSlotTest, WaitingForWorkersEndsAtItsBound) {
  StudioAsyncSlot<int> slot;
  SlotGate gate;
  slot.submit(slot_gated(gate, 1));
  // Taken before the call, so the measured time cannot come out shorter than the wait itself.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait_for_studio_workers(30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  // Releases the worker so that the second wait can succeed and the teardown finds none running.
  gate.open();
  EXPECT_TRUE(wait_for_studio_workers(5000ms));
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
