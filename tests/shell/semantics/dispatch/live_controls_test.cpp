// Every control of the live facet panel that an act reaches by its id: the
// typed fields, the plain buttons and the edge-ratio presets each run their
// live facet command, whichever way the node came to carry its binding.

#include <cstdint>
#include <functional>
#include <limits>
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

// An act on a meet row, a meet candidate or a preset by its id does what its
// twin, the command it stands for sent through dispatch, does: the same
// answer and the same panel afterwards. Ids written by hand name their row
// by the number they start with, and a preset no button offers sets nothing.
TEST(LiveControls, ARowActedOnByItsIdDoesWhatItsTwinCommandDoes) {
  using Twin = std::function<base::Expected<void>(Workstation&)>;
  const auto command = [](std::string name, std::string argument) -> Twin {
    return [=](Workstation& w) { return w.model.dispatch(name, argument); };
  };
  // Locks the meet of the n-th row the panel lists, or of the n-th
  // candidate while picking.
  const auto lock_target = [](std::size_t n) -> Twin {
    return [=](Workstation& w) {
      return w.model.dispatch("liveFacet.lockMeet", base::decimal(ltree_live(w).live()->assessment.touched[n - 1].meet));
    };
  };
  const auto lock_candidate = [](std::size_t n) -> Twin {
    return [=](Workstation& w) {
      return w.model.dispatch("liveFacet.lockMeet",
                              base::decimal(w.model.picking_shown()->candidates.candidates[n - 1].meet));
    };
  };
  struct Case {
    std::string id;
    ActionKind kind;
    bool picking;
    Twin twin;              // empty: the act is refused with `refusal`
    std::string refusal;
  };
  const std::vector<Case> cases{
      {"live-facet.meet.2", ActionKind::select, false, command("liveFacet.selectMeet", "1"), ""},
      {"live-facet.meet.0", ActionKind::select, false, command("liveFacet.selectMeet", "0"), ""},
      {"live-facet.meet.2x", ActionKind::select, false, command("liveFacet.selectMeet", "1"), ""},
      {"live-facet.meet.x", ActionKind::select, false, command("liveFacet.selectMeet", "0"), ""},
      {"live-facet.meet.2", ActionKind::invoke, false, lock_target(2), ""},
      {"live-facet.meet.2x", ActionKind::invoke, false, lock_target(2), ""},
      {"live-facet.meet.0", ActionKind::invoke, false, {}, "unsupported_semantic_action"},
      {"live-facet.candidate.2", ActionKind::invoke, true, lock_candidate(2), ""},
      {"live-facet.candidate.2x", ActionKind::invoke, true, lock_candidate(2), ""},
      {"live-facet.candidate.0", ActionKind::invoke, true, {}, "live_facet_meet_not_offered"},
      {"live-facet.candidate.x", ActionKind::invoke, true, {}, "live_facet_meet_not_offered"},
      {"live-facet.candidate.99999", ActionKind::invoke, true, {}, "live_facet_meet_not_offered"},
      {"live-facet.edge-ratio.preset.2-3", ActionKind::invoke, false, command("liveFacet.setEdgeRatio", "0.666666667"),
       ""},
      {"live-facet.edge-ratio.preset.5-7", ActionKind::invoke, false, {}, "unsupported_semantic_action"},
      {"live-facet.edge-ratio.preset.1-4x", ActionKind::invoke, false, {}, "unsupported_semantic_action"},
  };
  const auto staged = [](Workstation& w, bool picking) {
    ltree_open_new(w);
    ASSERT_TRUE(ltree_live(w).live());
    ASSERT_GE(ltree_live(w).live()->assessment.touched.size(), 2u);
    if (!picking) return;
    w.model.start_picking(std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(w.model.picking_shown().has_value());
    ASSERT_GE(w.model.picking_shown()->candidates.candidates.size(), 2u);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Workstation acted;
    staged(acted, c.picking);
    const std::string before = ltree_text(acted);
    const base::Expected<void> result = acted.model.dispatch_action({0, c.id, c.kind, ""});
    if (!c.twin) {
      EXPECT_EQ(result ? std::string() : result.error().front().code.string(), c.refusal);
      EXPECT_EQ(ltree_text(acted), before);
      continue;
    }
    Workstation twin;
    staged(twin, c.picking);
    ASSERT_TRUE(c.twin(twin));
    EXPECT_TRUE(result) << result.error().front().code.string();
    EXPECT_EQ(ltree_text(acted), ltree_text(twin));
  }
}

}  // namespace
}  // namespace orvel::shell
