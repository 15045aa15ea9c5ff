// What import hands out, the project file can store: the source hash in the
// stored form that names the file's blob, texts that are strict UTF-8, and a
// precision the designs document keeps. And what import hands out, the
// GemCad writer writes so that it imports again, on the fixtures and their
// seeded mutations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "compatibility/asc/asc.hpp"
#include "import/storable_fixtures.hpp"
#include "plan/plan.hpp"
#include "support/mutation.hpp"

namespace orvel::importing {
namespace {

using fixture::NamedFile;

const NamedFile& file_named(std::string_view name) {
  static const std::vector<NamedFile> files = fixture::storable_files();
  return *std::find_if(files.begin(), files.end(),
                       [&](const NamedFile& file) { return file.name == name; });
}

// Both adapters: the hash is "sha256:" and the digits of the file as read;
// the provenance identifier stays the one made from the digits.
TEST(StorableImport, SourceHashIsTheStoredForm) {
  for (const std::string_view name : {"round.asc", "round.gcs"}) {
    const NamedFile& file = file_named(name);
    const DesignImportOutcome outcome = fixture::import_file(file);
    ASSERT_TRUE(outcome.design) << name;
    const std::string expected = base::sha256(std::string_view(file.text));
    EXPECT_EQ(outcome.design->provenance.source_hash, expected) << name;
    EXPECT_EQ(outcome.design->provenance.id,
              base::ProvenanceId::from_seeded_name(0x85a7a04613b10e66ULL, 0xa2bc3a705ef48dfaULL,
                                                   expected.substr(7)))
        << name;
  }
}

bool all_utf8(const domain::Design& design) {
  std::vector<std::string> texts{design.name, design.stable_key};
  for (const auto* list :
       {&design.headings, &design.footnotes, &design.continuation_instructions}) {
    texts.insert(texts.end(), list->begin(), list->end());
  }
  for (const domain::Tier& tier : design.tiers) {
    texts.insert(texts.end(), {tier.name, tier.original_name, tier.original_instruction});
    texts.insert(texts.end(), tier.generator.original_names.begin(),
                 tier.generator.original_names.end());
  }
  for (const base::Diagnostic& loss : design.provenance.losses) {
    for (const base::DiagnosticParameter& parameter : loss.parameters) {
      texts.push_back(parameter.value);
    }
  }
  return std::all_of(texts.begin(), texts.end(),
                     [](const std::string& text) { return base::is_strict_utf8(text); });
}

// Texts the readers accept for their structure alone: an overlong form in a
// GemCad heading, a mirror token that is no UTF-8 at all (kept in the
// warning's parameter), and a Gem Cut Studio character reference past
// U+10FFFF. Each is replaced, with one warning per kind of text, and the
// design is imported with warnings.
TEST(StorableImport, EveryTextIsStrictUtf8) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    NamedFile file;
    std::vector<std::string> subjects;
  };
  const std::vector<Case> cases{
      {file_named("tiny.asc"), {"design.headings"}},
      {{"mirror.asc", "GemCad 5.0\ng 96 0.0\ny 1 \xFF\na 30 1 3\n"},
       {"diagnostics", "provenance.losses"}},
      {{"name.gcs", fixture::gcs_text({{0, "0.6", {96}, "Crown &#x110000;"}})},
       {"generator.original_names", "tier.name", "tier.original_name"}},
      // Two tiers' names replaced: still one warning for each kind of text.
      {{"names.gcs", fixture::gcs_text({{0, "0.6", {96}, "Crown &#x110000;"},
                                        {90, "1", {96}, "Girdle &#x110000;"}})},
       {"generator.original_names", "tier.name", "tier.original_name"}},
  };
  for (const Case& c : cases) {
    const DesignImportOutcome outcome = fixture::import_file(c.file);
    ASSERT_EQ(outcome.status, 1) << c.file.name;
    ASSERT_TRUE(outcome.design);
    EXPECT_TRUE(all_utf8(*outcome.design)) << c.file.name;
    std::vector<std::string> subjects;
    for (const base::Diagnostic& d : outcome.diagnostics) {
      if (d.code == "design_text_not_utf8") {
        EXPECT_EQ(d.severity, base::Severity::warning);
        EXPECT_EQ(d.message_key, "import.design_text_not_utf8");
        subjects.push_back(d.subject);
        EXPECT_NE(std::find(outcome.design->provenance.losses.begin(),
                            outcome.design->provenance.losses.end(), d),
                  outcome.design->provenance.losses.end());
      }
    }
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(std::adjacent_find(subjects.begin(), subjects.end()), subjects.end())
        << c.file.name << ": one warning per kind of text";
    // The tier name of the Gem Cut Studio file may or may not be kept as a
    // file name; every subject found must be one of those expected.
    for (const std::string& subject : subjects) {
      EXPECT_NE(std::find(c.subjects.begin(), c.subjects.end(), subject), c.subjects.end())
          << c.file.name << " " << subject;
    }
    EXPECT_FALSE(subjects.empty()) << c.file.name;
  }
  const DesignImportOutcome heading = fixture::import_file(file_named("tiny.asc"));
  EXPECT_EQ(heading.design->headings.at(0), "Over" + replacement + replacement + "long");
}

// The designs document keeps precisions below 0.01 only: a file whose
// distances have one decimal imports at the coarsest precision it keeps,
// and a finer file keeps its own.
TEST(StorableImport, PrecisionIsOneTheProjectKeeps) {
  const DesignImportOutcome coarse = fixture::import_file(file_named("tiny.asc"));
  ASSERT_TRUE(coarse.design);
  EXPECT_LT(coarse.design->precision, 0.01);
  EXPECT_EQ(coarse.design->precision, std::nextafter(0.01, 0.0));
  const DesignImportOutcome fine =
      fixture::import_file({"fine.asc", "GemCad 5.0\ng 96 0.0\ny 1 n\na 30.25 1.0625 3\n"});
  ASSERT_TRUE(fine.design);
  EXPECT_DOUBLE_EQ(fine.design->precision, 0.01 * std::numbers::pi / 180.0);
}

// ---------------------------------------------------------------------------
// Written as GemCad and imported again

// The cutting plan a GemCad export writes of a design: one step per tier in
// cutting order, with the tier's own texts and the file names of its facets.
plan::CutPlan plan_of(const domain::Design& design) {
  plan::CutPlan plan;
  plan.gear = design.gear.count == 0 ? plan::default_gear : design.gear.count;
  plan.gear_rotation = design.gear_rotation;
  plan.radial_fold = design.radial_fold;
  plan.bilateral_mirror = design.bilateral_mirror;
  plan.designed_refractive_index = design.designed_refractive_index;
  plan.precision = design.precision;
  plan.headings = design.headings;
  plan.footnotes = design.footnotes;
  plan.continuation_instructions = design.continuation_instructions;
  for (const domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
    const auto tier = std::find_if(design.tiers.begin(), design.tiers.end(),
                                   [&](const domain::Tier& t) { return t.id == entry.tier_id; });
    plan::CutStep step;
    step.tier_id = tier->id;
    step.label = tier->name;
    step.side = tier->side;
    step.mast_angle = tier->generator.mast_angle_radians;
    step.offset = tier->generator.offset;
    step.instruction = tier->original_instruction;
    step.continuation_instructions = tier->continuation_instructions;
    const auto& listing = tier->generator.listing;
    for (std::size_t i = 0; i < listing.size(); ++i) {
      const auto& names = tier->generator.original_names;
      step.facets.push_back(
          {domain::IndexPosition{listing[i].index, listing[i].fraction, tier->gear.count},
           i < names.size() ? names[i] : std::string()});
    }
    plan.steps.push_back(std::move(step));
  }
  return plan;
}

const domain::Tier& tier_at(const domain::Design& design, std::size_t position) {
  const base::TierId id = design.cutting_sequence.entries.at(position).tier_id;
  return *std::find_if(design.tiers.begin(), design.tiers.end(),
                       [&](const domain::Tier& t) { return t.id == id; });
}

bool listed(const std::vector<std::string>& account, const std::string& label) {
  return std::any_of(account.begin(), account.end(), [&](const std::string& entry) {
    return entry.starts_with(label + ":") || entry.find("\"" + label + "\"") != std::string::npos;
  });
}

// Written as GemCad, a design imports again as the same design, or the
// written account names what differs. Returns the number of tiers compared.
std::size_t check_written_back(const domain::Design& design) {
  const plan::CutPlan plan = plan_of(design);
  const compatibility::asc::WriteOutcome written = compatibility::asc::write(plan);
  const DesignImportOutcome again = import_design(
      DesignImportRequest{fixture::bytes_of(written.text), "again.asc", "again", "", ""});
  EXPECT_LE(again.status, 1) << written.text << "\n"
                             << (again.diagnostics.empty() ? "" : again.diagnostics[0].message_key);
  if (!again.design) return 0;
  const domain::Design& read = *again.design;
  EXPECT_EQ(read.gear.count, plan.gear);
  EXPECT_EQ(read.gear_rotation, design.gear_rotation);
  EXPECT_EQ(read.radial_fold, design.radial_fold);
  EXPECT_EQ(read.bilateral_mirror, design.bilateral_mirror);
  std::size_t compared = 0;
  std::size_t position = 0;
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const plan::CutStep& step = plan.steps[i];
    if (step.facets.empty() || listed(written.left_out, step.label)) continue;
    const domain::Tier& tier = tier_at(read, position++);
    if (listed(written.changed_tiers, step.label)) continue;
    ++compared;
    EXPECT_EQ(tier.side, step.side) << step.label << "\n" << written.text;
    // Within the written places: twelve digits, ten decimals of a degree.
    EXPECT_NEAR(tier.generator.mast_angle_radians, step.mast_angle, 2e-11) << step.label;
    EXPECT_NEAR(tier.generator.offset, step.offset, 1e-11 * std::max(1.0, std::fabs(step.offset)))
        << step.label;
    const auto& listing = tier.generator.listing;
    EXPECT_EQ(listing.size(), step.facets.size()) << step.label;
    for (std::size_t j = 0; j < std::min(listing.size(), step.facets.size()); ++j) {
      const double was = step.facets[j].position.index + step.facets[j].position.fraction;
      const double is = listing[j].index + listing[j].fraction;
      const double gear = plan.gear;
      const double apart = std::fmod(std::fabs(was - is), gear);
      EXPECT_LT(std::min(apart, gear - apart), 1e-9) << step.label;
    }
    const bool instruction_changed =
        std::find(written.changed_texts.begin(), written.changed_texts.end(), step.instruction) !=
            written.changed_texts.end() ||
        std::find(written.cut_texts.begin(), written.cut_texts.end(), step.instruction) !=
            written.cut_texts.end();
    if (!instruction_changed) {
      EXPECT_EQ(tier.original_instruction, step.instruction);
    }
  }
  EXPECT_EQ(position, read.tiers.size());
  return compared;
}

TEST(GemcadWriteBack, FixturesImportAgainAsTheSameDesign) {
  for (const NamedFile& file : fixture::storable_files()) {
    const DesignImportOutcome outcome = fixture::import_file(file);
    ASSERT_TRUE(outcome.design) << file.name;
    EXPECT_GT(check_written_back(*outcome.design), 0U) << file.name;
  }
}

// The Gem Cut Studio edges: the negative depth and the tier a hair under 90
// degrees are named in the account, the long title is cut and named.
TEST(GemcadWriteBack, TheAccountNamesWhatGemcadCannotCarry) {
  const DesignImportOutcome outcome = fixture::import_file(file_named("edges.gcs"));
  ASSERT_TRUE(outcome.design);
  const compatibility::asc::WriteOutcome written =
      compatibility::asc::write(plan_of(*outcome.design));
  EXPECT_TRUE(listed(written.changed_tiers, "Deep")) << written.text;
  EXPECT_EQ(written.cut_texts, std::vector<std::string>{std::string(1100, 'T')});
}

TEST(GemcadWriteBack, MutatedFilesThatImportWriteBack) {
  std::vector<std::string> texts;
  std::vector<std::string> names;
  for (const NamedFile& file : fixture::storable_files()) {
    texts.push_back(file.text);
    names.push_back(file.name);
  }
  std::size_t turn = 0;
  std::size_t imported = 0;
  const std::size_t runs = test_support::mutation_runs(1500);
  const std::size_t seen =
      test_support::run_mutations(texts, 0x77726974, runs, [&](std::string_view input) {
        if (::testing::Test::HasFailure()) return;  // the first failing input says enough
        const NamedFile file{names[turn++ % names.size()], std::string(input)};
        const DesignImportOutcome outcome = fixture::import_file(file);
        if (!outcome.design) return;
        ++imported;
        check_written_back(*outcome.design);
        ASSERT_FALSE(::testing::Test::HasFailure()) << "input:\n" << input;
      });
  EXPECT_EQ(seen, runs);
  EXPECT_GT(imported, runs / 20);
}

// Facets half-way between notches of the 90 gear, given by their normals.
std::string half_notch_girdle(const std::string& facets, const std::string& gear = "90") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GemCutStudio version=\"1\">"
         "<index gear=\"" +
         gear + "\"/><tier angle=\"90\" depth=\"1\" name=\"Girdle\">" + facets +
         "</tier></GemCutStudio>\n";
}

// A place half-way between two notches is listed on the same notch coming in
// from Gem Cut Studio as going out to GemCad and back: one facet stated twice
// there is refused as a repeated notch on either gear, never let through to
// come back from GemCad as a tier split in two; facets that differ write
// back as they were read, and so do the files made from these by mutation.
TEST(GemcadWriteBack, AHalfNotchIsListedOnOneNotchWhicheverWayItComes) {
  const std::string twice =
      "<facet nx=\"0\" ny=\"1\" nz=\"0\"/><facet nx=\"1e-9\" ny=\"1\" nz=\"0\"/>";
  for (const std::string gear : {"90", "96"}) {
    const DesignImportOutcome outcome =
        fixture::import_file({"twice.gcs", half_notch_girdle(twice, gear)});
    EXPECT_EQ(outcome.status, 2) << "gear " << gear;
    EXPECT_NE(base::find_diagnostic(outcome.diagnostics, "duplicate_tier_index"), nullptr)
        << "gear " << gear;
  }

  const std::string apart =
      "<facet nx=\"0\" ny=\"1\" nz=\"0\"/><facet nx=\"0\" ny=\"-1\" nz=\"0\"/>";
  const DesignImportOutcome halves = fixture::import_file({"apart.gcs", half_notch_girdle(apart)});
  ASSERT_TRUE(halves.design);
  EXPECT_EQ(check_written_back(*halves.design), 1U);

  const std::vector<std::string> texts{half_notch_girdle(twice), half_notch_girdle(apart)};
  const std::size_t runs = test_support::mutation_runs(1000);
  const std::size_t seen =
      test_support::run_mutations(texts, 0x68616c66, runs, [&](std::string_view input) {
        if (::testing::Test::HasFailure()) return;  // the first failing input says enough
        const DesignImportOutcome outcome = fixture::import_file({"half.gcs", std::string(input)});
        if (!outcome.design) return;
        check_written_back(*outcome.design);
        ASSERT_FALSE(::testing::Test::HasFailure()) << "input:\n" << input;
      });
  EXPECT_EQ(seen, runs);
}

}  // namespace
}  // namespace orvel::importing
