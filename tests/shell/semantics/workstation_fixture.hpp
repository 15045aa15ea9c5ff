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

// The round stone with a crown tier "lost" set so far out that it never
// touches the stone, and a face of the virtual blank "blank" just as far out.
inline domain::Design design_with_losses() {
  std::vector<domain::Tier> tiers = test_support::round_design().tiers;
  tiers.push_back(test_support::listed_tier("lost", domain::FacetSide::crown,
                                            test_support::degrees(30.0), 5.0, {12}));
  domain::Tier blank = test_support::listed_tier("blank", domain::FacetSide::temporary,
                                                 test_support::degrees(90.0), 5.0, {24});
  blank.kind = domain::TierKind::preform;
  tiers.push_back(blank);
  domain::Design design = test_support::design_of("losses", std::move(tiers));
  design.cutting_sequence.entries.back().kind = domain::TierKind::preform;
  return design;
}

// What the viewport panel reports after drawing a stone: the 3/4 view, the
// studio rig, a 10-degree head shadow, a colourless body, a 6.5 mm preview.
inline ViewportState reported_viewport(bool gem_available, bool gem_mode) {
  ViewportState state;
  state.view = "3/4";
  state.gem_available = gem_available;
  state.gem_mode = gem_mode;
  state.lighting = "Studio";
  state.lighting_choices = {"Studio", "Jeweler's Spot"};
  state.head_shadow_choices = {0.0, 5.0, 10.0, 15.0};
  state.head_shadow_degrees = 10.0;
  state.exposure = 1.25;
  state.body_color = "1; 1; 1";
  state.preview_size_mm = 6.5;
  return state;
}

inline void collect_unknown_ids(const Node& node, std::vector<std::string>& unknown) {
  if (!WorkstationModel::known_node_id(node.id)) unknown.push_back(node.id);
  for (const Node& child : node.children) collect_unknown_ids(child, unknown);
}

// The tree of this frame freezes, and every id in it is one the model can
// produce (so UI scripts can name it). Returns the snapshot for more checks.
inline std::shared_ptr<const TreeSnapshot> expect_sound_tree(WorkstationModel& model) {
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
