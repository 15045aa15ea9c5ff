#pragma once

// A workstation model over a real application: the starter project unless a
// test gives other designs, and the check every tree test shares.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/application.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/design_builder.hpp"
#include "support/starter_project.hpp"

namespace orvel::shell::testing {

struct Workstation {
  explicit Workstation(project::Project project)
      : application(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr, nullptr),
        model(application, instrumentation::Context{}) {}
  Workstation() : Workstation(test_support::starter_project()) {}

  application::Application application;
  WorkstationModel model;
};

inline project::Project project_with(std::vector<domain::Design> designs) {
  project::Project project = test_support::starter_project(false);
  project.designs = std::move(designs);
  return project;
}

inline void collect_unknown_ids(const Node& node, std::vector<std::string>& unknown) {
  if (!WorkstationModel::known_node_id(node.id)) unknown.push_back(node.id);
  for (const Node& child : node.children) collect_unknown_ids(child, unknown);
}

// The tree of this frame freezes, and every id in it is one the model can
// produce (so UI scripts can name it). Returns the snapshot for more checks.
inline std::shared_ptr<const TreeSnapshot> expect_sound_tree(const WorkstationModel& model) {
  std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot();
  EXPECT_NE(snapshot, nullptr) << "the tree did not freeze";
  if (snapshot == nullptr) return snapshot;
  std::vector<std::string> unknown;
  collect_unknown_ids(snapshot->root, unknown);
  EXPECT_TRUE(unknown.empty()) << "ids the model does not know: " << ::testing::PrintToString(unknown);
  return snapshot;
}

inline const Node* find_node(const Node& node, std::string_view id) {
  if (node.id == id) return &node;
  for (const Node& child : node.children) {
    if (const Node* found = find_node(child, id)) return found;
  }
  return nullptr;
}

}  // namespace orvel::shell::testing
