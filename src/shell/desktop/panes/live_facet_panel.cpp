// The live facet inspector: a header card pinned above a scrolling body.
// The header measures everything it must show before drawing anything, so
// that it can decide which notices fit in its share of the pane and hand
// the rest to the body; the card behind it is drawn last, on a lower
// channel of a split draw list, because its height is known only then.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/panes/live_facet_panel.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::shell::desktop::detail {

namespace {

constexpr ImVec4 title_colour = theme::palette::panel_title_text;
constexpr ImVec4 cannot_colour = theme::palette::refusal_text;
constexpr ImVec4 status_colour = theme::palette::plain_text;
constexpr ImVec4 refusal_colour = theme::palette::refusal_text;
constexpr ImU32 card_accent = theme::palette::live_facet_accent;
constexpr float header_indent = 6.0f;
// The header never takes more of the pane than this, so that the body
// always keeps a useful share of it.
constexpr float header_share = 0.6f;

constexpr std::array<std::string_view, 3> strip_ids{ids::live_facet_angle, ids::live_facet_index,
                                                    ids::live_facet_depth};
// Drawn by the header whatever fits; the body never draws them.
constexpr std::array<std::string_view, 10> header_ids{
    ids::live_facet_blank_landing, ids::live_facet_gloss_landing, ids::live_facet_refusal, ids::live_facet_landing,
    ids::live_facet_status,        ids::live_facet_notice,        ids::live_facet_picking_notice,
    ids::live_facet_more,          ids::live_facet_commit,        ids::live_facet_cancel};

// Kept in the frame context: the header decides it, the body of the same
// frame reads it.
bool& points_locked_flag() { return frame_context().panes.live_facet_points_locked; }

std::set<std::string>& overflowed_lines() { return frame_context().panes.live_facet_overflowed_lines; }

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

float text_width(std::string_view text) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false).x;
}

float wrapped_height(std::string_view text, float width) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, width).y;
}

const Node* child_named(const Node& panel, std::string_view id) {
  for (const Node& child : panel.children) {
    if (child.id == id) return &child;
  }
  return nullptr;
}

bool warned(const Node& node) {
  return node.warning || node.id == ids::live_facet_meets_lost || node.id == ids::live_facet_cut_away;
}

bool pinned(const Node& node) {
  return (points_locked_flag() && listed(strip_ids, node.id)) || listed(header_ids, node.id) || warned(node);
}

// The panel's node, or null when there is nothing to draw.
const Node* panel_of(WorkstationModel& model) {
  if (model.editable_live_facet() == nullptr) return nullptr;
  const std::shared_ptr<const TreeSnapshot> snapshot = frame_snapshot(model);
  if (snapshot == nullptr) return nullptr;
  return node_named(snapshot->root, ids::live_facet);
}

std::string_view without_full_stop(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

// A field holding a typed value it refused shows the refusal itself.
bool field_shows_refusal(const Node& panel) {
  return std::any_of(panel.children.begin(), panel.children.end(),
                     [](const Node& child) { return has(child, State::invalid) && !child.draft.empty(); });
}

// How tall a header line is drawn: the status lines of its text and a row
// for each of its buttons.
float line_height(const Node& node, float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float height = status_height(node, width);
  for (const Node& child : node.children) {
    if (child.role == Role::button) height += ImGui::GetFrameHeight() + style.ItemSpacing.y;
  }
  return height;
}

float strip_height(const Node& panel, float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float height = 0.0f;
  for (const Node& child : panel.children) {
    if (!listed(strip_ids, child.id)) continue;
    height += ImGui::GetFrameHeight() + style.ItemSpacing.y;
    // A long name goes on a line of its own above the field.
    if (text_width(child.name) + style.ItemInnerSpacing.x > 0.3f * width) height += ImGui::GetTextLineHeightWithSpacing();
    if (has(child, State::invalid)) height += 2.0f * ImGui::GetTextLineHeightWithSpacing();
  }
  return height;
}

// The header's candidate lines, in the order they claim room.
std::vector<const Node*> header_lines(const Node& panel, const Node* gloss) {
  std::vector<const Node*> lines;
  const auto add = [&lines](const Node* node) {
    if (node != nullptr && std::find(lines.begin(), lines.end(), node) == lines.end()) lines.push_back(node);
  };
  if (!field_shows_refusal(panel)) add(child_named(panel, ids::live_facet_refusal));
  add(child_named(panel, ids::live_facet_picking_notice));
  add(child_named(panel, ids::live_facet_notice));
  for (const Node& child : panel.children) {
    if (child.id == ids::live_facet_notice || child.id == ids::live_facet_refusal) continue;
    if (warned(child)) add(&child);
  }
  add(gloss);
  return lines;
}

void draw_line(WorkstationModel& model, const Node& node) {
  if (node.id == ids::live_facet_refusal) {
    draw_status(node, refusal_colour);
  } else {
    draw_node(model, node);
  }
}

bool holds(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

HeaderLayout layout_header(const std::vector<HeaderLine>& lines, float budget, float more_height) {
  HeaderLayout layout;
  float left = budget;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    const float needed = lines[i].height + (last ? 0.0f : more_height);
    // Written so that a NaN on either side fails the comparison.
    if (layout.overflow.empty() && needed <= left) {
      layout.shown.push_back(lines[i].id);
      left -= lines[i].height;
    } else {
      layout.overflow.push_back(lines[i].id);
    }
  }
  return layout;
}

bool live_number_typing() { return typing_number_flag(); }

bool& header_ring() { return frame_context().panes.live_facet_header_ring; }

bool live_facet_header_ring() { return header_ring(); }

void draw_live_facet_header(WorkstationModel& model) {
  typing_number_flag() = false;
  header_ring() = false;
  const Node* panel = panel_of(model);
  if (panel == nullptr) return;
  const std::shared_ptr<const TreeSnapshot>& snapshot = cached_snapshot();

  points_locked_flag() = child_named(*panel, ids::live_facet_lock_row(1)) != nullptr &&
                       node_named(snapshot->root, ids::live_facet_candidate(1)) == nullptr;
  if (points_locked_flag() && !snapshot->focus.empty()) {
    const Node* focused = child_named(*panel, snapshot->focus);
    header_ring() = focused != nullptr && pinned(*focused);
  }

  const ImGuiStyle& style = ImGui::GetStyle();
  const float width = ImGui::GetContentRegionAvail().x;
  const float frame = ImGui::GetFrameHeight();
  const Node* status = child_named(*panel, ids::live_facet_status);
  const Node* commit = child_named(*panel, ids::live_facet_commit);
  const Node* cancel = child_named(*panel, ids::live_facet_cancel);

  const bool side_by_side = commit != nullptr && cancel != nullptr &&
                            width >= text_width(display(*commit)) + 2.0f * style.FramePadding.x + style.ItemSpacing.x +
                                         text_width(display(*cancel)) + 2.0f * style.FramePadding.x;
  const std::string reason = commit != nullptr ? disabled_reason(*commit) : std::string();
  const bool show_reason = !reason.empty() && (status == nullptr || without_full_stop(reason) !=
                                                                         without_full_stop(status->value));

  const Node* landing = child_named(*panel, ids::live_facet_landing);
  if (landing == nullptr) landing = child_named(*panel, ids::live_facet_blank_landing);
  const Node* gloss = child_named(*panel, ids::live_facet_gloss_landing);

  // The card's texts are drawn between its indents on either side.
  const float card_width = width - 2.0f * header_indent;
  float title_height = 0.0f;
  {
    const theme::FontGuard face(theme::fonts().semibold);
    title_height = wrapped_height(panel->name, card_width);
  }
  float fixed = title_height + style.ItemSpacing.y;
  if (points_locked_flag()) fixed += strip_height(*panel, width);
  if (landing != nullptr) fixed += line_height(*landing, card_width);
  if (status != nullptr) fixed += status_height(*status, card_width);
  // Two rows whenever the buttons are not side by side, even with none:
  // the room they take must not jump as the buttons come and go.
  fixed += (side_by_side ? 1.0f : 2.0f) * (frame + style.ItemSpacing.y);
  if (show_reason) fixed += wrapped_height(reason, card_width) + style.ItemSpacing.y;
  fixed += style.ItemSpacing.y;

  const std::vector<const Node*> candidates = header_lines(*panel, gloss);
  std::vector<HeaderLine> lines;
  lines.reserve(candidates.size());
  for (const Node* line : candidates) lines.push_back(HeaderLine{line->id, line_height(*line, card_width)});
  const ImRect inner = GImGui->CurrentWindow->InnerRect;
  const float budget = header_share * inner.GetHeight() - (ImGui::GetCursorScreenPos().y - inner.Min.y) - fixed;
  const HeaderLayout layout = layout_header(lines, budget, frame + style.ItemSpacing.y);
  overflowed_lines() = std::set<std::string>(layout.overflow.begin(), layout.overflow.end());
  model.header_overflow_observed(layout.overflow);

  ImDrawList* list = ImGui::GetWindowDrawList();
  ImDrawListSplitter splitter;
  splitter.Split(list, 2);
  splitter.SetCurrentChannel(list, 1);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float left = top.x;
  ImGui::Indent(header_indent);
  ImGui::PushTextWrapPos(left + width - header_indent - ImGui::GetWindowPos().x + ImGui::GetScrollX());
  ImGui::Dummy(ImVec2(0.0f, 1.0f));
  {
    const theme::FontGuard face(theme::fonts().semibold);
    ImGui::PushStyleColor(ImGuiCol_Text, title_colour);
    text_wrapped(panel->name, left + width - header_indent - ImGui::GetCursorScreenPos().x);
    ImGui::PopStyleColor();
    tooltip(*panel);
    record(*panel, panel->name, true);
  }
  if (landing != nullptr) draw_node(model, *landing);
  if (gloss != nullptr && holds(layout.shown, gloss->id)) draw_node(model, *gloss);
  if (status != nullptr) draw_status(*status, status->value.starts_with("Cannot") ? cannot_colour : status_colour);
  for (const std::string& id : layout.shown) {
    if (gloss != nullptr && id == gloss->id) continue;
    if (const Node* line = child_named(*panel, id)) draw_line(model, *line);
  }
  if (!layout.overflow.empty()) {
    if (const Node* more = child_named(*panel, ids::live_facet_more)) draw_button(model, *more, false, true);
  }
  if (commit != nullptr) draw_button(model, *commit, false, false);
  if (cancel != nullptr) {
    if (commit != nullptr && side_by_side) ImGui::SameLine();
    draw_button(model, *cancel, false, true);
  }
  if (show_reason) draw_reason(*commit);
  if (points_locked_flag()) {
    for (const Node& child : panel->children) {
      if (listed(strip_ids, child.id)) draw_node(model, child);
    }
  }
  ImGui::Dummy(ImVec2(0.0f, 1.0f));
  ImGui::PopTextWrapPos();
  ImGui::Unindent(header_indent);
  const float bottom = ImGui::GetCursorScreenPos().y;

  splitter.SetCurrentChannel(list, 0);
  theme::draw_header_card(ImVec2(left - 2.0f, top.y), ImVec2(left + width + 2.0f, bottom), card_accent);
  splitter.Merge(list);
  ImGui::Dummy(ImVec2(0.0f, 1.0f));
}

void draw_live_facet_body(WorkstationModel& model, std::uint64_t& last_revealed) {
  const Node* panel = panel_of(model);
  if (panel == nullptr) return;
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                      ImVec2(style.ItemSpacing.x, std::max(style.ItemSpacing.y - 2.5f, 1.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(style.FramePadding.x, std::max(style.FramePadding.y - 1.0f, 2.0f)));
  const std::size_t first_entry = frame_ledger().size();
  const std::set<std::string>& overflowed = overflowed_lines();
  for (const Node& child : panel->children) {
    if (overflowed.contains(child.id)) draw_line(model, child);
  }
  for (const Node& child : panel->children) {
    if (!pinned(child)) draw_line(model, child);
  }
  ImGui::PopStyleVar(2);

  const std::optional<WorkstationModel::ScrollRequest> request = model.scroll_requested();
  if (!request || request->sequence == last_revealed) return;
  std::vector<std::string> ids = request->governors;
  ids.push_back(request->target);
  // Only rows drawn here can be scrolled to here: a row of the header, or
  // of another pane such as the facet table, would drag the body towards
  // where that row happens to be, every frame, against the user's scrolling.
  const auto drawn_here = [&](const std::string& id) {
    return std::any_of(frame_ledger().begin() + static_cast<std::ptrdiff_t>(first_entry), frame_ledger().end(),
                       [&](const LedgerEntry& entry) { return entry.id == id && !entry.part && !entry.marker; });
  };
  std::erase_if(ids, [&](const std::string& id) { return !drawn_here(id); });
  if (ids.empty()) return;
  const bool by_command = request->placement == WorkstationModel::Placement::top;
  // A request whose rows are not drawn yet, or whose scroll has not
  // settled, is tried again next frame.
  if (reveal(ids, by_command) && !focus_pending()) last_revealed = request->sequence;
}

namespace {

// The autosave found at start: its words, in the warning colour when it is
// damaged, and the button that takes the recovery it offers.
void draw_recovery_notice(WorkstationModel& model, const Node& notice) {
  const bool damaged = notice.value == "damaged";
  if (damaged) ImGui::PushStyleColor(ImGuiCol_Text, theme::palette::caution_text);
  ImGui::TextUnformatted(notice.name.c_str());
  text_wrapped(notice.description, ImGui::GetContentRegionAvail().x);
  if (damaged) ImGui::PopStyleColor();
  record(notice, display(notice), true);
  for (const Node& child : notice.children) draw_node(model, child);
  ImGui::Separator();
}

}  // namespace

bool draw_inspector_outcome(WorkstationModel& model) {
  const std::shared_ptr<const TreeSnapshot> snapshot = frame_snapshot(model);
  if (snapshot == nullptr) return false;
  const Node* inspector = node_named(snapshot->root, ids::inspector);
  if (inspector == nullptr) return false;
  const bool field_owns = field_owns_refusal(model, *inspector);
  bool drew = false;
  for (const Node& child : inspector->children) {
    if (!ids::is_inspector_outcome(child.id)) continue;
    // A refusal of a typed value stands beside the field that was refused.
    if (child.id == ids::inspector_refusal && field_owns) continue;
    if (child.id == ids::recovery_notice) {
      draw_recovery_notice(model, child);
    } else {
      draw_node(model, child);
    }
    drew = true;
  }
  return drew;
}

bool draw_live_facet_panel(WorkstationModel& model, std::uint64_t& last_revealed) {
  // Called whether or not a session is open: it clears the frame's flags.
  draw_live_facet_header(model);
  if (model.editable_live_facet() == nullptr) return false;
  const ImGuiChildFlags flags = live_facet_header_ring() ? ImGuiChildFlags_NavFlattened : ImGuiChildFlags_None;
  if (ImGui::BeginChild("##inspector.body", ImVec2(0.0f, 0.0f), flags)) draw_live_facet_body(model, last_revealed);
  ImGui::EndChild();
  return true;
}

}  // namespace orvel::shell::desktop::detail
