#pragma once

// The measuring vocabulary of the workstation and the handles that use it.
//
// Only registered scopes and metrics are ever measured, and only allow-listed
// metadata pairs travel with a measurement: a trace then explains itself and
// can never carry free text picked up from a design or a path. Measuring never
// changes what the measured code does, so nothing here reports an error to the
// caller (apart from building an incomplete Context); every lost measurement
// is counted by the collector as a dropped record instead.

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace orvel::instrumentation {

// ---------------------------------------------------------------------------
// Identifiers

// The identifier of a registered span scope; a type of its own so that a
// scope can never be passed where a metric is meant. All zero is never valid.
struct ScopeId {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  // 32 lowercase hexadecimal digits, high word first, each word zero-padded.
  std::string to_string() const;

  friend constexpr bool operator==(ScopeId const&, ScopeId const&) = default;
};

// The identifier of a registered metric. All zero is never valid.
struct MetricId {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  // 32 lowercase hexadecimal digits, high word first, each word zero-padded.
  std::string to_string() const;

  friend constexpr bool operator==(MetricId const&, MetricId const&) = default;
};

// ---------------------------------------------------------------------------
// Descriptors: the contract that every measurement carries into a trace

enum class ContractAuthority : std::uint8_t { observational = 0 };
enum class MetricUnit : std::uint8_t { count = 0, items = 1, bytes = 2 };
enum class MetricKind : std::uint8_t { counter = 0, gauge = 1 };
enum class MetricTemporality : std::uint8_t { delta = 0, current = 1 };

struct ScopeDescriptor {
  ScopeId id;
  std::string_view name;
  std::string_view contract_version;
  std::string_view owner;
  ContractAuthority authority = ContractAuthority::observational;
  std::string_view claim_scope;
  std::string_view boundary;
  std::string_view description;
};

struct MetricDescriptor {
  MetricId id;
  std::string_view name;
  std::string_view contract_version;
  MetricUnit unit = MetricUnit::count;
  MetricKind metric_kind = MetricKind::counter;
  MetricTemporality temporality = MetricTemporality::delta;
  std::string_view owner;
  ContractAuthority authority = ContractAuthority::observational;
  std::string_view claim_scope;
  std::string_view boundary;
  std::string_view description;
};

inline constexpr std::string_view scope_claim =
    "diagnostic timing only; no product correctness claim";
inline constexpr std::string_view metric_claim =
    "diagnostic measurement only; no product correctness claim";

// Every span scope the system may time, in register order.
inline constexpr std::array<ScopeDescriptor, 24> registered_scopes{{
    {{0xd7a13aff6b6056e1, 0x5d787acf192f2222},
     "application.asc_import",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "command boundary",
     "ASC import command duration"},
    {{0x8bcb335e13d4da7f, 0x5f83b3eac3ab17d7},
     "application.tier_angle_mutation",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "mutation boundary",
     "Tier angle mutation duration"},
    {{0xf34427f3cf85723d, 0x3c712eea8bee3714},
     "application.tier_offset_mutation",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "mutation boundary",
     "Tier offset mutation duration"},
    {{0xe347ff6804a0c2a8, 0x03dfeedfb278be29},
     "application.rebuild.total",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "job submission to termination",
     "End-to-end asynchronous rebuild lifetime"},
    {{0xd85a64ad8af4975f, 0xee493367a5d20a19},
     "application.rebuild.submit",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "submission call",
     "Rebuild submission duration"},
    {{0x22ebb0ba1cd466d0, 0x0b27a59d6a7545fd},
     "application.rebuild.queue_wait",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "queue insertion to worker start",
     "Asynchronous rebuild queue wait"},
    {{0x058538a2812f14ca, 0x7c3892e17dfc1cc9},
     "application.rebuild.worker",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "worker task",
     "Rebuild worker execution duration"},
    {{0x0412e443f3e9b2c6, 0xac57156f2703ebe5},
     "application.rebuild.plane_expansion",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "geometry call",
     "Plane expansion duration"},
    {{0xf6c33486a030d35b, 0xb7e60ff758bbb3b7},
     "application.rebuild.reconstruction",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "geometry call",
     "Reconstruction duration"},
    {{0x492609ab19451301, 0x3f2fd6078f6e1ec1},
     "application.rebuild.cancellation_acknowledgement",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "cancellation request to acknowledgement",
     "Cancellation acknowledgement duration"},
    {{0xffc2360987a5a12c, 0x9233ac1bad5555d8},
     "application.project.save",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "save command",
     "Explicit project save duration"},
    {{0xfb7d431b86c142b6, 0x26a64248a2ea63cf},
     "application.project.autosave",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "autosave command",
     "Project autosave duration"},
    {{0x9054ecf4b4c0f80d, 0x769b8a4b07478177},
     "application.project.open",
     "2",
     "application",
     ContractAuthority::observational,
     scope_claim,
     "open command",
     "Project open duration"},
    {{0x186492b6e7ad7e2f, 0xcfdfc05c8a5627ab},
     "shell.semantic_snapshot.generate",
     "2",
     "shell",
     ContractAuthority::observational,
     scope_claim,
     "workstation semantic snapshot orchestration",
     "Semantic snapshot construction and validation duration"},
    {{0x3f400382aa946fff, 0x6d24f5bd40db3147},
     "renderer.reference_cpu.initialize",
     "2",
     "renderer",
     ContractAuthority::observational,
     scope_claim,
     "renderer initialization",
     "Reference renderer setup duration"},
    {{0x1dc52e99a87340e0, 0xcaf12c3f8767e7ab},
     "renderer.reference_cpu.render",
     "2",
     "renderer",
     ContractAuthority::observational,
     scope_claim,
     "render call",
     "Reference render duration"},
    {{0xed1a7ffca3e6a03a, 0xc8bff4e2db5fb692},
     "renderer.reference_cpu.readback",
     "2",
     "renderer",
     ContractAuthority::observational,
     scope_claim,
     "readback call",
     "Reference readback duration"},
    {{0xb6ae8777c99ea67d, 0x89f6c57f604142bb},
     "renderer.reference_cpu.recovery",
     "2",
     "renderer",
     ContractAuthority::observational,
     scope_claim,
     "recovery call",
     "Reference renderer recovery duration"},
    {{0x37de3f146f16e766, 0xc20e6354cabe2762},
     "desktop.event_pump",
     "2",
     "desktop",
     ContractAuthority::observational,
     scope_claim,
     "frame event phase",
     "Event processing duration"},
    {{0x53038d6288eba215, 0xe18b6f7a7ed62ed7},
     "desktop.imgui_build",
     "2",
     "desktop",
     ContractAuthority::observational,
     scope_claim,
     "frame UI phase",
     "UI construction duration"},
    {{0x3d4aeb7a6cfd1d89, 0x68dd8ad3eec39eb3},
     "desktop.software_ui_render",
     "2",
     "desktop",
     ContractAuthority::observational,
     scope_claim,
     "frame render phase",
     "Software UI rendering duration"},
    {{0x61fb0e279c221978, 0xc69174c7456d852e},
     "desktop.software_present",
     "2",
     "desktop",
     ContractAuthority::observational,
     scope_claim,
     "frame present phase",
     "Software presentation duration"},
    {{0x6d8da862bbd7f13c, 0x6cdbffdbe7b803bc},
     "desktop.frame.total",
     "2",
     "desktop",
     ContractAuthority::observational,
     scope_claim,
     "desktop frame",
     "Total desktop frame duration"},
    {{0x4191610d362ccf05, 0x2803ee1e229a9bb9},
     "desktop.frame.pacing_delay",
     "2",
     "desktop",
     ContractAuthority::observational,
     scope_claim,
     "post-frame pacing delay",
     "Desktop frame pacing sleep"},
}};

// Every metric the system may record, in register order.
inline constexpr std::array<MetricDescriptor, 14> registered_metrics{{
    {{0xf6b8946389c88019, 0xf649d59eff24c01f},
     "resource.application.rebuild_queue_depth",
     "2",
     MetricUnit::items,
     MetricKind::gauge,
     MetricTemporality::current,
     "application",
     ContractAuthority::observational,
     metric_claim,
     "rebuild queue",
     "Current queued rebuild count"},
    {{0x8eb79e2152a6cb35, 0x335f277e95937fcd},
     "resource.geometry.owned_plane_count",
     "2",
     MetricUnit::items,
     MetricKind::gauge,
     MetricTemporality::current,
     "geometry",
     ContractAuthority::observational,
     metric_claim,
     "rebuild result",
     "Current owned plane count"},
    {{0x6c7435858ea4d471, 0xa19950cfb4539959},
     "resource.geometry.owned_vertex_count",
     "2",
     MetricUnit::items,
     MetricKind::gauge,
     MetricTemporality::current,
     "geometry",
     ContractAuthority::observational,
     metric_claim,
     "rebuild result",
     "Current owned vertex count"},
    {{0x385a3c92790d9104, 0x32ba768ee1643883},
     "resource.geometry.owned_triangle_count",
     "2",
     MetricUnit::items,
     MetricKind::gauge,
     MetricTemporality::current,
     "geometry",
     ContractAuthority::observational,
     metric_claim,
     "rebuild result",
     "Current owned triangle count"},
    {{0x8fe8c8042025acfe, 0x8bf75ceb5dced5ef},
     "resource.project.archive_bytes",
     "2",
     MetricUnit::bytes,
     MetricKind::gauge,
     MetricTemporality::current,
     "application",
     ContractAuthority::observational,
     metric_claim,
     "successful project archive operation",
     "Byte size of the successfully saved or opened archive"},
    {{0x7d10843a713c7e09, 0x6e5177948d48e91f},
     "resource.renderer.reference_cpu.scene_vertex_count",
     "2",
     MetricUnit::items,
     MetricKind::gauge,
     MetricTemporality::current,
     "renderer",
     ContractAuthority::observational,
     metric_claim,
     "submitted scene",
     "Current reference scene vertex count"},
    {{0x0832e18243e453c3, 0x246f7e3ceea48c6e},
     "resource.renderer.reference_cpu.scene_triangle_count",
     "2",
     MetricUnit::items,
     MetricKind::gauge,
     MetricTemporality::current,
     "renderer",
     ContractAuthority::observational,
     metric_claim,
     "submitted scene",
     "Current reference scene triangle count"},
    {{0x49f11319b01dddac, 0x464140d7fe95ba2f},
     "resource.renderer.reference_cpu.scene_owned_bytes",
     "2",
     MetricUnit::bytes,
     MetricKind::gauge,
     MetricTemporality::current,
     "renderer",
     ContractAuthority::observational,
     metric_claim,
     "submitted scene",
     "Logical bytes owned by the current CPU reference scene"},
    {{0xd391ea2e52471800, 0x407db36940bdb987},
     "resource.renderer.reference_cpu.frame_rgba8_bytes",
     "2",
     MetricUnit::bytes,
     MetricKind::gauge,
     MetricTemporality::current,
     "renderer",
     ContractAuthority::observational,
     metric_claim,
     "rendered frame",
     "Current RGBA8 frame storage"},
    {{0x7e5fc58d68822aa6, 0x83884a59a28aa8bf},
     "scene.renderer.reference_cpu.submitted_count",
     "2",
     MetricUnit::count,
     MetricKind::counter,
     MetricTemporality::delta,
     "renderer",
     ContractAuthority::observational,
     metric_claim,
     "accepted scene",
     "Accepted CPU reference scene increment"},
    {{0x47031c1199ffb19d, 0xb93ab15544697f7f},
     "scene.renderer.reference_cpu.completed_count",
     "2",
     MetricUnit::count,
     MetricKind::counter,
     MetricTemporality::delta,
     "renderer",
     ContractAuthority::observational,
     metric_claim,
     "completed scene",
     "Successfully rendered CPU reference scene increment"},
    {{0x4fde619f59c158cb, 0xe613b5e661b2972c},
     "frame.renderer.reference_cpu.completed_count",
     "2",
     MetricUnit::count,
     MetricKind::counter,
     MetricTemporality::delta,
     "renderer",
     ContractAuthority::observational,
     metric_claim,
     "completed frame",
     "Successfully completed CPU reference frame increment"},
    {{0x89f626f3a5960d98, 0x922840ad98128b53},
     "frame.desktop.completed_count",
     "2",
     MetricUnit::count,
     MetricKind::counter,
     MetricTemporality::delta,
     "desktop",
     ContractAuthority::observational,
     metric_claim,
     "completed frame",
     "Completed frame increment"},
    {{0x09b442f8ddc1bcd6, 0x47af980f34628b9d},
     "quality.instrumentation.dropped_record_count",
     "2",
     MetricUnit::count,
     MetricKind::gauge,
     MetricTemporality::current,
     "instrumentation",
     ContractAuthority::observational,
     metric_claim,
     "collector snapshot",
     "Current rejected or dropped records"},
}};

std::span<ScopeDescriptor const> scope_descriptors() noexcept;
std::span<MetricDescriptor const> metric_descriptors() noexcept;

// The registered name or descriptor; empty for an identifier outside the register.
std::optional<std::string_view> name(ScopeId id) noexcept;
std::optional<std::string_view> name(MetricId id) noexcept;
std::optional<ScopeDescriptor> descriptor(ScopeId id) noexcept;
std::optional<MetricDescriptor> descriptor(MetricId id) noexcept;

// ---------------------------------------------------------------------------
// Metadata: the closed allow-list of pairs a measurement may carry

enum class MetadataKey : std::uint8_t {
  subsystem = 0,
  operation = 1,
  outcome = 2,
  build_configuration = 3,
};

enum class MetadataValue : std::uint8_t {
  instrumentation = 0,
  benchmark = 1,
  span = 2,
  counter = 3,
  gauge = 4,
  benchmark_iteration = 5,
  success = 6,
  failure = 7,
  cancelled = 8,
  debug = 9,
  release = 10,
};

struct Metadata {
  MetadataKey key = MetadataKey::subsystem;
  MetadataValue value = MetadataValue::instrumentation;

  friend constexpr bool operator==(Metadata const&, Metadata const&) = default;
};

// The enumerator's name, or "unknown" for a value outside its enumeration.
std::string_view name(ContractAuthority value) noexcept;
std::string_view name(MetricUnit value) noexcept;
std::string_view name(MetricKind value) noexcept;
std::string_view name(MetricTemporality value) noexcept;
std::string_view name(MetadataKey value) noexcept;
std::string_view name(MetadataValue value) noexcept;

// The pair named by two texts (compared byte for byte), when it is allow-listed.
std::expected<Metadata, std::string_view> approved_metadata(std::string_view key,
                                                            std::string_view value);

// Whether the value belongs to its key's row of the allow-list.
bool is_approved(Metadata pair) noexcept;

// At most four pairs held inline, so that a record copies them without
// allocating. The slots are plain data: a list assembled by hand may break
// the rules, which valid() detects and the trace export honours.
struct MetadataList {
  static constexpr std::size_t max_entries = 4;

  std::array<Metadata, max_entries> entries{};
  std::uint8_t count = 0;

  // The list of the given pairs in order; fails on more than four pairs, a
  // pair outside the allow-list, or a repeated key.
  static std::expected<MetadataList, std::string_view> create(std::span<Metadata const> pairs);

  // The approved pairs, the last value of a repeated key winning; every pair
  // not taken as a new entry is counted in `rejected` (saturating).
  static MetadataList approved_only(std::span<Metadata const> pairs, std::uint64_t& rejected);

  // Sets the key's value, or appends the pair when there is room. False when
  // the pair is not approved or the list is full of other keys.
  bool insert_or_assign(Metadata pair) noexcept;

  // At most four pairs, each approved, no key twice.
  bool valid() const noexcept;

  friend constexpr bool operator==(MetadataList const&, MetadataList const&) = default;
};

// ---------------------------------------------------------------------------
// Clocks

class Clock {
 public:
  virtual ~Clock() = default;
  // Nanoseconds of a monotonic clock.
  virtual std::int64_t now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  std::int64_t now() const override;
};

// ---------------------------------------------------------------------------
// Records: plain values copied into a collector

struct SpanRecord {
  ScopeId scope;
  std::optional<ScopeId> parent;
  std::int64_t start = 0;
  std::int64_t duration = 0;
  std::uint32_t thread = 0;
  MetadataList metadata;

  friend bool operator==(SpanRecord const&, SpanRecord const&) = default;
};

struct CounterRecord {
  MetricId metric;
  std::int64_t timestamp = 0;
  std::int64_t delta = 0;
  std::uint32_t thread = 0;
  MetadataList metadata;

  friend bool operator==(CounterRecord const&, CounterRecord const&) = default;
};

struct GaugeRecord {
  MetricId metric;
  std::int64_t timestamp = 0;
  double value = 0.0;
  std::uint32_t thread = 0;
  MetadataList metadata;

  friend bool operator==(GaugeRecord const&, GaugeRecord const&) = default;
};

struct AsyncRecord {
  ScopeId scope;
  std::uint64_t correlation_id = 0;
  std::int64_t start = 0;
  std::int64_t duration = 0;
  std::uint32_t begin_thread = 0;
  std::uint32_t end_thread = 0;
  MetadataList metadata;

  friend bool operator==(AsyncRecord const&, AsyncRecord const&) = default;
};

using Record = std::variant<SpanRecord, CounterRecord, GaugeRecord, AsyncRecord>;

struct CollectorSnapshot {
  std::vector<Record> records;  // in arrival order
  std::uint64_t capacity = 0;
  std::uint64_t dropped = 0;
};

// ---------------------------------------------------------------------------
// Collectors

// A sink of records. Nothing here throws at the measured code: a collector
// that cannot keep a record counts it as dropped.
class Collector {
 public:
  virtual ~Collector() = default;
  virtual void record(Record const& record) noexcept = 0;
  // Counts `count` measurements lost before they became records.
  virtual void reject(std::uint64_t count) noexcept;
  // The calling thread's ordinal as written into records; by default the
  // process-wide ordinal of the thread.
  virtual std::uint32_t thread_ordinal() noexcept;
};

class NullCollector final : public Collector {
 public:
  void record(Record const& record) noexcept override;
  void reject(std::uint64_t count) noexcept override;
};

// Keeps at most `capacity` records for the trace export. The store is reserved
// in full at construction so that recording never allocates; every call is
// serialised on one mutex. Thread ordinals are this collector's own, dense
// from 0 in the order threads first ask for one.
class InMemoryCollector final : public Collector {
 public:
  explicit InMemoryCollector(std::uint64_t capacity);
  ~InMemoryCollector() override;
  InMemoryCollector(InMemoryCollector const&) = delete;
  InMemoryCollector& operator=(InMemoryCollector const&) = delete;

  void record(Record const& record) noexcept override;
  void reject(std::uint64_t count) noexcept override;
  std::uint32_t thread_ordinal() noexcept override;

  CollectorSnapshot capture() const;
  std::vector<Record> snapshot() const;
  std::uint64_t size() const;
  std::uint64_t capacity() const noexcept;
  std::uint64_t dropped() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// ---------------------------------------------------------------------------
// Handles

// What instrumented code is handed: a collector and a clock, both or neither.
// A default Context is disabled: its spans and metrics read no clock and take
// no lock.
class Context {
 public:
  Context() = default;
  // Throws std::invalid_argument when either pointer is null.
  Context(std::shared_ptr<Collector> collector, std::shared_ptr<Clock const> clock);

  bool enabled() const noexcept { return collector_ != nullptr; }
  // The held collector and clock, or a shared NullCollector and SteadyClock.
  Collector& collector() const noexcept;
  Clock const& clock() const noexcept;

 private:
  friend class Span;
  friend class AsyncSpan;
  friend class Counter;
  friend class Gauge;

  std::shared_ptr<Collector> collector_;
  std::shared_ptr<Clock const> clock_;
};

enum class Outcome : std::uint8_t { success = 0, failure = 1, cancelled = 2 };

// One link of a thread's chain of open spans. A node may be ended from another
// thread than the one whose chain holds it, hence the atomic flag.
struct SpanNestingNode {
  ScopeId scope;
  Collector const* collector = nullptr;  // identity only, not owned
  std::shared_ptr<SpanNestingNode> enclosing;
  std::atomic<bool> active{true};
};

// A timed scope that starts and ends on one thread. Its parent is the scope of
// the innermost span still open on the same thread for the same collector.
class Span {
 public:
  Span(Context const& context, ScopeId scope, std::span<Metadata const> metadata = {});
  Span(Collector& collector, Clock const& clock, ScopeId scope,
       std::span<Metadata const> metadata = {});
  ~Span();
  Span(Span const&) = delete;
  Span& operator=(Span const&) = delete;
  Span(Span&&) = delete;
  Span& operator=(Span&&) = delete;

  // Ends the span once and returns its duration in nanoseconds; 0 when it
  // was no longer active. Finished on a foreign thread it records nothing.
  std::int64_t finish() noexcept;
  bool active() const noexcept;
  void set_outcome(Outcome outcome) noexcept;
  void set_outcome(bool succeeded) noexcept;

 private:
  void open(std::span<Metadata const> metadata);

  std::shared_ptr<Collector> collector_share_;
  std::shared_ptr<Clock const> clock_share_;
  Collector* collector_ = nullptr;
  Clock const* clock_ = nullptr;
  ScopeId scope_;
  std::optional<ScopeId> parent_;
  std::int64_t start_ = 0;
  MetadataList metadata_;
  std::shared_ptr<SpanNestingNode> node_;
  std::thread::id thread_;
  std::uint64_t rejected_ = 0;
  std::atomic<bool> active_{false};
};

// A timed scope that may end on another thread than it began on; it takes no
// part in nesting and is matched to its end by a process-wide correlation id.
class AsyncSpan {
 public:
  AsyncSpan(Context const& context, ScopeId scope, std::span<Metadata const> metadata = {});
  AsyncSpan(Collector& collector, Clock const& clock, ScopeId scope,
            std::span<Metadata const> metadata = {});
  // Takes the span over; the source is inactive for good.
  AsyncSpan(AsyncSpan&& other) noexcept;
  ~AsyncSpan();
  AsyncSpan(AsyncSpan const&) = delete;
  AsyncSpan& operator=(AsyncSpan const&) = delete;
  AsyncSpan& operator=(AsyncSpan&&) = delete;

  std::int64_t finish() noexcept;
  bool active() const noexcept;
  void set_outcome(Outcome outcome) noexcept;
  void set_outcome(bool succeeded) noexcept;
  std::uint64_t correlation_id() const noexcept { return correlation_id_; }

 private:
  void open(std::span<Metadata const> metadata);

  std::shared_ptr<Collector> collector_share_;
  std::shared_ptr<Clock const> clock_share_;
  Collector* collector_ = nullptr;
  Clock const* clock_ = nullptr;
  ScopeId scope_;
  std::uint64_t correlation_id_ = 0;
  std::int64_t start_ = 0;
  std::uint32_t begin_thread_ = 0;
  MetadataList metadata_;
  std::uint64_t rejected_ = 0;
  std::atomic<bool> active_{false};
};

// A running total: one CounterRecord per add.
class Counter {
 public:
  Counter(Context const& context, MetricId metric, std::span<Metadata const> metadata = {});
  Counter(Collector& collector, Clock const& clock, MetricId metric,
          std::span<Metadata const> metadata = {});

  void add(std::int64_t delta) const noexcept;

 private:
  std::shared_ptr<Collector> collector_share_;
  std::shared_ptr<Clock const> clock_share_;
  Collector* collector_ = nullptr;
  Clock const* clock_ = nullptr;
  MetricId metric_;
  MetadataList metadata_;
  std::uint64_t rejected_ = 0;
};

// A current level: one GaugeRecord per set.
class Gauge {
 public:
  Gauge(Context const& context, MetricId metric, std::span<Metadata const> metadata = {});
  Gauge(Collector& collector, Clock const& clock, MetricId metric,
        std::span<Metadata const> metadata = {});

  void set(double value) const noexcept;

 private:
  std::shared_ptr<Collector> collector_share_;
  std::shared_ptr<Clock const> clock_share_;
  Collector* collector_ = nullptr;
  Clock const* clock_ = nullptr;
  MetricId metric_;
  MetadataList metadata_;
  std::uint64_t rejected_ = 0;
};

// ---- The performance trace --------------------------------------------
// A collector's records as one trace-event JSON document that trace viewers
// read, with the registered contract of every scope and metric written beside
// each event so that a trace explains itself.

inline constexpr std::string_view chrome_trace_schema = "orvel-performance-trace-v2";

// At most this many records are written into one trace; the rest count as
// truncated and dropped.
inline constexpr std::uint64_t chrome_trace_record_limit = 65536;

// The document on one line. Pure: it formats, it writes no file.
std::string chrome_trace_json(CollectorSnapshot const& snapshot);
std::string chrome_trace_json(std::span<Record const> records, std::uint64_t capacity,
                              std::uint64_t dropped);

// A text as a JSON string literal, quotes included, as every string of the
// trace is written: tab, line feed, carriage return, quotation mark and
// backslash take their two-character escapes, any other control byte and
// every byte that is not part of well-formed UTF-8 become "?", and all else
// is copied unchanged, so the document always parses.
std::string trace_string(std::string_view text);

}  // namespace orvel::instrumentation
