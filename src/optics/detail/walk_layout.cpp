// The lanes a walk reads, laid out once per stone: each face's near planes
// as records for rays traced side by side, and on a small stone every plane
// in half or single precision for the rough look at where rays leave. Also
// the tables a walk learns from, and which search each processor takes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "base/processor.hpp"
#include "optics/detail/stone_walk.hpp"
#include "optics/detail/walk_lanes.hpp"

namespace orvel::optics::detail {

namespace {

// The planes `group` at a time for the rough look, each plane in eight
// lanes: nx, ny, nz, offset and index, 8 * group of each, the numbers put
// through `number` and the indexes through `place`. Past the last plane,
// planes no ray moves towards.
template <class T, class Number, class Place>
std::vector<T> planes_in_groups(std::span<const Plane> planes, std::size_t group, Number number,
                                Place place) {
  const std::size_t n = planes.size();
  const std::size_t width = 8 * group;
  std::vector<T> table((n + group - 1) / group * 5 * width);
  for (std::size_t k = 0; k < table.size() / (5 * width) * group; ++k) {
    T* lanes = table.data() + k / group * 5 * width + k % group * 8;
    const Plane plane = k < n ? planes[k] : Plane{{0.0, 0.0, 0.0}, 1.0};
    for (std::size_t lane = 0; lane < 8; ++lane) {
      lanes[lane] = number(plane.normal.x);
      lanes[width + lane] = number(plane.normal.y);
      lanes[2 * width + lane] = number(plane.normal.z);
      lanes[3 * width + lane] = number(plane.offset);
      lanes[4 * width + lane] = place(std::min(k, n - 1));
    }
  }
  return table;
}

}  // namespace

// The tables of last exits hold one spare entry at the end: rays traced
// side by side read them 32 bits at a time.
WalkMemory::WalkMemory(const StoneWalk& walk)
    // Per face left only while the table stays within a few megabytes;
    // beyond, the last exit per direction serves alone.
    : exit_from_(walk.walks() && walk.size() <= 2048
                     ? (walk.size() + 1) * StoneWalk::direction_cells + 1
                     : 0,
                 none),
      exit_after_(walk.walks() && walk.size() <= 2048
                      ? (walk.size() + 1) * StoneWalk::direction_cells
                      : 0,
                  none),
      exit_in_cell_(walk.walks() ? StoneWalk::direction_cells + 1 : 0, none),
      first_exit_(walk.walks() ? StoneWalk::direction_cells : 0, none),
      first_entry_(walk.walks() ? StoneWalk::direction_cells : 0, none),
      channel_exits_(walk.walks() ? std::size_t{1} << channel_bits : 0, none) {}
// Slots start with the tag 0 and no face: no channel's until written.

StoneWalk::StoneWalk(std::span<const Plane> planes, Method method, Width width, Guess guess)
    : planes_(planes.begin(), planes.end()), scan_(planes, width), widest_(width == Width::widest) {
  if (method == Method::walk) build(guess);
#ifdef ORVEL_OPTICS_WIDE_WALK
  if (width != Width::two_lanes && base::processor_has_four_double_lanes()) {
    path_ = width == Width::widest && base::processor_has_masked_four_double_lanes() ? Path::masked
                                                                                     : Path::wide;
  }
#endif
}

std::size_t StoneWalk::walkable_faces() const {
  return static_cast<std::size_t>(
      std::count_if(faces_.begin(), faces_.end(), [](const Face& f) { return f.usable; }));
}

void StoneWalk::lay_out_for_lanes(Guess guess) {
  const std::size_t n = planes_.size();
  for (const Face& face : faces_) {
    if (face.usable && face.padded <= 64) {
      record_length_ = std::max<std::size_t>(record_length_, face.padded);
    }
  }
  face_record_.assign(n, 0);
  face_padded_.assign(n, -1);
  face_edges_.assign(n, 0);
  for (std::size_t w = 0; w < n; ++w) {
    const Face& face = faces_[w];
    if (!face.usable || face.padded > 64) continue;
    face_record_[w] = static_cast<std::int64_t>(records_.size());
    face_padded_[w] = static_cast<std::int64_t>(face.padded);
    // The face's own plane first, so that a pass weighs it before the rest.
    const double* block = columns_.data() + face.block;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < face.padded; ++i) {
      if (static_cast<std::int64_t>(block[4 * face.padded + i]) == static_cast<std::int64_t>(w)) {
        order.insert(order.begin(), i);
      } else {
        order.push_back(i);
      }
    }
    std::uint64_t edges = 0;
    for (std::size_t i = 0; i < record_length_; ++i) {
      if (i < face.padded) {
        const std::size_t from = order[i];
        for (std::size_t c = 0; c < 4; ++c) records_.push_back(block[c * face.padded + from]);
        record_planes_.push_back(
            static_cast<std::uint32_t>(static_cast<std::int64_t>(block[4 * face.padded + from])));
        if ((face.edge_lanes >> from & 1u) != 0) edges |= std::uint64_t{1} << i;
      } else {
        // Padding: a plane no ray moves towards, along no edge.
        records_.insert(records_.end(), {0.0, 0.0, 0.0, 1.0});
        record_planes_.push_back(0xffffffffu);
      }
    }
    face_edges_[w] = edges;
  }

  if (n > 64 || guess == Guess::remembered) return;
  if (guess == Guess::best && base::processor_has_half_precision_lanes()) {
    guess_quads_ = planes_in_groups<std::uint16_t>(
        planes_, 4, [](double v) { return std::bit_cast<std::uint16_t>(static_cast<_Float16>(v)); },
        [](std::size_t k) { return static_cast<std::uint16_t>(k); });
  } else {
    guess_pairs_ = planes_in_groups<float>(
        planes_, 2, [](double v) { return static_cast<float>(v); },
        [](std::size_t k) { return std::bit_cast<float>(static_cast<std::uint32_t>(k)); });
  }
}

}  // namespace orvel::optics::detail
