// What the workstation does with the palette's command and the hub's
// choice.
#include <array>
#include <string>

#include "domain/domain.hpp"
#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/workspaces.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Turns a palette command id or a welcome hub choice into a workspace change, a model dispatch or
// a file dialog. A palette id is looked up in the workspace table, then in the dispatch table,
// then in a chain of single cases, and the first match ends the search; a hub choice goes through
// one switch. Both paths write the workspace and pending requests into the same PanelMemory and
// ask for dialogs through the same callback. An id or kind that matches nothing changes nothing.
struct Dispatched {
  std::string_view id;
  std::string_view command;
  std::string_view argument;
  bool to_design = true;  // shows the Design workspace first
};

// The transform rows start the model's own stretch and gear sessions; the
// camera rows name the views as the viewport command knows them.
constexpr std::array<Dispatched, 14> dispatched_rows{{
    {"cmd.design.new", "design.new", ""},
    {"cmd.liveFacet.pavilion", "liveFacet.new", "pavilion"},
    {"cmd.liveFacet.crown", "liveFacet.new", "crown"},
    {"cmd.liveFacet.girdle", "liveFacet.new", "girdle"},
    {"cmd.transform.tangentRatio", "transform.tangentRatio", ""},
    {"cmd.transform.outlineStretch", "transform.stretch", ""},
    {"cmd.transform.regear", "transform.gear", ""},
    {"cmd.tools.sizeAndWeight", "tools.sizeAndWeight", ""},
    {"cmd.edit.undo", "edit.undo", "", false},
    {"cmd.edit.redo", "edit.redo", "", false},
    {"cmd.view.crown", "viewport.view", "Crown", false},
    {"cmd.view.pavilion", "viewport.view", "Pavilion", false},
    {"cmd.view.profile", "viewport.view", "Profile", false},
    {"cmd.view.threeQuarter", "viewport.view", "3/4", false},
}};

struct WorkspaceRow {
  std::string_view id;
  Workspace workspace;
};
// Keep the array size equal to the number of rows: a spare row would have an empty id and so match
// an empty command. Two ids lead to the rough workspace, and carry_out_palette_command tells them
// apart.
constexpr std::array<WorkspaceRow, 7> workspace_rows{{
    {"mode.design", Workspace::design},
    {"mode.cut_studio", Workspace::cut},
    {"mode.optical_lab", Workspace::optics},
    {"mode.rough", Workspace::rough},
    {"mode.rough_wizard", Workspace::rough},
    {"mode.library", Workspace::library},
    {"mode.bench", Workspace::bench},
}};

// An empty callback is allowed and drops the request. The second field is false here and true for
// the PDF export, which also starts in the export folder instead of the open folder.
void ask_open(const AskDialog& ask, std::string command, const std::string& folder) {
  if (ask) ask({std::move(command), false, folder});
}

}  // namespace

bool welcome_opens_at_start(const WelcomeStart& start) {
  // Any non-empty value counts, even "0", and it overrides all the conditions below. The null test
  // must come first because the next one reads a character.
  if (start.open_welcome != nullptr && start.open_welcome[0] != '\0') return true;
  return start.interactive && !start.project_given && !start.import_given && start.show_on_startup;
}

void carry_out_palette_command(std::string_view command, WorkstationModel& model, PanelMemory& panels,
                               const AskDialog& ask) {
  for (const WorkspaceRow& row : workspace_rows) {
    if (row.id == command) {
      panels.workspace = row.workspace;
      // "mode.rough" and "mode.rough_wizard" show the same workspace; only the second leaves this
      // request for the wizard.
      if (command == "mode.rough_wizard") panels.rough.wizard_requested = true;
      return;
    }
  }
  for (const Dispatched& row : dispatched_rows) {
    if (row.id != command) continue;
    // The switch comes before the dispatch and does not depend on its result, so a refused command
    // still leaves the user in Design. Undo, redo and the camera rows keep the current workspace.
    if (row.to_design) panels.workspace = Workspace::design;
    (void)model.dispatch(row.command, std::string(row.argument));
    return;
  }
  if (command == "cmd.view.presentation") {
    panels.workspace = Workspace::design;
    (void)model.dispatch("view.presentation", "");
  } else if (command == "app.welcome") {
    panels.welcome.open = true;
  } else if (command == "dialog.open") {
    ask_open(ask, "project.open", panels.preferences.open_directory);
  } else if (command == "dialog.import") {
    ask_open(ask, "project.importDesign", panels.preferences.open_directory);
  } else if (command == "dialog.pdf") {
    if (ask) ask({"report.exportPdf", true, panels.preferences.export_directory});
  }
}

void carry_out_hub_action(const WelcomeHubAction& action, WorkstationModel& model, PanelMemory& panels,
                          const AskDialog& ask) {
  switch (action.kind) {
    case hub_action::open_project:
      ask_open(ask, "project.open", panels.preferences.open_directory);
      break;
    case hub_action::import_design:
      ask_open(ask, "project.importDesign", panels.preferences.open_directory);
      break;
    case hub_action::recent_file:
      // A rough file is not dispatched to the model: its path is left in the panel memory for the
      // rough workspace. Of the other kinds, "project" is opened and anything else is imported as
      // a design.
      if (action.file_kind == "rough") {
        panels.workspace = Workspace::rough;
        panels.rough.pending_path = std::filesystem::path(action.path);
      } else {
        (void)model.dispatch(action.file_kind == "project" ? "project.open" : "project.importDesign", action.path);
      }
      break;
    case hub_action::starter_cut: {
      const std::vector<authoring::LibraryEntry>& starters = panels.welcome.starters;
      // The index comes from the hub's choice, so it is checked against the current list before
      // use. An index past the end, or a starter without a design, adds nothing.
      if (action.starter >= starters.size() || !starters[action.starter].design) break;
      // Each click adds a design of its own.
      (void)add_library_copy(model, *starters[action.starter].design);
      break;
    }
    case hub_action::new_parametric_cut:
      panels.workspace = Workspace::cut;
      break;
    case hub_action::best_cut_for_rough:
      panels.workspace = Workspace::rough;
      // Sets the same request as the palette's "mode.rough_wizard", so both routes end in the same
      // state.
      panels.rough.wizard_requested = true;
      break;
    case hub_action::library:
      panels.workspace = Workspace::library;
      break;
    case hub_action::bench_mode:
      panels.workspace = Workspace::bench;
      break;
    default:
      break;
  }
}

}  // namespace orvel::shell::desktop::detail
