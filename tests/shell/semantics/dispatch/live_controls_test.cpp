// Every control of the live facet panel that an act reaches by its id: the
// typed fields, the plain buttons and the edge-ratio presets each run their
// live facet command, whichever way the node came to carry its binding.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_tree_fixture.hpp"

namespace orvel::shell {
namespace {

using namespace live_tree_support;

struct Control {
  std::string id;
  ActionKind kind;
  std::string command;
  std::string argument;  // the fixed argument; ignored for a typed value
  bool typed;
};

TEST(LiveControls, EachControlRunsItsCommand) {
  const std::vector<Control> controls{
      // The fields that take a typed value.
      {"live-facet.name", ActionKind::set_value, "liveFacet.setName", "", true},
      {"live-facet.side", ActionKind::set_value, "liveFacet.setSide", "", true},
      {"live-facet.angle", ActionKind::set_value, "liveFacet.setAngle", "", true},
      {"live-facet.index", ActionKind::set_value, "liveFacet.setIndex", "", true},
      {"live-facet.fold", ActionKind::set_value, "liveFacet.setFold", "", true},
      {"live-facet.depth", ActionKind::set_value, "liveFacet.setDepth", "", true},
      {"live-facet.edge-ratio", ActionKind::set_value, "liveFacet.setEdgeRatio", "", true},
      // The buttons that run a command without an argument.
      {"live-facet.jump", ActionKind::invoke, "liveFacet.jump", "", false},
      {"live-facet.jump-out", ActionKind::invoke, "liveFacet.jumpOut", "", false},
      {"live-facet.lock", ActionKind::invoke, "liveFacet.lockMeet", "", false},
      {"live-facet.lock-edge", ActionKind::invoke, "liveFacet.lockEdge", "", false},
      {"live-facet.next-meet", ActionKind::invoke, "liveFacet.nextMeet", "", false},
      {"live-facet.next-edge", ActionKind::invoke, "liveFacet.nextEdge", "", false},
      {"live-facet.targets", ActionKind::invoke, "liveFacet.nextMeet", "", false},
      {"live-facet.commit", ActionKind::invoke, "liveFacet.commit", "", false},
      {"live-facet.cancel", ActionKind::invoke, "liveFacet.cancel", "", false},
      // The edge-ratio presets, each its fraction to a billionth.
      {"live-facet.edge-ratio.preset.1-4", ActionKind::invoke, "liveFacet.setEdgeRatio", "0.25", false},
      {"live-facet.edge-ratio.preset.1-3", ActionKind::invoke, "liveFacet.setEdgeRatio", "0.333333333", false},
      {"live-facet.edge-ratio.preset.1-2", ActionKind::invoke, "liveFacet.setEdgeRatio", "0.5", false},
      {"live-facet.edge-ratio.preset.2-3", ActionKind::invoke, "liveFacet.setEdgeRatio", "0.666666667", false},
      {"live-facet.edge-ratio.preset.3-4", ActionKind::invoke, "liveFacet.setEdgeRatio", "0.75", false},
  };
  Workstation w;
  ltree_open_new(w);
  const Node panel = w.model.live_facet_node();
  for (const Control& control : controls) {
    SCOPED_TRACE(control.id);
    const Node* node = find_node(panel, control.id);
    ASSERT_NE(node, nullptr);
    const Binding* binding = detail::act_binding(*node, control.kind);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->command, control.command);
    EXPECT_EQ(binding->typed, control.typed);
    if (!control.typed) EXPECT_EQ(binding->argument, control.argument);
  }
}

// An act on the list of meets steps to the next one, as the button does.
TEST(LiveControls, InvokingTheMeetListStepsToTheNextMeet) {
  Workstation w;
  ltree_open_new(w);
  ASSERT_TRUE(ltree_live(w).live());
  ASSERT_FALSE(ltree_live(w).live()->assessment.touched.empty());
  const std::optional<authoring::MeetTarget> before = ltree_live(w).target();
  ASSERT_TRUE(w.model.dispatch_action({0, "live-facet.targets", ActionKind::invoke, ""}));
  ASSERT_TRUE(ltree_live(w).target().has_value());
  EXPECT_NE(ltree_live(w).target(), before);
}

}  // namespace
}  // namespace orvel::shell
