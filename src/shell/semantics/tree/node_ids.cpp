// The makers and parsers of the ids that carry data. Each parser takes back
// exactly what its maker writes: the same prefix and a rest of the form the
// maker gives, nothing before or after.

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "shell/semantics/tree/node_ids.hpp"

namespace orvel::shell::ids {

namespace {

// Turns rows, keys and tier or design ids into node ids and reads them back. A maker joins one of
// these prefixes to a key or a decimal number, and its parser uses the same constant, so changing
// a prefix changes both sides together. Strict parsers get the rest through rest_after or within,
// which both refuse an empty one, and rows then pass whole_number; the live facet readers ending
// in `_named` accept more. Text answered by a parser is a view into the id it was given, so that
// id's characters must outlive the answer.
constexpr std::string_view side_prefix = "live-facet.side.";
constexpr std::string_view preset_prefix = "live-facet.edge-ratio.preset.";
constexpr std::string_view lock_prefix = "live-facet.lock.";
constexpr std::string_view unlock_prefix = "live-facet.unlock.";
constexpr std::string_view meet_prefix = "live-facet.meet.";
constexpr std::string_view candidate_prefix = "live-facet.candidate.";
constexpr std::string_view offer_prefix = "live-facet.offer.";
constexpr std::string_view note_prefix = "live-facet.note.";
constexpr std::string_view tier_prefix = "tier.";
constexpr std::string_view design_prefix = "design.";
constexpr std::string_view facet_prefix = "facet.";
constexpr std::string_view command_prefix = "command.";
constexpr std::string_view diagnostic_prefix = "diagnostic.";
constexpr std::string_view view_prefix = "viewport.view.";
constexpr std::string_view transform_prefix = "transform.";
// This prefix and the five after it begin with transform_prefix as well, so in_transform_panel
// holds for those rows without a list of its own.
constexpr std::string_view warning_prefix = "transform.warning.";
constexpr std::string_view margin_prefix = "transform.margin.";
constexpr std::string_view rounding_prefix = "transform.rounding.";
constexpr std::string_view change_prefix = "transform.change.";
constexpr std::string_view split_prefix = "transform.split.";
constexpr std::string_view ranking_prefix = "transform.ranking.";
constexpr std::string_view use_suffix = ".use";
constexpr std::string_view tier_point_prefix = "inspector.tier.point.";
constexpr std::string_view design_line_prefix = "inspector.design.";
constexpr std::string_view modal_prefix = "modal.";
constexpr std::string_view menu_prefix = "menu.";
constexpr std::string_view strip_prefix = "strip.command.";
constexpr std::string_view blank_cut_prefix = "facet.table.blank-cut.";
constexpr std::string_view lost_meet_prefix = "viewport.lost-meet.";
// Begins with a dot because it follows a whole owner id, which ends without one; the same goes for
// the part below.
constexpr std::string_view material_option_part = ".option.";
constexpr std::string_view ri_material_part = ".material.";

// Joins without checking: an empty rest gives an id that ends at the prefix, which rest_after
// later refuses.
std::string joined(std::string_view prefix, std::string_view rest) {
  std::string id;
  id.reserve(prefix.size() + rest.size());
  id.append(prefix);
  id.append(rest);
  return id;
}

// The text after `prefix`, when the id begins with it and goes on.
std::optional<std::string_view> rest_after(std::string_view id, std::string_view prefix) {
  // The size test runs only once the prefix has matched, so equal sizes mean nothing follows.
  // "tier." gives no value here, while named_after would give an empty text.
  if (!id.starts_with(prefix) || id.size() == prefix.size()) return std::nullopt;
  return id.substr(prefix.size());
}

// A whole number as a maker writes it: decimal digits only, no sign, no
// leading zero unless the number is 0, within 64 bits.
std::optional<std::uint64_t> whole_number(std::string_view text) {
  // The empty test comes first because front() may not be called on an empty view. "0" passes,
  // "07" does not, so each number has one accepted spelling.
  if (text.empty() || (text.front() == '0' && text.size() > 1)) return std::nullopt;
  std::uint64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // from_chars stops quietly at the first character that is no digit, so success alone is not
  // enough: "2x" reads 2 but stops before the end and is refused. A number over 64 bits, such as
  // 18446744073709551616, comes back as an error.
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

// A row number counted from 1.
std::optional<std::uint64_t> row_after(std::string_view id, std::string_view prefix) {
  const std::optional<std::string_view> rest = rest_after(id, prefix);
  if (!rest) return std::nullopt;
  const std::optional<std::uint64_t> row = whole_number(*rest);
  // Row 0 is refused here, so a caller may subtract 1 from the answer without wrapping round.
  if (!row || *row == 0) return std::nullopt;
  return row;
}

// A row number counted from 0.
std::optional<std::uint64_t> index_after(std::string_view id, std::string_view prefix) {
  const std::optional<std::string_view> rest = rest_after(id, prefix);
  if (!rest) return std::nullopt;
  // 0 is a real row here, so callers must test whether there is a value, not whether the value is
  // nonzero.
  return whole_number(*rest);
}

// The rest after `prefix`, empty when the id ends there.
std::optional<std::string_view> named_after(std::string_view id, std::string_view prefix) {
  if (!id.starts_with(prefix)) return std::nullopt;
  return id.substr(prefix.size());
}

// The unsigned decimal number at the start of the rest after `prefix`; 0
// when the rest starts with no digit or the number does not fit.
std::optional<std::uint64_t> leading_row_after(std::string_view id, std::string_view prefix) {
  // No value means the prefix did not match; 0 means it matched but no usable number followed.
  // Callers that treat both alike lose that difference.
  const std::optional<std::string_view> rest = named_after(id, prefix);
  if (!rest) return std::nullopt;
  std::uint64_t number = 0;
  // Where reading stopped is not looked at, unlike in whole_number. After the meet prefix, "2x"
  // gives 2, "007" gives 7, and "x" or nothing gives 0.
  const auto [stop, error] = std::from_chars(rest->data(), rest->data() + rest->size(), number);
  return error == std::errc() ? number : 0;
}

// The text after `owner` and `part`, when the id is both and goes on.
std::optional<std::string_view> rest_after_part(std::string_view id, std::string_view owner, std::string_view part) {
  if (!id.starts_with(owner)) return std::nullopt;
  // Cutting the owner off first lets `part` be matched as a prefix of what remains. An id that is
  // the owner alone leaves an empty text, which cannot begin with the part.
  return rest_after(id.substr(owner.size()), part);
}

}  // namespace

std::string live_facet_side_choice(std::string_view side) { return joined(side_prefix, side); }

std::string live_facet_preset(std::string_view key) { return joined(preset_prefix, key); }

std::string live_facet_lock_row(std::uint64_t point) { return joined(lock_prefix, base::decimal(point)); }

std::optional<std::uint64_t> parse_live_facet_lock_row(std::string_view id) { return row_after(id, lock_prefix); }

std::string live_facet_unlock(std::uint64_t point) { return joined(unlock_prefix, base::decimal(point)); }

std::optional<std::uint64_t> parse_live_facet_unlock(std::string_view id) { return row_after(id, unlock_prefix); }

std::string live_facet_meet(std::uint64_t row) { return joined(meet_prefix, base::decimal(row)); }

// The strict reader of a meet row: "live-facet.meet.2" gives 2, while "live-facet.meet.2x",
// "live-facet.meet.02" and "live-facet.meet.0" give no value.
std::optional<std::uint64_t> parse_live_facet_meet(std::string_view id) { return row_after(id, meet_prefix); }

std::string live_facet_candidate(std::uint64_t row) { return joined(candidate_prefix, base::decimal(row)); }

// The fixed id "live-facet.candidate.edge" shares this prefix but is no row, since "edge" is not a
// number.
std::optional<std::uint64_t> parse_live_facet_candidate(std::string_view id) {
  return row_after(id, candidate_prefix);
}

// Goes through named_after, so "live-facet.side." answers an empty text rather than no value; the
// caller has to judge it.
std::optional<std::string_view> live_facet_side_named(std::string_view id) { return named_after(id, side_prefix); }

std::optional<std::string_view> live_facet_lock_row_named(std::string_view id) { return named_after(id, lock_prefix); }

std::optional<std::string_view> live_facet_unlock_named(std::string_view id) { return named_after(id, unlock_prefix); }

std::optional<std::uint64_t> live_facet_meet_named(std::string_view id) { return leading_row_after(id, meet_prefix); }

// Here "live-facet.candidate.edge" does match and gives 0, so a caller has to tell that id apart
// before taking the number as a row.
std::optional<std::uint64_t> live_facet_candidate_named(std::string_view id) {
  return leading_row_after(id, candidate_prefix);
}

std::string live_facet_offer(std::uint64_t row) { return joined(offer_prefix, base::decimal(row)); }

std::string live_facet_note(std::string_view code) { return joined(note_prefix, code); }

std::optional<std::string_view> parse_live_facet_note(std::string_view id) { return rest_after(id, note_prefix); }

// "transform.status" is inside; "transform" lacks the dot and "transform." has nothing after it,
// so neither is.
bool in_transform_panel(std::string_view id) { return rest_after(id, transform_prefix).has_value(); }

std::string transform_choice(std::string_view group, std::string_view key) {
  return joined(group, ".") + std::string(key);
}

// The dot is checked apart from the group, so a longer name that merely begins the same is
// refused. With the group "transform.step", "transform.step.0.5" leaves ".0.5" and gives "0.5";
// dots in the key are kept.
std::optional<std::string_view> parse_transform_choice(std::string_view group, std::string_view id) {
  if (!id.starts_with(group)) return std::nullopt;
  return rest_after(id.substr(group.size()), ".");
}

std::string transform_warning(std::uint64_t row) { return joined(warning_prefix, base::decimal(row)); }

// Counted from 0, so "transform.warning.0" is the first row and gives 0.
std::optional<std::uint64_t> parse_transform_warning(std::string_view id) { return index_after(id, warning_prefix); }

std::string transform_margin(std::uint64_t row) { return joined(margin_prefix, base::decimal(row)); }

std::optional<std::uint64_t> parse_transform_margin(std::string_view id) { return index_after(id, margin_prefix); }

std::string transform_rounding(std::uint64_t row) { return joined(rounding_prefix, base::decimal(row)); }

std::optional<std::uint64_t> parse_transform_rounding(std::string_view id) {
  return index_after(id, rounding_prefix);
}

std::string transform_change(std::uint64_t row) { return joined(change_prefix, base::decimal(row)); }

std::optional<std::uint64_t> parse_transform_change(std::string_view id) { return index_after(id, change_prefix); }

std::string transform_split(const base::TierId& tier) { return joined(split_prefix, tier.to_string()); }

std::optional<base::TierId> parse_transform_split(std::string_view id) {
  const std::optional<std::string_view> rest = rest_after(id, split_prefix);
  if (!rest) return std::nullopt;
  const auto tier = base::TierId::parse(*rest);
  // Only the form the maker writes: another spelling of the same id is not
  // this row's id.
  if (!tier || tier->to_string() != *rest) return std::nullopt;
  return *tier;
}

std::string transform_ranking_row(std::uint64_t gear) { return joined(ranking_prefix, base::decimal(gear)); }

// "transform.ranking.96" gives 96. The gear's button "transform.ranking.96.use" is refused because
// the number does not reach the end, as are fixed ids such as "transform.ranking.none".
std::optional<std::uint64_t> parse_transform_ranking_row(std::string_view id) {
  return row_after(id, ranking_prefix);
}

// Built on the row's id, so the button is also `within` its row.
std::string transform_ranking_use(std::uint64_t gear) {
  return transform_ranking_row(gear) + std::string(use_suffix);
}

std::optional<std::uint64_t> parse_transform_ranking_use(std::string_view id) {
  // The suffix is checked and cut off before the number is read, because row_after accepts nothing
  // behind the digits. "transform.ranking.use" loses its last dot with the suffix, so the prefix
  // no longer matches and there is no value.
  if (!id.ends_with(use_suffix)) return std::nullopt;
  return row_after(id.substr(0, id.size() - use_suffix.size()), ranking_prefix);
}

std::string tier_row(const base::TierId& tier) { return joined(tier_prefix, tier.to_string()); }

std::optional<base::TierId> parse_tier_row(std::string_view id) {
  const std::optional<std::string_view> rest = rest_after(id, tier_prefix);
  if (!rest) return std::nullopt;
  const auto tier = base::TierId::parse(*rest);
  if (!tier) return std::nullopt;
  return *tier;
}

std::string design_row(const base::DesignId& design) { return joined(design_prefix, design.to_string()); }

// Answers the text after the prefix without reading it as a DesignId; the caller has to match it
// to a design.
std::optional<std::string_view> parse_design_row(std::string_view id) { return rest_after(id, design_prefix); }

std::string facet_row(std::string_view facet) { return joined(facet_prefix, facet); }

// A value does not prove that the id is a facet's: the table's own id "facet.table" also begins
// with this prefix and gives "table".
std::optional<std::string_view> parse_facet_row(std::string_view id) { return rest_after(id, facet_prefix); }

std::string command_item(std::string_view command) { return joined(command_prefix, command); }

// The strip's own id "command.strip" matches too and gives "strip", so the answer still has to be
// checked against the known commands. Ids from strip_command begin with "strip." and do not match.
std::optional<std::string_view> parse_command_item(std::string_view id) { return rest_after(id, command_prefix); }

// The position goes last, after a dot, which lets parse_diagnostic_row find it even when the code
// holds dots.
std::string diagnostic_row(std::string_view code, std::uint64_t position) {
  return joined(diagnostic_prefix, code) + "." + base::decimal(position);
}

std::string viewport_view(std::string_view name) { return joined(view_prefix, name); }

std::optional<std::string_view> parse_viewport_view(std::string_view id) { return rest_after(id, view_prefix); }

bool within(std::string_view id, std::string_view owner) {
  // The size test must come first: it keeps the index in range and also demands text after the
  // dot. Checking for the dot keeps siblings out, so "transform.apply-copy" is not within
  // "transform.apply".
  return id.size() > owner.size() + 1 && id.starts_with(owner) && id[owner.size()] == '.';
}

namespace {

// Both functions below read this one list, so an outcome added here reaches them together.
constexpr std::string_view inspector_outcomes[] = {inspector_refusal, inspector_export, recovery_notice};

}  // namespace

bool is_inspector_outcome(std::string_view id) {
  return std::ranges::find(inspector_outcomes, id) != std::end(inspector_outcomes);
}

bool within_inspector_outcome(std::string_view id) {
  return std::ranges::any_of(inspector_outcomes, [id](std::string_view outcome) { return within(id, outcome); });
}

std::string path_copy(std::string_view owner) { return joined(owner, ".copy-path"); }

std::string path_open_folder(std::string_view owner) { return joined(owner, ".open-folder"); }

std::string paths_copied(std::string_view owner) { return joined(owner, ".copied"); }

std::string inspector_tier_point(std::uint64_t row) { return joined(tier_point_prefix, base::decimal(row)); }

std::optional<std::uint64_t> parse_inspector_tier_point(std::string_view id) {
  return row_after(id, tier_point_prefix);
}

// Shares its prefix with the fixed "inspector.design." ids, so a key such as "name" would give the
// same id as inspector_design_name.
std::string inspector_design_line(std::string_view key) { return joined(design_line_prefix, key); }

std::string inspector_design_size_field(std::string_view key) {
  std::string id = joined(inspector_design_size, ".");
  id.append(key);
  return id;
}

std::optional<std::string_view> parse_inspector_design_size_field(std::string_view id) {
  // within guarantees the dot and at least one character after it, so the substr below starts
  // inside the id and the key is never empty. The group's fixed lines pass too:
  // "inspector.design.size.none" gives "none".
  if (!within(id, inspector_design_size)) return std::nullopt;
  return id.substr(inspector_design_size.size() + 1);
}

bool is_plain_modal_part(std::string_view id) {
  const std::optional<std::string_view> rest = rest_after(id, modal_prefix);
  if (!rest) return false;
  const std::size_t dot = rest->find('.');
  // Refuses an empty dialog name, a missing dot and an empty part name, in that order.
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == rest->size()) return false;
  for (std::size_t i = 0; i < rest->size(); ++i) {
    const char c = (*rest)[i];
    // Only the first dot is let through, so a second one fails like any other character outside a
    // to z. "modal.close.keep" passes; "modal.new-design.create" fails on its hyphen.
    if (i != dot && (c < 'a' || c > 'z')) return false;
  }
  return true;
}

// The bar's own id "menu" has no dot and is not a menu; deeper ids such as "menu.design.x" do
// count.
bool is_menu(std::string_view id) { return rest_after(id, menu_prefix).has_value(); }

std::string strip_command(std::string_view command) { return joined(strip_prefix, command); }

std::optional<std::string_view> parse_strip_command(std::string_view id) { return rest_after(id, strip_prefix); }

std::string facet_table_blank_cut(std::string_view design_key) { return joined(blank_cut_prefix, design_key); }

std::optional<std::string_view> parse_facet_table_blank_cut(std::string_view id) {
  return rest_after(id, blank_cut_prefix);
}

std::string viewport_lost_meet(std::uint64_t row) { return joined(lost_meet_prefix, base::decimal(row)); }

std::optional<std::uint64_t> parse_viewport_lost_meet(std::string_view id) { return row_after(id, lost_meet_prefix); }

std::string viewport_render_choice(std::string_view setting, std::uint64_t row) {
  return joined(setting, ".") + base::decimal(row);
}

// `setting` must be the whole id of the setting. For "viewport.render.lighting", the id
// "viewport.render.lighting.2" gives 2; with only "viewport.render" the rest would be
// "lighting.2", which is no number.
std::optional<std::uint64_t> parse_viewport_render_choice(std::string_view setting, std::string_view id) {
  if (!id.starts_with(setting)) return std::nullopt;
  return row_after(id.substr(setting.size()), ".");
}

std::string viewport_material_option(std::string_view key) {
  return joined(viewport_render_material, material_option_part) + std::string(key);
}

std::optional<std::string_view> parse_viewport_material_option(std::string_view id) {
  return rest_after_part(id, viewport_render_material, material_option_part);
}

std::string inspector_design_ri_material(std::string_view key) {
  return joined(inspector_design_ri, ri_material_part) + std::string(key);
}

// Ids of the RI's fixed rows, such as "inspector.design.ri.range", share the owner but lack
// ".material.", so they give no value.
std::optional<std::string_view> parse_inspector_design_ri_material(std::string_view id) {
  return rest_after_part(id, inspector_design_ri, ri_material_part);
}

std::optional<std::string_view> parse_live_facet_side_choice(std::string_view id) {
  return rest_after(id, side_prefix);
}

std::optional<std::string_view> parse_live_facet_preset(std::string_view id) { return rest_after(id, preset_prefix); }

std::optional<std::uint64_t> parse_live_facet_offer(std::string_view id) { return row_after(id, offer_prefix); }

std::optional<DiagnosticRow> parse_diagnostic_row(std::string_view id) {
  const std::optional<std::string_view> rest = rest_after(id, diagnostic_prefix);
  if (!rest) return std::nullopt;
  // The code may hold dots; the position is what follows the last one.
  const std::size_t dot = rest->rfind('.');
  // A dot at 0 would leave an empty code. A dot at the very end passes here, and whole_number then
  // refuses the empty position.
  if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> position = whole_number(rest->substr(dot + 1));
  if (!position) return std::nullopt;
  // "diagnostic.a.b.3" gives the code "a.b" and position 3. Position 0 is accepted, and `code`
  // points into the caller's id, so the row must not be kept longer than that text.
  return DiagnosticRow{rest->substr(0, dot), *position};
}

}  // namespace orvel::shell::ids
