// Where a face's first cuts come from: the faces found before it. A face's
// neighbours are mostly the faces that share its edges, or the neighbours
// of the face before turned as a tier of facets turns; a plane that misses
// the stone is mostly cut away by the lines that cut away the one before.
// Any subset of the lines leaves a polygon that still holds every final
// point, so a good guess saves work and a poor one costs only time.
#include "geometry/detail/vertex_pruned_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace orvel::geometry::detail::vertex_search {

// Plane k's polygon cut first by the lines of its neighbours found so
// far: each earlier face with plane k's line along an edge, and the lines
// along the edges on either side of that one, whose faces meet plane k's
// at the ends of the shared edge. When those are too few or leave the
// polygon reaching the square, the neighbours of the face before are
// tried as well, turned (see `turned_on`). False when all of them leave
// it reaching the square.
bool PrunedEnumeration::seeded_polygon(std::size_t k) {
  ++seed_stamp_;
  seeds_.clear();
  const auto seed = [&](std::uint32_t m) {
    if (m == no_link || m == k || seeded_[m] == seed_stamp_) return;
    seeded_[m] = seed_stamp_;
    seeds_.push_back(m);
  };
  for (std::uint32_t link = bordered_head_[k]; link != no_link; link = links_[link].next) {
    const std::uint32_t j = links_[link].face;
    seed(j);
    const std::uint32_t first = edges_of_[j].first;
    const std::uint32_t count = edges_of_[j].second - first;
    for (std::uint32_t x = 0; x < count; ++x) {
      if (edge_pool_[first + x] != k) continue;
      seed(edge_pool_[first + (x == 0 ? count : x) - 1]);
      seed(edge_pool_[first + (x + 1 == count ? 0 : x + 1)]);
    }
  }
  axes(k);
  nearest_count_ = 0;
  std::size_t cut = 0;
  if (seeds_.size() >= 3) {
    frame_lines(k, seeds_);
    which_.assign(seeds_.begin(), seeds_.end());
    face_polygon(k);
    if (polygon_.empty() || !reaches_square()) return true;
    cut = seeds_.size();
  }
  if (k == 0) return false;
  // A face before that came out empty has no edges; the lines that cut it
  // away stand in for them (planes of a tier that miss the stone in turn).
  const bool empty_before = edges_of_[k - 1].first == edges_of_[k - 1].second;
  const std::span<const std::uint32_t> before =
      empty_before ? std::span<const std::uint32_t>(emptied_by_)
                   : std::span<const std::uint32_t>(edge_pool_.data() + edges_of_[k - 1].first,
                                                    edges_of_[k - 1].second -
                                                        edges_of_[k - 1].first);
  for (const std::uint32_t m : before) {
    if (m == no_link) continue;
    // A tier of two facets a turn (lower girdle facets beside pavilion
    // mains) has the turned plane two further on, and a plane that the
    // turn leaves in place (the table beside the stars) is itself.
    for (const std::size_t step : {1, 2, 0}) {
      if (turned_on(k, m, step)) {
        seed(static_cast<std::uint32_t>(m + step));
        break;
      }
    }
  }
  if (seeds_.size() < 3) return false;
  const std::span<const std::size_t> more(seeds_.data() + cut, seeds_.size() - cut);
  frame_lines(k, more);
  if (cut == 0) {
    which_.assign(seeds_.begin(), seeds_.end());
    face_polygon(k);
  } else {
    for (const std::size_t m : more) {
      if (!cut_by(m)) break;
    }
  }
  return polygon_.empty() || !reaches_square();
}

// Adds the lines that emptied the face just found to those kept from the
// faces before that came out empty, the most recent `emptying_kept` of
// them.
void PrunedEnumeration::remember_emptying() {
  for (const std::uint32_t m : emptied_with_) {
    if (std::find(emptying_.begin(), emptying_.end(), m) == emptying_.end()) {
      emptying_.push_back(m);
    }
  }
  emptied_with_.clear();
  if (emptying_.size() > emptying_kept) {
    emptying_.erase(emptying_.begin(),
                    emptying_.end() - static_cast<std::ptrdiff_t>(emptying_kept));
  }
}

// Whether the lines that emptied earlier faces, each also turned as
// plane k − 1 turns to plane k, empty plane k's polygon: a plane that
// misses the stone is so shown to at the cost of a few lines, where the
// search for the lines nearest its foot point would widen to every line.
// Any subset of the half-spaces that leaves nothing shows that no final
// point lies on plane k; otherwise the polygon is left for the caller to
// start again.
bool PrunedEnumeration::emptied_like_before(std::size_t k) {
  trial_.clear();
  if (emptying_.size() < 3) return false;
  for (const std::uint32_t m : emptying_) {
    if (m != k) trial_.push_back(m);
    for (const std::size_t step : {1, 2}) {
      if (m + step != k && turned_on(k, m, step)) {
        trial_.push_back(m + step);
        break;
      }
    }
  }
  axes(k);
  frame_lines(k, trial_);
  which_.assign(trial_.begin(), trial_.end());
  nearest_count_ = 0;
  face_polygon(k);
  return polygon_.empty();
}

// Whether plane m + step may be plane m turned as plane k is plane k − 1.
// The facets of a tier come in turn round the stone, each the one before
// it turned, so a face's neighbours are mostly those of the face before,
// each replaced by the next of its tier. A turn keeps the angle between
// two normals and the offsets; any plane will do, so the test is loose.
inline bool PrunedEnumeration::turned_on(std::size_t k, std::size_t m, std::size_t step) const {
  if (m + step >= n_) return false;
  const std::span<const HalfSpace> planes = set_.planes;
  return std::fabs(dot(planes[k - 1].normal, planes[m].normal) -
                   dot(planes[k].normal, planes[m + step].normal)) <= 1e-6 &&
         std::fabs(planes[m].offset - planes[m + step].offset) <= 1e-6 * scale_;
}

// Keeps the line along each edge of plane k's polygon, in turn round it,
// and links plane k to each, for the faces that come later.
void PrunedEnumeration::record_edges(std::size_t k) {
  const auto first = static_cast<std::uint32_t>(edge_pool_.size());
  for (const std::uint32_t along : polygon_along_) {
    edge_pool_.push_back(along);
    if (along == no_link) continue;
    links_.push_back({static_cast<std::uint32_t>(k), bordered_head_[along]});
    bordered_head_[along] = static_cast<std::uint32_t>(links_.size() - 1);
  }
  edges_of_[k] = {first, static_cast<std::uint32_t>(edge_pool_.size())};
}

}  // namespace orvel::geometry::detail::vertex_search
