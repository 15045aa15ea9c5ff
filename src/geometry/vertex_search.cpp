// The pruned search face by face: for each plane in turn its polygon, the
// pairs of earlier planes whose lines come near it, and each pair's
// meeting tested in enumeration order. A meeting is kept when it is a
// point, lies on its own three planes and inside every half-space, and
// merges with no final point kept before it; the tests that drop most
// meetings soonest come first.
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

PrunedEnumeration::PrunedEnumeration(const Planes& set, double square, Square kind, Lanes lanes)
    : set_(set),
      n_(set.size()),
      kind_(kind),
      columns_(set.planes, lanes),
      near_block_(lanes),
      which_block_(lanes),
      kept_(set) {
  scale_ = set.slack;
  for (const HalfSpace& plane : set.planes) scale_ = std::max(scale_, std::fabs(plane.offset));
  square_ = square * scale_;
  anchor_radius_ = 0.7 * square_;
  const double u = unit_roundoff;
  // Every final point, and every corner of a polygon, lies within this of
  // the origin; rounding of sums and products over such points is
  // bounded by small multiples of u · extent.
  const double extent = square_ + scale_;
  clip_error_ = 64.0 * u * extent * static_cast<double>(n_ + 4);
  // How far a final point may lie from each of its three planes: the
  // vertex-plane distance as computed, and in an open stone at most the
  // residual of a conditioned meeting.
  residual_ = set.on_plane_distance + 32.0 * u * extent;
  if (kind_ == Square::holds_conditioned_points) {
    residual_ = std::max(residual_, 160.0 * u * scale_ / conditioned + 8.0 * u * extent);
  }
  clip_margin_ = 2.0 * residual_ + clip_error_;
  line_margin_ = 2.0 * residual_ + clip_margin_ + 2.0 * clip_error_;
  a_.resize(n_);
  b_.resize(n_);
  c_.resize(n_);
  r_.resize(n_);
  h_.resize(n_);
  framed_.assign(n_, 0);
  cut_for_.assign(n_, 0);
  edges_of_.assign(n_, {0, 0});
  bordered_head_.assign(n_, no_link);
  seeded_.assign(n_, 0);
  corner_head_.assign(n_, no_link);
  near_mark_.assign(n_, 0);
  near_place_.assign(n_, 0);
  unit_normals_ = true;
  for (const HalfSpace& plane : set.planes) {
    if (!(std::fabs(dot(plane.normal, plane.normal) - 1.0) <= 1e-14)) unit_normals_ = false;
  }
  // Far enough beyond the line margin, the vertex-plane distance, the
  // merge band and the rounding of any point near the square.
  far_margin_ =
      1e-6 * scale_ + 1e3 * (set.on_plane_distance + set.merge) + 10.0 * line_margin_ + 1e-7;
  every_.resize(n_);
  for (std::size_t m = 0; m < n_; ++m) every_[m] = m;

  passed_.resize(columns_.room());
  closest_buffer_.resize(columns_.room());
  filtered_.resize(columns_.room());
  lies_on_.resize(n_);
  // Room that rarely needs to grow: each cut adds at most one corner, a
  // solid of n faces has at most 3n − 6 edges and 2n − 4 corners, and the
  // widened polygons have a few short edges more.
  which_.reserve(n_);
  seeds_.reserve(n_);
  near_.reserve(n_);
  pairs_.reserve(4 * n_);
  for (auto* corners : {&polygon_, &scratch_}) corners->reserve(n_ + 4);
  for (auto* along : {&polygon_along_, &scratch_along_}) along->reserve(n_ + 4);
  side_.reserve(n_ + 4);
  edge_pool_.reserve(8 * n_);
  links_.reserve(8 * n_);
  on_pool_.reserve(8 * n_);
  kept_on_.reserve(2 * n_);
}

bool PrunedEnumeration::run() {
  for (std::size_t k = 0; k < n_; ++k) {
    box_ = false;
    emptied_with_.clear();
    if (kind_ != Square::holds_stone) {
      nearest_lines(k);
      if (!all_framed_) frame_all(k);
      which_ = every_;
      local_ = false;
      face_polygon(k);
    } else if (!local_face(k)) {
      // The polygon cut so far holds every final point of plane k, so
      // the remaining lines go on from it.
      if (!all_framed_) frame_all(k);
      which_ = every_;
      local_ = false;
      for (const std::size_t m : every_) {
        if (m != k && !cut_by(m)) break;
      }
    }
    if (kind_ == Square::holds_stone && reaches_square()) return false;
    record_edges(k);
    emptied_by_.clear();
    if (polygon_.empty()) {
      emptied_by_.assign(emptied_with_.begin(), emptied_with_.end());
      remember_emptying();
    }
    pairs_.clear();
    near_lines(k);  // generated in enumeration order
    if (kind_ == Square::holds_conditioned_points) {
      const std::size_t near_pairs = pairs_.size();
      nearly_coplanar_pairs(k);
      const auto middle = pairs_.begin() + static_cast<std::ptrdiff_t>(near_pairs);
      std::sort(middle, pairs_.end());
      std::inplace_merge(pairs_.begin(), middle, pairs_.end());
      pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
    }
    ++face_stamp_;
    for (const std::uint64_t pair : pairs_) {
      evaluate(k, static_cast<std::size_t>(pair >> 32),
               static_cast<std::size_t>(pair & 0xffffffffu));
    }
  }
  return kind_ != Square::holds_stone || anchored_;
}

std::optional<NearPlanes> PrunedEnumeration::kept() {
  NearPlanes found;
  found.points = kept_.take_points();
  found.near = std::move(kept_on_);
  found.planes = std::move(on_pool_);
  return found;
}

// Candidates arrive in enumeration order, so merging is replayed as they
// come: a point within the merge distance of a final point kept earlier
// is dropped whatever else holds for it, and needs no further test.
[[gnu::always_inline]] inline void PrunedEnumeration::evaluate(std::size_t k, std::size_t i,
                                                               std::size_t j) {
  // A meeting is dropped, with nothing else changed, when it is no point,
  // strays from its planes, leaves the ball or a half-space, or merges;
  // the cheapest of these tests for the commonest outcome comes first.
  if (box_ && unit_normals_ && off_face_on_plane(i, j)) return;
  const std::optional<Vec3> p = set_.solved(k, i, j);
  if (!p || kept_.merges_last(*p) || !set_.on_own_planes(k, i, j, *p)) return;
  // Beyond the ball about the face, outside some half-space; within it,
  // only the planes near the face can cut it off or come near it.
  if (local_) {
    // Squared, with room for the rounding of both sides.
    const Vec3 off = subtract(*p, local_centre_);
    if (dot(off, off) > local_reach_squared_) return;
    if (box_ && outside_box(*p)) return;
  }
  if (set_.outside(violator_, *p)) return;
  // A point off the face is most likely cut off by a plane whose line
  // passes near it.
  if (near_.size() >= least_block) {
    if (near_block_for_ != face_stamp_) {
      near_block_.assign(near_, set_);
      near_block_for_ = face_stamp_;
    }
    const std::size_t out = near_block_.scan(*p, 0.0, nullptr, nullptr, nullptr);
    if (out != PlaneBlock::none) {
      violator_ = near_[out];
      return;
    }
  } else {
    for (const std::size_t m : near_) {
      if (set_.outside(m, *p)) {
        violator_ = m;
        return;
      }
    }
  }
  if (kept_.merges(*p)) return;
  // The planes the point lies on are noted on the way, each written and
  // kept only when it passes, by the same test as `Planes::on_plane`.
  std::size_t on_count = 0;
  double spread = 0.0;
  if (which_.size() >= least_block) {
    if (which_block_for_ != face_stamp_) {
      which_block_.assign(which_, set_);
      which_block_for_ = face_stamp_;
    }
    const std::size_t out =
        which_block_.scan(*p, set_.on_plane_distance, lies_on_.data(), &on_count, &spread);
    if (out != PlaneBlock::none) {
      violator_ = which_[out];
      return;
    }
    for (std::size_t x = 0; x < on_count; ++x) {
      lies_on_[x] = static_cast<std::uint32_t>(which_[lies_on_[x]]);
    }
  } else {
    for (const std::size_t m : which_) {
      const double reach = dot(set_.planes[m].normal, *p);
      if (reach > set_.limit[m]) {
        violator_ = m;
        return;
      }
      lies_on_[on_count] = static_cast<std::uint32_t>(m);
      const double off = std::fabs(reach - set_.planes[m].offset);
      const bool on = off <= set_.on_plane_distance;
      on_count += on ? 1 : 0;
      spread = on ? std::max(spread, off) : spread;
    }
  }
  // A point inside every half-space this near the origin ties the solid
  // to the square (see vertex_pruned_search.hpp).
  if (!anchored_ && length(*p) <= anchor_radius_) anchored_ = true;
  if (!set_.independent(k, i, j)) return;
  kept_.add(*p);
  // A corner on many planes is noted on each of them, for the faces that
  // come later (see `common_corner`).
  corner_spread_.push_back(spread);
  if (on_count >= least_common) {
    const auto v = static_cast<std::uint32_t>(kept_on_.size());
    for (std::size_t x = 0; x < on_count; ++x) {
      const std::uint32_t m = lies_on_[x];
      corner_links_.push_back({v, corner_head_[m]});
      corner_head_[m] = static_cast<std::uint32_t>(corner_links_.size() - 1);
    }
  }
  // A kept point lies within the ball about the face, so a plane that
  // passes within the vertex-plane distance of it comes near the ball by
  // far less than the margin that gathered the face's planes: it is one
  // of them, and the planes noted above are all it lies on.
  const auto first = static_cast<std::uint32_t>(on_pool_.size());
  on_pool_.insert(on_pool_.end(), lies_on_.begin(), lies_on_.begin() + on_count);
  kept_on_.emplace_back(first, static_cast<std::uint32_t>(on_pool_.size()));
}

}  // namespace orvel::geometry::detail::vertex_search
