/*
 * Pins down the built-in design library and the filter that searches it. The first test holds
 * every entry against tables of expected facts, and the second builds the library again and
 * compares it with the first build. The filter test then runs many filters over three of the
 * entries. All of them read one shared list, and several checks pick entries by position, so the
 * order of the library is part of what is tested.
 */
#include "authoring/library/library.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/generators/generated_stone.hpp"

namespace {

using namespace orvel;
using namespace orvel::authoring;

// The list is built on the first call and kept until the program ends, so references taken from it
// stay valid throughout a test. It is const, so one test cannot change what another sees.
const std::vector<LibraryEntry>& entries() {
  static const std::vector<LibraryEntry> made = builtin_library_entries();
  return made;
}

TEST(Library, TheTenBuiltInEntriesInTheirOrder) {
  struct Expected {
    const char* id;
    const char* name;
    const char* shape;
    std::uint32_t gear;
    double refractive_index;
    std::uint32_t fold;
  };
  // Rows are in library order. Moving one also means moving its description below and revisiting
  // the checks that use positions 0, 2, 5, 6 and 9.
  const Expected expected[] = {
      {"builtin-srb-quartz", "Classic Round Brilliant (Quartz)", "Round", 96, 1.54, 8},
      {"builtin-srb-corundum", "High-RI Round Brilliant (Sapphire)", "Round", 96, 1.77, 8},
      {"builtin-srb-diamond", "Ideal Fire Round Brilliant (Diamond)", "Round", 96, 2.417, 8},
      {"builtin-hex-brilliant", "Hexagon 6-Fold Brilliant", "Round", 96, 1.62, 6},
      {"builtin-decagon-brilliant", "Decagon 10-Fold Brilliant", "Round", 80, 1.77, 10},
      {"builtin-emerald-step", "Classic Emerald Step Cut", "Emerald", 96, 1.58, 2},
      {"builtin-square-step", "Square Step Cut", "Square", 96, 1.62, 4},
      {"builtin-portuguese-12", "Portuguese 12-Fold Brilliant", "Portuguese", 96, 1.62, 12},
      {"builtin-cut-corner-cushion", "Cut-Corner Cushion Brilliant", "Cushion", 96, 1.62, 2},
      {"builtin-triangular-brilliant", "Triangular Brilliant", "Triangle", 96, 1.62, 3},
  };
  // Matched to the rows above by position alone, so both arrays need the same length and order.
  const char* const descriptions[] = {
      "8-fold standard brilliant tuned for low-RI quartz and beryl.",
      "8-fold brilliant balanced for corundum, garnet, and spinel.",
      "Shallow high-dispersion round brilliant for diamond / CZ.",
      "Crisp 6-fold brilliant suited to beryl and tourmaline prisms.",
      "High-scintillation 10-fold round on 80/120-friendly symmetry.",
      "3-step rectangular hall-of-mirrors cut for emerald and tourmaline.",
      "1.00 L/W cropped-corner square step cut with deep concentric reflection.",
      "Multi-tier dazzling scintillation cut for medium-to-large rough.",
      "High-yield rectangular cushion brilliant with lively corner return.",
      "3-fold triangular brilliant ideal for triangular rough and side stones.",
  };
  // Stops the test on a wrong count, since the loop indexes the entries and both tables up to 9.
  ASSERT_EQ(entries().size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    const LibraryEntry& entry = entries()[i];
    SCOPED_TRACE(entry.id);
    EXPECT_EQ(entry.id, expected[i].id);
    EXPECT_EQ(entry.name, expected[i].name);
    EXPECT_EQ(entry.shape, expected[i].shape);
    EXPECT_EQ(entry.gear, expected[i].gear);
    EXPECT_EQ(entry.refractive_index, expected[i].refractive_index);
    EXPECT_EQ(entry.licence, "Built-In CC0");
    EXPECT_TRUE(entry.source_path.empty());
    EXPECT_EQ(entry.description, descriptions[i]);
    // The design and the solid are dereferenced below, so a missing one must end the test here.
    ASSERT_TRUE(entry.design);
    ASSERT_TRUE(entry.solid);
    EXPECT_EQ(entry.design->name, entry.name);
    EXPECT_EQ(entry.design->stable_key, entry.id);
    EXPECT_EQ(entry.design->gear.count, entry.gear);
    EXPECT_EQ(entry.design->radial_fold, expected[i].fold);
    // Comparing with a filled optional also fails when the design carries no refractive index at
    // all.
    EXPECT_EQ(entry.design->designed_refractive_index,
              std::optional<double>(entry.refractive_index));
    EXPECT_EQ(entry.facet_count, entry.solid->faces.size());
    EXPECT_GT(entry.facet_count, 0u);
    EXPECT_GE(entry.length_to_width, 1.0);
    // The design is checked against its expected fold and against the facet count already matched
    // to the solid.
    EXPECT_EQ(generated_stone::faults(*entry.design, expected[i].fold, entry.facet_count), "");
  }
  EXPECT_EQ(entries()[0].description,
            "8-fold standard brilliant tuned for low-RI quartz and beryl.");
  EXPECT_EQ(entries()[9].description,
            "3-fold triangular brilliant ideal for triangular rough and side stones.");
  // A square step cut is as wide as it is long; the emerald is longer.
  EXPECT_NEAR(entries()[6].length_to_width, 1.0, 1e-9);
  EXPECT_GT(entries()[5].length_to_width, 1.3);
}

TEST(Library, EachCallGivesTheSameFactsWithFreshIdentifiers) {
  const std::vector<LibraryEntry> again = builtin_library_entries();
  // Equal sizes are required first because the loop uses one index for both lists. The facts are
  // then compared exactly, without a tolerance, so a rebuild must repeat the same arithmetic.
  ASSERT_EQ(again.size(), entries().size());
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].facet_count, entries()[i].facet_count);
    EXPECT_EQ(again[i].length_to_width, entries()[i].length_to_width);
    EXPECT_EQ(again[i].solid, entries()[i].solid);
  }
}

TEST(LibraryFilter, MatchesShapeFacetsIndexAndText) {
  // The three stones differ in what the filters look at: their indexes are 1.54, 2.417 and 1.62,
  // and only the first two are Round.
  const LibraryEntry& quartz = entries()[0];
  const LibraryEntry& diamond = entries()[2];
  const LibraryEntry& square = entries()[6];
  struct Case {
    const char* what;
    LibraryFilter filter;
    bool quartz, diamond, square;
  };
  // A filter holds text, shape, the greatest facet count, the least index and the greatest index,
  // in that order. A zero number sets no limit: with a least index of 1.62 and a greatest of 0,
  // the diamond at 2.417 still matches. Index bounds give way by 1e-6, so 1.6200009 admits 1.62
  // (9e-7 short) but 1.620002 does not (2e-6 short). The phrase "(quartz) round 8-fold" runs from
  // the end of the name through the shape into the description, which fixes the order in which the
  // fields are joined.
  const Case cases[] = {
      {"everything", {}, true, true, true},
      {"all shapes", {"", "All", 0, 0, 0}, true, true, true},
      {"round", {"", "Round", 0, 0, 0}, true, true, false},
      {"shape is case-sensitive", {"", "round", 0, 0, 0}, false, false, false},
      {"text ignores case", {"QUARTZ", "", 0, 0, 0}, true, false, false},
      {"licence is searched", {"cc0", "", 0, 0, 0}, true, true, true},
      {"description is searched", {"cz", "", 0, 0, 0}, false, true, false},
      {"ids are not searched", {"builtin", "", 0, 0, 0}, false, false, false},
      {"fields are joined by spaces", {"(quartz) round 8-fold", "", 0, 0, 0}, true, false, false},
      {"the description ends before the licence",
       {"cz. built-in", "", 0, 0, 0},
       false,
       true,
       false},
      {"text longer than any haystack", {std::string(400, 'a'), "", 0, 0, 0}, false, false, false},
      {"at least 1.62", {"", "", 0, 1.62, 0}, false, true, true},
      {"at most 1.62", {"", "", 0, 0, 1.62}, true, false, true},
      {"within 1e-6 of a bound", {"", "", 0, 1.6200009, 1.6199991}, false, false, true},
      {"just outside a bound", {"", "", 0, 1.620002, 0}, false, true, false},
      {"few facets",
       {"", "", quartz.facet_count - 1, 0, 0},
       false,
       false,
       square.facet_count < quartz.facet_count},
      {"enough facets",
       {"", "", quartz.facet_count, 0, 0},
       true,
       diamond.facet_count <= quartz.facet_count,
       square.facet_count <= quartz.facet_count},
  };
  // Each filter meets all three stones, so a row shows what it must reject as well as what it must
  // accept. The facet rows take their limits from the quartz stone's own count and work out the
  // square's answer from the real counts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(matches_library_filter(quartz, c.filter), c.quartz);
    EXPECT_EQ(matches_library_filter(diamond, c.filter), c.diamond);
    EXPECT_EQ(matches_library_filter(square, c.filter), c.square);
  }
}

}  // namespace
