// Design mesh export: the stone scaled to millimetres as OBJ text or binary STL.

#include "report/detail/mesh_export.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::report {

namespace {

// Turns a design into a millimetre mesh and writes it as OBJ text or binary STL bytes. Both
// exporters start with prepare_mesh, which rebuilds the solid, picks the scale, and turns faces
// outward; if it fails, its error is passed on unchanged. After that they only format what it
// returned, so geometry and stats agree between the two formats. Faces refer to vertices by index,
// so the vertex order set in prepare_mesh must hold until the text or bytes are written.
constexpr std::string_view component_version = "orvel-mesh-export-v1";
constexpr double default_width_mm = 8.0;

// Both codes share one message key.
base::Diagnostic mesh_failure(base::Code code, const domain::Design& design) {
  base::Diagnostic diagnostic = base::raised("report", component_version, code, design.stable_key);
  diagnostic.message_key = "report.mesh_export";
  return diagnostic;
}

using base::decimal;

// Serves the size line in the OBJ header; coordinates go through num_str instead, which does not
// round for display.
std::string millimetres(double value) {
  return domain::display::shown(domain::display::Quantity::millimetres, value, '.');
}

// A name in a comment line: a line feed or carriage return in it would end
// the comment and start a record of its own, so control characters become
// blanks.
std::string comment_text(std::string_view text) {
  std::string written(text);
  for (char& c : written) {
    // Without the unsigned cast, bytes above 0x7F would be negative where char is signed and pass
    // the test below 0x20, blanking every UTF-8 letter outside ASCII.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return written;
}

void push_float(std::vector<std::uint8_t>& bytes, double value) {
  push_le_u32(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

}  // namespace

// Runs of blanks, slashes and colons shrink to one underscore and other unlisted characters are
// dropped, so "Main / P1" becomes "Main_P1". The result is never empty: a name with nothing usable
// becomes "facet".
std::string sanitize_group(std::string_view text) {
  std::string result;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (letter || digit || c == '-' || c == '_') {
      result.push_back(c);
    } else if (c == ' ' || c == '/' || c == ':') {
      if (!result.ends_with('_')) result.push_back('_');
    }
  }
  return result.empty() ? "facet" : result;
}

std::string num_str(double x) {
  // Rounding noise such as -1e-13 is written as plain 0, which also keeps "-0" out of the text.
  if (!std::isfinite(x) || std::fabs(x) < 1e-12) return "0";
  std::array<char, 64> buffer{};
  // With no precision given, to_chars writes the shortest digits that read back as the same
  // double, with a point whatever the locale.
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x);
  if (error != std::errc{}) return "0";
  return std::string(buffer.data(), end);
}

// Shifting gives the same byte order on any host: 0x01020304 is stored as 04 03 02 01.
void push_le_u32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
}

base::Expected<PreparedMesh> prepare_mesh(const domain::Design& design,
                                          const MeshExportOptions& options) {
  const geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  const geometry::Reconstruction& reconstruction = rebuilt.reconstruction;
  const bool error =
      std::any_of(reconstruction.diagnostics.begin(), reconstruction.diagnostics.end(),
                  [](const base::Diagnostic& d) { return d.severity == base::Severity::error; });
  if (error || reconstruction.status != geometry::ReconstructionStatus::closed ||
      !reconstruction.solid) {
    return base::failure<PreparedMesh>(mesh_failure("design_not_drawable", design));
  }
  const geometry::Solid& solid = *reconstruction.solid;
  const std::optional<geometry::Dimensions> dimensions = geometry::measure(solid, 1e-9);
  // Written as a negated test so that a NaN width fails too; the scale below divides by this
  // width.
  if (!dimensions || !(dimensions->outline.width() > 0.0)) {
    return base::failure<PreparedMesh>(mesh_failure("design_not_drawable", design));
  }

  // An explicit option wins, then a positive planning width, then the default. An option of zero
  // or less is not replaced by the default but rejected below, while a planning width of zero or
  // less falls through to it.
  double target = default_width_mm;
  if (options.width_mm) {
    target = *options.width_mm;
  } else if (design.planning_size && design.planning_size->width_mm > 0.0) {
    target = design.planning_size->width_mm;
  }
  if (!std::isfinite(target) || !(target > 0.0)) {
    return base::failure<PreparedMesh>(mesh_failure("planning_size_invalid", design));
  }

  const double s = target / dimensions->outline.width();
  // Half the sum of the datums, negated, puts z = 0 midway between them: datums 1 and -3 give a
  // shift of 1 and land at 2 and -2. The shift is in the design's own units, so it is added before
  // scaling.
  const double h =
      options.center_girdle ? -(dimensions->crown_datum + dimensions->pavilion_datum) / 2.0 : 0.0;
  PreparedMesh mesh;
  mesh.vertices.reserve(solid.vertices.size());
  geometry::Vec3 centre;
  for (const geometry::Vertex& vertex : solid.vertices) {
    const geometry::Vec3 p{s * vertex.position.x, s * vertex.position.y,
                           s * (vertex.position.z + h)};
    centre.x += p.x;
    centre.y += p.y;
    centre.z += p.z;
    mesh.vertices.push_back(p);
  }
  if (!mesh.vertices.empty()) {
    const auto n = static_cast<double>(mesh.vertices.size());
    centre = {centre.x / n, centre.y / n, centre.z / n};
  }

  for (const geometry::Face& face : solid.faces) {
    const std::size_t n = face.loop.size();
    if (n < 3) continue;
    geometry::Vec3 normal;
    geometry::Vec3 middle;
    for (std::size_t i = 0; i < n; ++i) {
      const geometry::Vec3& pi = mesh.vertices[face.loop[i]];
      const geometry::Vec3& pj = mesh.vertices[face.loop[(i + 1) % n]];
      // Newell's sum over the loop's edges: it uses every corner, so it holds for a slightly
      // uneven face, and its length is twice the face's area. A face with almost no area is
      // skipped below and enters neither the facet nor the triangle count.
      normal.x += (pi.y - pj.y) * (pi.z + pj.z);
      normal.y += (pi.z - pj.z) * (pi.x + pj.x);
      normal.z += (pi.x - pj.x) * (pi.y + pj.y);
      middle.x += pi.x;
      middle.y += pi.y;
      middle.z += pi.z;
    }
    const double size = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (!(size > 1e-12)) continue;
    normal = {normal.x / size, normal.y / size, normal.z / size};
    middle = {middle.x / static_cast<double>(n), middle.y / static_cast<double>(n),
              middle.z / static_cast<double>(n)};
    PreparedMesh::OrientedFace oriented;
    oriented.loop = face.loop;
    const double outward = normal.x * (middle.x - centre.x) + normal.y * (middle.y - centre.y) +
                           normal.z * (middle.z - centre.z);
    // The mean of the vertices lies inside a convex solid, so a normal pointing towards it is
    // inward. Normal and loop are flipped together, since readers take the winding as a second
    // statement of which side is out.
    if (outward < 0.0) {
      normal = {-normal.x, -normal.y, -normal.z};
      std::reverse(oriented.loop.begin(), oriented.loop.end());
    }
    oriented.normal = normal;
    std::string_view group = face.id;
    // Keeps the part between the first and second colon: "a:b:c" gives "b", "a:b" gives "b", and
    // an id without a colon is used whole.
    if (const std::size_t colon = group.find(':'); colon != std::string_view::npos) {
      group = group.substr(colon + 1);
      group = group.substr(0, group.find(':'));
    }
    oriented.group = sanitize_group(group);
    mesh.faces.push_back(std::move(oriented));
    // A loop of n corners fans into n - 2 triangles, 6 for an octagon. The STL count field is
    // written from this sum, so it must match the fan in export_stl_binary.
    mesh.stats.triangle_count += n - 2;
  }

  mesh.stats.vertex_count = mesh.vertices.size();
  mesh.stats.facet_count = mesh.faces.size();
  mesh.stats.width_mm = s * dimensions->outline.width();
  mesh.stats.length_mm = s * dimensions->outline.length();
  mesh.stats.height_mm = s * dimensions->h();
  mesh.stats.volume_mm3 = s * s * s * dimensions->volume;
  return mesh;
}

base::Expected<ObjExportResult> export_obj(const domain::Design& design,
                                           const MeshExportOptions& options) {
  base::Expected<PreparedMesh> prepared = prepare_mesh(design, options);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  const PreparedMesh& mesh = *prepared;
  ObjExportResult result;
  result.stats = mesh.stats;
  std::string& text = result.text;
  text.reserve(512 + 48 * mesh.vertices.size() + 96 * mesh.faces.size());
  text += "# Korvand 3D CAD Mesh Export (Wavefront OBJ)\n";
  text += "# Design: " + comment_text(design.name) + "\n";
  text += "# Units: millimetres (W=" + millimetres(mesh.stats.width_mm) +
          " mm, L=" + millimetres(mesh.stats.length_mm) +
          " mm, H=" + millimetres(mesh.stats.height_mm) + " mm)\n";
  text += "# Facets: " + decimal(mesh.stats.facet_count) +
          ", Triangles: " + decimal(mesh.stats.triangle_count) + "\n";
  text += "o " + sanitize_group(design.name) + "\n\n";
  for (const geometry::Vec3& v : mesh.vertices) {
    text += "v " + num_str(v.x) + " " + num_str(v.y) + " " + num_str(v.z) + "\n";
  }
  text += "\n";
  // One normal per face, in face order, so that face k can refer to normal k + 1 below.
  for (const PreparedMesh::OrientedFace& face : mesh.faces) {
    text += "vn " + num_str(face.normal.x) + " " + num_str(face.normal.y) + " " +
            num_str(face.normal.z) + "\n";
  }
  text += "\n";
  std::string previous;
  for (std::size_t k = 0; k < mesh.faces.size(); ++k) {
    const PreparedMesh::OrientedFace& face = mesh.faces[k];
    // A group line is written only when the name changes. Group names are never empty, so the
    // first face always gets one.
    if (face.group != previous) {
      text += "g " + face.group + "\n";
      previous = face.group;
    }
    text += "f";
    const std::string normal = decimal(k + 1);
    for (const std::uint64_t index : face.loop) {
      // OBJ counts from 1 and the empty middle field means no texture: the first face with loop 0,
      // 1, 2 reads "f 1//1 2//1 3//1".
      text += " " + decimal(index + 1) + "//" + normal;
    }
    text += "\n";
  }
  return result;
}

base::Expected<StlExportResult> export_stl_binary(const domain::Design& design,
                                                  const MeshExportOptions& options) {
  base::Expected<PreparedMesh> prepared = prepare_mesh(design, options);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  const PreparedMesh& mesh = *prepared;
  StlExportResult result;
  result.stats = mesh.stats;
  std::vector<std::uint8_t>& bytes = result.bytes;
  // 80 header bytes and a 4-byte count, then 50 bytes a triangle: twelve 4-byte floats and a
  // 2-byte attribute field.
  bytes.reserve(84 + 50 * mesh.stats.triangle_count);
  std::string header = "Korvand binary STL (mm) - " + design.name;
  // Pads or cuts to exactly 80 bytes, because the count is read from a fixed offset.
  header.resize(80, ' ');
  bytes.insert(bytes.end(), header.begin(), header.end());
  push_le_u32(bytes, static_cast<std::uint32_t>(mesh.stats.triangle_count & 0xFFFFFFFFULL));
  for (const PreparedMesh::OrientedFace& face : mesh.faces) {
    // Fans out from corner 0, so loop 0, 1, 2, 3 gives (0, 1, 2) and (0, 2, 3), both keeping the
    // loop's winding.
    for (std::size_t k = 1; k + 1 < face.loop.size(); ++k) {
      push_float(bytes, face.normal.x);
      push_float(bytes, face.normal.y);
      push_float(bytes, face.normal.z);
      for (const std::uint64_t corner : {face.loop[0], face.loop[k], face.loop[k + 1]}) {
        const geometry::Vec3& p = mesh.vertices[corner];
        push_float(bytes, p.x);
        push_float(bytes, p.y);
        push_float(bytes, p.z);
      }
      // The attribute field, left at zero, completes the 50-byte record.
      bytes.push_back(0);
      bytes.push_back(0);
    }
  }
  return result;
}

}  // namespace orvel::report
