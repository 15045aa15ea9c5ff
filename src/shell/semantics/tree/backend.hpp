#pragma once

// What a headless host needs to publish snapshots and take user acts back
// without the desktop: a backend that drops everything, one that keeps the
// latest snapshot and the acts made on it, and a table of handlers per node
// and act. The desktop draws the tree itself and needs none of them.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/base.hpp"
#include "shell/semantics/tree/tree.hpp"

namespace orvel::shell {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void publish(std::shared_ptr<const TreeSnapshot> snapshot) = 0;
  virtual std::vector<ActionRequest> drain_actions() = 0;
};

class NullBackend final : public Backend {
 public:
  void publish(std::shared_ptr<const TreeSnapshot> snapshot) override;
  std::vector<ActionRequest> drain_actions() override;
};

class SnapshotBackend final : public Backend {
 public:
  // Keeps the snapshot and drops the pending acts made on another
  // generation; an empty pointer drops them all.
  void publish(std::shared_ptr<const TreeSnapshot> snapshot) override;
  std::vector<ActionRequest> drain_actions() override;

  std::shared_ptr<const TreeSnapshot> latest() const;
  // The text form of the latest snapshot, or "" before the first.
  std::string normalized() const;
  // Accepts an act made on the latest snapshot on a node that offers it:
  // "stale_semantic_action" for another generation (or no snapshot),
  // "unsupported_semantic_action" for a node that is missing or does not
  // offer the act.
  base::Expected<void> request(ActionRequest request);

  std::shared_ptr<const TreeSnapshot> published;
  std::vector<ActionRequest> pending;  // arrival order
};

// One handler per (node id, act); ids order byte-wise, then acts.
class ActionDispatcher {
 public:
  using Handler = std::function<base::Expected<void>(const ActionRequest&)>;

  // False, keeping the handler already bound, when the pair has one.
  bool bind(std::string node_id, ActionKind kind, Handler handler);
  // The bound handler's result unchanged; "semantic_action_handler_missing"
  // when none is bound.
  base::Expected<void> dispatch(const ActionRequest& request) const;

  std::map<std::pair<std::string, ActionKind>, Handler> handlers;
};

}  // namespace orvel::shell
