// The reconstruction against the plain step-by-step method on many generated
// inputs: random polytopes, brilliants, tangent planes, mostly redundant sets,
// nearly parallel and opposite pairs, stones far from the origin and open
// stones, whole and as prefixes. Every result must agree bit for bit:
// status, vertices, faces, order and findings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/fixtures.hpp"
#include "geometry/plain_reconstruction.hpp"
#include "geometry/reconstruction.hpp"
#include "support/design_builder.hpp"

namespace orvel::geometry {
namespace {

using fixture::plane;
using fixture::random_unit;

// Every triple is affordable for small inputs; larger ones take the fast
// enumeration, whose agreement with every triple is tested on its own.
void expect_same(const std::vector<Plane>& planes, const std::string& label) {
  SCOPED_TRACE(label + " (" + std::to_string(planes.size()) + " planes)");
  const ReconstructionOptions options = design_reconstruction_options();
  const fixture::plain::Enumeration enumerate =
      planes.size() <= 64 ? detail::vertex_candidates_by_triples : detail::vertex_candidates;
  EXPECT_EQ(reconstruct(planes, options), fixture::plain::reconstruct(planes, options, enumerate));
  // The variants differ only after the enumeration, which needs checking once.
  const fixture::plain::Enumeration again =
      planes.size() <= 24 ? detail::vertex_candidates_by_triples : detail::vertex_candidates;
  EXPECT_EQ(reconstruct_prefix(planes, options),
            fixture::plain::reconstruct_prefix(planes, options, again));
  ReconstructionOptions warning = options;
  warning.warn_redundant_planes = true;
  EXPECT_EQ(reconstruct(planes, warning), fixture::plain::reconstruct(planes, warning, again));
}

std::vector<Plane> random_planes(std::mt19937_64& random, std::size_t count, double near,
                                 double far) {
  std::uniform_real_distribution<double> distance(near, far);
  std::vector<Plane> planes;
  for (std::size_t i = 0; i < count; ++i) {
    planes.push_back(plane("r" + std::to_string(1000 + i), random_unit(random), distance(random)));
  }
  return planes;
}

// Moves every plane so that the solid sits about `to` instead of the origin.
std::vector<Plane> moved(std::vector<Plane> planes, const Vec3& to) {
  for (Plane& p : planes) p.offset += p.normal.x * to.x + p.normal.y * to.y + p.normal.z * to.z;
  return planes;
}

Vec3 tilted(const Vec3& n, double angle) {
  // Turns n by `angle` about an axis across it.
  const Vec3 axis = std::fabs(n.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  Vec3 u{n.y * axis.z - n.z * axis.y, n.z * axis.x - n.x * axis.z, n.x * axis.y - n.y * axis.x};
  const double len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  u = {u.x / len, u.y / len, u.z / len};
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {c * n.x + s * u.x, c * n.y + s * u.y, c * n.z + s * u.z};
}

TEST(ReconstructionEquivalence, RandomAndTangentPolytopes) {
  std::mt19937_64 random(0x72656373);
  for (int draw = 0; draw < 40; ++draw) {
    const std::size_t count = 4 + static_cast<std::size_t>(draw) * 3;
    expect_same(random_planes(random, count, 0.5, 1.5), "random " + std::to_string(draw));
    expect_same(random_planes(random, count, 1.0, 1.0), "tangent " + std::to_string(draw));
  }
  expect_same(random_planes(random, 300, 1.0, 1.0), "300 tangent");
}

TEST(ReconstructionEquivalence, MostlyRedundantPlanes) {
  std::mt19937_64 random(91);
  for (int draw = 0; draw < 12; ++draw) {
    std::vector<Plane> planes =
        random_planes(random, 20 + 25 * static_cast<std::size_t>(draw), 0.5, 4.0);
    // A tight core that hides most of the planes.
    for (Plane& p : fixture::cube(0.6)) planes.push_back(p);
    expect_same(planes, "redundant " + std::to_string(draw));
  }
}

TEST(ReconstructionEquivalence, BrilliantsWholeAndAsPrefixes) {
  for (const std::uint32_t fold : {8u, 12u, 16u, 24u}) {
    const domain::Design design = fixture::brilliant_design(fold);
    const std::vector<Plane> planes = planes_from_design(design).planes;
    expect_same(planes, "brilliant " + std::to_string(fold));
    expect_same(moved(planes, {1e4, -3e3, 250}), "moved brilliant " + std::to_string(fold));
    for (std::size_t prefix = 1; prefix < planes.size(); prefix += 1 + planes.size() / 9) {
      expect_same(std::vector<Plane>(planes.begin(), planes.begin() + prefix),
                  "prefix " + std::to_string(prefix) + " of " + std::to_string(fold));
    }
  }
  const std::vector<Plane> round = planes_from_design(test_support::round_design()).planes;
  expect_same(round, "round design");
}

// Pairs that are the same normal within the snapping tolerance, nearly but not
// exactly parallel, exactly opposite with and without room between them, and
// nearly opposite; alone and in chains of repeated tilts.
TEST(ReconstructionEquivalence, NearlyParallelAndOppositePairs) {
  std::mt19937_64 random(7);
  const double tilts[] = {0.0, 1e-16, 5e-15, 2e-14, 1e-12, 9e-12, 2e-11, 1e-9};
  for (const double tilt : tilts) {
    for (int draw = 0; draw < 3; ++draw) {
      std::vector<Plane> planes = random_planes(random, 24, 0.8, 1.2);
      for (int k = 0; k < 4; ++k) {
        const Plane base = planes[static_cast<std::size_t>(k)];
        // A chain of planes, each tilted from the one before.
        Vec3 n = base.normal;
        for (int link = 0; link < 3; ++link) {
          n = tilted(n, tilt);
          planes.push_back(plane("near" + std::to_string(k) + "-" + std::to_string(link), n,
                                 base.offset + 0.01 * link));
        }
        const Vec3 opposite = tilted({-base.normal.x, -base.normal.y, -base.normal.z}, tilt);
        const double room = draw == 0 ? 0.5 : draw == 1 ? 0.0 : -0.5;
        planes.push_back(plane("opposite" + std::to_string(k), opposite, room - base.offset));
      }
      std::shuffle(planes.begin(), planes.end(), random);
      expect_same(planes, "tilt " + std::to_string(tilt) + " draw " + std::to_string(draw));
    }
  }
}

// Many planes through one corner (exactly up to rounding, or spread by about
// the slack) and a plane grazing it: corners where the candidates crowd
// together and lie within rounding of several limits.
TEST(ReconstructionEquivalence, CrowdedCorners) {
  std::mt19937_64 random(58);
  for (const int sides : {46}) {
    for (const double spread : {0.0, 2e-10}) {
      std::uniform_real_distribution<double> jitter(-spread, spread);
      const Vec3 apex{0.1, -0.2, 1.5};
      std::vector<Plane> planes;
      for (int i = 0; i < sides; ++i) {
        const double azimuth = 2.0 * 3.141592653589793 * i / sides;
        const double tilt = 0.6 + 0.01 * (i % 3);
        const Vec3 n{std::sin(tilt) * std::cos(azimuth), std::sin(tilt) * std::sin(azimuth),
                     std::cos(tilt)};
        planes.push_back(plane("apex" + std::to_string(i), n,
                               n.x * apex.x + n.y * apex.y + n.z * apex.z + jitter(random)));
      }
      planes.push_back(plane("graze", {0, 0, 1}, apex.z - 5e-10));
      for (Plane& p : fixture::cube(2.0)) {
        if (p.normal.z <= 0.0) planes.push_back(p);
      }
      std::shuffle(planes.begin(), planes.end(), random);
      expect_same(planes, std::to_string(sides) + " sides spread " + std::to_string(spread));
    }
  }
}

TEST(ReconstructionEquivalence, StonesFarFromTheOrigin) {
  std::mt19937_64 random(1e3);
  for (const double distance : {10.0, 1e3, 1e5, 1e7}) {
    for (int draw = 0; draw < 3; ++draw) {
      const Vec3 to = random_unit(random);
      std::vector<Plane> planes =
          random_planes(random, 20 + 10 * static_cast<std::size_t>(draw), 0.5, 1.5);
      expect_same(moved(planes, {to.x * distance, to.y * distance, to.z * distance}),
                  "at " + std::to_string(distance));
    }
  }
}

// Refused planes among good ones: repeated ids (also on planes that are
// refused for their coefficients), coefficients that are not finite or only
// overflow once normalised, and normals too short to have a direction, in
// many orders; and valid stones given already in id order.
TEST(ReconstructionEquivalence, RefusedAndRepeatedPlanes) {
  std::mt19937_64 random(29);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int draw = 0; draw < 24; ++draw) {
    std::vector<Plane> planes = random_planes(random, 12, 0.5, 1.5);
    const std::size_t bad = static_cast<std::size_t>(draw) % 6;
    if (bad == 0 || bad == 3) planes.push_back(planes[2]);
    if (bad == 1 || bad == 3) planes.push_back(plane("r1004", {0, 0, 1e-300}, 1e300));
    if (bad == 2 || bad == 4) planes.push_back(plane("r1005", {nan, 0, 1}, 1));
    if (bad == 2 || bad == 5) planes.push_back(plane("zero", {0, 0, 0}, 1));
    if (bad == 4) planes.push_back(plane("r1007", {0, 1, 0}, inf));
    if (bad == 5) {
      planes.push_back(planes[7]);
      planes.push_back(planes[7]);
    }
    std::shuffle(planes.begin(), planes.end(), random);
    if (draw % 4 == 0) {
      std::stable_sort(planes.begin(), planes.end(), [](const Plane& a, const Plane& b) {
        return a.id.to_string() < b.id.to_string();
      });
    }
    expect_same(planes, "refused " + std::to_string(draw));
  }
}

// Corner stones: three faces of a box corner cut by slanted planes, so
// that the middle of the box round the stone lies outside some planes.
TEST(ReconstructionEquivalence, CornerStones) {
  std::mt19937_64 random(404);
  std::uniform_real_distribution<double> share(0.05, 1.0);
  for (int draw = 0; draw < 60; ++draw) {
    std::vector<Plane> planes = {plane("cx", {-1, 0, 0}, 0), plane("cy", {0, -1, 0}, 0),
                                 plane("cz", {0, 0, -1}, 0)};
    const int cuts = 1 + draw % 40;
    for (int k = 0; k < cuts; ++k) {
      Vec3 n = random_unit(random);
      n = {std::fabs(n.x) + 0.05, std::fabs(n.y) + 0.05, std::fabs(n.z) + 0.05};
      const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      n = {n.x / len, n.y / len, n.z / len};
      planes.push_back(plane("cut" + std::to_string(100 + k), n, share(random)));
    }
    expect_same(planes, "corner " + std::to_string(draw));
  }
}

// Open stones: planes facing only downwards and sideways, cones, slabs and
// prisms that leave one or more directions free.
TEST(ReconstructionEquivalence, OpenStones) {
  std::mt19937_64 random(12);
  for (int draw = 0; draw < 10; ++draw) {
    std::vector<Plane> planes =
        random_planes(random, 10 + 4 * static_cast<std::size_t>(draw), 0.5, 1.5);
    std::erase_if(planes, [&](const Plane& p) { return p.normal.z > -0.1 * (draw % 4); });
    expect_same(planes, "open " + std::to_string(draw));
  }
  std::vector<Plane> prism;
  for (int i = 0; i < 7; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / 7;
    prism.push_back(plane("side" + std::to_string(i), {std::cos(a), std::sin(a), 0.0}, 1.0));
  }
  expect_same(prism, "prism");
  prism.push_back(plane("top", {0, 0, 1}, 1.0));
  expect_same(prism, "prism with a top");
  expect_same({plane("a", {0, 0, 1}, 1), plane("b", {0, 0, -1}, 1)}, "slab");
  expect_same({}, "nothing");
}

}  // namespace
}  // namespace orvel::geometry
