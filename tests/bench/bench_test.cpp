// Bench tokens, pins, row navigation and the facts of the current row.

#include "bench/bench.hpp"

#include <gtest/gtest.h>

namespace orvel::bench {
namespace {

using instruction::InstructionPackage;
using instruction::InstructionRow;

// Only the second number varies, so calling this twice with the same n gives equal ids. The tests
// use that to build packages in which an id repeats.
base::SequenceEntryId row(std::uint64_t n) { return base::SequenceEntryId{0, n}; }

// Id, version and fingerprint are the same for each package built here, so a pin made from one
// also fits another. A test that wants a mismatch has to change a field afterwards.
InstructionPackage package_of(std::vector<InstructionRow> rows) {
  InstructionPackage package;
  package.id = base::InstructionPackageId{1, 2};
  package.version = 3;
  package.fingerprint = std::string(64, 'f');
  package.rows = std::move(rows);
  return package;
}

// The kind stays at the default of InstructionRow, which the facts report as "meet"; a test that
// needs another kind sets it on the result.
InstructionRow row_named(std::uint64_t n, std::string name,
                         domain::FacetSide side = domain::FacetSide::crown) {
  InstructionRow r;
  r.sequence_entry_id = row(n);
  r.tier_name = std::move(name);
  r.side = side;
  return r;
}

// Copies the pin from the package itself, so the two agree until one is altered. The row number is
// not checked against the package, which lets the refusal test stand on row 7 of a package that
// holds only row 1.
BenchDocument standing_on(const InstructionPackage& package, std::uint64_t n) {
  BenchDocument document;
  document.started = true;
  document.current = PackagePin{package.id, package.version, package.fingerprint, row(n)};
  return document;
}

TEST(Bench, Tokens) {
  EXPECT_EQ(token(HalfOnDop::unknown), "unknown");
  // Values outside the enumeration still get a token, and the fallback differs by type: "unknown"
  // for the half on the dop, "software" for the place channel. Parsing is stricter: empty text
  // gives a default, but a spelling in other letter case is refused.
  EXPECT_EQ(token(HalfOnDop{9}), "unknown");
  EXPECT_EQ(parse_half_on_dop(""), HalfOnDop::none);
  EXPECT_EQ(parse_half_on_dop("unknown"), HalfOnDop::unknown);
  EXPECT_EQ(parse_half_on_dop("pavilion"), HalfOnDop::pavilion);
  EXPECT_FALSE(parse_half_on_dop("Crown"));
  EXPECT_EQ(token(PlaceChannel{7}), "software");
  EXPECT_EQ(parse_place_channel(""), PlaceChannel::software);
  EXPECT_EQ(parse_place_channel("paper"), PlaceChannel::paper);
  EXPECT_FALSE(parse_place_channel("PAPER"));
}

TEST(Bench, NavigationWorksFromTheFirstOccurrence) {
  const InstructionPackage single = package_of({row_named(1, "a")});
  EXPECT_FALSE(next_row_id(single, row(1)));
  EXPECT_FALSE(previous_row_id(single, row(1)));
  EXPECT_FALSE(next_row_id(single, row(5)));

  // Id 1 stands at positions 0 and 2. Counting from its first occurrence, the next row is 2 and
  // there is no previous one; counting from the last, the next row would be 3.
  const InstructionPackage repeated =
      package_of({row_named(1, "a"), row_named(2, "b"), row_named(1, "c"), row_named(3, "d")});
  EXPECT_EQ(find_row(repeated, row(1))->tier_name, "a");
  EXPECT_EQ(next_row_id(repeated, row(1)), row(2));
  EXPECT_FALSE(previous_row_id(repeated, row(1)));
  // The neighbour is taken by position: the row before "d" is "c", whose id happens to be the
  // repeated 1.
  EXPECT_EQ(previous_row_id(repeated, row(3)), row(1));
  EXPECT_EQ(find_row(repeated, row(9)), nullptr);
  // A row the package does not hold has no neighbours, least of all its last row.
  EXPECT_FALSE(previous_row_id(repeated, row(9)));
  EXPECT_FALSE(next_row_id(repeated, row(9)));

  const PackagePin pin{{1, 2}, 3, "f", row(1)};
  PackagePin other_row = pin;
  // The pins differ in the row alone, so a match covers the row as well as the package.
  other_row.row_id = row(2);
  EXPECT_TRUE(pins_match(pin, pin));
  EXPECT_FALSE(pins_match(pin, other_row));
}

TEST(Bench, CurrentRowFacts) {
  InstructionRow first = row_named(1, "Pavilion Mains", domain::FacetSide::culet);
  first.exact_angle_radians = 0.5;
  first.set_angle_radians = 0.25;
  first.published_indexes = {3, 9};
  first.kind = domain::TierKind::preform;
  const InstructionPackage package =
      package_of({first, row_named(2, "Crown Mains", domain::FacetSide::girdle), row_named(3, "")});
  BenchDocument document = standing_on(package, 1);
  document.half_on_dop = HalfOnDop::pavilion;
  document.session_cheater = "+2";
  document.session_grit = "600";
  document.place_keeper.artifact_id = "sheet";

  const auto facts = current_row_facts(document, package);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->row_id, row(1).to_string());
  EXPECT_EQ(facts->side, "crown");  // a culet row
  EXPECT_EQ(facts->kind, "preform");
  EXPECT_EQ(facts->half_on_dop, "pavilion");
  // The factor is 180 / pi, so 0.5 radians is about 28.65 degrees and 0.25 about 14.32. Exact and
  // set angle differ in the fixture so that swapping them would show.
  EXPECT_DOUBLE_EQ(facts->exact_angle_degrees, 0.5 * 57.29577951308232);
  EXPECT_DOUBLE_EQ(facts->set_angle_degrees, 0.25 * 57.29577951308232);
  EXPECT_EQ(facts->published_indexes, (std::vector<std::uint32_t>{3, 9}));
  // The next action carries the following row's name in lower case. The third row has no name, so
  // its id takes that place when standing on row 2, and the last row gives "complete".
  EXPECT_EQ(facts->next_action, "advance_to_sequence:crown mains");
  EXPECT_EQ(facts->package_id, package.id.to_string());
  EXPECT_EQ(facts->package_version, 3u);
  EXPECT_EQ(facts->package_hash, package.fingerprint);
  EXPECT_EQ(facts->session_cheater, "+2");
  EXPECT_EQ(facts->place_keeper.artifact_id, "sheet");

  const auto second = current_row_facts(standing_on(package, 2), package);
  EXPECT_EQ(second->side, "girdle");
  EXPECT_EQ(second->kind, "meet");
  EXPECT_EQ(second->next_action, "advance_to_sequence:" + row(3).to_string());
  EXPECT_EQ(current_row_facts(standing_on(package, 3), package)->next_action, "complete");
}

TEST(Bench, NextActionNamesTheRowThatFollowsEvenWhenItsIdRepeats) {
  // The row after "Girdle" carries the id of the first row; the next action
  // is still that following row's name, not the first row's. Only A to Z are
  // lowered: '@' and '[' border them, and bytes above ASCII stay.
  const InstructionPackage package = package_of(
      {row_named(1, "Table"), row_named(2, "Girdle"), row_named(1, "@Zone [AZ] \xC3\x89")});
  const auto facts = current_row_facts(standing_on(package, 2), package);
  ASSERT_TRUE(facts.has_value());
  // Looking the following row up again by its id would find "Table" first and give
  // "advance_to_sequence:table".
  EXPECT_EQ(facts->next_action, "advance_to_sequence:@zone [az] \xC3\x89");
}

TEST(Bench, CurrentRowRefusals) {
  const InstructionPackage package = package_of({row_named(1, "a")});
  BenchDocument not_started = standing_on(package, 1);
  not_started.started = false;
  BenchDocument no_pin;
  // Started, but with no current pin: both conditions are needed, and lacking either gives the
  // same code.
  no_pin.started = true;
  InstructionPackage new_version = package;
  new_version.version = 4;  // same fingerprint, other version
  InstructionPackage new_hash = package;
  new_hash.fingerprint = std::string(64, 'e');
  struct Case {
    const char* what;
    BenchDocument document;
    InstructionPackage package;
    const char* code;
  };
  // Each case breaks one condition and leaves the others intact. A row that is absent from a
  // matching package is refused with the same code as a wrong version or fingerprint, instead of
  // falling back to a position.
  const std::vector<Case> cases{
      {"not started", not_started, package, "bench_not_started"},
      {"no pin", no_pin, package, "bench_not_started"},
      {"other version", standing_on(package, 1), new_version,
       "package_mismatch_refuse_without_ordinal_guess"},
      {"other fingerprint", standing_on(package, 1), new_hash,
       "package_mismatch_refuse_without_ordinal_guess"},
      {"row not in package", standing_on(package, 7), package,
       "package_mismatch_refuse_without_ordinal_guess"},
  };
  for (const Case& c : cases) {
    const auto facts = current_row_facts(c.document, c.package);
    ASSERT_FALSE(facts.has_value()) << c.what;
    EXPECT_EQ(facts.error()[0].code.text(), c.code) << c.what;
    EXPECT_EQ(facts.error()[0].message_key, std::string("bench.") + c.code) << c.what;
    EXPECT_EQ(facts.error()[0].component_version, "bench-current-row-v2") << c.what;
  }
}

}  // namespace
}  // namespace orvel::bench
