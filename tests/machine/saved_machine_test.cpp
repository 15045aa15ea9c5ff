// Saved machines and alignment events: structure and full validation.

#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "machine_fixture.hpp"

namespace orvel::machine {
namespace {

using fixture::id;
using RevisionId = base::MachineConfigurationRevisionId;

using fixture::sole_code_of;

// Each case breaks one rule of an otherwise valid event and expects exactly one diagnostic with
// the matching code.
TEST(AlignmentEventValidation, ChecksInOrder) {
  struct Case {
    std::string_view name;
    std::function<void(AlignmentEvent&)> edit;
    std::string_view code;
  };
  // The sample event passes with three passing steps. Failing one step, or only the overall
  // outcome, therefore makes the two disagree, and both directions are refused. The time stamp
  // case lacks just the final Z.
  const Case cases[] = {
      {"valid", [](AlignmentEvent&) {}, "ok"},
      {"nil event id", [](AlignmentEvent& e) { e.alignment_event_id = {}; },
       "invalid_machine_alignment_event"},
      {"nil revision", [](AlignmentEvent& e) { e.configuration_revision_id = {}; },
       "invalid_machine_alignment_event"},
      {"schema", [](AlignmentEvent& e) { e.checklist_schema = "other"; },
       "unsupported_machine_alignment_checklist_schema"},
      {"steps swapped",
       [](AlignmentEvent& e) { std::swap(e.checklist_results[0], e.checklist_results[1]); },
       "invalid_machine_alignment_checklist"},
      {"fourth step",
       [](AlignmentEvent& e) {
         // The checklist has a fixed length, so an additional step is refused even when it passes.
         e.checklist_results.push_back({"extra", AlignmentOutcome::pass});
       },
       "invalid_machine_alignment_checklist"},
      {"pass with a failed step",
       [](AlignmentEvent& e) { e.checklist_results[2].outcome = AlignmentOutcome::fail; },
       "inconsistent_machine_alignment_outcome"},
      {"fail with no failed step", [](AlignmentEvent& e) { e.outcome = AlignmentOutcome::fail; },
       "inconsistent_machine_alignment_outcome"},
      {"time stamp", [](AlignmentEvent& e) { e.recorded_at = "2026-03-01T10:00:00"; },
       "invalid_machine_alignment_recorded_at"},
  };
  for (const Case& c : cases) {
    // The event is built anew for each case, so that no earlier edit remains.
    AlignmentEvent e = fixture::event(1, 1);
    c.edit(e);
    EXPECT_EQ(sole_code_of(validate(e)), c.code) << c.name;
  }
  // A failing event is valid too, as long as one of its steps failed. The fixture sets both
  // together.
  EXPECT_EQ(sole_code_of(validate(fixture::event(2, 1, false))), "ok");
}

// Each case makes one edit to a machine with three chained revisions, two events and two
// provenance records. The structure check must then report a single code.
TEST(SavedMachineValidation, StructureTable) {
  struct Case {
    std::string_view name;
    std::function<void(SavedMachine&)> edit;
    std::string_view code;
  };
  // Gives a revision identifier by its fixture number. Numbers 1 to 3 exist in the machine, while
  // 9 and 40 name no revision.
  const auto rid = [](std::uint64_t n) { return id<base::MachineConfigurationRevisionIdTag>(n); };
  // The revisions must form one straight chain: the first has no parent, each later one names the
  // revision just before it, and the current identifier names the last. So an identifier that
  // exists is still refused in the wrong place, as when revision 3 names revision 1 as its parent,
  // or when revision 1 is made current.
  const Case cases[] = {
      {"valid", [](SavedMachine&) {}, "ok"},
      {"nil machine", [](SavedMachine& m) { m.machine_id = {}; }, "invalid_machine_id"},
      {"generation 0", [](SavedMachine& m) { m.generation = 0; }, "invalid_machine_generation"},
      {"created_at", [](SavedMachine& m) { m.created_at = "yesterday"; },
       "invalid_machine_archive_timestamp"},
      {"last_saved_at", [](SavedMachine& m) { m.last_saved_at = "2026-01-01T00:00:00z"; },
       "invalid_machine_archive_timestamp"},
      {"nil current", [](SavedMachine& m) { m.current_configuration_revision_id = {}; },
       "invalid_machine_configuration_revision_id"},
      {"no revisions", [](SavedMachine& m) { m.revisions.clear(); },
       "machine_revision_history_empty"},
      {"nil revision", [](SavedMachine& m) { m.revisions[1].configuration_revision_id = {}; },
       "invalid_machine_configuration_revision_id"},
      {"duplicate revision",
       [&](SavedMachine& m) { m.revisions[2].configuration_revision_id = rid(1); },
       "duplicate_machine_configuration_revision"},
      {"second without parent",
       [](SavedMachine& m) { m.revisions[1].parent_configuration_revision_id.reset(); },
       "missing_machine_configuration_revision_parent"},
      {"branch: C's parent is A",
       [&](SavedMachine& m) { m.revisions[2].parent_configuration_revision_id = rid(1); },
       "invalid_machine_configuration_revision_parent"},
      {"first with parent",
       [&](SavedMachine& m) { m.revisions[0].parent_configuration_revision_id = rid(9); },
       "invalid_machine_configuration_revision_parent"},
      {"own parent",
       [&](SavedMachine& m) { m.revisions[1].parent_configuration_revision_id = rid(2); },
       "invalid_machine_configuration_revision_parent"},
      {"upper-case hash",
       [](SavedMachine& m) {
         auto& h = m.revisions[0].configuration_hash;
         // The loop starts at 7, the length of "sha256:", so that only the digits after such a
         // prefix change. Uppercasing affects just the letters among them, and that is enough for
         // a refusal.
         for (std::size_t i = 7; i < h.size(); ++i) h[i] = static_cast<char>(std::toupper(h[i]));
       },
       "invalid_machine_configuration_hash"},
      {"current not last", [&](SavedMachine& m) { m.current_configuration_revision_id = rid(1); },
       "missing_current_machine_configuration_revision"},
      {"event against unknown revision",
       [&](SavedMachine& m) { m.alignment_events[0].configuration_revision_id = rid(40); },
       "invalid_machine_alignment_event"},
      {"event with a fourth step",
       [](SavedMachine& m) {
         // Validating the event alone gives a checklist code for this defect. Inside a machine it
         // is reported under the general event code instead.
         m.alignment_events[0].checklist_results.push_back({"x", AlignmentOutcome::pass});
       },
       "invalid_machine_alignment_event"},
      {"duplicate event",
       [](SavedMachine& m) {
         // Both events are valid by themselves. The clash shows only when the machine's events are
         // compared with each other.
         m.alignment_events[1].alignment_event_id = m.alignment_events[0].alignment_event_id;
       },
       "duplicate_machine_alignment_event"},
      {"nil provenance", [](SavedMachine& m) { m.provenance[0].provenance_id = {}; },
       "invalid_machine_provenance_id"},
      {"duplicate provenance",
       [](SavedMachine& m) { m.provenance[1].provenance_id = m.provenance[0].provenance_id; },
       "invalid_machine_provenance_id"},
      {"provenance hash", [](SavedMachine& m) { m.provenance[0].source_hash = "sha256:00"; },
       "invalid_machine_provenance_hash"},
      {"provenance time", [](SavedMachine& m) { m.provenance[0].recorded_at = ""; },
       "invalid_machine_provenance_timestamp"},
      {"binding of the wrong alternative",
       [](SavedMachine& m) {
         // The kind says alignment event, but the source identifier holds the provenance
         // alternative. The assigned identifier does match the kind, so one wrong side is enough
         // for a refusal.
         m.provenance[0].source_ids.push_back({SourceIdKind::alignment_event,
                                               id<base::ProvenanceIdTag>(3),
                                               id<base::MachineAlignmentEventIdTag>(3)});
       },
       "invalid_machine_source_id_binding"},
      {"nil binding",
       [](SavedMachine& m) {
         // The alternative fits the kind here, but the source identifier is nil.
         m.provenance[0].source_ids.push_back(
             {SourceIdKind::machine, base::MachineId{}, id<base::MachineIdTag>(3)});
       },
       "invalid_machine_source_id_binding"},
      {"kind out of range",
       [](SavedMachine& m) {
         // A cast can store a number that names no kind, so the check has to test the range of the
         // kind as well as the identifiers.
         m.provenance[0].source_ids.push_back(
             {static_cast<SourceIdKind>(4), id<base::MachineIdTag>(2), id<base::MachineIdTag>(3)});
       },
       "invalid_machine_source_id_binding"},
      {"good binding",
       [](SavedMachine& m) {
         // The counterpart to the three refusals above: a known kind with two matching identifiers
         // that are not nil passes.
         m.provenance[0].source_ids.push_back(
             {SourceIdKind::machine, id<base::MachineIdTag>(2), id<base::MachineIdTag>(3)});
       },
       "ok"},
  };
  for (const Case& c : cases) {
    // The edits index up to revisions[2], alignment_events[1] and provenance[1], so these counts
    // must not be lowered.
    SavedMachine m = fixture::machine(3, 2, 2);
    c.edit(m);
    EXPECT_EQ(sole_code_of(validate_structure(m)), c.code) << c.name;
  }
}

// Full validation goes beyond structure: it needs a configuration schema it supports, valid
// settings, and a stored hash that matches the configuration.
TEST(SavedMachineValidation, FullValidationChecksConfigurationsAndHashes) {
  SavedMachine m = fixture::machine(2, 1, 1);
  EXPECT_EQ(sole_code_of(validate(m)), "ok");

  SavedMachine preserved = m;
  // A preserved configuration of another schema passes the structure check, so such a machine can
  // be held, but full validation refuses it and names the revision concerned.
  preserved.revisions[1].configuration = PreservedConfiguration{"machine-configuration-v9", "{}"};
  EXPECT_EQ(sole_code_of(validate_structure(preserved)), "ok");
  const auto refused = validate(preserved);
  EXPECT_EQ(sole_code_of(refused), "unsupported_machine_configuration_schema");
  EXPECT_EQ(refused.error()[0].subject, m.revisions[1].configuration_revision_id.to_string());

  SavedMachine mismatch = m;
  // The stored hash was made for gear 96, so changing the gear to 100 without a new hash causes
  // the mismatch.
  std::get<Configuration>(mismatch.revisions[0].configuration).gear_count = 100;
  const auto wrong = validate(mismatch);
  EXPECT_EQ(sole_code_of(wrong), "machine_configuration_hash_mismatch");
  EXPECT_EQ(wrong.error()[0].subject, m.revisions[0].configuration_revision_id.to_string());

  SavedMachine zero_gear = m;
  // The stored hash no longer matches here either, yet the gear count is the only thing reported.
  // The settings are thus judged ahead of the hash.
  std::get<Configuration>(zero_gear.revisions[0].configuration).gear_count = 0;
  EXPECT_EQ(sole_code_of(validate(zero_gear)), "invalid_machine_gear_count");
}

}  // namespace
}  // namespace orvel::machine
