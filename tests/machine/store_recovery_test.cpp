// The machine store's recovery files.

#include <gtest/gtest.h>

#include "store_fixture.hpp"

namespace orvel::machine {
namespace {

namespace fs = std::filesystem;

using fixture::code_of;

// Checks how a recovery archive kept for a machine is saved, inspected, accepted and discarded.
// Each test starts from one stored machine, and pending() derives an edited archive from it for
// save_recovery. inspect_recovery then rates the file as none, offered or unusable against what
// the store holds, and acceptance succeeds only from the offered state. Files that must reach
// inspection without passing through save_recovery are put in place directly with place() or
// write_text.
class MachineStoreRecovery : public ::testing::Test, public fixture::StoreFolder {
 protected:
  static inline const base::MachineId m1{0x00dd00dd00dd00ddULL, 0x1};

  void SetUp() override {
    // The tests drop one revision and still use the last one left, and they edit
    // alignment_events[0], so this machine needs at least two revisions and one event.
    SavedMachine m = fixture::machine_with_id(m1, 2, 1);
    m.generation = 7;
    ASSERT_TRUE(store.create({m, {}}).has_value());
  }
  // Builds on the loaded active archive, so a test that damages the active file has to call this
  // first.
  SavedMachineArchive pending() {
    SavedMachineArchive next = store.load_active(m1).value().archive;
    // Deliberately below the stored 7, so a generation assigned by the store can be told from one
    // taken over from the caller.
    next.machine.generation = 3;
    next.machine.display.display_name = "pending";
    return next;
  }
  MachineRecoveryState state() { return store.inspect_recovery(m1).value().state; }
};

TEST_F(MachineStoreRecovery, StateTable) {
  const auto none = store.inspect_recovery(m1);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->state, MachineRecoveryState::none);
  EXPECT_EQ(none->path, store.recovery_path(m1));
  EXPECT_TRUE(none->diagnostics.empty());
  EXPECT_EQ(code_of(store.accept_recovery(m1)), "machine_recovery_not_available");

  const std::string old_archive = fixture::file_text(store.active_path(m1));
  ASSERT_TRUE(store.save_recovery(pending()).has_value());
  // The stored 7 plus one; the 3 that pending() carried is not used while the active archive is
  // readable.
  EXPECT_EQ(load(store.recovery_path(m1), {}, {}).value().archive.machine.generation, 8u);
  EXPECT_EQ(state(), MachineRecoveryState::offered);
  ASSERT_TRUE(store.accept_recovery(m1).has_value());
  // Still 8: accepting does not count the generation up a second time.
  EXPECT_EQ(store.load_active(m1)->archive.machine.generation, 8u);
  EXPECT_EQ(store.load_active(m1)->archive.machine.display.display_name, "pending");
  // The archive that was replaced becomes the last good copy, byte for byte.
  EXPECT_EQ(fixture::file_text(archive::last_good_path(store.active_path(m1))), old_archive);
  EXPECT_FALSE(fs::exists(store.recovery_path(m1)));
  EXPECT_EQ(code_of(store.accept_recovery(m1)), "machine_recovery_not_available");
}

TEST_F(MachineStoreRecovery, UnusableAndNotNewerFiles) {
  SavedMachineArchive dropped = pending();
  dropped.machine.revisions.pop_back();
  // Pointing at the remaining last revision and clearing the events leaves nothing here that
  // refers to the dropped one, so the refusal comes from the comparison with the stored history.
  dropped.machine.current_configuration_revision_id =
      dropped.machine.revisions.back().configuration_revision_id;
  dropped.machine.alignment_events.clear();
  EXPECT_EQ(code_of(store.save_recovery(dropped)), "immutable_history_revision_removed");
  EXPECT_FALSE(fs::exists(store.recovery_path(m1)));

  // Same generation as stored: nothing to offer.
  place(store.recovery_path(m1), store.load_active(m1)->archive.machine);
  // The file exists, yet 7 against 7 is not newer, so it counts as none and not as unusable.
  EXPECT_EQ(state(), MachineRecoveryState::none);

  // Another machine's archive, and random bytes.
  place(store.recovery_path(m1), fixture::machine_with_id({1, 2}));
  const auto other = store.inspect_recovery(m1).value();
  EXPECT_EQ(other.state, MachineRecoveryState::unusable);
  EXPECT_EQ(other.diagnostics.at(0).code.text(), "machine_recovery_identity_mismatch");
  fixture::write_text(store.recovery_path(m1), "random bytes");
  EXPECT_EQ(state(), MachineRecoveryState::unusable);
  EXPECT_EQ(code_of(store.accept_recovery(m1)), "machine_recovery_not_available");

  // A newer file that rewrote history.
  SavedMachine rewritten = store.load_active(m1)->archive.machine;
  // 9 is above the stored 7, so the file passes as newer and the edited note alone decides the
  // result.
  rewritten.generation = 9;
  rewritten.alignment_events[0].notes = "edited";
  place(store.recovery_path(m1), rewritten);
  const auto changed = store.inspect_recovery(m1).value();
  EXPECT_EQ(changed.state, MachineRecoveryState::unusable);
  EXPECT_EQ(changed.diagnostics.at(0).code.text(), "immutable_history_alignment_event_rewritten");

  ASSERT_TRUE(store.discard_recovery(m1).has_value());
  EXPECT_FALSE(fs::exists(store.recovery_path(m1)));
  // Discarding when there is no file succeeds, so callers need not check first.
  EXPECT_TRUE(store.discard_recovery(m1).has_value());
}

TEST_F(MachineStoreRecovery, TargetsOtherThanActiveOrADamagedActiveFile) {
  const base::MachineId absent{0x00dd00dd00dd00ddULL, 0x2};
  EXPECT_EQ(code_of(store.save_recovery({fixture::machine_with_id(absent), {}})),
            "machine_recovery_target_unavailable");

  // A damaged active archive: the pending archive is kept with its own
  // generation and can be accepted in its place.
  const SavedMachineArchive kept = pending();
  fixture::write_text(store.active_path(m1), "damaged");
  ASSERT_TRUE(store.save_recovery(kept).has_value());
  EXPECT_EQ(load(store.recovery_path(m1), {}, {}).value().archive.machine.generation, 3u);
  EXPECT_EQ(state(), MachineRecoveryState::offered);
  ASSERT_TRUE(store.accept_recovery(m1).has_value());
  // The accepted archive took the damaged file's place, and the move to the trash below depends on
  // this active state.
  EXPECT_EQ(store.presence(m1).value(), StorePresence::active);

  // Trashed: nothing may be kept or accepted.
  ASSERT_TRUE(store.move_to_trash(m1).has_value());
  EXPECT_EQ(code_of(store.save_recovery(kept)), "machine_recovery_target_unavailable");
  // Written directly because save_recovery has just refused; inspection must find the trashed
  // target by itself.
  place(store.recovery_path(m1), fixture::machine_with_id(m1));
  const auto trashed = store.inspect_recovery(m1).value();
  EXPECT_EQ(trashed.state, MachineRecoveryState::unusable);
  EXPECT_EQ(trashed.diagnostics.at(0).code.text(), "machine_recovery_target_unavailable");
}

// A purged machine whose tombstone was damaged is unreadable, but the
// damage lies in the trash: a recovery must not bring the identifier back
// beside it.
TEST_F(MachineStoreRecovery, ADamagedTombstoneBlocksAcceptance) {
  ASSERT_TRUE(store.move_to_trash(m1).has_value());
  ASSERT_TRUE(store.purge(m1, "2026-09-01T00:00:00Z").has_value());
  // The tombstone lies at the path the trashed archive had, so this overwrites it.
  fixture::write_text(store.trash_path(m1), "{\"schema\":\"damaged\"}");
  ASSERT_EQ(store.presence(m1).value(), StorePresence::unreadable);
  place(store.recovery_path(m1), fixture::machine_with_id(m1));
  EXPECT_EQ(state(), MachineRecoveryState::unusable);
  EXPECT_EQ(code_of(store.accept_recovery(m1)), "machine_recovery_not_available");
  // The refused acceptance must not have written an active file beside the damaged tombstone.
  EXPECT_FALSE(fs::exists(store.active_path(m1)));
  EXPECT_EQ(code_of(store.save_recovery({fixture::machine_with_id(m1), {}})),
            "machine_recovery_target_unavailable");
}

}  // namespace
}  // namespace orvel::machine
