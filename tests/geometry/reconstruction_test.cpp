// Tests of reconstructing a stone's solid from its planes.
#include "geometry/reconstruction.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "geometry/fixtures.hpp"
#include "support/design_builder.hpp"

namespace orvel::geometry {
namespace {

using fixture::cube;
using fixture::id_text;
using fixture::plane;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Returned by value, so a test can change its own copy (limit, kernel, warnings) without touching
// the next test.
ReconstructionOptions options() { return design_reconstruction_options(); }

// Keeps the order in which the diagnostics were reported, so comparing the result checks their
// number and order as well as the codes.
std::vector<std::string> codes(const Reconstruction& r) {
  std::vector<std::string> out;
  for (const base::Diagnostic& d : r.diagnostics) out.push_back(d.code.string());
  return out;
}

// The structural promises of an assembled solid: each face's fan, each edge
// once and smaller index first, counter-clockwise loops, sorted lists.
void expect_well_formed(const Solid& solid, const std::vector<Plane>& planes) {
  // Faces carry only the id of their plane, so the unit normals are looked up by id. The length is
  // taken by plain squaring: a normal such as 1e200 would overflow here and come out as zero, so
  // pass planes of moderate scale.
  std::map<std::string, Vec3> normal_of;
  for (const Plane& p : planes) {
    const double len =
        std::sqrt(p.normal.x * p.normal.x + p.normal.y * p.normal.y + p.normal.z * p.normal.z);
    normal_of[p.id.to_string()] = {p.normal.x / len, p.normal.y / len, p.normal.z / len};
  }
  // Ordered by x, then y, then z. Equal neighbours pass is_sorted, so this alone does not prove
  // that the vertices are distinct.
  EXPECT_TRUE(std::is_sorted(solid.vertices.begin(), solid.vertices.end(),
                             [](const Vertex& a, const Vertex& b) {
                               const Vec3& p = a.position;
                               const Vec3& q = b.position;
                               return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : p.z < q.z;
                             }));
  for (const Vertex& v : solid.vertices)
    EXPECT_TRUE(std::is_sorted(v.planes.begin(), v.planes.end()));
  EXPECT_TRUE(std::is_sorted(solid.faces.begin(), solid.faces.end(),
                             [](const Face& a, const Face& b) { return a.id < b.id; }));
  EXPECT_TRUE(std::is_sorted(solid.inactive_planes.begin(), solid.inactive_planes.end()));

  // Runs on across all faces and is not reset, so the triangles must be grouped by face, in the
  // order of the face list.
  std::size_t triangle = 0;
  // An edge shared by two faces is inserted twice but kept once, and walking the set yields the
  // sorted order that the solid's own list must have.
  std::set<Edge> expected_edges;
  for (const Face& face : solid.faces) {
    const std::size_t k = face.loop.size();
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    ASSERT_GE(k, 3u);
    // As many distinct indices as corners: no loop visits a vertex twice.
    EXPECT_EQ(std::set<std::uint64_t>(face.loop.begin(), face.loop.end()).size(), k);
    // Sums the cross products of consecutive corners, which gives twice the area as a vector along
    // the face's normal. For the cube's top, (-1,-1,1), (1,-1,1), (1,1,1), (-1,1,1), each pair
    // adds 2 to z and the x and y parts cancel: (0, 0, 8), so the area is 4.
    Vec3 area;
    for (std::size_t x = 0; x < k; ++x) {
      const Vec3& a = solid.vertices[face.loop[x]].position;
      const Vec3& b = solid.vertices[face.loop[(x + 1) % k]].position;
      area.x += a.y * b.z - a.z * b.y;
      area.y += a.z * b.x - a.x * b.z;
      area.z += a.x * b.y - a.y * b.x;
      // The modulus closes the loop from the last corner to the first. The smaller index goes
      // first because the two faces on an edge walk it in opposite directions and must give the
      // same entry.
      expected_edges.insert({std::min(face.loop[x], face.loop[(x + 1) % k]),
                             std::max(face.loop[x], face.loop[(x + 1) % k])});
    }
    // at() throws when a face names a plane that was not passed in, which fails the test instead
    // of comparing against a zero normal.
    const Vec3 n = normal_of.at(face.id);
    // Positive only if the loop runs counter-clockwise seen from outside, where the normal points.
    EXPECT_GT(n.x * area.x + n.y * area.y + n.z * area.z, 0.0) << face.id;
    // The absolute value leaves a reversed loop to the check above, so that this one speaks only
    // of the size. The tolerance is absolute and suits solids a few units across; rounding on much
    // larger faces could exceed it.
    EXPECT_NEAR(std::fabs(n.x * area.x + n.y * area.y + n.z * area.z) / 2.0, face.area, 1e-12);
    // A face of k corners makes k - 2 triangles, all from its first corner: a square gives (0, 1,
    // 2) and (0, 2, 3). Writing j + 2 < k avoids subtracting from an unsigned size.
    for (std::size_t j = 0; j + 2 < k; ++j, ++triangle) {
      // Must stop here, since the next line indexes the list.
      ASSERT_LT(triangle, solid.triangles.size());
      const Triangle& t = solid.triangles[triangle];
      EXPECT_EQ(t.face, face.id);
      EXPECT_EQ(t.corners[0], face.loop[0]);
      EXPECT_EQ(t.corners[1], face.loop[j + 1]);
      EXPECT_EQ(t.corners[2], face.loop[j + 2]);
    }
  }
  // Catches triangles left over after the last face; the loop above only notices missing ones.
  EXPECT_EQ(triangle, solid.triangles.size());
  // Comparing whole lists catches a missing, extra or repeated edge, a wrong order and a larger
  // index placed first.
  EXPECT_EQ(solid.edges, std::vector<Edge>(expected_edges.begin(), expected_edges.end()));
}

// Pins every number under the policy's name, as results report only that name. Other tests here
// build their shapes around these values, above all the weld fraction 2e-5, the sliver area 1e-16
// and the two cross limits, so changing one means reworking those shapes too.
TEST(Reconstruction, TolerancePolicyVersion1) {
  const TolerancePolicy p = TolerancePolicy::version_1();
  EXPECT_EQ(p.name, "orvel-tolerance-v1");
  EXPECT_EQ(p.zero_normal_length, 1e-15);
  EXPECT_EQ(p.predicate_epsilon, 1e-11);
  EXPECT_EQ(p.halfspace_slack, 1e-9);
  EXPECT_EQ(p.vertex_merge_distance, 1e-12);
  EXPECT_EQ(p.vertex_plane_distance, 1e-8);
  EXPECT_EQ(p.parallel_cross, 1e-11);
  EXPECT_EQ(p.same_normal_cross, 1e-14);
  EXPECT_EQ(p.sliver_area, 1e-16);
  EXPECT_EQ(p.corner_merge_fraction, 2e-5);
  const ReconstructionOptions o = options();
  EXPECT_EQ(o.policy, p);
  EXPECT_EQ(o.kernel, default_predicates());
  EXPECT_EQ(o.plane_limit, 512u);
  EXPECT_FALSE(o.warn_redundant_planes);
}

TEST(Reconstruction, CubeClosesWithEightCornersAndSixSquareFaces) {
  const std::vector<Plane> planes = cube();
  const Reconstruction r = reconstruct(planes, options());
  // Has to be an ASSERT: the solid is dereferenced below and exists only if the reconstruction
  // succeeded.
  ASSERT_EQ(r.status, ReconstructionStatus::closed);
  EXPECT_THAT(r.diagnostics, IsEmpty());
  EXPECT_EQ(r.algorithm, "orvel-incremental-halfspace-v1");
  EXPECT_EQ(r.tolerance_policy, "orvel-tolerance-v1");
  EXPECT_EQ(r.predicate_backend, "shewchuk-orient3d-adaptive-1996-05-18");
  ASSERT_TRUE(r.solid.has_value());
  const Solid& s = *r.solid;
  ASSERT_EQ(s.vertices.size(), 8u);
  // The vertices are sorted by x, y, z, so the lowest corner comes first and the highest last.
  EXPECT_EQ(s.vertices.front().position, (Vec3{-1, -1, -1}));
  EXPECT_EQ(s.vertices.back().position, (Vec3{1, 1, 1}));
  for (const Vertex& v : s.vertices) EXPECT_EQ(v.planes.size(), 3u);
  ASSERT_EQ(s.faces.size(), 6u);
  for (const Face& f : s.faces) {
    EXPECT_EQ(f.loop.size(), 4u);
    EXPECT_DOUBLE_EQ(f.area, 4.0);
  }
  // Six squares of two triangles each make 12. Six squares of four sides, each side shared by two
  // faces, make 6 * 4 / 2 = 12 edges.
  EXPECT_EQ(s.triangles.size(), 12u);
  EXPECT_EQ(s.edges.size(), 12u);
  EXPECT_THAT(s.inactive_planes, IsEmpty());
  expect_well_formed(s, planes);
}

TEST(Reconstruction, TetrahedronHasFourTriangles) {
  // Makes (±s, ±s, ±s) a unit vector, so the offsets are true distances from the origin.
  const double s = 1.0 / std::sqrt(3.0);
  const std::vector<Plane> planes = {plane("a", {s, s, s}, 1), plane("b", {s, -s, -s}, 1),
                                     plane("c", {-s, s, -s}, 1), plane("d", {-s, -s, s}, 1)};
  const Reconstruction r = reconstruct(planes, options());
  ASSERT_EQ(r.status, ReconstructionStatus::closed);
  const Solid& solid = *r.solid;
  EXPECT_EQ(solid.vertices.size(), 4u);
  EXPECT_EQ(solid.faces.size(), 4u);
  EXPECT_EQ(solid.triangles.size(), 4u);
  // Four triangles have 12 sides and each edge is shared by two of them, which leaves 6.
  EXPECT_EQ(solid.edges.size(), 6u);
  expect_well_formed(solid, planes);
}

TEST(Reconstruction, RedundantPlaneIsInactiveAndWarnedOnlyOnRequest) {
  std::vector<Plane> planes = cube();
  // Faces the same way as px but lies at x = 2, beyond the cube's own side at x = 1, so it touches
  // nothing.
  planes.push_back(plane("far", {1, 0, 0}, 2));
  const Reconstruction quiet = reconstruct(planes, options());
  ASSERT_EQ(quiet.status, ReconstructionStatus::closed);
  EXPECT_THAT(quiet.solid->inactive_planes, ElementsAre(id_text("far")));
  EXPECT_THAT(quiet.diagnostics, IsEmpty());

  ReconstructionOptions warn = options();
  // The flag adds a diagnostic and nothing else: the status stays closed, and the plane is listed
  // as inactive either way.
  warn.warn_redundant_planes = true;
  const Reconstruction warned = reconstruct(planes, warn);
  ASSERT_EQ(warned.status, ReconstructionStatus::closed);
  ASSERT_EQ(warned.diagnostics.size(), 1u);
  const base::Diagnostic& d = warned.diagnostics[0];
  EXPECT_TRUE(d.code == "inactive_redundant_plane");
  EXPECT_EQ(d.severity, base::Severity::warning);
  EXPECT_EQ(d.message_key, "geometry.inactive_redundant_plane");
  EXPECT_EQ(d.subject, id_text("far"));
  EXPECT_EQ(d.component_version, "orvel-incremental-halfspace-v1");
}

TEST(Reconstruction, NormalsAreNormalised) {
  std::vector<Plane> scaled = cube();
  // 2z <= 2 is the same half-space as z <= 1. Slots 0 and 4 must be the ones where cube() keeps px
  // and pz; otherwise an id would repeat and the input would be refused.
  scaled[4] = plane("pz", {0, 0, 2}, 2);
  // 1e200 squared is 1e400, beyond the largest double (about 1.8e308), so a length taken by plain
  // squaring would be infinite and the normal would vanish.
  scaled[0] = plane("px", {1e200, 0, 0}, 1e200);  // its squared length overflows
  EXPECT_EQ(reconstruct(scaled, options()), reconstruct(cube(), options()));
}

TEST(Reconstruction, OppositePlanesThatLeaveNoRoomAreEmpty) {
  // The bottom plane says -z <= -1.5, that is z >= 1.5, while the top says z <= 1. The offsets add
  // up to -0.5, the missing room. The two ids are reported in sorted order, not in the order
  // given, and neither is singled out as the subject.
  const Reconstruction r =
      reconstruct({plane("top", {0, 0, 1}, 1), plane("bottom", {0, 0, -1}, -1.5)}, options());
  EXPECT_EQ(r.status, ReconstructionStatus::empty);
  EXPECT_FALSE(r.solid.has_value());
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_TRUE(r.diagnostics[0].code == "empty_or_contradictory_intersection");
  EXPECT_EQ(r.diagnostics[0].subject, "");
  EXPECT_THAT(r.diagnostics[0].related_semantic_ids,
              ElementsAre(id_text("bottom"), id_text("top")));

  // A slab of zero thickness passes the pair test; the stone is still open.
  const Reconstruction slab =
      reconstruct({plane("top", {0, 0, 1}, 1), plane("bottom", {0, 0, -1}, -1)}, options());
  EXPECT_EQ(slab.status, ReconstructionStatus::unbounded);
}

TEST(Reconstruction, HalfSpacesWithoutACommonPointAreEmpty) {
  // No pair contradicts another, but the three together leave nothing.
  const double s = std::sqrt(0.5);
  // Adding b and c gives x >= sqrt(2), about 1.41, against x <= -1 from a. All three normals lie
  // in the xy plane, so no three planes meet in a point and there are no corners to judge by; the
  // result must still be empty rather than unbounded. With no single pair to blame, no ids are
  // related.
  const Reconstruction r = reconstruct(
      {plane("a", {1, 0, 0}, -1), plane("b", {-s, s, 0}, -1), plane("c", {-s, -s, 0}, -1)},
      options());
  EXPECT_EQ(r.status, ReconstructionStatus::empty);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_TRUE(r.diagnostics[0].code == "empty_or_contradictory_intersection");
  EXPECT_THAT(r.diagnostics[0].related_semantic_ids, IsEmpty());
}

TEST(Reconstruction, NearlyParallelPlanesAreRefusedButTinyDifferencesSnap) {
  // The cross product of this normal with pz's has length sin(angle), so the angle can be read
  // directly against the policy's limits.
  const auto tilted = [](double angle) {
    std::vector<Plane> planes = cube();
    planes.push_back(plane("tilt", {std::sin(angle), 0, std::cos(angle)}, 0.5));
    return planes;
  };
  // 1e-12 lies between the limit for the same normal (1e-14) and the one for parallel planes
  // (1e-11): too different to snap, too close to intersect reliably.
  const Reconstruction refused = reconstruct(tilted(1e-12), options());
  EXPECT_EQ(refused.status, ReconstructionStatus::near_parallel_planes);
  EXPECT_FALSE(refused.solid.has_value());
  ASSERT_EQ(refused.diagnostics.size(), 1u);
  const base::Diagnostic& d = refused.diagnostics[0];
  EXPECT_TRUE(d.code == "near_parallel");
  EXPECT_EQ(d.subject, id_text("tilt"));  // "tilt" sorts after "pz"
  EXPECT_THAT(d.related_semantic_ids, ElementsAre(id_text("pz"), id_text("tilt")));

  // 1e-15 is below 1e-14, so both planes count as having one normal and the tighter offset
  // decides: 0.5 wins over pz's 1. The last vertex has the highest x and y, and among those the
  // highest z, so it lies on the top.
  const Reconstruction snapped = reconstruct(tilted(1e-15), options());
  ASSERT_EQ(snapped.status, ReconstructionStatus::closed);
  EXPECT_DOUBLE_EQ(snapped.solid->vertices.back().position.z, 0.5);
}

TEST(Reconstruction, ACornerIsUnboundedAndAPrefixKeepsItsOneVertex) {
  const std::vector<Plane> corner = {plane("x", {1, 0, 0}, 1), plane("y", {0, 1, 0}, 1),
                                     plane("z", {0, 0, 1}, 1)};
  const Reconstruction r = reconstruct(corner, options());
  // Moving along -x gives -1, 0 and 0 against the three normals, so no plane ever stops it. The +x
  // direction, reported when there are no planes at all, is blocked here by plane x.
  EXPECT_EQ(r.status, ReconstructionStatus::unbounded);
  EXPECT_FALSE(r.solid.has_value());
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_TRUE(r.diagnostics[0].code == "unbounded_intersection");
  EXPECT_THAT(r.diagnostics[0].parameters, ElementsAre(base::DiagnosticParameter{"escape_x", "-1"},
                                                       base::DiagnosticParameter{"escape_y", "0"},
                                                       base::DiagnosticParameter{"escape_z", "0"}));

  // For a prefix being open is expected, so the status stays unbounded but there is no diagnostic,
  // and the partial solid is returned.
  const Reconstruction prefix = reconstruct_prefix(corner, options());
  EXPECT_EQ(prefix.status, ReconstructionStatus::unbounded);
  EXPECT_THAT(prefix.diagnostics, IsEmpty());
  ASSERT_TRUE(prefix.solid.has_value());
  ASSERT_EQ(prefix.solid->vertices.size(), 1u);
  EXPECT_EQ(prefix.solid->vertices[0].position, (Vec3{1, 1, 1}));
  // One corner is too few for a loop, so no plane has a face, and a plane without a face is listed
  // as inactive.
  EXPECT_THAT(prefix.solid->faces, IsEmpty());
  EXPECT_THAT(prefix.solid->inactive_planes, ElementsAre(id_text("x"), id_text("y"), id_text("z")));
}

TEST(Reconstruction, AnOpenPrefixKeepsTheFacesItHas) {
  // A cube without its top: five faces so far, the sides open upwards.
  std::vector<Plane> open = cube();
  // Index 4 is pz, the top.
  open.erase(open.begin() + 4);
  const Reconstruction prefix = reconstruct_prefix(open, options());
  EXPECT_EQ(prefix.status, ReconstructionStatus::unbounded);
  ASSERT_TRUE(prefix.solid.has_value());
  // Only the corners at z = -1 exist. The bottom joins all four into a loop; each side has just
  // two of them, hence no face, and so the four sides count as inactive.
  EXPECT_EQ(prefix.solid->vertices.size(), 4u);
  ASSERT_EQ(prefix.solid->faces.size(), 1u);
  EXPECT_EQ(prefix.solid->faces[0].id, id_text("nz"));
  EXPECT_EQ(prefix.solid->inactive_planes.size(), 4u);

  // Once closed, a prefix is the whole stone.
  EXPECT_EQ(reconstruct_prefix(cube(), options()), reconstruct(cube(), options()));
}

// Two mirror-image crown mains and the girdle facet between them have
// normals that are coplanar before rounding; their "meeting point" is
// rounding noise about 1e15 away. An open stone has nothing to cut it off,
// so the partial solid must not take it for a corner.
TEST(Reconstruction, AnOpenPrefixHasNoCornersMadeOfRoundingNoise) {
  const PlaneExpansion round = planes_from_design(test_support::round_design());
  // Needs a round design of at least 32 planes, since the iterator range below is not checked.
  for (std::size_t count = 17; count <= 32; ++count) {
    SCOPED_TRACE("planes " + std::to_string(count));
    const Reconstruction r = reconstruct_prefix(
        std::vector<Plane>(round.planes.begin(), round.planes.begin() + count), options());
    EXPECT_EQ(r.status, ReconstructionStatus::unbounded);
    ASSERT_TRUE(r.solid.has_value());
    // Without this the loop over the vertices would pass on an empty solid.
    ASSERT_FALSE(r.solid->vertices.empty());
    for (const Vertex& v : r.solid->vertices) {
      EXPECT_GE(v.planes.size(), 3u);
      // The bound lies far above the size of the stone and far below the noise at about 1e15, so
      // its exact value does not matter.
      EXPECT_LT(std::fabs(v.position.x) + std::fabs(v.position.y) + std::fabs(v.position.z), 10.0);
    }
  }
}

TEST(Reconstruction, NoPlanes) {
  const Reconstruction r = reconstruct({}, options());
  EXPECT_EQ(r.status, ReconstructionStatus::unbounded);
  // All of space is open, and the escape reported is +x.
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_THAT(r.diagnostics[0].parameters, ElementsAre(base::DiagnosticParameter{"escape_x", "1"},
                                                       base::DiagnosticParameter{"escape_y", "0"},
                                                       base::DiagnosticParameter{"escape_z", "0"}));

  const Reconstruction prefix = reconstruct_prefix({}, options());
  EXPECT_EQ(prefix.status, ReconstructionStatus::unbounded);
  ASSERT_TRUE(prefix.solid.has_value());
  // Equal to a default-built solid, so all its lists are empty, yet it is present: callers of a
  // prefix get a solid even for no planes.
  EXPECT_EQ(*prefix.solid, Solid{});
  EXPECT_THAT(prefix.diagnostics, IsEmpty());
  EXPECT_EQ(prefix.algorithm, "orvel-incremental-halfspace-v1");
  EXPECT_EQ(prefix.tolerance_policy, "orvel-tolerance-v1");
}

TEST(Reconstruction, TooManyPlanesAreRefusedBeforeAnythingElse) {
  // Every plane is invalid, and all share one id; only the limit is
  // reported.
  const std::vector<Plane> planes(513, plane("same", {0, 0, 0}, std::nan("")));
  const Reconstruction r = reconstruct(planes, options());
  EXPECT_EQ(r.status, ReconstructionStatus::invalid_input);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_TRUE(r.diagnostics[0].code == "geometry_plane_limit_exceeded");
  EXPECT_THAT(r.diagnostics[0].parameters, ElementsAre(base::DiagnosticParameter{"actual", "513"},
                                                       base::DiagnosticParameter{"limit", "512"}));
}

TEST(Reconstruction, NoKernel) {
  ReconstructionOptions o = options();
  o.kernel = nullptr;
  // The cube is valid, so the missing kernel is the only reason to refuse it. It comes back as an
  // ordinary result with a placeholder for the backend's name.
  const Reconstruction r = reconstruct(cube(), o);
  EXPECT_EQ(r.status, ReconstructionStatus::invalid_input);
  EXPECT_EQ(r.predicate_backend, "unavailable");
  EXPECT_THAT(codes(r), ElementsAre("predicate_backend_unavailable"));
}

TEST(Reconstruction, EveryInvalidPlaneIsReported) {
  const double inf = std::numeric_limits<double>::infinity();
  // The codes and subjects run in parallel: entry i of both describes the i-th diagnostic.
  struct Case {
    const char* name;
    std::vector<Plane> planes;
    ReconstructionStatus status;
    std::vector<std::string> codes;
    std::vector<std::string> subjects;
  };
  // Non-finite findings come before zero normals, and findings with one code are in id order,
  // hence b, c, a in the third case. A single non-finite plane decides the status, whatever else
  // is wrong. In the last case the normal 1e-14 is above the zero limit of 1e-15, but 1e300 /
  // 1e-14 is 1e314, more than a double holds.
  const std::vector<Case> cases = {
      {"duplicate id",
       {plane("a", {1, 0, 0}, 1), plane("b", {0, 1, 0}, 1), plane("a", {0, 0, 1}, 1)},
       ReconstructionStatus::invalid_input,
       {"duplicate_semantic_plane_id"},
       {id_text("a")}},
      {"zero normal",
       {plane("a", {0, 0, 0}, 1), plane("b", {1e-16, 0, 0}, 1), plane("c", {0, 0, 1}, 1)},
       ReconstructionStatus::invalid_input,
       {"zero_length_normal", "zero_length_normal"},
       {id_text("a"), id_text("b")}},
      {"non-finite and zero",
       {plane("a", {0, 0, 0}, 1), plane("b", {inf, 0, 0}, 1), plane("c", {0, 0, 1}, std::nan(""))},
       ReconstructionStatus::non_finite_input,
       {"non_finite_plane_coefficient", "non_finite_plane_coefficient", "zero_length_normal"},
       {id_text("b"), id_text("c"), id_text("a")}},
      // A non-finite plane does not count as the first holder of its id.
      {"non-finite first of a repeated id",
       {plane("a", {inf, 0, 0}, 1), plane("a", {0, 0, 1}, 1)},
       ReconstructionStatus::non_finite_input,
       {"non_finite_plane_coefficient"},
       {id_text("a")}},
      // A finite offset over a tiny normal leaves the range of doubles.
      {"offset overflows at unit scale",
       {plane("a", {1e-14, 0, 0}, 1e300), plane("b", {0, 0, 1}, 1)},
       ReconstructionStatus::non_finite_input,
       {"non_finite_plane_coefficient"},
       {id_text("a")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reconstruction r = reconstruct(c.planes, options());
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.solid.has_value());
    EXPECT_EQ(codes(r), c.codes);
    std::vector<std::string> subjects;
    for (const base::Diagnostic& d : r.diagnostics) subjects.push_back(d.subject);
    EXPECT_EQ(subjects, c.subjects);
  }
}

TEST(Reconstruction, AFacetShavedToASliverIsNotOnTheStone) {
  // A plane that cuts a corner of the cube off by a few billionths leaves a
  // face far smaller than the merge distance: its corners weld into one and
  // the plane bounds no face; the cube stays whole.
  std::vector<Plane> planes = cube();
  const double s = 1.0 / std::sqrt(3.0);
  // Means x + y + z <= 3 - 3e-9, which cuts each of the three edges 3e-9 from the corner. The
  // corner itself lies 1.7e-9 outside the plane, more than the slack of 1e-9, so it is really cut
  // off. The new corners are about 4.2e-9 apart, against a weld distance of 2e-5 * 2 = 4e-5.
  planes.push_back(plane("shave", {s, s, s}, (3.0 - 3e-9) * s));
  const Reconstruction r = reconstruct(planes, options());
  ASSERT_EQ(r.status, ReconstructionStatus::closed);
  EXPECT_TRUE(r.diagnostics.empty());
  EXPECT_THAT(r.solid->inactive_planes, ElementsAre(id_text("shave")));
  // Seven untouched corners and the three cut ones, which weld into one.
  EXPECT_EQ(r.solid->vertices.size(), 8u);
  EXPECT_EQ(r.solid->faces.size(), 6u);
  EXPECT_EQ(r.solid->edges.size(), 12u);
  // The welded corner lies on the shaving plane too.
  const auto corner =
      std::find_if(r.solid->vertices.begin(), r.solid->vertices.end(), [](const Vertex& v) {
        return std::find(v.planes.begin(), v.planes.end(), id_text("shave")) != v.planes.end();
      });
  ASSERT_NE(corner, r.solid->vertices.end());
  // The cut moves a corner by at most 3e-9, so the weld lies within 1e-8 of the cube's own corner
  // whichever point it settles on.
  EXPECT_NEAR(corner->position.x, 1.0, 1e-8);
  EXPECT_NEAR(corner->position.y, 1.0, 1e-8);
  EXPECT_NEAR(corner->position.z, 1.0, 1e-8);
  EXPECT_EQ(corner->planes.size(), 4u);
}

TEST(Reconstruction, AFaceNoLargerThanTheSliverAreaIsNotOnTheStone) {
  // A stone a few micrometres across, a corner shaved to a triangle whose
  // sides (about 1.4e-8) lie far above the weld distance of this stone
  // (2e-5 of 2e-5) but whose area (about 9e-17) lies below the sliver area:
  // its corners stay apart, yet the plane bounds no face.
  const double half = 1e-5;
  std::vector<Plane> planes = cube(half);
  const double s = 1.0 / std::sqrt(3.0);
  // Cuts 1e-8 off each edge. The old corner is then 5.8e-9 outside the plane, still above the
  // slack of 1e-9, so the small triangle does arise and only its area rules it out.
  planes.push_back(plane("shave", {s, s, s}, (3.0 * half - 1e-8) * s));
  const Reconstruction r = reconstruct(planes, options());
  ASSERT_EQ(r.status, ReconstructionStatus::closed);
  EXPECT_THAT(r.solid->inactive_planes, ElementsAre(id_text("shave")));
  EXPECT_EQ(r.solid->faces.size(), 6u);
  // The sides that remain measure about 4e-10 each, far above the limit, so the limit removes the
  // shaved triangle alone even on a stone this small.
  for (const Face& face : r.solid->faces) {
    EXPECT_GT(face.area, TolerancePolicy::version_1().sliver_area) << face.id;
  }
}

TEST(Reconstruction, ASpikeWeldedShutIsPrunedFromItsFace) {
  // A wedge 2 long whose top face narrows to a spike of angle 5e-5 at x = 0.
  // Its two sides turn slightly inward at x = 0.5, where the spike is
  // 2.5e-5 wide, below the weld distance (2e-5 of the length): the corners
  // there weld into one and the spike folds onto the edge the two sides
  // share. The far end, 6.25e-5 wide, stays apart. The sides lean outward
  // going down, so the bottom face has no spike.
  const double spike = 5e-5;
  const double lean = 0.001;
  // Takes a normal of any length and divides the offset by the same length, which leaves the plane
  // where it was. The offsets below can thus be read as plain inequalities: spike-left is y <=
  // 2.5e-5 * x at the top, z = 1.
  const auto vertical = [](std::string name, double nx, double ny, double nz, double offset) {
    const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
    return plane(std::move(name), {nx / n, ny / n, nz / n}, offset / n);
  };
  // On the top, spike-left and side-left both reach y = 1.25e-5 at x = 0.5, which gives the width
  // of 2.5e-5 there; at x = 2 side-left reaches 3.125e-5, half of 6.25e-5. The solid is 2.01 long
  // because of the back plane, so the weld distance is about 4.0e-5, between the two widths. At
  // the bottom the lean adds 0.004 to the width, and nothing welds.
  const std::vector<Plane> planes = {
      vertical("spike-left", -spike / 2, 1, lean, lean),
      vertical("spike-right", -spike / 2, -1, lean, lean),
      vertical("side-left", -spike / 4, 1, lean, spike / 8 + lean),
      vertical("side-right", -spike / 4, -1, lean, spike / 8 + lean),
      plane("back", {-1, 0, 0}, 0.01),
      plane("far", {1, 0, 0}, 2.0),
      plane("top", {0, 0, 1}, 1.0),
      plane("bottom", {0, 0, -1}, 1.0)};
  const Reconstruction r = reconstruct(planes, options());
  ASSERT_EQ(r.status, ReconstructionStatus::closed);
  const Solid& solid = *r.solid;
  // The top face keeps the weld and the far end; the spike's tip is left
  // to the two sides, which share the folded edge.
  const auto top = std::find_if(solid.faces.begin(), solid.faces.end(),
                                [](const Face& f) { return f.id == id_text("top"); });
  ASSERT_NE(top, solid.faces.end());
  // Sorted because the loop may start at any corner. Only x is compared: one welded corner at 0.5
  // and two at the far end.
  std::vector<double> along;
  for (const std::uint64_t v : top->loop) along.push_back(solid.vertices[v].position.x);
  std::sort(along.begin(), along.end());
  EXPECT_THAT(along, ElementsAre(testing::DoubleNear(0.5, 1e-9), testing::DoubleNear(2.0, 1e-9),
                                 testing::DoubleNear(2.0, 1e-9)));
  // No face runs straight on through a corner.
  for (const Face& face : solid.faces) {
    // For each corner b, takes the sine of the angle between the edge arriving and the edge
    // leaving. It is zero when the face runs straight on and also when it doubles back, so a spike
    // left in place is caught too. Two corners at one point would give 0 / 0, and a NaN fails the
    // comparison as well.
    const std::size_t k = face.loop.size();
    for (std::size_t x = 0; x < k; ++x) {
      const Vec3& a = solid.vertices[face.loop[x]].position;
      const Vec3& b = solid.vertices[face.loop[(x + 1) % k]].position;
      const Vec3& c = solid.vertices[face.loop[(x + 2) % k]].position;
      const Vec3 ab{b.x - a.x, b.y - a.y, b.z - a.z};
      const Vec3 bc{c.x - b.x, c.y - b.y, c.z - b.z};
      const Vec3 turn{ab.y * bc.z - ab.z * bc.y, ab.z * bc.x - ab.x * bc.z,
                      ab.x * bc.y - ab.y * bc.x};
      const double sine = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z) /
                          (std::sqrt(ab.x * ab.x + ab.y * ab.y + ab.z * ab.z) *
                           std::sqrt(bc.x * bc.x + bc.y * bc.y + bc.z * bc.z));
      EXPECT_GT(sine, 1e-9) << face.id << " at corner " << face.loop[(x + 1) % k];
    }
  }
}

TEST(Reconstruction, TheWeldDistanceFollowsTheLongestSideWhicheverAxisItLiesOn) {
  // A box a thousand times longer along one axis than along the others,
  // its corner at (1, 1, 1) in the box's own proportions shaved by a
  // triangle whose sides (about 0.006) lie below the weld distance of the
  // long side (2e-5 of 2000) but far above that of the short ones.
  for (int axis = 0; axis < 3; ++axis) {
    // Each axis gets its turn, so a weld distance measured along one fixed axis would fail for the
    // other two.
    SCOPED_TRACE(axis);
    Vec3 half{1.0, 1.0, 1.0};
    (axis == 0 ? half.x : axis == 1 ? half.y : half.z) = 1000.0;
    std::vector<Plane> planes = {
        plane("px", {1, 0, 0}, half.x), plane("nx", {-1, 0, 0}, half.x),
        plane("py", {0, 1, 0}, half.y), plane("ny", {0, -1, 0}, half.y),
        plane("pz", {0, 0, 1}, half.z), plane("nz", {0, 0, -1}, half.z)};
    const double s = 1.0 / std::sqrt(3.0);
    // Takes 0.004 off each of the three edges at that corner, whichever axis is the long one. The
    // sides are 0.004 * sqrt(2), below 2e-5 * 2000 = 0.04 but above 2e-5 * 2 = 4e-5, so welding
    // only happens if the long side sets the distance.
    planes.push_back(plane("shave", {s, s, s}, (half.x + half.y + half.z - 0.004) * s));
    const Reconstruction r = reconstruct(planes, options());
    ASSERT_EQ(r.status, ReconstructionStatus::closed);
    EXPECT_THAT(r.solid->inactive_planes, ElementsAre(id_text("shave")));
    EXPECT_EQ(r.solid->vertices.size(), 8u);
    EXPECT_EQ(r.solid->faces.size(), 6u);
  }
}

TEST(Reconstruction, EachWeldedCornerListsEveryPlaneOnItOnce) {
  // Two corners of the cube that share two planes, each shaved to a
  // sliver: each welds into one corner on its four planes.
  std::vector<Plane> planes = cube();
  const double s = 1.0 / std::sqrt(3.0);
  // The two planes cut (1, 1, 1) and (1, 1, -1), which share px and py. Planes gathered for one
  // weld must not leak into the other, nor be listed twice where the merged corners have them in
  // common.
  planes.push_back(plane("shave-top", {s, s, s}, (3.0 - 3e-9) * s));
  planes.push_back(plane("shave-bottom", {s, s, -s}, (3.0 - 3e-9) * s));
  const Reconstruction r = reconstruct(planes, options());
  ASSERT_EQ(r.status, ReconstructionStatus::closed);
  ASSERT_EQ(r.solid->vertices.size(), 8u);
  std::map<std::string, std::vector<std::string>> shaved;
  for (const Vertex& v : r.solid->vertices) {
    for (const std::string& shave : {id_text("shave-top"), id_text("shave-bottom")}) {
      if (std::find(v.planes.begin(), v.planes.end(), shave) != v.planes.end()) {
        shaved[shave] = v.planes;
      }
    }
  }
  // The match is exact, so a plane listed twice, missing or out of order fails. If no corner
  // carried the id, the map would return an empty list, which fails too.
  EXPECT_THAT(shaved[id_text("shave-top")],
              ElementsAre(id_text("px"), id_text("py"), id_text("pz"), id_text("shave-top")));
  EXPECT_THAT(shaved[id_text("shave-bottom")],
              ElementsAre(id_text("nz"), id_text("px"), id_text("py"), id_text("shave-bottom")));
}

TEST(Reconstruction, ASliverInAnOpenPrefixIsNotOnTheStone) {
  // The cube without its top, a bottom corner shaved by a few billionths.
  std::vector<Plane> planes = cube();
  planes.erase(planes.begin() + 4);
  const double s = 1.0 / std::sqrt(3.0);
  // Cuts the corner at (-1, -1, -1), which exists even without the top.
  planes.push_back(plane("shave", {-s, -s, -s}, (3.0 - 3e-9) * s));
  const Reconstruction r = reconstruct_prefix(planes, options());
  EXPECT_EQ(r.status, ReconstructionStatus::unbounded);
  ASSERT_TRUE(r.solid.has_value());
  EXPECT_TRUE(r.diagnostics.empty());
  // Contains rather than an exact list, because the sides that are open upwards have no face
  // either and are inactive as well.
  EXPECT_THAT(r.solid->inactive_planes, testing::Contains(id_text("shave")));
}

TEST(Reconstruction, AStoneShrunkToAPointIsDegenerate) {
  const double s = 1.0 / std::sqrt(3.0);
  // All four planes pass through the origin and their normals add up to zero, so the origin is the
  // only point that satisfies them all.
  const std::vector<Plane> point = {plane("a", {s, s, s}, 0), plane("b", {s, -s, -s}, 0),
                                    plane("c", {-s, s, -s}, 0), plane("d", {-s, -s, s}, 0)};
  const Reconstruction r = reconstruct(point, options());
  EXPECT_EQ(r.status, ReconstructionStatus::degenerate);
  EXPECT_FALSE(r.solid.has_value());
  EXPECT_THAT(codes(r), ElementsAre("degenerate_intersection"));

  // A prefix assembles whatever is there instead.
  const Reconstruction prefix = reconstruct_prefix(point, options());
  // Closed here says only that no direction escapes. A caller of reconstruct_prefix must therefore
  // not assume that a closed result has faces.
  EXPECT_EQ(prefix.status, ReconstructionStatus::closed);
  ASSERT_TRUE(prefix.solid.has_value());
  EXPECT_EQ(prefix.solid->vertices.size(), 1u);
  EXPECT_THAT(prefix.solid->faces, IsEmpty());
}

TEST(Reconstruction, PlaneOrderDoesNotMatter) {
  std::vector<Plane> planes = cube();
  const double s = 1.0 / std::sqrt(3.0);
  // The three bits of the number pick the signs: 5 is binary 101, so its normal is (s, -s, s). The
  // cube's corners are 1.73 from the origin and the cuts at 1.4, so each plane takes a corner off
  // and gets a face.
  for (int corner = 0; corner < 8; ++corner) {
    planes.push_back(plane("corner" + std::to_string(corner),
                           {corner & 1 ? s : -s, corner & 2 ? s : -s, corner & 4 ? s : -s}, 1.4));
  }
  const Reconstruction reference = reconstruct(planes, options());
  ASSERT_EQ(reference.status, ReconstructionStatus::closed);
  std::mt19937_64 random(7);
  for (int shuffle = 0; shuffle < 10; ++shuffle) {
    // Each round shuffles the previous order further. Whole results are compared, so neither the
    // vertex order nor any list may depend on the order of the input.
    std::shuffle(planes.begin(), planes.end(), random);
    EXPECT_EQ(reconstruct(planes, options()), reference);
  }
}

TEST(Reconstruction, ExactlyThePlaneLimitIsAccepted) {
  ReconstructionOptions limited = options();
  // Exactly as many as the cube has planes: the limit itself is allowed, one more is not.
  limited.plane_limit = 6;
  const Reconstruction six = reconstruct(cube(), limited);
  EXPECT_EQ(six.status, ReconstructionStatus::closed);
  EXPECT_THAT(codes(six), IsEmpty());

  std::vector<Plane> seven = cube();
  // A valid plane with a unit normal that would really cut the cube, so its number is the only
  // ground for refusing it.
  seven.push_back(plane("cut", {0.6, 0.8, 0}, 0.9));
  const Reconstruction refused = reconstruct(seven, limited);
  EXPECT_EQ(refused.status, ReconstructionStatus::invalid_input);
  EXPECT_THAT(codes(refused), ElementsAre("geometry_plane_limit_exceeded"));
}

}  // namespace
}  // namespace orvel::geometry
