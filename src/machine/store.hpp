#pragma once

// The machine store: one folder of saved machines, one ".kormachine" archive
// per machine in its root beside the folders "trash", "locks" and
// "recovery". Several windows or processes may use it at once: writers take
// a per-machine advisory lock that never waits, readers take none and look
// again while a writer replaces a file, and every write is durable. The store
// keeps no cache; every call looks at the folder again.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "machine/detail/machine_archive.hpp"
#include "machine/configuration.hpp"
#include "machine/detail/frozen_pin.hpp"
#include "machine/detail/saved_machine.hpp"

namespace orvel::machine {

// Where one machine identifier stands in the store.
enum class StorePresence : std::int32_t {
  active = 0,      // a loadable archive in the root, nothing in the trash
  trashed = 1,     // a loadable archive in the trash, nothing in the root
  tombstoned = 2,  // a purged machine's reservation in the trash, nothing in the root
  absent = 3,      // nothing in either place
  conflicted = 4,  // files in both places
  unreadable = 5,  // a file that is neither an archive of this machine nor its reservation
};

struct DiscoveryEntry {
  base::MachineId machine_id{};
  StorePresence presence = StorePresence::absent;
  std::vector<base::Diagnostic> diagnostics;
};

// A write that took effect. Its warnings name what was left to clean up
// after the new archive was already in place (a recovery file that could
// not be removed): the write itself is committed.
struct StoreWriteResult {
  std::vector<base::Diagnostic> warnings;
};

struct ImportOptions {
  bool as_new = false;      // fresh identifiers instead of the file's own
  std::string recorded_at;  // the import's time stamp; must not be empty
};

enum class ImportDisposition : std::int32_t {
  imported = 0,           // written as the same machine
  unchanged_active = 1,   // the active archive already holds this history
  unchanged_trashed = 2,  // the trashed archive already holds this history
  imported_as_new = 3,    // created under fresh identifiers
};

struct ImportResult {
  ImportDisposition disposition = ImportDisposition::imported;
  base::MachineId machine_id{};  // where the machine now stands in the store
};

enum class MachineRecoveryState : std::int32_t {
  none = 0,      // no recovery file, or it is not newer than the stored machine
  offered = 1,   // the file can be accepted
  unusable = 2,  // the file cannot be accepted; the diagnostics say why
};

struct MachineRecoveryInfo {
  MachineRecoveryState state = MachineRecoveryState::none;
  std::filesystem::path path;  // the recovery file's path
  std::vector<base::Diagnostic> diagnostics;
};

class MachineStore {
 public:
  explicit MachineStore(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  std::filesystem::path active_path(base::MachineId id) const;
  std::filesystem::path trash_path(base::MachineId id) const;
  std::filesystem::path lock_path(base::MachineId id) const;
  std::filesystem::path recovery_path(base::MachineId id) const;

  // Settles while other processes move or replace files, within 32 looks.
  base::Expected<StorePresence> presence(base::MachineId id) const;
  // Every machine in the root or the trash, in ascending identifier order.
  base::Expected<std::vector<DiscoveryEntry>> discover() const;

  base::Expected<ArchiveLoadResult> load_active(base::MachineId id) const;
  // A Work's pin of one revision of an active machine.
  base::Expected<FrozenPin> freeze(base::MachineId id,
                                   base::MachineConfigurationRevisionId revision_id) const;
  // How a Work's pin stands against what the store holds now.
  base::Expected<LinkState> resolve(const FrozenPin& pin) const;

  // A new machine, at generation 1 or the archive's own when higher.
  base::Expected<StoreWriteResult> create(const SavedMachineArchive& archive);
  // The stored machine's next generation; its history may only grow.
  base::Expected<StoreWriteResult> save(const SavedMachineArchive& archive);
  // One more alignment check on the stored machine.
  base::Expected<StoreWriteResult> append_alignment(base::MachineId id, AlignmentEvent event);

  // An active machine's archive into the trash, and back unchanged.
  base::Expected<void> move_to_trash(base::MachineId id);
  base::Expected<void> restore(base::MachineId id);
  // A trashed archive replaced by the reservation that keeps its identifier
  // taken for good.
  base::Expected<void> purge(base::MachineId id, std::string deleted_at);

  // The active archive copied byte for byte to a file outside the store.
  base::Expected<void> export_to(base::MachineId id,
                                 const std::filesystem::path& destination) const;
  // An archive file brought in as the same machine or under fresh
  // identifiers, with a provenance record of where it came from.
  base::Expected<ImportResult> import_from(const std::filesystem::path& source,
                                           base::IdGenerator& generator,
                                           const ImportOptions& options);

  // A pending state of a machine kept beside the store until it is accepted
  // as the machine's archive or thrown away.
  base::Expected<void> save_recovery(const SavedMachineArchive& pending);
  base::Expected<MachineRecoveryInfo> inspect_recovery(base::MachineId id) const;
  base::Expected<void> accept_recovery(base::MachineId id);
  base::Expected<void> discard_recovery(base::MachineId id);

 private:
  std::filesystem::path root_;
};

}  // namespace orvel::machine
