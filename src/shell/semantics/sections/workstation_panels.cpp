// The panels and the keyboard focus following the user: the focus lists the
// model keeps, the editing session's focus order, the selected tier, the
// remembered focus of every panel and the cycle through them.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/inspector_section.hpp"
#include "shell/semantics/sections/panel_steps.hpp"
#include "shell/semantics/transform/transform_words.hpp"
#include "shell/semantics/tree/node_ids.hpp"

namespace orvel::shell {

namespace {

// The tier of that id in any design of the project, or null.
const domain::Tier* tier_in_project(const project::Project& project, const base::TierId& wanted) {
  // Every design is searched, not just the current one, so a selection made in another design
  // still resolves. The result points into the project's own storage, so it must not be kept
  // across a change to the project.
  for (const domain::Design& design : project.designs) {
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == wanted) return &tier;
    }
  }
  return nullptr;
}

// The order the panel keys cycle through.
constexpr std::array<std::string_view, 4> panel_cycle{"project-tree", "inspector", "facet-table", "viewport"};

bool is_focusable(const Node& node) {
  return std::find(node.states.begin(), node.states.end(), State::focusable) != node.states.end();
}

// Appends in tree order, a node ahead of its children, which makes the result usable as a tab
// order. The caller's list is added to, not cleared.
void collect_focusable(const Node& node, std::vector<std::string>& out) {
  if (is_focusable(node)) out.push_back(node.id);
  for (const Node& child : node.children) collect_focusable(child, out);
}

// Searches depth first and returns a pointer into the given tree, so the caller has to keep the
// root alive while it uses the result.
const Node* first_with_id(const Node& node, std::string_view id) {
  if (node.id == id) return &node;
  for (const Node& child : node.children) {
    if (const Node* found = first_with_id(child, id)) return found;
  }
  return nullptr;
}

// The inspector's own stops for the panel keys: the buttons of its outcomes
// (an export notice, a refusal, the recovery notice) and every field the user
// types into. The tier's angle field has a domain of its own.
void collect_inspector_stops(const Node& node, std::vector<std::string>& out) {
  if (is_focusable(node) && node.id != ids::inspector_tier_angle) {
    // A button counts only inside an outcome, while a typed field counts wherever it stands. A
    // node that is not a stop still has its children searched.
    const bool button = node.role == Role::button && ids::within_inspector_outcome(node.id);
    const bool typed = std::any_of(node.bindings.begin(), node.bindings.end(), [](const Binding& binding) {
      return binding.kind == ActionKind::set_value && binding.typed;
    });
    if (button || typed) out.push_back(node.id);
  }
  for (const Node& child : node.children) collect_inspector_stops(child, out);
}

// While the focus is in one of these domains the panel code leaves it alone: rebuild_focus_graph
// does not move a focus it holds, and remember_panel_focus records nothing from it.
bool held_apart(FocusDomain domain) {
  return domain == FocusDomain::menu || domain == FocusDomain::text_composition || domain == FocusDomain::modal;
}

}  // namespace

std::vector<std::string> PanelSteps::inspector_stops(const Node& inspector) {
  std::vector<std::string> stops;
  collect_inspector_stops(inspector, stops);
  return stops;
}

std::string_view PanelSteps::panel_of(std::string_view id) {
  // The character after the base must be a dot, so "facet.x" belongs to "facet" but "facets" does
  // not. The size test comes first because it keeps id[base.size()] in range.
  const auto node_or_below = [id](std::string_view base) {
    return id == base || (id.size() > base.size() && id.starts_with(base) && id[base.size()] == '.');
  };
  if (node_or_below(ids::project_tree) || id.starts_with("design.") || id.starts_with("tier.")) return "project-tree";
  for (std::string_view base :
       {std::string_view("inspector"), ids::transform, ids::live_facet, std::string_view("work")}) {
    if (node_or_below(base)) return "inspector";
  }
  if (node_or_below("facet")) return "facet-table";
  if (node_or_below(ids::viewport)) return "viewport";
  // An id such as "command.edit.undo" belongs to no panel. Callers read the empty view as that:
  // remember_panel_focus skips it and move_panel starts from outside the cycle.
  return {};
}

// Refills the focus lists from the present project, session and selection, then decides where the
// focus rests. A focus that still holds is kept; otherwise the shown focus is tried, and the last
// resort is the panel of the running session or the project tree.
void WorkstationModel::rebuild_focus_graph() {
  focus_rebuild_count += 1;
  focus_graph.set_domain(FocusDomain::command_strip,
                         {"command.project.open", "command.project.save", "command.project.importDesign",
                          "command.edit.undo", "command.edit.redo", "command.geometry.rebuild"});
  std::vector<std::string> panels = {std::string(ids::project_tree), std::string(ids::facet_table),
                                     std::string(ids::viewport),      std::string(ids::inspector),
                                     std::string(ids::work_status),   std::string(ids::diagnostics)};
  for (const domain::Design& design : application.project().designs) {
    panels.push_back(ids::design_row(design.id));
    for (const domain::Tier& tier : design.tiers) panels.push_back(ids::tier_row(tier.id));
  }
  std::vector<std::string> session_order = session_focus_order();
  // The session's controls go in front of the whole panels and rows, so an open edit is stepped
  // through first. Outside a session this inserts nothing.
  panels.insert(panels.begin(), session_order.begin(), session_order.end());
  focus_graph.set_domain(FocusDomain::panels, std::move(panels));
  // Only the inspector holds stops, and the presentation view shows none.
  // They are worked out when the list is first read, or taken from the next
  // whole window built: an edit need not build the plan it just changed
  // only to list the inspector's fields.
  if (!in_session() && !window_mode.presentation && application.current_design() != nullptr) {
    // The callback captures the model by pointer and makes its InspectorSection when it runs, so
    // the stops describe the state at that moment. The model must therefore still be alive and in
    // place when the deferred list is read.
    focus_graph.defer(FocusDomain::panels, "inspector", [this] { return PanelSteps::inspector_stops(InspectorSection{*this}.inspector_section()); });
  }
  focus_graph.set_domain(FocusDomain::field, {std::string(ids::inspector_tier_angle)});
  focus_graph.set_domain(FocusDomain::viewport, {std::string(ids::viewport)});

  const FocusDomain domain = focus_graph.domain();
  const std::string focused(focus_graph.focused());
  // The angle field of a tier no longer selected has nothing to edit.
  const bool stale = domain == FocusDomain::field && selected_tier() == nullptr;
  // Being offered is not enough for the angle field, because its domain lists it whether or not a
  // tier is selected; the stale test covers that case. In a domain held apart the focus stays even
  // if no list offers it.
  if (!focused.empty() && (held_apart(domain) || (!stale && focus_graph.offers(focused)))) return;

  // A session leaves the target empty so that the settling below picks the session's own panel.
  // The bare project tree is also left to that step.
  const std::string target = in_session() ? std::string{} : shown().focus;
  if (!target.empty() && target != ids::project_tree && !held_apart(domain) && focus_graph.offers(target)) {
    focus_graph.activate(FocusDomain::panels, target);
    return;
  }
  // A live facet edit takes precedence over a transform, and the tree is used when neither is
  // open.
  focus_graph.settle(FocusDomain::panels, live_facet() != nullptr          ? ids::live_facet
                                          : transform_session() != nullptr ? ids::transform
                                                                           : ids::project_tree);
}

// Takes the focusable nodes of the open session's panel in tree order and moves the transform's
// header controls to the end. With nodes {h1, a, b} and header {h1, h2, h3} the result is {a, b,
// h1}; h2 and h3 are dropped because they cannot be focused now.
std::vector<std::string> WorkstationModel::session_focus_order() const {
  if (!in_session()) return {};
  std::vector<std::string> taken;
  collect_focusable(live_facet() != nullptr ? live_facet_node() : transform_node(), taken);
  // The transform panel's header controls come after its settings.
  std::vector<std::string> order;
  const std::span<const std::string_view, 3> header = transform_header_controls();
  for (std::string& id : taken) {
    // Only ids outside the header are moved out of the list, so the header ids are still intact
    // for the search in the next loop.
    if (std::find(header.begin(), header.end(), id) == header.end()) order.push_back(std::move(id));
  }
  for (std::string_view id : header) {
    if (std::find(taken.begin(), taken.end(), id) != taken.end()) order.emplace_back(id);
  }
  return order;
}

// A selected facet resolves to the tier it belongs to. Any other kind of selection, or an id the
// project no longer holds, gives null. The lookup runs on each call, so the answer follows edits
// to the project.
const domain::Tier* WorkstationModel::selected_tier() const {
  const application::SelectionObject& primary = application.selection().primary;
  if (const auto* tier = std::get_if<base::TierId>(&primary)) return tier_in_project(application.project(), *tier);
  if (const auto* facet = std::get_if<domain::FacetSemanticId>(&primary)) return tier_in_project(application.project(), facet->tier_id);
  return nullptr;
}

// Makes a key for what the inspector is showing, which enter_panel compares with the key stored
// beside the remembered node. A live edit is keyed by slot.live_sessions, not by its facet. When
// there is neither a session nor a selected tier the key is empty.
std::string WorkstationModel::inspector_subject() const {
  if (live_facet() != nullptr) return "live#" + base::decimal(slot.live_sessions);
  if (const TransformSession* transform = transform_session()) {
    return "transform:" + std::string(transform_starter(transform->kind()));
  }
  if (const domain::Tier* tier = selected_tier()) return "tier:" + tier->id.to_string();
  return {};
}

// This replaces the whole control, so text being typed into the old one is lost. A caller that
// wants to mention that text has to read it beforehand, as follow_replay does.
void PanelSteps::remake_angle_field(const domain::Tier& tier) {
  model.angle_control.emplace(std::string(ids::inspector_tier_angle), tier.generator.mast_angle_radians, model.locale);
}

void WorkstationModel::follow_selection() {
  // Dropping the control first leaves none behind when the new selection has no tier. The lists
  // are rebuilt last, since the selected tier decides whether a focus on the angle field may stay.
  angle_control.reset();
  if (const domain::Tier* tier = selected_tier()) PanelSteps{*this}.remake_angle_field(*tier);
  rebuild_focus_graph();
}

void WorkstationModel::select_tier(const base::TierId& tier, application::SelectionSource source) {
  application.set_selection(tier, source, false);
  // The tier is read back through the selection so that the angle field is filled from the
  // project's tier and not just from an id.
  const domain::Tier* selected = selected_tier();
  if (selected == nullptr) return;
  PanelSteps{*this}.remake_angle_field(*selected);
  focus_graph.activate(FocusDomain::panels, ids::tier_row(selected->id));
}

void WorkstationModel::select_design(const base::DesignId& design, application::SelectionSource source) {
  application.set_selection(design, source, false);
  // A selected design has no tier of its own, so there is no mast angle to edit.
  angle_control.reset();
  focus_graph.activate(FocusDomain::panels, ids::design_row(design));
}

void WorkstationModel::select_facet(const domain::FacetSemanticId& facet, application::SelectionSource source) {
  application.set_selection(facet, source, false);
  if (const domain::Tier* tier = selected_tier()) PanelSteps{*this}.remake_angle_field(*tier);
  // Unlike select_tier, this does not force the focus onto one row: a user who is on an unrelated
  // node, such as an inspector button, stays there.
  follow_shown_focus();
}

void WorkstationModel::follow_shown_focus() {
  if (in_session() || focus_graph.domain() != FocusDomain::panels) return;
  const std::string focused(focus_graph.focused());
  // A node that stands for the selection, or a panel as a whole, follows
  // what is shown; any other node the user went to keeps the focus.
  const bool follows = focused.empty() || focused == ids::facet_table || focused == ids::project_tree ||
                       focused.starts_with("tier.") || focused.starts_with("design.") ||
                       ids::parse_facet_row(focused).has_value();
  // A node the user chose is kept only while some list still offers it. Once it has gone, the
  // focus falls through to the shown one, just as it does for the following nodes.
  if (!follows && focus_graph.offers(focused)) return;
  const std::string target = shown().focus;
  if (target != focused && focus_graph.offers(target)) focus_graph.activate(FocusDomain::panels, target);
}

// Stores the focused node under its panel, so that enter_panel can return to it. For the inspector
// the subject is stored too, because the same node may mean something else once another tier or
// session is shown.
void WorkstationModel::remember_panel_focus() {
  if (held_apart(focus_graph.domain())) return;
  const std::string focused(focus_graph.focused());
  const std::string_view panel = PanelSteps::panel_of(focused);
  if (panel.empty()) return;
  following.panel_focus[std::string(panel)] = focused;
  if (panel == "inspector") following.inspector_focus_subject = inspector_subject();
}

// An id may be listed in any of the three domains, so each is tried in turn and the first to
// accept it wins. The angle field, for one, is reached through the field domain. False means none
// took it and the focus has yet to be placed.
bool PanelSteps::place(std::string_view id) {
  return model.focus_graph.activate(FocusDomain::panels, id) || model.focus_graph.activate(FocusDomain::field, id) ||
         model.focus_graph.activate(FocusDomain::viewport, id);
}

// Tries the remembered node first, then the panel's own fallbacks, and returns whether the focus
// landed. move_panel relies on that result to pass over a panel that cannot take the focus.
bool WorkstationModel::enter_panel(std::string_view panel) {
  if (const auto remembered = following.panel_focus.find(std::string(panel)); remembered != following.panel_focus.end()) {
    // The inspector's remembered node belongs to what it showed then.
    const bool counts = panel != "inspector" || following.inspector_focus_subject == inspector_subject();
    if (counts && PanelSteps::panel_of(remembered->second) == panel && PanelSteps{*this}.place(remembered->second)) return true;
  }
  if (panel == "inspector") {
    for (const std::string& id : session_focus_order()) {
      if (PanelSteps{*this}.place(id)) return true;
    }
    // The tree is kept in a local because the inspector pointer below refers into it.
    const Node root = build_tree();
    std::vector<std::string> below;
    if (const Node* inspector = first_with_id(root, "inspector")) {
      for (const Node& child : inspector->children) collect_focusable(child, below);
    }
    if (selected_tier() != nullptr) {
      // The tier's own nodes go to the front while each group keeps its tree order: {notice, tier
      // field, note} becomes {tier field, notice, note}.
      std::stable_partition(below.begin(), below.end(),
                            [](const std::string& id) { return ids::within(id, ids::inspector_tier); });
    }
    for (const std::string& id : below) {
      if (PanelSteps{*this}.place(id)) return true;
    }
    return PanelSteps{*this}.place("inspector");
  }
  if (panel == "facet-table") return PanelSteps{*this}.place(ids::facet_table);
  if (panel == "project-tree") {
    const std::string focus = shown().focus;
    // The shown focus may lie in another panel, so it is used only when it belongs to the tree;
    // otherwise the tree as a whole takes the focus.
    if (PanelSteps::panel_of(focus) == "project-tree" && PanelSteps{*this}.place(focus)) return true;
    return PanelSteps{*this}.place(ids::project_tree);
  }
  return PanelSteps{*this}.place(ids::viewport);
}

base::Expected<void> WorkstationModel::move_panel(bool backward) {
  if (window_mode.presentation) return {};
  // The old place has to be stored before enter_panel moves the focus, or coming back to this
  // panel could not restore it.
  remember_panel_focus();
  const std::string_view current = PanelSteps::panel_of(focus_graph.focused());
  const auto found = std::find(panel_cycle.begin(), panel_cycle.end(), current);
  // Outside every panel the first try is the first panel going forward and
  // the last going backward.
  const std::size_t c = found != panel_cycle.end() ? static_cast<std::size_t>(found - panel_cycle.begin())
                        : backward                 ? 0
                                                   : 3;
  const std::size_t n = panel_cycle.size();
  for (std::size_t step = 1; step <= n; ++step) {
    // With n = 4 and the inspector at c = 1, going forward tries 2, 3, 0 and going backward tries
    // 0, 3, 2. Adding n * step before subtracting keeps the unsigned value from wrapping below
    // zero. From outside the cycle, forward starts at (3 + 1) % 4 = 0 and backward at (0 + 4 - 1)
    // % 4 = 3.
    const std::size_t at = backward ? (c + n * step - step) % n : (c + step) % n;
    // The last step comes back round to the starting panel, which is skipped. From outside, the
    // current name is empty and matches nothing, so all four panels can be tried.
    if (panel_cycle[at] == current) continue;
    if (enter_panel(panel_cycle[at])) break;
  }
  return {};
}

void WorkstationModel::follow_view_intent() {
  if (live_facet() != nullptr) return;
  const std::optional<domain::FacetSide> side = shown().side;
  if (side) {
    // Asking again for the same side does nothing, so a view the user has turned since is not
    // pulled back.
    if (side == following.followed_side) return;
    // The view is saved only when following begins. Going straight from one side to the other
    // keeps the first saved view, so the end of following returns to where the user was.
    if (!following.followed_side) following.view_before_follow = viewport.view.empty() ? "3/4" : viewport.view;
    show_side(*side);
    following.followed_side = side;
    return;
  }
  if (!following.followed_side) return;
  if (!following.view_before_follow.empty()) viewport_requests.push_back({"view", following.view_before_follow});
  following.followed_side.reset();
  following.view_before_follow.clear();
}

bool PanelSteps::replay_still_bound(const ReplayReturn& kept) const {
  return model.is_bound(kept.work_generation, kept.design);
}

// Moves the selection to the tier of the step the replay has reached and words a notice about it.
// The cursor counts steps from 1, so step 3 is plan.steps[2]; zero means rewound, and a cursor
// past the plan is ignored.
void WorkstationModel::follow_replay() {
  const std::uint64_t cursor = application.replay_cursor();
  if (cursor == 0) {
    rewind_replay();
    return;
  }
  const domain::Design* design = application.current_design();
  if (design == nullptr) return;
  const plan::CutPlan plan = application.cut_plan(design->id);
  if (cursor > plan.steps.size()) return;

  const domain::Tier* before = selected_tier();
  const std::string focused(focus_graph.focused());
  // The first move of a replay records where to return; later moves keep it.
  if (following.replay_return && (!PanelSteps{*this}.replay_still_bound(*following.replay_return) || following.replay_return->design != design->id)) {
    following.replay_return.reset();
  }
  // The selection must be recorded before it is changed below, or rewinding would return to the
  // replay's own tier.
  if (!following.replay_return) following.replay_return = ReplayReturn{application.selection(), focused, work_generation, design->id};

  std::string note;
  // The typed text is quoted here because remaking the angle field further down discards it.
  if (angle_control && angle_control->editing() && before != nullptr) {
    note = "; the angle being typed for " + domain::tier_label(*before) + " (" + angle_control->buffer() +
           ") is set aside";
  }
  application.set_selection(plan.steps[cursor - 1].tier_id, application::SelectionSource::program, false);
  const domain::Tier* reached = selected_tier();
  if (reached == nullptr) return;
  PanelSteps{*this}.remake_angle_field(*reached);
  // The focus goes along only from a tier row, a facet row or nowhere; on any other node it stays
  // put.
  if (focused.empty() || focused.starts_with("tier.") || ids::parse_facet_row(focused)) {
    focus_graph.activate(FocusDomain::panels, ids::tier_row(reached->id));
  }

  const application::SelectionObject& origin = following.replay_return->selection.primary;
  const base::TierId* origin_tier = std::get_if<base::TierId>(&origin);
  if (const auto* facet = std::get_if<domain::FacetSemanticId>(&origin)) origin_tier = &facet->tier_id;
  std::string tail = " Rewind clears the selection.";
  if (origin_tier != nullptr && *origin_tier == reached->id) {
    tail.clear();
  } else if (origin_tier != nullptr) {
    for (const domain::Tier& tier : design->tiers) {
      if (tier.id == *origin_tier) tail = " Rewind selects " + domain::tier_label(tier) + " again.";
    }
  }
  // With a selection on tier A and a replay reaching tier B at step 3, this reads "B, cut at step
  // 3. Rewind selects A again." If B was selected from the start, the last sentence is left out.
  following.replay_notice = domain::tier_label(*reached) + ", cut at step " + base::decimal(cursor) + note + "." + tail;
}

void WorkstationModel::rewind_replay() {
  following.replay_notice.clear();
  if (!following.replay_return) return;
  const ReplayReturn kept = std::move(*following.replay_return);
  // The record is cleared before it is checked, so it is used up even when it no longer applies,
  // and a second rewind finds nothing to restore.
  following.replay_return.reset();
  // A return recorded in another Work, or for a design since removed, has
  // nothing left to return to.
  if (!PanelSteps{*this}.replay_still_bound(kept)) return;
  application.restore_selection(kept.selection);
  // This remakes the angle field and the focus lists for the restored selection, so it must run
  // before the lists are asked about the old focus.
  follow_selection();
  if (!kept.focus.empty() && focus_graph.offers(kept.focus)) focus_graph.activate(FocusDomain::panels, kept.focus);
}

void WorkstationModel::scroll_to_selected_tier() {
  const domain::Tier* tier = selected_tier();
  const domain::Design* design = application.current_design();
  if (tier == nullptr || design == nullptr) return;
  // The shared pointer stays in a local to keep the expansion alive while the reference and the
  // loop use it.
  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(*design);
  const domain::Expansion& expansion = *shared_expansion;
  for (const domain::FacetInstance& facet : expansion.facets) {
    if (facet.semantic_id.tier_id != tier->id) continue;
    // One request is enough: the tier's first facet in expansion order is the one scrolled to.
    request_scroll(ids::facet_row(facet.semantic_id.to_string()));
    return;
  }
}

namespace {

// One counter for the whole process: the drawing side serves each request
// once, known by its number, so numbers never repeat, not even across
// models.
std::atomic<std::uint64_t> next_scroll_sequence{0};

}  // namespace

void WorkstationModel::request_scroll(std::string target) {
  // The governors are worked out from the target before it is moved into the request.
  std::vector<std::string> governors = detail::governed_by(target);
  request_scroll(std::move(target), std::move(governors), Placement::as_needed);
}

void WorkstationModel::request_scroll(std::string target, std::vector<std::string> governors,
                                      Placement placement) {
  // fetch_add returns the old value, so the first request is number 1. The new request then
  // replaces whichever one was stored.
  const std::uint64_t sequence = next_scroll_sequence.fetch_add(1) + 1;
  following.scroll_request = ScrollRequest{sequence, std::move(target), std::move(governors), placement};
}

void WorkstationModel::reveal_focused(std::string_view id) {
  // An id with no governors gets no request, which leaves the stored one untouched.
  if (!detail::governed_by(id).empty()) request_scroll(std::string(id));
}

// Compares the menu reported open with the one the keys opened; menu_focus remembers that it has
// been seen. If the keys open "edit" and the reports run "", "edit", "", the first clears
// menu_focus, the second sets it, and the third leaves the menu.
void WorkstationModel::menu_open_observed(std::string open_menu) {
  if (focus_graph.domain() == FocusDomain::menu) {
    const std::vector<std::string> chain = menu_keys_open();
    const std::string top = chain.empty() ? std::string{} : chain.front();
    if (!top.empty()) {
      if (open_menu == top) {
        following.menu_focus = top;  // the desktop now shows the menu the keys opened
      } else if (following.menu_focus == top) {
        leave_menu();  // it was shown, and the toolkit has closed it
      } else {
        following.menu_focus.clear();  // not shown yet
      }
    } else {
      // The keys rest on the bar: a menu shown open was opened otherwise.
      following.menu_focus.clear();
      if (!open_menu.empty()) leave_menu();
    }
  }
  // The report is stored in every domain, and last, because the comparisons above still need the
  // string.
  following.menu_open = std::move(open_menu);
}

}  // namespace orvel::shell
