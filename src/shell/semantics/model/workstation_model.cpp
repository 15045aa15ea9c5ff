// The model as a whole: construction, the ports it composes into the
// application, what the desktop reports through the setters, the shell's
// own diagnostics and the window title.

#include <cmath>
#include <utility>

#include "project/project.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/point_words.hpp"

namespace orvel::shell {

namespace {

// The status the model assumes until the desktop reports a renderer, and
// falls back to for good when the GPU presenter gives up.
renderer::RenderStatus reference_fallback_status() {
  renderer::RenderStatus status;
  status.state = renderer::DeviceState::degraded;
  status.backend = renderer::BackendKind::reference_cpu;
  status.backend_name = "neutral-reference-fallback";
  status.adapter = "CPU reference presentation";
  status.fallback = true;
  return status;
}

constexpr std::string_view renderer_evidence = "diagnostics.showRendererEvidence";

}  // namespace

WorkstationModel::WorkstationModel(application::Application& application,
                                   instrumentation::Context instrumentation)
    : application(application),
      instrumentation(std::move(instrumentation)),
      workstation_layout(plan_layout()) {
  saved_token = application.history_token();
  install_ports();
  detail::append_application_diagnostics(application, shell_diagnostics);
  render_status = reference_fallback_status();
  add_diagnostic({"renderer.fallback_active", "warning",
                  "No GPU: reference view; the gem preview needs the GPU renderer.",
                  std::string(renderer_evidence)});
  add_diagnostic({"update.service_unavailable", "note",
                  "Korvand does not check for updates; local and offline project work remains available.",
                  ""});
  rebuild_focus_graph();
}

void WorkstationModel::install_ports() {
  // Plans word their points in en-US whatever the window's locale: they are
  // the application's own messages.
  application.set_point_words([](const domain::Design& design, const domain::ConstructionPoint& point,
                                 const base::TierId& tier) {
    return terms::with_article(terms::point_text(design, point, NumericLocale::en_us, &tier));
  });
  if (ports) {
    application.set_open_external(ports->open_external);
    application.set_print_directory(ports->print_directory);
  }
}

void WorkstationModel::set_ports(Ports given) {
  ports = std::move(given);
  install_ports();
}

void WorkstationModel::set_renderer_status(renderer::RenderStatus status) {
  render_status = std::move(status);
  if (render_status.fallback) return;
  std::erase_if(shell_diagnostics, [](const ShellDiagnostic& diagnostic) {
    return diagnostic.code == "renderer.fallback_active";
  });
}

void WorkstationModel::degrade_renderer(std::string message) {
  render_status = reference_fallback_status();
  add_diagnostic({"renderer.gpu_unavailable", "warning", std::move(message), std::string(renderer_evidence)});
}

void WorkstationModel::set_software_presenter(std::string words, std::string reason) {
  renderer_words.software_adapter_name = std::move(words);
  renderer_words.software_adapter_reason = std::move(reason);
}

void WorkstationModel::set_viewport_preview(std::string summary) { renderer_words.viewport_preview = std::move(summary); }

void WorkstationModel::view_failure_observed(std::string failure) { renderer_words.view_failure = std::move(failure); }

void WorkstationModel::set_preview_progress(std::uint64_t samples, std::uint64_t target, std::string tag) {
  renderer_words.preview_samples = samples;
  renderer_words.preview_target = target;
  renderer_words.preview_tag = std::move(tag);
}

void WorkstationModel::set_display_scale(DisplayScale scale) {
  const auto usable = [](double value) { return std::isfinite(value) && value > 0.0; };
  if (!usable(scale.system_scale) || !usable(scale.user_scale)) return;
  display_scale = scale;
  workstation_layout.user_scale = scale.user_scale;
}

void WorkstationModel::set_numeric_locale(NumericLocale given) {
  locale = given;
  if (const domain::Tier* tier = selected_tier()) {
    angle_control.emplace(std::string(ids::inspector_tier_angle), tier->generator.mast_angle_radians, locale);
  }
}

void WorkstationModel::set_text_input_area(TextInputArea area) { drawn.text_input = area; }

void WorkstationModel::set_project_path(std::filesystem::path path) {
  project_path = std::move(path);
  if (project_path.empty()) return;
  // The inspection's own findings are not shown: only whether a recovery
  // waits, or is broken, matters to the user here.
  const project::RecoveryInfo recovery = project::inspect_recovery(project_path, archive::Limits{});
  if (recovery.state == project::RecoveryState::corrupt) {
    add_diagnostic({"recovery.corrupt", "error", "A recovery generation exists but is invalid.", ""});
  } else if (recovery.state == project::RecoveryState::available) {
    add_diagnostic({"recovery.available", "warning", "A newer validated recovery generation is available.",
                    "recovery.accept"});
  }
  notices.recovery.reset();
  if (recovery.state != project::RecoveryState::none) {
    notices.recovery = RecoveryNotice{recovery.state == project::RecoveryState::corrupt, project_path,
                                      recovery.autosave_path};
  }
}

const WorkspaceSpec& WorkstationModel::menus_shown() const {
  const bool offered = notices.recovery && !notices.recovery->damaged;
  return offered ? workspace_spec_offering_recovery(workstation_layout.workspace)
                 : workspace_spec(workstation_layout.workspace);
}

void WorkstationModel::settle_recovery() {
  if (!notices.recovery) return;
  notices.recovery.reset();
  // The offer's row would run a recovery that no longer stands; a damaged
  // autosave's row stays, as the file is still there and still damaged.
  std::erase_if(shell_diagnostics,
                [](const ShellDiagnostic& diagnostic) { return diagnostic.code == "recovery.available"; });
}

void WorkstationModel::add_diagnostic(ShellDiagnostic diagnostic) {
  shell_diagnostics.push_back(std::move(diagnostic));
}

void WorkstationModel::refresh_job() {
  const application::JobStatus status = application.job_status();
  if (status.phase != application::JobPhase::failed) return;
  // Every frame finds a failed job failed again; list it once per job, or
  // the panel and the focus list would grow sixty lines a second.
  if (status.job_id == failed_job_listed) return;
  failed_job_listed = status.job_id;
  add_diagnostic({"job.failed", "error", "Background rebuild failed.", "geometry.rebuild"});
}

void WorkstationModel::set_layout(WorkstationLayout layout) {
  workstation_layout = std::move(layout);
  display_scale.user_scale = workstation_layout.user_scale;
}

void WorkstationModel::set_dialog_pending(bool pending) { dialogs.dialog_pending = pending; }

void WorkstationModel::set_viewport_state(ViewportState state) { viewport = std::move(state); }

void WorkstationModel::set_drawn_bounds(std::map<std::string, LogicalRect> bounds) {
  // A rectangle that is not finite places nothing, and the text form could
  // not write it: it is dropped, and said once for each node.
  std::erase_if(bounds, [&](const auto& entry) {
    const LogicalRect& rect = entry.second;
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
                        std::isfinite(rect.height);
    if (!finite && drawn.unfinite_bounds_noted.insert(entry.first).second) {
      add_diagnostic({"window.bounds_not_finite", "warning",
                      "The window reported a drawn rectangle of " + entry.first +
                          " that is not finite; it is left out.",
                      ""});
    }
    return !finite;
  });
  drawn.drawn_bounds = std::move(bounds);
}

void WorkstationModel::set_drawn_reasons(std::set<std::string> ids) { drawn.drawn_reasons = std::move(ids); }

void WorkstationModel::set_offscreen(std::set<std::string> ids) { drawn.offscreen = std::move(ids); }

application::JobStatus WorkstationModel::job_status() const { return application.job_status(); }

std::string WorkstationModel::window_title() const {
  std::string title = "Korvand";
  if (const domain::Design* design = application.current_design()) {
    title += " — " + domain::design_title(*design);
  } else if (!application.project().title.empty()) {
    title += " — " + application.project().title;
  }
  if (dirty()) title += " — unsaved changes";
  return title;
}

bool WorkstationModel::dirty() const { return application.history_token() != saved_token; }

std::string WorkstationModel::undo_shortcut() const { return key_for("edit.undo", ""); }

namespace detail {

void append_application_diagnostics(const application::Application& application,
                                    std::vector<ShellDiagnostic>& out) {
  for (const base::Diagnostic& diagnostic : application.diagnostics()) {
    out.push_back({diagnostic.code, severity_name(diagnostic.severity), diagnostic.message_key, ""});
  }
}

}  // namespace detail

}  // namespace orvel::shell
