/*
 * Turns a design and the facts of its reconstructed stone into a cut plan, then derives from that
 * plan a reduced design and an order for the tiers. Assembly fills one plan in stages, and the
 * order matters because later stages read what earlier ones stored. The gear comes before the
 * steps, the steps before the symmetry and face counts, the finished header before the views and
 * the written scale, and the change words come last. Steps are built in cutting order against the
 * plan so far, which is how a step can be recognised as a recut of an earlier one.
 */
#include "application/cut_plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "application/detail/stones.hpp"
#include "application/lineage.hpp"
#include "application/lineage_words.hpp"
#include "application/planning_gravity.hpp"
#include "application/plan_views.hpp"
#include "authoring/meets/meets.hpp"
#include "compatibility/asc/asc.hpp"
#include "domain/expansion.hpp"
#include "domain/file_names.hpp"
#include "domain/gear.hpp"
#include "domain/layout.hpp"
#include "domain/readers.hpp"
#include "geometry/dimensions.hpp"
#include "geometry/reconstruction.hpp"
#include "optics/materials.hpp"
#include "plan/header_lines.hpp"
#include "plan/row_codes.hpp"
#include "plan/symmetry_notes.hpp"

namespace orvel::application {

namespace {

constexpr std::string_view gemcad_media_type = "text/x-gemcad-asc";

// The pointer refers into design.tiers, so it holds only while that design lives and its tier list
// is not altered. Callers treat null as a tier to pass over.
const domain::Tier* find_tier(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

// A recorded meet count as a whole number; nothing sensible below zero.
std::uint64_t meet_count(double value) {
  // Written as a negated comparison so that NaN, which fails every comparison, also gives 0
  // instead of reaching the cast.
  if (!(value >= 0.0)) return 0;
  // 1.8e19 lies just below 2^64 (about 1.845e19), so whatever passes this test fits the cast;
  // larger values and infinity give the maximum. A fraction is cut off: 2.7 becomes 2.
  if (value >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

std::string decimal(std::size_t number) { return std::to_string(number); }

// The note beside a step whose instruction the designer wrote before a
// later lineage stage changed the tier.
std::string instruction_mark_of(const domain::Design& design, const domain::Tier& tier) {
  // An empty result means no mark. The recorded number is a zero-based position in the lineage
  // stages, so one equal to the stage count is already out of range.
  if (!tier.instruction_predates_stage || !design.lineage) return {};
  const std::uint64_t number = *tier.instruction_predates_stage;
  if (number >= design.lineage->stages.size()) return {};
  // With no instruction text of any kind there is nothing for the mark to stand beside.
  if (tier.original_instruction.empty() && tier.authored_instruction.empty() &&
      tier.continuation_instructions.empty()) {
    return {};
  }
  const domain::LineageStage& stage = design.lineage->stages[number];
  std::optional<std::size_t> slot;
  const auto position = [](const std::vector<std::string>& list,
                           const std::string& wanted) -> std::optional<std::size_t> {
    const auto found = std::find(list.begin(), list.end(), wanted);
    if (found == list.end()) return std::nullopt;
    return static_cast<std::size_t>(found - list.begin());
  };
  // The tier's place in the stage's list is also the suffix of its recorded counts: place 2 reads
  // meets_before.2 and meets_after.2. Once the stage lists any stable keys they alone decide, so a
  // tier missing from them is not looked up by name.
  if (!stage.meets_lost_tier_keys.empty()) {
    slot = position(stage.meets_lost_tier_keys, tier.stable_key);
  } else {
    slot = position(stage.meets_lost_tiers, tier.name);
    if (!slot) slot = position(stage.meets_lost_tiers, domain::tier_label(tier));
  }
  // Stays empty when the stage does not list the tier; the mark is still produced, without meet
  // counts.
  std::optional<plan::MarkMeets> meets;
  if (slot) {
    meets = plan::MarkMeets{
        .before = meet_count(domain::stage_value(stage, "meets_before." + decimal(*slot), 0.0)),
        .now = meet_count(domain::stage_value(stage, "meets_after." + decimal(*slot), 0.0))};
  }
  return plan::instruction_mark(stage_name(stage, '.'), meets);
}

bool is_fixed(const domain::ConstructionPoint& point) {
  return std::holds_alternative<domain::FixedPoint>(point);
}

// The step of one cutting-sequence entry, or none when it cuts nothing.
std::optional<plan::CutStep> step_of_entry(const domain::Design& design, const domain::Tier& tier,
                                           const domain::Expansion& expansion,
                                           const StoneFacts& facts, const plan::CutPlan& plan,
                                           const PlanContext& context) {
  // Expects plan.gear to be set and plan.steps to hold the steps of the earlier entries, since
  // both are read below.
  plan::CutStep step;
  step.tier_id = tier.id;
  step.label = domain::tier_label(tier);
  step.side = tier.side;
  step.mast_angle = tier.generator.mast_angle_radians;
  step.offset = tier.generator.offset;
  // The default kind. A recut replaces it first, and a construction with a point that is not fixed
  // replaces it otherwise.
  step.kind = plan::Cut{};
  step.instruction =
      tier.authored_instruction.empty() ? tier.original_instruction : tier.authored_instruction;
  step.continuation_instructions = tier.continuation_instructions;
  step.mark = instruction_mark_of(design, tier);

  std::vector<std::uint32_t> indexes;
  // Keyed by index so each name can be found again after the indexes are put in order.
  std::map<std::uint32_t, std::string> file_names;
  for (const domain::FacetInstance& facet : expansion.facets) {
    if (facet.semantic_id.tier_id != tier.id || !facet.index) continue;
    // When a solid exists, facets that later cuts removed from it are left out; without one, every
    // indexed facet of the tier is kept.
    if (facts.solid && !facts.present_facets.contains(facet.semantic_id.to_string())) continue;
    indexes.push_back(*facet.index);
    // Keeps the first name when two facets share an index.
    file_names.try_emplace(*facet.index, facet.file_name);
  }
  if (indexes.empty()) return std::nullopt;

  const std::vector<std::uint32_t> own = domain::tier_indexes(tier);
  const std::uint32_t start = own.empty() ? plan.gear : own.front();
  // A tier gear count of 0 means the tier has none of its own and the plan's gear applies.
  const std::uint32_t gear = tier.gear.count == 0 ? plan.gear : tier.gear.count;
  for (const std::uint32_t index : domain::ordered_indexes(std::move(indexes), start, gear)) {
    step.facets.push_back({domain::index_position(tier, index, plan.gear), file_names[index]});
  }

  if (const std::optional<plan::Recut> recut = recut_of(design, expansion, tier.id)) {
    const auto earlier = std::find_if(plan.steps.begin(), plan.steps.end(), [&](const plan::CutStep& s) {
      return s.tier_id == recut->earlier_tier_id;
    });
    // Counts as a recut only if the earlier tier already has a step and that step cuts every index
    // of this one. If it cut 12, 36, 60 and 84, a step at 12 and 60 qualifies, while one at 12 and
    // 24 falls through to the checks below.
    if (earlier != plan.steps.end() &&
        std::all_of(step.facets.begin(), step.facets.end(), [&](const plan::StepFacet& facet) {
          return earlier->cuts(facet.position.index);
        })) {
      step.kind = *recut;
      return step;
    }
  }
  const auto& construction = tier.generator.construction;
  if (construction && std::any_of(construction->points.begin(), construction->points.end(),
                                  [](const auto& point) { return !is_fixed(point); })) {
    plan::BuiltThrough built;
    built.points = construction->points;
    if (context.point_words) {
      // Words are made for the points that are not fixed, while built.points keeps all of them, so
      // the two lists need not match position by position.
      for (const domain::ConstructionPoint& point : construction->points) {
        if (!is_fixed(point)) built.words.push_back(context.point_words(design, point, tier));
      }
    }
    step.kind = std::move(built);
  }
  return step;
}

// Rewords the written change clauses at `scale`.
void word_clauses(plan::CutPlan& plan, const std::vector<LineageChange>& changes, double scale) {
  // The count goes in and comes back through a local. clause_names is not emptied here, so a
  // caller wording the clauses again clears it first.
  std::size_t count = plan.newest_clause_count;
  plan.written_clauses = changes_clauses(changes, &plan.clause_names, &count, scale);
  plan.newest_clause_count = count;
}

}  // namespace

// A caller that already holds the facts can hand them to the longer assemble_cut_plan and skip
// this step.
StoneFacts reconstructed_facts(const domain::Design& design) {
  return stone_facts(design, detail::solid_of(design));
}

plan::CutPlan assemble_cut_plan(const domain::Design& design, const PlanContext& context) {
  return assemble_cut_plan(design, reconstructed_facts(design), context);
}

plan::CutPlan assemble_cut_plan(const domain::Design& design, const StoneFacts& facts,
                                const PlanContext& context) {
  const AsCut cut = as_cut(design, facts);
  const std::vector<LineageChange> changes = lineage_changes_of(design, cut);

  plan::CutPlan plan;
  plan.design_id = design.id;
  plan.title = domain::design_title(design);
  // A gear count of 0 falls back to the default here, so the steps and the header below can rely
  // on plan.gear.
  plan.gear = design.gear.count == 0 ? plan::default_gear : design.gear.count;
  plan.gear_rotation = design.gear_rotation;
  plan.radial_fold = design.radial_fold;
  plan.bilateral_mirror = design.bilateral_mirror;
  plan.designed_refractive_index = design.designed_refractive_index;
  plan.designed_ri_range = design.designed_ri_range;
  plan.headings = design.headings;
  plan.footnotes = design.footnotes;
  plan.continuation_instructions = design.continuation_instructions;
  plan.cut_away = cut.notes;
  plan.written_scale = 1.0;
  plan.precision = design.precision;
  plan.source_title = source_title(design);
  if (plan.source_title.empty()) plan.source_title = plan.title;
  plan.imported = !design.provenance.source_hash.empty();
  plan.created = design.lineage && design.lineage->relation == domain::LineageRelation::original;
  plan.copied = is_copy(design);
  plan.revision = context.revision;
  plan.header = plan::DesignHeader{};

  // Worded at full scale first, so the clauses exist even when no other scale is found further
  // down.
  word_clauses(plan, changes, 1.0);

  // Holding the shared pointer keeps the expansion alive for as long as the reference is used.
  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(design);
  const domain::Expansion& expansion = *shared_expansion;
  // Step order follows the sequence entries. An entry whose tier is unknown or a preform, or which
  // cuts nothing, leaves no step.
  for (const domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
    const domain::Tier* tier = find_tier(design, entry.tier_id);
    if (tier == nullptr || tier->kind == domain::TierKind::preform) continue;
    if (auto step = step_of_entry(design, *tier, expansion, facts, plan, context)) {
      plan.steps.push_back(std::move(*step));
    }
  }

  plan::DesignHeader header;
  // Taken while the plan still carries the design's own fold and mirror, which the block below may
  // replace.
  header.stone_symmetry = plan::stone_symmetry(plan);
  // An unchanged GemCad file keeps the symmetry it states; anything else
  // states the symmetry its printed facets show.
  const bool unchanged_gemcad = design.provenance.source_media_type == gemcad_media_type &&
                                !design.provenance.source_hash.empty() && !design.lineage;
  if (!unchanged_gemcad) {
    const plan::FileSymmetry stated = plan::file_symmetry(plan);
    plan.radial_fold = stated.fold;
    plan.bilateral_mirror = stated.mirror;
  }

  for (const std::string& text : facts.present_facets) {
    const std::optional<base::TierId> id = tier_of_face(design, text);
    const domain::Tier* tier = id ? find_tier(design, *id) : nullptr;
    if (tier == nullptr) continue;
    // Tested before the side, so a preform tier on the girdle counts as blank faces and not as
    // girdle faces.
    if (tier->kind == domain::TierKind::preform) {
      ++header.blank_faces;
    } else if (tier->side == domain::FacetSide::girdle) {
      ++header.girdle_faces;
    } else {
      ++header.other_faces;
    }
  }

  if (facts.solid) {
    const Coincidence tolerances = coincidence(design, *facts.solid);
    const std::vector<authoring::StoneMeet> meets = authoring::stone_meets(
        design, geometry::clustered(*facts.solid, tolerances.distance()), {}, 0.0);
    header.meet_points = static_cast<std::uint64_t>(
        std::count_if(meets.begin(), meets.end(),
                      [](const authoring::StoneMeet& meet) { return meet.defining.has_value(); }));
    header.dimensions = geometry::measure(*facts.solid, tolerances.girdle());
    // The stone counts as closed when it could be measured; the views and the written scale both
    // depend on this.
    header.closes = header.dimensions.has_value();
  }
  header.designed_refractive_index = design.designed_refractive_index;
  header.designed_ri_range = design.designed_ri_range;
  header.gear = plan.gear;
  // Must happen before the views and the written stone are made, because both are given the plan.
  // The local header is spent from here on.
  plan.header = std::move(header);

  if (facts.solid && plan.header.closes) {
    plan.views = views_of(design, *facts.solid, plan, plan.header);
  }

  // The scale is worked out for a closed stone with no blank faces left. The stone is built as
  // written at 1.0 and fitted; a fit of 0.5, say, is stored and the clauses are worded again at
  // 0.5, while a fit of exactly 1.0 leaves the first wording in place.
  if (facts.solid && plan.header.closes && plan.header.blank_faces == 0) {
    if (const std::optional<geometry::Solid> written = compatibility::asc::written_stone(plan, 1.0)) {
      const compatibility::asc::GemcadFit fit = compatibility::asc::gemcad_fit(*written);
      if (fit.scale != 1.0) {
        plan.written_scale = fit.scale;
        plan.clause_names.clear();
        word_clauses(plan, changes, fit.scale);
      }
    }
  }

  if (design.planning_size) {
    const PlanningGravity gravity = planning_gravity(design);
    // No size comes back when one cannot be worked out, and planned_size then stays unset. A
    // material that is not found merely leaves its name and gravity range unfilled.
    if (std::optional<plan::SizeAndWeight> size =
            plan::size_and_weight(plan.header, *design.planning_size, gravity.specific_gravity)) {
      plan::PlannedSize planned;
      planned.size = std::move(*size);
      planned.gravity_stated = gravity.source == PlanningGravity::typed;
      if (const optics::MaterialConstants* material = optics::find_material(gravity.material)) {
        planned.material_name = std::string(material->display_name);
        planned.material_sg_low = material->sg_low;
        planned.material_sg_high = material->sg_high;
      }
      planned.gravity_citation_key = gravity.citation;
      planned.gravity_citation = std::string(optics::source_name(gravity.citation));
      plan.planned_size = std::move(planned);
    }
  }

  // Comes last because it reads the plan, whose steps, header and clauses are final only now.
  plan.change_words = shown_changes(changes, '.', plan);
  plan.change_words_comma = shown_changes(changes, ',', plan);
  return plan;
}

domain::Design cut_design(const domain::Design& design, const plan::CutPlan& plan) {
  // Copies the whole design, then rebuilds the tiers and sequence from the steps. Tiers end up in
  // step order, and those without a step, such as preforms, drop out.
  domain::Design result = design;
  result.tiers.clear();
  result.cutting_sequence.entries.clear();
  for (const plan::CutStep& step : plan.steps) {
    const domain::Tier* tier = find_tier(design, step.tier_id);
    if (tier == nullptr) continue;
    domain::Tier copy = *tier;
    std::vector<domain::ListedIndex> listing;
    std::vector<std::string> names;
    for (const plan::StepFacet& facet : step.facets) {
      listing.push_back({facet.position.index, facet.position.fraction});
      names.push_back(facet.file_name);
    }
    domain::set_file_facets(copy.generator, std::move(listing), std::move(names));
    // The listing already names each facet of the step, so symmetry must not multiply it: four
    // listed positions with a fold of 4 left in place would each be repeated around the stone.
    copy.radial_fold = 1;
    copy.bilateral_mirror = false;
    copy.generator.construction.reset();
    result.tiers.push_back(std::move(copy));
    for (const domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
      if (entry.tier_id == step.tier_id) {
        result.cutting_sequence.entries.push_back(entry);
        break;
      }
    }
  }
  return result;
}

// Keys compare left to right with false before true: preforms go last, then tiers without a step,
// then step number, then place in the sequence. With A at step 2, B at step 1, C without a step
// and P a preform, the order is B, A, C, P.
std::vector<base::TierId> tiers_in_order(const domain::Design& design, const plan::CutPlan& plan) {
  const auto& entries = design.cutting_sequence.entries;
  using Key = std::tuple<bool, bool, std::uint64_t, std::size_t>;
  std::vector<std::pair<Key, base::TierId>> keyed;
  keyed.reserve(design.tiers.size());
  for (const domain::Tier& tier : design.tiers) {
    const std::uint64_t step = plan.step_of(tier.id);
    // A tier without a sequence entry gets a place past the last one, so it sorts after otherwise
    // equal tiers that have an entry.
    std::size_t place = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].tier_id == tier.id) {
        place = i;
        break;
      }
    }
    keyed.push_back({{tier.kind == domain::TierKind::preform, step == 0, step, place}, tier.id});
  }
  // Only the keys are compared, and the stable sort leaves tiers with equal keys in the design's
  // order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<base::TierId> order;
  order.reserve(keyed.size());
  for (const auto& entry : keyed) order.push_back(entry.second);
  return order;
}

}  // namespace orvel::application
