// The live facet panel's binding pass on its own: any node it is handed, at
// any depth, is bound by its id, and a row that names no captured meet stays
// unbound.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_tree_fixture.hpp"
#include "shell/semantics/live/live_panel.hpp"

namespace orvel::shell {
namespace {

using namespace live_tree_support;

// Runs the live panel's binding pass over a small tree of hand-built nodes while a live session is
// open, then checks which nodes gained bindings and with what arguments. The ids under test are
// made from the number of meets the session touches, so one row is the last that exists and the
// next is one too many. Nodes are moved into the root before the pass, which edits the tree in
// place, so every check looks its node up again by id.
Node plain(std::string id, std::vector<Node> children = {}) {
  Node node;
  node.id = std::move(id);
  node.children = std::move(children);
  return node;
}

TEST(LiveBindings, ThePassBindsByIdAtEveryDepth) {
  Workstation w;
  ltree_open_new(w);
  ASSERT_TRUE(ltree_live(w).live());
  const std::vector<authoring::MeetTarget> targets = ltree_live(w).live()->assessment.touched;
  ASSERT_GE(targets.size(), 3u);
  // Row ids count from 1: with 5 touched meets, the last row ends in 5 and the one beyond in 6.
  const std::string last = "live-facet.meet." + base::decimal(targets.size());
  const std::string beyond = "live-facet.meet." + base::decimal(targets.size() + 1);

  Node deep = plain("anything", {plain("live-facet.name"), plain(last), plain(beyond), plain("live-facet.meet.0")});
  Node already = plain("live-facet.mirror");
  already.bindings.push_back(Binding{ActionKind::focus, "kept", "", false});
  Node root = plain("root", {std::move(deep), std::move(already), plain("live-facet.unknown"),
                             plain("live-facet.edge-ratio.preset.2-3"), plain("live-facet.lock.3"),
                             plain("live-facet.lock.3.x")});
  LivePanel{w.model}.bind_live_actions(root);

  EXPECT_TRUE(root.bindings.empty());
  const Node* name = find_node(root, "live-facet.name");
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(name->bindings.size(), 1u);
  EXPECT_EQ(name->bindings[0].command, "liveFacet.setName");
  EXPECT_TRUE(name->bindings[0].typed);

  const Node* row = find_node(root, last);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->bindings.size(), 2u);
  EXPECT_EQ(row->bindings[0].kind, ActionKind::select);
  // The selection argument counts from 0, so row 5 selects "4", while the lock below carries the
  // meet's own number.
  EXPECT_EQ(row->bindings[0].argument, base::decimal(targets.size() - 1));
  EXPECT_EQ(row->bindings[1].command, "liveFacet.lockMeet");
  EXPECT_EQ(row->bindings[1].argument, base::decimal(targets.back().meet));
  // These miss by one past the end, by one before the first, by an unknown word, and by text
  // trailing a valid number.
  for (const std::string unbound : {beyond, std::string("live-facet.meet.0"), std::string("live-facet.unknown"),
                                    std::string("live-facet.lock.3.x")}) {
    const Node* node = find_node(root, unbound);
    ASSERT_NE(node, nullptr) << unbound;
    EXPECT_TRUE(node->bindings.empty()) << unbound;
  }

  // A binding the node was built with stays first; the table's follows.
  const Node* mirror = find_node(root, "live-facet.mirror");
  ASSERT_EQ(mirror->bindings.size(), 2u);
  EXPECT_EQ(mirror->bindings[0].command, "kept");
  EXPECT_EQ(mirror->bindings[1].command, "liveFacet.setMirror");
  EXPECT_EQ(mirror->bindings[1].argument, ltree_live(w).mast().mirror ? "false" : "true");

  const Node* preset = find_node(root, "live-facet.edge-ratio.preset.2-3");
  ASSERT_EQ(preset->bindings.size(), 1u);
  // The id's 2-3 becomes the quotient 2/3, written to nine decimals.
  EXPECT_EQ(preset->bindings[0].argument, "0.666666667");
  const Node* lock = find_node(root, "live-facet.lock.3");
  ASSERT_EQ(lock->bindings.size(), 1u);
  EXPECT_EQ(lock->bindings[0].kind, ActionKind::dismiss);
  EXPECT_EQ(lock->bindings[0].argument, "3");
}

}  // namespace
}  // namespace orvel::shell
