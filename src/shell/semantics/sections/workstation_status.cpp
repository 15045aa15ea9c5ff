// The panels that say how the program itself is doing rather than what the
// design is: what draws the stone and the shell's diagnostics, the work
// status (what the cutting steps leave out, where Replay stands and, at the
// bench, the rough, the machine and the instructions) and the background job.


#include "base/base.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/status_sections.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

// Searches the workspace's list of status rows for one row number. The work status asks for row 0,
// which brings in the bench's rows. A workspace with an empty list shows none of them.
bool shows_rows(Workspace workspace, std::int32_t row) {
  const std::vector<std::int32_t>& rows = workspace_spec(workspace).status_rows;
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// Whether the menu item with this node id sits directly in a top-level menu
// of the menus shown (not inside a submenu), so a diagnostic may point at it.
bool directly_in_a_menu(const WorkspaceSpec& shown, std::string_view node_id) {
  for (const MenuSpec& menu : shown.menus) {
    std::vector<std::string> submenus;
    for (const MenuItemSpec& item : menu.items) {
      // An entry without a command is a submenu. Its node id is kept because items name their
      // parent by that id.
      if (item.command.empty()) submenus.push_back(menu_item_node_id(item));
    }
    for (const MenuItemSpec& item : menu.items) {
      // A match inside a submenu does not end the search: a later item or another menu may carry
      // the same id in plain sight.
      if (menu_item_node_id(item) != node_id) continue;
      // An item whose parent is no submenu of this menu lands in the menu.
      if (item.parent.empty() ||
          std::find(submenus.begin(), submenus.end(), item.parent) == submenus.end()) {
        return true;
      }
    }
  }
  return false;
}

// Both word forms bring their own leading space, because none is added here. Zero takes the second
// form: 0 gives "0 steps", 1 gives "1 step".
std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + std::string(count == 1 ? one : many);
}

}  // namespace

// Builds the panel from top to bottom: what draws the stone, the Details button, the rows that
// button opens, then one row for each shell diagnostic. The first two are there in every case, so
// the panel is never empty.
Node StatusSections::diagnostics_section() const {
  Node panel = detail::panel_node(std::string(ids::diagnostics), "Diagnostics", Role::panel);

  Node renderer = detail::status_node(std::string(ids::diagnostics_renderer), "Renderer", {});
  // The fallback is tested first, so the question about a software adapter is asked only when the
  // reference view is not in use. The details below branch on the same flag and must agree with
  // this line.
  if (model.render_status.fallback) {
    renderer.value = "Reference view (no GPU)";
    renderer.description = "No GPU: reference view; the gem preview needs the GPU renderer.";
  } else if (model.software_adapter()) {
    renderer.value = "On a software adapter";
    renderer.description =
        "The GPU renderer draws on a software adapter (the CPU): the graphics library reports the adapter as a "
        "CPU, so no GPU is used.";
  } else {
    renderer.value = "Drawn with the GPU";
  }
  panel.children.push_back(std::move(renderer));

  Node details;
  details.id = ids::diagnostics_details;
  details.role = Role::button;
  details.name = "Details";
  // The value here, the selected state and the extra rows below all read the same flag, so the
  // button cannot say "shown" while the rows are missing.
  details.value = model.diagnostics_details ? "shown" : "";
  details.description =
      "Shows or hides what draws the stone: the presenter, and the GPU's adapter or why the GPU is not used.";
  details.states = {State::enabled};
  if (model.diagnostics_details) details.states.push_back(State::selected);
  details.actions = {ActionKind::invoke};
  details.bindings = {{ActionKind::invoke, "diagnostics.details", "", false}};
  panel.children.push_back(std::move(details));

  if (model.diagnostics_details) {
    if (model.render_status.fallback) {
      // In the reference view the presenter's name comes from the renderer's words if they hold
      // one, otherwise from the render status. The reason below has a fixed text to fall back on,
      // so neither a missing name nor a missing reason drops its row.
      panel.children.push_back(detail::status_node(
          std::string(ids::diagnostics_presenter), "Presenter",
          model.renderer_words.software_adapter_name.empty() ? model.render_status.adapter : model.renderer_words.software_adapter_name));
      panel.children.push_back(detail::status_node(std::string(ids::diagnostics_no_gpu), "GPU not used",
                                                   model.renderer_words.software_adapter_reason.empty()
                                                       ? std::string("no GPU renderer started")
                                                       : model.renderer_words.software_adapter_reason));
    } else {
      panel.children.push_back(
          detail::status_node(std::string(ids::diagnostics_presenter), "Presenter", "the GPU renderer"));
      // The backend's words are joined without a separator, so they have to bring their own space
      // or punctuation.
      std::string adapter = model.render_status.adapter + model.backend_words();
      if (model.software_adapter()) adapter += ", on a software adapter (the CPU)";
      panel.children.push_back(
          detail::status_node(std::string(ids::diagnostics_adapter), "GPU", std::move(adapter)));
    }
  }

  for (std::size_t i = 0; i < model.shell_diagnostics.size(); ++i) {
    const ShellDiagnostic& diagnostic = model.shell_diagnostics[i];
    Node row;
    // The id is made from the code and the position in the list, since the code alone would not
    // tell two diagnostics of the same kind apart. A row's position can therefore matter to
    // whoever looks it up by id.
    row.id = ids::diagnostic_row(diagnostic.code.string(), i);
    row.role = Role::diagnostic;
    row.name = terms::diagnostic_title(diagnostic.code.text());
    row.value = diagnostic.severity;
    row.description = diagnostic.message;
    row.states = {State::read_only};
    // A diagnostic without an action stays a plain read-only row: it gets no invoke action, no
    // binding and no link to a menu.
    if (!diagnostic.action.empty()) {
      // Invoking the row runs its action; it is linked to the menu item only
      // where the menu holds that item in plain sight.
      row.actions = {ActionKind::invoke};
      row = detail::bound_as_built(std::move(row), ActionKind::invoke, diagnostic.action, "", false);
      // The menu item's id is worked out from the action and then looked up in the menus shown
      // now, so the same diagnostic can be linked under one set of menus and unlinked under
      // another.
      std::string item = ids::command_item(diagnostic.action);
      if (directly_in_a_menu(model.menus_shown(), item)) {
        row.relations.push_back({RelationKind::controls, std::move(item)});
      }
    }
    panel.children.push_back(std::move(row));
  }
  return panel;
}

// Puts the rows in a fixed order: tiers left out, the bench's machine and instruction rows, the
// last export, Replay with its notice, then the bench's session rows. The bench flag is read once
// and governs both bench blocks, which stand on either side of Replay.
Node StatusSections::work_status_section() const {
  Node panel = detail::panel_node(std::string(ids::work_status), "Work status", Role::panel);
  const bool bench_rows = shows_rows(model.workstation_layout.workspace, 0);
  const domain::Design* design = model.application.current_design();
  const project::Project& project = model.application.project();

  if (design != nullptr) {
    // With no faces known for the stone the whole check is skipped. Without this guard an empty
    // set would leave no tier reaching the stone, and every tier would be listed as cut away.
    if (const std::set<std::string>& faces = model.faces_on_stone(design->id); !faces.empty()) {
      const std::set<base::TierId> reaching =
          detail::tiers_on_stone(domain::expanded(*design)->facets, faces);
      std::string left_out;
      for (const domain::Tier& tier : design->tiers) {
        // Preform tiers belong to the blank and are expected to disappear, so they are not
        // reported here; the Replay line speaks of them instead. Two other tiers A and B that miss
        // the stone give "A (cut away); B (cut away)".
        if (tier.kind == domain::TierKind::preform || reaching.contains(tier.id)) continue;
        if (!left_out.empty()) left_out += "; ";
        left_out += domain::tier_label(tier) + " (cut away)";
      }
      if (!left_out.empty()) {
        panel.children.push_back(detail::status_node(
            std::string(ids::work_instructions_left_out), "Left out of the cutting steps", std::move(left_out)));
      }
    }
  }

  if (bench_rows) {
    panel.children.push_back(detail::status_node(std::string(ids::work_envelope), "Rough",
                                                 detail::envelope_token(project.envelope_kind)));
    const std::optional<machine::FrozenPin>& pin = project.machine_profiles.active;
    // There are three cases: no active pin reads "none pinned", a pin with a machine id shows that
    // id, and a pin without one reads "detached".
    panel.children.push_back(detail::status_node(std::string(ids::work_machine_pin), "Machine",
                                                 !pin              ? std::string("none pinned")
                                                 : pin->machine_id ? pin->machine_id->to_string()
                                                                   : std::string("detached")));
    const std::optional<machine::LinkState> link = model.application.machine_link_state();
    panel.children.push_back(
        detail::status_node(std::string(ids::work_machine_link), "Machine connection",
                            link ? std::string(machine::token(*link)) : std::string("none")));
    // These texts stand when no instruction package exists. With a package that has no rows, and
    // no current bench row, the first three stay and only the package text is replaced.
    std::string exact = "none";
    std::string set = "none";
    std::string row = "not started";
    std::string package = "none (build the cutting instructions to see them)";
    if (const std::optional<instruction::InstructionPackage>& current =
            project.instruction_packages.current) {
      package = current->id.to_string() + ":" + std::to_string(current->version) + ":" +
                current->fingerprint;
      // The bench's current row comes first, and its angles are already in degrees. If the bench
      // has none to give, the package's first row stands in; its angles are in radians and go
      // through degrees_text. Mixing up the two sources would show angles in the wrong unit.
      if (const base::Expected<bench::CurrentRowFacts> facts = model.application.bench_current_row()) {
        exact = base::stable_double(facts->exact_angle_degrees);
        set = base::stable_double(facts->set_angle_degrees);
        row = facts->row_id;
      } else if (!current->rows.empty()) {
        const instruction::InstructionRow& first = current->rows.front();
        exact = detail::degrees_text(first.exact_angle_radians);
        set = detail::degrees_text(first.set_angle_radians);
        row = first.sequence_entry_id.to_string();
      }
    }
    panel.children.push_back(
        detail::status_node(std::string(ids::work_instruction_exact_angle), "Exact angle", std::move(exact)));
    panel.children.push_back(
        detail::status_node(std::string(ids::work_instruction_set_angle), "Set angle", std::move(set)));
    panel.children.push_back(
        detail::status_node(std::string(ids::work_instruction_sequence), "Bench row", std::move(row)));
    panel.children.push_back(
        detail::status_node(std::string(ids::work_instruction_package), "Instruction package", std::move(package)));
  }

  if (std::string words = model.export_words(); !words.empty()) {
    panel.children.push_back(
        detail::status_node(std::string(ids::work_export), "Last export", export_line(std::move(words))));
    // The description is set on the node just added, so nothing may be pushed between the two
    // statements or the renames would land on another row.
    panel.children.back().description = model.export_renames();
  }

  panel.children.push_back(detail::status_node(std::string(ids::work_replay), "Replay", replay_words()));
  if (!model.following.replay_notice.empty()) {
    Node notice = detail::status_node(std::string(ids::work_replay_notice), "Selection", model.following.replay_notice);
    // The words of the notice vary, while the code stays the same and identifies the row whatever
    // it says.
    notice.code = base::Code("notice.replay_selection");
    panel.children.push_back(std::move(notice));
  }

  if (bench_rows) {
    const bench::BenchDocument& bench = model.application.bench();
    panel.children.push_back(detail::status_node(
        std::string(ids::work_bench_session_cheater), "Session cheater",
        bench.session_cheater.empty() ? std::string("none") : bench.session_cheater));
    panel.children.push_back(
        detail::status_node(std::string(ids::work_bench_session_grit), "Session grit",
                            bench.session_grit.empty() ? std::string("none") : bench.session_grit));
    // An unknown dop state is worded here instead of passing its token on, in the same way as an
    // empty cheater or grit reads "none".
    panel.children.push_back(detail::status_node(std::string(ids::work_bench_half_on_dop), "Dop",
                                                 bench.half_on_dop != bench::HalfOnDop::unknown
                                                     ? std::string(bench::token(bench.half_on_dop))
                                                     : std::string("not recorded")));
  }
  return panel;
}

// Composes one line from the replay facts, such as "step 3 of 12: " followed by the step's label,
// angle, indexes, instruction and mark. Without a current step it stops after the count, and the
// note on the blank may still follow.
std::string StatusSections::replay_words() const {
  const domain::Design* design = model.application.current_design();
  if (design == nullptr) return "no design";
  const application::ReplayFacts facts = model.application.replay_facts(design->id);
  // This returns before the note on the blank is reached, so an unstarted replay says nothing of
  // blank faces. A design of one step reads "not started (1 step)".
  if (facts.steps_done == 0) return "not started (" + plural(facts.step_count, " step)", " steps)");
  std::string words =
      "step " + std::to_string(facts.steps_done) + " of " + std::to_string(facts.step_count);
  if (const std::optional<plan::CutStep>& step = facts.current_step) {
    // The mast angle is kept in radians and turned into degrees for the text. The angle and the
    // indexes are both written in the model's locale.
    words += ": " + step->label + " at " +
             quantities::text(quantities::Quantity::angle,
                              base::degrees(step->mast_angle), model.locale) +
             "°, " + (step->facets.size() == 1 ? "index " : "indexes ");
    std::vector<domain::IndexPosition> positions;
    positions.reserve(step->facets.size());
    for (const plan::StepFacet& facet : step->facets) positions.push_back(facet.position);
    words += quantities::index_list(positions, model.locale);
    if (!step->instruction.empty()) words += "; " + step->instruction;
    if (!step->mark.empty()) words += plan::mark_beside(step->mark);
    // The step's kind is a variant, so get_if gives null for every other kind and the bracketed
    // note is left out.
    if (const auto* built = std::get_if<plan::BuiltThrough>(&step->kind);
        built != nullptr && !built->words.empty()) {
      words += " (" + built->orvel_note() + ")";
    }
  }
  // Whether there is a blank is read from the design's tiers, while what is left of it comes from
  // the replay facts. A design without preform tiers gets no note, even when the replay is
  // complete.
  const bool has_blank =
      std::any_of(design->tiers.begin(), design->tiers.end(),
                  [](const domain::Tier& tier) { return tier.kind == domain::TierKind::preform; });
  if (has_blank)
    words +=
        facts.complete ? "; every blank face is cut away" : "; faces of the virtual blank remain";
  return words;
}

Node StatusSections::job_section() const {
  Node panel = detail::panel_node(std::string(ids::job), "Background job", Role::panel);
  const application::JobStatus status = model.application.job_status();

  Node progress;
  progress.id = ids::job_progress;
  progress.role = Role::progress_bar;
  progress.name = detail::phase_name(status.phase);
  progress.value = base::stable_double(status.progress);
  progress.description = status.job_id;
  // Only the queued and reconstructing phases count as busy. Any other phase makes the bar
  // read-only, though it still shows the phase, progress and job id.
  const bool running = status.phase == application::JobPhase::queued ||
                       status.phase == application::JobPhase::reconstructing;
  progress.states = {running ? State::busy : State::read_only};
  panel.children.push_back(std::move(progress));

  Node cancel;
  cancel.id = ids::job_cancel;
  cancel.role = Role::button;
  cancel.name = "Cancel job";
  cancel.states = {model.application.command_enabled("job.cancel") ? State::enabled : State::disabled,
                   State::focusable};
  // Invoke and cancel are two ways to the same command, so both are bound to "job.cancel" below.
  // The button stays in the panel and can take the focus even when the command is disabled.
  cancel.actions = {ActionKind::focus, ActionKind::invoke, ActionKind::cancel};
  cancel = detail::bound_as_built(std::move(cancel), ActionKind::invoke, "job.cancel", "", false);
  cancel = detail::activated(std::move(cancel), "job.cancel", "");
  panel.children.push_back(detail::bound_as_built(std::move(cancel), ActionKind::cancel, "job.cancel", "", false));
  return panel;
}

// While the inspector's notice already gives the export's words, the work
// status only names the files and points there.
std::string StatusSections::export_line(std::string words) const {
  const std::optional<application::ExportOutcome> outcome = model.application.last_export();
  // The full words are kept unless the notice with the paths is the one on view: a session, a save
  // notice or a command notice rules that out, and so does the lack of an export outcome.
  // Shortening in those cases would point to words that are not there.
  if (!model.notices.notice_paths_shown || model.in_session() || model.notices.save_notice || !model.notices.command_notice.empty() || !outcome) return words;
  std::vector<std::string> names;
  // When no written files are listed, the outcome's own path supplies the name. The list thus has
  // at least one entry, which front() below relies on.
  if (outcome->written.empty()) {
    names.push_back(detail::path_text(outcome->path.filename()));
  } else {
    for (const std::filesystem::path& path : outcome->written) names.push_back(detail::path_text(path.filename()));
  }
  std::string line = names.front();
  // One file gives its name, two give "a and b", and five give "a … e": from three on, the middle
  // names are dropped to keep the line short.
  if (names.size() == 2) line += " and " + names.back();
  if (names.size() > 2) line += " … " + names.back();
  return line + ", as the notice above says";
}

}  // namespace orvel::shell
