// Tangent ratios, reference tiers and the rounding of mast angles.

#include "authoring/transform/detail/tangent_ratio.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

#include "authoring/kernel/kernel.hpp"
#include "authoring/transform/detail/adaptations.hpp"
#include "authoring/transform/detail/transform_error.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace {

using detail::transform_error;
using domain::FacetSide;

constexpr double half_pi = pi / 2.0;

// The comparison comes out false for NaN, and isfinite turns away infinity, so one call covers bad
// input of both kinds.
bool positive_finite(double value) { return value > 0.0 && std::isfinite(value); }

// What printf's %g writes: six significant digits, general notation.
std::string general(double value) {
  char buffer[64];
  // to_chars writes no terminating zero, so the string is built from the start of the buffer up to
  // the returned end pointer. Six significant digits with sign and exponent fit well within 64
  // bytes.
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, written.ptr);
}

using base::degrees;

// An empty result means the tier can serve as a reference. Its tangent is the divisor in
// half_ratio and the factor in ratio_angle, so a flat tier (tangent 0) or an upright one (tangent
// without bound) would make both meaningless.
base::Diagnostics reference_check(const domain::Tier& tier) {
  const bool side_ok = tier.side == FacetSide::crown || tier.side == FacetSide::pavilion ||
                       tier.side == FacetSide::table || tier.side == FacetSide::culet;
  const double angle = tier.generator.mast_angle_radians;
  if (side_ok && std::isfinite(angle) && !domain::flat_or_upright(angle, 0.0)) return {};
  return {transform_error("tangent_reference_flat", tier.stable_key)};
}

}  // namespace

// Gives the factor by which heights must grow for the reference tier to reach the wanted angle,
// since scaling heights by k multiplies the tangent of a mast angle by k. The reference is checked
// first, so the division never sees a flat tier.
base::Expected<HalfRatio> half_ratio(const domain::Tier& tier, double angle) {
  if (base::Diagnostics refused = reference_check(tier); !refused.empty()) {
    return std::unexpected(std::move(refused));
  }
  // The comparisons are negated so that NaN lands in the refusal too. Both ends are excluded: the
  // angle must lie strictly between flat and upright.
  if (!(angle > 0.0) || !std::isfinite(angle) || !(angle < half_pi)) {
    return base::failure<HalfRatio>(transform_error("tangent_ratio_invalid", tier.stable_key));
  }
  // With a reference at 45 degrees and a wanted angle of 40 degrees this is 0.8391 / 1, so about
  // 0.839.
  return HalfRatio{std::tan(angle) / std::tan(tier.generator.mast_angle_radians)};
}

// The inverse of half_ratio: a reference at 45 degrees and a ratio of 0.8391 give back about 40
// degrees. It applies the same reference check, so both directions refuse the same tiers.
base::Expected<double> ratio_angle(const domain::Tier& tier, double ratio) {
  if (base::Diagnostics refused = reference_check(tier); !refused.empty()) {
    return std::unexpected(std::move(refused));
  }
  if (!positive_finite(ratio)) {
    return base::failure<double>(transform_error("tangent_ratio_invalid", tier.stable_key));
  }
  return std::atan(std::tan(tier.generator.mast_angle_radians) * ratio);
}

// Chooses the tier whose angle stands for a half: on the crown the one with the largest single
// face seen from above, on the pavilion the one with the smallest mast angle. Returns nothing for
// the whole design or when no tier qualifies.
std::optional<base::TierId> default_reference(const domain::Design& design,
                                              const geometry::Solid& solid, DesignHalf half) {
  if (half != DesignHalf::crown && half != DesignHalf::pavilion) return std::nullopt;

  std::map<base::TierId, const domain::Tier*> tiers;
  for (const domain::Tier& tier : design.tiers) tiers.emplace(tier.id, &tier);
  // Faces of the solid carry only the facet's text identity, so this table leads from that text
  // back to the tier. The pointers refer into the caller's design and hold only while its tier
  // list is unchanged.
  std::unordered_map<std::string, const domain::Tier*> tier_of_text;
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    const auto tier = tiers.find(facet.semantic_id.tier_id);
    if (tier != tiers.end()) tier_of_text.emplace(facet.semantic_id.to_string(), tier->second);
  }

  std::map<base::TierId, double> value_of;
  for (const geometry::Face& face : solid.faces) {
    const auto found = tier_of_text.find(face.id);
    if (found == tier_of_text.end()) continue;
    const domain::Tier& tier = *found->second;
    if (tier.kind == domain::TierKind::preform) continue;
    const double angle = tier.generator.mast_angle_radians;
    // Flat and upright tiers have no usable tangent, so a level table never becomes the reference
    // even though it may have the largest area.
    if (!(angle > 0.0 && angle < half_pi)) continue;
    double value = 0.0;
    if (half == DesignHalf::crown) {
      if (tier.side != FacetSide::crown && tier.side != FacetSide::table) continue;
      value = geometry::top_view_area(solid, face);
    } else {
      if (tier.side != FacetSide::pavilion && tier.side != FacetSide::culet) continue;
      value = angle;
    }
    // A tier counts by its largest face, not by the sum: crown faces of 2.0, 3.5 and 3.0 leave
    // 3.5. On the pavilion every face of a tier brings the same angle, so the maximum changes
    // nothing.
    const auto [slot, fresh] = value_of.emplace(tier.id, value);
    if (!fresh) slot->second = std::max(slot->second, value);
  }

  std::optional<base::TierId> pick;
  double best = 0.0;
  // Walking the design's own tier order, together with the strict comparisons below, gives a tie
  // to the tier listed first rather than to the lowest id.
  for (const domain::Tier& tier : design.tiers) {
    const auto found = value_of.find(tier.id);
    if (found == value_of.end()) continue;
    const bool better =
        !pick || (half == DesignHalf::crown ? found->second > best : found->second < best);
    if (better) {
      pick = tier.id;
      best = found->second;
    }
  }
  return pick;
}

namespace detail {

// Turns the requested ratios into one map per half. The design must rebuild into a closed solid,
// because the level each half is scaled about is measured on that solid.
base::Expected<TierMaps> tangent_maps(const domain::Design& design, const TangentRatio& request) {
  // A ratio left out is valid and leaves its half unmoved; only a ratio that is given must be
  // positive and finite.
  if ((request.crown && !positive_finite(*request.crown)) ||
      (request.pavilion && !positive_finite(*request.pavilion))) {
    return base::failure<TierMaps>(transform_error("tangent_ratio_invalid", design.stable_key));
  }
  const geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (rebuilt.reconstruction.status != geometry::ReconstructionStatus::closed ||
      !rebuilt.reconstruction.solid) {
    return base::failure<TierMaps>(transform_error("invalid_transform", design.stable_key));
  }
  const std::optional<geometry::HalfDatums> datums =
      geometry::half_datums(*rebuilt.reconstruction.solid, 1e-9);
  if (!datums) {
    return base::failure<TierMaps>(transform_error("invalid_transform", design.stable_key));
  }
  // Heights scale by the ratio about the level where the half meets the
  // girdle, so the girdle line stays put and the outline from above is kept.
  const auto about = [](std::optional<double> ratio, double level) -> std::optional<DesignMap> {
    if (!ratio) return std::nullopt;
    // Height z becomes ratio * z + level * (1 - ratio), which returns level for z = level. With
    // level 0.2 and ratio 1.5 the shift is -0.1: height 0.2 stays at 0.2, and 0.6 goes to 0.8.
    return DesignMap{geometry::Mat3::diagonal(1.0, 1.0, *ratio),
                     {0.0, 0.0, level * (1.0 - *ratio)}};
  };
  const std::optional<DesignMap> crown = about(request.crown, datums->crown_datum);
  const std::optional<DesignMap> pavilion = about(request.pavilion, datums->pavilion_datum);
  // Both maps are captured by value because the returned function outlives this call. Tiers in
  // neither half get no map and so stay in place.
  return TierMaps([crown, pavilion](const domain::Tier& tier) -> std::optional<DesignMap> {
    if (in_half(tier, DesignHalf::crown)) return crown;
    if (in_half(tier, DesignHalf::pavilion)) return pavilion;
    return std::nullopt;
  });
}

// Works on a copy in three stages: round the chosen tiers and settle their constructions, resolve
// the design again from those tiers, then report the largest change. A failure in the first stage
// returns no partly rounded design.
base::Expected<Transformed> round_angles(const domain::Design& design, const RoundAngles& request,
                                         const Tolerances& tolerances) {
  const double step = request.step;
  if (!positive_finite(step)) {
    return base::failure<Transformed>(transform_error("rounding_step_invalid", design.stable_key));
  }
  Transformed result;
  result.design = design;
  Rounding rounding;
  rounding.step = step;
  // Built from the design as it came in, so the meeting test below looks at the planes before any
  // tier was rounded.
  const FacetPlanes planes(design);

  std::vector<base::TierId> rounded;
  for (domain::Tier& tier : result.design.tiers) {
    if (tier.kind == domain::TierKind::preform || !in_half(tier, request.half)) continue;
    // An empty tier list means every tier of the requested half; a filled one narrows the choice
    // further.
    if (!request.tiers.empty() &&
        std::find(request.tiers.begin(), request.tiers.end(), tier.id) == request.tiers.end()) {
      continue;
    }
    const double a = tier.generator.mast_angle_radians;
    if (domain::flat_or_upright(a, 1e-9)) continue;
    // Nearest multiple of the step, with halves going away from zero. At a step of 0.5 degrees,
    // 41.3 gives 82.6 steps, rounded to 83, so 41.5 degrees.
    const double to = step * std::round(a / step);
    // An angle already on a multiple is left exactly as it was and gets no account. The finite
    // test catches a step so small that the quotient overflows.
    if (!std::isfinite(to) || std::fabs(to - a) <= std::max(std::fabs(a), 1.0) * 1e-12) continue;
    // A coarse step can push a sloping tier to flat or upright: at 5 degrees, 2 becomes 0 and 88
    // becomes 90. The whole request is then refused, naming the tier.
    if (domain::flat_or_upright(to, 1e-9)) {
      base::Diagnostic diagnostic = transform_error("rounding_makes_flat", tier.stable_key);
      diagnostic.parameters.push_back({"tier", domain::tier_label(tier)});
      diagnostic.parameters.push_back({"step", general(degrees(step))});
      diagnostic.parameters.push_back({"to", general(degrees(to))});
      return base::failure<Transformed>(std::move(diagnostic));
    }
    tier.generator.mast_angle_radians = to;
    tier.generator.angle_rounding_step_radians = step;
    AngleRounding account{tier.id, a, to, AngleRounding::Outcome::rounded, std::nullopt, {}};

    if (tier.generator.construction) {
      // A copy, because the tier's construction is reset or replaced below while the old points
      // are still needed for the account.
      const domain::Construction old = *tier.generator.construction;
      // A construction that follows points which do not meet on the stone is released at once, and
      // the tier keeps just its rounded angle.
      if (domain::follows_points(old) && !old.points.empty() &&
          !meets_on_stone(planes, tier, old, tolerances, {})) {
        tier.generator.construction.reset();
        result.detached.push_back(tier.id);
        account.outcome = AngleRounding::Outcome::released;
        account.released_points = old.points;
      } else {
        std::optional<domain::Construction> kept =
            domain::transition(old, domain::ConstructionEvent::angle_transformed);
        tier.generator.construction = kept;
        if (kept && !kept->points.empty()) {
          account.first_point = old.points.front();
          // Points beyond those the construction kept are recorded as released. If one of three is
          // kept, the second and third go here and the first is remembered in first_point.
          account.released_points.assign(
              old.points.begin() + static_cast<std::ptrdiff_t>(kept->points.size()),
              old.points.end());
        }
      }
    }
    rounded.push_back(tier.id);
    rounding.roundings.push_back(std::move(account));
  }

  // The facets stay where they were; only angles changed.
  for (const domain::Tier& tier : design.tiers) {
    for (const domain::LaidFacet& facet : domain::facet_layout(tier)) {
      // Listed for every tier, rounded or not, with the same place as source and target.
      const domain::FacetReference place{tier.id, facet.index, tier.gear.count};
      result.moves.push_back({place,
                              place,
                              static_cast<double>(facet.index) + facet.fraction,
                              {facet.index, facet.fraction},
                              false});
    }
  }

  // Null means the tier has no rounding account, so callers must test it. The pointers stay valid
  // because no account is added after this point.
  const auto account_of = [&](const base::TierId& id) -> AngleRounding* {
    for (AngleRounding& account : rounding.roundings) {
      if (account.tier == id) return &account;
    }
    return nullptr;
  };
  if (!rounded.empty()) {
    Resolution resolution = resolve(result.design, rounded, tolerances, &design);
    result.design = std::move(resolution.design);
    for (const TierOutcome& outcome : resolution.outcomes) {
      AngleRounding* account = account_of(outcome.tier);
      if (outcome.status == OutcomeStatus::held) {
        result.carried.push_back(outcome.tier);
      } else if (outcome.status == OutcomeStatus::solved) {
        result.resolved.push_back(outcome.tier);
        result.carried.push_back(outcome.tier);
        if (account) account->outcome = AngleRounding::Outcome::re_solved;
      } else {
        // The tier is looked up again by id because resolve handed back a new design. Without a
        // solution its construction goes, and the angle stands alone.
        for (domain::Tier& tier : result.design.tiers) {
          if (tier.id == outcome.tier) tier.generator.construction.reset();
        }
        result.detached.push_back(outcome.tier);
        if (account) {
          account->outcome = AngleRounding::Outcome::released;
          if (account->first_point) {
            // The remembered first point returns to the front, so the released points are in their
            // old order again: second and third become first, second, third.
            account->released_points.insert(account->released_points.begin(),
                                            *account->first_point);
            account->first_point.reset();
          }
        }
      }
    }
  }

  for (std::size_t i = 0; i < rounding.roundings.size(); ++i) {
    const AngleRounding& candidate = rounding.roundings[i];
    // The strict comparison keeps the earliest tier on a tie. The change measured is the rounding
    // itself, not what resolving did afterwards.
    if (!rounding.largest || std::fabs(candidate.to - candidate.from) >
                                 std::fabs(rounding.roundings[*rounding.largest].to -
                                           rounding.roundings[*rounding.largest].from)) {
      rounding.largest = i;
    }
  }
  if (rounding.largest) {
    const base::TierId& id = rounding.roundings[*rounding.largest].tier;
    for (const domain::Tier& tier : result.design.tiers) {
      if (tier.id != id) continue;
      const std::vector<domain::LaidFacet> layout = domain::facet_layout(tier);
      if (!layout.empty()) {
        rounding.largest_facet = domain::FacetReference{id, layout.front().index, tier.gear.count};
      }
      break;
    }
  }
  result.rounding = std::move(rounding);
  return result;
}

}  // namespace detail

}  // namespace orvel::authoring
