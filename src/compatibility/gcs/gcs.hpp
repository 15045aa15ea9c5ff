#pragma once

// Gem Cut Studio XML files: the hardened reader that keeps what a file says,
// checked but not yet interpreted, and the import that resolves every
// facet's plane, checks the file's redundant statements against each other
// and lists each tier on the file's gear. Everything here is pure and
// re-entrant.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "compatibility/common/common.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::compatibility::gcs {

inline constexpr std::string_view media_type = "application/x-gemcutstudio+xml";
inline constexpr std::string_view component_version = "orvel-gcs-adapter-v1";
inline constexpr std::string_view format_name = "Gem Cut Studio XML";
// Index angle i puts a facet's normal at azimuth 270° + i on the crown and
// 270° − i on the girdle and pavilion: index 0 points towards −Y, and the
// index runs the other way round once the stone is turned over.
inline constexpr std::string_view source_convention =
    "GCS +Z degrees; -Y index zero, azimuth 270+i on the crown and 270-i on the girdle and "
    "pavilion; stored normal plane authority";

// Bounds checked before any value of a file is used.
struct ParseLimits {
  std::uint64_t max_bytes = 8'388'608;
  std::uint64_t max_depth = 32;  // the root element is level 1
  std::uint64_t max_elements = 131'072;
  std::uint64_t max_attribute_characters = 4096;
  std::uint64_t max_tiers = 2048;
  std::uint64_t max_facets = 65'536;
  std::uint64_t max_vertices = 262'144;
  double max_coordinate = 1e9;
};

// A corner as the file placed it, in the stone's frame.
using ParsedVertex = geometry::Vec3;

// Frosting is a level from 0 to 1 in files as Gem Cut Studio writes them;
// a facet or tier is frosted when its level is above 0. `frosting_text` keeps
// the value as written (empty when absent), for the level the design cannot
// hold.
struct ParsedFacet {
  std::optional<geometry::Vec3> stored_normal;
  std::optional<double> index_angle;  // degrees
  bool frosting = false;
  std::string frosting_text;
  std::vector<ParsedVertex> vertices;

  friend bool operator==(const ParsedFacet&, const ParsedFacet&) = default;
};

struct ParsedTier {
  double angle_degrees = 0.0;  // 0 to 180, from +Z
  std::optional<double> depth;
  std::string name;
  std::string instructions;
  bool visible = true;
  bool guide = false;
  bool frosting = false;
  std::string frosting_text;
  std::vector<ParsedFacet> facets;

  friend bool operator==(const ParsedTier&, const ParsedTier&) = default;
};

struct ParseIr {
  std::string format = std::string(format_name);
  std::optional<double> version;
  std::uint32_t gear = 0;
  std::optional<double> base;
  std::optional<double> symmetry;
  std::optional<double> mirror;
  std::optional<double> refractive_index;
  std::vector<std::string> info_lines;
  std::vector<std::string> render_metadata;
  std::vector<ParsedTier> tiers;
  std::vector<std::uint8_t> source;  // the whole input, byte order mark included

  friend bool operator==(const ParseIr&, const ParseIr&) = default;
};

using ParseOutcome = compatibility::ParseOutcome<ParseIr>;

// Never throws. Refuses entity and document type declarations, style sheets
// and XInclude, accepts UTF-8 only, and bounds size, depth, counts,
// attribute lengths and coordinates before reading a value.
ParseOutcome parse(std::span<const std::uint8_t> bytes, const ParseLimits& limits);

using compatibility::ImportOptions;
using compatibility::ImportOutcome;

ImportOutcome import_design(std::span<const std::uint8_t> bytes, ImportOptions options,
                            const ParseLimits& limits);

// `diagnostics` are the reader's and open the outcome's list.
ImportOutcome normalize(ParseIr ir, ImportOptions options,
                        std::vector<base::Diagnostic> diagnostics);

}  // namespace orvel::compatibility::gcs
