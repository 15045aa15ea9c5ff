// A collector's records written as one trace-event JSON document.
#include "instrumentation/instrumentation.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>

namespace orvel::instrumentation {

namespace {

// Turns a collector's records into one JSON text in the trace-event format. chrome_trace_json caps
// the number of records, finds the earliest time among those it keeps, and visits each with a
// TraceWriter that appends straight to the shared output string; an event for lost records and the
// metadata follow. Times are written relative to that earliest time. The append helpers hold the
// rules for strings and numbers, the writer places the commas within a record, and
// chrome_trace_json those between records.
constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 when
// the bytes there are not one (stray continuation, overlong form, surrogate,
// beyond U+10FFFF, or cut short).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) noexcept {
  auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char const lead = byte(at);
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xbf;
  // C0 and C1 are not accepted as leads, since they could only begin overlong two-byte forms.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // After E0 a second byte below A0 would be overlong, and after ED one above 9F would encode a
    // surrogate: ED 9F BF passes, ED A0 80 does not.
    if (lead == 0xe0) {
      second_low = 0xa0;
    } else if (lead == 0xed) {
      second_high = 0x9f;
    }
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    // F0 needs a second byte of at least 90 to reach U+10000, and F4 one of at most 8F to stay
    // within U+10FFFF.
    if (lead == 0xf0) {
      second_low = 0x90;
    } else if (lead == 0xf4) {
      second_high = 0x8f;
    }
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end of a sequence cut
  // short.
  if (text.size() - at < length) {
    return 0;
  }
  if (byte(at + 1) < second_low || byte(at + 1) > second_high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) {
      return 0;
    }
  }
  return length;
}

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t at = 0;
  while (at < text.size()) {
    char const c = text[at];
    auto const byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      // A well-formed sequence is copied whole. A bad byte costs one question mark and a step of
      // one byte, so valid text right after it is kept.
      if (auto const length = utf8_sequence_length(text, at); length > 0) {
        out.append(text.substr(at, length));
        at += length;
      } else {
        out.push_back('?');
        ++at;
      }
      continue;
    }
    switch (c) {
      case '\t':
        out.append("\\t");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      default:
        // JSON forbids raw control characters in a string, so those without a case above are
        // replaced, not escaped; 0x7F passes through.
        out.push_back(byte < 0x20 ? '?' : c);
        break;
    }
    ++at;
  }
  out.push_back('"');
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  // The longest 64-bit values take 20 characters, so to_chars has room and its error code need not
  // be read.
  std::array<char, 24> buffer{};
  auto const result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

// Nanoseconds as microseconds with three decimals, computed exactly in
// integers rather than through a floating-point division.
void append_microseconds(std::string& out, std::int64_t nanoseconds) {
  // A negative time is written as 0.000. For 1234567 nanoseconds the whole part is 1234 and the
  // digits are 5, 6 and 7; writing each digit by itself keeps the leading zeros, so 5 nanoseconds
  // gives 0.005.
  auto const value = static_cast<std::uint64_t>(std::max<std::int64_t>(nanoseconds, 0));
  append_integer(out, value / 1000);
  out.push_back('.');
  auto const fraction = value % 1000;
  out.push_back(static_cast<char>('0' + fraction / 100));
  out.push_back(static_cast<char>('0' + fraction / 10 % 10));
  out.push_back(static_cast<char>('0' + fraction % 10));
}

void append_gauge_value(std::string& out, double value) {
  // JSON has no number for infinity or NaN.
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  // The largest double has 309 integer digits; 17 decimals, sign and point
  // fit comfortably as well.
  std::array<char, 400> buffer{};
  auto const result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, 17);
  out.append(buffer.data(), result.ptr);
}

void append_correlation_id(std::string& out, std::uint64_t id) {
  static constexpr char digits[] = "0123456789abcdef";
  out.push_back('"');
  // Starts at the top four bits and writes sixteen digits, zeros included, so 255 ends in ff after
  // fourteen zeros. The id is quoted because a reader that holds JSON numbers as doubles would
  // lose exactness above 2 to the power of 53.
  for (int shift = 60; shift >= 0; shift -= 4) {
    out.push_back(digits[(id >> shift) & 0xf]);
  }
  out.push_back('"');
}

// `"name":` with the name escaped like every other trace string.
void append_key(std::string& out, std::string_view key) {
  append_string(out, key);
  out.push_back(':');
}

// The leading comma means that this may only follow a member already written in the same object.
void append_member(std::string& out, std::string_view key, std::string_view text) {
  out.push_back(',');
  append_key(out, key);
  append_string(out, text);
}

// Holds the output by reference, so the string must outlive the writer. The write overloads match
// the record types that chrome_trace_json visits, and none leaves a trailing comma.
class TraceWriter {
 public:
  TraceWriter(std::string& out, std::int64_t origin) : out_(out), origin_(origin) {}

  void write(SpanRecord const& record) {
    open_event(scope_name(record.scope), "X");
    out_.append(",\"pid\":1");
    append_thread(record.thread);
    append_time("ts", record.start);
    out_.append(",\"dur\":");
    append_microseconds(out_, record.duration);
    append_scope_arguments(record.scope, record.parent, record.metadata);
    out_.push_back('}');
  }

  void write(CounterRecord const& record) {
    // write_metric calls the lambda right after the reading's key, so it must append exactly one
    // JSON value.
    write_metric(record, "i", "delta", [&] { append_integer(out_, record.delta); });
  }

  void write(GaugeRecord const& record) {
    write_metric(record, "C", "value", [&] { append_gauge_value(out_, record.value); });
  }

  // Counters are thread-scoped instant events, gauges counter events; both
  // carry the metric's id, its one reading and its contract.
  template <class MetricRecord, class AppendReading>
  void write_metric(MetricRecord const& record, std::string_view phase,
                    std::string_view reading_key, AppendReading append_reading) {
    open_event(metric_name(record.metric), phase);
    if (phase == "i") out_.append(",\"s\":\"t\"");
    out_.append(",\"pid\":1");
    append_thread(record.thread);
    append_time("ts", record.timestamp);
    out_.append(",\"args\":{");
    append_key(out_, "metric_id");
    append_string(out_, record.metric.to_string());
    out_.push_back(',');
    append_key(out_, reading_key);
    append_reading();
    append_metric_contract(record.metric);
    append_metadata(record.metadata);
    out_.append("}}");
  }

  void write(AsyncRecord const& record) {
    write_async_event(record, "b", record.begin_thread, record.start);
    // One record gives two events, so the comma between them is written here.
    out_.push_back(',');
    std::int64_t end = record.start;
    if (record.duration > 0) {
      // Compares by subtraction so that the sum cannot overflow; an end beyond the 64-bit range is
      // held at its limit. A duration of zero or less ends at the start.
      end = record.start > max_i64 - record.duration ? max_i64 : record.start + record.duration;
    }
    write_async_event(record, "e", record.end_thread, end);
  }

  void write_dropped_event(std::uint64_t dropped) {
    constexpr MetricId metric = registered_metrics[13].id;
    // Ties the index to the name, so reordering the registered metrics stops the build instead of
    // mislabelling this count.
    static_assert(registered_metrics[13].name == "quality.instrumentation.dropped_record_count");
    open_event(registered_metrics[13].name, "C");
    out_.append(",\"pid\":1,\"tid\":0,\"ts\":0.000,\"args\":{");
    append_key(out_, "metric_id");
    append_string(out_, metric.to_string());
    out_.push_back(',');
    append_key(out_, "value");
    append_integer(out_, dropped);
    append_metric_contract(metric);
    out_.append("}}");
  }

 private:
  static std::string_view scope_name(ScopeId id) { return name(id).value_or("unregistered_scope"); }
  static std::string_view metric_name(MetricId id) {
    return name(id).value_or("unregistered_metric");
  }

  // `{"name":…,"cat":"orvel","ph":…`; the caller continues with "pid"
  // (after "s" for an instant event).
  void open_event(std::string_view event_name, std::string_view phase) {
    out_.push_back('{');
    append_key(out_, "name");
    append_string(out_, event_name);
    out_.append(",\"cat\":\"orvel\",\"ph\":\"");
    out_.append(phase);
    out_.push_back('"');
  }

  void append_thread(std::uint32_t thread) {
    out_.append(",\"tid\":");
    append_integer(out_, thread);
  }

  void append_time(std::string_view key, std::int64_t time) {
    out_.push_back(',');
    append_key(out_, key);
    std::int64_t relative = 0;
    if (time > origin_) {
      // Subtracts as unsigned because the signed difference can overflow: from the lowest 64-bit
      // time to the highest it is 2 to the power of 64 less 1, which is then held at the signed
      // limit. A time at or before the origin stays 0.
      auto const difference =
          static_cast<std::uint64_t>(time) - static_cast<std::uint64_t>(origin_);
      relative = difference > static_cast<std::uint64_t>(max_i64)
                     ? max_i64
                     : static_cast<std::int64_t>(difference);
    }
    append_microseconds(out_, relative);
  }

  void write_async_event(AsyncRecord const& record, std::string_view phase, std::uint32_t thread,
                         std::int64_t time) {
    open_event(scope_name(record.scope), phase);
    out_.append(",\"pid\":1");
    append_thread(thread);
    out_.append(",\"id\":");
    append_correlation_id(out_, record.correlation_id);
    append_time("ts", time);
    append_scope_arguments(record.scope, std::nullopt, record.metadata);
    out_.push_back('}');
  }

  void append_scope_arguments(ScopeId scope, std::optional<ScopeId> const& parent,
                              MetadataList const& metadata) {
    out_.append(",\"args\":{");
    append_key(out_, "scope_id");
    append_string(out_, scope.to_string());
    // An unregistered scope still gives a complete event, with its id and metadata but without
    // these contract members.
    if (auto const found = descriptor(scope)) {
      append_member(out_, "contract_version", found->contract_version);
      append_member(out_, "owner", found->owner);
      append_member(out_, "authority", name(found->authority));
      append_member(out_, "claim_scope", found->claim_scope);
      append_member(out_, "boundary", found->boundary);
      append_member(out_, "description", found->description);
    }
    if (parent) {
      append_member(out_, "parent_scope_id", parent->to_string());
    }
    append_metadata(metadata);
    out_.push_back('}');
  }

  void append_metric_contract(MetricId metric) {
    auto const found = descriptor(metric);
    // Leaves the id and the reading in place when the metric is not registered.
    if (!found) {
      return;
    }
    append_member(out_, "contract_version", found->contract_version);
    append_member(out_, "unit", name(found->unit));
    append_member(out_, "metric_kind", name(found->metric_kind));
    append_member(out_, "temporality", name(found->temporality));
    append_member(out_, "owner", found->owner);
    append_member(out_, "authority", name(found->authority));
    append_member(out_, "claim_scope", found->claim_scope);
    append_member(out_, "boundary", found->boundary);
    append_member(out_, "description", found->description);
  }

  // A list that breaks the allow-list rules is left out whole rather than
  // written in part.
  void append_metadata(MetadataList const& metadata) {
    if (!metadata.valid()) {
      return;
    }
    for (std::uint8_t i = 0; i < metadata.count; ++i) {
      append_member(out_, name(metadata.entries[i].key), name(metadata.entries[i].value));
    }
  }

  std::string& out_;
  std::int64_t origin_;
};

std::int64_t record_time(Record const& record) {
  return std::visit(
      [](auto const& r) -> std::int64_t {
        using T = std::decay_t<decltype(r)>;
        // A record type added to the variant needs a timestamp member or a place in this test, or
        // the visit will not compile.
        if constexpr (std::is_same_v<T, SpanRecord> || std::is_same_v<T, AsyncRecord>) {
          return r.start;
        } else {
          return r.timestamp;
        }
      },
      record);
}

}  // namespace

std::string trace_string(std::string_view text) {
  std::string out;
  // The two extra bytes are for the quotes; escapes can still make the text grow beyond this.
  out.reserve(text.size() + 2);
  append_string(out, text);
  return out;
}

std::string chrome_trace_json(CollectorSnapshot const& snapshot) {
  return chrome_trace_json(snapshot.records, snapshot.capacity, snapshot.dropped);
}

std::string chrome_trace_json(std::span<Record const> records, std::uint64_t capacity,
                              std::uint64_t dropped) {
  // Keeps the leading records up to the smallest of the three limits. With 10 records, a capacity
  // of 8 and 3 already dropped, 8 are recorded, 2 truncated and 5 reported as dropped, provided
  // the fixed limit is not lower.
  std::uint64_t const recorded =
      std::min({static_cast<std::uint64_t>(records.size()), capacity, chrome_trace_record_limit});
  std::uint64_t const truncated = records.size() - recorded;
  // Holds the total at the largest value instead of letting it wrap round to a small one.
  std::uint64_t const dropped_total = truncated > max_u64 - dropped ? max_u64 : dropped + truncated;
  auto const written = records.first(static_cast<std::size_t>(recorded));

  std::int64_t origin = 0;
  if (!written.empty()) {
    // Every written record is searched because they need not be in time order; records cut off by
    // the cap do not count. Without records the origin stays 0.
    origin = record_time(written.front());
    for (auto const& record : written) {
      origin = std::min(origin, record_time(record));
    }
  }

  std::string out;
  out.reserve(256 + written.size() * 512);
  out.append("{\"traceEvents\":[");
  TraceWriter writer(out, origin);
  for (auto const& record : written) {
    std::visit([&writer](auto const& r) { writer.write(r); }, record);
    // This comma is valid even after the last record, because the dropped event always follows,
    // also for a count of 0.
    out.push_back(',');
  }
  writer.write_dropped_event(dropped_total);
  out.append("],\"displayTimeUnit\":\"ns\",\"metadata\":{\"schema\":");
  append_string(out, chrome_trace_schema);
  out.append(",\"capacity\":");
  append_integer(out, capacity);
  out.append(",\"recorded\":");
  append_integer(out, recorded);
  out.append(",\"dropped\":");
  append_integer(out, dropped_total);
  // Already contained in the dropped total, so a reader must not add the two.
  out.append(",\"truncated\":");
  append_integer(out, truncated);
  out.append("}}");
  return out;
}

}  // namespace orvel::instrumentation
