// The gem preview's render settings as nodes: where the material and its
// RI come from, which choice is selected, what is disabled while the
// material cannot change, and the command each setting runs.

#include <gtest/gtest.h>

#include "live_facet_fixture.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Checks the gem preview's settings panel: the wording of each setting, which options are selected
// or disabled, and the command each one runs. Each test arranges a design or session, reports a
// viewport state in gem mode, and has vpr_render build a tree and hand back a copy of the panel.
// Single settings are then looked up in that copy with vpr_child, which returns references into
// it, so the copy must be kept in a variable while they are used. A copy does not follow later
// changes; after an action a new one has to be taken.
ViewportState vpr_gem_state() { return testing::reported_viewport(true, true); }

bool vpr_has(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

// The render settings panel of a sound frame, copied out of it.
Node vpr_render(WorkstationModel& model) {
  // The snapshot is held only within this function, which is why the panel is returned by value.
  // Returning a reference would leave it pointing into a tree that may already be gone.
  const auto snapshot = testing::expect_sound_tree(model);
  if (snapshot == nullptr) return {};
  const Node* render = testing::find_node(snapshot->root, "viewport.render");
  EXPECT_NE(render, nullptr);
  return render == nullptr ? Node{} : *render;
}

const Node& vpr_child(const Node& node, std::string_view id) {
  // A missing id is recorded as a failure and answered with this empty node, so the caller's
  // remaining checks still run on a valid reference.
  static const Node none;
  const Node* found = testing::find_node(node, id);
  EXPECT_NE(found, nullptr) << id;
  return found == nullptr ? none : *found;
}

// Collects every selected option instead of stopping at the first, so the comparison catches a
// second selected option as well as a missing one. An empty result is the expected answer for a
// typed material.
std::vector<std::string> vpr_selected_options(const Node& material) {
  std::vector<std::string> ids;
  for (const Node& option : material.children) {
    if (vpr_has(option, State::selected)) ids.push_back(option.id);
  }
  return ids;
}

// Formats with the refractive index rules in the US locale. The dispersion expectations use it
// too, so both settings are held to the same number format.
std::string vpr_ri(double value) { return quantities::text(quantities::Quantity::refractive_index, value, NumericLocale::en_us); }

TEST(ViewportRender, TheMaterialSourceIsWordedAndSelected) {
  // One arrangement of the design with the wording it should lead to. `source` is checked twice,
  // as the material's value and as the second half of the panel's own value.
  struct Row {
    std::string label;
    bool has_design;
    std::optional<domain::WorkingMaterial> material;
    std::optional<double> designed;
    std::string source;
    std::string ri;
    std::string dispersion;
    std::vector<std::string> selected;
    std::string designed_name;
  };
  const std::string none_given = "dispersion: none given (the preview shows no fire)";
  const std::string designed_id = "viewport.render.material.option.designed";
  // A working material wins over the designed RI: the catalog row has a designed 1.76 but shows
  // 1.548. The designed option still quotes 1.76 in its name, as that is what choosing it would go
  // back to. A typed RI selects no option, and a material without a dispersion gets the same
  // wording as no material at all.
  const std::vector<Row> rows{
      {"no shown design", false, std::nullopt, std::nullopt, "Default RI (the design sets none)", "1.54", none_given,
       {designed_id}, "Default RI (the design sets none)"},
      {"a design that sets nothing", true, std::nullopt, std::nullopt, "Default RI (the design sets none)", "1.54",
       none_given, {designed_id}, "Default RI (the design sets none)"},
      {"a designed RI", true, std::nullopt, 1.76, "Designed RI", vpr_ri(1.76), none_given, {designed_id},
       "Designed RI (" + vpr_ri(1.76) + ")"},
      {"a catalog material", true, domain::WorkingMaterial{"quartz", 1.548, 0.013}, 1.76, "Quartz (rock crystal)",
       vpr_ri(1.548), vpr_ri(0.013), {"viewport.render.material.option.quartz"},
       "Designed RI (" + vpr_ri(1.76) + ")"},
      // A display name is no catalogue key: the design's material is then
      // typed, whatever it is called.
      {"a display name in place of a key", true, domain::WorkingMaterial{"Quartz (rock crystal)", 1.548, 0.013},
       std::nullopt, "Working RI", vpr_ri(1.548), vpr_ri(0.013), {}, "Default RI (the design sets none)"},
      {"a typed RI", true, domain::WorkingMaterial{"", 1.6, std::nullopt}, std::nullopt, "Working RI", vpr_ri(1.6),
       none_given, {}, "Default RI (the design sets none)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    domain::Design design = test_support::starter_design();
    design.working_material = row.material;
    design.designed_refractive_index = row.designed;
    Workstation work(row.has_design ? testing::project_with({design}) : testing::project_with({}));
    work.model.set_viewport_state(vpr_gem_state());
    const Node render = vpr_render(work.model);
    EXPECT_EQ(render.value, "Studio, " + row.source);
    EXPECT_EQ(vpr_child(render, "viewport.render.material").value, row.source);
    const Node& ri = vpr_child(render, "viewport.render.refractive-index");
    EXPECT_EQ(ri.value, row.ri);
    // The explanation about the default 1.54 may appear only when neither a working material nor a
    // designed RI is set. The row without a design counts here too, since both of its fields are
    // empty.
    EXPECT_EQ(ri.description.starts_with("The design sets no RI, so the preview uses 1.54"),
              !row.material && !row.designed);
    EXPECT_EQ(vpr_child(render, "viewport.render.dispersion").value, row.dispersion);
    const Node& material = vpr_child(render, "viewport.render.material");
    EXPECT_EQ(vpr_selected_options(material), row.selected);
    EXPECT_EQ(vpr_child(material, designed_id).name, row.designed_name);
    // One option per catalogue material, plus the designed one.
    EXPECT_EQ(material.children.size(), 1 + optics::materials().size());
  }
}

TEST(ViewportRender, AnUnavailableMaterialDisablesItsSettingsAndEveryOption) {
  Workstation work;
  work.model.open_session(
      testing::opened(LiveFacetSession::begin_new(work.application, domain::FacetSide::crown, 0)));
  work.model.set_viewport_state(vpr_gem_state());
  // Asks the command itself why it is unavailable, so the nodes are compared with its own code and
  // not with one spelled out here. The assertions after it make sure the open session really
  // blocks the material; without that the rest would test nothing.
  const CommandAvailability availability = work.model.command_availability("viewport.material", "");
  ASSERT_FALSE(availability.available);
  ASSERT_TRUE(availability.code.has_value());
  const Node render = vpr_render(work.model);
  for (const std::string_view id :
       {"viewport.render.material", "viewport.render.refractive-index", "viewport.render.dispersion"}) {
    const Node& node = vpr_child(render, id);
    EXPECT_TRUE(vpr_has(node, State::disabled)) << id;
    EXPECT_NE(node.description.find(" Unavailable: "), std::string::npos) << node.description;
    ASSERT_TRUE(node.code.has_value()) << id;
    EXPECT_EQ(*node.code, *availability.code) << id;
    // A disabled setting keeps its one typed binding, while the options checked further down lose
    // both their bindings and their actions.
    ASSERT_EQ(node.bindings.size(), 1u) << id;
    EXPECT_EQ(node.bindings.front().kind, ActionKind::set_value);
    EXPECT_TRUE(node.bindings.front().typed);
  }
  for (const Node& option : vpr_child(render, "viewport.render.material").children) {
    EXPECT_TRUE(vpr_has(option, State::disabled)) << option.id;
    EXPECT_TRUE(option.actions.empty()) << option.id;
    EXPECT_TRUE(option.bindings.empty()) << option.id;
  }
  // The settings the material does not govern stay enabled.
  for (const std::string_view id : {"viewport.render.lighting", "viewport.render.exposure", "viewport.render.size"}) {
    EXPECT_TRUE(vpr_has(vpr_child(render, id), State::enabled)) << id;
  }
}

TEST(ViewportRender, HeadShadowChoicesAndTheOffOne) {
  struct Row {
    NumericLocale locale;
    double angle;
    std::vector<double> choices;
    std::string value;
    std::vector<std::string> names;
    std::vector<std::string> arguments;
    // Compared with the option's zero-based position. The row that uses 9 has no choices, so its
    // loop never runs and nothing is expected to be selected.
    std::size_t selected;  // position among the options, or past them
  };
  // An angle of zero is worded "off" both as the value and as an option, but its argument is still
  // "0". Names have two decimals and arguments only the digits needed, both with the locale's
  // decimal mark: in the German row 7.5 is named "7,50 degrees" and sent as "7,5".
  const std::vector<Row> rows{
      {NumericLocale::en_us, 0.0, {0.0, 5.0, 10.0, 15.0}, "off",
       {"off", "5.00 degrees", "10.00 degrees", "15.00 degrees"}, {"0", "5", "10", "15"}, 0},
      {NumericLocale::de_de, 7.5, {0.0, 7.5}, "7,50 degrees", {"off", "7,50 degrees"}, {"0", "7,5"}, 1},
      {NumericLocale::en_us, 12.0, {}, "12.00 degrees", {}, {}, 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    Workstation work;
    work.model.set_numeric_locale(row.locale);
    ViewportState state = vpr_gem_state();
    state.head_shadow_degrees = row.angle;
    state.head_shadow_choices = row.choices;
    work.model.set_viewport_state(state);
    const Node render = vpr_render(work.model);
    const Node& shadow = vpr_child(render, "viewport.render.head-shadow");
    EXPECT_EQ(shadow.value, row.value);
    // Without choices there is nothing to unfold, so the node must not be marked collapsed.
    EXPECT_EQ(vpr_has(shadow, State::collapsed), !row.choices.empty());
    ASSERT_EQ(shadow.children.size(), row.names.size());
    for (std::size_t k = 0; k < row.names.size(); ++k) {
      const Node& option = shadow.children[k];
      // Option ids count from 1 while the loop counts from 0, so the 15 degree choice at index 3
      // ends in ".4". Ids follow position, not angle, and shift when the list of choices changes.
      EXPECT_EQ(option.id, "viewport.render.head-shadow." + base::decimal(k + 1));
      EXPECT_EQ(option.name, row.names[k]);
      EXPECT_EQ(vpr_has(option, State::selected), k == row.selected) << option.id;
      ASSERT_EQ(option.bindings.size(), 1u);
      EXPECT_EQ(option.bindings.front().command, "viewport.head_shadow");
      EXPECT_EQ(option.bindings.front().argument, row.arguments[k]);
    }
  }
}

TEST(ViewportRender, BodyColorIsColorlessOnlyForWhite) {
  // The reported text is recognised in the two spaced spellings of white. "1;1;1" without spaces
  // is shown as reported, as are other colors and an empty string.
  const std::pair<std::string, std::string> rows[] = {
      {"1; 1; 1", "colorless"},
      {"1, 1, 1", "colorless"},
      {"1; 0.8; 0.6", "1; 0.8; 0.6"},
      {"1;1;1", "1;1;1"},
      {"", ""},
  };
  for (const auto& [reported, shown] : rows) {
    Workstation work;
    ViewportState state = vpr_gem_state();
    state.body_color = reported;
    work.model.set_viewport_state(state);
    const Node render = vpr_render(work.model);
    EXPECT_EQ(vpr_child(render, "viewport.render.body-color").value, shown) << reported;
  }
}

TEST(ViewportRender, APlanningSizeMakesTheSizeReadOnly) {
  for (const bool planned : {false, true}) {
    SCOPED_TRACE(planned);
    domain::Design design = test_support::starter_design();
    if (planned) design.planning_size = domain::PlanningSize{7.0, std::nullopt};
    Workstation work(testing::project_with({design}));
    work.model.set_viewport_state(vpr_gem_state());
    const Node render = vpr_render(work.model);
    const Node& size = vpr_child(render, "viewport.render.size");
    // The expected text comes from preview_size for the same design, so this test checks that the
    // node uses that wording without repeating the format.
    const PreviewSize expected = preview_size(&design, 6.5, NumericLocale::en_us);
    EXPECT_EQ(size.value, expected.text);
    EXPECT_EQ(vpr_has(size, State::read_only), planned);
    // With a planning size the node can only take the focus; it has no binding, and its
    // description points to the place where the size is changed. Without one it accepts a typed
    // size, and its name says that no planning size is set.
    if (planned) {
      EXPECT_EQ(size.name, "Preview size (mm)");
      EXPECT_TRUE(size.bindings.empty());
      EXPECT_EQ(size.actions, std::vector<ActionKind>{ActionKind::focus});
      EXPECT_TRUE(size.description.starts_with("The planning size; change it in Size and weight."));
    } else {
      EXPECT_EQ(size.name, "Preview size (mm), no planning size set");
      ASSERT_EQ(size.bindings.size(), 1u);
      EXPECT_EQ(size.bindings.front().command, "viewport.size");
      EXPECT_TRUE(size.bindings.front().typed);
    }
  }
}

TEST(ViewportRender, EachSettingRunsItsCommand) {
  Workstation work;
  work.model.set_viewport_state(vpr_gem_state());
  const Node render = vpr_render(work.model);
  // Node ids are written with hyphens and commands with underscores, as in "head-shadow" and
  // "head_shadow", so one cannot be derived from the other by swapping the prefix alone.
  const std::pair<std::string_view, std::string_view> settings[] = {
      {"viewport.render.lighting", "viewport.lighting"},
      {"viewport.render.head-shadow", "viewport.head_shadow"},
      {"viewport.render.exposure", "viewport.exposure"},
      {"viewport.render.material", "viewport.material"},
      {"viewport.render.refractive-index", "viewport.refractive_index"},
      {"viewport.render.dispersion", "viewport.dispersion"},
      {"viewport.render.body-color", "viewport.body_color"},
      {"viewport.render.size", "viewport.size"},
  };
  for (const auto& [id, command] : settings) {
    const Node& node = vpr_child(render, id);
    ASSERT_EQ(node.bindings.size(), 1u) << id;
    EXPECT_EQ(node.bindings.front().kind, ActionKind::set_value) << id;
    EXPECT_EQ(node.bindings.front().command, command) << id;
    EXPECT_TRUE(node.bindings.front().typed) << id;
  }
  // Rock is a switch: it carries the fixed argument "on" where the settings above take a typed
  // value.
  const Node& rock = vpr_child(render, "viewport.render.rock");
  ASSERT_EQ(rock.bindings.size(), 1u);
  EXPECT_EQ(rock.bindings.front().command, "viewport.rock");
  EXPECT_EQ(rock.bindings.front().argument, "on");
  EXPECT_FALSE(rock.bindings.front().typed);

  // Drops anything queued so far, because the comparison below is exact and also checks the order
  // of the two requests. The typed "1.5" arrives unchanged, and the second lighting option arrives
  // as the rig's name, not its number.
  work.model.take_viewport_requests();
  ASSERT_TRUE(work.model.dispatch_action({0, "viewport.render.exposure", ActionKind::set_value, "1.5"}));
  ASSERT_TRUE(work.model.dispatch_action({0, "viewport.render.lighting.2", ActionKind::invoke, ""}));
  EXPECT_EQ(work.model.take_viewport_requests(),
            (std::vector<ViewportRequest>{{"exposure", "1.5"}, {"lighting", "Jeweler's Spot"}}));

  // Choosing a catalogue option sets the design's working material.
  ASSERT_TRUE(work.model.dispatch_action({0, "viewport.render.material.option.quartz", ActionKind::invoke, ""}));
  // The material goes into the design instead of the request queue, so the result is read from the
  // application after the action.
  const domain::Design* design = work.application.current_design();
  ASSERT_NE(design, nullptr);
  ASSERT_TRUE(design->working_material.has_value());
  EXPECT_EQ(design->working_material->catalog_id, "quartz");
  // The earlier `render` copy still shows the state before the choice, so the selection has to be
  // read from a new one.
  const Node after = vpr_render(work.model);
  EXPECT_EQ(vpr_selected_options(vpr_child(after, "viewport.render.material")),
            std::vector<std::string>{"viewport.render.material.option.quartz"});
}

}  // namespace
}  // namespace orvel::shell
