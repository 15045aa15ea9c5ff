// Closing the window while a tier is on the mast: the question that asks
// first (keep editing, cut and close, discard and close) and the window
// commands that answer it.

#include "shell/semantics/live/live_block.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/dialog_nodes.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

Node DialogNodes::close_question_node() const {
  const LiveFacetSession* live = model.live_facet();
  Node node;
  node.id = ids::modal_close;
  node.role = Role::dialog;
  node.name = "A tier is on the mast";
  node.states = {State::enabled, State::modal};
  if (live == nullptr) return node;
  node.description = live->name() + " is not cut yet. Closing the window now would lose it.";

  const bool cuts = !model.live_block("commit", "");
  const std::string away = detail::authored_cut_away(*live);
  const std::string name = away.empty() ? std::string("Cut it and close") : "Cut it, cutting away " + away + ", and close";
  // The same sentence a refused Cut gives anywhere else.
  const std::string reason = cuts ? std::string() : model.command_availability("liveFacet.commit", "").reason;
  node.children.push_back(detail::bound(
      detail::button_node(std::string(ids::modal_close_cut), name, "Cuts the tier as one undoable step, then closes.", cuts, reason),
      ActionKind::invoke, "window.cutAndClose", "", false));
  node.children.push_back(detail::bound(detail::button_node(std::string(ids::modal_close_discard), "Discard it and close",
                                                            "Closes without the tier; the design is unchanged.", true, ""),
                                        ActionKind::invoke, "window.discardAndClose", "", false));
  node.children.push_back(detail::bound(
      detail::button_node(std::string(ids::modal_close_keep), "Keep editing", "Returns to the tier on the mast.", true, ""),
      ActionKind::invoke, "window.keepEditing", "", false));
  return node;
}

base::Expected<void> WorkstationModel::window_command(std::string_view command) {
  const auto close_now = [&] {
    if (dialogs.close_question_open) focus_graph.pop_modal();
    dialogs.close_question_open = false;
    dialogs.may_close = true;
  };
  if (command == "window.close") {
    // A transform session is dropped with the window without a question.
    if (live_facet() == nullptr) {
      dialogs.may_close = true;
      return {};
    }
    if (!dialogs.close_question_open) {
      focus_graph.push_modal({std::string(ids::modal_close_keep), std::string(ids::modal_close_cut), std::string(ids::modal_close_discard)},
                             std::string(ids::modal_close_keep));
    }
    dialogs.close_question_open = true;
    return {};
  }
  if (command == "window.keepEditing") {
    if (dialogs.close_question_open) focus_graph.pop_modal();
    dialogs.close_question_open = false;
    return {};
  }
  if (command == "window.cutAndClose") {
    // Answering the question is the second press: a Cut that cuts a tier
    // away goes ahead at once.
    const std::int32_t before = slot.pending_confirm;
    slot.pending_confirm = 2;
    base::Expected<void> cut = dispatch_live("liveFacet.commit", "");
    if (!cut) {
      if (live_facet() != nullptr) slot.pending_confirm = before;
      return cut;
    }
    if (live_facet() != nullptr) return {};
    close_now();
    return {};
  }
  // Any other id is refused rather than taken as a discard: a mistyped id
  // must never throw the tier away and close the window.
  if (command != "window.discardAndClose") {
    return std::unexpected(
        std::vector<base::Diagnostic>{detail::shell_error("unknown_shell_command", std::string(command))});
  }
  if (live_facet() != nullptr) end_live(false);
  close_now();
  return {};
}

}  // namespace orvel::shell
