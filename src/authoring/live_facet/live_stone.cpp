// The live stone a tier is placed on: creation, the mast it offers and its meets.
#include "authoring/live_facet/detail/live_stone.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "authoring/kernel/kernel.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace {

// Builds the stone that a tier is placed on and answers the basic questions about it. Creation
// copies the design, takes out the re-placed tier and its followers, reconstructs what remains,
// and derives the meets, planes and scale from that one result, so meet indexes stay valid for the
// life of the object. The mast functions turn a tier or a few starting values into a `Mast`, and
// the depth queries turn a mast back into facet normals measured against the stored meets. The
// readout at the end works on a plain design and needs no live stone.
double farthest_corner(const geometry::Solid& solid) {
  double farthest = 0.0;
  for (const geometry::Vertex& vertex : solid.vertices)
    farthest = std::max(farthest, length(vertex.position));
  return farthest;
}

// `on_stone` must be in ascending order because it is searched by bisection; `tiers_on` delivers
// it that way. A preform tier on the girdle side does not count as cut.
bool has_cut_girdle(const std::vector<domain::Tier>& tiers,
                    const std::vector<base::TierId>& on_stone) {
  return std::any_of(tiers.begin(), tiers.end(), [&](const domain::Tier& tier) {
    return tier.side == domain::FacetSide::girdle && tier.kind != domain::TierKind::preform &&
           std::binary_search(on_stone.begin(), on_stone.end(), tier.id);
  });
}

// The pointer refers into the design's own tier vector, so it must not be used after tiers are
// erased or the design is moved.
const domain::Tier* find_tier(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

}  // namespace

// Faces are matched to tiers through the text of their facet identity, so one sufficiently large
// face is enough to list its tier. Collecting into an ordered set removes duplicates and gives the
// ascending order that callers search by.
std::vector<base::TierId> tiers_on(const domain::Design& design, const geometry::Solid& solid) {
  const double reach = farthest_corner(solid);
  // The threshold grows with the square of the size, as areas do: with a farthest corner at 2 it
  // is 4e-6, so a sliver of 3e-6 does not put its tier on the stone.
  const double least = 1e-6 * reach * reach;
  std::unordered_set<std::string> faces;
  for (const geometry::Face& face : solid.faces) {
    if (face.area > least) faces.insert(face.id);
  }
  std::set<base::TierId> on;
  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
  for (const domain::FacetInstance& instance : expansion->facets) {
    if (faces.contains(instance.semantic_id.to_string())) on.insert(instance.semantic_id.tier_id);
  }
  return {on.begin(), on.end()};
}

base::Expected<LiveStone> LiveStone::create(domain::Design design,
                                            std::optional<base::TierId> tier) {
  LiveStone live;
  live.stone_ = design;
  if (tier) {
    const domain::Tier* edited = find_tier(live.stone_, *tier);
    if (edited == nullptr)
      return base::failure<LiveStone>(error("tier_not_found", tier->to_string()));
    // Copied out before the erase below, which removes this tier from the vector `edited` points
    // into.
    live.edited_ = *edited;
    // The tiers built on the re-placed tier move with it: they are set
    // aside until it is cut again.
    std::set<base::TierId> removed;
    // Followers are looked up in the untouched `design`, which still holds the tier they depend
    // on; `stone_` is about to lose it.
    for (const base::TierId& follower : followers(design, *tier)) removed.insert(follower);
    removed.insert(*tier);
    std::erase_if(live.stone_.tiers, [&](const domain::Tier& t) { return removed.contains(t.id); });
    // The sequence entries go together with their tiers, so no entry is left naming a tier that
    // was just removed.
    std::erase_if(
        live.stone_.cutting_sequence.entries,
        [&](const domain::CuttingSequenceEntry& entry) { return removed.contains(entry.tier_id); });
  }
  // Moved only now, since the follower lookup above still reads `design`.
  live.design_ = std::move(design);

  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(live.stone_);
  if (!rebuilt.reconstruction.solid) {
    return base::failure<LiveStone>(
        error("live_facet_stone_invalid", live.edited_ ? live.edited_->name : std::string()));
  }
  live.solid_ = std::move(*rebuilt.reconstruction.solid);

  if (live.edited_) {
    // Which tiers are on the stone is judged on the whole design, so a
    // follower cut away by the new placement can be told.
    const geometry::DesignReconstruction whole = geometry::reconstruct_design(live.design_);
    // When the whole design does not reconstruct, creation still succeeds, with no tiers listed
    // and no girdle on the stone.
    if (whole.reconstruction.solid) {
      live.tiers_on_stone_ = tiers_on(live.design_, *whole.reconstruction.solid);
      live.girdle_on_stone_ = has_cut_girdle(live.design_.tiers, live.tiers_on_stone_);
    }
  } else {
    live.tiers_on_stone_ = tiers_on(live.stone_, live.solid_);
    live.girdle_on_stone_ = has_cut_girdle(live.stone_.tiers, live.tiers_on_stone_);
  }

  // The floor of 1 keeps the tolerances and areas multiplied by the scale from shrinking towards
  // zero on a tiny stone.
  live.scale_ = std::max(1.0, farthest_corner(live.solid_));
  live.meets_ = stone_meets(live.stone_, live.solid_, {}, 0.0);
  live.planes_ = FacetPlanes(live.stone_);
  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(live.stone_);
  for (const domain::FacetInstance& instance : expansion->facets) {
    live.facet_tiers_.emplace(instance.semantic_id.to_string(), instance.semantic_id.tier_id);
  }

  if (live.edited_) {
    // The old placement is measured against the stone without the tier, so these are indexes into
    // `meets_` that stay comparable with a new placement.
    const MeetDepths depths(live.meets_, facet_normals(*live.edited_), tolerance());
    for (const MeetTarget& target : depths.targets(live.edited_->generator.offset)) {
      // `targets` lists a meet once for each copy that reaches it; only the first mention is kept,
      // which preserves target order.
      if (std::find(live.edited_meets_.begin(), live.edited_meets_.end(), target.meet) ==
          live.edited_meets_.end()) {
        live.edited_meets_.push_back(target.meet);
      }
    }
  }
  return base::Expected<LiveStone>(std::move(live));
}

double LiveStone::tolerance() {
  return geometry::design_reconstruction_options().policy.vertex_plane_distance;
}

std::vector<CopyNormal> LiveStone::facet_normals(const domain::Tier& tier) {
  std::vector<CopyNormal> normals;
  for (const FacetCopy& copy : facet_copies(tier)) normals.push_back({copy.index, copy.normal});
  return normals;
}

Mast LiveStone::new_mast(domain::FacetSide side, double angle, std::uint32_t fold) const {
  Mast mast;
  mast.gear = design_.gear.count == 0 ? 96 : design_.gear.count;
  mast.side = side;
  mast.representation = domain::IndexRepresentation::orbit;
  mast.indexes = {mast.gear};
  mast.mirror = false;
  mast.turn = 0.0;
  mast.two_point_solve = TwoPointSolve::angle;
  mast.nearest_fold = 0;
  const bool flat = side == domain::FacetSide::table || side == domain::FacetSide::culet;
  if (side == domain::FacetSide::girdle) {
    mast.angle = pi / 2;
  } else if (flat) {
    mast.angle = 0.0;
  } else {
    mast.angle = angle;
  }
  // Zero is ruled out before the remainder is taken. On a gear of 96 a fold of 8 is kept, while 7
  // leaves a remainder of 5 and falls back to 1, as does a table or culet.
  mast.fold = (!flat && fold != 0 && mast.gear % fold == 0) ? fold : 1;
  // A new facet starts where it first touches the stone.
  mast.depth = touch_depth(mast).value_or(1.0);
  return mast;
}

Mast LiveStone::edit_mast() const {
  Mast mast;
  if (!edited_) {
    mast.side = domain::FacetSide::pavilion;
    mast.gear = 96;
    mast.representation = domain::IndexRepresentation::orbit;
    mast.indexes = {96};
    mast.fold = 8;
    mast.depth = 1.0;
    return mast;
  }
  const domain::Tier& tier = *edited_;
  mast.side = tier.side;
  mast.gear = tier.gear.count;
  mast.representation = tier.generator.representation;
  mast.indexes = domain::notches(tier.generator.listing);
  mast.fold = tier.radial_fold;
  mast.mirror = tier.bilateral_mirror;
  mast.angle = tier.generator.mast_angle_radians;
  mast.turn = domain::generator_turn(tier);
  mast.depth = tier.generator.offset;
  if (const std::optional<domain::Construction>& construction = tier.generator.construction) {
    // Points become locks only when the construction follows them; otherwise the mast starts
    // unlocked at the tier's stored angle and depth.
    if (domain::follows_points(*construction)) {
      for (const domain::ConstructionPoint& point : construction->points) {
        mast.locks.push_back({point, LockState::hand});
      }
    }
    if (construction->kind == domain::ConstructionKind::angle_two_points) {
      mast.two_point_solve = TwoPointSolve::index;
    }
  }
  const domain::IndexSymmetry symmetry = domain::classify_indexes(tier);
  // Non-zero only for an uneven pattern, where it remembers the fold that the listed notches
  // approximate.
  mast.nearest_fold = symmetry.pattern == domain::IndexPattern::uneven ? symmetry.fold : 0;
  return mast;
}

MeetDepths LiveStone::meet_depths(const Mast& mast) const {
  // The normals are rebuilt from the mast on each call, so nothing needs refreshing when the mast
  // changes.
  return MeetDepths(meets_, facet_normals(tier_for(mast, nullptr)), tolerance());
}

std::optional<double> LiveStone::touch_depth(const Mast& mast) const {
  // Checked here because `touch` returns 0 without meets, which could not be told from a real
  // depth.
  if (meets_.empty()) return std::nullopt;
  return meet_depths(mast).touch();
}

std::optional<double> LiveStone::jump(const Mast& mast, bool outward) const {
  return meet_depths(mast).next(mast.depth, outward);
}

// One preform facet among those naming the meet is enough. An index out of range or an unnamed
// meet gives false, so false alone does not mean the meet has a name.
bool LiveStone::on_blank(std::uint64_t meet) const {
  if (meet >= meets_.size() || !meets_[meet].defining) return false;
  for (const domain::FacetReference& reference : meets_[meet].defining->facets) {
    const domain::Tier* tier = find_tier(stone_, reference.tier_id);
    if (tier != nullptr && tier->kind == domain::TierKind::preform) return true;
  }
  return false;
}

std::optional<domain::ConstructionPoint> LiveStone::anchor(std::uint64_t meet) const {
  // This check also guards the dereference at the end, since `on_blank` answers false for an
  // unnamed meet too.
  if (meet >= meets_.size() || !meets_[meet].defining) return std::nullopt;
  if (on_blank(meet)) {
    // A corner of the virtual blank is locked by where it is: the blank
    // itself is not cut into the design.
    const geometry::Vec3& p = meets_[meet].position;
    return domain::FixedPoint{p.x, p.y, p.z};
  }
  return *meets_[meet].defining;
}

// An unknown id gives an empty readout rather than an error. A point that does not evaluate keeps
// its place in the list without a position, and its diagnostics are gathered while the remaining
// points are still read.
TierReadout readout(const domain::Design& design, const base::TierId& id) {
  TierReadout result;
  const domain::Tier* tier = find_tier(design, id);
  if (tier == nullptr) return result;
  result.followers = followers(design, id);
  const std::optional<domain::Construction>& construction = tier->generator.construction;
  if (!construction) {
    result.from_file = domain::from_file(*tier);
    return result;
  }
  const domain::ConstructionKind kind = construction->kind;
  result.kind = kind;
  result.solves = TierReadout::Solves{domain::solves_angle(kind),
                                      kind == domain::ConstructionKind::angle_two_points ||
                                          kind == domain::ConstructionKind::three_points};
  const std::vector<FacetCopy> copies = facet_copies(*tier);
  const FacetPlanes planes(design);
  for (const domain::ConstructionPoint& point : construction->points) {
    TierReadout::Point read{point, std::nullopt, 0, 0.0};
    base::Expected<geometry::Vec3> position = evaluate_point(planes, point);
    if (!position) {
      result.diagnostics.insert(result.diagnostics.end(), position.error().begin(),
                                position.error().end());
      result.points.push_back(std::move(read));
      continue;
    }
    read.position = *position;
    const std::vector<PointReading> readings = reading(*tier, kind, {*position});
    // `copy` is a position in `copies`, not a gear index; the gear index is taken from that entry.
    // Without a reading the first copy is used, and the bounds check covers a tier with no copies.
    const std::size_t k = readings.empty() ? 0 : readings.front().copy;
    if (k < copies.size()) {
      read.index = copies[k].index;
      // Measured at the point itself, not at its image on the first copy.
      read.distance = std::abs(dot(copies[k].normal, *position) - tier->generator.offset);
    }
    result.points.push_back(std::move(read));
  }
  return result;
}

}  // namespace orvel::authoring
