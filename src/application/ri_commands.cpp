// What a design is cut for, restated without touching its facets: the
// refractive index it was designed for and the range it suits, the material
// it is really cut in, and the real size it is planned at.
#include <cmath>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/planning_gravity.hpp"
#include "domain/display.hpp"
#include "domain/planning_size.hpp"
#include "geometry/dimensions.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

// Restating what the design already holds ends as a failure with its own code, not as a silent
// success.
base::Expected<void> no_change() {
  return base::failure<void>(detail::error("authoring_no_change", ""));
}

base::Expected<void> refused(base::Code code, const domain::Design& design) {
  return base::failure<void>(detail::error(std::move(code), design.stable_key));
}

// Drops the report of a successful edit and passes on the diagnostics of a failed one, for the
// handlers that return no value.
base::Expected<void> plain(base::Expected<AuthoringReport> done) {
  if (!done) return std::unexpected(std::move(done.error()));
  return {};
}

// The proportion of a field to the width W, and the words a zero one is named by.
struct FieldRatio {
  // A length in the stone is this ratio times W. For the volume the factor is the cube of W, which
  // is why a weight is turned into a width through a cube root.
  double ratio = 0.0;
  const char* dimension = "";
  const char* letter = "";
};

// The width is the unit of every ratio, hence its fixed 1.0. Weight has no case of its own and
// takes the volume through the default; specific gravity never gets here, because dimensions_edit
// handles it in a separate branch.
FieldRatio field_ratio(const geometry::Ratios& ratios, SizeField field) {
  switch (field) {
    case SizeField::length: return {ratios.lw, "length", "L"};
    case SizeField::width: return {1.0, "width", "W"};
    case SizeField::crown: return {ratios.crown, "crown", "C"};
    case SizeField::pavilion: return {ratios.pavilion, "pavilion", "P"};
    case SizeField::girdle: return {ratios.girdle, "girdle", "G"};
    case SizeField::height: return {ratios.height, "height", "H"};
    default: return {ratios.volume, "volume", "Vol."};
  }
}

}  // namespace

// The returned edit holds its value by copy, as it runs later, inside author. An empty value
// clears the designed index. All checks come before the first change, so a refused edit leaves the
// design as it was.
EditFunction Impl::designed_ri_edit(std::optional<double> refractive_index) {
  return [refractive_index](domain::Design& design, AuthoringReport& report,
                            std::vector<base::TierId>&) -> base::Expected<void> {
    if (refractive_index && !refractive_index_valid(*refractive_index)) {
      return refused("ri_invalid", design);
    }
    if (design.designed_refractive_index == refractive_index) return no_change();
    // Copied before the assignment because both the lineage stage and restated need the old state.
    const domain::Design before = design;
    domain::LineageStage stage;
    stage.kind = domain::LineageStage::Kind::ri_restated;
    // Marks the stage as one about the designed index. The range edit below uses the same stage
    // kind with "range" instead, and the ASC export tells the two apart by this name when it notes
    // where the index was set.
    stage.values.emplace_back("designed", 1.0);
    // Left out when no index was stated. The ASC export takes the designer's own value from the
    // first such stage: after changes from 1.54 to 1.76 and then to 1.72, it reports 1.54.
    if (before.designed_refractive_index) {
      stage.values.emplace_back("ri_from", *before.designed_refractive_index);
    }
    if (refractive_index) stage.values.emplace_back("ri_to", *refractive_index);
    design.designed_refractive_index = refractive_index;
    restated(design, before, std::move(stage), report);
    return {};
  };
}

// Either end of the range may be missing, and an empty range clears the stored one. The old and
// new ends go into the lineage stage separately, each only where it exists.
EditFunction Impl::ri_range_edit(std::optional<domain::RiRange> range) {
  return [range](domain::Design& design, AuthoringReport& report,
                 std::vector<base::TierId>&) -> base::Expected<void> {
    std::optional<domain::RiRange> given = range;
    if (given) {
      const bool high_valid = !given->high || refractive_index_valid(*given->high);
      // The ends are compared only when both are given, and they may be equal: 1.54 to 1.54
      // passes, 1.76 to 1.54 is refused.
      const bool low_valid = !given->low || (refractive_index_valid(*given->low) &&
                                             (!given->high || *given->high >= *given->low));
      const bool valid = high_valid && low_valid;
      if (!valid) return refused("ri_range_invalid", design);
      // A range with neither end means the same as no range. It is reduced to that before the
      // comparison, so giving one to a design without a range counts as no change.
      if (!given->low && !given->high) given.reset();
    }
    if (design.designed_ri_range == given) return no_change();
    const domain::Design before = design;
    domain::LineageStage stage;
    stage.kind = domain::LineageStage::Kind::ri_restated;
    stage.values.emplace_back("range", 1.0);
    if (before.designed_ri_range) {
      if (before.designed_ri_range->low) stage.values.emplace_back("low_from", *before.designed_ri_range->low);
      if (before.designed_ri_range->high) {
        stage.values.emplace_back("high_from", *before.designed_ri_range->high);
      }
    }
    if (given) {
      if (given->low) stage.values.emplace_back("low_to", *given->low);
      if (given->high) stage.values.emplace_back("high_to", *given->high);
    }
    design.designed_ri_range = given;
    restated(design, before, std::move(stage), report);
    return {};
  };
}

// Sets or clears the material the stone is really cut in. Unlike the two edits above, it adds no
// lineage stage and leaves the report untouched, since the designer's own figures stay as they
// are.
EditFunction Impl::working_ri_edit(std::optional<domain::WorkingMaterial> material) {
  return [material](domain::Design& design, AuthoringReport&,
                    std::vector<base::TierId>&) -> base::Expected<void> {
    if (material && !refractive_index_valid(material->refractive_index)) return refused("ri_invalid", design);
    if (material && material->dispersion && !dispersion_valid(*material->dispersion)) {
      return refused("dispersion_invalid", design);
    }
    if (design.working_material == material) return no_change();
    design.working_material = material;
    return {};
  };
}

// Turns whichever field was typed into a width, because a planning size stores only the width and
// an optional specific gravity. The other dimensions follow from the proportions of the stone.
EditFunction Impl::dimensions_edit(SetDimensions request,
                                   std::optional<geometry::Dimensions> measured,
                                   SizeFieldValue shown) {
  return [request, measured, shown](domain::Design& design, AuthoringReport&,
                                    std::vector<base::TierId>&) -> base::Expected<void> {
    // Stays empty when a field other than specific gravity comes without a value, which clears the
    // whole planning size, its gravity included.
    std::optional<domain::PlanningSize> size;
    if (request.field == SizeField::specific_gravity) {
      // The gravity is stored inside the planning size, so a width must exist first. An empty
      // value here clears only the gravity and keeps the width.
      if (!design.planning_size) return refused("planning_sg_needs_size", design);
      if (request.value && !domain::specific_gravity_valid(*request.value)) {
        return refused("specific_gravity_invalid", design);
      }
      size = domain::PlanningSize{design.planning_size->width_mm, request.value};
    } else if (request.value) {
      const bool weight = request.field == SizeField::weight;
      const base::Code invalid =
          weight ? base::Code("planning_weight_invalid") : base::Code("planning_size_invalid");
      const double value = *request.value;
      // Also refuses NaN and infinity, before the value is used in any division.
      if (!std::isfinite(value) || !(value > 0.0)) return refused(invalid, design);
      // Only a new size needs the measured stone; clearing one works without it.
      if (!measured) return refused("planning_size_open_stone", design);
      const FieldRatio ratio = field_ratio(geometry::ratios(*measured), request.field);
      // A negative girdle ratio gets its own refusal; a ratio of exactly zero falls through to the
      // next check.
      if (request.field == SizeField::girdle && ratio.ratio < 0.0) {
        return refused("planning_size_girdle_dips", design);
      }
      // Guards the divisions below. Written as a negation so that NaN is caught along with zero.
      if (!(ratio.ratio > 0.0)) {
        base::Diagnostic zero = detail::error("planning_size_zero_dimension", design.stable_key);
        zero.parameters.push_back({"dimension", ratio.dimension});
        zero.parameters.push_back({"letter", ratio.letter});
        return base::failure<void>(std::move(zero));
      }
      double width = 0.0;
      // With a volume ratio of 0.25 and a gravity of 4.0, 5 carats give 5 / (0.25 × 0.005 × 4.0) =
      // 1000, so the width is 10 mm.
      if (weight) {
        const PlanningGravity gravity = planning_gravity(design);
        if (!gravity.specific_gravity) return refused("planning_weight_needs_sg", design);
        // The inverse of the plan's weight: carats = mm³ × gravity × 0.005.
        width = std::cbrt(value / (ratio.ratio * 0.005 * *gravity.specific_gravity));
      } else {
        // A length of 10 mm at a length-to-width ratio of 1.25 gives a width of 8 mm.
        width = value / ratio.ratio;
      }
      // The limits apply to the resulting width, not to the typed figure, but the refusal uses the
      // code of what was typed: weight or size.
      if (!planning_width_in_bounds(width)) return refused(invalid, design);
      // A gravity set earlier survives a change of size.
      size = domain::PlanningSize{
          width, design.planning_size ? design.planning_size->specific_gravity : std::nullopt};
    }

    // Also covers clearing a size that was never set.
    if (design.planning_size == size) return no_change();
    // Typing back the figure the plan shows changes nothing, even when the
    // width it gives differs by rounding.
    if (request.field != SizeField::width && request.value && shown.value &&
        domain::display::same_shown(shown.quantity, *request.value, *shown.value)) {
      return no_change();
    }
    design.planning_size = size;
    return {};
  };
}

base::Expected<AuthoringReport> Impl::set_designed_ri(const SetDesignedRi& request) {
  return author({"design.setDesignedRi", "", std::nullopt}, design_named(request.design),
                designed_ri_edit(request.refractive_index), false, std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::set_ri_range(const SetRiRange& request) {
  return author({"design.setRiRange", "", std::nullopt}, design_named(request.design),
                ri_range_edit(request.range), false, std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::set_working_ri(const SetWorkingRi& request) {
  return author({"design.setWorkingRi", "", std::nullopt}, design_named(request.design),
                working_ri_edit(request.material), false, std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::set_dimensions(const SetDimensions& request) {
  // The plan comes from the cache before the transaction takes the document mutex.
  const plan::CutPlan plan = cached_plan(request.design);
  // The measured dimensions and the shown figure come from the same plan, so a typed value is
  // compared with the figure that belongs to those proportions.
  return author({"design.setDimensions", "", std::nullopt}, design_named(request.design),
                dimensions_edit(request, plan.header.dimensions,
                                size_field_value(plan, request.field)),
                false, std::nullopt, true);
}

// The four handlers run the same edits as the Application methods below, but give back only
// success or diagnostics; the methods below also return the AuthoringReport.
base::Expected<void> Impl::handle_design_set_designed_ri(const SetDesignedRi& request) {
  return plain(set_designed_ri(request));
}
base::Expected<void> Impl::handle_design_set_ri_range(const SetRiRange& request) {
  return plain(set_ri_range(request));
}
base::Expected<void> Impl::handle_design_set_working_ri(const SetWorkingRi& request) {
  return plain(set_working_ri(request));
}
base::Expected<void> Impl::handle_design_set_dimensions(const SetDimensions& request) {
  return plain(set_dimensions(request));
}

base::Expected<AuthoringReport> Application::set_designed_ri(SetDesignedRi request) {
  return impl_->set_designed_ri(request);
}
base::Expected<AuthoringReport> Application::set_ri_range(SetRiRange request) {
  return impl_->set_ri_range(request);
}
base::Expected<AuthoringReport> Application::set_working_ri(SetWorkingRi request) {
  return impl_->set_working_ri(request);
}
base::Expected<AuthoringReport> Application::set_dimensions(SetDimensions request) {
  return impl_->set_dimensions(request);
}

}  // namespace orvel::application
