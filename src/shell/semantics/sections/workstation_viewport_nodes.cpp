// The viewport's own nodes: what is marked on the stone, where Replay
// stands, the standard views, projection, display mode, labels and the
// toolbar's overflow. The desktop draws its toolbar from them and the
// harness reads them, so every value follows the state the panel reported
// in its last frame; nothing here changes the model.

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/viewport_layout.hpp"
#include "shell/semantics/sections/viewport_section.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"

namespace orvel::shell {

namespace {

// The standard views in toolbar order, with the form their node id takes.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> viewport_views{{
    {"3/4", ids::viewport_view_names[0]},
    {"Crown", ids::viewport_view_names[1]},
    {"Pavilion", ids::viewport_view_names[2]},
    {"Profile", ids::viewport_view_names[3]},
    {"Side", ids::viewport_view_names[4]},
}};

std::string facets_counted(std::size_t count) { return base::decimal(count) + " facets"; }

// The marked facets in words: one facet by its label, a whole tier by the
// tier's label, anything else by its count.
std::string selection_text(const domain::Design& design, const std::vector<std::string>& marked) {
  // The views point into `marked`, which outlives this set; copying the strings isn't needed.
  const std::set<std::string_view> wanted(marked.begin(), marked.end());
  std::map<base::TierId, std::pair<std::size_t, std::size_t>> per_tier;  // all, matched
  std::optional<domain::FacetInstance> last;
  // Holding the shared pointer for the whole function keeps the expansion alive behind the
  // reference taken next.
  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(design);
  const domain::Expansion& expansion = *shared_expansion;
  for (const domain::FacetInstance& facet : expansion.facets) {
    // The first facet of a tier creates its entry with both counts at zero. Unmarked facets are
    // counted too, since the whole-tier test below needs the tier's full size.
    auto& [all, matched] = per_tier[facet.semantic_id.tier_id];
    ++all;
    if (wanted.contains(facet.semantic_id.to_string())) {
      ++matched;
      last = facet;
    }
  }
  // Taken from the list as given, not from the matches, so a mark that names no facet of this
  // design still counts. That is also why the single-facet case checks `last` as well.
  const std::size_t n = marked.size();
  if (n == 1 && last) return terms::facet_label(design, *last);
  // Points at a key inside `per_tier`, which isn't changed after this, so the pointer stays valid.
  // Together with `whole` it describes the last matched tier, and so means something only when
  // exactly one tier matched.
  const base::TierId* only = nullptr;
  std::size_t tiers_matched = 0;
  bool whole = false;
  for (const auto& [tier, counts] : per_tier) {
    if (counts.second == 0) continue;
    ++tiers_matched;
    only = &tier;
    whole = counts.second == counts.first;
  }
  // With all 8 facets of one tier marked, the text is the tier's label and "8 facets". With 7 of
  // those 8, or those 8 and one from another tier, it is just "7 facets" or "9 facets".
  if (tiers_matched == 1 && whole) {
    const auto found = std::find_if(design.tiers.begin(), design.tiers.end(),
                                    [only](const domain::Tier& tier) { return tier.id == *only; });
    if (found == design.tiers.end()) return facets_counted(n);
    return domain::tier_label(*found) + ", " + facets_counted(n);
  }
  return facets_counted(n);
}

}  // namespace

namespace detail {

// Starts from `button_node`, which takes the enabled flag and the reason, then puts the wanted
// role and value over it. An enabled numeric field has its actions replaced by focus and
// set_value, so callers get no invoke on it.
Node viewport_control(std::string id, Role role, std::string name, std::string value, std::string description,
                      bool enabled, std::string_view reason) {
  Node node = button_node(std::move(id), std::move(name), std::move(description), enabled, std::string(reason));
  node.role = role;
  node.value = std::move(value);
  if (enabled && role == Role::numeric_field) node.actions = {ActionKind::focus, ActionKind::set_value};
  return node;
}

// A disabled option is returned before any action or command is attached, though it still shows
// whether it is selected.
Node viewport_option(std::string id, std::string name, std::string command, std::string argument, bool selected,
                     bool enabled, std::string description) {
  Node node;
  node.id = std::move(id);
  node.role = Role::button;
  node.name = std::move(name);
  node.description = std::move(description);
  node.states = {enabled ? State::enabled : State::disabled};
  if (selected) node.states.push_back(State::selected);
  if (!enabled) return node;
  node.actions = {ActionKind::invoke};
  return bound(std::move(node), ActionKind::invoke, std::move(command), std::move(argument), false);
}

}  // namespace detail

// The order of building matters: the controls come first, then those that overflow the toolbar are
// moved under More, and the session's nodes are appended last so that the move can't take them.
std::vector<Node> ViewportSection::viewport_children() const {
  std::vector<Node> nodes;
  const domain::Design* shown = model.shown_design();
  const domain::Design* current = model.application.current_design();
  const bool has_designs = !model.application.project().designs.empty();

  const ShownSelection marks = model.shown();
  if (shown != nullptr && !marks.marked.empty()) {
    Node selection = detail::status_node(std::string(ids::viewport_selection), "Marked on the stone",
                                         selection_text(*shown, marks.marked));
    selection.description = "The selection's facets drawn with a heavier light outline and a dark halo, in every view.";
    nodes.push_back(std::move(selection));
  }
  for (std::size_t k = 0; k < marks.lost_meets.size(); ++k) {
    nodes.push_back(detail::status_node(ids::viewport_lost_meet(k + 1), marks.lost_meets[k].label,
                                        "marked on the stone as it is now"));
  }

  // Replay is reported only with no live facet open, a current design, and a cursor past the
  // start.
  if (model.live_facet() == nullptr && current != nullptr) {
    const std::uint64_t cursor = model.application.replay_snapshot().cursor;
    if (cursor > 0) {
      const application::ReplayFacts facts = model.application.replay_facts(current->id);
      std::string value = "step " + base::decimal(facts.steps_done) + " of " + base::decimal(facts.step_count);
      // Before the last entry the replay closes the stone with display
      // faces, which a reader must not take for the rough.
      if (cursor < current->cutting_sequence.entries.size()) {
        // With 10 entries, a cursor of 9 adds this remark and a cursor of 10 doesn't.
        value += "; the outer box is a display blank, not rough";
      }
      Node replay = detail::status_node(std::string(ids::viewport_replay), "Replay", std::move(value));
      replay.description = "Where Replay is in the design's cutting steps.";
      nodes.push_back(std::move(replay));
    }
  }

  const char separator = model.locale == NumericLocale::de_de ? ',' : '.';
  for (const auto& [view, id_form] : viewport_views) {
    Node button = detail::viewport_control(
        ids::viewport_view(id_form), Role::button, std::string(view), {},
        terms::stone_view_description(view, static_cast<unsigned>(model.stone_view_gear()), separator), has_designs,
        "No design");
    // Without a design the view buttons are still listed, but disabled and unbound. The bound
    // argument is the view's name, which `viewport_command` checks against its own list, so a view
    // added to one list has to be added to the other.
    if (has_designs) {
      if (model.viewport.view == view) button.value = "shown";
      button = detail::bound(std::move(button), ActionKind::invoke, "viewport.view", std::string(view), false);
    }
    nodes.push_back(std::move(button));
  }

  // The value names the projection in use while the argument names the other one, which makes the
  // button a toggle.
  nodes.push_back(detail::bound(
      detail::viewport_control(std::string(ids::viewport_projection), Role::button, "Projection",
                               model.viewport.orthographic ? "Orthographic" : "Perspective",
                               "Switches between perspective and orthographic projection.", true, {}),
      ActionKind::invoke, "viewport.projection", model.viewport.orthographic ? "perspective" : "orthographic", false));

  // The parent only reports the mode and takes focus; the choice is made through its two child
  // buttons.
  Node mode = detail::viewport_control(std::string(ids::viewport_mode), Role::status, "Display",
                                       model.viewport.gem_mode ? "Gem" : "Engineering",
                                       "Gem renders the stone; Engineering draws its facets.", true, {});
  mode.actions = {ActionKind::focus};
  // Two conditions can disable this button, and the missing design is named first; the renderer is
  // given as the reason only when a design exists.
  Node gem = detail::viewport_control(std::string(ids::viewport_mode_gem), Role::button, "Gem", {},
                                      "Renders the stone as a gem preview.", has_designs && model.viewport.gem_available,
                                      has_designs ? "the gem preview needs the GPU renderer" : "No design");
  Node engineering = detail::viewport_control(std::string(ids::viewport_mode_engineering), Role::button, "Engineering", {},
                                              "Draws the stone's facets.", has_designs, "No design");
  if (has_designs) {
    if (model.viewport.gem_mode) gem.states.push_back(State::selected);
    // The same code that `viewport_command` returns when gem mode is asked for without being
    // available.
    if (!model.viewport.gem_available) gem.code = base::Code("gem_preview_unavailable");
    // Bound even while disabled: the refusal then says why.
    gem = detail::bound(std::move(gem), ActionKind::invoke, "viewport.mode", "gem", false);
    if (!model.viewport.gem_mode) engineering.states.push_back(State::selected);
    engineering = detail::bound(std::move(engineering), ActionKind::invoke, "viewport.mode", "engineering", false);
  }
  mode.children.push_back(std::move(gem));
  mode.children.push_back(std::move(engineering));
  nodes.push_back(std::move(mode));

  // The render node takes the place of the labels button and its notice, so neither of those
  // exists in gem mode.
  if (model.viewport.gem_mode) {
    nodes.push_back(viewport_render_node());
  } else {
    const bool on = model.viewport.labels_visible;
    Node labels = detail::viewport_control(
        std::string(ids::viewport_labels), Role::button, "Labels", on ? "on" : "off",
        "Facet names on the stone. Labels that do not fit their facet or would overlap are hidden.", true, {});
    if (on) labels.states.push_back(State::selected);
    nodes.push_back(detail::bound(std::move(labels), ActionKind::invoke, "viewport.labels", on ? "off" : "on", false));
    // `labels_drawn_observed` stores the candidates seen first and the labels shown second. A pair
    // of 40 and 0 gives the notice; 0 and 0 gives none, as there was no label to fit, and 40 and 3
    // gives none either.
    if (on && model.drawn.labels_drawn[0] != 0 && model.drawn.labels_drawn[1] == 0) {
      Node none = detail::status_node(std::string(ids::viewport_labels_none), {},
                                      "No facet label fits its facet at this size.");
      none.description =
          "Labels is on; a label is drawn only where it fits its facet without overlapping another. A larger "
          "window or zooming in makes room.";
      nodes.push_back(std::move(none));
    }
  }

  Node more = detail::bound_as_built(detail::viewport_control(std::string(ids::viewport_more), Role::button, "More", {},
                                                             "The viewport's settings that do not fit the row.",
                                                             true, {}),
                                     ActionKind::invoke, "viewport.more", "", false);
  more.states.push_back(State::collapsed);
  // The ids come from what the desktop last drew, so one may name a control that wasn't built this
  // time, such as the labels button after a switch to gem mode; it is skipped. The children keep
  // the order of this list.
  for (const std::string& id : model.drawn.toolbar_overflow) {
    const auto found = std::find_if(nodes.begin(), nodes.end(), [&id](const Node& node) { return node.id == id; });
    if (found == nodes.end()) continue;
    more.children.push_back(std::move(*found));
    // Erasing shifts the later nodes and invalidates `found`, so the node is moved out beforehand
    // and each id is searched for afresh.
    nodes.erase(found);
  }
  // More appears only if at least one control was really moved into it.
  if (!more.children.empty()) nodes.push_back(std::move(more));

  viewport_session_nodes(nodes);
  return nodes;
}

}  // namespace orvel::shell
