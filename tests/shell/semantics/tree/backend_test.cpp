// The headless backends and the act dispatcher.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

// Checks how an act travels from a published tree to the code that carries it out. A frozen
// snapshot is published to a backend, which takes requests that match its generation and the acts
// its nodes offer, and holds them until they are drained. A dispatcher then finds the handler by
// node id and kind. The two parts share nothing but the request, so the host must pass drained
// acts on itself. This helper builds a small tree with one field for a given generation.
std::shared_ptr<const TreeSnapshot> snapshot_of(std::uint64_t generation) {
  TreeSnapshot snapshot;
  snapshot.generation = generation;
  snapshot.root.id = "application";
  Node field;
  field.id = "inspector.tier.angle";
  field.role = Role::numeric_field;
  field.actions = {ActionKind::set_value, ActionKind::increment};
  // A tree offers only acts a binding carries out.
  field.bindings = {{ActionKind::set_value, "tier.angle", "", true},
                    {ActionKind::increment, "tier.angle.step", "1"}};
  snapshot.root.children.push_back(field);
  auto frozen = freeze(std::move(snapshot));
  EXPECT_TRUE(frozen.has_value());
  // A refused freeze is recorded as a test failure and the caller gets null, so the error is not
  // read as a snapshot.
  return frozen ? *frozen : nullptr;
}

ActionRequest act(std::uint64_t generation, std::string id, ActionKind kind,
                  std::string value = {}) {
  return {generation, std::move(id), kind, std::move(value)};
}

TEST(SnapshotBackend, AcceptsOnlyOfferedActsOnTheLatestGeneration) {
  SnapshotBackend backend;
  EXPECT_EQ(backend.normalized(), "");
  EXPECT_EQ(backend.latest(), nullptr);
  // Before the first publish there is no generation to match, so even an act on the root is stale.
  // The subject is empty because the generation is at fault and not a node.
  auto refused = backend.request(act(0, "application", ActionKind::focus));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error()[0].code, "stale_semantic_action");
  EXPECT_EQ(refused.error()[0].subject, "");

  backend.publish(snapshot_of(5));
  // Two trees built alike give the same text, so a second snapshot can serve as the expected
  // value.
  EXPECT_EQ(backend.normalized(), normalize(*snapshot_of(5)));
  struct Case {
    ActionRequest request;
    const char* code;  // null when accepted
    const char* subject;
  };
  // The second case differs from the first in its generation alone, 4 against 5, and is stale. A
  // kind the field does not offer and a node that does not exist share one code, and the subject
  // tells which node was asked for.
  const std::vector<Case> cases{
      {act(5, "inspector.tier.angle", ActionKind::set_value, "40"), nullptr, ""},
      {act(4, "inspector.tier.angle", ActionKind::set_value, "40"), "stale_semantic_action", ""},
      {act(5, "inspector.tier.angle", ActionKind::cancel), "unsupported_semantic_action",
       "inspector.tier.angle"},
      {act(5, "missing", ActionKind::focus), "unsupported_semantic_action", "missing"},
      {act(5, "inspector.tier.angle", ActionKind::increment), nullptr, ""},
  };
  for (const Case& c : cases) {
    auto result = backend.request(c.request);
    if (c.code == nullptr) {
      EXPECT_TRUE(result.has_value()) << c.request.node_id;
    } else {
      // A fatal check, since the error below exists only on a refused request.
      ASSERT_FALSE(result.has_value()) << c.code;
      EXPECT_EQ(result.error()[0].code, c.code);
      EXPECT_EQ(result.error()[0].subject, c.subject);
    }
  }
  // Just the first and last cases were accepted. They come out in the order they were requested,
  // and the refused ones leave nothing behind.
  const std::vector<ActionRequest> drained = backend.drain_actions();
  ASSERT_EQ(drained.size(), 2u);
  EXPECT_EQ(drained[0].kind, ActionKind::set_value);
  EXPECT_EQ(drained[0].value, "40");
  EXPECT_EQ(drained[1].kind, ActionKind::increment);
  // Draining takes the acts out, so the same act is not carried out twice.
  EXPECT_TRUE(backend.drain_actions().empty());
}

// A host that carries acts out itself, by the dispatcher's handlers,
// publishes a tree whose nodes offer acts without bindings.
TEST(SnapshotBackend, PublishesATreeWhoseActsHaveNoBindings) {
  TreeSnapshot snapshot;
  snapshot.generation = 3;
  snapshot.root.id = "application";
  Node button;
  button.id = "host.apply";
  button.role = Role::button;
  button.states = {State::enabled};
  button.actions = {ActionKind::focus, ActionKind::invoke};
  snapshot.root.children.push_back(button);
  auto frozen = freeze(std::move(snapshot));
  // Acts without bindings do not stop a tree from being frozen. Here the handler bound to the
  // dispatcher does the work a binding would describe.
  ASSERT_TRUE(frozen.has_value());

  SnapshotBackend backend;
  backend.publish(*frozen);
  ASSERT_NE(backend.latest(), nullptr);
  ActionDispatcher dispatcher;
  int applied = 0;
  // The node id and the kind must both match the request made below, as the dispatcher looks a
  // handler up by the two together.
  ASSERT_TRUE(dispatcher.bind("host.apply", ActionKind::invoke, [&applied](const ActionRequest&) {
    ++applied;
    return base::Expected<void>{};
  }));
  ASSERT_TRUE(backend.request(act(3, "host.apply", ActionKind::invoke)));
  // The backend only queues the act; nothing runs until the host hands it to the dispatcher.
  for (const ActionRequest& request : backend.drain_actions()) ASSERT_TRUE(dispatcher.dispatch(request));
  EXPECT_EQ(applied, 1);
}

TEST(SnapshotBackend, PublishingDropsPendingActsOfOtherGenerations) {
  SnapshotBackend backend;
  backend.publish(snapshot_of(5));
  ASSERT_TRUE(backend.request(act(5, "inspector.tier.angle", ActionKind::increment)));
  backend.publish(snapshot_of(5));  // the same generation again keeps them
  EXPECT_EQ(backend.pending.size(), 1u);
  // The pending act was made against generation 5 and may no longer fit the new tree, so it is
  // dropped and not carried over.
  backend.publish(snapshot_of(6));
  EXPECT_TRUE(backend.pending.empty());
  // Queued again so that publishing null has an act to drop.
  ASSERT_TRUE(backend.request(act(6, "inspector.tier.angle", ActionKind::increment)));
  // Null withdraws the tree: pending acts go and the text is empty, as before the first publish.
  backend.publish(nullptr);
  EXPECT_TRUE(backend.pending.empty());
  EXPECT_EQ(backend.normalized(), "");
}

TEST(NullBackend, DropsEverything) {
  NullBackend backend;
  // Used through the base type, as a host that does not know which backend it holds would use it.
  Backend& any = backend;
  any.publish(snapshot_of(1));
  EXPECT_TRUE(any.drain_actions().empty());
}

TEST(ActionDispatcher, RunsTheFirstBoundHandlerAndRefusesUnbound) {
  ActionDispatcher dispatcher;
  std::vector<std::string> calls;
  EXPECT_TRUE(dispatcher.bind("field", ActionKind::set_value, [&](const ActionRequest& r) {
    calls.push_back("first:" + r.value);
    return base::Expected<void>{};
  }));
  // A second handler for the same node and kind is refused with false and the first stays in
  // place. The list of calls below proves it, holding "first:7" and nothing from the second.
  EXPECT_FALSE(dispatcher.bind("field", ActionKind::set_value, [&](const ActionRequest&) {
    calls.push_back("second");
    return base::Expected<void>{};
  }));
  // The same node may have a handler for another kind, since the kind is part of the key.
  EXPECT_TRUE(dispatcher.bind("field", ActionKind::cancel, [](const ActionRequest& r) {
    return detail::shell_failure<void>("invalid_numeric_input", r.node_id);
  }));
  EXPECT_TRUE(dispatcher.dispatch(act(0, "field", ActionKind::set_value, "7")));
  EXPECT_EQ(calls, std::vector<std::string>{"first:7"});

  // A handler's own failure comes back unchanged, so the caller can tell it from the code for a
  // missing handler below.
  auto handler_failure = dispatcher.dispatch(act(0, "field", ActionKind::cancel));
  ASSERT_FALSE(handler_failure);
  EXPECT_EQ(handler_failure.error()[0].code, "invalid_numeric_input");

  auto missing = dispatcher.dispatch(act(0, "other", ActionKind::set_value));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error()[0].code, "semantic_action_handler_missing");
  EXPECT_EQ(missing.error()[0].subject, "other");

  // An empty function can be bound like any other and shows itself only when called: the standard
  // library throws std::bad_function_call. It does not come back as an error result, so a caller
  // that checks just the result would miss it.
  dispatcher.bind("empty", ActionKind::invoke, {});
  EXPECT_THROW((void)dispatcher.dispatch(act(0, "empty", ActionKind::invoke)),
               std::bad_function_call);
}

}  // namespace
}  // namespace orvel::shell
