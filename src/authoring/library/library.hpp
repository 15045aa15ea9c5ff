#pragma once

// The built-in pattern library: ten parametric designs every installation
// has, each generated on demand with its solid and the facts a library card
// shows, and the filter the library list applies.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authoring/library/detail/compare.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// One design of the pattern library.
struct LibraryEntry {
  std::string id;  // "builtin-…" for a built-in entry
  std::string name;
  std::string shape;  // the word the shape filter matches
  std::string licence;
  std::string description;
  std::uint32_t gear = 96;
  std::uint64_t facet_count = 0;  // faces of the reconstructed solid
  double length_to_width = 1.0;
  double refractive_index = 1.54;
  std::string source_path;               // the file the entry was made from; empty when built in
  std::optional<domain::Design> design;  // absent when generation failed
  std::optional<geometry::Solid> solid;  // absent when the design did not close

  friend bool operator==(const LibraryEntry&, const LibraryEntry&) = default;
};

// What the library list shows.
struct LibraryFilter {
  std::string text;                 // empty matches every entry
  std::string shape;                // empty or "All" matches every shape
  std::uint64_t max_facets = 0;     // 0: no limit
  double min_refractive_index = 0;  // 0 or less: no lower bound
  double max_refractive_index = 0;  // 0 or less: no upper bound

  friend bool operator==(const LibraryFilter&, const LibraryFilter&) = default;
};

// The entry's stone from its design: the reconstructed solid, its face count
// and its outline's length to width. Leaves all three as they are when the
// design does not close a stone without error.
void add_stone_figures(LibraryEntry& entry, const domain::Design& design);

// The ten built-in entries in their fixed order, with fresh design
// identifiers on every call. An entry whose design cannot be generated is
// still listed, without design and solid.
std::vector<LibraryEntry> builtin_library_entries();

// Shape (exact), facet limit, index bounds (within 1e-6) and text (found
// anywhere in name, shape, description and licence, ASCII case ignored).
bool matches_library_filter(const LibraryEntry& entry, const LibraryFilter& filter);

}  // namespace orvel::authoring
