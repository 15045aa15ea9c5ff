// The machine store's export and import.

#include <gtest/gtest.h>

#include "base/base.hpp"
#include "machine/detail/store_files.hpp"
#include "store_fixture.hpp"
#include "support/scripted_entropy.hpp"

namespace orvel::machine {
namespace {

namespace fs = std::filesystem;
using document::Json;

using fixture::code_of;

// Takes one machine through export and import and checks what the store answers and what it leaves
// on disk. SetUp stores m1 with two revisions and two alignment events and makes a folder beside
// the store. The tests write an archive file there and read it back with `same`, which keeps the
// machine's identity, or `as_new`, which gives it fresh identifiers. Refusals are compared by
// their first diagnostic code, successes by the stored bytes or the reloaded machine. A second
// StoreFolder stands in where the importing store must not know the machine yet.
class MachineStoreExchange : public ::testing::Test, public fixture::StoreFolder {
 protected:
  static inline const base::MachineId m1{0x00cc00cc00cc00ccULL, 0x1};

  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so the tests can take m1 as stored and
    // active.
    ASSERT_TRUE(store.create({fixture::machine_with_id(m1, 2, 2), {}}).has_value());
    outside = folder.path() / "outside";
    fs::create_directories(outside);
  }
  // The two options carry different times so that a test can tell which import wrote a date:
  // `same` shows up in last_saved_at, `as_new` in created_at.
  ImportOptions same{false, "2026-08-01T00:00:00Z"};
  ImportOptions as_new{true, "2026-08-02T00:00:00Z"};
  // Declared ahead of `generator` because members are initialised in declaration order and the
  // generator is made from it.
  test_support::ScriptedEntropy entropy;
  base::IdGenerator generator = entropy.generator();
  fs::path outside;
};

TEST_F(MachineStoreExchange, ExportCopiesBytesAndRefusesDestinationsInsideTheStore) {
  const fs::path exported = outside / "copy.kormachine";
  ASSERT_TRUE(store.export_to(m1, exported).has_value());
  EXPECT_EQ(fixture::file_text(exported), fixture::file_text(store.active_path(m1)));
  ASSERT_TRUE(store.export_to(m1, exported).has_value());  // replaces

  // Gives the store a second spelling whose text lies under `outside` although the place it leads
  // to is the store.
  fs::create_symlink(store.root(), outside / "link-to-store");
  // Covers a direct child, the trash, a path whose parent folders do not exist, a path through the
  // link, a path that leaves and re-enters by "..", and the root itself. A plain comparison of
  // path prefixes would get some of these wrong.
  for (const fs::path& inside :
       {store.root() / "x.kormachine", store.root() / "trash" / "x.kormachine",
        store.root() / "new" / "deeper" / "x.kormachine", outside / "link-to-store" / "x",
        store.root() / ".." / "store" / "x", store.root()}) {
    EXPECT_EQ(code_of(store.export_to(m1, inside)), "machine_export_destination_inside_store")
        << inside;
  }
  // A store reached itself through a link is still the store.
  MachineStore linked(outside / "link-to-store");
  // Here the store is opened through the link and the destination is spelled directly, the reverse
  // of the linked case above.
  EXPECT_EQ(code_of(linked.export_to(m1, store.root() / "y")),
            "machine_export_destination_inside_store");
  // The folder that holds the store is a valid destination; what counts is lying inside the root,
  // not being near it.
  EXPECT_TRUE(store.export_to(m1, store.root().parent_path() / "beside.kormachine").has_value());

  ASSERT_TRUE(store.move_to_trash(m1).has_value());
  EXPECT_EQ(code_of(store.export_to(m1, outside / "trashed.kormachine")),
            "machine_store_not_active");
  // The refusal comes without an empty or partial file left at the destination.
  EXPECT_FALSE(fs::exists(outside / "trashed.kormachine"));
}

TEST_F(MachineStoreExchange, ImportAsTheSameMachine) {
  const fs::path exported = outside / "copy.kormachine";
  ASSERT_TRUE(store.export_to(m1, exported).has_value());
  // Taken before the import, so the comparison below shows that an unchanged import does not
  // rewrite the file or raise the generation.
  const std::string stored = fixture::file_text(store.active_path(m1));
  auto result = store.import_from(exported, generator, same);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->disposition, ImportDisposition::unchanged_active);
  EXPECT_EQ(fixture::file_text(store.active_path(m1)), stored);

  // The same file is still recognised when the machine is in the trash, and the import reports
  // that without restoring it.
  ASSERT_TRUE(store.move_to_trash(m1).has_value());
  EXPECT_EQ(store.import_from(exported, generator, same)->disposition,
            ImportDisposition::unchanged_trashed);
  // After the purge there is no machine left to match, and the file that was accepted twice above
  // is refused as a conflicting history.
  ASSERT_TRUE(store.purge(m1, "2026-08-01T00:00:00Z").has_value());
  EXPECT_EQ(code_of(store.import_from(exported, generator, same)),
            "machine_import_history_conflict");

  // Into a store that does not have it: one generation more, an import record.
  fixture::StoreFolder other;
  const auto imported = other.store.import_from(exported, generator, same);
  ASSERT_TRUE(imported.has_value());
  EXPECT_EQ(imported->disposition, ImportDisposition::imported);
  const SavedMachine m = other.store.load_active(m1).value().archive.machine;
  // The exported machine was at generation 1, so the imported one is at 2.
  EXPECT_EQ(m.generation, 2u);
  EXPECT_EQ(m.last_saved_at, same.recorded_at);
  // The creation date travels with the machine, while last_saved_at becomes the time given for the
  // import.
  EXPECT_EQ(m.created_at, fixture::machine(1).created_at);
  const ProvenanceRecord& record = m.provenance.back();
  EXPECT_EQ(record.kind, ProvenanceKind::import);
  // The machine kept its identifiers, so there are no old and new pairs to record.
  EXPECT_TRUE(record.source_ids.empty());
  // The hash is that of the file as read, not of the archive now stored, which differs by its
  // generation and this very record.
  EXPECT_EQ(record.source_hash, base::sha256(fixture::file_text(exported)));
  EXPECT_EQ(record.original_filename, "copy.kormachine");
  EXPECT_EQ(record.source_media_type, "application/vnd.korvand.machine");
}

TEST_F(MachineStoreExchange, ImportOfADifferentHistoryConflicts) {
  const fs::path exported = outside / "copy.kormachine";
  ASSERT_TRUE(store.export_to(m1, exported).has_value());
  // The stored machine gets a third revision after the export. The current revision has to be
  // moved along with it, so that the saved machine is up to date in itself.
  SavedMachineArchive longer = store.load_active(m1)->archive;
  longer.machine.revisions.push_back(fixture::revision(3, 72));
  longer.machine.current_configuration_revision_id =
      longer.machine.revisions.back().configuration_revision_id;
  ASSERT_TRUE(store.save(longer).has_value());
  // The file holds the first two of the three stored revisions. Being merely older is enough for a
  // conflict; the import neither rolls the machine back nor reports it unchanged.
  EXPECT_EQ(code_of(store.import_from(exported, generator, same)),
            "machine_import_history_conflict");
}

TEST_F(MachineStoreExchange, ImportRefusals) {
  const fs::path exported = outside / "copy.kormachine";
  ASSERT_TRUE(store.export_to(m1, exported).has_value());
  // The time is demanded even though this file, with a time given, would leave the store
  // unchanged.
  EXPECT_EQ(code_of(store.import_from(exported, generator, {false, ""})),
            "machine_import_recorded_at_required");
  fixture::write_text(outside / "garbage", "garbage");
  // With both the file and the time at fault, the file's error has to win, which fixes the order
  // of the two checks.
  EXPECT_NE(code_of(store.import_from(outside / "garbage", generator, {false, ""})),
            "machine_import_recorded_at_required");
  // The link leads to a good archive, so the refusal is due to the link alone.
  fs::create_symlink(exported, outside / "link.kormachine");
  EXPECT_EQ(code_of(store.import_from(outside / "link.kormachine", generator, same)),
            "machine_import_file_open_failed");
  // An empty store is used so that the import has a machine to write, and the bad time would end
  // up in it.
  fixture::StoreFolder other;
  EXPECT_EQ(code_of(other.store.import_from(exported, generator, {false, "yesterday"})),
            "invalid_machine_archive_timestamp");
  EXPECT_TRUE(other.store.discover().value().empty());
}

TEST_F(MachineStoreExchange, ImportAsNewTwiceGivesTwoFreshMachines) {
  // Unknown members naming source identifiers, so the kept texts are checked too.
  fixture::Texts texts = fixture::texts_of(
      archive::read_file(store.active_path(m1), archive::Limits{}, fixture::test_context())
          .value());
  Json events = Json::parse(texts.at("documents/alignment_events.json"));
  // Kept for the last check of the test, which needs the identifier as it was before the import.
  const std::string first_event = events["events"][0]["alignment_event_id"];
  events["events"][0]["x_link"] = m1.to_string();
  // One unknown member sits inside an event and one at the top of the document, so both depths are
  // covered, one with a machine identifier and one with a revision identifier.
  events["x_current"] = events["events"][1]["configuration_revision_id"];
  texts["documents/alignment_events.json"] = events.dump();
  // Has to follow the edit and precede the packing, so that the catalog agrees with the changed
  // text.
  fixture::refresh_catalog(texts);
  const fs::path source = outside / "source.kormachine";
  const archive::Bytes zip = fixture::zip_of(texts);
  fixture::write_text(source, document::as_string(zip));

  const auto first = store.import_from(source, generator, as_new);
  // File, options and generator are the same as in the first import; the second machine differs
  // because the generator has moved on.
  const auto second = store.import_from(source, generator, as_new);
  ASSERT_TRUE(first.has_value()) << first.error()[0].message_key;
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->disposition, ImportDisposition::imported_as_new);
  EXPECT_NE(first->machine_id, second->machine_id);
  EXPECT_NE(first->machine_id, m1);

  const SavedMachine source_machine =
      decode(zip, archive::Limits{}, DocumentLimits{}).value().archive.machine;
  std::vector<std::string> source_ids{source_machine.machine_id.to_string()};
  for (const auto& r : source_machine.revisions) {
    source_ids.push_back(r.configuration_revision_id.to_string());
  }
  for (const auto& e : source_machine.alignment_events) {
    source_ids.push_back(e.alignment_event_id.to_string());
  }
  for (const auto& p : source_machine.provenance) source_ids.push_back(p.provenance_id.to_string());

  for (const base::MachineId id : {first->machine_id, second->machine_id}) {
    const SavedMachineArchive imported = store.load_active(id).value().archive;
    EXPECT_EQ(imported.machine.generation, 1u);
    EXPECT_EQ(imported.machine.created_at, as_new.recorded_at);
    const ProvenanceRecord& record = imported.machine.provenance.back();
    EXPECT_EQ(record.kind, ProvenanceKind::import_as_new);
    // One binding for the machine, two for its revisions, two for its events and one for its
    // provenance record: six in all.
    EXPECT_EQ(record.source_ids.size(), 1u + 2u + 2u + 1u);
    // Outside the import record's bindings no source identifier remains in
    // any member of the stored file.
    fixture::Texts stored = fixture::texts_of(
        archive::read_file(store.active_path(id), archive::Limits{}, fixture::test_context())
            .value());
    Json provenance = Json::parse(stored.at("documents/provenance.json"));
    // The bindings name the old identifiers on purpose, so they are taken out before the search;
    // otherwise every hit would be expected.
    for (Json& r : provenance["records"]) r.erase("source_ids");
    stored["documents/provenance.json"] = provenance.dump();
    for (const auto& [name, text] : stored) {
      for (const std::string& old : source_ids) {
        EXPECT_EQ(text.find(old), std::string::npos) << name << " still names " << old;
      }
    }
    const Json kept_events = Json::parse(stored.at("documents/alignment_events.json"));
    // The unknown member must be rewritten to the new machine, not just dropped, which the search
    // above could not tell apart.
    EXPECT_EQ(kept_events["events"][0]["x_link"], id.to_string());
    EXPECT_NE(kept_events["events"][0]["alignment_event_id"], first_event);
  }
}

// A copy made by an import as new names its source's identifiers in its own
// record's bindings, and the assigned side is the copy's identifiers. When
// that copy is imported as new in turn, those earlier bindings are history:
// they stay exactly as recorded, in the machine and in the stored text.
TEST_F(MachineStoreExchange, ImportAsNewKeepsTheBindingsOfEarlierImports) {
  const fs::path exported = outside / "copy.kormachine";
  ASSERT_TRUE(store.export_to(m1, exported).has_value());
  const auto first = store.import_from(exported, generator, as_new);
  ASSERT_TRUE(first.has_value()) << first.error()[0].message_key;
  const fs::path again = outside / "again.kormachine";
  ASSERT_TRUE(store.export_to(first->machine_id, again).has_value());
  const auto second = store.import_from(again, generator, as_new);
  ASSERT_TRUE(second.has_value()) << second.error()[0].message_key;

  const std::vector<ProvenanceRecord> before =
      store.load_active(first->machine_id).value().archive.machine.provenance;
  const std::vector<ProvenanceRecord> after =
      store.load_active(second->machine_id).value().archive.machine.provenance;
  ASSERT_EQ(after.size(), before.size() + 1);
  // The newest record belongs to the second import, so the one before it is the first import's.
  // With one record in m1, `before` has two and `after` three, and index 1 is the same record in
  // both.
  const ProvenanceRecord& earlier = after[after.size() - 2];
  EXPECT_EQ(earlier.kind, ProvenanceKind::import_as_new);
  EXPECT_EQ(earlier.source_ids, before.back().source_ids);
  ASSERT_FALSE(earlier.source_ids.empty());
  EXPECT_EQ(earlier.source_ids[0].source_id, SourceId(m1));
  // If the second import replaced identifiers here as it does elsewhere, this would name the
  // second copy instead of the first.
  EXPECT_EQ(earlier.source_ids[0].assigned_id, SourceId(first->machine_id));

  // Reads the provenance document itself rather than the decoded machine. Parsing and dumping both
  // sides leaves spacing out of the comparison.
  const auto bindings_text = [&](base::MachineId id, std::size_t index) {
    const fixture::Texts stored = fixture::texts_of(
        archive::read_file(store.active_path(id), archive::Limits{}, fixture::test_context())
            .value());
    return Json::parse(stored.at("documents/provenance.json"))["records"][index]["source_ids"]
        .dump();
  };
  EXPECT_EQ(bindings_text(second->machine_id, after.size() - 2),
            bindings_text(first->machine_id, before.size() - 1));
}

TEST_F(MachineStoreExchange, FileNamesThatAreNotUtf8AreRecordedWithReplacements) {
  EXPECT_EQ(store_detail::filename_utf8("/a/caf\xc3\xa9.kormachine"), "caf\xc3\xa9.kormachine");
  // 0xff cannot occur in UTF-8 and becomes one U+FFFD. The pair c0 af is an overlong form of "/",
  // and each of its bytes is replaced, so no slash can appear in the name.
  EXPECT_EQ(store_detail::filename_utf8("/a/x\xff"
                                        "y\xc0\xaf.k"),
            "x\xef\xbf\xbdy\xef\xbf\xbd\xef\xbf\xbd.k");
  // The file on disk really carries the raw byte; only the recorded name is altered.
  const fs::path exported = outside / "m\xfe.kormachine";
  ASSERT_TRUE(store.export_to(m1, exported).has_value());
  const auto imported = store.import_from(exported, generator, as_new);
  ASSERT_TRUE(imported.has_value()) << imported.error()[0].message_key;
  EXPECT_EQ(
      store.load_active(imported->machine_id)->archive.machine.provenance.back().original_filename,
      "m\xef\xbf\xbd.kormachine");
}

}  // namespace
}  // namespace orvel::machine
