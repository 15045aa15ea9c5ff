// Which binding a key press triggers, which chord runs a command, and
// whether a command can run now, over a real application.

#include <gtest/gtest.h>

#include "authoring/kernel/kernel.hpp"
#include "live_design_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

struct KeyCase {
  std::string_view key;
  InputContext context;
  std::string_view command;  // empty: no binding
  std::string_view argument;
};

TEST(WorkstationKeys, BindingsOutsideASessionAndMenus) {
  Workstation work;
  const KeyCase cases[] = {
      {"Ctrl+Enter", {}, "liveFacet.commit", ""},
      {"Ctrl+N", {}, "project.new", ""},
      {"Ctrl+N", {0, 1}, "", ""},  // not while typing a number
      {"Ctrl+N", {0, 2}, "", ""},
      {"Ctrl+Shift+C", {0, 1}, "liveFacet.new", "crown"},  // only text stops it
      {"Ctrl+Shift+C", {0, 2}, "", ""},
      {"Ctrl+P", {0, 2}, "report.print", ""},
      {"Ctrl+Shift+D", {}, "design.fork", ""},
      {"F6", {}, "view.nextPanel", ""},
      {"Shift+F6", {}, "view.previousPanel", ""},
      {"Alt", {}, "menu.enter", ""},
      {"F10", {}, "menu.enter", ""},
      {"Esc", {}, "", ""},  // no presentation, no details, no session
      {"N", {}, "", ""},    // session keys need a session
      {"C", {}, "", ""},    // presentation keys need the presentation view
      {"Ctrl+Z", {1, 0}, "", ""},  // a popup of the desktop keeps its keys
      {"Q", {}, "", ""},
  };
  for (const KeyCase& c : cases) {
    const std::optional<KeyBinding> binding = work.model.binding_for(c.key, c.context);
    if (c.command.empty()) {
      EXPECT_FALSE(binding) << c.key << " gave " << (binding ? binding->command : "");
      continue;
    }
    ASSERT_TRUE(binding) << c.key;
    EXPECT_EQ(binding->command, c.command) << c.key;
    EXPECT_EQ(binding->argument, c.argument) << c.key;
  }
}

// The window's own keys never become a chord of the model, so the model
// neither runs them nor names them beside a command.
TEST(WorkstationKeys, TheWindowsOwnKeysAreNoChordOfTheModel) {
  Workstation work;
  for (const std::string_view key : {"F5", "Ctrl+1", "Ctrl+6", "Ctrl+K"}) {
    const std::optional<KeyBinding> binding = work.model.binding_for(key, {});
    EXPECT_FALSE(binding) << key << " gave " << (binding ? binding->command : "");
  }
  const std::optional<KeyBinding> f6 = work.model.binding_for("F6", {});
  ASSERT_TRUE(f6);
  EXPECT_EQ(f6->command, "view.nextPanel");
  EXPECT_EQ(work.model.key_for("geometry.rebuild", ""), "");
  EXPECT_EQ(work.model.key_for("job.cancel", ""), "");
  EXPECT_EQ(work.model.key_for("workspace.show", "2"), "");
}

TEST(WorkstationKeys, AltAndALetterOpensTheMenuOfTheBar) {
  Workstation work;
  for (std::string_view key : {"Alt+F", "Alt+f"}) {
    const std::optional<KeyBinding> binding = work.model.binding_for(key, {});
    ASSERT_TRUE(binding) << key;
    EXPECT_EQ(binding->key, "");
    EXPECT_EQ(binding->command, "menu.open");
    EXPECT_EQ(binding->argument, "menu.file");
  }
  const std::optional<KeyBinding> replay = work.model.binding_for("Alt+P", {});
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->argument, "menu.replay");
  EXPECT_FALSE(work.model.binding_for("Alt+Q", {}));
}

TEST(WorkstationKeys, KeysWhileTheKeyboardWalksAMenu) {
  Workstation work;
  work.model.focus().enter_menu("command.project.save");
  struct MenuCase {
    std::string_view key;
    std::string_view command;
    std::string_view argument;
  };
  const MenuCase cases[] = {
      {"E", "menu.open", "menu.file.export"},  // the Export item is a submenu
      {"P", "report.print", ""},
      {"Alt+S", "project.save", ""},
      {"Enter", "project.save", ""},  // choosing the focused item runs it
      {"Down", "menu.move", "down"},
      {"Left", "menu.move", "left"},
      {"Esc", "menu.escape", ""},
      {"Alt", "menu.leave", ""},
  };
  for (const MenuCase& c : cases) {
    const std::optional<KeyBinding> binding = work.model.binding_for(c.key, {1, 2});  // neither popup nor typing stop it
    ASSERT_TRUE(binding) << c.key;
    EXPECT_EQ(binding->command, c.command) << c.key;
    EXPECT_EQ(binding->argument, c.argument) << c.key;
    EXPECT_EQ(binding->context, KeyContext::menu) << c.key;
  }
  EXPECT_FALSE(work.model.binding_for("Ctrl+S", {}));  // a long key that no menu row has
  EXPECT_FALSE(work.model.binding_for("Q", {}));

  // On the bar itself a letter opens another menu; the chain is empty.
  work.model.focus().enter_menu("menu.file");
  EXPECT_TRUE(work.model.menu_keys_open().empty());
  const std::optional<KeyBinding> design = work.model.binding_for("D", {});
  ASSERT_TRUE(design);
  EXPECT_EQ(design->command, "menu.open");
  EXPECT_EQ(design->argument, "menu.design");
  const std::optional<KeyBinding> choose = work.model.binding_for("Enter", {});
  ASSERT_TRUE(choose);
  EXPECT_EQ(choose->command, "menu.choose");
}

TEST(WorkstationKeys, MenuChainsOfTheWalk) {
  Workstation work;
  EXPECT_FALSE(work.model.menu_keys());
  work.model.focus().enter_menu("command.report.exportAsc");
  EXPECT_EQ(work.model.menu_keys_open(), (std::vector<std::string>{"menu.file", "menu.file.export"}));
  const std::optional<WorkstationModel::MenuKeys> keys = work.model.menu_keys();
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->focused, "command.report.exportAsc");
  EXPECT_EQ(keys->open.size(), 2u);
}

TEST(WorkstationKeys, KeyForAsksTheBindingThatRunsNow) {
  Workstation work;
  EXPECT_EQ(work.model.key_for("liveFacet.commit", ""), "Ctrl+Enter");
  EXPECT_EQ(work.model.key_for("project.save", ""), "Ctrl+S");
  EXPECT_EQ(work.model.key_for("liveFacet.new", "crown"), "Ctrl+Shift+C");
  EXPECT_EQ(work.model.key_for("liveFacet.new", "girdle"), "");
  EXPECT_EQ(work.model.key_for("menu.file", ""), "");
  // Session keys run nothing outside a session.
  EXPECT_EQ(work.model.key_for("liveFacet.jump", ""), "");
  EXPECT_EQ(work.model.key_for("transform.apply", ""), "");
  EXPECT_EQ(work.model.undo_shortcut(), "Ctrl+Z");
}

TEST(WorkstationKeys, NoSessionOwnsNothing) {
  Workstation work;
  for (std::string_view command : {"liveFacet.commit", "transform.apply", "window.cutAndClose", "edit.undo"}) {
    EXPECT_FALSE(work.model.session_owns(command)) << command;
  }
}

struct AvailabilityCase {
  std::string_view command;
  std::string_view argument;
  std::string_view code;    // empty: available
  std::string_view reason;  // checked when not empty
};

void expect_availability(const WorkstationModel& model, const AvailabilityCase& c) {
  const CommandAvailability availability = model.command_availability(c.command, c.argument);
  if (c.code.empty()) {
    EXPECT_TRUE(availability.available) << c.command << " " << availability.reason;
    EXPECT_EQ(availability.reason, "") << c.command;
    EXPECT_FALSE(availability.code) << c.command;
    return;
  }
  EXPECT_FALSE(availability.available) << c.command;
  ASSERT_TRUE(availability.code) << c.command;
  EXPECT_EQ(availability.code->text(), c.code) << c.command;
  if (!c.reason.empty()) {
    EXPECT_EQ(availability.reason, c.reason) << c.command;
  }
}

TEST(WorkstationAvailability, WithoutASessionOnTheStarterProject) {
  Workstation work;
  const AvailabilityCase cases[] = {
      {"edit.undo", "", "command_unavailable", "Nothing to undo."},
      {"edit.redo", "", "command_unavailable", "Nothing to redo."},
      {"transform.apply", "", "no_transform", ""},
      {"liveFacet.pick", "", "no_live_facet", ""},
      {"window.cutAndClose", "", "no_live_facet", ""},
      {"tier.move", "earlier", "tier_selection_required", ""},
      {"liveFacet.edit", "", "tier_selection_required", ""},
      {"tier.followAgain", "", "tier_selection_required", ""},
      {"report.print", "", "os_handoff_unavailable", ""},
      {"viewport.mode", "gem", "gem_preview_unavailable", ""},
      {"viewport.mode", "engineering", "", ""},
      {"liveFacet.new", "crown", "", ""},
      {"project.save", "", "", ""},
      {"transform.stretch", "", "", ""},
      {"view.presentation", "", "", ""},
      {"no.suchCommand", "", "", ""},  // refused later, by the routing
  };
  for (const AvailabilityCase& c : cases) expect_availability(work.model, c);
}

TEST(WorkstationAvailability, TheSelectedTierDecidesTierCommands) {
  Workstation work;
  const domain::Design& design = *work.application.current_design();
  const base::TierId first = design.cutting_sequence.entries.front().tier_id;
  work.application.set_selection(first, application::SelectionSource::program, false);
  // The first cutting step cannot move earlier: the application says why.
  const CommandAvailability earlier = work.model.command_availability("tier.move", "earlier");
  EXPECT_FALSE(earlier.available);
  const base::Expected<application::MovePlace> assessed =
      work.application.assess_move(move_request(first, "earlier"));
  ASSERT_FALSE(assessed);
  ASSERT_TRUE(earlier.code);
  EXPECT_EQ(*earlier.code, assessed.error().front().code);
  EXPECT_TRUE(work.model.command_availability("tier.move", "later").available);
  EXPECT_TRUE(work.model.command_availability("liveFacet.edit", "").available);
  expect_availability(work.model, {"tier.followAgain", "", "tier_not_held", ""});
}

TEST(WorkstationAvailability, ModalsAndDialogsGateFirst) {
  Workstation work;
  work.model.show_validation_modal("Angle refused: type degrees from 0 to 90.");
  expect_availability(work.model, {"edit.undo", "", "modal_open", ""});
  expect_availability(work.model, {"project.save", "", "modal_open", ""});
  expect_availability(work.model, {"job.cancel", "", "command_unavailable", "No job is running."});
  expect_availability(work.model, {"modal.validation.dismiss", "", "", ""});
  work.model.close_modal();

  work.model.set_dialog_pending(true);
  expect_availability(work.model, {"liveFacet.new", "crown", "dialog_pending", ""});
  expect_availability(work.model, {"design.new", "", "dialog_pending", ""});
  expect_availability(work.model, {"design.fork", "", "dialog_pending", ""});
  // A command that opens no modal is not held up by the dialog.
  expect_availability(work.model, {"project.save", "", "", ""});
}

TEST(WorkstationAvailability, DesignlessAndOpenStones) {
  Workstation empty(testing::project_with({}));
  expect_availability(empty.model, {"liveFacet.new", "crown", "live_facet_needs_design", ""});

  Workstation open(testing::project_with({test_support::design_of(
      "open", {test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(40), 1.0, 96, 8)})}));
  expect_availability(open.model, {"transform.stretch", "", "invalid_transform", ""});
  expect_availability(open.model, {"design.setDimensions", "", "planning_size_open_stone", ""});
}

// A face of the virtual blank is no tier of the design: it is neither moved,
// removed nor edited, and each says why in the same words.
TEST(WorkstationAvailability, TheBlankFaceRefusesMoveRemoveAndEdit) {
  Workstation work(testing::project_with({testing::design_with_losses()}));
  work.application.set_selection(test_support::tier_id_for("blank"), application::SelectionSource::program, false);
  constexpr std::string_view why = "The virtual blank's faces are temporary; start a new tier to cut them away.";
  const AvailabilityCase cases[] = {
      {"tier.move", "earlier", "tier_blank_face", why},
      {"tier.move", "later", "tier_blank_face", why},
      {"tier.remove", "", "tier_blank_face", why},
      {"liveFacet.edit", "", "tier_blank_face", why},
  };
  for (const AvailabilityCase& c : cases) expect_availability(work.model, c);
  // A tier of the design itself is offered all three.
  work.application.set_selection(test_support::tier_id_for("lost"), application::SelectionSource::program, false);
  for (std::string_view command : {"tier.remove", "liveFacet.edit"}) {
    EXPECT_TRUE(work.model.command_availability(command, "").available) << command;
  }
}

// Without cutting steps there is nothing to cut at the bench or to write
// instructions for.
TEST(WorkstationAvailability, NoCuttingStepsOffersNeitherTheBenchNorInstructions) {
  domain::Design design = test_support::round_design();
  design.cutting_sequence.entries.clear();
  Workstation bare(testing::project_with({design}));
  Workstation starter;
  for (std::string_view command : {"bench.start", "instruction.build"}) {
    expect_availability(bare.model, {command, "", "no_cutting_sequence", "The design has no cutting steps yet."});
    const CommandAvailability offered = starter.model.command_availability(command, "");
    EXPECT_NE(offered.code, base::Code("no_cutting_sequence")) << command;
  }
}

// A held tier follows again only when the meet it is built through lies on
// the stone.
TEST(WorkstationAvailability, FollowAgainNeedsTheHeldMeetOnTheStone) {
  struct Case {
    const char* what;
    domain::Design design;
    const char* tier;
    bool on_stone;
  };
  domain::Design on = testing::live_design();
  test_support::tier_by_key(on, "break").generator.construction->held = true;
  // Lowering the crown takes the meet the breaks are held through off the stone.
  domain::Design off = on;
  test_support::tier_by_key(off, "crown").generator.mast_angle_radians = test_support::degrees(30.0);
  const Case cases[] = {
      {"a meet off the stone", off, "break", false},
      {"a meet on the stone", on, "break", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workstation work(testing::project_with({c.design}));
    const base::TierId tier = test_support::tier_id_for(c.tier);
    const authoring::TierConstraint constraint = authoring::constraint(c.design, tier);
    ASSERT_EQ(constraint.state, authoring::ConstraintState::held);
    ASSERT_EQ(constraint.meets_on_stone, c.on_stone);
    work.application.set_selection(tier, application::SelectionSource::program, false);
    if (c.on_stone) {
      expect_availability(work.model, {"tier.followAgain", "", "", ""});
    } else {
      expect_availability(work.model, {"tier.followAgain", "", "tier_meet_off_stone",
                                       "A meet it is built through is still off the stone."});
    }
  }
}

}  // namespace
}  // namespace orvel::shell
