// The append-only history checks, the import comparison and the identity
// rewrite for an import as a new machine.

#include "machine/detail/history.hpp"

#include <algorithm>

#include "machine/detail/model_checks.hpp"

namespace orvel::machine {

namespace {

// Stored entries must all remain, at the same place, unchanged.
template <class Entry, class IdOf>
base::Expected<void> check_prefix(const std::vector<Entry>& stored,
                                  const std::vector<Entry>& candidate, base::Code removed,
                                  std::optional<base::Code> order_changed, base::Code rewritten,
                                  IdOf id_of) {
  // This test also keeps `candidate[i]` in range below, since the loop runs to the stored size. It
  // sees only a shrunken list: with A, B stored and A, C offered the sizes agree, and the loop
  // refuses C at index 1.
  if (candidate.size() < stored.size()) return detail::refuse(removed);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // Compared before the full entry so that a moved or replaced entry is told apart from an
    // edited one. Without an order code the difference falls through to the comparison below,
    // which includes the identifier, and is reported as rewritten.
    if (order_changed && id_of(stored[i]) != id_of(candidate[i])) {
      return detail::refuse(*order_changed);
    }
    // Compares every field of the entry. Candidate entries past the stored size are never looked
    // at here, so appending is free and new entries need their own validation elsewhere.
    if (!(stored[i] == candidate[i])) {
      return detail::refuse(rewritten, id_of(stored[i]).to_string());
    }
  }
  return {};
}

}  // namespace

// Only the list of revisions is compared; a change of the current revision identifier is not
// noticed here.
base::Expected<void> validate_revision_history(const SavedMachine& stored,
                                               const SavedMachine& candidate) {
  // Histories of two different machines have no common prefix to keep, so identity is settled
  // before any entry is compared.
  if (stored.machine_id != candidate.machine_id) {
    return detail::refuse("immutable_machine_identity_changed");
  }
  return check_prefix(stored.revisions, candidate.revisions, "immutable_history_revision_removed",
                      base::Code("immutable_history_revision_order_changed"),
                      "immutable_history_revision_rewritten",
                      [](const ConfigurationRevision& r) { return r.configuration_revision_id; });
}

base::Expected<void> validate_alignment_history(const SavedMachine& stored,
                                                const SavedMachine& candidate) {
  if (stored.machine_id != candidate.machine_id) {
    return detail::refuse("immutable_machine_identity_changed");
  }
  return check_prefix(stored.alignment_events, candidate.alignment_events,
                      "immutable_history_alignment_event_removed",
                      base::Code("immutable_history_alignment_event_order_changed"),
                      "immutable_history_alignment_event_rewritten",
                      [](const AlignmentEvent& e) { return e.alignment_event_id; });
}

// Passes no order code, so a provenance record that moved is reported as rewritten, under the
// identifier of the stored record at that place.
base::Expected<void> validate_provenance_history(const SavedMachine& stored,
                                                 const SavedMachine& candidate) {
  if (stored.machine_id != candidate.machine_id) {
    return detail::refuse("immutable_machine_identity_changed");
  }
  return check_prefix(stored.provenance, candidate.provenance,
                      "immutable_history_provenance_removed", std::nullopt,
                      "immutable_history_provenance_rewritten",
                      [](const ProvenanceRecord& r) { return r.provenance_id; });
}

// Asks for equality, not for a common prefix: if `b` holds the two revisions of `a` plus a third,
// the answer is `conflict`, whichever way round they are passed.
ImportHistoryComparison compare_import_history(const SavedMachine& a, const SavedMachine& b) {
  const bool same = a.machine_id == b.machine_id &&
                    a.current_configuration_revision_id == b.current_configuration_revision_id &&
                    a.revisions == b.revisions && a.alignment_events == b.alignment_events;
  return same ? ImportHistoryComparison::same : ImportHistoryComparison::conflict;
}

base::Expected<IdentityRewriteResult> rewrite_identities_for_import_as_new(
    const SavedMachine& machine, base::IdGenerator& generator) {
  // Structure only, so a machine with preserved configurations can be rewritten too. The links
  // followed below still get their own checks.
  if (auto valid = validate_structure(machine); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  // Starts as a full copy, so whatever is not reassigned below, such as display, time stamps and
  // configuration hashes, carries over. A hash is computed from the configuration alone, so fresh
  // identifiers do not disturb it.
  IdentityRewriteResult result{machine, {}};
  SavedMachine& copy = result.machine;
  auto& bindings = result.bindings;

  copy.machine_id = generator.generate<base::MachineIdTag>();
  bindings.push_back({SourceIdKind::machine, machine.machine_id, copy.machine_id});

  using RevisionId = base::MachineConfigurationRevisionId;
  // Old and fresh revision identifiers, filled while the revisions are walked and then used to
  // translate every link to a revision.
  std::vector<std::pair<RevisionId, RevisionId>> pairs;
  const auto paired = [&](RevisionId old) -> std::optional<RevisionId> {
    for (const auto& [from, to] : pairs) {
      if (from == old) return to;
    }
    return std::nullopt;
  };
  // Relies on revisions being oldest first: a parent must already be in `pairs` when its child is
  // reached. R1 and R2 with parent R1 become N1 and N2 with parent N1; a parent standing later in
  // the list would be refused.
  for (ConfigurationRevision& revision : copy.revisions) {
    const RevisionId old = revision.configuration_revision_id;
    const RevisionId fresh = generator.generate<base::MachineConfigurationRevisionIdTag>();
    pairs.emplace_back(old, fresh);
    bindings.push_back({SourceIdKind::configuration_revision, old, fresh});
    revision.configuration_revision_id = fresh;
    if (revision.parent_configuration_revision_id) {
      const auto parent = paired(*revision.parent_configuration_revision_id);
      if (!parent) {
        return detail::refuse<IdentityRewriteResult>(
            "invalid_machine_configuration_revision_parent");
      }
      revision.parent_configuration_revision_id = *parent;
    }
  }
  // Translated only after the loop, when every revision has its pair.
  const auto current = paired(copy.current_configuration_revision_id);
  if (!current) {
    return detail::refuse<IdentityRewriteResult>("missing_current_machine_configuration_revision");
  }
  copy.current_configuration_revision_id = *current;

  // Events follow the revisions because each needs its revision's fresh identifier. The order of
  // drawing is machine, revisions, events, provenance, and `bindings` keeps it; changing it
  // changes what a deterministic generator hands to each entry.
  for (AlignmentEvent& event : copy.alignment_events) {
    const auto old = event.alignment_event_id;
    event.alignment_event_id = generator.generate<base::MachineAlignmentEventIdTag>();
    bindings.push_back({SourceIdKind::alignment_event, old, event.alignment_event_id});
    const auto revision = paired(event.configuration_revision_id);
    if (!revision) return detail::refuse<IdentityRewriteResult>("invalid_machine_alignment_event");
    event.configuration_revision_id = *revision;
  }
  // Only the record's own identifier is replaced. Its `source_ids` stay, since they tell of an
  // earlier import. The new bindings are handed back to the caller and not recorded in the copy.
  for (ProvenanceRecord& record : copy.provenance) {
    const auto old = record.provenance_id;
    record.provenance_id = generator.generate<base::ProvenanceIdTag>();
    bindings.push_back({SourceIdKind::provenance, old, record.provenance_id});
  }
  return result;
}

}  // namespace orvel::machine
