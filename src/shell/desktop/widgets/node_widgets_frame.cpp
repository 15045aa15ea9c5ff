// What every node widget of one frame shares: the one snapshot, the model,
// the focus request being carried out and the per-frame collections, plus
// the small node functions every widget uses.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <algorithm>
#include <cstdlib>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::detail {

namespace {

std::shared_ptr<const TreeSnapshot>& snapshot_slot() { return frame_context().widgets.snapshot; }

WorkstationModel*& model_slot() { return frame_context().widgets.model; }

// Frames in a row without the requested node that drop the request.
constexpr std::int32_t focus_miss_limit = 4;

}  // namespace

const std::shared_ptr<const TreeSnapshot>& cached_snapshot() { return snapshot_slot(); }
WorkstationModel* frame_model() { return model_slot(); }

AppliedFocus& applied_focus() { return frame_context().widgets.focus; }

std::vector<LedgerEntry>& frame_ledger() { return frame_context().widgets.ledger; }
std::vector<DrawnItem>& frame_items() { return frame_context().widgets.items; }
std::vector<WrapEntry>& frame_wraps() { return frame_context().widgets.wraps; }
std::vector<TooltipEntry>& frame_tooltips() { return frame_context().widgets.tooltips; }
std::vector<std::string>& frame_bare_label_tiers() { return frame_context().widgets.bare_label_tiers; }
std::optional<std::set<std::string>>& frame_selection_expected() {
  return frame_context().widgets.selection_expected;
}

void begin_frame() {
  read_ui_probes();
  snapshot_slot().reset();
  // clear() keeps the capacity, so steady frames allocate nothing here.
  frame_ledger().clear();
  frame_items().clear();
  frame_bare_label_tiers().clear();
  frame_tooltips().clear();
  frame_wraps().clear();
  frame_selection_expected().reset();
  // Set again by a numeric field that is still being typed into; without
  // this the keys of the next frames would be taken as typing for good.
  typing_number_flag() = false;
  box_text_committed_flag() = false;
  frame_context().widgets.typing = {};
}

std::shared_ptr<const TreeSnapshot> frame_snapshot(WorkstationModel& model) {
  std::shared_ptr<const TreeSnapshot>& cached = snapshot_slot();
  if (cached != nullptr) return cached;
  model_slot() = &model;
  AppliedFocus& focus = applied_focus();
  if (focus.pending > 0) {
    // A renewal counts every frame it is not carried out, its node drawn or
    // not: a control the keyboard cannot take would otherwise be asked for
    // every frame, and the model would follow no other control meanwhile.
    focus.misses = focus.seen && !focus.renewed ? 0 : focus.misses + 1;
    focus.seen = false;
    if (focus.misses >= focus_miss_limit) {
      focus.pending = 0;
      focus.dropped = true;
      if (!focus.renewed) model.focus_dropped(focus.sequence);
    }
  }
  cached = model.snapshot();
  if (const std::optional<JournalEntry> request = model.focus_request();
      request.has_value() && request->sequence > focus.sequence) {
    focus = AppliedFocus{};
    focus.sequence = request->sequence;
    focus.id = request->subject;
    focus.pending = 1;
  }
  return cached;
}

void act(WorkstationModel& model, std::string_view node_id, ActionKind kind, std::string value) {
  const std::shared_ptr<const TreeSnapshot> snapshot = frame_snapshot(model);
  ActionRequest request;
  request.generation = snapshot != nullptr ? snapshot->generation : 0;
  request.node_id = std::string(node_id);
  request.kind = kind;
  request.value = std::move(value);
  // A refusal shows on a later frame through the tree, not here.
  (void)model.dispatch_action(request);
}

bool has(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

bool can(const Node& node, ActionKind kind) {
  return std::find(node.actions.begin(), node.actions.end(), kind) != node.actions.end();
}

const Node* node_named(const Node& root, std::string_view id) { return shell::detail::find_node(root, id); }

std::string field_text(const Node& node) {
  if (has(node, State::invalid) && !node.draft.empty() && !ui_probes().refusal_shows_value) return node.draft;
  return node.value;
}

std::string display(const Node& node) {
  std::string text = field_text(node);
  if (node.name.empty()) return text;
  if (text.empty()) return node.name;
  return node.name + ": " + text;
}

}  // namespace orvel::shell::desktop::detail
