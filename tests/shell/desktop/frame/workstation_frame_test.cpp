// The docked workstation drawn headless: the split of the dock area, when
// the dock tree is rebuilt, the workspace shortcuts, the command strip's
// file buttons, the Diagnostics details popup, the inspector's replay
// section and the presentation view's title and caption.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/pane_contents.hpp"
#include "shell/desktop/frame/presentation_view.hpp"
#include "shell/desktop/frame/workstation_frame.hpp"
#include "shell/desktop/docked_workstation.hpp"
#include "support/brilliant.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using detail::DesktopLayoutState;
using detail::LedgerEntry;

// A whole workstation over the starter, drawn without a renderer.
class Workstation : public DockedWorkstation {
 public:
  explicit Workstation(ImVec2 display = ImVec2(1280.0f, 800.0f)) : DockedWorkstation(display) {}

  void workstation_frame() { frames(1); }

  // The ledger entry of `id` drawn on the last frame; null when none.
  const LedgerEntry* drawn(std::string_view id) const {
    for (const LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == id && !entry.part) return &entry;
    }
    return nullptr;
  }

  void click(ImVec2 at) {
    io().AddMousePosEvent(at.x, at.y);
    workstation_frame();
    io().AddMouseButtonEvent(0, true);
    workstation_frame();
    io().AddMouseButtonEvent(0, false);
    workstation_frame();
  }
  // A press held for a few frames, as a hand holds it.
  void press(const LedgerEntry& entry, int held) {
    io().AddMousePosEvent(entry.x + entry.w / 2.0f, entry.y + entry.h / 2.0f);
    workstation_frame();
    io().AddMouseButtonEvent(0, true);
    frames(held);
    io().AddMouseButtonEvent(0, false);
    workstation_frame();
  }
  void click(const LedgerEntry& entry) { click(ImVec2(entry.x + entry.w / 2.0f, entry.y + entry.h / 2.0f)); }

  ImRect window(const char* title) const {
    const ImGuiWindow* found = ImGui::FindWindowByName(title);
    EXPECT_NE(found, nullptr) << title;
    return found != nullptr ? found->Rect() : ImRect();
  }
};

// The first refusal's code of a dispatch; empty when it ran.
std::string refusal(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().code.string();
}

// Sets ORVEL_UI_LEDGER_PROBE for the scope of a test.
class Probe {
 public:
  explicit Probe(const char* word) { ::setenv("ORVEL_UI_LEDGER_PROBE", word, 1); }
  ~Probe() { ::unsetenv("ORVEL_UI_LEDGER_PROBE"); }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
};

// ---- The dock area's split ---------------------------------------------------------

TEST(DockSplits, TheBottomStripTakes28PixelsWithinItsLimits) {
  struct Case {
    float height;
    float ratio;
  };
  for (const Case& c : {Case{200.0f, 0.07f}, Case{240.0f, 0.07f}, Case{600.0f, 28.0f / 600.0f},
                        Case{2000.0f, 0.036f}}) {
    EXPECT_NEAR(detail::bottom_strip_ratio(c.height), c.ratio, 1e-6f) << c.height;
  }
  EXPECT_NEAR(detail::bottom_strip_ratio(600.0f), 0.0467f, 1e-4f);
}

TEST(DockSplits, FractionsAreClampedAndTheRightShareIsOfWhatTheLeftLeaves) {
  WorkstationLayout layout = plan_layout();
  detail::DockSplits splits = detail::dock_splits(layout, 600.0f);
  EXPECT_NEAR(splits.left, 0.2f, 1e-6f);
  EXPECT_NEAR(splits.right, 0.31f, 1e-6f);
  EXPECT_NEAR(splits.right_ratio, 0.3875f, 1e-5f);
  EXPECT_NEAR(splits.bottom, 0.32f, 1e-6f);

  for (PanelPlacement& placement : layout.placements) {
    if (placement.id == "inspector") placement.fraction = 0.95;
    if (placement.id == "project-tree") placement.fraction = 0.01;
  }
  splits = detail::dock_splits(layout, 600.0f);
  EXPECT_NEAR(splits.right, 0.8f, 1e-6f);
  EXPECT_NEAR(splits.left, 0.1f, 1e-6f);
  EXPECT_NEAR(splits.right_ratio, 0.8f, 1e-6f);  // 0.8 / 0.9 is more than the split may take

  // The rearranged preset takes the left share from the inspector.
  const detail::DockSplits rearranged = detail::dock_splits(rearranged_layout(), 600.0f);
  EXPECT_NEAR(rearranged.left, 0.25f, 1e-6f);
  EXPECT_NEAR(rearranged.right, 0.25f, 1e-6f);

  layout.placements.clear();
  splits = detail::dock_splits(layout, 600.0f);
  EXPECT_NEAR(splits.left, 0.2f, 1e-6f);
  EXPECT_NEAR(splits.right, 0.28f, 1e-6f);
  EXPECT_NEAR(splits.bottom, 0.3f, 1e-6f);
}

TEST(DockSplits, RegionsOfThePlacements) {
  using detail::DockRegion;
  struct Case {
    PanelPlacement placement;
    DockRegion region;
  };
  for (const Case& c : {Case{{"project-tree", "left", 0.2}, DockRegion::left},
                        Case{{"inspector", "right", 0.3}, DockRegion::right},
                        Case{{"facet-table", "bottom-center", 0.3}, DockRegion::bottom},
                        Case{{"facet-table", "bottom-right", 0.3}, DockRegion::bottom},
                        Case{{"viewport", "center", 0.5}, DockRegion::centre},
                        Case{{"viewport", "middle", 0.5}, DockRegion::centre},
                        Case{{"diagnostics", "left", 0.1}, DockRegion::strip}}) {
    EXPECT_EQ(detail::dock_region(c.placement), c.region) << c.placement.id << " " << c.placement.region;
  }
  EXPECT_EQ(detail::pane_title("facet-table"), "Tier and facet table");
  EXPECT_EQ(detail::pane_title("studio"), "");
}

TEST(DockSplits, PanesAreReadyOnlyWithUsableBounds) {
  const detail::PaneBounds good{true, true, 200.0f, 200.0f};
  std::array<detail::PaneBounds, 5> panes{good, good, good, good, {true, true, 300.0f, 22.0f}};
  EXPECT_TRUE(detail::panes_ready(panes, 20.0f));
  EXPECT_FALSE(detail::panes_ready(panes, 20.5f));  // the strip is lower than a frame and its margin
  panes[1].docked = false;
  EXPECT_FALSE(detail::panes_ready(panes, 20.0f));
  panes[1] = {true, true, 119.0f, 200.0f};
  EXPECT_FALSE(detail::panes_ready(panes, 20.0f));
  panes[1] = {true, true, 200.0f, 89.0f};
  EXPECT_FALSE(detail::panes_ready(panes, 20.0f));
  panes[1] = {};
  EXPECT_FALSE(detail::panes_ready(panes, 20.0f));
}

// ---- Docking in frames --------------------------------------------------------------

TEST(DockedWorkstation, FivePanesDockAfterThePlanAndTheLayoutIsReady) {
  Workstation w;
  w.frames(3);
  EXPECT_TRUE(w.layout.built);
  EXPECT_TRUE(w.layout.ready);
  EXPECT_TRUE(w.layout.announced);
  const ImRect tree = w.window("Project Tree");
  const ImRect view = w.window("Viewport");
  const ImRect table = w.window("Tier and facet table");
  const ImRect inspector = w.window("Inspector");
  const ImRect diagnostics = w.window("Diagnostics");
  EXPECT_LT(tree.Max.x, view.Min.x + 1.0f);
  EXPECT_LT(view.Max.x, inspector.Min.x + 1.0f);
  EXPECT_LT(view.Max.y, table.Min.y + 1.0f);
  EXPECT_GT(diagnostics.Min.y, inspector.Max.y - 1.0f);
  EXPECT_NEAR(diagnostics.GetHeight(), 28.0f, 1.5f);
  const detail::DockArea area = detail::dock_area();
  EXPECT_NEAR(area.width, 1280.0f - 2.0f * ImGui::GetStyle().WindowPadding.x, 1.0f);
  EXPECT_NEAR(tree.GetWidth(), 0.2f * area.width, 3.0f);
}

TEST(DockedWorkstation, APresetChangeRebuildsInTheSameFrameAndAFractionChangeDoesNot) {
  Workstation w;
  w.frames(3);
  const float inspector_x = w.window("Inspector").Min.x;

  WorkstationLayout wider = plan_layout();
  for (PanelPlacement& placement : wider.placements) {
    if (placement.id == "inspector") placement.fraction = 0.5;
  }
  w.station.model.set_layout(wider);
  w.workstation_frame();
  EXPECT_TRUE(w.layout.announced);  // not rebuilt
  EXPECT_EQ(w.window("Inspector").Min.x, inspector_x);

  w.station.model.set_layout(rearranged_layout());
  w.workstation_frame();
  EXPECT_EQ(w.layout.preset, static_cast<std::int32_t>(LayoutPreset::rearranged));
  EXPECT_LT(w.window("Inspector").Max.x, w.window("Viewport").Min.x + 1.0f);
  EXPECT_GT(w.window("Project Tree").Min.x, w.window("Viewport").Max.x - 1.0f);
  // Announced again once the rebuilt panes have their bounds.
  w.frames(2);
  EXPECT_TRUE(w.layout.ready);
  EXPECT_TRUE(w.layout.announced);
}

// The frame that builds the dock tree draws the panes before they take
// their docked bounds; from the next frame on the viewport keeps its size,
// so only that one frame is marked as settling (a presenter renders no
// image into a pane whose size is about to change).
TEST(DockedWorkstation, OnlyTheFrameThatBuildsTheDockIsSettling) {
  Workstation w;
  w.workstation_frame();
  EXPECT_TRUE(w.layout.settling);
  const ImRect before = w.window("Viewport");
  w.workstation_frame();
  EXPECT_FALSE(w.layout.settling);
  const ImRect docked = w.window("Viewport");
  EXPECT_TRUE(before.GetWidth() != docked.GetWidth() || before.GetHeight() != docked.GetHeight())
      << before.GetWidth() << " x " << before.GetHeight();
  for (int frame = 0; frame < 3; ++frame) {
    w.workstation_frame();
    EXPECT_FALSE(w.layout.settling) << frame;
    EXPECT_EQ(w.window("Viewport").GetSize().x, docked.GetSize().x) << frame;
    EXPECT_EQ(w.window("Viewport").GetSize().y, docked.GetSize().y) << frame;
  }
  // A new preset builds the tree again.
  w.station.model.set_layout(rearranged_layout());
  w.workstation_frame();
  EXPECT_TRUE(w.layout.settling);
  w.workstation_frame();
  EXPECT_FALSE(w.layout.settling);
}

TEST(DockedWorkstation, APaneTooSmallLeavesTheLayoutUnready) {
  Workstation w(ImVec2(1280.0f, 240.0f));
  w.frames(4);
  EXPECT_TRUE(w.layout.built);
  EXPECT_FALSE(w.layout.ready);
  EXPECT_FALSE(w.layout.announced);
}

// ---- Workspace shortcuts ---------------------------------------------------------------

TEST(WorkspaceShortcuts, OnlyCtrlOrSuperAloneWithNoTextFieldOrModal) {
  using detail::ShortcutKeys;
  const auto with_digit = [](ShortcutKeys keys, int digit) {
    keys.digits[static_cast<std::size_t>(digit)] = true;
    return keys;
  };
  struct Case {
    const char* name;
    ShortcutKeys keys;
    std::optional<Workspace> workspace;
    bool palette;
  };
  const ShortcutKeys ctrl{.command = true};
  const Case cases[] = {
      {"Ctrl+3", with_digit(ctrl, 2), Workspace::optics, false},
      {"Super+1", with_digit(ShortcutKeys{.command = true}, 0), Workspace::design, false},
      {"Ctrl+2 while typing", with_digit(ShortcutKeys{.text_input = true, .command = true}, 1), std::nullopt, false},
      {"Ctrl+2 under a modal", with_digit(ShortcutKeys{.modal_open = true, .command = true}, 1), std::nullopt, false},
      {"Ctrl+Shift+1", with_digit(ShortcutKeys{.command = true, .shift = true}, 0), std::nullopt, false},
      {"Alt+Ctrl+2", with_digit(ShortcutKeys{.command = true, .alt = true}, 1), std::nullopt, false},
      {"2 alone", with_digit(ShortcutKeys{}, 1), std::nullopt, false},
      {"Ctrl+2 and Ctrl+5: the first wins", with_digit(with_digit(ctrl, 4), 1), Workspace::cut, false},
      {"Ctrl+K", ShortcutKeys{.command = true, .k = true}, std::nullopt, true},
      {"Ctrl+1 with K", with_digit(ShortcutKeys{.command = true, .k = true}, 0), Workspace::design, false},
      {"Ctrl+Shift+K", ShortcutKeys{.command = true, .shift = true, .k = true}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const detail::ShortcutAct act = detail::workspace_shortcut(c.keys);
    EXPECT_EQ(act.workspace, c.workspace) << c.name;
    EXPECT_EQ(act.toggle_palette, c.palette) << c.name;
  }
}

TEST(WorkspaceShortcuts, CtrlKTwiceOpensThePaletteEmptyThenClosesIt) {
  detail::PanelMemory memory;
  std::snprintf(memory.palette.query.data(), memory.palette.query.size(), "%s", "save");
  memory.palette.selected = 3;
  detail::apply_shortcut({.toggle_palette = true}, memory);
  EXPECT_TRUE(memory.palette.open);
  EXPECT_TRUE(memory.palette.focus_input);
  EXPECT_EQ(memory.palette.query[0], '\0');
  EXPECT_EQ(memory.palette.selected, 0);
  detail::apply_shortcut({.toggle_palette = true}, memory);
  EXPECT_FALSE(memory.palette.open);
}

TEST(WorkspaceShortcuts, Ctrl3InAFrameSwitchesToTheOpticalLabAndTheTabShowsIt) {
  Workstation w;
  w.frames(2);
  w.io().AddKeyEvent(ImGuiMod_Ctrl, true);
  w.io().AddKeyEvent(ImGuiKey_3, true);
  w.workstation_frame();
  w.io().AddKeyEvent(ImGuiKey_3, false);
  w.io().AddKeyEvent(ImGuiMod_Ctrl, false);
  w.workstation_frame();
  EXPECT_EQ(w.memory.workspace, Workspace::optics);
  // Outside the Design workspace the viewport pane stays empty: no
  // degraded message is drawn there.
  const ImGuiWindow* viewport = ImGui::FindWindowByName("Viewport");
  ASSERT_NE(viewport, nullptr);
  w.io().AddKeyEvent(ImGuiMod_Ctrl, true);
  w.io().AddKeyEvent(ImGuiKey_1, true);
  w.workstation_frame();
  w.io().AddKeyEvent(ImGuiKey_1, false);
  w.io().AddKeyEvent(ImGuiMod_Ctrl, false);
  EXPECT_EQ(w.memory.workspace, Workspace::design);
}

// ---- The command strip -------------------------------------------------------------------

// Vertices of the host window in the unsaved-changes colour, fully opaque.
int unsaved_vertices() {
  const ImGuiWindow* host = ImGui::FindWindowByName("Korvand Workstation");
  if (host == nullptr) return -1;
  int count = 0;
  for (const ImDrawVert& vertex : host->DrawList->VtxBuffer) count += vertex.col == 0xFFE88E42u ? 1 : 0;
  return count;
}

TEST(CommandStrip, TheUnsavedDotShowsOnlyWhileTheWorkIsDirty) {
  const test_support::TemporaryFolder folder("orvel-frame");
  Workstation w;
  ASSERT_TRUE(w.station.model.dispatch("project.save", (folder.path() / "plan.korvand").string()));
  ASSERT_FALSE(w.station.model.dirty());
  w.frames(2);
  EXPECT_EQ(unsaved_vertices(), 0);

  const domain::Tier& tier = w.station.application.current_design()->tiers.front();
  ASSERT_TRUE(w.station.application.set_tier_angle(tier.id, 0.7, std::nullopt, true));
  ASSERT_TRUE(w.station.model.dirty());
  w.workstation_frame();
  EXPECT_GT(unsaved_vertices(), 0);
}

TEST(CommandStrip, AFileButtonAsksForItsDialogAndNeverRunsTheCommand) {
  const test_support::TemporaryFolder folder("orvel-frame");
  Workstation w;
  w.dialogs.park_requests(true);  // native dialogs are parked, not shown
  ASSERT_TRUE(w.station.model.dispatch("project.save", (folder.path() / "plan.korvand").string()));
  const domain::Tier& tier = w.station.application.current_design()->tiers.front();
  ASSERT_TRUE(w.station.application.set_tier_angle(tier.id, 0.7, std::nullopt, true));
  w.frames(2);
  const LedgerEntry* save = w.drawn("strip.command.project.save");
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(w.dialogs.active());
  w.click(*save);
  EXPECT_TRUE(w.dialogs.active());
  // Had the command run, the remembered file would have been written over.
  EXPECT_TRUE(w.station.model.dirty());
}

TEST(CommandStrip, TheInterceptorTakesOnlyFileCommands) {
  Workstation w;
  w.dialogs.park_requests(true);  // native dialogs are parked, not shown
  const detail::MenuIntercept intercept = detail::file_command_interceptor(w.station.model, w.dialogs, nullptr);
  Node undo;
  undo.bindings = {{ActionKind::invoke, "edit.undo", "", false}};
  EXPECT_FALSE(intercept(undo));
  EXPECT_FALSE(w.dialogs.active());
  Node save;
  save.bindings = {{ActionKind::focus, "view.reset", "", false}, {ActionKind::invoke, "project.save", "", false}};
  EXPECT_TRUE(intercept(save));
  EXPECT_TRUE(w.dialogs.active());
}

TEST(CommandStrip, TheDividerStandsOnceBetweenTheFileButtonsAndTheRest) {
  Workstation w;
  w.frames(2);
  // The divider is the one 1-pixel-wide item of the strip: a Dummy of
  // width 1 between the last file button and the first plain one.
  const LedgerEntry* save = w.drawn("strip.command.project.save");
  const LedgerEntry* undo = w.drawn("strip.command.edit.undo");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(undo, nullptr);
  // Without a divider the gap is the style's spacing; with one, 6 + 1 + 6.
  const float gap = undo->x - (save->x + save->w);
  EXPECT_NEAR(gap, 13.0f, 1.0f);
  const LedgerEntry* redo = w.drawn("strip.command.edit.redo");
  ASSERT_NE(redo, nullptr);
  EXPECT_NEAR(redo->x - (undo->x + undo->w), ImGui::GetStyle().ItemSpacing.x, 1.5f);
}

// The model never focuses a strip button or the details button: a click
// runs it and leaves Dear ImGui's keyboard focus where the model's stays.
TEST(ButtonsTheModelCannotFocus, AClickLeavesImGuisFocusOffTheButton) {
  for (const char* id : {"strip.command.project.open", "strip.command.project.save", "diagnostics.details"}) {
    Workstation w;
    w.dialogs.park_requests(true);
    w.frames(3);
    const std::string before(w.station.model.focus().focused());
    const LedgerEntry* button = w.drawn(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_NE(button->item_id, 0u) << id;
    const ImGuiID item = button->item_id;
    w.click(*button);
    w.frames(2);
    EXPECT_NE(GImGui->NavId, item) << id;
    EXPECT_EQ(w.station.model.focus().focused(), before) << id;
  }
}

// A focus request still pending when the keys open a menu waits for the
// walk to end: carried out at once, it would pull ImGui's focus out of the
// menu onto its row while the model's focus is on the menu's item.
TEST(MenuBarKeys, AFocusRequestWaitsWhileTheKeysHoldAMenuOpen) {
  Workstation w;
  w.frames(3);
  const domain::Design& design = *w.station.application.current_design();
  ASSERT_GE(design.tiers.size(), 2u);
  const std::string requested = "tier." + design.tiers[1].id.to_string();
  ASSERT_NE(w.station.model.focus().focused(), requested);
  ActionRequest act;
  act.node_id = requested;
  ASSERT_EQ(refusal(w.station.model.dispatch_action(act)), "");
  // The request is taken in and asked for; the keys come before it lands.
  w.workstation_frame();
  const detail::AppliedFocus& focus = detail::applied_focus();
  ASSERT_GT(focus.pending, 0);
  ASSERT_EQ(focus.id, requested);
  ASSERT_EQ(refusal(w.station.model.dispatch("menu.open", "menu.design")), "");
  w.frames(4);
  ASSERT_TRUE(w.station.model.menu_keys().has_value());
  const LedgerEntry* row = w.drawn(requested);
  ASSERT_NE(row, nullptr) << requested;
  ASSERT_NE(row->item_id, 0u);
  EXPECT_NE(GImGui->NavId, row->item_id);
  EXPECT_GT(focus.pending, 0);

  ASSERT_EQ(refusal(w.station.model.dispatch("menu.leave", "")), "");
  w.frames(4);
  EXPECT_EQ(focus.pending, 0);
  row = w.drawn(requested);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(GImGui->NavId, row->item_id);
  EXPECT_EQ(w.station.model.focus().focused(), requested);
}

// The header of a menu the keys opened stays seen in the bar: recorded in
// the menu's own window it would be clipped away there.
TEST(MenuBarKeys, AHeaderWhoseMenuTheKeysOpenedIsSeenInTheBar) {
  Workstation w;
  w.frames(3);
  ASSERT_EQ(refusal(w.station.model.dispatch("menu.open", "menu.design")), "");
  w.frames(3);
  ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
  const LedgerEntry* header = w.drawn("menu.design");
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(detail::seen(*header));
}

// ---- Diagnostics -----------------------------------------------------------------------

TEST(DiagnosticsPane, AClickOnTheDetailsButtonWhileOpenClosesItWithoutReopening) {
  Workstation w;
  w.frames(3);
  const ImGuiID popup = detail::details_popup_id();
  const LedgerEntry* button = w.drawn("diagnostics.details");
  ASSERT_NE(button, nullptr);
  const LedgerEntry at = *button;
  w.click(at);
  w.frames(2);
  ASSERT_TRUE(ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None));
  EXPECT_TRUE(detail::has(w.node("diagnostics.details"), State::selected));
  // The renderer line moves into the popup while it is open.
  EXPECT_NE(w.drawn("diagnostics.renderer"), nullptr);

  // The button moved when the renderer line went into the popup and its
  // own words changed.
  const LedgerEntry* moved = w.drawn("diagnostics.details");
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved->x, at.x);
  w.press(*moved, 4);
  w.frames(3);
  EXPECT_FALSE(ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None));
  EXPECT_FALSE(detail::has(w.node("diagnostics.details"), State::selected));
}

// Should Dear ImGui close the popup under a press on the button (as it does
// when the press moves the keyboard focus), the popup's own closing must
// wait for the release, or the button's toggle would open it again.
TEST(DiagnosticsPane, APressThatClosesThePopupDoesNotReopenItOnRelease) {
  Workstation w;
  ASSERT_EQ(refusal(w.station.model.dispatch("diagnostics.details", "on")), "");
  w.frames(3);
  const ImGuiID popup = detail::details_popup_id();
  ASSERT_TRUE(ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None));
  const LedgerEntry* button = w.drawn("diagnostics.details");
  ASSERT_NE(button, nullptr);
  w.io().AddMousePosEvent(button->x + button->w / 2.0f, button->y + button->h / 2.0f);
  w.workstation_frame();
  w.io().AddMouseButtonEvent(0, true);
  w.workstation_frame();
  ImGui::ClosePopupToLevel(0, false);
  w.frames(3);
  EXPECT_TRUE(detail::details_popup_state().pressed_on_button);
  w.io().AddMouseButtonEvent(0, false);
  w.frames(3);
  EXPECT_FALSE(detail::details_popup_state().pressed_on_button);
  EXPECT_FALSE(ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None));
  EXPECT_FALSE(detail::has(w.node("diagnostics.details"), State::selected));
}

// ---- The inspector's replay section ------------------------------------------------------

TEST(InspectorPane, TheReplaySectionRules) {
  struct Case {
    const char* name;
    std::uint64_t cursor;
    std::optional<std::string> current;
    bool session;
    std::string remembered;
    bool shown;
    std::string remembered_after;
  };
  const Case cases[] = {
      {"past the start", 2, "A", false, "", true, "A"},
      {"past the start, no design", 1, std::nullopt, false, "B", true, "B"},
      {"at the start of the stepped design", 0, "A", false, "A", true, "A"},
      {"at the start with a session open", 0, "A", true, "A", false, "A"},
      {"at the start of another design", 0, "B", false, "A", false, "A"},
      {"at the start, nothing stepped", 0, "A", false, "", false, ""},
      {"no design at all", 0, std::nullopt, false, "", false, ""},
  };
  for (const Case& c : cases) {
    std::string remembered = c.remembered;
    EXPECT_EQ(detail::replay_section_shown(c.cursor, c.current, c.session, remembered), c.shown) << c.name;
    EXPECT_EQ(remembered, c.remembered_after) << c.name;
  }
}

TEST(InspectorPane, TheReplayFooterHeightIsCarriedToTheNextFrame) {
  Workstation w;
  w.frames(2);
  EXPECT_EQ(detail::inspector_pane_state().footer_height, 0.0f);
  ASSERT_EQ(refusal(w.station.model.dispatch("replay.step", "")), "");
  w.workstation_frame();
  const float footer = detail::inspector_pane_state().footer_height;
  EXPECT_GT(footer, ImGui::GetStyle().ItemSpacing.y);
  EXPECT_FALSE(detail::inspector_pane_state().replay_design_id.empty());
  w.workstation_frame();
  // The body child leaves exactly the footer's height below it.
  const ImGuiWindow* inspector = ImGui::FindWindowByName("Inspector");
  ASSERT_NE(inspector, nullptr);
  // The body sits inside the child that holds all of the pane below its
  // header.
  const ImGuiWindow* body = nullptr;
  for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (window->RootWindow != inspector->RootWindow) continue;
    if (std::string_view(window->Name).find("##inspector.body") != std::string_view::npos) body = window;
  }
  ASSERT_NE(body, nullptr);
  EXPECT_NEAR(inspector->InnerRect.Max.y - (body->Pos.y + body->Size.y), detail::inspector_pane_state().footer_height,
              ImGui::GetStyle().WindowPadding.y + 1.0f);
}

// ---- The presentation view -------------------------------------------------------------------

float eight_per_byte(std::string_view text) { return 8.0f * static_cast<float>(text.size()); }

TEST(PresentationView, AShortCaptionSitsBesideTheTitle) {
  const ImVec4 view(0.0f, 0.0f, 1000.0f, 600.0f);
  const detail::PresentationPlacement placed =
      detail::place_presentation(view, ImVec2(200.0f, 16.0f), std::string("Round brilliant"), 18.0f, eight_per_byte);
  ASSERT_TRUE(placed.has_caption);
  EXPECT_TRUE(placed.beside);
  EXPECT_EQ(placed.lines.size(), 1u);
  EXPECT_FLOAT_EQ(placed.wrap, 1000.0f - 36.0f - 200.0f - 24.0f);
  EXPECT_FLOAT_EQ(placed.caption_min.x, 18.0f);
  EXPECT_FLOAT_EQ(placed.caption_max.y, 600.0f - 18.0f);
  EXPECT_FLOAT_EQ(placed.caption_max.x, 18.0f + 8.0f * 15.0f);
  // Title at the bottom right, on the caption's band.
  EXPECT_FLOAT_EQ(placed.title_pos.x, 1000.0f - 200.0f - 18.0f);
  EXPECT_FLOAT_EQ(placed.title_pos.y + 16.0f, 600.0f - 18.0f);
}

TEST(PresentationView, ALongCaptionWrapsAcrossTheWidthAndTheTitleMovesAbove) {
  const ImVec4 view(10.0f, 20.0f, 400.0f, 300.0f);
  const std::string caption(80, 'w');  // 640 wide: more than the 364 across
  const detail::PresentationPlacement placed =
      detail::place_presentation(view, ImVec2(100.0f, 16.0f), caption, 18.0f, eight_per_byte);
  EXPECT_FALSE(placed.beside);
  EXPECT_FLOAT_EQ(placed.wrap, 364.0f);
  EXPECT_EQ(placed.lines.size(), 2u);
  EXPECT_FLOAT_EQ(placed.caption_min.y, 20.0f + 300.0f - 36.0f - 18.0f);
  EXPECT_FLOAT_EQ(placed.title_pos.y + 16.0f, placed.caption_min.y - 16.0f);
}

TEST(PresentationView, WithoutACaptionTheTitleSitsAtTheBottomRight) {
  const detail::PresentationPlacement placed = detail::place_presentation(
      ImVec4(0.0f, 0.0f, 500.0f, 400.0f), ImVec2(120.0f, 16.0f), std::nullopt, 18.0f, eight_per_byte);
  EXPECT_FALSE(placed.has_caption);
  EXPECT_FLOAT_EQ(placed.title_pos.x, 500.0f - 120.0f - 18.0f);
  EXPECT_FLOAT_EQ(placed.title_pos.y, 400.0f - 18.0f - 16.0f);
}

// A frame of the presentation view once drew the overlays and told the model
// of the menus both where it began and where it ended: a modal then began
// its popup twice in one frame.
TEST(PresentationView, OverlaysAndTheClosedMenusAreDrawnOnce) {
  Workstation w;
  w.frames(2);
  ASSERT_EQ(refusal(w.station.model.dispatch("view.presentation", "")), "");
  w.station.model.show_validation_modal("Angle refused: type degrees from 0 to 90.");
  w.frames(2);
  EXPECT_EQ(ImGui::FindWindowByName("Korvand Workstation")->Active, false);
  EXPECT_TRUE(ImGui::FindWindowByName("Presentation view")->Active);
  int modal_entries = 0;
  for (const LedgerEntry& entry : detail::frame_ledger()) modal_entries += entry.id == "modal.validation" ? 1 : 0;
  EXPECT_EQ(modal_entries, 1);
  // No viewport is drawn without a renderer, so no title either.
  EXPECT_EQ(w.drawn("window.presentation"), nullptr);
  w.station.model.close_modal();
  ASSERT_EQ(refusal(w.station.model.dispatch("view.presentation", "")), "");
  w.frames(2);
  EXPECT_TRUE(ImGui::FindWindowByName("Korvand Workstation")->Active);
}

// ---- Probes ----------------------------------------------------------------------------------

TEST(FrameProbes, EachDoesItsOwnFaultAndNoneIsOnByDefault) {
  {
    Workstation w;
    w.frames(3);
    EXPECT_NE(w.drawn("strip.command.project.open"), nullptr);
    EXPECT_EQ(ImGui::FindWindowByName("Covering probe"), nullptr);
  }
  {
    const Probe probe("strip");
    Workstation w;
    w.frames(2);
    EXPECT_EQ(w.drawn("strip.command.project.open"), nullptr);
    EXPECT_NE(w.drawn("strip.command.project.save"), nullptr);
  }
  {
    const Probe probe("stripe");  // exact words only
    Workstation w;
    w.frames(2);
    EXPECT_NE(w.drawn("strip.command.project.open"), nullptr);
  }
}

TEST(FrameProbes, OffTreeOffScreenAndCoveringProbes) {
  const auto item_in = [](const char* window, const char* label) {
    for (const detail::DrawnItem& item : detail::frame_items()) {
      if (item.label == label && item.window.starts_with(window)) return true;
    }
    return false;
  };
  {
    Workstation w;
    w.hooks = true;
    detail::set_item_hooks(true);
    w.frames(2);
    EXPECT_FALSE(item_in("Inspector", "Off-tree probe"));
    EXPECT_FALSE(item_in("Inspector", "Off-screen probe"));
  }
  {
    const Probe probe("inspector");
    Workstation w;
    detail::set_item_hooks(true);
    w.frames(2);
    EXPECT_TRUE(item_in("Inspector", "Off-tree probe"));
  }
  {
    const Probe probe("offscreen");
    Workstation w;
    w.frames(2);
    // The button lies 4000 below the rest, far past the pane's bottom, in
    // the body that holds all of the pane below its header.
    const ImGuiWindow* inspector = ImGui::FindWindowByName("Inspector");
    ASSERT_NE(inspector, nullptr);
    const ImGuiWindow* body = nullptr;
    for (const ImGuiWindow* child : inspector->DC.ChildWindows) {
      if (std::string_view(child->Name).find("##Inspector.body") != std::string_view::npos) body = child;
    }
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->ContentSize.y, 4000.0f);
    EXPECT_GT(body->ContentSize.y, inspector->Size.y + 3000.0f);
  }
  {
    const Probe probe("covered");
    Workstation w;
    w.frames(3);
    const ImGuiWindow* cover = ImGui::FindWindowByName("Covering probe");
    ASSERT_NE(cover, nullptr);
    const ImRect inspector = w.window("Inspector");
    EXPECT_FLOAT_EQ(cover->Pos.y + cover->Size.y, inspector.Max.y);
    EXPECT_FLOAT_EQ(cover->Size.y, 160.0f);
    EXPECT_EQ(ImGui::GetCurrentContext()->Windows.back(), cover);
  }
}

TEST(FrameProbes, TheCurrentDesignIsMarkedUnlessTheProbeSaysNot) {
  for (const bool probed : {false, true}) {
    std::optional<Probe> probe;
    if (probed) probe.emplace("current-unmarked");
    Workstation w;
    w.frames(1);
    // With one design nothing is current to choose between: add a second.
    ASSERT_TRUE(w.station.model.add_generated_design(test_support::brilliant_design()).has_value());
    w.frames(1);
    const Node tree = w.node("project.tree");
    ASSERT_GE(tree.children.size(), 2u);
    const std::string design = tree.children.front().id;
    detail::act(w.station.model, design, ActionKind::select, "");
    w.frames(2);
    const LedgerEntry* row = w.drawn(design);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->names_node);
    EXPECT_EQ(row->mark, probed ? "" : "current-design") << probed;
  }
}

TEST(FrameProbes, PresentationProbes) {
  {
    const Probe probe("presentation-padded");
    Workstation w;
    ASSERT_EQ(refusal(w.station.model.dispatch("view.presentation", "")), "");
    w.frames(2);
    EXPECT_GT(ImGui::FindWindowByName("Presentation view")->WindowPadding.x, 0.0f);
  }
  {
    Workstation w;
    ASSERT_EQ(refusal(w.station.model.dispatch("view.presentation", "")), "");
    w.frames(2);
    EXPECT_EQ(ImGui::FindWindowByName("Presentation view")->WindowPadding.x, 0.0f);
    EXPECT_FALSE(w.station.model.modal_open());
  }
  {
    const Probe probe("presentation-validation");
    detail::presentation_probe_raised() = false;
    Workstation w;
    ASSERT_EQ(refusal(w.station.model.dispatch("view.presentation", "")), "");
    w.frames(2);
    EXPECT_TRUE(w.station.model.modal_open());
    w.station.model.close_modal();
    w.frames(2);
    EXPECT_FALSE(w.station.model.modal_open());  // once per run, not once per frame
    detail::presentation_probe_raised() = false;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
