#pragma once

// The groups of the command routing, each giving nothing for a command it
// does not take: the project, design, selection, tier, view and output
// commands, the new-design dialog, and the report exports and printout with
// the replace question and the buttons of their notice.

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

struct CommandRoutes {
  WorkstationModel& model;

  // Groups of the command routing; each gives nothing for a command it does
  // not take.
  std::optional<base::Expected<void>> project_command(std::string_view command, const std::string& argument);
  std::optional<base::Expected<void>> design_command(std::string_view command, const std::string& argument);
  std::optional<base::Expected<void>> selection_command(std::string_view command, const std::string& argument);
  std::optional<base::Expected<void>> tier_command(std::string_view command, const std::string& argument);
  std::optional<base::Expected<void>> view_command(std::string_view command, const std::string& argument);
  std::optional<base::Expected<void>> output_command(std::string_view command, const std::string& argument);
  // The report exports and the printout, with the replace question; the
  // notice's buttons that copy or open the files it names; the semantic
  // text form written to a file.
  base::Expected<void> export_report(std::string_view command, const std::string& argument);
  base::Expected<void> notice_files(std::string_view command, const std::string& argument);
  base::Expected<void> export_artifact(const std::string& argument);
  void replace_work_done(std::filesystem::path path);
  static std::vector<std::string> new_design_focus();
  base::Expected<void> new_design(std::string sizes_and_gear);
  base::Expected<void> new_design_dialog_command(std::string_view command, std::string argument);
  // What a dispatched command leaves behind when it went through, and the
  // refusal recorded when it failed.
  void after_success(std::string_view command, const std::string& kept);
  void record_failure(std::string_view command, const std::string& kept,
                      const std::vector<base::Diagnostic>& errors);
};

}  // namespace orvel::shell
