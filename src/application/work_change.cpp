// The one way the workflow commands (machine binding, instruction packages,
// the bench) change the Work: copy, change, commit or put everything back.
#include <utility>

#include "application/application.hpp"
#include "application/detail/impl.hpp"

namespace orvel::application {

base::Expected<void> Application::Impl::change_work(
    const HistoryLabel& label, const std::function<base::Expected<void>()>& change,
    bool drop_accepted) {
  std::lock_guard lock(document_mutex);
  project::Project before = project;
  std::optional<geometry::Solid> solid_before = accepted_solid;
  const WorkProjectionStates projection_before = projection_states;
  const auto put_back = [&] {
    project = before;
    accepted_solid = solid_before;
    projection_states = projection_before;
  };
  // A change refuses before it touches anything, but putting the copies back
  // keeps that promise even for one that refuses half-way.
  if (base::Expected<void> changed = change(); !changed) {
    put_back();
    return changed;
  }
  const std::uint64_t revision = revision_counter + 1;
  project.revision = revision;
  if (drop_accepted) accepted_solid.reset();
  if (base::Expected<void> written = write_autosave(project); !written) {
    put_back();
    return written;
  }
  revision_counter = revision;
  record(label, std::move(before), std::move(solid_before), projection_before, std::nullopt, true);
  after_document_change();
  return {};
}

}  // namespace orvel::application
