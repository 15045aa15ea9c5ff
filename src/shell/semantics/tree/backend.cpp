// The headless backends and the act dispatcher.
#include "shell/semantics/tree/backend.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

// Holds the latest published snapshot, queues acts made on it and routes an act to its bound
// handler. An act enters through request(), which checks it against the published snapshot, and
// waits in pending until drain_actions() hands over the queue. Publishing another generation in
// between removes it. The dispatcher shares no state with the backends, so whoever drains the acts
// passes them to dispatch().
void NullBackend::publish(std::shared_ptr<const TreeSnapshot>) {}

std::vector<ActionRequest> NullBackend::drain_actions() { return {}; }

void SnapshotBackend::publish(std::shared_ptr<const TreeSnapshot> snapshot) {
  published = std::move(snapshot);
  if (!published) {
    pending.clear();
    return;
  }
  const std::uint64_t generation = published->generation;
  std::erase_if(pending, [generation](const ActionRequest& r) { return r.generation != generation; });
}

std::vector<ActionRequest> SnapshotBackend::drain_actions() {
  std::vector<ActionRequest> drained = std::move(pending);
  // A moved-from vector has no guaranteed contents, so the clear is what makes the queue empty.
  pending.clear();
  return drained;
}

std::shared_ptr<const TreeSnapshot> SnapshotBackend::latest() const { return published; }

std::string SnapshotBackend::normalized() const { return published ? normalize(*published) : std::string{}; }

base::Expected<void> SnapshotBackend::request(ActionRequest request) {
  // Generation comes before the node lookup: with generation 7 published, an act from 6 is stale
  // even if its node still exists.
  if (!published || request.generation != published->generation) {
    return detail::shell_failure<void>("stale_semantic_action", {});
  }
  const Node* node = detail::find_node(published->root, request.node_id);
  if (node == nullptr || std::ranges::find(node->actions, request.kind) == node->actions.end()) {
    return detail::shell_failure<void>("unsupported_semantic_action", request.node_id);
  }
  pending.push_back(std::move(request));
  return {};
}

bool ActionDispatcher::bind(std::string node_id, ActionKind kind, Handler handler) {
  return handlers.try_emplace({std::move(node_id), kind}, std::move(handler)).second;
}

base::Expected<void> ActionDispatcher::dispatch(const ActionRequest& request) const {
  // Matches on node id and kind only; the request's generation is not compared here.
  const auto found = handlers.find({request.node_id, request.kind});
  if (found == handlers.end()) {
    return detail::shell_failure<void>("semantic_action_handler_missing", request.node_id);
  }
  return found->second(request);
}

}  // namespace orvel::shell
