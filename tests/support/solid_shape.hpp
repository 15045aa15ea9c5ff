#pragma once

// Whether a solid's faces fit together as the surface of one closed stone:
// every face a ring of three or more distinct corners, every directed edge
// once and its reverse in exactly one other face, every corner on a face,
// and V − E + F = 2. For the tests of every subsystem that builds solids.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "geometry/solid.hpp"

namespace orvel::test_support {

// Empty when the solid is a closed 2-manifold of genus 0; otherwise what
// is wrong first.
inline std::string manifold_fault(const geometry::Solid& solid) {
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> directed;
  std::set<std::uint64_t> used;
  for (const geometry::Face& face : solid.faces) {
    const std::size_t k = face.loop.size();
    if (k < 3) return "face " + face.id + " has fewer than three corners";
    if (std::set<std::uint64_t>(face.loop.begin(), face.loop.end()).size() != k) {
      return "face " + face.id + " repeats a corner";
    }
    for (std::size_t x = 0; x < k; ++x) {
      const std::uint64_t a = face.loop[x];
      const std::uint64_t b = face.loop[(x + 1) % k];
      if (a >= solid.vertices.size()) return "face " + face.id + " names no corner";
      used.insert(a);
      if (++directed[{a, b}] > 1) {
        return "edge " + std::to_string(a) + "-" + std::to_string(b) + " runs twice one way";
      }
    }
  }
  for (const auto& [edge, count] : directed) {
    if (!directed.contains({edge.second, edge.first})) {
      return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) +
             " has no face on its other side";
    }
  }
  if (used.size() != solid.vertices.size()) return "a corner lies on no face";
  const auto v = static_cast<std::int64_t>(solid.vertices.size());
  const auto e = static_cast<std::int64_t>(directed.size() / 2);
  const auto f = static_cast<std::int64_t>(solid.faces.size());
  if (e != static_cast<std::int64_t>(solid.edges.size())) return "the edge list is not the faces'";
  if (v - e + f != 2) return "V - E + F = " + std::to_string(v - e + f);
  return {};
}

}  // namespace orvel::test_support
