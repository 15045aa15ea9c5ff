// Append-only histories, the import comparison and the identity rewrite.

#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "machine_fixture.hpp"
#include "support/scripted_entropy.hpp"

namespace orvel::machine {
namespace {

// Runs the three history checks in a fixed order, revisions, then alignment events, then
// provenance, and stops at the first that refuses. It returns the code of that check's first
// diagnostic, or "ok" when all three pass. The subject is written only on a refusal, so after "ok"
// it still holds whatever the caller put there.
std::string first_refusal(const SavedMachine& stored, const SavedMachine& candidate,
                          std::string* subject = nullptr) {
  using Check = base::Expected<void> (*)(const SavedMachine&, const SavedMachine&);
  // The casts give the list one element type, which the loop needs to deduce it from a braced list
  // of function names. The order decides which code wins when a candidate breaks more than one
  // history.
  for (const Check check : {Check(&validate_revision_history), Check(&validate_alignment_history),
                            Check(&validate_provenance_history)}) {
    const auto result = check(stored, candidate);
    if (!result) {
      if (subject) *subject = result.error()[0].subject;
      return std::string(result.error()[0].code.text());
    }
  }
  return "ok";
}

// Each case edits a copy of the stored machine and states which code and subject the checks must
// give. Appending to the histories passes, while removing, reordering or changing a stored entry
// is refused.
TEST(MachineHistory, OnlyAppendsPass) {
  // Three revisions, two events and two records leave enough entries for every swap and drop
  // below.
  const SavedMachine stored = fixture::machine(3, 2, 2);
  struct Case {
    std::string_view name;
    std::function<void(SavedMachine&)> edit;
    std::string_view code;
    std::string subject;
  };
  // Removals and order changes expect an empty subject, while a rewritten entry is named by its
  // identifier. Swapped provenance records count as a rewrite, not as a new order, so that case
  // expects the identifier of record 1, the one stored first.
  const Case cases[] = {
      {"append revision and event",
       [](SavedMachine& m) {
         // The fixture links revision 4 to revision 3 by number, so this extends the stored chain.
         // The current identifier then has to move to the new last revision.
         m.revisions.push_back(fixture::revision(4, 72));
         m.current_configuration_revision_id = m.revisions.back().configuration_revision_id;
         m.alignment_events.push_back(fixture::event(3, 4));
         m.provenance.push_back(fixture::record(3, ProvenanceKind::export_));
         m.generation = 2;
         m.display.display_name = "renamed";
       },
       "ok", ""},
      {"other machine", [](SavedMachine& m) { m.machine_id.low ^= 1; },
       "immutable_machine_identity_changed", ""},
      {"drop last revision", [](SavedMachine& m) { m.revisions.pop_back(); },
       "immutable_history_revision_removed", ""},
      {"swap revisions", [](SavedMachine& m) { std::swap(m.revisions[0], m.revisions[1]); },
       "immutable_history_revision_order_changed", ""},
      {"rewrite revision", [](SavedMachine& m) { m.revisions[1].configuration_hash[10] = 'f'; },
       "immutable_history_revision_rewritten",
       fixture::id<base::MachineConfigurationRevisionIdTag>(2).to_string()},
      {"drop event", [](SavedMachine& m) { m.alignment_events.erase(m.alignment_events.begin()); },
       "immutable_history_alignment_event_removed", ""},
      {"swap events",
       [](SavedMachine& m) { std::swap(m.alignment_events[0], m.alignment_events[1]); },
       "immutable_history_alignment_event_order_changed", ""},
      {"edit event notes", [](SavedMachine& m) { m.alignment_events[1].notes += "!"; },
       "immutable_history_alignment_event_rewritten",
       fixture::id<base::MachineAlignmentEventIdTag>(2).to_string()},
      {"drop record", [](SavedMachine& m) { m.provenance.pop_back(); },
       "immutable_history_provenance_removed", ""},
      {"swap records", [](SavedMachine& m) { std::swap(m.provenance[0], m.provenance[1]); },
       "immutable_history_provenance_rewritten", fixture::id<base::ProvenanceIdTag>(1).to_string()},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one edit from leaking into the next.
    SavedMachine candidate = stored;
    c.edit(candidate);
    std::string subject;
    // This call fills the subject that the next line compares, so the two expectations must stay
    // in this order.
    EXPECT_EQ(first_refusal(stored, candidate, &subject), c.code) << c.name;
    EXPECT_EQ(subject, c.subject) << c.name;
  }
}

TEST(MachineHistory, ImportComparisonIgnoresDisplayGenerationTimesAndProvenance) {
  // The comparison covers the machine identifier and the alignment events but not the fields
  // edited on b. All of those edits are made together, so a single result of same shows that each
  // is ignored.
  const SavedMachine a = fixture::machine(2, 2, 1);
  SavedMachine b = a;
  b.display = {"other", "notes"};
  b.generation = 9;
  b.created_at = "2020-01-01T00:00:00Z";
  b.last_saved_at = "2030-01-01T00:00:00Z";
  b.creating_application_version = "other";
  b.provenance.push_back(fixture::record(5));
  EXPECT_EQ(compare_import_history(a, b), ImportHistoryComparison::same);

  SavedMachine extra = a;
  // Unlike the append checks above, the import comparison allows no extra history. One more event
  // is a conflict whichever side holds it, which is why both argument orders are tried.
  extra.alignment_events.push_back(fixture::event(3, 2));
  EXPECT_EQ(compare_import_history(a, extra), ImportHistoryComparison::conflict);
  EXPECT_EQ(compare_import_history(extra, a), ImportHistoryComparison::conflict);
  SavedMachine other = a;
  other.machine_id.high ^= 1;
  EXPECT_EQ(compare_import_history(a, other), ImportHistoryComparison::conflict);
}

// The rewrite draws one new identifier for the machine, then one for each revision, event and
// provenance record, in that order. Links between entries must follow the new identifiers.
TEST(MachineIdentityRewrite, DrawsInOrderAndKeepsLinks) {
  const SavedMachine m = fixture::machine(2, 3, 1);
  test_support::ScriptedEntropy entropy;
  base::IdGenerator generator = entropy.generator();
  const auto rewritten = rewrite_identities_for_import_as_new(m, generator);
  ASSERT_TRUE(rewritten.has_value());
  // One machine, two revisions, three events and one record make 1 + 2 + 3 + 1 = 7 draws.
  EXPECT_EQ(entropy.draws(), 7u);
  const SavedMachine& copy = rewritten->machine;
  using test_support::scripted_id;
  EXPECT_EQ(copy.machine_id, scripted_id<base::MachineIdTag>(1));
  const auto r1 = scripted_id<base::MachineConfigurationRevisionIdTag>(2);
  const auto r2 = scripted_id<base::MachineConfigurationRevisionIdTag>(3);
  EXPECT_EQ(copy.revisions[0].configuration_revision_id, r1);
  EXPECT_EQ(copy.revisions[1].configuration_revision_id, r2);
  // The parent link and the current link must reuse the identifiers already drawn for the
  // revisions. A separate draw for a link would break the chain and raise the count above seven.
  EXPECT_EQ(copy.revisions[1].parent_configuration_revision_id, r1);
  EXPECT_EQ(copy.current_configuration_revision_id, r2);
  for (std::size_t i = 0; i < 3; ++i) {
    // Draws 1 to 3 went to the machine and its two revisions, so events 0, 1 and 2 hold draws 4, 5
    // and 6.
    EXPECT_EQ(copy.alignment_events[i].alignment_event_id,
              scripted_id<base::MachineAlignmentEventIdTag>(4 + i));
  }
  // Event 1 was against revision 1; events 2 and 3 against revision 2.
  EXPECT_EQ(copy.alignment_events[0].configuration_revision_id, r1);
  EXPECT_EQ(copy.alignment_events[2].configuration_revision_id, r2);
  EXPECT_EQ(copy.provenance[0].provenance_id, scripted_id<base::ProvenanceIdTag>(7));

  const auto& b = rewritten->bindings;
  // There is one binding for each draw, in draw order, pairing the source identifier with the
  // assigned one. The size is asserted because the loop below indexes all seven.
  ASSERT_EQ(b.size(), 7u);
  const SourceIdKind kinds[] = {SourceIdKind::machine,
                                SourceIdKind::configuration_revision,
                                SourceIdKind::configuration_revision,
                                SourceIdKind::alignment_event,
                                SourceIdKind::alignment_event,
                                SourceIdKind::alignment_event,
                                SourceIdKind::provenance};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(b[i].kind, kinds[i]);
    // The variant index must equal the number of the kind, for the source and the assigned
    // identifier alike. Reordering the enumeration or the variant alternatives without the other
    // breaks this.
    EXPECT_EQ(b[i].source_id.index(), static_cast<std::size_t>(kinds[i]));
    EXPECT_EQ(b[i].assigned_id.index(), static_cast<std::size_t>(kinds[i]));
  }
  EXPECT_EQ(std::get<base::MachineId>(b[0].source_id), m.machine_id);
  // Binding 0 is the machine and binding 1 the first revision, so binding 2 belongs to
  // revisions[1].
  EXPECT_EQ(std::get<base::MachineConfigurationRevisionId>(b[2].source_id),
            m.revisions[1].configuration_revision_id);
  // The rewritten machine is still whole and names no old identifier
  // outside the provenance records' own bindings.
  EXPECT_TRUE(validate(copy).has_value());
  // Flattens the machine's identifiers into plain pairs of words, so that identifiers with
  // different tags can be compared in one list. Links are collected as well as the entries' own
  // identifiers, because a link left unrewritten would otherwise go unnoticed.
  const auto words = [](const SavedMachine& machine) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> all{
        {machine.machine_id.high, machine.machine_id.low},
        {machine.current_configuration_revision_id.high,
         machine.current_configuration_revision_id.low}};
    for (const auto& r : machine.revisions) {
      all.emplace_back(r.configuration_revision_id.high, r.configuration_revision_id.low);
      // The first revision has no parent, so the optional must be tested before it is read.
      if (r.parent_configuration_revision_id) {
        all.emplace_back(r.parent_configuration_revision_id->high,
                         r.parent_configuration_revision_id->low);
      }
    }
    for (const auto& e : machine.alignment_events) {
      all.emplace_back(e.alignment_event_id.high, e.alignment_event_id.low);
      all.emplace_back(e.configuration_revision_id.high, e.configuration_revision_id.low);
    }
    for (const auto& p : machine.provenance)
      all.emplace_back(p.provenance_id.high, p.provenance_id.low);
    return all;
  };
  const auto old_words = words(m);
  // A single pair shared by the two lists means that an old identifier survived the rewrite.
  for (const auto& w : words(copy)) {
    EXPECT_EQ(std::find(old_words.begin(), old_words.end(), w), old_words.end());
  }
  // Only identifiers change, so the configuration and the display text must come through as they
  // were.
  EXPECT_EQ(copy.revisions[0].configuration, m.revisions[0].configuration);
  EXPECT_EQ(copy.display, m.display);
}

}  // namespace
}  // namespace orvel::machine
