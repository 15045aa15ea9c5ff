// The window as one tree of nodes, built anew every frame from the
// application and the model: the root, the window, its menu bar and command
// strip, the panels in their fixed places, the open dialogs, then the passes
// over the finished window (focus, what the desktop drew, the session's
// bound actions). The builder changes nothing the user sees: it keeps the
// stones and answers it reads for the Work as it is, and what Cut would do
// for the one build.

#include <unordered_set>

#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/dialog_nodes.hpp"
#include "shell/semantics/sections/inspector_section.hpp"
#include "shell/semantics/sections/panel_steps.hpp"
#include "shell/semantics/sections/project_tree_section.hpp"
#include "shell/semantics/sections/status_sections.hpp"
#include "shell/semantics/sections/viewport_section.hpp"
#include "shell/semantics/sections/window_head.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

std::string quoted(const domain::Design& design) { return "“" + domain::design_title(design) + "”"; }

// The fields are views, so the text they point to must outlive the table; the string literals used
// below do. The command also serves to make the node's id, find its key and test its availability.
struct StripButton {
  std::string_view name;
  std::string_view description;
  std::string_view command;
};

// The order here is the order on the strip. The descriptions have no full stop because the strip
// adds one after the key. The array's size is part of its type and has to grow with a new entry.
constexpr std::array<StripButton, 4> strip_buttons{{
    {"Open", "Opens a project file", "project.open"},
    {"Save", "Saves the project to a file", "project.save"},
    {"Undo", "Undoes the last change", "edit.undo"},
    {"Redo", "Redoes the change last undone", "edit.redo"},
}};

}  // namespace

namespace {

// Keeps what Cut would do for the life of one build, and forgets it
// afterwards, however the build ends.
class BuildScope {
 public:
  // If a value is already kept, an enclosing build owns it, and this scope neither replaces nor
  // clears it. Only the outermost scope stores the outcome and resets it at the end, so a nested
  // build cannot take it away from the one around it.
  BuildScope(std::optional<CommitOutcome>& kept, const CommitOutcome& outcome) : kept_(kept), outer_(kept.has_value()) {
    if (!outer_) kept_ = outcome;
  }
  // A copy would run the destructor a second time and could clear the outcome while the build
  // still needs it.
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
  ~BuildScope() {
    if (!outer_) kept_.reset();
  }

 private:
  // This refers to the model's own field, so the scope must not outlive the model.
  std::optional<CommitOutcome>& kept_;
  bool outer_;
};

}  // namespace

// Works in three stages: it takes stock of the work and fixes what Cut would do, then adds panels
// and dialogs to the window, then runs the passes that need the window whole. The window joins the
// root last, so those passes search and change the window alone.
Node WorkstationModel::build_tree() {
  see_work();
  // The scope needs a name to live until the function returns. In a nested build the kept outcome
  // is passed on and worded_outcome() is not called again.
  const BuildScope scope(outcome_in_build, outcome_in_build ? *outcome_in_build : worded_outcome());
  Node root;
  root.id = ids::application;
  root.role = Role::application;
  root.name = "Korvand";
  root.description = "One-window gemstone planning workstation";
  root.states = {State::enabled};

  Node window;
  window.id = ids::window_project;
  window.role = Role::window;
  window.name = window_title();
  window.value = dirty() ? "modified" : "saved";
  window.description = WindowHead{*this}.window_description();
  window.states = {State::enabled};
  if (dirty()) window.states.push_back(State::dirty);

  // Presentation replaces the menu bar, strip and panels, but not what follows: the job panel, the
  // dialogs and the passes over the window apply in both modes.
  if (window_mode.presentation) {
    window.children = WindowHead{*this}.presentation_children();
  } else {
    window.children.push_back(WindowHead{*this}.menu_bar_node());
    window.children.push_back(WindowHead{*this}.command_strip_node());
    window.children.push_back(ProjectTreeSection{*this}.project_tree_section());
    window.children.push_back(ProjectTreeSection{*this}.facet_table_section());
    window.children.push_back(ViewportSection{*this}.viewport_section());
    window.children.push_back(InspectorSection{*this}.inspector_section());
    // The stops the focus put off are this inspector's, built anyway.
    if (focus_graph.deferred(FocusDomain::panels)) {
      // back() has to be the inspector here, so this must run before the work status is added.
      // Reading the stops from the node just built saves building the inspector again.
      focus_graph.settle_later(FocusDomain::panels, PanelSteps::inspector_stops(window.children.back()));
    }
    window.children.push_back(StatusSections{*this}.work_status_section());
    window.children.push_back(StatusSections{*this}.diagnostics_section());
  }
  const std::vector<std::int32_t>& rows = workspace_spec(workstation_layout.workspace).status_rows;
  // Row 1 of the workspace's status rows stands for the job panel, as row 0 does for the bench's
  // rows in the work status.
  if (std::find(rows.begin(), rows.end(), 1) != rows.end()) window.children.push_back(StatusSections{*this}.job_section());
  // An open close question is shown only during a session; the flag alone is not enough. The
  // dialogs come after the panels, and several can be present at once in this order.
  if (dialogs.close_question_open && in_session()) window.children.push_back(DialogNodes{*this}.close_question_node());
  if (dialogs.copy_name_open) window.children.push_back(DialogNodes{*this}.copy_name_dialog_node());
  if (dialogs.new_design_dialog) window.children.push_back(DialogNodes{*this}.new_design_dialog_node());
  if (dialogs.export_question) window.children.push_back(DialogNodes{*this}.export_question_node());
  if (!dialogs.validation_message.empty()) window.children.push_back(WindowHead{*this}.validation_modal_node());
  // From here on the passes look through the finished window, so a panel or dialog added below
  // this point would escape them.
  unlink_unlisted_tier(window);
  say_what_stays(window, ids::inspector_refusal);
  say_what_stays(window, ids::transform_refusal);

  if (const std::string_view focused = focus_graph.focused(); !focused.empty()) {
    // The window and below: the root is not searched.
    if (Node* node = detail::find_node(window, focused)) node->states.push_back(State::focused);
  }
  // Before the desktop has drawn a frame every node stays undrawn.
  if (!drawn.drawn_bounds.empty()) apply_drawn(drawn, window);
  offer_bound_actions(window);
  root.children.push_back(std::move(window));
  return root;
}

// Picks the first text that applies: saved, the words about the starting material, a plain "not
// saved yet", then the latest change by name.
std::string WindowHead::window_description() const {
  if (!model.dirty()) return "Every change is saved.";
  // The words about the material hold only while the history token equals the one stored with
  // them. Once the two differ, the text falls through to the ordinary wording.
  if (!model.notices.material_start.empty() && model.application.history_token() == model.notices.material_start_token) return model.notices.material_start;
  if (model.notices.change_words.empty() || model.notices.change_words == "New project") return "Changes not saved yet.";
  return "Changes not saved yet; the latest: " + model.notices.change_words + ".";
}

// Shared by the menus and the command strip, so both show the same availability. An unavailable
// command keeps its node and can still take the focus, which lets the user reach the reason added
// to its description.
Node WindowHead::command_item(std::string id, std::string command, std::string argument, std::string name,
                                    std::string description) const {
  const CommandAvailability availability = model.command_availability(command, argument);
  Node node;
  node.id = std::move(id);
  node.role = Role::menu_item;
  node.name = std::move(name);
  node.value = model.key_for(command, argument);
  node.description = availability.available ? std::move(description)
                                            : terms::with_reason(std::move(description), availability.reason);
  node.states = {availability.available ? State::enabled : State::disabled, State::focusable};
  node.actions = availability.available ? std::vector<ActionKind>{ActionKind::invoke, ActionKind::focus}
                                        : std::vector<ActionKind>{ActionKind::focus};
  // The binding is kept even for a disabled item; what changes is that invoke is missing from its
  // actions. Command and argument are moved here, after their last use above.
  node.bindings = {Binding{ActionKind::invoke, std::move(command), std::move(argument), false}};
  return node;
}

// Goes through the menus shown and turns each entry into a submenu or a command item. Most of the
// loop rewords single items by id before command_item builds the node; what depends on the built
// node follows after.
Node WindowHead::menu_bar_node() const {
  Node bar;
  bar.id = ids::menu_bar;
  bar.role = Role::menu_bar;
  bar.name = "Application menu";
  bar.states = {State::enabled};

  const std::vector<std::string> keys_open = model.menu_keys_open();
  const auto open_by_keys = [&](std::string_view id) {
    return std::find(keys_open.begin(), keys_open.end(), id) != keys_open.end();
  };
  const domain::Design* design = model.application.current_design();
  const domain::Tier* tier = model.selected_tier();
  const char separator = model.locale == NumericLocale::de_de ? ',' : '.';
  const std::string undo_label = model.application.undo_label();
  const std::string redo_label = model.application.redo_label();

  for (const MenuSpec& menu : model.menus_shown().menus) {
    Node menu_node;
    menu_node.id = std::string(menu.id);
    menu_node.role = Role::menu;
    menu_node.name = std::string(menu.label);
    // A menu counts as open either because the model names it as the open one or because the keys
    // opened it. Submenus below go by the keys alone.
    menu_node.states = {State::enabled,
                        menu.id == model.following.menu_open || open_by_keys(menu.id) ? State::expanded : State::collapsed};
    menu_node.access_key = access_key("menu", menu.id, "");

    for (const MenuItemSpec& item : menu.items) {
      std::string id = menu_item_node_id(item);
      if (item.command.empty()) {
        Node submenu;
        submenu.id = std::move(id);
        submenu.role = Role::menu;
        submenu.name = std::string(item.label);
        submenu.description = std::string(item.description);
        // The id has just been moved into the submenu, so the test must read it from there; the
        // local string no longer holds it.
        submenu.states = {State::enabled, State::focusable,
                          open_by_keys(submenu.id) ? State::expanded : State::collapsed};
        submenu.actions = {ActionKind::focus};
        submenu.access_key = access_key(menu.id, item.id, "");
        menu_node.children.push_back(std::move(submenu));
        continue;
      }

      const std::string_view command = item.command;
      std::string name = item.label.empty() ? std::string(terms::command_label(command)) : std::string(item.label);
      // The general description is used only when the entry has neither a label nor a description
      // of its own. An entry with its own label and no description is left without one, so the
      // general words never stand under a special name.
      std::string description = !item.label.empty() || !item.description.empty()
                                    ? std::string(item.description)
                                    : std::string(terms::command_description(command));
      // This is a copy because the argument may be switched below, while the access key and the
      // selected mark still need the entry's own.
      std::string argument(item.argument);

      // What the item says depends on the design and the session.
      if (design != nullptr && id == "command.report.print") {
        description = "Cutting instructions for " + quoted(*design) + ", handed to the system to open for printing.";
      } else if (design != nullptr && id == "command.report.exportAsc") {
        description = "Writes " + quoted(*design) +
                      " as cut to a GemCad ASC file; what the file cannot hold is said beside it.";
      } else if (design != nullptr && id == "command.report.exportSvg") {
        description = "Writes the cutting instructions as SVG, one file per page. They are for " + quoted(*design) + ".";
      } else if (design != nullptr && id == "command.report.exportPdf") {
        description = "Writes the cutting instructions for " + quoted(*design) + " to a PDF file.";
      }
      if (id.starts_with("command.view.stone.")) {
        description = terms::stone_view_description(argument, static_cast<unsigned>(model.stone_view_gear()), separator);
      }
      const TransformSession* transform = model.transform_session();
      // The Apply wording is for transform kinds that adaptation() accepts. Any other kind, or no
      // session, keeps the words found above.
      if (id == "command.transform.apply" && transform != nullptr && adaptation(transform->kind())) {
        name = "Apply";
        description =
            "Applies the change to this design as one undoable step. It has no shortcut; Tab reaches it after "
            "the panel's settings.";
      }
      // The argument says what invoking would do, the opposite of the present state: with the
      // terms explained it is "off", while the node's value further down reads "on".
      if (id == "command.view.explainTerms") argument = model.workstation_layout.explain_terms ? "off" : "on";
      if (id == "command.view.presentation" && model.render_status.fallback) {
        description = "Shows the reference view (no GPU) alone, filling the window, to show the stone; Esc returns "
                      "to the panels.";
      }
      const LiveFacetSession* live = model.live_facet();
      // Without a live session this is false, so the two items carry the wording for a new tier
      // and not for an edit.
      const bool editing = live != nullptr && live->editing();
      if (id == "command.liveFacet.commit") {
        name = std::string(editing ? terms::cut_changes : terms::cut_tier);
        description = model.commit_description();
      }
      if (id == "command.liveFacet.cancel") {
        name = std::string(editing ? terms::cancel_edit : terms::cancel_tier);
        if (live != nullptr) description = detail::live_cancel_description(*live);
      }
      if (id.ends_with(".keep") && tier != nullptr && design != nullptr) {
        // The move is assessed, not made, to learn which tier it would pass. The name then
        // mentions that neighbour. If the assessment fails or the neighbour is not in the design,
        // the item keeps its general name.
        const base::Expected<application::MovePlace> place =
            model.application.assess_move(move_request(tier->id, argument));
        if (place) {
          for (const domain::Tier& passed : design->tiers) {
            if (passed.id != place->neighbour) continue;
            name = terms::move_keeping_depth(argument.starts_with("later"), domain::tier_label(passed));
            break;
          }
        }
      }

      Node node = command_item(std::move(id), std::string(command), argument, std::move(name), std::move(description));
      // command_item has filled the value with the shortcut, so this must come after it to show
      // the state instead. The local id is moved by then, and the tests from here on read node.id.
      if (node.id == "command.view.explainTerms") node.value = model.workstation_layout.explain_terms ? "on" : "off";
      if (node.id == "command.edit.undo" && !undo_label.empty()) node.name += " " + terms::action_name(undo_label);
      if (node.id == "command.edit.redo" && !redo_label.empty()) node.name += " " + terms::action_name(redo_label);
      // With no design in the project no view is marked, even though the viewport still holds a
      // current one.
      if (command == "viewport.view" && model.viewport.view == item.argument && !model.application.project().designs.empty()) {
        node.states.push_back(State::selected);
      }
      if ((node.id == "command.view.rearrangedLayout" && model.workstation_layout.preset == LayoutPreset::rearranged) ||
          (node.id == "command.view.planLayout" && model.workstation_layout.preset == LayoutPreset::plan)) {
        node.states.push_back(State::selected);
      }
      // The access key goes with the menu item's own argument, not a toggled one.
      node.access_key = access_key(item.parent.empty() ? menu.id : item.parent, command, item.argument);

      // A submenu is found only among the nodes already added, so it has to be listed ahead of its
      // items. If none matches, the item goes into the menu itself. The pointer stays valid
      // because nothing is added to the menu before it is used.
      Node* holder = nullptr;
      if (!item.parent.empty()) {
        for (Node& child : menu_node.children) {
          if (child.id == item.parent) holder = &child;  // the last that matches
        }
      }
      (holder != nullptr ? holder : &menu_node)->children.push_back(std::move(node));
    }
    bar.children.push_back(std::move(menu_node));
  }
  return bar;
}

Node WindowHead::command_strip_node() const {
  Node strip = detail::panel_node(std::string(ids::command_strip), "Command strip", Role::command_strip);
  const std::string undo_label = model.application.undo_label();
  const std::string redo_label = model.application.redo_label();
  for (const StripButton& button : strip_buttons) {
    // The key lives in the description: the strip shows no chord column.
    const std::string key = model.key_for(button.command, "");
    std::string description(button.description);
    // With a key of Ctrl+S, "Saves the project to a file" becomes "Saves the project to a file
    // (Ctrl+S)."; without a key only the full stop is added.
    description += key.empty() ? std::string(".") : " (" + key + ").";
    Node node = command_item(ids::strip_command(button.command), std::string(button.command), "",
                             std::string(button.name), std::move(description));
    // command_item put the shortcut into the value; it is cleared because the description already
    // gives it.
    node.value.clear();
    if (button.command == "edit.undo" && !undo_label.empty()) node.name = "Undo " + terms::action_name(undo_label);
    if (button.command == "edit.redo" && !redo_label.empty()) node.name = "Redo " + terms::action_name(redo_label);
    strip.children.push_back(std::move(node));
  }
  return strip;
}

std::vector<Node> WindowHead::presentation_children() const {
  std::vector<Node> children;
  // The viewport must stay the first child: the loop at the end reaches its buttons through
  // front().
  children.push_back(ViewportSection{model}.viewport_section());
  children.push_back(
      detail::status_node(std::string(ids::window_presentation), "Presentation view", "Esc returns to the panels."));
  if (const std::string caption = model.presentation_caption(); !caption.empty() && !model.window_mode.presentation_caption_hidden) {
    Node node = detail::status_node(std::string(ids::window_presentation_caption), "", caption);
    // Asks for the caption to be fitted as a whole text, since it carries several facts in one
    // line.
    node.text_fit = TextFit::whole;
    node.description =
        "The design shown, its designer, the RI its angles are for and the material the preview draws (the "
        "reference view draws none). " +
        model.key_for("view.caption", "") + " hides it.";
    children.push_back(std::move(node));
  }
  // No menu shows the stone views here, so their buttons say their keys.
  for (Node& child : children.front().children) {
    if (!ids::parse_viewport_view(child.id)) continue;
    for (const Binding& binding : child.bindings) {
      const std::string key = model.key_for(binding.command, binding.argument);
      // The key goes in before the closing full stop, so a description without one is left alone.
      // "Shows the crown." with the key C becomes "Shows the crown (C)."; as that ends in a full
      // stop again, a second binding with a key can add its own.
      if (key.empty() || !child.description.ends_with('.')) continue;
      child.description.pop_back();
      child.description += " (" + key + ").";
    }
  }
  return children;
}

// Built only while the validation message is not empty; that message is the dialog's description.
// The single button leads back to the field.
Node WindowHead::validation_modal_node() const {
  Node modal;
  modal.id = ids::modal_validation;
  modal.role = Role::dialog;
  modal.name = "Validation problem";
  modal.description = model.dialogs.validation_message;
  modal.states = {State::enabled, State::modal};
  Node dismiss;
  dismiss.id = ids::modal_validation_dismiss;
  dismiss.role = Role::button;
  dismiss.name = "Return to field";
  dismiss.states = {State::enabled, State::focusable};
  dismiss.actions = {ActionKind::focus, ActionKind::invoke, ActionKind::dismiss};
  // Invoke and dismiss are both bound to the same command, so pressing the button and dismissing
  // it have one effect. Each call takes the node over and hands it back, hence the repeated
  // assignment.
  dismiss = detail::bound_as_built(std::move(dismiss), ActionKind::invoke, "dialog.dismiss", "", false);
  dismiss = detail::bound_as_built(std::move(dismiss), ActionKind::dismiss, "dialog.dismiss", "", false);
  dismiss = detail::activated(std::move(dismiss), "dialog.dismiss", "");
  modal.children.push_back(std::move(dismiss));
  return modal;
}

}  // namespace orvel::shell
