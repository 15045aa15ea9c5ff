// Typing or dragging a tier's mast angle or its depth: the commonest edits,
// checked, timed and run as one authoring step on the design holding the
// tier. A drag is a run of non-final steps with one merge key closed by a
// final step, so the whole drag is one undo entry and one autosave.
#include <cmath>
#include <numbers>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/detail/design_parts.hpp"
#include "domain/construction.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

enum class Typed { angle, offset };

using detail::tier_in;

// The edit of one typed value. A typed angle releases a held construction
// and one that solves the angle; a typed depth releases any construction.
// Only a typed angle clears the angle rounding step.
EditFunction typed_value_edit(base::TierId id, double value, Typed typed) {
  return [id, value, typed](domain::Design& design, AuthoringReport& report,
                            std::vector<base::TierId>& changed) -> base::Expected<void> {
    domain::Tier* tier = tier_in(design, id);
    if (tier == nullptr)
      return base::failure<void>(detail::error("tier_not_found", id.to_string()));
    domain::FacetGenerator& generator = tier->generator;
    double& field = typed == Typed::angle ? generator.mast_angle_radians : generator.offset;
    if (field == value) return base::failure<void>(detail::error("authoring_no_change", ""));
    if (generator.construction) {
      generator.construction = domain::transition(
          *generator.construction, typed == Typed::angle ? domain::ConstructionEvent::angle_set
                                                         : domain::ConstructionEvent::offset_set);
      if (!generator.construction) report.constructions_dropped.push_back(id);
    }
    if (typed == Typed::angle) generator.angle_rounding_step_radians.reset();
    field = value;
    changed.push_back(id);
    return {};
  };
}

// An angle the mast can be set to: 0 up to a right angle, -0 included.
bool settable_angle(double angle) {
  return std::isfinite(angle) && angle >= 0.0 && angle <= std::numbers::pi / 2;
}

}  // namespace

base::Expected<AuthoringReport> Impl::set_angle(base::TierId tier, double angle,
                                                std::optional<std::string> merge_key, bool final) {
  return author({"tier.setAngle", "", tier}, design_holding(tier),
                typed_value_edit(tier, angle, Typed::angle), true, std::move(merge_key), final);
}

base::Expected<AuthoringReport> Impl::set_offset(base::TierId tier, double offset,
                                                 std::optional<std::string> merge_key, bool final) {
  return author({"tier.setOffset", "", tier}, design_holding(tier),
                typed_value_edit(tier, offset, Typed::offset), true, std::move(merge_key), final);
}

base::Expected<void> Application::set_tier_angle(base::TierId tier, double angle_radians,
                                                 std::optional<std::string> merge_key, bool final) {
  instrumentation::Span span(impl_->instrumentation,
                             detail::scope_named("application.tier_angle_mutation"));
  if (!settable_angle(angle_radians)) {
    span.set_outcome(false);
    return base::failure<void>(detail::error("invalid_tier_angle", tier.to_string()));
  }
  base::Expected<AuthoringReport> done =
      impl_->set_angle(tier, angle_radians, std::move(merge_key), final);
  span.set_outcome(done.has_value());
  if (!done) return std::unexpected(std::move(done.error()));
  return {};
}

base::Expected<void> Application::set_tier_offset(base::TierId tier, double offset,
                                                  std::optional<std::string> merge_key,
                                                  bool final) {
  instrumentation::Span span(impl_->instrumentation,
                             detail::scope_named("application.tier_offset_mutation"));
  if (!std::isfinite(offset)) {
    span.set_outcome(false);
    return base::failure<void>(detail::error("invalid_tier_offset", tier.to_string()));
  }
  base::Expected<AuthoringReport> done =
      impl_->set_offset(tier, offset, std::move(merge_key), final);
  span.set_outcome(done.has_value());
  if (!done) return std::unexpected(std::move(done.error()));
  return {};
}

}  // namespace orvel::application
