// Tests of the performance trace document.
#include "instrumentation/instrumentation.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvel::instrumentation {
namespace {

using enum MetadataKey;
using enum MetadataValue;
using nlohmann::json;
using namespace std::string_view_literals;

// These limits feed the saturation tests below, where a sum or difference leaves the 64-bit range.
constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t min_i64 = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

// Copies the pairs as given, with no check for repeated keys, so a test can build a list that
// names outcome twice. The caller must pass no more pairs than entries has room for.
MetadataList pairs(std::initializer_list<Metadata> list) {
  MetadataList result;
  // The count grows with each copy, so the pairs keep their order and count ends as the number of
  // filled entries.
  for (auto const pair : list) {
    result.entries[result.count++] = pair;
  }
  return result;
}

// The text stops right after "value": so that a test can put the dropped count between this part
// and dropped_event_contract.
constexpr std::string_view dropped_event_prefix =
    R"({"name":"quality.instrumentation.dropped_record_count","cat":"orvel","ph":"C","pid":1,"tid":0,"ts":0.000,)"
    R"("args":{"metric_id":"09b442f8ddc1bcd647af980f34628b9d","value":)";
constexpr std::string_view dropped_event_contract =
    R"(,"contract_version":"2","unit":"count","metric_kind":"gauge","temporality":"current",)"
    R"("owner":"instrumentation","authority":"observational",)"
    R"("claim_scope":"diagnostic measurement only; no product correctness claim",)"
    R"("boundary":"collector snapshot","description":"Current rejected or dropped records"}})";

// With no records there is no earliest time to measure from, and the closing event still appears,
// at ts 0.000.
TEST(ChromeTrace, EmptySnapshotHasOnlyTheDroppedRecordsEvent) {
  std::string const expected =
      std::string(R"({"traceEvents":[)") + std::string(dropped_event_prefix) + "0" +
      std::string(dropped_event_contract) +
      R"(],"displayTimeUnit":"ns","metadata":{"schema":"orvel-performance-trace-v2",)"
      R"("capacity":65536,"recorded":0,"dropped":0,"truncated":0}})";
  // The whole text is compared, so key order, number format and the lack of spaces are part of the
  // contract too.
  EXPECT_EQ(chrome_trace_json(CollectorSnapshot{{}, 65536, 0}), expected);
  // The expected text spells the schema name out; this ties the public constant to the same words.
  EXPECT_EQ(chrome_trace_schema, "orvel-performance-trace-v2");
}

// One record of every kind, registered and not, with parents, metadata, a
// negative duration, a broken metadata list and a NaN gauge.
TEST(ChromeTrace, KnownSnapshotIsWrittenByteForByte) {
  CollectorSnapshot snapshot;
  snapshot.capacity = 100;
  snapshot.dropped = 2;
  // The earliest time, 2'000'000'000, belongs to the second record and not the first, so the
  // origin has to be found over the whole list before anything is written. Times come out in
  // microseconds with three decimals: the last gauge is 123'456'789 ns after the origin and is
  // written as 123456.789.
  snapshot.records = {
      SpanRecord{registered_scopes[0].id, registered_scopes[3].id, 2'000'000'500, 1'500'250, 1,
                 pairs({{outcome, success}})},
      CounterRecord{registered_metrics[12].id, 2'000'000'000, -3, 0, {}},
      GaugeRecord{registered_metrics[0].id, 2'000'001'000, 42.0, 2,
                  pairs({{subsystem, instrumentation}, {operation, gauge}})},
      AsyncRecord{registered_scopes[5].id, 0xab, 2'000'000'999, 1, 0, 3, {}},
      SpanRecord{
          ScopeId{0, 7}, {}, 2'000'000'000, -5, 4, pairs({{outcome, success}, {outcome, failure}})},
      GaugeRecord{MetricId{0, 9}, 2'123'456'789, std::nan(""), 0, {}},
  };

  // Six records give eight events: the asynchronous span is written as two, and the dropped count
  // adds one at the end. The "recorded" field counts records, so it says 6. Unregistered
  // identifiers have no contract fields, which leaves just the identifier and, for the gauge, its
  // value.
  std::string const expected =
      R"({"traceEvents":[)"
      // span: ts 500 ns after the origin, dur 1500250 ns
      R"({"name":"application.asc_import","cat":"orvel","ph":"X","pid":1,"tid":1,"ts":0.500,"dur":1500.250,)"
      R"("args":{"scope_id":"d7a13aff6b6056e15d787acf192f2222","contract_version":"2","owner":"application",)"
      R"("authority":"observational","claim_scope":"diagnostic timing only; no product correctness claim",)"
      R"("boundary":"command boundary","description":"ASC import command duration",)"
      R"("parent_scope_id":"e347ff6804a0c2a803dfeedfb278be29","outcome":"success"}},)"
      // counter at the origin
      R"({"name":"frame.desktop.completed_count","cat":"orvel","ph":"i","s":"t","pid":1,"tid":0,"ts":0.000,)"
      R"("args":{"metric_id":"89f626f3a5960d98922840ad98128b53","delta":-3,"contract_version":"2",)"
      R"("unit":"count","metric_kind":"counter","temporality":"delta","owner":"desktop",)"
      R"("authority":"observational","claim_scope":"diagnostic measurement only; no product correctness claim",)"
      R"("boundary":"completed frame","description":"Completed frame increment"}},)"
      // gauge
      R"({"name":"resource.application.rebuild_queue_depth","cat":"orvel","ph":"C","pid":1,"tid":2,"ts":1.000,)"
      R"("args":{"metric_id":"f6b8946389c88019f649d59eff24c01f","value":42.00000000000000000,)"
      R"("contract_version":"2","unit":"items","metric_kind":"gauge","temporality":"current",)"
      R"("owner":"application","authority":"observational",)"
      R"("claim_scope":"diagnostic measurement only; no product correctness claim",)"
      R"("boundary":"rebuild queue","description":"Current queued rebuild count",)"
      R"("subsystem":"instrumentation","operation":"gauge"}},)"
      // asynchronous span: begin and end events
      R"({"name":"application.rebuild.queue_wait","cat":"orvel","ph":"b","pid":1,"tid":0,)"
      R"("id":"00000000000000ab","ts":0.999,)"
      R"("args":{"scope_id":"22ebb0ba1cd466d00b27a59d6a7545fd","contract_version":"2","owner":"application",)"
      R"("authority":"observational","claim_scope":"diagnostic timing only; no product correctness claim",)"
      R"("boundary":"queue insertion to worker start","description":"Asynchronous rebuild queue wait"}},)"
      R"({"name":"application.rebuild.queue_wait","cat":"orvel","ph":"e","pid":1,"tid":3,)"
      R"("id":"00000000000000ab","ts":1.000,)"
      R"("args":{"scope_id":"22ebb0ba1cd466d00b27a59d6a7545fd","contract_version":"2","owner":"application",)"
      R"("authority":"observational","claim_scope":"diagnostic timing only; no product correctness claim",)"
      R"("boundary":"queue insertion to worker start","description":"Asynchronous rebuild queue wait"}},)"
      // unregistered span: negative duration shown as 0, broken metadata left out
      R"({"name":"unregistered_scope","cat":"orvel","ph":"X","pid":1,"tid":4,"ts":0.000,"dur":0.000,)"
      R"("args":{"scope_id":"00000000000000000000000000000007"}},)"
      // unregistered gauge with a NaN value
      R"({"name":"unregistered_metric","cat":"orvel","ph":"C","pid":1,"tid":0,"ts":123456.789,)"
      R"("args":{"metric_id":"00000000000000000000000000000009","value":null}},)"
      // closing event
      R"({"name":"quality.instrumentation.dropped_record_count","cat":"orvel","ph":"C","pid":1,"tid":0,)"
      R"("ts":0.000,"args":{"metric_id":"09b442f8ddc1bcd647af980f34628b9d","value":2,)"
      R"("contract_version":"2","unit":"count","metric_kind":"gauge","temporality":"current",)"
      R"("owner":"instrumentation","authority":"observational",)"
      R"("claim_scope":"diagnostic measurement only; no product correctness claim",)"
      R"("boundary":"collector snapshot","description":"Current rejected or dropped records"}}],)"
      R"("displayTimeUnit":"ns",)"
      R"("metadata":{"schema":"orvel-performance-trace-v2","capacity":100,"recorded":6,"dropped":2,"truncated":0}})";

  std::string const document = chrome_trace_json(snapshot);
  EXPECT_EQ(document, expected);
  // The overload that takes the three parts must give the same text as the one that takes a
  // snapshot.
  EXPECT_EQ(chrome_trace_json(snapshot.records, snapshot.capacity, snapshot.dropped), document);
  // An exact match with a hand-written text does not show that the text is valid JSON, so a parser
  // has to accept it as well.
  EXPECT_TRUE(json::accept(document));
}

TEST(ChromeTrace, TruncatedCollectorReportsItsCounts) {
  // Two places are filled by add(1) and add(2). The third add and the infinite gauge are turned
  // away by the collector, which gives recorded 2 and dropped 2. Nothing is cut while writing, so
  // truncated stays 0.
  InMemoryCollector collector(2);
  SteadyClock const clock;
  Counter const counter(collector, clock, registered_metrics[10].id);
  counter.add(1);
  counter.add(2);
  counter.add(3);
  Gauge(collector, clock, registered_metrics[1].id).set(std::numeric_limits<double>::infinity());

  auto const document = json::parse(chrome_trace_json(collector.capture()));
  // Comparing the whole object also fails on an extra key, which separate lookups would miss.
  EXPECT_EQ(document["metadata"], (json{{"schema", "orvel-performance-trace-v2"},
                                        {"capacity", 2},
                                        {"recorded", 2},
                                        {"dropped", 2},
                                        {"truncated", 0}}));
  auto const& events = document["traceEvents"];
  // Indexing a const json array past its end is undefined, so the size is asserted before the
  // elements are read.
  ASSERT_EQ(events.size(), 3u);
  // Delta 2 in second place shows that the earliest records are the ones kept.
  EXPECT_EQ(events[1]["args"]["delta"], 2);
  EXPECT_EQ(events[2]["name"], "quality.instrumentation.dropped_record_count");
  EXPECT_EQ(events[2]["args"]["value"], 2);
}

TEST(ChromeTrace, RecordsBeyondTheCapacityCountAsTruncated) {
  std::vector<Record> records;
  // Each delta equals its position, so a delta in the output tells which record was written.
  for (std::int64_t i = 0; i < 5; ++i) {
    records.push_back(CounterRecord{registered_metrics[10].id, 100 + i, i, 0, {}});
  }
  // Five records against a capacity of 3 leave 2 unwritten. They are added to the 1 already
  // dropped, so dropped is 3 while truncated is 2.
  auto const document = json::parse(chrome_trace_json(records, 3, 1));
  EXPECT_EQ(document["metadata"]["recorded"], 3);
  EXPECT_EQ(document["metadata"]["truncated"], 2);
  EXPECT_EQ(document["metadata"]["dropped"], 3);
  // Three record events and the closing one.
  ASSERT_EQ(document["traceEvents"].size(), 4u);
  EXPECT_EQ(document["traceEvents"][2]["args"]["delta"], 2);
  // The closing event carries the same total as the metadata, truncated records included.
  EXPECT_EQ(document["traceEvents"][3]["args"]["value"], 3);
}

TEST(ChromeTrace, WritesAtMost65536Records) {
  // The capacity passed below is larger than the number of records, so the cut can come from
  // nothing but the writer's own limit.
  std::vector<Record> records(70'000, Record{CounterRecord{MetricId{0, 1}, 0, 1, 0, {}}});
  auto const text = chrome_trace_json(records, 100'000, 5);
  // 70'000 - 65'536 = 4'464 records are cut, and with the 5 already dropped the total is 4'469.
  // The capacity is still reported as it was passed in.
  EXPECT_TRUE(text.ends_with(
      R"("metadata":{"schema":"orvel-performance-trace-v2","capacity":100000,"recorded":65536,"dropped":4469,)"
      R"("truncated":4464}})"));
  auto const document = json::parse(text);
  // One closing event follows the 65'536 records, so it sits at index 65'536.
  ASSERT_EQ(document["traceEvents"].size(), 65'537u);
  EXPECT_EQ(document["traceEvents"][65'536]["args"]["value"], 4469);
}

TEST(ChromeTrace, DroppedTotalSaturates) {
  // With capacity 1 one of the two records is cut. Adding it to a dropped count of max_u64 would
  // wrap to 0, so the total has to stay at the maximum.
  std::vector<Record> const records(2, Record{CounterRecord{MetricId{0, 1}, 0, 1, 0, {}}});
  auto const document = json::parse(chrome_trace_json(records, 1, max_u64));
  // Read back as unsigned 64-bit, since the value does not fit a signed one.
  EXPECT_EQ(document["metadata"]["dropped"].get<std::uint64_t>(), max_u64);
  EXPECT_EQ(document["metadata"]["truncated"], 1);
}

TEST(ChromeTrace, TimesAreCappedAcrossTheWholeClockRange) {
  // The second record puts the origin at min_i64, so the first lies 2^64 - 1 ns after it, twice
  // what a signed 64-bit number can hold. The asynchronous record starts one below max_i64, so
  // adding its duration of 5 overflows even before the origin is taken off.
  std::vector<Record> const records{
      SpanRecord{ScopeId{0, 1}, {}, max_i64, 0, 0, {}},
      SpanRecord{ScopeId{0, 1}, {}, min_i64, 0, 0, {}},
      AsyncRecord{ScopeId{0, 1}, 1, max_i64 - 1, 5, 0, 0, {}},
  };
  auto const text = chrome_trace_json(records, 10, 0);
  // 2^63 - 1 ns is 9223372036854775.807 us; the asynchronous end saturates too.
  EXPECT_NE(text.find(R"("tid":0,"ts":9223372036854775.807,"dur":0.000)"), std::string::npos);
  // Start plus duration is the time of the "e" event, so this is where the sum must saturate
  // instead of turning negative.
  EXPECT_NE(
      text.find(R"("ph":"e","pid":1,"tid":0,"id":"0000000000000001","ts":9223372036854775.807)"),
      std::string::npos);
  EXPECT_TRUE(json::accept(text));
}

TEST(ChromeTrace, GaugeValuesUseSeventeenDecimals) {
  struct Case {
    double value;
    std::string_view text;
  };
  // Values are written in fixed notation, never with an exponent: 1e20 gets all its 21 digits
  // before the point. JSON has no infinity, so both infinities become null.
  for (auto const& c : std::array<Case, 6>{{
           {42.0, "42.00000000000000000"},
           {-0.5, "-0.50000000000000000"},
           {0.1, "0.10000000000000001"},
           {1e20, "100000000000000000000.00000000000000000"},
           {std::numeric_limits<double>::infinity(), "null"},
           {-std::numeric_limits<double>::infinity(), "null"},
       }}) {
    // An unregistered metric has no contract fields, so its value is the last argument.
    std::vector<Record> const records{GaugeRecord{MetricId{0, 1}, 0, c.value, 0, {}}};
    auto const text = chrome_trace_json(records, 1, 0);
    // The closing brace makes the match exact: further digits would break it, and the value of the
    // closing event is followed by a comma.
    EXPECT_NE(text.find(std::string(R"("value":)") + std::string(c.text) + "}"), std::string::npos)
        << c.text;
  }
  // The largest double still fits the number buffer and parses back.
  std::vector<Record> const largest{
      GaugeRecord{MetricId{0, 1}, 0, std::numeric_limits<double>::max(), 0, {}}};
  // In fixed notation the largest double has 309 digits before the point, and 17 decimals follow.
  auto const document = json::parse(chrome_trace_json(largest, 1, 0));
  EXPECT_EQ(document["traceEvents"][0]["args"]["value"].get<double>(),
            std::numeric_limits<double>::max());
}

TEST(TraceString, EscapesAndReplacesBytesThatWouldBreakTheDocument) {
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  // Tab, newline, carriage return, quote and backslash get short escapes, while the other control
  // bytes tested become "?". Byte 0x7f is kept. Broken UTF-8 gives one "?" per bad byte, not one
  // per sequence, and reading goes on right after it, so the x behind a cut sequence survives. The
  // control byte literal is split because a hex escape would take in the e of "esc", and it needs
  // sv because a plain literal would end at the NUL.
  for (auto const& c : std::array<Case, 14>{{
           {"application.asc_import", R"("application.asc_import")"},
           {"tab\tline\ncr\r", R"("tab\tline\ncr\r")"},
           {R"(say "hi" \ back)", R"("say \"hi\" \\ back")"},
           {"nul\0bell\x07"
            "esc\x1b"
            "del\x7f"sv,
            "\"nul?bell?esc?del\x7f\""},
           {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
            "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
           {"\x80", R"("?")"},                 // stray continuation byte
           {"\xc0\xaf", R"("??")"},            // overlong slash
           {"\xe0\x80\xaf", R"("???")"},       // overlong three-byte form
           {"\xed\xa0\x80", R"("???")"},       // surrogate half
           {"\xf4\x90\x80\x80", R"("????")"},  // beyond U+10FFFF
           {"\xf5\x80", R"("??")"},            // never a lead byte
           {"\xe2\x82", R"("??")"},            // cut short at the end
           {"\xe2\x82x", R"("??x")"},          // cut short by ASCII
           {"\xc3\xa9\xc3", "\"\xc3\xa9?\""},  // valid then cut short
       }}) {
    // The result includes the surrounding quotes, so callers must not add their own.
    EXPECT_EQ(trace_string(c.text), c.written);
  }
}

TEST(TraceString, EveryByteSequenceGivesAStringThatParses) {
  std::string every_byte;
  // The counter is an int because a one-byte type could never reach 256 and end the loop.
  for (int b = 0; b < 256; ++b) {
    every_byte.push_back(static_cast<char>(b));
  }
  // These cover all byte values in one run, quotes mixed with bad bytes, a four-byte sequence
  // without its last byte, and a long run of stray continuation bytes.
  std::vector<std::string> const texts{
      every_byte,
      "\xff\xfe quoted \"\\\" \xe2\x82\xac\x01",
      "\xf0\x9f\x98",
      std::string(300, '\x80'),
  };
  for (auto const& text : texts) {
    // The key goes through the same function, with a control byte, a quote and a bad lead byte of
    // its own.
    std::string const document =
        "{" + trace_string("k\x02\"ey\xc1") + ":" + trace_string(text) + "}";
    json parsed;
    // The parser also rejects malformed UTF-8, so this checks the bytes as well as the quoting.
    ASSERT_NO_THROW(parsed = json::parse(document)) << document;
    // A quote left unescaped could end the string early and open a second member.
    ASSERT_EQ(parsed.size(), 1u);
    // Every byte comes back as itself or as one "?": nothing is lost or shifted.
    EXPECT_EQ(parsed.begin().value().get<std::string>().size(), text.size());
    EXPECT_EQ(parsed.begin().key(), "k?\"ey?");
  }
  // Escaped characters must come back as themselves, not as "?" or as a visible backslash.
  auto const parsed = json::parse("[" + trace_string("a\tb\"c\\d") + "]");
  EXPECT_EQ(parsed[0], "a\tb\"c\\d");
}

TEST(ChromeTrace, DocumentFromALiveCollectorParses) {
  auto const collector = std::make_shared<InMemoryCollector>(16);
  Context const context(collector, std::make_shared<SteadyClock>());
  std::array<Metadata, 1> const meta{{{operation, span}}};
  {
    // Locals are destroyed in reverse order, so when the block closes the records arrive as async,
    // inner, outer. The gauge records at once and comes before them.
    Span outer(context, registered_scopes[3].id, meta);
    Span inner(context, registered_scopes[6].id);
    inner.set_outcome(Outcome::cancelled);
    AsyncSpan async(context, registered_scopes[5].id);
    Gauge(context, registered_metrics[0].id).set(1.0);
  }
  // The capture has to follow the block, because a span is stored when it ends and open spans
  // would be absent.
  auto const document = json::parse(chrome_trace_json(collector->capture()));
  auto const& events = document["traceEvents"];
  ASSERT_EQ(events.size(), 6u);  // gauge, async b and e, inner, outer, dropped
  EXPECT_EQ(events[3]["name"], "application.rebuild.worker");
  // This is the identifier of registered_scopes[3], the scope of outer, which was still open when
  // inner began.
  EXPECT_EQ(events[3]["args"]["parent_scope_id"], "e347ff6804a0c2a803dfeedfb278be29");
  EXPECT_EQ(events[3]["args"]["outcome"], "cancelled");
  EXPECT_EQ(events[4]["args"]["operation"], "span");
  EXPECT_FALSE(events[4]["args"].contains("parent_scope_id"));
  // The correlation identifier is made at run time, so the two halves are compared with each other
  // and not with a fixed text.
  EXPECT_EQ(events[1]["id"], events[2]["id"]);
}

}  // namespace
}  // namespace orvel::instrumentation
