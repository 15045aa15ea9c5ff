// The project archive: round trips, one crafted container per refusal of
// the reader, the warnings of older files in order, unknown members kept
// through a save, the writer's refusals and seeded mutation runs.

#include "project/project.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>

#include "project/detail/field_readers.hpp"
#include "project_fixture.hpp"
#include "support/mutation.hpp"

namespace orvel::project {
namespace {

using document::Json;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::map<std::string, std::string>;
using test_fixture::full_project;
using test_fixture::without_kept_texts;

const archive::Limits default_limits{};

Bytes encoded(const Project& project) {
  auto bytes = encode(project, default_limits);
  EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error()[0].code.text());
  return bytes.value_or(Bytes{});
}

// A zip of exactly these members, written with libzip directly so that
// names the archive writer refuses can be crafted too.
Bytes zip_of(const Texts& members) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* output = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(output);
  zip_t* archive = zip_open_from_source(output, ZIP_TRUNCATE, &error);
  for (const auto& [name, text] : members) {
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  }
  zip_close(archive);
  zip_source_open(output);
  zip_stat_t stat;
  zip_stat_init(&stat);
  zip_source_stat(output, &stat);
  Bytes bytes(stat.size);
  zip_source_read(output, bytes.data(), stat.size);
  zip_source_close(output);
  zip_source_free(output);
  zip_error_fini(&error);
  return bytes;
}

Texts members_of(const Bytes& container) {
  Texts texts;
  const auto members = archive::read(container, default_limits, archive_context());
  EXPECT_TRUE(members.has_value());
  if (!members) return texts;
  for (const auto& [name, bytes] : *members) {
    texts[name] = document::as_string(bytes);
  }
  return texts;
}

// The members of a saved project changed by `edit` (which may change the
// manifest and the members), with every descriptor's size and hash made
// true again unless `refresh` is off.
const Texts& full_members() {
  static const Texts members = members_of(encoded(full_project()));
  return members;
}

Bytes crafted(const std::function<void(Texts&, Json&)>& edit, bool refresh = true) {
  Texts members = full_members();
  Json manifest = Json::parse(members.at("manifest.json"));
  edit(members, manifest);
  if (refresh && manifest.is_object()) {
    for (const char* list : {"documents", "blobs"}) {
      if (!manifest.contains(list) || !manifest[list].is_array()) continue;
      for (Json& descriptor : manifest[list]) {
        if (!descriptor.is_object() || !descriptor.contains("path")) continue;
        const auto found = members.find(descriptor["path"].get<std::string>());
        if (found == members.end()) continue;
        descriptor["size"] = found->second.size();
        descriptor["content_hash"] = base::sha256(std::string_view(found->second));
      }
    }
  }
  if (members.contains("manifest.json")) members["manifest.json"] = manifest.dump();
  return zip_of(members);
}

// Changes one document in place.
std::function<void(Texts&, Json&)> with_document(const std::string& member,
                                                 std::function<void(Json&)> change) {
  return [member, change](Texts& members, Json&) {
    Json document = Json::parse(members.at(member));
    change(document);
    members[member] = document.dump();
  };
}

// Drops a member and its descriptor.
void drop(Texts& members, Json& manifest, const std::string& member) {
  members.erase(member);
  Json kept = Json::array();
  for (const Json& descriptor : manifest["documents"]) {
    if (descriptor["path"] != member) kept.push_back(descriptor);
  }
  manifest["documents"] = kept;
}

std::vector<std::string> codes_of(const std::vector<base::Diagnostic>& warnings) {
  std::vector<std::string> codes;
  for (const base::Diagnostic& w : warnings) {
    EXPECT_EQ(w.severity, base::Severity::warning);
    EXPECT_EQ(w.subject, "");
    codes.push_back(w.code.string());
  }
  return codes;
}

TEST(ProjectArchive, DecodeOfEncodeGivesTheProjectBackWithoutWarnings) {
  const Project project = full_project();
  const Bytes bytes = encoded(project);
  const auto loaded = decode(bytes, default_limits);
  ASSERT_TRUE(loaded.has_value()) << loaded.error()[0].code.text() << " "
                                  << loaded.error()[0].subject;
  EXPECT_TRUE(loaded->warnings.empty());
  EXPECT_FALSE(loaded->migrated_from_v1_0 || loaded->envelope_defaulted ||
               loaded->machine_profiles_defaulted || loaded->machine_profiles_legacy ||
               loaded->instruction_packages_defaulted || loaded->bench_defaulted);
  const Project back = without_kept_texts(loaded->project);
  EXPECT_EQ(back.designs, project.designs);
  EXPECT_EQ(back.machine_profiles, project.machine_profiles);
  EXPECT_EQ(back.instruction_packages, project.instruction_packages);
  EXPECT_EQ(back.bench, project.bench);
  EXPECT_EQ(back.blobs, project.blobs);
  EXPECT_EQ(back.manifest_unknown, project.manifest_unknown);
  EXPECT_EQ(back.project_unknown, project.project_unknown);
  EXPECT_EQ(back.designs_unknown, project.designs_unknown);
  EXPECT_EQ(back, project);
  // The design's source comes back from its blob.
  EXPECT_EQ(loaded->project.designs[1].provenance.source_bytes,
            project.designs[1].provenance.source_bytes);
  // Saved again with its kept texts, the same bytes.
  EXPECT_EQ(encoded(loaded->project), bytes);

  const Texts members = members_of(bytes);
  EXPECT_EQ(members.size(), 8u);  // six fixed members, two distinct blobs
  const Json manifest = Json::parse(members.at("manifest.json"));
  std::vector<std::string> keys;
  for (const auto& item : manifest.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"media_type", "format", "project_id", "created_at",
                                            "last_saved_at", "creating_application_version",
                                            "minimum_reader_version", "documents", "blobs",
                                            "algorithm_versions", "extensions", "integrity"}));
  EXPECT_EQ(manifest["format"].dump(), R"({"major":1,"minor":7})");
  EXPECT_EQ(manifest["documents"][4].dump(),
            R"({"path":"documents/bench.json","media_type":"application/json","version":"1.1",)"
            R"("size":)" +
                std::to_string(members.at("documents/bench.json").size()) + R"(,"content_hash":")" +
                base::sha256(std::string_view(members.at("documents/bench.json"))) + R"("})");
}

TEST(ProjectArchive, EachReaderStepRefusesWithItsCode) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* code;
    std::string subject;
  };
  const auto manifest_edit = [](std::function<void(Json&)> change) {
    return [change](Texts&, Json& manifest) { change(manifest); };
  };
  const std::string project_member = "documents/project.json";
  const std::vector<Case> cases{
      {"not a zip", Bytes{'n', 'o'}, "invalid_archive", ""},
      {"unsafe name", zip_of({{"../escape", "x"}}), "unsafe_archive_member_path", "../escape"},
      {"no manifest", crafted([](Texts& m, Json&) { m.erase("manifest.json"); }),
       "missing_manifest", ""},
      {"manifest not json",
       [] {
         Texts members = full_members();
         members["manifest.json"] = "{";
         return zip_of(members);
       }(),
       "invalid_json_document", "manifest.json"},
      {"manifest an array", crafted(manifest_edit([](Json& j) { j = Json::array(); })),
       "invalid_project_schema", ""},
      {"no blobs field", crafted(manifest_edit([](Json& j) { j.erase("blobs"); })),
       "missing_manifest_field", "blobs"},
      {"no integrity", crafted(manifest_edit([](Json& j) { j.erase("integrity"); })),
       "missing_manifest_field", "integrity"},
      {"media type", crafted(manifest_edit([](Json& j) { j["media_type"] = "application/zip"; })),
       "invalid_project_media_type", ""},
      {"format a string", crafted(manifest_edit([](Json& j) { j["format"] = "1.7"; })),
       "invalid_project_schema", ""},
      {"major 2", crafted(manifest_edit([](Json& j) {
         j["format"] = {{"major", 2}, {"minor", 0}};
       })),
       "unsupported_project_major", "2"},
      {"minor 8", crafted(manifest_edit([](Json& j) { j["format"]["minor"] = 8; })),
       "unsupported_project_minor", "8"},
      {"descriptor not object",
       crafted(manifest_edit([](Json& j) { j["documents"].push_back(1); })),
       "invalid_project_schema", ""},
      {"document missing", crafted([&](Texts& m, Json&) { m.erase(project_member); }),
       "missing_document", project_member},
      {"size differs", crafted([&](Texts&, Json& j) { j["documents"][0]["size"] = 1; }, false),
       "archive_member_size_mismatch", project_member},
      {"size a string", crafted([&](Texts&, Json& j) { j["documents"][0]["size"] = "1"; }, false),
       "invalid_project_schema", ""},
      {"hash in capitals",
       crafted(
           [&](Texts& m, Json& j) {
             std::string hash = base::sha256(std::string_view(m.at(project_member)));
             for (char& c : hash) c = static_cast<char>(std::toupper(c));
             j["documents"][0]["content_hash"] = "sha256:" + hash.substr(7);
           },
           false),
       "archive_member_hash_mismatch", project_member},
      {"hash without label",
       crafted(
           [&](Texts& m, Json& j) {
             j["documents"][0]["content_hash"] =
                 base::sha256(std::string_view(m.at(project_member))).substr(7);
           },
           false),
       "archive_member_hash_mismatch", project_member},
      {"blob missing",
       crafted([](Texts& m, Json& j) { m.erase(j["blobs"][0]["path"].get<std::string>()); }),
       "missing_blob",
       Json::parse(full_members().at("manifest.json"))["blobs"][0]["path"].get<std::string>()},
      {"extra member", crafted([](Texts& m, Json&) { m["blobs/extra"] = "x"; }),
       "unreferenced_archive_member", "blobs/extra"},
      {"minor 3 without machine profiles", crafted([](Texts& m, Json& j) {
         drop(m, j, "documents/machine_profiles.json");
         j["format"]["minor"] = 3;
       }),
       "missing_required_document", ""},
      {"project schema",
       crafted(with_document(project_member, [](Json& d) { d["schema"] = "project-v2.0"; })),
       "unsupported_project_document", ""},
      {"designs schema",
       crafted(
           with_document("documents/designs.json", [](Json& d) { d["schema"] = "designs-v1.7"; })),
       "unsupported_designs_document", ""},
      {"designs not json", crafted([](Texts& m, Json&) { m["documents/designs.json"] = "{"; }),
       "invalid_json_document", "designs.json"},
      {"bench schema",
       crafted(with_document("documents/bench.json", [](Json& d) { d["schema"] = "bench-v9"; })),
       "unsupported_bench_document", ""},
      {"packages schema",
       crafted(with_document("documents/instruction_packages.json",
                             [](Json& d) { d["schema"] = "instruction-packages-v0.9"; })),
       "unsupported_instruction_packages_document", ""},
      {"identity", crafted(manifest_edit([](Json& j) { j["project_id"] = std::string(32, '0'); })),
       "project_identity_mismatch", ""},
      {"envelope",
       crafted(with_document(project_member, [](Json& d) { d["envelope_kind"] = "sealed"; })),
       "unsupported_envelope_kind", "sealed"},
      {"design refused",
       crafted(with_document("documents/designs.json",
                             [](Json& d) { d["designs"][0]["tiers"][0]["kind"] = 7; })),
       "invalid_tier_kind",
       Json::parse(
           full_members().at("documents/designs.json"))["designs"][0]["tiers"][0]["stable_key"]
           .get<std::string>()},
      {"title a number", crafted(with_document(project_member, [](Json& d) { d["title"] = 5; })),
       "invalid_project_schema", ""},
      {"created_at a number", crafted(manifest_edit([](Json& j) { j["created_at"] = 5; })),
       "invalid_project_schema", ""},
  };
  for (const Case& c : cases) {
    const auto loaded = decode(c.bytes, default_limits);
    ASSERT_FALSE(loaded.has_value()) << c.what;
    EXPECT_EQ(loaded.error()[0].code.text(), c.code) << c.what;
    EXPECT_EQ(loaded.error()[0].subject, c.subject) << c.what;
    EXPECT_EQ(loaded.error()[0].component_version, "orvel-project-schema-v1.7") << c.what;
  }
}

TEST(ProjectArchive, OlderFilesReadWithTheirWarningsInOrder) {
  // Format 1.0 without the three later documents, a project document
  // without an envelope kind, and the older media type.
  const Bytes oldest = crafted([](Texts& m, Json& j) {
    drop(m, j, "documents/machine_profiles.json");
    drop(m, j, "documents/instruction_packages.json");
    drop(m, j, "documents/bench.json");
    j["format"]["minor"] = 0;
    j["media_type"] = "application/vnd.project-orvel.project";
    Json project = Json::parse(m.at("documents/project.json"));
    project.erase("envelope_kind");
    project["schema"] = "project-v1.0";
    m["documents/project.json"] = project.dump();
  });
  const auto loaded = decode(oldest, default_limits);
  ASSERT_TRUE(loaded.has_value()) << loaded.error()[0].code.text();
  EXPECT_EQ(codes_of(loaded->warnings),
            (std::vector<std::string>{
                "project_migrated_machine_profiles_empty",
                "project_migrated_instruction_packages_empty", "project_migrated_bench_empty",
                "project_migrated_envelope_none", "project_migrated_v1_0_to_v1_1"}));
  EXPECT_TRUE(loaded->migrated_from_v1_0 && loaded->envelope_defaulted &&
              loaded->machine_profiles_defaulted && loaded->instruction_packages_defaulted &&
              loaded->bench_defaulted);
  EXPECT_FALSE(loaded->project.machine_profiles.active.has_value());
  EXPECT_EQ(loaded->project.bench, bench::BenchDocument{});
  // Saved again, it is a current file.
  const Texts saved = members_of(encoded(loaded->project));
  EXPECT_EQ(Json::parse(saved.at("manifest.json"))["media_type"],
            "application/vnd.korvand.project");
  EXPECT_TRUE(decode(encoded(loaded->project), default_limits)->warnings.empty());

  // Format 1.4 with an older bench record of a started session.
  const Bytes older_bench = crafted([](Texts& m, Json& j) {
    j["format"]["minor"] = 4;
    m["documents/bench.json"] =
        R"({"schema":"bench-v1.0","started":true,"half_on_dop":"crown","transfers":[{}]})";
    Json project = Json::parse(m.at("documents/project.json"));
    project["envelope_kind"] = "";
    m["documents/project.json"] = project.dump();
  });
  const auto bench_loaded = decode(older_bench, default_limits);
  ASSERT_TRUE(bench_loaded.has_value()) << bench_loaded.error()[0].code.text();
  EXPECT_EQ(
      codes_of(bench_loaded->warnings),
      (std::vector<std::string>{"bench_migrated_v1_0_to_v1_1", "bench_legacy_attachment_unknown",
                                "project_migrated_envelope_none"}));

  // A legacy designs document without sequences reads in its legacy form.
  const Bytes legacy_designs = crafted(with_document("documents/designs.json", [](Json& d) {
    d["schema"] = "designs-v1.1";
    for (Json& design : d["designs"]) design.erase("cutting_sequence");
  }));
  const auto legacy_loaded = decode(legacy_designs, default_limits);
  ASSERT_TRUE(legacy_loaded.has_value()) << legacy_loaded.error()[0].code.text();
  EXPECT_TRUE(legacy_loaded->warnings.empty());
  EXPECT_EQ(legacy_loaded->project.designs[0].cutting_sequence.entries.size(),
            legacy_loaded->project.designs[0].tiers.size());
}

TEST(ProjectArchive, UnknownMembersSurviveALoadAndASave) {
  const Bytes with_unknowns = crafted([](Texts& m, Json& j) {
    j["later_manifest"] = {{"a", 1}};
    j["extensions"] = {{"vendor", {{"x", true}}}};
    Json project = Json::parse(m.at("documents/project.json"));
    project["later_project"] = "p";
    m["documents/project.json"] = project.dump();
    Json designs = Json::parse(m.at("documents/designs.json"));
    designs["later_designs"] = 1;
    Json& design = designs["designs"][0];
    design["later_design"] = "d";
    design["gear_rotation"] = 3;
    design["tiers"][0]["later_tier"] = "t0";
    design["tiers"][1]["later_tier"] = "t1";
    design["cutting_sequence"]["later_sequence"] = "s";
    design["cutting_sequence"]["entries"][0]["later_entry"] = "e";
    m["documents/designs.json"] = designs.dump();
  });
  const auto loaded = decode(with_unknowns, default_limits);
  ASSERT_TRUE(loaded.has_value()) << loaded.error()[0].code.text();
  EXPECT_EQ(loaded->project.designs[0].gear_rotation, 3);

  Project edited = loaded->project;
  edited.designs[0].gear_rotation = 0;
  const std::string dropped_tier = edited.designs[0].tiers[1].stable_key;
  // Remove the second tier, with its sequence entry, and keep the design valid.
  const base::TierId dropped_id = edited.designs[0].tiers[1].id;
  edited.designs[0].tiers.erase(edited.designs[0].tiers.begin() + 1);
  std::erase_if(edited.designs[0].cutting_sequence.entries,
                [&](const domain::CuttingSequenceEntry& e) { return e.tier_id == dropped_id; });
  const Texts saved = members_of(encoded(edited));

  const Json manifest = Json::parse(saved.at("manifest.json"));
  EXPECT_EQ(manifest["later_manifest"], Json({{"a", 1}}));
  EXPECT_EQ(std::prev(manifest.end()).key(), "later_manifest");
  EXPECT_EQ(manifest["extensions"], Json({{"vendor", {{"x", true}}}}));
  EXPECT_EQ(Json::parse(saved.at("documents/project.json"))["later_project"], "p");
  const Json designs = Json::parse(saved.at("documents/designs.json"));
  EXPECT_EQ(designs["later_designs"], 1);
  const Json& design = designs["designs"][0];
  EXPECT_EQ(design["later_design"], "d");
  EXPECT_FALSE(design.contains("gear_rotation"));
  EXPECT_EQ(design["tiers"][0]["later_tier"], "t0");
  for (const Json& tier : design["tiers"]) EXPECT_NE(tier.value("later_tier", ""), "t1");
  EXPECT_EQ(design["cutting_sequence"]["later_sequence"], "s");
  EXPECT_EQ(design["cutting_sequence"]["entries"][0]["later_entry"], "e");

  const auto reloaded = decode(encoded(edited), default_limits);
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_EQ(reloaded->project.designs[0].gear_rotation, 0);
  EXPECT_EQ(reloaded->project.designs[0].tiers.size(), edited.designs[0].tiers.size());
}

TEST(ProjectArchive, HeldConstructionReleasedComesBackFollowing) {
  Project project = full_project();
  domain::Design& design = project.designs[0];
  domain::Tier* crown = nullptr;
  for (domain::Tier& tier : design.tiers) {
    if (tier.stable_key == "crown-mains") crown = &tier;
  }
  ASSERT_NE(crown, nullptr);
  crown->generator.construction = domain::Construction{
      domain::ConstructionKind::angle_index_point, true, {domain::FixedPoint{0.1, 0.2, 0.3}}, 0};
  project.designs[0] = test_fixture::canonical(design);
  const auto loaded = decode(encoded(project), default_limits);
  ASSERT_TRUE(loaded.has_value()) << loaded.error()[0].code.text();
  Project released = loaded->project;
  for (domain::Tier& tier : released.designs[0].tiers) {
    if (tier.generator.construction) tier.generator.construction->held = false;
  }
  const auto again = decode(encoded(released), default_limits);
  ASSERT_TRUE(again.has_value());
  for (const domain::Tier& tier : again->project.designs[0].tiers) {
    if (tier.generator.construction) {
      EXPECT_FALSE(tier.generator.construction->held);
    }
  }
}

TEST(ProjectArchive, BlobsAreStoredOnceUnderTheirHash) {
  Project project = full_project();
  project.designs.push_back(test_fixture::imported_design("twin", "GemCad 5.0\nsource\n"));
  project.blobs.push_back(Blob{"application/octet-stream", {9, 9}, ""});
  const Texts members = members_of(encoded(project));
  EXPECT_EQ(members.size(), 9u);  // six fixed, the shared source, the png, the new one
  const std::string hash = base::sha256(std::string_view("\x09\x09", 2));
  EXPECT_TRUE(members.contains("blobs/" + hash.substr(7)));

  Project wrong = full_project();
  wrong.blobs[0].content_hash = "sha256:" + std::string(64, '0');
  const auto refused = encode(wrong, default_limits);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error()[0].code.text(), "blob_hash_mismatch");
  EXPECT_EQ(refused.error()[0].subject, wrong.blobs[0].content_hash);

  // A source hash with no blob reads with empty bytes, and writes no blob.
  const Bytes orphan = crafted(with_document("documents/designs.json", [](Json& d) {
    d["designs"][1]["provenance"]["source_hash"] = "sha256:" + std::string(64, 'e');
  }));
  const auto loaded = decode(orphan, default_limits);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_TRUE(loaded->project.designs[1].provenance.source_bytes.empty());
}

TEST(ProjectArchive, WriterRefusals) {
  Project not_finite = full_project();
  not_finite.designs[0].tiers[0].generator.offset = std::nan("");
  EXPECT_EQ(encode(not_finite, default_limits).error()[0].code.text(), "non_finite_project_value");

  // File names on Linux are bytes: a title that is not UTF-8 is refused,
  // not thrown.
  Project bad_text = full_project();
  bad_text.title = "caf\xe9";
  const auto refused = encode(bad_text, default_limits);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error()[0].code.text(), "invalid_utf8");
  EXPECT_EQ(refused.error()[0].subject, "documents/project.json");
  Project bad_source = full_project();
  bad_source.designs[1].provenance.original_filename = "\xff\xfe.asc";
  EXPECT_EQ(encode(bad_source, default_limits).error()[0].code.text(), "invalid_utf8");

  Project bad_unknown = full_project();
  bad_unknown.project_unknown = {{"later", "{not json"}};
  EXPECT_EQ(encode(bad_unknown, default_limits).error()[0].code.text(), "invalid_unknown_field");
  Project bad_kept = full_project();
  bad_kept.designs_source = "[";
  EXPECT_EQ(encode(bad_kept, default_limits).error()[0].code.text(), "invalid_unknown_field");

  Project bad_pin = full_project();
  bad_pin.machine_profiles.active->configuration_hash = "sha256:" + std::string(64, 'a');
  const auto pin_refused = encode(bad_pin, default_limits);
  ASSERT_FALSE(pin_refused.has_value());
  EXPECT_EQ(pin_refused.error()[0].code.text(), "machine_configuration_hash_mismatch");
}

TEST(ProjectArchive, LargeRepetitiveBlobSavesAndLoads) {
  Project project = full_project();
  project.blobs.push_back(Blob{"application/octet-stream", Bytes(4u << 20, 0), ""});
  const auto loaded = decode(encoded(project), default_limits);
  ASSERT_TRUE(loaded.has_value()) << loaded.error()[0].code.text();
  EXPECT_EQ(loaded->project.blobs.back().bytes.size(), 4u << 20);
}

TEST(ProjectArchive, RoomForBlobsIsCheckedBeforeAnImport) {
  Project project;
  project.id = base::ProjectId{1, 1};
  // full_project's source is not here: start from nothing.
  for (std::uint32_t i = 0; i < 122; ++i) {
    const Bytes bytes{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7};
    ASSERT_TRUE(check_room_for_blob(project, bytes, default_limits).has_value()) << i;
    project.blobs.push_back(Blob{"application/octet-stream", bytes, ""});
  }
  ASSERT_TRUE(encode(project, default_limits).has_value());
  const Bytes one_more{1, 2, 3, 4};
  const auto refused = check_room_for_blob(project, one_more, default_limits);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error()[0].code.text(), "archive_entry_count_limit_exceeded");
  EXPECT_EQ(refused.error()[0].subject, "blobs");
  // Bytes already held take no room.
  EXPECT_TRUE(check_room_for_blob(project, project.blobs[5].bytes, default_limits).has_value());
  // And the archive writer agrees.
  project.blobs.push_back(Blob{"application/octet-stream", one_more, ""});
  EXPECT_EQ(encode(project, default_limits).error()[0].code.text(), "archive_entry_count_limit_exceeded");
}

// Saved and loaded again, `project` is what comes back (the texts kept for
// the next save aside: a save may add members the file left to their
// defaults); `what` names the case in a failure. Returns what was saved.
Bytes expect_saved_and_loaded_back(const Project& project, const std::string& what) {
  const auto saved = encode(project, default_limits);
  EXPECT_TRUE(saved.has_value()) << what << ": " << saved.error()[0].code.text() << " "
                                 << saved.error()[0].subject;
  if (!saved) return {};
  const auto back = decode(*saved, default_limits);
  EXPECT_TRUE(back.has_value()) << what << ": " << back.error()[0].code.text() << " "
                                << back.error()[0].subject;
  if (!back) return {};
  EXPECT_EQ(test_fixture::first_difference(without_kept_texts(back->project),
                                           without_kept_texts(project)),
            "")
      << what;
  // What a save wrote, loaded and saved again, is written the same.
  EXPECT_EQ(encode(back->project, default_limits).value_or(Bytes{}), *saved) << what;
  return *saved;
}

// A project that loads saves and loads back equal, and so it does after
// removing any one of its designs, which takes its source with it unless
// something else still holds the same bytes.
void expect_saves_and_loads_back(const Project& project) {
  expect_saved_and_loaded_back(project, "as loaded");
  for (std::size_t i = 0; i < project.designs.size() && !::testing::Test::HasFailure(); ++i) {
    Project removed = project;
    const std::string hash = removed.designs[i].provenance.source_hash;
    removed.designs.erase(removed.designs.begin() + static_cast<std::ptrdiff_t>(i));
    const std::string what = "design " + std::to_string(i) + " removed";
    const Bytes saved = expect_saved_and_loaded_back(removed, what);
    if (hash.empty() || saved.empty()) continue;
    const bool still_held =
        std::ranges::any_of(removed.designs, [&](const domain::Design& d) {
          return d.provenance.source_hash == hash && !d.provenance.source_bytes.empty();
        });
    const auto back = decode(saved, default_limits);
    ASSERT_TRUE(back.has_value()) << what;
    EXPECT_EQ(std::ranges::count(back->project.blobs, hash, &Blob::content_hash), 0) << what;
    if (still_held) continue;
    for (const domain::Design& design : back->project.designs) {
      EXPECT_FALSE(design.provenance.source_hash == hash &&
                   !design.provenance.source_bytes.empty())
          << what;
    }
  }
}

void expect_clean(std::string_view text_or_bytes) {
  if (::testing::Test::HasFailure()) return;  // the first failing input says enough
  const Bytes bytes(text_or_bytes.begin(), text_or_bytes.end());
  const auto loaded = decode(bytes, default_limits);
  if (loaded) {
    expect_saves_and_loads_back(loaded->project);
  } else {
    EXPECT_FALSE(loaded.error().empty());
  }
}

// Files another writer could have made: a loose blob listed before a
// design's source, blobs listed twice, and detached snapshots that share a
// revision but not their members.
std::vector<Bytes> unusual_files() {
  const Json twin_snapshots = [] {
    Json snapshot = machine_pin_json(test_fixture::default_pin());
    Json other = snapshot;
    other["configuration"]["x_extra"] = 1;
    other["x_pin"] = "kept";
    return Json::array({other, snapshot});
  }();
  const auto blobs_edited = [](std::function<void(Json&)> edit) {
    return crafted([edit](Texts&, Json& manifest) { edit(manifest["blobs"]); });
  };
  return {
      blobs_edited([](Json& blobs) { std::reverse(blobs.begin(), blobs.end()); }),
      blobs_edited([](Json& blobs) { blobs.push_back(blobs[0]); }),
      blobs_edited([](Json& blobs) {
        Json again = blobs[1];
        again["media_type"] = "text/plain";
        blobs.push_back(again);
      }),
      crafted(with_document("documents/machine_profiles.json",
                            [twin_snapshots](Json& d) { d["detached_snapshots"] = twin_snapshots; })),
  };
}

TEST(ProjectArchive, WhatLoadsSavesAndLoadsBackTheSameAlsoWithADesignRemoved) {
  const Project full = full_project();
  const std::vector<Bytes> files = unusual_files();
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    const auto loaded = decode(files[i], default_limits);
    ASSERT_TRUE(loaded.has_value()) << loaded.error()[0].code.text();
    // The design's source is on the design alone, each loose blob once with
    // the media type it was first listed with.
    EXPECT_EQ(loaded->project.blobs, full.blobs);
    EXPECT_EQ(loaded->project.designs[1].provenance.source_bytes,
              full.designs[1].provenance.source_bytes);
    expect_saves_and_loads_back(loaded->project);
  }
  const auto plain = decode(encoded(full), default_limits);
  ASSERT_TRUE(plain.has_value());
  expect_saves_and_loads_back(plain->project);
}

TEST(ProjectArchive, MutatedContainersNeverCrashOrThrow) {
  const Bytes full = encoded(full_project());
  Project empty;
  const Bytes bare = encoded(empty);
  std::vector<std::string> fixtures{std::string(full.begin(), full.end()),
                                    std::string(bare.begin(), bare.end())};
  for (const Bytes& file : unusual_files()) fixtures.emplace_back(file.begin(), file.end());
  EXPECT_GT(test_support::run_mutations(fixtures, 0x6b6f72ULL, test_support::mutation_runs(3000),
                                        expect_clean),
            0u);
}

TEST(ProjectArchive, MutatedMembersInsideValidContainersNeverCrashOrThrow) {
  // Mutating a member and re-zipping it with true descriptors reaches the
  // document readers, which byte mutation of the container rarely does.
  const Texts& members = full_members();
  std::vector<std::string> names;
  for (const auto& [name, text] : members) {
    if (name.starts_with("documents/") || name == "manifest.json") names.push_back(name);
  }
  test_support::Mutator mutator(0x6d656d62ULL);
  std::size_t decoded = 0;
  // Each input is zipped and decoded in full, so fewer of them keep this run
  // to seconds under the sanitizers.
  const std::size_t runs = test_support::mutation_runs(500);
  for (std::size_t run = 0; run < runs; ++run) {
    const std::string& name = names[run % names.size()];
    const Bytes bytes = crafted([&](Texts& m, Json& manifest) {
      const std::string mutated = mutator.mutate(m.at(name));
      if (name == "manifest.json") {
        // The manifest is written by `crafted`; mutate what it will write.
        const auto parsed = Json::parse(mutated, nullptr, false);
        if (!parsed.is_discarded()) manifest = parsed;
        else
          m["manifest.json.broken"] = mutated;
      } else {
        m[name] = mutated;
      }
    });
    const auto loaded = decode(bytes, default_limits);
    if (loaded) {
      ++decoded;
      if (!::testing::Test::HasFailure()) expect_saves_and_loads_back(loaded->project);
    } else {
      EXPECT_FALSE(loaded.error().empty());
    }
  }
  EXPECT_GT(decoded, 0u);
}

}  // namespace
}  // namespace orvel::project
