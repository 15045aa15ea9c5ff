// The OBJ and STL rough readers: what they read, every failure sentence, the
// size limits, and a seeded mutation run over both.
#include "authoring/rough_fit/rough_fit.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/rough_fit/detail/readers.hpp"
#include "support/mutation.hpp"

namespace orvel::authoring {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A binary STL of the given triangles, each three corners of three floats.
std::string binary_stl(const std::vector<std::array<float, 9>>& triangles,
                       std::string header = "binary rough") {
  std::string out = header;
  out.resize(80, ' ');
  const auto put32 = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put32(static_cast<std::uint32_t>(triangles.size()));
  for (const auto& t : triangles) {
    for (int i = 0; i < 3; ++i) put32(0);  // normal, ignored
    for (const float c : t) put32(std::bit_cast<std::uint32_t>(c));
    out.push_back('\0');
    out.push_back('\0');
  }
  return out;
}

// A tetrahedron as four triangles, wound outwards.
std::vector<std::array<float, 9>> tetrahedron() {
  return {{0, 0, 0, 0, 1, 0, 1, 0, 0},
          {0, 0, 0, 1, 0, 0, 0, 0, 1},
          {0, 0, 0, 0, 0, 1, 0, 1, 0},
          {1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

const char* const ascii_tetrahedron = R"(solid tetra
facet normal 0 0 -1
 outer loop
  vertex 0 0 0
  vertex 0 1 0
  vertex 1 0 0
 endloop
endfacet
facet normal 0 -1 0
 outer loop
  vertex 0 0 0
  vertex 1 0 0
  vertex 0 0 1
 endloop
endfacet
facet normal -1 0 0
 outer loop
  vertex 0 0 0
  vertex 0 0 1.0e0
  vertex 0 1 0
 endloop
endfacet
facet normal 1 1 1
 outer loop
  vertex 1 0 0
  vertex 0 1 0
  vertex 0 0 1
 endloop
endfacet
endsolid tetra
)";

// A unit cube with quads, negative indexes and texture/normal references.
const char* const obj_cube =
    "# a cube\r\n"
    "o cube\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "vt 0 0\nvn 0 0 1\ns off\n"
    "f 1/1/1 4/1/1 3/1/1 2/1/1\n"
    "f -4//1 -3//1 -2//1 -1//1\n"
    "f 1 2 6 5\n"
    "f 2 3 7 6\n"
    "f 3 4 8 7\n"
    "f 4 1 5 8\n";

TEST(RoughObj, ReadsFacesOfManyCornersNegativeIndexesAndReferences) {
  const RoughRead read = load_rough_obj(obj_cube, "cube.obj");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->name, "cube.obj");
  EXPECT_EQ(read->vertices.size(), 8u);
  ASSERT_EQ(read->triangles.size(), 12u);
  // The first quad as a fan: (0, 3, 2), (0, 2, 1).
  EXPECT_EQ(read->triangles[0], (std::array<std::uint64_t, 3>{0, 3, 2}));
  EXPECT_EQ(read->triangles[1], (std::array<std::uint64_t, 3>{0, 2, 1}));
  // -4 .. -1 after eight vertices are vertices 4 .. 7.
  EXPECT_EQ(read->triangles[2], (std::array<std::uint64_t, 3>{4, 5, 6}));
  EXPECT_NEAR(read->volume_mm3(), 1.0, 1e-12);
  EXPECT_EQ(read->bounds(), (std::array<double, 6>{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}));
}

TEST(RoughObj, SmallFacesAndFans) {
  const RoughRead one = load_rough_obj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/2/3 2/2/2 3/1/1\n", "t");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->triangles.size(), 1u);
  const RoughRead fan =
      load_rough_obj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1//1 2//1 3//1 4//1\n", "q");
  ASSERT_TRUE(fan);
  ASSERT_EQ(fan->triangles.size(), 2u);
  const RoughRead negative = load_rough_obj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n", "n");
  ASSERT_TRUE(negative);
  // A flat triangle has no volume either way: its winding stays as read.
  EXPECT_EQ(negative->triangles[0], (std::array<std::uint64_t, 3>{0, 1, 2}));
  // Digits followed by letters read as the leading number.
  const RoughRead trailing = load_rough_obj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1abc 2 3x\n", "x");
  ASSERT_TRUE(trailing);
  EXPECT_EQ(trailing->triangles[0], (std::array<std::uint64_t, 3>{0, 1, 2}));
  // Unreadable and non-finite vertex lines are skipped; so are unknown records.
  const RoughRead skipped = load_rough_obj(
      "v 0 0 0\nv 1 x 0\nv 1 0 inf\nV 5 5 5\nl 1 2\nv 1 0 0\nv 0 1 0 1.0\nf 1 2 3\n", "s");
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->vertices.size(), 3u);
}

TEST(RoughObj, OpenMeshIsJudgedWhereItEndsUp) {
  // An outward-wound box without its top, standing at z 5 .. 6. Seen from
  // the origin far below, its signed volume is negative; centred, it is
  // positive. It is centred first, so its winding is kept and the mesh
  // handed out has a signed volume that is not negative.
  const char* const open_box =
      "v 0 0 5\nv 1 0 5\nv 1 1 5\nv 0 1 5\nv 0 0 6\nv 1 0 6\nv 1 1 6\nv 0 1 6\n"
      "f 1 4 3 2\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
  const RoughRead read = load_rough_obj(open_box, "open.obj");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->triangles[0], (std::array<std::uint64_t, 3>{0, 3, 2}));  // as written
  EXPECT_GT(signed_volume_sum(*read), 0.0);
}

TEST(RoughObj, FailureSentences) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf a b c\n", "Malformed vertex index in OBJ face."},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999999999999\n",
       "Malformed vertex index in OBJ face."},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "OBJ face index out of range."},
      {"v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 1 0\n", "OBJ face index out of range."},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n", "OBJ face index out of range."},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\n", "OBJ file contains no valid triangles."},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "OBJ file contains no valid triangles."},
      {"", "OBJ file contains no valid triangles."},
      {"f\n", "OBJ file contains no valid triangles."},
  };
  for (const Case& c : cases) {
    const RoughRead read = load_rough_obj(c.text, "bad.obj");
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error) << c.text;
  }
}

TEST(RoughStl, BinaryAndAsciiGiveTheSameMesh) {
  const std::string binary = binary_stl(tetrahedron());
  ASSERT_EQ(binary.size(), 84u + 50u * 4u);
  const RoughRead from_binary = load_rough_stl(bytes_of(binary), "b.stl");
  ASSERT_TRUE(from_binary) << from_binary.error();
  const std::string ascii = ascii_tetrahedron;
  const RoughRead from_ascii = load_rough_stl(bytes_of(ascii), "b.stl");
  ASSERT_TRUE(from_ascii) << from_ascii.error();
  EXPECT_EQ(*from_binary, *from_ascii);
  // Shared corners merge: four vertices for four triangles.
  EXPECT_EQ(from_binary->vertices.size(), 4u);
  EXPECT_NEAR(from_binary->volume_mm3(), 1.0 / 6.0, 1e-12);
}

TEST(RoughStl, BinaryIsChosenByLengthAlone) {
  // A header that starts with "solid" is still binary when the length fits.
  const std::string binary = binary_stl(tetrahedron(), "solid looks like text");
  EXPECT_TRUE(load_rough_stl(bytes_of(binary), "s.stl"));
  // One triangle must be exactly 134 bytes; one byte more or less is ASCII.
  const std::string one = binary_stl({tetrahedron()[0]});
  ASSERT_EQ(one.size(), 134u);
  EXPECT_TRUE(load_rough_stl(bytes_of(one), "one.stl"));
  for (const std::string& wrong : {one.substr(0, 133), one + " "}) {
    const RoughRead read = load_rough_stl(bytes_of(wrong), "one.stl");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "STL file contains no valid triangles.");
  }
}

TEST(RoughStl, MergesVerticesWithinATenThousandthOfAMicron) {
  // 0.000004 rounds to the same key as 0; 0.000006 does not. The first
  // coordinates are kept.
  const RoughRead read = load_rough_stl(bytes_of(binary_stl({{0, 0, 0, 1, 0, 0, 0, 1, 0},
                                                             {0.000004f, 0, 0, 1, 0, 0, 0, 0, 1},
                                                             {0.000006f, 0, 0, 0, 1, 0, 0, 0, 1}})),
                                        "m.stl");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->vertices.size(), 5u);
  EXPECT_EQ(read->triangles[1][0], read->triangles[0][0]);
  EXPECT_NE(read->triangles[2][0], read->triangles[0][0]);
}

TEST(RoughStl, SevenAsciiVerticesMakeTwoTriangles) {
  const std::string text =
      "solid s\nvertex 0 0 0 vertex 1 0 0 vertex 0 1 0\n"
      "vertex 0 0 1 vertex 1 0 0 vertex 0 1 0\nvertex 5 5 5\nendsolid\n";
  const RoughRead read = load_rough_stl(bytes_of(text), "seven.stl");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->triangles.size(), 2u);
  EXPECT_EQ(read->vertices.size(), 5u);  // the seventh is merged in, then dropped from faces
}

TEST(RoughStl, FailureSentences) {
  std::string non_finite = binary_stl(tetrahedron());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(non_finite.data() + 84 + 50 + 12 + 4, &nan, 4);
  struct Case {
    std::string input;
    const char* error;
  };
  const Case cases[] = {
      {"solid x\nendso", "STL input is too small to be valid."},
      {std::string(14, 'v'), "STL input is too small to be valid."},
      {non_finite, "Binary STL contains non-finite coordinates."},
      {"solid s\nvertex 0 0 zero\nendsolid s\n", "Malformed vertex in ASCII STL."},
      {"solid s\nvertex 0 0 nan\nendsolid s\n", "Malformed vertex in ASCII STL."},
      {"solid s\nfacet outer loop vertex 0 0", "Malformed vertex in ASCII STL."},
      {"solid s\nVERTEX 0 0 0 VERTEX 1 0 0 VERTEX 0 1 0\nendsolid\n",
       "STL file contains no valid triangles."},
      {"solid s\nvertex 0 0 0 vertex 1 0 0\nendsolid s\n", "STL file contains no valid triangles."},
  };
  for (const Case& c : cases) {
    const RoughRead read = load_rough_stl(bytes_of(c.input), "bad.stl");
    ASSERT_FALSE(read) << c.input;
    EXPECT_EQ(read.error(), c.error) << c.input;
  }
}

// Coordinates whose centring or merge key would overflow (1e308 and
// 1.5e308 once became one vertex, and a centred vertex -inf) are refused
// before any arithmetic, in every reader; 1e9 mm itself is still read.
TEST(RoughReaders, RefuseCoordinatesTooLargeToMeasure) {
  const std::string sentence =
      "Rough mesh has a coordinate beyond 1000 km (1e9 mm) from the origin, too large to "
      "measure.";
  const std::string far_obj = "v 1e308 0 0\nv 1.5e308 0 0\nv 0 1 0\nf 1 2 3\n";
  const std::string unused_far_obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -2e9\nf 1 2 3\n";
  const std::string far_stl =
      "solid s\nvertex 1e308 0 0\nvertex 1.5e308 0 0\nvertex 0 1 0\nendsolid s\n";
  std::vector<std::array<float, 9>> far_binary = tetrahedron();
  far_binary[2][4] = 3e38F;
  EXPECT_EQ(load_rough_obj(far_obj, "far.obj").error(), sentence);
  EXPECT_EQ(load_rough_obj(unused_far_obj, "far.obj").error(), sentence);
  EXPECT_EQ(load_rough_stl(bytes_of(far_stl), "far.stl").error(), sentence);
  EXPECT_EQ(load_rough_stl(bytes_of(binary_stl(far_binary)), "far.stl").error(), sentence);

  const RoughRead edge = load_rough_obj("v -1e9 0 0\nv 1e9 0 0\nv 0 1 0\nf 1 2 3\n", "edge.obj");
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->vertices[0].x, -1e9);
  EXPECT_EQ(edge->vertices[1].x, 1e9);
}

TEST(RoughReaders, RefuseMeshesAboveTheTriangleLimit) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3 4 2 3\n";
  const std::string ascii = ascii_tetrahedron;
  const std::string binary = binary_stl(tetrahedron());
  // Four triangles each: accepted at a limit of 4, refused at 3.
  EXPECT_TRUE(detail::read_rough_obj(obj, "o", 4));
  EXPECT_TRUE(detail::read_rough_stl(bytes_of(ascii), "a", 4));
  EXPECT_TRUE(detail::read_rough_stl(bytes_of(binary), "b", 4));
  const std::string sentence = "Rough mesh has more than 3 triangles, more than a scan needs.";
  EXPECT_EQ(detail::read_rough_obj(obj, "o", 3).error(), sentence);
  EXPECT_EQ(detail::read_rough_stl(bytes_of(ascii), "a", 3).error(), sentence);
  EXPECT_EQ(detail::read_rough_stl(bytes_of(binary), "b", 3).error(), sentence);
  EXPECT_EQ(rough_triangle_limit, 10'000'000u);
}

class RoughFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() /
        ("orvel-rough-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::filesystem::path write(const std::string& name, const std::string& content) {
    const std::filesystem::path path = directory_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::filesystem::path directory_;
};

TEST_F(RoughFileTest, ChoosesTheReaderByExtensionInAnyCase) {
  const RoughRead obj = load_rough_file(write("scan.OBJ", obj_cube));
  ASSERT_TRUE(obj) << obj.error();
  EXPECT_EQ(obj->name, "scan.OBJ");
  const RoughRead stl = load_rough_file(write("scan.Stl", binary_stl(tetrahedron())));
  ASSERT_TRUE(stl) << stl.error();
  EXPECT_EQ(stl->name, "scan.Stl");
}

TEST_F(RoughFileTest, FailureSentences) {
  const auto ply = write("scan.ply", obj_cube);
  EXPECT_EQ(load_rough_file(ply).error(), "Unsupported rough file format (use .obj or .stl): .ply");
  const auto bare = write("scan", obj_cube);
  EXPECT_EQ(load_rough_file(bare).error(), "Unsupported rough file format (use .obj or .stl): ");
  const auto empty = write("empty.obj", "");
  EXPECT_EQ(load_rough_file(empty).error(), "Rough file is empty: " + empty.string());
  const auto missing = directory_ / "missing.stl";
  EXPECT_EQ(load_rough_file(missing).error(), "Could not open rough file: " + missing.string());
}

TEST_F(RoughFileTest, RefusesAFileAboveTheSizeLimitWithoutReadingIt) {
  // A sparse file: its size is past the limit, its blocks are never written.
  const auto path = directory_ / "huge.stl";
  { std::ofstream(path, std::ios::binary) << "solid"; }
  std::filesystem::resize_file(path, rough_file_limit + 1);
  EXPECT_EQ(load_rough_file(path).error(),
            "Rough file is larger than 1 GiB, more than a scan needs: " + path.string());
}

TEST(RoughReaders, SurviveMutatedInput) {
  // Large coordinates in the fixtures let the mutations reach past the limit.
  const std::vector<std::string> fixtures{
      obj_cube, ascii_tetrahedron, binary_stl(tetrahedron()),
      "v 9e8 0 0\nv -9e8 1 0\nv 0 9.9e8 1e-300\nv 0 0 -9e8\nf 1 2 3\nf 1 3 4\n",
      "solid s\nvertex 9e8 0 0\nvertex -9e8 0 0\nvertex 0 9e8 0\nendsolid s\n"};
  std::size_t meshes = 0;
  const auto check = [&](const RoughRead& read) {
    if (!read) return;
    ++meshes;
    // Every vertex handed out is finite, centring included.
    for (const geometry::Vec3& v : read->vertices) {
      ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
    // Whatever was read indexes only its own vertices.
    for (const auto& t : read->triangles) {
      for (const auto index : t) ASSERT_LT(index, read->vertices.size());
    }
    ASSERT_GE(signed_volume_sum(*read), 0.0);
  };
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x5eed0018, test_support::mutation_runs(3000), [&](std::string_view input) {
        check(load_rough_obj(input, "m.obj"));
        check(load_rough_stl(bytes_of(std::string(input)), "m.stl"));
      });
  EXPECT_EQ(seen, test_support::mutation_runs(3000));
  EXPECT_GT(meshes, 0u);
}

}  // namespace
}  // namespace orvel::authoring
