// The inspector: where the user reads and edits what is selected. Its rows
// come in a fixed order: the refusal, the notice of the last save or export,
// the current design's name, then the open session's panel, the selected
// tier's rows or a placeholder, and last the rows about the design as a
// whole. Everything here only reads the model and the application.

#include <cctype>
#include <cmath>

#include "authoring/kernel/kernel.hpp"
#include "base/base.hpp"
#include "shell/semantics/commands/command_surface.hpp"
#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/cutting_steps.hpp"
#include "shell/semantics/sections/dialog_nodes.hpp"
#include "shell/semantics/sections/inspector_section.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

constexpr double pi = 3.141592653589793;

// A blank face is recognized by its preform kind alone, not by its label or its place in the
// design. The rows below use this to keep blank faces read only and to leave out what applies to
// real facets.
bool is_blank(const domain::Tier& tier) { return tier.kind == domain::TierKind::preform; }

// Adds a state at most once. The angle field can reach its read-only state by two routes, as a
// blank face and through points that solve the angle, and the list must not hold it twice.
void add_state(Node& node, State state) {
  if (std::find(node.states.begin(), node.states.end(), state) == node.states.end()) node.states.push_back(state);
}

Node warning_row(std::string id, std::string name, std::string value) {
  Node node = detail::status_node(std::move(id), std::move(name), std::move(value));
  node.warning = true;
  return node;
}

// Finds a tier's design by searching all of them, since the selected tier need not belong to the
// current design. The pointer leads into the project's own list and lasts only while that list is
// unchanged; null means no design holds the tier.
const domain::Design* design_holding(const project::Project& project, const base::TierId& tier) {
  for (const domain::Design& design : project.designs) {
    for (const domain::Tier& candidate : design.tiers) {
      if (candidate.id == tier) return &design;
    }
  }
  return nullptr;
}

// Null when the plan has no step for the tier, so callers must test the result. The pointer leads
// into the plan passed in and must not outlive it.
const plan::CutStep* step_for(const plan::CutPlan& plan, const base::TierId& tier) {
  for (const plan::CutStep& step : plan.steps) {
    if (step.tier_id == tier) return &step;
  }
  return nullptr;
}

// The label, with the kind when the label does not already say it, and the
// count when the tier is one of several selected.
std::string tier_value(const domain::Tier& tier, std::size_t selected_tiers) {
  const std::string label = domain::tier_label(tier);
  const std::string kind = terms::tier_kind(tier);
  const std::string_view first_word = std::string_view(kind).substr(0, kind.find(' '));
  const std::string lowered = base::ascii_lower(label);
  const bool kind_shown = is_blank(tier) || !lowered.starts_with(first_word);
  const std::string count = "one of " + base::decimal(selected_tiers) + " selected";
  if (selected_tiers > 1) return label + " (" + (kind_shown ? kind + "; " : std::string()) + count + ")";
  return kind_shown ? label + " (" + kind + ")" : label;
}

// The design's footnotes as one text, each sentence closed before the next.
std::string joined_notes(const std::vector<std::string>& footnotes) {
  std::string text;
  for (const std::string& note : footnotes) {
    if (!text.empty()) text += text.ends_with('.') ? " " : ". ";
    text += note;
  }
  return text;
}

}  // namespace

// Asks the model whether the command can run and shapes the button by the answer. An unavailable
// button can still take the focus, so its description can be read, but it loses the invoke action
// and carries the reason's code. With says_why false the reason is kept out of the description.
// The caller adds the binding.
Node InspectorSection::button_row(std::string id, std::string name, std::string description,
                                  std::string_view command, bool says_why) const {
  const CommandAvailability availability = model.command_availability(command, "");
  Node node;
  node.id = std::move(id);
  node.role = Role::button;
  node.name = std::move(name);
  node.description = std::move(description);
  node.states = {availability.available ? State::enabled : State::disabled, State::focusable};
  node.actions = availability.available ? std::vector<ActionKind>{ActionKind::focus, ActionKind::invoke}
                                        : std::vector<ActionKind>{ActionKind::focus};
  if (!availability.available) {
    if (says_why) node.description = terms::with_reason(std::move(node.description), availability.reason);
    node.code = availability.code;
  }
  return node;
}

// Builds the rows from top to bottom, so the order of the pushes is the order on screen. The
// refusal and the recovery notice are held back while a session is open; the session's own panel
// takes the middle of the Inspector then.
Node InspectorSection::inspector_section() const {
  Node panel = detail::panel_node("inspector", "Inspector", Role::inspector);
  std::vector<Node>& rows = panel.children;
  if (model.refusal && !model.in_session()) rows.push_back(model.refusal_node(std::string(ids::inspector_refusal)));
  // The autosave found at start is told at the top of the Inspector, where
  // the outcome of every act is told, until the offer is settled.
  if (model.notices.recovery && !model.in_session()) rows.push_back(DialogNodes{model}.recovery_notice_node());
  if (std::optional<Node> notice = export_notice_node()) rows.push_back(std::move(*notice));
  if (std::optional<Node> name = design_name_node()) rows.push_back(std::move(*name));

  // The plan is copied out of the application's cache: once per frame.
  const domain::Design* current = model.application.current_design();
  const std::optional<plan::CutPlan> current_plan =
      current != nullptr ? std::optional<plan::CutPlan>(model.application.cut_plan(current->id)) : std::nullopt;
  // An open session comes before the selection: while one is live, the selected tier's rows are
  // not shown at all. The placeholder appears only when there is neither a session nor a selected
  // tier.
  if (model.live_facet() != nullptr) {
    rows.push_back(model.live_facet_node());
  } else if (model.transform_session() != nullptr) {
    rows.push_back(model.transform_node());
  } else if (const domain::Tier* tier = model.selected_tier()) {
    if (const domain::Design* design = design_holding(model.application.project(), tier->id)) {
      // The plan already copied is reused when the tier is in the current design; otherwise the
      // plan of the tier's own design is fetched. That plan need only last for the call, so the
      // rows must own their text and keep no pointer into it.
      if (current_plan && current_plan->design_id == design->id) {
        tier_rows(*design, *tier, *current_plan, rows);
      } else {
        tier_rows(*design, *tier, model.application.cut_plan(design->id), rows);
      }
    }
  } else {
    const bool no_designs = model.application.project().designs.empty();
    rows.push_back(detail::status_node(std::string(ids::inspector_empty), no_designs ? "No design" : "No selection",
                                       no_designs ? "Open or start a design first" : "Select a tier or facet"));
  }

  // current_plan holds a value exactly when current is not null, so this one test covers both
  // dereferences.
  if (current != nullptr) design_rows(*current, *current_plan, rows);
  return panel;
}

// Picks one notice in a fixed order: a command's own notice first, then a save, then the last
// export. No row is made during a session, when the paths are not to be shown, or when the chosen
// text is empty, as it is before the first export.
std::optional<Node> InspectorSection::export_notice_node() const {
  if (!model.notices.notice_paths_shown || model.in_session()) return std::nullopt;
  std::string text;
  std::string name;
  const bool exported = model.notices.command_notice.empty() && !model.notices.save_notice;
  if (!model.notices.command_notice.empty()) {
    text = model.notices.command_notice;
    name = "Design";
  } else if (model.notices.save_notice) {
    text = "Project written to " + detail::path_text(model.project_path) + ".";
    name = "Saved";
  } else {
    text = model.export_words();
    const std::optional<application::ExportOutcome> outcome = model.application.last_export();
    name = outcome && outcome->format == "print" ? "Printed" : "Exported";
  }
  if (text.empty()) return std::nullopt;
  Node row = detail::status_node(std::string(ids::inspector_export), std::move(name), std::move(text));
  // The renames belong to an export, so a save or command notice must not carry them.
  if (exported) row.description = model.export_renames();
  model.path_buttons(row, model.notice_paths(), "", !model.notices.copied_from_refusal);
  return row;
}

// With fewer than two designs there is nothing to tell apart, so no row is made. The name can be
// edited only when the design is a copy and no session is open; otherwise the same id is given to
// a plain status row.
std::optional<Node> InspectorSection::design_name_node() const {
  const domain::Design* design = model.application.current_design();
  if (design == nullptr || model.application.project().designs.size() < 2) return std::nullopt;
  if (!application::is_copy(*design) || model.in_session()) {
    Node row = detail::status_node(std::string(ids::inspector_design_name), "Design", domain::design_title(*design));
    row.description =
        "The current design: the table, the Inspector, the viewport, Export and Print read it. Select another "
        "design's title in the tree to change it.";
    return row;
  }
  return model.value_field("design.rename", std::string(ids::inspector_design_name), "Design", domain::design_title(*design),
                     "The current design, a copy made in Korvand: its name is its title and its file's first H "
                     "line, at most 77 characters. Type another to rename it.");
}

// Builds the field as fully editable first, then narrows it for blank faces and for tiers whose
// points fix the angle. The narrowing replaces the list of actions but leaves the bindings, so
// those cases must come after the bindings are made.
Node InspectorSection::tier_angle_field(const domain::Design& design, const domain::Tier& tier) const {
  const double degrees = base::degrees(tier.generator.mast_angle_radians);
  const std::string label = domain::tier_label(tier);
  Node field;
  field.id = ids::inspector_tier_angle;
  field.role = Role::numeric_field;
  field.name = label + " angle (degrees)";
  field.value = quantities::text(quantities::Quantity::angle, degrees, model.locale);
  field.description =
      "Degrees from the girdle plane, for every facet of the tier. Enter applies and Esc cancels.";
  field.states = {State::enabled, State::focusable};
  // This link names the tier's row in the project tree, which may not be listed in the window;
  // unlink_unlisted_tier removes it then.
  field.relations = {Relation{RelationKind::controlled_by, ids::tier_row(tier.id)}};
  field.actions = {ActionKind::focus, ActionKind::set_value, ActionKind::increment, ActionKind::decrement,
                   ActionKind::cancel};
  // A read-only field keeps its bindings: typing or stepping there is
  // refused in the words of why it is read only.
  field = detail::bound_as_built(std::move(field), ActionKind::set_value, "tier.setAngle", "", true);
  field = detail::bound_as_built(std::move(field), ActionKind::increment, "tier.stepAngle", "0.01", false);
  field = detail::bound_as_built(std::move(field), ActionKind::decrement, "tier.stepAngle", "-0.01", false);
  field = detail::bound_as_built(std::move(field), ActionKind::cancel, "tier.cancelAngle", "", false);
  model.mark_refusal(field);

  // A blank face is no facet of the design: it is read, not edited.
  if (is_blank(tier)) {
    add_state(field, State::read_only);
    field.actions = {ActionKind::focus};
    field.description = terms::with_reason(std::move(field.description),
                                           model.command_availability("liveFacet.edit", "").reason);
  }
  // The held state is tested before the locked points. A held tier therefore keeps an editable
  // angle even when its kind of construction would otherwise solve the angle and make the field
  // read only.
  if (authoring::constraint(design, tier.id).state == authoring::ConstraintState::held) {
    field.description += " Held where it is: a typed angle keeps its distance.";
  } else if (const std::optional<domain::Construction>& construction = tier.generator.construction) {
    const std::size_t count = construction->points.size();
    const std::string points = terms::locked_points(count);
    if (domain::solves_angle(construction->kind)) {
      // The points fix the angle; typing one would be undone by them.
      add_state(field, State::read_only);
      field.actions = {ActionKind::focus};
      const quantities::Shown shown = quantities::show(quantities::Quantity::angle, degrees, model.locale);
      // The value is written again from the same Shown that quantities::exactly reads below, so
      // the field and its description speak of one rounding.
      field.value = shown.text;
      field.description = "Set by " + points + ". " + std::string(terms::edit_tier) + " (" +
                          model.key_for("liveFacet.edit", "") + ") to unlock them." + quantities::exactly(shown);
    } else if (count == 1) {
      field.description += " The tier keeps its locked point: the center-to-facet distance follows.";
    } else {
      field.description += " The tier keeps its " + points + ": the center-to-facet distance follows.";
    }
  }
  return field;
}

// Drops the angle field's link to its tier when no node in the window has the target's id, so that
// the link does not point at nothing. It needs the finished tree: run earlier, it could miss a row
// that is added later.
void WorkstationModel::unlink_unlisted_tier(Node& window) {
  Node* field = nullptr;
  bool listed = false;
  std::string_view target;
  const auto visit = [&](const auto& self, Node& node) -> void {
    if (node.id == ids::inspector_tier_angle && field == nullptr) field = &node;
    for (Node& child : node.children) self(self, child);
  };
  // The field is found in a first full walk and its target in a second, because the tier's row may
  // stand before or after the field. With several matching fields the first one counts; without a
  // field, or without relations, nothing is changed.
  visit(visit, window);
  if (field == nullptr || field->relations.empty()) return;
  // A view into the field's own relation, so the relations must stay untouched until the search is
  // over; the erase comes after the last use.
  target = field->relations.front().target;
  const auto find = [&](const auto& self, const Node& node) -> void {
    if (listed) return;
    if (node.id == target) listed = true;
    for (const Node& child : node.children) self(self, child);
  };
  find(find, window);
  // Removes every controlled_by relation of the field, not only the one searched for; relations of
  // other kinds stay.
  if (!listed) std::erase_if(field->relations, [](const Relation& r) { return r.kind == RelationKind::controlled_by; });
}

// Adds the rows of one tier in reading order: what it is, its angle and indexes, warnings from the
// last angle edit, how its place is fixed, the notes, and last the buttons. The design must be the
// one that holds the tier, and the plan must be that design's, or the step lookup and the labels
// would not fit the tier.
void InspectorSection::tier_rows(const domain::Design& design, const domain::Tier& tier, const plan::CutPlan& plan,
                                 std::vector<Node>& rows) const {
  const std::string label = domain::tier_label(tier);
  // The model keeps the consequences of an angle edit for one tier. Without this test, blank faces
  // brought back or meets lost by that edit would be shown under whichever tier is selected.
  const bool edited_here = model.angle_edit.consequence_tier && *model.angle_edit.consequence_tier == tier.id;

  // The selection can hold other objects besides tiers, so only entries holding a tier id are
  // counted for the "one of" words.
  std::size_t selected_tiers = 0;
  for (const application::SelectionObject& object : model.application.selection().entries) {
    if (std::holds_alternative<base::TierId>(object)) ++selected_tiers;
  }
  rows.push_back(detail::status_node(std::string(ids::inspector_tier), "Tier", tier_value(tier, selected_tiers)));
  rows.push_back(tier_angle_field(design, tier));

  const std::string indexes = quantities::index_list(tier, model.locale);
  rows.push_back(detail::status_node(std::string(ids::inspector_tier_indexes), "Facets at indexes", indexes.empty() ? "none" : indexes));
  if (domain::classify_indexes(tier).pattern == domain::IndexPattern::uneven) {
    rows.push_back(warning_row(std::string(ids::inspector_tier_uneven), "Uneven spacing",
                               base::decimal(domain::tier_indexes(tier).size()) +
                                   " facets at the nearest notches; they are not evenly spaced."));
  }
  const std::string undo = std::string(terms::command_label("edit.undo")) + " (" + model.undo_shortcut() + ")";
  if (edited_here && !model.angle_edit.uncovered_blank_faces.empty()) {
    std::string names;
    for (const std::string& name : model.angle_edit.uncovered_blank_faces) names += (names.empty() ? "" : ", ") + name;
    rows.push_back(warning_row(std::string(ids::inspector_tier_blank_back), "Brought back blank faces",
                               names + ". " + undo + " cuts them away again."));
  }
  if (edited_here && !model.angle_edit.lost_meets.empty()) {
    // The short words go in the row's value and the long ones in its description. The value is
    // built before long_words is moved from.
    auto [short_words, long_words] = terms::meets_lost(design, model.angle_edit.lost_meets, model.locale, &tier.id);
    Node row = warning_row(std::string(ids::inspector_tier_meets_lost), "No longer meets", short_words + ". " + undo + " restores them.");
    row.description = std::move(long_words);
    rows.push_back(std::move(row));
  }
  rows.push_back(detail::status_node(std::string(ids::inspector_tier_distance), "Center-to-facet distance",
                                     quantities::text(quantities::Quantity::depth, tier.generator.offset, model.locale)));

  const plan::CutStep* step = step_for(plan, tier.id);
  const authoring::TierReadout readout = authoring::readout(design, tier.id);
  // A kind in the readout means the tier has points to list. Without one, a single row says where
  // its values come from, and blank faces are tested first so that they are never described as
  // imported or typed.
  if (readout.kind) {
    construction_rows(design, tier, readout, step, rows);
  } else {
    std::string value = is_blank(tier)        ? "temporary, not part of the design"
                        : readout.from_file ? "imported values; the design file records no locked points"
                                            : "typed values (no locked points)";
    rows.push_back(detail::status_node(std::string(ids::inspector_tier_points), is_blank(tier) ? "Blank face" : "Built through",
                                       std::move(value)));
  }

  if (!readout.followers.empty()) {
    std::string names;
    // The followers come as ids, so each is looked up in the design for its label, and the names
    // keep the readout's order. An id that the design does not hold adds no name.
    for (const base::TierId& follower : readout.followers) {
      for (const domain::Tier& candidate : design.tiers) {
        if (candidate.id != follower) continue;
        names += (names.empty() ? "" : ", ") + domain::tier_label(candidate);
        break;
      }
    }
    Node row = detail::status_node(std::string(ids::inspector_tier_followers), "Tiers that follow " + tier.name, std::move(names));
    row.description =
        "A Korvand extension: a tier locked to this tier's meets moves with it when it is edited. Neither GemCad "
        "nor Gem Cut Studio keeps meets: each cut there is independent, and a meet is redone by hand (GemCad "
        "p.55).";
    rows.push_back(std::move(row));
  }

  // An authored instruction replaces the original one, and the continuations follow either. The
  // space is added only after existing text, so a tier with nothing but a continuation does not
  // start with a blank.
  std::string instruction = tier.authored_instruction.empty() ? tier.original_instruction : tier.authored_instruction;
  for (const std::string& more : tier.continuation_instructions) {
    if (!instruction.empty()) instruction += ' ';
    instruction += more;
  }
  if (!instruction.empty() && !is_blank(tier)) {
    rows.push_back(detail::status_node(std::string(ids::inspector_tier_instruction), "Designer's instruction", std::move(instruction)));
  }

  // The plan may have no step for this tier; the rows about its mark and recuts are then left out.
  if (step != nullptr) {
    for (Node& row : cutting_step_rows(plan, *step, model.locale)) rows.push_back(std::move(row));
  }
  if (const std::string notes = joined_notes(design.footnotes); !notes.empty()) {
    rows.push_back(detail::status_node(std::string(ids::inspector_design_notes), "Design notes", notes));
  }

  const std::string edit_key = model.key_for("liveFacet.edit", "");
  // says_why is false here, so a disabled button keeps this description and tells the cause only
  // by its code. The binding is set below in either case.
  Node edit = button_row(std::string(ids::inspector_tier_edit), std::string(terms::edit_tier) + " (" + edit_key + ")",
                         "Puts the tier back on the mast with its values and locked points; nothing changes until "
                         "you cut it.",
                         "liveFacet.edit", false);
  edit.bindings = {Binding{ActionKind::invoke, "liveFacet.edit", "", false}};
  rows.push_back(std::move(edit));

  const double angle = tier.generator.mast_angle_radians;
  // The tangent is 0 for a flat facet and has no bound for an upright one, so neither can serve as
  // the reference of a ratio. An angle that is not finite is turned away before flat_or_upright
  // sees it.
  if (!is_blank(tier) && std::isfinite(angle) && !domain::flat_or_upright(angle, 0.0)) {
    Node ratio = button_row(std::string(ids::inspector_tier_tangent_ratio), "Tangent ratio from this tier",
                            "Opens the tangent ratio (Scale Z in GemCad and Gem Cut Studio) with " + label +
                                " as its half's reference: the angle typed is this tier's, and every tier of the "
                                "half follows by the same ratio.",
                            "transform.tangentRatio", true);
    // The tier's id goes along as the argument, so the command knows which tier is the reference
    // without reading the selection.
    ratio.bindings = {Binding{ActionKind::invoke, "transform.tangentRatio", tier.id.to_string(), false}};
    rows.push_back(std::move(ratio));
  }
}

// Called only when the readout has a kind. It adds one row for each point, then the step's note if
// there is one, then how the points hold the tier now. The step may be null.
void InspectorSection::construction_rows(const domain::Design& design, const domain::Tier& tier,
                                         const authoring::TierReadout& readout, const plan::CutStep* step,
                                         std::vector<Node>& rows) const {
  const char decimal = model.locale == NumericLocale::de_de ? ',' : '.';
  const std::vector<std::uint32_t> indexes = domain::tier_indexes(tier);
  std::size_t number = 0;
  for (const authoring::TierReadout::Point& point : readout.points) {
    std::string value = terms::point_text(design, point.point, model.locale, &tier.id);
    // The remarks about the facet and the distance are made only for a point whose position is
    // known; otherwise the row has just the point's own words.
    if (point.position) {
      // A point read on another copy of the tier than its first facet.
      if (!indexes.empty() && !std::holds_alternative<domain::FixedPoint>(point.point) && point.index != 0 &&
          point.index != indexes.front()) {
        value += "; read on the facet at index " +
                 domain::index_text(domain::index_position(tier, point.index, design.gear.count),
                                    domain::IndexForm::plain, decimal) +
                 " (a Korvand extension)";
      }
      // Half of the shown resolution is the least distance worth telling, as anything smaller
      // would round to zero. With a resolution of 0.001, a distance of 0.0004 is left out and
      // 0.0006 is shown.
      if (point.distance >= 0.5 * quantities::resolution(quantities::Quantity::depth)) {
        value += "; " + quantities::show(quantities::Quantity::depth, point.distance, model.locale).text + " off the facet";
      }
    }
    // The number is raised before use, so the row ids count from 1 and stay distinct, though all
    // these rows share one name.
    rows.push_back(detail::status_node(ids::inspector_tier_point(++number), "Built through",
                                       std::move(value)));
  }

  if (step != nullptr) {
    // The kind of a step is one of several types, and only a BuiltThrough has this note; get_if
    // gives null for the others.
    if (const auto* through = std::get_if<plan::BuiltThrough>(&step->kind); through != nullptr) {
      if (std::string note = through->orvel_note(); !note.empty()) {
        rows.push_back(detail::status_node(std::string(ids::inspector_tier_note), "", std::move(note)));
      }
    }
  }

  // Held and following exclude each other, so at most one of the two rows below appears, and any
  // other state adds nothing.
  const authoring::TierConstraint held = authoring::constraint(design, tier.id);
  if (held.state == authoring::ConstraintState::held) {
    const std::string value =
        held.meets_on_stone
            ? "its meet is back on the stone; it keeps its place until you choose Follow again, or edit it and lock "
              "it on a meet."
            : "its meet is off the stone, so it keeps its place. Follow again (when offered), or edit it (" +
                  model.key_for("liveFacet.edit", "") + ") and lock it on a meet.";
    Node row = detail::status_node(std::string(ids::inspector_tier_held), "Held", value);
    // The row is a warning only while the meet is off the stone. Once it is back, the tier is
    // still held, but the user has only to choose.
    row.warning = !held.meets_on_stone;
    rows.push_back(std::move(row));
    rows.push_back(detail::bound_as_built(
        button_row(std::string(ids::inspector_tier_follow_again), "Follow again",
                   "Moves the tier back onto its points, and with them from now on.", "tier.followAgain", true),
        ActionKind::invoke, "tier.followAgain", "", false));
  } else if (held.state == authoring::ConstraintState::following) {
    // Lists what the points determine: the distance in every case, then the angle and the index
    // where the readout says they were solved, as in "distance, angle, index".
    std::string value(terms::distance);
    if (readout.solves && readout.solves->angle_solved) value += ", angle";
    if (readout.solves && readout.solves->index_solved) value += ", index";
    // Only the first letter is lowered. The cast to unsigned char is needed because tolower is
    // undefined for a negative char.
    if (!value.empty()) value.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(value.front())));
    rows.push_back(detail::status_node(std::string(ids::inspector_tier_solved), "Set by locked points", std::move(value)));
  }
}

}  // namespace orvel::shell
