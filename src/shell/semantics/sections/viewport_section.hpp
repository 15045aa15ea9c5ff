#pragma once

// The viewport's section of the tree: its status lines and caption, the
// tiers it shows, its render settings in gem mode, and the banner and pick
// candidates of an open session. A section lives for one build.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct ViewportSection {
  const WorkstationModel& model;

  Node viewport_section() const;
  Node preview_caption_node() const;
  std::optional<Node> tiers_shown_node() const;
  // The viewport's own controls, after its two status lines: its render
  // settings in gem mode, and the banner and pick candidates of an open
  // session; the facet ids and lost-meet words it marks.
  std::vector<Node> viewport_children() const;
  Node viewport_render_node() const;
  void viewport_session_nodes(std::vector<Node>& nodes) const;
  std::string banner_lock_words(const LiveFacetSession& live) const;
};

// The command a render setting's id runs with the value typed or chosen;
// empty for an id that is no render setting's.
std::string render_setting_command(std::string_view id);

}  // namespace orvel::shell
