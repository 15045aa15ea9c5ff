// The solid assembled from welded corners, its faces sharing their edges.
#include "geometry/detail/assembly.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "geometry/vector_ops.hpp"
#include "geometry/detail/diamond_angle.hpp"
#include "geometry/detail/position_order.hpp"

namespace orvel::geometry::detail {

namespace {

base::Diagnostic finding(base::Code code, std::string subject,
                         base::Severity severity = base::Severity::error) {
  return base::raised("geometry", reconstruction_algorithm, code, subject, severity);
}

bool same_bits(const Vec3& a, const Vec3& b) {
  return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
         std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
         std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
}

bool by_position(const Vec3& a, const Vec3& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

// Orders a face's corners by their angle key, keeping corners of equal key
// in the order given. Short runs of comparable keys (no NaN) are sorted in
// place; anything else goes to the library's stable sort, which any stable
// sort agrees with whenever the keys are comparable.
void sort_around(std::vector<std::pair<double, std::uint64_t>>& around) {
  const bool comparable = std::none_of(around.begin(), around.end(),
                                       [](const auto& entry) { return std::isnan(entry.first); });
  if (!comparable || around.size() > 32) {
    std::stable_sort(around.begin(), around.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return;
  }
  for (std::size_t x = 1; x < around.size(); ++x) {
    const std::pair<double, std::uint64_t> entry = around[x];
    std::size_t y = x;
    for (; y > 0 && entry.first < around[y - 1].first; --y) around[y] = around[y - 1];
    around[y] = entry;
  }
}

// The corners of a face are ordered by the angle atan2(y, x) of each about
// the face's middle. The diamond angle orders them the same way at a
// fraction of the cost (see `detail::diamond_angle`): computed diamond
// angles more than `apart` from one another belong to angles farther apart
// than atan2's rounding can close, so both orders agree and neither has
// ties; otherwise the angles themselves are used.

// Whether keys in ascending order are finite and at least `apart` from one
// another, so that the diamond order stands for the angle order.
bool well_apart(const std::vector<std::pair<double, std::uint64_t>>& around) {
  constexpr double apart = 1e-12;
  for (std::size_t x = 0; x < around.size(); ++x) {
    if (!std::isfinite(around[x].first)) return false;
    if (x > 0 && !(around[x].first - around[x - 1].first > apart)) return false;
  }
  return true;
}

// Candidates joined into corners: single linkage within `distance`, each
// group's smallest member its representative.
class Linkage {
 public:
  explicit Linkage(std::size_t count) : parent_(count) {
    std::iota(parent_.begin(), parent_.end(), std::uint32_t{0});
  }

  std::uint32_t root(std::uint32_t a) {
    while (parent_[a] != a) {
      parent_[a] = parent_[parent_[a]];
      a = parent_[a];
    }
    return a;
  }

  // False when the two were joined already.
  bool join(std::uint32_t a, std::uint32_t b) {
    a = root(a);
    b = root(b);
    if (a == b) return false;
    if (b < a) std::swap(a, b);
    parent_[b] = a;
    return true;
  }

 private:
  std::vector<std::uint32_t> parent_;
};

// The corners of the solid: positions sorted by x, y and z, each with the
// planes it lies on (a run of `planes`, ascending).
struct Corners {
  std::vector<Vec3> points;
  std::vector<std::uint32_t> start;  // corner v's planes: [start[v], start[v + 1])
  std::vector<std::uint32_t> planes;

  std::span<const std::uint32_t> planes_of(std::size_t v) const {
    return {planes.data() + start[v], planes.data() + start[v + 1]};
  }
};

// The candidates welded: those within the merge distance of one another,
// directly or through others, are one corner at their mean.
Corners welded(const NearPlanes& found, double fraction) {
  const std::size_t count = found.points.size();
  // The candidates by position, ties in the order found: the place found
  // breaks ties, so a plain sort gives the stable order.
  struct Found {
    Vec3 at;
    std::uint32_t place = 0;
  };
  std::optional<std::vector<std::uint32_t>> by_place = position_order(found.points, false);
  if (!by_place) {
    by_place.emplace(count);
    std::iota(by_place->begin(), by_place->end(), std::uint32_t{0});
    std::sort(by_place->begin(), by_place->end(), [&](std::uint32_t a, std::uint32_t b) {
      const Vec3& pa = found.points[a];
      const Vec3& pb = found.points[b];
      if (pa.x != pb.x) return pa.x < pb.x;
      if (pa.y != pb.y) return pa.y < pb.y;
      if (pa.z != pb.z) return pa.z < pb.z;
      return a < b;
    });
  }
  std::vector<Found> sorted(count);
  for (std::size_t i = 0; i < count; ++i) {
    sorted[i] = {found.points[(*by_place)[i]], (*by_place)[i]};
  }
  double extent = 0.0;
  if (count > 0) {
    Vec3 low = sorted.front().at;
    Vec3 high = low;
    for (const Vec3& p : found.points) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
  }
  const double distance = fraction * extent;

  // Points within the distance differ in x by no more, and the points come
  // in order of x, so each is compared with the run that follows it.
  Linkage linkage(count);
  bool any = false;
  if (distance > 0.0 && std::isfinite(distance)) {
    for (std::size_t a = 0; a < count; ++a) {
      const Vec3& pa = sorted[a].at;
      for (std::size_t b = a + 1; b < count; ++b) {
        const Vec3& pb = sorted[b].at;
        if (!(pb.x - pa.x <= distance)) break;
        const Vec3 d = subtract(pa, pb);
        if (std::sqrt(dot(d, d)) <= distance) {
          any = linkage.join(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)) || any;
        }
      }
    }
  }

  Corners corners;
  const auto planes_found = [&](std::uint32_t place) {
    const auto [first, last] = found.near[place];
    return std::span<const std::uint32_t>(found.planes.data() + first, last - first);
  };
  if (!any) {
    // Every candidate is a corner of its own, in order already.
    corners.points.reserve(count);
    corners.start.reserve(count + 1);
    corners.start.push_back(0);
    corners.planes.reserve(found.planes.size());
    for (const Found& f : sorted) {
      corners.points.push_back(f.at);
      const auto on = planes_found(f.place);
      corners.planes.insert(corners.planes.end(), on.begin(), on.end());
      corners.start.push_back(static_cast<std::uint32_t>(corners.planes.size()));
    }
    return corners;
  }

  // Groups numbered in the order of their representatives; members summed
  // in order.
  constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> group_of_root(count, none);
  std::vector<std::uint32_t> group(count);
  std::vector<Vec3> sum;
  std::vector<double> members;
  for (std::size_t a = 0; a < count; ++a) {
    const std::uint32_t r = linkage.root(static_cast<std::uint32_t>(a));
    if (group_of_root[r] == none) {
      group_of_root[r] = static_cast<std::uint32_t>(sum.size());
      sum.emplace_back();
      members.push_back(0.0);
    }
    const std::uint32_t g = group_of_root[r];
    group[a] = g;
    sum[g] = add(sum[g], sorted[a].at);
    members[g] += 1.0;
  }
  const std::size_t groups = sum.size();
  // Each group's planes gathered in one array, a run per group, members in
  // order: no list of its own for every corner.
  std::vector<std::uint32_t> on_start(groups + 1, 0);
  for (std::size_t a = 0; a < count; ++a) {
    const auto [first, last] = found.near[sorted[a].place];
    on_start[group[a] + 1] += last - first;
  }
  for (std::size_t g = 0; g < groups; ++g) on_start[g + 1] += on_start[g];
  std::vector<std::uint32_t> on(on_start[groups]);
  {
    std::vector<std::uint32_t> next(on_start.begin(), on_start.end() - 1);
    for (std::size_t a = 0; a < count; ++a) {
      const auto planes = planes_found(sorted[a].place);
      std::copy(planes.begin(), planes.end(), on.begin() + next[group[a]]);
      next[group[a]] += static_cast<std::uint32_t>(planes.size());
    }
  }
  std::vector<Vec3> at(groups);
  for (std::size_t g = 0; g < groups; ++g) at[g] = divided(sum[g], members[g]);
  // Groups are numbered in the order of their first members, and each mean
  // lies within the merge distance of its members: near order already.
  std::optional<std::vector<std::uint32_t>> placed = position_order(at, true);
  if (!placed) {
    placed.emplace(groups);
    std::iota(placed->begin(), placed->end(), std::uint32_t{0});
    std::sort(placed->begin(), placed->end(), [&](std::uint32_t a, std::uint32_t b) {
      if (by_position(at[a], at[b])) return true;
      if (by_position(at[b], at[a])) return false;
      return a < b;
    });
  }
  corners.points.reserve(groups);
  corners.start.reserve(groups + 1);
  corners.start.push_back(0);
  corners.planes.reserve(on.size());
  // Where many candidates weld into one corner (a culet where a whole tier
  // meets) each brings most of the same planes: they are taken once each
  // through a mark per plane, and only the distinct ones sorted.
  std::vector<unsigned char> seen;
  for (const std::uint32_t g : *placed) {
    corners.points.push_back(at[g]);
    // A lone candidate's planes are in order already.
    const auto first = on.begin() + on_start[g];
    auto last = on.begin() + on_start[g + 1];
    if (!std::is_sorted(first, last)) {
      if (seen.empty()) seen.assign(*std::max_element(on.begin(), on.end()) + std::size_t{1}, 0);
      auto kept = first;
      for (auto it = first; it != last; ++it) {
        if (seen[*it] != 0) continue;
        seen[*it] = 1;
        *kept++ = *it;
      }
      last = kept;
      for (auto it = first; it != last; ++it) seen[*it] = 0;
      std::sort(first, last);
    }
    last = std::unique(first, last);
    corners.planes.insert(corners.planes.end(), first, last);
    corners.start.push_back(static_cast<std::uint32_t>(corners.planes.size()));
  }
  return corners;
}

// The edges the planes share: the corners on two planes, in order along the
// line where the two meet, joined in turn. The order is taken along one
// direction for the pair, so both planes of an edge see it alike.
class SharedEdges {
 public:
  SharedEdges(const Corners& corners, std::span<const HalfSpace> planes,
              const std::vector<bool>& covered) {
    // The meetings of two planes at a corner, gathered by the smaller plane
    // and ordered by the larger, then by corner. Most pairs meet at two
    // corners, which need no order along their line.
    //
    // The meetings come corner by corner, so two stable passes put them in
    // that order with no sort: first gathered by the larger plane, then,
    // taken in that order, by the smaller. A corner where many planes meet
    // (a culet) brings many meetings to every one of its planes, which
    // would otherwise be sorted plane by plane.
    //
    // Only pairs that meet at two corners or more can share an edge. At a
    // corner where many planes meet, most pairs of them meet nowhere else,
    // and taking every pair would cost the square of their number: there
    // only the pairs that also meet at some other corner are taken, found
    // through the other corners of each plane. The pairs left out would
    // have met once and made no edge.
    const std::size_t plane_count = planes.size();
    const std::size_t corner_count = corners.points.size();
    constexpr std::size_t crowded = 16;
    constexpr std::uint32_t unmarked = std::numeric_limits<std::uint32_t>::max();
    // Each plane's corners, ascending, made only when some corner is crowded.
    std::vector<std::uint32_t> corner_start;
    std::vector<std::uint32_t> corner_of;
    // Planes on the crowded corner in hand (marked with the corner), and
    // planes already paired with the plane in hand (marked with a count
    // that grows for each).
    std::vector<std::uint32_t> on_crowded;
    std::vector<std::uint32_t> paired;
    std::uint32_t pairing = 0;
    for (std::size_t v = 0; v < corner_count; ++v) {
      if (corners.planes_of(v).size() <= crowded) continue;
      corner_start.assign(plane_count + 1, 0);
      for (const std::uint32_t m : corners.planes) ++corner_start[m + 1];
      for (std::size_t m = 0; m < plane_count; ++m) corner_start[m + 1] += corner_start[m];
      corner_of.resize(corners.planes.size());
      std::vector<std::uint32_t> next(corner_start.begin(), corner_start.end() - 1);
      for (std::size_t w = 0; w < corner_count; ++w) {
        for (const std::uint32_t m : corners.planes_of(w)) {
          corner_of[next[m]++] = static_cast<std::uint32_t>(w);
        }
      }
      on_crowded.assign(plane_count, unmarked);
      paired.assign(plane_count, unmarked);
      break;
    }
    // Calls meet(smaller, larger) for the pairs of planes taken at corner v.
    const auto meetings = [&](std::uint32_t v, auto&& meet) {
      const auto on = corners.planes_of(v);
      if (on.size() <= crowded) {
        for (std::size_t x = 0; x + 1 < on.size(); ++x) {
          for (std::size_t y = x + 1; y < on.size(); ++y) meet(on[x], on[y]);
        }
        return;
      }
      for (const std::uint32_t m : on) on_crowded[m] = v;
      for (const std::uint32_t m : on) {
        ++pairing;
        for (std::uint32_t c = corner_start[m]; c < corner_start[m + 1]; ++c) {
          const std::uint32_t w = corner_of[c];
          if (w == v) continue;
          for (const std::uint32_t other : corners.planes_of(w)) {
            if (other <= m || on_crowded[other] != v || paired[other] == pairing) continue;
            paired[other] = pairing;
            meet(m, other);
          }
        }
      }
    };
    std::vector<std::uint32_t> first(plane_count + 1, 0);
    std::vector<std::uint32_t> by_larger(plane_count + 1, 0);
    for (std::size_t v = 0; v < corner_count; ++v) {
      const auto on = corners.planes_of(v);
      if (on.size() <= crowded) {
        for (std::size_t x = 0; x + 1 < on.size(); ++x) {
          first[on[x] + 1] += static_cast<std::uint32_t>(on.size() - 1 - x);
          by_larger[on[x + 1] + 1] += static_cast<std::uint32_t>(x + 1);
        }
        continue;
      }
      meetings(static_cast<std::uint32_t>(v), [&](std::uint32_t smaller, std::uint32_t larger) {
        ++first[smaller + 1];
        ++by_larger[larger + 1];
      });
    }
    for (std::size_t m = 0; m < plane_count; ++m) {
      first[m + 1] += first[m];
      by_larger[m + 1] += by_larger[m];
    }
    std::vector<std::uint64_t> meets(first[plane_count]);
    {
      // Smaller plane and corner, gathered by the larger plane.
      std::vector<std::uint64_t> gathered(meets.size());
      for (std::size_t v = 0; v < corner_count; ++v) {
        meetings(static_cast<std::uint32_t>(v), [&](std::uint32_t smaller, std::uint32_t larger) {
          gathered[by_larger[larger]++] = (std::uint64_t{smaller} << 32) | v;
        });
      }
      std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
      std::size_t at = 0;
      for (std::uint32_t other = 0; other < plane_count; ++other) {
        // by_larger[other] now ends the larger plane's run.
        for (; at < by_larger[other]; ++at) {
          const auto smaller = static_cast<std::uint32_t>(gathered[at] >> 32);
          meets[next[smaller]++] = (std::uint64_t{other} << 32) | (gathered[at] & 0xffffffffu);
        }
      }
    }
    std::vector<std::array<std::uint32_t, 4>> found;  // plane, other plane, corners
    found.reserve(meets.size());
    std::vector<std::pair<double, std::uint32_t>> line;
    for (std::size_t m = 0; m < plane_count; ++m) {
      const auto from = meets.begin() + first[m];
      const auto to = meets.begin() + first[m + 1];
      if (covered[m]) continue;
      for (auto run = from; run != to;) {
        const auto other = static_cast<std::uint32_t>(*run >> 32);
        auto end = run + 1;
        while (end != to && (*end >> 32) == other) ++end;
        const std::ptrdiff_t count = end - run;
        if (count >= 2 && !covered[other]) {
          // The same direction, to the bit, whichever plane asks.
          const Vec3 along = cross(planes[m].normal, planes[other].normal);
          const auto corner = [](std::uint64_t meet) {
            return static_cast<std::uint32_t>(meet & 0xffffffffu);
          };
          if (along.x == 0.0 && along.y == 0.0 && along.z == 0.0) {
            // Planes facing straight apart share no line.
          } else if (count == 2) {
            found.push_back({static_cast<std::uint32_t>(m), other, corner(*run), corner(run[1])});
          } else {
            line.clear();
            for (auto it = run; it != end; ++it) {
              line.emplace_back(dot(along, corners.points[corner(*it)]), corner(*it));
            }
            std::sort(line.begin(), line.end());
            for (std::size_t x = 1; x < line.size(); ++x) {
              found.push_back(
                  {static_cast<std::uint32_t>(m), other, line[x - 1].second, line[x].second});
            }
          }
        }
        run = end;
      }
    }
    // Each edge goes to both its planes, gathered plane by plane.
    start_.assign(plane_count + 1, 0);
    for (const auto& edge : found) {
      ++start_[edge[0] + 1];
      ++start_[edge[1] + 1];
    }
    for (std::size_t m = 0; m < plane_count; ++m) start_[m + 1] += start_[m];
    edges_.resize(start_[plane_count]);
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    for (const auto& edge : found) {
      edges_[next[edge[0]]++] = {edge[2], edge[3]};
      edges_[next[edge[1]]++] = {edge[2], edge[3]};
    }
    links_.reserve(32);
    slot_.assign(corners.points.size(), none);
  }

  // Plane m's ring: its edges joined end to end; false when they do not
  // close one ring in which every corner ends exactly two edges. An edge
  // left hanging from the ring is dropped first: where welding joins two
  // corners of a sharp spike of the face, the spike folds onto one edge
  // that the faces on either side of it now share between them.
  bool ring(std::size_t m, std::vector<std::uint64_t>& out) {
    if (!two_ends_each(m) && !pruned(m)) return false;
    // Walk round from the first corner; the ring must take in every one.
    // Each corner's ends are found through its slot, so a face of many
    // corners costs no more per corner than a triangle.
    const std::span<const Ends> ends(ends_.data(), ends_used_);
    for (std::size_t x = 0; x < ends.size(); ++x) {
      slot_[ends[x].corner] = static_cast<std::uint32_t>(x);
    }
    const auto find = [&](std::uint32_t corner) -> const Ends& {
      const std::uint32_t x = slot_[corner];
      return x != none ? ends[x] : ends.front();
    };
    out.clear();
    const std::uint32_t start = ends.front().corner;
    std::uint32_t before = start;
    std::uint32_t at = ends.front().other[0];
    out.push_back(start);
    bool closed = true;
    while (at != start) {
      if (out.size() >= ends.size()) {
        closed = false;
        break;
      }
      out.push_back(at);
      const Ends& e = find(at);
      const std::uint32_t next = e.other[0] == before ? e.other[1] : e.other[0];
      before = at;
      at = next;
    }
    for (const Ends& e : ends) slot_[e.corner] = none;
    return closed && out.size() == ends.size();
  }

  // The ends of plane m's edges when every corner ends exactly two: the
  // common case, found without sorting.
  bool two_ends_each(std::size_t m) {
    // Each edge brings at most two new corners: room for all of them is
    // made first, and the corners written in place.
    const std::size_t most = 2 * std::size_t{start_[m + 1] - start_[m]};
    if (ends_.size() < most) ends_.resize(most);
    std::size_t used = 0;
    const auto note = [&](std::uint32_t a, std::uint32_t b) {
      const std::uint32_t x = slot_[a];
      if (x == none) {
        slot_[a] = static_cast<std::uint32_t>(used);
        ends_[used++] = {a, {b, none}, 1};
        return true;
      }
      Ends& e = ends_[x];
      if (e.other[0] == b || (e.count > 1 && e.other[1] == b)) return true;  // shared by two pairs
      if (e.count == 2) return false;
      e.other[e.count++] = b;
      return true;
    };
    bool each = true;
    for (std::uint32_t x = start_[m]; x < start_[m + 1] && each; ++x) {
      const auto [a, b] = edges_[x];
      each = note(a, b) && note(b, a);
    }
    ends_used_ = used;
    const std::span<const Ends> ends(ends_.data(), used);
    for (const Ends& e : ends) slot_[e.corner] = none;
    if (!each || ends.size() < 3) return false;
    return std::all_of(ends.begin(), ends.end(), [](const Ends& e) { return e.count == 2; });
  }

  // The same after dropping, again and again, every edge with an end that
  // ends no other edge; false when a corner still ends other than two.
  bool pruned(std::size_t m) {
    links_.clear();
    for (std::uint32_t x = start_[m]; x < start_[m + 1]; ++x) {
      const auto [a, b] = edges_[x];
      links_.push_back(a < b ? std::pair{a, b} : std::pair{b, a});
    }
    // An edge that two pairs of planes share is one edge.
    std::sort(links_.begin(), links_.end());
    links_.erase(std::unique(links_.begin(), links_.end()), links_.end());
    const auto tally = [&] {
      ends_.clear();
      for (const auto& [a, b] : links_) {
        for (const std::uint32_t c : {a, b}) {
          const std::uint32_t other = c == a ? b : a;
          auto it = std::find_if(ends_.begin(), ends_.end(),
                                 [&](const Ends& e) { return e.corner == c; });
          if (it == ends_.end()) {
            ends_.push_back({c, {other, none}, 0});
            it = ends_.end() - 1;
          } else if (it->count < 2) {
            it->other[it->count] = other;
          }
          ++it->count;
        }
      }
    };
    const auto count_of = [&](std::uint32_t corner) {
      for (const Ends& e : ends_) {
        if (e.corner == corner) return e.count;
      }
      return std::uint32_t{0};
    };
    for (;;) {
      tally();
      const std::size_t before = links_.size();
      std::erase_if(links_, [&](const auto& link) {
        return count_of(link.first) == 1 || count_of(link.second) == 1;
      });
      if (links_.size() == before) break;
    }
    ends_used_ = ends_.size();
    if (ends_.size() < 3) return false;
    return std::all_of(ends_.begin(), ends_.end(), [](const Ends& e) { return e.count == 2; });
  }

 private:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  struct Ends {
    std::uint32_t corner;
    std::array<std::uint32_t, 2> other;
    std::uint32_t count;
  };
  std::vector<std::uint32_t> start_;  // plane m's edges: [start_[m], start_[m + 1])
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> links_;
  // The ends of the face in hand: the first `ends_used_` of `ends_`.
  std::vector<Ends> ends_;
  std::size_t ends_used_ = 0;
  // Each corner's place in `ends_` while a face is in hand, none otherwise.
  std::vector<std::uint32_t> slot_;
};

// A face's corners in order of their angle about the middle, for faces
// whose edges do not close a ring (an open stone's).
void ring_by_angle(const Vec3& n, const std::vector<Vec3>& points, std::vector<std::uint64_t>& loop,
                   std::vector<std::pair<double, std::uint64_t>>& around) {
  Vec3 centroid;
  for (const std::uint64_t v : loop) centroid = add(centroid, points[v]);
  centroid = divided(centroid, static_cast<double>(loop.size()));
  const Vec3 helper = std::fabs(n.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  const Vec3 side = cross(helper, n);
  const Vec3 u = divided(side, length(side));
  const Vec3 w = cross(n, u);
  const auto order_by = [&](auto angle) {
    around.clear();
    for (const std::uint64_t v : loop) {
      const Vec3 r = subtract(points[v], centroid);
      around.emplace_back(angle(dot(r, w), dot(r, u)), v);
    }
    sort_around(around);
  };
  order_by(diamond_angle);
  if (!well_apart(around)) order_by([](double y, double x) { return std::atan2(y, x); });
  for (std::size_t x = 0; x < around.size(); ++x) loop[x] = around[x].second;
}

}  // namespace

bool assemble_solid(const NearPlanes& found, std::span<const HalfSpace> planes,
                    std::vector<std::string> ids, const ReconstructionOptions& options,
                    bool prefix, ReconstructionStatus& status,
                    std::vector<base::Diagnostic>& diagnostics, Solid& solid) {
  const TolerancePolicy& policy = options.policy;
  if (found.points.size() <= 3 && !prefix) {
    status = ReconstructionStatus::degenerate;
    diagnostics.push_back(finding("degenerate_intersection", ""));
    return false;
  }
  const Corners corners = welded(found, policy.corner_merge_fraction);
  const std::vector<Vec3>& points = corners.points;
  const std::size_t plane_count = planes.size();
  const std::size_t point_count = points.size();

  // Planes with the same normal (normals within the same-normal tolerance
  // were snapped equal) that a corner lies on coincide: their offsets differ
  // by at most twice the vertex-plane distance. Of coinciding planes the
  // first bounds the face; the rest are covered.
  // Where many planes meet, their normals are sorted so that equal ones
  // fall side by side, rather than each compared with every earlier one.
  std::vector<bool> covered(plane_count, false);
  std::vector<std::pair<std::array<std::uint64_t, 3>, std::uint32_t>> by_normal;
  for (std::size_t v = 0; v < point_count; ++v) {
    const auto on = corners.planes_of(v);
    if (on.size() > 16) {
      by_normal.clear();
      for (const std::uint32_t m : on) {
        const Vec3& n = planes[m].normal;
        by_normal.push_back({{std::bit_cast<std::uint64_t>(n.x), std::bit_cast<std::uint64_t>(n.y),
                              std::bit_cast<std::uint64_t>(n.z)},
                             m});
      }
      std::sort(by_normal.begin(), by_normal.end());
      for (std::size_t x = 1; x < by_normal.size(); ++x) {
        if (by_normal[x].first == by_normal[x - 1].first) covered[by_normal[x].second] = true;
      }
      continue;
    }
    for (std::size_t x = 1; x < on.size(); ++x) {
      if (covered[on[x]]) continue;
      for (std::size_t y = 0; y < x; ++y) {
        if (same_bits(planes[on[y]].normal, planes[on[x]].normal)) {
          covered[on[x]] = true;
          break;
        }
      }
    }
  }

  // How many corners each plane has; the corners themselves are listed
  // only for a face whose edges do not close a ring.
  std::vector<std::uint32_t> on_count(plane_count, 0);
  for (std::size_t v = 0; v < point_count; ++v) {
    for (const std::uint32_t m : corners.planes_of(v)) ++on_count[m];
  }

  SharedEdges shared(corners, planes, covered);
  std::vector<std::uint32_t> corner_start;
  std::vector<std::uint32_t> corner_of;
  std::vector<std::pair<double, std::uint64_t>> around;
  std::vector<std::uint64_t> loop;
  // The planes of the faces and those not on the stone: each plane's id
  // text goes to its face, or to the inactive planes, once the vertices
  // have taken their copies.
  std::vector<std::uint32_t> face_plane;
  std::vector<std::uint32_t> inactive_plane;
  std::size_t faces_at_most = 0;
  for (std::size_t m = 0; m < plane_count; ++m) {
    if (!covered[m] && on_count[m] >= 3) ++faces_at_most;
  }
  solid.faces.reserve(faces_at_most);
  face_plane.reserve(faces_at_most);
  inactive_plane.reserve(plane_count - faces_at_most);
  const auto not_on_stone = [&](std::size_t m) {
    inactive_plane.push_back(static_cast<std::uint32_t>(m));
    if (options.warn_redundant_planes) {
      diagnostics.push_back(finding("inactive_redundant_plane", ids[m], base::Severity::warning));
    }
  };
  for (std::size_t m = 0; m < plane_count; ++m) {
    if (covered[m] || on_count[m] < 3) {
      not_on_stone(m);
      continue;
    }
    const Vec3& n = planes[m].normal;
    if (!shared.ring(m, loop)) {
      // Each plane's corners, listed once when the first face needs them
      // (every face of an open stone does), instead of a search through all
      // corners for each face.
      if (corner_start.empty()) {
        corner_start.assign(plane_count + 1, 0);
        for (std::size_t p = 0; p < plane_count; ++p) {
          corner_start[p + 1] = corner_start[p] + on_count[p];
        }
        corner_of.resize(corner_start[plane_count]);
        std::vector<std::uint32_t> next(corner_start.begin(), corner_start.end() - 1);
        for (std::size_t v = 0; v < point_count; ++v) {
          for (const std::uint32_t p : corners.planes_of(v)) {
            corner_of[next[p]++] = static_cast<std::uint32_t>(v);
          }
        }
      }
      loop.assign(corner_of.begin() + corner_start[m], corner_of.begin() + corner_start[m + 1]);
      ring_by_angle(n, points, loop, around);
    }
    // Each side runs from the corner at x to the next, the last side back
    // to the first corner; the sums are formed in that order.
    const auto next = [&](std::size_t x) { return x + 1 == loop.size() ? 0 : x + 1; };
    Vec3 centroid;
    for (const std::uint64_t v : loop) centroid = add(centroid, points[v]);
    centroid = divided(centroid, static_cast<double>(loop.size()));
    Vec3 turning;
    for (std::size_t x = 0; x < loop.size(); ++x) {
      const Vec3 a = subtract(points[loop[x]], centroid);
      const Vec3 b = subtract(points[loop[next(x)]], centroid);
      turning = add(turning, cross(a, b));
    }
    if (dot(n, turning) < 0.0) std::reverse(loop.begin(), loop.end());
    Vec3 swept;
    for (std::size_t x = 0; x < loop.size(); ++x) {
      swept = add(swept, cross(points[loop[x]], points[loop[next(x)]]));
    }
    const double area = std::fabs(dot(n, swept)) / 2.0;
    if (!(area > policy.sliver_area)) {
      not_on_stone(m);
      continue;
    }
    solid.faces.push_back(Face{.id = {}, .loop = loop, .area = area});
    face_plane.push_back(static_cast<std::uint32_t>(m));
  }

  // A closed solid keeps the corners of its faces only; an open one also
  // the corners its faces do not reach yet.
  std::vector<std::uint64_t> index(point_count);
  std::iota(index.begin(), index.end(), std::uint64_t{0});
  if (!prefix) {
    std::vector<bool> used(point_count, false);
    for (const Face& face : solid.faces) {
      for (const std::uint64_t v : face.loop) used[v] = true;
    }
    std::uint64_t kept = 0;
    for (std::size_t v = 0; v < point_count; ++v) index[v] = used[v] ? kept++ : point_count;
    if (kept != point_count) {
      for (Face& face : solid.faces) {
        for (std::uint64_t& v : face.loop) v = index[v];
      }
    }
  }
  solid.vertices.reserve(point_count);
  for (std::size_t v = 0; v < point_count; ++v) {
    if (index[v] == point_count) continue;
    Vertex& vertex = solid.vertices.emplace_back();
    vertex.position = points[v];
    const auto on = corners.planes_of(v);
    vertex.planes.reserve(on.size());
    for (const std::uint32_t m : on) vertex.planes.push_back(ids[m]);
  }
  const std::size_t vertex_count = solid.vertices.size();
  // Welding can leave too little of a stone thinner than the merge
  // distance to close it.
  if (!prefix && solid.faces.size() < 4) {
    status = ReconstructionStatus::degenerate;
    diagnostics.push_back(finding("degenerate_intersection", ""));
    solid = Solid{};
    return false;
  }

  for (std::size_t f = 0; f < solid.faces.size(); ++f) {
    solid.faces[f].id = std::move(ids[face_plane[f]]);
  }
  std::vector<std::string>& inactive = solid.inactive_planes;
  inactive.reserve(inactive_plane.size());
  for (const std::uint32_t m : inactive_plane) inactive.push_back(std::move(ids[m]));

  // The planes come sorted by id, so the inactive planes and the faces are
  // in order already; the sorts only stand guard.
  if (!std::is_sorted(inactive.begin(), inactive.end())) std::sort(inactive.begin(), inactive.end());
  const auto by_id = [](const Face& a, const Face& b) { return a.id < b.id; };
  if (!std::is_sorted(solid.faces.begin(), solid.faces.end(), by_id)) {
    std::stable_sort(solid.faces.begin(), solid.faces.end(), by_id);
  }

  // Every edge once, in ascending order: the loops' sides gathered by their
  // smaller end, then each end's other ends sorted and taken once.
  std::size_t triangle_count = 0;
  std::vector<std::size_t> edge_start(vertex_count + 1, 0);
  for (const Face& face : solid.faces) {
    const std::size_t k = face.loop.size();
    triangle_count += k - 2;
    for (std::size_t x = 0, before = k - 1; x < k; before = x++) {
      ++edge_start[std::min(face.loop[before], face.loop[x]) + 1];
    }
  }
  for (std::size_t v = 0; v < vertex_count; ++v) edge_start[v + 1] += edge_start[v];
  std::vector<std::uint64_t> other_end(edge_start[vertex_count]);
  {
    std::vector<std::size_t> next(edge_start.begin(), edge_start.end() - 1);
    for (const Face& face : solid.faces) {
      const std::size_t k = face.loop.size();
      for (std::size_t x = 0, before = k - 1; x < k; before = x++) {
        const std::uint64_t a = face.loop[before];
        const std::uint64_t b = face.loop[x];
        other_end[next[std::min(a, b)]++] = std::max(a, b);
      }
    }
  }
  std::vector<Edge>& edges = solid.edges;
  edges.reserve(other_end.size() / 2 + 1);
  for (std::size_t v = 0; v < vertex_count; ++v) {
    const auto first = other_end.begin() + static_cast<std::ptrdiff_t>(edge_start[v]);
    const auto last = other_end.begin() + static_cast<std::ptrdiff_t>(edge_start[v + 1]);
    // A corner is the smaller end of a few edges, each listed by its two
    // faces: a handful of ends.
    sort_short_run(first, last);
    for (auto it = first; it != last; ++it) {
      if (it == first || *it != *(it - 1)) edges.emplace_back(v, *it);
    }
  }

  solid.triangles.reserve(triangle_count);
  for (const Face& face : solid.faces) {
    for (std::size_t j = 0; j + 2 < face.loop.size(); ++j) {
      solid.triangles.push_back(
          Triangle{.corners = {face.loop[0], face.loop[j + 1], face.loop[j + 2]}, .face = face.id});
    }
  }
  return true;
}

}  // namespace orvel::geometry::detail
