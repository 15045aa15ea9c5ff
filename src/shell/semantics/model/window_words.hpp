#pragma once

// What the window says about how it is shown and drawn: whether the
// presentation view replaces the panels, the words of the gem preview and
// its progress, and why the software presenter draws it; and what the last
// edit of a tier's angle did to the stone.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authoring/live_facet/live_facet.hpp"
#include "base/base.hpp"

namespace orvel::shell {

struct WindowMode {
  bool presentation = false;
  std::string panel_to_restore;
  bool presentation_caption_hidden = false;
};

struct RendererWords {
  std::string viewport_preview;
  std::uint64_t preview_samples = 0;
  std::uint64_t preview_target = 0;
  std::string preview_tag;
  std::string software_adapter_name;
  std::string software_adapter_reason;
  // Why the viewport could not draw its last view; empty when it drew.
  std::string view_failure;
};

// The tier whose angle was edited last, the meets the edit lost and the
// blank faces it uncovered.
struct AngleEditMarks {
  std::optional<base::TierId> consequence_tier;
  std::vector<authoring::LostMeet> lost_meets;
  std::vector<std::string> uncovered_blank_faces;
};

}  // namespace orvel::shell
