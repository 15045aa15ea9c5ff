// Importing a design file into the Work: the importer reads the bytes with
// no lock held, the design is added as one step of the generic transaction,
// and it becomes the current and selected design. A first import into the
// untouched starter Work takes the starter design's place.
#include <algorithm>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "domain/readers.hpp"
#include "import/design_import.hpp"
#include "project/project.hpp"

namespace orvel::application {

base::Diagnostics detail::import_refusal(std::vector<base::Diagnostic> findings,
                                         const std::string& file_name) {
  if (findings.empty()) return {error("unsupported_design_media_type", file_name)};
  return findings;
}

bool Application::Impl::import_starts_afresh() const {
  return (project.designs.empty() && undo_stack.empty()) || untouched_starter(project);
}

base::Expected<void> Application::Impl::import_bytes(const ImportDesignBytes& payload,
                                                     bool asc_only) {
  instrumentation::Span span(instrumentation, detail::scope_named("application.asc_import"));
  importing::DesignImportRequest request;
  request.bytes = payload.bytes;
  request.file_name = payload.file_name;
  request.design_key = payload.design_key;
  request.design_name = payload.title;
  request.declared_rights = payload.declared_rights;
  importing::DesignImportOutcome outcome = asc_only
                                               ? importing::internal::import_asc_compatibility(request)
                                               : importing::import_design(request);
  if (!outcome.design) {
    span.set_outcome(false);
    return std::unexpected(detail::import_refusal(std::move(outcome.diagnostics), payload.file_name));
  }
  const domain::Design design = std::move(*outcome.design);
  // Beside a design the reader's findings are warnings; they are kept for
  // the caller rather than lost behind a plain success.
  AuthoringReport report;
  report.warnings = std::move(outcome.diagnostics);

  std::vector<base::DesignId> before;
  {
    std::lock_guard lock(document_mutex);
    for (const domain::Design& existing : project.designs) before.push_back(existing.id);
  }
  const HistoryLabel label{"project.importDesign", domain::design_title(design), std::nullopt};
  base::Expected<void> committed = mutate(
      label,
      [&](project::Project& live) -> base::Expected<void> {
        // Every check runs before anything changes: a refusal must leave the
        // live Project as it was.
        const bool replaces_starter = untouched_starter(live);
        if (!replaces_starter) {
          for (const domain::Design& existing : live.designs) {
            if (existing.id == design.id) {
              return base::failure<void>(
                  detail::error("duplicate_design_identity", design.id.to_string()));
            }
          }
        }
        // The file's bytes are kept as a blob of the project: refuse now a
        // file the next save could not hold, not at that save.
        project::Project without_starter;
        const project::Project& kept = replaces_starter ? without_starter : live;
        if (replaces_starter) without_starter.blobs = live.blobs;
        if (base::Expected<void> room = project::check_room_for_blob(
                kept, design.provenance.source_bytes, archive::Limits{});
            !room) {
          return room;
        }
        if (replaces_starter) live.designs.clear();
        live.designs.push_back(design);
        last_authoring_report = std::move(report);
        return {};
      },
      std::nullopt, true);
  if (!committed) {
    span.set_outcome(false);
    return committed;
  }

  std::lock_guard lock(document_mutex);
  for (const base::DesignId& id : before) {
    if (design_of(id) == nullptr) detach_design(id);
  }
  enter_design(design.id, std::nullopt);
  after_document_change();
  span.set_outcome(true);
  return {};
}

base::Expected<void> Application::Impl::import_file(const ImportDesignFile& payload) {
  base::Expected<std::vector<std::uint8_t>> read = design_source->read(payload.path);
  if (!read) return std::unexpected(std::move(read.error()));
  ImportDesignBytes bytes;
  bytes.bytes = std::move(*read);
  bytes.file_name = detail::path_utf8(payload.path.filename());
  bytes.design_key = payload.design_key;
  bytes.title = payload.title;
  bytes.declared_rights = payload.declared_rights;
  return import_bytes(bytes, false);
}

// ---- Facade ------------------------------------------------------------------

// The one way in is dispatch, which also decides whether the import starts
// the Work's history afresh.
base::Expected<void> Application::import_design(const ImportDesignBytes& payload) {
  return dispatch(CommandRequest{"project.importDesign", payload});
}

base::Expected<void> internal::AbiCompatibilityAccess::import_asc(Application& application,
                                                                  ImportDesignBytes payload) {
  return detail::ImplAccess::of(application).import_bytes(payload, true);
}

}  // namespace orvel::application
