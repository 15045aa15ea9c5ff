#pragma once

// The node ids the tree's builder, the act router and the drawer share: the
// fixed ids as constants, and for every id that carries data a maker and a
// parser that agree with each other, so no id is spelled twice and no
// reader slices an id by hand.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/base.hpp"

namespace orvel::shell::ids {

// The live facet panel.
inline constexpr std::string_view live_facet = "live-facet";
inline constexpr std::string_view live_facet_name = "live-facet.name";
inline constexpr std::string_view live_facet_side = "live-facet.side";
inline constexpr std::string_view live_facet_fold = "live-facet.fold";
inline constexpr std::string_view live_facet_point = "live-facet.point";
inline constexpr std::string_view live_facet_angle = "live-facet.angle";
inline constexpr std::string_view live_facet_index = "live-facet.index";
inline constexpr std::string_view live_facet_depth = "live-facet.depth";
inline constexpr std::string_view live_facet_mirror = "live-facet.mirror";
inline constexpr std::string_view live_facet_edge_ratio = "live-facet.edge-ratio";
inline constexpr std::string_view live_facet_two_point = "live-facet.two-point";
inline constexpr std::string_view live_facet_commit = "live-facet.commit";
inline constexpr std::string_view live_facet_cancel = "live-facet.cancel";
inline constexpr std::string_view live_facet_jump = "live-facet.jump";
inline constexpr std::string_view live_facet_jump_out = "live-facet.jump-out";
inline constexpr std::string_view live_facet_lock = "live-facet.lock";
inline constexpr std::string_view live_facet_lock_edge = "live-facet.lock-edge";
inline constexpr std::string_view live_facet_next_meet = "live-facet.next-meet";
inline constexpr std::string_view live_facet_next_edge = "live-facet.next-edge";
inline constexpr std::string_view live_facet_pick = "live-facet.pick";
inline constexpr std::string_view live_facet_targets = "live-facet.targets";
inline constexpr std::string_view live_facet_targets_all = "live-facet.targets.all";
inline constexpr std::string_view live_facet_offered = "live-facet.offered";
inline constexpr std::string_view live_facet_more = "live-facet.more";
inline constexpr std::string_view live_facet_landing = "live-facet.landing";
inline constexpr std::string_view live_facet_landing_unlock = "live-facet.landing.unlock";
inline constexpr std::string_view live_facet_landing_keep = "live-facet.landing.keep";
inline constexpr std::string_view live_facet_blank_landing = "live-facet.blank-landing";
inline constexpr std::string_view live_facet_status = "live-facet.status";
inline constexpr std::string_view live_facet_notice = "live-facet.notice";
inline constexpr std::string_view live_facet_refusal = "live-facet.refusal";
inline constexpr std::string_view live_facet_picking_notice = "live-facet.picking-notice";
inline constexpr std::string_view live_facet_cut_away = "live-facet.cut-away";
inline constexpr std::string_view live_facet_meets_lost = "live-facet.meets-lost";
inline constexpr std::string_view live_facet_followers = "live-facet.followers";
inline constexpr std::string_view live_facet_gloss_mast = "live-facet.gloss.mast";
inline constexpr std::string_view live_facet_gloss_landing = "live-facet.gloss.landing";
inline constexpr std::string_view live_facet_candidate_edge = "live-facet.candidate.edge";

// A side the tier may be made, as its button: "live-facet.side.Crown".
std::string live_facet_side_choice(std::string_view side);

// An edge-ratio preset by its key "a-b", the fraction a/b.
std::string live_facet_preset(std::string_view key);

// The rows counted from 1: a locked point and its unlock button, a meet on
// the facets, a meet offered while picking (a viewport candidate) and an
// offer in the panel's list. A parser answers only a whole positive number.
std::string live_facet_lock_row(std::uint64_t point);
std::optional<std::uint64_t> parse_live_facet_lock_row(std::string_view id);
std::string live_facet_unlock(std::uint64_t point);
std::optional<std::uint64_t> parse_live_facet_unlock(std::string_view id);
std::string live_facet_meet(std::uint64_t row);
std::optional<std::uint64_t> parse_live_facet_meet(std::string_view id);
std::string live_facet_candidate(std::uint64_t row);
std::optional<std::uint64_t> parse_live_facet_candidate(std::string_view id);
std::string live_facet_offer(std::uint64_t row);

// What an act names by a live facet id it was sent with. Acts come from
// scripts and other hosts, not only from the tree, so these read more
// loosely than the parsers above: any id that begins with the prefix, its
// rest empty or not. A side, a locked point's row or an unlock button gives
// the rest unread, for the live facet command to judge; a meet row or a
// meet candidate gives the unsigned decimal number the rest starts with, 0
// when it starts with no digit or the number does not fit
// ("live-facet.meet.2x" names row 2).
std::optional<std::string_view> live_facet_side_named(std::string_view id);
std::optional<std::string_view> live_facet_lock_row_named(std::string_view id);
std::optional<std::string_view> live_facet_unlock_named(std::string_view id);
std::optional<std::uint64_t> live_facet_meet_named(std::string_view id);
std::optional<std::uint64_t> live_facet_candidate_named(std::string_view id);

// A note of the live facet panel by its finding's code; the parser answers
// the code.
std::string live_facet_note(std::string_view code);
std::optional<std::string_view> parse_live_facet_note(std::string_view id);

// The transform panel.
inline constexpr std::string_view transform = "transform";
inline constexpr std::string_view transform_status = "transform.status";
inline constexpr std::string_view transform_applied = "transform.applied";
inline constexpr std::string_view transform_refusal = "transform.refusal";
inline constexpr std::string_view transform_refusal_copy_path = "transform.refusal.copy-path";
inline constexpr std::string_view transform_refusal_open_folder = "transform.refusal.open-folder";
inline constexpr std::string_view transform_refusal_copied = "transform.refusal.copied";
inline constexpr std::string_view transform_apply = "transform.apply";
inline constexpr std::string_view transform_apply_copy = "transform.apply-copy";
inline constexpr std::string_view transform_cancel = "transform.cancel";
inline constexpr std::string_view transform_copy_name = "transform.copy-name";
inline constexpr std::string_view transform_below = "transform.below";
// The settings of each kind of transform.
inline constexpr std::string_view transform_ratio = "transform.ratio";
inline constexpr std::string_view transform_line = "transform.line";
inline constexpr std::string_view transform_gear = "transform.gear";
inline constexpr std::string_view transform_notches = "transform.notches";
inline constexpr std::string_view transform_half = "transform.half";
inline constexpr std::string_view transform_keep_outline = "transform.keep-outline";
inline constexpr std::string_view transform_policy = "transform.policy";
inline constexpr std::string_view transform_center_x = "transform.center-x";
inline constexpr std::string_view transform_center_y = "transform.center-y";
inline constexpr std::string_view transform_center_z = "transform.center-z";
inline constexpr std::string_view transform_center_on = "transform.center-on";
inline constexpr std::string_view transform_meet = "transform.meet";
inline constexpr std::string_view transform_next_meet = "transform.next-meet";
inline constexpr std::string_view transform_previous_meet = "transform.previous-meet";
inline constexpr std::string_view transform_point = "transform.point";
inline constexpr std::string_view transform_mirror = "transform.mirror";
inline constexpr std::string_view transform_image = "transform.image";
inline constexpr std::string_view transform_keep = "transform.keep";
inline constexpr std::string_view transform_reason = "transform.reason";
inline constexpr std::string_view transform_target_ri = "transform.target-ri";
inline constexpr std::string_view transform_crown_reference = "transform.crown.reference";
inline constexpr std::string_view transform_crown_angle = "transform.crown.angle";
inline constexpr std::string_view transform_crown_fill = "transform.crown.fill";
inline constexpr std::string_view transform_crown_ratio = "transform.crown.ratio";
inline constexpr std::string_view transform_pavilion_reference = "transform.pavilion.reference";
inline constexpr std::string_view transform_pavilion_angle = "transform.pavilion.angle";
inline constexpr std::string_view transform_pavilion_fill = "transform.pavilion.fill";
inline constexpr std::string_view transform_pavilion_ratio = "transform.pavilion.ratio";
inline constexpr std::string_view transform_pavilion_upward = "transform.pavilion.upward";
inline constexpr std::string_view transform_ri = "transform.ri";
inline constexpr std::string_view transform_step = "transform.step";
inline constexpr std::string_view transform_round_tiers = "transform.round-tiers";
// The gear ranking and the rows that explain a staged change.
inline constexpr std::string_view transform_ranking = "transform.ranking";
inline constexpr std::string_view transform_ranking_none = "transform.ranking.none";
inline constexpr std::string_view transform_ranking_note = "transform.ranking.note";
inline constexpr std::string_view transform_ranking_more = "transform.ranking.more";
inline constexpr std::string_view transform_split_reason = "transform.split.reason";
inline constexpr std::string_view transform_dropped = "transform.dropped";
inline constexpr std::string_view transform_meets_lost = "transform.meets-lost";
inline constexpr std::string_view transform_off_step = "transform.off-step";
inline constexpr std::string_view transform_detached = "transform.detached";

// Whether the id names a node inside the transform panel (the panel's own
// node is not inside it).
bool in_transform_panel(std::string_view id);

// A choice of a choice group by its key: "transform.step" and "0.5" make
// "transform.step.0.5". The parser answers the key of a choice of that
// group, never an empty one.
std::string transform_choice(std::string_view group, std::string_view key);
std::optional<std::string_view> parse_transform_choice(std::string_view group, std::string_view id);

// The rows counted from 0: an RI notice, a critical angle margin, a rounded
// tier and a changed tier. A parser answers only a whole number, 0 written
// as itself and no other number with a leading zero.
std::string transform_warning(std::uint64_t row);
std::optional<std::uint64_t> parse_transform_warning(std::string_view id);
std::string transform_margin(std::uint64_t row);
std::optional<std::uint64_t> parse_transform_margin(std::string_view id);
std::string transform_rounding(std::uint64_t row);
std::optional<std::uint64_t> parse_transform_rounding(std::string_view id);
std::string transform_change(std::uint64_t row);
std::optional<std::uint64_t> parse_transform_change(std::string_view id);

// The row of a tier that would split, by the tier's id as it writes itself.
std::string transform_split(const base::TierId& tier);
std::optional<base::TierId> parse_transform_split(std::string_view id);

// A gear's row of the ranking and its button that uses the gear. A parser
// answers only a whole positive number.
std::string transform_ranking_row(std::uint64_t gear);
std::optional<std::uint64_t> parse_transform_ranking_row(std::string_view id);
std::string transform_ranking_use(std::uint64_t gear);
std::optional<std::uint64_t> parse_transform_ranking_use(std::string_view id);

// The tier angle field of the inspector and the tier's buttons.
inline constexpr std::string_view inspector_tier_angle = "inspector.tier.angle";
inline constexpr std::string_view inspector_tier_edit = "inspector.tier.edit";
inline constexpr std::string_view inspector_tier_follow_again = "inspector.tier.follow-again";

// The rows of the project tree and the facet table.
std::string tier_row(const base::TierId& tier);
std::optional<base::TierId> parse_tier_row(std::string_view id);
std::string design_row(const base::DesignId& design);
std::optional<std::string_view> parse_design_row(std::string_view id);
// A facet row by its facet's semantic id text.
std::string facet_row(std::string_view facet);
std::optional<std::string_view> parse_facet_row(std::string_view id);

// A menu item or strip button that runs a command: "command." and the
// command.
std::string command_item(std::string_view command);
std::optional<std::string_view> parse_command_item(std::string_view id);

// A row of the diagnostics pane: its code and its position.
std::string diagnostic_row(std::string_view code, std::uint64_t position);

// The viewport's own buttons.
inline constexpr std::string_view viewport_more = "viewport.more";
inline constexpr std::string_view viewport_projection = "viewport.projection";
inline constexpr std::string_view viewport_labels = "viewport.labels";
inline constexpr std::string_view viewport_mode_gem = "viewport.mode.gem";
inline constexpr std::string_view viewport_mode_engineering = "viewport.mode.engineering";
inline constexpr std::string_view viewport_render_rock = "viewport.render.rock";
// A standard view's button by the name its id carries ("three-quarter").
std::string viewport_view(std::string_view name);
std::optional<std::string_view> parse_viewport_view(std::string_view id);

// The running job and the dialogs' fixed buttons.
inline constexpr std::string_view job_cancel = "job.cancel";
inline constexpr std::string_view modal_validation_dismiss = "modal.validation.dismiss";

// Whether `id` names a node inside `owner`: the owner's id, a dot, and more.
bool within(std::string_view id, std::string_view owner);

// The Inspector and its rows about the state of the Work.
inline constexpr std::string_view inspector = "inspector";
inline constexpr std::string_view inspector_empty = "inspector.empty";
inline constexpr std::string_view inspector_refusal = "inspector.refusal";
inline constexpr std::string_view inspector_export = "inspector.export";

// The buttons beside a notice or refusal that names files, and the line
// that says the paths were copied, by the id of the node they sit in.
std::string path_copy(std::string_view owner);
std::string path_open_folder(std::string_view owner);
std::string paths_copied(std::string_view owner);

// The selected tier's rows in the Inspector.
inline constexpr std::string_view inspector_tier = "inspector.tier";
inline constexpr std::string_view inspector_tier_indexes = "inspector.tier.indexes";
inline constexpr std::string_view inspector_tier_uneven = "inspector.tier.uneven";
inline constexpr std::string_view inspector_tier_blank_back = "inspector.tier.blank-back";
inline constexpr std::string_view inspector_tier_meets_lost = "inspector.tier.meets-lost";
inline constexpr std::string_view inspector_tier_distance = "inspector.tier.distance";
inline constexpr std::string_view inspector_tier_points = "inspector.tier.points";
inline constexpr std::string_view inspector_tier_followers = "inspector.tier.followers";
inline constexpr std::string_view inspector_tier_instruction = "inspector.tier.instruction";
inline constexpr std::string_view inspector_tier_tangent_ratio = "inspector.tier.tangent-ratio";
inline constexpr std::string_view inspector_tier_note = "inspector.tier.note";
inline constexpr std::string_view inspector_tier_held = "inspector.tier.held";
inline constexpr std::string_view inspector_tier_solved = "inspector.tier.solved";
inline constexpr std::string_view inspector_tier_mark = "inspector.tier.mark";
inline constexpr std::string_view inspector_tier_recuts = "inspector.tier.recuts";
// A point the tier is built through, counted from 1.
std::string inspector_tier_point(std::uint64_t row);
std::optional<std::uint64_t> parse_inspector_tier_point(std::string_view id);

// The current design's rows in the Inspector.
inline constexpr std::string_view inspector_design_name = "inspector.design.name";
inline constexpr std::string_view inspector_design_notes = "inspector.design.notes";
inline constexpr std::string_view inspector_design_outline = "inspector.design.outline";
inline constexpr std::string_view inspector_design_blank = "inspector.design.blank";
inline constexpr std::string_view inspector_design_lineage = "inspector.design.lineage";
inline constexpr std::string_view inspector_design_ri = "inspector.design.ri";
inline constexpr std::string_view inspector_design_ri_designed = "inspector.design.ri.designed";
inline constexpr std::string_view inspector_design_ri_range = "inspector.design.ri.range";
inline constexpr std::string_view inspector_design_ri_working = "inspector.design.ri.working";
inline constexpr std::string_view inspector_design_ri_source = "inspector.design.ri.source";
inline constexpr std::string_view inspector_design_ri_outside = "inspector.design.ri.outside";
// The design header's lines, each by the key the plan gives it
// ("header.ri"), and the group they scroll to together.
inline constexpr std::string_view inspector_design_header = "inspector.design.header";
std::string inspector_design_line(std::string_view key);
// The planning size rows: the group, its lines, and a size field by its
// key ("width"); the parser answers the key.
inline constexpr std::string_view inspector_design_size = "inspector.design.size";
inline constexpr std::string_view inspector_design_size_none = "inspector.design.size.none";
inline constexpr std::string_view inspector_design_size_claim = "inspector.design.size.line.claim";
inline constexpr std::string_view inspector_design_size_weight_line = "inspector.design.size.line.weight";
std::string inspector_design_size_field(std::string_view key);
std::optional<std::string_view> parse_inspector_design_size_field(std::string_view id);

// The dialogs: new design, make a copy, the close question, the refused
// value and the question before an export writes over files.
inline constexpr std::string_view modal_new_design = "modal.new-design";
inline constexpr std::string_view modal_new_design_length = "modal.new-design.length";
inline constexpr std::string_view modal_new_design_width = "modal.new-design.width";
inline constexpr std::string_view modal_new_design_height = "modal.new-design.height";
inline constexpr std::string_view modal_new_design_gear = "modal.new-design.gear";
inline constexpr std::string_view modal_new_design_units = "modal.new-design.units";
inline constexpr std::string_view modal_new_design_create = "modal.new-design.create";
inline constexpr std::string_view modal_new_design_cancel = "modal.new-design.cancel";
inline constexpr std::string_view modal_copy_name = "modal.copy-name";
inline constexpr std::string_view modal_copy_name_name = "modal.copy-name.name";
inline constexpr std::string_view modal_copy_name_make = "modal.copy-name.make";
inline constexpr std::string_view modal_copy_name_cancel = "modal.copy-name.cancel";
inline constexpr std::string_view modal_close = "modal.close";
inline constexpr std::string_view modal_close_keep = "modal.close.keep";
inline constexpr std::string_view modal_close_cut = "modal.close.cut";
inline constexpr std::string_view modal_close_discard = "modal.close.discard";
inline constexpr std::string_view modal_validation = "modal.validation";
inline constexpr std::string_view modal_export_replace = "modal.export-replace";
inline constexpr std::string_view modal_export_replace_replace = "modal.export-replace.replace";
inline constexpr std::string_view modal_export_replace_cancel = "modal.export-replace.cancel";
// A part of a dialog: "modal.", the dialog's name and the part's, each of
// lower-case letters only.
bool is_plain_modal_part(std::string_view id);

// The menu bar and the menus the workstation reads by name.
inline constexpr std::string_view menu_bar = "menu";
inline constexpr std::string_view menu_design = "menu.design";
inline constexpr std::string_view menu_prepare = "menu.prepare";
inline constexpr std::string_view menu_bench = "menu.bench";
// Whether an id names a menu: "menu." and its name.
bool is_menu(std::string_view id);

// The window, its command strip and the project's tree.
inline constexpr std::string_view application = "application";
inline constexpr std::string_view window_project = "window.project";
inline constexpr std::string_view window_presentation = "window.presentation";
inline constexpr std::string_view window_presentation_caption = "window.presentation.caption";
inline constexpr std::string_view command_strip = "command.strip";
inline constexpr std::string_view project_tree = "project.tree";
inline constexpr std::string_view project_tree_empty = "project.tree.empty";
// A button of the command strip that runs a command: "strip.command." and
// the command.
std::string strip_command(std::string_view command);
std::optional<std::string_view> parse_strip_command(std::string_view id);

// The facet table, its column headers and caption.
inline constexpr std::string_view facet_table = "facet.table";
inline constexpr std::string_view facet_table_header_angle = "facet.table.header.angle";
inline constexpr std::string_view facet_table_header_index = "facet.table.header.index";
inline constexpr std::string_view facet_table_header_cut = "facet.table.header.cut";
inline constexpr std::string_view facet_table_header_tier = "facet.table.header.tier";
inline constexpr std::string_view facet_table_caption = "facet.table.caption";
// The line that says a design's blank is cut, by the design's stable key.
std::string facet_table_blank_cut(std::string_view design_key);
std::optional<std::string_view> parse_facet_table_blank_cut(std::string_view id);

// The viewport's panel, its lines and its render settings.
inline constexpr std::string_view viewport = "viewport";
inline constexpr std::string_view viewport_banner = "viewport.banner";
inline constexpr std::string_view viewport_labels_none = "viewport.labels.none";
inline constexpr std::string_view viewport_mode = "viewport.mode";
inline constexpr std::string_view viewport_preview = "viewport.preview";
inline constexpr std::string_view viewport_tiers = "viewport.tiers";
inline constexpr std::string_view viewport_selection = "viewport.selection";
inline constexpr std::string_view viewport_replay = "viewport.replay";
inline constexpr std::string_view viewport_render = "viewport.render";
inline constexpr std::string_view viewport_render_lighting = "viewport.render.lighting";
inline constexpr std::string_view viewport_render_head_shadow = "viewport.render.head-shadow";
inline constexpr std::string_view viewport_render_exposure = "viewport.render.exposure";
inline constexpr std::string_view viewport_render_material = "viewport.render.material";
inline constexpr std::string_view viewport_render_refractive_index = "viewport.render.refractive-index";
inline constexpr std::string_view viewport_render_dispersion = "viewport.render.dispersion";
inline constexpr std::string_view viewport_render_body_color = "viewport.render.body-color";
inline constexpr std::string_view viewport_render_size = "viewport.render.size";
// The standard views, by the names their buttons' ids carry, in the
// toolbar's order.
inline constexpr std::array<std::string_view, 5> viewport_view_names{"three-quarter", "crown", "pavilion", "profile",
                                                                     "side"};
// A lost meet's line, counted from 1.
std::string viewport_lost_meet(std::uint64_t row);
std::optional<std::uint64_t> parse_viewport_lost_meet(std::string_view id);
// A choice of a render setting that lists its choices by number (lighting,
// head shadow), counted from 1; the parser answers the number only for that
// setting.
std::string viewport_render_choice(std::string_view setting, std::uint64_t row);
std::optional<std::uint64_t> parse_viewport_render_choice(std::string_view setting, std::string_view id);
// A material of the render settings by its catalogue key, or "designed".
std::string viewport_material_option(std::string_view key);
std::optional<std::string_view> parse_viewport_material_option(std::string_view id);

// A catalogue material offered for the design's RI, by its key.
std::string inspector_design_ri_material(std::string_view key);
std::optional<std::string_view> parse_inspector_design_ri_material(std::string_view id);

// The live facet panel's lines about what the cut does, and its mast's.
inline constexpr std::string_view live_facet_blank_back = "live-facet.blank-back";
inline constexpr std::string_view live_facet_followers_kept = "live-facet.followers-kept";
inline constexpr std::string_view live_facet_indexes = "live-facet.indexes";
inline constexpr std::string_view live_facet_depth_before = "live-facet.depth-before";
inline constexpr std::string_view live_facet_references_cut = "live-facet.references-cut";
inline constexpr std::string_view live_facet_girdle = "live-facet.girdle";
inline constexpr std::string_view live_facet_gloss_meet = "live-facet.gloss.meet";
// The readers of the side, preset and offer ids made above: the side as
// written ("Crown"), the preset's key ("1-2") and the offer's row counted
// from 1.
std::optional<std::string_view> parse_live_facet_side_choice(std::string_view id);
std::optional<std::string_view> parse_live_facet_preset(std::string_view id);
std::optional<std::uint64_t> parse_live_facet_offer(std::string_view id);

// The diagnostics pane and the running job.
inline constexpr std::string_view diagnostics = "diagnostics";
inline constexpr std::string_view diagnostics_renderer = "diagnostics.renderer";
inline constexpr std::string_view diagnostics_details = "diagnostics.details";
inline constexpr std::string_view diagnostics_adapter = "diagnostics.adapter";
inline constexpr std::string_view diagnostics_presenter = "diagnostics.presenter";
inline constexpr std::string_view diagnostics_no_gpu = "diagnostics.no-gpu";
inline constexpr std::string_view job = "job";
inline constexpr std::string_view job_progress = "job.progress";
// The notice of a recovery the autosave offers, or of a damaged autosave.
inline constexpr std::string_view recovery_notice = "notice.recovery";
inline constexpr std::string_view recovery_notice_accept = "notice.recovery.accept";
// The outcomes the Inspector shows above its body: the refusal, the export
// notice and the recovery notice. One list, so what the pane draws there,
// what its body leaves out and what its panel keys reach cannot disagree.
bool is_inspector_outcome(std::string_view id);
// Whether `id` is an outcome or a node inside one.
bool within_inspector_outcome(std::string_view id);
// A diagnostics row read back: its code and its position.
struct DiagnosticRow {
  std::string_view code;
  std::uint64_t position = 0;
};
std::optional<DiagnosticRow> parse_diagnostic_row(std::string_view id);

// The work status panel.
inline constexpr std::string_view work_status = "work.status";
inline constexpr std::string_view work_envelope = "work.envelope";
inline constexpr std::string_view work_machine_pin = "work.machine.pin";
inline constexpr std::string_view work_machine_link = "work.machine.link";
inline constexpr std::string_view work_replay = "work.replay";
inline constexpr std::string_view work_replay_notice = "work.replay.notice";
inline constexpr std::string_view work_export = "work.export";
inline constexpr std::string_view work_instruction_package = "work.instruction.package";
inline constexpr std::string_view work_instruction_sequence = "work.instruction.sequence";
inline constexpr std::string_view work_instruction_exact_angle = "work.instruction.exact_angle";
inline constexpr std::string_view work_instruction_set_angle = "work.instruction.set_angle";
inline constexpr std::string_view work_instructions_left_out = "work.instructions.left-out";
inline constexpr std::string_view work_bench_session_cheater = "work.bench.session_cheater";
inline constexpr std::string_view work_bench_session_grit = "work.bench.session_grit";
inline constexpr std::string_view work_bench_half_on_dop = "work.bench.half_on_dop";

// The new design dialog's line about unsaved changes.
inline constexpr std::string_view modal_new_design_unsaved = "modal.new-design.unsaved";

}  // namespace orvel::shell::ids
