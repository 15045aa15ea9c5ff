// Tests of the collector and the scope and metric handles.
#include "instrumentation/instrumentation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cmath>
#include <functional>
#include <latch>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvel::instrumentation {
namespace {

using enum MetadataKey;
using enum MetadataValue;

// A clock the test moves by hand; atomic so that threads may share it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t start = 1000) : now_(start) {}
  std::int64_t now() const override { return now_.load(); }
  void set(std::int64_t value) { now_.store(value); }
  // A single atomic addition, so steps made by several threads at once are not lost.
  void advance(std::int64_t by) { now_.fetch_add(by); }

 private:
  std::atomic<std::int64_t> now_;
};

constexpr ScopeId scope_a = registered_scopes[0].id;
constexpr ScopeId scope_b = registered_scopes[1].id;
constexpr ScopeId scope_c = registered_scopes[2].id;
constexpr MetricId counter_metric = registered_metrics[12].id;
constexpr MetricId gauge_metric = registered_metrics[0].id;

// Returns the record by value, because the snapshot it comes from is local. The gtest ASSERT
// macros need a function that returns void, so EXPECT is used here. If a check fails, at() or
// std::get throws instead of reading a wrong record.
SpanRecord span_at(InMemoryCollector const& collector, std::size_t index) {
  auto const records = collector.snapshot();
  EXPECT_LT(index, records.size());
  EXPECT_TRUE(std::holds_alternative<SpanRecord>(records.at(index)));
  return std::get<SpanRecord>(records.at(index));
}

// Each test gets a fresh collector and a clock at 1000. Both are fixture members, so they outlive
// the spans declared in a test body.
class SpanTest : public ::testing::Test {
 protected:
  InMemoryCollector collector{64};
  ManualClock clock;
};

TEST_F(SpanTest, RecordsStartDurationMetadataAndFinishesOnce) {
  std::array<Metadata, 2> const pairs{{{subsystem, instrumentation}, {operation, span}}};
  Span span(collector, clock, scope_a, pairs);
  EXPECT_TRUE(span.active());
  clock.advance(250);
  EXPECT_EQ(span.finish(), 250);
  EXPECT_FALSE(span.active());
  // The clock moves on before the second call, so a span that measured again would return 260 and
  // not 0.
  clock.advance(10);
  EXPECT_EQ(span.finish(), 0);

  ASSERT_EQ(collector.size(), 1u);
  auto const record = span_at(collector, 0);
  EXPECT_EQ(record.scope, scope_a);
  EXPECT_FALSE(record.parent);
  EXPECT_EQ(record.start, 1000);
  EXPECT_EQ(record.duration, 250);
  // Thread ordinals count from 0 per collector, and this thread is the first one this collector
  // sees.
  EXPECT_EQ(record.thread, 0u);
  EXPECT_EQ(record.metadata, *MetadataList::create(pairs));
  EXPECT_EQ(collector.dropped(), 0u);
}

TEST_F(SpanTest, DestructorFinishesAnActiveSpan) {
  {
    Span span(collector, clock, scope_a);
    clock.advance(5);
  }
  ASSERT_EQ(collector.size(), 1u);
  EXPECT_EQ(span_at(collector, 0).duration, 5);
}

TEST_F(SpanTest, ClockGoingBackwardsGivesZeroDuration) {
  // From the highest time to the lowest, a plain subtraction overflows. Wrapped around it would
  // give 1, which looks like a real duration, so the order of the two times has to be checked
  // first.
  clock.set(std::numeric_limits<std::int64_t>::max());
  Span span(collector, clock, scope_a);
  clock.set(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(span.finish(), 0);
  EXPECT_EQ(span_at(collector, 0).duration, 0);
}

TEST_F(SpanTest, DurationAcrossTheWholeClockRangeIsCapped) {
  // The true distance is 2^64 - 1, which would wrap to -1. The result is capped at the largest
  // signed value instead.
  clock.set(std::numeric_limits<std::int64_t>::min());
  Span span(collector, clock, scope_a);
  clock.set(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(span.finish(), std::numeric_limits<std::int64_t>::max());
}

TEST_F(SpanTest, ParentIsTheInnermostOpenSpanOfTheThread) {
  // Held by pointer so that it can be ended at a chosen place, after sibling and before after.
  auto outer = std::make_unique<Span>(collector, clock, scope_a);
  {
    Span inner(collector, clock, scope_b);
    { Span innermost(collector, clock, scope_c); }
  }
  { Span sibling(collector, clock, scope_c); }
  outer.reset();
  { Span after(collector, clock, scope_b); }

  auto const records = collector.snapshot();
  ASSERT_EQ(records.size(), 5u);
  // Records arrive in finishing order: innermost, inner, sibling, outer, after.
  EXPECT_EQ(std::get<SpanRecord>(records[0]).parent, scope_b);
  // Once innermost has ended, sibling must see outer again, and inner must keep the parent it had
  // when it was opened.
  EXPECT_EQ(std::get<SpanRecord>(records[1]).parent, scope_a);
  EXPECT_EQ(std::get<SpanRecord>(records[2]).parent, scope_a);
  EXPECT_FALSE(std::get<SpanRecord>(records[3]).parent);
  EXPECT_FALSE(std::get<SpanRecord>(records[4]).parent);
}

// A span can end while one opened inside it is still running. The chain of open spans must then
// skip ended ones, even though their objects still exist.
TEST_F(SpanTest, SpansEndedOutOfOrderNeverBecomeParents) {
  auto outer = std::make_unique<Span>(collector, clock, scope_a);
  Span inner(collector, clock, scope_b);
  // From here on inner is the one open span, with an ended one beneath it.
  outer->finish();
  { Span child(collector, clock, scope_c); }  // inner is still open
  inner.finish();
  { Span alone(collector, clock, scope_c); }  // both ended

  auto const records = collector.snapshot();
  ASSERT_EQ(records.size(), 4u);
  // The records are outer, child, inner, alone. Child takes inner as its parent. Alone must not
  // fall back to outer, which ended before it.
  EXPECT_EQ(std::get<SpanRecord>(records[1]).parent, scope_b);
  EXPECT_FALSE(std::get<SpanRecord>(records[3]).parent);
}

TEST_F(SpanTest, ASpanOfAnotherCollectorHidesTheOuterParent) {
  // Declared before the spans so that it is destroyed after them.
  InMemoryCollector other(8);
  Span outer(collector, clock, scope_a);
  {
    // A parent identifier makes sense within one collector. With a span of another collector
    // innermost, inner gets no parent at all; the search does not go on to outer.
    Span foreign(other, clock, scope_b);
    { Span inner(collector, clock, scope_c); }
  }
  { Span later(collector, clock, scope_c); }
  outer.finish();

  auto const records = collector.snapshot();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_FALSE(std::get<SpanRecord>(records[0]).parent);
  // With foreign gone, outer is innermost again and is the parent of later.
  EXPECT_EQ(std::get<SpanRecord>(records[1]).parent, scope_a);
  ASSERT_EQ(other.size(), 1u);
  // The rule holds in the other direction too: foreign was opened inside outer but belongs to
  // another collector.
  EXPECT_FALSE(std::get<SpanRecord>(other.snapshot()[0]).parent);
}

TEST_F(SpanTest, FinishedOnAnotherThreadCountsOneDroppedAndWritesNothing) {
  Span outer(collector, clock, scope_a);
  auto moved_away = std::make_unique<Span>(collector, clock, scope_b);
  clock.advance(40);
  std::int64_t duration = -1;
  // The duration is still measured and returned, but the record is given up and counted as
  // dropped, since the chain of open spans belongs to the thread that opened it. The join has to
  // come before duration is read.
  std::thread([&] { duration = moved_away->finish(); }).join();
  EXPECT_EQ(duration, 40);
  EXPECT_FALSE(moved_away->active());
  EXPECT_EQ(collector.size(), 0u);
  EXPECT_EQ(collector.dropped(), 1u);

  // The node ended elsewhere is pruned here and is no parent.
  { Span next(collector, clock, scope_c); }
  // Without the pruning, next would name scope_b, a span that has already ended.
  EXPECT_EQ(span_at(collector, 0).parent, scope_a);
}

TEST_F(SpanTest, OutcomeIsSetAppendedOrIgnoredOnceEnded) {
  std::array<Metadata, 1> const pairs{{{subsystem, benchmark}}};
  Span span(collector, clock, scope_a, pairs);
  span.set_outcome(Outcome::cancelled);
  // A later outcome replaces the earlier one, so cancelled becomes failure and no second outcome
  // entry is added.
  span.set_outcome(false);
  span.finish();
  // The record was stored by finish(), so this call comes too late to change it.
  span.set_outcome(Outcome::success);

  Span other(collector, clock, scope_b);
  other.set_outcome(true);
  // A value outside the enumeration is recorded as failure, and here it replaces the success set
  // just before.
  other.set_outcome(static_cast<Outcome>(7));
  other.finish();

  auto const first = span_at(collector, 0).metadata;
  // The subsystem pair given at the start and one outcome behind it.
  ASSERT_EQ(first.count, 2);
  EXPECT_EQ(first.entries[1], (Metadata{outcome, failure}));
  auto const second = span_at(collector, 1).metadata;
  ASSERT_EQ(second.count, 1);
  EXPECT_EQ(second.entries[0], (Metadata{outcome, failure}));
}

TEST_F(SpanTest, RejectedPairsAreCountedWhenTheSpanEnds) {
  // Three pairs lead to two dropped counts: debug is no value for outcome, and the key then
  // appears twice. Of the two valid outcomes the later one, failure, is kept.
  std::array<Metadata, 3> const pairs{{{outcome, debug}, {outcome, success}, {outcome, failure}}};
  Span span(collector, clock, scope_a, pairs);
  // The rejects are held by the span and reach the collector when it finishes, not when it is
  // built.
  EXPECT_EQ(collector.dropped(), 0u);
  span.finish();
  EXPECT_EQ(collector.dropped(), 2u);
  ASSERT_EQ(collector.size(), 1u);
  EXPECT_EQ(span_at(collector, 0).metadata.entries[0], (Metadata{outcome, failure}));
}

TEST(Context, RefusesAHalfContext) {
  auto const collector = std::make_shared<InMemoryCollector>(4);
  auto const clock = std::make_shared<ManualClock>();
  // Two lambdas have different types, so std::function gives them a common one for the array.
  for (auto const& make : std::array<std::function<Context()>, 2>{
           [&] { return Context(collector, nullptr); }, [&] { return Context(nullptr, clock); }}) {
    try {
      make();
      // Reached only when nothing was thrown. A try block is used because the message is compared
      // as well as the type.
      ADD_FAILURE() << "expected std::invalid_argument";
    } catch (std::invalid_argument const& error) {
      EXPECT_STREQ(error.what(), "instrumentation context requires collector and clock");
    }
  }
}

TEST(Context, DisabledHandlesRecordNothing) {
  // A context without arguments still has a collector and a clock behind its accessors, so callers
  // can use the references without testing for null. The casts below show which types they are.
  Context const context;
  EXPECT_FALSE(context.enabled());
  EXPECT_NE(dynamic_cast<NullCollector*>(&context.collector()), nullptr);
  EXPECT_NE(dynamic_cast<SteadyClock const*>(&context.clock()), nullptr);

  Span span(context, scope_a);
  EXPECT_FALSE(span.active());
  span.set_outcome(true);
  // An inactive span returns 0, the same as a span that has already ended.
  EXPECT_EQ(span.finish(), 0);
  AsyncSpan async(context, scope_a);
  EXPECT_FALSE(async.active());
  EXPECT_EQ(async.finish(), 0);
  Counter(context, counter_metric).add(1);
  Gauge(context, gauge_metric).set(1.0);
}

TEST(Context, ASpanKeepsItsCollectorAlive) {
  auto collector = std::make_shared<InMemoryCollector>(8);
  auto const clock = std::make_shared<ManualClock>();
  std::weak_ptr<InMemoryCollector> const watched = collector;
  auto context = std::make_unique<Context>(collector, clock);
  EXPECT_TRUE(context->enabled());
  EXPECT_EQ(&context->collector(), collector.get());

  auto span = std::make_unique<Span>(*context, scope_a);
  // Dropping the context and the local pointer leaves the span as the last owner of the collector.
  context.reset();
  collector.reset();
  EXPECT_FALSE(watched.expired());  // the open span keeps its collector alive
  // Zero because the clock has not moved, not because the span is inactive: the next line finds
  // its record.
  EXPECT_EQ(span->finish(), 0);
  // The span keeps its share after finish(). The pointer from lock() lasts only for this
  // statement, so it does not delay the release checked below.
  EXPECT_EQ(watched.lock()->size(), 1u);
  span.reset();
  EXPECT_TRUE(watched.expired());
}

TEST(AsyncSpan, MayEndOnAnotherThreadAndRecordsBothThreads) {
  InMemoryCollector collector(8);
  ManualClock clock(500);
  // Asking first gives this thread ordinal 0, so the thread that ends the span gets 1.
  EXPECT_EQ(collector.thread_ordinal(), 0u);
  std::array<Metadata, 1> const pairs{{{operation, span}}};
  auto async = std::make_unique<AsyncSpan>(collector, clock, scope_b, pairs);
  // Zero is reserved: a record with correlation identifier 0 is refused by the collector, as
  // DropsInvalidRecords checks.
  EXPECT_NE(async->correlation_id(), 0u);
  async->set_outcome(Outcome::success);
  clock.advance(70);
  std::int64_t duration = 0;
  // Unlike a Span, this may end on another thread and still be recorded, with nothing counted as
  // dropped.
  std::thread([&] { duration = async->finish(); }).join();
  EXPECT_EQ(duration, 70);
  EXPECT_EQ(async->finish(), 0);

  ASSERT_EQ(collector.size(), 1u);
  auto const record = std::get<AsyncRecord>(collector.snapshot()[0]);
  EXPECT_EQ(record.scope, scope_b);
  EXPECT_EQ(record.correlation_id, async->correlation_id());
  EXPECT_EQ(record.start, 500);
  EXPECT_EQ(record.duration, 70);
  EXPECT_EQ(record.begin_thread, 0u);
  EXPECT_EQ(record.end_thread, 1u);
  ASSERT_EQ(record.metadata.count, 2);
  EXPECT_EQ(record.metadata.entries[1], (Metadata{outcome, success}));
  EXPECT_EQ(collector.dropped(), 0u);
}

TEST(AsyncSpan, TakesNoPartInNesting) {
  InMemoryCollector collector(8);
  ManualClock clock;
  AsyncSpan async(collector, clock, scope_a);
  { Span span(collector, clock, scope_b); }
  // The asynchronous span is still open here, so the one record is that of span, and it names no
  // parent.
  EXPECT_FALSE(std::get<SpanRecord>(collector.snapshot()[0]).parent);
}

TEST(AsyncSpan, MovedFromSpanIsInactiveAndOnlyTheNewOwnerRecords) {
  InMemoryCollector collector(8);
  ManualClock clock;
  AsyncSpan first(collector, clock, scope_a);
  AsyncSpan second(collector, clock, scope_a);
  EXPECT_NE(first.correlation_id(), second.correlation_id());
  second.finish();

  // The move hands over the duty to record. The emptied first must do nothing when finished, or
  // the same span would be stored twice.
  AsyncSpan taken(std::move(first));
  EXPECT_FALSE(
      first.active());  // NOLINT(bugprone-use-after-move): the moved-from state is what is tested
  EXPECT_EQ(first.finish(), 0);
  EXPECT_TRUE(taken.active());
  AsyncSpan ended(std::move(second));
  EXPECT_FALSE(ended.active());  // an ended span stays ended when moved
  taken.finish();
  // One record comes from second.finish() and one from taken.finish(); the call on the emptied
  // first added none.
  EXPECT_EQ(collector.size(), 2u);
}

TEST(AsyncSpan, RacingFinishesRecordOnce) {
  InMemoryCollector collector(64);
  ManualClock clock;
  for (int round = 0; round < 20; ++round) {
    AsyncSpan async(collector, clock, scope_c);
    // Releases the four threads together so that their calls to finish() overlap.
    std::barrier start(4);
    // Declared after async and start, so the threads are joined before either of them is
    // destroyed.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        async.finish();
      });
    }
  }
  // Each round leaves one record. The three losing calls and the destructor neither store anything
  // nor count as dropped.
  EXPECT_EQ(collector.size(), 20u);
  EXPECT_EQ(collector.dropped(), 0u);
}

TEST(Metrics, CounterAndGaugeRecordEachCall) {
  InMemoryCollector collector(8);
  ManualClock clock(77);
  // Built before the handle below, whose name hides the metadata value counter from then on.
  std::array<Metadata, 1> const pairs{{{operation, counter}}};
  Counter const counter(collector, clock, counter_metric, pairs);
  counter.add(3);
  counter.add(-2);
  Gauge const gauge(collector, clock, gauge_metric);
  gauge.set(4.5);

  auto const records = collector.snapshot();
  ASSERT_EQ(records.size(), 3u);
  // The whole record is compared: metric, time, delta, thread and metadata.
  EXPECT_EQ(std::get<CounterRecord>(records[0]),
            (CounterRecord{counter_metric, 77, 3, 0, *MetadataList::create(pairs)}));
  EXPECT_EQ(std::get<CounterRecord>(records[1]).delta, -2);
  EXPECT_EQ(std::get<GaugeRecord>(records[2]), (GaugeRecord{gauge_metric, 77, 4.5, 0, {}}));
}

TEST(Metrics, RejectedPairIsCountedAtEveryRecord) {
  InMemoryCollector collector(8);
  ManualClock clock;
  // The value success does not fit the key operation, so that pair is refused and the second one
  // is not.
  std::array<Metadata, 2> const pairs{{{operation, success}, {operation, counter}}};
  Counter const counter(collector, clock, counter_metric, pairs);
  counter.add(1);
  counter.add(1);
  counter.add(1);
  EXPECT_EQ(collector.size(), 3u);
  // The handle remembers its refused pair and reports it again with each add, so three adds give
  // three dropped counts although all three records are stored.
  EXPECT_EQ(collector.dropped(), 3u);
}

TEST(InMemoryCollector, DropsInvalidRecords) {
  InMemoryCollector collector(16);
  ManualClock clock;
  // Filled in by hand to hold the same key twice.
  MetadataList broken;
  broken.entries[0] = {outcome, success};
  broken.entries[1] = {outcome, failure};
  broken.count = 2;

  // Each record breaks one rule and is otherwise valid, so a missing check shows up in the count:
  // a zero identifier, a negative duration, a repeated metadata key, a value that is not finite,
  // or a zero correlation identifier.
  std::vector<Record> const invalid{
      SpanRecord{ScopeId{}, {}, 0, 1, 0, {}},
      SpanRecord{scope_a, {}, 0, -1, 0, {}},
      SpanRecord{scope_a, {}, 0, 1, 0, broken},
      CounterRecord{MetricId{}, 0, 1, 0, {}},
      GaugeRecord{gauge_metric, 0, std::nan(""), 0, {}},
      GaugeRecord{gauge_metric, 0, std::numeric_limits<double>::infinity(), 0, {}},
      GaugeRecord{gauge_metric, 0, -std::numeric_limits<double>::infinity(), 0, {}},
      AsyncRecord{scope_a, 0, 0, 1, 0, 0, {}},
      AsyncRecord{scope_a, 5, 0, -1, 0, 0, {}},
      AsyncRecord{ScopeId{}, 5, 0, 1, 0, 0, {}},
  };
  for (auto const& record : invalid) {
    collector.record(record);
  }
  EXPECT_EQ(collector.size(), 0u);
  // There are ten records and room for sixteen, so they are refused for what they hold and not for
  // lack of space.
  EXPECT_EQ(collector.dropped(), invalid.size());

  // Unregistered but non-zero identifiers and negative deltas are fine.
  collector.record(SpanRecord{ScopeId{0, 1}, {}, -5, 0, 0, {}});
  collector.record(CounterRecord{counter_metric, 0, -9, 0, {}});
  collector.record(GaugeRecord{gauge_metric, 0, -0.0, 0, {}});
  EXPECT_EQ(collector.size(), 3u);
  EXPECT_EQ(collector.dropped(), invalid.size());
}

TEST(InMemoryCollector, KeepsTheFirstCapacityRecordsAndCountsTheRest) {
  ManualClock clock;
  // Capacity 0 is allowed and turns each record into a dropped one.
  InMemoryCollector none(0);
  Counter(none, clock, counter_metric).add(1);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(none.dropped(), 1u);

  InMemoryCollector collector(3);
  Counter const counter(collector, clock, counter_metric);
  for (std::int64_t delta = 1; delta <= 5; ++delta) {
    counter.add(delta);
  }
  // Adds to the dropped count without offering a record. The total is 2 adds beyond the capacity
  // plus these 4, which makes 6.
  collector.reject(4);
  auto const snapshot = collector.capture();
  ASSERT_EQ(snapshot.records.size(), 3u);
  // Delta 3 in the last place shows that the first three adds were kept and later ones did not
  // push them out.
  EXPECT_EQ(std::get<CounterRecord>(snapshot.records[2]).delta, 3);
  EXPECT_EQ(snapshot.capacity, 3u);
  EXPECT_EQ(snapshot.dropped, 6u);
  EXPECT_EQ(collector.capacity(), 3u);
  // Capturing leaves the store as it was.
  EXPECT_EQ(collector.capture().records, snapshot.records);
}

TEST(InMemoryCollector, CapacityBeyondMemoryStillGivesAWorkingCollector) {
  // No memory for this many records can be had, so the capacity has to act as a limit and not as
  // an amount to set aside when the collector is built.
  constexpr std::uint64_t unbounded = std::numeric_limits<std::uint64_t>::max();
  std::unique_ptr<InMemoryCollector> collector;
  ASSERT_NO_THROW(collector = std::make_unique<InMemoryCollector>(unbounded));
  EXPECT_EQ(collector->capacity(), unbounded);
  ManualClock clock;
  { Span span(*collector, clock, scope_a); }
  Counter(*collector, clock, counter_metric).add(2);
  auto const snapshot = collector->capture();
  EXPECT_EQ(snapshot.records.size(), 2u);
  EXPECT_EQ(snapshot.capacity, unbounded);
  EXPECT_EQ(snapshot.dropped, 0u);
}

TEST(InMemoryCollector, DroppedCountSaturates) {
  InMemoryCollector collector(1);
  // One below the maximum, so adding 5 would wrap around to 3.
  collector.reject(std::numeric_limits<std::uint64_t>::max() - 1);
  collector.reject(5);
  // An empty span record has a zero identifier and is refused. Counting it must leave the total at
  // the maximum and not wrap to 0.
  collector.record(SpanRecord{});
  EXPECT_EQ(collector.dropped(), std::numeric_limits<std::uint64_t>::max());
}

TEST(InMemoryCollector, ThreadOrdinalsAreDenseAndOwnPerCollector) {
  InMemoryCollector first(1);
  InMemoryCollector second(1);
  std::vector<std::uint32_t> seen_first;
  std::vector<std::uint32_t> seen_second;
  // This thread gets 0 here but 3 in first, where it asks last, so the numbers cannot be shared
  // between collectors.
  seen_second.push_back(second.thread_ordinal());  // this thread first in `second`
  {
    // The threads stay alive together (the system may reuse the identity
    // of an ended thread) and ask in turn.
    std::atomic<int> turn{0};
    // Declared before the threads, as turn is, so that both outlive them.
    std::latch all_asked(3);
    std::vector<std::jthread> threads;
    for (int t = 0; t < 3; ++t) {
      threads.emplace_back([&, t] {
        while (turn.load() != t) {
          std::this_thread::yield();
        }
        seen_first.push_back(first.thread_ordinal());
        // Asked twice, because a thread must get the same number again.
        seen_first.push_back(first.thread_ordinal());
        // Has to follow both insertions, since it lets the next thread write to the vector.
        turn.store(t + 1);
        all_asked.arrive_and_wait();
      });
    }
  }
  seen_first.push_back(first.thread_ordinal());
  EXPECT_EQ(seen_first, (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2, 3}));
  EXPECT_EQ(seen_second, (std::vector<std::uint32_t>{0}));
}

TEST(NullCollector, UsesTheProcessWideOrdinal) {
  NullCollector a;
  NullCollector b;
  EXPECT_EQ(a.thread_ordinal(), b.thread_ordinal());
  // Starts out equal to this thread's ordinal, so the last check fails if the worker never writes
  // its own.
  std::uint32_t other = a.thread_ordinal();
  std::thread([&] { other = a.thread_ordinal(); }).join();
  EXPECT_NE(other, a.thread_ordinal());
}

// Several threads open nested spans on one collector at once. Each thread uses
// scopes of its own, so a parent taken from another thread's chain shows.
TEST(Concurrency, SpansNestPerThread) {
  constexpr int thread_count = 8;
  constexpr int rounds = 200;
  // Room for exactly the 4'800 spans expected, so a surplus record would show as dropped and a
  // lost one as a smaller size.
  InMemoryCollector collector(thread_count * rounds * 3);
  ManualClock clock;
  std::barrier start(thread_count);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < thread_count; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        for (int round = 0; round < rounds; ++round) {
          // Thread t uses scopes t, t + 8 and t + 16, from outermost to innermost, so the table
          // must have at least 24 entries.
          Span outer(collector, clock, registered_scopes[t].id);
          Span inner(collector, clock, registered_scopes[t + 8].id);
          // Gives other threads a chance to open their spans between these two, which is when a
          // shared chain would mix up the parents.
          std::this_thread::yield();
          Span innermost(collector, clock, registered_scopes[t + 16].id);
          clock.advance(1);
        }
      });
    }
  }
  // Taken after the block, when all threads have been joined.
  auto const records = collector.snapshot();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(thread_count * rounds * 3));
  EXPECT_EQ(collector.dropped(), 0u);

  std::map<std::size_t, std::uint32_t> thread_of_owner;  // owning test thread -> ordinal
  std::map<std::uint32_t, int> spans_per_ordinal;
  for (auto const& record : records) {
    auto const& span = std::get<SpanRecord>(record);
    std::size_t const index =
        static_cast<std::size_t>(std::find_if(registered_scopes.begin(), registered_scopes.end(),
                                              [&](auto const& d) { return d.id == span.scope; }) -
                                 registered_scopes.begin());
    // Scopes 3, 11 and 19 all give 3, the thread that opened them.
    std::size_t const owner = index % 8;
    // The first span of an owner fixes its ordinal, since emplace leaves an existing entry alone.
    // Later spans of that owner are checked against it.
    auto const [it, fresh] = thread_of_owner.emplace(owner, span.thread);
    EXPECT_EQ(it->second, span.thread) << "scope " << index;
    ++spans_per_ordinal[span.thread];
    if (index < 8) {
      EXPECT_FALSE(span.parent);
    } else {
      // Asserted before the parent is read, because reading an empty optional is undefined.
      ASSERT_TRUE(span.parent);
      // The parent is one level up, eight places earlier in the table: scope 11 must name scope 3.
      EXPECT_EQ(*span.parent, registered_scopes[index - 8].id);
    }
  }
  ASSERT_EQ(spans_per_ordinal.size(), static_cast<std::size_t>(thread_count));
  std::uint32_t expected_ordinal = 0;
  // The map is walked in rising order, so matching a counter from 0 shows that the ordinals are 0
  // to 7 without gaps.
  for (auto const& [ordinal, count] : spans_per_ordinal) {
    EXPECT_EQ(ordinal, expected_ordinal++);
    // 200 rounds of three spans give 600 per thread.
    EXPECT_EQ(count, rounds * 3);
  }
}

}  // namespace
}  // namespace orvel::instrumentation
