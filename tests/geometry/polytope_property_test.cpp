// Properties over many random convex polytopes, and the agreement of the
// pruned vertex enumeration with the plain triple-by-triple one on random,
// degenerate and open inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "geometry/fixtures.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/detail/vertex_candidates.hpp"
#include "support/design_builder.hpp"
#include "support/solid_shape.hpp"

namespace orvel::geometry {
namespace {

using fixture::plane;
using fixture::random_polytope;

double dot3(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(PolytopeProperties, RandomPolytopesCloseAsConvexSolids) {
  std::mt19937_64 random(0x6b6f7276616e64);
  const ReconstructionOptions options = design_reconstruction_options();
  for (int draw = 0; draw < 300; ++draw) {
    const std::size_t count = 4 + static_cast<std::size_t>(draw % 60);
    std::vector<Plane> planes = random_polytope(random, count);
    SCOPED_TRACE("draw " + std::to_string(draw));
    const Reconstruction r = reconstruct(planes, options);
    ASSERT_EQ(r.status, ReconstructionStatus::closed);
    const Solid& s = *r.solid;

    EXPECT_EQ(test_support::manifold_fault(s), "");
    // Closed surface of genus 0: every edge borders exactly two faces.
    const long euler = static_cast<long>(s.vertices.size()) - static_cast<long>(s.edges.size()) +
                       static_cast<long>(s.faces.size());
    EXPECT_EQ(euler, 2);
    std::map<Edge, int> borders;
    for (const Face& f : s.faces) {
      for (std::size_t x = 0; x < f.loop.size(); ++x) {
        const std::uint64_t a = f.loop[x];
        const std::uint64_t b = f.loop[(x + 1) % f.loop.size()];
        ++borders[{std::min(a, b), std::max(a, b)}];
      }
    }
    for (const auto& [edge, count_of_faces] : borders) EXPECT_EQ(count_of_faces, 2);

    // Every vertex inside every half-space and on at least three planes.
    for (const Vertex& v : s.vertices) {
      EXPECT_GE(v.planes.size(), 3u);
      for (const Plane& p : planes) {
        EXPECT_LE(dot3(p.normal, v.position), p.offset + 1e-9) << p.id.to_string();
      }
    }

    // Each plane bounds a face or is listed inactive, never both.
    std::set<std::string> faced;
    for (const Face& f : s.faces) faced.insert(f.id);
    for (const std::string& id : s.inactive_planes) EXPECT_EQ(faced.count(id), 0u);
    EXPECT_EQ(faced.size() + s.inactive_planes.size(), planes.size());

    if (draw % 10 == 0) {
      std::shuffle(planes.begin(), planes.end(), random);
      EXPECT_EQ(reconstruct(planes, options), r);
    }
  }
}

std::vector<detail::HalfSpace> half_spaces(const std::vector<Plane>& planes) {
  std::vector<detail::HalfSpace> out;
  for (const Plane& p : planes) out.push_back({p.normal, p.offset});
  return out;
}

// Whether the pruned enumeration could decide alone; when it could, its
// candidates must equal those of every triple, bit for bit and in order.
bool expect_same_candidates(const std::vector<detail::HalfSpace>& planes) {
  const TolerancePolicy policy = TolerancePolicy::version_1();
  const PredicateKernel& kernel = *default_predicates();
  const std::vector<Vec3> plain = detail::vertex_candidates_by_triples(planes, policy, kernel);
  EXPECT_EQ(detail::vertex_candidates(planes, policy, kernel), plain);
  const std::optional<std::vector<Vec3>> pruned =
      detail::pruned_vertex_candidates(planes, policy, kernel);
  if (!pruned) return false;
  EXPECT_EQ(pruned->size(), plain.size());
  if (pruned->size() != plain.size()) return true;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ((*pruned)[i], plain[i]) << "candidate " << i;
  }
  // Passes of one plane a step keep the same planes as the widest.
  EXPECT_EQ(detail::pruned_vertex_candidates(planes, policy, kernel, detail::Lanes::one), pruned);
  return true;
}

TEST(VertexCandidates, PrunedEnumerationMatchesEveryTripleOnRandomPolytopes) {
  std::mt19937_64 random(1996);
  for (int draw = 0; draw < 60; ++draw) {
    SCOPED_TRACE("draw " + std::to_string(draw));
    EXPECT_TRUE(expect_same_candidates(half_spaces(random_polytope(random, 8 + draw))));
  }
}

// Stones of many planes take the search for each face's nearest lines among
// the planes near its foot point, and narrow the planes near the face from
// that search: tangent planes (every plane a face, faces of one size),
// planes at spread distances (most of them redundant, faces of all sizes),
// and the same after shuffling, which changes which face sets the size the
// next one starts from.
TEST(VertexCandidates, PrunedEnumerationMatchesEveryTripleOnStonesOfManyPlanes) {
  std::mt19937_64 random(2718);
  std::uniform_real_distribution<double> spread(0.5, 1.5);
  for (int draw = 0; draw < 6; ++draw) {
    SCOPED_TRACE("draw " + std::to_string(draw));
    std::vector<Plane> planes;
    const bool tangent = draw % 2 == 0;
    const std::size_t count = 100 + 30 * static_cast<std::size_t>(draw);
    for (std::size_t i = 0; i < count; ++i) {
      planes.push_back(plane("m" + std::to_string(1000 + i), fixture::random_unit(random),
                             tangent ? 1.0 : spread(random)));
    }
    std::shuffle(planes.begin(), planes.end(), random);
    EXPECT_TRUE(expect_same_candidates(half_spaces(planes)));
  }
  // A cube whose corners and edges are shaved by many small facets: the big
  // faces come after runs of small ones, so the size carried over from the
  // last face is far too small for them.
  for (int draw = 0; draw < 4; ++draw) {
    SCOPED_TRACE("shaved cube " + std::to_string(draw));
    std::uniform_real_distribution<double> shave(0.01, 0.08);
    std::vector<Plane> planes;
    for (std::size_t i = 0; i < 120; ++i) {
      const Vec3 n = fixture::random_unit(random);
      const double support = std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z);
      planes.push_back(plane("a" + std::to_string(1000 + i), n, support - shave(random)));
    }
    for (const Plane& face : fixture::cube(1.0)) planes.push_back(face);
    EXPECT_TRUE(expect_same_candidates(half_spaces(planes)));
  }
}

// Nearly degenerate corners: many planes through one point (a pyramid apex,
// exactly up to rounding, or spread by less than the slack), three planes
// through a common edge, and a plane grazing the apex within the slack.
TEST(VertexCandidates, PrunedEnumerationMatchesEveryTripleOnDegenerateCorners) {
  std::mt19937_64 random(42);
  int decided = 0;
  for (int draw = 0; draw < 12; ++draw) {
    SCOPED_TRACE("draw " + std::to_string(draw));
    const double spread = draw % 3 == 0 ? 0.0 : draw % 3 == 1 ? 1e-13 : 2e-10;
    std::uniform_real_distribution<double> jitter(-spread, spread);
    std::vector<Plane> planes;
    const int sides = 6 + 2 * draw;
    const Vec3 apex{0.1, -0.2, 1.5};
    for (int i = 0; i < sides; ++i) {
      const double azimuth = 2.0 * std::numbers::pi * i / sides;
      const double tilt = 0.6 + 0.01 * (i % 3);
      const Vec3 n{std::sin(tilt) * std::cos(azimuth), std::sin(tilt) * std::sin(azimuth),
                   std::cos(tilt)};
      planes.push_back(plane("apex" + std::to_string(i), n, dot3(n, apex) + jitter(random)));
    }
    // Three planes sharing the edge x = 1, z = -1 (a pencil), with rounded
    // normals that make the exact determinant tiny but not zero.
    planes.push_back(plane("floor", {0, 0, -1}, 1));
    planes.push_back(plane("wall", {1, 0, 0}, 1));
    const double a = 0.3 + 0.001 * draw;
    const Vec3 bevel{std::cos(a), 0, -std::sin(a)};
    planes.push_back(plane("bevel", bevel, dot3(bevel, {1, 0, -1})));
    planes.push_back(plane("graze", {0, 0, 1}, apex.z + (draw % 2 ? 5e-10 : -5e-10)));
    for (const Vec3 n : {Vec3{-1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, -1, 0}}) {
      planes.push_back(plane("box" + std::to_string(planes.size()), n, 2));
    }
    std::shuffle(planes.begin(), planes.end(), random);
    // Only corners that survive hide one another, so the pruning decides
    // every cloud of corners alone, however near a limit they crowd.
    if (expect_same_candidates(half_spaces(planes))) ++decided;
    // The cloud at the apex welds into one corner of one closed surface.
    const Reconstruction r = reconstruct(planes, design_reconstruction_options());
    ASSERT_EQ(r.status, ReconstructionStatus::closed);
    EXPECT_EQ(test_support::manifold_fault(*r.solid), "");
  }
  EXPECT_EQ(decided, 12);
}

// Open stones reach the edge of the first search square and take the wide
// one; prefixes of a cut stone are open until the last facets close them.
TEST(VertexCandidates, PrunedEnumerationMatchesEveryTripleOnOpenStones) {
  std::mt19937_64 random(3);
  for (int draw = 0; draw < 20; ++draw) {
    SCOPED_TRACE("draw " + std::to_string(draw));
    std::vector<Plane> planes = random_polytope(random, 10 + 3 * draw);
    planes.resize(planes.size() - 8);  // drop the bounding octahedron
    // Keep only the planes facing down, which leave the top open.
    std::erase_if(planes, [](const Plane& p) { return p.normal.z > -0.2; });
    EXPECT_TRUE(expect_same_candidates(half_spaces(planes)));
  }
  const PlaneExpansion round = planes_from_design(test_support::round_design());
  for (std::size_t prefix = 3; prefix <= round.planes.size(); prefix += 5) {
    SCOPED_TRACE("prefix " + std::to_string(prefix));
    EXPECT_TRUE(expect_same_candidates(
        half_spaces(std::vector<Plane>(round.planes.begin(), round.planes.begin() + prefix))));
  }
}

// Planes that all pass close to the origin can still meet only far from it:
// three nearly parallel walls y = s x + t close a thin prism some 5e4 to 1e5
// away. Every face then lies outside the first search square, whose
// polygons all come out empty; that must not pass for a stone without
// corners.
TEST(VertexCandidates, PrunedEnumerationMatchesEveryTripleFarFromTheOrigin) {
  struct Walls {
    double slope[3];
    double intercept[3];
  };
  const Walls cases[] = {
      {{0, 1e-5, 3e-5}, {1, 2, 3}},
      {{0.5, 0.5 + 2e-5, 0.5 - 1e-5}, {-1, 0.5, 2}},
      {{-2e-6, 0, 5e-6}, {0.2, 0.4, -0.1}},
  };
  for (const Walls& walls : cases) {
    SCOPED_TRACE("slope " + std::to_string(walls.slope[0]));
    // The prism's centre in x, y, to orient each wall's half-space.
    double cx = 0.0;
    double cy = 0.0;
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      const double x =
          -(walls.intercept[i] - walls.intercept[j]) / (walls.slope[i] - walls.slope[j]);
      cx += x / 3.0;
      cy += (walls.slope[i] * x + walls.intercept[i]) / 3.0;
    }
    std::vector<detail::HalfSpace> planes;
    for (int i = 0; i < 3; ++i) {
      const double len = std::sqrt(1.0 + walls.slope[i] * walls.slope[i]);
      Vec3 n{-walls.slope[i] / len, 1.0 / len, 0.0};
      double d = walls.intercept[i] / len;
      if (n.x * cx + n.y * cy > d) {
        n = {-n.x, -n.y, 0.0};
        d = -d;
      }
      planes.push_back({n, d});
    }
    planes.push_back({{0, 0, 1}, 1.0});
    planes.push_back({{0, 0, -1}, 1.0});
    const std::vector<Vec3> plain = detail::vertex_candidates_by_triples(
        planes, TolerancePolicy::version_1(), *default_predicates());
    EXPECT_EQ(plain.size(), 6u);
    EXPECT_TRUE(expect_same_candidates(planes));
  }
}

// Many planes through one corner, taken round it in turn: the first
// meeting kept there comes from three neighbouring planes and is
// ill-conditioned, the later faces through the corner pass over most pairs
// of its lines, and the pairs of nearly parallel lines still meet in corners
// of their own. The planes' tilts vary round the corner, as an oval's
// pavilion mains do, and their offsets are exact, rounded to a few units or
// spread by far less than the merge distance.
TEST(VertexCandidates, ManyPlanesThroughOneCornerMatchEveryTriple) {
  std::mt19937_64 random(4096);
  for (const int sides : {24, 64, 96}) {
    for (const double spread : {0.0, 1e-16, 1e-14, 1e-13}) {
      SCOPED_TRACE(std::to_string(sides) + " sides spread " + std::to_string(spread));
      std::uniform_real_distribution<double> jitter(-spread, spread);
      const Vec3 apex{0.05, -0.1, -1.2};
      std::vector<Plane> planes;
      for (int i = 0; i < sides; ++i) {
        const double azimuth = 2.0 * std::numbers::pi * i / sides;
        const double tilt = 0.8 + 0.02 * std::cos(2.0 * azimuth);
        const Vec3 n{std::sin(tilt) * std::cos(azimuth), std::sin(tilt) * std::sin(azimuth),
                     -std::cos(tilt)};
        planes.push_back(
            plane("main" + std::to_string(1000 + i), n, dot3(n, apex) + jitter(random)));
      }
      // A crown over them, so that the corner belongs to a closed stone.
      for (int i = 0; i < 8; ++i) {
        const double azimuth = 2.0 * std::numbers::pi * (i + 0.5) / 8;
        const Vec3 n{0.6 * std::cos(azimuth), 0.6 * std::sin(azimuth), 0.8};
        planes.push_back(plane("crown" + std::to_string(1000 + i), n, 0.9));
      }
      EXPECT_TRUE(expect_same_candidates(half_spaces(planes)));
    }
  }
}

// A table cut by many crown facets: the table's face has an edge along
// each of their lines, and most pairs of those lines cross far outside it.
// Tables of up to 64 edges and of more go different ways; the facets' tilts
// and turns are jittered, and then written to four decimals as a file
// would, so that the table's polygon is not regular and its corners are not
// evenly spread round it. The table comes last, so that every facet's line
// is among its near lines, and first, so that none is.
TEST(VertexCandidates, TablesOfManyEdgesMatchEveryTriple) {
  std::mt19937_64 random(1204);
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  for (const int facets : {40, 100}) {
    for (const bool rounded : {false, true}) {
      for (const bool table_last : {true, false}) {
        SCOPED_TRACE(std::to_string(facets) + " facets" + (rounded ? " rounded" : "") +
                     (table_last ? " table last" : " table first"));
        const auto written = [&](double value) {
          return rounded ? std::round(value * 1e4) / 1e4 : value;
        };
        const auto facet = [&](const std::string& name, double tilt, double azimuth,
                               double offset, bool down) {
          const double t = written(tilt);
          const double a = written(azimuth);
          const Vec3 n{std::sin(t) * std::cos(a), std::sin(t) * std::sin(a),
                       down ? -std::cos(t) : std::cos(t)};
          return plane(name, n, written(offset));
        };
        const double step = 2.0 * std::numbers::pi / facets;
        std::vector<Plane> planes;
        const Plane table = plane("table", {0.0, 0.0, 1.0}, 0.4);
        if (!table_last) planes.push_back(table);
        for (int i = 0; i < facets; ++i) {
          planes.push_back(facet("crown" + std::to_string(1000 + i),
                                 0.6 + 0.001 * jitter(random), (i + 0.1 * jitter(random)) * step,
                                 0.75 + 1e-5 * jitter(random), false));
          planes.push_back(facet("girdle" + std::to_string(1000 + i), 0.5 * std::numbers::pi,
                                 (i + 0.5) * step, 1.0, false));
        }
        for (int i = 0; i < 8; ++i) {
          planes.push_back(facet("pavilion" + std::to_string(1000 + i), 0.75,
                                 (i + 0.3 * jitter(random)) * std::numbers::pi / 4.0, 0.7, true));
        }
        if (table_last) planes.push_back(table);
        EXPECT_TRUE(expect_same_candidates(half_spaces(planes)));
      }
    }
  }
}

TEST(VertexCandidates, RealisticStonesMatchEveryTriple) {
  for (const std::uint32_t fold : {8u, 16u, 32u}) {
    SCOPED_TRACE("fold " + std::to_string(fold));
    const domain::Design design = fixture::brilliant_design(fold);
    const PlaneExpansion planes = planes_from_design(design);
    ASSERT_TRUE(planes.diagnostics.empty());
    EXPECT_TRUE(expect_same_candidates(half_spaces(planes.planes)));
  }
}

TEST(Concurrency, ReconstructionsOnSeveralThreadsAgree) {
  std::mt19937_64 random(11);
  std::vector<std::vector<Plane>> inputs;
  for (int i = 0; i < 6; ++i) inputs.push_back(random_polytope(random, 40 + 10 * i));
  inputs.push_back(planes_from_design(test_support::round_design()).planes);
  const ReconstructionOptions options = design_reconstruction_options();
  std::vector<Reconstruction> expected;
  for (const auto& planes : inputs) expected.push_back(reconstruct(planes, options));

  constexpr int threads = 8;
  std::vector<std::vector<Reconstruction>> results(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      // Each thread starts at a different input so that the same inputs are
      // rebuilt at the same time from different starting points.
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::size_t k = (i + static_cast<std::size_t>(t)) % inputs.size();
        results[t].push_back(reconstruct(inputs[k], options));
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < threads; ++t) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::size_t k = (i + static_cast<std::size_t>(t)) % inputs.size();
      EXPECT_EQ(results[t][i], expected[k]) << "thread " << t << " input " << k;
    }
  }
}

}  // namespace
}  // namespace orvel::geometry
