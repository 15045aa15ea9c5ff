// The fixed rules of ids: what an act runs on an id that no node with
// bindings has. A menu item or strip button of a command the workspace does
// not show, a row of data the window does not list now, a standard view, a
// diagnostic's row and a control of the live facet panel are each known by
// their id alone; a node the tree builds with bindings never comes here.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/semantics/live/live_panel.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/viewport_section.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace {

constexpr std::string_view new_tier_prefix = "menu.design.new-tier.";
constexpr std::string_view accessibility = "accessibility:";

// The standard views by the name their ids carry, and the view's label the
// command takes.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> standard_views{{
    {ids::viewport_view_names[0], "3/4"},
    {ids::viewport_view_names[1], "Crown"},
    {ids::viewport_view_names[2], "Pavilion"},
    {ids::viewport_view_names[3], "Profile"},
    {ids::viewport_view_names[4], "Side"},
}};

// The live facet panel's buttons by id, and the command each runs.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> live_buttons{{
    {ids::live_facet_jump, "liveFacet.jump"},
    {ids::live_facet_jump_out, "liveFacet.jumpOut"},
    {ids::live_facet_lock, "liveFacet.lockMeet"},
    {ids::live_facet_lock_edge, "liveFacet.lockEdge"},
    {ids::live_facet_next_meet, "liveFacet.nextMeet"},
    {ids::live_facet_next_edge, "liveFacet.nextEdge"},
    {ids::live_facet_targets, "liveFacet.nextMeet"},
    {ids::live_facet_commit, "liveFacet.commit"},
    {ids::live_facet_cancel, "liveFacet.cancel"},
}};

base::Expected<void> refused(base::Code code, std::string_view subject) {
  return detail::shell_failure<void>(code, std::string(subject));
}

std::optional<std::string_view> rest_after(std::string_view id, std::string_view prefix) {
  if (!id.starts_with(prefix)) return std::nullopt;
  return id.substr(prefix.size());
}

}  // namespace

base::Expected<void> WorkstationModel::act_by_id(const ActionRequest& request) {
  const std::string& id = request.node_id;
  const ActionKind kind = request.kind;
  const std::string& value = request.value;

  if (kind == ActionKind::invoke) {
    if (const std::optional<std::string_view> command = rest_after(id, "command.")) return dispatch(*command, value);
    if (const std::optional<std::string_view> command = rest_after(id, "strip.command.")) {
      return dispatch(*command, value);
    }
    if (id == ids::inspector_tier_edit) return dispatch("liveFacet.edit", "");
    if (id == ids::job_cancel) return dispatch("job.cancel", "");
    if (id == ids::inspector_tier_follow_again) return dispatch("tier.followAgain", "");
    if (const std::optional<std::string_view> side = rest_after(id, new_tier_prefix)) {
      return dispatch("liveFacet.new", std::string(*side));
    }
    if (id == ids::modal_validation_dismiss) return dispatch("dialog.dismiss", "");
    if (id == ids::viewport_more) {
      viewport_requests.push_back(ViewportRequest{"more", ""});
      return {};
    }
    if (const std::optional<ids::DiagnosticRow> row = ids::parse_diagnostic_row(id)) {
      // The row names a diagnostic by its code and its place in the list;
      // the id must be the one that row is written as.
      if (row->position < shell_diagnostics.size()) {
        const ShellDiagnostic& named = shell_diagnostics[row->position];
        if (ids::diagnostic_row(named.code.string(), row->position) == id && !named.action.empty()) {
          return dispatch(named.action, "");
        }
      }
    }
    if (const std::optional<std::string_view> view = rest_after(id, "viewport.view.")) {
      const auto found = std::find_if(standard_views.begin(), standard_views.end(),
                                      [&](const auto& row) { return row.first == *view; });
      if (found == standard_views.end()) return refused("invalid_viewport_view", id);
      return dispatch("viewport.view", std::string(found->second));
    }
    if (id == ids::viewport_projection) {
      return dispatch("viewport.projection", viewport.orthographic ? "perspective" : "orthographic");
    }
    if (id == ids::viewport_mode_gem) return dispatch("viewport.mode", "gem");
    if (id == ids::viewport_mode_engineering) return dispatch("viewport.mode", "engineering");
    if (id == ids::viewport_labels) return dispatch("viewport.labels", viewport.labels_visible ? "off" : "on");
    if (id == ids::viewport_render_rock) return dispatch("viewport.rock", viewport.rock ? "off" : "on");
    if (const std::string command = render_setting_command(id); !command.empty() && !value.empty()) {
      return dispatch(command, value);
    }
    if (id == ids::modal_close_cut) return dispatch("window.cutAndClose", "");
    if (id == ids::modal_close_discard) return dispatch("window.discardAndClose", "");
    if (id == ids::modal_close_keep) return dispatch("window.keepEditing", "");
  }

  // A row chosen by id: the prefix tells the selection commands the choice
  // came from an act on the tree.
  if (kind == ActionKind::select && id.size() >= 5) {
    if (id.starts_with("tier.")) {
      const std::optional<base::TierId> tier = ids::parse_tier_row(id);
      if (!tier) return refused("invalid_semantic_tier", id);
      return dispatch("selection.tier", std::string(accessibility) + tier->to_string());
    }
    if (const std::optional<std::string_view> design = rest_after(id, "design.")) {
      return dispatch("selection.design", std::string(accessibility) + std::string(*design));
    }
    if (const std::optional<std::string_view> facet = rest_after(id, "facet.")) {
      return dispatch("selection.facet", std::string(accessibility) + std::string(*facet));
    }
  }

  if (id.starts_with("live-facet") && editable_live_facet() != nullptr) {
    if (std::optional<base::Expected<void>> taken = live_act_by_id(request)) return std::move(*taken);
  }

  // The tier-angle field runs what its node's bindings run; the commands
  // refuse an angle the tier's points solve, at the field.
  if (id == ids::inspector_tier_angle && angle_control) {
    switch (kind) {
      case ActionKind::set_value:
        return run_binding(id, kind, Binding{ActionKind::set_value, "tier.setAngle", "", true}, value);
      case ActionKind::increment: return dispatch("tier.stepAngle", "0.01");
      case ActionKind::decrement: return dispatch("tier.stepAngle", "-0.01");
      case ActionKind::cancel: return dispatch("tier.cancelAngle", "");
      default: break;
    }
  }
  if (kind == ActionKind::cancel && id == ids::job_cancel) return dispatch("job.cancel", "");
  if (kind == ActionKind::dismiss && id == ids::modal_validation_dismiss) return dispatch("dialog.dismiss", "");
  return refused("unsupported_semantic_action", id);
}

std::optional<base::Expected<void>> WorkstationModel::live_act_by_id(const ActionRequest& request) {
  const std::string& id = request.node_id;
  const ActionKind kind = request.kind;
  LiveFacetSession* live = editable_live_facet();
  if (live == nullptr) return std::nullopt;

  // The fields, choices, presets, locked points and meet rows are bound by
  // the panel's own binding pass: a lone node of the id gets the bindings
  // the panel would give it; a meet row named loosely ("live-facet.meet.2x")
  // gets those of the row it names.
  Node lone;
  lone.id = id;
  if (const std::optional<std::uint64_t> row = ids::live_facet_meet_named(id); row && *row > 0) {
    lone.id = ids::live_facet_meet(*row);
  }
  LivePanel{*this}.bind_live_actions(lone);
  if (const Binding* binding = detail::act_binding(lone, kind)) return run_binding(id, kind, *binding, request.value);

  if (kind == ActionKind::invoke) {
    const auto button = std::find_if(live_buttons.begin(), live_buttons.end(),
                                     [&](const auto& row) { return row.first == id; });
    if (button != live_buttons.end()) return dispatch(button->second, "");
    if (id == ids::live_facet_more) {
      if (!drawn.header_overflow.empty()) request_scroll(drawn.header_overflow.front());
      return base::Expected<void>{};
    }
    if (slot.picking) {
      if (id == ids::live_facet_candidate_edge) return dispatch("liveFacet.lockEdge", "");
      if (const std::optional<std::uint64_t> n = ids::live_facet_candidate_named(id)) {
        const auto& offered = slot.picking->candidates.candidates;
        if (*n < 1 || *n > offered.size()) return refused("live_facet_meet_not_offered", id);
        return dispatch("liveFacet.lockMeet", base::decimal(offered[*n - 1].meet));
      }
    }
    // A side or an unlock named in a way the panel never writes still goes
    // to its command, which judges the name.
    if (const std::optional<std::string_view> side = ids::live_facet_side_named(id)) {
      return dispatch("liveFacet.setSide", std::string(*side));
    }
    if (const std::optional<std::string_view> point = ids::live_facet_unlock_named(id)) {
      return dispatch("liveFacet.unlock", std::string(*point));
    }
  }
  if (kind == ActionKind::select) {
    // Row 0 names no row; it selects as the first does.
    if (const std::optional<std::uint64_t> n = ids::live_facet_meet_named(id))
      return dispatch("liveFacet.selectMeet", base::decimal(*n == 0 ? 0 : *n - 1));
  }
  if (kind == ActionKind::dismiss) {
    if (const std::optional<std::string_view> point = ids::live_facet_lock_row_named(id)) {
      return dispatch("liveFacet.unlock", std::string(*point));
    }
  }
  if (kind == ActionKind::cancel) return dispatch("liveFacet.cancel", "");
  return std::nullopt;
}

}  // namespace orvel::shell
