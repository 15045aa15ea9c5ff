// Words for facets, meets, edges and points on a small stone: an 8-fold
// crown under a table above an 8-fold pavilion, every ring without mirror
// images, so the pavilion's eight facets meet in one culet point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/semantics/semantics.hpp"
#include "support/design_builder.hpp"

namespace orvel::shell::terms {
namespace {

using domain::FacetSide;
using test_support::degrees;

// Three tiers carry the whole document's wording cases. The crown's planes would come to a point
// at 1 / cos 35° ≈ 1.22, but the table at 0.6 cuts below that, so two neighbouring crown facets
// and the table give a corner that no fourth facet passes through. The pavilion has nothing
// cutting its point off, so its full ring still meets there.
domain::Design fixture() {
  domain::Design design = test_support::design_of(
      "fixture", {test_support::orbit_tier("Pavilion", FacetSide::pavilion, degrees(41.0), 1.0, 96, 8),
                  test_support::orbit_tier("Crown", FacetSide::crown, degrees(35.0), 1.0, 96, 8),
                  test_support::listed_tier("Table", FacetSide::table, 0.0, 0.6, {96})});
  return design;
}

// The index is taken as given and not checked against the tier's own facets; 96 is the wheel it
// counts on, the same one the fixture's rings are built with.
domain::FacetReference ref(const domain::Design& design, std::string_view key, std::uint32_t index) {
  return {test_support::tier_by_key(design, key).id, index, 96};
}

// Keeps the three references in the order passed, so a test can hand them over shuffled and see
// that the wording does not depend on it.
domain::MeetPoint meet(domain::FacetReference a, domain::FacetReference b, domain::FacetReference c) {
  return domain::MeetPoint{{a, b, c}};
}

// Each meet reaches the wording as three references only; the culet case shows that the other
// facets through the point are found from the geometry, not from the references.
TEST(PointWords, MeetsAreWordedByEveryFacetThroughThem) {
  const domain::Design design = fixture();
  // Three pavilion facets name the culet, where the whole ring meets.
  const domain::MeetPoint culet = meet(ref(design, "Pavilion", 12), ref(design, "Pavilion", 24), ref(design, "Pavilion", 36));
  EXPECT_EQ(point_text(design, culet, NumericLocale::en_us, nullptr), "meet of all 8 facets of Pavilion");
  // Two crown facets and the table meet in exactly those three.
  const domain::MeetPoint corner = meet(ref(design, "Table", 96), ref(design, "Crown", 24), ref(design, "Crown", 12));
  // The references were passed as table, crown 24, crown 12, yet the words run crown 12, crown 24,
  // table: facets are put in order before they are written.
  EXPECT_EQ(point_text(design, corner, NumericLocale::en_us, nullptr),
            "meet of Crown \u00b7 12, Crown \u00b7 24, Table \u00b7 96");
  // Parallel planes do not meet: the meet is worded by its own facets, and a
  // tier that is gone says so.
  const domain::MeetPoint parallel = meet(ref(design, "Table", 96), ref(design, "Table", 96), ref(design, "Crown", 12));
  // The same table facet is named twice and is written twice. With no point to look up, duplicates
  // among the meet's own references are kept.
  EXPECT_EQ(point_text(design, parallel, NumericLocale::en_us, nullptr),
            "meet of Crown \u00b7 12, Table \u00b7 96, Table \u00b7 96");
  // No tier of the fixture has this id, so there is no plane to intersect. The words fall back to
  // the references, and the lost one moves from first place to last.
  const domain::MeetPoint gone = meet({base::TierId{7, 7}, 3, 96}, ref(design, "Crown", 24), ref(design, "Crown", 12));
  EXPECT_EQ(point_text(design, gone, NumericLocale::en_us, nullptr),
            "meet of Crown \u00b7 12, Crown \u00b7 24, a tier that is gone");
  // The article depends on how the phrase begins: a meet takes "the", a blank's corner takes "a",
  // and a fixed point's words are left as they are.
  EXPECT_EQ(with_article("meet of Crown"), "the meet of Crown");
  EXPECT_EQ(with_article("corner of the virtual blank"), "a corner of the virtual blank");
  EXPECT_EQ(with_article("fixed point (x)"), "fixed point (x)");
}

// An edge is recognised by two facets that both end meets share. Left and right share table 96 and
// crown 24, so those two name the edge, while crown 12 and crown 36 only mark its ends.
TEST(PointWords, EdgesMidpointsAndFixedPoints) {
  const domain::Design design = fixture();
  const domain::MeetPoint left = meet(ref(design, "Table", 96), ref(design, "Crown", 12), ref(design, "Crown", 24));
  const domain::MeetPoint right = meet(ref(design, "Table", 96), ref(design, "Crown", 24), ref(design, "Crown", 36));
  const domain::MeetPoint culet = meet(ref(design, "Pavilion", 12), ref(design, "Pavilion", 24), ref(design, "Pavilion", 36));
  EXPECT_EQ(point_text(design, domain::BetweenPoint{left, right, 0.5}, NumericLocale::en_us, nullptr),
            "midpoint (0.5) of the edge between Crown \u00b7 24 and Table \u00b7 96");
  // Away from the middle the fraction alone would be ambiguous, so the text also names the meet it
  // is counted from, which is the first of the two.
  EXPECT_EQ(point_text(design, domain::BetweenPoint{left, right, 0.25}, NumericLocale::en_us, nullptr),
            "point 0.25 along the edge between Crown \u00b7 24 and Table \u00b7 96, from the meet of Crown \u00b7 12, "
            "Crown \u00b7 24, Table \u00b7 96");
  // A crown corner and the culet have no facet in common, so there is no edge to name. The point
  // is then worded as a share of the way between two meets, and even 0.5 is not called a midpoint.
  EXPECT_FALSE(edge_text(design, domain::BetweenPoint{left, culet, 0.5}, nullptr).has_value());
  EXPECT_EQ(point_text(design, domain::BetweenPoint{left, culet, 0.5}, NumericLocale::de_de, nullptr),
            "0,5 of the way from the meet of Crown \u00b7 12, Crown \u00b7 24, Table \u00b7 96 to the meet of all 8 "
            "facets of Pavilion");
  EXPECT_EQ(point_text(design, domain::FixedPoint{0.25, -1.5, 2.0}, NumericLocale::en_us, nullptr),
            "fixed point (0.2500 along 96\u201348, -1.5000 along 24\u201372, height 2.0000), which does not follow edits");
}

TEST(PointWords, PositionsAndAxesInBothLocales) {
  // This overload takes bare coordinates and the wheel size. The first value is printed along the
  // 96–48 line, which is the line direction_label gives for Axis::y, so the order of the values is
  // not x, y, z in terms of those axes.
  EXPECT_EQ(point_text(1.25, 0.5, -0.75, 96, NumericLocale::en_us),
            "1.2500 along 96\u201348, 0.5000 along 24\u201372, height -0.7500");
  // German text uses the comma as its decimal mark, so the values are parted by semicolons to keep
  // them readable.
  EXPECT_EQ(point_text(1.25, 0.5, -0.75, 96, NumericLocale::de_de),
            "1,2500 along 96\u201348; 0,5000 along 24\u201372; height -0,7500");
  EXPECT_EQ(point_order(96, NumericLocale::en_us), "along 96\u201348, along 24\u201372, height");
  EXPECT_EQ(direction_label(domain::Axis::y, 96, NumericLocale::en_us), "Along the 96\u201348 line (GemCad's Y)");
  EXPECT_EQ(direction_label(domain::Axis::z, 96, NumericLocale::en_us), "Height (GemCad's Z)");
  // The line's ends are the quarter and three-quarter points of the wheel: 30 / 4 = 7.5 and 3 · 30
  // / 4 = 22.5. A wheel not divisible by four therefore gives fractions, written in the locale.
  EXPECT_EQ(axis_words(domain::Axis::x, 30, NumericLocale::de_de), "along 7,5\u201322,5");
}

TEST(PointWords, FacetLabelsKeepOnlyFileNamesThatSayMore) {
  domain::Design design = fixture();
  // A reference into the design's own tier list: the new name here and the new kind further down
  // are seen by every later call that is given the design. It stays valid only while that list is
  // not resized.
  domain::Tier& crown = test_support::tier_by_key(design, "Crown");
  crown.name = "Crown mains";
  const auto facet = [&](std::uint32_t index, std::string file_name) {
    domain::FacetInstance out;
    out.semantic_id.tier_id = crown.id;
    out.semantic_id.index_key = "index-" + std::to_string(index);
    out.index = index;
    out.file_name = std::move(file_name);
    out.mast_angle_radians = degrees(35.0);
    return out;
  };
  // A file name is dropped when it is the tier's name plus this facet's index read as a number, so
  // "03" matches 3, and "0" matches 96 because both are the same notch on the wheel. Another
  // number, trailing letters or a missing number keep the file name, and so does a number too
  // large for a 32-bit index.
  const struct {
    std::uint32_t index;
    std::string file_name, want;
  } cases[] = {
      {3, "Crown mains3", "Crown mains \u00b7 3"}, {3, "Crown mains03", "Crown mains \u00b7 3"},
      {3, "Crown mains", "Crown mains"},          {3, "Crown mains3a", "Crown mains3a"},
      {3, "Crown mains4", "Crown mains4"},        {96, "Crown mains0", "Crown mains \u00b7 96"},
      {3, "Crown mains0", "Crown mains0"},        {3, "", "Crown mains \u00b7 3"},
      {3, "Crown mains99999999999", "Crown mains99999999999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(facet_label(design, facet(c.index, c.file_name)), c.want) << c.file_name;
  }
  // With no tier to take a name from, the label falls back to the facet's index key, and the other
  // label parts stay empty.
  domain::FacetInstance orphan = facet(5, "");
  orphan.semantic_id.tier_id = base::TierId{9, 9};
  EXPECT_EQ(facet_label(design, orphan), "index-5");
  EXPECT_EQ(facet_label_parts(design, orphan), (FacetLabelParts{"index-5", "", "", ""}));
  const FacetLabelParts parts = facet_label_parts(design, facet(3, "Crown mains3"));
  EXPECT_EQ(parts, (FacetLabelParts{"Crown mains \u00b7 3", "Crown mains", "3", crown.id.to_string()}));
  EXPECT_EQ(facet_tooltip(design, facet(3, ""), NumericLocale::de_de),
            "Under the pointer: Crown mains \u00b7 3\nAngle 35,00 degrees\nIndex 3");
  EXPECT_EQ(tier_kind(crown), "crown tier");
  crown.kind = domain::TierKind::preform;
  EXPECT_EQ(tier_kind(crown), "blank face: temporary, not part of the design");
}

TEST(PointWords, OutcomesAndSmallPhrases) {
  const domain::Design design = fixture();
  const base::TierId crown = test_support::tier_by_key(design, "Crown").id;
  const base::TierId table = test_support::tier_by_key(design, "Table").id;
  const base::TierId pavilion = test_support::tier_by_key(design, "Pavilion").id;
  EXPECT_EQ(tiers_away({{table, 1}}, design), "Table away (1 facet)");
  // The total is summed over all entries, 1 + 8 + 2 = 11, and includes the tier that cannot be
  // found, which is worded as "a tier".
  EXPECT_EQ(tiers_away({{table, 1}, {crown, 8}, {base::TierId{5, 5}, 2}}, design),
            "Table, Crown and a tier away (11 facets)");
  EXPECT_EQ(if_locked(authoring::CutOutcome{false, 0, {}}, design), "cuts nothing if locked");
  EXPECT_EQ(if_locked(authoring::CutOutcome{true, 1, {}}, design), "cuts 1 facet if locked");
  EXPECT_EQ(if_locked(authoring::CutOutcome{true, 8, {{pavilion, 8}}}, design),
            "cuts 8 facets and cuts Pavilion away (8 facets) if locked");
  // The fourth offer keeps its default outcome and is the one counted as cutting nothing. Each
  // offer falls into a single group: 2 + 1 + 1 = 4.
  std::vector<authoring::PickCandidate> offers(4);
  offers[0].outcome = {true, 8, {}};
  offers[1].outcome = {true, 8, {{table, 1}}};
  offers[2].outcome = {true, 8, {}};
  EXPECT_EQ(offers_counted(offers), "2 cut and keep every tier, 1 cut nothing, 1 cut a tier away");
  EXPECT_EQ(offers_counted({}), "");
  EXPECT_EQ(locked_points(0), "0 locked points");
  EXPECT_EQ(locked_points(1), "1 locked point");
  EXPECT_EQ(folds_not_fitting({5, 7}, 96), "the 5-fold and 7-fold tiers do not fit 96 evenly");
  EXPECT_EQ(folds_not_fitting({5}, 96), "the 5-fold tier does not fit 96 evenly");
  EXPECT_EQ(folds_not_fitting({}, 96), "the  tiers do not fit 96 evenly");
  EXPECT_EQ(possessive("Stars"), "Stars'");
  EXPECT_EQ(possessive(""), "'s");
  EXPECT_EQ(move_keeping_depth(true, "Crown"), "Move down, keeping Crown's depth");
  EXPECT_EQ(move_keeping_depth(false, "Mains"), "Move up, keeping Mains' depth");
  // The notch and the offset are added, 3 + 0.5, and the offset brings the remark about lying
  // between notches.
  EXPECT_EQ(index_text(3, 0.5, 96, NumericLocale::de_de), "3,5 (between notches)");
}

TEST(PointWords, MeetsLostShortAndLong) {
  const domain::Design design = fixture();
  const domain::MeetPoint corner = meet(ref(design, "Table", 96), ref(design, "Crown", 12), ref(design, "Crown", 24));
  authoring::LostMeet named;
  named.meet = corner;
  named.count = 8;
  // Without a meet set, the entry still counts but can only be worded as a point that cannot be
  // named.
  authoring::LostMeet unnamed;
  unnamed.count = 2;
  const auto one = meets_lost(design, {named}, NumericLocale::en_us, nullptr);
  // The count includes the named meet itself, so 8 leaves 7 copies.
  EXPECT_EQ(one.first, "meet of Crown \u00b7 12, Crown \u00b7 24, Table \u00b7 96 and its 7 symmetric copies");
  EXPECT_EQ(one.second,
            "Meets this tier sat on before the edit that its facets no longer reach: meet of Crown \u00b7 12, "
            "Crown \u00b7 24, Table \u00b7 96 and its 7 symmetric copies.");
  const auto two = meets_lost(design, {unnamed, named}, NumericLocale::en_us, nullptr);
  // The short text counts entries, not points: the two entries stand for 2 + 8 = 10 points but
  // read "2 meets". The example is the first entry in the list, even though it has no name; the
  // long text lists them all, parted by semicolons.
  EXPECT_EQ(two.first, "2 meets, such as a point that cannot be named and its 1 symmetric copy");
  EXPECT_TRUE(two.second.ends_with("; meet of Crown \u00b7 12, Crown \u00b7 24, Table \u00b7 96 and its 7 symmetric copies."));
  // The tier being built never counts as passing through its own point.
  const base::TierId crown = test_support::tier_by_key(design, "Crown").id;
  // The crown's facets are part of the meet's own references, so leaving the crown out of the
  // search for facets through the point does not remove them from the words.
  EXPECT_EQ(meets_lost(design, {named}, NumericLocale::en_us, &crown).first,
            "meet of Crown \u00b7 12, Crown \u00b7 24, Table \u00b7 96 and its 7 symmetric copies");
  EXPECT_EQ(meets_lost(design, {}, NumericLocale::en_us, nullptr), (std::pair<std::string, std::string>{}));
}

}  // namespace
}  // namespace orvel::shell::terms

namespace orvel::shell::terms {
namespace {

// A blank's top and two of its sides meet in a corner of the virtual blank.
TEST(PointWords, CornersOfTheVirtualBlank) {
  // Top, front and right each lie at distance 1 and face up, towards 96 and towards 24, so they
  // meet at (1, 1, 1). The loop below marks the first three entries as blank faces by position, so
  // the crown must stay last.
  std::vector<domain::Tier> tiers{
      test_support::listed_tier("Top", FacetSide::table, 0.0, 1.0, {96}),
      test_support::listed_tier("Front", FacetSide::girdle, degrees(90.0), 1.0, {96}),
      test_support::listed_tier("Right", FacetSide::girdle, degrees(90.0), 1.0, {24}),
      test_support::orbit_tier("Crown", FacetSide::crown, degrees(45.0), 1.0, 96, 4)};
  for (std::size_t i = 0; i < 3; ++i) {
    tiers[i].kind = domain::TierKind::preform;
  }
  const domain::Design design = test_support::design_of("blank", tiers);
  const auto at = [&](std::string_view key, std::uint32_t index) {
    return domain::FacetReference{test_support::tier_by_key(design, key).id, index, 96};
  };
  const domain::MeetPoint corner{{at("Top", 96), at("Front", 96), at("Right", 24)}};
  const std::string words = point_text(design, corner, NumericLocale::en_us, nullptr);
  EXPECT_EQ(words, "corner of the virtual blank (Top \u00b7 96, Front \u00b7 96, Right \u00b7 24)");
  // A fixed point there remembers the corner.
  const std::string fixed = point_text(design, domain::FixedPoint{1.0, 1.0, 1.0}, NumericLocale::en_us, nullptr);
  // Moving the first coordinate to 0.5 leaves the front face but stays on the top and right ones:
  // lying on an edge of the blank is not enough to be called its corner.
  const std::string away = point_text(design, domain::FixedPoint{0.5, 1.0, 1.0}, NumericLocale::en_us, nullptr);
  EXPECT_NE(fixed.find(") where a corner of the virtual blank was, which does not follow edits"), std::string::npos)
      << fixed;
  EXPECT_EQ(away.find("where a corner"), std::string::npos) << away;
  EXPECT_EQ(with_article(words).substr(0, 11), "a corner of");
}

}  // namespace
}  // namespace orvel::shell::terms
