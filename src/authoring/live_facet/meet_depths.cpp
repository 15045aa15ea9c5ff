// The depths at which a tier's facet, moving inwards, reaches each meet.
#include "authoring/live_facet/detail/meet_depths.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

#include "authoring/kernel/kernel.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace {

void check_meet(std::uint64_t meet, std::size_t count) {
  if (meet >= count) throw std::out_of_range("meet index outside the stone's meets");
}

}  // namespace

// Returns meet numbers in their sorted order: entry k is the meet that takes place k.
std::vector<std::uint64_t> stone_order(const std::vector<StoneMeet>& meets, double tolerance) {
  std::vector<std::vector<double>> keys(3);
  for (std::vector<double>& row : keys) row.reserve(meets.size());
  for (const StoneMeet& meet : meets) {
    keys[0].push_back(meet.position.x);
    keys[1].push_back(meet.position.y);
    keys[2].push_back(meet.position.z);
  }
  // Meets that coincide within the tolerance are told apart by the facets
  // through them, so the order never depends on floating-point noise.
  return geometry::tolerant_order(
      keys, {tolerance, tolerance, tolerance},
      [&meets](std::uint64_t a, std::uint64_t b) { return meets[a].facets < meets[b].facets; });
}

MeetDepths::MeetDepths(const std::vector<StoneMeet>& meets, const std::vector<CopyNormal>& normals,
                       double tolerance)
    : tolerance_(tolerance) {
  if (!normals.empty()) base_ = normals.front().copy;
  const std::size_t n = meets.size();
  depths_.reserve(n);
  copies_.resize(n);
  std::vector<double> heights(normals.size());
  for (std::size_t i = 0; i < n; ++i) {
    // A facet moving inwards first reaches a meet with the copy whose normal gives it the greatest
    // height, so that maximum is the meet's depth. With normals (1, 0, 0) and (0, 1, 0) and a
    // small tolerance, the meet (0.3, 0.8, 0) has depth 0.8 and is reached by the second copy
    // alone.
    double deepest = -std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < normals.size(); ++c) {
      heights[c] = dot(normals[c].normal, meets[i].position);
      deepest = std::max(deepest, heights[c]);
    }
    depths_.push_back(deepest);
    std::vector<std::uint32_t>& reaching = copies_[i];
    // A second pass is needed because the greatest height is known only after the first. Copies
    // that tie within the tolerance are all kept, each copy number once.
    for (std::size_t c = 0; c < normals.size(); ++c) {
      if (!(heights[c] >= deepest - tolerance)) continue;
      if (std::find(reaching.begin(), reaching.end(), normals[c].copy) == reaching.end()) {
        reaching.push_back(normals[c].copy);
      }
    }
  }
  ranks_.resize(n);
  const std::vector<std::uint64_t> order = stone_order(meets, tolerance);
  // Ranks invert the order: from {2, 0, 1}, meet 2 gets rank 0, meet 0 rank 1 and meet 1 rank 2.
  for (std::size_t k = 0; k < order.size(); ++k) ranks_[order[k]] = k;
}

double MeetDepths::touch() const {
  if (depths_.empty()) return 0.0;
  return *std::max_element(depths_.begin(), depths_.end());
}

// The tolerance keeps the present depth from being found again, and inwards it also stops the
// search short of the centre. With depths 0.2, 0.5 and 0.9, going from 0.5 outwards gives 0.9 and
// inwards gives 0.2.
std::optional<double> MeetDepths::next(double depth, bool outward) const {
  std::optional<double> found;
  for (const double d : depths_) {
    if (outward) {
      if (d > depth + tolerance_ && (!found || d < *found)) found = d;
    } else {
      if (d > tolerance_ && d < depth - tolerance_ && (!found || d > *found)) found = d;
    }
  }
  return found;
}

std::vector<MeetTarget> MeetDepths::targets(double depth) const {
  std::vector<MeetTarget> on_base;
  std::vector<MeetTarget> others;
  for (std::size_t i = 0; i < depths_.size(); ++i) {
    if (!(std::abs(depths_[i] - depth) <= tolerance_)) continue;
    // A meet reached by several copies yields one target for each. Those on the base facet lead
    // the result, and the stable sorts keep a meet's other copies in the order they were recorded.
    for (const std::uint32_t copy : copies_[i]) {
      (copy == base_ ? on_base : others).push_back({i, copy});
    }
  }
  const auto by_rank = [this](const MeetTarget& a, const MeetTarget& b) {
    return ranks_[a.meet] < ranks_[b.meet];
  };
  std::stable_sort(on_base.begin(), on_base.end(), by_rank);
  std::stable_sort(others.begin(), others.end(), by_rank);
  on_base.insert(on_base.end(), others.begin(), others.end());
  return on_base;
}

bool MeetDepths::removes_material(double depth) const {
  const double deepest = depths_.empty() ? 0.0 : touch();
  // A facet that merely touches the outermost meet, within the tolerance, removes nothing.
  return deepest > depth + tolerance_;
}

double MeetDepths::depth_of(std::uint64_t meet) const {
  check_meet(meet, depths_.size());
  return depths_[meet];
}

bool MeetDepths::on(std::uint64_t meet, std::uint32_t copy) const {
  check_meet(meet, copies_.size());
  const std::vector<std::uint32_t>& reaching = copies_[meet];
  return std::find(reaching.begin(), reaching.end(), copy) != reaching.end();
}

// The reference points into this object and must not outlive it.
const std::vector<std::uint32_t>& MeetDepths::copies(std::uint64_t meet) const {
  check_meet(meet, copies_.size());
  return copies_[meet];
}

}  // namespace orvel::authoring
