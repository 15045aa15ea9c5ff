// The machine archive writer: exact members, the round trip, preservation of
// unknown members, refused history edits and document limits.

#include <gtest/gtest.h>

#include <functional>

#include "archive_fixture.hpp"
#include "machine/machine.hpp"
#include "machine_fixture.hpp"

namespace orvel::machine {
namespace {

using document::Json;

// Gives the machine an empty preservation, the state of one that was not read from an archive.
// Tests that need the history checks go through decoded() instead, because the read texts come
// from there.
SavedMachineArchive fresh(const SavedMachine& m) { return SavedMachineArchive{m, {}}; }

// EXPECT rather than ASSERT, because an ASSERT needs a function that returns void. On failure the
// test is marked failed and goes on with empty bytes, so later checks in the same test may fail as
// a result.
archive::Bytes encoded(const SavedMachineArchive& a) {
  auto bytes = encode(a, archive::Limits{}, DocumentLimits{});
  EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error()[0].message_key);
  return bytes.value_or(archive::Bytes{});
}

// Keeps the archive and drops the warnings; a test that cares about warnings calls decode itself.
// A failed decode gives a default archive, so one failure here can bring further ones after it.
SavedMachineArchive decoded(const archive::Bytes& bytes) {
  auto result = decode(bytes, archive::Limits{}, DocumentLimits{});
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error()[0].message_key);
  return result ? result->archive : SavedMachineArchive{};
}

// Folds the outcome into one string so that a case compares in a single line: "ok" when bytes were
// produced, otherwise the code, a bar and the subject. An error without a subject therefore ends
// in the bar, as in "invalid_machine_generation|".
std::string refusal(const SavedMachineArchive& a, DocumentLimits limits = {}) {
  const auto bytes = encode(a, archive::Limits{}, limits);
  if (bytes) return "ok";
  EXPECT_EQ(bytes.error().size(), 1u);
  return std::string(bytes.error()[0].code.text()) + "|" + bytes.error()[0].subject;
}

// Written out by hand from the format's member and key orders; the sizes and
// hashes of the catalog were computed with Python's hashlib over these texts.
TEST(MachineArchiveWriter, MinimalMachineGivesTheGoldenMembers) {
  // The raw pieces are joined by the compiler and are cut at a fixed width, so a key can run over
  // two lines: "dis" and "play_name" make display_name. A change to a document text must also
  // change its size and hash in the manifest below; the empty events document, for example, is
  // exactly 54 bytes long. The manifest does not list itself.
  const fixture::Texts golden = {
      {"documents/machine.json",
       R"({"schema":"machine-v1.0","machine_id":"00000000000010070000000000000007","display":{"dis)"
       R"(play_name":"Bench machine","notes":"left corner"},"generation":1,"current_configuration_)"
       R"(revision_id":"00000000000010010000000000000001"})"},
      {"documents/configuration_revisions.json",
       R"({"schema":"machine-configuration-revisions-v1.0","revisions":[{"configuration_revision_i)"
       R"(d":"00000000000010010000000000000001","parent_configuration_revision_id":null,"configura)"
       R"(tion_hash":"sha256:75592b931b3439c061b2d0a6f98accef1c9a869be832ba31b829870326f2a4ee","co)"
       R"(nfiguration":{"cheater_control_class":"none","exact_set_policy":"show_both","gear_count")"
       R"(:96,"hash_schema":"machine-configuration-v1","index_zero_identity":"zero_marked","protra)"
       R"(ctor_display_rounding":"nearest_tenth_degree","winding_export_policy":"canonical_clockwi)"
       R"(se"}}]})"},
      {"documents/alignment_events.json",
       R"({"schema":"machine-alignment-events-v1.0","events":[]})"},
      {"documents/provenance.json",
       R"({"schema":"machine-provenance-v1.0","records":[{"provenance_id":"00000000000010010000000)"
       R"(000000001","kind":"create","recorded_at":"2026-01-01T00:00:00Z","source_media_type":"",")"
       R"(source_hash":"","original_filename":"","translator_version":"orvel-machine-v1","source_i)"
       R"(ds":[]}]})"},
      {"manifest.json",
       R"({"media_type":"application/vnd.korvand.machine","format":{"major":1,"minor":0},"machine_)"
       R"(id":"00000000000010070000000000000007","generation":1,"current_configuration_revision_id)"
       R"(":"00000000000010010000000000000001","created_at":"2026-01-01T00:00:00Z","last_saved_at")"
       R"(:"2026-01-02T00:00:00Z","creating_application_version":"orvel 1.0","minimum_reader_versi)"
       R"(on":"1.0","display":{"display_name":"Bench machine","notes":"left corner"},"documents":[)"
       R"({"path":"documents/machine.json","media_type":"application/json","version":"1.0","size":)"
       R"(224,"content_hash":"sha256:be1882d82740285faceb7a217335a8169e2b35396dbfc01cb1134ed2f1270)"
       R"(42e"},{"path":"documents/configuration_revisions.json","media_type":"application/json",")"
       R"(version":"1.0","size":535,"content_hash":"sha256:1f1fbff4d3aa994a1292fb94a9b8f92998133ce)"
       R"(9a4035a3f9d9d990ae4f8de06"},{"path":"documents/alignment_events.json","media_type":"appl)"
       R"(ication/json","version":"1.0","size":54,"content_hash":"sha256:9a545e1a967827f044fa385b0)"
       R"(ea1b8309e5d74f68088d72baddf0fb7a4b6966d"},{"path":"documents/provenance.json","media_typ)"
       R"(e":"application/json","version":"1.0","size":273,"content_hash":"sha256:36bf67cfbac93eb6)"
       R"(98c8467d2b4c59a27283e97132b5b88067eeb6cd36f9cc82"}],"blobs":[],"extensions":{},"integrit)"
       R"(y":{"algorithm":"sha256"}})"},
  };
  // One revision, no alignment event and one provenance record, which is what the texts above
  // spell out.
  const SavedMachine m = fixture::machine(1, 0, 1);
  // The unpacked member texts are compared, not the archive bytes, so the test does not depend on
  // how the container is laid out.
  EXPECT_EQ(fixture::texts_of(encoded(fresh(m))), golden);

  // Read back: the same machine, nothing unknown, and the same members again.
  const auto result = decode(fixture::zip_of(golden), archive::Limits{}, DocumentLimits{});
  // Stops here on failure, since the lines below reach into the result.
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->warnings.empty());
  EXPECT_EQ(result->archive.machine, m);
  const ArchivePreservation& kept = result->archive.preservation;
  EXPECT_TRUE(kept.manifest_unknown.empty() && kept.machine_unknown.empty() &&
              kept.revisions_unknown.empty() && kept.events_unknown.empty() &&
              kept.provenance_unknown.empty());
  // This second encode carries the preservation filled by decode, unlike the first one, and has to
  // arrive at the same texts.
  EXPECT_EQ(fixture::texts_of(encoded(result->archive)), golden);
}

TEST(MachineArchiveWriter, FullMachineRoundTripsWithIdenticalMembers) {
  // Three revisions, two events and two provenance records. The second record is then filled in,
  // because the minimal machine leaves its source fields empty.
  SavedMachine m = fixture::machine(3, 2, 2);
  m.provenance[1].kind = ProvenanceKind::import_as_new;
  m.provenance[1].source_hash = "sha256:" + std::string(64, 'e');
  // The two escaped bytes are one accented letter in UTF-8. The dot after them matters: a hex
  // escape runs on for as long as hex digits follow, so a letter from a to f there would be
  // swallowed.
  m.provenance[1].original_filename = "caf\xc3\xa9.kormachine";
  // Two bindings with different kinds, so that the round trip covers more than one id type in the
  // same list.
  m.provenance[1].source_ids = {
      {SourceIdKind::machine, fixture::id<base::MachineIdTag>(90),
       fixture::id<base::MachineIdTag>(7)},
      {SourceIdKind::alignment_event, fixture::id<base::MachineAlignmentEventIdTag>(91),
       fixture::id<base::MachineAlignmentEventIdTag>(1)}};
  const archive::Bytes first = encoded(fresh(m));
  const SavedMachineArchive read = decoded(first);
  // Both comparisons are needed. A field that the writer drops would be absent from both sets of
  // texts and pass the next check, but it would make the machines differ here.
  EXPECT_EQ(read.machine, m);
  EXPECT_EQ(fixture::texts_of(encoded(read)), fixture::texts_of(first));
  // Non-ASCII text is written as UTF-8, not escaped.
  EXPECT_NE(fixture::texts_of(first).at("documents/provenance.json").find("caf\xc3\xa9"),
            std::string::npos);
}

TEST(MachineArchiveWriter, UnknownMembersAtEveryLevelSurviveAnAppendedEvent) {
  const SavedMachine m = fixture::machine(2, 1, 1);
  // The binding is added so that provenance.json has a source_ids entry, the deepest place in that
  // document where an unknown member is put below.
  SavedMachine with_binding = m;
  with_binding.provenance[0].source_ids = {{SourceIdKind::machine,
                                            fixture::id<base::MachineIdTag>(90),
                                            fixture::id<base::MachineIdTag>(7)}};
  fixture::Texts texts = fixture::texts_of(encoded(fresh(with_binding)));
  // Parses one member, changes it and stores the new text. at() throws on a mistyped name instead
  // of quietly adding a member. After an edit to a document the manifest's size and hash for it
  // are out of date until refresh_catalog runs.
  const auto edit = [&](const char* name, const std::function<void(Json&)>& change) {
    Json doc = Json::parse(texts.at(name));
    change(doc);
    texts[name] = doc.dump();
  };
  edit("documents/machine.json", [](Json& d) {
    // An unknown member between two known ones must stay between them.
    Json reordered = Json::object();
    // Plain assignment would append the new key at the end, so the object is rebuilt in order.
    // After schema and machine_id the unknown key lands at index 2, which is the position checked
    // after writing.
    for (const auto& member : d.items()) {
      reordered[member.key()] = member.value();
      if (member.key() == "machine_id") reordered["x_machine"] = 1;
    }
    d = reordered;
    d["display"]["x_display"] = "d";
  });
  edit("documents/configuration_revisions.json", [](Json& d) {
    d["x_revisions"] = {1, 2};
    d["revisions"][0]["x_revision"] = true;
  });
  edit("documents/alignment_events.json", [](Json& d) {
    // A null value is the hard case for preservation: the member has to survive although its value
    // is empty, so the later check asks whether the key exists.
    d["x_events"] = nullptr;
    d["events"][0]["x_event"] = "e";
    // Placed on the second result, so that the merge has to find the right entry inside a list
    // that itself sits inside a list.
    d["events"][0]["checklist_results"][1]["x_result"] = 5;
  });
  edit("documents/provenance.json", [](Json& d) {
    d["x_records"] = "r";
    d["records"][0]["x_record"] = 2;
    d["records"][0]["source_ids"][0]["x_binding"] = 3;
  });
  // Must follow the four document edits, which changed the sizes and hashes the manifest records.
  // The manifest is edited afterwards and needs no such update, as it has no entry for itself.
  fixture::refresh_catalog(texts);
  edit("manifest.json", [](Json& d) {
    d["x_manifest"] = {{"a", 1}};
    // Entry 2 is alignment_events.json, the document that grows below. Its size and hash are
    // therefore written anew while the unknown member beside them has to stay.
    d["documents"][2]["x_descriptor"] = 4;
    // Same key as in machine.json but another value, "m" against "d", so mixing up the two display
    // objects would show.
    d["display"]["x_display"] = "m";
  });

  SavedMachineArchive read = decoded(fixture::zip_of(texts));
  // Two unknown members went into machine.json, one of them inside display, yet one entry is
  // expected: the list does not hold an entry for each unknown member.
  EXPECT_EQ(read.preservation.machine_unknown.size(), 1u);
  // The history grows by one event and the generation moves on, so the merge has to combine
  // changed known values with the kept unknown ones.
  read.machine.alignment_events.push_back(fixture::event(2, 2, false));
  read.machine.generation = 2;
  const fixture::Texts written = fixture::texts_of(encoded(read));

  const Json machine = Json::parse(written.at("documents/machine.json"));
  EXPECT_EQ(machine["x_machine"], 1);
  // Index 2 is right behind machine_id, so this fails if unknown members are kept but moved to the
  // end.
  EXPECT_EQ(std::next(machine.begin(), 2).key(), "x_machine");
  EXPECT_EQ(machine["display"]["x_display"], "d");
  EXPECT_EQ(machine["generation"], 2);
  const Json revisions = Json::parse(written.at("documents/configuration_revisions.json"));
  EXPECT_EQ(revisions["x_revisions"], Json({1, 2}));
  EXPECT_EQ(revisions["revisions"][0]["x_revision"], true);
  const Json events = Json::parse(written.at("documents/alignment_events.json"));
  EXPECT_TRUE(events.contains("x_events"));
  // Stops here on a wrong count, since both entries are indexed below.
  ASSERT_EQ(events["events"].size(), 2u);
  EXPECT_EQ(events["events"][0]["x_event"], "e");
  EXPECT_EQ(events["events"][0]["checklist_results"][1]["x_result"], 5);
  // Unknown members belong to the entry they were read with; the appended event must not inherit
  // them from its neighbour.
  EXPECT_FALSE(events["events"][1].contains("x_event"));
  const Json provenance = Json::parse(written.at("documents/provenance.json"));
  EXPECT_EQ(provenance["x_records"], "r");
  EXPECT_EQ(provenance["records"][0]["x_record"], 2);
  EXPECT_EQ(provenance["records"][0]["source_ids"][0]["x_binding"], 3);
  const Json manifest = Json::parse(written.at("manifest.json"));
  EXPECT_EQ(manifest["x_manifest"], Json({{"a", 1}}));
  EXPECT_EQ(manifest["documents"][2]["x_descriptor"], 4);
  EXPECT_EQ(manifest["display"]["x_display"], "m");
  // The unknown member keeps its read position: after "integrity", the last
  // key written, because it was appended after it when read.
  EXPECT_EQ(std::prev(manifest.end()).key(), "x_manifest");
  // And the written archive reads back whole.
  EXPECT_EQ(decoded(fixture::zip_of(written)).machine, read.machine);
}

TEST(MachineArchiveWriter, ReadHistoryMayOnlyGrow) {
  // Read through decoded() so that the preservation holds the history the edits are measured
  // against.
  const SavedMachineArchive read = decoded(encoded(fresh(fixture::machine(3, 2, 2))));
  // An edit receives the machine alone and cannot touch the preservation, which keeps the state as
  // read. The expected text has the form that refusal() returns.
  struct Case {
    std::string_view name;
    std::function<void(SavedMachine&)> edit;
    std::string_view expected;
  };
  // Removal, reordering and rewriting each have their own code. Events and records are told apart
  // by the code as well, as the subject is empty in every refused case.
  const Case cases[] = {
      {"remove last revision",
       [](SavedMachine& m) {
         m.revisions.pop_back();
         // Without this the machine would still name the removed revision as its current one, a
         // second fault besides the shortened history.
         m.current_configuration_revision_id = m.revisions.back().configuration_revision_id;
         m.alignment_events.pop_back();  // it was recorded against the removed revision
       },
       "immutable_history_revision_removed|"},
      {"swap events",
       [](SavedMachine& m) { std::swap(m.alignment_events[0], m.alignment_events[1]); },
       "immutable_history_alignment_event_order_changed|"},
      {"edit event notes", [](SavedMachine& m) { m.alignment_events[0].notes = "changed"; },
       "immutable_history_alignment_event_rewritten|"},
      {"edit record", [](SavedMachine& m) { m.provenance[0].translator_version += "-edited"; },
       "immutable_machine_provenance_rewritten|"},
      {"drop record", [](SavedMachine& m) { m.provenance.pop_back(); },
       "immutable_machine_provenance_removed|"},
      {"swap records", [](SavedMachine& m) { std::swap(m.provenance[0], m.provenance[1]); },
       "immutable_machine_provenance_order_changed|"},
      {"append everything",
       [](SavedMachine& m) {
         // All three lists grow at their ends in one edit: revision 4 becomes current, and the new
         // event is recorded against it.
         m.revisions.push_back(fixture::revision(4, 72));
         m.current_configuration_revision_id = m.revisions.back().configuration_revision_id;
         m.alignment_events.push_back(fixture::event(3, 4));
         m.provenance.push_back(fixture::record(3, ProvenanceKind::export_));
       },
       "ok"},
  };
  for (const Case& c : cases) {
    // Each case starts from a new copy, so edits do not add up.
    SavedMachineArchive edited = read;
    c.edit(edited.machine);
    EXPECT_EQ(refusal(edited), c.expected) << c.name;
  }

  // A record read with its members in another order counts as rewritten.
  fixture::Texts texts = fixture::texts_of(encoded(fresh(fixture::machine(1, 0, 1))));
  Json provenance = Json::parse(texts.at("documents/provenance.json"));
  // A reference into the parsed document, so the assignment after the loop replaces the record in
  // place.
  Json& record = provenance["records"][0];
  Json reordered = Json::object();
  // Writes kind first and lets the loop skip it, which turns provenance_id, kind, recorded_at into
  // kind, provenance_id, recorded_at with the values unchanged.
  reordered["kind"] = record["kind"];
  for (const auto& member : record.items()) {
    if (member.key() != "kind") reordered[member.key()] = member.value();
  }
  record = reordered;
  texts["documents/provenance.json"] = provenance.dump();
  // The reordered text has the same length but another hash, so the catalog still has to be
  // refreshed.
  fixture::refresh_catalog(texts);
  // Nothing is edited after reading. The refusal comes from the member order alone, so equal
  // values are not enough for a record to count as unchanged.
  EXPECT_EQ(refusal(decoded(fixture::zip_of(texts))), "immutable_machine_provenance_rewritten|");
}

TEST(MachineArchiveWriter, DocumentLimitsAndValidation) {
  SavedMachine m = fixture::machine(1, 1, 1);
  m.display.display_name = std::string(256, 'n');
  EXPECT_EQ(refusal(fresh(m)), "ok");
  m.display.display_name = std::string(255, 'n') + "\xc3\xa9";  // 128 characters, 257 bytes
  EXPECT_EQ(refusal(fresh(m)), "machine_string_limit_exceeded|display_name");
  // Starts again from a valid machine, so that the overlong name cannot be reported in place of
  // the notes.
  m = fixture::machine(1, 1, 1);
  m.display.notes = std::string(4097, 'x');
  EXPECT_EQ(refusal(fresh(m)), "machine_string_limit_exceeded|notes");
  m = fixture::machine(1, 1, 1);
  // The same length is refused in an event as in the machine's own notes; the subject,
  // "event.notes" against "notes", tells which text was too long.
  m.alignment_events[0].notes = std::string(4097, 'x');
  EXPECT_EQ(refusal(fresh(m)), "machine_string_limit_exceeded|event.notes");

  // 64 revisions are still accepted and the next one is refused, which fixes the limit from both
  // sides.
  SavedMachine many = fixture::machine(64, 0, 1);
  EXPECT_EQ(refusal(fresh(many)), "ok");
  many.revisions.push_back(fixture::revision(65, 96));
  many.current_configuration_revision_id = many.revisions.back().configuration_revision_id;
  EXPECT_EQ(refusal(fresh(many)), "machine_revision_limit_exceeded|");

  DocumentLimits tight;
  tight.max_checklist_results = 2;
  EXPECT_EQ(refusal(fresh(fixture::machine(1, 1, 1)), tight), "machine_checklist_limit_exceeded|");
  // Back to the defaults, or the checklist count of 2 would still be in force and could be
  // reported first.
  tight = {};
  tight.max_checklist_step_bytes = 10;
  EXPECT_EQ(refusal(fresh(fixture::machine(1, 1, 1)), tight),
            "machine_string_limit_exceeded|checklist.step");

  SavedMachine invalid = fixture::machine(1, 0, 1);
  // Shows that encode also validates the machine itself, besides the document limits.
  invalid.generation = 0;
  EXPECT_EQ(refusal(fresh(invalid)), "invalid_machine_generation|");

  // A preserved text that is not JSON cannot be merged: nothing is written.
  SavedMachineArchive broken = fresh(fixture::machine(1, 0, 1));
  broken.preservation.machine_json = "{not json";
  EXPECT_EQ(refusal(broken), "invalid_machine_archive_state|");
}

}  // namespace
}  // namespace orvel::machine
