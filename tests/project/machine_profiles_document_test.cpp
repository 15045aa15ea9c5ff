// The machine profiles document: pins written and read, preserved
// configurations, write-back of unknown members, legacy migration, and a
// seeded mutation run over the readers.

#include "project/project.hpp"

#include <gtest/gtest.h>

#include <string>

#include "project/detail/field_readers.hpp"
#include "support/mutation.hpp"

namespace orvel::project {
namespace {

using document::Json;
namespace m = orvel::machine;

// The identifiers are in the form the writer produces, 32 lowercase digits without dashes. Another
// spelling would still be read but would break the comparisons of whole texts below.
constexpr const char* revision_text = "11111111111111112222222222222222";
constexpr const char* machine_text = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb";
constexpr const char* event_text = "33333333333333334444444444444444";
// The default configuration's hash, computed apart from this code with
// Python's hashlib over its canonical text (see the configuration tests).
constexpr const char* default_hash =
    "sha256:75592b931b3439c061b2d0a6f98accef1c9a869be832ba31b829870326f2a4ee";
// The members stand in the order the writer uses, which is alphabetical. Tests compare dumped text
// with texts built from this one, so a changed order or default must be changed here too, and a
// changed value also changes default_hash.
constexpr const char* default_configuration =
    R"({"cheater_control_class":"none","exact_set_policy":"show_both","gear_count":96,)"
    R"("hash_schema":"machine-configuration-v1","index_zero_identity":"zero_marked",)"
    R"("protractor_display_rounding":"nearest_tenth_degree",)"
    R"("winding_export_policy":"canonical_clockwise"})";

// The extra text goes in just before the closing brace and must start with a comma. The event's
// own outcome comes before those of its steps, and the refusal test relies on this when it
// searches the text.
std::string event_json_text(const std::string& extra = "") {
  return std::string(R"({"alignment_event_id":")") + event_text +
         R"(","configuration_revision_id":")" + revision_text +
         R"(","checklist_schema":"alignment-checklist-usfg-class-v1","outcome":"pass",)"
         R"("recorded_at":"2026-03-01T10:00:00Z","notes":"ok","checklist_results":[)"
         R"({"step":"mast-return-repeatability","outcome":"pass"},)"
         R"({"step":"index-zero-repeatability","outcome":"pass"},)"
         R"({"step":"protractor-reference-repeatability","outcome":"pass"}])" +
         extra + "}";
}

// The arguments are raw JSON, so a machine identifier must bring its own quotes and extra members
// their leading comma. The hash is default_hash whatever configuration is passed; tests use that
// to build pins whose hash does not match.
std::string pin_text(const std::string& machine = "null", const std::string& extra = "",
                     const std::string& configuration = default_configuration,
                     const std::string& events = "[]") {
  return R"({"machine_id":)" + machine + R"(,"configuration_revision_id":")" + revision_text +
         R"(","configuration_hash":")" + default_hash + R"(","configuration":)" + configuration +
         R"(,"last_known_store":null,"alignment_event_copies":)" + events + extra + "}";
}

std::string document_text(const std::string& active, const std::string& snapshots = "[]") {
  return R"({"schema":"machine-profiles-v1.0","active":)" + active + R"(,"detached_snapshots":)" +
         snapshots + "}";
}

// Takes any result type with an error list, so the readers, the migration and the write-back share
// it. Gives "ok" on success, and otherwise also checks that there is exactly one diagnostic.
std::string code_of(const auto& result) {
  if (result) return "ok";
  EXPECT_EQ(result.error().size(), 1u);
  return std::string(result.error()[0].code.text());
}

TEST(MachineProfilesDocument, PinsRoundTripByteForByte) {
  // The quotes are part of the value, because pin_text inserts the machine argument as it stands.
  const std::string bound = "\"" + std::string(machine_text) + "\"";
  // Spelled out in full because pin_text writes last_known_store as null and takes no argument for
  // it.
  const std::string with_store =
      R"({"machine_id":")" + std::string(machine_text) + R"(","configuration_revision_id":")" +
      revision_text + R"(","configuration_hash":")" + default_hash + R"(","configuration":)" +
      default_configuration +
      R"(,"last_known_store":{"locator_hint":"","expected_archive_size":4096},)"
      R"("alignment_event_copies":[)" +
      event_json_text() + "]}";
  for (const std::string& text :
       {document_text("null"), document_text(pin_text()), document_text(pin_text(bound)),
        document_text(with_store, "[" + pin_text() + "]")}) {
    const auto profiles = parse_machine_profiles(Json::parse(text));
    ASSERT_TRUE(profiles.has_value()) << text;
    // Compared with the text itself and not with a parsed copy, so member order, nulls and number
    // forms have to match as well.
    EXPECT_EQ(machine_profiles_json(*profiles).dump(), text);
  }
  // Equal text alone would not show that the values reached their fields, so some of them are
  // checked in the model too.
  const auto read = parse_machine_profiles(Json::parse(document_text(with_store)));
  ASSERT_TRUE(read->active.has_value());
  EXPECT_EQ(read->active->machine_id->to_string(), machine_text);
  EXPECT_EQ(read->active->last_known_store->expected_archive_size, 4096u);
  EXPECT_EQ(read->active->alignment_event_copies.at(0).checklist_results.size(), 3u);
}

TEST(MachineProfilesDocument, UnreadableConfigurationsArePreservedWhole) {
  // These are, in order: another schema, the known schema with a member it does not have, the
  // known schema with a policy value that is not accepted, and two without a schema. The reader
  // keeps such an object as text instead of refusing the pin or dropping what it does not
  // understand.
  const std::string configurations[] = {
      R"({"hash_schema":"machine-configuration-v2","gear_count":96,"winding":"x"})",
      R"({"winding_export_policy":"canonical_clockwise","extra":[1,2],"gear_count":80,)"
      R"("hash_schema":"machine-configuration-v1"})",
      R"({"exact_set_policy":"show_exact","hash_schema":"machine-configuration-v1"})",
      R"({"gear_count":96})",
      "{}",
  };
  for (const std::string& configuration : configurations) {
    // The hash does not match any of these: a preserved pin is not checked
    // against it.
    const std::string text = document_text(pin_text("null", "", configuration));
    const auto profiles = parse_machine_profiles(Json::parse(text));
    ASSERT_TRUE(profiles.has_value()) << configuration;
    // The variant tells the two outcomes apart: a Configuration was understood, while a
    // PreservedConfiguration holds the JSON text to be written back.
    ASSERT_TRUE(std::holds_alternative<m::PreservedConfiguration>(profiles->active->configuration));
    EXPECT_EQ(machine_profiles_json(*profiles).dump(), text);
  }
  // A pin with no configuration at all is read like one holding {}, and {} is then written out. A
  // configuration that is present but null is refused instead, as the next test shows.
  const auto missing = parse_machine_pin(
      Json::parse(R"({"configuration_revision_id":")" + std::string(revision_text) +
                  R"(","configuration_hash":")" + default_hash + "\"}"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(std::get<m::PreservedConfiguration>(missing->configuration).json_text, "{}");
  EXPECT_EQ(machine_pin_json(*missing)["configuration"].dump(), "{}");

  // The known schema name alone is enough for a readable configuration: the other members are
  // absent and take their defaults. Without that name the same object would be preserved as text.
  const auto defaults =
      parse_machine_configuration(Json::parse(R"({"hash_schema":"machine-configuration-v1"})"));
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(std::get<m::Configuration>(*defaults), m::Configuration{});
}

TEST(MachineProfilesDocument, RefusalsNameTheirMember) {
  const std::string good_event = event_json_text();
  std::string no_outcome = good_event;
  // Cuts the first match, which is the event's own outcome, since the steps come later. The 17
  // characters are 9 for the quoted name, 1 for the colon, 6 for the quoted value and 1 for the
  // comma.
  no_outcome.replace(no_outcome.find(R"("outcome":"pass",)"), 17, "");
  std::string bad_step_outcome = good_event;
  // Searches from the end and so changes the last step's outcome, leaving the event's own outcome
  // good. Both cases give the same code, which shows that step outcomes are checked too and that
  // tokens are case-sensitive.
  bad_step_outcome.replace(bad_step_outcome.rfind(R"("outcome":"pass")"), 16,
                           R"("outcome":"PASS")");
  struct Case {
    std::string text;
    std::string_view code;
    std::string_view subject;
  };
  // The two gear counts separate two checks. 0 is refused as a count before the hash matters,
  // while 64 is a possible count whose configuration no longer has the hash of the default one
  // with 96. A configuration that is an array or null is refused, whereas an unfamiliar object is
  // preserved.
  const Case cases[] = {
      {R"({"schema":"machine-profiles-v2.0"})", "unsupported_machine_profiles_document", ""},
      {R"({"active":null})", "unsupported_machine_profiles_document", ""},
      {document_text(pin_text("\"xyz\"")), "invalid_identifier", "machine.machine_id"},
      {document_text(pin_text("5")), "invalid_identifier", "machine.machine_id"},
      {document_text(R"({"configuration_hash":"x"})"), "invalid_identifier",
       "machine.configuration_revision_id"},
      {document_text(pin_text("null", "", "[]")), "invalid_machine_configuration", ""},
      {document_text(pin_text("null", "", "null")), "invalid_machine_configuration", ""},
      {document_text(pin_text("null", "",
                              R"({"hash_schema":"machine-configuration-v1",)"
                              R"("gear_count":0})")),
       "invalid_machine_gear_count", ""},
      {document_text(pin_text("null", "",
                              R"({"hash_schema":"machine-configuration-v1",)"
                              R"("gear_count":64})")),
       "machine_configuration_hash_mismatch", ""},
      {document_text(pin_text("\"00000000000000000000000000000000\"")), "invalid_machine_id", ""},
      {document_text(pin_text("null", "", default_configuration, "[" + no_outcome + "]")),
       "invalid_machine_alignment_outcome", ""},
      {document_text(pin_text("null", "", default_configuration, "[" + bad_step_outcome + "]")),
       "invalid_machine_alignment_outcome", ""},
      {document_text(pin_text("null", "", default_configuration, R"([{"outcome":"pass"}])")),
       "invalid_identifier", "machine.alignment_event_id"},
      {document_text("null", "[" + pin_text("\"12\"") + "]"), "invalid_identifier",
       "machine.machine_id"},
  };
  for (const Case& c : cases) {
    const auto result = parse_machine_profiles(Json::parse(c.text));
    EXPECT_EQ(code_of(result), c.code) << c.text;
    // Asked again because code_of only records a mismatch and the loop goes on; an accepted text
    // has no error to look at.
    if (!result) {
      EXPECT_EQ(result.error()[0].subject, c.subject) << c.text;
      // The machine model's own refusals pass through under its labels.
      const bool model = c.code == "invalid_machine_gear_count" ||
                         c.code == "machine_configuration_hash_mismatch" ||
                         c.code == "invalid_machine_id";
      // The prefix of the key tells which layer refused: "project." for the document reader,
      // "machine." for the model. The component version below switches along with it.
      EXPECT_EQ(result.error()[0].message_key,
                (model ? "machine." : "project.") + std::string(c.code));
      EXPECT_EQ(result.error()[0].component_version,
                model ? "orvel-machine-v1" : "orvel-project-schema-v1.7");
    }
  }
}

TEST(MachineProfilesDocument, MemberTypesAndShapes) {
  // Absent and null members read with their defaults.
  auto empty = parse_machine_profiles(Json::parse(R"({"schema":"machine-profiles-v1.0",)"
                                                  R"("detached_snapshots":null})"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->active.has_value());
  EXPECT_TRUE(empty->detached_snapshots.empty());
  // An object of snapshots is read member value by member value.
  auto object = parse_machine_profiles(
      Json::parse(document_text("null", R"({"a":)" + pin_text() + R"(,"b":)" + pin_text() + "}")));
  ASSERT_TRUE(object.has_value());
  // The names "a" and "b" are not kept; only the two pins under them are. Both are the same pin,
  // so equal snapshots are not folded into one.
  EXPECT_EQ(object->detached_snapshots.size(), 2u);
  // A wrong JSON type raises the library's type error for the project reader.
  for (const std::string& text :
       {document_text("null", "5"), document_text("null", R"("pin")"), document_text("7"),
        document_text(pin_text("null", "",
                               R"({"hash_schema":"machine-configuration-v1",)"
                               R"("gear_count":"96"})")),
        document_text(pin_text("null", "",
                               R"({"hash_schema":"machine-configuration-v1",)"
                               R"("gear_count":-96})")),
        document_text(pin_text("null", "",
                               R"({"hash_schema":"machine-configuration-v1",)"
                               R"("gear_count":4294967392})")),
        document_text(pin_text("null", "",
                               R"({"hash_schema":"machine-configuration-v1",)"
                               R"("gear_count":96.5})")),
        document_text(pin_text("null", R"(,"last_known_store":{"expected_archive_size":-1})")),
        std::string(R"({"schema":5})")}) {
    // Numbers that a careless conversion would accept must throw as well. 4294967392 is 2^32 + 96,
    // so cut to 32 bits it would become 96 and even fit default_hash; 96.5 would be truncated to
    // the same 96. These errors are thrown, not returned, so a direct caller of this reader must
    // be ready to catch them.
    EXPECT_THROW((void)parse_machine_profiles(Json::parse(text)), Json::type_error) << text;
  }
}

// Plays a load followed by a save: `now` is written afresh, then the members that only the loaded
// text has are added to that document in place. Parsing and dumping the loaded text first evens
// out its spacing.
Json written_after_load(const std::string& loaded, const m::MachineProfiles& now) {
  Json document = machine_profiles_json(now);
  EXPECT_TRUE(preserve_machine_profiles_unknowns(document, Json::parse(loaded).dump()));
  return document;
}

// For texts known to be readable only, since value() is called without looking at the result
// first.
m::MachineProfiles read(const std::string& text) {
  return parse_machine_profiles(Json::parse(text)).value();
}

TEST(MachineProfilesWriteBack, UnknownMembersFollowTheirPin) {
  const std::string bound = "\"" + std::string(machine_text) + "\"";
  // An unknown member is placed at three levels, on the document, on the pin and on its alignment
  // event, because each level has its own rule for when the member survives.
  const std::string loaded = R"({"schema":"machine-profiles-v1.0","active":)" +
                             pin_text("null", R"(,"x_pin":1)", default_configuration,
                                      "[" + event_json_text(R"(,"x_event":2)") + "]") +
                             R"(,"x_top":[3],"detached_snapshots":[]})";
  const m::MachineProfiles profiles = read(loaded);

  // Unchanged: everything kept, the top-level member in its place.
  EXPECT_EQ(written_after_load(loaded, profiles).dump(), Json::parse(loaded).dump());

  // Bound since to a stored machine with the same configuration hash.
  m::MachineProfiles bound_now = profiles;
  // Only the machine identifier changes; the revision and the configuration hash stay as loaded.
  bound_now.active->machine_id = base::MachineId::parse(machine_text).value();
  const Json after_binding = written_after_load(loaded, bound_now);
  EXPECT_EQ(after_binding["active"]["x_pin"], 1);
  EXPECT_EQ(after_binding["active"]["machine_id"], machine_text);
  EXPECT_EQ(after_binding["active"]["alignment_event_copies"][0]["x_event"], 2);

  // Linked to a stored machine whose revision carries its own identifier:
  // the same configuration hash still makes it the same pin.
  m::MachineProfiles linked = bound_now;
  // Flipping one bit always gives a different identifier, and the configuration hash stays the
  // same.
  linked.active->configuration_revision_id.low ^= 1;
  const Json after_link = written_after_load(loaded, linked);
  // Reads with a fallback of 0, so a lost member fails the comparison instead of indexing a const
  // object by a name it does not have.
  EXPECT_EQ(after_link["active"].value("x_pin", 0), 1);
  EXPECT_NE(after_link["active"]["configuration_revision_id"], revision_text);

  // Bound to another revision: the old pin's members are gone.
  m::MachineProfiles other = profiles;
  // Differs from `linked` above in one point: no machine is bound here. The configuration hash is
  // the same in both, so an equal hash does not carry the members over to another revision of an
  // unbound pin.
  other.active->configuration_revision_id.low ^= 1;
  const Json after_rebind = written_after_load(loaded, other);
  EXPECT_FALSE(after_rebind["active"].contains("x_pin"));
  // Members of the document itself do not depend on which pin is active.
  EXPECT_EQ(after_rebind["x_top"], Json::parse("[3]"));

  // The active pin became a snapshot and nothing is active: it keeps them.
  m::MachineProfiles detached;
  // The pin is copied as it is, so the snapshot has the revision and hash of the pin that was
  // active in the loaded text.
  detached.detached_snapshots.push_back(*profiles.active);
  const Json after_detach = written_after_load(loaded, detached);
  EXPECT_TRUE(after_detach["active"].is_null());
  EXPECT_EQ(after_detach["detached_snapshots"][0]["x_pin"], 1);
  // ... but not when another pin has become active.
  m::MachineProfiles replaced = detached;
  // The snapshot list is the same as in the case before. Only the new active pin differs, and that
  // alone decides whether the old active pin's members move to the snapshot.
  replaced.active = *other.active;
  const Json after_replace = written_after_load(loaded, replaced);
  EXPECT_FALSE(after_replace["detached_snapshots"][0].contains("x_pin"));

  // An event's extra member survives while the event is there; a checklist
  // result's extra member never does.
  const std::string with_result_extra =
      R"({"schema":"machine-profiles-v1.0","active":)" +
      pin_text("null", "", default_configuration, "[" + event_json_text() + "]") +
      R"(,"detached_snapshots":[]})";
  Json kept = Json::parse(with_result_extra);
  // The extra member goes into the kept text only. The profiles are read from the text without it,
  // so anything found in the result must have come from the write-back.
  kept["active"]["alignment_event_copies"][0]["checklist_results"][0]["x_result"] = 4;
  const Json after_result = written_after_load(kept.dump(), read(with_result_extra));
  EXPECT_FALSE(after_result["active"]["alignment_event_copies"][0]["checklist_results"][0].contains(
      "x_result"));
  (void)bound;
}

// Snapshots may share a revision; a save must give each its own members
// back, not the first one's, so that a load and a save change nothing.
TEST(MachineProfilesWriteBack, SnapshotsSharingARevisionKeepTheirOwnMembers) {
  const std::string plain = pin_text();
  // Drops the opening brace of the default text and puts a new one in front, so the unknown member
  // comes first in the configuration.
  const std::string configuration_extra =
      R"({"x_extra":1,)" + std::string(default_configuration).substr(1);
  // All the pins built here share one revision, one configuration hash and no machine, so those
  // fields cannot tell them apart. They differ only in their unknown members and in whether they
  // hold an event.
  const std::string in_configuration = pin_text("null", "", configuration_extra);
  const std::string in_pin = pin_text("null", R"(,"x_pin":1)");
  const std::string in_both = pin_text("null", R"(,"x_pin":1)", configuration_extra);
  const std::string in_event =
      pin_text("null", "", default_configuration, "[" + event_json_text(R"(,"x_event":2)") + "]");
  const std::string with_event =
      pin_text("null", "", default_configuration, "[" + event_json_text() + "]");
  // The pin with extra members is tried before, after and between plain ones. Always taking the
  // first match would fail on {plain, in_pin}, where the second snapshot would get the members of
  // the first, that is, none.
  const std::vector<std::vector<std::string>> cases{
      {in_configuration, plain}, {plain, in_configuration}, {in_pin, plain},
      {plain, in_pin},           {in_both, plain, in_pin},  {with_event, in_event},
      {in_event, with_event},    {plain, in_both, plain},
  };
  for (const std::vector<std::string>& snapshots : cases) {
    std::string list = "[";
    // The list starts as "[", so its size is above 1 only once a snapshot has been added, and the
    // first one gets no comma.
    for (const std::string& snapshot : snapshots) list += (list.size() > 1 ? "," : "") + snapshot;
    const std::string loaded = document_text("null", list + "]");
    SCOPED_TRACE(loaded);
    const Json written = written_after_load(loaded, read(loaded));
    // Compares whole texts, so a member must be neither lost, nor moved to a twin, nor written
    // twice.
    EXPECT_EQ(written.dump(), Json::parse(loaded).dump());
    EXPECT_EQ(read(written.dump()), read(loaded));
  }

  // A snapshot removed from in front of its twin takes its members with it.
  const std::string loaded = document_text("null", "[" + in_both + "," + plain + "]");
  m::MachineProfiles removed = read(loaded);
  // Now the plain snapshot is at index 0, where the kept text has the one with extra members.
  // Matching by position alone would hand it those members.
  removed.detached_snapshots.erase(removed.detached_snapshots.begin());
  EXPECT_EQ(written_after_load(loaded, removed).dump(),
            Json::parse(document_text("null", "[" + plain + "]")).dump());
  // Snapshots the reader took from an object's values save as well.
  const std::string as_object =
      document_text("null", R"({"a":)" + in_pin + R"(,"b":)" + in_configuration + "}");
  const Json from_object = written_after_load(as_object, read(as_object));
  // Snapshots are written as an array, so the saved text cannot equal the loaded one with its
  // object. The profiles read from both are compared instead.
  EXPECT_EQ(read(from_object.dump()), read(as_object));
  // And a configuration never takes a member from another snapshot's.
  m::MachineProfiles plain_only = read(document_text("null", "[" + plain + "]"));
  // The two snapshots share revision and hash, but the kept one has x_extra inside its
  // configuration. The configuration that is written must stay as it is in the model.
  EXPECT_EQ(written_after_load(document_text("null", "[" + in_configuration + "]"), plain_only)
                .dump(),
            Json::parse(document_text("null", "[" + plain + "]")).dump());
}

TEST(MachineProfilesWriteBack, TopLevelMemberKeepsItsPlaceAndBadKeptTextIsRefused) {
  const std::string loaded = R"({"schema":"machine-profiles-v1.0","active":null,"between":{"a":1},)"
                             R"("detached_snapshots":[]})";
  // The unknown member stood between two known ones and must be saved there, not appended at the
  // end.
  EXPECT_EQ(written_after_load(loaded, read(loaded)).dump(), loaded);

  Json document = machine_profiles_json({});
  const std::string before = document.dump();
  // The first text is not JSON at all. The second parses, but its pin has a number where the hash
  // text belongs, so it fails only when the kept pin is looked at.
  for (const std::string_view bad :
       {std::string_view("{not json"), std::string_view(R"({"active":{"machine_id":null,)"
                                                        R"("configuration_hash":5}})")}) {
    Json target = Json::parse(before);
    // Gives the document an active pin, so the write-back has a pin to match against the damaged
    // one in the kept text.
    target["active"] = machine_pin_json(read(document_text(pin_text())).active.value());
    const std::string written = target.dump();
    const auto result = preserve_machine_profiles_unknowns(target, bad);
    EXPECT_EQ(code_of(result), "invalid_unknown_field") << bad;
    // A refused write-back must leave the document as it was, without a partial merge.
    EXPECT_EQ(target.dump(), written);
  }
}

TEST(LegacyMachineProfiles, MigrationTable) {
  const std::string a = "0123456789abcdef0123456789abcdef";
  const std::string b = "fedcba9876543210fedcba9876543210";
  const std::string c = "00112233445566778899aabbccddeeff";
  // Without a configuration argument the member is left out altogether, which is different from an
  // empty object. The name is present to show that it does not get in the way.
  const auto profile = [](const std::string& id, const std::string& configuration = "") {
    return R"({"profile_id":")" + id + "\"" +
           (configuration.empty() ? "" : R"(,"configuration":)" + configuration) +
           R"(,"name":"ignored"})";
  };
  const auto legacy = [](const std::string& profiles, const std::string& selected = "") {
    return R"({"schema":"machine-profiles-legacy-v1","profiles":[)" + profiles + "]" +
           (selected.empty() ? "" : R"(,"selected_profile_id":")" + selected + "\"") + "}";
  };
  struct Case {
    std::string text;
    std::string active;  // empty: none
    std::vector<std::string> detached;
    bool warned;
  };
  // The selected profile becomes active and the others become snapshots in their old order: with
  // a, b, c and b selected, that is b and then {a, c}. If nothing is selected or the selection
  // matches no profile, the first one is taken with a warning, but a lone profile without a
  // selection needs none. The selection is compared as written, so the capital spelling of a does
  // not match and a is active by order only.
  const Case cases[] = {
      {legacy(""), "", {}, false},
      {legacy(profile(a)), a, {}, false},
      {legacy(profile(a) + "," + profile(b) + "," + profile(c), b), b, {a, c}, false},
      {legacy(profile(a) + "," + profile(b), c), a, {b}, true},
      {legacy(profile(a) + "," + profile(b), "0123456789ABCDEF0123456789ABCDEF"), a, {b}, true},
      {legacy(profile(a) + "," + profile(b)), a, {b}, true},
  };
  for (const Case& test : cases) {
    std::vector<base::Diagnostic> warnings;
    const auto migrated = migrate_legacy_machine_profiles(Json::parse(test.text), warnings);
    ASSERT_TRUE(migrated.has_value()) << test.text;
    // The old profile identifier lives on as the revision identifier of the pin.
    EXPECT_EQ(migrated->active ? migrated->active->configuration_revision_id.to_string() : "",
              test.active);
    std::vector<std::string> detached;
    for (const auto& pin : migrated->detached_snapshots) {
      detached.push_back(pin.configuration_revision_id.to_string());
      // Old profiles know no stored machine, so the migrated pins are unbound.
      EXPECT_FALSE(pin.machine_id.has_value());
    }
    EXPECT_EQ(detached, test.detached);
    ASSERT_EQ(warnings.size(), test.warned ? 1u : 0u) << test.text;
    if (test.warned) {
      EXPECT_EQ(warnings[0].code.text(), "project_legacy_machine_profile_selected_by_order");
      EXPECT_EQ(warnings[0].severity, base::Severity::warning);
    }
  }

  // Defaults and a replaced hash schema give the default configuration.
  std::vector<base::Diagnostic> warnings;
  // The old schema name is replaced and does not lead to a preserved configuration, as it would in
  // the current document. The hash is that of the configuration after migration, hence
  // default_hash.
  const auto defaults = migrate_legacy_machine_profiles(
      Json::parse(legacy(profile(a, R"({"hash_schema":"old","gear_count":96})"))), warnings);
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(std::get<m::Configuration>(defaults->active->configuration), m::Configuration{});
  EXPECT_EQ(defaults->active->configuration_hash, default_hash);
  // The migrated pin must also pass the model's own check, not just look right field by field.
  EXPECT_TRUE(m::validate(*defaults->active).has_value());
  // Saved in the current form: "machine_id":null under "active".
  EXPECT_EQ(machine_profiles_json(*defaults).dump(),
            document_text(R"({"machine_id":null,"configuration_revision_id":")" + a +
                          R"(","configuration_hash":")" + default_hash + R"(","configuration":)" +
                          default_configuration +
                          R"(,"last_known_store":null,"alignment_event_copies":[]})"));

  struct Refusal {
    std::string text;
    std::string_view code;
    std::string subject;
  };
  // The migration is stricter than the current reader: an unknown configuration member or value is
  // refused here, not preserved. It also refuses the current schema, so the caller has to choose
  // the reader by schema first. A bad profile identifier is given back as the subject, and a
  // missing one as empty text.
  const Refusal refusals[] = {
      {R"({"schema":"machine-profiles-v1.0"})", "unsupported_machine_profiles_document", ""},
      {legacy(profile("not-an-id")), "invalid_legacy_machine_profile_id", "not-an-id"},
      {legacy(R"({"configuration":{}})"), "invalid_legacy_machine_profile_id", ""},
      {legacy(profile(a, R"({"extra":1})")), "invalid_legacy_machine_profile", ""},
      {legacy(profile(a, R"({"cheater_control_class":"laser"})")), "invalid_legacy_machine_profile",
       ""},
      {legacy(profile(a, R"({"gear_count":0})")), "invalid_machine_gear_count", ""},
  };
  for (const Refusal& r : refusals) {
    // Starts from a copy of the list as it stands, so the check at the end shows that a refused
    // migration adds no warnings to it.
    std::vector<base::Diagnostic> kept{warnings};
    const auto result = migrate_legacy_machine_profiles(Json::parse(r.text), kept);
    EXPECT_EQ(code_of(result), r.code) << r.text;
    if (!result) {
      EXPECT_EQ(result.error()[0].subject, r.subject);
    }
    EXPECT_EQ(kept, warnings);
  }
}

TEST(MachineProfilesMutation, ReadersNeverCrashAndRefuseWithOneDiagnostic) {
  const std::string bound = "\"" + std::string(machine_text) + "\"";
  // Between them the fixtures reach the readers' main paths: a bound pin with an event, an unknown
  // member and a snapshot; a preserved configuration; and a legacy document whose selection
  // matches nothing.
  const std::vector<std::string> fixtures = {
      document_text(
          pin_text(bound, R"(,"x":1)", default_configuration, "[" + event_json_text() + "]"),
          "[" + pin_text() + "]"),
      document_text(pin_text("null", "", R"({"hash_schema":"v9","gear_count":96})")),
      R"({"schema":"machine-profiles-legacy-v1","profiles":[{"profile_id":")" +
          std::string(revision_text) +
          R"(","configuration":{"gear_count":80}}],"selected_profile_id":"x"})",
  };
  std::size_t read = 0, refused = 0;
  test_support::run_mutations(
      fixtures, 1213, test_support::mutation_runs(3000), [&](std::string_view bytes) {
        const auto parsed = parse_json(bytes, archive::Limits{}, "machine_profiles.json");
        if (!parsed) return;
        // Only the JSON library's type error is an accepted way out, because the readers let it
        // through for their caller. Any other exception leaves the block and fails the test.
        try {
          std::vector<base::Diagnostic> warnings;
          // The shape is checked first because value() throws on anything but an object, and then
          // the reader itself would not be tried with such input. An absent schema gives null,
          // which is not equal to the legacy name.
          const bool legacy = parsed->is_object() &&
                              parsed->value("schema", Json()) == "machine-profiles-legacy-v1";
          const auto result = legacy ? migrate_legacy_machine_profiles(*parsed, warnings)
                                     : parse_machine_profiles(*parsed);
          if (!result) {
            ++refused;
            ASSERT_EQ(result.error().size(), 1u);
            return;
          }
          ++read;
          // Whatever was read writes back and reads again to the same pins.
          Json written = machine_profiles_json(*result);
          // The call stands first, so it runs for legacy input too. Its result counts only for
          // current documents, since a legacy text does not have the shape that the write-back
          // expects.
          ASSERT_TRUE(preserve_machine_profiles_unknowns(written, parsed->dump()) || legacy);
          // Reads the plain written form, without the unknown members merged above, so it tests
          // the writer and the reader on their own.
          const auto again = parse_machine_profiles(machine_profiles_json(*result));
          ASSERT_TRUE(again.has_value());
          EXPECT_EQ(*again, *result);
        } catch (const Json::type_error&) {
          ++refused;  // the project reader's "invalid_project_schema"
        }
      });
  // Both counts must move, or one of the two branches above was never tried.
  EXPECT_GT(read, 0u);
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace orvel::project
