// Acts on nodes of the tree and the activation key. A node that carries
// bindings says itself what an act on it runs; the nodes without bindings
// are known by their ids, and each (id, kind) pair maps onto a command, a
// step of the tier-angle field or a request for the viewport.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "shell/semantics/dispatch/act_rules.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/words/number_text.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace {

using Row = std::pair<std::string_view, std::string_view>;

// The live facet panel's typed fields and the command each value goes to.
constexpr std::array<Row, 7> setters{{
    {"live-facet.name", "liveFacet.setName"},
    {"live-facet.side", "liveFacet.setSide"},
    {"live-facet.angle", "liveFacet.setAngle"},
    {"live-facet.index", "liveFacet.setIndex"},
    {"live-facet.fold", "liveFacet.setFold"},
    {"live-facet.depth", "liveFacet.setDepth"},
    {"live-facet.edge-ratio", "liveFacet.setEdgeRatio"},
}};

// The live facet panel's buttons, each a command without argument.
constexpr std::array<Row, 9> buttons{{
    {"live-facet.jump", "liveFacet.jump"},
    {"live-facet.jump-out", "liveFacet.jumpOut"},
    {"live-facet.lock", "liveFacet.lockMeet"},
    {"live-facet.lock-edge", "liveFacet.lockEdge"},
    {"live-facet.next-meet", "liveFacet.nextMeet"},
    {"live-facet.next-edge", "liveFacet.nextEdge"},
    {"live-facet.targets", "liveFacet.nextMeet"},
    {"live-facet.commit", "liveFacet.commit"},
    {"live-facet.cancel", "liveFacet.cancel"},
}};

// The edge-ratio presets by the name their node ids carry.
constexpr std::array<std::pair<std::string_view, double>, 5> fractions{{
    {"1-4", 0.25},
    {"1-3", 1.0 / 3.0},
    {"1-2", 0.5},
    {"2-3", 2.0 / 3.0},
    {"3-4", 0.75},
}};

// The viewport's standard views: the name in a node id and the label the
// view command takes.
constexpr std::array<Row, 5> view_ids{{
    {"three-quarter", "3/4"},
    {"crown", "Crown"},
    {"pavilion", "Pavilion"},
    {"profile", "Profile"},
    {"side", "Side"},
}};

template <std::size_t N>
const Row* row_of(const std::array<Row, N>& rows, std::string_view id) {
  const auto found = std::ranges::find(rows, id, &Row::first);
  return found == rows.end() ? nullptr : &*found;
}

// The first node with this id, a node before its children.
// The unsigned decimal number at the start of `text`, 0 when there is none;
// a number too large to hold reads as the largest, which no list reaches.
std::uint64_t leading_number(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  if (error != std::errc()) return 0;
  return number;
}

std::string decimal(std::uint64_t number) {
  std::array<char, 24> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), number);
  return std::string(text.data(), end);
}

// Empties a text on every way out of a scope, an exception included.
class Emptied {
 public:
  explicit Emptied(std::string& text) : text_(text) {}
  Emptied(const Emptied&) = delete;
  Emptied& operator=(const Emptied&) = delete;
  ~Emptied() { text_.clear(); }

 private:
  std::string& text_;
};

base::Expected<void> refused(base::Code code, std::string_view subject) {
  return detail::shell_failure<void>(code, std::string(subject));
}

}  // namespace

base::Expected<void> WorkstationModel::dispatch_action(const ActionRequest& request) {
  const std::string id = request.node_id;
  const ActionKind kind = request.kind;
  const std::string& value = request.value;
  acting_node = id;
  const Emptied node_kept(acting_node);

  // A focus act moves the focus and never runs a binding.
  if (kind == ActionKind::focus) {
    for (const FocusDomain domain : {FocusDomain::command_strip, FocusDomain::panels, FocusDomain::field,
                                     FocusDomain::viewport, FocusDomain::modal}) {
      if (focus_graph.activate(domain, id)) {
        reveal_focused(id);
        return {};
      }
    }
    return refused("semantic_focus_failed", id);
  }

  // A node with bindings answers for itself; its id rules are not tried,
  // so a menu item runs its own argument, not the act's.
  const Node root = build_tree();
  if (const Node* node = detail::find_node(root, id); node != nullptr && !node->bindings.empty()) {
    const auto binding = std::ranges::find(node->bindings, kind, &Binding::kind);
    if (binding == node->bindings.end()) return refused("unsupported_semantic_action", id);
    const std::string argument = binding->typed ? value : binding->argument;
    const bool typed_value = kind == ActionKind::set_value && binding->typed;
    if (kind == ActionKind::set_value) {
      if (typed_value) {
        acting_field = id;
        acting_value = argument;
      }
      focus_graph.activate(FocusDomain::panels, id);
    }
    base::Expected<void> result;
    if (typed_value) {
      // A refusal of the command reads the field and the typed text; they
      // are gone once it returned, whatever it returned.
      const Emptied field_kept(acting_field);
      const Emptied value_kept(acting_value);
      result = dispatch(binding->command, argument);
    } else {
      result = dispatch(binding->command, argument);
    }
    if (typed_value && id.starts_with("inspector.design.size.")) reveal_focused(id);
    return result;
  }

  if (kind == ActionKind::invoke) {
    if (std::optional<base::Expected<void>> ran = ActRules{*this}.invoke_rule(id, value)) return std::move(*ran);
  }
  if (kind == ActionKind::select && id.size() >= 5) {
    if (std::optional<base::Expected<void>> ran = ActRules{*this}.select_rule(id)) return std::move(*ran);
  }
  if (id.starts_with("live-facet") && editable_live_facet() != nullptr) {
    if (std::optional<base::Expected<void>> ran = ActRules{*this}.live_facet_rule(id, kind, value)) return std::move(*ran);
  }
  if (std::optional<base::Expected<void>> ran = ActRules{*this}.angle_field_rule(id, kind, value)) return std::move(*ran);
  if (kind == ActionKind::cancel && id == "job.cancel") return dispatch("job.cancel", "");
  if (kind == ActionKind::dismiss && id == "modal.validation.dismiss") return dispatch("dialog.dismiss", "");
  return refused("unsupported_semantic_action", id);
}

std::optional<base::Expected<void>> ActRules::invoke_rule(std::string_view id, const std::string& value) {
  static constexpr std::array<Row, 7> fixed{{
      {"inspector.tier.edit", "liveFacet.edit"},
      {"job.cancel", "job.cancel"},
      {"inspector.tier.follow-again", "tier.followAgain"},
      {"modal.validation.dismiss", "dialog.dismiss"},
      {"modal.close.cut", "window.cutAndClose"},
      {"modal.close.discard", "window.discardAndClose"},
      {"modal.close.keep", "window.keepEditing"},
  }};
  for (const std::string_view prefix : {std::string_view("command."), std::string_view("strip.command.")}) {
    if (id.starts_with(prefix)) return model.dispatch(id.substr(prefix.size()), value);
  }
  if (const Row* row = row_of(fixed, id)) return model.dispatch(row->second, "");
  if (constexpr std::string_view prefix = "menu.design.new-tier."; id.starts_with(prefix)) {
    return model.dispatch("liveFacet.new", std::string(id.substr(prefix.size())));
  }
  if (id == "viewport.more") {
    model.viewport_requests.push_back(ViewportRequest{"more", ""});
    return base::Expected<void>{};
  }
  if (id.starts_with("diagnostic.")) {
    if (std::optional<base::Expected<void>> ran = diagnostic_rule(id)) return ran;
  }
  if (constexpr std::string_view prefix = "viewport.view."; id.starts_with(prefix)) {
    const Row* view = row_of(view_ids, id.substr(prefix.size()));
    if (view == nullptr) return refused("invalid_viewport_view", id);
    return model.dispatch("viewport.view", std::string(view->second));
  }
  if (id == "viewport.projection") {
    return model.dispatch("viewport.projection", model.viewport.orthographic ? "perspective" : "orthographic");
  }
  if (id == "viewport.mode.gem") return model.dispatch("viewport.mode", "gem");
  if (id == "viewport.mode.engineering") return model.dispatch("viewport.mode", "engineering");
  if (id == "viewport.labels") return model.dispatch("viewport.labels", model.viewport.labels_visible ? "off" : "on");
  if (id == "viewport.render.rock") return model.dispatch("viewport.rock", model.viewport.rock ? "off" : "on");
  if (constexpr std::string_view prefix = "viewport.render."; id.starts_with(prefix) && !value.empty()) {
    std::string setting(id.substr(prefix.size()));
    std::ranges::replace(setting, '-', '_');
    return model.dispatch("viewport." + setting, value);
  }
  return std::nullopt;
}

// "diagnostic.", the code, "." and the diagnostic's position: the id names
// exactly one of the shell's diagnostics, or none.
std::optional<base::Expected<void>> ActRules::diagnostic_rule(std::string_view id) {
  const std::string_view position = id.substr(id.rfind('.') + 1);
  for (std::size_t index = 0; index < model.shell_diagnostics.size(); ++index) {
    const std::string at = decimal(index);
    if (at != position) continue;
    const ShellDiagnostic& diagnostic = model.shell_diagnostics[index];
    if (id != "diagnostic." + std::string(diagnostic.code.string()) + "." + at) return std::nullopt;
    if (diagnostic.action.empty()) return std::nullopt;
    // The action runs on a copy: dispatching may change the diagnostics.
    const std::string action = diagnostic.action;
    return model.dispatch(action, "");
  }
  return std::nullopt;
}

std::optional<base::Expected<void>> ActRules::select_rule(std::string_view id) {
  // The prefix tells the selection commands the choice came from an act on
  // a node; design and facet rests go on unparsed, as those commands check.
  if (id.starts_with("tier.")) {
    const auto tier = base::TierId::parse(id.substr(5));
    if (!tier) return refused("invalid_semantic_tier", id);
    return model.dispatch("selection.tier", "accessibility:" + tier->to_string());
  }
  if (id.starts_with("design.")) return model.dispatch("selection.design", "accessibility:" + std::string(id.substr(7)));
  if (id.starts_with("facet.")) return model.dispatch("selection.facet", "accessibility:" + std::string(id.substr(6)));
  return std::nullopt;
}

std::optional<base::Expected<void>> ActRules::angle_field_rule(std::string_view id, ActionKind kind,
                                                                       const std::string& value) {
  if (id != "inspector.tier.angle" || !model.angle_control) return std::nullopt;
  const bool changes = kind == ActionKind::set_value || kind == ActionKind::increment || kind == ActionKind::decrement;
  // A tier whose points solve its angle has no angle to type or step.
  const domain::Tier* tier = model.selected_tier();
  const std::optional<domain::Construction>* construction = tier ? &tier->generator.construction : nullptr;
  if (changes && construction != nullptr && construction->has_value() && domain::solves_angle((*construction)->kind)) {
    base::Diagnostic locked = detail::shell_error("live_facet_angle_locked", "");
    if ((*construction)->points.size() == 2) locked.parameters.push_back({"point", "2"});
    return model.refuse_on(std::move(locked), std::string(id), value);
  }
  switch (kind) {
    case ActionKind::increment:
    case ActionKind::decrement:
      model.angle_control->step(kind == ActionKind::increment ? 0.01 : -0.01, false);
      return model.dispatch("tier.setAngle", "");
    case ActionKind::cancel:
      model.angle_control->cancel();
      return base::Expected<void>{};
    case ActionKind::set_value: {
      model.angle_control->replace(value);
      model.acting_field = id;
      model.acting_value = value;
      const Emptied field_kept(model.acting_field);
      const Emptied value_kept(model.acting_value);
      return model.dispatch("tier.setAngle", "");
    }
    default:
      return std::nullopt;
  }
}

std::optional<base::Expected<void>> ActRules::live_facet_rule(std::string_view id, ActionKind kind,
                                                                      const std::string& value) {
  LiveFacetSession& live = *model.editable_live_facet();
  switch (kind) {
    case ActionKind::set_value: {
      const Row* row = row_of(setters, id);
      if (row == nullptr) return std::nullopt;
      std::string_view command = row->second;
      if (id == "live-facet.index" && value.find(quantities::list_separator(model.locale)) != std::string::npos) {
        command = "liveFacet.setIndexes";
      }
      model.acting_field = id;
      model.acting_value = value;
      const Emptied field_kept(model.acting_field);
      const Emptied value_kept(model.acting_value);
      return model.dispatch(command, value);
    }
    case ActionKind::increment:
    case ActionKind::decrement: {
      const double sign = kind == ActionKind::increment ? 1.0 : -1.0;
      if (id == "live-facet.angle") return model.dispatch("liveFacet.stepAngle", detail::decimal_text(sign * 0.1, model.locale, 1e-9));
      if (id == "live-facet.index") return model.dispatch("liveFacet.stepIndex", sign > 0.0 ? "1" : "-1");
      if (id == "live-facet.depth") {
        return model.dispatch("liveFacet.stepDepth", detail::decimal_text(sign * 0.005 * live.stone().scale(), model.locale, 1e-9));
      }
      return std::nullopt;
    }
    case ActionKind::invoke:
      return live_facet_invoke(live, id);
    case ActionKind::select: {
      constexpr std::string_view prefix = "live-facet.meet.";
      if (!id.starts_with(prefix)) return std::nullopt;
      const std::uint64_t n = leading_number(id.substr(prefix.size()));
      return model.dispatch("liveFacet.selectMeet", decimal(n == 0 ? 0 : n - 1));
    }
    case ActionKind::dismiss:
      if (constexpr std::string_view prefix = "live-facet.lock."; id.starts_with(prefix)) {
        return model.dispatch("liveFacet.unlock", std::string(id.substr(prefix.size())));
      }
      return std::nullopt;
    case ActionKind::cancel:
      return model.dispatch("liveFacet.cancel", "");
    default:
      return std::nullopt;
  }
}

std::optional<base::Expected<void>> ActRules::live_facet_invoke(LiveFacetSession& live, std::string_view id) {
  if (const Row* row = row_of(buttons, id)) return model.dispatch(row->second, "");
  if (id == "live-facet.more") {
    if (!model.drawn.header_overflow.empty()) model.request_scroll(model.drawn.header_overflow.front());
    return base::Expected<void>{};
  }
  if (id == "live-facet.candidate.edge" && model.slot.picking) return model.dispatch("liveFacet.lockEdge", "");
  if (constexpr std::string_view prefix = "live-facet.candidate."; id.starts_with(prefix) && model.slot.picking) {
    const std::uint64_t n = leading_number(id.substr(prefix.size()));
    const auto& offered = model.slot.picking->candidates.candidates;
    if (n < 1 || n > offered.size()) return refused("live_facet_meet_not_offered", id);
    return model.dispatch("liveFacet.lockMeet", decimal(offered[n - 1].meet));
  }
  if (id == "live-facet.mirror") return model.dispatch("liveFacet.setMirror", live.mast().mirror ? "false" : "true");
  if (id == "live-facet.two-point") {
    const bool solves_angle = live.mast().two_point_solve == authoring::TwoPointSolve::angle;
    return model.dispatch("liveFacet.setTwoPointSolve", solves_angle ? "index" : "angle");
  }
  if (constexpr std::string_view prefix = "live-facet.side."; id.starts_with(prefix)) {
    return model.dispatch("liveFacet.setSide", std::string(id.substr(prefix.size())));
  }
  if (id == "live-facet.landing.unlock") return model.dispatch("liveFacet.unlock", "1");
  if (id == "live-facet.landing.keep") return model.dispatch("liveFacet.keepLanding", "");
  if (constexpr std::string_view prefix = "live-facet.unlock."; id.starts_with(prefix)) {
    return model.dispatch("liveFacet.unlock", std::string(id.substr(prefix.size())));
  }
  if (constexpr std::string_view prefix = "live-facet.edge-ratio.preset."; id.starts_with(prefix)) {
    const std::string_view name = id.substr(prefix.size());
    const auto preset = std::ranges::find(fractions, name, &std::pair<std::string_view, double>::first);
    if (preset != fractions.end()) {
      return model.dispatch("liveFacet.setEdgeRatio", detail::decimal_text(preset->second, model.locale, 1e-9));
    }
    return std::nullopt;
  }
  if (constexpr std::string_view prefix = "live-facet.meet."; id.starts_with(prefix)) {
    const std::uint64_t n = leading_number(id.substr(prefix.size()));
    const std::size_t offered = live.live() ? live.live()->assessment.touched.size() : 0;
    if (n >= 1 && n <= offered) {
      live.select_target(static_cast<std::size_t>(n - 1));
      return model.dispatch("liveFacet.lockMeet", "");
    }
  }
  return std::nullopt;
}

base::Expected<void> WorkstationModel::activate_focused() {
  const std::string focused(focus_graph.focused());
  // Activation is an ordinary selection, so the tier goes without the
  // prefix an act on a node carries.
  if (focused.starts_with("tier.")) {
    const auto tier = base::TierId::parse(std::string_view(focused).substr(5));
    if (!tier) return refused("invalid_focused_tier", focused);
    return dispatch("selection.tier", tier->to_string());
  }
  if (focused.starts_with("design.")) return dispatch("selection.design", focused.substr(7));
  if (focused == "modal.export-replace.replace" && dialogs.export_question) {
    // The answer closes the question the command and path live in.
    const ExportQuestion question = *dialogs.export_question;
    return dispatch(question.command, question.path);
  }
  static constexpr std::array<Row, 7> fixed{{
      {"modal.export-replace.cancel", "dialog.dismiss"},
      {"modal.new-design.create", "design.new"},
      {"modal.new-design.cancel", "dialog.dismiss"},
      {"modal.copy-name.cancel", "dialog.dismiss"},
      {"modal.copy-name.make", "design.fork"},
      {"job.cancel", "job.cancel"},
      {"modal.validation.dismiss", "dialog.dismiss"},
  }};
  if (focused.starts_with("command.")) return dispatch(std::string_view(focused).substr(8), "");
  for (const std::string_view place : {"viewport", "inspector", "facet.table", "diagnostics", "project.tree"}) {
    if (focused == place) return {};
  }
  if (const Row* row = row_of(fixed, focused)) return dispatch(row->second, "");
  return refused("focused_node_not_invokable", focused);
}

}  // namespace orvel::shell
