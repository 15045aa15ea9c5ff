// Files as Gem Cut Studio writes them: stored normals and depths beside a
// welded display mesh, frosting as a level, index angles counted from -Y and
// the other way round on the pavilion. Each fixture is written from one
// stone built from exact planes, altered the way such files are, and must
// import as the same stone.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "compatibility/gcs/gcs.hpp"
#include "compatibility/gcs/gcs_fixtures.hpp"
#include "geometry/geometry.hpp"
#include "support/design_builder.hpp"

namespace orvel::compatibility::gcs {
namespace {

using fixture::bytes_of;
using geometry::Vec3;

constexpr std::uint32_t gear = 96;

std::string number_text(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// A table, an eight-facet crown, an eight-facet girdle and an eight-facet
// pavilion, none of them on an axis, so that every index convention shows.
domain::Design reference_stone() {
  using domain::FacetSide;
  using test_support::degrees;
  using test_support::listed_tier;
  return test_support::design_of(
      "studio",
      {listed_tier("table", FacetSide::table, 0.0, 0.55, {96}),
       listed_tier("crown", FacetSide::crown, degrees(35.0), 0.9, {6, 18, 30, 42, 54, 66, 78, 90}),
       listed_tier("girdle", FacetSide::girdle, degrees(90.0), 1.0,
                   {12, 24, 36, 48, 60, 72, 84, 96}),
       listed_tier("pavilion", FacetSide::pavilion, degrees(41.0), 0.95,
                   {3, 15, 27, 39, 51, 63, 75, 87})});
}

struct StudioFacet {
  std::optional<Vec3> normal;
  std::optional<double> index_angle;
  std::vector<Vec3> corners;
  std::string frosting;  // the attribute as written; none when empty
};

struct StudioTier {
  std::string name;
  double angle = 0.0;  // degrees from +Z
  std::optional<double> depth;
  std::string frosting;
  std::vector<StudioFacet> facets;
};

// The index angle Gem Cut Studio writes for an outward normal: the azimuth
// is 270 + i on the crown and 270 - i on the girdle and pavilion.
double studio_index_angle(const Vec3& n) {
  double azimuth = std::atan2(n.y, n.x) * 180.0 / std::numbers::pi;
  const double i = n.z > 1e-9 ? azimuth - 270.0 : 270.0 - azimuth;
  return std::fmod(std::fmod(i, 360.0) + 360.0, 360.0);
}

// The reference stone as Gem Cut Studio would save it: per facet its stored
// normal, its index angle and its face's corners, per tier its depth.
std::vector<StudioTier> studio_tiers() {
  const domain::Design design = reference_stone();
  const geometry::DesignReconstruction built = geometry::reconstruct_design(design);
  EXPECT_EQ(built.reconstruction.status, geometry::ReconstructionStatus::closed);
  const geometry::Solid& solid = *built.reconstruction.solid;
  std::vector<StudioTier> tiers;
  for (const domain::Tier& tier : design.tiers) {
    StudioTier written;
    written.name = tier.stable_key;
    written.name[0] = static_cast<char>(written.name[0] - 'a' + 'A');
    written.depth = tier.generator.offset;
    for (const domain::ListedIndex& entry : tier.generator.listing) {
      const double azimuth = entry.index * 2.0 * std::numbers::pi / gear;
      const Vec3 n = geometry::facet_normal(tier.side, tier.generator.mast_angle_radians, azimuth);
      written.angle = std::acos(n.z) * 180.0 / std::numbers::pi;
      StudioFacet facet;
      facet.normal = n;
      if (tier.side != domain::FacetSide::table) facet.index_angle = studio_index_angle(n);
      for (const geometry::Plane& plane : built.expansion.planes) {
        if (plane.normal.x * n.x + plane.normal.y * n.y + plane.normal.z * n.z < 1.0 - 1e-12) {
          continue;
        }
        for (const geometry::Face& face : solid.faces) {
          if (face.id != plane.id.to_string()) continue;
          for (const std::uint64_t corner : face.loop) {
            facet.corners.push_back(solid.vertices[corner].position);
          }
        }
      }
      EXPECT_GE(facet.corners.size(), 3U) << tier.stable_key << " " << entry.index;
      written.facets.push_back(std::move(facet));
    }
    tiers.push_back(std::move(written));
  }
  return tiers;
}

std::string write(const std::vector<StudioTier>& tiers) {
  std::string body;
  for (const StudioTier& tier : tiers) {
    body += "<tier angle=\"" + number_text(tier.angle) + "\" name=\"" + tier.name + "\"";
    if (tier.depth) body += " depth=\"" + number_text(*tier.depth) + "\"";
    if (!tier.frosting.empty()) body += " frosting=\"" + tier.frosting + "\"";
    body += ">";
    for (const StudioFacet& facet : tier.facets) {
      body += "<facet";
      if (facet.normal) {
        body += " nx=\"" + number_text(facet.normal->x) + "\" ny=\"" + number_text(facet.normal->y) +
                "\" nz=\"" + number_text(facet.normal->z) + "\"";
      }
      if (facet.index_angle) body += " index_angle=\"" + number_text(*facet.index_angle) + "\"";
      if (!facet.frosting.empty()) body += " frosting=\"" + facet.frosting + "\"";
      body += ">";
      for (const Vec3& v : facet.corners) {
        body += "<vertex x=\"" + number_text(v.x) + "\" y=\"" + number_text(v.y) + "\" z=\"" + number_text(v.z) +
                "\"/>";
      }
      body += "</facet>";
    }
    body += "</tier>";
  }
  return fixture::document(body, "<index gear=\"96\" base=\"0\" symmetry=\"8\" mirror=\"0\"/>");
}

ImportOutcome import_text(const std::string& text) {
  return import_design(bytes_of(text), ImportOptions{"studio", "", "studio.gcs", ""},
                       ParseLimits{});
}

// Both stones close, with the same faces at the same corners and the same
// volume.
void expect_same_stone(const domain::Design& imported, const std::string& label) {
  const geometry::DesignReconstruction expected = geometry::reconstruct_design(reference_stone());
  const geometry::DesignReconstruction got = geometry::reconstruct_design(imported);
  ASSERT_EQ(got.reconstruction.status, geometry::ReconstructionStatus::closed) << label;
  const geometry::Solid& a = *expected.reconstruction.solid;
  const geometry::Solid& b = *got.reconstruction.solid;
  ASSERT_EQ(a.faces.size(), 25U);
  EXPECT_EQ(b.faces.size(), a.faces.size()) << label;
  ASSERT_EQ(b.vertices.size(), a.vertices.size()) << label;
  for (const geometry::Vertex& v : a.vertices) {
    double nearest = 1.0;
    for (const geometry::Vertex& w : b.vertices) {
      nearest =
          std::min(nearest, std::hypot(v.position.x - w.position.x, v.position.y - w.position.y,
                                       v.position.z - w.position.z));
    }
    EXPECT_LT(nearest, 1e-9) << label;
  }
  EXPECT_NEAR(geometry::volume(b), geometry::volume(a), 1e-9) << label;
}

std::vector<std::string> codes_with_subjects(const ImportOutcome& outcome) {
  std::vector<std::string> found;
  for (const base::Diagnostic& d : outcome.diagnostics) {
    if (d.severity != base::Severity::note) found.push_back(d.code.string() + " " + d.subject);
  }
  return found;
}

// Moves corner `k` of a facet `distance` along the facet's outward normal.
void weld(StudioFacet& facet, std::size_t k, double distance) {
  const Vec3 n = *facet.normal;
  facet.corners[k] = {facet.corners[k].x + n.x * distance, facet.corners[k].y + n.y * distance,
                      facet.corners[k].z + n.z * distance};
}

std::vector<std::string> convention_warnings() {
  std::vector<std::string> warnings;
  for (const char* tier : {"crown", "girdle", "pavilion"}) {
    for (int m = 1; m <= 8; ++m) {
      warnings.push_back(std::string("gcs_index_angle_convention_assumed tier.") + tier +
                         ".facet." + std::to_string(m));
    }
  }
  return warnings;
}

TEST(GcsStudioFiles, ImportAsTheStoneOfTheirExactPlanes) {
  struct Case {
    const char* label;
    std::function<void(std::vector<StudioTier>&)> alter;
    std::vector<std::string> warnings;  // code and subject, in canonical order
  };
  const std::vector<Case> cases{
      {"as written", [](std::vector<StudioTier>&) {}, {}},
      // A welded corner within 1e-4 of the stone's size passes quietly; one
      // beyond is reported, and the stored normal and depth still decide.
      {"welded girdle corner", [](auto& t) { weld(t[2].facets[2], 0, 1e-5); }, {}},
      {"corner far off",
       [](auto& t) { weld(t[2].facets[2], 1, 1e-3); },
       {"gcs_vertex_plane_disagreement tier.girdle.facet.3"}},
      // Only the index angles and the depths state the crown, girdle and
      // pavilion: read with index 0 towards -Y, 270 + i on the crown and
      // 270 - i below, and each facet says so.
      {"index angles alone",
       [](auto& t) {
         for (StudioTier* tier : {&t[1], &t[2], &t[3]}) {
           for (StudioFacet& f : tier->facets) {
             f.normal.reset();
             f.corners.clear();
           }
         }
       },
       convention_warnings()},
      // A stored normal wins over an index angle counted the other way.
      {"index angle from -X",
       [](auto& t) { *t[1].facets[0].index_angle = 180.0 + 22.5; },
       {"gcs_stored_normal_index_disagreement tier.crown.facet.1"}},
      // No stored normal and no index angle: the corners alone, fitted.
      {"corners alone",
       [](auto& t) {
         for (StudioTier& tier : t) {
           for (StudioFacet& f : tier.facets) {
             f.normal.reset();
             f.index_angle.reset();
           }
         }
       },
       {}},
      {"corners alone, no depths",
       [](auto& t) {
         for (StudioTier& tier : t) {
           tier.depth.reset();
           for (StudioFacet& f : tier.facets) {
             f.normal.reset();
             f.index_angle.reset();
           }
         }
       },
       {}},
      // Frosting as a level, and a level out of range that frosts nothing.
      {"fractional frosting",
       [](auto& t) {
         t[1].facets[3].frosting = "0.5";
         t[0].frosting = "0.25";
         t[3].facets[0].frosting = "2";
       },
       {"gcs_invalid_frosting tier.pavilion.facet.1"}},
  };
  const std::vector<StudioTier> written = studio_tiers();
  for (const Case& c : cases) {
    std::vector<StudioTier> tiers = written;
    c.alter(tiers);
    const ImportOutcome outcome = import_text(write(tiers));
    ASSERT_NE(outcome.status, 2) << c.label << ": "
                                 << testing::PrintToString(codes_with_subjects(outcome));
    EXPECT_EQ(outcome.status, c.warnings.empty() ? 0 : 1) << c.label;
    EXPECT_EQ(codes_with_subjects(outcome), c.warnings) << c.label;
    expect_same_stone(*outcome.design, c.label);
  }
}

}  // namespace
}  // namespace orvel::compatibility::gcs
