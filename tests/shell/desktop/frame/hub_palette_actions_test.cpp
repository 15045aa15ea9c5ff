// What the workstation does with a palette command or a hub choice, over a
// real model: workspace tabs, dialogs asked for, commands the model runs
// without refusing them, and starter cuts added as designs of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
namespace kind = detail::hub_action;

struct ActionRig {
  ActionRig() {
    // The optical workspace is set first because panel memory starts in the design workspace: a
    // command that shows the design workspace then makes a visible change, and one that should
    // leave the workspace alone is seen to do so.
    panels.workspace = Workspace::optics;
    // The two folders differ so that a dialog request shows which one it was given: opening and
    // importing take the first, exporting the second.
    panels.preferences.open_directory = "/cuts/open";
    panels.preferences.export_directory = "/cuts/export";
  }
  void palette(std::string_view command) {
    detail::carry_out_palette_command(command, station.model, panels, record);
  }
  void hub(const detail::WelcomeHubAction& action) {
    detail::carry_out_hub_action(action, station.model, panels, record);
  }
  // Adds one for each diagnostic of severity "error"; other severities are passed over, so a zero
  // here does not mean that the model reported nothing.
  std::size_t errors() const {
    std::size_t count = 0;
    for (const ShellDiagnostic& diagnostic : station.model.diagnostics()) count += diagnostic.severity == "error";
    return count;
  }

  shell::testing::Workstation station;
  detail::PanelMemory panels;
  std::vector<detail::DialogAsk> asked;
  // The lambda holds `this`, so a copied rig would go on recording into the original's `asked`;
  // each test makes its rig in place.
  detail::AskDialog record = [this](const detail::DialogAsk& ask) { asked.push_back(ask); };
};

// Runs each command on its own rig and checks all four effects every time, so a command that does
// its own work but also opens the hub or requests a dialog fails too. The unknown command at the
// end of the table must change nothing.
TEST(PaletteCommands, WorkspacesWelcomeAndDialogs) {
  struct Case {
    const char* command;
    Workspace workspace;
    std::optional<detail::DialogAsk> ask;
    bool welcome = false;
  };
  const std::vector<Case> cases = {
      {"mode.design", Workspace::design, std::nullopt},
      {"mode.cut_studio", Workspace::cut, std::nullopt},
      {"mode.optical_lab", Workspace::optics, std::nullopt},
      {"mode.rough", Workspace::rough, std::nullopt},
      {"mode.rough_wizard", Workspace::rough, std::nullopt},
      {"mode.library", Workspace::library, std::nullopt},
      {"mode.bench", Workspace::bench, std::nullopt},
      {"app.welcome", Workspace::optics, std::nullopt, true},
      {"dialog.open", Workspace::optics, detail::DialogAsk{"project.open", false, "/cuts/open"}},
      {"dialog.import", Workspace::optics, detail::DialogAsk{"project.importDesign", false, "/cuts/open"}},
      {"dialog.pdf", Workspace::optics, detail::DialogAsk{"report.exportPdf", true, "/cuts/export"}},
      {"no.such.command", Workspace::optics, std::nullopt},
  };
  for (const Case& c : cases) {
    ActionRig rig;
    rig.panels.workspace = Workspace::optics;
    rig.palette(c.command);
    EXPECT_EQ(rig.panels.workspace, c.workspace) << c.command;
    EXPECT_EQ(rig.panels.welcome.open, c.welcome) << c.command;
    // "mode.rough" and "mode.rough_wizard" end in the same workspace; this flag alone tells them
    // apart, and it must stay false for every other command.
    EXPECT_EQ(rig.panels.rough.wizard_requested, std::string_view(c.command) == "mode.rough_wizard") << c.command;
    if (c.ask) {
      // Stops the test unless exactly one dialog was requested, since front() on an empty list is
      // undefined.
      ASSERT_EQ(rig.asked.size(), 1u) << c.command;
      EXPECT_EQ(rig.asked.front(), *c.ask) << c.command;
    } else {
      EXPECT_TRUE(rig.asked.empty()) << c.command;
    }
  }
}

TEST(PaletteCommands, CameraRowsTurnTheCameraWithoutRefusal) {
  const std::pair<const char*, const char*> cases[] = {{"cmd.view.crown", "Crown"},
                                                       {"cmd.view.pavilion", "Pavilion"},
                                                       {"cmd.view.profile", "Profile"},
                                                       {"cmd.view.threeQuarter", "3/4"}};
  for (const auto& [command, view] : cases) {
    // Viewport requests already waiting are taken and dropped before the command runs, so the
    // single request counted afterwards is the command's own.
    ActionRig rig;
    (void)rig.station.model.take_viewport_requests();
    const std::size_t diagnostics = rig.station.model.diagnostics().size();
    // Marks the journal's position so that only entries written from here on are searched for a
    // refusal.
    const std::uint64_t journal_mark = rig.station.model.journal_sequence();
    rig.palette(command);
    for (const JournalEntry& entry : rig.station.model.journal_since(journal_mark)) {
      EXPECT_NE(entry.kind, JournalEntry::Kind::refusal) << command << ": " << entry.words;
    }
    const std::vector<ViewportRequest> requests = rig.station.model.take_viewport_requests();
    ASSERT_EQ(requests.size(), 1u) << command;
    EXPECT_EQ(requests.front().verb, "view") << command;
    EXPECT_EQ(requests.front().argument, view) << command;
    // Compares the whole count rather than errors(), so a new diagnostic of any severity fails the
    // case.
    EXPECT_EQ(rig.station.model.diagnostics().size(), diagnostics) << command;
    EXPECT_EQ(rig.panels.workspace, Workspace::optics) << command;  // the camera keeps the workspace
  }
}

// Each command must do two things: move the rig from the optical workspace to the design one, and
// leave its session open in the model.
TEST(PaletteCommands, DesignRowsShowTheDesignWorkspaceAndStartTheirSessions) {
  {
    ActionRig rig;
    rig.palette("cmd.liveFacet.crown");
    EXPECT_EQ(rig.panels.workspace, Workspace::design);
    EXPECT_NE(rig.station.model.live_facet(), nullptr);
    EXPECT_EQ(rig.errors(), 0u);
  }
  for (const char* command : {"cmd.transform.tangentRatio", "cmd.transform.outlineStretch", "cmd.transform.regear"}) {
    // A new rig for each command, because a session left open by the previous one would satisfy
    // the null check below.
    ActionRig rig;
    rig.palette(command);
    EXPECT_EQ(rig.panels.workspace, Workspace::design) << command;
    EXPECT_NE(rig.station.model.transform_session(), nullptr) << command;
    EXPECT_EQ(rig.errors(), 0u) << command;
  }
}

TEST(HubActions, EveryKindDoesWhatItSays) {
  struct Case {
    std::int32_t kind;
    Workspace workspace;
    std::optional<detail::DialogAsk> ask;
  };
  const std::vector<Case> cases = {
      {kind::none, Workspace::optics, std::nullopt},
      {kind::dismissed, Workspace::optics, std::nullopt},
      {kind::open_project, Workspace::optics, detail::DialogAsk{"project.open", false, "/cuts/open"}},
      {kind::import_design, Workspace::optics, detail::DialogAsk{"project.importDesign", false, "/cuts/open"}},
      {kind::new_parametric_cut, Workspace::cut, std::nullopt},
      {kind::best_cut_for_rough, Workspace::rough, std::nullopt},
      {kind::library, Workspace::library, std::nullopt},
      {kind::bench_mode, Workspace::bench, std::nullopt},
  };
  for (const Case& c : cases) {
    ActionRig rig;
    // The fields after the kind are a path, the file's kind and a card index. They stay blank or
    // zero here; recent files and starter cuts, which need them, have tests of their own.
    rig.hub({c.kind, "", "", 0});
    EXPECT_EQ(rig.panels.workspace, c.workspace) << c.kind;
    EXPECT_EQ(rig.panels.rough.wizard_requested, c.kind == kind::best_cut_for_rough) << c.kind;
    if (c.ask) {
      ASSERT_EQ(rig.asked.size(), 1u) << c.kind;
      EXPECT_EQ(rig.asked.front(), *c.ask) << c.kind;
    } else {
      EXPECT_TRUE(rig.asked.empty()) << c.kind;
    }
  }
}

TEST(HubActions, RecentFilesOpenByTheirKind) {
  const test_support::TemporaryFolder folder("orvel-hub-recent-open");
  const fs::path project_file = folder.path() / "kept.korvand";
  {
    // A project of two designs, so that opening it shows.
    ActionRig saver;
    // The starter list must be filled before the choice, since the action's index picks a card
    // from it.
    saver.panels.welcome.starters = detail::choose_starter_cuts(authoring::builtin_library_entries());
    saver.hub({kind::starter_cut, "", "", 0});
    // The rig's own design plus the starter cut makes two.
    ASSERT_EQ(saver.station.application.project().designs.size(), 2u);
    ASSERT_TRUE(saver.station.model.dispatch("project.save", project_file.string()));
  }
  {
    ActionRig rig;
    // Nothing exists at this path: a rough mesh is only left as the pending path, with the rough
    // workspace shown.
    rig.hub({kind::recent_file, "/rough/crystal.stl", "rough", 0});
    EXPECT_EQ(rig.panels.workspace, Workspace::rough);
    ASSERT_TRUE(rig.panels.rough.pending_path.has_value());
    EXPECT_EQ(*rig.panels.rough.pending_path, fs::path("/rough/crystal.stl"));
  }
  {
    ActionRig rig;
    // The count separates opening from adding: the saved project's two designs replace this single
    // one and give 2, where joining them to it would give 3.
    ASSERT_EQ(rig.station.application.project().designs.size(), 1u);
    rig.hub({kind::recent_file, project_file.string(), "project", 0});
    EXPECT_EQ(rig.errors(), 0u);
    EXPECT_EQ(rig.station.application.project().designs.size(), 2u);
  }
  {
    // A Work already added to, so that the import joins it rather than
    // replacing the untouched starter design.
    ActionRig rig;
    ASSERT_TRUE(rig.station.model.add_generated_design(*authoring::builtin_library_entries().front().design));
    // Counted after the generated design went in, so the import alone must account for the one
    // more expected below.
    const std::size_t before = rig.station.application.project().designs.size();
    const fs::path design = fs::path(ORVEL_SHELL_DESKTOP_TEST_DATA) / "small.asc";
    rig.hub({kind::recent_file, design.string(), "asc", 0});
    EXPECT_EQ(rig.station.application.project().designs.size(), before + 1);
  }
}

TEST(HubActions, EachStarterClickAddsADesignOfItsOwn) {
  ActionRig rig;
  rig.panels.welcome.starters = detail::choose_starter_cuts(authoring::builtin_library_entries());
  // Four cards mean indices 0 to 3, which makes the 4 used below the first one out of range.
  ASSERT_EQ(rig.panels.welcome.starters.size(), 4u);
  const std::size_t before = rig.station.application.project().designs.size();
  rig.hub({kind::starter_cut, "", "", 1});
  rig.hub({kind::starter_cut, "", "", 1});
  rig.hub({kind::starter_cut, "", "", 4});  // no such card
  const auto& designs = rig.station.application.project().designs;
  // Three clicks but only two new designs. With one design at the start they sit at indices 1 and
  // 2, and the size is asserted before those are read.
  ASSERT_EQ(designs.size(), before + 2);
  EXPECT_NE(designs[before].id, designs[before + 1].id);
  // The added design also gets an id different from the library entry it came from.
  EXPECT_NE(designs[before].id, rig.panels.welcome.starters[1].design->id);
  // The click on the missing card is passed over without an error diagnostic.
  EXPECT_EQ(rig.errors(), 0u);

  // An entry without its design adds nothing.
  rig.panels.welcome.starters[0].design.reset();
  rig.hub({kind::starter_cut, "", "", 0});
  EXPECT_EQ(rig.station.application.project().designs.size(), before + 2);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
