#pragma once

// A design's stone as a mesh in millimetres for 3-D tools: Wavefront OBJ
// text and binary STL. Both rebuild the stone, scale it to a real width,
// orient every face outwards and return the file content in memory with the
// figures of the mesh; the caller writes the file. Pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::report {

struct MeshExportOptions {
  // The stone's width in the export; the design's planning width when absent,
  // and 8 mm when the design has no positive one.
  std::optional<double> width_mm;
  // Move the stone along z so that the mid-plane between the girdle's upper
  // and lower levels lies at z = 0.
  bool center_girdle = false;
};

struct MeshExportStats {
  std::uint64_t vertex_count = 0;
  std::uint64_t facet_count = 0;
  std::uint64_t triangle_count = 0;
  double width_mm = 0.0;
  double length_mm = 0.0;
  double height_mm = 0.0;
  double volume_mm3 = 0.0;

  friend bool operator==(const MeshExportStats&, const MeshExportStats&) = default;
};

struct ObjExportResult {
  std::string text;
  MeshExportStats stats;
};

struct StlExportResult {
  std::vector<std::uint8_t> bytes;
  MeshExportStats stats;
};

base::Expected<ObjExportResult> export_obj(const domain::Design& design,
                                           const MeshExportOptions& options);
base::Expected<StlExportResult> export_stl_binary(const domain::Design& design,
                                                  const MeshExportOptions& options);

// The scaled, outward-oriented mesh both formats are written from.
struct PreparedMesh {
  struct OrientedFace {
    std::string group;
    geometry::Vec3 normal;            // unit, outward
    std::vector<std::uint64_t> loop;  // outward counter-clockwise
  };

  std::vector<geometry::Vec3> vertices;  // in the solid's vertex order
  std::vector<OrientedFace> faces;
  MeshExportStats stats;
};

base::Expected<PreparedMesh> prepare_mesh(const domain::Design& design,
                                          const MeshExportOptions& options);

// Letters, digits, "-" and "_" kept; a space, "/" or ":" becomes one "_"
// (never two in a row); everything else dropped; "facet" when nothing is left.
std::string sanitize_group(std::string_view text);

// The shortest text that reads back to the same double; "0" for values
// below 1e-12 in magnitude and for non-finite ones.
std::string num_str(double x);

void push_le_u32(std::vector<std::uint8_t>& bytes, std::uint32_t value);

}  // namespace orvel::report
