// Design mesh export: OBJ text and binary STL of a stone scaled to
// millimetres, faces outward, groups and numbers as 3-D tools read them.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/geometry.hpp"
#include "report/report.hpp"
#include "support/design_builder.hpp"

namespace orvel::report {
namespace {

using test_support::round_design;

// Cuts the text at each '\n' and leaves the break out of the entries, so "a\n\nb\n" gives "a", ""
// and "b". The empty entry matters: the header test expects a blank line at index 5.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Builds the word from four bytes, lowest first, so the result is the same whatever the host's
// byte order. The bits are then taken as a float and widened to double, which keeps float
// precision only.
double read_float(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  const std::uint32_t word = static_cast<std::uint32_t>(bytes[at]) |
                             static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                             static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
                             static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  return std::bit_cast<float>(word);
}

// The design moved up by `t` along z: each plane n.p <= d becomes
// n.p <= d + n_z t, with n_z = cos(angle) for crown-half tiers and
// -cos(angle) for pavilion-half ones.
domain::Design raised_by(domain::Design design, double t) {
  // The design is taken by value, so the tiers changed here belong to a copy and the caller's
  // design keeps its offsets.
  for (domain::Tier& tier : design.tiers) {
    const double a = tier.generator.mast_angle_radians;
    const bool down =
        tier.side == domain::FacetSide::pavilion || tier.side == domain::FacetSide::culet;
    // Girdle planes are vertical, so a move along z leaves their offsets alone. A flat crown tier
    // at angle 0 has nz = 1 and moves by the full t, a flat one on the pavilion side by -t.
    const double nz =
        tier.side == domain::FacetSide::girdle ? 0.0 : (down ? -std::cos(a) : std::cos(a));
    tier.generator.offset += nz * t;
  }
  return design;
}

// Measures a separate reconstruction of the same design to judge the stats, then counts the
// records in the text to judge it against those stats.
TEST(MeshExport, ObjHeaderAndBody) {
  domain::Design design = round_design();
  design.name = "Round brilliant";
  const base::Expected<ObjExportResult> result = export_obj(design, {});
  ASSERT_TRUE(result.has_value());
  const MeshExportStats& stats = result->stats;
  EXPECT_NEAR(stats.width_mm, 8.0, 1e-9);
  // Every figure is scaled by the same factor as the width.
  const geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  const auto dimensions = geometry::measure(*rebuilt.reconstruction.solid, 1e-9);
  ASSERT_TRUE(dimensions.has_value());
  // Millimetres per design unit. Lengths take this factor once and the volume takes it cubed.
  const double s = 8.0 / dimensions->outline.width();
  EXPECT_NEAR(stats.length_mm, s * dimensions->outline.length(), 1e-9);
  EXPECT_NEAR(stats.height_mm, s * dimensions->h(), 1e-9);
  EXPECT_NEAR(stats.volume_mm3, s * s * s * dimensions->volume, 1e-9);
  const std::vector<std::string> lines = lines_of(result->text);
  // Stops the test here if the header is short, since the lines below are read by fixed index.
  ASSERT_GT(lines.size(), 6U);
  EXPECT_EQ(lines[0], "# Korvand 3D CAD Mesh Export (Wavefront OBJ)");
  EXPECT_EQ(lines[1], "# Design: Round brilliant");
  EXPECT_TRUE(lines[2].starts_with("# Units: millimetres (W=8.00 mm, L=")) << lines[2];
  EXPECT_EQ(lines[3], "# Facets: " + std::to_string(stats.facet_count) +
                          ", Triangles: " + std::to_string(stats.triangle_count));
  EXPECT_EQ(lines[4], "o Round_brilliant");
  EXPECT_EQ(lines[5], "");
  std::size_t v = 0, vn = 0, f = 0, g = 0;
  std::uint64_t triangles = 0;
  for (const std::string& line : lines) {
    // The space is part of each prefix: without it "v" would also count the "vn" lines.
    if (line.starts_with("v ")) ++v;
    if (line.starts_with("vn ")) ++vn;
    if (line.starts_with("g ")) ++g;
    if (line.starts_with("f ")) {
      ++f;
      // Skips "f " so that the stream yields one corner reference at a time.
      std::istringstream in(line.substr(2));
      std::string reference;
      std::uint64_t corners = 0;
      while (in >> reference) {
        ++corners;
        // Face k uses normal k.
        EXPECT_EQ(reference.substr(reference.find("//") + 2), std::to_string(f));
      }
      // A convex face of n corners splits into n - 2 triangles, so a four-cornered facet adds 2.
      triangles += corners - 2;
    }
  }
  EXPECT_EQ(v, stats.vertex_count);
  EXPECT_EQ(vn, stats.facet_count);
  EXPECT_EQ(f, stats.facet_count);
  EXPECT_EQ(g, stats.facet_count);  // every facet of a design is its own group
  EXPECT_EQ(triangles, stats.triangle_count);
  // Semantic ids "round/crown-mains/crown-mains-generator/index-003" with "/" as "_".
  EXPECT_NE(result->text.find("\ng round_crown-mains_crown-mains-generator_index-003\n"),
            std::string::npos)
      << result->text.substr(result->text.find("\ng "), 80);
}

// The width in the options wins over the design's planning size, which wins over the default of 8
// mm.
TEST(MeshExport, WidthFromOptionsPlanningSizeOrDefault) {
  domain::Design design = round_design();
  EXPECT_NEAR(export_obj(design, {5.5, false})->stats.width_mm, 5.5, 1e-9);
  design.planning_size = domain::PlanningSize{6.0, std::nullopt};
  EXPECT_NEAR(export_obj(design, {})->stats.width_mm, 6.0, 1e-9);
  // A planning width of zero counts as none given and falls back to the default, unlike a zero in
  // the options, which is refused below.
  design.planning_size = domain::PlanningSize{0.0, std::nullopt};
  EXPECT_NEAR(export_obj(design, {})->stats.width_mm, 8.0, 1e-9);

  for (const double bad : {0.0, -1.0, double(INFINITY), double(NAN)}) {
    const auto obj = export_obj(design, {bad, false});
    ASSERT_FALSE(obj.has_value()) << bad;
    ASSERT_EQ(obj.error().size(), 1U);
    EXPECT_EQ(obj.error()[0].code, "planning_size_invalid");
    EXPECT_EQ(obj.error()[0].message_key, "report.mesh_export");
    EXPECT_EQ(obj.error()[0].subject, "round");
    EXPECT_EQ(obj.error()[0].component_version, "orvel-mesh-export-v1");
    EXPECT_FALSE(export_stl_binary(design, {bad, false}).has_value());
  }
}

TEST(MeshExport, OpenStoneIsNotDrawable) {
  // A crown tier alone has nothing to close the stone from below, so there is no solid to export.
  domain::Design open = test_support::design_of(
      "open", {test_support::orbit_tier("crown", domain::FacetSide::crown,
                                        test_support::degrees(35.0), 1.0, 3, 8)});
  // The braced list holds its own error lists, so they outlast the temporary results they came
  // from.
  for (const auto& error : {export_obj(open, {}).error(), export_stl_binary(open, {}).error()}) {
    ASSERT_EQ(error.size(), 1U);
    EXPECT_EQ(error[0].code, "design_not_drawable");
    EXPECT_EQ(error[0].message_key, "report.mesh_export");
  }
}

// Centring the girdle takes out any vertical shift of the stone.
TEST(MeshExport, CentredGirdle) {
  const domain::Design design = round_design();
  // All four meshes use the same width and so the same scale, which leaves centring and raising as
  // the only differences between them.
  const auto plain = prepare_mesh(design, {8.0, false});
  const auto centred = prepare_mesh(design, {8.0, true});
  const auto raised_centred = prepare_mesh(raised_by(design, 0.5), {8.0, true});
  const auto raised_plain = prepare_mesh(raised_by(design, 0.5), {8.0, false});
  ASSERT_TRUE(plain && centred && raised_centred && raised_plain);

  const geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  const auto dimensions = geometry::measure(*rebuilt.reconstruction.solid, 1e-9);
  ASSERT_TRUE(dimensions.has_value());
  const double s = 8.0 / dimensions->outline.width();
  // Centring brings the midpoint of the two datums to z = 0. With datums 0.3 and -0.1 and s = 4
  // the shift would be -4 x 0.2 / 2 = -0.4 mm.
  const double shift = -s * (dimensions->crown_datum + dimensions->pavilion_datum) / 2.0;
  // Vertices are ordered by position, which rounding may reorder: compare the
  // heights as sorted lists.
  const auto heights = [](const PreparedMesh& mesh) {
    std::vector<double> z;
    for (const geometry::Vec3& v : mesh.vertices) z.push_back(v.z);
    std::sort(z.begin(), z.end());
    return z;
  };
  const std::vector<double> z_plain = heights(*plain);
  const std::vector<double> z_centred = heights(*centred);
  const std::vector<double> z_raised_centred = heights(*raised_centred);
  const std::vector<double> z_raised_plain = heights(*raised_plain);
  ASSERT_EQ(z_plain.size(), z_centred.size());
  ASSERT_EQ(z_raised_centred.size(), z_centred.size());
  ASSERT_EQ(z_raised_plain.size(), z_plain.size());
  for (std::size_t i = 0; i < z_plain.size(); ++i) {
    // Adding one constant to every height keeps their order, so entries at the same index can be
    // compared.
    EXPECT_NEAR(z_centred[i] - z_plain[i], shift, 1e-9);
    EXPECT_NEAR(z_raised_centred[i], z_centred[i], 1e-9);
    // Shows that raising does move an uncentred mesh, by 0.5 design units times the scale.
    // Otherwise the check above could pass with raised_by doing nothing.
    EXPECT_NEAR(z_raised_plain[i] - z_plain[i], 0.5 * s, 1e-9);
  }
}

TEST(MeshExport, BinaryStl) {
  domain::Design design = round_design();
  design.name = "Round";
  const auto stl = export_stl_binary(design, {});
  ASSERT_TRUE(stl.has_value());
  const std::vector<std::uint8_t>& bytes = stl->bytes;
  const std::uint64_t t = stl->stats.triangle_count;
  // 80 header bytes and a 4-byte count, then 50 bytes a triangle: 12 for the normal, 36 for three
  // corners and 2 closing bytes. The reads below rely on this size.
  ASSERT_EQ(bytes.size(), 84 + 50 * t);
  const std::string header(bytes.begin(), bytes.begin() + 80);
  // The text takes 31 characters and spaces fill the rest of the 80.
  EXPECT_EQ(header, "Korvand binary STL (mm) - Round" + std::string(80 - 31, ' '));
  const std::uint32_t count = bytes[80] | bytes[81] << 8 | bytes[82] << 16 | bytes[83] << 24;
  EXPECT_EQ(count, t);
  // Outward winding: the signed volume of the triangles is the solid's.
  double volume = 0.0;
  for (std::uint64_t k = 0; k < t; ++k) {
    const std::size_t at = 84 + 50 * k;
    double p[3][3];
    for (int c = 0; c < 3; ++c) {
      // Corner c, axis a, after the 12 bytes of the normal: the z of the second corner lies at 12
      // + 12 + 8 = 32 bytes into the record.
      for (int a = 0; a < 3; ++a) p[c][a] = read_float(bytes, at + 12 + 12 * c + 4 * a);
    }
    const double n[3] = {read_float(bytes, at), read_float(bytes, at + 4),
                         read_float(bytes, at + 8)};
    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-6);
    // The stored normal agrees with the corners' winding.
    const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    // The cross product of the edges follows the corner order, so a reversed triangle would give a
    // negative value. Zero passes, which allows for a sliver whose corners collapse in float.
    EXPECT_GE(c[0] * n[0] + c[1] * n[1] + c[2] * n[2], 0.0);
    // Adds the signed volume of the tetrahedron from the origin to this triangle. Over a closed
    // surface the parts outside the solid cancel, wherever the origin lies.
    volume += (p[0][0] * c[0] + p[0][1] * c[1] + p[0][2] * c[2]) / 6.0;
    EXPECT_EQ(bytes[at + 48], 0);
    EXPECT_EQ(bytes[at + 49], 0);
  }
  // The tolerance is relative because the corners were rounded to floats, which hold about seven
  // digits.
  EXPECT_NEAR(volume, stl->stats.volume_mm3, stl->stats.volume_mm3 * 1e-5);
  EXPECT_GT(volume, 0.0);
}

TEST(MeshExport, StlHeaderCutsLongNames) {
  domain::Design design = round_design();
  design.name = std::string(60, 'N');
  const auto stl = export_stl_binary(design, {});
  ASSERT_TRUE(stl.has_value());
  // The fixed text takes 26 characters, which leaves room for 54 of the 60 letters.
  EXPECT_EQ(std::string(stl->bytes.begin(), stl->bytes.begin() + 80),
            "Korvand binary STL (mm) - " + std::string(54, 'N'));
}

// A line break in the design's name must not start an OBJ record.
TEST(MeshExportMends, NameWithLineBreakAddsNoRecord) {
  domain::Design design = round_design();
  design.name = "Oval\nv 1 2 3\r\nf 1 2 3";
  const auto obj = export_obj(design, {});
  ASSERT_TRUE(obj.has_value());
  const std::vector<std::string> lines = lines_of(obj->text);
  // Each break character becomes one space, so "\r\n" leaves two.
  EXPECT_EQ(lines[1], "# Design: Oval v 1 2 3  f 1 2 3");
  // The object name drops the breaks altogether and turns spaces into underscores.
  EXPECT_EQ(lines[4], "o Ovalv_1_2_3f_1_2_3");
  std::size_t v = 0;
  for (const std::string& line : lines) v += line.starts_with("v ") ? 1 : 0;
  // A record slipped in through the name would make this count one too high.
  EXPECT_EQ(v, obj->stats.vertex_count);
}

// A run of separators gives a single underscore, while underscores already in the text stay as
// they are. Characters outside ASCII are dropped, and a name with nothing left becomes "facet".
TEST(MeshExport, GroupNames) {
  struct Case {
    const char* text;
    const char* group;
  };
  for (const Case& c :
       {Case{"!!?", "facet"}, Case{"a  b", "a_b"}, Case{"a__b", "a__b"},
        Case{"round/crown/generator-1/index-003", "round_crown_generator-1_index-003"},
        Case{"Ünï", "n"}, Case{"", "facet"}, Case{"a/ :b", "a_b"}}) {
    EXPECT_EQ(sanitize_group(c.text), c.group) << c.text;
  }
}

// Values as tiny as 1e-13, negative zero and non-finite numbers are all written as "0", while 1e-5
// keeps its value.
TEST(MeshExport, Numbers) {
  struct Case {
    double x;
    const char* text;
  };
  for (const Case& c : {Case{1e-13, "0"}, Case{-0.0, "0"}, Case{0.1, "0.1"}, Case{1e-5, "1e-05"},
                        Case{-2.5, "-2.5"}, Case{1e20, "1e+20"}, Case{123456.0, "123456"},
                        Case{double(NAN), "0"}, Case{double(INFINITY), "0"}}) {
    EXPECT_EQ(num_str(c.x), c.text) << c.x;
  }
  std::vector<std::uint8_t> bytes;
  // Every byte differs, so a wrong byte order would show: the lowest, 1, has to come first.
  push_le_u32(bytes, 0x04030201U);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace orvel::report
