// The clocks and the collectors that keep measurements.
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

using detail::is_zero;
using detail::max_u32;
using detail::saturating_add;

namespace {

// Process-wide thread ordinals, handed out once per thread.
std::atomic<std::uint64_t> next_thread_ordinal{0};
// Empty until this thread first asks for an ordinal; from then on the thread reuses the stored
// value and leaves the shared counter alone.
thread_local std::optional<std::uint32_t> process_thread_ordinal;

// Tells whether a record may be stored. The metadata is checked first for all kinds, then the id
// and the value fields that the kind carries.
bool record_is_valid(Record const& record) noexcept {
  return std::visit(
      [](auto const& r) noexcept {
        using T = std::decay_t<decltype(r)>;
        if (!r.metadata.valid()) {
          return false;
        }
        if constexpr (std::is_same_v<T, SpanRecord>) {
          return !is_zero(r.scope) && r.duration >= 0;
        } else if constexpr (std::is_same_v<T, CounterRecord>) {
          return !is_zero(r.metric);
        } else if constexpr (std::is_same_v<T, GaugeRecord>) {
          // NaN and the infinities are refused here, so the store holds finite gauge values only.
          return !is_zero(r.metric) && std::isfinite(r.value);
        } else {
          return !is_zero(r.scope) && r.correlation_id != 0 && r.duration >= 0;
        }
      },
      record);
}

}  // namespace

// ---------------------------------------------------------------------------
// Clocks and collectors

std::int64_t SteadyClock::now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Collector::reject(std::uint64_t) noexcept {}

std::uint32_t Collector::thread_ordinal() noexcept {
  if (!process_thread_ordinal) {
    // Relaxed order is enough: only the uniqueness of the number matters, and no other data is
    // published through the counter.
    auto const next = next_thread_ordinal.fetch_add(1, std::memory_order_relaxed);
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
      // Leaving here also keeps the cast below from cutting off a 64-bit capacity where size_t is
      // narrower.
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
  // Entries are not erased, so the size of the map is the next free ordinal. A thread id that the
  // system reuses after a thread has ended finds the old entry and shares its ordinal.
  std::unordered_map<std::thread::id, std::uint32_t> thread_ordinals;
  // Const after construction, which is why capacity() reads it without taking the mutex.
  std::uint64_t const capacity;
  std::uint64_t dropped = 0;
};

InMemoryCollector::InMemoryCollector(std::uint64_t capacity)
    : state_(std::make_unique<State>(capacity)) {}

InMemoryCollector::~InMemoryCollector() = default;

void InMemoryCollector::record(Record const& record) noexcept {
  // Locking is deferred so that lock() runs inside the try block; an exception leaving this
  // noexcept method would end the program.
  std::unique_lock<std::mutex> lock(state_->mutex, std::defer_lock);
  try {
    lock.lock();
  } catch (std::system_error const&) {
    return;  // without the lock the dropped count cannot be touched either
  }
  // The size test and the push below stay under one lock, so concurrent recorders cannot exceed
  // the capacity. With capacity 0 every record ends up in the dropped count.
  if (!record_is_valid(record) || state_->records.size() >= state_->capacity) {
    state_->dropped = saturating_add(state_->dropped, 1);
    return;
  }
  try {
    state_->records.push_back(record);
  } catch (...) {
    state_->dropped = saturating_add(state_->dropped, 1);
  }
}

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
  if (auto const found = state_->thread_ordinals.find(self);
      found != state_->thread_ordinals.end()) {
    return found->second;
  }
  auto const known = static_cast<std::uint64_t>(state_->thread_ordinals.size());
  // The first thread gets 0, the second 1, and so on up to max_u32. Threads beyond that share
  // max_u32, and each such call adds one to the dropped count.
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
    return 0;
  }
}

CollectorSnapshot InMemoryCollector::capture() const {
  // Records and dropped count are copied under one lock and so belong to the same moment, which
  // separate calls to snapshot() and dropped() cannot promise while others record.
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

}  // namespace orvel::instrumentation
