// The machine preparation session beside the Work and the commands that move
// machine archives in and out of the store. None of these touches the Work,
// its revision, its autosave or its history.
#include <system_error>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"

namespace orvel::application {
namespace {

base::Expected<void> refuse(base::Code code, std::string subject = {}) {
  return base::failure<void>(detail::error(code, std::move(subject)));
}

// What a new machine starts from: 96 notches, every other member zero.
machine::Configuration default_configuration() {
  machine::Configuration configuration;
  configuration.hash_schema = std::string(machine::configuration_hash_schema);
  configuration.gear_count = 96;
  return configuration;
}

}  // namespace

// Runs one edit on the open session while holding machine_mutex, and refuses when no session is
// open. The reference handed to the callback is good only during the call, since opening and
// closing swap or drop the session under the same mutex.
base::Expected<void> Application::Impl::edit_machine_prep(
    const std::function<base::Expected<void>(machine::MachinePrepSession&)>& edit) {
  std::lock_guard lock(machine_mutex);
  if (!prep_session) return refuse("machine_prep_session_absent");
  return edit(*prep_session);
}

// Saves in four steps: settle an earlier save that was written but not read back, build the next
// archive from the draft, write it, then read it back so the session stands on what the store
// holds. The mutex stays locked through all of them, so no edit, open or close can change the
// session between building the archive and accepting it.
base::Expected<void> Application::Impl::handle_machine_save_snapshot(
    const SaveMachineSnapshot& request) {
  if (request.saved_at.empty()) return refuse("invalid_command_payload", "machine.saveSnapshot");
  if (!machine_store) return refuse("machine_store_unavailable");
  std::lock_guard lock(machine_mutex);
  if (!prep_session) return refuse("machine_prep_session_absent");

  const auto reload = [&](base::MachineId id) -> base::Expected<machine::SavedMachineArchive> {
    if (prep_reload_fault) {
      if (std::optional<base::Diagnostic> fault = prep_reload_fault()) {
        return base::failure<machine::SavedMachineArchive>(std::move(*fault));
      }
    }
    base::Expected<machine::ArchiveLoadResult> loaded = machine_store->load_active(id);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    return std::move(loaded->archive);
  };

  // The store took an earlier save that could not be read back: the session
  // still stands on the base before it, whose next generation the store
  // would refuse (or, for a new machine, would create a second machine).
  // Stand on what the store holds now, keeping the draft and its name.
  if (prep_reload_pending) {
    // A failure here returns before anything is written and leaves the pending id in place, so the
    // next save tries the read again.
    base::Expected<machine::SavedMachineArchive> stored = reload(*prep_reload_pending);
    if (!stored) return std::unexpected(std::move(stored.error()));
    // The rebase works on a copy, so a failure in accept_saved or apply leaves the session and its
    // draft as they were.
    machine::MachinePrepSession rebased = *prep_session;
    if (base::Expected<void> based = rebased.accept_saved(std::move(*stored)); !based) return based;
    rebased.set_display_name(prep_session->display().display_name);
    if (base::Expected<void> kept = rebased.apply(prep_session->draft()); !kept) return kept;
    prep_session = std::move(rebased);
    prep_reload_pending.reset();
  }

  // Without a name in the request the session keeps its own. A given name stays in the session
  // even if the build or the write below fails.
  if (request.display_name) prep_session->set_display_name(*request.display_name);
  base::Expected<machine::SavedMachineArchive> next =
      prep_session->build_snapshot(*id_generator, request.saved_at);
  if (!next) return std::unexpected(std::move(next.error()));
  const base::MachineId id = next->machine.machine_id;
  // A session with no machine id yet creates its machine; one that has an id saves a further
  // revision of it.
  const base::Expected<machine::StoreWriteResult> written =
      prep_session->machine_id() ? machine_store->save(*next) : machine_store->create(*next);
  if (!written) return std::unexpected(written.error());

  // From here on the store holds the new revision whatever happens next.
  prep_reload_pending = id;
  // The pending id is set before this read and cleared only after accept_saved succeeds. Say a new
  // machine is created but the read fails: the caller gets the error although the store has the
  // archive, and the next save rebases the session on it before building again.
  base::Expected<machine::SavedMachineArchive> stored = reload(id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  if (base::Expected<void> based = prep_session->accept_saved(std::move(*stored)); !based) {
    return based;
  }
  prep_reload_pending.reset();
  return {};
}

base::Expected<void> Application::Impl::handle_machine_import(const ImportMachineFile& request) {
  if (!machine_store) return refuse("machine_store_unavailable");
  machine::ImportOptions options;
  // Mode 1 imports as a new machine; any other value leaves as_new false.
  options.as_new = request.import_mode == 1;
  options.recorded_at = request.recorded_at;
  base::Expected<machine::ImportResult> imported =
      machine_store->import_from(request.path, *id_generator, options);
  if (!imported) return std::unexpected(std::move(imported.error()));
  return {};
}

base::Expected<void> Application::Impl::handle_machine_export(const ExportMachine& request) {
  if (!machine_store) return refuse("machine_store_unavailable");
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::status(request.path, failed);
  // A missing destination can set the error code as well, yet it is the ordinary case for an
  // export, so only other failures of the look-up are refused.
  if (failed && status.type() != std::filesystem::file_type::not_found) {
    return refuse("machine_export_destination_unreadable");
  }
  // Testing the status already fetched avoids a second look-up. The refusal carries just the file
  // name, without its folder.
  if (std::filesystem::exists(status) && !request.overwrite) {
    return refuse("export_overwrite_confirmation_required",
                  detail::path_utf8(request.path.filename()));
  }
  return machine_store->export_to(request.machine_id, request.path);
}

base::Expected<void> Application::Impl::handle_machine_record_alignment(
    const RecordMachineAlignment& request) {
  if (!machine_store) return refuse("machine_store_unavailable");
  base::Expected<machine::StoreWriteResult> appended =
      machine_store->append_alignment(request.machine_id, request.event);
  if (!appended) return std::unexpected(std::move(appended.error()));
  return {};
}

// ---- Facade ------------------------------------------------------------------

void Application::open_machine_prep_new(machine::DisplayMetadata metadata) {
  // The session is built before the lock is taken, so the mutex covers just the swap. A session
  // already open is replaced together with its draft.
  machine::MachinePrepSession session =
      machine::MachinePrepSession::create_new(std::move(metadata), default_configuration());
  std::lock_guard lock(impl_->machine_mutex);
  impl_->prep_session = std::move(session);
  // The pending id belongs to the replaced session: left set, the next save would rebase the new
  // one on another machine's archive.
  impl_->prep_reload_pending.reset();
}

// Loading and opening both finish before the current session is touched, so a failure of either
// leaves it open with its draft.
base::Expected<void> Application::open_machine_prep(base::MachineId machine_id) {
  if (!impl_->machine_store) return refuse("machine_store_unavailable");
  base::Expected<machine::ArchiveLoadResult> stored = impl_->machine_store->load_active(machine_id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  base::Expected<machine::MachinePrepSession> opened =
      machine::MachinePrepSession::open(std::move(stored->archive));
  if (!opened) return std::unexpected(std::move(opened.error()));
  std::lock_guard lock(impl_->machine_mutex);
  impl_->prep_session = std::move(*opened);
  impl_->prep_reload_pending.reset();
  return {};
}

void Application::close_machine_prep() {
  std::lock_guard lock(impl_->machine_mutex);
  impl_->prep_session.reset();
  impl_->prep_reload_pending.reset();
}

void Application::discard_machine_prep() {
  std::lock_guard lock(impl_->machine_mutex);
  // With no session this does nothing. The pending id is kept, because the session still has to be
  // rebased before its next save.
  if (impl_->prep_session) impl_->prep_session->discard_draft();
}

base::Expected<void> Application::machine_prep_undo() {
  return impl_->edit_machine_prep([](machine::MachinePrepSession& s) { return s.undo(); });
}

base::Expected<void> Application::machine_prep_redo() {
  return impl_->edit_machine_prep([](machine::MachinePrepSession& s) { return s.redo(); });
}

// Gives null when no session is open. The pointer looks into the optional's own storage, so it
// must not be used after close_machine_prep, which destroys the session.
const machine::MachinePrepSession* Application::machine_prep_session() const {
  return impl_->prep_session ? &*impl_->prep_session : nullptr;
}

base::Expected<void> Application::set_machine_gear(SetMachineGear request) {
  // The lambda can hold the request by reference because edit_machine_prep calls it before
  // returning; the setters below rely on the same.
  return impl_->edit_machine_prep(
      [&](machine::MachinePrepSession& s) { return s.set_gear(request.gear_count); });
}
base::Expected<void> Application::set_machine_index_zero(SetMachineIndexZero request) {
  return impl_->edit_machine_prep(
      [&](machine::MachinePrepSession& s) { return s.set_index_zero(request.value); });
}
base::Expected<void> Application::set_machine_winding(SetMachineWinding request) {
  return impl_->edit_machine_prep(
      [&](machine::MachinePrepSession& s) { return s.set_winding(request.value); });
}
base::Expected<void> Application::set_machine_protractor(SetMachineProtractor request) {
  return impl_->edit_machine_prep(
      [&](machine::MachinePrepSession& s) { return s.set_protractor(request.value); });
}
base::Expected<void> Application::set_machine_exact_set_policy(SetMachineExactSetPolicy request) {
  return impl_->edit_machine_prep(
      [&](machine::MachinePrepSession& s) { return s.set_exact_set_policy(request.value); });
}
base::Expected<void> Application::set_machine_cheater_control_class(
    SetMachineCheaterControlClass request) {
  return impl_->edit_machine_prep(
      [&](machine::MachinePrepSession& s) { return s.set_cheater_control_class(request.value); });
}
base::Expected<void> Application::save_machine_snapshot(SaveMachineSnapshot request) {
  return impl_->handle_machine_save_snapshot(request);
}
base::Expected<void> Application::import_machine(ImportMachineFile request) {
  return impl_->handle_machine_import(request);
}
base::Expected<void> Application::export_machine(ExportMachine request) {
  return impl_->handle_machine_export(request);
}
base::Expected<void> Application::record_machine_alignment(RecordMachineAlignment request) {
  return impl_->handle_machine_record_alignment(request);
}

}  // namespace orvel::application
