#pragma once

// The entry and exit searches by walking over the stone's faces. The stone is
// convex, so the face a ray inside leaves through is the one whose plane it
// reaches first among the faces around it: a search starts at the face a
// like ray last left through and steps to a neighbour while the ray reaches
// the neighbour's plane sooner. Each face is weighed together with the
// planes near it, with the very arithmetic and tie rule of the plain scans
// (`enter`, `exit`); the planes farther off are left out only where the
// geometry shows, with a margin far above rounding, that they can neither
// win nor tie. Where it cannot show that (a ray far from the stone, a ray
// grazing a face's edge plane, a face too thin to trust, a stone that does
// not close, normals not of unit length), the search is the plain scan.
// Either way the plane and the distance are the scan's, bit for bit, and a
// search costs about the same on a stone of 57 planes as on one of 505.
//
// Where the processor has AVX-512, `trace_inside` traces the rays inside the
// stone eight at a time, one per lane, with the same searches and the same
// arithmetic as a trace alone; a lane's search starts where a rough look at
// every plane, in half or single precision, finds the ray leaving.
//
// A `StoneWalk` is built once per stone and never changes afterwards, so
// threads may share it; what a walk learns from one ray for the next lives
// in a `WalkMemory`, one per thread of work.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "optics/analysis.hpp"
#include "optics/detail/exit_search.hpp"
#include "optics/optics.hpp"

namespace orvel::optics::detail {

class StoneWalk;

// A ray that has entered the stone and goes on inside it: where it is, the
// way it travels, what energy it still carries, and where its result lives.
struct InsideRay {
  Vec3 p;
  Vec3 d;
  double energy = 0.0;
  double n = 0.0;  // the index of its colour
  Vec3 view;       // towards the viewer of its picture
  std::uint64_t channel = 0;  // its path so far, for the walk's guesses
  std::uint32_t skip = 0;     // the plane it entered through
  std::uint32_t slot = 0;     // its result's place
};

// What the traces of one batch share.
struct InsideSettings {
  double absorption = 0.0;
  double head_cosine = 1.0;
  double min_energy = 0.0;
  std::size_t max_bounces = 0;
};

// Where the last searches ended, as starting points for the next ones, and
// counts of the work done. Sized for one stone.
class WalkMemory {
 public:
  explicit WalkMemory(const StoneWalk& walk);

  std::uint64_t searches = 0;     // entry and exit searches answered
  std::uint64_t plane_tests = 0;  // planes whose distance along the ray was worked out
  std::uint64_t steps = 0;        // moves from one face to a neighbour
  std::uint64_t scans = 0;        // searches answered by the plain scan
  std::uint64_t guessed_planes = 0;  // planes looked at roughly for where a search starts

  // A new ray's trace starts on plane `entry`: its searches are foreseen
  // from the rays that took the same path before it.
  void start_ray(std::size_t entry) {
    channel_ = mix(0x243f6a8885a308d3ull, entry);
    on_ = entry;
    bounces_ = 0;
    arrival_ = none;
  }

 private:
  friend class StoneWalk;
  static constexpr std::uint16_t none = 0xffff;
  std::vector<std::uint16_t> exit_from_;     // last exit per (face left, direction cell)
  // Last exit per (face left, cell of the direction the ray came to it
  // with): that direction and the face fix the direction the ray leaves
  // the face with, and are known a search earlier, so that a walk's first
  // face does not wait for the new direction.
  std::vector<std::uint16_t> exit_after_;
  std::vector<std::uint16_t> exit_in_cell_;  // last exit per direction cell
  std::vector<std::uint16_t> first_exit_;    // per direction cell, the face most along it
  std::vector<std::uint16_t> first_entry_;   // per direction cell, the face most against it
  std::uint16_t last_entry_ = none;
  // The rays of one view that have met the same faces in the same order
  // travel much the same direction, close together: the face the last of
  // them left through is the likeliest for the next. Each such channel is
  // a hash of the faces met and of the direction the ray entered with
  // (which tells the views apart); part of it picks a slot of the table of
  // last exits, and the rest tells whether the slot holds this channel. A
  // collision only costs a guess.
  static constexpr std::size_t channel_bits = 14;
  static constexpr std::uint64_t no_face = ~std::uint64_t{0};
  static std::uint64_t mix(std::uint64_t channel, std::uint64_t value) {
    return (channel ^ value) * 0x9e3779b97f4a7c15ull;
  }
  // Per slot, the last exit in the low half and the channel's tag above.
  std::vector<std::uint32_t> channel_exits_;
  std::uint64_t channel_ = 0;
  std::uint64_t on_ = no_face;  // the face the traced ray is on
  std::uint32_t bounces_ = 0;
  // The direction cell the traced ray came to its face with, past its
  // first reflection; `none` before.
  std::uint32_t arrival_ = none;
  // The direction of the last entry searched, in steps, for the channel of
  // the ray that entered there.
  std::uint64_t incoming_ = 0;
  // The planes that showed the last miss: an incoming plane reached after
  // an outgoing one.
  std::uint16_t miss_in_ = none;
  std::uint16_t miss_out_ = none;
};

class StoneWalk {
 public:
  enum class Method { walk, scan };
  using Width = ExitSearch::Width;
  // Where a search of rays traced side by side starts: on a stone of at
  // most 64 planes, at the plane a rough look at them all finds nearest, in
  // half precision where the processor works in it (`best`) or in single
  // precision; or on any stone, where earlier rays like it left
  // (`remembered`, as the single-ray walk starts). Larger stones always
  // remember.
  enum class Guess { best, single_precision, remembered };

  // `scan` answers every search with the plain scan's lanes, for comparison;
  // `four_lanes` and `two_lanes` force the narrower paths, so that each path
  // the processor has can be compared with the scan; the guesses other
  // than the best likewise.
  explicit StoneWalk(std::span<const Plane> planes, Method method = Method::walk,
                     Width width = Width::widest, Guess guess = Guess::best);

  // No plane: what `entry_hit` and `exit_hit` answer where `entry` and
  // `exit` answer nothing.
  static constexpr std::size_t no_hit = static_cast<std::size_t>(-1);

  // As `enter(planes, origin, direction)`.
  std::optional<PlaneHit> entry(Vec3 origin, Vec3 direction, WalkMemory& memory) const;

  // As `exit(planes, origin, direction, skip)`.
  std::optional<PlaneHit> exit(Vec3 origin, Vec3 direction, std::size_t skip,
                               WalkMemory& memory) const;

  // As `entry` and `exit`, with the plane `no_hit` for none: a hit comes
  // back in registers, which the analysis's tight loops want. The vectors
  // come by reference: copied by value they would travel through the
  // stack, and reading them back stalls every search. One call each, to
  // the search built for the processor's registers.
  PlaneHit entry_hit(const Vec3& origin, const Vec3& direction, WalkMemory& memory) const {
    return path_ == Path::masked ? entry_masked(origin, direction, memory)
           : path_ == Path::wide ? entry_wide(origin, direction, memory)
                                 : entry_narrow(origin, direction, memory);
  }
  PlaneHit exit_hit(const Vec3& origin, const Vec3& direction, std::size_t skip,
                    WalkMemory& memory) const {
    return path_ == Path::masked ? exit_masked(origin, direction, skip, memory)
           : path_ == Path::wide ? exit_wide(origin, direction, skip, memory)
                                 : exit_narrow(origin, direction, skip, memory);
  }

  // Whether the rays inside may be traced side by side, one per lane of
  // AVX-512's widest registers: on a walked stone, where the processor has
  // them and the widest path is asked for.
  bool traces_in_lanes() const;

  // Traces every ray on from inside, each to its end, adding to its result
  // exactly what a trace of it alone would: the same searches' answers and
  // the same arithmetic in each lane.
  void trace_inside(std::span<const InsideRay> rays, const InsideSettings& settings,
                    std::span<RayTraceResult> results, WalkMemory& memory) const;

  // The channel a ray starts with, from its entry plane and the direction
  // it came with.
  static std::uint64_t channel_seed(std::size_t entry, const Vec3& direction);

  // Whether searches walk at all; false for a stone that does not close, an
  // unusual plane set, or the `scan` method.
  bool walks() const { return walks_; }

  // Faces a walk may stop on.
  std::size_t walkable_faces() const;

  std::size_t size() const { return planes_.size(); }

  // Cells of the table of directions a walk starts from: each component
  // of the direction in as many bins.
  static constexpr std::size_t direction_bins = 9;
  static constexpr std::size_t direction_cells = direction_bins * direction_bins * direction_bins;

 private:
  struct Face {
    std::uint32_t block = 0;   // start of its columns in `columns_`
    std::uint32_t padded = 0;  // its lanes rounded up to whole steps of four
    bool usable = false;
    // For blocks of at most 64 lanes, a bit per lane: the face's own lane,
    // and the lanes of the planes along its edges.
    std::uint64_t self_lane = 0;
    std::uint64_t edge_lanes = 0;
  };

  // Inlined into the paths built for each register width.
  template <class Lanes, class Mask, std::size_t L>
  [[gnu::always_inline]] inline PlaneHit walk_exit(Vec3 origin, Vec3 direction, std::size_t skip,
                                                   std::size_t foreseen, WalkMemory& memory) const;
  template <class Lanes, class Mask, std::size_t L>
  [[gnu::always_inline]] inline PlaneHit walk_entry(Vec3 origin, Vec3 direction,
                                                                   WalkMemory& memory) const;

  // The exit walk on processors with AVX-512's masks, its first faces
  // weighed without a division: undecided hands the search to `walk_exit`
  // (quick_exit.cpp).
  PlaneHit quick_exit(const Vec3& origin, const Vec3& direction, std::size_t skip,
                      std::size_t foreseen, WalkMemory& memory) const;

  // Where an exit walk starts, and the tables that learn where it ended.
  struct ExitStart {
    std::size_t face;
    std::uint16_t* remembered;  // null: nothing to learn
    std::uint16_t* in_cell;
  };
  ExitStart exit_start(const Vec3& direction, std::size_t skip, std::size_t foreseen,
                       WalkMemory& memory) const;

  template <bool Masked, class Lanes, class Mask, std::size_t L>
  [[gnu::always_inline]] inline PlaneHit search_exit(const Vec3& origin, const Vec3& direction,
                                                     std::size_t skip, WalkMemory& memory) const;
  template <class Lanes, class Mask, std::size_t L>
  [[gnu::always_inline]] inline PlaneHit search_entry(const Vec3& origin, const Vec3& direction,
                                                      WalkMemory& memory) const;

  // Whole searches for each register width: four lanes with the masks and
  // registers of AVX-512 where the processor has them (fewer instructions
  // and nothing spilled), four without, or two.
  enum class Path { masked, wide, narrow };
  PlaneHit exit_masked(const Vec3& origin, const Vec3& direction, std::size_t skip,
                       WalkMemory& memory) const;
  PlaneHit entry_masked(const Vec3& origin, const Vec3& direction, WalkMemory& memory) const;
  PlaneHit exit_wide(const Vec3& origin, const Vec3& direction, std::size_t skip,
                     WalkMemory& memory) const;
  PlaneHit entry_wide(const Vec3& origin, const Vec3& direction, WalkMemory& memory) const;
  PlaneHit exit_narrow(const Vec3& origin, const Vec3& direction, std::size_t skip,
                       WalkMemory& memory) const;
  PlaneHit entry_narrow(const Vec3& origin, const Vec3& direction, WalkMemory& memory) const;

  bool ray_in_reach(const Vec3& origin, const Vec3& direction) const;
  std::size_t first_face(std::vector<std::uint16_t>& table, std::size_t cell, bool exit) const;

  // The faces and the planes near each (stone_faces.cpp).
  void build(Guess guess);
  // The faces as records for lanes, and the planes for the rough look
  // (walk_layout.cpp).
  void lay_out_for_lanes(Guess guess);

  std::vector<Plane> planes_;
  ExitSearch scan_;
  bool walks_ = false;
  Path path_ = Path::narrow;
  double reach_ = 0.0;  // origins and distances beyond this are left to the scan
  double slack_ = 0.0;  // how far past a face's edges a point may lie and still be on it
  std::vector<Face> faces_;
  // For each face, itself and the planes near it as lanes: nx, ny, nz,
  // offset, index and a flag for the planes along its edges, each `padded`
  // long.
  std::vector<double> columns_;
  // The same planes a face at a time as records of nx, ny, nz and offset,
  // the face's own plane first, each face padded to the longest's length,
  // for lanes that each read a plane of their own face; and the index of
  // each record's plane.
  std::vector<double> records_;
  std::vector<std::uint32_t> record_planes_;
  std::size_t record_length_ = 0;  // planes per face in `records_`, the longest face's
  // Per plane, for lanes that gather them: where its face's records start
  // (in doubles), how many of them count (-1 where the face cannot be
  // walked), and a bit per record for the planes along its edges.
  std::vector<std::int64_t> face_record_;
  std::vector<std::int64_t> face_padded_;
  std::vector<std::uint64_t> face_edges_;
  // On a small stone, for the rough look at where rays leave: the planes
  // four at a time in half precision (each in eight lanes of nx, ny, nz,
  // offset and index, thirty-two of each), or else two at a time in
  // single precision (sixteen of each). At most one is filled.
  std::vector<std::uint16_t> guess_quads_;
  std::vector<float> guess_pairs_;
  bool widest_ = true;
};

}  // namespace orvel::optics::detail
