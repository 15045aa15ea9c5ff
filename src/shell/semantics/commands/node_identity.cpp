// Node identity: which ids the workstation can produce, and the small fixed
// answers about commands, paths and severities that the model reads from
// constant data.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "shell/semantics/commands/command_surface.hpp"
#include "shell/semantics/commands/material_commands.hpp"
#include "shell/semantics/commands/menus.hpp"
#include "shell/semantics/tree/node_ids.hpp"

namespace orvel::shell::detail {

namespace {

// Every node id that carries no data, in the order of the tree that shows
// them; the diagnostics panel's presenter and no-GPU rows come last. The
// standard views' buttons are made from their names below.
constexpr std::array<std::string_view, 216> fixed_ids{{
    // clang-format off
    ids::application, ids::window_project, ids::menu_bar, ids::command_strip, ids::project_tree,
    ids::project_tree_empty, ids::facet_table, ids::facet_table_header_angle, ids::facet_table_header_index,
    ids::facet_table_header_cut, ids::facet_table_header_tier, ids::viewport, ids::viewport_banner,
    ids::viewport_labels, ids::viewport_labels_none, ids::viewport_mode, ids::viewport_mode_engineering,
    ids::viewport_mode_gem, ids::viewport_projection, ids::viewport_preview, ids::viewport_tiers, ids::viewport_render,
    ids::viewport_render_lighting, ids::viewport_render_head_shadow, ids::viewport_render_rock,
    ids::viewport_render_exposure, ids::viewport_render_material, ids::viewport_render_refractive_index,
    ids::viewport_render_dispersion, ids::viewport_render_body_color, ids::viewport_render_size, ids::inspector,
    ids::inspector_empty,
    ids::inspector_refusal, ids::inspector_tier, ids::inspector_tier_angle, ids::inspector_tier_blank_back,
    ids::inspector_tier_distance, ids::inspector_tier_edit, ids::inspector_tier_followers,
    ids::inspector_tier_indexes, ids::inspector_tier_instruction, ids::inspector_design_notes,
    ids::inspector_tier_recuts, ids::inspector_tier_meets_lost, ids::inspector_tier_points,
    ids::inspector_tier_note, ids::inspector_tier_mark, ids::inspector_tier_held,
    ids::inspector_tier_follow_again, ids::inspector_tier_solved, ids::inspector_tier_uneven,
    ids::inspector_design_blank, ids::inspector_design_lineage, ids::inspector_design_name,
    ids::transform_copy_name, ids::modal_copy_name, ids::modal_copy_name_name, ids::modal_copy_name_make,
    ids::modal_copy_name_cancel, ids::live_facet, ids::live_facet_angle, ids::live_facet_blank_back,
    ids::live_facet_blank_landing, ids::live_facet_cancel, ids::live_facet_commit, ids::live_facet_cut_away,
    ids::live_facet_depth, ids::live_facet_edge_ratio, ids::live_facet_fold, ids::live_facet_followers,
    ids::live_facet_followers_kept, ids::live_facet_index, ids::live_facet_indexes, ids::live_facet_jump,
    ids::live_facet_jump_out, ids::live_facet_landing, ids::live_facet_landing_keep,
    ids::live_facet_landing_unlock, ids::live_facet_lock, ids::live_facet_lock_edge, ids::live_facet_meets_lost,
    ids::live_facet_mirror, ids::live_facet_name, ids::live_facet_next_edge, ids::live_facet_next_meet,
    ids::live_facet_notice, ids::live_facet_pick, ids::live_facet_picking_notice, ids::live_facet_more,
    ids::viewport_more, ids::live_facet_depth_before, ids::live_facet_point, ids::live_facet_references_cut,
    ids::live_facet_refusal, ids::live_facet_side, ids::live_facet_status, ids::live_facet_targets,
    ids::live_facet_targets_all, ids::live_facet_gloss_mast, ids::live_facet_girdle, ids::live_facet_gloss_meet,
    ids::live_facet_gloss_landing, ids::live_facet_offered, ids::live_facet_two_point, ids::modal_close,
    ids::modal_close_cut, ids::modal_close_discard, ids::modal_close_keep, ids::modal_validation,
    ids::modal_export_replace, ids::modal_export_replace_replace, ids::modal_export_replace_cancel,
    ids::modal_validation_dismiss, ids::diagnostics, ids::job, ids::job_cancel, ids::job_progress, ids::recovery_notice,
    ids::recovery_notice_accept, ids::work_status,
    ids::work_envelope, ids::work_machine_pin, ids::work_machine_link, ids::work_replay, ids::work_export,
    ids::inspector_export, ids::inspector_tier_tangent_ratio, ids::diagnostics_renderer,
    ids::work_instruction_package, ids::work_instruction_sequence, ids::work_instruction_exact_angle,
    ids::work_instruction_set_angle, ids::work_instructions_left_out, ids::work_bench_session_cheater,
    ids::work_bench_session_grit, ids::work_bench_half_on_dop, ids::inspector_design_outline,
    ids::work_replay_notice, ids::inspector_design_size_none, ids::inspector_design_size_claim,
    ids::inspector_design_size_weight_line, ids::window_presentation, ids::window_presentation_caption,
    ids::modal_new_design, ids::modal_new_design_length, ids::modal_new_design_width,
    ids::modal_new_design_height, ids::modal_new_design_gear, ids::modal_new_design_units,
    ids::modal_new_design_unsaved, ids::modal_new_design_create, ids::modal_new_design_cancel,
    ids::diagnostics_details, ids::diagnostics_adapter, ids::transform_refusal, ids::transform_applied,
    ids::transform_ranking_more, ids::transform_ranking_none, ids::transform_apply_copy, ids::transform_meet,
    ids::transform_next_meet, ids::transform_previous_meet, ids::transform_target_ri, ids::transform_reason,
    ids::transform_crown_reference, ids::transform_crown_angle, ids::transform_crown_fill,
    ids::transform_crown_ratio, ids::transform_pavilion_reference, ids::transform_pavilion_angle,
    ids::transform_pavilion_fill, ids::transform_pavilion_ratio, ids::transform_ri, ids::transform_step,
    ids::transform_round_tiers, ids::transform_meets_lost, ids::transform_split_reason, ids::transform_off_step,
    ids::transform_ranking_note, ids::inspector_design_ri, ids::inspector_design_ri_designed,
    ids::inspector_design_ri_range, ids::inspector_design_ri_working, ids::inspector_design_ri_outside,
    ids::inspector_design_ri_source, ids::facet_table_caption, ids::transform, ids::transform_status,
    ids::transform_apply, ids::transform_cancel, ids::transform_ratio, ids::transform_gear, ids::transform_notches,
    ids::transform_point, ids::transform_dropped, ids::transform_detached, ids::transform_ranking,
    ids::transform_line, ids::transform_policy, ids::transform_half, ids::transform_keep_outline,
    ids::transform_center_x, ids::transform_center_y, ids::transform_center_z, ids::transform_image,
    ids::transform_center_on, ids::transform_mirror, ids::transform_keep, ids::viewport_selection,
    ids::viewport_replay, ids::live_facet_candidate_edge, ids::diagnostics_presenter, ids::diagnostics_no_gpu,
    ids::transform_below, ids::transform_pavilion_upward
    // clang-format on
}};

// Whether every character of a non-empty text passes `wanted`.
template <typename Wanted>
bool made_of(std::string_view text, Wanted wanted) {
  return !text.empty() && std::all_of(text.begin(), text.end(), wanted);
}

// A catalogue material's key: "cubic_zirconia".
bool key_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

// The forms of the ids that carry data (a row number, a 32-digit id, a
// facet's text, a key, a code), each matched against the whole id. They are
// deliberately wider than the makers' parsers: a row number may be 0 or have
// any number of digits, so a script that names any row of a list is checked
// for its form, not for whether that row exists now.
const std::vector<std::regex>& id_patterns() {
  static const std::vector<std::regex> patterns = [] {
    constexpr std::array<const char*, 21> forms{{
        R"(viewport\.lost-meet\.[0-9]+)",
        R"(transform\.(line|policy|half|keep-outline|center-[xyz]|center-on|mirror|image|keep|reason)\.[a-z]+)",
        R"(transform\.(crown|pavilion)\.reference\.[0-9a-f]{32})",
        R"(transform\.step\.[0-9.]+)",
        R"(transform\.(warning|margin|rounding)\.[0-9]+)",
        R"(inspector\.design\.ri\.material\.[a-z0-9_-]+)",
        R"(transform\.split\.[0-9a-f]{32})",
        R"(transform\.change\.[0-9]+)",
        R"(transform\.ranking\.[0-9]+(\.use)?)",
        R"(command\.[a-zA-Z]+\.[A-Za-z]+)",
        R"(strip\.command\.[a-zA-Z]+\.[A-Za-z]+)",
        R"((design|tier)\.[0-9a-f]{32})",
        R"(facet\.[^/\s]+/[^/\s]+/[^/\s]+/[^/\s]+)",
        R"(facet\.table\.blank-cut\.[A-Za-z0-9_-]+)",
        R"(inspector\.tier\.point\.[0-9]+)",
        R"(live-facet\.(lock|meet|unlock|candidate|offer)\.[0-9]+)",
        R"(live-facet\.note\.[a-z_]+)",
        R"(live-facet\.side\.(Crown|Pavilion|Girdle|Table))",
        R"(live-facet\.edge-ratio\.preset\.[0-9]-[0-9])",
        R"(diagnostic\.[a-z_.]+\.[0-9]+)",
        R"(modal\.[a-z]+\.[a-z]+)",
    }};
    std::vector<std::regex> compiled;
    compiled.reserve(forms.size());
    for (const char* form : forms) compiled.emplace_back(form, std::regex::ECMAScript | std::regex::optimize);
    return compiled;
  }();
  return patterns;
}

bool patterned_id(std::string_view id) {
  for (const std::regex& pattern : id_patterns()) {
    if (std::regex_match(id.begin(), id.end(), pattern)) return true;
  }
  return false;
}

// The ids the tree writes with data that no pattern above covers: the
// viewport's numbered lighting and head-shadow choices, the material menu's
// options, and the diagnostics panel's rows of a code that holds digits
// ("project_migrated_v1_0_to_v1_1"), which the diagnostic pattern's letters
// leave out.
bool unpatterned_data_id(std::string_view id) {
  if (ids::parse_viewport_render_choice(ids::viewport_render_lighting, id) ||
      ids::parse_viewport_render_choice(ids::viewport_render_head_shadow, id)) {
    return true;
  }
  const std::optional<std::string_view> option = ids::parse_viewport_material_option(id);
  if (option && made_of(*option, key_char)) return true;
  const std::optional<ids::DiagnosticRow> row = ids::parse_diagnostic_row(id);
  return row && made_of(row->code, [](char c) { return (key_char(c) && c != '-') || c == '.'; });
}

// The ids the makers write from a fixed set of names: the buttons beside a
// notice or refusal that names files, the design header's lines, the
// planning size fields and the standard views' buttons.
std::set<std::string, std::less<>> made_ids() {
  std::set<std::string, std::less<>> made;
  for (const std::string_view owner : {ids::inspector_export, ids::inspector_refusal, ids::live_facet_refusal,
                                       ids::transform_refusal}) {
    made.insert(ids::path_copy(owner));
    made.insert(ids::path_open_folder(owner));
    made.insert(ids::paths_copied(owner));
  }
  for (const std::string_view key : {"header.ri", "header.facets", "header.meetpoints", "header.symmetry",
                                     "header.gear", "header.outline", "header.depths", "header.volume",
                                     "header.convention"}) {
    made.insert(ids::inspector_design_line(key));
  }
  for (const SizeFieldSpec& spec : size_field_specs()) made.insert(ids::inspector_design_size_field(spec.key));
  for (const std::string_view view : ids::viewport_view_names) made.insert(ids::viewport_view(view));
  return made;
}

struct NodeIds {
  std::set<std::string, std::less<>> menus;
  std::set<std::string, std::less<>> made;
  std::set<std::string_view, std::less<>> fixed;
};

const NodeIds& node_ids() {
  // Built once, on first use, under the thread-safe start of a local static.
  static const NodeIds known = [] {
    NodeIds built;
    built.made = made_ids();
    for (const WorkspaceSpec& spec : workspaces()) {
      for (const MenuSpec& menu : spec.menus) {
        built.menus.emplace(menu.id);
        for (const MenuItemSpec& item : menu.items) {
          built.menus.insert(menu_item_node_id(item));
        }
      }
    }
    built.fixed.insert(fixed_ids.begin(), fixed_ids.end());
    return built;
  }();
  return known;
}

bool begins_with_any(std::string_view command, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view prefix : prefixes) {
    if (command.starts_with(prefix)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool known_node_id(std::string_view id) {
  const NodeIds& known = node_ids();
  if (known.menus.contains(id) || known.made.contains(id) || known.fixed.contains(id)) return true;
  // No id the workstation makes with data in it comes near this length; a
  // script's longer id is a damaged one.
  constexpr std::size_t longest_patterned_id = 4096;
  if (id.size() > longest_patterned_id) {
    return false;
  }
  return patterned_id(id) || unpatterned_data_id(id);
}

int picking_role(std::string_view command) {
  constexpr std::array<std::string_view, 9> goes_on{
      "liveFacet.pick",     "liveFacet.nextMeet",     "liveFacet.nextEdge",
      "liveFacet.lockMeet", "liveFacet.setEdgeRatio", "liveFacet.pickRay",
      "liveFacet.escape",   "liveFacet.lockEdge",     "liveFacet.showAllMeets"};
  for (std::string_view kept : goes_on) {
    if (command == kept) {
      return 0;
    }
  }
  // Looking around does not disturb the picking.
  if (begins_with_any(command, {"view.", "viewport.", "panel.", "focus.", "layout.", "render."})) {
    return 0;
  }
  // A changed index moves the tier, so the candidate meets are found again.
  if (command == "liveFacet.setIndex" || command == "liveFacet.stepIndex" ||
      command == "liveFacet.setIndexes") {
    return 1;
  }
  return 2;
}

std::string path_text(const std::filesystem::path& path) { return path.native(); }

std::string severity_name(base::Severity severity) {
  switch (severity) {
    case base::Severity::note:
      return "note";
    case base::Severity::warning:
      return "warning";
    default:
      return "error";
  }
}

std::string enablement_reason(application::CommandEnablement kind) {
  using application::CommandEnablement;
  switch (kind) {
    case CommandEnablement::bench_started:
      return "Start the bench first.";
    case CommandEnablement::has_design:
    case CommandEnablement::has_content:
      return "Open or start a design first.";
    case CommandEnablement::machine_pinned:
      return "Bind a machine first.";
    case CommandEnablement::prep_open:
      return "Start a machine preparation first.";
    case CommandEnablement::prep_can_undo:
      return "Nothing to undo in the machine preparation.";
    case CommandEnablement::prep_can_redo:
      return "Nothing to redo in the machine preparation.";
    case CommandEnablement::machine_saved:
      return "Save a machine first.";
    case CommandEnablement::can_undo:
      return "Nothing to undo.";
    case CommandEnablement::can_redo:
      return "Nothing to redo.";
    case CommandEnablement::job_active:
      return "No job is running.";
    case CommandEnablement::result_waiting:
      return "There is no rebuilt geometry to accept.";
    default:
      // The kinds that depend on the machine's state, and any kind added later.
      return "Not available with the current machine.";
  }
}

std::vector<std::string> governed_by(std::string_view id) {
  // Rows that sit together on screen scroll into view together, so a moved
  // focus never leaves half of its group outside the panel.
  if (id == ids::live_facet_targets || id == ids::live_facet_targets_all) {
    return {std::string(ids::live_facet_targets), ids::live_facet_meet(1), ids::live_facet_meet(2),
            ids::live_facet_meet(3), std::string(ids::live_facet_targets_all)};
  }
  if (id.starts_with("live-facet.lock.")) {
    std::vector<std::string> rows;
    for (std::uint64_t point = 1; point <= 3; ++point) {
      rows.push_back(ids::live_facet_lock_row(point));
      rows.push_back(ids::live_facet_unlock(point));
    }
    return rows;
  }
  if (id == ids::live_facet_edge_ratio) {
    return {std::string(ids::live_facet_lock_edge)};
  }
  if (id == ids::live_facet_offered) {
    constexpr std::uint64_t offers = 64;
    std::vector<std::string> rows{std::string(ids::live_facet_offered)};
    rows.reserve(offers + 1);
    for (std::uint64_t offer = 1; offer <= offers; ++offer)
      rows.push_back(ids::live_facet_offer(offer));
    return rows;
  }
  if (ids::within(id, ids::inspector_design_size)) {
    std::vector<std::string> rows{std::string(ids::inspector_design_size_none),
                                  std::string(ids::inspector_design_size_claim)};
    for (const SizeFieldSpec& spec : size_field_specs()) rows.push_back(ids::inspector_design_size_field(spec.key));
    rows.emplace_back(ids::inspector_design_size_weight_line);
    return rows;
  }
  return {};
}

}  // namespace orvel::shell::detail
