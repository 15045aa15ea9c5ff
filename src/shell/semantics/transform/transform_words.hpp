#pragma once

// The transform panel's words: what a staged transform changes, the one
// status sentence of an adaptation, why a staged transform moves nothing,
// and the name a copy made by applying is offered. Pure functions of their
// arguments, English only, numbers in the user's numeric locale.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "application/application.hpp"
#include "domain/domain.hpp"
#include "project/project.hpp"
#include "shell/semantics/sessions/transform_session.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell {

// One row of shown changes: "Angle" or "Distance", and its sentence.
struct ShownChange {
  std::string_view label;
  std::string text;

  friend bool operator==(const ShownChange&, const ShownChange&) = default;
};

// The report of a staged transform read under the names its words use. The
// application names these members its own way; this is the one place that
// maps them.
namespace staged {

using Report = application::TransformReport;
using TierChange = application::TransformReport::TierChange;

inline std::uint64_t parts(const TierChange& change) { return change.count; }
inline double angle_least(const TierChange& change) { return change.angle_min; }
inline double angle_greatest(const TierChange& change) { return change.angle_max; }
inline double distance_before(const TierChange& change) { return change.offset_before; }
inline double distance_least(const TierChange& change) { return change.offset_min; }
inline double distance_greatest(const TierChange& change) { return change.offset_max; }
inline bool keeps_meet(const Report::RoundingRow& row) { return row.kept_meet; }
inline double ref_from(const Report::HalfOutcome& half) { return half.from; }
inline double ref_to(const Report::HalfOutcome& half) { return half.to; }
inline double k(const Report::HalfOutcome& half) { return half.ratio; }
inline const std::optional<Report::HalfOutcome>& crown(const Report& report) {
  return report.crown_ratio;
}
inline const std::optional<Report::HalfOutcome>& pavilion(const Report& report) {
  return report.pavilion_ratio;
}
inline std::optional<TangentReason> reason(const Report& report) {
  if (!report.ratio_reason) return std::nullopt;
  return *report.ratio_reason == 0 ? TangentReason::material : TangentReason::proportions;
}
inline const std::string& margin_name(const application::RiFacts::Margin& margin) {
  return margin.label;
}
inline bool meets_lost(const Report& report) { return !report.meets.lost.empty(); }
// The gears of the staged result's gear ranking, best first; empty without one.
inline const std::vector<domain::GearFit>& gear_ranking(const Report& report) {
  return report.gear_candidates;
}

// The report of the session's staged transform, or none.
const Report* report(const TransformSession& session);

}  // namespace staged

std::vector<ShownChange> shown_changes(const application::TransformReport& report,
                                       NumericLocale locale);

// The status sentence of a tangent ratio or a rounding of angles.
std::string adaptation_status(const application::TransformReport& report, NumericLocale locale,
                              bool has_ri_range);

// Why the session's staged transform moves nothing.
std::string unchanged_fact(const TransformSession& session, NumericLocale locale);

// The label of the facet in the first of the designs that has it; empty
// when none has.
std::string facet_named(const domain::FacetSemanticId& id,
                        std::initializer_list<const domain::Design*> designs);

namespace detail {
// "A", "A and B", "A, B and C"; empty for no names.
std::string all_names(const std::vector<std::string>& names);
}  // namespace detail

// The note after applying for selected tiers and facets the change dropped
// or replaced: one sentence per list that has names.
std::string selection_note(const std::vector<std::string>& dropped,
                           const std::vector<std::string>& replaced);
// The name offered for a copy of the design: its title with ", copy" or
// " for RI " and the RI, numbered on until no design has or shows it.
std::string default_copy_name(const project::Project& project, const domain::Design& design,
                              std::optional<double> ri);
// The transform panel's header controls, in focus order after its settings:
// apply, apply to a copy, cancel.
std::span<const std::string_view, 3> transform_header_controls() noexcept;

}  // namespace orvel::shell
