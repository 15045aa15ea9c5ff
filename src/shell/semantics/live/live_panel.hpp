#pragma once

// The live facet panel's groups, in its build order, and the makers they
// share. Each group reads what Cut would do from the outcome worked out once
// per build; a panel lives for one build and keeps nothing after it.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

// The edge-ratio presets the panel offers, each under the key its id
// carries. An act on a preset id with any other key sets no ratio.
struct EdgeRatioPreset {
  std::string_view label;
  std::string_view key;
  double ratio;
};

inline constexpr std::array<EdgeRatioPreset, 5> edge_ratio_presets{{
    {"1/4", "1-4", 0.25},
    {"1/3", "1-3", 1.0 / 3.0},
    {"1/2", "1-2", 0.5},
    {"2/3", "2-3", 2.0 / 3.0},
    {"3/4", "3-4", 0.75},
}};

struct LivePanel {
  const WorkstationModel& model;

  // Makers and passes of the live facet panel's tree.
  std::string with_key(std::string name, std::string_view command, std::string_view argument) const;
  Node live_button(std::string id, std::string name, std::string description, std::string_view verb,
                   std::string argument) const;
  std::string freedom_words(authoring::Hold hold, std::string_view phrase) const;
  // The node with one more binding to the live facet command `verb`.
  static Node bound_live(Node node, ActionKind kind, std::string_view verb, std::string argument, bool typed);
  // A number as a live facet command takes it, in the model's locale.
  std::string command_number(double value) const;
  static int panel_rank(const Node& child);
  // Attaches the bindings of the panel's binding table to the node and to
  // every node below it, depth first in child order: the fields, the
  // choices, the presets, the locked points' rows and the meet rows. The
  // buttons `live_button` makes are bound where they are built.
  void bind_live_actions(Node& node) const;
  // The groups of the live facet panel, in its build order.
  // Each reads what Cut would do from `outcome`, worked out once per build.
  Node live_status_node(const LiveFacetSession& live, const CommitOutcome& outcome) const;
  void live_head_nodes(const LiveFacetSession& live, const CommitOutcome& outcome, std::vector<Node>& out) const;
  void live_cut_nodes(const LiveFacetSession& live, const CommitOutcome& outcome, std::vector<Node>& out) const;
  void live_mast_nodes(const LiveFacetSession& live, std::vector<Node>& out) const;
  void live_meet_nodes(const LiveFacetSession& live, std::vector<Node>& out) const;
  Node live_two_point_node(const LiveFacetSession& live) const;
  void live_edge_nodes(const LiveFacetSession& live, std::vector<Node>& out) const;
  void live_cost_nodes(const LiveFacetSession& live, const CommitOutcome& outcome, bool after_fields,
                       std::vector<Node>& out) const;
};

}  // namespace orvel::shell
