/*
 * Generates faceted stone designs from a set of proportions and checks their tiers, angles,
 * offsets, facet counts, keys and refusals. A test takes the typical proportions from spec_of,
 * changes the fields it is about, and passes the result to made when it needs the design itself or
 * to generated when it looks at success or error. Tiers are then looked up by name or walked in
 * cutting order. Expected numbers come from hand arithmetic or separate transcriptions, so they do
 * not lean on the generator under test. Each call builds its design afresh, and the tests share no
 * mutable state.
 */
#include "authoring/generators/generators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "authoring/generators/generated_stone.hpp"
#include "domain/domain.hpp"
#include "support/scripted_entropy.hpp"

namespace {

using namespace orvel;
using namespace orvel::authoring;

// Specs give angles in degrees while tiers hold radians, so expected degrees are multiplied by
// this before they are compared.
constexpr double kDegree = 3.141592653589793 / 180.0;

// The typical proportions that the other comments speak of. The golden numbers and the face counts
// of 41 and 34 were worked out for exactly these values, so changing one here means working those
// out again.
FamilySpec spec_of(FamilyKind kind) {
  FamilySpec spec;
  spec.kind = kind;
  spec.gear = 96;
  spec.radial_fold = 8;
  spec.length_to_width = 1.35;
  spec.corner_bevel = 0.26;
  spec.outline_bow = 0.1;
  spec.pavilion_steps = 3;
  spec.crown_steps = 2;
  spec.pavilion_angle_degrees = 41;
  spec.crown_angle_degrees = 35;
  spec.girdle_percent = 3;
  spec.table_percent = 55;
  spec.refractive_index = 1.54;
  return spec;
}

// The id generator is local and starts from a new scripted entropy source on each call, so ids do
// not carry over from one design to the next. The test that compares two designs from equal specs
// depends on this.
base::Expected<domain::Design> generated(const FamilySpec& spec) {
  base::IdGenerator ids(test_support::ScriptedEntropy{});
  return generate_family(spec, ids);
}

domain::Design made(const FamilySpec& spec) { return generated_stone::accepted(generated(spec)); }

using generated_stone::in_cutting_order;

// The names are copied out, so the result stays valid after the design is gone.
std::vector<std::string> names_in_order(const domain::Design& design) {
  std::vector<std::string> names;
  for (const domain::Tier* tier : in_cutting_order(design)) names.push_back(tier->name);
  return names;
}

// Returns a reference into the design, so the design must be held in a variable for as long as the
// tier is used. If two tiers shared a name, the first stored would be returned. A missing name
// throws, which fails the calling test instead of handing back a tier that does not exist.
const domain::Tier& named(const domain::Design& design, const std::string& name) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.name == name) return tier;
  }
  throw std::out_of_range("no tier named " + name);
}

TEST(Family, RoundBrilliantMatchesHandWorkedValues) {
  const domain::Design design = made(spec_of(FamilyKind::round_brilliant));
  EXPECT_EQ(names_in_order(design),
            (std::vector<std::string>{"Girdle", "PavilionBreak", "PavilionMain", "CrownBreak",
                                      "CrownMain", "Star", "Table"}));
  // Golden values from a short Python transcription of the construction
  // (break angle floor P + 1.6°, crown break C + 6°, the crown break tip on
  // azimuth 22.5°, the table corner and the star through both).
  EXPECT_NEAR(named(design, "PavilionBreak").generator.mast_angle_radians, 42.6 * kDegree, 1e-12);
  // The typical crown angle of 35° plus 6°. The pavilion break above is worked the same way, 41° +
  // 1.6° = 42.6°.
  EXPECT_NEAR(named(design, "CrownBreak").generator.mast_angle_radians, 41.0 * kDegree, 1e-12);
  // About 22.03°. The star's angle is no round number because it follows from the two points its
  // plane must pass through.
  EXPECT_NEAR(named(design, "Star").generator.mast_angle_radians, 0.3844332325585487, 1e-12);
  EXPECT_NEAR(named(design, "Star").generator.offset, 0.5199286611666067, 1e-12);
  EXPECT_NEAR(named(design, "Table").generator.offset, 0.35126643669124485, 1e-12);
  EXPECT_EQ(design.name, "Round Brilliant (8-fold)");
  EXPECT_EQ(design.stable_key, "family-round-brilliant");
  EXPECT_EQ(named(design, "Star").authored_instruction,
            "Cut star facets meeting crown break tips and table corners");
  // Two girdle facets for each of the 8 folds.
  EXPECT_EQ(domain::facet_layout(named(design, "Girdle")).size(), 16u);
}

// Angles and depths of the other families at the typical proportions, from the
// Python transcription of their constructions in family_golden_values.py
// (beside this file), written independently of the generator.
TEST(Family, OtherFamiliesMatchTheirTranscribedConstructions) {
  // One row is one tier of one family: angle is the mast angle in radians and depth is the plane's
  // offset.
  struct Golden {
    FamilyKind kind;
    const char* tier;
    double angle;
    double depth;
  };
  // Read in degrees, the step cut's P1, P2 and P3 are 52, 46.5 and 41, so the last pavilion step
  // lies at the spec's own pavilion angle. C1 and C2 are 42.5 and 35, ending at the crown angle in
  // the same way. Vertical girdle planes appear as π/2 and the flat table as 0.
  const Golden cases[] = {
      {FamilyKind::step, "P1End", 0.9075712110370513, 1.0822843616288444},
      {FamilyKind::step, "P1Side", 0.9075712110370513, 0.80648059786649162},
      {FamilyKind::step, "P1Corner", 0.9075712110370513, 1.0381600222272895},
      {FamilyKind::step, "P2End", 0.81157810217736326, 1.0476476926302176},
      {FamilyKind::step, "P2Side", 0.81157810217736326, 0.79376666277591701},
      {FamilyKind::step, "P2Corner", 0.81157810217736326, 1.0070306518179684},
      {FamilyKind::step, "P3End", 0.71558499331767511, 1.0460646369312852},
      {FamilyKind::step, "P3Side", 0.71558499331767511, 0.81644397678460745},
      {FamilyKind::step, "P3Corner", 0.71558499331767511, 1.009328880305965},
      {FamilyKind::step, "C1End", 0.74176493209758998, 0.93416510038544498},
      {FamilyKind::step, "C1Side", 0.74176493209758998, 0.69770852771996383},
      {FamilyKind::step, "C1Corner", 0.74176493209758998, 0.89633570341242108},
      {FamilyKind::step, "C2End", 0.6108652381980153, 0.83873632697306999},
      {FamilyKind::step, "C2Side", 0.6108652381980153, 0.63798457425020383},
      {FamilyKind::step, "C2Corner", 0.6108652381980153, 0.80661914934008705},
      {FamilyKind::step, "Table", 0, 0.39372121025110485},
      {FamilyKind::portuguese, "PavilionBreak", 0.8028514559173916, 0.74017955145242098},
      {FamilyKind::portuguese, "PavilionTier2", 0.7644542123735163, 0.72735586713546041},
      {FamilyKind::portuguese, "PavilionMain", 0.71558499331767511, 0.75495065789356885},
      {FamilyKind::portuguese, "CrownBreak", 0.82903139469730658, 0.75754504303859393},
      {FamilyKind::portuguese, "CrownTier2", 0.71558499331767511, 0.69155327262813915},
      {FamilyKind::portuguese, "CrownMain", 0.6108652381980153, 0.68593666302817602},
      {FamilyKind::portuguese, "Star", 0.28613622201290961, 0.68321330893479937},
      {FamilyKind::portuguese, "Table", 0, 0.63272667579992381},
      {FamilyKind::cut_corner_cushion, "GirdleCorner", 1.5707963267948966, 1.2940054095713822},
      {FamilyKind::cut_corner_cushion, "PavilionBreakEnd", 0.82030474843733492, 1.0077874479877551},
      {FamilyKind::cut_corner_cushion, "PavilionBreakCorner", 0.82030474843733492,
       0.96683559700713606},
      {FamilyKind::cut_corner_cushion, "PavilionMainEnd", 0.71558499331767511, 0.96141282666462102},
      {FamilyKind::cut_corner_cushion, "PavilionMainSide", 0.71558499331767511,
       0.83714302088024384},
      {FamilyKind::cut_corner_cushion, "PavilionKeelSide", 0.68940505453776013,
       0.65922695777939555},
      {FamilyKind::cut_corner_cushion, "PavilionKeelEnd", 0.68940505453776013, 0.88185433487661302},
      {FamilyKind::cut_corner_cushion, "CrownBreakEnd", 0.76794487087750496, 0.95936899412980592},
      {FamilyKind::cut_corner_cushion, "CrownMainSide", 0.6108652381980153, 0.73667359669500443},
      {FamilyKind::cut_corner_cushion, "StarEnd", 0.41887902047863906, 0.61726045838542443},
      {FamilyKind::cut_corner_cushion, "StarSide", 0.41887902047863906, 0.53896365459333284},
      {FamilyKind::cut_corner_cushion, "StarCorner", 0.41887902047863906, 0.60473417992768719},
      {FamilyKind::cut_corner_cushion, "Table", 0, 0.34509339219436935},
      {FamilyKind::triangular_brilliant, "GirdleShoulder", 1.5707963267948966, 0.73727999999999994},
      {FamilyKind::triangular_brilliant, "GirdleCorner", 1.5707963267948966, 1.0728},
      {FamilyKind::triangular_brilliant, "PavilionBreakShoulder", 0.82903139469730658,
       0.5638475411118381},
      {FamilyKind::triangular_brilliant, "PavilionMain", 0.71558499331767511, 0.47172030573885282},
      {FamilyKind::triangular_brilliant, "PavilionCulet", 0.71558499331767511, 0.50917466330604344},
      {FamilyKind::triangular_brilliant, "CrownBreakCorner", 0.76794487087750496,
       0.76680969383857178},
      {FamilyKind::triangular_brilliant, "CrownMain", 0.6108652381980153, 0.41719341358551293},
      {FamilyKind::triangular_brilliant, "StarSide", 0.42760566673861067, 0.39795776641447933},
      {FamilyKind::triangular_brilliant, "StarCorner", 0.42760566673861067, 0.47842484321949591},
      {FamilyKind::triangular_brilliant, "Table", 0, 0.25686724237994596},
  };
  for (const Golden& golden : cases) {
    // Names such as Table occur in several families, so on a failure the expected depth printed
    // with it tells which row is meant.
    SCOPED_TRACE(golden.tier);
    const domain::Design design = made(spec_of(golden.kind));
    const domain::Tier& tier = named(design, golden.tier);
    EXPECT_NEAR(tier.generator.mast_angle_radians, golden.angle, 1e-12);
    EXPECT_NEAR(tier.generator.offset, golden.depth, 1e-12);
  }
}

TEST(Family, RoundBrilliantFolds) {
  // Each pair is the fold asked for and the fold built. 6, 10 and 12 are kept; the other values
  // fall back to 8 and not to the nearest supported fold, so 11 gives 8 and not 12.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{6, 6}, {10, 10}, {12, 12}, {7, 8},
                                                           {9, 8}, {11, 8},  {16, 8}};
  for (const auto& [asked, fold] : cases) {
    FamilySpec spec = spec_of(FamilyKind::round_brilliant);
    spec.radial_fold = asked;
    // On the usual 96 gear the 20 girdle places of a 10-fold stone would lie 4.8 notches apart; on
    // 120 they lie 6 apart.
    spec.gear = 120;  // holds 12, 20 and 24 places exactly
    const domain::Design design = made(spec);
    ASSERT_FALSE(design.tiers.empty()) << asked;
    EXPECT_EQ(design.name, "Round Brilliant (" + std::to_string(fold) + "-fold)");
    EXPECT_EQ(domain::facet_layout(named(design, "Girdle")).size(), 2 * fold);
  }
}

TEST(Family, StepCutShapesAndSteps) {
  FamilySpec spec = spec_of(FamilyKind::step);
  // At a ratio of 1 the ends and sides lie equally far out, so the outline repeats every quarter
  // turn and the fold is 4. Any longer outline, such as 1.5 below, repeats only every half turn.
  spec.length_to_width = 1.0;
  const domain::Design square = made(spec);
  EXPECT_EQ(square.name, "Square Step Cut");
  EXPECT_EQ(square.radial_fold, 4u);
  EXPECT_EQ(named(square, "GirdleEnd").generator.offset, 1.0);
  EXPECT_EQ(named(square, "GirdleSide").generator.offset, 1.0);
  spec.length_to_width = 1.5;
  const domain::Design emerald = made(spec);
  EXPECT_EQ(emerald.name, "Emerald Step Cut");
  EXPECT_EQ(emerald.radial_fold, 2u);

  // np and nc are the step counts expected once the asked numbers are brought into range: 2 to 4
  // for the pavilion and 2 to 3 for the crown. Asking for 9 and 3 therefore builds 4 and 3.
  struct Case {
    std::uint32_t pavilion_steps, crown_steps, np, nc;
  };
  const Case cases[] = {{0, 0, 2, 2}, {1, 2, 2, 2}, {2, 3, 2, 3},
                        {3, 9, 3, 3}, {4, 1, 4, 2}, {9, 3, 4, 3}};
  for (const Case& c : cases) {
    spec.pavilion_steps = c.pavilion_steps;
    spec.crown_steps = c.crown_steps;
    const domain::Design design = made(spec);
    // Three girdle tiers, then an end, a side and a corner tier for each step, then the table.
    // With 4 pavilion and 3 crown steps that is 3 + 12 + 9 + 1 = 25.
    EXPECT_EQ(design.tiers.size(), 3 + 3 * c.np + 3 * c.nc + 1)
        << c.pavilion_steps << " " << c.crown_steps;
    const std::vector<std::string> names = names_in_order(design);
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ(names[3], "P1End");
    // The crown starts right after the girdle and the pavilion steps: with 4 pavilion steps its
    // first tier is at position 3 + 12 = 15.
    EXPECT_EQ(names[3 + 3 * c.np], "C1End");
    EXPECT_EQ(names.back(), "Table");
  }
}

TEST(Family, PortugueseFolds) {
  for (const auto& [asked, fold] :
       std::vector<std::pair<std::uint32_t, std::uint32_t>>{{12, 12}, {16, 16}, {10, 8}}) {
    // The accepted folds differ from the round brilliant's: 16 is kept here but becomes 8 there,
    // while 10 becomes 8 here but is kept there.
    FamilySpec spec = spec_of(FamilyKind::portuguese);
    spec.radial_fold = asked;
    const domain::Design design = made(spec);
    EXPECT_EQ(design.name, "Portuguese Brilliant (" + std::to_string(fold) + "-fold)");
    EXPECT_EQ(design.radial_fold, fold);
  }
}

TEST(Family, CutCornerCushionAlwaysHasNineteenTiers) {
  FamilySpec spec = spec_of(FamilyKind::cut_corner_cushion);
  spec.length_to_width = 1.0;
  const domain::Design square = made(spec);
  EXPECT_EQ(square.name, "Square Cut-Corner Brilliant");
  EXPECT_EQ(square.radial_fold, 4u);
  EXPECT_EQ(square.tiers.size(), 19u);
  spec.length_to_width = 1.3;
  spec.crown_angle_degrees = 10;  // held at 20°, so the star at 11°
  const domain::Design oblong = made(spec);
  EXPECT_EQ(oblong.name, "Cut-Corner Cushion Brilliant");
  EXPECT_EQ(oblong.tiers.size(), 19u);
  EXPECT_NEAR(named(oblong, "CrownMainEnd").generator.mast_angle_radians, 20 * kDegree, 1e-15);
  // The star does not keep a fixed distance from the main: it is 9° flatter here, but 11° flatter
  // in the golden table, where a 35° crown has its star at 24°.
  EXPECT_NEAR(named(oblong, "StarEnd").generator.mast_angle_radians, 11 * kDegree, 1e-15);
}

// The split mains stand over the point where two girdle planes cross: the
// crown main at 22.5° passes through the meet of the end and corner
// girdles at the crown's girdle height.
TEST(Family, CushionMainsPassThroughTheirGirdleMeets) {
  FamilySpec spec = spec_of(FamilyKind::cut_corner_cushion);
  const domain::Design design = made(spec);
  // Must equal the length_to_width set in spec_of, since the points below are worked out by hand
  // from it.
  const double R = 1.35;
  // Distance of the corner girdle from the axis. The uncut corner (R, 1) lies (R + 1)√½ out along
  // the diagonal, and 0.52 is twice the corner_bevel of 0.26. This gives 1.83 × 0.70711 = 1.29401,
  // the GirdleCorner depth in the golden table; the lower limit of 0.55 plays no part here.
  const double Q = std::max((R + 1 - 0.52) * std::sqrt(0.5), 0.55);
  // End girdle x = R, corner girdle (x + y)/√2 = Q: y = Q√2 − R.
  const double x = R;
  // 1.83 − 1.35 = 0.48.
  const double y = Q * std::sqrt(2.0) - R;
  // Height of the crown's lower edge above the middle plane. The golden CrownBreakEnd agrees with
  // it: 1.35 × sin 44° + 0.03 × cos 44° = 0.95937.
  const double t = 0.03;
  const domain::Tier& main = named(design, "CrownMainEnd");
  const double a = main.generator.mast_angle_radians;
  const double az = 22.5 * kDegree;
  // A plane's offset is the dot product of its unit normal with any point on it. The normal here
  // is (sin a cos az, sin a sin az, cos a), so the main passes through the point (x, y, t) exactly
  // when its offset equals this sum, about 0.8453.
  const double reach = (x * std::cos(az) + y * std::sin(az)) * std::sin(a) + t * std::cos(a);
  EXPECT_NEAR(main.generator.offset, reach, 1e-12);
}

// At the typical proportions the cushion's keel mains stand on the girdle edges of
// its steeper pavilion breaks and cut them away, and its split pavilion
// mains lie behind the keels and the corner breaks: 41 of its 53 facets
// show. Counted independently by intersecting the half-spaces by brute
// force in cushion_faces.py beside this file.
TEST(Family, CushionAtTypicalProportionsShowsFortyOneFaces) {
  const domain::Design design = made(spec_of(FamilyKind::cut_corner_cushion));
  EXPECT_EQ(generated_stone::laid_facets(design), 53u);
  // The 2 stands where the sweep at the end passes the design's radial fold, and 41 where it
  // passes the number of faces.
  EXPECT_EQ(generated_stone::faults(design, 2, 41), "");
}

// At the typical proportions the triangular brilliant's shoulders meet in front of
// its corners: the corner girdles, breaks and stars have no face, nor have
// the shoulder breaks, so 34 of its 58 facets show. Counted independently
// in triangular_faces.py beside this file.
TEST(Family, TriangularBrilliantAtTypicalProportionsShowsThirtyFourFaces) {
  const domain::Design design = made(spec_of(FamilyKind::triangular_brilliant));
  EXPECT_EQ(generated_stone::laid_facets(design), 58u);
  EXPECT_EQ(generated_stone::faults(design, 3, 34), "");
}

TEST(Family, TriangularBrilliantShoulders) {
  FamilySpec spec = spec_of(FamilyKind::triangular_brilliant);
  // A nearly straight outline has three tiers fewer than the bowed one. The golden table finds
  // shoulder tiers at a bow of 0.1, so the change comes somewhere between 0.015 and 0.1.
  spec.outline_bow = 0.015;
  const domain::Design plain = made(spec);
  EXPECT_EQ(plain.tiers.size(), 12u);
  spec.outline_bow = 0.2;
  const domain::Design bowed = made(spec);
  EXPECT_EQ(bowed.tiers.size(), 15u);
  // δ = 18 + 10 × 0.2 = 20°: notch positions 340 / 3.75 and 20 / 3.75.
  const std::vector<domain::LaidFacet> laid = domain::facet_layout(named(bowed, "GirdleShoulder"));
  // Two shoulders for each of the three folds. The check must stop the test on failure because the
  // next lines index into the list.
  ASSERT_EQ(laid.size(), 6u);
  // Index and fraction are added before comparing, so it does not matter how the place is split
  // between them: 340 / 3.75 is 90.667 notches, with 3.75 = 360 / 96 degrees to a notch. The pair
  // lies evenly about azimuth 0, at −20° and +20°.
  EXPECT_NEAR(laid[0].index + laid[0].fraction, 340.0 / 3.75, 1e-9);
  EXPECT_NEAR(laid[1].index + laid[1].fraction, 20.0 / 3.75, 1e-9);
}

// Notch 0 and notch 96 are the same place on a 96 gear; a facet laid at
// azimuth 0 is listed, and named, by the gear count.
TEST(Family, AFacetAtAzimuthZeroIsListedAsTheGearCount) {
  const FamilyKind kinds[] = {FamilyKind::round_brilliant, FamilyKind::step, FamilyKind::portuguese,
                              FamilyKind::cut_corner_cushion, FamilyKind::triangular_brilliant};
  for (const FamilyKind kind : kinds) {
    SCOPED_TRACE(family_label(kind));
    const domain::Design design = made(spec_of(kind));
    std::size_t at_zero = 0;
    for (const domain::Tier& tier : design.tiers) {
      const domain::FacetGenerator& generator = tier.generator;
      // Names and listing run in parallel, one name per facet. A mismatch has to stop the test,
      // since the loop uses one index for both.
      ASSERT_EQ(generator.original_names.size(), generator.listing.size()) << tier.name;
      for (std::size_t i = 0; i < generator.listing.size(); ++i) {
        const std::uint32_t index = generator.listing[i].index;
        EXPECT_GE(index, 1u) << tier.name;
        EXPECT_LE(index, 96u) << tier.name;
        if (index != 96) continue;
        ++at_zero;
        // A girdle facet at this place is thus named Girdle96, not Girdle0.
        EXPECT_EQ(generator.original_names[i], tier.name + "96");
      }
    }
    // Without this the test would pass for a family that laid nothing at azimuth 0, having checked
    // no name at all.
    EXPECT_GT(at_zero, 0u);
  }
}

TEST(Family, RefusesABadGearAndAnUnknownKind) {
  FamilySpec spec = spec_of(FamilyKind::step);
  spec.gear = 6;
  auto refused = generated(spec);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().front().code, "starting_block_needs_gear_divisible_by_four");
  EXPECT_EQ(refused.error().front().subject, "6");
  EXPECT_EQ(refused.error().front().message_key, "authoring.generator");
  // The gear is made valid again so that the second refusal can only come from the kind.
  spec.gear = 96;
  spec.kind = static_cast<FamilyKind>(7);
  refused = generated(spec);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().front().code, "invalid_starting_block");
  // The label function does not refuse an unknown kind as the generator does; it falls back to a
  // general name.
  EXPECT_EQ(family_label(static_cast<FamilyKind>(7)), "Parametric Cut");
  EXPECT_EQ(family_label(FamilyKind::step), "Emerald / Square Step");
}

TEST(Family, SameSpecAndSeedGiveTheSameDesign) {
  for (const FamilyKind kind : {FamilyKind::round_brilliant, FamilyKind::triangular_brilliant}) {
    // Compares whole designs, so anything that varied between runs and takes part in the equality
    // would show up here.
    EXPECT_EQ(made(spec_of(kind)), made(spec_of(kind)));
    // The design is kept in a variable because the list below holds pointers to tiers, not copies.
    const domain::Design design = made(spec_of(kind));
    const std::vector<const domain::Tier*> tiers = in_cutting_order(design);
    for (std::size_t i = 0; i < tiers.size(); ++i) {
      // Keys count from 1 in cutting order, so the first tier cut is gen-tier-1.
      EXPECT_EQ(tiers[i]->stable_key, "gen-tier-" + std::to_string(i + 1));
    }
  }
}

// Every family at typical proportions and at both ends of every range
// passes the gate, closes and keeps its symmetry. The round brilliant and
// the Portuguese brilliant show one face per facet throughout, the step cut
// at typical proportions. The other outlines, as constructed, lay some
// tiers that another tier cuts away whole: the cushion's keel mains stand
// on the same girdle edges as its steeper pavilion breaks, and the
// triangular brilliant's shoulders meet in front of its corners.
TEST(Family, EveryFamilyAtTypicalAndExtremeProportionsIsASoundSymmetricStone) {
  const FamilyKind kinds[] = {FamilyKind::round_brilliant, FamilyKind::step, FamilyKind::portuguese,
                              FamilyKind::cut_corner_cushion, FamilyKind::triangular_brilliant};
  for (const FamilyKind kind : kinds) {
    const FamilySpec typical = spec_of(kind);
    FamilySpec low = generated_stone::below_every_range(typical);
    // The step counts are set apart from the other proportions: 0 lies below the smallest count
    // built and 9 above the largest, as the step cut test shows.
    low.pavilion_steps = 0;
    low.crown_steps = 0;
    FamilySpec high = generated_stone::above_every_range(typical);
    high.pavilion_steps = 9;
    high.crown_steps = 9;
    const FamilySpec specs[] = {typical, low, high};
    for (int which = 0; which < 3; ++which) {
      const char* label = which == 0 ? "typical" : which == 1 ? "low" : "high";
      // Uses generated and not made, so that a refusal is reported with the family and the end of
      // the range that caused it. The error is read only when the check fails, as the message is
      // not evaluated otherwise.
      auto design = generated(specs[which]);
      ASSERT_TRUE(design) << family_label(kind) << " " << label << ": "
                          << design.error().front().code.string();
      const bool every_facet_shows = kind == FamilyKind::round_brilliant ||
                                     kind == FamilyKind::portuguese ||
                                     (kind == FamilyKind::step && which == 0);
      const std::size_t laid = generated_stone::laid_facets(*design);
      // Where every facet must show, the expected count is the number laid. Elsewhere it is
      // measured on the design itself, so the faults call cannot tell whether that count is right;
      // the fixed counts of 41 and 34 above do that for two typical stones.
      const std::size_t faces =
          every_facet_shows ? laid : generated_stone::shown_faces(*design).value_or(0);
      // Sets a floor for the measured counts: the typical cushion shows 41 of 53, against a limit
      // of 26, and the triangular brilliant 34 of 58, against 29. A count that could not be taken
      // becomes 0 and fails here.
      EXPECT_GT(faces, laid / 2) << family_label(kind) << " " << label;
      EXPECT_EQ(generated_stone::faults(*design, design->radial_fold, faces), "")
          << family_label(kind) << " " << label;
    }
  }
}

}  // namespace
