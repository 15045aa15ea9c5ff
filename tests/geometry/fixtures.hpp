#pragma once

// Planes for geometry tests: named half-spaces, the cube, and random convex
// polytopes from a fixed seed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "domain/model.hpp"
#include "geometry/solid.hpp"
#include "geometry/vec3.hpp"
#include "support/design_builder.hpp"

namespace orvel::geometry::fixture {

// A plane whose id text reads "fixture/<name>/g/index-001".
inline Plane plane(std::string name, Vec3 normal, double offset) {
  Plane p;
  p.normal = normal;
  p.offset = offset;
  p.id.design_key = "fixture";
  p.id.tier_key = std::move(name);
  p.id.generator_key = "g";
  p.id.index_key = "index-001";
  return p;
}

inline std::string id_text(const std::string& name) { return "fixture/" + name + "/g/index-001"; }

// The six axis planes at distance `half`: the cube [−half, half]³.
inline std::vector<Plane> cube(double half = 1.0) {
  return {plane("px", {1, 0, 0}, half), plane("nx", {-1, 0, 0}, half),
          plane("py", {0, 1, 0}, half), plane("ny", {0, -1, 0}, half),
          plane("pz", {0, 0, 1}, half), plane("nz", {0, 0, -1}, half)};
}

inline Vec3 random_unit(std::mt19937_64& random) {
  std::normal_distribution<double> gauss(0.0, 1.0);
  for (;;) {
    const Vec3 v{gauss(random), gauss(random), gauss(random)};
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 1e-3) return {v.x / len, v.y / len, v.z / len};
  }
}

// `count` random tangent planes at distances between 0.5 and 1.5, inside an
// octahedron of distance 3 that keeps every draw bounded.
inline std::vector<Plane> random_polytope(std::mt19937_64& random, std::size_t count) {
  std::uniform_real_distribution<double> distance(0.5, 1.5);
  std::vector<Plane> planes;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "p" + std::to_string(1000 + i);
    planes.push_back(plane(std::move(name), random_unit(random), distance(random)));
  }
  const double s = 1.0 / std::sqrt(3.0);
  int corner = 0;
  for (const double x : {-s, s}) {
    for (const double y : {-s, s}) {
      for (const double z : {-s, s}) {
        planes.push_back(plane("bound" + std::to_string(corner++), {x, y, z}, 3.0));
      }
    }
  }
  return planes;
}

// A round brilliant of `fold` mains (a divisor of 48) on a 96 gear:
// pavilion mains and breaks, girdle, crown mains, stars and table.
inline domain::Design brilliant_design(std::uint32_t fold) {
  using domain::FacetSide;
  using test_support::degrees;
  using test_support::orbit_tier;
  return test_support::design_of(
      "brilliant",
      {orbit_tier("pav-main", FacetSide::pavilion, degrees(41), 1.0, 96, fold),
       orbit_tier("pav-break", FacetSide::pavilion, degrees(44), 1.0, 96 / fold / 2, fold, false),
       orbit_tier("girdle", FacetSide::girdle, degrees(90), 1.0, 96, fold),
       orbit_tier("crown-main", FacetSide::crown, degrees(34), 1.0, 96, fold),
       orbit_tier("star", FacetSide::crown, degrees(20), 0.8, 96 / fold / 2, fold),
       test_support::listed_tier("table", FacetSide::table, 0, 0.62, {96})});
}

}  // namespace orvel::geometry::fixture
