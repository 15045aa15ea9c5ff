#pragma once

// The stone a tier is placed on while it is added or re-placed: the design
// without the re-placed tier and the tiers that follow it, its solid and
// meets, and a few facts derived once. It is made once per placement and
// then only read: every operation is a const member working from the `Mast`
// it is given, so the editor may ask on every change of the mast.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "authoring/live_facet/detail/cut_outcome.hpp"
#include "authoring/kernel/kernel.hpp"
#include "authoring/live_facet/detail/lock_placement.hpp"
#include "authoring/live_facet/detail/mast.hpp"
#include "authoring/live_facet/detail/meet_depths.hpp"
#include "authoring/meets/meets.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

class LiveStone {
 public:
  // The live stone of a new tier (no id) or of re-placing the tier with
  // this id. Refused with "tier_not_found" for an id not in the design and
  // with "live_facet_stone_invalid" when the stone does not reconstruct.
  static base::Expected<LiveStone> create(domain::Design design, std::optional<base::TierId> tier);

  LiveStone(LiveStone&&) = default;
  LiveStone& operator=(LiveStone&&) = default;
  // Moved into its owner, never copied: it holds two designs and a solid.
  LiveStone(const LiveStone&) = delete;
  LiveStone& operator=(const LiveStone&) = delete;

  const domain::Design& design() const noexcept { return design_; }
  const domain::Design& stone() const noexcept { return stone_; }
  const geometry::Solid& solid() const noexcept { return solid_; }
  const std::vector<StoneMeet>& vertices() const noexcept { return meets_; }
  const std::optional<domain::Tier>& edited() const noexcept { return edited_; }
  // Ascending ids of the tiers with a face on the stone (when re-placing,
  // on the solid of the whole design).
  const std::vector<base::TierId>& tiers_on_stone() const noexcept { return tiers_on_stone_; }
  // Whether the stone has a cut girdle.
  bool girdle_on_stone() const noexcept { return girdle_on_stone_; }
  // The meets the re-placed tier passed through, in target order.
  const std::vector<std::uint64_t>& edited_meets() const noexcept { return edited_meets_; }
  // The largest distance of a corner from the centre, at least 1.
  double scale() const noexcept { return scale_; }

  // The distance within which a corner lies on a plane; every live-stone
  // measure is this, this times the scale, or ten times that.
  static double tolerance();

  // Each copy of the tier's first facet: its index and unit normal.
  static std::vector<CopyNormal> facet_normals(const domain::Tier& tier);

  // The mast a new tier starts with, resting where it first touches the
  // stone.
  Mast new_mast(domain::FacetSide side, double angle, std::uint32_t fold) const;
  // The mast of the re-placed tier as it stood, or a fixed default.
  Mast edit_mast() const;

  MeetDepths meet_depths(const Mast& mast) const;
  // The depth at which the facet just touches the stone; none without meets.
  std::optional<double> touch_depth(const Mast& mast) const;
  // The next meet depth outwards or inwards from the mast's depth.
  std::optional<double> jump(const Mast& mast, bool outward) const;

  // The meet is named by a facet of a preform tier: a corner of the blank.
  bool on_blank(std::uint64_t meet) const;
  // The construction point a lock on the meet holds: a fixed point at a
  // corner of the blank, else the meet's facets; none for an unnamed meet.
  std::optional<domain::ConstructionPoint> anchor(std::uint64_t meet) const;

  // --- Locks and picking -------------------------------------------------

  // The mast with a hand lock on the point, refused for a point already
  // locked, a symmetric copy of a lock, or, where the locks solve the index,
  // a point off the base facet.
  base::Expected<LockPlacement> with_lock(Mast mast, const domain::ConstructionPoint& point) const;
  // `with_lock`, refused when three hand locks are held.
  base::Expected<LockPlacement> place_point(const Mast& mast,
                                            const domain::ConstructionPoint& point) const;
  // A lock on a meet; unless `anywhere`, only on a meet the facet reaches at
  // its present depth.
  base::Expected<LockPlacement> place_meet(const Mast& mast, std::uint64_t meet,
                                           bool anywhere) const;
  // A lock at `ratio` of the way along the edge from one meet to another.
  base::Expected<LockPlacement> place_edge(const Mast& mast, std::uint64_t from, std::uint64_t to,
                                           double ratio) const;
  // The point at `ratio` (0 to 1) from one named meet to another.
  base::Expected<domain::ConstructionPoint> between(std::uint64_t from, std::uint64_t to,
                                                    double ratio) const;

  // The meets a lock could hold the facet to, best first, one per symmetry
  // class of the tier on the mast. `view` points from the stone towards the
  // viewer.
  PickCandidates pick_candidates(const Mast& mast, const geometry::Vec3& view) const;
  // Every face at the meet turns away from the view.
  bool behind(std::uint64_t meet, const geometry::Vec3& view) const;
  // The candidate whose meet (or copy) on the first face the ray hits lies
  // nearest the hit point.
  std::optional<std::uint64_t> pick_ray(const PickCandidates& candidates,
                                        const geometry::Vec3& origin,
                                        const geometry::Vec3& direction) const;

  // --- Cut outcome and assessment ----------------------------------------

  // The mast solved through its locks; unchanged without locks. Fails with
  // the solver's diagnostics.
  base::Expected<Mast> fold(Mast mast) const;
  // What the (already solved) mast would cut.
  CutOutcome outcome_of_folded(const Mast& mast) const;
  // What the mast, solved, would cut; none when it does not solve.
  std::optional<CutOutcome> outcome(const Mast& mast) const;
  // The tiers of the stone that would lose every face to facets of these
  // normals at `depth`; preform tiers only `with_preform`.
  std::vector<CutOutcome::Away> cut_away_by(const std::vector<CopyNormal>& normals, double depth,
                                            bool with_preform) const;
  // A mast without locks rested on the first named meet its depth reaches.
  Landing land(const Mast& mast) const;
  // The meets the re-placed tier passed through that it no longer reaches
  // in its new placement.
  std::vector<LostMeet> meets_lost(const domain::Tier& tier) const;
  // The tier `tier` of the previewed design (and `solid`, its
  // reconstruction), assessed against this stone.
  LiveAssessment assess(const domain::Design& design, const geometry::Solid& solid,
                        const base::TierId& tier) const;

 private:
  LiveStone() = default;

  double same_point_distance() const noexcept { return 10.0 * tolerance() * scale_; }
  double least_area() const noexcept { return 1e-6 * scale_ * scale_; }
  bool on_mast_half(const Mast& mast, const geometry::Vec3& position) const;

  domain::Design design_;
  domain::Design stone_;
  geometry::Solid solid_;
  std::vector<StoneMeet> meets_;
  std::optional<domain::Tier> edited_;
  std::vector<base::TierId> tiers_on_stone_;
  bool girdle_on_stone_ = false;
  std::vector<std::uint64_t> edited_meets_;
  double scale_ = 1.0;
  // Derived once from the stone: its facet planes, on which every point is
  // evaluated and every lock solved, and the tier of each of its facets.
  FacetPlanes planes_;
  std::unordered_map<std::string, base::TierId> facet_tiers_;
};

// How a tier of a design is placed: its construction's points, where they
// evaluate and on which copy they are read, what the construction solves,
// and the tiers that follow it.
struct TierReadout {
  struct Point {
    domain::ConstructionPoint point;
    std::optional<geometry::Vec3> position;  // none when it does not evaluate
    std::uint32_t index = 0;                 // gear index of the copy it is read on
    double distance = 0.0;                   // |copy normal · position − the tier's offset|

    friend bool operator==(const Point&, const Point&) = default;
  };
  struct Solves {
    bool angle_solved = false;
    bool index_solved = false;

    friend bool operator==(const Solves&, const Solves&) = default;
  };

  std::optional<domain::ConstructionKind> kind;
  bool from_file = false;  // for a tier without a construction
  std::vector<Point> points;
  std::optional<Solves> solves;
  std::vector<base::TierId> followers;
  base::Diagnostics diagnostics;  // of the points that did not evaluate

  friend bool operator==(const TierReadout&, const TierReadout&) = default;
};

TierReadout readout(const domain::Design& design, const base::TierId& tier);

// The ordered ids of the tiers with a face on the solid whose area exceeds
// 1e-6 of the square of the solid's largest corner distance.
std::vector<base::TierId> tiers_on(const domain::Design& design, const geometry::Solid& solid);

// The meets the tier, re-placed as given, would lose on the design.
base::Expected<std::vector<LostMeet>> meets_lost(const domain::Design& design,
                                                 const domain::Tier& tier);

}  // namespace orvel::authoring
