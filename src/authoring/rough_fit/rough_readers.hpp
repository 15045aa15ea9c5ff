#pragma once

// Reading a scanned or modelled rough from Wavefront OBJ text or from STL
// (binary or ASCII), and choosing the reader by the file's extension. A
// failure is one plain English sentence that the caller shows as it is; no
// partial mesh is ever returned. Files and meshes above the limits below are
// refused before they are read whole: real scans run to a few million
// triangles, and a larger file would only exhaust memory.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "authoring/rough_fit/rough_mesh.hpp"

namespace orvel::authoring {

// Largest rough file read, in bytes (1 GiB).
inline constexpr std::uintmax_t rough_file_limit = std::uintmax_t{1} << 30;
// Most triangles a rough mesh may have.
inline constexpr std::size_t rough_triangle_limit = 10'000'000;

using RoughRead = std::expected<RoughMesh, std::string>;

RoughRead load_rough_obj(std::string_view text, std::string name);

RoughRead load_rough_stl(std::span<const std::byte> bytes, std::string name);

// ".obj" or ".stl" in any case; the mesh takes the path's file name.
RoughRead load_rough_file(const std::filesystem::path& path);

}  // namespace orvel::authoring
