#pragma once

// What the facet places of a tier say about its symmetry, how well a set of
// azimuths falls on the notches of candidate gears, and how continuous
// notch positions are written as a listing on one gear.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/model.hpp"

namespace orvel::domain {

enum class IndexPattern : std::uint32_t {
  even = 0,    // an orbit of evenly spaced copies, perhaps mirrored
  uneven = 1,  // the nearest notches of an orbit the gear cannot hold
  irregular = 2,
};

struct IndexSymmetry {
  IndexPattern pattern = IndexPattern::irregular;
  std::uint32_t fold = 1;  // rotated copies, at least 1
  bool mirror = false;
  std::uint32_t first_index = 0;  // first tier index, or the gear count
  double start = 0.0;             // notch position of the first listed facet
  double mirror_line = 0.0;       // notch position of the mirror line

  friend bool operator==(const IndexSymmetry&, const IndexSymmetry&) = default;
};

// One candidate gear measured against a set of azimuths.
struct GearFit {
  std::uint32_t gear = 0;
  double total_miss_degrees = 0.0;
  std::optional<double> relative_miss;  // total over the best gear's total
  double mean_miss_degrees = 0.0;
  double mean_miss_notches = 0.0;
  double worst_miss_degrees = 0.0;
  std::optional<std::uint64_t> worst_at;  // empty when all lie on notches
  std::uint64_t on_notches = 0;
  std::uint64_t facets = 0;
  std::vector<std::uint32_t> unheld_folds;  // ascending, each once

  friend bool operator==(const GearFit&, const GearFit&) = default;
};

// The standard gears a design's azimuths are ranked against.
inline constexpr std::array<std::uint32_t, 7> common_gears{32, 64, 72, 80, 84, 96, 120};

struct GroupListing {
  std::vector<ListedIndex> listing;
  std::vector<std::uint64_t> slots;  // per input position: its listing entry
  bool crowded = false;              // a position had to share a notch (merge off)

  friend bool operator==(const GroupListing&, const GroupListing&) = default;
};

IndexSymmetry classify_indexes(const Tier& tier);

// One fit per distinct non-zero candidate, best first: least total miss,
// then `current`, then the smaller gear.
std::vector<GearFit> rank_gears(const std::vector<double>& azimuths,
                                const std::vector<std::uint32_t>& candidates,
                                const std::vector<std::uint32_t>& folds, std::uint32_t current);

// The fit's total miss is at most 1e-9 degrees.
bool fits_exactly(const GearFit& fit) noexcept;

// The positions (notches, any real number) listed on `gear`: with `merge`,
// positions sharing a nearest notch share one entry; without it each takes
// a notch of its own while one of its two neighbours is free.
GroupListing list_group(const std::vector<double>& positions, std::uint32_t gear, bool merge);

// The places of an orbit of `fold` copies from `start` on `gear`, each
// reduced into [0, gear) and kept once (within 1e-9), followed, when a
// mirror line is given, by the image 2 × line − p of every place.
std::vector<double> orbit_places(double start, std::uint32_t fold, std::uint32_t gear,
                                 std::optional<double> line);

// Two lists of places are the same when, each sorted, they agree element by
// element within 1e-9.
bool same_places(std::vector<double> a, std::vector<double> b);

}  // namespace orvel::domain
