// The machine store's recovery files: a pending state of a machine kept
// beside the store, inspected, accepted as the machine's archive or
// discarded.

#include <limits>

#include "machine/detail/store_files.hpp"
#include "machine/detail/history.hpp"
#include "machine/store.hpp"

namespace orvel::machine {

namespace fs = std::filesystem;
using namespace store_detail;

namespace {

// The order of arguments matters: the stored machine is the base and the candidate is the state
// that would replace it. The first failing check supplies the error.
base::Expected<void> keeps_history(const SavedMachine& stored, const SavedMachine& candidate) {
  if (auto r = validate_revision_history(stored, candidate); !r) return r;
  if (auto r = validate_alignment_history(stored, candidate); !r) return r;
  return validate_provenance_history(stored, candidate);
}

// An unreadable machine whose damaged file lies in the trash (a trashed
// archive or a purged machine's reservation) is not a place a recovery may
// fill: writing an active archive beside it would make the machine
// conflicted and could bring a purged identifier back.
bool recovery_may_replace(const MachineStore& store, base::MachineId id, StorePresence where) {
  if (where == StorePresence::absent || where == StorePresence::active) return true;
  if (where != StorePresence::unreadable) return false;
  std::error_code ec;
  // symlink_status() does not follow links, so even a link to nothing counts as something in the
  // trash. Other errors give a type different from not_found, so an unclear answer also refuses
  // the recovery.
  const fs::file_status trash = fs::symlink_status(store.trash_path(id), ec);
  return trash.type() == fs::file_type::not_found;
}

// Writes a recovery file rather than the active archive, so it goes through write_atomic with its
// own validator instead of save_atomic. The validator reads the written file back and requires the
// same machine id.
base::Expected<void> write_machine_file(const fs::path& path, const SavedMachineArchive& archive) {
  auto bytes = encode(archive, limits(), document_limits());
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  archive::AtomicWriteOptions write;
  write.context = context();
  const base::MachineId id = archive.machine.machine_id;
  write.validator = [id](const fs::path& temporary) {
    return validate_machine_file(temporary, id);
  };
  return archive::write_atomic(path, *bytes, write);
}

}  // namespace

// Keeps a pending state without touching the active archive. The machine must be active, or
// unreadable with nothing in the trash; an absent machine is refused here, although an existing
// recovery may still be accepted for one.
base::Expected<void> MachineStore::save_recovery(const SavedMachineArchive& pending) {
  const base::MachineId id = pending.machine.machine_id;
  if (auto folders = ensure_store_directories(root_); !folders) return folders;
  auto lock = acquire_lock(lock_path(id));
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto where = presence(id);
  if (!where) return std::unexpected(std::move(where.error()));
  if ((*where != StorePresence::active && *where != StorePresence::unreadable) ||
      !recovery_may_replace(*this, id, *where)) {
    return refuse("machine_recovery_target_unavailable", id.to_string());
  }
  SavedMachineArchive copy = pending;
  if (*where == StorePresence::active) {
    auto stored = load(active_path(id), limits(), document_limits());
    if (!stored) return std::unexpected(std::move(stored.error()));
    const SavedMachine& before = stored->archive.machine;
    // Checked now as well as on acceptance, so a pending state that breaks the stored history is
    // refused while the caller still has it.
    if (auto kept = keeps_history(before, copy.machine); !kept) return kept;
    if (before.generation == std::numeric_limits<std::uint64_t>::max()) {
      return refuse("machine_generation_exhausted");
    }
    // One above the stored generation is what makes inspect_recovery() offer the file: stored 7
    // gives a recovery of 8. Saving again over the same archive gives 8 once more. For an
    // unreadable machine there is no stored number to build on, so the pending one is kept.
    copy.machine.generation = before.generation + 1;
  }
  return write_machine_file(recovery_path(id), copy);
}

// Takes no lock and changes nothing. A damaged or unfitting recovery file is an answer, given as
// unusable with its diagnostics, while a failure to examine the store itself is returned as an
// error. With no recovery file the info comes back with just its path filled in.
base::Expected<MachineRecoveryInfo> MachineStore::inspect_recovery(base::MachineId id) const {
  MachineRecoveryInfo info;
  info.path = recovery_path(id);
  std::error_code ec;
  // The link itself is examined, so a link to nothing is not mistaken for a missing recovery file
  // but goes on to the read below.
  const fs::file_status status = fs::symlink_status(info.path, ec);
  if (status.type() == fs::file_type::not_found) return info;
  if (ec) return refuse<MachineRecoveryInfo>("machine_recovery_inspection_failed");

  const auto unusable = [&info](std::vector<base::Diagnostic> diagnostics) {
    info.state = MachineRecoveryState::unusable;
    info.diagnostics = std::move(diagnostics);
    return info;
  };
  auto bytes = archive::read_file(info.path, limits(), context(),
                                  base::Code("machine_recovery_file_open_failed"));
  if (!bytes) return unusable(std::move(bytes.error()));
  auto decoded = decode(*bytes, limits(), document_limits());
  if (!decoded) return unusable(std::move(decoded.error()));
  if (decoded->archive.machine.machine_id != id) {
    return unusable({error("machine_recovery_identity_mismatch")});
  }
  auto where = presence(id);
  if (!where) return std::unexpected(std::move(where.error()));
  if (!recovery_may_replace(*this, id, *where)) {
    return unusable({error("machine_recovery_target_unavailable")});
  }
  // The machine is absent or unreadable here, so there is no stored generation or history to
  // compare with and the decoded file is offered as it is.
  if (*where != StorePresence::active) {
    info.state = MachineRecoveryState::offered;
    info.diagnostics = std::move(decoded->warnings);
    return info;
  }
  auto stored = load(active_path(id), limits(), document_limits());
  if (!stored) return std::unexpected(std::move(stored.error()));
  const SavedMachine& before = stored->archive.machine;
  const SavedMachine& recovered = decoded->archive.machine;
  // A recovery of the same or a lower generation has been overtaken by a later save. It is passed
  // over without diagnostics instead of being called unusable.
  if (recovered.generation <= before.generation) return info;
  if (auto kept = keeps_history(before, recovered); !kept) return unusable(std::move(kept.error()));
  info.state = MachineRecoveryState::offered;
  info.diagnostics = std::move(decoded->warnings);
  return info;
}

// Takes the lock before inspecting, so other writers of the store cannot change the machine
// between the offer and the write.
base::Expected<void> MachineStore::accept_recovery(base::MachineId id) {
  if (auto folders = ensure_store_directories(root_); !folders) return folders;
  auto lock = acquire_lock(lock_path(id));
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto info = inspect_recovery(id);
  if (!info) return std::unexpected(std::move(info.error()));
  if (info->state != MachineRecoveryState::offered) {
    return refuse("machine_recovery_not_available", id.to_string());
  }
  // inspect_recovery() returns a description, not the archive, so the file is read again. The
  // target, generation and history are then checked against the archive that will really be
  // written.
  auto recovered = load(recovery_path(id), limits(), document_limits());
  if (!recovered) return std::unexpected(std::move(recovered.error()));
  auto where = presence(id);
  if (!where) return std::unexpected(std::move(where.error()));
  if (!recovery_may_replace(*this, id, *where)) {
    return refuse("machine_recovery_target_unavailable", id.to_string());
  }
  if (*where == StorePresence::active) {
    auto stored = load(active_path(id), limits(), document_limits());
    if (!stored) return std::unexpected(std::move(stored.error()));
    if (recovered->archive.machine.generation <= stored->archive.machine.generation) {
      return refuse("machine_recovery_not_newer", id.to_string());
    }
    if (auto kept = keeps_history(stored->archive.machine, recovered->archive.machine); !kept) {
      return kept;
    }
  }
  // The archive is written with the generation it already carries. The recovery file goes only
  // after this succeeds, so a failed write leaves the pending state on disk.
  if (auto saved =
          save_atomic(active_path(id), recovered->archive, save_options(), document_limits());
      !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  // If the process stops before this removal, the active archive and the recovery have the same
  // generation, and the leftover is not offered again.
  return archive::remove_file_durable(recovery_path(id), context());
}

// Needs the lock although it reads no archive: without it the file could be removed while
// accept_recovery() is between its inspection and its load.
base::Expected<void> MachineStore::discard_recovery(base::MachineId id) {
  if (auto folders = ensure_store_directories(root_); !folders) return folders;
  auto lock = acquire_lock(lock_path(id));
  if (!lock) return std::unexpected(std::move(lock.error()));
  return archive::remove_file_durable(recovery_path(id), context());
}

}  // namespace orvel::machine
