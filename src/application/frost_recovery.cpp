// Two small commands: the design's own frost intent over its whole cutting
// sequence, and taking the Work back from the autosave beside a project
// file with a fresh history.
#include <algorithm>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "project/save.hpp"

namespace orvel::application {

base::Expected<void> Application::Impl::set_frost(const SetDesignFrost& request) {
  base::Expected<void> committed = mutate(
      HistoryLabel{"design.setFrost", "", std::nullopt},
      [&](project::Project& live) -> base::Expected<void> {
        domain::Design* design = current_design_in(live);
        if (design == nullptr) return base::failure<void>(detail::error("design_required", ""));
        // Only the marks change: the design's geometry is as it was, so it
        // is not passed through the validation gate again.
        for (domain::CuttingSequenceEntry& entry : design->cutting_sequence.entries) {
          entry.frosted = request.frosted;
        }
        return {};
      },
      std::nullopt, true);
  if (!committed) return committed;
  std::lock_guard lock(document_mutex);
  after_document_change();
  return {};
}

base::Expected<void> Application::Impl::take_recovery(const AcceptRecovery& request) {
  std::lock_guard lock(document_mutex);
  base::Expected<project::LoadResult> loaded =
      project::accept_recovery(request.path, detail::autosave_options());
  if (!loaded) return std::unexpected(std::move(loaded.error()));

  // The recovered Work may carry a revision this Work has already had, or
  // one below it. Revisions name states of the Work (the caches stamp their
  // entries with them, a confirmed export names one), so the revision rises
  // past every earlier one instead of going back.
  project::Project recovered = std::move(loaded->project);
  const std::uint64_t revision = std::max(revision_counter + 1, recovered.revision);
  recovered.revision = revision;
  detach_designs_leaving(project, recovered);
  project = std::move(recovered);
  revision_counter = revision;

  // A fresh history: nothing before the recovery can be undone into it.
  undo_stack.clear();
  redo_stack.clear();
  history_mirror = {};
  history_mirror_solid.reset();
  token_counter += 1;
  history_token = token_counter;
  // What was kept beside the old Work does not describe this one.
  accepted_solid.reset();
  projection_states = {};
  opened_or_saved = true;
  last_authoring_report = {};

  // Prunes the selection, settles the current design and applies the
  // replay cursor again to the recovered design (a replay whose design left
  // was ended above).
  after_document_change();
  if (!current_design && !project.designs.empty()) {
    enter_design(project.designs.front().id, std::nullopt);
  }
  std::lock_guard cache_lock(cache_mutex);
  facts_cache.clear();
  plan_cache.clear();
  return {};
}

// ---- Facade ------------------------------------------------------------------

base::Expected<void> Application::set_design_frost(const SetDesignFrost& request) {
  return dispatch(CommandRequest{"design.setFrost", request});
}

base::Expected<void> Application::accept_recovery(const AcceptRecovery& request) {
  return dispatch(CommandRequest{"recovery.accept", request});
}

}  // namespace orvel::application
