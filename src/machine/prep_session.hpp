#pragma once

// The machine preparation session: an undoable draft of one machine's
// configuration and display metadata beside the state it started from, and
// the next archive built from it for the store to write. It never touches
// the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "machine/detail/machine_archive.hpp"
#include "machine/configuration.hpp"
#include "machine/detail/saved_machine.hpp"

namespace orvel::machine {

// Written into the first archive of every machine this program creates.
inline constexpr std::string_view creating_application_version = "0.1.0";

class MachinePrepSession {
 public:
  // One undoable change of the draft, as whole configurations.
  struct ConfigurationEdit {
    Configuration before;
    Configuration after;

    friend bool operator==(const ConfigurationEdit&, const ConfigurationEdit&) = default;
  };

  // A new machine; the configuration is checked when it is applied or built.
  static MachinePrepSession create_new(DisplayMetadata display, Configuration configuration);
  // A saved machine, from its current revision.
  static base::Expected<MachinePrepSession> open(SavedMachineArchive archive);

  std::optional<base::MachineId> machine_id() const;
  const Configuration& draft() const { return draft_; }
  const DisplayMetadata& display() const { return display_; }
  bool dirty() const;
  bool can_undo() const { return !undo_edits_.empty(); }
  bool can_redo() const { return !redo_edits_.empty(); }

  // A valid configuration different from the draft becomes one edit.
  base::Expected<void> apply(Configuration configuration);
  base::Expected<void> set_gear(std::uint32_t gear_count);
  base::Expected<void> set_index_zero(IndexZeroIdentity value);
  base::Expected<void> set_winding(WindingExportPolicy value);
  base::Expected<void> set_protractor(ProtractorDisplayRounding value);
  base::Expected<void> set_exact_set_policy(ExactSetPolicy value);
  base::Expected<void> set_cheater_control_class(CheaterControlClass value);
  // Not an edit: undo and redo leave the name alone.
  void set_display_name(std::string name);

  base::Expected<void> undo();
  base::Expected<void> redo();
  void discard_draft();

  // The next archive: a new machine's first generation, or the base's next
  // generation with a new revision when the configuration changed.
  base::Expected<SavedMachineArchive> build_snapshot(base::IdGenerator& generator,
                                                     std::string recorded_at) const;

  // Continue from what the store holds now.
  base::Expected<void> accept_saved(SavedMachineArchive archive);

 private:
  MachinePrepSession() = default;

  DisplayMetadata display_;
  DisplayMetadata saved_display_;
  Configuration draft_;
  Configuration saved_configuration_;
  std::optional<SavedMachineArchive> base_;
  std::vector<ConfigurationEdit> undo_edits_;
  std::vector<ConfigurationEdit> redo_edits_;
};

}  // namespace orvel::machine
