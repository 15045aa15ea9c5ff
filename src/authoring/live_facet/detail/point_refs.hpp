#pragma once

// A point of the live stone a lock could hold, as it is offered or
// highlighted: one of the stone's meets, or a point on an edge between two
// of them.

#include <cstdint>

namespace orvel::authoring {

// A meet of the live stone, by its vertex index.
struct MeetRef {
  std::uint64_t meet = 0;

  friend bool operator==(const MeetRef&, const MeetRef&) = default;
};

// A point on the edge from vertex `a` to vertex `b`, `ratio` of the way
// from `a`.
struct EdgeRef {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  double ratio = 0.5;

  friend bool operator==(const EdgeRef&, const EdgeRef&) = default;
};

}  // namespace orvel::authoring
