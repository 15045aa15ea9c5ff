// The model as a whole over a real application: its diagnostics, the
// setters the desktop calls each frame, the ports and the window title.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "project/project.hpp"
#include "support/damaged_autosave.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Keeps the order of the list, so comparing the result with an expected vector checks the sequence
// as well as the codes.
std::vector<std::string> codes_of(const std::vector<ShellDiagnostic>& diagnostics) {
  std::vector<std::string> codes;
  for (const ShellDiagnostic& diagnostic : diagnostics) codes.push_back(diagnostic.code.string());
  return codes;
}

// The shell's entries are found by their position behind the application's own, so the test holds
// however many diagnostics the application starts with. With three of its own, for example, the
// fallback would be at index 3 and the update note at index 4.
TEST(WorkstationModelSetup, AddsTheShellsTwoDiagnosticsAfterTheApplicationsOwn) {
  Workstation work;
  const std::vector<ShellDiagnostic>& diagnostics = work.model.diagnostics();
  const std::size_t own = work.application.diagnostics().size();
  ASSERT_EQ(diagnostics.size(), own + 2);
  const ShellDiagnostic& fallback = diagnostics[own];
  EXPECT_EQ(fallback.code, "renderer.fallback_active");
  EXPECT_EQ(fallback.severity, "warning");
  EXPECT_EQ(fallback.message, "No GPU: reference view; the gem preview needs the GPU renderer.");
  EXPECT_EQ(fallback.action, "diagnostics.showRendererEvidence");
  const ShellDiagnostic& updates = diagnostics[own + 1];
  EXPECT_EQ(updates.code, "update.service_unavailable");
  EXPECT_EQ(updates.severity, "note");
  EXPECT_EQ(updates.message,
            "Korvand does not check for updates; local and offline project work remains available.");
  EXPECT_EQ(updates.action, "");

  EXPECT_TRUE(work.model.renderer_status().fallback);
  EXPECT_EQ(work.model.renderer_status().backend, renderer::BackendKind::reference_cpu);
  EXPECT_EQ(work.model.renderer_status().backend_name, "neutral-reference-fallback");
  EXPECT_FALSE(work.model.dirty());
  EXPECT_EQ(work.model.layout(), plan_layout());
  // Nothing in this test asks for a rebuild, so the count shows that setting up the model already
  // built the focus graph.
  EXPECT_GE(work.model.focus_rebuilds(), 1u);
}

// The output list starts empty, so equal sizes mean that one entry was added for each application
// diagnostic, and the shared index checks that the order was kept. The message is the key itself,
// and no action is offered.
TEST(WorkstationModelSetup, TakesOverTheApplicationsDiagnosticsWithTheirMessageKeys) {
  std::vector<ShellDiagnostic> out;
  Workstation work;
  detail::append_application_diagnostics(work.application, out);
  ASSERT_EQ(out.size(), work.application.diagnostics().size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].message, work.application.diagnostics()[i].message_key);
    EXPECT_EQ(out[i].action, "");
  }
}

// The three steps depend on each other: a GPU status removes the fallback entry, a plain reference
// status leaves the list as it is, and only degrade_renderer adds an entry again, under a
// different code.
TEST(WorkstationModelSetup, RendererStatusRemovesOnlyTheFallbackDiagnostic) {
  Workstation work;
  renderer::RenderStatus gpu;
  gpu.state = renderer::DeviceState::ready;
  gpu.backend = renderer::BackendKind::vulkan;
  gpu.available = true;
  work.model.set_renderer_status(gpu);
  // The update note has nothing to do with the renderer, so it must survive the change of status.
  EXPECT_EQ(codes_of(work.model.diagnostics()), std::vector<std::string>{"update.service_unavailable"});
  EXPECT_EQ(work.model.backend_words(), ", via Vulkan");

  // A later reference status does not bring it back...
  renderer::RenderStatus reference;
  reference.fallback = true;
  work.model.set_renderer_status(reference);
  EXPECT_EQ(codes_of(work.model.diagnostics()), std::vector<std::string>{"update.service_unavailable"});

  // ...but giving up the GPU for good says so, with the desktop's words.
  work.model.degrade_renderer("The GPU device was lost twice.");
  // The new entry goes behind the update note that stayed, hence index 1 and not the place the
  // fallback entry had at first.
  ASSERT_EQ(work.model.diagnostics().size(), 2u);
  EXPECT_EQ(work.model.diagnostics()[1].code, "renderer.gpu_unavailable");
  EXPECT_EQ(work.model.diagnostics()[1].message, "The GPU device was lost twice.");
  EXPECT_EQ(work.model.diagnostics()[1].action, "diagnostics.showRendererEvidence");
  EXPECT_TRUE(work.model.renderer_status().fallback);
  // Back on the reference view there is no GPU backend to name, so the words that said "via
  // Vulkan" are empty again.
  EXPECT_EQ(work.model.backend_words(), "");
}

// The answer comes from the fields of a diagnostic inside the status. Nothing else in the status
// is set here, so the adapter_type of "cpu" has to be enough together with the name beside it.
TEST(WorkstationModelSetup, SoftwareAdapterIsReadFromTheRenderersFields) {
  Workstation work;
  EXPECT_FALSE(work.model.software_adapter());
  renderer::RenderStatus status;
  renderer::Diagnostic finding;
  finding.fields = {{"adapter_name", "llvmpipe"}, {"adapter_type", "cpu"}};
  status.diagnostics.push_back(finding);
  work.model.set_renderer_status(status);
  EXPECT_TRUE(work.model.software_adapter());
}

TEST(WorkstationModelSetup, DisplayScaleIgnoresUnusableValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zero, negative, infinite and NaN values are tried in both places, so a check on only one of
  // the two scales would let some of these pairs through.
  const DisplayScale refused[] = {{0.0, 1.0}, {1.0, 0.0}, {-1.0, 1.0}, {1.0, -2.0}, {inf, 1.0}, {1.0, inf},
                                  {nan, 1.0}, {1.0, nan}};
  for (const DisplayScale& scale : refused) {
    // A fresh workstation for each pair, so that the expected 1.0 is the starting value and not
    // something left by the pair before.
    Workstation work;
    work.model.set_display_scale(scale);
    EXPECT_EQ(work.model.scale().system_scale, 1.0);
    EXPECT_EQ(work.model.scale().user_scale, 1.0);
    EXPECT_EQ(work.model.layout().user_scale, 1.0);
  }
  Workstation work;
  work.model.set_display_scale({2.0, 1.25});
  EXPECT_EQ(work.model.scale().system_scale, 2.0);
  // The user scale is held in the layout as well as in the scale, and setting the display scale
  // must keep the two in step. The next test goes the other way, from the layout to the scale.
  EXPECT_EQ(work.model.layout().user_scale, 1.25);
}

TEST(WorkstationModelSetup, SetLayoutCarriesItsUserScale) {
  Workstation work;
  WorkstationLayout layout = rearranged_layout();
  layout.user_scale = 1.5;
  work.model.set_layout(layout);
  EXPECT_EQ(work.model.layout(), layout);
  EXPECT_EQ(work.model.scale().user_scale, 1.5);
}

// Where typed text goes is unknown until the desktop says; then it is the
// latest area the desktop gave.
TEST(WorkstationModelSetup, TextInputAreaIsTheLastOneSet) {
  // An empty optional tells "not said yet" apart from an area at the origin with no size.
  Workstation work;
  EXPECT_FALSE(work.model.text_input_area().has_value());
  const TextInputArea first{10.0, 20.0, 300.0, 24.0, 2.0, 1.25};
  const TextInputArea second{4.5, 8.0, 120.0, 18.0, 1.0, 1.0};
  work.model.set_text_input_area(first);
  EXPECT_EQ(work.model.text_input_area(), first);
  work.model.set_text_input_area(second);
  EXPECT_EQ(work.model.text_input_area(), second);
}

TEST(WorkstationModelSetup, PortsAreComposedIntoTheApplication) {
  Workstation work;
  ASSERT_FALSE(work.application.unset_ports().empty());
  // The smallest port that works: open reports success without opening anything, and unavailable
  // returns no diagnostic, which means there is nothing against opening the target.
  class Opener final : public report::OpenExternalPort {
   public:
    base::Expected<void> open(const std::filesystem::path&) const override { return {}; }
    std::optional<base::Diagnostic> unavailable(const report::OpenTarget&) const override { return std::nullopt; }
  };
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / "korvand-print";
  work.model.set_ports({std::make_shared<Opener>(), directory});
  EXPECT_TRUE(work.application.can_open_external());
  // False here means no objection: the answer is the empty optional that Opener gives for the
  // document.
  EXPECT_FALSE(work.application.open_external_unavailable({report::OpenTarget::Kind::document, ".pdf"}));
  // Only this port's name has to be gone from the list. Other ports may still be unset, since
  // set_ports was not given them.
  for (const std::string& port : work.application.unset_ports()) EXPECT_NE(port, "open_external");
}

// The title takes the first name it can find: the design's, then the project's when there is no
// design, and the bare program name when the project's title is empty too.
TEST(WorkstationModelTitle, NamesTheDesignThenUnsavedChanges) {
  Workstation work;
  EXPECT_EQ(work.model.window_title(), "Korvand — Reference Cut");
  const domain::Tier& tier = work.application.current_design()->tiers.front();
  // The edit goes straight to the application and not through a model command, so the model has to
  // learn of the unsaved change from the application's state.
  ASSERT_TRUE(work.application.set_tier_angle(tier.id, 0.7, std::nullopt, true));
  EXPECT_TRUE(work.model.dirty());
  EXPECT_EQ(work.model.window_title(), "Korvand — Reference Cut — unsaved changes");

  Workstation empty(testing::project_with({}));
  EXPECT_EQ(empty.model.window_title(), "Korvand — Plan Workspace");
  project::Project untitled = testing::project_with({});
  untitled.title.clear();
  Workstation bare(std::move(untitled));
  EXPECT_EQ(bare.model.window_title(), "Korvand");
}

TEST(WorkstationModelSetup, LocaleRemakesTheAngleFieldOfTheSelectedTier) {
  Workstation work;
  EXPECT_EQ(work.model.active_angle(), nullptr);
  const domain::Tier& tier = work.application.current_design()->tiers.front();
  // The selection is made on the application, past the model's own select_tier. Setting the locale
  // afterwards must still leave the model with a field for this tier.
  work.application.set_selection(tier.id, application::SelectionSource::program, false);
  work.model.set_numeric_locale(NumericLocale::de_de);
  EXPECT_EQ(work.model.numeric_locale(), NumericLocale::de_de);
  ASSERT_NE(work.model.active_angle(), nullptr);
  // The German locale writes a decimal comma, so an angle of 42 degrees reads "42,00" and not
  // "42.00".
  EXPECT_EQ(work.model.active_angle()->display(tier.generator.mast_angle_radians), "42,00");
}

// Gives each test a folder of its own in the system's temporary directory. The clock's tick count
// in the name keeps one test's saves and autosaves away from those of another.
class RecoveryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("korvand-recovery-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
  }
  // GoogleTest calls this even when an ASSERT ended the test early, so the folder does not stay
  // behind.
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

// The order makes the recovery worth offering: the file is saved first, then the tier is edited,
// and only the autosave holds that edit. The model looks for a recovery when it is given the
// project path.
TEST_F(RecoveryFolder, ANewerValidRecoveryIsOffered) {
  Workstation work;
  const std::filesystem::path file = folder / "plan.korvand";
  ASSERT_TRUE(work.application.save(file, {}));
  const domain::Tier& tier = work.application.current_design()->tiers.front();
  ASSERT_TRUE(work.application.set_tier_angle(tier.id, 0.7, std::nullopt, true));
  ASSERT_TRUE(work.application.autosave(file, {}));

  const std::size_t before = work.model.diagnostics().size();
  // An empty path names no project file, so there is nothing to look beside and the list must not
  // grow.
  work.model.set_project_path({});
  EXPECT_EQ(work.model.diagnostics().size(), before);
  work.model.set_project_path(file);
  ASSERT_EQ(work.model.diagnostics().size(), before + 1);
  EXPECT_EQ(work.model.diagnostics().back().code, "recovery.available");
  EXPECT_EQ(work.model.diagnostics().back().severity, "warning");
  EXPECT_EQ(work.model.diagnostics().back().message, "A newer validated recovery generation is available.");
  EXPECT_EQ(work.model.diagnostics().back().action, "recovery.accept");
}

TEST_F(RecoveryFolder, ABrokenRecoveryIsAnError) {
  Workstation work;
  const std::filesystem::path file = folder / "plan.korvand";
  ASSERT_TRUE(work.application.save(file, {}));
  // An ASSERT that fails inside the helper only returns from the helper. The wrapper ends this
  // test as well, so it never goes on with an autosave that was not written.
  ASSERT_NO_FATAL_FAILURE(test_support::write_damaged_autosave(file));
  work.model.set_project_path(file);
  EXPECT_EQ(work.model.diagnostics().back().code, "recovery.corrupt");
  EXPECT_EQ(work.model.diagnostics().back().message, "A recovery generation exists but is invalid.");
  // A broken recovery cannot be accepted, so unlike the valid one it comes without an action.
  EXPECT_EQ(work.model.diagnostics().back().action, "");
}

// A design that does not close makes the background rebuild fail.
domain::Design open_design() {
  // The design has a single tier, on the crown side, so nothing bounds the stone from below.
  return test_support::design_of(
      "open", {test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(40), 1.0, 96, 8)});
}

TEST(WorkstationModelJob, AFailedJobIsListedOnceHowEverManyFramesSeeIt) {
  Workstation work(testing::project_with({open_design()}));
  const base::DesignId design = work.application.project().designs.front().id;
  ASSERT_TRUE(work.application.start_rebuild(design));
  // The wait itself succeeds when the job fails: the failure is in the phase of the returned
  // status, which is why both are asserted. The time limit keeps a stuck job from hanging the
  // test.
  const base::Expected<application::JobStatus> ended = work.application.wait_for_job(std::chrono::seconds(30));
  ASSERT_TRUE(ended);
  ASSERT_EQ(ended->phase, application::JobPhase::failed);

  const std::size_t before = work.model.diagnostics().size();
  // Each pass stands for a frame that sees the same ended job. Adding an entry whenever the phase
  // reads failed would leave 120 entries instead of one.
  for (int frame = 0; frame < 120; ++frame) work.model.refresh_job();
  ASSERT_EQ(work.model.diagnostics().size(), before + 1);
  EXPECT_EQ(work.model.diagnostics().back().code, "job.failed");
  EXPECT_EQ(work.model.diagnostics().back().message, "Background rebuild failed.");
  EXPECT_EQ(work.model.diagnostics().back().action, "geometry.rebuild");

  // A new failed job adds one more.
  ASSERT_TRUE(work.application.start_rebuild(design));
  ASSERT_TRUE(work.application.wait_for_job(std::chrono::seconds(30)));
  for (int frame = 0; frame < 10; ++frame) work.model.refresh_job();
  // The second failure has the same code and message as the first and still counts, so entries
  // must be told apart by job and not by their words.
  EXPECT_EQ(work.model.diagnostics().size(), before + 2);
  work.application.drain_job();
}

}  // namespace
}  // namespace orvel::shell
