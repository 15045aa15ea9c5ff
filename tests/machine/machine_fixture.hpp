/*
 * Builds test machines from small numbers, so that a test can name the same identifier again
 * without reading it from the machine. The machine builder calls the revision, event and record
 * builders with numbers counted from 1, and each of those derives its identifiers and links from
 * the number alone. No state is shared and nothing checks that a linked entry exists, so a caller
 * appending by hand must pick numbers that fit.
 */
#pragma once

// Small valid machines for the machine tests: known identifiers, chained
// revisions with their real hashes, passing alignment events.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "machine/machine.hpp"

namespace orvel::machine::fixture {

// "ok", or the code of the one diagnostic a failed call gives.
inline std::string sole_code_of(const auto& result) {
  if (result) return "ok";
  // EXPECT records a wrong count but lets the function go on, so the first code is still returned
  // for the caller's comparison.
  EXPECT_EQ(result.error().size(), 1u);
  return std::string(result.error()[0].code.text());
}

// Both words come from n, so id(2) is {0x1002, 2}. The same n under another tag has equal words
// but a different type.
template <class Tag>
base::Id128<Tag> id(std::uint64_t n) {
  return base::Id128<Tag>{0x1000 + n, n};
}

inline Configuration configuration(std::uint32_t gear = 96) {
  Configuration c;
  c.gear_count = gear;
  return c;
}

inline ConfigurationRevision revision(std::uint64_t n, std::uint32_t gear) {
  ConfigurationRevision r;
  r.configuration_revision_id = id<base::MachineConfigurationRevisionIdTag>(n);
  // Revision 1 starts the chain and has no parent. Any later n points to n - 1, so revision 4 fits
  // only directly after revision 3.
  if (n > 1)
    r.parent_configuration_revision_id = id<base::MachineConfigurationRevisionIdTag>(n - 1);
  r.configuration = configuration(gear);
  // The hash is taken from the configuration stored here, so a test that edits the configuration
  // afterwards leaves a hash that no longer matches.
  r.configuration_hash = configuration_hash(configuration(gear)).value();
  return r;
}

inline AlignmentEvent event(std::uint64_t n, std::uint64_t revision_n, bool pass = true) {
  AlignmentEvent e;
  e.alignment_event_id = id<base::MachineAlignmentEventIdTag>(n);
  e.configuration_revision_id = id<base::MachineConfigurationRevisionIdTag>(revision_n);
  e.outcome = pass ? AlignmentOutcome::pass : AlignmentOutcome::fail;
  // The day stays within 01 to 09, which keeps the time stamp well formed for any n: event 1 gives
  // 02 and event 8 gives 09.
  e.recorded_at = "2026-03-0" + std::to_string(n % 9 + 1) + "T10:00:00Z";
  e.notes = "check " + std::to_string(n);
  // Validation accepts only these three steps in this order. A failing event fails the middle
  // step, so that its outcome agrees with its checklist.
  e.checklist_results = {
      {"mast-return-repeatability", AlignmentOutcome::pass},
      {"index-zero-repeatability", pass ? AlignmentOutcome::pass : AlignmentOutcome::fail},
      {"protractor-reference-repeatability", AlignmentOutcome::pass}};
  return e;
}

inline ProvenanceRecord record(std::uint64_t n, ProvenanceKind kind = ProvenanceKind::create) {
  ProvenanceRecord p;
  p.provenance_id = id<base::ProvenanceIdTag>(n);
  p.kind = kind;
  p.recorded_at = "2026-01-01T00:00:00Z";
  p.translator_version = "orvel-machine-v1";
  return p;
}

// Revisions 1..revisions (gears 96, 120, 64, ...), events against revision 1
// then the last, one record per `records`.
inline SavedMachine machine(std::size_t revisions = 1, std::size_t events = 0,
                            std::size_t records = 1) {
  SavedMachine m;
  m.machine_id = id<base::MachineIdTag>(7);
  m.display = {"Bench machine", "left corner"};
  m.generation = 1;
  const std::uint32_t gears[] = {96, 120, 64, 80, 72};
  for (std::size_t i = 1; i <= revisions; ++i) {
    m.revisions.push_back(revision(i, gears[(i - 1) % 5]));
  }
  // At least one revision is required, because back() on an empty vector is undefined.
  m.current_configuration_revision_id = m.revisions.back().configuration_revision_id;
  for (std::size_t i = 1; i <= events; ++i) {
    // With three revisions and two events, event 1 passes against revision 1 and event 2 fails
    // against revision 3.
    m.alignment_events.push_back(event(i, i == 1 ? 1 : revisions, i % 2 == 1));
  }
  for (std::size_t i = 1; i <= records; ++i) m.provenance.push_back(record(i));
  m.created_at = "2026-01-01T00:00:00Z";
  m.last_saved_at = "2026-01-02T00:00:00Z";
  m.creating_application_version = "orvel 1.0";
  return m;
}

}  // namespace orvel::machine::fixture
