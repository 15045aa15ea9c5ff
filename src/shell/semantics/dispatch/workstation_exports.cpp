// The commands that write files for use outside the program and the
// notice's buttons for the files written. No file of the user's is replaced
// unasked: a report export or the semantic artifact that would write over
// something the user did not confirm is refused, and the export asks.

#include <algorithm>
#include <stdexcept>

#include "shell/semantics/commands/command_surface.hpp"
#include "shell/semantics/commands/file_replace.hpp"
#include "shell/semantics/dispatch/command_routes.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/export_words.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace {

namespace fs = std::filesystem;

base::Expected<void> fail(base::Code code, std::string subject = {}) {
  return detail::shell_failure<void>(code, std::move(subject));
}

// The path as one text with every "." and ".." step and every link of the
// part that exists resolved; empty when that cannot be told.
std::string resolved(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return {};
  std::string text = fs::weakly_canonical(absolute, error).lexically_normal().native();
  if (error) return {};
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Whether the file would land in the folder or below it.
bool inside_folder(const fs::path& file, const fs::path& folder) {
  if (file.empty() || folder.empty()) return false;
  const std::string parent = resolved(fs::path(file).parent_path().empty() ? fs::path(".") : file.parent_path());
  const std::string base = resolved(folder);
  if (parent.empty() || base.empty()) return false;
  if (base == "/") return true;
  return parent == base || parent.starts_with(base + "/");
}

constexpr std::string_view artifact_tag = "semantic-version=orvel-shell-semantics-v1\n";

}  // namespace

base::Expected<void> CommandRoutes::export_report(std::string_view command, const std::string& argument) {
  const bool print = command == "report.print";
  if (!print && argument.empty()) return fail("export_path_required");

  application::ExportReport request;
  request.path = argument;
  // The cutting report is always letter pages with a decimal point, whatever
  // the numeric locale: what is printed is the same in every workshop.
  request.page_size = report::PageSize::letter;
  request.locale = report::DisplayLocale::decimal_point;
  // A printout writes over a file only in the folder kept for printouts;
  // anywhere else the application's own question about an existing file
  // stands.
  request.overwrite_confirmed = print && model.ports && inside_folder(request.path, model.ports->print_directory);
  // No export destination counts as confirmed by itself: a path from a UI
  // script or a typed command was never asked about, so an existing file
  // there goes through the replace question like any other.
  if (!print && model.dialogs.export_question && model.dialogs.export_question->command == command && model.dialogs.export_question->path == argument) {
    request.confirmed_paths = model.dialogs.export_question->replaces;
    request.confirmed_paths.insert(request.confirmed_paths.end(), model.dialogs.export_question->removes.begin(),
                                   model.dialogs.export_question->removes.end());
    request.expected_revision = model.dialogs.export_question->revision;
    model.close_modal();
  }

  base::Expected<void> result = model.application.dispatch({std::string(command), std::move(request)});
  if (print || result || result.error().empty()) return result;
  const base::Diagnostic& first = result.error().front();
  if (first.code != "export_overwrite_confirmation_required" || model.modal_open()) return result;

  std::optional<ExportQuestion> question = detail::export_question_for(std::string(command), argument, first);
  if (!question) return result;
  model.dialogs.export_question = std::move(*question);
  model.focus_graph.push_modal(
      {std::string(ids::modal_export_replace_replace), std::string(ids::modal_export_replace_cancel)},
      std::string(ids::modal_export_replace_cancel));
  return result;
}

base::Expected<void> CommandRoutes::notice_files(std::string_view command, const std::string& argument) {
  const bool from_refusal = argument == "refusal";
  const std::vector<fs::path> paths = from_refusal ? model.refused_paths() : model.notice_paths();
  if (command == "notice.copyPath") {
    std::string text;
    for (const fs::path& path : paths) {
      if (!text.empty()) text += '\n';
      text += detail::path_text(path);
    }
    if (!text.empty()) model.notices.clipboard = std::move(text);
    model.notices.copied_paths = paths.size();
    model.notices.copied_from_refusal = from_refusal;
    return base::Expected<void>{};
  }
  if (paths.empty()) return base::Expected<void>{};
  // A bare file name lies in the current folder; an empty path is no folder
  // to hand over.
  const fs::path folder = paths.front().has_parent_path() ? paths.front().parent_path() : fs::path(".");
  base::Expected<void> opened = model.application.open_folder(folder);
  if (opened) return opened;
  for (base::Diagnostic& diagnostic : opened.error()) diagnostic.parameters.push_back({"folder", folder.string()});
  return opened;
}

void WorkstationModel::set_export_path(std::filesystem::path path) { export_path = std::move(path); }

base::Expected<void> CommandRoutes::export_artifact(const std::string& argument) {
  const fs::path path = argument.empty() ? model.export_path : fs::path(argument);
  if (path.empty()) return fail("export_path_required");
  const std::shared_ptr<const TreeSnapshot> taken = model.snapshot();
  if (taken == nullptr) return fail("semantic_snapshot_failed");
  std::string text;
  try {
    text = normalize(*taken);
  } catch (const std::invalid_argument&) {
    // A drawn rectangle the desktop reported with a coordinate that is no
    // number: the tree cannot be written, which is no crash.
    return fail("semantic_snapshot_failed");
  }

  const std::string name = detail::path_text(path.filename());
  // Only an earlier artifact is written over; any other file there is the
  // user's and stays as it is.
  switch (detail::file_at(path)) {
    case detail::FileAt::nothing:
      break;
    case detail::FileAt::regular:
      if (detail::leading_bytes(path, artifact_tag.size()) != artifact_tag) {
        return fail("export_overwrite_confirmation_required", name);
      }
      break;
    case detail::FileAt::other:
      return fail("export_overwrite_confirmation_required", name);
    case detail::FileAt::folder:
    case detail::FileAt::unreadable:
      return fail("export_write_failed", name);
  }
  if (!detail::replace_file(path, text)) return fail("export_write_failed", name);
  model.export_path = path;
  return base::Expected<void>{};
}

}  // namespace orvel::shell
