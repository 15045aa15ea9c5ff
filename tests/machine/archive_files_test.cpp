// Machine archive files: names, load, the durable save and the import
// history comparison.

#include <gtest/gtest.h>

#include "archive_fixture.hpp"
#include "machine/machine.hpp"
#include "machine_fixture.hpp"
#include "temp_folder.hpp"

namespace orvel::machine {
namespace {

using document::Json;
namespace fs = std::filesystem;

TEST(MachineArchiveFiles, FileNameIsTheIdentifierHighWordFirst) {
  EXPECT_EQ(archive_filename(base::MachineId{0x0123456789abcdefULL, 0xfedcba9876543210ULL}),
            "0123456789abcdeffedcba9876543210.kormachine");
  // Each word is padded to 16 digits on its own, so a small high word and a zero low word still
  // give 32 digits before the extension.
  EXPECT_EQ(archive_filename(base::MachineId{1, 0}),
            "0000000000000001"
            "0000000000000000"
            ".kormachine");
}

class MachineArchiveSave : public ::testing::Test {
 protected:
  fixture::TempFolder folder;
  SavedMachineArchive archive{fixture::machine(2, 1, 1), {}};
  // Members are initialised in declaration order, and this one uses folder and archive, so it has
  // to stay below them.
  fs::path target = folder.path() / archive_filename(archive.machine.machine_id);
};

TEST_F(MachineArchiveSave, SavesLoadsAndKeepsTheLastGoodCopy) {
  ASSERT_TRUE(save_atomic(target, archive, archive::SaveOptions{}, DocumentLimits{}).has_value());
  // Kept as raw text, because the last good copy is later compared with it byte for byte.
  const std::string first = fixture::file_text(target);
  const auto loaded = load(target, archive::Limits{}, DocumentLimits{});
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->archive.machine, archive.machine);

  SavedMachineArchive next = loaded->archive;
  next.machine.generation = 2;
  next.machine.alignment_events.push_back(fixture::event(2, 2));
  archive::SaveOptions keep;
  keep.keep_last_good = true;
  ASSERT_TRUE(save_atomic(target, next, keep, DocumentLimits{}).has_value());
  EXPECT_EQ(fixture::file_text(archive::last_good_path(target)), first);
  EXPECT_EQ(load(target, archive::Limits{}, DocumentLimits{})->archive.machine, next.machine);
  EXPECT_EQ(folder.names().size(), 2u);  // the archive and its last good copy, no temporary
}

TEST_F(MachineArchiveSave, WrongFileNameWritesNothing) {
  // This identifier contains hex letters, so the upper-case name really differs from the right
  // one. With digits alone the two would be equal and the save would not be refused.
  archive.machine.machine_id = base::MachineId{0xabcdef0123456789ULL, 0xfedcba9876543210ULL};
  const std::string right = archive_filename(archive.machine.machine_id);
  std::string upper = right;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The extension is 11 characters long and goes back to lower case, so the case of the digits is
  // the one difference.
  upper.replace(upper.size() - 11, 11, ".kormachine");
  // In turn: the name of another machine, the upper-case digits, the 32 digits without an
  // extension, and no name at all.
  for (const std::string& name :
       {archive_filename(base::MachineId{9, 9}), upper, right.substr(0, 32), std::string()}) {
    const auto result =
        save_atomic(folder.path() / name, archive, archive::SaveOptions{}, DocumentLimits{});
    ASSERT_FALSE(result.has_value()) << name;
    EXPECT_EQ(result.error()[0].code.text(), "machine_archive_filename_mismatch");
    EXPECT_EQ(result.error()[0].subject, fs::path(folder.path() / name).filename().string());
    EXPECT_TRUE(folder.names().empty()) << name;
  }
}

TEST_F(MachineArchiveSave, AFaultAtAnyStageLeavesTheOldFileAndNoTemporary) {
  ASSERT_TRUE(save_atomic(target, archive, archive::SaveOptions{}, DocumentLimits{}).has_value());
  const std::string before = fixture::file_text(target);
  SavedMachineArchive next = archive;
  // The new generation makes the archive differ from the saved one, so a write that slipped
  // through would show in the file's bytes.
  next.machine.generation = 2;
  for (int stage = 0; stage <= 4; ++stage) {
    archive::SaveOptions options;
    // Stages 0, 2 and 4 run with the last good copy switched on, 1 and 3 with it off.
    options.keep_last_good = stage % 2 == 0;
    // Returning nullopt lets the save go on; a diagnostic makes it fail at that stage.
    options.fault_hook = [stage](archive::SaveStage at) -> std::optional<base::Diagnostic> {
      if (static_cast<int>(at) != stage) return std::nullopt;
      return base::raised("machine", "orvel-machine-schema-v1.0", "archive_write_failed");
    };
    const auto result = save_atomic(target, next, options, DocumentLimits{});
    ASSERT_FALSE(result.has_value()) << stage;
    EXPECT_EQ(fixture::file_text(target), before) << stage;
    // Files are not counted here, since a last good copy may be present; each name is tested for
    // being a temporary instead.
    for (const std::string& name : folder.names()) {
      EXPECT_FALSE(archive::is_write_temporary(target, folder.path() / name)) << name;
    }
  }
  // An encoding failure (a removed revision) leaves the file alone as well.
  SavedMachineArchive read = load(target, archive::Limits{}, DocumentLimits{})->archive;
  // What the code clears is the list of alignment events, on an archive that came from load.
  read.machine.alignment_events.clear();
  EXPECT_FALSE(save_atomic(target, read, archive::SaveOptions{}, DocumentLimits{}).has_value());
  EXPECT_EQ(fixture::file_text(target), before);
}

TEST_F(MachineArchiveSave, LoadRefusesWhatIsNotAnArchiveFile) {
  const auto missing = load(target, archive::Limits{}, DocumentLimits{});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error()[0].code.text(), "machine_archive_file_open_failed");
  // A directory under the archive's name exists but cannot be read as a file; the test asks for a
  // failure without fixing its code.
  fs::create_directory(target);
  EXPECT_FALSE(load(target, archive::Limits{}, DocumentLimits{}).has_value());
}

TEST(MachineArchiveImportComparison, UnknownMembersCountOnlyWhenBothWereRead) {
  const SavedMachine m = fixture::machine(2, 1, 1);
  const archive::Bytes bytes = encode({m, {}}, archive::Limits{}, DocumentLimits{}).value();
  fixture::Texts texts = fixture::texts_of(bytes);
  Json revisions = Json::parse(texts.at("documents/configuration_revisions.json"));
  // A member the reader does not know, put into the second revision. The catalog is refreshed
  // afterwards, or decode would refuse the changed size.
  revisions["revisions"][1]["x_note"] = "kept";
  texts["documents/configuration_revisions.json"] = revisions.dump();
  fixture::refresh_catalog(texts);

  const auto plain = decode(bytes, archive::Limits{}, DocumentLimits{}).value().archive;
  const auto marked =
      decode(fixture::zip_of(texts), archive::Limits{}, DocumentLimits{}).value().archive;
  // 0 means the histories agree and 1 that they differ. The archive built from m in the third
  // check was not read from a file, so the unknown member is not held against it.
  EXPECT_EQ(compare_import_history(plain, plain), 0);
  EXPECT_EQ(compare_import_history(plain, marked), 1);
  EXPECT_EQ(compare_import_history(SavedMachineArchive{m, {}}, marked), 0);

  SavedMachineArchive other_provenance = plain;
  other_provenance.machine.provenance.push_back(fixture::record(2));
  // Provenance is no part of the compared history.
  EXPECT_EQ(compare_import_history(plain, other_provenance), 0);
  SavedMachineArchive extra_event = plain;
  extra_event.machine.alignment_events.push_back(fixture::event(2, 2));
  EXPECT_EQ(compare_import_history(plain, extra_event), 1);
  SavedMachineArchive unreadable = plain;
  // Preserved text that does not parse counts as a difference, even though the two machines are
  // equal.
  unreadable.preservation.events_json = "{";
  EXPECT_EQ(compare_import_history(plain, unreadable), 1);
}

}  // namespace
}  // namespace orvel::machine
