// The machine store's writes and reads of active machines, with the
// preparation session, concurrent readers and two writing processes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "machine/machine.hpp"
#include "store_fixture.hpp"
#include "support/scripted_entropy.hpp"

namespace orvel::machine {
namespace {

namespace fs = std::filesystem;

using fixture::code_of;

// Drives the store's writes of active machines and the reads that depend on them, first alone and
// then with a reader thread or a second process. A test usually calls create(), changes the
// archive that stored() returns and hands it back to the store, then compares generation and file
// bytes. The rule behind most checks is that a successful save or append raises the stored
// generation by one, while a refused one leaves the file as it was.
class MachineStoreWrites : public ::testing::Test, public fixture::StoreFolder {
 protected:
  static inline const base::MachineId m1{0x00aa00aa00aa00aaULL, 0x1};

  SavedMachineArchive stored() { return store.load_active(m1).value().archive; }
  // The machine has one alignment event whatever the arguments. On failure the ASSERT leaves just
  // this helper, and the calling test goes on.
  void create(std::uint64_t generation = 1, std::size_t revisions = 2) {
    SavedMachine m = fixture::machine_with_id(m1, revisions, 1);
    m.generation = generation;
    ASSERT_TRUE(store.create({m, {}}).has_value());
  }
};

TEST_F(MachineStoreWrites, SessionCreateSaveRoundTrip) {
  test_support::ScriptedEntropy entropy;
  base::IdGenerator generator = entropy.generator();
  MachinePrepSession session = MachinePrepSession::create_new({"Bench", ""}, Configuration{});
  const auto first = session.build_snapshot(generator, "2026-05-01T08:00:00Z").value();
  const auto created = store.create(first);
  ASSERT_TRUE(created.has_value());
  EXPECT_TRUE(created->warnings.empty());
  const base::MachineId id = first.machine.machine_id;
  // Kept to compare with the last good copy once the second save has replaced the active file.
  const std::string first_bytes = fixture::file_text(store.active_path(id));

  // The session is given the archive as the store wrote it before it builds another snapshot, so
  // the second one continues the stored machine instead of starting a new one.
  ASSERT_TRUE(session.accept_saved(store.load_active(id).value().archive));
  EXPECT_EQ(session.machine_id(), id);
  ASSERT_TRUE(session.set_gear(120));
  const auto second = session.build_snapshot(generator, "2026-05-02T08:00:00Z").value();
  ASSERT_TRUE(store.save(second).has_value());

  const SavedMachine now = store.load_active(id).value().archive.machine;
  EXPECT_EQ(now.generation, 2u);
  ASSERT_EQ(now.revisions.size(), 2u);
  EXPECT_EQ(std::get<Configuration>(now.revisions[1].configuration).gear_count, 120u);
  // The save keeps the file it replaces, byte for byte, as the last good copy.
  EXPECT_EQ(fixture::file_text(archive::last_good_path(store.active_path(id))), first_bytes);
  EXPECT_FALSE(fs::exists(store.recovery_path(id)));
}

TEST_F(MachineStoreWrites, GenerationsAreTheStoresToDecide) {
  SavedMachine zero = fixture::machine_with_id(m1);
  zero.generation = 0;
  // A machine of generation 0 is not a valid machine, yet create raises it
  // to 1 before it is encoded.
  ASSERT_TRUE(store.create({zero, {}}).has_value());
  EXPECT_EQ(stored().machine.generation, 1u);

  const base::MachineId m2{0x00aa00aa00aa00aaULL, 0x2};
  SavedMachine seven = fixture::machine_with_id(m2);
  seven.generation = 7;
  ASSERT_TRUE(store.create({seven, {}}).has_value());
  // create raises 0 to 1 but keeps any other generation it is given, here 7.
  EXPECT_EQ(store.load_active(m2).value().archive.machine.generation, 7u);
  EXPECT_EQ(code_of(store.create({seven, {}})), "machine_id_already_reserved");

  SavedMachine stale = seven;
  // The caller's number is out of date on purpose. The store counts on from its own 7 to 8, not
  // from 1 to 2.
  stale.generation = 1;
  ASSERT_TRUE(store.save({stale, {}}).has_value());
  EXPECT_EQ(store.load_active(m2).value().archive.machine.generation, 8u);
}

TEST_F(MachineStoreWrites, RewrittenHistoryAndExhaustedGenerationWriteNothing) {
  create(5, 2);
  const std::string before = fixture::file_text(store.active_path(m1));
  SavedMachineArchive shorter = stored();
  shorter.machine.revisions.pop_back();
  // The current revision is moved back and the events are cleared so that the shortened machine
  // does not refer to the removed revision. What is left to refuse is the break with the stored
  // history.
  shorter.machine.current_configuration_revision_id =
      shorter.machine.revisions.back().configuration_revision_id;
  shorter.machine.alignment_events.clear();
  EXPECT_EQ(code_of(store.save(shorter)), "immutable_history_revision_removed");
  EXPECT_EQ(fixture::file_text(store.active_path(m1)), before);

  const base::MachineId last{0x00aa00aa00aa00aaULL, 0x3};
  SavedMachine full = fixture::machine_with_id(last, 1, 0);
  // create stores the highest value as it is. One more would wrap to 0, so both kinds of write
  // below must refuse.
  full.generation = UINT64_MAX;
  ASSERT_TRUE(store.create({full, {}}).has_value());
  const std::string at_max = fixture::file_text(store.active_path(last));
  EXPECT_EQ(code_of(store.save({full, {}})), "machine_generation_exhausted");
  EXPECT_EQ(code_of(store.append_alignment(last, fixture::event(9, 1))),
            "machine_generation_exhausted");
  EXPECT_EQ(fixture::file_text(store.active_path(last)), at_max);
  // The refusal comes before a last good copy is made, so nothing at all was written.
  EXPECT_FALSE(fs::exists(archive::last_good_path(store.active_path(last))));
}

TEST_F(MachineStoreWrites, AlignmentEventsAppendOneGenerationEach) {
  create(3, 2);
  const std::string before = fixture::file_text(store.active_path(m1));
  ASSERT_TRUE(store.append_alignment(m1, fixture::event(5, 2)).has_value());
  ASSERT_TRUE(store.append_alignment(m1, fixture::event(6, 1, false)).has_value());
  const SavedMachine now = stored().machine;
  // Two appends take the generation from 3 to 5, and the one event from create() becomes three.
  EXPECT_EQ(now.generation, 5u);
  ASSERT_EQ(now.alignment_events.size(), 3u);
  EXPECT_EQ(now.alignment_events[1], fixture::event(5, 2));
  EXPECT_EQ(now.alignment_events[2], fixture::event(6, 1, false));
  // An append does not touch last_saved_at, although it raises the generation.
  EXPECT_EQ(now.last_saved_at, fixture::machine(1).last_saved_at);

  const std::string after = fixture::file_text(store.active_path(m1));
  EXPECT_EQ(code_of(store.append_alignment(m1, fixture::event(5, 2))),
            "duplicate_machine_alignment_event");
  // The machine has two revisions, so an event for revision 40 has nothing to refer to.
  AlignmentEvent wrong_revision = fixture::event(7, 40);
  EXPECT_EQ(code_of(store.append_alignment(m1, wrong_revision)), "invalid_machine_alignment_event");
  // Neither refused append changed a byte; the line after it guards against a comparison of files
  // that never changed.
  EXPECT_EQ(fixture::file_text(store.active_path(m1)), after);
  EXPECT_NE(after, before);
}

TEST_F(MachineStoreWrites, TrashedOrMissingMachinesAreNotActive) {
  create();
  fs::create_directories(store.trash_path(m1).parent_path());
  // Moves the file by hand, so the store can learn of the change only from the disk.
  fs::rename(store.active_path(m1), store.trash_path(m1));
  const auto saved = store.save(SavedMachineArchive{fixture::machine_with_id(m1), {}});
  EXPECT_EQ(code_of(saved), "machine_store_not_active");
  EXPECT_EQ(saved.error()[0].subject, m1.to_string());
  EXPECT_EQ(code_of(store.append_alignment(m1, fixture::event(1, 1))), "machine_store_not_active");
  EXPECT_EQ(code_of(store.load_active(m1)), "machine_store_not_active");
}

TEST_F(MachineStoreWrites, ResolveStateTable) {
  create(1, 2);
  const auto current = stored().machine.current_configuration_revision_id;
  const FrozenPin pin = store.freeze(m1, current).value();
  EXPECT_EQ(pin.last_known_store->locator_hint, archive_filename(m1));
  // The pin records the size of the archive file at the time of the freeze, and its locator is a
  // bare file name, not a path.
  EXPECT_EQ(pin.last_known_store->expected_archive_size, fs::file_size(store.active_path(m1)));
  EXPECT_EQ(store.resolve(pin).value(), LinkState::present_matching);

  FrozenPin wrong_hash = pin;
  // Swaps the last digit for another valid one, so the hash stays well formed and the answer is a
  // mismatch, not an error.
  wrong_hash.configuration_hash.back() = wrong_hash.configuration_hash.back() == '0' ? '1' : '0';
  EXPECT_EQ(store.resolve(wrong_hash).value(), LinkState::hash_mismatch);
  FrozenPin unknown_revision = pin;
  // Flipping bits in the low half gives an identifier that no revision has. That too is reported
  // as a hash mismatch, not as absent.
  unknown_revision.configuration_revision_id.low ^= 0xf0;
  EXPECT_EQ(store.resolve(unknown_revision).value(), LinkState::hash_mismatch);
  FrozenPin detached = pin;
  detached.machine_id.reset();
  EXPECT_EQ(store.resolve(detached).value(), LinkState::detached);
  FrozenPin malformed = pin;
  // A prefix without digits is a malformed pin, which gives an error where the cases above give a
  // state.
  malformed.configuration_hash = "sha256:";
  EXPECT_EQ(code_of(store.resolve(malformed)), "invalid_machine_configuration_hash");

  SavedMachineArchive next = stored();
  next.machine.revisions.push_back(fixture::revision(3, 72));
  next.machine.current_configuration_revision_id =
      next.machine.revisions.back().configuration_revision_id;
  ASSERT_TRUE(store.save(next).has_value());
  // The pinned revision is still in the machine but is no longer the current one.
  EXPECT_EQ(store.resolve(pin).value(), LinkState::newer_available);

  // Kept to undo the damage, so that the later states start from a good archive.
  const std::string good = fixture::file_text(store.active_path(m1));
  fixture::write_text(store.active_path(m1), "garbage");
  EXPECT_EQ(store.resolve(pin).value(), LinkState::unreadable);
  fixture::write_text(store.active_path(m1), good);
  fs::rename(store.active_path(m1), store.trash_path(m1));
  // For a pin, a machine in the trash already counts as tombstoned, even though the file there is
  // still the full archive.
  EXPECT_EQ(store.resolve(pin).value(), LinkState::tombstoned);
  fs::remove(store.trash_path(m1));
  EXPECT_EQ(store.resolve(pin).value(), LinkState::absent);

  EXPECT_EQ(code_of(store.freeze(m1, current)), "machine_store_not_active");
}

TEST_F(MachineStoreWrites, ALeftoverRecoveryFileIsAWarningOfACommittedWrite) {
  create();
  // A folder with content where the recovery file goes cannot be removed.
  fs::create_directories(store.recovery_path(m1) / "held");
  const auto appended = store.append_alignment(m1, fixture::event(3, 2));
  // The event is already stored when the cleanup fails, so the call has to succeed; an error would
  // invite a second append, which is refused as a duplicate.
  ASSERT_TRUE(appended.has_value()) << appended.error()[0].message_key;
  ASSERT_FALSE(appended->warnings.empty());
  EXPECT_EQ(appended->warnings[0].severity, base::Severity::warning);
  EXPECT_EQ(stored().machine.generation, 2u);
  EXPECT_EQ(stored().machine.alignment_events.size(), 2u);

  fs::remove_all(store.recovery_path(m1));
  // An ordinary recovery file is removed by the save without a warning.
  fixture::write_text(store.recovery_path(m1), "autosave");
  const auto saved = store.save(stored());
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->warnings.empty());
  EXPECT_FALSE(fs::exists(store.recovery_path(m1)));
}

TEST_F(MachineStoreWrites, ReadersNeverSeeAPartialArchive) {
  create();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Loaded once and saved 60 times with the same old generation, which works because the store
    // counts from its own number.
    SavedMachineArchive archive = stored();
    for (int i = 1; i <= 60; ++i) {
      archive.machine.display.display_name = std::to_string(i);
      EXPECT_TRUE(store.save(archive).has_value());
    }
    done = true;
  });
  int reads = 0;
  std::uint64_t last_generation = 0;
  // Reads for as long as the writer runs, and at least ten times if it finishes early.
  while (!done || reads < 10) {
    const auto loaded = store.load_active(m1);
    ASSERT_TRUE(loaded.has_value()) << loaded.error()[0].message_key;
    // Equal is allowed, since several reads can fall between two saves; going backwards is not.
    EXPECT_GE(loaded->archive.machine.generation, last_generation);
    last_generation = loaded->archive.machine.generation;
    ++reads;
  }
  writer.join();
  // One from create() plus 60 saves.
  EXPECT_EQ(stored().machine.generation, 61u);
}

// Two processes append revisions to one machine. Every save either lands (its
// revision is in the final machine and counts one generation) or is refused
// whole (the lock is taken, or the machine moved on under it).
TEST_F(MachineStoreWrites, TwoProcessesNeverLoseAnUpdate) {
  create(1, 1);
  // Tries twelve appends and returns how many landed, or -1 on an unexpected refusal or a failed
  // pipe write. Each landed one is also sent down the pipe. A refused attempt is not repeated; the
  // loop goes on to the next number.
  const auto run = [&](std::uint64_t tag, int write_fd) {
    int landed = 0;
    for (std::uint64_t i = 1; i <= 12; ++i) {
      const auto loaded = store.load_active(m1);
      if (!loaded) continue;
      SavedMachineArchive next = loaded->archive;
      ConfigurationRevision revision = fixture::revision(1, 96 + static_cast<std::uint32_t>(i));
      // The tag differs between the two processes and `i` between attempts, so no two revisions
      // share an identifier.
      revision.configuration_revision_id = {tag, i};
      // The parent is the revision that was current when the machine was loaded. If the other
      // process saves in between, this chain no longer matches the stored one and the save is
      // refused.
      revision.parent_configuration_revision_id = next.machine.current_configuration_revision_id;
      next.machine.revisions.push_back(revision);
      next.machine.current_configuration_revision_id = revision.configuration_revision_id;
      const auto saved = store.save(next);
      if (saved) {
        ++landed;
        const std::uint64_t word = i;
        if (::write(write_fd, &word, sizeof word) != sizeof word) return -1;
      } else {
        const std::string code = saved.error()[0].code.string();
        // These three codes are the normal results of losing the race. Anything else ends the run
        // as a failure.
        if (code != "writer_lock_contended" && code != "immutable_history_revision_rewritten" &&
            code != "immutable_history_revision_order_changed") {
          return -1;
        }
      }
    }
    return landed;
  };
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The count is at most 12 and fits an exit status, with 255 kept for failure. Leaving through
    // _exit skips the destructors, so the child does not clean up the temporary folder that the
    // parent still uses.
    const int landed = run(0xC, pipe_fds[1]);
    ::close(pipe_fds[1]);
    ::_exit(landed < 0 ? 255 : landed);
  }
  ::close(pipe_fds[1]);
  // run() needs a pipe to write to, but the parent's own count is returned directly. The read end
  // stays open until run() is done, as writing to a pipe without a reader raises SIGPIPE.
  int dummy[2];
  ASSERT_EQ(::pipe(dummy), 0);
  const int parent_landed = run(0xB, dummy[1]);
  ::close(dummy[0]);
  ::close(dummy[1]);
  int status = 0;
  // Waiting before reading cannot block the child: twelve words of 8 bytes are 96 bytes, which a
  // pipe holds.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int child_landed = WEXITSTATUS(status);
  ASSERT_NE(child_landed, 255);
  ASSERT_GE(parent_landed, 0);
  // Both write ends are closed by now, so the reading loop ends at end of file.
  std::uint64_t word = 0;
  int reported = 0;
  while (::read(pipe_fds[0], &word, sizeof word) == sizeof word) ++reported;
  ::close(pipe_fds[0]);
  EXPECT_EQ(reported, child_landed);

  const SavedMachine final_machine = stored().machine;
  // If the parent landed 7 and the child 5, both numbers must be 13. A lost update would leave
  // fewer revisions than reported saves.
  EXPECT_EQ(final_machine.generation, 1u + parent_landed + child_landed);
  EXPECT_EQ(final_machine.revisions.size(), 1u + parent_landed + child_landed);
  // Rules out a run in which every save was refused and the sums above agree trivially.
  EXPECT_GT(parent_landed + child_landed, 0);
}

}  // namespace
}  // namespace orvel::machine
