// Binding the Work to a saved faceting machine: unbinding, binding, adopting
// a newer revision, rebinding to another machine and linking a detached
// snapshot to a stored machine. Store calls run without the document mutex;
// each change re-checks under it what it relies on.
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"

namespace orvel::application {
namespace {

// Turns a code and an optional subject into a failed result, so that a handler can leave with one
// return. The same helper serves inside the lambdas given to change_work and outside them.
base::Expected<void> refuse(base::Code code, std::string subject = {}) {
  return base::failure<void>(detail::error(code, std::move(subject)));
}

// Overwrites the caller's states in place, whatever they held. It is called inside a change, right
// after the active pin has been replaced by another configuration.
void all_stale(WorkProjectionStates& states) {
  for (machine::ProjectionState& state : states) state = machine::ProjectionState::stale;
}

}  // namespace

// Needs no machine store: the change touches the project alone, so unbinding also works when no
// store is available.
base::Expected<void> Application::Impl::handle_machine_unbind() {
  return change_work(
      {"machine.unbind", "", std::nullopt},
      [&]() -> base::Expected<void> {
        machine::MachineProfiles& profiles = project.machine_profiles;
        if (!profiles.active) return refuse("machine_pin_absent");
        const machine::FrozenPin& pin = *profiles.active;
        // A pin without a machine id has no saved machine behind it, so clearing it would lose its
        // configuration. It is copied to the detached snapshots first; a pin with a machine id is
        // simply dropped.
        if (!pin.machine_id) {
          bool kept = false;
          for (const machine::FrozenPin& snapshot : profiles.detached_snapshots) {
            // Snapshots are told apart by revision id. Unbinding a detached pin whose revision is
            // already in the list adds no second entry.
            if (snapshot.configuration_revision_id == pin.configuration_revision_id) kept = true;
          }
          if (!kept) profiles.detached_snapshots.push_back(pin);
        }
        // Must come last: `pin` refers into `active` and dangles once this has run.
        profiles.active.reset();
        return {};
      },
      true);
}

// Freezes the requested revision first and enters the change only with a pin in hand, so a store
// failure leaves the project as it was.
base::Expected<void> Application::Impl::handle_machine_bind(const BindMachine& request) {
  if (!machine_store) return refuse("machine_store_unavailable");
  base::Expected<machine::FrozenPin> frozen =
      machine_store->freeze(request.machine_id, request.configuration_revision_id);
  if (!frozen) return std::unexpected(std::move(frozen.error()));
  return change_work(
      {"machine.bind", "", std::nullopt},
      [&]() -> base::Expected<void> {
        // Binding fills an empty place only. Replacing a saved pin goes through adopting or
        // rebinding, and a detached one has to be linked or unbound first.
        if (project.machine_profiles.active) return refuse("machine_pin_already_bound");
        project.machine_profiles.active = std::move(*frozen);
        return {};
      },
      false);
}

// Moves the pin to the current revision of the same machine. The pin is copied under the mutex,
// the store is asked about that copy, and the change then checks that the project still holds the
// same revision.
base::Expected<void> Application::Impl::handle_machine_adopt_revision(
    const AdoptMachineRevision& request) {
  if (!machine_store) return refuse("machine_store_unavailable");
  machine::FrozenPin pinned;
  {
    std::lock_guard lock(document_mutex);
    const std::optional<machine::FrozenPin>& active = project.machine_profiles.active;
    if (!active || !active->machine_id) return refuse("machine_pin_not_saved");
    pinned = *active;
  }
  base::Expected<machine::LinkState> state = machine_store->resolve(pinned);
  if (!state) return std::unexpected(std::move(state.error()));
  // Every other link state is refused, so adopting cannot be used to pin the same revision again.
  if (*state != machine::LinkState::newer_available) {
    return refuse("machine_revision_not_newer_available");
  }
  base::Expected<machine::ArchiveLoadResult> stored =
      machine_store->load_active(*pinned.machine_id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  // Only the machine's current revision may be adopted. With r1 pinned and r3 current, a request
  // for r2 is refused, and the error names r2.
  if (stored->archive.machine.current_configuration_revision_id !=
      request.configuration_revision_id) {
    return refuse("machine_revision_is_not_current", request.configuration_revision_id.to_string());
  }
  base::Expected<machine::FrozenPin> frozen =
      machine_store->freeze(*pinned.machine_id, request.configuration_revision_id);
  if (!frozen) return std::unexpected(std::move(frozen.error()));
  return change_work(
      {"machine.adoptRevision", "", std::nullopt},
      [&]() -> base::Expected<void> {
        const std::optional<machine::FrozenPin>& active = project.machine_profiles.active;
        // The pin may have been cleared or replaced while the store was being read. The frozen
        // revision was judged newer than the copied one, so it must not overwrite a different pin.
        if (!active || active->configuration_revision_id != pinned.configuration_revision_id) {
          return refuse("machine_pin_changed");
        }
        project.machine_profiles.active = std::move(*frozen);
        all_stale(projection_states);
        return {};
      },
      false);
}

base::Expected<void> Application::Impl::handle_machine_rebind(const RebindMachine& request) {
  if (!machine_store) return refuse("machine_store_unavailable");
  {
    std::lock_guard lock(document_mutex);
    const std::optional<machine::FrozenPin>& active = project.machine_profiles.active;
    // An early refusal that spares the store call. It does not settle the matter, because the lock
    // is released before the freeze.
    if (!active || !active->machine_id) return refuse("machine_pin_not_saved");
  }
  base::Expected<machine::FrozenPin> frozen =
      machine_store->freeze(request.machine_id, request.configuration_revision_id);
  if (!frozen) return std::unexpected(std::move(frozen.error()));
  return change_work(
      {"machine.rebind", "", std::nullopt},
      [&]() -> base::Expected<void> {
        const std::optional<machine::FrozenPin>& active = project.machine_profiles.active;
        // Tests the pin as it stands now. It need not be the one seen before the freeze: any saved
        // pin of another machine may be replaced.
        if (!active || !active->machine_id) return refuse("machine_pin_not_saved");
        // A newer revision of the same machine is taken by adopting it.
        if (frozen->machine_id == active->machine_id) return refuse("machine_rebind_is_noop");
        project.machine_profiles.active = std::move(*frozen);
        all_stale(projection_states);
        return {};
      },
      false);
}

base::Expected<void> Application::Impl::handle_machine_link_detached(
    const LinkDetachedMachine& request) {
  if (!machine_store) return refuse("machine_store_unavailable");
  machine::FrozenPin detached;
  {
    std::lock_guard lock(document_mutex);
    const std::optional<machine::FrozenPin>& active = project.machine_profiles.active;
    if (!active || active->machine_id) return refuse("machine_pin_not_detached");
    detached = *active;
  }
  // The caller passes the hash of the configuration it reviewed. A mismatch means the active pin
  // holds something else, and this stops the link before anything is written to the store.
  if (request.reviewed_configuration_hash != detached.configuration_hash) {
    return refuse("machine_link_review_hash_mismatch");
  }

  base::MachineId machine_id{};
  base::MachineConfigurationRevisionId revision_id{};
  // Set only when this call has made a machine, which is how the undo step tells it from a machine
  // that existed before.
  std::optional<base::MachineId> created;
  if (request.create_machine) {
    if (request.machine_id || request.configuration_revision_id) {
      return refuse("machine_link_create_identity_must_be_generated");
    }
    // The pinned configuration is a variant, and a saved revision can hold only the
    // machine::Configuration alternative. Any other alternative gives null and is refused.
    const auto* configuration = std::get_if<machine::Configuration>(&detached.configuration);
    if (configuration == nullptr || request.display_name.empty() || request.recorded_at.empty()) {
      return refuse("machine_link_create_invalid_request");
    }
    machine::SavedMachineArchive archive;
    machine::SavedMachine& saved = archive.machine;
    saved.machine_id = id_generator->generate<base::MachineIdTag>();
    saved.display.display_name = request.display_name;
    saved.generation = 1;
    // The new machine gets a fresh id but keeps the snapshot's revision id and hash, so the freeze
    // below can ask for that revision and compare it with the snapshot.
    saved.current_configuration_revision_id = detached.configuration_revision_id;
    machine::ConfigurationRevision revision;
    revision.configuration_revision_id = detached.configuration_revision_id;
    revision.configuration_hash = detached.configuration_hash;
    revision.configuration = *configuration;
    saved.revisions.push_back(std::move(revision));
    machine::ProvenanceRecord provenance;
    provenance.provenance_id = id_generator->generate<base::ProvenanceIdTag>();
    provenance.kind = machine::ProvenanceKind::create;
    provenance.recorded_at = request.recorded_at;
    saved.provenance.push_back(std::move(provenance));
    saved.created_at = request.recorded_at;
    saved.last_saved_at = request.recorded_at;
    saved.creating_application_version = std::string(machine::creating_application_version);
    // Checked before the store is touched, so a failure here or in create returns directly with
    // nothing to undo.
    if (base::Expected<void> valid = machine::validate(saved); !valid) return valid;
    if (auto made = machine_store->create(archive); !made) {
      return std::unexpected(std::move(made.error()));
    }
    created = saved.machine_id;
    machine_id = saved.machine_id;
    revision_id = detached.configuration_revision_id;
  } else {
    if (!request.machine_id || !request.configuration_revision_id) {
      return refuse("machine_link_saved_identity_required");
    }
    machine_id = *request.machine_id;
    revision_id = *request.configuration_revision_id;
  }

  // A machine made for this link does not outlive a failed link: it goes to
  // the trash and is purged, which keeps its identifier reserved.
  const auto undo_creation = [&](base::Expected<void> failure) {
    // Purging is tried only after the move to the trash succeeded. Its own result is dropped, so
    // the caller sees the failure that caused the undo.
    if (created && machine_store->move_to_trash(*created)) {
      (void)machine_store->purge(*created, request.recorded_at);
    }
    return failure;
  };

  base::Expected<machine::FrozenPin> frozen = machine_store->freeze(machine_id, revision_id);
  if (!frozen) return undo_creation(std::unexpected(std::move(frozen.error())));
  // Linking may change where the configuration is kept but not the configuration itself, so both
  // the hash and the full value must agree.
  if (frozen->configuration_hash != detached.configuration_hash ||
      frozen->configuration != detached.configuration) {
    return undo_creation(refuse("machine_link_configuration_mismatch"));
  }
  // Starts from the snapshot and takes only the machine id, revision id and last known store from
  // the saved side; the other fields stay as pinned.
  machine::FrozenPin linked = detached;
  linked.machine_id = machine_id;
  linked.configuration_revision_id = frozen->configuration_revision_id;
  linked.last_known_store = frozen->last_known_store;
  if (base::Expected<void> valid = machine::validate(linked); !valid) {
    return undo_creation(std::move(valid));
  }
  base::Expected<void> changed = change_work(
      {"machine.linkDetached", "", std::nullopt},
      [&]() -> base::Expected<void> {
        const std::optional<machine::FrozenPin>& active = project.machine_profiles.active;
        if (!active || active->machine_id ||
            active->configuration_revision_id != detached.configuration_revision_id) {
          return refuse("machine_pin_changed");
        }
        // The configuration is equal to the one it replaces, so the projection states are left
        // alone, unlike after adopting or rebinding.
        project.machine_profiles.active = std::move(linked);
        return {};
      },
      false);
  // The pin may have changed since it was copied, and then a machine made above would be left
  // without its link; hence the undo here too.
  if (!changed) return undo_creation(std::move(changed));
  return {};
}

// ---- Facade ------------------------------------------------------------------

base::Expected<void> Application::unbind_machine() {
  // The facade methods change nothing themselves. Each wraps its request in a command whose name
  // is the one the matching handler gives to change_work, so the two strings must stay equal.
  return dispatch(CommandRequest{"machine.unbind", {}});
}
base::Expected<void> Application::bind_machine(BindMachine request) {
  return dispatch(CommandRequest{"machine.bind", std::move(request)});
}
base::Expected<void> Application::adopt_machine_revision(AdoptMachineRevision request) {
  return dispatch(CommandRequest{"machine.adoptRevision", std::move(request)});
}
base::Expected<void> Application::rebind_machine(RebindMachine request) {
  return dispatch(CommandRequest{"machine.rebind", std::move(request)});
}
base::Expected<void> Application::link_detached_machine(LinkDetachedMachine request) {
  return dispatch(CommandRequest{"machine.linkDetached", std::move(request)});
}

}  // namespace orvel::application
