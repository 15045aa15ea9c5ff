// The machine preparation session: draft edits, undo and redo, and the
// snapshot handed to the store.

#include "machine/prep_session.hpp"

#include <algorithm>
#include <limits>

#include "machine/detail/model_checks.hpp"

namespace orvel::machine {

// Draft and saved state start out equal, so a new session is not dirty, and base_ stays empty,
// which is how build_snapshot knows to make a first generation.
MachinePrepSession MachinePrepSession::create_new(DisplayMetadata display,
                                                  Configuration configuration) {
  MachinePrepSession session;
  session.saved_display_ = display;
  session.display_ = std::move(display);
  session.saved_configuration_ = configuration;
  session.draft_ = std::move(configuration);
  return session;
}

base::Expected<MachinePrepSession> MachinePrepSession::open(SavedMachineArchive archive) {
  const SavedMachine& m = archive.machine;
  // Only the structure is checked, so an older revision of an unknown configuration schema does
  // not stop a machine from opening; just the current one must be known.
  if (auto valid = validate_structure(m); !valid) return std::unexpected(std::move(valid.error()));
  const auto current = std::find_if(m.revisions.begin(), m.revisions.end(), [&](const auto& r) {
    return r.configuration_revision_id == m.current_configuration_revision_id;
  });
  if (current == m.revisions.end()) {
    return detail::refuse<MachinePrepSession>("missing_current_machine_configuration_revision");
  }
  const auto* known = std::get_if<Configuration>(&current->configuration);
  if (known == nullptr) {
    return detail::refuse<MachinePrepSession>("unsupported_machine_hash_schema");
  }
  MachinePrepSession session;
  session.display_ = m.display;
  session.saved_display_ = m.display;
  session.draft_ = *known;
  session.saved_configuration_ = *known;
  // The move comes last because m, current and known all point into archive.
  session.base_ = std::move(archive);
  return session;
}

std::optional<base::MachineId> MachinePrepSession::machine_id() const {
  if (!base_) return std::nullopt;
  return base_->machine.machine_id;
}

bool MachinePrepSession::dirty() const {
  // Compares values and not the edit lists, so undoing back to the saved configuration makes the
  // session clean again.
  return draft_ != saved_configuration_ || display_ != saved_display_;
}

// Every configuration setter ends here. A refused configuration leaves the draft and both edit
// lists as they were, and one equal to the draft succeeds without adding an edit or dropping what
// can be redone.
base::Expected<void> MachinePrepSession::apply(Configuration configuration) {
  if (auto valid = validate(configuration); !valid) return valid;
  if (configuration == draft_) return {};
  // The edit copies both states before the next line moves the configuration away.
  undo_edits_.push_back({draft_, configuration});
  draft_ = std::move(configuration);
  // Edits hold whole configurations, so a redo kept past this point would overwrite the new
  // change.
  redo_edits_.clear();
  return {};
}

// Changes a copy and hands it to apply, as the setters below do, so the draft never holds a value
// that validation refused.
base::Expected<void> MachinePrepSession::set_gear(std::uint32_t gear_count) {
  Configuration next = draft_;
  next.gear_count = gear_count;
  return apply(std::move(next));
}

base::Expected<void> MachinePrepSession::set_index_zero(IndexZeroIdentity value) {
  Configuration next = draft_;
  next.index_zero_identity = value;
  return apply(std::move(next));
}

base::Expected<void> MachinePrepSession::set_winding(WindingExportPolicy value) {
  Configuration next = draft_;
  next.winding_export_policy = value;
  return apply(std::move(next));
}

base::Expected<void> MachinePrepSession::set_protractor(ProtractorDisplayRounding value) {
  Configuration next = draft_;
  next.protractor_display_rounding = value;
  return apply(std::move(next));
}

base::Expected<void> MachinePrepSession::set_exact_set_policy(ExactSetPolicy value) {
  Configuration next = draft_;
  next.exact_set_policy = value;
  return apply(std::move(next));
}

base::Expected<void> MachinePrepSession::set_cheater_control_class(CheaterControlClass value) {
  Configuration next = draft_;
  next.cheater_control_class = value;
  return apply(std::move(next));
}

void MachinePrepSession::set_display_name(std::string name) {
  display_.display_name = std::move(name);
}

// After edits A to B and B to C, undo brings back B and keeps the edit B to C for redo, which then
// returns to C.
base::Expected<void> MachinePrepSession::undo() {
  if (undo_edits_.empty()) return detail::refuse("machine_prep_undo_unavailable");
  ConfigurationEdit edit = std::move(undo_edits_.back());
  undo_edits_.pop_back();
  // Copied and not moved, since the redo list needs the edit with both states intact.
  draft_ = edit.before;
  redo_edits_.push_back(std::move(edit));
  return {};
}

base::Expected<void> MachinePrepSession::redo() {
  if (redo_edits_.empty()) return detail::refuse("machine_prep_redo_unavailable");
  ConfigurationEdit edit = std::move(redo_edits_.back());
  redo_edits_.pop_back();
  draft_ = edit.after;
  undo_edits_.push_back(std::move(edit));
  return {};
}

// Cannot be undone: the edit lists go too, because their states belong to the draft thrown away.
// The base archive stays.
void MachinePrepSession::discard_draft() {
  draft_ = saved_configuration_;
  display_ = saved_display_;
  undo_edits_.clear();
  redo_edits_.clear();
}

// Leaves the session untouched, so two builds without accept_saved between them start from the
// same base and yield the same generation number.
base::Expected<SavedMachineArchive> MachinePrepSession::build_snapshot(
    base::IdGenerator& generator, std::string recorded_at) const {
  // A configuration given to create_new has not passed through apply, so this may be its first
  // check.
  if (auto valid = validate(draft_); !valid) return std::unexpected(std::move(valid.error()));
  auto hash = configuration_hash(draft_);
  if (!hash) return std::unexpected(std::move(hash.error()));

  if (base_) {
    // Starting from a full copy carries over the alignment events, provenance and earlier
    // revisions.
    SavedMachineArchive next = *base_;
    SavedMachine& m = next.machine;
    m.display = display_;
    // Adding one to the largest value would wrap to 0, which validate_structure refuses.
    if (m.generation == std::numeric_limits<std::uint64_t>::max()) {
      return detail::refuse<SavedMachineArchive>("machine_generation_exhausted");
    }
    m.generation += 1;
    m.last_saved_at = std::move(recorded_at);
    // A changed name alone takes generation 4 to 5 and leaves the revisions as they are.
    if (draft_ != saved_configuration_) {
      ConfigurationRevision revision;
      revision.configuration_revision_id =
          generator.generate<base::MachineConfigurationRevisionIdTag>();
      // The parent must be read before the current identifier is overwritten below.
      revision.parent_configuration_revision_id = m.current_configuration_revision_id;
      revision.configuration_hash = *hash;
      revision.configuration = draft_;
      m.current_configuration_revision_id = revision.configuration_revision_id;
      // Appended at the end because validate_structure wants the current revision last, with the
      // one before it as its parent.
      m.revisions.push_back(std::move(revision));
    }
    return next;
  }

  SavedMachineArchive fresh;
  SavedMachine& m = fresh.machine;
  m.machine_id = generator.generate<base::MachineIdTag>();
  const auto revision_id = generator.generate<base::MachineConfigurationRevisionIdTag>();
  const auto provenance_id = generator.generate<base::ProvenanceIdTag>();
  m.display = display_;
  m.generation = 1;
  m.current_configuration_revision_id = revision_id;
  // No parent is set: only the first revision of a machine may lack one.
  ConfigurationRevision revision;
  revision.configuration_revision_id = revision_id;
  revision.configuration_hash = *hash;
  revision.configuration = draft_;
  m.revisions.push_back(std::move(revision));
  ProvenanceRecord record;
  record.provenance_id = provenance_id;
  record.kind = ProvenanceKind::create;
  record.recorded_at = recorded_at;
  record.translator_version = std::string(component_version);
  m.provenance.push_back(std::move(record));
  m.created_at = recorded_at;
  // The time stamp is moved only here, after its two earlier uses.
  m.last_saved_at = std::move(recorded_at);
  m.creating_application_version = std::string(creating_application_version);
  return fresh;
}

// The archive is opened into a separate session first, so a refusal leaves this one unchanged. On
// success the draft, name and base come from the archive and both edit lists are empty.
base::Expected<void> MachinePrepSession::accept_saved(SavedMachineArchive archive) {
  auto opened = open(std::move(archive));
  if (!opened) return std::unexpected(std::move(opened.error()));
  *this = std::move(*opened);
  return {};
}

}  // namespace orvel::machine
