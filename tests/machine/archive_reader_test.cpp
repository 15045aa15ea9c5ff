// The machine archive reader: the tamper table, the earlier media type,
// preserved configurations, limits, and a seeded mutation run.

#include <gtest/gtest.h>

#include <functional>

#include "archive_fixture.hpp"
#include "machine/machine.hpp"
#include "machine_fixture.hpp"
#include "support/mutation.hpp"

namespace orvel::machine {
namespace {

using document::Json;

// Encodes a new archive on each call, so an edit made for one case cannot leak into the next.
fixture::Texts base_texts() {
  const auto bytes = encode(SavedMachineArchive{fixture::machine(2, 1, 1), {}}, archive::Limits{},
                            DocumentLimits{});
  return fixture::texts_of(bytes.value());
}

// Folds a decode result into one string for the table: "ok", or the code and the subject joined by
// a bar. A diagnostic without a subject therefore ends in the bar, as in
// "invalid_machine_media_type|". The reader is expected to stop at its first finding, hence
// exactly one diagnostic.
std::string outcome(const fixture::Texts& texts) {
  const auto result = decode(fixture::zip_of(texts), archive::Limits{}, DocumentLimits{});
  if (result) return "ok";
  EXPECT_EQ(result.error().size(), 1u);
  return std::string(result.error()[0].code.text()) + "|" + result.error()[0].subject;
}

// Parses, edits and writes back one member. at() throws for a name that is not there, so a
// mistyped name cannot quietly add a member. The new text no longer has the size and hash in the
// catalog unless the caller refreshes it.
void edit_json(fixture::Texts& texts, const char* name, const std::function<void(Json&)>& change) {
  Json doc = Json::parse(texts.at(name));
  change(doc);
  texts[name] = doc.dump();
}

struct Tamper {
  std::string_view name;
  std::function<void(fixture::Texts&)> apply;
  // False suits edits of the manifest, which its own catalog does not list, and cases where the
  // mismatch is the point. True is needed when a document was edited and the check behind the
  // catalog is the one under test.
  bool refresh;  // recompute the catalog's sizes and hashes afterwards
  // Compared with the string that outcome() builds.
  std::string_view expected;
};

// Each edit is one way a file can be damaged or forged; the expected code and
// subject are those the format prescribes for it.
TEST(MachineArchiveReader, TamperTable) {
  const char* machine = "documents/machine.json";
  const char* revisions = "documents/configuration_revisions.json";
  const char* events = "documents/alignment_events.json";
  const char* provenance = "documents/provenance.json";
  const char* manifest = "manifest.json";
  // The returned function runs later, inside the loop, so it captures name and change by copy;
  // references to these parameters would dangle by then.
  const auto on = [](const char* name, std::function<void(Json&)> change) {
    return [name, change](fixture::Texts& t) { edit_json(t, name, change); };
  };
  // Narrows an edit to the configuration of the first revision; combine it with on(revisions,
  // ...).
  const auto rev0 = [](std::function<void(Json&)> change) {
    return [change](Json& d) { change(d["revisions"][0]["configuration"]); };
  };
  // Several rows depend on which check comes first. A gear count of 80 passes the refreshed
  // catalog, but the configuration carries a hash of its own, which no longer fits. A count of 0
  // is refused for its value before that hash matters. 4294967392 is 2^32 + 96, so a reader that
  // cut it to 32 bits would see a plausible 96 instead of refusing it. A list of the wrong type is
  // reported with that list's limit code.
  const Tamper cases[] = {
      {"untouched", [](fixture::Texts&) {}, false, "ok"},
      {"earlier media type",
       on(manifest, [](Json& d) { d["media_type"] = "application/vnd.project-orvel.machine"; }),
       false, "ok"},
      {"absent parent of the first revision",
       on(revisions, [](Json& d) { d["revisions"][0].erase("parent_configuration_revision_id"); }),
       true, "ok"},
      {"no manifest", [](fixture::Texts& t) { t.erase("manifest.json"); }, false,
       "missing_archive_member|manifest.json"},
      {"manifest not JSON", [](fixture::Texts& t) { t["manifest.json"] = "{"; }, false,
       "invalid_json_document|manifest.json"},
      {"manifest an array", [](fixture::Texts& t) { t["manifest.json"] = "[]"; }, false,
       "invalid_machine_archive_schema|"},
      {"media type", on(manifest, [](Json& d) { d["media_type"] = "application/zip"; }), false,
       "invalid_machine_media_type|"},
      {"major 2", on(manifest, [](Json& d) { d["format"]["major"] = 2; }), false,
       "unsupported_machine_major|"},
      {"minor 1", on(manifest, [](Json& d) { d["format"]["minor"] = 1; }), false,
       "unsupported_machine_minor|"},
      {"format a string", on(manifest, [](Json& d) { d["format"] = "1.0"; }), false,
       "invalid_machine_archive_schema|"},
      {"three descriptors", on(manifest, [](Json& d) { d["documents"].erase(3); }), false,
       "invalid_machine_document_catalog|"},
      {"five descriptors",
       on(manifest, [](Json& d) { d["documents"].push_back(d["documents"][0]); }), false,
       "invalid_machine_document_catalog|"},
      {"catalog lists the manifest",
       on(manifest, [](Json& d) { d["documents"][3]["path"] = "manifest.json"; }), false,
       "duplicate_machine_document|manifest.json"},
      {"sixth member", [](fixture::Texts& t) { t["notes.txt"] = "hello"; }, false,
       "unreferenced_archive_member|notes.txt"},
      {"catalog misses a document",
       [](fixture::Texts& t) {
         // The text moves unchanged to the path its descriptor now names, so the number of members
         // stays the same and the new one is referenced. What remains to be refused is that no
         // descriptor names the provenance document.
         edit_json(t, "manifest.json",
                   [](Json& d) { d["documents"][3]["path"] = "documents/other.json"; });
         t["documents/other.json"] = t["documents/provenance.json"];
         t.erase("documents/provenance.json");
       },
       false, "missing_machine_document|"},
      {"descriptor version", on(manifest, [](Json& d) { d["documents"][1]["version"] = "2.0"; }),
       false, "invalid_machine_document_descriptor|documents/configuration_revisions.json"},
      {"size", on(revisions, [](Json& d) { d["x"] = 1; }), false,
       "archive_member_size_mismatch|documents/configuration_revisions.json"},
      {"hash",
       [](fixture::Texts& t) {
         // A reference, so that the next line edits the stored text in place.
         std::string& text = t["documents/machine.json"];
         // Swaps one letter for another, which keeps the length: the size check passes and the
         // hash check has to catch it. The text must contain "Bench", since find would otherwise
         // return npos and the index would lie outside the string.
         text[text.find("Bench")] = 'b';
       },
       false, "archive_member_hash_mismatch|documents/machine.json"},
      {"schema", on(events, [](Json& d) { d["schema"] = "machine-alignment-events-v2.0"; }), true,
       "unsupported_machine_document_schema|"},
      {"zero machine id",
       on(machine, [](Json& d) { d["machine_id"] = "00000000000000000000000000000000"; }), true,
       "invalid_machine_identifier|machine.machine_id"},
      {"31-digit machine id", on(manifest, [](Json& d) { d["machine_id"] = std::string(31, 'a'); }),
       false, "invalid_machine_identifier|manifest.machine_id"},
      {"other machine", on(machine, [](Json& d) { d["machine_id"] = std::string(32, 'a'); }), true,
       "machine_identity_mismatch|"},
      {"other current revision",
       on(machine, [](Json& d) { d["current_configuration_revision_id"] = std::string(32, 'b'); }),
       true, "machine_current_revision_mismatch|"},
      {"generation differs", on(machine, [](Json& d) { d["generation"] = 5; }), true,
       "machine_generation_mismatch|"},
      {"generation 0 in both",
       [](fixture::Texts& t) {
         edit_json(t, "documents/machine.json", [](Json& d) { d["generation"] = 0; });
         // The document's size and hash have changed, so the catalog must follow before the
         // generations are looked at. The manifest edit after it needs no refresh.
         fixture::refresh_catalog(t);
         // Both places now agree on 0, so it is the value itself that is refused, under the same
         // code as a real difference.
         edit_json(t, "manifest.json", [](Json& d) { d["generation"] = 0; });
       },
       false, "machine_generation_mismatch|"},
      {"negative generation in both",
       [](fixture::Texts& t) {
         // Unlike 0, a negative number is reported as a schema error, even though both places
         // agree.
         edit_json(t, "documents/machine.json", [](Json& d) { d["generation"] = -1; });
         fixture::refresh_catalog(t);
         edit_json(t, "manifest.json", [](Json& d) { d["generation"] = -1; });
       },
       false, "invalid_machine_archive_schema|"},
      {"display differs", on(manifest, [](Json& d) { d["display"]["notes"] = "other"; }), false,
       "machine_display_metadata_mismatch|"},
      {"revisions not an array", on(revisions, [](Json& d) { d["revisions"] = Json::object(); }),
       true, "machine_revision_limit_exceeded|"},
      {"revision id",
       on(revisions, [](Json& d) { d["revisions"][1]["configuration_revision_id"] = 5; }), true,
       "invalid_machine_identifier|configuration_revision_id"},
      {"configuration not an object",
       on(revisions, [](Json& d) { d["revisions"][0]["configuration"] = 96; }), true,
       "invalid_machine_configuration|"},
      {"hash schema v2",
       on(revisions, rev0([](Json& c) { c["hash_schema"] = "machine-configuration-v2"; })), true,
       "unsupported_machine_configuration_schema|00000000000010010000000000000001"},
      {"extra configuration member", on(revisions, rev0([](Json& c) { c["laser"] = true; })), true,
       "unsupported_machine_configuration_schema|00000000000010010000000000000001"},
      {"unknown token",
       on(revisions, rev0([](Json& c) { c["index_zero_identity"] = "one_marked"; })), true,
       "unsupported_machine_configuration_schema|00000000000010010000000000000001"},
      {"gear 0", on(revisions, rev0([](Json& c) { c["gear_count"] = 0; })), true,
       "invalid_machine_gear_count|"},
      {"gear past 32 bits", on(revisions, rev0([](Json& c) { c["gear_count"] = 4294967392ull; })),
       true, "invalid_machine_archive_schema|"},
      {"gear changed under its hash", on(revisions, rev0([](Json& c) { c["gear_count"] = 80; })),
       true, "machine_configuration_hash_mismatch|00000000000010010000000000000001"},
      {"event not an object", on(events, [](Json& d) { d["events"][0] = "event"; }), true,
       "invalid_machine_alignment_event|"},
      {"event outcome", on(events, [](Json& d) { d["events"][0]["outcome"] = "ok"; }), true,
       "invalid_machine_alignment_outcome|"},
      {"checklist outcome",
       on(events, [](Json& d) { d["events"][0]["checklist_results"][0].erase("outcome"); }), true,
       "invalid_machine_alignment_outcome|"},
      {"checklist not an array",
       on(events, [](Json& d) { d["events"][0]["checklist_results"] = 3; }), true,
       "machine_checklist_limit_exceeded|"},
      {"event against unknown revision",
       on(events,
          [](Json& d) { d["events"][0]["configuration_revision_id"] = std::string(32, 'c'); }),
       true, "invalid_machine_alignment_event|"},
      {"record a number", on(provenance, [](Json& d) { d["records"][0] = 5; }), true,
       "invalid_machine_archive_schema|"},
      {"record kind", on(provenance, [](Json& d) { d["records"][0]["kind"] = "made"; }), true,
       "invalid_machine_provenance_kind|"},
      {"binding kind",
       on(provenance,
          [](Json& d) { d["records"][0]["source_ids"] = Json::parse(R"([{"kind":"design"}])"); }),
       true, "invalid_machine_source_id_kind|"},
      {"binding id",
       on(provenance,
          [](Json& d) {
            // The kind is known and "12" is too short for an identifier, so the failure moves on
            // from the kind to the identifier, and the subject names the field.
            d["records"][0]["source_ids"] =
                Json::parse(R"([{"kind":"provenance","source_id":"12","assigned_id":null}])");
          }),
       true, "invalid_machine_identifier|source_provenance_id"},
      {"records not an array", on(provenance, [](Json& d) { d["records"] = "none"; }), true,
       "machine_provenance_limit_exceeded|"},
      {"deep nesting",
       on(machine,
          [](Json& d) {
            // Each pass wraps the previous value in one more array: 70 passes around an empty one
            // give 71 nested levels inside the document's object. With a refreshed catalog the
            // text reaches the JSON reader, whose depth limit refuses it.
            Json deep = Json::array();
            for (int i = 0; i < 70; ++i) deep = Json::array({deep});
            d["x"] = deep;
          }),
       true, "json_depth_limit_exceeded|documents/machine.json"},
  };
  for (const Tamper& c : cases) {
    fixture::Texts texts = base_texts();
    c.apply(texts);
    // Has to come after the edit; refreshing first would record the size and hash of the undamaged
    // text.
    if (c.refresh) fixture::refresh_catalog(texts);
    // EXPECT lets the remaining rows run after a failure, and the row's name tells which one it
    // was.
    EXPECT_EQ(outcome(texts), c.expected) << c.name;
  }
}

TEST(MachineArchiveReader, CountsUpToTheirLimitsLoad) {
  // Files are written under the default limits and then read under tighter ones, so a refusal
  // comes from the limits handed to decode and not from the file.
  const auto bytes = [](const SavedMachine& m) {
    return encode(SavedMachineArchive{m, {}}, archive::Limits{}, DocumentLimits{}).value();
  };
  const archive::Bytes many = bytes(fixture::machine(64, 0, 1));
  EXPECT_TRUE(decode(many, archive::Limits{}, DocumentLimits{}).has_value());
  DocumentLimits fewer;
  // One below the 64 revisions in the file, the smallest step that must turn acceptance into
  // refusal.
  fewer.max_revisions = 63;
  const auto refused = decode(many, archive::Limits{}, fewer);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error()[0].code.text(), "machine_revision_limit_exceeded");

  SavedMachine named = fixture::machine(1, 0, 1);
  // One byte per character, so the name is 256 bytes long; the limit of 255 below misses it by
  // one.
  named.display.display_name = std::string(256, 'n');
  const archive::Bytes at_limit = bytes(named);
  EXPECT_TRUE(decode(at_limit, archive::Limits{}, DocumentLimits{}).has_value());
  DocumentLimits shorter;
  shorter.max_display_name_bytes = 255;
  const auto too_long = decode(at_limit, archive::Limits{}, shorter);
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error()[0].subject, "display_name");

  // Three bytes that form no archive must give an error result, like any other refusal.
  EXPECT_FALSE(decode(archive::Bytes{1, 2, 3}, archive::Limits{}, DocumentLimits{}).has_value());
}

TEST(MachineArchiveReader, MutatedArchivesAndDocumentsNeverCrash) {
  SavedMachine rich = fixture::machine(3, 2, 2);
  // Adds a source binding to the second provenance record, so that the mutated documents also
  // contain the fields of a binding.
  rich.provenance[1].source_ids = {{SourceIdKind::configuration_revision,
                                    fixture::id<base::MachineConfigurationRevisionIdTag>(80),
                                    fixture::id<base::MachineConfigurationRevisionIdTag>(1)}};
  const fixture::Texts texts = fixture::texts_of(
      encode(SavedMachineArchive{rich, {}}, archive::Limits{}, DocumentLimits{}).value());
  // Counts over both mutation runs; the last line of the test depends on it.
  std::size_t accepted = 0;
  // Shared by both runs. A refusal must carry exactly one diagnostic with a message key under
  // "machine."; an accepted archive goes on to the writer.
  const auto read = [&](std::span<const std::uint8_t> bytes) {
    const auto result = decode(bytes, archive::Limits{}, DocumentLimits{});
    if (!result) {
      EXPECT_EQ(result.error().size(), 1u);
      EXPECT_TRUE(result.error()[0].message_key.starts_with("machine."));
      return;
    }
    ++accepted;
    // Whatever is accepted can be handed to the writer: it writes or refuses
    // with one diagnostic. (A file that lacks a member the reader defaults
    // is read, but its history no longer matches what the writer builds.)
    const auto again = encode(result->archive, archive::Limits{}, DocumentLimits{});
    if (!again) {
      EXPECT_EQ(again.error().size(), 1u);
    }
  };

  // Whole archives, mutated as bytes.
  const archive::Bytes zip = fixture::zip_of(texts);
  // A single starting text: the whole archive held as a string of bytes.
  const std::vector<std::string> containers{document::as_string(zip)};
  test_support::run_mutations(containers, 4242, test_support::mutation_runs(800),
                              [&](std::string_view bytes) { read(document::as_bytes(bytes)); });

  // Member documents, mutated as text and zipped back with a catalog that
  // matches them, so the damage reaches the document readers.
  std::vector<std::string> documents;
  std::vector<std::string> names;
  for (const auto& [name, text] : texts) {
    names.push_back(name);
    documents.push_back(text);
  }
  // The callback receives the mutated text without its origin, so this counter chooses the member
  // to replace. With five members, turns 0 to 4 visit each once and turn 5 starts again at the
  // first. A text can therefore land under another member's name if run_mutations picks its
  // sources in a different order.
  std::size_t turn = 0;
  test_support::run_mutations(
      documents, 2424, test_support::mutation_runs(1500), [&](std::string_view mutated) {
        // A copy of the intact members for every run, so damage does not pile up.
        fixture::Texts damaged = texts;
        const std::string& name = names[turn++ % names.size()];
        damaged[name] = std::string(mutated);
        // A damaged manifest goes on as it is: refresh_catalog parses it with a call that throws
        // on broken JSON, which would end the test instead of trying the reader.
        if (name != "manifest.json") {
          // Only a manifest that still parses can be given matching hashes.
          const Json manifest = Json::parse(damaged["manifest.json"], nullptr, false);
          if (!manifest.is_discarded()) fixture::refresh_catalog(damaged);
        }
        read(fixture::zip_of(damaged));
      });
  // If every mutation were refused, the writer half of read would never have run and the test
  // would pass without having tried it.
  EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace orvel::machine
