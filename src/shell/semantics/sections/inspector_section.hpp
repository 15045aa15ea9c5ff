#pragma once

// The inspector: the tier's rows with its angle field and construction,
// the design's rows, its refractive index, size and lineage, and the notice of
// the last export. A section lives for one build and keeps nothing after it.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct InspectorSection {
  const WorkstationModel& model;

  Node inspector_section() const;
  std::optional<Node> export_notice_node() const;
  std::optional<Node> design_name_node() const;
  void tier_rows(const domain::Design& design, const domain::Tier& tier, const plan::CutPlan& plan,
                 std::vector<Node>& rows) const;
  Node tier_angle_field(const domain::Design& design, const domain::Tier& tier) const;
  void construction_rows(const domain::Design& design, const domain::Tier& tier,
                         const authoring::TierReadout& readout, const plan::CutStep* step,
                         std::vector<Node>& rows) const;
  // A button for a command with no argument, enabled as the command is; with
  // `says_why` a disabled one's description ends with the reason.
  Node button_row(std::string id, std::string name, std::string description, std::string_view command,
                  bool says_why) const;
  void design_rows(const domain::Design& design, const plan::CutPlan& plan, std::vector<Node>& rows) const;
  void ri_rows(const domain::Design& design, std::vector<Node>& rows) const;
  std::optional<Node> blank_faces_node(const domain::Design& design) const;
  Node lineage_node(const domain::Design& design, const plan::CutPlan& plan) const;
  void size_rows(const plan::CutPlan& plan, std::vector<Node>& rows) const;
};

}  // namespace orvel::shell
