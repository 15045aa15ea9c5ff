// The commands at the machine run as a faceter runs them: a machine prepared
// and saved, bound, a package built and walked at the bench, a newer machine
// revision adopted, a gear projection and a full replay; then the same calls
// in the desktop, which has no machine store.
#include <gtest/gtest.h>

#include <fstream>

#include "application/detail/diagnostics.hpp"
#include "workflow_fixture.hpp"

namespace orvel::application {
namespace {

using namespace testing;

// Both the package's row count and the replay's end cursor are measured against this number.
// front() needs a project with at least one design, which the callers here supply as a single
// round one.
std::uint64_t sequence_length(const Application& work) {
  return work.project().designs.front().cutting_sequence.entries.size();
}

// The steps build on one another, so their order matters: the pin must exist before a package is
// built for it, and the gear change comes last so that package and bench are already there to go
// out of date.
TEST(MachineCommands, AFacetersSessionWithAMachineStore) {
  test_support::TemporaryFolder folder("orvel-app-machines");
  auto store = std::make_shared<machine::MachineStore>(folder.path());
  Application work = work_with_store({round_named("a")}, store);
  const std::uint64_t start = work.revision();

  // Preparation and saving touch the store only.
  const SavedMachineIds first = save_new_machine(work, "Faceter 96", 96);
  EXPECT_EQ(work.revision(), start);
  EXPECT_FALSE(work.can_undo());

  // Comparing code lists instead of a bare success flag makes a failure print which code came
  // back; an empty list means success.
  ASSERT_EQ(codes_of(work.bind_machine({first.machine, first.revision})), codes({}));
  EXPECT_EQ(work.undo_label(), "machine.bind");
  EXPECT_EQ(work.machine_link_state(), machine::LinkState::present_matching);
  // A pinned Work offers no binding; the handler, past the registry, says why.
  EXPECT_EQ(codes_of(work.bind_machine({first.machine, first.revision})),
            codes({"command_disabled"}));
  EXPECT_EQ(codes_of(impl(work).handle_machine_bind({first.machine, first.revision})),
            codes({"machine_pin_already_bound"}));

  ASSERT_EQ(codes_of(work.build_instruction_package({})), codes({}));
  // This is a reference into the project, not a copy. The later checks for version 2 and gear 80
  // read through it what the gear projection has put in the same place.
  const auto& package = work.project().instruction_packages.current;
  ASSERT_TRUE(package);
  EXPECT_EQ(package->version, 1u);
  EXPECT_EQ(package->rows.size(), sequence_length(work));

  ASSERT_EQ(codes_of(work.start_bench({})), codes({}));
  // The bench starts on the first row, so the count begins at 1: with 5 rows, 4 moves succeed and
  // the fifth is refused.
  for (std::size_t row = 1; row < package->rows.size(); ++row) {
    ASSERT_EQ(codes_of(work.next_bench_row()), codes({}));
  }
  EXPECT_EQ(codes_of(work.next_bench_row()), codes({"bench_at_last_row"}));
  // The refused move leaves the bench where it was, on the last row. Rows are matched by the id of
  // their sequence entry, not by position.
  EXPECT_EQ(work.bench().current->row_id, package->rows.back().sequence_entry_id);
  const auto facts = work.bench_current_row();
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->next_action, "complete");

  // A second revision of the same machine, on an 80 gear, is adopted.
  ASSERT_EQ(codes_of(work.set_machine_gear({80})), codes({}));
  // The preparation session is still open on the first machine, so this save adds a revision to
  // that machine and creates no other. The name is optional and left out here.
  ASSERT_EQ(codes_of(work.save_machine_snapshot({std::nullopt, "2026-12-14T04:10:00Z"})),
            codes({}));
  const base::MachineConfigurationRevisionId second = current_revision(*store, first.machine);
  EXPECT_NE(second, first.revision);
  EXPECT_EQ(work.machine_link_state(), machine::LinkState::newer_available);
  // Only the revision the store holds as current can be adopted. The first one, though still
  // pinned, has been superseded by the save above.
  EXPECT_EQ(codes_of(work.adopt_machine_revision({first.revision})),
            codes({"machine_revision_is_not_current"}));
  // Going from a 96 to an 80 gear makes all three projections stale at once; the package itself is
  // not rebuilt until the gear projection is applied.
  ASSERT_EQ(codes_of(work.adopt_machine_revision({second})), codes({}));
  const WorkProjectionStates stale{machine::ProjectionState::stale, machine::ProjectionState::stale,
                                   machine::ProjectionState::stale};
  EXPECT_EQ(work.work_projection_states(), stale);
  // The pin now matches the store, so nothing newer is left to adopt. The registry refuses first,
  // and the handler called directly gives the specific reason.
  EXPECT_EQ(codes_of(work.adopt_machine_revision({second})), codes({"command_disabled"}));
  EXPECT_EQ(codes_of(impl(work).handle_machine_adopt_revision({second})),
            codes({"machine_revision_not_newer_available"}));

  // Applying the projection freshens the first two states and leaves the third stale, so a fresh
  // package does not mean that everything is up to date.
  ASSERT_EQ(codes_of(work.apply_gear_projection({})), codes({}));
  const WorkProjectionStates projected{machine::ProjectionState::fresh,
                                       machine::ProjectionState::fresh,
                                       machine::ProjectionState::stale};
  EXPECT_EQ(work.work_projection_states(), projected);
  EXPECT_EQ(package->version, 2u);
  EXPECT_EQ(package->target_gear_count, 80u) << "the pinned machine's gear";

  // The bench stood on version 1: it refuses to guess its place in version 2.
  EXPECT_EQ(codes_of(work.previous_bench_row()),
            codes({"package_mismatch_refuse_without_ordinal_guess"}));

  const std::uint64_t before_replay = work.revision();
  // The cursor counts entries already replayed, so a full replay of 5 entries ends at 5, not 4.
  // The jump is a view of the Work and must not move its revision.
  ASSERT_EQ(codes_of(work.replay_jump({sequence_length(work)})), codes({}));
  const ReplaySnapshot snapshot = work.replay_snapshot();
  EXPECT_EQ(snapshot.cursor, sequence_length(work));
  EXPECT_EQ(snapshot.completeness, "complete");
  EXPECT_EQ(snapshot.boundedness, "bounded");
  EXPECT_GT(snapshot.face_count, 0u);
  EXPECT_EQ(work.revision(), before_replay);

  // Undo walks the steps back: the adoption's states and pin come back.
  ASSERT_TRUE(work.undo());  // the gear projection
  EXPECT_EQ(work.work_projection_states(), stale);
  ASSERT_TRUE(work.undo());  // the adoption
  // Value-initialized states are what the Work had before the adoption. Undoing must restore them
  // together with the pin, or the states would describe another revision than the pinned one.
  EXPECT_EQ(work.work_projection_states(), WorkProjectionStates{});
  EXPECT_EQ(work.project().machine_profiles.active->configuration_revision_id, first.revision);
}

// Refusals come from two layers here: the registry, which disables a command before its handler
// runs, and the handlers themselves, reached through impl. Both are checked, since either could
// change without the other.
TEST(MachineCommands, TheSameSessionWithoutAStore) {
  Application work = work_of({round_named("a")});
  const auto unavailable = codes({"machine_store_unavailable"});

  // A new machine can still be prepared, but not saved.
  work.open_machine_prep_new({"Faceter", ""});
  // The draft lives in the session's memory, so editing it needs no store; only saving does.
  EXPECT_EQ(codes_of(work.set_machine_gear({80})), codes({}));
  EXPECT_EQ(work.machine_prep_session()->draft().gear_count, 80u);
  EXPECT_EQ(codes_of(work.save_machine_snapshot({std::nullopt, "2026-12-14T04:00:00Z"})),
            unavailable);
  work.close_machine_prep();
  EXPECT_EQ(codes_of(work.save_machine_snapshot({std::nullopt, "2026-12-14T04:00:00Z"})),
            unavailable)
      << "the store is checked before the session";
  // The store is missing, no session is open and the time is empty, yet the payload error is the
  // one reported: the payload is checked before the store and the session.
  EXPECT_EQ(codes_of(work.save_machine_snapshot({std::nullopt, ""})),
            codes({"invalid_command_payload"}));
  EXPECT_EQ(codes_of(work.open_machine_prep(base::MachineId{})), unavailable);

  // Default ids are enough, because each call below is refused before it could look a machine up.
  const base::MachineId machine{};
  const base::MachineConfigurationRevisionId revision{};
  // Without a store no binding is offered; the handlers, past the registry,
  // name the missing store.
  const auto disabled = codes({"command_disabled"});
  EXPECT_EQ(codes_of(work.bind_machine({machine, revision})), disabled);
  EXPECT_EQ(codes_of(work.adopt_machine_revision({revision})), disabled);
  EXPECT_EQ(codes_of(work.rebind_machine({machine, revision})), disabled);
  EXPECT_EQ(codes_of(work.link_detached_machine({})), disabled);
  Impl& handlers = impl(work);
  EXPECT_EQ(codes_of(handlers.handle_machine_bind({machine, revision})), unavailable);
  EXPECT_EQ(codes_of(handlers.handle_machine_adopt_revision({revision})), unavailable);
  EXPECT_EQ(codes_of(handlers.handle_machine_rebind({machine, revision})), unavailable);
  EXPECT_EQ(codes_of(handlers.handle_machine_link_detached({})), unavailable);
  // Unlike binding, these three calls are not disabled by the registry; the public call itself
  // reports the missing store.
  EXPECT_EQ(codes_of(work.import_machine({"m.kormachine", 1, "t"})), unavailable);
  EXPECT_EQ(codes_of(work.export_machine({machine, "m.kormachine", false})), unavailable);
  EXPECT_EQ(codes_of(work.record_machine_alignment({machine, {}})), unavailable);
  // Unbinding needs no store. Its handler complains about the missing pin instead, which sets it
  // apart from the handlers above.
  EXPECT_EQ(codes_of(work.unbind_machine()), disabled);
  EXPECT_EQ(codes_of(handlers.handle_machine_unbind()), codes({"machine_pin_absent"}));
  EXPECT_FALSE(work.can_undo()) << "no refusal records a step";

  // Without a machine the package is built on the design's own gear.
  ASSERT_EQ(codes_of(work.build_instruction_package({})), codes({}));
  // The draft was set to 80 earlier, but it was never saved or bound, so it has no effect on the
  // package.
  EXPECT_EQ(work.project().instruction_packages.current->target_gear_count, 96u);
  ASSERT_EQ(codes_of(work.start_bench({})), codes({}));
  for (std::size_t row = 1; row < sequence_length(work); ++row) ASSERT_TRUE(work.next_bench_row());
  EXPECT_EQ(codes_of(work.next_bench_row()), codes({"bench_at_last_row"}));
  // The projection also works with no machine pinned, and it still raises the package from version
  // 1 to 2.
  ASSERT_EQ(codes_of(work.apply_gear_projection({})), codes({}));
  EXPECT_EQ(work.project().instruction_packages.current->version, 2u);
  ASSERT_EQ(codes_of(work.replay_jump({sequence_length(work)})), codes({}));
  EXPECT_EQ(work.replay_snapshot().completeness, "complete");
}

TEST(MachineCommands, UnbindingKeepsOneCopyOfADetachedSnapshot) {
  test_support::TemporaryFolder folder("orvel-app-unbind");
  auto store = std::make_shared<machine::MachineStore>(folder.path());
  Application work = work_with_store({round_named("a")}, store);
  const SavedMachineIds saved = save_new_machine(work, "Faceter", 96);
  ASSERT_TRUE(work.bind_machine({saved.machine, saved.revision}));
  // A solid is planted directly so that there is accepted geometry to lose. Without it, the check
  // after unbinding could pass on a Work that never had any.
  impl(work).accepted_solid = geometry::Solid{};
  ASSERT_TRUE(work.unbind_machine());
  EXPECT_TRUE(work.project().machine_profiles.detached_snapshots.empty())
      << "a pin of a stored machine is dropped";
  EXPECT_FALSE(work.accepted_geometry());

  ASSERT_TRUE(work.bind_machine({saved.machine, saved.revision}));
  // The pin is copied because unbinding clears the original. Taking away its machine id is what
  // turns it into a detached snapshot.
  machine::FrozenPin detached = *work.project().machine_profiles.active;
  detached.machine_id.reset();
  // The same snapshot is put back and unbound twice. The first round stores it, the second finds
  // an equal one already kept, so the list ends with 1 entry, not 2.
  for (int twice = 0; twice < 2; ++twice) {
    impl(work).project.machine_profiles.active = detached;
    ASSERT_TRUE(work.unbind_machine());
  }
  EXPECT_EQ(work.project().machine_profiles.detached_snapshots.size(), 1u);
}

TEST(MachineCommands, RebindingAndLinking) {
  test_support::TemporaryFolder folder("orvel-app-link");
  auto store = std::make_shared<machine::MachineStore>(folder.path());
  Application work = work_with_store({round_named("a")}, store);
  // The two gears differ on purpose: rebinding from 96 to 80 is a real change, and linking to the
  // wrong machine can be told apart by its configuration.
  const SavedMachineIds first = save_new_machine(work, "First", 96);
  const SavedMachineIds other = save_new_machine(work, "Other", 80);

  // Rebinding replaces an existing pin, so without one the registry disables it and the handler
  // finds no saved machine to move from.
  EXPECT_EQ(codes_of(work.rebind_machine({other.machine, other.revision})),
            codes({"command_disabled"}));
  EXPECT_EQ(codes_of(impl(work).handle_machine_rebind({other.machine, other.revision})),
            codes({"machine_pin_not_saved"}));
  ASSERT_TRUE(work.bind_machine({first.machine, first.revision}));
  // The target has to differ from the current pin. The same machine at the same revision is
  // reported as a no-op, not as a success.
  EXPECT_EQ(codes_of(work.rebind_machine({first.machine, first.revision})),
            codes({"machine_rebind_is_noop"}));
  ASSERT_EQ(codes_of(work.rebind_machine({other.machine, other.revision})), codes({}));
  EXPECT_EQ(work.work_projection_states()[0], machine::ProjectionState::stale);
  EXPECT_EQ(work.project().machine_profiles.active->machine_id, other.machine);

  // A detached snapshot of the other machine's revision links back to it.
  machine::FrozenPin detached = *work.project().machine_profiles.active;
  detached.machine_id.reset();
  impl(work).project.machine_profiles.active = detached;
  // The request is corrected one field at a time, which shows the order of the checks: first the
  // reviewed hash, then the presence of a saved identity, then whether that revision's
  // configuration matches the pin.
  LinkDetachedMachine link;
  // One extra character is enough to make the hash differ from the pin's.
  link.reviewed_configuration_hash = detached.configuration_hash + "x";
  EXPECT_EQ(codes_of(work.link_detached_machine(link)),
            codes({"machine_link_review_hash_mismatch"}));
  link.reviewed_configuration_hash = detached.configuration_hash;
  EXPECT_EQ(codes_of(work.link_detached_machine(link)),
            codes({"machine_link_saved_identity_required"}));
  // This machine exists in the store, but its gear is 96 while the detached pin holds 80, so it
  // cannot be the pin's origin.
  link.machine_id = first.machine;
  link.configuration_revision_id = first.revision;
  EXPECT_EQ(codes_of(work.link_detached_machine(link)),
            codes({"machine_link_configuration_mismatch"}));
  link.machine_id = other.machine;
  link.configuration_revision_id = other.revision;
  ASSERT_EQ(codes_of(work.link_detached_machine(link)), codes({}));
  EXPECT_EQ(work.project().machine_profiles.active->machine_id, other.machine);
  EXPECT_EQ(work.undo_label(), "machine.linkDetached");

  // A machine created for a link that then fails (here: its autosave is
  // refused) is trashed and purged, leaving a tombstone; the Work is as it was.
  impl(work).project.machine_profiles.active = detached;
  // A plain file cannot act as a parent folder, so a path beneath it cannot be written, whatever
  // the permissions.
  const std::filesystem::path blocker = folder.path() / "blocker";
  { std::ofstream(blocker) << "a file, not a folder"; }
  work.set_autosave_path(blocker / "project.korvand");
  LinkDetachedMachine create;
  create.reviewed_configuration_hash = detached.configuration_hash;
  create.create_machine = true;
  // Creating a machine needs a name and a time. This refusal comes before any machine is made,
  // which is why only one tombstone is counted further down.
  EXPECT_EQ(codes_of(work.link_detached_machine(create)),
            codes({"machine_link_create_invalid_request"}));
  create.display_name = "Made";
  create.recorded_at = "2026-12-14T04:20:00Z";
  // Taken just before the failing call, so that the last check measures that call alone.
  const std::uint64_t revision = work.revision();
  EXPECT_FALSE(work.link_detached_machine(create));
  std::size_t tombstones = 0;
  // Discovery also lists purged machines, so entries are filtered by presence; the two live
  // machines from the start of the test must not be counted.
  const auto discovered = store->discover();
  ASSERT_TRUE(discovered);
  for (const machine::DiscoveryEntry& entry : *discovered) {
    if (entry.presence == machine::StorePresence::tombstoned) ++tombstones;
  }
  EXPECT_EQ(tombstones, 1u);
  EXPECT_EQ(work.project().machine_profiles.active, detached);
  EXPECT_EQ(work.revision(), revision);
}

// The store took the snapshot but it could not be read back: the next save
// must still succeed, against what the store holds, and never make a second
// machine or reuse a generation.
TEST(MachineCommands, ASaveAfterAFailedReloadStandsOnWhatTheStoreHolds) {
  test_support::TemporaryFolder folder("orvel-app-reload");
  auto store = std::make_shared<machine::MachineStore>(folder.path());
  Application work = work_with_store({round_named("a")}, store);
  Impl& state = impl(work);
  int faults = 0;
  // The hook fails once for each count in faults and then lets reloads through. Setting faults to
  // 1 therefore breaks the reload of one save and leaves the next one working.
  state.prep_reload_fault = [&]() -> std::optional<base::Diagnostic> {
    if (faults == 0) return std::nullopt;
    --faults;
    return detail::error("machine_store_not_active", "injected");
  };

  struct Case {
    const char* name;
    bool saved_before;  // the session already stands on a stored machine
  };
  for (const Case& c : {Case{"a new machine", false}, Case{"a stored machine", true}}) {
    SCOPED_TRACE(c.name);
    work.open_machine_prep_new({c.name, ""});
    // The stored generation before the failing save: 0 when nothing is stored yet, 1 after one
    // good save.
    std::uint64_t generation = 0;
    if (c.saved_before) {
      ASSERT_TRUE(work.save_machine_snapshot({std::nullopt, "2026-12-14T04:00:00Z"}));
      generation = 1;
    }
    // The store is shared by both cases, so sizes are compared with this count. The first case
    // goes from 0 to 1; the second starts at 2, its own machine included, and stays there.
    const auto machines_before = store->discover()->size();
    ASSERT_EQ(codes_of(work.set_machine_gear({120})), codes({}));
    // Armed only now, so that the earlier save in the second case is not hit.
    faults = 1;
    const auto failed = work.save_machine_snapshot({std::nullopt, "2026-12-14T04:01:00Z"});
    // The caller sees a failure although the snapshot was committed. The session has to remember
    // that commit, or the retry would create another machine.
    EXPECT_EQ(codes_of(failed), codes({"machine_store_not_active"}));
    ASSERT_EQ(store->discover()->size(), c.saved_before ? machines_before : machines_before + 1)
        << "the store committed the save";

    // The draft stays editable after the failure. A gear other than 120 shows that the retry
    // stores the newer draft.
    ASSERT_EQ(codes_of(work.set_machine_gear({72})), codes({}));
    ASSERT_EQ(
        codes_of(work.save_machine_snapshot({std::string("Renamed"), "2026-12-14T04:02:00Z"})),
        codes({}));
    EXPECT_EQ(store->discover()->size(), c.saved_before ? machines_before : machines_before + 1)
        << "no second machine";
    const auto id = work.machine_prep_session()->machine_id();
    ASSERT_TRUE(id);
    const auto stored = store->load_active(*id);
    ASSERT_TRUE(stored);
    // The failed save and the retry each use up one generation: 0 + 2 gives 2 for the new machine,
    // 1 + 2 gives 3 for the stored one.
    EXPECT_EQ(stored->archive.machine.generation, generation + 2);
    EXPECT_EQ(stored->archive.machine.display.display_name, "Renamed");
    const auto& revisions = stored->archive.machine.revisions;
    ASSERT_FALSE(revisions.empty());
    EXPECT_EQ(std::get<machine::Configuration>(revisions.back().configuration).gear_count, 72u);
    // After the retry the session's saved state and its draft agree again, so nothing is left to
    // save.
    EXPECT_FALSE(work.machine_prep_session()->dirty());
  }
}

// Preparation runs without a store here: edits, undo, redo and discard all work on the session
// alone.
TEST(MachineCommands, PreparationSessionCalls) {
  Application work = work_of({round_named("a")});
  EXPECT_EQ(codes_of(work.set_machine_gear({80})), codes({"machine_prep_session_absent"}));
  EXPECT_EQ(codes_of(work.machine_prep_undo()), codes({"machine_prep_session_absent"}));
  work.discard_machine_prep();  // nothing to discard, nothing reported
  work.close_machine_prep();
  EXPECT_EQ(work.machine_prep_session(), nullptr);

  work.open_machine_prep_new({"Faceter", ""});
  EXPECT_EQ(work.machine_prep_session()->draft(), machine::Configuration{});
  ASSERT_TRUE(work.set_machine_gear({80}));
  ASSERT_TRUE(work.set_machine_protractor({machine::ProtractorDisplayRounding::whole_degree}));
  // One undo takes back one edit, here the protractor rounding, which returns to its default.
  ASSERT_TRUE(work.machine_prep_undo());
  EXPECT_EQ(work.machine_prep_session()->draft().protractor_display_rounding,
            machine::ProtractorDisplayRounding::nearest_tenth_degree);
  ASSERT_TRUE(work.machine_prep_redo());
  EXPECT_EQ(codes_of(work.machine_prep_redo()), codes({"machine_prep_redo_unavailable"}));
  // A zero gear is refused.
  EXPECT_FALSE(work.set_machine_gear({0}));
  // Discarding drops the edits but keeps the session open: the gear goes from 80 back to the 96 it
  // was opened with.
  work.discard_machine_prep();
  EXPECT_EQ(work.machine_prep_session()->draft().gear_count, 96u);
  EXPECT_EQ(work.revision(), 7u);
}

TEST(MachineCommands, ExportAsksBeforeReplacingAnything) {
  test_support::TemporaryFolder folder("orvel-app-export");
  // The store gets its own subfolder, so the exported copies beside it do not land among its
  // files.
  auto store = std::make_shared<machine::MachineStore>(folder.path() / "store");
  std::filesystem::create_directories(folder.path() / "store");
  Application work = work_with_store({round_named("a")}, store);
  const SavedMachineIds saved = save_new_machine(work, "Faceter", 96);

  const std::filesystem::path file = folder.path() / "copy.kormachine";
  ASSERT_EQ(codes_of(work.export_machine({saved.machine, file, false})), codes({}));
  // The last field is the consent to replace. Without it the second export to the same path is
  // refused, and the error names the file without its folder.
  const auto again = work.export_machine({saved.machine, file, false});
  ASSERT_EQ(codes_of(again), codes({"export_overwrite_confirmation_required"}));
  EXPECT_EQ(again.error()[0].subject, "copy.kormachine");
  EXPECT_EQ(codes_of(work.export_machine({saved.machine, file, true})), codes({}));
  std::filesystem::create_directories(folder.path() / "folder");
  // A folder at the target path counts as something to replace too, so the question comes up there
  // as well.
  EXPECT_EQ(codes_of(work.export_machine({saved.machine, folder.path() / "folder", false})),
            codes({"export_overwrite_confirmation_required"}));

  // The exported file comes back as a new machine; an alignment check is kept.
  ASSERT_EQ(codes_of(work.import_machine({file, 1, "2026-12-14T04:30:00Z"})), codes({}));
  // The import does not merge with the machine it was exported from, so the store now holds 2.
  EXPECT_EQ(store->discover()->size(), 2u);
  machine::AlignmentEvent event;
  event.alignment_event_id = work.id_generator()->generate<base::MachineAlignmentEventIdTag>();
  // The event names the revision it was checked on, here the original machine's, not that of the
  // imported copy.
  event.configuration_revision_id = saved.revision;
  event.recorded_at = "2026-12-14T04:31:00Z";
  for (const char* step : {"mast-return-repeatability", "index-zero-repeatability",
                           "protractor-reference-repeatability"}) {
    event.checklist_results.push_back({step, machine::AlignmentOutcome::pass});
  }
  const auto recorded = work.record_machine_alignment({saved.machine, event});
  EXPECT_EQ(codes_of(recorded), codes({})) << saved.revision.to_string();
  EXPECT_EQ(store->load_active(saved.machine)->archive.machine.alignment_events.size(), 1u);
  // Exporting, importing and recording an alignment act on files and the store, so the Work's
  // revision stays put.
  EXPECT_EQ(work.revision(), 7u);
}

}  // namespace
}  // namespace orvel::application
