// The overlays drawn headless over a real model: the modals' width, a modal
// closed by the tree, Escape asking the model rather than closing, the
// close question and the export question, and the job's progress text.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <clocale>
#include <string>
#include <vector>

#include "shell/desktop/frame/workstation_modals.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/live_design_fixture.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// A harness whose frames draw nothing but the overlays.
struct OverlayRig {
  // The hook captures this, so the rig must stay where it was built: a copied or moved rig would
  // still draw through the old address.
  explicit OverlayRig(ImVec2 display = ImVec2(1280.0f, 800.0f)) : harness(display) {
    harness.after = [this] { detail::draw_overlays(harness.station.model); };
  }
  explicit OverlayRig(project::Project project) : harness(std::move(project)) {
    harness.after = [this] { detail::draw_overlays(harness.station.model); };
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.frame([] {});
  }
  WorkstationModel& model() { return harness.station.model; }
  // The popup window of an overlay node, or null while it is not shown.
  ImGuiWindow* shown(std::string_view id) {
    // Held in a local so that the node found in it can still be read while the title is put
    // together.
    const auto now = model().snapshot();
    const Node* node = detail::node_named(now->root, id);
    // ImGui shows the text before ## but identifies the window by the whole string, so a node
    // named Notice would be looked up as Notice##modal.validation. With no node there is no name
    // to use, and the bare id is tried.
    const std::string title = node != nullptr ? node->name + "##" + std::string(id) : std::string(id);
    ImGuiWindow* window = ImGui::FindWindowByName(title.c_str());
    // ImGui keeps a window it has once created, so finding it is not enough; Active tells whether
    // it is still being drawn.
    return window != nullptr && window->Active ? window : nullptr;
  }
  // Counts each open popup in the context, whichever overlay opened it.
  int open_popups() const { return GImGui->OpenPopupStack.Size; }
  // Queues a single change of the key; it stays down over later frames until the opposite event is
  // sent.
  void press_escape(bool down) { harness.io().AddKeyEvent(ImGuiKey_Escape, down); }

  WidgetsHarness harness;
};

TEST(ModalWidth, AMarginOfTwentyFourEachSideUpTo560) {
  struct WidthCase {
    float display;
    float width;
  };
  // The width is the display less 48, capped at 560: 400 gives 352 and 600 gives 552, 608 reaches
  // the cap exactly, and 1000 stays at it.
  for (const WidthCase c : {WidthCase{400.0f, 352.0f}, WidthCase{1000.0f, 560.0f}, WidthCase{608.0f, 560.0f},
                            WidthCase{600.0f, 552.0f}}) {
    EXPECT_EQ(detail::modal_width(c.display), c.width) << c.display;
  }
}

TEST(MessageModal, IsAsWideAsTheDisplayAllows) {
  for (const float display : {400.0f, 1000.0f}) {
    OverlayRig rig(ImVec2(display, 700.0f));
    rig.model().show_validation_modal("The value is out of range.");
    rig.frames(3);
    const ImGuiWindow* window = rig.shown("modal.validation");
    ASSERT_NE(window, nullptr) << display;
    // Compares with the function rather than a number, as the table above already fixes its
    // results.
    EXPECT_EQ(window->Size.x, detail::modal_width(display)) << display;
  }
}

TEST(MessageModal, ClosesOnTheFirstFrameItsNodeIsGone) {
  OverlayRig rig;
  rig.model().show_validation_modal("The value is out of range.");
  rig.frames(2);
  ASSERT_NE(rig.shown("modal.validation"), nullptr);
  EXPECT_EQ(rig.open_popups(), 1);
  // Only the model is told; the popup has to close because the next frame finds no node for it.
  rig.model().close_modal();
  rig.frames(1);
  EXPECT_EQ(rig.open_popups(), 0) << "closed without any input";
}

TEST(MessageModal, EscapeAsksOncePerPressAndNeverOnARepeat) {
  OverlayRig rig;
  rig.model().show_validation_modal("First.");
  rig.frames(2);
  rig.press_escape(true);
  rig.frames(1);
  EXPECT_FALSE(rig.model().modal_open()) << "the press dismissed through the model";
  // Held down, the key repeats: a modal raised meanwhile stays.
  rig.model().show_validation_modal("Second.");
  // Escape has been down since before the second modal was raised, so these frames all belong to
  // the first press.
  rig.frames(60);
  EXPECT_TRUE(rig.model().modal_open());
  rig.press_escape(false);
  rig.frames(1);
  // The release in between makes this a new press, which may dismiss again.
  rig.press_escape(true);
  rig.frames(1);
  EXPECT_FALSE(rig.model().modal_open());
  rig.press_escape(false);
  rig.frames(2);
  EXPECT_EQ(rig.open_popups(), 0);
}

TEST(NewDesignDialog, EscapeDismissesThroughItsCancelAndTheTreeClosesThePopup) {
  OverlayRig rig;
  ASSERT_TRUE(rig.model().dispatch("design.new", ""));
  rig.frames(2);
  ImGuiWindow* window = rig.shown("modal.new-design");
  ASSERT_NE(window, nullptr);
  EXPECT_GE(window->Size.x, 420.0f);
  EXPECT_LE(window->Size.x, 560.0f);
  EXPECT_TRUE(detail::typing_number_flag()) << "the length field takes the typing";
  rig.press_escape(true);
  rig.frames(1);
  // The model has closed the dialog by the end of the press frame, while the popup is checked a
  // frame later, once the tree without the node has been drawn.
  EXPECT_FALSE(rig.model().modal_open());
  rig.press_escape(false);
  rig.frames(1);
  EXPECT_EQ(rig.open_popups(), 0);
  EXPECT_FALSE(detail::typing_number_flag()) << "no number is typed once the dialog is gone";
}

TEST(NewDesignDialog, IsNotDrawnWithoutItsNode) {
  OverlayRig rig;
  // Replaces the hook set by the constructor and calls the two drawers directly, so each must
  // itself notice that its node is absent.
  rig.harness.after = [&rig] {
    detail::draw_new_design_dialog(rig.model());
    detail::draw_close_question(rig.model());
  };
  rig.frames(2);
  EXPECT_EQ(rig.open_popups(), 0);
}

TEST(CloseQuestion, IgnoresEscapeAndFocusesTheModelsButton) {
  OverlayRig rig(shell::testing::project_with({shell::testing::live_design()}));
  // The facet is started and named but not committed when the window is asked to close, and that
  // puts the close question into the tree.
  shell::testing::live_run(rig.harness.station,
                           {{"liveFacet.new", "crown"}, {"liveFacet.setName", "Stars"}, {"window.close", ""}});
  ASSERT_NE(detail::node_named(rig.model().snapshot()->root, "modal.close"), nullptr);
  rig.frames(3);
  ASSERT_NE(rig.shown("modal.close"), nullptr);
  const detail::LedgerEntry* keep = nullptr;
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    // Entries marked as a part may carry the same id, and their item_id is not the one wanted
    // here.
    if (entry.id == "modal.close.keep" && !entry.part) keep = &entry;
  }
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(GImGui->NavId, keep->item_id) << "the model focuses Keep editing";
  rig.press_escape(true);
  rig.frames(2);
  rig.press_escape(false);
  rig.frames(1);
  // The node and the popup are checked separately, since either could go while the other stays.
  EXPECT_NE(detail::node_named(rig.model().snapshot()->root, "modal.close"), nullptr)
      << "Escape leaves the question standing";
  EXPECT_NE(rig.shown("modal.close"), nullptr);
}

TEST(ExportQuestion, FocusesTheModelsButtonOnItsFirstFrame) {
  // Declared before the rig and therefore destroyed after it, so the folder outlasts the model
  // that exports into it.
  test_support::TemporaryFolder folder("orvel-modals");
  OverlayRig rig;
  const std::string path = (folder.path() / "report.svg").string();
  // The path is new, so the first export succeeds. The second meets the file just written and
  // raises the replace question; its return value is dropped because modal_open is what counts.
  ASSERT_TRUE(rig.model().dispatch("report.exportSvg", path));
  (void)rig.model().dispatch("report.exportSvg", path);
  ASSERT_TRUE(rig.model().modal_open());
  rig.frames(3);
  ASSERT_NE(rig.shown("modal.export-replace"), nullptr);
  const auto now = rig.model().snapshot();
  // Fixes which button the model wants focused before ImGui's own focus is compared with it.
  ASSERT_EQ(now->focus, "modal.export-replace.cancel");
  const detail::LedgerEntry* cancel = nullptr;
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == "modal.export-replace.cancel" && !entry.part) cancel = &entry;
  }
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(GImGui->NavId, cancel->item_id);
  rig.press_escape(true);
  rig.frames(1);
  EXPECT_FALSE(rig.model().modal_open()) << "Escape asks the model to cancel";
}

TEST(ProgressFraction, ReadsAPointWhateverTheLocaleAndNoNumberAsNothing) {
  struct FractionCase {
    const char* text;
    float fraction;
  };
  // The C library's number readers accept nan and inf, yet both must give 0 here. With 0,5 the
  // result is 0 and not 0.5, even under a locale whose decimal mark is the comma.
  const std::vector<FractionCase> cases{
      {"0.5", 0.5f}, {"1", 1.0f},   {"0", 0.0f},     {" 0.25", 0.25f}, {"+0.75", 0.75f},
      {"busy", 0.0f}, {"", 0.0f},   {"nan", 0.0f},   {"inf", 0.0f},    {"0,5", 0.0f},
  };
  // A null name only queries the locale. The answer is copied because later setlocale calls may
  // overwrite the returned text.
  const std::string kept = std::setlocale(LC_NUMERIC, nullptr);
  // Any locale with a decimal comma the machine has; the C locale otherwise.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) break;
  }
  // EXPECT rather than ASSERT, so a failing case still reaches the line that restores the locale,
  // which is shared by the whole process.
  for (const FractionCase& c : cases) EXPECT_EQ(detail::progress_fraction(c.text), c.fraction) << c.text;
  std::setlocale(LC_NUMERIC, kept.c_str());
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
