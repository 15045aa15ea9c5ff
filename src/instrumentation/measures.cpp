// The context and the handles that measure: spans, counters and gauges.
#include "instrumentation/instrumentation.hpp"
#include "instrumentation/detail/counting.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace orvel::instrumentation {

using detail::max_i64;
using detail::saturating_add;

namespace {

// The elapsed time from `start` to `now`, never negative and never wrapping
// even when the two lie far apart on a clock that went backwards.
std::int64_t elapsed(std::int64_t start, std::int64_t now) noexcept {
  if (now <= start) {
    return 0;
  }
  auto const difference = static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(start);
  return difference > static_cast<std::uint64_t>(max_i64) ? max_i64
                                                          : static_cast<std::int64_t>(difference);
}

Metadata outcome_pair(Outcome outcome) noexcept {
  switch (outcome) {
    case Outcome::success:
      return {MetadataKey::outcome, MetadataValue::success};
    case Outcome::cancelled:
      return {MetadataKey::outcome, MetadataValue::cancelled};
    default:
      return {MetadataKey::outcome, MetadataValue::failure};
  }
}

NullCollector& shared_null_collector() noexcept {
  static NullCollector collector;
  return collector;
}

SteadyClock const& shared_steady_clock() noexcept {
  static SteadyClock const clock;
  return clock;
}

// Correlation ids start at 1 since 0 marks "none".
std::atomic<std::uint64_t> next_correlation_id{1};

// The innermost span node of this thread. Only this thread reads or writes
// the pointer; other threads may only clear a node's active flag.
thread_local std::shared_ptr<SpanNestingNode> active_span;

// Drops the ended spans from the inside of this thread's chain, so that only
// an open span can become a parent.
void prune_active_span() noexcept {
  while (active_span && !active_span->active.load(std::memory_order_acquire)) {
    active_span = active_span->enclosing;
  }
}

std::uint64_t next_correlation() noexcept {
  std::uint64_t id = next_correlation_id.fetch_add(1, std::memory_order_relaxed);
  while (id == 0) {
    id = next_correlation_id.fetch_add(1, std::memory_order_relaxed);
  }
  return id;
}

}  // namespace

// ---------------------------------------------------------------------------
// Context

Context::Context(std::shared_ptr<Collector> collector, std::shared_ptr<Clock const> clock)
    : collector_(std::move(collector)),
      clock_(std::move(clock)) {
  if (!collector_ || !clock_) {
    throw std::invalid_argument("instrumentation context requires collector and clock");
  }
}

Collector& Context::collector() const noexcept {
  return collector_ ? *collector_ : static_cast<Collector&>(shared_null_collector());
}

Clock const& Context::clock() const noexcept {
  return clock_ ? *clock_ : static_cast<Clock const&>(shared_steady_clock());
}

// ---------------------------------------------------------------------------
// Span

Span::Span(Context const& context, ScopeId scope, std::span<Metadata const> metadata)
    : collector_share_(context.collector_),
      clock_share_(context.clock_),
      collector_(collector_share_.get()),
      clock_(clock_share_.get()),
      scope_(scope) {
  if (collector_ != nullptr) {
    open(metadata);
  }
}

Span::Span(Collector& collector, Clock const& clock, ScopeId scope,
           std::span<Metadata const> metadata)
    : collector_(&collector),
      clock_(&clock),
      scope_(scope) {
  open(metadata);
}

void Span::open(std::span<Metadata const> metadata) {
  start_ = clock_->now();
  metadata_ = MetadataList::approved_only(metadata, rejected_);
  prune_active_span();
  // Only the innermost open span can be the parent: a deeper span of the
  // same collector behind a span of another collector is not searched for.
  if (active_span && active_span->collector == collector_) {
    parent_ = active_span->scope;
  }
  thread_ = std::this_thread::get_id();
  std::shared_ptr<SpanNestingNode> node;
  try {
    node = std::make_shared<SpanNestingNode>();
  } catch (std::bad_alloc const&) {
    // Timing must not fail the timed work: the span stays inactive and
    // its record, with any pairs it lost, is counted as dropped.
    collector_->reject(saturating_add(rejected_, 1));
    return;
  }
  node->scope = scope_;
  node->collector = collector_;
  node->enclosing = active_span;
  active_span = node;
  node_ = std::move(node);
  active_.store(true, std::memory_order_release);
}

Span::~Span() { finish(); }

std::int64_t Span::finish() noexcept {
  bool expected = true;
  if (!active_.compare_exchange_strong(expected, false, std::memory_order_acq_rel)) {
    return 0;
  }
  auto const now = clock_->now();
  node_->active.store(false, std::memory_order_release);
  bool const own_thread = std::this_thread::get_id() == thread_;
  if (own_thread) {
    prune_active_span();
  }
  if (rejected_ > 0) {
    collector_->reject(rejected_);
  }
  auto const duration = elapsed(start_, now);
  if (!own_thread) {
    // The parent of a span is only meaningful on the thread that opened
    // it, so a span ended elsewhere is counted as lost.
    collector_->reject(1);
    return duration;
  }
  collector_->record(
      SpanRecord{scope_, parent_, start_, duration, collector_->thread_ordinal(), metadata_});
  return duration;
}

bool Span::active() const noexcept { return active_.load(std::memory_order_acquire); }

void Span::set_outcome(Outcome outcome) noexcept {
  if (active()) {
    metadata_.insert_or_assign(outcome_pair(outcome));
  }
}

void Span::set_outcome(bool succeeded) noexcept {
  set_outcome(succeeded ? Outcome::success : Outcome::failure);
}

// ---------------------------------------------------------------------------
// AsyncSpan

AsyncSpan::AsyncSpan(Context const& context, ScopeId scope, std::span<Metadata const> metadata)
    : collector_share_(context.collector_),
      clock_share_(context.clock_),
      collector_(collector_share_.get()),
      clock_(clock_share_.get()),
      scope_(scope) {
  if (collector_ != nullptr) {
    open(metadata);
  }
}

AsyncSpan::AsyncSpan(Collector& collector, Clock const& clock, ScopeId scope,
                     std::span<Metadata const> metadata)
    : collector_(&collector),
      clock_(&clock),
      scope_(scope) {
  open(metadata);
}

AsyncSpan::AsyncSpan(AsyncSpan&& other) noexcept
    : collector_share_(std::move(other.collector_share_)),
      clock_share_(std::move(other.clock_share_)),
      collector_(std::exchange(other.collector_, nullptr)),
      clock_(std::exchange(other.clock_, nullptr)),
      scope_(other.scope_),
      correlation_id_(other.correlation_id_),
      start_(other.start_),
      begin_thread_(other.begin_thread_),
      metadata_(other.metadata_),
      rejected_(other.rejected_),
      active_(other.active_.exchange(false, std::memory_order_acq_rel)) {}

void AsyncSpan::open(std::span<Metadata const> metadata) {
  correlation_id_ = next_correlation();
  start_ = clock_->now();
  begin_thread_ = collector_->thread_ordinal();
  metadata_ = MetadataList::approved_only(metadata, rejected_);
  active_.store(true, std::memory_order_release);
}

AsyncSpan::~AsyncSpan() { finish(); }

std::int64_t AsyncSpan::finish() noexcept {
  bool expected = true;
  if (!active_.compare_exchange_strong(expected, false, std::memory_order_acq_rel)) {
    return 0;
  }
  auto const now = clock_->now();
  if (rejected_ > 0) {
    collector_->reject(rejected_);
  }
  auto const end_thread = collector_->thread_ordinal();
  auto const duration = elapsed(start_, now);
  collector_->record(
      AsyncRecord{scope_, correlation_id_, start_, duration, begin_thread_, end_thread, metadata_});
  return duration;
}

bool AsyncSpan::active() const noexcept { return active_.load(std::memory_order_acquire); }

void AsyncSpan::set_outcome(Outcome outcome) noexcept {
  if (active()) {
    metadata_.insert_or_assign(outcome_pair(outcome));
  }
}

void AsyncSpan::set_outcome(bool succeeded) noexcept {
  set_outcome(succeeded ? Outcome::success : Outcome::failure);
}

// ---------------------------------------------------------------------------
// Counter and Gauge

Counter::Counter(Context const& context, MetricId metric, std::span<Metadata const> metadata)
    : collector_share_(context.collector_),
      clock_share_(context.clock_),
      collector_(collector_share_.get()),
      clock_(clock_share_.get()),
      metric_(metric) {
  metadata_ = MetadataList::approved_only(metadata, rejected_);
}

Counter::Counter(Collector& collector, Clock const& clock, MetricId metric,
                 std::span<Metadata const> metadata)
    : collector_(&collector),
      clock_(&clock),
      metric_(metric) {
  metadata_ = MetadataList::approved_only(metadata, rejected_);
}

void Counter::add(std::int64_t delta) const noexcept {
  if (collector_ == nullptr) {
    return;
  }
  // Reported at every record, so each record accounts for the pairs it lost.
  if (rejected_ > 0) {
    collector_->reject(rejected_);
  }
  collector_->record(
      CounterRecord{metric_, clock_->now(), delta, collector_->thread_ordinal(), metadata_});
}

Gauge::Gauge(Context const& context, MetricId metric, std::span<Metadata const> metadata)
    : collector_share_(context.collector_),
      clock_share_(context.clock_),
      collector_(collector_share_.get()),
      clock_(clock_share_.get()),
      metric_(metric) {
  metadata_ = MetadataList::approved_only(metadata, rejected_);
}

Gauge::Gauge(Collector& collector, Clock const& clock, MetricId metric,
             std::span<Metadata const> metadata)
    : collector_(&collector),
      clock_(&clock),
      metric_(metric) {
  metadata_ = MetadataList::approved_only(metadata, rejected_);
}

void Gauge::set(double value) const noexcept {
  if (collector_ == nullptr) {
    return;
  }
  if (rejected_ > 0) {
    collector_->reject(rejected_);
  }
  collector_->record(
      GaugeRecord{metric_, clock_->now(), value, collector_->thread_ordinal(), metadata_});
}

}  // namespace orvel::instrumentation
