// The steps the design file adapters share: the status findings give an
// outcome, the refusal, and the tier keys kept unique in file order.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compatibility/common/common.hpp"
#include "support/design_builder.hpp"

namespace orvel::compatibility {
namespace {

// Tests the helpers that turn an adapter's findings into a result: a status graded by the worst
// severity, a refusal without a design, and repeatable keys and ids. The with helper varies only
// the severity and keeps one code throughout, so the expected statuses rest on severity alone. The
// key test is the one that carries state, a set of taken keys, from call to call, so its calls
// must keep their order.
base::Diagnostic with(base::Severity severity) {
  return base::raised("asc", "test", "missing_import_design_key", {}, severity);
}

TEST(AdapterOutcome, TheWorstFindingSetsTheStatus) {
  using base::Severity;
  // An empty list and a lone note both give 0. In the fourth case the error stands between a
  // warning and a note and still gives 2, so neither the first nor the last finding decides.
  const struct {
    std::vector<Severity> found;
    std::int32_t status;
  } cases[] = {
      {{}, 0},
      {{Severity::note}, 0},
      {{Severity::note, Severity::warning}, 1},
      {{Severity::warning, Severity::error, Severity::note}, 2},
      {{Severity::error}, 2},
  };
  for (const auto& c : cases) {
    std::vector<base::Diagnostic> found;
    for (Severity severity : c.found) found.push_back(with(severity));
    EXPECT_EQ(status_of(found), c.status) << found.size();
  }
}

TEST(AdapterOutcome, ARefusalKeepsItsFindingsAndNoDesign) {
  // The one finding is a warning, which status_of would grade as 1. Expecting 2 shows that a
  // refusal sets its status itself.
  const ImportOutcome outcome = refused<ImportOutcome>({with(base::Severity::warning)});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_FALSE(outcome.design);
  EXPECT_EQ(outcome.diagnostics.size(), 1u);
}

TEST(AdapterOutcome, TheGateHandsOutNoDesignBesideAnErrorFinding) {
  using base::Severity;
  // A design the gate itself accepts; only the reader's findings differ.
  using domain::FacetSide;
  using test_support::degrees;
  using test_support::orbit_tier;
  const domain::Design design = test_support::design_of(
      "gate", {orbit_tier("gate-pavilion", FacetSide::pavilion, degrees(41.0), 1.0, 3, 8, true),
               orbit_tier("gate-girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, 16),
               orbit_tier("gate-crown", FacetSide::crown, degrees(35.0), 1.0, 3, 8, true),
               test_support::listed_tier("gate-table", FacetSide::table, 0.0, 0.6, {96})});
  const struct {
    std::vector<Severity> found;
    std::int32_t status;
  } cases[] = {
      {{}, 0},
      {{Severity::warning}, 1},
      {{Severity::error}, 2},
      {{Severity::warning, Severity::error}, 2},
  };
  for (const auto& c : cases) {
    std::vector<base::Diagnostic> found;
    for (Severity severity : c.found) found.push_back(with(severity));
    const ImportOutcome outcome = gated(design, found);
    EXPECT_EQ(outcome.status, c.status) << found.size();
    // A warning still lets the design through with status 1; only status 2 withholds it.
    EXPECT_EQ(outcome.design.has_value(), c.status != 2) << found.size();
    EXPECT_EQ(outcome.diagnostics.size(), found.size());
  }
}

TEST(TierKeys, AKeyTakenBeforeGainsTheNumberUntilItIsFree) {
  std::set<std::string> taken;
  EXPECT_EQ(unique_key("Main Facets", 1, taken), "main-facets");
  EXPECT_EQ(unique_key("main facets", 2, taken), "main-facets-2");
  // The key slugs to main-facets, which is taken; adding 2 gives main-facets-2, also taken, so 2
  // is added once more.
  EXPECT_EQ(unique_key("Main-Facets", 2, taken), "main-facets-2-2");
  EXPECT_EQ(unique_key("Girdle", 4, taken), "girdle");
  EXPECT_EQ(taken.size(), 4u);
}

TEST(ImportedIds, OneKeyNamesOneDesignWhicheverAdapterImportedIt) {
  EXPECT_EQ(imported_design_id("round"), imported_design_id("round"));
  EXPECT_NE(imported_design_id("round"), imported_design_id("oval"));
}

TEST(ImportedSource, TheProvenanceKeepsTheBytesAndTheirBareDigest) {
  domain::SourceProvenance provenance;
  keep_source(provenance, {'a', 'b', 'c'});
  // The SHA-256 digest of the three bytes abc, as plain hex with no algorithm prefix.
  EXPECT_EQ(provenance.source_hash,
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(provenance.source_bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  domain::SourceProvenance again;
  keep_source(again, {'a', 'b', 'c'});
  EXPECT_EQ(again.id, provenance.id);
}

}  // namespace
}  // namespace orvel::compatibility
