// Ranking the built-in cuts for a rough: only fits that keep the margin,
// best first, the same on every run.
#include "authoring/rough_fit/rough_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "authoring/library/library.hpp"

namespace orvel::authoring {
namespace {

TEST(RankCuts, OctahedronRanksTheLibrarySortedAndRepeatably) {
  const RoughMesh rough = generate_rough_preset(RoughPreset::octahedron_crystal, 12.0);
  const std::vector<LibraryEntry> entries = builtin_library_entries();
  const auto ranked = rank_cuts_for_rough(rough, entries, 0.15, 1.54, 0.013, 2.65, 24);
  ASSERT_FALSE(ranked.empty());
  // At most ten candidates come back, however many entries the library holds.
  EXPECT_LE(ranked.size(), 10u);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const RoughCutCandidate& c = ranked[i];
    // The insert reports false for an id already in the set, so no cut may be ranked twice.
    EXPECT_TRUE(ids.insert(c.entry.id).second) << c.entry.id;
    EXPECT_TRUE(c.fit.evaluation.clear) << c.entry.id;
    EXPECT_GE(c.fit.evaluation.min_clearance_mm, 0.15) << c.entry.id;
    EXPECT_GE(c.score, 0.0);
    EXPECT_LE(c.score, 1.0);
    EXPECT_GT(c.cos_brightness, 0.0) << c.entry.id;
    if (i + 1 < ranked.size()) {
      const RoughCutCandidate& next = ranked[i + 1];
      // Scores within 1e-9 count as a tie, and then the heavier stone must not come second.
      // Outside that band the score alone decides the order.
      if (std::abs(c.score - next.score) <= 1e-9) {
        EXPECT_GE(c.fit.evaluation.stone_carats, next.fit.evaluation.stone_carats);
      } else {
        EXPECT_GT(c.score, next.score);
      }
    }
  }
  const auto again = rank_cuts_for_rough(rough, entries, 0.15, 1.54, 0.013, 2.65, 24);
  ASSERT_EQ(again.size(), ranked.size());
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    EXPECT_EQ(again[i].entry.id, ranked[i].entry.id);
    // Exact equality, down to the fitted placement: the search and the scoring must not depend on
    // anything that varies between two calls.
    EXPECT_EQ(again[i].score, ranked[i].score);
    EXPECT_EQ(again[i].fit, ranked[i].fit);
  }
}

TEST(RankCuts, LeavesOutWhatCannotBeFitted) {
  const RoughMesh rough = generate_rough_preset(RoughPreset::tabular_slab, 12.0);
  std::vector<LibraryEntry> entries = builtin_library_entries();
  ASSERT_FALSE(entries.empty());
  // With no rough or no entries there is nothing to rank, and the answer is an empty list.
  EXPECT_TRUE(rank_cuts_for_rough(RoughMesh{}, entries, 0.15, 1.54, 0.013, 2.65, 24).empty());
  EXPECT_TRUE(rank_cuts_for_rough(rough, {}, 0.15, 1.54, 0.013, 2.65, 24).empty());
  // Entries without a design or a solid are passed over.
  for (LibraryEntry& entry : entries) entry.solid.reset();
  EXPECT_TRUE(rank_cuts_for_rough(rough, entries, 0.15, 1.54, 0.013, 2.65, 24).empty());
  // A margin the slab cannot give (it is 12 x 9.6 x 5.5 mm) leaves nothing.
  const std::vector<LibraryEntry> whole = builtin_library_entries();
  // Keeping 3 mm on both sides takes 6 mm, more than the slab's 5.5 mm thickness, so even the
  // smallest stone falls short and every entry is dropped.
  EXPECT_TRUE(rank_cuts_for_rough(rough, whole, 3.0, 1.54, 0.013, 2.65, 24).empty());
}

}  // namespace
}  // namespace orvel::authoring
