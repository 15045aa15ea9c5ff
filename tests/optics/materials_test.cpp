// The material and source tables: order, lookups and the rules rows obey.
#include "optics/materials.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvel::optics {
namespace {

TEST(Materials, TableHoldsThirtySixRowsInOrder) {
  const auto rows = materials();
  // This is an ASSERT because index 19 and back() below would read outside a shorter or empty
  // table.
  ASSERT_EQ(rows.size(), 36u);
  EXPECT_EQ(rows.front().key, "quartz");
  EXPECT_EQ(rows[19].key, "diamond");
  EXPECT_EQ(rows.back().key, "synthetic-rutile");
  EXPECT_EQ(rows.back().display_name, "Rutile (synthetic)");
}

TEST(Materials, RowsAreConsistent) {
  std::set<std::string> keys;
  for (const MaterialConstants& row : materials()) {
    SCOPED_TRACE(std::string(row.key));
    // insert() reports false in second when the key is already in the set, so the later of two
    // rows with equal keys fails here.
    EXPECT_TRUE(keys.insert(std::string(row.key)).second) << "duplicate key";
    EXPECT_LE(row.ri_low, row.refractive_index);
    EXPECT_LE(row.refractive_index, row.ri_high);
    EXPECT_LE(row.sg_low, row.sg_typical);
    EXPECT_LE(row.sg_typical, row.sg_high);
    EXPECT_GT(row.dispersion, 0.0);
    // Both sides are booleans, so the rule runs both ways: a row with birefringence 0.0 must be
    // singly refractive, and a singly refractive row must hold exactly 0.0, not merely a small
    // value.
    EXPECT_EQ(row.birefringence == 0.0, row.optic_character == OpticCharacter::singly_refractive);
    // Every source a row names has words.
    EXPECT_FALSE(source_name(row.ri_source).empty());
    EXPECT_FALSE(source_name(row.dispersion_source).empty());
    EXPECT_FALSE(source_name(row.sg_source).empty());
    // Addresses are compared, not values: the lookup must point into the same table that
    // materials() exposes, and an equal copy of the row would fail.
    EXPECT_EQ(find_material(row.key), &row);
  }
}

TEST(Materials, RowsCarryTheirValues) {
  const MaterialConstants* diamond = find_material("diamond");
  ASSERT_NE(diamond, nullptr);
  EXPECT_EQ(diamond->display_name, "Diamond");
  // The doubles are compared exactly, so the table must hold the same number as the literal; a
  // value that picked up rounding on the way could fail.
  EXPECT_EQ(diamond->refractive_index, 2.417);
  EXPECT_EQ(diamond->dispersion, 0.044);
  EXPECT_EQ(diamond->sg_typical, 3.515);
  const MaterialConstants* zircon = find_material("zircon");
  ASSERT_NE(zircon, nullptr);
  EXPECT_TRUE(zircon->provisional);
  EXPECT_EQ(zircon->ri_source, "SNIP-ZIRCONTYPE");
  EXPECT_EQ(zircon->optic_character, OpticCharacter::uniaxial);
  const MaterialConstants* srtio3 = find_material("strontium-titanate");
  ASSERT_NE(srtio3, nullptr);
  EXPECT_EQ(srtio3->sg_source, "GEMDAT-SRTIO3");
  EXPECT_EQ(srtio3->dispersion, 0.19);
  EXPECT_EQ(find_material("tanzanite")->dispersion_source, "IGS-TANZ");
  EXPECT_EQ(find_material("morganite")->sg_source, "IGS-MORG");
}

TEST(Materials, LookupIsExactAndCaseSensitive) {
  EXPECT_EQ(find_material("Diamond"), nullptr);
  EXPECT_EQ(find_material(""), nullptr);
  // One trailing blank is enough to miss, so the lookup neither trims its argument nor accepts a
  // key that is only a prefix of it.
  EXPECT_EQ(find_material("diamond "), nullptr);
  EXPECT_EQ(find_material("diamond"), &materials()[19]);
}

TEST(Materials, SourceWords) {
  struct Case {
    const char* key;
    const char* words;
  };
  const Case cases[] = {
      {"IGS-SG", "IGS, Specific Gravity Values of Selected Gems"},
      {"GP-APAT", "the Gemology Project, its apatite page"},
      {"GIA-TANZ", "GIA, its tanzanite overview"},
      {"IGS-DISP", "IGS, its dispersion article"},
      {"SNIP-CZ", "search extracts on cubic zirconia"},
      {"GEMDAT-SRTIO3", "Gemdat, its strontium titanate page"},
  };
  for (const Case& c : cases) EXPECT_EQ(source_name(c.key), c.words) << c.key;
  EXPECT_FALSE(source_name("SNIP-SRTIO3").empty());
  // An unknown key gives empty words. RowsAreConsistent relies on this when it uses empty() to
  // catch a row whose source has no entry.
  EXPECT_TRUE(source_name("igs-sg").empty());
  EXPECT_TRUE(source_name("").empty());
}

TEST(Materials, OpticCharacterWords) {
  EXPECT_EQ(optic_character_words(OpticCharacter::singly_refractive), "singly refractive");
  EXPECT_EQ(optic_character_words(OpticCharacter::uniaxial), "uniaxial");
  EXPECT_EQ(optic_character_words(OpticCharacter::biaxial), "biaxial");
}

}  // namespace
}  // namespace orvel::optics
