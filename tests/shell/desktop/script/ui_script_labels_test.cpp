// Step names and labels, the capture names made from them, and the
// confinement of file commands to the run's folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/script/ui_script.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using detail::UiStep;
using detail::UiStepKind;

// Builds steps by hand, without the reader, and checks the wording made from them against literal
// text. The first test needs nothing but a step, since input_label words it from its own fields;
// the second builds a real workstation, because live_label also takes names and key bindings from
// the model. The last two follow a label into a slug and a numbered capture name, then judge which
// folder a path falls in. A step starts with its kind alone, so each case shows just the fields
// its label depends on.
UiStep labels_step(UiStepKind kind) {
  UiStep step;
  step.kind = kind;
  return step;
}

// `label` serves only as the failure trace, while `generated` is the exact text input_label must
// return for `step`.
struct LabelCase {
  const char* label;
  UiStep step;
  std::string generated;
};

TEST(UiScriptLabels, GeneratedNamesOfEveryKind) {
  std::vector<LabelCase> cases;
  // Each case passes its own lambda to fill the fields, hence the generic parameter. The filled
  // step and the expected text are then moved into the list.
  const auto add = [&](const char* label, UiStepKind kind, auto&& fill, std::string generated) {
    UiStep step = labels_step(kind);
    fill(step);
    cases.push_back({label, std::move(step), std::move(generated)});
  };
  const auto none = [](UiStep&) {};
  add("wait", UiStepKind::wait, none, "Wait");
  // The static form puts the value after the command's label; live_label words the same command
  // differently, as "New pavilion tier" in the next test.
  add("command with label and value", UiStepKind::command,
      [](UiStep& s) { s.command = "liveFacet.new"; s.value = "crown"; }, "New tier crown");
  // An id with no label is shown as it stands, so the generated name is not left empty.
  add("command without label", UiStepKind::command, [](UiStep& s) { s.command = "no.such.command"; },
      "no.such.command");
  // The node id loses its first dotted part and the other dots become spaces:
  // "inspector.tier.angle" gives "tier angle". In the dashes case below, "new-tier" likewise
  // becomes "new tier".
  add("set value", UiStepKind::action,
      [](UiStep& s) { s.node = "inspector.tier.angle"; s.action = ActionKind::set_value; s.value = "41"; },
      "Set tier angle to 41");
  // No action is set here, so this also fixes the wording of a step's default action as "Press".
  add("press menu item", UiStepKind::action, [](UiStep& s) { s.node = "command.project.save"; },
      "Press project save");
  add("dashes", UiStepKind::action,
      [](UiStep& s) { s.node = "live-facet.new-tier"; s.action = ActionKind::dismiss; }, "Dismiss new tier");
  // After "name:" the text is a node's name and not an id, so its dots and dashes must survive
  // unchanged.
  add("by name", UiStepKind::click, [](UiStep& s) { s.node = "name:Crown.mains-1"; }, "Click Crown.mains-1");
  add("click in", UiStepKind::click, [](UiStep& s) { s.in = "Inspector"; }, "Click in Inspector");
  add("ctrl return twice", UiStepKind::key,
      [](UiStep& s) { s.key = "Return"; s.modifiers = detail::ui_ctrl; s.repeat = 2; }, "Ctrl+Enter x2");
  // The flags are combined in the reverse of the expected order: the label's order is fixed as
  // Ctrl, Shift, Alt however the step was written.
  add("all modifiers", UiStepKind::key,
      [](UiStep& s) { s.key = "Escape"; s.modifiers = detail::ui_alt | detail::ui_shift | detail::ui_ctrl; },
      "Ctrl+Shift+Alt+Esc");
  add("text", UiStepKind::text, [](UiStep& s) { s.text = "41.5"; }, "Type 41.5");
  add("drag", UiStepKind::drag, [](UiStep& s) { s.in = "Viewport"; }, "Drag in Viewport");
  add("scroll up", UiStepKind::scroll, [](UiStep& s) { s.in = "T"; s.wheel = 1.0f; }, "Scroll up in T");
  // The wheel stays at its default here; a scroll without a positive amount reads as down.
  add("scroll zero", UiStepKind::scroll, [](UiStep& s) { s.in = "T"; }, "Scroll down in T");
  // A file step's label comes from its path and ignores the name "n", whereas the expect step
  // below is labelled by its own name.
  add("file", UiStepKind::file, [](UiStep& s) { s.file = "plan.asc"; s.name = "n"; }, "Read plan.asc");
  add("expect", UiStepKind::expect, [](UiStep& s) { s.name = "Angle shown"; }, "Angle shown");
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(detail::input_label(c.step), c.generated);
  }
}

// The application is declared before the model because members are built in that order: the
// model's constructor takes the application, which must already exist and is destroyed after it.
struct LabelsWorkstation {
  LabelsWorkstation()
      : application(detail::starter_project(true), instrumentation::Context{}, nullptr, {}, nullptr, nullptr),
        model(application, instrumentation::Context{}) {}
  application::Application application;
  WorkstationModel model;
};

TEST(UiScriptLabels, LiveLabelsReadTheTree) {
  LabelsWorkstation work;
  // Held to the end of the test, since the node pointers collected below point into this tree.
  const auto snapshot = work.model.snapshot();
  ASSERT_NE(snapshot, nullptr);

  UiStep design = labels_step(UiStepKind::command);
  design.command = "design.new";
  // Four parts separated by semicolons are read as three block sizes and a gear. With the gear
  // left out, the value no longer fits that pattern and the label falls back to the command's
  // label followed by the raw value.
  design.value = "10;8;6;96";
  EXPECT_EQ(detail::live_label(design, work.model), "New design: block 10 x 8 x 6, gear 96");
  design.value = "10;8;6";
  EXPECT_EQ(detail::live_label(design, work.model),
            std::string(terms::command_label("design.new")) + " 10;8;6");
  UiStep tier = labels_step(UiStepKind::command);
  tier.command = "liveFacet.new";
  tier.value = "pavilion";
  EXPECT_EQ(detail::live_label(tier, work.model), "New pavilion tier");

  UiStep undo = labels_step(UiStepKind::key);
  undo.key = "Z";
  undo.modifiers = detail::ui_ctrl;
  // The expected command is looked up in the model instead of being written out, so the test
  // follows whatever Ctrl+Z is bound to.
  const std::optional<KeyBinding> binding = work.model.binding_for("Ctrl+Z", InputContext{});
  ASSERT_TRUE(binding.has_value());
  const std::string command(terms::command_label(binding->command));
  EXPECT_EQ(detail::live_label(undo, work.model), "Press Ctrl+Z (" + command + ")");
  // Two and three presses are put in words and four in digits, unlike the generated label's "x2".
  // The count goes before the command in brackets.
  for (const auto& [repeat, words] : std::vector<std::pair<int, std::string>>{
           {2, " twice"}, {3, " three times"}, {4, " 4 times"}}) {
    undo.repeat = repeat;
    EXPECT_EQ(detail::live_label(undo, work.model), "Press Ctrl+Z" + words + " (" + command + ")");
  }
  // With no command bound to the chord, the label ends after the keys and has no brackets.
  UiStep unbound = labels_step(UiStepKind::key);
  unbound.key = "F11";
  unbound.modifiers = detail::ui_alt | detail::ui_shift;
  EXPECT_EQ(detail::live_label(unbound, work.model), "Press Shift+Alt+F11");

  // A click on a tree item by its name, and an action on a named node.
  const Node* item = nullptr;
  // A depth-first walk with its own stack takes the first named tree item it meets, so the test
  // relies on no particular item of the starter project.
  std::vector<const Node*> walk{&snapshot->root};
  while (!walk.empty() && item == nullptr) {
    const Node* node = walk.back();
    walk.pop_back();
    if (node->role == Role::tree_item && !node->name.empty()) item = node;
    for (const Node& child : node->children) walk.push_back(&child);
  }
  ASSERT_NE(item, nullptr);
  UiStep click = labels_step(UiStepKind::click);
  click.node = "name:" + item->name;
  EXPECT_EQ(detail::live_label(click, work.model), "Click " + item->name);
  UiStep set = labels_step(UiStepKind::action);
  // The step addresses the node by id, yet the live label shows the name found in the tree for
  // that id.
  set.node = item->id;
  set.action = ActionKind::set_value;
  set.value = "7";
  EXPECT_EQ(detail::live_label(set, work.model), "Enter 7 in " + item->name);
  // A name missing from the tree still gives a label, made from the text after "name:".
  click.node = "name:no such item";
  EXPECT_EQ(detail::live_label(click, work.model), "Click no such item");
}

TEST(UiScriptLabels, SlugsAndCaptureNames) {
  // A run of characters other than letters and digits becomes one dash, none is left at the end,
  // and a label with nothing usable becomes "step". Slugs stop at 96 characters, at a dash where
  // there is one: 90 c's, a dash and 20 d's would be cut inside the d's, so just the c's remain,
  // while 150 a's have no dash and are cut at 96.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Click  Save\xE2\x80\xA6", "click-save"},
      {"\xE2\x80\xA6 !!", "step"},
      {"", "step"},
      {std::string(150, 'a'), std::string(96, 'a')},
      {std::string(96, 'b') + " tail", std::string(96, 'b')},
      {std::string(90, 'c') + " " + std::string(20, 'd'), std::string(90, 'c')},
      {"Press Ctrl+Z (Undo)", "press-ctrl-z-undo"},
  };
  for (const auto& [label, slug] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(detail::step_slug(label), slug);
  }
  // Numbers are padded to two digits, so the first 99 captures sort in step order; 123 keeps its
  // three digits.
  EXPECT_EQ(detail::capture_base_name(3, "Click Add tier"), "03-click-add-tier");
  EXPECT_EQ(detail::capture_base_name(10, "Wait"), "10-wait");
  EXPECT_EQ(detail::capture_base_name(123, "Wait"), "123-wait");
  // The script's name cannot move the capture folder anywhere else.
  EXPECT_EQ(detail::default_capture_dir("../x"), std::filesystem::path("ui-capture/x"));
  // Joining a path with an absolute one drops the left side, so "/etc" appended as it stands would
  // leave ui-capture altogether.
  EXPECT_EQ(detail::default_capture_dir("/etc"), std::filesystem::path("ui-capture/etc"));
}

TEST(UiScriptLabels, PathsWithinAFolder) {
  struct Within {
    const char* path;
    const char* folder;
    bool inside;
  };
  // Dots are resolved before the comparison: "/c/run/sub/../plan.asc" is "/c/run/plan.asc" and
  // inside, "/c/run/../plan.asc" is "/c/plan.asc" and outside. Whole path parts are compared, so
  // "/c/running" does not pass for "/c/run" although the text begins alike. The folder counts as
  // within itself, with or without a closing slash.
  const std::vector<Within> cases{
      {"/c/run/plan.asc", "/c/run", true},
      {"/c/run/sub/../plan.asc", "/c/run", true},
      {"/c/run/../plan.asc", "/c/run", false},
      {"/c/run", "/c/run/", true},
      {"/c/running/plan.asc", "/c/run", false},
      {"/etc/passwd", "/c/run", false},
      {"run/plan.asc", "run", true},
      {"run/../../plan.asc", "run", false},
      {"plan.asc", "run", false},
  };
  for (const Within& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
    EXPECT_EQ(detail::path_within(c.path, c.folder), c.inside);
  }
  // The access kind separates commands that write a file from those that read one, and a command
  // that touches no file from both.
  EXPECT_EQ(detail::file_access("report.exportAsc"), detail::FileAccess::writes);
  EXPECT_EQ(detail::file_access("project.importDesign"), detail::FileAccess::reads);
  EXPECT_EQ(detail::file_access("edit.undo"), detail::FileAccess::none);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
