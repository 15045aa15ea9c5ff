// The whole-design transform entry: checks the request, gives every tier its
// map, maps and lists the facets again, and carries the constructions.

#include "authoring/transform/transform.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "authoring/kernel/kernel.hpp"
#include "authoring/transform/detail/adaptations.hpp"
#include "authoring/transform/detail/carry.hpp"
#include "authoring/transform/detail/transform_error.hpp"
#include "authoring/transform/detail/facet_mapping.hpp"
#include "authoring/transform/detail/retier.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace {

using detail::TierMaps;
using detail::transform_error;

// The notch position a facet is listed from, given whether its tier moves.
using PositionRule = std::function<std::optional<double>(const domain::LaidFacet&, bool has_map)>;

// Index and fraction as one number in notches: index 12 with fraction 0.25 gives 12.25.
double laid_position(const domain::LaidFacet& facet) {
  return static_cast<double>(facet.index) + facet.fraction;
}

TierMaps every_tier(DesignMap map) {
  return [map](const domain::Tier&) { return std::optional<DesignMap>(map); };
}

// A tier outside the half gets no map at all rather than an identity map. Position rules see that
// difference through has_map, which is how rotate leaves the other half's notches alone.
TierMaps tiers_of_half(DesignMap map, DesignHalf half) {
  return [map, half](const domain::Tier& tier) {
    return in_half(tier, half) ? std::optional<DesignMap>(map) : std::nullopt;
  };
}

TierMaps no_tier() {
  return [](const domain::Tier&) { return std::optional<DesignMap>(); };
}

DesignMap linear_map(const geometry::Mat3& linear) { return DesignMap{linear, {}}; }

using base::decimal;

template <class T>
base::Expected<T> refused(base::Code code, const domain::Design& design) {
  return base::failure<T>(transform_error(code, design.stable_key));
}

// Maps every laid facet of every tier through its tier's map (the identity
// for a tier without one), with the notch position the rule gives.
base::Expected<std::vector<MappedFacet>> map_where(const domain::Design& design,
                                                   const TierMaps& maps,
                                                   const PositionRule& position) {
  std::vector<MappedFacet> mapped;
  for (const domain::Tier& tier : design.tiers) {
    const std::optional<DesignMap> own = maps(tier);
    const DesignMap map = own.value_or(DesignMap{});
    // Normals need the inverse transpose to stay perpendicular to their faces under an uneven
    // stretch: doubling x takes the direction (1, 1, 0) to (0.5, 1, 0). It depends only on the
    // tier's map, so it is worked out once per tier.
    const geometry::Mat3 normals = geometry::inverse_transpose(map.linear);
    const std::vector<domain::LaidFacet> layout = domain::facet_layout(tier);
    const std::vector<std::string> names = domain::facet_file_names(tier);
    for (std::size_t i = 0; i < layout.size(); ++i) {
      // The name list may be shorter than the layout; facets past its end are mapped with an empty
      // name.
      const std::string name = i < names.size() ? names[i] : std::string();
      auto one = map_one(tier, layout[i], name, map, normals, position(layout[i], own.has_value()));
      if (!one) return std::unexpected(std::move(one.error()));
      mapped.push_back(std::move(*one));
    }
  }
  return mapped;
}

// The path shared by the transforms that map each facet once: map the facets, list them again in
// tiers, then carry the constructions. carried_maps is separate from maps because regear moves
// facets through the identity yet hands carry no map.
base::Expected<Transformed> pipeline(const domain::Design& design, const TierMaps& maps,
                                     const PositionRule& position, IndexPolicy policy,
                                     std::uint32_t gear, const TierMaps& carried_maps,
                                     const Tolerances& tolerances) {
  auto mapped = map_where(design, maps, position);
  if (!mapped) return std::unexpected(std::move(mapped.error()));
  Transformed result = retier(design, *mapped, policy, gear, tolerances);
  detail::carry(result, policy, carried_maps, tolerances);
  return result;
}

// Empty when the design does not close into a solid, so callers must test the result before
// measuring anything on it.
std::optional<geometry::Solid> solid_of(const domain::Design& design) {
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (rebuilt.reconstruction.status != geometry::ReconstructionStatus::closed) return std::nullopt;
  return std::move(rebuilt.reconstruction.solid);
}

// Turns a half or the whole design by a number of notches, which may be fractional. With
// keep_outline set, a half may only turn by a whole number of notches that brings its border onto
// itself.
base::Expected<Transformed> rotate(const domain::Design& design, const Rotate& request,
                                   IndexPolicy policy, const Tolerances& tolerances) {
  if (!std::isfinite(request.notches)) return refused<Transformed>("invalid_transform", design);
  // At least 1, so that a gear count of 0 cannot cause a division by zero below.
  const double g = std::max(static_cast<double>(design.gear.count), 1.0);
  // Full turns drop out and the sign stays: on a 96 gear, 100 becomes 4 and -100 becomes -4.
  const double r = std::fmod(request.notches, g);
  if (request.half != DesignHalf::whole && request.keep_outline) {
    const std::vector<std::uint32_t> turns = outline_keeping_turns(design, request.half);
    // Brings the turn into 0 to g - 1 to compare it with the list: -4 on a 96 gear becomes 92. The
    // second fmod is needed because 95.7 rounds up to 96, which must count as 0.
    double whole = std::fmod(std::round(r), g);
    if (whole < 0.0) whole += g;
    const auto k = static_cast<std::uint32_t>(whole);
    if (std::fabs(r - std::round(r)) > 1e-12 ||
        std::find(turns.begin(), turns.end(), k) == turns.end()) {
      // The list is ascending and starts with 0, so the first entry other than 0 is the smallest
      // turn that would be accepted. The message carries an empty text if there is none.
      const auto repeat = std::find_if(turns.begin(), turns.end(), [](auto t) { return t != 0; });
      base::Diagnostic diagnostic = transform_error("rotation_breaks_outline", design.stable_key);
      diagnostic.parameters.push_back({"turn", decimal(k)});
      diagnostic.parameters.push_back({"repeats", repeat == turns.end() ? "" : decimal(*repeat)});
      return base::failure<Transformed>(std::move(diagnostic));
    }
  }
  const double theta = r * two_pi / g;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const DesignMap map = linear_map(geometry::Mat3{{c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0}});
  const TierMaps maps = tiers_of_half(map, request.half);
  const PositionRule position = [r](const domain::LaidFacet& facet, bool has_map) {
    // Listed notches advance by the same r that gives theta, so index and azimuth stay in step.
    // The sum is not wrapped here: notch 95 turned by 4 is passed on as 99.
    return std::optional<double>(laid_position(facet) + (has_map ? r : 0.0));
  };
  return pipeline(design, maps, position, policy, design.gear.count, maps, tolerances);
}

// Moves the chosen centre to the origin. The centre comes from a meeting point, a given point, or
// the solid's bounds or volume, and only the last two need the design to close.
base::Expected<Transformed> center(const domain::Design& design, const Center& request,
                                   IndexPolicy policy, const Tolerances& tolerances) {
  geometry::Vec3 centre{};
  if (request.meet) {
    // A meeting point makes sense only when centring on a point, so a request that combines it
    // with bounds or volume is refused.
    if (request.on != CenterOn::point) return refused<Transformed>("invalid_transform", design);
    auto evaluated = evaluate_point(design, *request.meet);
    if (!evaluated) return std::unexpected(std::move(evaluated.error()));
    centre = *evaluated;
  } else if (request.on == CenterOn::point) {
    centre = request.point;
  } else {
    const std::optional<geometry::Solid> solid = solid_of(design);
    if (!solid) return refused<Transformed>("invalid_transform", design);
    centre = request.on == CenterOn::bounds ? geometry::bounds_center(*solid)
                                            : geometry::volume_centroid(*solid);
  }
  DesignMap map;
  // Each axis is moved only if asked for: a centre of (0.1, 0, 0.3) with just z chosen gives a
  // shift of (0, 0, -0.3).
  map.translation = {request.axes.x ? -centre.x : 0.0, request.axes.y ? -centre.y : 0.0,
                     request.axes.z ? -centre.z : 0.0};
  const TierMaps maps = every_tier(map);
  // A shift changes offsets but turns no facet, so every facet keeps its notch.
  const PositionRule position = [](const domain::LaidFacet& facet, bool) {
    return std::optional<double>(laid_position(facet));
  };
  return pipeline(design, maps, position, policy, design.gear.count, maps, tolerances);
}

// The laid facet's own identity: its tier and its place in that tier's
// layout. Two facets of a tier can share an index (a mirrored pair with a
// fraction); keying by index alone would judge one by the other's face.
struct LaidKey {
  base::TierId tier;
  std::uint32_t ordinal = 0;
  // Orders by tier and then by ordinal, which std::map needs for its keys.
  friend auto operator<=>(const LaidKey&, const LaidKey&) = default;
};

// Keeps the facets whose faces reach the chosen side, adds their images from the other side, and
// removes tiers left with nothing. It calls map_one itself instead of using pipeline, since one
// facet can yield two mapped ones.
base::Expected<Transformed> reflect(const domain::Design& design, const Reflect& request,
                                    IndexPolicy policy, const Tolerances& tolerances) {
  const std::optional<geometry::Solid> solid = solid_of(design);
  if (!solid) return refused<Transformed>("invalid_transform", design);

  const bool on_y = request.mirror == 0;
  std::set<std::string> kept_faces;
  for (const geometry::Face& face : solid->faces) {
    // One vertex clearly past the line is enough, so a face that crosses it is kept whichever side
    // is chosen. The margin of 1e-9 stops faces that merely touch the line from counting.
    const bool reaches = std::any_of(face.loop.begin(), face.loop.end(), [&](std::uint64_t v) {
      const geometry::Vec3& p = solid->vertices[v].position;
      const double tested = on_y ? p.y : p.x;
      return request.keep_positive ? tested > 1e-9 : tested < -1e-9;
    });
    if (reaches) kept_faces.insert(face.id);
  }
  if (kept_faces.empty()) return refused<Transformed>("reflect_keeps_nothing", design);

  // Leads from a facet's place in its layout to the text that names its face in the solid, so the
  // kept faces can be matched to laid facets.
  std::map<LaidKey, std::string> text_of;
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    text_of[{facet.semantic_id.tier_id, facet.semantic_id.ordinal}] = facet.semantic_id.to_string();
  }

  // Through the axis means a half turn about z, which flips both x and y; otherwise just the
  // tested coordinate changes sign.
  const geometry::Mat3 image = request.through_axis ? geometry::Mat3::diagonal(-1.0, -1.0, 1.0)
                               : on_y               ? geometry::Mat3::diagonal(1.0, -1.0, 1.0)
                                                    : geometry::Mat3::diagonal(-1.0, 1.0, 1.0);
  const DesignMap identity_map;
  const DesignMap image_map = linear_map(image);
  const geometry::Mat3 identity_normals = geometry::inverse_transpose(identity_map.linear);
  const geometry::Mat3 image_normals = geometry::inverse_transpose(image);

  std::vector<MappedFacet> mapped;
  std::vector<base::TierId> dropped;
  for (const domain::Tier& tier : design.tiers) {
    const std::vector<domain::LaidFacet> layout = domain::facet_layout(tier);
    const std::vector<std::string> names = domain::facet_file_names(tier);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < layout.size(); ++i) {
      // A facet that has no face on the solid is not found among the kept faces, so it is left out
      // along with those on the other side.
      const auto text = text_of.find({tier.id, static_cast<std::uint32_t>(i)});
      if (text != text_of.end() && kept_faces.contains(text->second)) kept.push_back(i);
    }
    if (kept.empty()) {
      if (tier.kind != domain::TierKind::preform) dropped.push_back(tier.id);
      continue;
    }
    // Marks where this tier's facets begin, so the search for repeats below does not compare
    // against other tiers.
    const std::size_t first_of_tier = mapped.size();
    // All originals of the tier go in before any image. An image can then be recognised as a
    // repeat of any kept facet, including one later in the layout.
    for (const std::size_t i : kept) {
      const std::string name = i < names.size() ? names[i] : std::string();
      auto one =
          map_one(tier, layout[i], name, identity_map, identity_normals, laid_position(layout[i]));
      if (!one) return std::unexpected(std::move(one.error()));
      mapped.push_back(std::move(*one));
    }
    const double g = std::max(static_cast<double>(tier.gear.count), 1.0);
    for (const std::size_t i : kept) {
      const double p = laid_position(layout[i]);
      // On a 96 gear, a facet at notch 10 goes to 58 by the half turn, to -10 when y flips, and to
      // 38 when x flips. Negative positions are passed on as they are.
      const double image_position = request.through_axis ? g / 2.0 + p : on_y ? -p : g / 2.0 - p;
      const std::string name = i < names.size() ? names[i] : std::string();
      auto one = map_one(tier, layout[i], name, image_map, image_normals, image_position);
      if (!one) return std::unexpected(std::move(one.error()));
      const bool repeated = std::any_of(
          mapped.begin() + static_cast<std::ptrdiff_t>(first_of_tier), mapped.end(),
          [&](const MappedFacet& earlier) {
            // Two facets are the same when side, angle, offset and azimuth agree within 1e-9. The
            // remainder makes azimuths just above 0 and just below a full turn count as
            // neighbours, and a flat facet ignores azimuth because its direction means nothing.
            // This is what keeps a facet centred on the mirror line from being doubled.
            return earlier.tier == one->tier && earlier.side == one->side &&
                   std::fabs(earlier.mast_angle - one->mast_angle) <= 1e-9 &&
                   std::fabs(earlier.offset - one->offset) <= 1e-9 &&
                   (earlier.mast_angle < 1e-9 ||
                    std::fabs(std::remainder(earlier.azimuth - one->azimuth, two_pi)) < 1e-9);
          });
      if (!repeated) mapped.push_back(std::move(*one));
    }
  }

  Transformed result = retier(design, mapped, policy, design.gear.count, tolerances);
  const auto is_dropped = [&](const base::TierId& id) {
    return std::find(dropped.begin(), dropped.end(), id) != dropped.end();
  };
  // Dropped tiers leave the tier list and the cutting sequence together, so no entry names a tier
  // that is gone. This happens before carry, which then works on the remaining tiers alone.
  std::erase_if(result.design.tiers, [&](const domain::Tier& tier) { return is_dropped(tier.id); });
  std::erase_if(result.design.cutting_sequence.entries,
                [&](const domain::CuttingSequenceEntry& e) { return is_dropped(e.tier_id); });
  result.dropped_tiers = dropped;
  detail::carry(result, policy, no_tier(), tolerances);
  return result;
}

// Leaves every plane where it is through the identity map and changes just the notch numbers,
// translated from the old gear to the new one by remap.
base::Expected<Transformed> regear(const domain::Design& design, const Regear& request,
                                   IndexPolicy policy, const Tolerances& tolerances) {
  // Checked before anything else, because the new count is the target that every position is
  // converted to.
  if (request.gear == 0) return refused<Transformed>("transform_gear_zero", design);
  const std::uint32_t from = design.gear.count;
  const std::uint32_t to = request.gear;
  const PositionRule position = [from, to](const domain::LaidFacet& facet, bool) {
    const double p = laid_position(facet);
    // Splits the position into a whole notch and the part above it, the form remap takes together
    // with the old gear: 12.25 gives 12 and 0.25.
    const double whole = std::floor(p);
    const domain::Remapped moved =
        domain::remap({static_cast<std::uint32_t>(whole), p - whole, from}, to);
    return std::optional<double>(static_cast<double>(moved.position.index) +
                                 moved.position.fraction);
  };
  return pipeline(design, every_tier(DesignMap{}), position, policy, to, no_tier(), tolerances);
}

// Picks the handler by the type held in the request. Simple maps are built here, while the others
// have their own functions.
base::Expected<Transformed> transform_listed(const domain::Design& design,
                                             const TransformRequest& request, IndexPolicy policy,
                                             const Tolerances& tolerances) {
  // The rule for transforms that leave each facet's azimuth alone, here the flip and the tangent
  // ratio.
  const PositionRule keep = [](const domain::LaidFacet& facet, bool) {
    return std::optional<double>(laid_position(facet));
  };
  if (const auto* stretch = std::get_if<Stretch>(&request)) {
    // Written as a negated comparison so that NaN is refused as well. A factor of 0 would flatten
    // the stone and leave a matrix with no inverse for the normals.
    if (!(stretch->factor > 0.0) || !std::isfinite(stretch->factor)) {
      return refused<Transformed>("transform_factor_invalid", design);
    }
    const geometry::Mat3 linear = stretch->line == 0
                                      ? geometry::Mat3::diagonal(stretch->factor, 1.0, 1.0)
                                      : geometry::Mat3::diagonal(1.0, stretch->factor, 1.0);
    const TierMaps maps = every_tier(linear_map(linear));
    // No position is given for a stretched facet, because stretching one horizontal axis turns the
    // normals and the old notch no longer fits. Doubling x moves a normal at 45 degrees to about
    // 63.4 degrees.
    const PositionRule from_azimuth = [](const domain::LaidFacet& facet, bool has_map) {
      return has_map ? std::nullopt : std::optional<double>(laid_position(facet));
    };
    return pipeline(design, maps, from_azimuth, policy, design.gear.count, maps, tolerances);
  }
  if (const auto* turn = std::get_if<Rotate>(&request)) {
    return rotate(design, *turn, policy, tolerances);
  }
  if (const auto* centring = std::get_if<Center>(&request)) {
    return center(design, *centring, policy, tolerances);
  }
  if (const auto* mirror = std::get_if<Reflect>(&request)) {
    return reflect(design, *mirror, policy, tolerances);
  }
  if (std::holds_alternative<Flip>(request)) {
    // Negating z swaps up and down without turning any facet about the axis, so the notches are
    // kept.
    const TierMaps maps = every_tier(linear_map(geometry::Mat3::diagonal(1.0, 1.0, -1.0)));
    return pipeline(design, maps, keep, policy, design.gear.count, maps, tolerances);
  }
  if (const auto* gear = std::get_if<Regear>(&request)) {
    return regear(design, *gear, policy, tolerances);
  }
  if (const auto* ratio = std::get_if<TangentRatio>(&request)) {
    auto maps = detail::tangent_maps(design, *ratio);
    if (!maps) return std::unexpected(std::move(maps.error()));
    // The maps scale and shift heights only, so azimuths and therefore notches are unchanged.
    return pipeline(design, *maps, keep, policy, design.gear.count, *maps, tolerances);
  }
  // Relies on RoundAngles being the one alternative left. A new request type without its own
  // branch above would make std::get throw here.
  return detail::round_angles(design, std::get<RoundAngles>(request), tolerances);
}

}  // namespace

// The table counts with the crown and the culet with the pavilion. A tier on any other side
// belongs to neither half and is matched by whole alone.
bool in_half(const domain::Tier& tier, DesignHalf half) noexcept {
  using domain::FacetSide;
  switch (half) {
    case DesignHalf::whole:
      return true;
    case DesignHalf::crown:
      return tier.side == FacetSide::crown || tier.side == FacetSide::table;
    case DesignHalf::pavilion:
      return tier.side == FacetSide::pavilion || tier.side == FacetSide::culet;
  }
  return false;
}

// Runs the requested transform, then applies the checks and finishing steps common to all kinds.
// Errors from the handlers are returned unchanged.
base::Expected<Transformed> transform(const domain::Design& design, const TransformRequest& request,
                                      IndexPolicy policy, const Tolerances& tolerances) {
  auto result = transform_listed(design, request, policy, tolerances);
  if (!result) return result;
  // A tier with more facets than the gear can hold turns an otherwise finished result into a
  // failure. The message names the tier and the gear count of the result, which after a regear is
  // the new one.
  if (result->overfull_tier) {
    base::Diagnostic diagnostic = transform_error("tier_facets_exceed_gear", design.stable_key);
    diagnostic.parameters.push_back({"tier", *result->overfull_tier});
    diagnostic.parameters.push_back({"gear", decimal(result->design.gear.count)});
    return base::failure<Transformed>(std::move(diagnostic));
  }
  detail::unround_moved(*result);
  // The result never has a lower precision than the design that came in.
  result->design.precision = std::max(design.precision, result->design.precision);
  return result;
}

// Lists, in ascending order, the whole-notch turns that bring the border of a half onto itself. A
// square border on a 96 gear gives 0, 24, 48 and 72. The list is empty without a closed solid or
// with a gear of 0; otherwise it contains at least 0.
std::vector<std::uint32_t> outline_keeping_turns(const domain::Design& design, DesignHalf half) {
  const std::optional<geometry::Solid> solid = solid_of(design);
  if (!solid || design.gear.count == 0) return {};

  std::set<base::TierId> tiers;
  for (const domain::Tier& tier : design.tiers) {
    if (in_half(tier, half)) tiers.insert(tier.id);
  }
  std::set<std::string> in_set;
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    if (tiers.contains(facet.semantic_id.tier_id)) in_set.insert(facet.semantic_id.to_string());
  }

  std::vector<geometry::Vec3> outline;
  for (const geometry::Vertex& vertex : solid->vertices) {
    bool inside = false;
    bool outside = false;
    // A vertex lies on the border when at least one of its planes belongs to the half and at least
    // one does not.
    for (const std::string& text : vertex.planes) {
      (in_set.contains(text) ? inside : outside) = true;
    }
    if (inside && outside) outline.push_back(vertex.position);
  }

  std::vector<std::uint32_t> turns;
  const std::uint32_t gear = design.gear.count;
  for (std::uint32_t i = 0; i < gear; ++i) {
    const double theta = static_cast<double>(i) * two_pi / static_cast<double>(gear);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Every border point must land on some border point once turned. If there are no border points
    // the condition holds trivially, and every turn is listed.
    const bool repeats = std::all_of(outline.begin(), outline.end(), [&](const geometry::Vec3& p) {
      const geometry::Vec3 turned{c * p.x - s * p.y, s * p.x + c * p.y, p.z};
      return std::any_of(outline.begin(), outline.end(), [&](const geometry::Vec3& q) {
        // Compares distance in all three dimensions, so points at different heights do not match
        // even if they coincide from above.
        return geometry::length(geometry::subtract(turned, q)) <= 1e-9;
      });
    });
    if (repeats) turns.push_back(i);
  }
  return turns;
}

}  // namespace orvel::authoring
