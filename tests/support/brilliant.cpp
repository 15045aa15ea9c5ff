// The round brilliants of the tests.
#include "support/brilliant.hpp"

#include <cmath>
#include <cstdint>

#include "support/design_builder.hpp"

namespace orvel::test_support {

domain::Design brilliant_design(double pavilion_degrees, double crown_degrees,
                                std::uint32_t fold) {
  using domain::FacetSide;
  constexpr double lift = 0.02;          // crown girdle points above the pavilion's
  constexpr double table_radius = 0.56;  // where the bezels meet the table
  constexpr double star_reach = 0.5;     // how far out the stars cut the table corners
  const double pavilion = degrees(pavilion_degrees);
  const double lower_girdle = degrees(pavilion_degrees + 1.5);
  const double bezel = degrees(crown_degrees);
  const double upper_girdle = degrees(crown_degrees + 6.0);
  const double star = degrees(crown_degrees - 14.5);
  const double table_height = lift + (1.0 - table_radius) * std::tan(bezel);
  // A facet through the girdle point (radius 1) of its own azimuth.
  const auto girdle_offset = [](double angle, double height) {
    return std::sin(angle) + std::cos(angle) * height;
  };
  const std::uint32_t gear = 12 * fold;
  domain::Design design = design_of(
      fold == 8 ? "brilliant" : "brilliant-" + std::to_string(fold),
      {orbit_tier("pavilion-mains", FacetSide::pavilion, pavilion, girdle_offset(pavilion, 0.0),
                  gear, fold, false, gear),
       orbit_tier("lower-girdle", FacetSide::pavilion, lower_girdle,
                  girdle_offset(lower_girdle, 0.0), 1, fold, true, gear),
       orbit_tier("bezels", FacetSide::crown, bezel, girdle_offset(bezel, lift), gear, fold, false,
                  gear),
       orbit_tier("upper-girdle", FacetSide::crown, upper_girdle, girdle_offset(upper_girdle, lift),
                  1, fold, true, gear),
       orbit_tier("stars", FacetSide::crown, star,
                  std::sin(star) * star_reach + std::cos(star) * table_height, 6, fold, false,
                  gear),
       listed_tier("table", FacetSide::table, 0.0, table_height, {gear}, gear)});
  design.gear.count = gear;
  return design;
}

namespace {

// The 64 girdle facets of a 96 gear, one every notch and a half: a listing
// with half-notch fractions, since 64 does not divide 96 into an orbit.
domain::Tier girdle_of_64(const std::string& key) {
  domain::Tier girdle = listed_tier(key, domain::FacetSide::girdle, degrees(90.0), 1.0, {96});
  girdle.generator.listing.clear();
  for (int k = 0; k < 64; ++k) {
    const double place = 1.5 * k;
    const auto notch = static_cast<std::uint32_t>(place);
    girdle.generator.listing.push_back({notch == 0 ? 96u : notch, place - notch});
  }
  return girdle;
}

}  // namespace

domain::Design brilliant_193(const std::string& key) {
  using domain::FacetSide;
  // Every facet touches the unit sphere, so every one of them is on the
  // stone.
  return design_of(
      key, {orbit_tier(key + "-pavilion-mains", FacetSide::pavilion, degrees(30.0), 1.0, 3, 16),
            orbit_tier(key + "-pavilion-halves", FacetSide::pavilion, degrees(50.0), 1.0, 2, 16, true),
            orbit_tier(key + "-pavilion-breaks", FacetSide::pavilion, degrees(70.0), 1.0, 96, 16),
            girdle_of_64(key + "-girdle"),
            orbit_tier(key + "-upper-halves", FacetSide::crown, degrees(60.0), 1.0, 96, 16),
            orbit_tier(key + "-bezels", FacetSide::crown, degrees(40.0), 1.0, 2, 16, true),
            orbit_tier(key + "-stars", FacetSide::crown, degrees(20.0), 1.0, 3, 16),
            listed_tier(key + "-table", FacetSide::table, 0.0, 1.0, {96})});
}

}  // namespace orvel::test_support
