#pragma once

// The node ids the tree's builder, the act router and the drawer share: the
// fixed ids as constants, and for every id that carries data a maker and a
// parser that agree with each other, so no id is spelled twice and no
// reader slices an id by hand.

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

// A note of the live facet panel by its finding's code.
std::string live_facet_note(std::string_view code);
bool is_live_facet_note(std::string_view id);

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

}  // namespace orvel::shell::ids
