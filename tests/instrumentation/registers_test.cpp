// Tests of the measuring registers and approved metadata.
#include "instrumentation/instrumentation.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvel::instrumentation {
namespace {

using enum MetadataKey;
using enum MetadataValue;

// Records copy their metadata inline: four two-byte pairs and a count.
static_assert(sizeof(Metadata) == 2);
// Four pairs take 4 * 2 = 8 bytes, which leaves one byte for the count and none for padding. A
// fifth slot or a wider count stops the build here.
static_assert(sizeof(MetadataList) == 9);
// A member such as std::string would end plain byte copying of records, and this makes that a
// compile error.
static_assert(std::is_trivially_copyable_v<MetadataList>);

TEST(Registers, HoldEveryScopeAndMetricOnceWithItsContract) {
  ASSERT_EQ(scope_descriptors().size(), 24u);
  ASSERT_EQ(metric_descriptors().size(), 14u);

  // Both loops fill the same two sets, so identifiers and names must differ across scopes and
  // metrics together: 24 + 14 = 38 distinct entries. Sets of their own would let a scope and a
  // metric collide unnoticed.
  std::set<std::pair<std::uint64_t, std::uint64_t>> ids;
  std::set<std::string_view> names;
  for (auto const& scope : scope_descriptors()) {
    EXPECT_TRUE(ids.insert({scope.id.high, scope.id.low}).second) << scope.name;
    EXPECT_TRUE(names.insert(scope.name).second) << scope.name;
    EXPECT_EQ(scope.contract_version, "2");
    EXPECT_EQ(scope.claim_scope, "diagnostic timing only; no product correctness claim");
    // The lookup by identifier has to lead back to the entry it was taken from; comparing a second
    // field through descriptor() shows that both lookups agree on it.
    EXPECT_EQ(name(scope.id), scope.name);
    EXPECT_EQ(descriptor(scope.id)->description, scope.description);
  }
  for (auto const& metric : metric_descriptors()) {
    EXPECT_TRUE(ids.insert({metric.id.high, metric.id.low}).second) << metric.name;
    EXPECT_TRUE(names.insert(metric.name).second) << metric.name;
    EXPECT_EQ(metric.contract_version, "2");
    EXPECT_EQ(metric.claim_scope, "diagnostic measurement only; no product correctness claim");
    EXPECT_EQ(name(metric.id), metric.name);
    EXPECT_EQ(descriptor(metric.id)->boundary, metric.boundary);
  }
}

// Positions are pinned at the ends and at a few indexes, so inserting or moving a descriptor fails
// here even when the register stays complete and unique.
TEST(Registers, KeepTheirOrderAndIdentifierTexts) {
  auto const scopes = scope_descriptors();
  EXPECT_EQ(scopes.front().name, "application.asc_import");
  EXPECT_EQ(scopes.front().id.to_string(), "d7a13aff6b6056e15d787acf192f2222");
  // The high word starts with a zero digit, so this text also depends on the padding that
  // IdentifierTextPadsEachWord checks.
  EXPECT_EQ(scopes[6].id.to_string(), "058538a2812f14ca7c3892e17dfc1cc9");
  EXPECT_EQ(scopes.back().name, "desktop.frame.pacing_delay");
  EXPECT_EQ(scopes.back().boundary, "post-frame pacing delay");

  auto const metrics = metric_descriptors();
  EXPECT_EQ(metrics.front().name, "resource.application.rebuild_queue_depth");
  EXPECT_EQ(metrics[6].id.to_string(), "0832e18243e453c3246f7e3ceea48c6e");
  EXPECT_EQ(metrics[9].metric_kind, MetricKind::counter);
  EXPECT_EQ(metrics[9].temporality, MetricTemporality::delta);
  EXPECT_EQ(metrics.back().name, "quality.instrumentation.dropped_record_count");
  EXPECT_EQ(metrics.back().id.to_string(), "09b442f8ddc1bcd647af980f34628b9d");
  // The last metric is a gauge although its name ends in "count"; the kind cannot be read off the
  // name.
  EXPECT_EQ(metrics.back().metric_kind, MetricKind::gauge);
}

TEST(Registers, IdentifierTextPadsEachWord) {
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ((ScopeId{1, 2}.to_string()), "00000000000000010000000000000002");
  EXPECT_EQ((MetricId{0xffffffffffffffff, 0}.to_string()), "ffffffffffffffff0000000000000000");
}

TEST(Registers, LookupsOutsideTheRegisterAreEmpty) {
  EXPECT_FALSE(name(ScopeId{}));
  EXPECT_FALSE(descriptor(ScopeId{}));
  EXPECT_FALSE(name(MetricId{}));
  EXPECT_FALSE(descriptor(MetricId{}));
  // Both words must match: a scope's high word alone is not enough.
  ScopeId const half{registered_scopes[0].id.high, 0};
  EXPECT_FALSE(name(half));
  // A scope's identifier is not a metric's.
  MetricId const crossed{registered_scopes[0].id.high, registered_scopes[0].id.low};
  EXPECT_FALSE(name(crossed));
}

TEST(EnumerationNames, NameEveryEnumeratorAndUnknownBeyond) {
  EXPECT_EQ(name(ContractAuthority::observational), "observational");
  // One past the last enumerator. Enumeration names fall back to the text "unknown", while the
  // identifier lookups above come back empty.
  EXPECT_EQ(name(static_cast<ContractAuthority>(1)), "unknown");
  EXPECT_EQ(name(MetricUnit::count), "count");
  EXPECT_EQ(name(MetricUnit::items), "items");
  EXPECT_EQ(name(MetricUnit::bytes), "bytes");
  EXPECT_EQ(name(static_cast<MetricUnit>(3)), "unknown");
  EXPECT_EQ(name(MetricKind::counter), "counter");
  EXPECT_EQ(name(MetricKind::gauge), "gauge");
  EXPECT_EQ(name(static_cast<MetricKind>(2)), "unknown");
  EXPECT_EQ(name(MetricTemporality::delta), "delta");
  EXPECT_EQ(name(MetricTemporality::current), "current");
  EXPECT_EQ(name(static_cast<MetricTemporality>(2)), "unknown");

  std::vector<std::string_view> keys;
  // Runs one past the last key, so the vector pins each key's number as well as its text. The
  // allow-list test below relies on these numbers.
  for (int k = 0; k <= 4; ++k) {
    keys.push_back(name(static_cast<MetadataKey>(k)));
  }
  EXPECT_EQ(keys, (std::vector<std::string_view>{"subsystem", "operation", "outcome",
                                                 "build_configuration", "unknown"}));
  std::vector<std::string_view> values;
  for (int v = 0; v <= 11; ++v) {
    values.push_back(name(static_cast<MetadataValue>(v)));
  }
  EXPECT_EQ(values,
            (std::vector<std::string_view>{"instrumentation", "benchmark", "span", "counter",
                                           "gauge", "benchmark_iteration", "success", "failure",
                                           "cancelled", "debug", "release", "unknown"}));
}

TEST(AllowList, ApprovesExactlyTheListedPairs) {
  // Pairs are written as key and value numbers: {2, 6} is outcome/success and {1, 4} is
  // operation/gauge. Each value from 0 to 10 appears once, so it belongs to a single key.
  std::set<std::pair<int, int>> const listed{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5},
                                             {2, 6}, {2, 7}, {2, 8}, {3, 9}, {3, 10}};
  // Tries 5 * 12 = 60 combinations, of which 11 are approved. Key 4 and value 11 have no
  // enumerator, so is_approved must also refuse numbers outside the enumerations.
  for (int k = 0; k <= 4; ++k) {
    for (int v = 0; v <= 11; ++v) {
      Metadata const pair{static_cast<MetadataKey>(k), static_cast<MetadataValue>(v)};
      EXPECT_EQ(is_approved(pair), listed.contains({k, v})) << k << "/" << v;
    }
  }
}

TEST(AllowList, ApprovedMetadataMatchesTextsExactly) {
  struct Case {
    std::string_view key;
    std::string_view value;
    bool approved;
  };
  for (auto const& c : std::array<Case, 7>{{
           {"outcome", "success", true},
           {"build_configuration", "release", true},
           {"operation", "benchmark_iteration", true},
           {"outcome", "Success", false},    // case matters
           {"operation", "success", false},  // a value of another key
           {"outcome ", "success", false},
           {"", "", false},
       }}) {
    auto const result = approved_metadata(c.key, c.value);
    ASSERT_EQ(result.has_value(), c.approved) << c.key << "=" << c.value;
    if (result) {
      // An accepted pair must turn back into the very texts that were passed in.
      EXPECT_EQ(name(result->key), c.key);
      EXPECT_EQ(name(result->value), c.value);
    } else {
      EXPECT_EQ(result.error(), "metadata key/value pair is not allowlisted");
    }
  }
}

TEST(MetadataListCreate, KeepsPairsInOrderOrNamesTheFirstFault) {
  // The keys are numbered 2, 0, 1 here, so a list that sorted its pairs by key would fail the
  // order checks.
  std::array<Metadata, 3> const good{
      {{outcome, failure}, {subsystem, benchmark}, {operation, span}}};
  auto const list = MetadataList::create(good);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->count, 3);
  EXPECT_EQ(list->entries[0], good[0]);
  EXPECT_EQ(list->entries[2], good[2]);
  EXPECT_TRUE(list->valid());

  struct Case {
    std::vector<Metadata> pairs;
    std::string_view failure;
  };
  // In this table failure is the enumerator; c.failure below is the expected text. The last two
  // rows hold the same three pairs in a different order, which shows that approval and duplicates
  // are checked pair by pair, not in two passes over the list.
  std::vector<Case> const cases{
      // five pairs fail on their number before any pair is looked at
      {{{outcome, span}, {outcome, span}, {outcome, span}, {outcome, span}, {outcome, span}},
       "metadata exceeds fixed entry limit"},
      {{{subsystem, instrumentation}, {outcome, debug}}, "metadata is not allowlisted"},
      {{{outcome, success}, {outcome, failure}}, "metadata contains a duplicate key"},
      // the first failing pair decides
      {{{outcome, success}, {outcome, failure}, {subsystem, release}},
       "metadata contains a duplicate key"},
      {{{subsystem, release}, {outcome, success}, {outcome, failure}},
       "metadata is not allowlisted"},
  };
  for (auto const& c : cases) {
    auto const result = MetadataList::create(c.pairs);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.failure);
  }
}

TEST(MetadataListApprovedOnly, LastValueOfARepeatedKeyWinsAndEveryLossCounts) {
  // A starting value other than zero shows that the call sets the counter instead of adding to it:
  // the result is 1, not 100.
  std::uint64_t rejected = 99;
  std::array<Metadata, 2> const repeated{{{outcome, success}, {outcome, failure}}};
  auto const list = MetadataList::approved_only(repeated, rejected);
  EXPECT_EQ(rejected, 1u);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.entries[0], (Metadata{outcome, failure}));

  // Traced in order: operation/success is refused (1), subsystem/benchmark takes slot 0, key 9 is
  // refused (2), operation/span takes slot 1, subsystem/instrumentation replaces slot 0 (3), and
  // value 40 is refused (4). Four lost and two kept make six. Unlike create, more than four input
  // pairs are no error.
  std::array<Metadata, 6> const mixed{{{operation, success},
                                       {subsystem, benchmark},
                                       {static_cast<MetadataKey>(9), span},
                                       {operation, span},
                                       {subsystem, instrumentation},
                                       {operation, static_cast<MetadataValue>(40)}}};
  auto const filtered = MetadataList::approved_only(mixed, rejected);
  EXPECT_EQ(rejected, 4u);
  ASSERT_EQ(filtered.count, 2);
  EXPECT_EQ(filtered.entries[0], (Metadata{subsystem, instrumentation}));
  // The later operation pair was not approved, so it counts as a loss but does not displace this
  // one.
  EXPECT_EQ(filtered.entries[1], (Metadata{operation, span}));
  EXPECT_TRUE(filtered.valid());

  auto const empty = MetadataList::approved_only({}, rejected);
  EXPECT_EQ(rejected, 0u);
  EXPECT_EQ(empty.count, 0);
}

TEST(MetadataListInsertOrAssign, ReplacesAppendsOrRefuses) {
  MetadataList list;
  EXPECT_FALSE(list.insert_or_assign({outcome, debug}));
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(list.insert_or_assign({outcome, success}));
  EXPECT_TRUE(list.insert_or_assign({subsystem, benchmark}));
  // Replacing also returns true; the key keeps slot 0 and the count stays at 2.
  EXPECT_TRUE(list.insert_or_assign({outcome, cancelled}));
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.entries[0], (Metadata{outcome, cancelled}));

  // A hand-built list with four other keys has no room left.
  MetadataList full;
  // There are four keys, so a list of four different ones already holds any key that could be
  // inserted. Repeating operation leaves outcome out, which is the way to reach the refusal for
  // lack of room.
  full.entries = {{{subsystem, benchmark},
                   {operation, span},
                   {build_configuration, debug},
                   {operation, gauge}}};
  full.count = 4;
  EXPECT_FALSE(full.insert_or_assign({outcome, success}));
  EXPECT_EQ(full.count, 4);
}

TEST(MetadataListValid, RejectsBrokenHandBuiltLists) {
  MetadataList list;
  EXPECT_TRUE(list.valid());
  // Each step below breaks one rule at a time: first two approved pairs share a key, then two
  // different keys carry one unapproved pair.
  list.entries[0] = {outcome, success};
  list.entries[1] = {outcome, failure};
  list.count = 2;
  EXPECT_FALSE(list.valid());  // one key twice
  list.entries[1] = {subsystem, success};
  EXPECT_FALSE(list.valid());  // not approved
  list.entries[1] = {subsystem, benchmark};
  EXPECT_TRUE(list.valid());
  // The count exceeds the four slots; trusting it while walking the entries would read past the
  // array.
  list.count = 5;
  EXPECT_FALSE(list.valid());
}

}  // namespace
}  // namespace orvel::instrumentation
