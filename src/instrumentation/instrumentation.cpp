// The measuring registers, the collector and the scope and metric handles.
#include "instrumentation/instrumentation.hpp"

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

namespace {

constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t max_u32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();

// Tests before adding, since the unsigned sum would wrap. With a = max_u64 - 1 and b = 5, b
// exceeds the remaining room of 1 and the result is max_u64.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return b > max_u64 - a ? max_u64 : a + b;
}

// Writes 128 bits as 32 lowercase hex digits, the high word first, with leading zeros kept. A high
// word of 1 and a low word of 0xab give fifteen zeros, "1", fourteen zeros and "ab".
std::string words_text(std::uint64_t high, std::uint64_t low) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    // Step i takes the i-th lowest group of four bits and places it from the right end of its
    // half, so i = 0 fills positions 15 and 31.
    text[15 - i] = digits[(high >> (4 * i)) & 0xf];
    text[31 - i] = digits[(low >> (4 * i)) & 0xf];
  }
  return text;
}

template <typename Id>
constexpr bool is_zero(Id id) noexcept {
  return id.high == 0 && id.low == 0;
}

// The elapsed time from `start` to `now`, never negative and never wrapping
// even when the two lie far apart on a clock that went backwards.
std::int64_t elapsed(std::int64_t start, std::int64_t now) noexcept {
  if (now <= start) {
    return 0;
  }
  // Subtracting as unsigned avoids signed overflow. From -5 to 10 this gives 15; from the lowest
  // to the highest int64 it gives 2^64 - 1, which is then capped at max_i64.
  auto const difference = static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(start);
  return difference > static_cast<std::uint64_t>(max_i64) ? max_i64
                                                          : static_cast<std::int64_t>(difference);
}

// Indexed by the numeric value of MetadataKey, and approved_metadata() casts an index back to the
// enum. The order must therefore match the enumerators, as must that of value_names for
// MetadataValue.
constexpr std::array<std::string_view, 4> key_names{"subsystem", "operation", "outcome",
                                                    "build_configuration"};
constexpr std::array<std::string_view, 11> value_names{
    "instrumentation", "benchmark", "span",      "counter", "gauge",  "benchmark_iteration",
    "success",         "failure",   "cancelled", "debug",   "release"};

// An outcome outside the named cases is reported as a failure, never as a success.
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

// Built on first use and shared by the contexts that hold no collector; the language makes this
// initialisation thread-safe.
NullCollector& shared_null_collector() noexcept {
  static NullCollector collector;
  return collector;
}

SteadyClock const& shared_steady_clock() noexcept {
  static SteadyClock const clock;
  return clock;
}

// Process-wide counters. Correlation ids start at 1 since 0 marks "none".
std::atomic<std::uint64_t> next_thread_ordinal{0};
// Shared by all async spans of the process, whichever collector they report to, so records from
// different collectors do not share an id until the counter wraps.
std::atomic<std::uint64_t> next_correlation_id{1};

thread_local std::optional<std::uint32_t> process_thread_ordinal;

// The innermost span node of this thread. Only this thread reads or writes
// the pointer; other threads may only clear a node's active flag.
thread_local std::shared_ptr<SpanNestingNode> active_span;

// Drops the ended spans from the inside of this thread's chain, so that only
// an open span can become a parent.
void prune_active_span() noexcept {
  // Stops at the first node still open. If an outer span was ended while an inner one is open, its
  // node stays in the chain until the inner one ends, and then both are removed in one pass.
  while (active_span && !active_span->active.load(std::memory_order_acquire)) {
    active_span = active_span->enclosing;
  }
}

std::uint64_t next_correlation() noexcept {
  std::uint64_t id = next_correlation_id.fetch_add(1, std::memory_order_relaxed);
  // The counter yields 0 only after wrapping through all 64 bits. That value is skipped, because
  // record_is_valid() refuses an async record without a correlation id.
  while (id == 0) {
    id = next_correlation_id.fetch_add(1, std::memory_order_relaxed);
  }
  return id;
}

// Checks what the handles themselves do not: they pass on whatever id or gauge value the caller
// gave. InMemoryCollector::record() relies on this test before it stores anything.
bool record_is_valid(Record const& record) noexcept {
  return std::visit(
      [](auto const& r) noexcept {
        using T = std::decay_t<decltype(r)>;
        if (!r.metadata.valid()) {
          return false;
        }
        if constexpr (std::is_same_v<T, SpanRecord>) {
          // The parent is not tested, since a span without an enclosing one is valid too.
          return !is_zero(r.scope) && r.duration >= 0;
        } else if constexpr (std::is_same_v<T, CounterRecord>) {
          // The delta is left unchecked: zero and negative amounts are accepted.
          return !is_zero(r.metric);
        } else if constexpr (std::is_same_v<T, GaugeRecord>) {
          return !is_zero(r.metric) && std::isfinite(r.value);
        } else {
          return !is_zero(r.scope) && r.correlation_id != 0 && r.duration >= 0;
        }
      },
      record);
}

}  // namespace

// ---------------------------------------------------------------------------
// Identifiers and registers

std::string ScopeId::to_string() const { return words_text(high, low); }
std::string MetricId::to_string() const { return words_text(high, low); }

std::span<ScopeDescriptor const> scope_descriptors() noexcept { return registered_scopes; }
std::span<MetricDescriptor const> metric_descriptors() noexcept { return registered_metrics; }

// A linear search that compares both words of the id, as ids that share one half are still
// different. An unregistered id gives nullopt, and the name() overloads for ids pass that on.
std::optional<ScopeDescriptor> descriptor(ScopeId id) noexcept {
  for (auto const& entry : registered_scopes) {
    if (entry.id.high == id.high && entry.id.low == id.low) {
      return entry;
    }
  }
  return std::nullopt;
}

std::optional<MetricDescriptor> descriptor(MetricId id) noexcept {
  for (auto const& entry : registered_metrics) {
    if (entry.id.high == id.high && entry.id.low == id.low) {
      return entry;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> name(ScopeId id) noexcept {
  if (auto const found = descriptor(id)) {
    return found->name;
  }
  return std::nullopt;
}

std::optional<std::string_view> name(MetricId id) noexcept {
  if (auto const found = descriptor(id)) {
    return found->name;
  }
  return std::nullopt;
}

std::string_view name(ContractAuthority value) noexcept {
  return value == ContractAuthority::observational ? "observational" : "unknown";
}

std::string_view name(MetricUnit value) noexcept {
  switch (value) {
    case MetricUnit::count:
      return "count";
    case MetricUnit::items:
      return "items";
    case MetricUnit::bytes:
      return "bytes";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer. With no
  // default case in the switch, a compiler can warn when a new unit is not handled.
  return "unknown";
}

std::string_view name(MetricKind value) noexcept {
  switch (value) {
    case MetricKind::counter:
      return "counter";
    case MetricKind::gauge:
      return "gauge";
  }
  return "unknown";
}

std::string_view name(MetricTemporality value) noexcept {
  switch (value) {
    case MetricTemporality::delta:
      return "delta";
    case MetricTemporality::current:
      return "current";
  }
  return "unknown";
}

std::string_view name(MetadataKey value) noexcept {
  auto const index = static_cast<std::size_t>(value);
  // The bounds test covers values cast from out-of-range integers, which would otherwise read past
  // the table.
  return index < key_names.size() ? key_names[index] : "unknown";
}

std::string_view name(MetadataValue value) noexcept {
  auto const index = static_cast<std::size_t>(value);
  return index < value_names.size() ? value_names[index] : "unknown";
}

// ---------------------------------------------------------------------------
// Metadata

bool is_approved(Metadata pair) noexcept {
  using enum MetadataValue;
  // Each key has its own set of values, so a known key with a known value can still be refused:
  // outcome with success passes, outcome with debug does not. A new enumerator stays refused until
  // it is added here.
  switch (pair.key) {
    case MetadataKey::subsystem:
      return pair.value == instrumentation || pair.value == benchmark;
    case MetadataKey::operation:
      return pair.value == span || pair.value == counter || pair.value == gauge ||
             pair.value == benchmark_iteration;
    case MetadataKey::outcome:
      return pair.value == success || pair.value == failure || pair.value == cancelled;
    case MetadataKey::build_configuration:
      return pair.value == debug || pair.value == release;
  }
  // A key outside the enumerators matches no case and is refused.
  return false;
}

// Turns text into an approved pair by exact, case-sensitive comparison. "outcome" and "success"
// are found at indexes 2 and 6 and cast to their enumerators. An unknown key, an unknown value and
// a pair that does not belong together all give the same refusal.
std::expected<Metadata, std::string_view> approved_metadata(std::string_view key,
                                                            std::string_view value) {
  constexpr std::string_view refusal = "metadata key/value pair is not allowlisted";
  for (std::size_t k = 0; k < key_names.size(); ++k) {
    if (key_names[k] != key) {
      continue;
    }
    for (std::size_t v = 0; v < value_names.size(); ++v) {
      if (value_names[v] != value) {
        continue;
      }
      Metadata const pair{static_cast<MetadataKey>(k), static_cast<MetadataValue>(v)};
      if (is_approved(pair)) {
        return pair;
      }
    }
  }
  return std::unexpected(refusal);
}

// The strict way to build a list: the first bad pair refuses the whole input. approved_only() is
// the lenient counterpart that the handles use.
std::expected<MetadataList, std::string_view> MetadataList::create(
    std::span<Metadata const> pairs) {
  // Tested before the loop, so the append below cannot run past the fixed array.
  if (pairs.size() > max_entries) {
    return std::unexpected(std::string_view{"metadata exceeds fixed entry limit"});
  }
  MetadataList list;
  for (auto const pair : pairs) {
    if (!is_approved(pair)) {
      return std::unexpected(std::string_view{"metadata is not allowlisted"});
    }
    for (std::uint8_t i = 0; i < list.count; ++i) {
      if (list.entries[i].key == pair.key) {
        return std::unexpected(std::string_view{"metadata contains a duplicate key"});
      }
    }
    list.entries[list.count++] = pair;
  }
  return list;
}

// Keeps what it can and counts the rest in `rejected`, which is reset first. Given outcome=success
// and then outcome=failure, the list holds one pair, outcome=failure, and `rejected` is 1.
MetadataList MetadataList::approved_only(std::span<Metadata const> pairs, std::uint64_t& rejected) {
  rejected = 0;
  MetadataList list;
  for (auto const pair : pairs) {
    if (!is_approved(pair)) {
      rejected = saturating_add(rejected, 1);
      continue;
    }
    bool present = false;
    for (std::uint8_t i = 0; i < list.count; ++i) {
      if (list.entries[i].key == pair.key) {
        // The last value of a repeated key wins, yet the repeat is
        // still reported as a pair that was not taken.
        list.entries[i].value = pair.value;
        present = true;
        break;
      }
    }
    // A repeat of a key already in the list has been applied above even when the list is full;
    // only a new key is lost for lack of room.
    if (present || list.count >= max_entries) {
      rejected = saturating_add(rejected, 1);
      continue;
    }
    list.entries[list.count++] = pair;
  }
  return list;
}

bool MetadataList::insert_or_assign(Metadata pair) noexcept {
  // A count above the limit would make the loop below read outside the array, so such a list is
  // left untouched.
  if (!is_approved(pair) || count > max_entries) {
    return false;
  }
  for (std::uint8_t i = 0; i < count; ++i) {
    if (entries[i].key == pair.key) {
      entries[i].value = pair.value;
      return true;
    }
  }
  // Tested after the search, so a full list still accepts a new value for a key it already has.
  if (count == max_entries) {
    return false;
  }
  entries[count++] = pair;
  return true;
}

// Checks again what create() and approved_only() establish, since a collector can be handed a list
// that was filled by other means.
bool MetadataList::valid() const noexcept {
  if (count > max_entries) {
    return false;
  }
  for (std::uint8_t i = 0; i < count; ++i) {
    if (!is_approved(entries[i])) {
      return false;
    }
    // Comparing each entry with the earlier ones finds every duplicate key once, without extra
    // storage.
    for (std::uint8_t j = 0; j < i; ++j) {
      if (entries[j].key == entries[i].key) {
        return false;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Clocks and collectors

std::int64_t SteadyClock::now() const {
  // The starting point of the steady clock is unspecified, so only differences between two
  // readings carry meaning, not a single value.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Collector::reject(std::uint64_t) noexcept {}

// The default numbering, one per process: a thread has the same ordinal in all collectors that do
// not override this. InMemoryCollector does override it and numbers threads by itself.
std::uint32_t Collector::thread_ordinal() noexcept {
  if (!process_thread_ordinal) {
    auto const next = next_thread_ordinal.fetch_add(1, std::memory_order_relaxed);
    // The counter is 64 bits wide so that it does not wrap back to ordinals already given out;
    // past the 32-bit range, threads share max_u32.
    process_thread_ordinal = next > max_u32 ? max_u32 : static_cast<std::uint32_t>(next);
  }
  return *process_thread_ordinal;
}

void NullCollector::record(Record const&) noexcept {}
void NullCollector::reject(std::uint64_t) noexcept {}

struct InMemoryCollector::State {
  explicit State(std::uint64_t store_capacity) : capacity(store_capacity) {
    // Reserving up front keeps recording free of allocation. A capacity
    // larger than memory can hold must not make building the collector
    // fail, so the store then grows as records arrive, and a record it
    // cannot make room for is counted as dropped.
    if (store_capacity > records.max_size()) {
      // The capacity itself remains as requested; only the advance reservation is skipped.
      return;
    }
    try {
      records.reserve(static_cast<std::size_t>(store_capacity));
    } catch (std::bad_alloc const&) {
    } catch (std::length_error const&) {
    }
  }

  mutable std::mutex mutex;
  std::vector<Record> records;
  std::unordered_map<std::thread::id, std::uint32_t> thread_ordinals;
  std::uint64_t const capacity;
  std::uint64_t dropped = 0;
};

InMemoryCollector::InMemoryCollector(std::uint64_t capacity)
    : state_(std::make_unique<State>(capacity)) {}

// Defined here because State is a complete type only in this file, and destroying it requires
// that.
InMemoryCollector::~InMemoryCollector() = default;

void InMemoryCollector::record(Record const& record) noexcept {
  std::unique_lock<std::mutex> lock(state_->mutex, std::defer_lock);
  try {
    lock.lock();
  } catch (std::system_error const&) {
    return;  // without the lock the dropped count cannot be touched either
  }
  if (!record_is_valid(record) || state_->records.size() >= state_->capacity) {
    state_->dropped = saturating_add(state_->dropped, 1);
    return;
  }
  try {
    // An exception here leaves the stored records as they were, so the loss of this one is all
    // there is to count.
    state_->records.push_back(record);
  } catch (...) {
    state_->dropped = saturating_add(state_->dropped, 1);
  }
}

// Lets the handles report losses that never became a record, such as refused metadata pairs. They
// share one count with the records refused by record().
void InMemoryCollector::reject(std::uint64_t count) noexcept {
  std::unique_lock<std::mutex> lock(state_->mutex, std::defer_lock);
  try {
    lock.lock();
  } catch (std::system_error const&) {
    return;
  }
  state_->dropped = saturating_add(state_->dropped, count);
}

std::uint32_t InMemoryCollector::thread_ordinal() noexcept {
  std::unique_lock<std::mutex> lock(state_->mutex, std::defer_lock);
  try {
    lock.lock();
  } catch (std::system_error const&) {
    return 0;
  }
  auto const self = std::this_thread::get_id();
  // The lookup comes before the range test, so a thread that already has an ordinal keeps it even
  // when no new ones are left.
  if (auto const found = state_->thread_ordinals.find(self);
      found != state_->thread_ordinals.end()) {
    return found->second;
  }
  auto const known = static_cast<std::uint64_t>(state_->thread_ordinals.size());
  if (known > max_u32) {
    state_->dropped = saturating_add(state_->dropped, 1);
    return max_u32;
  }
  try {
    auto const ordinal = static_cast<std::uint32_t>(known);
    state_->thread_ordinals.emplace(self, ordinal);
    return ordinal;
  } catch (...) {
    state_->dropped = saturating_add(state_->dropped, 1);
    // The fallback 0 is also the ordinal of the first thread. The thread was not entered in the
    // map, so its next call tries again.
    return 0;
  }
}

CollectorSnapshot InMemoryCollector::capture() const {
  // The records are copied while the mutex is held, so recording threads wait for as long as a
  // large copy takes.
  std::lock_guard lock(state_->mutex);
  return CollectorSnapshot{state_->records, state_->capacity, state_->dropped};
}

std::vector<Record> InMemoryCollector::snapshot() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

std::uint64_t InMemoryCollector::size() const {
  std::lock_guard lock(state_->mutex);
  return state_->records.size();
}

std::uint64_t InMemoryCollector::capacity() const noexcept { return state_->capacity; }

std::uint64_t InMemoryCollector::dropped() const {
  std::lock_guard lock(state_->mutex);
  return state_->dropped;
}

// ---------------------------------------------------------------------------
// Context

Context::Context(std::shared_ptr<Collector> collector, std::shared_ptr<Clock const> clock)
    : collector_(std::move(collector)),
      clock_(std::move(clock)) {
  // Both or neither: a collector without a clock never gets past this constructor, and the handles
  // rely on that when they test the collector alone.
  if (!collector_ || !clock_) {
    throw std::invalid_argument("instrumentation context requires collector and clock");
  }
}

Collector& Context::collector() const noexcept {
  // A context without a collector answers with the shared one that discards everything, so callers
  // need no null test. The handles read the member directly instead and skip their work when it is
  // null.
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
  // Without a collector the span is never opened: no clock reading, no nesting node, and finish()
  // returns 0.
  if (collector_ != nullptr) {
    open(metadata);
  }
}

// Borrows both objects instead of sharing ownership, so they must outlive the span, whose
// destructor may still use them.
Span::Span(Collector& collector, Clock const& clock, ScopeId scope,
           std::span<Metadata const> metadata)
    : collector_(&collector),
      clock_(&clock),
      scope_(scope) {
  open(metadata);
}

void Span::open(std::span<Metadata const> metadata) {
  // Read before the setup below, so the cost of opening counts towards this span.
  start_ = clock_->now();
  metadata_ = MetadataList::approved_only(metadata, rejected_);
  // Needed before the parent is chosen, since another thread may have ended the innermost span and
  // could only clear its flag.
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
  // Must come before active_span is replaced. In the reverse order the node would enclose itself,
  // and prune_active_span() would never leave its loop once the span ended.
  node->enclosing = active_span;
  active_span = node;
  node_ = std::move(node);
  // Set last, with release order, so that a thread that sees the span as active also sees the
  // fields written above.
  active_.store(true, std::memory_order_release);
}

Span::~Span() { finish(); }

// Ends the span once. The exchange lets a single caller through, so a destructor running after an
// explicit finish() gets 0 and writes no second record.
std::int64_t Span::finish() noexcept {
  bool expected = true;
  if (!active_.compare_exchange_strong(expected, false, std::memory_order_acq_rel)) {
    return 0;
  }
  // Read before the bookkeeping below, which would otherwise lengthen the measured time.
  auto const now = clock_->now();
  // Cleared before the pruning, which would otherwise stop at this span's own node. On a foreign
  // thread this flag is all that may change; the opening thread removes the node when it next
  // opens or finishes a span.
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
    // The caller still gets the measured time, although no record is written.
    return duration;
  }
  collector_->record(
      SpanRecord{scope_, parent_, start_, duration, collector_->thread_ordinal(), metadata_});
  return duration;
}

bool Span::active() const noexcept { return active_.load(std::memory_order_acquire); }

void Span::set_outcome(Outcome outcome) noexcept {
  // After finish() the record has been handed over, so a late outcome is ignored. Before that, a
  // new outcome replaces the earlier one, including one given at construction.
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

// Collector and clock are borrowed here, so they must live until the span has finished, on
// whichever thread that happens.
AsyncSpan::AsyncSpan(Collector& collector, Clock const& clock, ScopeId scope,
                     std::span<Metadata const> metadata)
    : collector_(&collector),
      clock_(&clock),
      scope_(scope) {
  open(metadata);
}

// The source gives up its active flag along with its pointers, so its destructor finds nothing to
// finish and the operation is recorded once, by the new owner.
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

// Takes no part in the nesting chain of Span: it has no parent and never becomes one. The
// correlation id identifies the operation instead, so it may end on another thread.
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
  // Asked on the finishing thread, so it may differ from begin_thread_. Both ordinals go into the
  // record, where Span would give up its record.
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
  // Filtered once here and reused by each add(). This needs neither collector nor clock, so it
  // also runs for a context that holds none.
  metadata_ = MetadataList::approved_only(metadata, rejected_);
}

Counter::Counter(Collector& collector, Clock const& clock, MetricId metric,
                 std::span<Metadata const> metadata)
    : collector_(&collector),
      clock_(&clock),
      metric_(metric) {
  metadata_ = MetadataList::approved_only(metadata, rejected_);
}

// Keeps no running total: each call writes its own delta record, so a reader has to sum them.
// Being const, it leaves the handle unchanged.
void Counter::add(std::int64_t delta) const noexcept {
  if (collector_ == nullptr) {
    return;
  }
  // Reported at every record, so each record accounts for the pairs it lost.
  if (rejected_ > 0) {
    // With two refused pairs, three calls to add() report six in total.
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

// Records the value as it stands at this moment. A NaN or infinity is passed on unchecked;
// InMemoryCollector refuses it and counts it as dropped.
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
