// The live facet panel as one node, rebuilt from the session on every call:
// the root, the order its groups are built in, the reading order the panel
// and the focus walk share, the codes of fields the locked points set, the
// words a refused field adds, and the bindings that turn acts on the nodes
// into live facet commands. The groups themselves live in the
// workstation_live_tree_*.cpp files.

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/live/live_panel.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/number_text.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

constexpr std::string_view mast_sentence =
    "A tier on the mast (Gem Cut Studio's term: the facet as set up on the machine's mast, before it is cut) "
    "is not cut yet. Cutting changes the design only; nothing is cut on a machine.";

constexpr std::string_view lock_prefix = "live-facet.lock.";
constexpr std::string_view unlock_prefix = "live-facet.unlock.";
constexpr std::string_view meet_prefix = "live-facet.meet.";
constexpr std::string_view side_prefix = "live-facet.side.";
constexpr std::string_view preset_prefix = "live-facet.edge-ratio.preset.";

bool is_hand_lock_row(std::string_view id) {
  return id.starts_with(lock_prefix) && id.substr(lock_prefix.size()).find('.') == std::string_view::npos;
}

// The unsigned decimal number at the start of a text; none without digits
// or for a number too large for 64 bits.
std::optional<std::uint64_t> leading_number(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc()) return std::nullopt;
  return number;
}

// What the binding pass reads once for the whole tree.
struct BindContext {
  NumericLocale locale = NumericLocale::en_us;
  authoring::Mast mast;
  double depth_step = 0.0;
  std::vector<authoring::MeetTarget> targets;
};

std::string number_text(double value, NumericLocale locale) { return detail::decimal_text(value, locale, 1e-9); }

std::string live_command(std::string_view verb) { return "liveFacet." + std::string(verb); }

void add_binding(Node& node, ActionKind kind, std::string_view verb, std::string argument, bool typed) {
  node.bindings.push_back(Binding{kind, live_command(verb), std::move(argument), typed});
}

void bind_steps(Node& node, std::string_view set, std::string_view step, std::string up, std::string down) {
  add_binding(node, ActionKind::set_value, set, "", true);
  add_binding(node, ActionKind::increment, step, std::move(up), false);
  add_binding(node, ActionKind::decrement, step, std::move(down), false);
}

void bind_one(Node& node, const BindContext& context) {
  const std::string_view id = node.id;
  const NumericLocale locale = context.locale;
  if (id == "live-facet.name") return add_binding(node, ActionKind::set_value, "setName", "", true);
  if (id == "live-facet.side") return add_binding(node, ActionKind::set_value, "setSide", "", true);
  if (id == "live-facet.fold") return add_binding(node, ActionKind::set_value, "setFold", "", true);
  if (id == "live-facet.point") return add_binding(node, ActionKind::set_value, "lockPoint", "", true);
  if (id == "live-facet.edge-ratio") return add_binding(node, ActionKind::set_value, "setEdgeRatio", "", true);
  if (id == "live-facet.mirror") {
    return add_binding(node, ActionKind::invoke, "setMirror", context.mast.mirror ? "false" : "true", false);
  }
  if (id == "live-facet.angle") {
    return bind_steps(node, "setAngle", "stepAngle", number_text(0.1, locale), number_text(-0.1, locale));
  }
  if (id == "live-facet.index") return bind_steps(node, "setIndex", "stepIndex", "1", "-1");
  if (id == "live-facet.depth") {
    return bind_steps(node, "setDepth", "stepDepth", number_text(context.depth_step, locale),
                      number_text(-context.depth_step, locale));
  }
  if (id == "live-facet.landing.unlock") return add_binding(node, ActionKind::invoke, "unlock", "1", false);
  if (id == "live-facet.landing.keep") return add_binding(node, ActionKind::invoke, "keepLanding", "", false);
  if (id == "live-facet.two-point") {
    const bool by_index = context.mast.two_point_solve == authoring::TwoPointSolve::index;
    return add_binding(node, ActionKind::invoke, "setTwoPointSolve", by_index ? "angle" : "index", false);
  }
  if (id.starts_with(side_prefix)) {
    return add_binding(node, ActionKind::invoke, "setSide", std::string(id.substr(side_prefix.size())), false);
  }
  if (id.starts_with(preset_prefix)) {
    // "a-b" stands for the fraction a/b.
    const std::string_view fraction = id.substr(preset_prefix.size());
    const std::size_t dash = fraction.find('-');
    const std::optional<std::uint64_t> a = leading_number(fraction.substr(0, dash));
    const std::optional<std::uint64_t> b =
        dash == std::string_view::npos ? std::nullopt : leading_number(fraction.substr(dash + 1));
    if (!a || !b || *b == 0) return;
    return add_binding(node, ActionKind::invoke, "setEdgeRatio",
                number_text(static_cast<double>(*a) / static_cast<double>(*b), locale), false);
  }
  if (is_hand_lock_row(id)) {
    return add_binding(node, ActionKind::dismiss, "unlock", std::string(id.substr(lock_prefix.size())), false);
  }
  if (id.starts_with(unlock_prefix)) {
    return add_binding(node, ActionKind::invoke, "unlock", std::string(id.substr(unlock_prefix.size())), false);
  }
  if (id.starts_with(meet_prefix)) {
    const std::optional<std::uint64_t> row = leading_number(id.substr(meet_prefix.size()));
    if (!row || *row == 0 || *row > context.targets.size()) return;
    add_binding(node, ActionKind::select, "selectMeet", base::decimal(*row - 1), false);
    add_binding(node, ActionKind::invoke, "lockMeet", base::decimal(context.targets[*row - 1].meet), false);
  }
}

void bind_tree(Node& node, const BindContext& context) {
  bind_one(node, context);
  for (Node& child : node.children) bind_tree(child, context);
}

Node* child_with(Node& root, std::string_view id) {
  const auto found = std::ranges::find(root.children, id, &Node::id);
  return found == root.children.end() ? nullptr : &*found;
}

}  // namespace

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
  node = detail::bound(std::move(node), ActionKind::invoke, live_command(verb), std::move(argument), false);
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
  if (id == "live-facet.landing" || id == "live-facet.blank-landing" || id == "live-facet.gloss.landing") return -1;
  if (id == "live-facet.status" || id == "live-facet.notice" || id == "live-facet.refusal" ||
      id == "live-facet.picking-notice") {
    return 0;
  }
  if (id == "live-facet.commit" || id == "live-facet.cancel") return 1;
  if (is_hand_lock_row(id)) return 2;
  if (child.warning || id == "live-facet.cut-away" || id == "live-facet.meets-lost") return 3;
  if (id == "live-facet.followers" || id.starts_with("live-facet.note.")) return 4;
  if (id == "live-facet.gloss.mast") return 6;
  return 5;
}

void WorkstationModel::bind_live_actions(Node& node) const {
  BindContext context;
  context.locale = locale;
  if (const LiveFacetSession* live = live_facet()) {
    context.mast = live->mast();
    context.depth_step = live->stone().scale() * 0.005;
    if (live->live()) context.targets = live->live()->assessment.touched;
  }
  bind_tree(node, context);
}

Node WorkstationModel::live_facet_node() const {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr) return detail::panel_node("live-facet", "", Role::panel);
  const std::string& name = live->name();
  const std::string escape_key = key_for("liveFacet.escape", "");
  Node root = live->editing()
                  ? detail::panel_node("live-facet", "Editing " + name + " (changes not cut yet)", Role::panel)
                  : detail::panel_node("live-facet", "New tier: " + name + " (not cut yet)", Role::panel);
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
      if (Node* angle = child_with(root, "live-facet.angle")) angle->code = base::Code("live_facet_angle_locked");
    }
    if (Node* depth = child_with(root, "live-facet.depth")) depth->code = base::Code("live_facet_depth_locked");
  }

  // A refused typed value leaves the field as it was; the refusal says
  // what it still is.
  if (refusal && !refusal->field.empty()) {
    if (Node* field = child_with(root, refusal->field)) {
      mark_refusal(*field);
      Node* why = child_with(root, "live-facet.refusal");
      if (why != nullptr && !field->value.empty()) {
        std::string noun = field->name.substr(0, field->name.find(" ("));
        if (!noun.empty()) noun.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(noun.front())));
        why->value += " The " + noun + " stays " + field->value + (field->id == "live-facet.angle" ? "°." : ".");
      }
    }
  }

  bind_live_actions(root);
  return root;
}

}  // namespace orvel::shell
