// The machine store's layout: presence, discovery, tombstones and locks.

#include <gtest/gtest.h>

#include "machine/detail/store_files.hpp"
#include "store_fixture.hpp"
#include "support/mutation.hpp"

namespace orvel::machine {
namespace {

namespace fs = std::filesystem;
using document::Json;

// Checks how the store reads its own folder: where files lie, what state a machine is in, which
// machines are listed, which tombstones hold and how writers lock each other out. Most tests put
// files straight at the store's paths, past its write calls, which lets them build states such as
// a machine that is active and trashed at once. tombstone() supplies a valid text that later tests
// damage one key at a time, and a mutation run at the end damages it at random.
const base::MachineId a{0x0123456789abcdefULL, 0x1111111111111111ULL};
// Both identifiers share their high half, so sorting them is decided by the low half, with `a`
// first.
const base::MachineId b{0x0123456789abcdefULL, 0x2222222222222222ULL};

// The default hash is the prefix plus 64 times 'z', which no hex digest contains. It is still
// accepted below, so the check covers prefix and length but not the digits.
std::string tombstone(base::MachineId id,
                      const std::string& hash = "sha256:" + std::string(64, 'z')) {
  Json t = Json::object();
  t["schema"] = "machine-tombstone-reservation-v1.0";
  t["machine_id"] = id.to_string();
  t["deleted_at"] = "2026-01-01T00:00:00Z";
  t["prior_archive_hash"] = hash;
  t["last_display"] = {{"display_name", "x"}, {"notes", ""}};
  return t.dump();
}

class MachineStoreLayout : public ::testing::Test, public fixture::StoreFolder {};

TEST_F(MachineStoreLayout, PathsFollowTheLayout) {
  const std::string text = a.to_string();
  const fs::path root = store.root();
  EXPECT_EQ(store.active_path(a), root / (text + ".kormachine"));
  EXPECT_EQ(store.trash_path(a), root / "trash" / (text + ".kormachine"));
  EXPECT_EQ(store.lock_path(a), root / "locks" / (text + ".lock"));
  // The suffix is added to the full archive name, so the result does not end in ".kormachine".
  EXPECT_EQ(store.recovery_path(a), root / "recovery" / (text + ".kormachine.autosave"));
}

TEST_F(MachineStoreLayout, MissingRootIsEmptyAndNothingIsCreated) {
  EXPECT_TRUE(store.discover().value().empty());
  EXPECT_EQ(store.presence(a).value(), StorePresence::absent);
  // Comes after both reads, because a read that created the root would show up here.
  EXPECT_FALSE(fs::exists(store.root()));
}

TEST_F(MachineStoreLayout, PresenceTable) {
  // `arrange` builds the files of one case from an empty state; the name goes into the failure
  // text, as one loop runs all cases.
  struct Case {
    std::string_view name;
    std::function<void()> arrange;
    StorePresence expected;
  };
  const Case cases[] = {
      {"absent", [] {}, StorePresence::absent},
      {"active", [&] { place(store.active_path(a), fixture::machine_with_id(a)); },
       StorePresence::active},
      {"trashed", [&] { place(store.trash_path(a), fixture::machine_with_id(a)); },
       StorePresence::trashed},
      {"tombstoned",
       [&] {
         // A tombstone uses the same path as a trashed archive, so the store has to tell the two
         // apart by content.
         fs::create_directories(store.trash_path(a).parent_path());
         fixture::write_text(store.trash_path(a), tombstone(a));
       },
       StorePresence::tombstoned},
      {"short tombstone hash",
       [&] {
         // With 63 digits the text is one short. A damaged tombstone counts as unreadable, not as
         // trashed or absent.
         fs::create_directories(store.trash_path(a).parent_path());
         fixture::write_text(store.trash_path(a), tombstone(a, "sha256:" + std::string(63, 'a')));
       },
       StorePresence::unreadable},
      {"both",
       [&] {
         // Two good archives of one machine are not settled in favour of either place.
         place(store.active_path(a), fixture::machine_with_id(a));
         place(store.trash_path(a), fixture::machine_with_id(a));
       },
       StorePresence::conflicted},
      {"another machine under this name",
       [&] { place(store.active_path(a), fixture::machine_with_id(b)); },
       StorePresence::unreadable},
      {"garbage",
       [&] {
         // write_text is called directly here, so the folder has to be made first; place() does
         // that itself.
         fs::create_directories(store.root());
         fixture::write_text(store.active_path(a), "not a zip");
       },
       StorePresence::unreadable},
      {"folder at the active path", [&] { fs::create_directories(store.active_path(a)); },
       StorePresence::unreadable},
      // A link is never followed by the reader, so it can never be opened:
      // it is reported, not retried until the store is declared changing.
      {"link at the active path",
       [&] {
         // The target is a good archive of the right machine, so nothing but the link can cause
         // the result.
         place(folder.path() / "elsewhere.kormachine", fixture::machine_with_id(a));
         fs::create_directories(store.root());
         fs::create_symlink(folder.path() / "elsewhere.kormachine", store.active_path(a));
       },
       StorePresence::unreadable},
      {"last good copy and temporary only",
       [&] {
         // Neither a backup nor a leftover temporary file makes a machine active, even with good
         // contents.
         place(archive::last_good_path(store.active_path(a)), fixture::machine_with_id(a));
         place(fs::path(store.active_path(a).string() + ".tmp-x"), fixture::machine_with_id(a));
       },
       StorePresence::absent},
  };
  for (const Case& c : cases) {
    // Files of the previous case would change the next one's answer, for example turning trashed
    // into conflicted. It also means the first case runs without a root folder.
    fs::remove_all(store.root());
    c.arrange();
    const auto presence = store.presence(a);
    // Unreadable and conflicted are answers, not errors, so the call has to succeed in every case.
    ASSERT_TRUE(presence.has_value()) << c.name << ": " << presence.error()[0].message_key;
    EXPECT_EQ(*presence, c.expected) << c.name;
  }
}

TEST_F(MachineStoreLayout, DiscoveryListsEveryMachineOnceInOrder) {
  const base::MachineId c{0x0123456789abcdefULL, 0x3333333333333333ULL};
  const base::MachineId d{0x0123456789abcdefULL, 0x4444444444444444ULL};
  // `b` is placed before `a`, so the order checked below cannot come from the order of creation.
  place(store.active_path(b), fixture::machine_with_id(b));
  place(store.active_path(a), fixture::machine_with_id(a));
  place(store.trash_path(a), fixture::machine_with_id(a));
  place(store.trash_path(c), fixture::machine_with_id(c));
  // A link to nowhere, a link that cannot be read, names that are not
  // machines: none of them may stop the listing.
  fs::create_symlink(folder.path() / "nowhere", store.root() / (d.to_string() + ".kormachine"));
  // The high half of `b` contains the letters a to f, so upper case gives a different name. The
  // extension, 11 characters with its dot, is then put back in lower case, leaving the digits as
  // the sole difference.
  std::string upper = archive_filename(b);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  upper.replace(upper.size() - 11, 11, ".kormachine");
  place(store.root() / upper, fixture::machine_with_id(b));
  // An identifier of all zeros does not name a machine, although the file holds a good archive.
  place(store.root() / (std::string(32, '0') + ".kormachine"), fixture::machine_with_id(b));
  // These are the digits of `a` with dashes. A file name must be in the plain form, while a
  // tombstone's machine_id may have dashes or capitals, as the reservation checks show.
  place(store.root() / "01234567-89abcdef-11111111-11111111.kormachine",
        fixture::machine_with_id(a));
  place(archive::last_good_path(store.active_path(b)), fixture::machine_with_id(b));
  fixture::write_text(store.root() / "notes.txt", "hello");

  const auto listed = store.discover();
  ASSERT_TRUE(listed.has_value()) << listed.error()[0].message_key;
  // `a` counts once despite its two files, and the dangling link for `d` is left out altogether.
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].machine_id, a);
  EXPECT_EQ((*listed)[0].presence, StorePresence::conflicted);
  EXPECT_EQ((*listed)[1].machine_id, b);
  EXPECT_EQ((*listed)[1].presence, StorePresence::active);
  EXPECT_EQ((*listed)[2].machine_id, c);
  EXPECT_EQ((*listed)[2].presence, StorePresence::trashed);

  // An unopenable link to a real archive is listed as unreadable beside the
  // others instead of failing the whole listing.
  place(folder.path() / "real.kormachine", fixture::machine_with_id(d));
  // create_symlink fails on an existing path, so the dangling link has to go first.
  fs::remove(store.root() / (d.to_string() + ".kormachine"));
  fs::create_symlink(folder.path() / "real.kormachine",
                     store.root() / (d.to_string() + ".kormachine"));
  const auto again = store.discover();
  ASSERT_TRUE(again.has_value()) << again.error()[0].message_key;
  ASSERT_EQ(again->size(), 4u);
  // `d` has the highest low half and therefore comes last.
  EXPECT_EQ((*again)[3].presence, StorePresence::unreadable);
}

TEST_F(MachineStoreLayout, TombstoneReservationChecks) {
  const fs::path path = folder.path() / "tombstone";
  // Overwrites one file for each text and gives "ok" or the first code, so a check is a single
  // line.
  const auto check = [&](const std::string& text, base::MachineId expected = a) {
    fixture::write_text(path, text);
    const auto result = store_detail::validate_reservation(path, expected);
    return result ? std::string("ok") : result.error()[0].code.string();
  };
  const std::string digits = a.to_string();
  std::string upper = digits;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::string dashed =
      digits.substr(0, 8) + "-" + digits.substr(8, 8) + "-" + digits.substr(16);
  // Changes one key of an otherwise valid tombstone. A discarded value means "remove the key";
  // null could not serve, since it is itself a value that can be stored.
  const auto with = [&](const char* key, const Json& value) {
    Json t = Json::parse(tombstone(a));
    if (value.is_discarded()) {
      t.erase(key);
    } else {
      t[key] = value;
    }
    return t.dump();
  };
  const Json removed(Json::value_t::discarded);
  EXPECT_EQ(check(tombstone(a)), "ok");
  // The deletion time and the last display are optional, and unknown keys are let through.
  EXPECT_EQ(check(with("deleted_at", removed)), "ok");
  EXPECT_EQ(check(with("last_display", removed)), "ok");
  EXPECT_EQ(check(with("extra", 1)), "ok");
  EXPECT_EQ(check(with("machine_id", upper)), "ok");
  EXPECT_EQ(check(with("machine_id", dashed)), "ok");
  EXPECT_EQ(check("[]"), "invalid_machine_tombstone_reservation");
  EXPECT_EQ(check(with("schema", removed)), "invalid_machine_tombstone_reservation");
  EXPECT_EQ(check(with("schema", 5)), "invalid_machine_tombstone_reservation");
  // A zero identifier is refused even when zero is the expected one, so equality alone is not
  // enough.
  EXPECT_EQ(check(with("machine_id", std::string(32, '0')), base::MachineId{}),
            "machine_tombstone_identity_mismatch");
  EXPECT_EQ(check(with("machine_id", b.to_string())), "machine_tombstone_identity_mismatch");
  // A machine_id of the wrong type is reported as a mismatch, not under a code of its own.
  EXPECT_EQ(check(with("machine_id", Json::array())), "machine_tombstone_identity_mismatch");
  // 71 characters is the right total length, 7 for the prefix and 64 for the digits, so this fails
  // on the prefix alone.
  EXPECT_EQ(check(with("prior_archive_hash", std::string(71, 'a'))),
            "invalid_machine_tombstone_hash");
  EXPECT_EQ(check(with("prior_archive_hash", "sha256:" + std::string(63, 'a'))),
            "invalid_machine_tombstone_hash");
  EXPECT_EQ(check(with("prior_archive_hash", "sha256:" + std::string(65, 'a'))),
            "invalid_machine_tombstone_hash");
  EXPECT_EQ(check(with("prior_archive_hash", 7)), "invalid_machine_tombstone_hash");
  // Text that does not parse keeps the JSON reader's code, unlike "[]" above, which parses but is
  // not an object.
  EXPECT_EQ(check("{"), "invalid_json_document");
}

TEST_F(MachineStoreLayout, WriterLocksNeverWaitAndStay) {
  auto held = store_detail::acquire_lock(store.lock_path(a));
  ASSERT_TRUE(held.has_value());
  // The second attempt comes from the same process and is still refused, so the lock belongs to
  // the holder object, not to the process.
  const auto second = store_detail::acquire_lock(store.lock_path(a));
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error()[0].code.text(), "writer_lock_contended");
  EXPECT_TRUE(store_detail::acquire_lock(store.lock_path(b)).has_value());
  // A store writer of the locked machine is refused at once.
  const auto created = store.create(SavedMachineArchive{fixture::machine_with_id(a), {}});
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error()[0].code.text(), "writer_lock_contended");
  // The lock on `b` taken above was a temporary, released at the end of its statement, so this
  // create can take it.
  EXPECT_TRUE(store.create(SavedMachineArchive{fixture::machine_with_id(b), {}}).has_value());
  { auto released = std::move(*held); }
  // The lock was moved into an inner scope and released at its closing brace.
  EXPECT_TRUE(store_detail::acquire_lock(store.lock_path(a)).has_value());
  // Releasing leaves the lock file in place, readable and writable by its owner alone.
  EXPECT_TRUE(fs::exists(store.lock_path(a)));
  EXPECT_EQ(fs::status(store.lock_path(a)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace orvel::machine

namespace orvel::machine {
namespace {

TEST(MachineStoreTombstoneMutation, DamagedReservationsAreRefusedInOrder) {
  fixture::TempFolder folder;
  const fs::path path = folder.path() / "reservation";
  // All three are valid. The last one has another key order, lacks the optional keys and nests
  // extra data.
  const std::vector<std::string> fixtures{
      tombstone(a), tombstone(a, "sha256:" + std::string(64, '0')),
      R"({"machine_id":")" + a.to_string() +
          R"(","schema":"machine-tombstone-reservation-v1.0",)"
          R"("prior_archive_hash":"sha256:)" +
          std::string(64, 'f') + R"(","extra":[1,{"x":null}]})"};
  std::size_t accepted = 0;
  test_support::run_mutations(fixtures, 917, test_support::mutation_runs(2000),
                              [&](std::string_view bytes) {
                                fixture::write_text(path, std::string(bytes));
                                const auto result = store_detail::validate_reservation(path, a);
                                if (result) {
                                  ++accepted;
                                  return;
                                }
                                // A refusal must carry exactly one diagnostic, whichever check
                                // stopped it.
                                ASSERT_EQ(result.error().size(), 1u);
                                EXPECT_TRUE(result.error()[0].message_key.starts_with("machine."));
                              });
  // Without this, a validator that refused everything would pass the test.
  EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace orvel::machine
