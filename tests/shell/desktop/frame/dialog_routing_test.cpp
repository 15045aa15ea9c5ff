// Finished native dialogs routed by the command that asked for them: the
// studios' pending files, the remembered folders and recent files, and the
// model's diagnostic for a failed operation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/input.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

// Feeds a finished dialog's command and path to route_dialog_selection and checks what changes in
// the model and in the panel memory. No dialog opens: the rig builds the selection by hand, and
// the tests then read the pending paths, the preferences and the model's diagnostics. Each rig
// holds its own Application, model and panels, so rigs share no memory and only files on disk pass
// from one to another. Studio commands leave a path for the studio to pick up, while project and
// import commands do their work within the call.
struct RoutingRig {
  explicit RoutingRig(project::Project project = detail::starter_project())
      : application(std::move(project), instrumentation::Context{}, nullptr,
                    std::vector<base::Diagnostic>{}, nullptr, nullptr) {}
  void route(std::string command, fs::path path) {
    detail::route_dialog_selection({std::move(command), std::move(path)}, model, panels);
  }
  // Only this code is counted, so other diagnostics the model may hold do not disturb a test. The
  // expectations run inside the count: a failure with the wrong severity or text fails the calling
  // test even when the number is right.
  std::size_t failures() const {
    std::size_t count = 0;
    for (const ShellDiagnostic& diagnostic : model.diagnostics()) {
      if (diagnostic.code.text() == "dialog.command_failed") {
        EXPECT_EQ(diagnostic.severity, "error");
        EXPECT_EQ(diagnostic.message, "The selected native-dialog operation failed.");
        ++count;
      }
    }
    return count;
  }

  // Must stay above the model, whose initializer takes it: members are built in declaration order
  // and destroyed in reverse.
  application::Application application;
  WorkstationModel model{application, instrumentation::Context{}};
  detail::PanelMemory panels;
};

TEST(DialogRouting, AnEmptyPathChangesNothing) {
  for (const char* command : {"project.open", "studio.rough.openMesh", "studio.library.scanFolder"}) {
    RoutingRig rig;
    // Taken as a baseline, so the test need not assume that a new model starts without
    // diagnostics.
    const std::size_t diagnostics = rig.model.diagnostics().size();
    rig.route(command, "");
    EXPECT_EQ(rig.model.diagnostics().size(), diagnostics) << command;
    EXPECT_FALSE(rig.panels.rough.pending_path.has_value()) << command;
    EXPECT_FALSE(rig.panels.library.pending_folder.has_value()) << command;
    EXPECT_TRUE(rig.panels.preferences.recent_files.empty()) << command;
  }
}

TEST(DialogRouting, StudioChoicesGoToTheirStudiosAndFolders) {
  RoutingRig rig;
  rig.route("studio.library.scanFolder", "/cuts/library");
  ASSERT_TRUE(rig.panels.library.pending_folder.has_value());
  EXPECT_EQ(*rig.panels.library.pending_folder, fs::path("/cuts/library"));
  EXPECT_EQ(rig.panels.preferences.library_directory, "/cuts/library");

  rig.route("studio.rough.openMesh", "/roughs/pebble.obj");
  ASSERT_TRUE(rig.panels.rough.pending_path.has_value());
  EXPECT_EQ(*rig.panels.rough.pending_path, fs::path("/roughs/pebble.obj"));
  // A file leaves its parent folder behind, "/roughs" from "/roughs/pebble.obj", while the library
  // scan above keeps the chosen folder itself.
  EXPECT_EQ(rig.panels.preferences.rough_directory, "/roughs");
  // One entry after two selections: the scanned folder was not added to the recent files.
  ASSERT_EQ(rig.panels.preferences.recent_files.size(), 1u);
  EXPECT_EQ(rig.panels.preferences.recent_files.front().title, "pebble");
  EXPECT_EQ(rig.panels.preferences.recent_files.front().kind, "rough");

  rig.route("studio.optics.exportStl", "/out/stone.stl");
  EXPECT_EQ(rig.panels.optics.pending_stl_path, fs::path("/out/stone.stl"));
  // Each export format has its own pending path, so choosing an STL must not start an OBJ export
  // as well.
  EXPECT_FALSE(rig.panels.optics.pending_obj_path.has_value());
  EXPECT_EQ(rig.panels.preferences.export_directory, "/out");
  rig.route("studio.optics.exportObj", "/obj/stone.obj");
  EXPECT_EQ(rig.panels.optics.pending_obj_path, fs::path("/obj/stone.obj"));
  // Both formats share one remembered folder, so the later choice replaces "/out" with "/obj".
  EXPECT_EQ(rig.panels.preferences.export_directory, "/obj");
  EXPECT_EQ(rig.failures(), 0u);
}

TEST(DialogRouting, AnImportedDesignIsRememberedAsADesign) {
  RoutingRig rig;
  const test_support::TemporaryFolder folder("orvel-dialog-routing");
  const fs::path file = folder.path() / "small.asc";
  // Imported from a copy, so that the folder expected in the preferences is one this test made.
  fs::copy_file(fs::path(ORVEL_SHELL_DESKTOP_TEST_DATA) / "small.asc", file);
  rig.route("project.importDesign", file);
  EXPECT_EQ(rig.failures(), 0u);
  ASSERT_EQ(rig.panels.preferences.recent_files.size(), 1u);
  EXPECT_EQ(rig.panels.preferences.recent_files.front().kind, "design");
  EXPECT_EQ(rig.panels.preferences.recent_files.front().title, "small");
  EXPECT_EQ(rig.panels.preferences.open_directory, folder.path().string());
}

TEST(DialogRouting, AFailedOperationIsAddedToTheModelOnce) {
  RoutingRig rig;
  rig.route("project.open", "/nowhere/missing.korvand");
  EXPECT_EQ(rig.failures(), 1u);
  EXPECT_TRUE(rig.panels.preferences.recent_files.empty());
  // Neither the recent files nor the folder may change when the open fails, or the next dialog
  // would start from a place that did not work.
  EXPECT_EQ(rig.panels.preferences.open_directory, "");
}

TEST(DialogRouting, AnOperationRefusedAsBlockedByTheLiveSessionAddsNoFailure) {
  // The model words that refusal itself; a Work without a design refuses a
  // live facet start so, whatever asked for it.
  RoutingRig rig(detail::starter_project(false));
  rig.route("liveFacet.new", "/cuts/anything.asc");
  EXPECT_EQ(rig.failures(), 0u);
  EXPECT_TRUE(rig.panels.preferences.recent_files.empty());
  // The same Work refuses an unreadable project for another reason.
  rig.route("project.open", "/nowhere/missing.korvand");
  // The count goes from 0 to 1 in the same rig, which shows that the refusal above was left out
  // for its reason and not because this Work hides failures.
  EXPECT_EQ(rig.failures(), 1u);
}

TEST(DialogRouting, AProjectChosenInTheImportDialogOpens) {
  // The import dialog offers projects too; an import cannot read one.
  const test_support::TemporaryFolder folder("orvel-dialog-routing-project");
  const fs::path file = folder.path() / "kept.korvand";
  {
    RoutingRig saver;
    // The saved project needs a design more than the starter has: two against one tells an opened
    // file from an untouched starter.
    ASSERT_TRUE(saver.model.add_generated_design(*authoring::builtin_library_entries().front().design));
    ASSERT_EQ(saver.application.project().designs.size(), 2u);
    saver.route("project.save", file);
    ASSERT_EQ(saver.failures(), 0u);
  }
  RoutingRig rig;
  ASSERT_EQ(rig.application.project().designs.size(), 1u);
  rig.route("project.importDesign", file);
  EXPECT_EQ(rig.failures(), 0u);
  EXPECT_EQ(rig.application.project().designs.size(), 2u);
  ASSERT_EQ(rig.panels.preferences.recent_files.size(), 1u);
  // The kind follows what the file turned out to be, not the import command that carried it.
  EXPECT_EQ(rig.panels.preferences.recent_files.front().kind, "project");
  // Upper case counts as the same extension.
  RoutingRig upper;
  const fs::path shouted = folder.path() / "KEPT.KORVAND";
  fs::copy_file(file, shouted);
  // Goes to a new rig, which starts with one design again; the earlier rig already holds two and
  // would prove nothing.
  upper.route("project.importDesign", shouted);
  EXPECT_EQ(upper.failures(), 0u);
  EXPECT_EQ(upper.application.project().designs.size(), 2u);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
