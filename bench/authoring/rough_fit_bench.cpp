// Speed of rough fitting and reading: the heaviest-placement search of a
// 57-facet brilliant in a scanned-size rough (about 100,000 triangles) and
// in a preset, and reading a binary STL of 1,000,000 triangles.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/rough_fit/rough_fit.hpp"
#include "geometry/geometry.hpp"
#include "support/brilliant.hpp"

namespace {

using namespace orvel;

// Measures placing a brilliant in a rough and loading a rough from STL. One generator makes the
// lumpy closed mesh for both the scan-sized fit and the million-triangle file, with ring and
// segment counts setting its size. The fits take that mesh or a preset together with a solid
// reconstructed from the brilliant design. The STL is encoded in memory before timing starts, so
// the loop covers only the loader and no disk access.
constexpr double pi = 3.14159265358979323846;

// Gives a view of the string's own storage without copying, so the string must outlive the span
// and must not be resized while it is in use.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A closed, outward-wound lumpy ellipsoid of 2·segments·(rings − 1)
// triangles, about 10 mm across.
authoring::RoughMesh lumpy_rough(int rings, int segments) {
  authoring::RoughMesh mesh;
  mesh.name = "scan";
  const auto surface = [](double theta, double phi) {
    // The two ripples add at most 0.05 and 0.03, so the factor stays between 0.92 and 1.08. It
    // never reaches zero, so the surface cannot fold through the centre.
    const double f =
        1.0 + 0.05 * std::sin(5.0 * theta) * std::cos(3.0 * phi) + 0.03 * std::sin(7.0 * phi + 0.4);
    return geometry::Vec3{5.0 * f * std::sin(theta) * std::cos(phi),
                          4.2 * f * std::sin(theta) * std::sin(phi), 3.6 * f * std::cos(theta)};
  };
  // Each pole is a single vertex with x and y set to exactly zero, since the computed sine of pi
  // is not quite zero.
  mesh.vertices.push_back({0.0, 0.0, surface(0.0, 0.0).z});
  // Rings 1 to rings - 1 lie between the poles, each with `segments` vertices. The seam is not
  // stored twice; ring() wraps round to the first vertex instead.
  for (int i = 1; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      mesh.vertices.push_back(surface(pi * i / rings, 2.0 * pi * j / segments));
    }
  }
  mesh.vertices.push_back({0.0, 0.0, surface(pi, 0.0).z});
  const auto ring = [&](int i, int j) -> std::uint64_t {
    // The leading 1 skips the north pole and the remainder closes the ring. With 224 segments,
    // ring(1, 224) is 1 again and ring(2, 0) is 225.
    return 1 + static_cast<std::uint64_t>(i - 1) * segments + (j % segments);
  };
  const std::uint64_t south = mesh.vertices.size() - 1;
  // The caps list their ring vertices in opposite orders so that both face outwards.
  for (int j = 0; j < segments; ++j) {
    mesh.triangles.push_back({0, ring(1, j), ring(1, j + 1)});
    mesh.triangles.push_back({south, ring(rings - 1, j + 1), ring(rings - 1, j)});
  }
  // Each quad between neighbouring rings is split along the same diagonal. With the caps this
  // makes 2 * segments * (rings - 1) triangles: 225 rings of 224 segments give 100,352.
  for (int i = 1; i < rings - 1; ++i) {
    for (int j = 0; j < segments; ++j) {
      mesh.triangles.push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
      mesh.triangles.push_back({ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
    }
  }
  authoring::orient_outwards(mesh);
  return mesh;
}

geometry::Solid brilliant_solid() {
  const auto built = geometry::reconstruct_design(test_support::brilliant_design());
  // The solid is present only if the planes close, so it is checked before being dereferenced.
  if (!built.reconstruction.solid) throw std::runtime_error("brilliant does not close");
  return *built.reconstruction.solid;
}

void BM_AutoFitScannedRough(benchmark::State& state) {
  const authoring::RoughMesh rough = lumpy_rough(225, 224);
  const geometry::Solid stone = brilliant_solid();
  for (auto _ : state) {
    // The preset benchmark passes the same stone and the same last two arguments, so the two
    // timings differ only by the rough.
    auto fit = authoring::auto_fit_max_carat(rough, stone, 0.15, 3.52);
    benchmark::DoNotOptimize(fit);
  }
  state.counters["triangles"] = static_cast<double>(rough.triangles.size());
  state.counters["stone_vertices"] = static_cast<double>(stone.vertices.size());
}
BENCHMARK(BM_AutoFitScannedRough)->Unit(benchmark::kMillisecond);

void BM_AutoFitPreset(benchmark::State& state) {
  const authoring::RoughMesh rough =
      authoring::generate_rough_preset(authoring::RoughPreset::alluvial_pebble, 12.0);
  const geometry::Solid stone = brilliant_solid();
  for (auto _ : state) {
    auto fit = authoring::auto_fit_max_carat(rough, stone, 0.15, 3.52);
    benchmark::DoNotOptimize(fit);
  }
}
BENCHMARK(BM_AutoFitPreset)->Unit(benchmark::kMillisecond);

void BM_ReadBinaryStlMillionTriangles(benchmark::State& state) {
  const authoring::RoughMesh rough = lumpy_rough(708, 707);  // about 1,000,000 triangles
  // A binary STL opens with an 80-byte header. Spaces keep it from starting with "solid", the word
  // that opens a text STL.
  std::string bytes(80, ' ');
  const auto put32 = [&](std::uint32_t value) {
    // Bytes go out lowest first, as the format requires, whatever the host's byte order:
    // 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put32(static_cast<std::uint32_t>(rough.triangles.size()));
  // Each record takes 50 bytes: 12 for a zero normal, 36 for three corners as 32-bit floats, and 2
  // for the attribute count. With the 84 bytes before them, 999,698 triangles make 49,984,984
  // bytes.
  for (const auto& t : rough.triangles) {
    for (int i = 0; i < 3; ++i) put32(0);
    for (const auto index : t) {
      const geometry::Vec3 v = rough.vertices[index];
      put32(std::bit_cast<std::uint32_t>(static_cast<float>(v.x)));
      put32(std::bit_cast<std::uint32_t>(static_cast<float>(v.y)));
      put32(std::bit_cast<std::uint32_t>(static_cast<float>(v.z)));
    }
    bytes.append(2, '\0');
  }
  for (auto _ : state) {
    auto read = authoring::load_rough_stl(bytes_of(bytes), "scan.stl");
    if (!read) state.SkipWithError(read.error().c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
  state.counters["triangles"] = static_cast<double>(rough.triangles.size());
}
BENCHMARK(BM_ReadBinaryStlMillionTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
