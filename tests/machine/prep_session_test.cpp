// The machine preparation session: edits, undo and redo, and snapshots.

#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include "machine_fixture.hpp"
#include "support/scripted_entropy.hpp"

namespace orvel::machine {
namespace {

using test_support::scripted_id;

using fixture::sole_code_of;

// Opens a session on a machine with an empty preservation part. It suits only machines that open
// accepts, and the refusal tests call open directly instead.
MachinePrepSession opened(const SavedMachine& m) {
  return MachinePrepSession::open(SavedMachineArchive{m, {}}).value();
}

// Walks one session through edits, undo and redo, then a second one through the display name,
// which is kept apart from the edit history.
TEST(MachinePrepSession, EditsUndoAndRedo) {
  MachinePrepSession s = MachinePrepSession::create_new({"New", "notes"}, Configuration{});
  EXPECT_FALSE(s.dirty());
  EXPECT_FALSE(s.machine_id().has_value());

  // Two effective edits give two undo steps: the gear count first, then the protractor rounding.
  ASSERT_TRUE(s.set_gear(120));
  ASSERT_TRUE(s.set_protractor(ProtractorDisplayRounding::whole_degree));
  EXPECT_TRUE(s.dirty());
  ASSERT_TRUE(s.undo());
  // Only the rounding has been undone here, so this copy holds gear 120 with the default rounding.
  const Configuration after_one_undo = s.draft();
  ASSERT_TRUE(s.set_gear(120));  // the value it has: no edit, redo still possible
  EXPECT_TRUE(s.can_redo());
  ASSERT_TRUE(s.redo());
  EXPECT_EQ(s.draft().protractor_display_rounding, ProtractorDisplayRounding::whole_degree);
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.draft(), after_one_undo);
  // The second undo brings back the starting configuration. The session is then no longer dirty,
  // although both edits could still be redone.
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.draft(), Configuration{});
  EXPECT_FALSE(s.dirty());
  EXPECT_EQ(sole_code_of(s.undo()), "machine_prep_undo_unavailable");

  // An effective edit after an undo drops what could be redone.
  ASSERT_TRUE(s.redo());
  // The redo and undo leave the draft at its start with edits waiting to be redone, which the
  // index zero edit must then drop.
  ASSERT_TRUE(s.undo());
  ASSERT_TRUE(s.set_index_zero(IndexZeroIdentity::gear_count_marked));
  EXPECT_EQ(sole_code_of(s.redo()), "machine_prep_redo_unavailable");

  // A refused value changes nothing.
  const Configuration before = s.draft();
  EXPECT_EQ(sole_code_of(s.set_gear(0)), "invalid_machine_gear_count");
  EXPECT_EQ(s.draft(), before);

  // The display name is not an edit; discarding restores it.
  MachinePrepSession named = MachinePrepSession::create_new({"New", "notes"}, Configuration{});
  named.set_display_name("Renamed");
  // A new name makes the session dirty without adding an undo step, so dirty and can_undo can
  // differ.
  EXPECT_TRUE(named.dirty());
  EXPECT_FALSE(named.can_undo());
  ASSERT_TRUE(named.set_cheater_control_class(CheaterControlClass::digital_offset));
  // Undoing the configuration edit must leave the new name in place, since the name is not part of
  // that history.
  ASSERT_TRUE(named.undo());
  EXPECT_EQ(named.display().display_name, "Renamed");
  // Discarding goes back to the state the session began with and empties both the undo and the
  // redo history.
  named.discard_draft();
  EXPECT_FALSE(named.dirty());
  EXPECT_FALSE(named.can_undo());
  EXPECT_FALSE(named.can_redo());
  EXPECT_EQ(named.display().display_name, "New");
}

// The draws go to the machine, its first revision and the create record, in that order.
TEST(MachinePrepSession, SnapshotOfANewMachineDrawsThreeIdentifiersInOrder) {
  MachinePrepSession s = MachinePrepSession::create_new({"Bench", ""}, Configuration{});
  ASSERT_TRUE(s.set_gear(80));
  test_support::ScriptedEntropy entropy;
  base::IdGenerator generator = entropy.generator();
  const auto built = s.build_snapshot(generator, "2026-05-01T08:00:00Z");
  ASSERT_TRUE(built.has_value());
  const SavedMachine& m = built->machine;
  EXPECT_EQ(m.machine_id, scripted_id<base::MachineIdTag>(1));
  // The edited draft itself becomes the first revision. The default configuration the session
  // started from leaves no revision behind, so there is no parent either.
  ASSERT_EQ(m.revisions.size(), 1u);
  EXPECT_EQ(m.revisions[0].configuration_revision_id,
            scripted_id<base::MachineConfigurationRevisionIdTag>(2));
  EXPECT_FALSE(m.revisions[0].parent_configuration_revision_id.has_value());
  EXPECT_EQ(m.current_configuration_revision_id, m.revisions[0].configuration_revision_id);
  ASSERT_EQ(m.provenance.size(), 1u);
  EXPECT_EQ(m.provenance[0].provenance_id, scripted_id<base::ProvenanceIdTag>(3));
  EXPECT_EQ(m.provenance[0].kind, ProvenanceKind::create);
  EXPECT_EQ(m.provenance[0].translator_version, "orvel-machine-v1");
  EXPECT_EQ(m.generation, 1u);
  EXPECT_EQ(m.creating_application_version, "0.1.0");
  EXPECT_EQ(m.created_at, "2026-05-01T08:00:00Z");
  EXPECT_EQ(built->preservation, ArchivePreservation{});
  EXPECT_TRUE(validate(m).has_value());
  EXPECT_EQ(entropy.draws(), 3u);
}

// Covers a change of name only, a change of configuration, and a generation that cannot grow. All
// three sessions share one generator.
TEST(MachinePrepSession, SnapshotOfASavedMachine) {
  const SavedMachine base = fixture::machine(2, 1, 1);
  test_support::ScriptedEntropy entropy;
  base::IdGenerator generator = entropy.generator();

  MachinePrepSession renamed = opened(base);
  renamed.set_display_name("Renamed");
  const auto only_name = renamed.build_snapshot(generator, "2026-06-01T00:00:00Z").value();
  // A new name alone needs no new identifier: the revisions stay as they are, while the generation
  // and the saved time move on.
  EXPECT_EQ(entropy.draws(), 0u);
  EXPECT_EQ(only_name.machine.generation, base.generation + 1);
  EXPECT_EQ(only_name.machine.display.display_name, "Renamed");
  EXPECT_EQ(only_name.machine.last_saved_at, "2026-06-01T00:00:00Z");
  EXPECT_EQ(only_name.machine.created_at, base.created_at);
  EXPECT_EQ(only_name.machine.revisions, base.revisions);

  MachinePrepSession changed = opened(base);
  // The current revision of the fixture has gear 120, so 64 is a real change and appends a third
  // revision whose parent is the second.
  ASSERT_TRUE(changed.set_gear(64));
  const auto next = changed.build_snapshot(generator, "2026-06-01T00:00:00Z").value();
  ASSERT_EQ(next.machine.revisions.size(), 3u);
  EXPECT_EQ(next.machine.revisions[2].parent_configuration_revision_id,
            base.current_configuration_revision_id);
  EXPECT_EQ(next.machine.current_configuration_revision_id,
            next.machine.revisions[2].configuration_revision_id);
  EXPECT_TRUE(validate(next.machine).has_value());
  // Saving a changed configuration adds a revision but no provenance record, unlike the first
  // snapshot of a new machine.
  EXPECT_EQ(next.machine.provenance, base.provenance);

  SavedMachine exhausted = base;
  // One more than this value would wrap to 0, which validation refuses as a generation. The
  // snapshot must therefore fail, even though this session has no edits.
  exhausted.generation = UINT64_MAX;
  MachinePrepSession last = opened(exhausted);
  EXPECT_EQ(sole_code_of(last.build_snapshot(generator, "2026-06-01T00:00:00Z")),
            "machine_generation_exhausted");
}

TEST(MachinePrepSession, OpenRefusesAndAcceptSavedKeepsTheSessionOnFailure) {
  SavedMachine no_current = fixture::machine(2, 0, 1);
  // Structure holds (the last revision is current) but the revision named
  // current is looked up by identifier: break that link only.
  SavedMachineArchive broken{no_current, {}};
  // Flipping the low byte turns 2 into 0xfd, an identifier that no revision of this machine
  // carries.
  broken.machine.current_configuration_revision_id.low ^= 0xff;
  EXPECT_EQ(sole_code_of(MachinePrepSession::open(broken)),
            "missing_current_machine_configuration_revision");

  SavedMachine preserved = fixture::machine(1, 0, 1);
  preserved.revisions[0].configuration = PreservedConfiguration{"machine-configuration-v2", "{}"};
  // The revision link is intact here, but the current configuration is only preserved text under
  // another schema, so open has no configuration to edit.
  EXPECT_EQ(sole_code_of(MachinePrepSession::open({preserved, {}})), "unsupported_machine_hash_schema");

  MachinePrepSession s = opened(fixture::machine(1, 0, 1));
  ASSERT_TRUE(s.set_gear(72));
  // The refused archive must leave the session untouched: the draft keeps gear 72 and the edit can
  // still be undone.
  EXPECT_FALSE(s.accept_saved({preserved, {}}).has_value());
  EXPECT_EQ(s.draft().gear_count, 72u);
  EXPECT_TRUE(s.can_undo());
}

}  // namespace
}  // namespace orvel::machine
