// Validation of alignment events and of whole saved machines.

#include "machine/detail/saved_machine.hpp"

#include <algorithm>
#include <array>

#include "machine/detail/model_checks.hpp"

namespace orvel::machine {

namespace {

// An identifier counts as nil only when both halves are zero; one with high 0 and low 5 is valid.
template <class Tag>
bool nil(const base::Id128<Tag>& id) noexcept {
  return id.high == 0 && id.low == 0;
}

// Order matters as well as content: an event's results are compared with these position by
// position.
constexpr std::array<std::string_view, 3> checklist_steps{
    "mast-return-repeatability", "index-zero-repeatability", "protractor-reference-repeatability"};

}  // namespace

bool source_id_is_nil(const SourceId& id) noexcept {
  return std::visit([](const auto& value) { return nil(value); }, id);
}

// Returns at the first failed check, so the order here decides which code a caller sees for an
// event with several faults.
base::Expected<void> validate(const AlignmentEvent& event) {
  if (nil(event.alignment_event_id) || nil(event.configuration_revision_id)) {
    return detail::refuse("invalid_machine_alignment_event");
  }
  if (event.checklist_schema != alignment_checklist_schema) {
    return detail::refuse("unsupported_machine_alignment_checklist_schema");
  }
  const auto& results = event.checklist_results;
  // The size comparison guards the loop: two results make steps_match false at once, and neither
  // list is indexed past its end.
  bool steps_match = results.size() == checklist_steps.size();
  for (std::size_t i = 0; steps_match && i < results.size(); ++i) {
    steps_match = results[i].step == checklist_steps[i];
  }
  if (!steps_match) return detail::refuse("invalid_machine_alignment_checklist");
  const bool any_failed = std::any_of(results.begin(), results.end(), [](const auto& result) {
    return result.outcome == AlignmentOutcome::fail;
  });
  // The stored outcome has to follow from the steps: one fail among the three makes the whole
  // check a fail, and a stored pass is then refused.
  const AlignmentOutcome expected = any_failed ? AlignmentOutcome::fail : AlignmentOutcome::pass;
  if (event.outcome != expected) return detail::refuse("inconsistent_machine_alignment_outcome");
  if (!detail::valid_utc_timestamp(event.recorded_at)) {
    return detail::refuse("invalid_machine_alignment_recorded_at");
  }
  return {};
}

// Checks identifiers, links and text forms without looking into the configurations or recomputing
// hashes. MachinePrepSession::open relies on that to accept older revisions whose schema is
// unknown; validate adds the rest.
base::Expected<void> validate_structure(const SavedMachine& m) {
  if (nil(m.machine_id)) return detail::refuse("invalid_machine_id");
  if (m.generation == 0) return detail::refuse("invalid_machine_generation");
  if (!detail::valid_utc_timestamp(m.created_at) || !detail::valid_utc_timestamp(m.last_saved_at)) {
    return detail::refuse("invalid_machine_archive_timestamp");
  }
  if (nil(m.current_configuration_revision_id)) {
    return detail::refuse("invalid_machine_configuration_revision_id");
  }
  if (m.revisions.empty()) return detail::refuse("machine_revision_history_empty");

  // Grows in revision order and is used again below, where each alignment event must name one of
  // these revisions.
  std::vector<base::MachineConfigurationRevisionId> seen;
  for (std::size_t i = 0; i < m.revisions.size(); ++i) {
    const ConfigurationRevision& revision = m.revisions[i];
    const auto id = revision.configuration_revision_id;
    if (nil(id)) return detail::refuse("invalid_machine_configuration_revision_id");
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
      return detail::refuse("duplicate_machine_configuration_revision");
    }
    // Revisions form one unbranched chain. With A, B and C in the list, B must name A and C must
    // name B; C naming A is refused, and so is A naming any parent.
    if (!revision.parent_configuration_revision_id) {
      if (i != 0) return detail::refuse("missing_machine_configuration_revision_parent");
    } else {
      const auto parent = *revision.parent_configuration_revision_id;
      // Testing i == 0 first keeps i - 1 from wrapping below zero.
      if (i == 0 || parent == id || parent != m.revisions[i - 1].configuration_revision_id) {
        return detail::refuse("invalid_machine_configuration_revision_parent");
      }
    }
    // Only the text form is checked here; validate compares the hash with the configuration.
    if (!detail::valid_hash(revision.configuration_hash)) {
      return detail::refuse("invalid_machine_configuration_hash");
    }
    seen.push_back(id);
  }
  // The current revision must be the newest, so it is not enough that its identifier occurs
  // somewhere in the list.
  if (m.revisions.back().configuration_revision_id != m.current_configuration_revision_id) {
    return detail::refuse("missing_current_machine_configuration_revision");
  }

  std::vector<base::MachineAlignmentEventId> events;
  for (const AlignmentEvent& event : m.alignment_events) {
    // The event's own error is replaced by one general code. An event may belong to an older
    // revision, so a check made before the latest change stays valid.
    if (!validate(event) ||
        std::find(seen.begin(), seen.end(), event.configuration_revision_id) == seen.end()) {
      return detail::refuse("invalid_machine_alignment_event");
    }
    if (std::find(events.begin(), events.end(), event.alignment_event_id) != events.end()) {
      return detail::refuse("duplicate_machine_alignment_event");
    }
    events.push_back(event.alignment_event_id);
  }

  std::vector<base::ProvenanceId> records;
  for (const ProvenanceRecord& record : m.provenance) {
    if (nil(record.provenance_id) ||
        std::find(records.begin(), records.end(), record.provenance_id) != records.end()) {
      return detail::refuse("invalid_machine_provenance_id");
    }
    // An empty source hash is allowed, as in the record build_snapshot writes for a new machine,
    // which has no source file.
    if (!record.source_hash.empty() && !detail::valid_hash(record.source_hash)) {
      return detail::refuse("invalid_machine_provenance_hash");
    }
    if (!detail::valid_utc_timestamp(record.recorded_at)) {
      return detail::refuse("invalid_machine_provenance_timestamp");
    }
    for (const SourceIdBinding& binding : record.source_ids) {
      // Compared as a number because the enum could hold a value outside its names. Kind 2, for
      // example, needs alternative 2 in both the source and the assigned identifier, so a binding
      // cannot map one kind of identifier to another.
      const auto kind = static_cast<std::int64_t>(binding.kind);
      if (kind < 0 || kind > 3 || binding.source_id.index() != static_cast<std::size_t>(kind) ||
          binding.assigned_id.index() != static_cast<std::size_t>(kind) ||
          source_id_is_nil(binding.source_id) || source_id_is_nil(binding.assigned_id)) {
        return detail::refuse("invalid_machine_source_id_binding");
      }
    }
    records.push_back(record.provenance_id);
  }
  return {};
}

// The structure goes first; then each revision's hash is recomputed, which needs a known
// configuration. Unlike validate_structure, this refuses a machine with an unknown schema in any
// revision, and names that revision as the subject.
base::Expected<void> validate(const SavedMachine& m) {
  if (auto structure = validate_structure(m); !structure) return structure;
  for (const ConfigurationRevision& revision : m.revisions) {
    const std::string subject = revision.configuration_revision_id.to_string();
    const auto* known = std::get_if<Configuration>(&revision.configuration);
    if (known == nullptr) {
      return detail::refuse("unsupported_machine_configuration_schema", subject);
    }
    auto hash = configuration_hash(*known);
    if (!hash) return std::unexpected(std::move(hash.error()));
    if (*hash != revision.configuration_hash) {
      return detail::refuse("machine_configuration_hash_mismatch", subject);
    }
  }
  return {};
}

}  // namespace orvel::machine
