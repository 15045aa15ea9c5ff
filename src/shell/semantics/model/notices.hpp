#pragma once

// What the window says about the last command: why it was refused, the
// notice of what it did and the files it wrote, the words of the change it
// made, and what was copied for the user.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/base.hpp"

namespace orvel::shell {

// Why the last act was not applied.
struct Refusal {
  std::string text;
  std::uint64_t sequence = 0;  // its journal entry
  std::string field;           // the value field it belongs to, or empty
  std::string typed;           // what was typed into that field
  std::string retyped;         // typed there since, when it differs
  base::Code code = "live_facet_blocked";
  std::string command;
  std::vector<std::filesystem::path> paths;  // files a refused print names
};

// What the autosave beside the project file held at start: newer work to
// recover, or a file that cannot be read. Shown until the recovery is
// taken, the project is saved or another Work replaces this one.
struct RecoveryNotice {
  bool damaged = false;
  std::filesystem::path project;
  std::filesystem::path autosave;
};

// What the live facet panel says after meet picking stopped or missed.
struct PickingNotice {
  base::Code code = "notice.picking_stopped";
  std::string text;
};

struct Notices {
  bool notice_paths_shown = false;
  std::optional<PickingNotice> picking_notice;
  std::string change_words;
  // The words of a start from a material, while the Work is as it made it.
  std::string material_start;
  std::uint64_t material_start_token = 0;
  std::optional<std::string> clipboard;
  std::uint64_t copied_paths = 0;
  bool copied_from_refusal = false;
  bool save_notice = false;
  std::string command_notice;
  std::optional<RecoveryNotice> recovery;
};

}  // namespace orvel::shell
