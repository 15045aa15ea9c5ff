#pragma once

// The performance trace: a collector's records as one trace-event JSON
// document that trace viewers read, with the registered contract of every
// scope and metric written beside each event so that a trace explains itself.

#include "instrumentation/instrumentation.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvel::instrumentation {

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
