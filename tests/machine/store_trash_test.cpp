// The machine store's trash: move, restore, purge and the tombstone.

#include <gtest/gtest.h>

#include "base/base.hpp"
#include "machine/detail/store_files.hpp"
#include "store_fixture.hpp"

namespace orvel::machine {
namespace {

namespace fs = std::filesystem;

using fixture::code_of;

// Takes one machine through the store's trash: from active to trashed, then back by restore or on
// to a tombstone by purge. The trashed archive and the tombstone share trash_path, so purge
// replaces the one with the other. Restore and purge succeed only after move_to_trash, and calls
// made in another state are checked by their error codes. File texts are compared as raw bytes,
// because a move must not rewrite the archive.
class MachineStoreTrash : public ::testing::Test, public fixture::StoreFolder {
 protected:
  static inline const base::MachineId m1{0x00bb00bb00bb00bbULL, 0x1};

  void SetUp() override {
    SavedMachine m = fixture::machine_with_id(m1, 2, 1);
    // The two escaped bytes are é in UTF-8. Together with the empty notes they show up again in
    // the tombstone's last_display.
    m.display = {"Ultra \xc3\xa9", ""};
    ASSERT_TRUE(store.create({m, {}}).has_value());
  }
};

TEST_F(MachineStoreTrash, TrashAndRestoreAreByteIdenticalAndClearLeftovers) {
  ASSERT_TRUE(store.save(store.load_active(m1)->archive).has_value());  // makes a last good copy
  // Read after the save, so this is the text that the move finds.
  const std::string bytes = fixture::file_text(store.active_path(m1));
  const fs::path active = store.active_path(m1);
  const fs::path last_good = archive::last_good_path(active);
  ASSERT_TRUE(fs::exists(last_good));
  // Leftovers of broken writes carry the target's name plus a .tmp- suffix; one is planted for
  // each of the active, last good and recovery files.
  fixture::write_text(fs::path(active.string() + ".tmp-abc"), "partial");
  fixture::write_text(fs::path(last_good.string() + ".tmp-abc"), "partial");
  fixture::write_text(store.recovery_path(m1), "autosave");
  fixture::write_text(fs::path(store.recovery_path(m1).string() + ".tmp-1"), "partial");

  ASSERT_TRUE(store.move_to_trash(m1).has_value());
  EXPECT_EQ(store.presence(m1).value(), StorePresence::trashed);
  EXPECT_EQ(fixture::file_text(store.trash_path(m1)), bytes);
  EXPECT_FALSE(fs::exists(active));
  EXPECT_FALSE(fs::exists(last_good));
  EXPECT_FALSE(fs::exists(fs::path(active.string() + ".tmp-abc")));
  // A temporary of the last good copy is left by a broken write as well.
  EXPECT_FALSE(fs::exists(fs::path(last_good.string() + ".tmp-abc")));
  // An empty listing also rules out leftovers under other names. The folder itself has to remain,
  // since listing a missing one throws.
  EXPECT_TRUE(folder.names(store.recovery_path(m1).parent_path()).empty());

  ASSERT_TRUE(store.restore(m1).has_value());
  EXPECT_EQ(store.presence(m1).value(), StorePresence::active);
  EXPECT_EQ(fixture::file_text(active), bytes);
  EXPECT_EQ(code_of(store.restore(m1)), "machine_store_not_restorable");
}

TEST_F(MachineStoreTrash, PurgeLeavesTheExactTombstoneAndReservesTheIdentifier) {
  // An active machine cannot be purged in one step.
  EXPECT_EQ(code_of(store.purge(m1, "2026-07-01T00:00:00Z")), "machine_store_not_purgeable");
  ASSERT_TRUE(store.move_to_trash(m1).has_value());
  // Has to be read before the purge, which overwrites this path; the expected hash needs it.
  const std::string trashed = fixture::file_text(store.trash_path(m1));
  ASSERT_TRUE(store.purge(m1, "2026-07-01T00:00:00Z").has_value());
  EXPECT_EQ(store.presence(m1).value(), StorePresence::tombstoned);
  // The expected text is laid out by hand from the reservation's member
  // order; the hash is of the file as it lay in the trash.
  const std::string expected =
      R"({"schema":"machine-tombstone-reservation-v1.0","machine_id":")" + m1.to_string() +
      R"(","deleted_at":"2026-07-01T00:00:00Z","prior_archive_hash":")" + base::sha256(trashed) +
      R"(","last_display":{"display_name":"Ultra )"
      "\xc3\xa9"
      R"(","notes":""}})";
  // Comparing the whole text fixes the member order, the absence of whitespace and é as raw bytes.
  // Those bytes stand in an ordinary literal above because a raw one would keep the backslashes as
  // text.
  EXPECT_EQ(fixture::file_text(store.trash_path(m1)), expected);
  EXPECT_TRUE(fs::exists(store.lock_path(m1)));

  EXPECT_EQ(code_of(store.create({fixture::machine_with_id(m1), {}})),
            "machine_id_already_reserved");
  EXPECT_EQ(code_of(store.restore(m1)), "machine_store_not_restorable");
  // The tombstone causes this refusal, not the empty time, which purge accepts for a trashed
  // machine.
  EXPECT_EQ(code_of(store.purge(m1, "")), "machine_store_not_purgeable");
  EXPECT_EQ(code_of(store.move_to_trash(m1)), "machine_store_not_active");
}

TEST_F(MachineStoreTrash, EmptyDeletedAtIsWrittenAsItComes) {
  ASSERT_TRUE(store.move_to_trash(m1).has_value());
  ASSERT_TRUE(store.purge(m1, "").has_value());
  const auto tombstone = document::Json::parse(fixture::file_text(store.trash_path(m1)));
  EXPECT_EQ(tombstone["deleted_at"], "");
}

TEST_F(MachineStoreTrash, OnlyActiveMachinesGoToTheTrash) {
  const base::MachineId other{0x00bb00bb00bb00bbULL, 0x2};
  EXPECT_EQ(code_of(store.move_to_trash(other)), "machine_store_not_active");
  // Conflicted: files in both places; nothing moves.
  place(store.trash_path(m1), fixture::machine_with_id(m1));
  const std::string trash_before = fixture::file_text(store.trash_path(m1));
  EXPECT_EQ(code_of(store.move_to_trash(m1)), "machine_store_not_active");
  EXPECT_EQ(fixture::file_text(store.trash_path(m1)), trash_before);
  // Leaves the machine plainly active again, so the next refusal can only come from the lock.
  fs::remove(store.trash_path(m1));

  // The lock is held by this variable until the test ends, so it must stay in scope across the
  // call below.
  auto held = store_detail::acquire_lock(store.lock_path(m1));
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(code_of(store.move_to_trash(m1)), "writer_lock_contended");
}

}  // namespace
}  // namespace orvel::machine
