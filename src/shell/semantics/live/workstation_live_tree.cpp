// The live facet panel as one node, rebuilt from the session on every call:
// the root, the order its groups are built in, the reading order the panel
// and the focus walk share, the codes of fields the locked points set, the
// words a refused field adds, and the makers of the bindings that turn acts
// on its nodes into live facet commands. The groups themselves live in the
// workstation_live_tree_*.cpp files, the binding pass in live_bindings.cpp.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/live/live_panel.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/number_text.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

constexpr std::string_view mast_sentence =
    "A tier on the mast (Gem Cut Studio's term: the facet as set up on the machine's mast, before it is cut) "
    "is not cut yet. Cutting changes the design only; nothing is cut on a machine.";

std::string live_command(std::string_view verb) { return "liveFacet." + std::string(verb); }

Node* child_with(Node& root, std::string_view id) {
  const auto found = std::ranges::find(root.children, id, &Node::id);
  return found == root.children.end() ? nullptr : &*found;
}

}  // namespace

Node LivePanel::bound_live(Node node, ActionKind kind, std::string_view verb, std::string argument, bool typed) {
  return detail::bound(std::move(node), kind, live_command(verb), std::move(argument), typed);
}

std::string LivePanel::command_number(double value) const { return detail::decimal_text(value, model.locale, 1e-9); }

std::string LivePanel::with_key(std::string name, std::string_view command, std::string_view argument) const {
  const std::string key = model.key_for(command, argument);
  if (key.empty()) return name;
  return name + " (" + key + ")";
}

Node LivePanel::live_button(std::string id, std::string name, std::string description, std::string_view verb,
                                   std::string argument) const {
  const std::optional<base::Diagnostic> block = model.live_block(verb, argument);
  Node node = detail::button_node(std::move(id), std::move(name), std::move(description), !block,
                                  block ? terms::refusal(*block) : std::string());
  node = bound_live(std::move(node), ActionKind::invoke, verb, std::move(argument), false);
  if (block) node.code = block->code;
  return node;
}

std::string LivePanel::freedom_words(authoring::Hold hold, std::string_view phrase) const {
  const LiveFacetSession* live = model.live_facet();
  const std::uint64_t n = live != nullptr ? authoring::hand_locks(live->mast()) : 0;
  switch (hold) {
    case authoring::Hold::set_by_points:
      return " Set by " + terms::locked_points(n) + ".";
    case authoring::Hold::typing_discards:
      return " Set by " + terms::locked_points(n) + "; typing " + std::string(phrase) + " discards " +
             (n == 2 ? "point 2" : "points 2 and 3") + ", as GemCad does.";
    case authoring::Hold::free:
      break;
  }
  return {};
}

int LivePanel::panel_rank(const Node& child) {
  const std::string_view id = child.id;
  if (id == ids::live_facet_landing || id == ids::live_facet_blank_landing || id == ids::live_facet_gloss_landing) {
    return -1;
  }
  if (id == ids::live_facet_status || id == ids::live_facet_notice || id == ids::live_facet_refusal ||
      id == ids::live_facet_picking_notice) {
    return 0;
  }
  if (id == ids::live_facet_commit || id == ids::live_facet_cancel) return 1;
  if (ids::parse_live_facet_lock_row(id)) return 2;
  if (child.warning || id == ids::live_facet_cut_away || id == ids::live_facet_meets_lost) return 3;
  if (id == ids::live_facet_followers || ids::parse_live_facet_note(id).has_value()) return 4;
  if (id == ids::live_facet_gloss_mast) return 6;
  return 5;
}

Node WorkstationModel::live_facet_node() const {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr) return detail::panel_node(std::string(ids::live_facet), "", Role::panel);
  const std::string& name = live->name();
  const std::string escape_key = key_for("liveFacet.escape", "");
  Node root = live->editing()
                  ? detail::panel_node(std::string(ids::live_facet), "Editing " + name + " (changes not cut yet)",
                                       Role::panel)
                  : detail::panel_node(std::string(ids::live_facet), "New tier: " + name + " (not cut yet)",
                                       Role::panel);
  root.description = live->editing()
                         ? "An existing tier back on the mast. The design does not change until you cut the changes; " +
                               escape_key + " twice leaves " + name + " as it was. "
                         : "A new tier on the mast. The design does not change until you cut it; " + escape_key +
                               " twice discards it. ";
  root.description += mast_sentence;

  std::vector<Node>& children = root.children;
  const CommitOutcome outcome = commit_outcome();
  LivePanel{*this}.live_head_nodes(*live, outcome, children);
  LivePanel{*this}.live_cost_nodes(*live, outcome, false, children);
  LivePanel{*this}.live_cut_nodes(*live, outcome, children);
  LivePanel{*this}.live_mast_nodes(*live, children);
  LivePanel{*this}.live_meet_nodes(*live, children);
  if (authoring::hand_locks(live->mast()) < 3) children.push_back(LivePanel{*this}.live_two_point_node(*live));
  LivePanel{*this}.live_edge_nodes(*live, children);
  LivePanel{*this}.live_cost_nodes(*live, outcome, true, children);

  std::ranges::stable_sort(children, {}, [](const Node& child) { return LivePanel::panel_rank(child); });

  // A field the locked points set carries the code the refusal of typing
  // into it would carry, so scripts read why it is read only.
  if (const std::optional<authoring::Freedom> freedom = authoring::freedom(live->mast())) {
    if (freedom->angle == authoring::Hold::set_by_points) {
      if (Node* angle = child_with(root, ids::live_facet_angle)) angle->code = base::Code("live_facet_angle_locked");
    }
    if (Node* depth = child_with(root, ids::live_facet_depth)) depth->code = base::Code("live_facet_depth_locked");
  }

  // A refused typed value leaves the field as it was; the refusal says
  // what it still is.
  if (refusal && !refusal->field.empty()) {
    if (Node* field = child_with(root, refusal->field)) mark_refusal(*field);
    say_what_stays(root, ids::live_facet_refusal);
  }

  LivePanel{*this}.bind_live_actions(root);
  return root;
}

}  // namespace orvel::shell
