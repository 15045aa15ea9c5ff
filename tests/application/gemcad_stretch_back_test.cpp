// A stretched design exported as GemCad and imported again is the same
// design: the same tiers in the same order, each with the same side, angle,
// depth and facets on the same notches. Stretching squeezes facets of a tier
// together towards the long axis until two lie within one notch of each
// other; a file of such a tier must read back as that one tier, or not be
// written at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "application/cut_plan.hpp"
#include "application/design_facts.hpp"
#include "import/design_import.hpp"
#include "support/brilliant.hpp"
#include "support/ringed_designs.hpp"
#include "support/temporary_folder.hpp"
#include "work_fixture.hpp"

namespace orvel::application {
namespace {

namespace fs = std::filesystem;
using testing::work_of;

std::string stretch_file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

domain::Design read_back_design(const std::string& text, const std::string& key) {
  importing::DesignImportRequest request;
  request.bytes = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  request.file_name = key + ".asc";
  request.design_key = key;
  const importing::DesignImportOutcome outcome = importing::import_design(request);
  if (!outcome.design) throw std::runtime_error(key + " did not import");
  return *outcome.design;
}

// The public 64-gear standard brilliant the issues open, as a user opens it.
domain::Design pc01006_design() {
  return read_back_design(stretch_file_text(fs::path(ORVEL_APPLICATION_TEST_DATA) / ".." / ".." / "ui" / "pc01006.asc"),
                  "pc01006");
}

struct StretchShape {
  std::string name;
  domain::Design design;
};

// Three designs of different gears and symmetries: eightfold on the 64 and
// 96 gears, fivefold on the 120.
const std::vector<StretchShape>& stretch_shapes() {
  static const std::vector<StretchShape> all{
      {"pc01006 (64 gear)", pc01006_design()},
      {"the 193-facet brilliant (96 gear)", test_support::brilliant_193()},
      {"a round of fivefold rings (120 gear)", test_support::crowded_round()},
  };
  return all;
}

// A notch position as a number of notches on the gear, in [0, gear).
double notch_place_of(const domain::IndexPosition& position, std::uint32_t gear) {
  const double g = static_cast<double>(gear);
  const double place = std::fmod(static_cast<double>(position.index) + position.fraction, g);
  return place < 0.0 ? place + g : place;
}

// The plan the file was written from against the plan of the design read
// back, step by step.
void expect_same_steps(const plan::CutPlan& written, const plan::CutPlan& read, const std::string& name) {
  ASSERT_EQ(read.steps.size(), written.steps.size()) << name;
  ASSERT_EQ(read.gear, written.gear) << name;
  const double near = std::max(1e-9, 10.0 * written.precision);
  for (std::size_t s = 0; s < written.steps.size(); ++s) {
    const plan::CutStep& was = written.steps[s];
    const plan::CutStep& is = read.steps[s];
    const std::string where = name + ", step " + std::to_string(s + 1) + " (" + was.label + ")";
    EXPECT_EQ(is.side, was.side) << where;
    EXPECT_NEAR(is.mast_angle, was.mast_angle, near) << where;
    EXPECT_NEAR(is.offset, was.offset * written.written_scale, near) << where;
    ASSERT_EQ(is.facets.size(), was.facets.size()) << where;
    for (std::size_t f = 0; f < was.facets.size(); ++f) {
      EXPECT_EQ(is.facets[f].position.index, was.facets[f].position.index) << where << ", facet " << f;
      EXPECT_NEAR(notch_place_of(is.facets[f].position, read.gear), notch_place_of(was.facets[f].position, written.gear),
                  1e-9)
          << where << ", facet " << f;
    }
  }
}

TEST(GemcadStretchBack, EveryStretchReadsBackTierByTier) {
  test_support::TemporaryFolder folder("gemcad-stretch-back");
  const std::vector<double> ratios{1.2, 2.0, 3.0, 5.0, 8.0, longest_length_to_width};
  for (const StretchShape& shape : stretch_shapes()) {
    for (const double lw : ratios) {
      const std::string name = shape.name + " at L/W " + std::to_string(lw);
      Application work = work_of({shape.design});
      ASSERT_TRUE(work.dispatch({"design.scaleOutline",
                                 StretchOutline{shape.design.id, lw, 0, authoring::IndexPolicy::between}}))
          << name;
      const plan::CutPlan written = work.cut_plan(shape.design.id);
      ExportReport request;
      request.path = folder.path() / "stretched.asc";
      request.generated_at = "2026-12-17T14:00:00";
      fs::remove(request.path);
      const base::Expected<void> exported = work.export_report_asc(request);
      ASSERT_TRUE(exported) << name << ": " << exported.error().front().code.string();
      const domain::Design back = read_back_design(stretch_file_text(request.path), "back");
      expect_same_steps(written, assemble_cut_plan(back, PlanContext{}), name);
    }
  }
}

// The words of a GemCad export refused because its file would read back as
// other tiers: the tiers it names. Nothing may be written.
std::string refused_tiers(Application& work, const fs::path& path) {
  ExportReport request;
  request.path = path;
  request.generated_at = "2026-12-17T14:00:00";
  const base::Expected<void> exported = work.export_report_asc(request);
  EXPECT_FALSE(fs::exists(path));
  if (exported) {
    ADD_FAILURE() << "the export was not refused";
    return {};
  }
  const base::Diagnostic& refusal = exported.error().front();
  EXPECT_EQ(refusal.code, base::Code("asc_tiers_not_held"));
  if (refusal.parameters.size() != 1u || refusal.parameters[0].name != "tiers") {
    ADD_FAILURE() << "the refusal does not name its tiers alone";
    return {};
  }
  return refusal.parameters[0].value;
}

// A tier the file cannot carry: three facets listed 46.6, 47.4 and 47.6
// read back as two tiers, so nothing is written and the refusal names the
// tier.
TEST(GemcadStretchBack, AFileThatWouldReadBackAsOtherTiersIsNotWritten) {
  test_support::TemporaryFolder folder("gemcad-not-held");
  domain::Design design = test_support::brilliant_193();
  auto crowded = std::find_if(design.tiers.begin(), design.tiers.end(), [](const domain::Tier& tier) {
    return tier.side == domain::FacetSide::pavilion && tier.gear.count == 96;
  });
  ASSERT_NE(crowded, design.tiers.end());
  crowded->generator.representation = domain::IndexRepresentation::listed;
  crowded->generator.original_names.clear();
  crowded->generator.listing = {{46, 0.6}, {47, 0.4}, {48, -0.4}};
  Application work = work_of({design});
  const fs::path path = folder.path() / "crowded.asc";
  const plan::CutPlan plan = work.cut_plan(design.id);
  const auto step = std::find_if(plan.steps.begin(), plan.steps.end(),
                                 [&](const plan::CutStep& s) { return s.tier_id == crowded->id; });
  ASSERT_NE(step, plan.steps.end());
  EXPECT_EQ(refused_tiers(work, path), step->label);
  EXPECT_FALSE(work.last_export().has_value());

  // Listed apart on three notches, as the reader lists them, it is written.
  crowded->generator.listing = {{46, 0.6}, {47, 0.4}, {49, -0.4}};
  Application apart = work_of({design});
  ExportReport request;
  request.path = path;
  request.generated_at = "2026-12-17T14:00:00";
  EXPECT_TRUE(apart.export_report_asc(request));
  EXPECT_TRUE(fs::exists(path));
}

// Two tiers the file cannot carry: the refusal names both, joined by "and".
TEST(GemcadStretchBack, TwoTiersTheFileCannotCarryAreNamedTogether) {
  test_support::TemporaryFolder folder("gemcad-two-not-held");
  domain::Design design = test_support::brilliant_193();
  std::vector<base::TierId> crowded;
  for (domain::Tier& tier : design.tiers) {
    if (tier.side != domain::FacetSide::pavilion || tier.gear.count != 96 || crowded.size() == 2) continue;
    tier.generator.representation = domain::IndexRepresentation::listed;
    tier.generator.original_names.clear();
    tier.generator.listing = {{46, 0.6}, {47, 0.4}, {48, -0.4}};
    crowded.push_back(tier.id);
  }
  ASSERT_EQ(crowded.size(), 2u);
  Application work = work_of({design});
  // The two steps' labels, in the order the plan cuts them.
  EXPECT_EQ(refused_tiers(work, folder.path() / "crowded.asc"),
            "brilliant-193-pavilion-mains and brilliant-193-pavilion-halves");
}

// Past the bound no outline comes near, a stretch is refused in words and
// changes nothing.
TEST(GemcadStretchBack, AnLwPastTheBoundIsRefused) {
  const domain::Design design = test_support::brilliant_193();
  for (const double lw : {10.0001, 1308.0, 1e308}) {
    Application work = work_of({design});
    const std::uint64_t revision = work.revision();
    const base::Expected<void> stretched =
        work.dispatch({"design.scaleOutline", StretchOutline{design.id, lw, 0, authoring::IndexPolicy::between}});
    ASSERT_FALSE(stretched) << lw;
    EXPECT_EQ(stretched.error().front().code, base::Code("transform_lw_too_long")) << lw;
    EXPECT_EQ(work.revision(), revision) << lw;
  }
}

}  // namespace
}  // namespace orvel::application
