#pragma once

// The judging side of a UI script: what an "expect" step asks of one node of
// the tree and of the ledger of the last drawn frame, and what a "file" step
// asks of a file the run wrote. Each check answers with failure texts, never
// by stopping the run; the runner puts them on the step.

#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "shell/desktop/script/ui_script.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::detail {

// Expands the placeholders of an expected text ("{capture}" and the like).
using ExpandText = std::function<std::string(std::string_view)>;

struct ExpectOutcome {
  std::string error;  // the failures, "; "-joined; empty when the step holds
  std::string note;   // "not_offered_here" or empty
};

// An "expect" step judged on `snapshot` (null: the model had none) and on
// `ledger`, the drawn-item ledger of the last drawn frame after its covering
// pass. `before` holds each node's shown text at the last input step.
ExpectOutcome expect_outcome(const UiStep& step, const TreeSnapshot* snapshot,
                             std::span<const LedgerEntry> ledger,
                             const std::map<std::string, std::string>& before, const ExpandText& expand);

// A "file" step on `folder` / `step.file`: missing, stale (written before
// `start_time`) or, when present and new, its content checks.
std::string file_outcome(const UiStep& step, const std::filesystem::path& folder,
                         std::filesystem::file_time_type start_time, WorkstationModel& model,
                         const ExpandText& expand);

// Whether the file imports, into a scratch Work over an empty project, to the
// cutting plan of the live current design: empty when it does, else one
// failure text. The live Work is only read.
std::string reimport_differs(const WorkstationModel& model, std::string_view file_name,
                             std::string_view bytes);

// Whether the tiers a GemCad ASCII file cuts stand in the order the project
// tree lists them: empty when they do, else one failure text.
std::string steps_differ_from_tree(const TreeSnapshot& tree, std::string_view file_text);

// The text a file's "contains" and "lacks" are searched in: an SVG's
// adjacent text spans joined by one blank, any other file as it is.
std::string searched_text(std::string_view file_name, std::string_view content);

}  // namespace orvel::shell::desktop::detail
