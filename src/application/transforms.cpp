// The whole-design transforms as authoring steps: the edit that runs the
// construction kernel's transform on the staged copy and fills the
// transform report, its completion once the kernel has re-solved the tiers
// that follow, the lineage stage written from it, the tangent ratio and
// angle rounding around it, and the commands themselves.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/detail/design_parts.hpp"
#include "application/detail/stones.hpp"
#include "authoring/kernel/kernel.hpp"
#include "authoring/meets/meets.hpp"
#include "authoring/transform/transform.hpp"
#include "domain/expansion.hpp"
#include "domain/index_class.hpp"
#include "domain/readers.hpp"
#include "geometry/dimensions.hpp"
#include "geometry/reconstruction.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

// The kernel's tolerances every transform runs with; the same as staging's.
constexpr authoring::Tolerances transform_tolerances{1e-6, 1e-9, 1e-12, 1e-9, 1e-9, 1e4, 1e-7};

// The largest stretch a target ratio may ask for.
constexpr double largest_factor = 1e6;

// The design's solid, or null; reconstructed once per step however many
// times the step asks.
std::shared_ptr<const geometry::Solid> stone_of(const domain::Design& design) {
  return detail::solid_of(design);
}

using detail::tier_in;

// An unknown id gives an empty label instead of failing, so callers must look a tier up in the
// design that holds it: the old one for dropped or split tiers, the new one for what they became.
std::string label_in(const domain::Design& design, const base::TierId& id) {
  const domain::Tier* tier = tier_in(design, id);
  return tier != nullptr ? domain::tier_label(*tier) : std::string();
}

bool contains(const std::vector<base::TierId>& ids, const base::TierId& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A tier that is not in the design counts as not blank.
bool is_blank(const domain::Design& design, const base::TierId& id) {
  const domain::Tier* tier = tier_in(design, id);
  return tier != nullptr && tier->kind == domain::TierKind::preform;
}

// The expanded facet with this tier and index.
std::optional<domain::FacetSemanticId> facet_at(const domain::Expansion& expansion,
                                                const base::TierId& tier, std::uint32_t index) {
  for (const domain::FacetInstance& facet : expansion.facets) {
    // Facets that carry no index are passed over, so they can never be the answer here.
    if (facet.semantic_id.tier_id == tier && facet.index && *facet.index == index) {
      return facet.semantic_id;
    }
  }
  return std::nullopt;
}

std::vector<std::uint32_t> unsigned_folds(const std::vector<std::int32_t>& folds) {
  std::vector<std::uint32_t> out;
  out.reserve(folds.size());
  // Folds below 1 are raised to 1 before the cast, so 0 and -3 both become 1 instead of -3
  // wrapping round to a huge unsigned number.
  for (std::int32_t fold : folds) out.push_back(static_cast<std::uint32_t>(std::max(fold, 1)));
  return out;
}

bool contains_gear(const std::vector<std::uint32_t>& gears, std::uint32_t gear) {
  return std::find(gears.begin(), gears.end(), gear) != gears.end();
}

// The gears offered in a ranking: the common ones, then the design's own.
std::vector<std::uint32_t> ranking_candidates(std::uint32_t gear) {
  std::vector<std::uint32_t> candidates(domain::common_gears.begin(), domain::common_gears.end());
  // The design's own gear is added only when the common ones lack it, so it is not ranked twice.
  if (!contains_gear(candidates, gear)) candidates.push_back(gear);
  return candidates;
}

std::string decimal(std::size_t n) { return std::to_string(n); }

void value(domain::LineageStage& stage, std::string name, double number) {
  stage.values.emplace_back(std::move(name), number);
}

}  // namespace


// ---- The transform edit -------------------------------------------------------------

EditFunction Impl::transform_edit(authoring::TransformRequest transform,
                                  authoring::IndexPolicy policy, std::optional<double> first,
                                  std::optional<double> second) {
  // The arguments are captured by value because the returned function runs after transform_edit
  // has returned. In it, first is the length-to-width ratio asked of a Stretch, and second is the
  // refractive index handed to ri_facts for a TangentRatio.
  return [transform, policy, first, second](domain::Design& design, AuthoringReport& authoring,
                                            std::vector<base::TierId>& changed)
             -> base::Expected<void> {
    // The old stone is needed for the outline, the centering meet and the girdle figures, so a
    // design that gives no solid is refused before anything is transformed.
    const std::shared_ptr<const geometry::Solid> stone_before = stone_of(design);
    if (!stone_before) {
      return base::failure<void>(detail::error("invalid_transform", design.stable_key));
    }
    const geometry::Outline outline_before = geometry::outline(*stone_before);

    // The request is copied because a Stretch gets its factor filled in below; the copy with the
    // final factor is also what the report stores.
    authoring::TransformRequest applied = transform;
    if (auto* stretch = std::get_if<authoring::Stretch>(&applied); stretch && first) {
      const double along = stretch->line == 0 ? outline_before.x_extent : outline_before.y_extent;
      const double across = stretch->line == 0 ? outline_before.y_extent : outline_before.x_extent;
      // Written as a negated comparison so that a NaN extent is refused along with zero and
      // negative ones, before it is used as a divisor.
      if (!std::isfinite(*first) || !(along > 0.0)) {
        return base::failure<void>(detail::error("transform_factor_invalid", design.stable_key));
      }
      if (*first < 1.0) {
        return base::failure<void>(detail::error("transform_lw_below_one", design.stable_key));
      }
      if (!length_to_width_in_bounds(*first)) {
        return base::failure<void>(detail::error("transform_lw_too_long", design.stable_key));
      }
      const double factor = *first * across / along;
      // The target has passed its own bounds by now, but the extents can still push the quotient
      // to zero, infinity or beyond the largest stretch.
      if (!std::isfinite(factor) || !(factor > 0.0) || factor > largest_factor) {
        return base::failure<void>(detail::error("transform_factor_invalid", design.stable_key));
      }
      stretch->factor = factor;
    }

    base::Expected<authoring::Transformed> transformed =
        authoring::transform(design, applied, policy, transform_tolerances);
    if (!transformed) return std::unexpected(std::move(transformed.error()));
    domain::Design& after = transformed->design;
    // Both tests must hold for the step to count as no change, so a new gear that leaves the
    // planes alone is still accepted.
    if (after.gear == design.gear && detail::same_planes(design, after)) {
      return base::failure<void>(detail::error("authoring_no_change", ""));
    }
    // A transform can succeed on the planes and still leave them enclosing nothing. The new design
    // is a local value at this point, so refusing it leaves the staged design as it was.
    const std::shared_ptr<const geometry::Solid> stone_after = stone_of(after);
    if (!stone_after) {
      return base::failure<void>(detail::error("transform_leaves_no_stone", design.stable_key));
    }

    TransformReport report;
    report.outline_before = outline_before;
    report.outline_after = geometry::outline(*stone_after);
    report.target_lw = first;
    for (const authoring::TierSplitIds& split : transformed->splits) {
      // Splits of preform tiers are still mixed in with the others here; finish_transform moves
      // them to blank_splits.
      report.splits.emplace_back(split.from, split.to);
    }
    report.dropped = transformed->dropped_tiers;
    report.detached = transformed->detached;
    report.carried = transformed->carried;

    if (const auto* center = std::get_if<authoring::Center>(&applied);
        center && center->on == authoring::CenterOn::point && center->meet) {
      // The facets at the vertex are looked up in the old design and on the old stone, since the
      // meet is stated in terms of the design before centering.
      if (const auto* meet = std::get_if<domain::MeetPoint>(&*center->meet)) {
        report.vertex_facets = vertex_facets(design, *stone_before, *meet);
      }
    }

    // How the facets on the new stone sit on the new design's gear.
    const std::uint32_t gear = after.gear.count;
    const detail::IndexedFacets indexed = detail::indexed_facets_on_stone(after, &*stone_after);
    const std::vector<std::uint32_t> folds = unsigned_folds(indexed.folds);
    // Ranking against the new gear alone yields the count of facets on its notches and their mean
    // miss. If the ranking comes back empty, both stay zero and all the stone's facets are counted
    // as off the gear.
    const std::vector<domain::GearFit> own =
        domain::rank_gears(indexed.azimuths, {gear}, folds, gear);
    report.stone_facet_count = indexed.azimuths.size();
    report.stone_facets = indexed.facets;
    if (!own.empty()) {
      report.on_gear_count = own.front().on_notches;
      report.mean_miss = own.front().mean_miss_notches;
    }
    report.off_gear_count = report.stone_facet_count - report.on_gear_count;
    // Other gears are ranked only when some facet misses a notch, so an empty candidate list goes
    // with a full fit.
    if (report.off_gear_count != 0) {
      report.gear_candidates =
          domain::rank_gears(indexed.azimuths, ranking_candidates(gear), folds, gear);
    }

    // How far the listing moved facets from their exact places. A gear of 0
    // cannot pass the gate; it is read as 1 only to keep the arithmetic whole.
    const double notches = gear <= 1 ? 1.0 : static_cast<double>(gear);
    const domain::Expansion expanded_after = domain::expand_facets(after);
    const authoring::FacetMove* worst = nullptr;
    for (const authoring::FacetMove& move : transformed->moves) {
      // The remainder measures the shorter way round the gear. On a gear of 96, a facet listed at
      // 0 with its exact position at 95.7 differs by -95.7, which the remainder turns into 0.3
      // notches.
      const double drift = std::abs(std::remainder(
          static_cast<double>(move.listed.index) + move.listed.fraction - move.position, notches));
      // Differences up to 1e-9 of a notch are arithmetic noise and not counted as rounding; the
      // negated form skips a NaN as well.
      if (!(drift > 1e-9)) continue;
      ++report.rounded_facet_count;
      // The comparison has to come before worst_rounding is raised, or no move could exceed the
      // value it is tested against. The small margin keeps the first of several practically equal
      // moves, so the facet named does not depend on noise.
      if (worst == nullptr || drift > report.worst_rounding + 1e-12) worst = &move;
      report.worst_rounding = std::max(report.worst_rounding, drift);
    }
    if (worst != nullptr) {
      // Stays empty when the expansion of the new design holds no facet with that tier and index.
      report.worst_facet = facet_at(expanded_after, worst->to.tier_id, worst->to.index);
    }

    if (transformed->rounding) {
      const authoring::Rounding& rounding = *transformed->rounding;
      report.rounding_step = rounding.step;
      for (const authoring::AngleRounding& row : rounding.roundings) {
        // Labels come from the new design, so a rounded tier that no longer exists there gets an
        // empty one. kept_meet is true only for the re_solved outcome.
        report.rounding_rows.push_back(
            {row.tier, label_in(after, row.tier), row.from, row.to,
             row.outcome == authoring::AngleRounding::Outcome::re_solved, row.first_point,
             row.released_points});
      }
      // The order matters later: lineage_stage_of takes the front row as the largest change. The
      // stable sort leaves equal changes in the order the kernel gave them.
      std::stable_sort(report.rounding_rows.begin(), report.rounding_rows.end(),
                       [](const auto& a, const auto& b) {
                         return std::abs(a.angle_after - a.angle_before) >
                                std::abs(b.angle_after - b.angle_before);
                       });
      // When angles were rounded, the facet the rounding names replaces the one found from notch
      // drift above.
      if (rounding.largest_facet) {
        report.worst_facet =
            facet_at(expanded_after, rounding.largest_facet->tier_id, rounding.largest_facet->index);
      }
    }

    const auto* rotate = std::get_if<authoring::Rotate>(&applied);
    const bool half_turn = rotate != nullptr && rotate->half != authoring::DesignHalf::whole;
    // The girdle is compared only where crown and pavilion can change separately: a tangent ratio,
    // or a rotation of one half. It stays unset unless both stones yield their half datums.
    if (std::holds_alternative<authoring::TangentRatio>(applied) || half_turn) {
      const auto datums_before = geometry::half_datums(*stone_before, 1e-9);
      const auto datums_after = geometry::half_datums(*stone_after, 1e-9);
      if (datums_before && datums_after) {
        report.girdle = GirdleChange{datums_before->girdle_thinnest, datums_after->girdle_thinnest,
                                     datums_before->girdle_thickest, datums_after->girdle_thickest};
      }
    }
    if (std::holds_alternative<authoring::TangentRatio>(applied)) {
      report.ri_facts = application::ri_facts(after, &*stone_after, second);
    }

    for (const base::TierId& id : transformed->unrounded) {
      // An unrounded tier that is missing from the new design is left out rather than listed with
      // an empty label.
      if (const domain::Tier* tier = tier_in(after, id)) {
        report.unrounded.push_back(domain::tier_label(*tier));
      }
    }
    report.moves = transformed->moves;
    report.transform = applied;
    report.index_policy = policy;
    report.resolved = transformed->resolved;

    if (half_turn) {
      const double whole = std::round(rotate->notches);
      // A turn by a fraction of a notch is reported as not keeping the outline without asking for
      // the keeping turns, which are whole numbers.
      if (std::abs(rotate->notches - whole) > 1e-12) {
        report.keeps_outline = false;
      } else {
        // Brings the turn into the range from 0 up to the gear, also for negative turns. On a gear
        // of 96, -3 gives -3 - 96 * floor(-3 / 96) = -3 + 96 = 93, and 99 gives 3.
        const double reduced = whole - notches * std::floor(whole / notches);
        const std::vector<std::uint32_t> keeping =
            authoring::outline_keeping_turns(design, rotate->half);
        report.keeps_outline =
            contains_gear(keeping, static_cast<std::uint32_t>(std::llround(reduced)));
      }
    }

    // From here on the results are handed out. The failure returns above come before any write to
    // authoring or changed and before design is replaced, so a refused transform leaves no
    // half-filled report behind.
    for (const base::TierId& id : report.detached) authoring.constructions_dropped.push_back(id);
    // This replaces whatever changed held. Rounded tiers are then added only if absent, so a tier
    // both carried and rounded appears once.
    changed = report.carried;
    for (const TransformReport::RoundingRow& row : report.rounding_rows) {
      if (!contains(changed, row.tier)) changed.push_back(row.tier);
    }
    // The report is moved away last among its uses; the loops above still read its detached,
    // carried and rounding lists.
    authoring.transform = std::move(report);
    design = std::move(after);
    return {};
  };
}

// ---- Completing the report ------------------------------------------------------------

void Impl::finish_transform(const domain::Design& before, const domain::Design& after,
                            const std::vector<base::TierId>& solved, AuthoringReport& authoring) {
  // Steps that ran no transform have nothing to complete. For the others, this fills in what
  // depends on the final design, after the tiers in solved have been solved again.
  if (!authoring.transform) return;
  TransformReport& report = *authoring.transform;

  // Separates splits of preform tiers, judged by the old design because the split tier may be gone
  // from the new one. tiers_after follows both lists, but the lineage stage writes only
  // report.splits, so blank splits stay out of it.
  std::vector<TransformReport::Split> splits;
  report.blank_splits.clear();
  for (TransformReport::Split& split : report.splits) {
    (is_blank(before, split.first) ? report.blank_splits : splits).push_back(std::move(split));
  }
  report.splits = std::move(splits);

  const std::shared_ptr<const geometry::Solid> stone_before = stone_of(before);
  const std::shared_ptr<const geometry::Solid> stone_after = stone_of(after);
  // Comparing meets needs both stones; if either cannot be built, the result is empty rather than
  // an error.
  report.meets = stone_before && stone_after
                     ? authoring::meets_through(before, after, *stone_before, *stone_after,
                                                report.moves)
                     : authoring::MeetsThrough{};

  report.tier_changes.clear();
  for (const domain::Tier& tier : before.tiers) {
    if (tier.kind == domain::TierKind::preform) continue;
    TransformReport::TierChange change;
    change.label = domain::tier_label(tier);
    change.angle_before = tier.generator.mast_angle_radians;
    change.offset_before = tier.generator.offset;
    // The ranges start inverted, so the first tier found sets both ends. A tier with nothing left
    // after it is skipped below, which keeps the infinities out of the report.
    change.angle_min = change.offset_min = std::numeric_limits<double>::infinity();
    change.angle_max = change.offset_max = -std::numeric_limits<double>::infinity();
    // Relies on the dropped and split lists being final, which is why the splits are sorted out
    // first. A tier that did not split is compared with itself.
    for (const base::TierId& id : tiers_after(report, tier.id)) {
      const domain::Tier* became = tier_in(after, id);
      if (became == nullptr) continue;
      ++change.count;
      change.angle_min = std::min(change.angle_min, became->generator.mast_angle_radians);
      change.angle_max = std::max(change.angle_max, became->generator.mast_angle_radians);
      change.offset_min = std::min(change.offset_min, became->generator.offset);
      change.offset_max = std::max(change.offset_max, became->generator.offset);
      // A tier may have been solved again by the step's own solving or inside the transform, so
      // both lists are asked. One such part is enough to mark the whole entry.
      if (contains(solved, id) || contains(report.resolved, id)) change.resolved = true;
    }
    if (change.count == 0) continue;
    // The larger distance from the old value to either end of the new range. An angle of 0.70 that
    // became 0.68 and 0.75 gives max(0.02, 0.05) = 0.05.
    const double angle = std::max(std::abs(change.angle_min - change.angle_before),
                                  std::abs(change.angle_max - change.angle_before));
    const double offset = std::max(std::abs(change.offset_min - change.offset_before),
                                   std::abs(change.offset_max - change.offset_before));
    // Tiers whose angle and depth both stayed within 1e-12 are left out, so the list holds actual
    // changes only.
    if (angle > 1e-12 || offset > 1e-12) report.tier_changes.push_back(std::move(change));
  }
  // The pair is compared in order: the angle change decides, and the depth change matters only
  // between equal angle changes. It is worked out again here because the entry stores the ranges
  // and not the deviation.
  const auto deviation = [](const TransformReport::TierChange& change) {
    return std::pair{std::max(std::abs(change.angle_min - change.angle_before),
                              std::abs(change.angle_max - change.angle_before)),
                     std::max(std::abs(change.offset_min - change.offset_before),
                              std::abs(change.offset_max - change.offset_before))};
  };
  std::stable_sort(report.tier_changes.begin(), report.tier_changes.end(),
                   [&](const auto& a, const auto& b) { return deviation(a) > deviation(b); });

  report.facet_map.clear();
  const domain::Expansion expanded_before = domain::expand_facets(before);
  const domain::Expansion expanded_after = domain::expand_facets(after);
  // Moves name facets by tier and index, whereas the selection uses semantic ids, so each end is
  // looked up in its own design's expansion. A move with no facet at either end is left out, and
  // facet_after then finds no counterpart for that facet.
  for (const authoring::FacetMove& move : report.moves) {
    std::optional<domain::FacetSemanticId> from =
        facet_at(expanded_before, move.from.tier_id, move.from.index);
    std::optional<domain::FacetSemanticId> to =
        facet_at(expanded_after, move.to.tier_id, move.to.index);
    if (from && to) report.facet_map.emplace_back(std::move(*from), std::move(*to));
  }

  // Has to come last, since the stage is written from the splits, meets and tier changes completed
  // above.
  authoring.lineage_stage = lineage_stage_of(report, before, after);
}

// The old selection is read in full before the new one is assigned over it. Only the surviving
// part is kept; the passage's list of entries without a counterpart is discarded here.
void Impl::follow_transform(const TransformReport& report) {
  selection = selection_after(report, selection).model();
}

std::vector<domain::FacetReference> Impl::vertex_facets(const domain::Design& design,
                                                        const geometry::Solid& solid,
                                                        const domain::MeetPoint& meet) {
  const std::vector<authoring::StoneMeet> meets = authoring::stone_meets(design, solid, {}, 0.0);
  const authoring::StoneMeet* found = nullptr;
  for (const authoring::StoneMeet& candidate : meets) {
    // The meet is identified by its defining facets and not by its position. If no meet on the
    // stone has that definition the result is empty, and lineage_stage_of then falls back to the
    // facets stored in the meet itself.
    if (candidate.defining && *candidate.defining == meet) {
      found = &candidate;
      break;
    }
  }
  if (found == nullptr) return {};
  // The meet lists its facets as text, so the ids go into a set of strings and the expanded facets
  // are matched by their text form.
  const std::set<std::string> ids(found->facets.begin(), found->facets.end());
  std::vector<domain::FacetReference> facets;
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    if (!facet.index || !ids.contains(facet.semantic_id.to_string())) continue;
    const domain::Tier* tier = tier_in(design, facet.semantic_id.tier_id);
    // The index is paired with the gear of the facet's own tier, which gives it its meaning; the
    // design's gear serves only if the tier is not found.
    facets.push_back({facet.semantic_id.tier_id, *facet.index,
                      tier != nullptr ? tier->gear.count : design.gear.count});
  }
  // Gives a tier's position in the design, so facets are ordered as the tiers are listed and then
  // by index. An unknown tier gets the size of the list and sorts after all the known ones.
  const auto place = [&](const base::TierId& id) {
    for (std::size_t i = 0; i < design.tiers.size(); ++i) {
      if (design.tiers[i].id == id) return i;
    }
    return design.tiers.size();
  };
  std::stable_sort(facets.begin(), facets.end(), [&](const auto& a, const auto& b) {
    return std::pair{place(a.tier_id), a.index} < std::pair{place(b.tier_id), b.index};
  });
  return facets;
}

// ---- The lineage stage --------------------------------------------------------------------

domain::LineageStage Impl::lineage_stage_of(const TransformReport& report,
                                            const domain::Design& before,
                                            const domain::Design& after) {
  using Kind = domain::LineageStage::Kind;
  // Everything is flattened into named numbers plus a list of names. The names carry no keys, so
  // their order within each kind of stage is what tells a reader which is which.
  domain::LineageStage stage;
  const double between = report.index_policy == authoring::IndexPolicy::between ? 1.0 : 0.0;
  // The gear before the transform, because the lines and notches of the request refer to the
  // design it was applied to.
  const double line_gear = before.gear.count;

  if (const auto* stretch = std::get_if<authoring::Stretch>(&report.transform)) {
    stage.kind = Kind::stretched;
    // The ratio actually reached by the new outline, not the one asked for.
    value(stage, "lw", report.outline_after.lw());
    value(stage, "line", stretch->line != 0 ? 1.0 : 0.0);
    value(stage, "between", between);
    value(stage, "line_gear", line_gear);
  } else if (const auto* rotate = std::get_if<authoring::Rotate>(&report.transform)) {
    stage.kind = Kind::rotated;
    value(stage, "notches", rotate->notches);
    value(stage, "half", static_cast<double>(rotate->half));
    value(stage, "between", between);
    value(stage, "line_gear", line_gear);
    if (rotate->half != authoring::DesignHalf::whole) {
      // Written only for a turn of one half; a whole turn has no such choice to record.
      value(stage, "outline", rotate->keep_outline ? 1.0 : 0.0);
    }
  } else if (const auto* center = std::get_if<authoring::Center>(&report.transform)) {
    stage.kind = Kind::centered;
    // The axes are packed as bits: x is 1, y is 2 and z is 4, so centering on x and z is stored as
    // 5.
    value(stage, "axes",
          (center->axes.x ? 1.0 : 0.0) + (center->axes.y ? 2.0 : 0.0) + (center->axes.z ? 4.0 : 0.0));
    value(stage, "on", static_cast<double>(center->on));
    value(stage, "line_gear", line_gear);
    if (center->on == authoring::CenterOn::point) {
      geometry::Vec3 point = center->point;
      if (center->meet) {
        // A meet is evaluated in the old design to get its coordinates. If that fails, the point
        // given in the request is written instead.
        if (base::Expected<geometry::Vec3> at = authoring::evaluate_point(before, *center->meet)) {
          point = *at;
        }
      }
      value(stage, "x", point.x);
      value(stage, "y", point.y);
      value(stage, "z", point.z);
      if (center->meet) {
        if (const auto* meet = std::get_if<domain::MeetPoint>(&*center->meet)) {
          value(stage, "meet", 1.0);
          // The full list of facets at the vertex is preferred. With fewer than three, which
          // includes the lookup having found nothing, the facets that define the meet are used.
          const std::vector<domain::FacetReference> facets =
              report.vertex_facets.size() >= 3
                  ? report.vertex_facets
                  : std::vector<domain::FacetReference>(meet->facets.begin(), meet->facets.end());
          // Names and numbers run in step: entry i of names is the tier of facet i, whose index is
          // meet_i and whose gear is meet_gear_i. A name must be pushed for every facet, even an
          // empty one, to keep them aligned.
          for (std::size_t i = 0; i < facets.size(); ++i) {
            stage.names.push_back(label_in(before, facets[i].tier_id));
            value(stage, "meet_" + decimal(i), facets[i].index);
            value(stage, "meet_gear_" + decimal(i), facets[i].gear);
          }
        }
      }
    }
  } else if (const auto* reflect = std::get_if<authoring::Reflect>(&report.transform)) {
    stage.kind = Kind::reflected;
    value(stage, "line", reflect->mirror != 0 ? 1.0 : 0.0);
    value(stage, "keep", reflect->keep_positive ? 1.0 : 0.0);
    value(stage, "point", reflect->through_axis ? 1.0 : 0.0);
    value(stage, "line_gear", line_gear);
  } else if (std::holds_alternative<authoring::Flip>(report.transform)) {
    stage.kind = Kind::flipped;
    // Flipping a flipped design turns it back.
    if (before.lineage && !before.lineage->stages.empty() &&
        before.lineage->stages.back().kind == Kind::flipped &&
        domain::stage_value(before.lineage->stages.back(), "back", 0.0) == 0.0) {
      // Flips in a row alternate. The first has no back value, the second gets back = 1, and the
      // third finds that value on the stage before it and is a plain flip again.
      value(stage, "back", 1.0);
    }
    // The stage names one tier to show what the flip did. A pavilion or crown tier whose name
    // begins with its side's word is preferred, in design order.
    const domain::Tier* reference = nullptr;
    for (const domain::Tier& tier : before.tiers) {
      if ((tier.side == domain::FacetSide::pavilion && tier.name.starts_with("Pavilion")) ||
          (tier.side == domain::FacetSide::crown && tier.name.starts_with("Crown"))) {
        reference = &tier;
        break;
      }
    }
    for (const domain::Tier& tier : before.tiers) {
      // The fallback takes the first tier on either side. The test at the top of the loop ends it
      // once a reference exists, including one found by the loop above.
      if (reference != nullptr) break;
      if (tier.side == domain::FacetSide::pavilion || tier.side == domain::FacetSide::crown) {
        reference = &tier;
      }
    }
    if (reference != nullptr) {
      stage.names.push_back(domain::tier_label(*reference));
      // The side the tier lies on after the flip, so a crown tier is recorded as pavilion.
      stage.names.push_back(reference->side == domain::FacetSide::crown ? "pavilion" : "crown");
    }
  } else if (const auto* regear = std::get_if<authoring::Regear>(&report.transform)) {
    stage.kind = Kind::regeared;
    value(stage, "gear", regear->gear);
    value(stage, "between", between);
    // Moving facets to the nearest notch can alter the outline, so the resulting ratio is recorded
    // for that policy alone.
    if (report.index_policy == authoring::IndexPolicy::nearest) {
      value(stage, "lw", report.outline_after.lw());
    }
  } else if (std::holds_alternative<authoring::TangentRatio>(report.transform)) {
    stage.kind = Kind::tangent_ratio;
    // With both halves, the crown's label comes first in names. With one half there is a single
    // label, and the presence of crown_k or pavilion_k tells which half it belongs to.
    if (report.crown_ratio) {
      value(stage, "crown_k", report.crown_ratio->ratio);
      value(stage, "crown_ref_from", report.crown_ratio->from);
      value(stage, "crown_ref_to", report.crown_ratio->to);
      stage.names.push_back(report.crown_ratio->reference);
    }
    if (report.pavilion_ratio) {
      value(stage, "pavilion_k", report.pavilion_ratio->ratio);
      value(stage, "pav_ref_from", report.pavilion_ratio->from);
      value(stage, "pav_ref_to", report.pavilion_ratio->to);
      stage.names.push_back(report.pavilion_ratio->reference);
    }
    const bool material = report.ratio_reason && *report.ratio_reason == 0;
    value(stage, "reason", material ? 0.0 : 1.0);
    if (material && report.target_ri) {
      // The old index and range must be read from before: for a change of material,
      // tangent_ratio_edit has already overwritten the index and cleared the range in the new
      // design.
      if (before.designed_refractive_index) {
        value(stage, "ri_from", *before.designed_refractive_index);
      }
      value(stage, "ri_to", *report.target_ri);
      if (before.designed_ri_range) {
        if (before.designed_ri_range->low) value(stage, "range_low", *before.designed_ri_range->low);
        if (before.designed_ri_range->high) {
          value(stage, "range_high", *before.designed_ri_range->high);
        }
      }
    }
  } else if (const auto* round = std::get_if<authoring::RoundAngles>(&report.transform)) {
    stage.kind = Kind::angles_rounded;
    value(stage, "step", round->step);
    value(stage, "half", static_cast<double>(round->half));
    value(stage, "rounded", static_cast<double>(report.rounding_rows.size()));
    std::size_t kept_meet = 0;
    if (!report.rounding_rows.empty()) {
      // The rows were sorted by size of change in transform_edit, so the front one gives both the
      // worst value and the first name.
      const TransformReport::RoundingRow& largest = report.rounding_rows.front();
      value(stage, "worst", std::abs(largest.angle_after - largest.angle_before));
      stage.names.push_back(largest.label);
      for (const TransformReport::RoundingRow& row : report.rounding_rows) {
        if (row.kept_meet) ++kept_meet;
      }
    }
    value(stage, "kept_meet", static_cast<double>(kept_meet));
    // The rest of the rows. With 7 tiers rounded and 3 of them kept on a meet, kept_depth is 4.
    value(stage, "kept_depth", static_cast<double>(report.rounding_rows.size() - kept_meet));
  }

  for (const TransformReport::Split& split : report.splits) {
    // The split tier is labelled from the old design and its parts from the new one, since neither
    // design need hold both. Dropped tiers below are labelled from the old design for the same
    // reason.
    domain::TierSplit written{label_in(before, split.first), {}};
    for (const base::TierId& id : split.second) written.to.push_back(label_in(after, id));
    stage.splits.push_back(std::move(written));
  }
  for (const base::TierId& id : report.dropped) stage.dropped.push_back(label_in(before, id));
  if (report.rounded_facet_count != 0) {
    value(stage, "rounded", static_cast<double>(report.rounded_facet_count));
  }
  if (!report.unrounded.empty()) {
    value(stage, "unrounded", static_cast<double>(report.unrounded.size()));
  }
  // The number n ties together four records: the label, the stable key, meets_before.n and
  // meets_after.n. Each pass writes one of each, so no tier may be skipped.
  for (std::size_t n = 0; n < report.meets.tiers.size(); ++n) {
    const authoring::MeetsThrough::Tier& tier = report.meets.tiers[n];
    stage.meets_lost_tiers.push_back(tier.label);
    const domain::Tier* found = tier_in(after, tier.tier);
    if (found == nullptr) found = tier_in(before, tier.tier);
    // A tier found in neither design still adds an empty key, which keeps the keys in step with
    // the labels.
    stage.meets_lost_tier_keys.push_back(found != nullptr ? found->stable_key : std::string());
    value(stage, "meets_before." + decimal(n), static_cast<double>(tier.before));
    value(stage, "meets_after." + decimal(n), static_cast<double>(tier.after));
  }
  // Counts tiers that were solved again without being rounded themselves. If 5 changed tiers were
  // solved again and 3 of them have rounding rows, 2 are left. They are written as followers after
  // a rounding and as solved after other transforms.
  std::size_t solved = 0;
  for (const TransformReport::TierChange& change : report.tier_changes) {
    if (!change.resolved) continue;
    const bool rounded_itself =
        report.rounding_step &&
        std::any_of(report.rounding_rows.begin(), report.rounding_rows.end(),
                    [&](const auto& row) { return row.label == change.label; });
    if (!rounded_itself) ++solved;
  }
  if (solved != 0) {
    value(stage, report.rounding_step ? "followers" : "solved", static_cast<double>(solved));
  }
  if (!report.meets.lost.empty()) {
    value(stage, "meets_lost", static_cast<double>(report.meets.lost.size()));
  }
  return stage;
}

// A design counts as having a source if it carries a source hash or if its lineage gives a
// relation other than original. With neither a hash nor a lineage the answer is no.
bool Impl::has_source(const domain::Design& design) {
  if (!design.provenance.source_hash.empty()) return true;
  return design.lineage && design.lineage->relation != domain::LineageRelation::original;
}

void Impl::restated(domain::Design& after, const domain::Design& before,
                    domain::LineageStage stage, AuthoringReport& report) {
  // Without a source there is nothing to restate against, so neither the new design nor the report
  // is touched. The test uses the design before the step.
  if (!has_source(before)) return;
  detail::record_reangled(after, before);
  report.lineage_stage = std::move(stage);
}

// ---- Tangent ratio and rounding ------------------------------------------------------------

EditFunction Impl::tangent_ratio_edit(TangentRatioRequest request) {
  // The request is captured by value, since the edit runs after this function has returned.
  return [request](domain::Design& design, AuthoringReport& authoring,
                   std::vector<base::TierId>& changed) -> base::Expected<void> {
    const std::string command = "design.tangentRatio";
    // At least one half must be asked for; a half left out is skipped in the loop below and gets
    // no ratio and no outcome.
    if (!request.crown && !request.pavilion) {
      return base::failure<void>(detail::error("invalid_command_payload", command));
    }
    // A change of material must name a valid target index, and a change of proportions must not
    // name one at all, so the two reasons cannot be mixed in one request.
    const bool material = request.reason == TangentRatioRequest::material;
    if (material) {
      if (!request.target_ri || !refractive_index_valid(*request.target_ri)) {
        return base::failure<void>(detail::error("ri_invalid", design.stable_key));
      }
    } else if (request.target_ri) {
      return base::failure<void>(detail::error("invalid_command_payload", command));
    }

    authoring::TangentRatio ratio;
    // The outcomes are held here until the transform is done, because transform_edit puts a fresh
    // report in place and would discard anything written to it earlier.
    std::optional<TransformReport::HalfOutcome> outcomes[2];
    // Crown first, pavilion second: the loop uses the position both to choose which ratio to set
    // and to store the outcome, so this order must not change on its own.
    const std::pair<const std::optional<HalfAsk>*, authoring::DesignHalf> halves[] = {
        {&request.crown, authoring::DesignHalf::crown},
        {&request.pavilion, authoring::DesignHalf::pavilion}};
    for (std::size_t i = 0; i < 2; ++i) {
      const std::optional<HalfAsk>& ask = *halves[i].first;
      if (!ask) continue;
      const domain::Tier* reference = tier_in(design, ask->reference);
      if (reference == nullptr) {
        return base::failure<void>(detail::error("tier_not_found", ask->reference.to_string()));
      }
      base::Expected<authoring::HalfRatio> half = authoring::half_ratio(*reference, ask->angle);
      if (!half) return std::unexpected(std::move(half.error()));
      // The reference tier has to belong to the half it is given for, so a pavilion tier cannot
      // set the crown's ratio.
      if (!authoring::in_half(*reference, halves[i].second)) {
        return base::failure<void>(detail::error("invalid_command_payload", command));
      }
      (i == 0 ? ratio.crown : ratio.pavilion) = half->ratio;
      outcomes[i] = TransformReport::HalfOutcome{domain::tier_label(*reference),
                                                 reference->generator.mast_angle_radians,
                                                 ask->angle, half->ratio};
    }

    // The index for the report's optical facts: the new material's for a change of material,
    // otherwise the working material's, and failing that the designed one. The last may be empty.
    std::optional<double> facts_ri;
    if (material) {
      facts_ri = request.target_ri;
    } else if (design.working_material) {
      facts_ri = design.working_material->refractive_index;
    } else {
      facts_ri = design.designed_refractive_index;
    }

    // No length-to-width ratio is passed, since only a Stretch reads it; the index goes in as the
    // second value.
    const EditFunction edit =
        transform_edit(ratio, authoring::IndexPolicy::between, std::nullopt, facts_ri);
    // The report exists only after a successful edit, so the early return must stay ahead of the
    // dereference below.
    if (base::Expected<void> done = edit(design, authoring, changed); !done) return done;
    TransformReport& report = *authoring.transform;
    report.crown_ratio = outcomes[0];
    report.pavilion_ratio = outcomes[1];
    report.ratio_reason = request.reason;
    report.target_ri = material ? request.target_ri : std::nullopt;
    // Written after the edit, which replaces the whole design. The old range is cleared because it
    // described the previous material's index, and the lineage stage reads the old values from the
    // design before the step.
    if (material) {
      design.designed_refractive_index = request.target_ri;
      design.designed_ri_range.reset();
    }
    return {};
  };
}

EditFunction Impl::round_angles_edit(RoundAnglesRequest request) {
  return [request](domain::Design& design, AuthoringReport& authoring,
                   std::vector<base::TierId>& changed) -> base::Expected<void> {
    // Every named tier is checked first, so an unknown one is reported by its id before any angle
    // is rounded. An empty list passes this check.
    for (const base::TierId& id : request.tiers) {
      if (tier_in(design, id) == nullptr) {
        return base::failure<void>(detail::error("tier_not_found", id.to_string()));
      }
    }
    // The half is cast straight from the request, so the request's numbers must match the values
    // of DesignHalf.
    authoring::RoundAngles round{request.step,
                                 static_cast<authoring::DesignHalf>(request.half), request.tiers};
    // The edit is built and run at once on the same arguments, so its errors and its report come
    // back as this step's own.
    return transform_edit(round, authoring::IndexPolicy::between, std::nullopt, std::nullopt)(
        design, authoring, changed);
  };
}

// ---- The commands ------------------------------------------------------------------------------

namespace {

// The command each transform of a `TransformDesign` belongs to; none for
// those with commands of their own.
std::optional<std::string_view> command_of(const authoring::TransformRequest& transform) {
  // The numbers are positions in the TransformRequest variant. Reordering or inserting
  // alternatives there would pair transforms with the wrong commands without a compile error, so
  // this switch has to change with it.
  switch (transform.index()) {
    case 1: return "design.rotate";
    case 2: return "design.center";
    case 3: return "design.reflect";
    case 4: return "design.flipModel";
    case 5: return "design.setGear";
    default: return std::nullopt;
  }
}

// Drops the authoring report for handlers that return only success or failure; an error is passed
// on unchanged.
base::Expected<void> plain(base::Expected<AuthoringReport> done) {
  if (!done) return std::unexpected(std::move(done.error()));
  return {};
}

}  // namespace

base::Expected<AuthoringReport> Impl::stretch(const StretchOutline& request) {
  // Any line other than 0 is read as 1. The factor of 1.0 only fills the field: transform_edit
  // works out the real one from the target ratio and the old stone's outline.
  authoring::Stretch stretch{static_cast<std::uint32_t>(request.line != 0 ? 1 : 0), 1.0};
  return author({"design.scaleOutline", "", std::nullopt}, design_named(request.design),
                transform_edit(stretch, request.index_policy, request.target_lw, std::nullopt),
                true, std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::transform_whole(std::string_view command,
                                                      const TransformDesign& request) {
  const std::optional<std::string_view> own = command_of(request.transform);
  // The command and the kind of transform must agree, so a rotation sent as design.center is
  // refused, as is a transform that command_of does not know. This happens before any design is
  // edited.
  if (!own || *own != command) {
    return base::failure<AuthoringReport>(
        detail::error("invalid_command_payload", std::string(command)));
  }
  return author({std::string(command), "", std::nullopt}, design_named(request.design),
                transform_edit(request.transform, request.index_policy, std::nullopt, std::nullopt),
                true, std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::tangent_ratio(const TangentRatioRequest& request) {
  // The payload checks are inside the edit, so a bad request fails when author runs it and not
  // before.
  return author({"design.tangentRatio", "", std::nullopt}, design_named(request.design),
                tangent_ratio_edit(request), true, std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::round_angles(const RoundAnglesRequest& request) {
  return author({"design.roundAngles", "", std::nullopt}, design_named(request.design),
                round_angles_edit(request), true, std::nullopt, true);
}

base::Expected<void> Impl::handle_design_scale_outline(const StretchOutline& request) {
  return plain(stretch(request));
}
base::Expected<void> Impl::handle_design_set_gear(const TransformDesign& request) {
  // Each of these handlers passes its own command name, so a request holding another kind of
  // transform is turned away by transform_whole.
  return plain(transform_whole("design.setGear", request));
}
base::Expected<void> Impl::handle_design_rotate(const TransformDesign& request) {
  return plain(transform_whole("design.rotate", request));
}
base::Expected<void> Impl::handle_design_center(const TransformDesign& request) {
  return plain(transform_whole("design.center", request));
}
base::Expected<void> Impl::handle_design_reflect(const TransformDesign& request) {
  return plain(transform_whole("design.reflect", request));
}
base::Expected<void> Impl::handle_design_flip_model(const TransformDesign& request) {
  return plain(transform_whole("design.flipModel", request));
}
base::Expected<void> Impl::handle_design_tangent_ratio(const TangentRatioRequest& request) {
  return plain(tangent_ratio(request));
}
base::Expected<void> Impl::handle_design_round_angles(const RoundAnglesRequest& request) {
  return plain(round_angles(request));
}

// These public calls run the same steps as the handlers but return the full authoring report,
// including the transform report, to the caller.
base::Expected<AuthoringReport> Application::stretch_outline(StretchOutline request) {
  return impl_->stretch(request);
}
base::Expected<AuthoringReport> Application::transform_design(std::string_view command,
                                                              TransformDesign request) {
  return impl_->transform_whole(command, request);
}
base::Expected<AuthoringReport> Application::tangent_ratio(TangentRatioRequest request) {
  return impl_->tangent_ratio(request);
}
base::Expected<AuthoringReport> Application::round_angles(RoundAnglesRequest request) {
  return impl_->round_angles(request);
}

}  // namespace orvel::application
