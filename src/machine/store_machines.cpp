// The machine store's everyday operations on active machines: load, freeze,
// resolve, create, save and recording an alignment check.

#include <algorithm>
#include <limits>
#include <thread>

#include "machine/detail/store_files.hpp"
#include "machine/detail/history.hpp"
#include "machine/store.hpp"

namespace orvel::machine {

namespace fs = std::filesystem;
using namespace store_detail;

namespace {

// Adding one to this value would wrap to 0, which create() replaces with 1 and which the recovery
// checks would take for older than the stored state. Writers refuse at this limit instead.
constexpr std::uint64_t last_generation = std::numeric_limits<std::uint64_t>::max();

}  // namespace

// Each attempt asks presence() anew, so a machine that leaves the active state between attempts is
// refused as not active. Only retry codes lead to another attempt; other errors, and the errors of
// the last attempt, go back to the caller.
base::Expected<ArchiveLoadResult> MachineStore::load_active(base::MachineId id) const {
  // Readers take no lock: a writer may replace the archive between the look
  // at the store and the read, or during the read. That is a moment to look
  // again, not a damaged machine.
  for (int attempt = 1;; ++attempt) {
    auto where = presence(id);
    if (!where) return std::unexpected(std::move(where.error()));
    if (*where != StorePresence::active) {
      return refuse<ArchiveLoadResult>("machine_store_not_active", id.to_string());
    }
    auto loaded = load(active_path(id), limits(), document_limits());
    if (loaded || attempt == read_attempts ||
        std::none_of(loaded.error().begin(), loaded.error().end(), is_retry_code)) {
      return loaded;
    }
    std::this_thread::yield();
  }
}

// Builds the pin from the loaded machine and adds the archive's file name and size as its last
// known store. The name is stored without the root folder.
base::Expected<FrozenPin> MachineStore::freeze(
    base::MachineId id, base::MachineConfigurationRevisionId revision_id) const {
  auto loaded = load_active(id);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(active_path(id), ec);
  if (ec) return refuse<FrozenPin>("machine_archive_file_size_failed", id.to_string());
  return frozen_pin_from_revision(loaded->archive.machine, revision_id,
                                  LastKnownStore{archive_filename(id), size});
}

// Checks run from the store inwards: the pin itself, where the machine is, the pinned revision,
// its hash, and last whether that revision is still current. A pin without a machine id is
// detached and the store is not consulted.
base::Expected<LinkState> MachineStore::resolve(const FrozenPin& pin) const {
  if (auto valid = validate_structure(pin); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  if (!pin.machine_id) return LinkState::detached;
  auto where = presence(*pin.machine_id);
  if (!where) return std::unexpected(std::move(where.error()));
  switch (*where) {
    case StorePresence::trashed:
    case StorePresence::tombstoned:
      return LinkState::tombstoned;
    case StorePresence::conflicted:
    case StorePresence::unreadable:
      return LinkState::unreadable;
    case StorePresence::absent:
      return LinkState::absent;
    case StorePresence::active:
      break;
  }
  const auto loaded = load_active(*pin.machine_id);
  // presence() has just said active, but the machine can still move or change before this load.
  // That too is reported as a link state rather than as an error.
  if (!loaded) return LinkState::unreadable;
  const SavedMachine& m = loaded->archive.machine;
  const auto revision = std::find_if(m.revisions.begin(), m.revisions.end(), [&](const auto& r) {
    return r.configuration_revision_id == pin.configuration_revision_id;
  });
  // A missing revision and a revision with another hash give the same answer: the machine no
  // longer holds what was pinned.
  if (revision == m.revisions.end() || revision->configuration_hash != pin.configuration_hash) {
    return LinkState::hash_mismatch;
  }
  // With revisions A and B stored and B current, a pin on A gives newer_available and a pin on B
  // gives present_matching.
  return m.current_configuration_revision_id == pin.configuration_revision_id
             ? LinkState::present_matching
             : LinkState::newer_available;
}

// The id must be absent from both active store and trash, so a trashed or purged machine's id
// cannot be used again. The check happens under the lock; before it, two creators could both see
// the id as free.
base::Expected<StoreWriteResult> MachineStore::create(const SavedMachineArchive& archive) {
  const base::MachineId id = archive.machine.machine_id;
  if (auto folders = ensure_store_directories(root_); !folders) {
    return std::unexpected(std::move(folders.error()));
  }
  auto lock = acquire_lock(lock_path(id));
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto where = presence(id);
  if (!where) return std::unexpected(std::move(where.error()));
  if (*where != StorePresence::absent) {
    return refuse<StoreWriteResult>("machine_id_already_reserved", id.to_string());
  }
  SavedMachineArchive copy = archive;
  // Zero stands for a generation not yet set and becomes 1. Other values are kept, so an archive
  // that arrives with generation 5 is stored with 5.
  if (copy.machine.generation == 0) copy.machine.generation = 1;
  if (auto saved = save_atomic(active_path(id), copy, save_options(), document_limits()); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return StoreWriteResult{drop_recovery_file(recovery_path(id))};
}

// Replaces an active machine. The stored state is read under the lock, so the history checks and
// the new generation rest on what this write will replace.
base::Expected<StoreWriteResult> MachineStore::save(const SavedMachineArchive& archive) {
  const base::MachineId id = archive.machine.machine_id;
  if (auto folders = ensure_store_directories(root_); !folders) {
    return std::unexpected(std::move(folders.error()));
  }
  auto lock = acquire_lock(lock_path(id));
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto stored = load_active(id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  const SavedMachine& before = stored->archive.machine;
  // Each check takes the stored machine first and the new one second. The first refusal ends the
  // save before the archive is touched.
  for (const auto check :
       {&validate_revision_history, &validate_alignment_history, &validate_provenance_history}) {
    if (auto kept = check(before, archive.machine); !kept) {
      return std::unexpected(std::move(kept.error()));
    }
  }
  if (before.generation == last_generation) {
    return refuse<StoreWriteResult>("machine_generation_exhausted");
  }
  SavedMachineArchive copy = archive;
  // The caller's generation is ignored: with 7 stored, an archive that says 3 is written as 8.
  // This keeps the count rising from one save to the next.
  copy.machine.generation = before.generation + 1;
  if (auto saved = save_atomic(active_path(id), copy, save_options(), document_limits()); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  // Should the removal fail, the leftover does no harm to this result: a recovery made from
  // generation 7 carries 8, and inspect_recovery() does not offer it once the active archive is
  // also at 8.
  return StoreWriteResult{drop_recovery_file(recovery_path(id))};
}

// Adds one event to the stored machine, so the caller needs no copy of the archive. The history
// checks of save() are not run, since the stored events stay as they are and the new one goes at
// the end.
base::Expected<StoreWriteResult> MachineStore::append_alignment(base::MachineId id,
                                                                AlignmentEvent event) {
  if (auto folders = ensure_store_directories(root_); !folders) {
    return std::unexpected(std::move(folders.error()));
  }
  auto lock = acquire_lock(lock_path(id));
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto where = presence(id);
  if (!where) return std::unexpected(std::move(where.error()));
  if (*where != StorePresence::active) {
    return refuse<StoreWriteResult>("machine_store_not_active", id.to_string());
  }
  // A single load is enough here, without the retries of load_active(), because the store's other
  // writers need the lock held by this call.
  auto loaded = load(active_path(id), limits(), document_limits());
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  SavedMachineArchive archive = std::move(loaded->archive);
  archive.machine.alignment_events.push_back(std::move(event));
  if (archive.machine.generation == last_generation) {
    return refuse<StoreWriteResult>("machine_generation_exhausted");
  }
  archive.machine.generation += 1;
  // The event comes from the caller, so the whole machine is validated with it in place before
  // anything is written.
  if (auto valid = validate(archive.machine); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  if (auto saved = save_atomic(active_path(id), archive, save_options(), document_limits());
      !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return StoreWriteResult{drop_recovery_file(recovery_path(id))};
}

}  // namespace orvel::machine
