// The facts the workstation shows beside a design: the material it is
// worked in, its planning width, the refractive-index facts, the angles a
// tangent ratio starts from, the planning panel's fields and the ranking of
// the common gears for its facets.
#include <cmath>
#include <numbers>
#include <set>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/design_facts.hpp"
#include "authoring/transform/transform.hpp"
#include "domain/expansion.hpp"
#include "domain/index_class.hpp"
#include "domain/planning_size.hpp"
#include "domain/readers.hpp"
#include "optics/optics.hpp"

namespace orvel::application {
namespace {

// A pavilion needs this much above the critical angle to start from.
constexpr double pavilion_allowance = 0.02617993877991494;  // 1.5 degrees

// An absent index counts as invalid, so tangent_fills can test the optional designed index and the
// plain target_ri through the same call.
bool valid_ri(std::optional<double> ri) { return ri && refractive_index_valid(*ri); }

}  // namespace

bool refractive_index_valid(double refractive_index) {
  return std::isfinite(refractive_index) && refractive_index > 1.0 &&
         refractive_index <= highest_refractive_index;
}

bool dispersion_valid(double dispersion) {
  return std::isfinite(dispersion) && dispersion >= 0.0 && dispersion <= highest_dispersion;
}

// create_design holds the three extents of a starting block to this same bound, so a change here
// also changes which blocks are accepted. A width of exactly 1000 mm passes.
bool planning_width_in_bounds(double width_mm) {
  return domain::planning_width_valid(width_mm) && width_mm <= widest_planning_width_mm;
}

bool length_to_width_in_bounds(double length_to_width) {
  return std::isfinite(length_to_width) && length_to_width >= 1.0 &&
         length_to_width <= longest_length_to_width;
}

// A named working material wins over the designed index: a design made for 1.76 that names a
// material of 1.54 reports the named one. The source tells the two apart, since both fill in the
// material.
WorkingRi working_material(const domain::Design& design) {
  if (design.working_material) return {WorkingRi::named, design.working_material};
  if (design.designed_refractive_index) {
    return {WorkingRi::designed,
            domain::WorkingMaterial{"", *design.designed_refractive_index, std::nullopt}};
  }
  // The defaults say it all: source none and no material.
  return {};
}

// A width is in millimetres only when the design has a planning size. Otherwise the default
// stands, with no width and the unit design_units.
PhysicalWidth physical_width(const domain::Design& design) {
  if (design.planning_size) return {design.planning_size->width_mm, PhysicalWidth::millimetres};
  return {};
}

// Facts are filled in from the least demanding to the most, with an early return wherever the next
// ones lack an input; what was gathered up to then is kept. All comparisons use working_ri as the
// caller gives it, while facts.working is only reported beside it.
RiFacts ri_facts(const domain::Design& design, const geometry::Solid* solid,
                 std::optional<double> working_ri) {
  RiFacts facts;
  facts.designed = design.designed_refractive_index;
  facts.range = design.designed_ri_range;
  facts.working = working_material(design);
  facts.working_ri = working_ri;
  // With no working index there is nothing to compare with, so the critical angle, margins and
  // warnings stay empty.
  if (!working_ri) return facts;
  facts.critical_angle = optics::critical_angle(*working_ri);
  // A design made for 1.76 and worked in 1.54 is warned about; equal indexes are not.
  if (design.designed_refractive_index && *design.designed_refractive_index > *working_ri) {
    facts.warnings.push_back({RiWarning::downward, ""});
  }
  // Either end of the range may be missing, and a missing end sets no limit. The ends belong to
  // the range: for 1.54 to 1.62, working in 1.54 gives no warning and 1.53 does.
  if (const auto& range = design.designed_ri_range;
      range && ((range->low && *range->low > *working_ri) ||
                (range->high && *range->high < *working_ri))) {
    facts.warnings.push_back({RiWarning::outside_range, ""});
  }
  // The index warnings found above survive even when no critical angle can be had.
  if (!facts.critical_angle) return facts;

  // Collected once so that each facet below needs only a look-up. With a null solid the set stays
  // empty, and the loop must then skip the face test or it would drop the pavilion tiers.
  std::set<std::string> faces;
  if (solid != nullptr) {
    for (const geometry::Face& face : solid->faces) faces.insert(face.id);
  }
  // The shared pointer is held for the whole loop, because the reference taken from it is used for
  // each tier.
  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(design);
  const domain::Expansion& expansion = *shared_expansion;
  for (const domain::Tier& tier : design.tiers) {
    const double angle = tier.generator.mast_angle_radians;
    // Both ends of the angle range are excluded, so flat and vertical tiers get no margin, and
    // neither do the preform tiers of a starting block.
    if (tier.kind == domain::TierKind::preform || tier.side != domain::FacetSide::pavilion ||
        !(angle > 0.0 && angle < std::numbers::pi / 2)) {
      continue;
    }
    if (solid != nullptr) {
      // One facet with a face on the solid is enough. Facets and faces are matched by the text of
      // the facet's semantic id, so the two must be written alike. A tier with no face left gives
      // neither margin nor warning.
      const bool on_stone = std::any_of(
          expansion.facets.begin(), expansion.facets.end(), [&](const domain::FacetInstance& f) {
            return f.semantic_id.tier_id == tier.id && faces.contains(f.semantic_id.to_string());
          });
      if (!on_stone) continue;
    }
    // At an index of 1.54 the critical angle is about 40.5 degrees: a tier at 43 has a margin of
    // about +2.5, one at 39 about -1.5 and a warning. A margin of exactly zero is listed without a
    // warning.
    const double margin = angle - *facts.critical_angle;
    facts.margins.push_back({domain::tier_label(tier), angle, margin});
    if (margin < 0.0) facts.warnings.push_back({RiWarning::below_critical, domain::tier_label(tier)});
  }
  return facts;
}

// The two angles are worked out independently, so a missing reference or a failure on one side
// leaves only that side empty.
TangentFills tangent_fills(const domain::Design& design,
                           const std::optional<base::TierId>& crown_reference,
                           const std::optional<base::TierId>& pavilion_reference,
                           double target_ri) {
  TangentFills fills;
  // Both indexes are checked before the ratio below divides one by the other; if either is
  // invalid, neither angle is filled.
  if (!valid_ri(design.designed_refractive_index) || !valid_ri(target_ri)) return fills;
  // Gives null both for no id and for an id the design lacks. The pointer leads into design's own
  // tiers.
  const auto tier_of = [&](const std::optional<base::TierId>& id) -> const domain::Tier* {
    if (!id) return nullptr;
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == *id) return &tier;
    }
    return nullptr;
  };
  // The pavilion tier only has to exist; its present angle plays no part. For a target of 1.54 the
  // start is about 40.5 + 1.5 = 42 degrees.
  if (tier_of(pavilion_reference) != nullptr) {
    if (std::optional<double> critical = optics::critical_angle(target_ri)) {
      const double start = *critical + pavilion_allowance;
      // The allowance can carry the start past vertical when the index is close to 1: at 1.0001
      // the critical angle is about 89.2 degrees, the sum about 90.7, and the pavilion stays
      // empty.
      if (start > 0.0 && start < std::numbers::pi / 2) fills.pavilion = start;
    }
  }
  // The crown does start from the tier's own angle, with the designed index over the target one:
  // 1.76 to 1.54 gives a ratio of about 1.143. An error from ratio_angle is dropped and shows only
  // as an empty crown.
  if (const domain::Tier* crown = tier_of(crown_reference)) {
    if (base::Expected<double> angle =
            authoring::ratio_angle(*crown, *design.designed_refractive_index / target_ri)) {
      fills.crown = *angle;
    }
  }
  return fills;
}

SizeFieldValue size_field_value(const plan::CutPlan& plan, SizeField field) {
  using Quantity = domain::display::Quantity;
  SizeFieldValue shown;
  // Set before the plan is looked at, so a field without a value still tells which quantity it
  // belongs to.
  shown.quantity = field == SizeField::weight             ? Quantity::carats
                   : field == SizeField::specific_gravity ? Quantity::specific_gravity
                                                          : Quantity::millimetres;
  if (!plan.planned_size) return shown;
  const plan::SizeAndWeight& size = plan.planned_size->size;
  switch (field) {
    case SizeField::length: shown.value = size.length_mm; break;
    case SizeField::width: shown.value = size.width_mm; break;
    case SizeField::crown: shown.value = size.crown_mm; break;
    case SizeField::pavilion: shown.value = size.pavilion_mm; break;
    case SizeField::girdle: shown.value = size.girdle_mm; break;
    case SizeField::height: shown.value = size.height_mm; break;
    case SizeField::weight: shown.value = size.weight_ct; break;
    case SizeField::specific_gravity:
      if (plan.planned_size->gravity_stated) shown.value = size.specific_gravity;
      break;
  }
  return shown;
}

// ---- Members reading the open Work ----------------------------------------------------

namespace {

// Copies the design under the lock, so callers can do long calculations without holding
// document_mutex. The copy does not follow later edits.
std::optional<domain::Design> design_copy(const Application::Impl& work, const base::DesignId& id) {
  std::lock_guard lock(work.document_mutex);
  const domain::Design* design = work.design_of(id);
  if (design == nullptr) return std::nullopt;
  return *design;
}

}  // namespace

std::vector<domain::GearFit> Application::gear_ranking(const base::DesignId& id) const {
  const std::optional<domain::Design> design = design_copy(*impl_, id);
  if (!design) return {};
  const StoneFacts facts = impl_->stone_facts_of(id);
  const detail::IndexedFacets indexed = detail::indexed_facets_on_stone(*design, facts.solid.get());
  std::vector<std::uint32_t> folds;
  // Raised to at least 1 before the cast, as a negative fold would turn into a huge unsigned
  // number.
  for (std::int32_t fold : indexed.folds) folds.push_back(static_cast<std::uint32_t>(std::max(fold, 1)));
  const std::uint32_t gear = design->gear.count;
  // The design's own gear is ranked alone first; only whether any fit comes back matters here.
  const std::vector<domain::GearFit> own = domain::rank_gears(indexed.azimuths, {gear}, folds, gear);
  if (own.empty()) return {};
  // Measured in notches, so that the test is the same on every gear.
  const double notch = 2.0 * std::numbers::pi / gear;
  // The remainder is the signed distance to the nearest whole notch, at most half a notch. On a
  // gear of 96 a notch is 3.75 degrees: 45 degrees is 12 notches and leaves 0, while 46 is about
  // 12.27 and leaves 0.27. When all facets sit on notches, no ranking is returned.
  const bool on_notches =
      std::all_of(indexed.azimuths.begin(), indexed.azimuths.end(), [&](double azimuth) {
        return std::abs(std::remainder(azimuth / notch, 1.0)) <= 1e-9;
      });
  if (on_notches) return {};
  std::vector<std::uint32_t> candidates(domain::common_gears.begin(), domain::common_gears.end());
  // The design's own gear joins the comparison even when it is not a common one, and is not listed
  // twice when it is.
  if (std::find(candidates.begin(), candidates.end(), gear) == candidates.end()) {
    candidates.push_back(gear);
  }
  return domain::rank_gears(indexed.azimuths, candidates, folds, gear);
}

std::vector<domain::FacetSemanticId> Application::ranked_facets(const base::DesignId& id) const {
  const std::optional<domain::Design> design = design_copy(*impl_, id);
  if (!design) return {};
  const StoneFacts facts = impl_->stone_facts_of(id);
  // Unlike gear_ranking, which hands a null solid on, this gives no facets without a solid.
  if (!facts.solid) return {};
  return detail::indexed_facets_on_stone(*design, facts.solid.get()).facets;
}

plan::DesignHeader Application::design_header(const base::DesignId& id) const {
  return impl_->cached_plan(id).header;
}

// The evaluation runs on a copy with the lock already released, so edits to the Work need not wait
// for it. Its own errors are passed on unchanged.
base::Expected<optics::OpticalReport> Application::analyze_optics(
    const base::DesignId& id, const optics::AnalysisConfig& config) const {
  const std::optional<domain::Design> design = design_copy(*impl_, id);
  if (!design) {
    return base::failure<optics::OpticalReport>(detail::error("design_not_found", id.to_string()));
  }
  return authoring::evaluate_design_optics(*design, config);
}

// The search reads a const copy and returns its result; applying the angles found is left to the
// caller.
base::Expected<authoring::AngleMeritResult> Application::optimize_angles(
    const base::DesignId& id, const authoring::AngleSweepRequest& request) const {
  const std::optional<domain::Design> design = design_copy(*impl_, id);
  if (!design) {
    return base::failure<authoring::AngleMeritResult>(
        detail::error("design_not_found", id.to_string()));
  }
  return authoring::optimize_angles(*design, request);
}

}  // namespace orvel::application
