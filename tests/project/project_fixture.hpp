#pragma once

// A Project holding something of every kind the archive stores, for the
// archive, save and recovery tests.

#include <ostream>
#include <string>
#include <utility>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "instruction/instruction.hpp"
#include "project/project.hpp"
#include "support/design_builder.hpp"

namespace orvel::project {

// A blob as a failure message shows it.
inline void PrintTo(const Blob& blob, std::ostream* out) {
  *out << blob.media_type << " " << blob.content_hash << " (" << blob.bytes.size() << " bytes)";
}

}  // namespace orvel::project

namespace orvel::project::test_fixture {

// The default machine configuration pinned. Its hash was computed apart from
// this code, with Python's hashlib over the canonical text.
inline machine::FrozenPin default_pin() {
  const auto profiles = parse_machine_profiles(document::Json::parse(
      R"({"schema":"machine-profiles-v1.0","active":{"machine_id":null,)"
      R"("configuration_revision_id":"11111111111111112222222222222222",)"
      R"("configuration_hash":"sha256:75592b931b3439c061b2d0a6f98accef1c9a869be832ba31b829870326f2a4ee",)"
      R"("configuration":{"cheater_control_class":"none","exact_set_policy":"show_both",)"
      R"("gear_count":96,"hash_schema":"machine-configuration-v1","index_zero_identity":"zero_marked",)"
      R"("protractor_display_rounding":"nearest_tenth_degree","winding_export_policy":"canonical_clockwise"},)"
      R"("last_known_store":null,"alignment_event_copies":[]},"detached_snapshots":[]})"));
  return profiles.value().active.value();
}

// A design as the gate returns it, with the media type a reader fills in
// for a design that was not imported.
inline domain::Design canonical(domain::Design design) {
  if (design.provenance.source_media_type.empty()) {
    design.provenance.source_media_type = "application/octet-stream";
  }
  return domain::canonicalize_design(std::move(design)).value();
}

// A design imported from `source`, under its own id and key.
inline domain::Design imported_design(std::string key, const std::string& source) {
  domain::Design design = test_support::round_design();
  design.id = base::DesignId::from_stable_name("test-design", key);
  design.stable_key = std::move(key);
  design.provenance.id = base::ProvenanceId{3, 4};
  design.provenance.source_bytes.assign(source.begin(), source.end());
  design.provenance.source_hash = base::sha256(std::string_view(source));
  design.provenance.source_media_type = "text/x-gemcad-asc";
  design.provenance.format = "GemCad 5.0";
  design.provenance.original_filename = "round.asc";
  return canonical(std::move(design));
}

inline Project full_project() {
  Project project;
  project.id = base::ProjectId{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
  project.title = "Ring stones";
  project.notes = "two of them";
  project.created_at = "2026-01-02T03:04:05Z";
  project.last_saved_at = "2026-02-03T04:05:06Z";
  project.revision = 18446744073709551615ULL;
  project.designs = {canonical(test_support::round_design()),
                     imported_design("imported", "GemCad 5.0\nsource\n")};
  project.machine_profiles.active = default_pin();
  const auto package = instruction::build_package(instruction::BuildRequest{
      project.designs[0], project.machine_profiles.active, {}, {5, 6}, 1});
  project.instruction_packages.current = package.value();
  project.bench.started = true;
  project.bench.current = bench::PackagePin{package->id, package->version, package->fingerprint,
                                            package->rows[0].sequence_entry_id};
  project.bench.checkoffs = {{package->rows[0].sequence_entry_id, true}};
  // The imported design holds its own source; `blobs` holds what no design
  // owns.
  project.blobs = {
      Blob{"image/png", {1, 2, 3, 0, 255}, base::sha256(std::string_view("\1\2\3\0\377", 5))}};
  return project;
}

// The first member in which two projects differ, for a failure message;
// empty when they are equal.
inline std::string first_difference(const Project& a, const Project& b) {
  const auto differs = [](const auto& x, const auto& y) { return !(x == y); };
  const std::pair<const char*, bool> members[] = {
      {"id", differs(a.id, b.id)},
      {"title", differs(a.title, b.title)},
      {"notes", differs(a.notes, b.notes)},
      {"created_at", differs(a.created_at, b.created_at)},
      {"last_saved_at", differs(a.last_saved_at, b.last_saved_at)},
      {"creating_application_version",
       differs(a.creating_application_version, b.creating_application_version)},
      {"revision", differs(a.revision, b.revision)},
      {"designs", differs(a.designs, b.designs)},
      {"machine_profiles", differs(a.machine_profiles, b.machine_profiles)},
      {"instruction_packages", differs(a.instruction_packages, b.instruction_packages)},
      {"bench", differs(a.bench, b.bench)},
      {"blobs", differs(a.blobs, b.blobs)},
      {"manifest_unknown", differs(a.manifest_unknown, b.manifest_unknown)},
      {"project_unknown", differs(a.project_unknown, b.project_unknown)},
      {"designs_unknown", differs(a.designs_unknown, b.designs_unknown)},
      {"machine_profiles_unknown", differs(a.machine_profiles_unknown, b.machine_profiles_unknown)},
      {"instruction_packages_unknown",
       differs(a.instruction_packages_unknown, b.instruction_packages_unknown)},
      {"bench_unknown", differs(a.bench_unknown, b.bench_unknown)},
      {"designs_source", differs(a.designs_source, b.designs_source)},
      {"machine_profiles_source", differs(a.machine_profiles_source, b.machine_profiles_source)},
      {"instruction_packages_source",
       differs(a.instruction_packages_source, b.instruction_packages_source)},
      {"bench_source", differs(a.bench_source, b.bench_source)},
  };
  for (const auto& [name, different] : members) {
    if (different) return name;
  }
  return a == b ? "" : "elsewhere";
}

// The Project a load gives back, without the texts it keeps for the next
// save: what the Work itself holds.
inline Project without_kept_texts(Project project) {
  project.designs_source.clear();
  project.machine_profiles_source.clear();
  project.instruction_packages_source.clear();
  project.bench_source.clear();
  return project;
}

}  // namespace orvel::project::test_fixture
