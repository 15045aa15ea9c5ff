// The output, machine, instruction, bench, replay and job commands: most
// carry their argument to the application as one request; the exports, the
// notice's file buttons and the semantic artifact have logic of their own
// (workstation_exports.cpp).

#include "shell/semantics/commands/output_requests.hpp"
#include "shell/semantics/dispatch/command_routes.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace {

base::Expected<void> fail(base::Code code) { return detail::shell_failure<void>(code, ""); }

}  // namespace

// An empty optional means the command is not one handled here, so the caller can tell that apart
// from a command that ran and failed, which comes back as an error inside the optional.
std::optional<base::Expected<void>> CommandRoutes::output_command(std::string_view command,
                                                                     const std::string& argument) {
  if (command == "report.exportSvg" || command == "report.exportPdf" || command == "report.exportAsc" ||
      command == "report.print") {
    return export_report(command, argument);
  }
  if (command == "notice.copyPath" || command == "notice.openFolder") return notice_files(command, argument);
  if (command == "project.exportArtifact") return export_artifact(argument);
  if (command == "geometry.rebuild") {
    const domain::Design* design = model.application.current_design();
    if (model.application.project().designs.empty() || design == nullptr) return fail("design_required");
    // Success here means only that the job was started; its snapshot is dropped and the rebuild's
    // outcome is not awaited.
    base::Expected<application::JobSnapshot> started = model.application.start_rebuild(design->id);
    if (!started) return std::unexpected(std::move(started.error()));
    // Spelled out because a bare {} would make an empty optional, which reads as a command not
    // handled.
    return base::Expected<void>{};
  }
  if (command == "geometry.acceptResult") {
    const std::optional<application::ProvisionalResult> result = model.application.provisional_result();
    if (!result) return fail("no_provisional_result");
    // Accepts by the job id of the result just read, not by whichever job is current.
    return model.application.accept_provisional(result->job_id);
  }
  if (command == "job.cancel") return model.application.cancel_job(model.application.job_status().job_id);

  // The payload has three outcomes: none when the command is not an output request, an error when
  // one could not be made from the argument, or a value to dispatch.
  std::optional<base::Expected<application::CommandPayload>> payload = detail::output_payload(command, argument);
  if (!payload) return std::nullopt;
  if (!*payload) return std::unexpected(std::move(payload->error()));
  base::Expected<void> done = model.application.dispatch({std::string(command), std::move(**payload)});
  // The model follows or rewinds the replay only after the application has accepted the command,
  // so a refused step leaves the model's view of it as it was.
  if (done && (command == "replay.step" || command == "replay.jump")) model.follow_replay();
  if (done && command == "replay.rewind") model.rewind_replay();
  return done;
}

}  // namespace orvel::shell
