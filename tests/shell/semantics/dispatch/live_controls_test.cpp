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

std::string live_controls_code(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().code.string();
}

// An act on a meet row, a meet candidate, a preset, a side or a lock by its
// id does what its twin, the command it stands for sent through dispatch,
// does: the same answer and the same panel afterwards. Ids written by hand
// name their row by the number they start with or hand their rest to the
// command unread, and a preset no button offers sets nothing.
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
  enum class Stage { mast, picking, locked };
  struct Case {
    std::string id;
    ActionKind kind;
    Stage stage;
    Twin twin;          // empty: the act is refused and changes nothing
    std::string code;   // what the act and its twin answer
  };
  const std::vector<Case> cases{
      {"live-facet.meet.2", ActionKind::select, Stage::mast, command("liveFacet.selectMeet", "1"), ""},
      {"live-facet.meet.0", ActionKind::select, Stage::mast, command("liveFacet.selectMeet", "0"), ""},
      {"live-facet.meet.2x", ActionKind::select, Stage::mast, command("liveFacet.selectMeet", "1"), ""},
      {"live-facet.meet.x", ActionKind::select, Stage::mast, command("liveFacet.selectMeet", "0"), ""},
      {"live-facet.meet.2", ActionKind::invoke, Stage::mast, lock_target(2), ""},
      {"live-facet.meet.2x", ActionKind::invoke, Stage::mast, lock_target(2), ""},
      {"live-facet.meet.0", ActionKind::invoke, Stage::mast, {}, "unsupported_semantic_action"},
      {"live-facet.candidate.2", ActionKind::invoke, Stage::picking, lock_candidate(2), ""},
      {"live-facet.candidate.2x", ActionKind::invoke, Stage::picking, lock_candidate(2), ""},
      {"live-facet.candidate.0", ActionKind::invoke, Stage::picking, {}, "live_facet_meet_not_offered"},
      {"live-facet.candidate.x", ActionKind::invoke, Stage::picking, {}, "live_facet_meet_not_offered"},
      {"live-facet.candidate.99999", ActionKind::invoke, Stage::picking, {}, "live_facet_meet_not_offered"},
      {"live-facet.edge-ratio.preset.2-3", ActionKind::invoke, Stage::mast,
       command("liveFacet.setEdgeRatio", "0.666666667"), ""},
      {"live-facet.edge-ratio.preset.5-7", ActionKind::invoke, Stage::mast, {}, "unsupported_semantic_action"},
      {"live-facet.edge-ratio.preset.1-4x", ActionKind::invoke, Stage::mast, {}, "unsupported_semantic_action"},
      {"live-facet.side.Pavilion", ActionKind::invoke, Stage::mast, command("liveFacet.setSide", "Pavilion"), ""},
      {"live-facet.side.", ActionKind::invoke, Stage::mast, command("liveFacet.setSide", ""),
       "invalid_live_facet_side"},
      {"live-facet.unlock.1", ActionKind::invoke, Stage::locked, command("liveFacet.unlock", "1"), ""},
      {"live-facet.unlock.01", ActionKind::invoke, Stage::locked, command("liveFacet.unlock", "01"), ""},
      {"live-facet.unlock.x", ActionKind::invoke, Stage::locked, command("liveFacet.unlock", "x"),
       "invalid_live_facet_lock"},
      {"live-facet.lock.01", ActionKind::dismiss, Stage::locked, command("liveFacet.unlock", "01"), ""},
      {"live-facet.lock.0", ActionKind::dismiss, Stage::locked, command("liveFacet.unlock", "0"),
       "invalid_live_facet_lock"},
  };
  const auto staged = [](Workstation& w, Stage stage) {
    ltree_open_new(w);
    ASSERT_TRUE(ltree_live(w).live());
    ASSERT_GE(ltree_live(w).live()->assessment.touched.size(), 2u);
    if (stage == Stage::locked) ASSERT_TRUE(ltree_lock(w, 1));
    if (stage != Stage::picking) return;
    w.model.start_picking(std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(w.model.picking_shown().has_value());
    ASSERT_GE(w.model.picking_shown()->candidates.candidates.size(), 2u);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Workstation acted;
    staged(acted, c.stage);
    const std::string before = ltree_text(acted);
    EXPECT_EQ(live_controls_code(acted.model.dispatch_action({0, c.id, c.kind, ""})), c.code);
    if (!c.twin) {
      EXPECT_EQ(ltree_text(acted), before);
      continue;
    }
    Workstation twin;
    staged(twin, c.stage);
    EXPECT_EQ(live_controls_code(c.twin(twin)), c.code);
    EXPECT_EQ(ltree_text(acted), ltree_text(twin));
  }
}

}  // namespace
}  // namespace orvel::shell
