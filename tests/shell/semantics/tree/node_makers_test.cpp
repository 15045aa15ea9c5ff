// The small node makers the session panels share.

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {
namespace {

// Checks that the node makers turn plain flags and texts into a node's description, states,
// actions and bindings. The tests call the makers directly, with no model behind them, and compare
// fields of the node that comes back. States are looked up one at a time through this helper, so
// neither their order nor a further state matters, while action lists are compared whole and their
// order counts.
bool has(const std::vector<State>& states, State state) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

TEST(NodeMakersTest, ADisabledButtonCarriesItsReasonAndOnlyFocus) {
  // The last argument is the reason for being disabled. An enabled button drops it, so the
  // description stays as given.
  const Node on = detail::button_node("b", "Cut", "Cuts it.", true, "ignored");
  EXPECT_EQ(on.role, Role::button);
  EXPECT_EQ(on.description, "Cuts it.");
  EXPECT_TRUE(has(on.states, State::enabled));
  EXPECT_EQ(on.actions, (std::vector<ActionKind>{ActionKind::focus, ActionKind::invoke}));

  const Node off = detail::button_node("b", "Cut", "Cuts it.", false, "Nothing to cut.");
  EXPECT_EQ(off.description, terms::with_reason("Cuts it.", "Nothing to cut."));
  // Keeps the comparison above honest: if with_reason returned the plain description, both sides
  // would agree although the reason was lost.
  EXPECT_NE(off.description, "Cuts it.");
  EXPECT_TRUE(has(off.states, State::disabled));
  EXPECT_FALSE(has(off.states, State::enabled));
  EXPECT_EQ(off.actions, (std::vector<ActionKind>{ActionKind::focus}));
}

TEST(NodeMakersTest, FieldsOfferWhatTheirFlagsAllow) {
  struct Case {
    bool read_only, stepping;
    std::vector<ActionKind> actions;
  };
  // read_only outranks stepping: the first row sets both and still gets focus alone.
  const Case cases[] = {
      {true, true, {ActionKind::focus}},
      {false, false, {ActionKind::focus, ActionKind::set_value}},
      {false, true, {ActionKind::focus, ActionKind::set_value, ActionKind::increment, ActionKind::decrement}},
  };
  for (const Case& c : cases) {
    const Node field = detail::field_node("f", "Angle", "41", "The angle.", c.read_only, c.stepping);
    EXPECT_EQ(field.role, Role::numeric_field);
    EXPECT_EQ(field.actions, c.actions);
    EXPECT_EQ(has(field.states, State::read_only), c.read_only);
  }
}

TEST(NodeMakersTest, BoundAppendsOneBindingEachCall) {
  Node node = detail::bound(detail::button_node("b", "", "", true, ""), ActionKind::invoke, "x.run", "1", false);
  // The node is moved in and assigned back, so this binding lands at index 1, behind the invoke
  // binding.
  node = detail::bound(std::move(node), ActionKind::set_value, "x.set", "", true);
  ASSERT_EQ(node.bindings.size(), 2u);
  EXPECT_EQ(node.bindings[0].command, "x.run");
  EXPECT_EQ(node.bindings[0].argument, "1");
  EXPECT_TRUE(node.bindings[1].typed);
}

}  // namespace
}  // namespace orvel::shell
