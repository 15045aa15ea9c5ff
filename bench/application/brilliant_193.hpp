#pragma once

// The 193-facet round brilliant the application's benchmarks edit.

#include <cmath>
#include <cstdint>
#include <string>

#include "domain/model.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {

// The 64 girdle facets of a 96 gear, one every notch and a half: a listing
// with half-notch fractions, since 64 does not divide 96 into an orbit.
inline domain::Tier girdle_of_64(const std::string& key) {
  domain::Tier girdle = test_support::listed_tier(key, domain::FacetSide::girdle,
                                                  test_support::degrees(90.0), 1.0, {96});
  girdle.generator.listing.clear();
  for (int k = 0; k < 64; ++k) {
    const double place = 1.5 * k;
    const auto notch = static_cast<std::uint32_t>(place);
    girdle.generator.listing.push_back({notch == 0 ? 96u : notch, place - notch});
  }
  return girdle;
}

// A 193-facet round brilliant on a 96 gear: table, 16 stars, 16 bezels, 32
// upper halves, a 64-facet girdle, 32 lower halves, 16 pavilion mains and 16
// pavilion breaks. Tier keys begin with the design's key so that every
// design of a Work has tiers of its own.
inline domain::Design brilliant_193(const std::string& key) {
  using domain::FacetSide;
  using test_support::degrees;
  using test_support::listed_tier;
  using test_support::orbit_tier;
  const auto through_girdle = [](double angle, double height) {
    return std::sin(angle) + std::cos(angle) * height;
  };
  const double lift = 0.02;
  const double bezel = degrees(34.5);
  const double table_height = lift + 0.44 * std::tan(bezel);
  const double star = degrees(20.0);
  return test_support::design_of(
      key,
      {orbit_tier(key + "-pavilion-mains", FacetSide::pavilion, degrees(40.75),
                  through_girdle(degrees(40.75), 0.0), 96, 16),
       orbit_tier(key + "-pavilion-breaks", FacetSide::pavilion, degrees(42.0),
                  through_girdle(degrees(42.0), 0.0) - 0.01, 3, 16),
       orbit_tier(key + "-lower-halves", FacetSide::pavilion, degrees(42.25),
                  through_girdle(degrees(42.25), 0.0), 1, 16, true),
       girdle_of_64(key + "-girdle"),
       orbit_tier(key + "-bezels", FacetSide::crown, bezel, through_girdle(bezel, lift), 96, 16),
       orbit_tier(key + "-upper-halves", FacetSide::crown, degrees(40.5),
                  through_girdle(degrees(40.5), lift), 1, 16, true),
       orbit_tier(key + "-stars", FacetSide::crown, star,
                  std::sin(star) * 0.5 + std::cos(star) * table_height, 3, 16),
       listed_tier(key + "-table", FacetSide::table, 0.0, table_height, {96})});
}

}  // namespace orvel::application
