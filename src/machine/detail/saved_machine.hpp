#pragma once

// A saved faceting machine: its configuration revisions chained from the
// first to the current one, its recorded alignment checks and the provenance
// of how it was created, imported or exported, with the validations that
// every stored machine passes.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/base.hpp"
#include "machine/configuration.hpp"

namespace orvel::machine {

inline constexpr std::string_view alignment_checklist_schema = "alignment-checklist-usfg-class-v1";

struct AlignmentChecklistResult {
  std::string step;
  AlignmentOutcome outcome = AlignmentOutcome::pass;

  friend bool operator==(const AlignmentChecklistResult&,
                         const AlignmentChecklistResult&) = default;
};

struct AlignmentEvent {
  base::MachineAlignmentEventId alignment_event_id{};
  base::MachineConfigurationRevisionId configuration_revision_id{};  // the revision checked
  std::string checklist_schema{alignment_checklist_schema};
  AlignmentOutcome outcome = AlignmentOutcome::pass;
  std::string recorded_at;
  std::string notes;
  std::vector<AlignmentChecklistResult> checklist_results;

  friend bool operator==(const AlignmentEvent&, const AlignmentEvent&) = default;
};

struct ConfigurationRevision {
  base::MachineConfigurationRevisionId configuration_revision_id{};
  // Absent only for the first revision.
  std::optional<base::MachineConfigurationRevisionId> parent_configuration_revision_id;
  std::string configuration_hash;
  StoredConfiguration configuration;

  friend bool operator==(const ConfigurationRevision&, const ConfigurationRevision&) = default;
};

// An identifier of any of the four kinds a machine holds; the alternative
// index matches `SourceIdKind`.
using SourceId = std::variant<base::MachineId, base::MachineConfigurationRevisionId,
                              base::MachineAlignmentEventId, base::ProvenanceId>;

// The identifier `source_id` of another archive became `assigned_id` here.
struct SourceIdBinding {
  SourceIdKind kind = SourceIdKind::machine;
  SourceId source_id;
  SourceId assigned_id;

  friend bool operator==(const SourceIdBinding&, const SourceIdBinding&) = default;
};

struct ProvenanceRecord {
  base::ProvenanceId provenance_id{};
  ProvenanceKind kind = ProvenanceKind::create;
  std::string recorded_at;
  std::string source_media_type;
  std::string source_hash;  // empty, or "sha256:" and 64 lowercase hexadecimal digits
  std::string original_filename;
  std::string translator_version;
  std::vector<SourceIdBinding> source_ids;

  friend bool operator==(const ProvenanceRecord&, const ProvenanceRecord&) = default;
};

struct DisplayMetadata {
  std::string display_name;
  std::string notes;

  friend bool operator==(const DisplayMetadata&, const DisplayMetadata&) = default;
};

struct SavedMachine {
  base::MachineId machine_id{};
  DisplayMetadata display;
  std::uint64_t generation = 0;
  base::MachineConfigurationRevisionId current_configuration_revision_id{};
  std::vector<ConfigurationRevision> revisions;  // oldest first
  std::vector<AlignmentEvent> alignment_events;  // in recorded order
  std::vector<ProvenanceRecord> provenance;      // in recorded order
  std::string created_at;
  std::string last_saved_at;
  std::string creating_application_version;

  friend bool operator==(const SavedMachine&, const SavedMachine&) = default;
};

// Identifiers, checklist schema and steps, outcome against the steps and
// the time stamp.
base::Expected<void> validate(const AlignmentEvent& event);

// The identity, generation, time stamps, the revision chain, the events and
// the provenance records; neither configurations nor hashes against them.
base::Expected<void> validate_structure(const SavedMachine& machine);

// `validate_structure`, then every revision's configuration must be known and
// hash to its stored hash.
base::Expected<void> validate(const SavedMachine& machine);

// True when the identifier held is nil.
bool source_id_is_nil(const SourceId& id) noexcept;

}  // namespace orvel::machine
