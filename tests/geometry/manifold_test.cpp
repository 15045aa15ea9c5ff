// Stones whose facets meet in clusters of corners, touch the stone without
// cutting it, or lie in one plane: each still builds one closed surface whose
// faces share their corners and edges, with the right faces present.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/dimensions.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/vector_ops.hpp"
#include "support/solid_shape.hpp"
#include "fixtures.hpp"

namespace orvel::geometry {
namespace {

using fixture::plane;
using test_support::manifold_fault;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

ReconstructionOptions design_options() { return design_reconstruction_options(); }

double written(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

std::vector<std::string> face_ids(const Solid& solid) {
  std::vector<std::string> ids;
  for (const Face& face : solid.faces) ids.push_back(face.id);
  return ids;
}

bool has_face(const Solid& solid, const std::string& id) {
  const std::vector<std::string> ids = face_ids(solid);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Eight pavilion mains at eight different angles, each meant to pass
// through one culet point, with a girdle, crown mains and a table; the
// angles (in degrees) and the offsets written to `decimals` as a design
// file writes them, so the mains no longer meet in one point.
std::vector<Plane> culet_stone(int decimals) {
  std::vector<Plane> planes;
  const double depth = 1.0;
  for (int i = 0; i < 8; ++i) {
    const double azimuth = i * std::numbers::pi / 4.0 + 0.1;
    const double exact = 41.0 + 3.0 * std::cos(2.0 * azimuth) + 0.0123456789 * i;
    const double angle = written(exact, decimals) * std::numbers::pi / 180.0;
    const double exact_angle = exact * std::numbers::pi / 180.0;
    const Vec3 n{std::sin(angle) * std::cos(azimuth), std::sin(angle) * std::sin(azimuth),
                 -std::cos(angle)};
    const std::string index = std::to_string(i);
    planes.push_back(plane("main-" + index, n, written(depth * std::cos(exact_angle), decimals)));
    planes.push_back(plane("girdle-" + index, {std::cos(azimuth), std::sin(azimuth), 0.0}, 1.0));
    const double crown = 35.0 * std::numbers::pi / 180.0;
    planes.push_back(plane("crown-" + index,
                           {std::sin(crown) * std::cos(azimuth), std::sin(crown) * std::sin(azimuth),
                            std::cos(crown)},
                           written(std::sin(crown) + 0.05 * std::cos(crown), decimals)));
  }
  planes.push_back(plane("table", {0, 0, 1}, 0.35));
  return planes;
}

TEST(Manifold, MainsMeetingAtACuletWrittenToFewDecimals) {
  for (const int decimals : {4, 5, 6, 8}) {
    SCOPED_TRACE(decimals);
    const Reconstruction r = reconstruct(culet_stone(decimals), design_options());
    ASSERT_EQ(r.status, ReconstructionStatus::closed);
    EXPECT_THAT(r.diagnostics, IsEmpty());
    EXPECT_EQ(manifold_fault(*r.solid), "");
    EXPECT_THAT(r.solid->inactive_planes, IsEmpty());
    for (int i = 0; i < 8; ++i) {
      EXPECT_TRUE(has_face(*r.solid, fixture::id_text("main-" + std::to_string(i))));
    }
    // Rounding to five decimals or more moves the mains' meetings far less
    // than the merge distance: the culet is one corner on every main.
    if (decimals >= 5) {
      const Vertex& culet = *std::min_element(
          r.solid->vertices.begin(), r.solid->vertices.end(),
          [](const Vertex& a, const Vertex& b) { return a.position.z < b.position.z; });
      EXPECT_EQ(culet.planes.size(), 8u);
      EXPECT_NEAR(culet.position.z, -1.0, 1e-4);
    }
  }
}

// `mains` pavilion mains at angles that differ round the stone, each
// placed through the same culet point, with a girdle facet and a crown main
// above each and a table: a corner where every main meets, and many more
// planes on it than on any other.
std::vector<Plane> many_mains_stone(int mains) {
  std::vector<Plane> planes;
  for (int i = 0; i < mains; ++i) {
    const double azimuth = 2.0 * std::numbers::pi * i / mains + 0.01;
    const double angle = (41.0 + 2.0 * std::cos(2.0 * azimuth)) * std::numbers::pi / 180.0;
    const Vec3 n{std::sin(angle) * std::cos(azimuth), std::sin(angle) * std::sin(azimuth),
                 -std::cos(angle)};
    const std::string index = std::to_string(1000 + i);
    planes.push_back(plane("main-" + index, n, std::cos(angle)));
    planes.push_back(plane("girdle-" + index, {std::cos(azimuth), std::sin(azimuth), 0.0}, 1.0));
    const double crown = 35.0 * std::numbers::pi / 180.0;
    planes.push_back(plane("crown-" + index,
                           {std::sin(crown) * std::cos(azimuth), std::sin(crown) * std::sin(azimuth),
                            std::cos(crown)},
                           std::sin(crown) + 0.05 * std::cos(crown)));
  }
  planes.push_back(plane("table", {0, 0, 1}, 0.35));
  return planes;
}

TEST(Manifold, EveryMainMeetingAtOneCuletSharesAnEdgeWithEachNeighbourThere) {
  for (const int mains : {8, 40, 150}) {
    SCOPED_TRACE(mains);
    const Reconstruction r = reconstruct(many_mains_stone(mains), design_options());
    ASSERT_EQ(r.status, ReconstructionStatus::closed);
    const Solid& solid = *r.solid;
    EXPECT_EQ(manifold_fault(solid), "");
    EXPECT_THAT(solid.inactive_planes, IsEmpty());
    EXPECT_EQ(solid.faces.size(), static_cast<std::size_t>(3 * mains + 1));
    const auto lowest = std::min_element(
        solid.vertices.begin(), solid.vertices.end(),
        [](const Vertex& a, const Vertex& b) { return a.position.z < b.position.z; });
    const auto culet = static_cast<std::uint64_t>(lowest - solid.vertices.begin());
    EXPECT_NEAR(lowest->position.z, -1.0, 1e-9);
    // The culet lies on every main and on nothing else, in id order.
    ASSERT_EQ(lowest->planes.size(), static_cast<std::size_t>(mains));
    EXPECT_TRUE(std::is_sorted(lowest->planes.begin(), lowest->planes.end()));
    for (const std::string& id : lowest->planes) {
      EXPECT_NE(id.find("main-"), std::string::npos) << id;
    }
    // One edge from the culet between each pair of neighbouring mains, and
    // the culet a corner of every main's face.
    const auto at_culet = std::count_if(solid.edges.begin(), solid.edges.end(), [&](const Edge& e) {
      return e.first == culet || e.second == culet;
    });
    EXPECT_EQ(at_culet, mains);
    for (const Face& face : solid.faces) {
      const bool main = face.id.find("main-") != std::string::npos;
      const bool has_culet = std::find(face.loop.begin(), face.loop.end(), culet) != face.loop.end();
      EXPECT_EQ(has_culet, main) << face.id;
    }
  }
}

// The brilliant's planes and its closed solid.
struct Brilliant {
  std::vector<Plane> planes;
  Solid solid;
};

Brilliant brilliant() {
  Brilliant b;
  b.planes = planes_from_design(fixture::brilliant_design(8)).planes;
  const Reconstruction r = reconstruct(b.planes, design_options());
  if (r.solid) b.solid = *r.solid;
  return b;
}

TEST(Manifold, APreformFacetTouchingTheStoneIsNotOnIt) {
  const Brilliant b = brilliant();
  ASSERT_EQ(manifold_fault(b.solid), "");
  const double volume_before = volume(b.solid);
  // A supporting plane at a corner or along an edge: the sum of the
  // normals of the faces there points out of the stone.
  const auto normal_of = [&](const std::string& id) {
    for (const Plane& p : b.planes) {
      if (p.id.to_string() == id) return p.normal;
    }
    return Vec3{};
  };
  const Vertex& corner = b.solid.vertices.front();
  Vec3 at_corner;
  for (const std::string& id : corner.planes) at_corner = add(at_corner, normal_of(id));
  at_corner = divided(at_corner, length(at_corner));
  const Edge edge = b.solid.edges.front();
  Vec3 along_edge;
  for (const Face& face : b.solid.faces) {
    const auto has = [&](std::uint64_t v) {
      return std::find(face.loop.begin(), face.loop.end(), v) != face.loop.end();
    };
    if (has(edge.first) && has(edge.second)) along_edge = add(along_edge, normal_of(face.id));
  }
  along_edge = divided(along_edge, length(along_edge));
  const Vec3 middle = scaled(add(b.solid.vertices[edge.first].position,
                                 b.solid.vertices[edge.second].position),
                             0.5);
  std::vector<std::string> inactive = b.solid.inactive_planes;
  inactive.push_back(fixture::id_text("preform"));
  std::sort(inactive.begin(), inactive.end());

  struct Case {
    const char* what;
    Vec3 normal;
    Vec3 touching;
    double inside;  // how far the plane passes inside the touched point
  };
  for (const Case& c : {Case{"cuts a corner", at_corner, corner.position, 1e-9},
                        Case{"cuts an edge", along_edge, middle, 1e-9},
                        Case{"grazes a corner", at_corner, corner.position, -1e-9},
                        Case{"cuts an edge deeper", along_edge, middle, 1e-7}}) {
    SCOPED_TRACE(c.what);
    std::vector<Plane> planes = b.planes;
    planes.push_back(plane("preform", c.normal, dot(c.normal, c.touching) - c.inside));
    const Reconstruction r = reconstruct(planes, design_options());
    ASSERT_EQ(r.status, ReconstructionStatus::closed);
    EXPECT_THAT(r.diagnostics, IsEmpty());
    EXPECT_EQ(manifold_fault(*r.solid), "");
    EXPECT_EQ(r.solid->inactive_planes, inactive);
    EXPECT_EQ(face_ids(*r.solid), face_ids(b.solid));
    EXPECT_NEAR(volume(*r.solid), volume_before, 1e-6 * volume_before);
  }
}

TEST(Manifold, TwoPlanesInOneGiveOneFaceToTheFirstInIdOrder) {
  const Brilliant b = brilliant();
  const auto table = std::find_if(b.planes.begin(), b.planes.end(), [](const Plane& p) {
    return p.id.tier_key == "table";
  });
  ASSERT_NE(table, b.planes.end());
  struct Case {
    const char* twin_key;
    double shift;  // of the twin's offset
    bool twin_first;
  };
  // Id texts order bytewise: "table2/" after "table/", "a-table/" before.
  for (const Case& c : {Case{"table2", 0.0, false}, Case{"a-table", 0.0, true},
                        Case{"table2", -5e-9, false}, Case{"a-table", 5e-9, true},
                        Case{"a-table", -5e-9, true}}) {
    SCOPED_TRACE(std::string(c.twin_key) + " " + std::to_string(c.shift));
    std::vector<Plane> planes = b.planes;
    Plane twin = *table;
    twin.id.tier_key = c.twin_key;
    twin.offset += c.shift;
    // The input order does not decide which of the two bounds the face.
    planes.insert(planes.begin(), twin);
    const Reconstruction r = reconstruct(planes, design_options());
    ASSERT_EQ(r.status, ReconstructionStatus::closed);
    EXPECT_EQ(manifold_fault(*r.solid), "");
    const std::string first = c.twin_first ? twin.id.to_string() : table->id.to_string();
    const std::string second = c.twin_first ? table->id.to_string() : twin.id.to_string();
    EXPECT_TRUE(has_face(*r.solid, first));
    EXPECT_FALSE(has_face(*r.solid, second));
    std::vector<std::string> inactive = b.solid.inactive_planes;
    inactive.push_back(second);
    std::sort(inactive.begin(), inactive.end());
    EXPECT_EQ(r.solid->inactive_planes, inactive);
    EXPECT_EQ(r.solid->faces.size(), b.solid.faces.size());
  }
}

// Appends a copy of every plane whose tier key `picked` accepts, under the
// tier key `renamed` gives it: the same tier cut twice under two names.
// Returns the copies' id texts.
template <class Picked, class Renamed>
std::vector<std::string> add_twins(std::vector<Plane>& planes, const Picked& picked,
                                   const Renamed& renamed) {
  std::vector<std::string> twins;
  const std::size_t count = planes.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!picked(planes[i].id.tier_key)) continue;
    Plane twin = planes[i];
    twin.id.tier_key = renamed(planes[i].id.tier_key);
    twins.push_back(twin.id.to_string());
    planes.push_back(std::move(twin));
  }
  return twins;
}

TEST(Manifold, AWholeTierTwiceGivesEachFaceOnce) {
  // A tier cut twice under two names (same angle, depth and indexes).
  const Brilliant b = brilliant();
  std::vector<Plane> planes = b.planes;
  const std::vector<std::string> twins =
      add_twins(planes, [](const std::string& key) { return key == "pav-main"; },
                [](const std::string&) { return std::string("pav-main2"); });
  ASSERT_EQ(twins.size(), 8u);
  const Reconstruction r = reconstruct(planes, design_options());
  ASSERT_EQ(r.status, ReconstructionStatus::closed);
  EXPECT_EQ(manifold_fault(*r.solid), "");
  EXPECT_EQ(face_ids(*r.solid), face_ids(b.solid));
  std::vector<std::string> inactive = b.solid.inactive_planes;
  inactive.insert(inactive.end(), twins.begin(), twins.end());
  std::sort(inactive.begin(), inactive.end());
  EXPECT_EQ(r.solid->inactive_planes, inactive);
}

// The same where the tier twice meets at a culet of many planes: each main
// and its twin lie on the culet with the same normal.
TEST(Manifold, AWholeTierTwiceAtACrowdedCuletGivesEachFaceOnce) {
  const std::vector<Plane> once = many_mains_stone(40);
  const Reconstruction single = reconstruct(once, design_options());
  ASSERT_EQ(single.status, ReconstructionStatus::closed);
  std::vector<Plane> planes = once;
  std::vector<std::string> twins =
      add_twins(planes, [](const std::string& key) { return key.rfind("main-", 0) == 0; },
                [](const std::string& key) { return "twin-" + key; });
  ASSERT_EQ(twins.size(), 40u);
  const Reconstruction r = reconstruct(planes, design_options());
  ASSERT_EQ(r.status, ReconstructionStatus::closed);
  EXPECT_EQ(manifold_fault(*r.solid), "");
  EXPECT_EQ(face_ids(*r.solid), face_ids(*single.solid));
  std::sort(twins.begin(), twins.end());
  EXPECT_EQ(r.solid->inactive_planes, twins);
  EXPECT_EQ(r.solid->edges, single.solid->edges);
}

// Stones whose corners crowd at every scale: several points where many
// facets are meant to meet, each facet moved by a spread drawn from 1e-13
// to 1e-3 of the stone's size, and facets meant to touch a corner or an edge
// moved as little. Every stone that closes is one closed surface.
TEST(Manifold, CornersCrowdedAtEveryScale) {
  std::mt19937_64 random(0x37);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int closed = 0;
  for (int draw = 0; draw < 400; ++draw) {
    SCOPED_TRACE("draw " + std::to_string(draw));
    const double spread = std::pow(10.0, -13.0 + 10.0 * unit(random));
    const auto jitter = [&] { return spread * (2.0 * unit(random) - 1.0); };
    std::vector<Plane> planes = fixture::cube(1.0);
    int name = 0;
    const auto add_plane = [&](const Vec3& n, double offset) {
      planes.push_back(plane("c" + std::to_string(1000 + name++), n, offset));
    };
    // Up to three apexes, each a cone of facets through one point.
    const int apexes = 1 + draw % 3;
    for (int a = 0; a < apexes; ++a) {
      const Vec3 axis = fixture::random_unit(random);
      const Vec3 apex = scaled(axis, 0.8 + 0.2 * unit(random));
      const Vec3 helper = std::fabs(axis.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
      const Vec3 u = divided(cross(helper, axis), length(cross(helper, axis)));
      const Vec3 w = cross(axis, u);
      const int sides = 3 + static_cast<int>(unit(random) * 14);
      const double tilt = 0.5 + 0.6 * unit(random);
      for (int i = 0; i < sides; ++i) {
        const double turn = 2.0 * std::numbers::pi * (i + 0.3 * unit(random)) / sides;
        const Vec3 side = add(scaled(u, std::cos(turn)), scaled(w, std::sin(turn)));
        const Vec3 n = add(scaled(axis, std::cos(tilt)), scaled(side, std::sin(tilt)));
        add_plane(n, dot(n, apex) + jitter());
      }
    }
    const Reconstruction first = reconstruct(planes, design_options());
    if (first.status != ReconstructionStatus::closed) continue;
    // Facets that touch a corner or an edge of the stone, within the spread.
    for (int t = 0; t < 2 && !first.solid->edges.empty(); ++t) {
      const Solid& solid = *first.solid;
      const Edge& edge = solid.edges[static_cast<std::size_t>(unit(random) * solid.edges.size())];
      const Vec3 at = t == 0 ? solid.vertices[edge.first].position
                             : scaled(add(solid.vertices[edge.first].position,
                                          solid.vertices[edge.second].position),
                                      0.5);
      const Vec3 n = divided(at, length(at));
      add_plane(n, dot(n, at) + jitter());
    }
    const Reconstruction r = reconstruct(planes, design_options());
    if (r.status != ReconstructionStatus::closed) continue;
    ++closed;
    EXPECT_EQ(manifold_fault(*r.solid), "") << "spread " << spread;
  }
  EXPECT_GE(closed, 300);
}

}  // namespace
}  // namespace orvel::geometry
