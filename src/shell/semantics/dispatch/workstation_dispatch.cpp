// Every command the user gives goes through `dispatch`: one gate that may
// refuse it in the window's present state, the routing into the
// application, the sessions, the viewport or the model, and then the
// bookkeeping the user sees: the refusal with its words, the journal, the
// words of the latest change, the notices of the previous command, the
// focus and the scroll requests.

#include <algorithm>
#include <limits>

#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/dispatch/command_routes.hpp"
#include "shell/semantics/live/picking_steps.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/shell_error.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

bool is_session_command(std::string_view command) {
  if (command.starts_with("liveFacet.")) return !starts_live_command(command);
  if (command.starts_with("transform.")) return !transform_of_starter(command);
  return false;
}

bool is_notice_command(std::string_view command) {
  return command == "notice.openFolder" || command == "notice.copyPath";
}

// The commands that read or write a file the user named.
bool is_file_command(std::string_view command) {
  return command == "project.open" || command == "project.save" || command == "project.importDesign" ||
         command == "recovery.accept" || command == "project.exportArtifact" || command == "report.print" ||
         command.starts_with("report.export");
}

// A refused file command leaves its details in the Diagnostics pane: one
// row for each failure it met, in order, up to a screenful.
void note_file_refusal(WorkstationModel& model, const std::filesystem::path& file, const base::Diagnostics& found) {
  constexpr std::size_t most_rows = 10;
  const std::string name = detail::path_text(file);
  std::size_t shown = 0;
  std::size_t left = 0;
  for (const base::Diagnostic& diagnostic : found) {
    if (diagnostic.severity != base::Severity::error && &diagnostic != terms::first_error(found)) continue;
    if (shown == most_rows) {
      ++left;
      continue;
    }
    model.add_diagnostic({diagnostic.code, "error", terms::file_refusal_detail(name, diagnostic), ""});
    ++shown;
  }
  if (left > 0) {
    model.add_diagnostic({terms::first_error(found)->code, "error",
                          (name.empty() ? std::string("The file") : name) + ": " + base::decimal(left) +
                              " more problems in this file.",
                          ""});
  }
}

// The name of the node being acted on, when dispatch came from a node.
std::optional<Node> acting(WorkstationModel& model, std::string_view id) {
  if (id.empty()) return std::nullopt;
  const Node root = model.build_tree();
  const Node* node = detail::find_node(root, id);
  if (node == nullptr || node->name.empty()) return std::nullopt;
  return *node;
}

}  // namespace

std::string WorkstationModel::refusal_label(std::string_view command, std::string_view argument) {
  if (const std::optional<Node> node = acting(*this, acting_node)) {
    std::string_view name = node->name;
    if (name.ends_with("...")) name.remove_suffix(3);
    return std::string(name);
  }
  if (command == "liveFacet.commit" && live_facet() != nullptr) {
    return std::string(live_facet()->editing() ? terms::cut_changes : terms::cut_tier);
  }
  return command_name(command, argument);
}

std::string WorkstationModel::acting_words(std::string_view command) {
  if (const std::optional<Node> node = acting(*this, acting_node)) {
    const bool typed = node->role == Role::numeric_field || node->role == Role::text_field;
    return (typed ? "you typed in " : "you chose ") + node->name;
  }
  const std::string_view label = terms::command_label(command);
  return label.empty() ? std::string() : "you chose " + std::string(label);
}

base::Expected<void> WorkstationModel::refuse_on(base::Diagnostic diagnostic, std::string field, std::string typed) {
  Refusal made;
  std::string label = refusal_label("", "");
  // A key acts on no node: the refusal names the field it is about.
  if (const std::optional<Node> node = acting_node.empty() ? acting(*this, field) : std::nullopt) label = node->name;
  made.text = terms::refused(label, terms::refusal(diagnostic, decimal_separator()));
  made.field = std::move(field);
  made.typed = std::move(typed);
  made.code = diagnostic.code;
  refusal = std::move(made);
  journal(JournalEntry::Kind::refusal, refusal->field, refusal->text);
  refusal->sequence = journal_log.last_sequence();
  return std::unexpected(std::vector<base::Diagnostic>{std::move(diagnostic)});
}

// What a command that went through leaves behind: the tier scrolled to,
// the refusal and notices it ends, the confirmation it keeps or clears, and
// the meet picking it moves on or ends.
void CommandRoutes::after_success(std::string_view command, const std::string& kept) {
  if (command == "liveFacet.commit" || command == "tier.move" || command == "edit.undo" ||
      command == "edit.redo") {
    model.scroll_to_selected_tier();
  }
  if (!(is_notice_command(command) && kept == "refusal")) model.refusal.reset();
  if (!is_notice_command(command)) {
    const application::CommandDescriptor* descriptor = model.application.registry().find(command);
    model.notices.notice_paths_shown = descriptor != nullptr && descriptor->notice == application::CommandNotice::written_files;
    model.notices.save_notice = model.notices.notice_paths_shown && command == "project.save";
  }
  if (command != "project.importDesign" && command != "design.remove" && !is_notice_command(command)) {
    model.notices.command_notice.clear();
  }
  if (command != "replay.step" && command != "replay.jump") model.following.replay_notice.clear();
  if (command != "notice.copyPath") model.notices.copied_paths = 0;
  const bool keeps_cut = model.slot.pending_confirm == 2 && (command == "window.cutAndClose" || command == "liveFacet.commit");
  const bool keeps_escape = model.slot.pending_confirm == 1 && command == "liveFacet.escape";
  if (!keeps_cut && !keeps_escape) model.slot.pending_confirm = 0;
  if (model.slot.picking) {
    const int role = detail::picking_role(command);
    if (role == 2) {
      PickingSteps{model}.end_picking(command);
    } else if (role == 1) {
      const std::uint64_t key = model.slot.picking->candidates.candidates.empty()
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : model.slot.picking->candidates.candidates[std::min<std::size_t>(model.slot.picking->cursor, model.slot.picking->candidates.candidates.size() - 1)].meet;
      model.start_picking(key);
      if (!model.slot.picking || model.slot.picking->candidates.candidates.empty()) PickingSteps{model}.end_picking(command);
    }
  }
}

// The refusal of a failed command, in its own words, with the field and the
// text it was typed in, and the file it names.
void CommandRoutes::record_failure(std::string_view command, const std::string& kept,
                                   const std::vector<base::Diagnostic>& errors) {
  const base::Diagnostic& first = *terms::first_error(errors);
  base::Code code = first.code;
  std::string words = terms::refusal(first, model.decimal_separator());
  if (code == "command_disabled") {
    const CommandAvailability again = model.command_availability(command, kept);
    if (!again.available && !again.reason.empty()) {
      words = again.reason;
      if (again.code) code = *again.code;
    }
  }
  const bool copy_name_case =
      model.acting_field.empty() && (code == "fork_name_invalid" || code == "fork_name_taken") && !model.copy_name_field().empty();
  std::vector<std::filesystem::path> paths;
  if (command == "notice.openFolder" && kept == "refusal" && model.refusal) {
    paths = model.refusal->paths;
  } else if (command == "report.print") {
    for (const base::DiagnosticParameter& parameter : first.parameters) {
      if (parameter.name == "path" && !parameter.value.empty()) paths.emplace_back(parameter.value);
    }
  }
  model.notices.copied_paths = 0;
  Refusal made;
  made.text = terms::refused(model.refusal_label(command, kept), words);
  made.code = code;
  made.command = std::string(command);
  made.paths = std::move(paths);
  if (copy_name_case) {
    made.field = model.copy_name_field();
    made.typed = !kept.empty() ? kept : model.dialogs.copy_name_open ? model.dialogs.copy_name : model.session_copy_name();
  } else {
    made.field = model.acting_field;
    made.typed = model.acting_value;
  }
  model.refusal = std::move(made);
  model.journal(JournalEntry::Kind::refusal, std::string(command), model.refusal->text);
  model.refusal->sequence = model.journal_log.last_sequence();
  // The export question asks instead of a refusal.
  if (model.dialogs.export_question && code == "export_overwrite_confirmation_required") {
    model.refusal.reset();
  } else if (is_file_command(command)) {
    const bool of_project = command.starts_with("project.") && command != "project.exportArtifact";
    const std::filesystem::path file =
        !kept.empty() ? std::filesystem::path(kept)
                      : (of_project || command == "recovery.accept" ? model.project_path : model.export_path);
    note_file_refusal(model, file, errors);
  }
}

void WorkstationModel::name_latest_change() {
  const std::string undo_label = application.undo_label();
  notices.change_words = undo_label.empty() ? std::string("a change") : terms::action_name(undo_label);
}

base::Expected<void> WorkstationModel::dispatch(std::string_view command, std::string argument) {
  // The diagnostics panel's details.
  if (command == "diagnostics.details" && argument == "off") {
    diagnostics_details = false;
    return {};
  }
  if (command != "diagnostics.details") diagnostics_details = false;

  // Requests the drawing answers, and dropping what was typed in the angle
  // field, reach no gate and keep the bookkeeping as it is.
  if (command == "viewport.more") {
    viewport_requests.push_back(ViewportRequest{"more", ""});
    return {};
  }
  if (command == "view.headerOverflow") {
    if (!drawn.header_overflow.empty()) request_scroll(drawn.header_overflow.front());
    return {};
  }
  if (command == "tier.cancelAngle") {
    if (!angle_control) {
      return std::unexpected(std::vector<base::Diagnostic>{detail::shell_error("no_active_numeric_field", "")});
    }
    angle_control->cancel();
    return {};
  }

  // Keyboard menus walk before any gate; any other command ends a walk.
  if (command.starts_with("menu.")) return menu_command(command, argument);
  if (focus_graph.domain() == FocusDomain::menu) leave_menu();

  // The gate: a command that is not the open session's own, or one that a
  // dialog holds, must be available now.
  const bool session_command = is_session_command(command);
  const bool modal_was_open = modal_open();
  const bool modal = modal_was_open || opens_modal(command, argument);
  if (!session_command || modal) {
    const CommandAvailability availability = command_availability(command, "");
    if (!availability.available && (in_session() || starts_live_command(command) || modal)) {
      const base::Code code = availability.code.value_or(base::Code("live_facet_blocked"));
      Refusal made;
      made.text = terms::refused(refusal_label(command, argument), availability.reason);
      made.code = code;
      refusal = std::move(made);
      journal(JournalEntry::Kind::refusal, std::string(command), refusal->text);
      refusal->sequence = journal_log.last_sequence();
      base::Code returned = code;
      if (!modal) returned = code == "design_busy" ? base::Code("design_busy") : base::Code("live_facet_blocked");
      return std::unexpected(std::vector<base::Diagnostic>{detail::shell_error(returned, std::string(command))});
    }
  }

  // Panel moves keep the bookkeeping as it is.
  if (command == "view.previousPanel") return move_panel(true);
  if (command == "view.nextPanel") return move_panel(false);

  // What the selection showed while a dialog stood over the window; see the
  // focus below.
  const std::string shown_under_dialog = modal_was_open ? shown().focus : std::string();

  // What the previous command left behind.
  angle_edit.consequence_tier.reset();
  angle_edit.lost_meets.clear();
  angle_edit.uncovered_blank_faces.clear();
  const std::uint64_t before = journal_log.last_sequence();
  std::optional<PickingNotice> notice = std::exchange(notices.picking_notice, std::nullopt);
  const std::uint64_t token = application.history_token();

  // The command.
  const std::string kept = argument;
  base::Expected<void> result = dispatch_command(command, std::move(argument));

  // The latest change, named.
  if (result && application.history_token() != token) {
    const std::string undo_label = application.undo_label();
    if (undo_label.empty() || command == "edit.undo") {
      const std::string_view label = terms::command_label(command);
      notices.change_words = label.empty() ? std::string("a change") : std::string(label);
      if (command == "project.importDesign") {
        notices.change_words += " (" + detail::path_text(std::filesystem::path(kept).filename()) + ")";
      }
    } else {
      name_latest_change();
    }
  }
  // A failed command keeps the notice that was shown.
  if (!result && !notices.picking_notice) notices.picking_notice = std::move(notice);

  const bool recorded_here = refusal && refusal->sequence > before;
  if (result) {
    CommandRoutes{*this}.after_success(command, kept);
  } else if (!result.error().empty() && result.error().front().code != "live_facet_blocked" && !recorded_here) {
    CommandRoutes{*this}.record_failure(command, kept, result.error());
  }

  // The focus follows.
  const bool recorded_with_paths = refusal && refusal->sequence > before && !refusal->paths.empty();
  if (result) {
    if (command_effect(command) != CommandEffect::start) {
      rebuild_focus_graph();
      // A dialog that closed has handed the keyboard back to the node that
      // had it when the dialog opened: a tree row or the facet table the
      // user was walking, not the row of the selected tier. Only a command
      // that changed what is selected (a new design, a copy) moves it on.
      const bool handed_back =
          modal_was_open && !modal_open() && shown().focus == shown_under_dialog;
      if (!handed_back) follow_shown_focus();
    }
  } else if (recorded_with_paths) {
    rebuild_focus_graph();
  }
  follow_view_intent();

  // Scrolling, outside sessions.
  if (!in_session()) {
    if (result && notices.notice_paths_shown && !export_words().empty()) {
      request_scroll(std::string(ids::inspector_export));
    } else if (!result && refusal && refusal->sequence > before && refusal->field.empty()) {
      request_scroll(std::string(ids::inspector_refusal));
    }
  }
  return result;
}

}  // namespace orvel::shell
