// Whole-design transforms as authoring steps: the report they leave, the
// lineage stage they record, the selection they carry and the refusals of
// the command frame.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "authoring_fixture.hpp"
#include "domain/expansion.hpp"
#include "geometry/dimensions.hpp"
#include "geometry/reconstruction.hpp"
#include "import/design_import.hpp"
#include "work_fixture.hpp"

namespace orvel::application {
namespace {

using testing::crown_stone;
using testing::impl;
using testing::refusal_code;
using testing::work_of;
using Impl = Application::Impl;

// Opened in binary mode so the importer sees the file's bytes unchanged on platforms that
// translate line ends. A file that cannot be opened gives an empty string here, not an exception.
std::string read_data_file(const std::string& name) {
  std::ifstream in(std::string(ORVEL_APPLICATION_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The hand-written GemCad file: a 96 gear, designed for RI 1.54.
domain::Design imported_gemcad() {
  // The request is given a pointer and a length into this string, so the string has to stay alive
  // until import_design has returned.
  const std::string bytes = read_data_file("clockwise-1252.asc");
  importing::DesignImportRequest request;
  request.bytes = {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  request.file_name = "clockwise-1252.asc";
  request.design_key = "clockwise-1252";
  const importing::DesignImportOutcome outcome = importing::import_design(request);
  // Throws because the ASSERT macros can only be used in functions returning void. The exception
  // fails whichever test asked for the design.
  if (!outcome.design) throw std::runtime_error("the GemCad file did not import");
  return *outcome.design;
}

// Rebuilds the solid from the design's tiers and measures that, so a test can check a ratio
// against the geometry itself instead of the figures in the report. A design that yields no solid
// gives a default Outline.
geometry::Outline outline_of(const domain::Design& design) {
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (!rebuilt.reconstruction.solid) return {};
  return geometry::outline(*rebuilt.reconstruction.solid);
}

// Works in these tests hold exactly one design, so the front one is the design under test. Calling
// front on a Project without designs would be undefined.
const domain::Design& first_design(const Application& application) {
  return application.project().designs.front();
}

// The design after one staged edit, or the refusal.
base::Expected<Impl::Staged> staged(const domain::Design& design, const EditFunction& edit) {
  // Stages through Impl without an Application, so no revision, history or selection is involved.
  // A refusal comes back as staging produced it, including authoring_no_change, which the command
  // handler turns into success.
  return Impl::stage(design, edit, false);
}

// For a Stretch, `first` is the length-to-width ratio to reach. When it is present, the factor
// written in the request is replaced by one worked out from the outline; when it is absent, the
// request's own factor goes to the kernel.
EditFunction kernel_edit(authoring::TransformRequest transform,
                         std::optional<double> first = std::nullopt) {
  return Impl::transform_edit(std::move(transform), authoring::IndexPolicy::between, first,
                              std::nullopt);
}

// The crown stone squeezed along y to an outline of 10 by 8.
domain::Design ten_by_eight() {
  base::Expected<Impl::Staged> squeezed =
      staged(crown_stone(), kernel_edit(authoring::Stretch{1, 0.8}));
  if (!squeezed) throw std::runtime_error("the crown stone does not squeeze");
  return squeezed->design;
}

// Goes through dispatch, not staging, so one run covers the command table, the commit, the report,
// the lineage, the words of the cut plan and the undo.
TEST(ScaleOutline, ImportedGemcadDesignReachesTheRatioAndUndoesByteForByte) {
  const domain::Design original = imported_gemcad();
  Application application = work_of({original});
  const std::uint64_t revision = application.revision();

  ASSERT_TRUE(application.dispatch(
      {"design.scaleOutline",
       StretchOutline{original.id, 1.5, 0, authoring::IndexPolicy::between}}));
  // One command is one step: the revision rises by exactly one, and the undo label is the
  // command's own name.
  EXPECT_EQ(application.revision(), revision + 1);
  EXPECT_EQ(application.undo_label(), "design.scaleOutline");
  EXPECT_NEAR(outline_of(first_design(application)).lw(), 1.5, 1e-9);

  const AuthoringReport report = application.last_authoring_report();
  ASSERT_TRUE(report.transform);
  EXPECT_EQ(report.transform->target_lw, 1.5);
  // On-gear and off-gear facets together make up all the stone's facets, so either count follows
  // from the other.
  EXPECT_EQ(report.transform->off_gear_count,
            report.transform->stone_facet_count - report.transform->on_gear_count);
  // A rounding step belongs to rounding the angles, so a stretch must leave it unset.
  EXPECT_FALSE(report.transform->rounding_step);

  const domain::Design& after = first_design(application);
  ASSERT_TRUE(after.lineage);
  ASSERT_FALSE(after.lineage->stages.empty());
  const domain::LineageStage& stage = after.lineage->stages.back();
  EXPECT_EQ(stage.kind, domain::LineageStage::Kind::stretched);
  // The size is asserted first because the loop below indexes four entries. Names are compared by
  // position, so reordering the recorded values fails this test just as renaming one does.
  ASSERT_EQ(stage.values.size(), 4u);
  const std::vector<std::string> names{"lw", "line", "between", "line_gear"};
  // The ratio and line are those of the request, 1 stands for the between policy it asked for, and
  // 96 is the gear of the imported file.
  const std::vector<double> values{1.5, 0.0, 1.0, 96.0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(stage.values[i].first, names[i]);
    EXPECT_NEAR(stage.values[i].second, values[i], 1e-9) << names[i];
  }
  EXPECT_FALSE(stage.tiers_before.empty());

  const plan::CutPlan plan = application.cut_plan(original.id);
  EXPECT_NE(plan.change_words.find("1.5"), std::string::npos) << plan.change_words;
  // The first letter is left off so that the word matches whether or not the sentence starts with
  // a capital.
  EXPECT_NE(plan.change_words.find("tretch"), std::string::npos) << plan.change_words;

  // Undo restores the design's content but not the revision number. It counts as a further change,
  // so a Work that started at 7 goes to 8 with the command and to 9 with the undo.
  ASSERT_TRUE(application.undo());
  EXPECT_EQ(first_design(application), original);
  EXPECT_EQ(application.revision(), revision + 2);
}

TEST(ScaleOutline, TheFactorIsWorkedOutFromTheOutline) {
  const domain::Design design = ten_by_eight();
  const geometry::Outline outline = outline_of(design);
  // The expected factors below are derived from this 1.25, so a different starting outline would
  // make them meaningless; hence the assertion.
  ASSERT_NEAR(outline.x_extent / outline.y_extent, 1.25, 1e-9);

  struct Case {
    int line;
    double target;
    double factor;
  };
  // From 10 by 8, stretching x by 1.2 gives 12 by 8, or 1.5. Stretching y by 1.875 gives 10 by 15,
  // also 1.5, because the ratio is longer side over shorter. Shrinking x by 0.8 gives 8 by 8, so a
  // target of exactly 1 is accepted.
  for (const Case& c : {Case{0, 1.5, 1.2}, Case{1, 1.5, 1.875}, Case{0, 1.0, 0.8}}) {
    // The factor of 1.0 is a placeholder that would change nothing if it were used; the target has
    // to override it.
    base::Expected<Impl::Staged> done = staged(
        design, kernel_edit(authoring::Stretch{static_cast<std::uint32_t>(c.line), 1.0}, c.target));
    ASSERT_TRUE(done) << c.line << " " << c.target;
    // The report holds the transform as it was run, with the factor filled in, and not the request
    // as it was passed.
    const auto& stretch = std::get<authoring::Stretch>(done->report.transform->transform);
    EXPECT_NEAR(stretch.factor, c.factor, 1e-9);
    EXPECT_NEAR(outline_of(done->design).lw(), c.target, 1e-9);
  }
}

TEST(ScaleOutline, RefusalsNameTheirComponentByMessageKey) {
  const domain::Design design = ten_by_eight();
  struct Case {
    authoring::Stretch stretch;
    std::optional<double> target;
    const char* message_key;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // The ratio is longer over shorter, so nothing below one can exist. Infinity is also past any
  // longest outline, yet it must get the factor message, so the finiteness check has to come
  // before the length check.
  for (const Case& c : {
           Case{{0, 1.0}, 0.99, "application.transform_lw_below_one"},
           Case{{0, 1.0}, infinity, "application.transform_factor_invalid"},
           // Past the longest outline, before the factor is worked out.
           Case{{0, 1.0}, 2e6, "application.transform_lw_too_long"},
           Case{{0, 1.0}, 10.0001, "application.transform_lw_too_long"},
           // Without a target the factor goes to the kernel, which refuses it itself.
           Case{{0, -1.0}, std::nullopt, "authoring.transform_factor_invalid"},
       }) {
    base::Expected<Impl::Staged> done = staged(design, kernel_edit(c.stretch, c.target));
    ASSERT_FALSE(done);
    ASSERT_EQ(done.error().size(), 1u);
    EXPECT_EQ(done.error().front().message_key, c.message_key);
    // Refusals raised by the application name the design by its stable key. The subject of a
    // kernel refusal is not checked here.
    if (std::string(c.message_key).starts_with("application.")) {
      EXPECT_EQ(done.error().front().subject, design.stable_key);
    }
  }
  // A design that does not close has no outline to transform.
  domain::Design open = design;
  // Without its pavilion the stone has no facets closing it from below.
  std::erase_if(open.tiers, [](const domain::Tier& t) { return t.side == domain::FacetSide::pavilion; });
  // Runs after the tiers are erased, since it looks up the tiers that remain. It drops the cutting
  // entries of the removed ones, so the design refused below is open but its sequence still refers
  // to existing tiers.
  std::erase_if(open.cutting_sequence.entries, [&](const domain::CuttingSequenceEntry& e) {
    return std::none_of(open.tiers.begin(), open.tiers.end(),
                        [&](const domain::Tier& t) { return t.id == e.tier_id; });
  });
  // A turn needs no target ratio, so this refusal comes from the missing outline and not from
  // working out a factor.
  base::Expected<Impl::Staged> refused = staged(open, kernel_edit(authoring::Rotate{1.0}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().front().message_key, "application.invalid_transform");
}

// Tries all 40 pairs of five commands and eight transforms. Five pairs match and must get past the
// payload check; the other 35 must be refused. `transforms` and `owner` are read by the same
// index, so a new alternative needs an entry in both.
TEST(TransformDesign, OnlyTheCommandsOwnTransformRuns) {
  const std::vector<std::string> commands{"design.rotate", "design.center", "design.reflect",
                                          "design.flipModel", "design.setGear"};
  // One transform of each alternative, in the variant's order.
  const std::vector<authoring::TransformRequest> transforms{
      authoring::Stretch{0, 1.2},
      authoring::Rotate{1.0},
      authoring::Center{
          .axes = {true, true, false}, .on = authoring::CenterOn::bounds, .meet = std::nullopt},
      authoring::Reflect{0, true, false},
      authoring::Flip{},
      authoring::Regear{120},
      authoring::TangentRatio{1.1, std::nullopt},
      authoring::RoundAngles{.step = 0.01, .tiers = {}},
  };
  // The command of each alternative; "" for those without one.
  const std::vector<std::string> owner{"",        "design.rotate", "design.center", "design.reflect",
                                       "design.flipModel", "design.setGear", "", ""};
  for (const std::string& command : commands) {
    for (std::size_t i = 0; i < transforms.size(); ++i) {
      // A fresh Work for each pair, because a matching pair may commit a step and the refused ones
      // are checked against the starting revision.
      Application application = work_of({crown_stone()});
      const base::DesignId id = first_design(application).id;
      base::Expected<void> done = application.dispatch(
          {command, TransformDesign{id, transforms[i], authoring::IndexPolicy::between}});
      if (owner[i] == command) {
        // Asserts only that the payload was accepted for this command; the transform may still end
        // in another refusal.
        EXPECT_NE(refusal_code(done), "invalid_command_payload") << command << " " << i;
      } else {
        ASSERT_EQ(refusal_code(done), "invalid_command_payload") << command << " " << i;
        EXPECT_EQ(done.error().front().subject, command);
        // 7 is the revision the fixture gives a new Project, so this shows that the refusal
        // committed nothing.
        EXPECT_EQ(application.revision(), 7u);
      }
    }
  }
}

TEST(WholeDesignCommands, AnotherPayloadIsRefusedNamingTheCommand) {
  const domain::Design design = crown_stone();
  for (const char* command :
       {"design.scaleOutline", "design.setGear", "design.rotate", "design.center", "design.reflect",
        "design.flipModel", "design.tangentRatio", "design.roundAngles", "design.setDesignedRi",
        "design.setRiRange", "design.setWorkingRi", "design.setDimensions"}) {
    Application application = work_of({design});
    // SetDesignedRi serves as the wrong payload for every command but its own, which gets
    // SetRiRange instead.
    const CommandPayload wrong = std::string(command) == "design.setDesignedRi"
                                     ? CommandPayload{SetRiRange{design.id, std::nullopt}}
                                     : CommandPayload{SetDesignedRi{design.id, 1.6}};
    base::Expected<void> done = application.dispatch({command, wrong});
    ASSERT_EQ(refusal_code(done), "invalid_command_payload") << command;
    EXPECT_EQ(done.error().front().subject, command);
    EXPECT_EQ(application.revision(), 7u);
  }
  // Through the table each command reaches its own handler.
  Application application = work_of({design});
  ASSERT_TRUE(application.dispatch({"design.setDesignedRi", SetDesignedRi{design.id, 1.6}}));
  EXPECT_EQ(first_design(application).designed_refractive_index, 1.6);
  // Runs on the Work already changed by the step before, using the id taken at the start: neither
  // the new index nor the new gear gives the design another id.
  ASSERT_TRUE(application.dispatch(
      {"design.setGear", TransformDesign{design.id, authoring::Regear{120}, authoring::IndexPolicy::between}}));
  EXPECT_EQ(first_design(application).gear.count, 120u);
  EXPECT_EQ(application.undo_label(), "design.setGear");
  EXPECT_EQ(application.accepted_geometry(), std::nullopt);
}

// Doing nothing is seen differently at the two levels. Staging refuses it with
// authoring_no_change, while the handler reports success and leaves no revision, undo step or
// change to the design.
TEST(TransformDesign, RotatingByNothingIsNoChange) {
  const domain::Design design = crown_stone();
  base::Expected<Impl::Staged> done = staged(design, kernel_edit(authoring::Rotate{0.0}));
  ASSERT_EQ(refusal_code(done), "authoring_no_change");
  EXPECT_EQ(done.error().front().subject, "");

  Application application = work_of({design});
  ASSERT_TRUE(impl(application).handle_design_rotate(
      {design.id, authoring::Rotate{0.0}, authoring::IndexPolicy::between}));
  EXPECT_EQ(application.revision(), 7u);
  EXPECT_FALSE(application.can_undo());
  EXPECT_EQ(first_design(application), design);
}

TEST(TransformDesign, RotationCarriesTheSelectedFacetAndReportsTierChanges) {
  const domain::Design design = crown_stone();
  Application application = work_of({design});
  const domain::Expansion expansion = domain::expand_facets(design);
  // Taken from the expansion before the turn, so this is the facet's old identity, the one the
  // report has to map to a new one.
  const domain::FacetSemanticId picked = expansion.facets.front().semantic_id;
  application.set_selection(picked, SelectionSource::viewport, false);

  ASSERT_TRUE(application.transform_design(
      "design.rotate", {design.id, authoring::Rotate{2.0}, authoring::IndexPolicy::between}));
  const AuthoringReport report = application.last_authoring_report();
  ASSERT_TRUE(report.transform);
  // The report carries the mapping from old facets to new ones. The selection must have followed
  // that same mapping, or it would name a facet by its identity from before the turn.
  const std::optional<domain::FacetSemanticId> after = facet_after(*report.transform, picked);
  ASSERT_TRUE(after);
  EXPECT_EQ(std::get<domain::FacetSemanticId>(application.selection().primary).to_string(),
            after->to_string());
  EXPECT_FALSE(report.transform->keeps_outline);  // a whole-design turn
  for (const TransformReport::TierChange& change : report.transform->tier_changes) {
    // A tier listed as changed must have at least one changed facet; tiers without any are to be
    // left out of the list. An empty list passes.
    EXPECT_GE(change.count, 1u);
  }
  ASSERT_TRUE(report.lineage_stage);
  EXPECT_EQ(report.lineage_stage->kind, domain::LineageStage::Kind::rotated);
  EXPECT_EQ(report.lineage_stage->values.at(0), (std::pair<std::string, double>{"notches", 2.0}));
}

TEST(TransformDesign, AHalfTurnBetweenNotchesDoesNotKeepTheOutline) {
  // Turns the crown alone by two and a half notches. Its facets sit six notches apart on a 96
  // gear, so this shift brings none of them onto a former position.
  base::Expected<Impl::Staged> done =
      staged(crown_stone(), kernel_edit(authoring::Rotate{2.5, authoring::DesignHalf::crown}));
  ASSERT_TRUE(done) << (done ? "" : done.error().front().code.string());
  ASSERT_TRUE(done->report.transform);
  EXPECT_EQ(done->report.transform->keeps_outline, false);
  ASSERT_TRUE(done->report.lineage_stage);
  // The outline entry is the fifth value of a half turn's stage; at() throws if fewer were
  // recorded.
  EXPECT_EQ(done->report.lineage_stage->values.at(4).first, "outline");
}

TEST(TransformDesign, RegearingOffTheNotchesOffersTheCommonGears) {
  // Facets every sixth notch of 96 stand at sixteenths of a turn. On 100 notches a sixteenth is
  // 6.25, so only every fourth position, such as 25 or 50, meets a notch.
  base::Expected<Impl::Staged> done = staged(crown_stone(), kernel_edit(authoring::Regear{100}));
  ASSERT_TRUE(done);
  const TransformReport& report = *done->report.transform;
  EXPECT_NE(report.off_gear_count, 0u);
  EXPECT_EQ(report.off_gear_count, report.stone_facet_count - report.on_gear_count);
  ASSERT_EQ(report.gear_candidates.size(), 8u);
  EXPECT_EQ(done->report.lineage_stage->kind, domain::LineageStage::Kind::regeared);

  // Doubling the gear puts each old notch on an even new one, for example 6 on 12. Nothing falls
  // off the gear, so no other gears are suggested.
  base::Expected<Impl::Staged> back = staged(crown_stone(), kernel_edit(authoring::Regear{192}));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->report.transform->off_gear_count, 0u);
  EXPECT_TRUE(back->report.transform->gear_candidates.empty());
}

TEST(GearRanking, OwnGearRanksNothingAndAnOffNotchGearRanksEight) {
  Application on_gear = work_of({crown_stone()});
  EXPECT_TRUE(on_gear.gear_ranking(first_design(on_gear).id).empty());
  // Shows that the empty ranking above comes from the facets already fitting their gear, not from
  // a lack of facets to rank.
  EXPECT_FALSE(on_gear.ranked_facets(first_design(on_gear).id).empty());

  base::Expected<Impl::Staged> regeared =
      staged(crown_stone(), kernel_edit(authoring::Regear{100}));
  ASSERT_TRUE(regeared);
  Application off_gear = work_of({regeared->design});
  const std::vector<domain::GearFit> ranking = off_gear.gear_ranking(regeared->design.id);
  ASSERT_EQ(ranking.size(), 8u);
  // The design's present gear stays in the ranking, exactly once, although it fits badly, so it
  // can be compared with the others.
  EXPECT_EQ(std::count_if(ranking.begin(), ranking.end(),
                          [](const domain::GearFit& fit) { return fit.gear == 100; }),
            1);
  // The facets came from 96 notches, every sixth: the smallest exact gear leads.
  EXPECT_EQ(ranking.front().gear, 32u);
  EXPECT_TRUE(domain::fits_exactly(ranking.front()));
  // The eight places are not limited to exact fits, so a caller must check a candidate before
  // treating it as one.
  EXPECT_FALSE(domain::fits_exactly(ranking.back()));

  // Level facets have no azimuth to rank.
  for (const domain::FacetSemanticId& facet : off_gear.ranked_facets(regeared->design.id)) {
    EXPECT_EQ(facet.tier_key.find("table"), std::string::npos);
  }
  // An id that no design has gives an empty ranking, the same answer as a design already on its
  // gear.
  EXPECT_TRUE(off_gear.gear_ranking(base::DesignId{}).empty());
}

TEST(TangentRatio, ForAMaterialTheDesignTakesTheIndexAndDropsItsRange) {
  domain::Design design = imported_gemcad();
  // Given a range up front so that its removal, and the copy kept in the lineage, can be seen.
  design.designed_ri_range = domain::RiRange{1.5, 1.6};
  Application application = work_of({design});
  const domain::Tier* pavilion = nullptr;
  for (const domain::Tier& tier : design.tiers) {
    // Takes the first pavilion tier steeper than 0.3 radians, about 17 degrees. The pointer refers
    // to the local `design`, which the Work copied, so later steps do not disturb it.
    if (tier.side == domain::FacetSide::pavilion && tier.generator.mast_angle_radians > 0.3) {
      pavilion = &tier;
      break;
    }
  }
  ASSERT_NE(pavilion, nullptr);
  const double asked = pavilion->generator.mast_angle_radians + 0.02;

  TangentRatioRequest request{design.id, std::nullopt, HalfAsk{pavilion->id, asked},
                              TangentRatioRequest::material, 1.0};
  EXPECT_EQ(refusal_code(application.tangent_ratio(request)), "ri_invalid");
  // A target no stone comes near is refused as a typed RI is.
  for (const double past : {std::nextafter(highest_refractive_index, 11.0), 1e308}) {
    // The first value is the next double above the highest index allowed, which pins the limit
    // itself as still inside; the second is merely huge.
    request.target_ri = past;
    EXPECT_EQ(refusal_code(application.tangent_ratio(request)), "ri_invalid") << past;
  }
  // Only the target changes in the request, so the refusals before this were due to the index and
  // not to the angle asked for. The sum raises the file's 1.54 to 1.76.
  request.target_ri = 1.54 + 0.22;
  ASSERT_TRUE(impl(application).handle_design_tangent_ratio(request));
  const domain::Design& after = first_design(application);
  EXPECT_EQ(after.designed_refractive_index, 1.76);
  EXPECT_FALSE(after.designed_ri_range);
  const AuthoringReport report = application.last_authoring_report();
  ASSERT_TRUE(report.transform && report.transform->pavilion_ratio);
  EXPECT_EQ(report.transform->target_ri, 1.76);
  EXPECT_TRUE(report.transform->ri_facts);
  ASSERT_TRUE(after.lineage && !after.lineage->stages.empty());
  const domain::LineageStage& stage = after.lineage->stages.back();
  EXPECT_EQ(stage.kind, domain::LineageStage::Kind::tangent_ratio);
  // The last argument is what stage_value returns when the stage has no such entry, so -1 marks a
  // missing value. Reason 0 is material; proportions are recorded as 1.
  EXPECT_EQ(domain::stage_value(stage, "reason", -1.0), 0.0);
  EXPECT_EQ(domain::stage_value(stage, "ri_from", -1.0), 1.54);
  EXPECT_EQ(domain::stage_value(stage, "ri_to", -1.0), 1.76);
  // The range is gone from the design, but its lower end survives in the lineage stage.
  EXPECT_EQ(domain::stage_value(stage, "range_low", -1.0), 1.5);
}

TEST(TangentRatio, ForProportionsTheIndexStays) {
  domain::Design design = imported_gemcad();
  design.designed_ri_range = domain::RiRange{1.5, 1.6};
  Application application = work_of({design});
  const domain::Tier* crown = nullptr;
  const domain::Tier* pavilion = nullptr;
  for (const domain::Tier& tier : design.tiers) {
    const double angle = tier.generator.mast_angle_radians;
    if (tier.side == domain::FacetSide::crown && angle > 0.2 && crown == nullptr) crown = &tier;
    if (tier.side == domain::FacetSide::pavilion && angle > 0.3 && pavilion == nullptr) pavilion = &tier;
  }
  ASSERT_TRUE(crown && pavilion);

  // A crown tier cannot be the pavilion's reference; a target RI needs the material reason.
  EXPECT_EQ(refusal_code(application.tangent_ratio(
                {design.id, std::nullopt, HalfAsk{crown->id, 0.5}, TangentRatioRequest::proportions,
                 std::nullopt})),
            "invalid_command_payload");
  EXPECT_EQ(refusal_code(application.tangent_ratio(
                {design.id, HalfAsk{crown->id, 0.5}, std::nullopt, TangentRatioRequest::proportions,
                 1.7})),
            "invalid_command_payload");
  // With neither a crown nor a pavilion angle asked for, there is nothing to take a ratio from.
  EXPECT_EQ(refusal_code(application.tangent_ratio(
                {design.id, std::nullopt, std::nullopt, TangentRatioRequest::proportions,
                 std::nullopt})),
            "invalid_command_payload");
  // None of the three refusals may have committed a step.
  EXPECT_EQ(application.revision(), 7u);

  // Asks for the crown 0.02 radians, a little over one degree, shallower, so there is a real
  // change to commit.
  ASSERT_TRUE(application.tangent_ratio({design.id, HalfAsk{crown->id, crown->generator.mast_angle_radians - 0.02},
                                         std::nullopt, TangentRatioRequest::proportions,
                                         std::nullopt}));
  const domain::Design& after = first_design(application);
  EXPECT_EQ(after.designed_refractive_index, design.designed_refractive_index);
  EXPECT_EQ(after.designed_ri_range, design.designed_ri_range);
  const AuthoringReport report = application.last_authoring_report();
  EXPECT_FALSE(report.transform->target_ri);
  EXPECT_EQ(report.transform->ratio_reason, 1);
  EXPECT_EQ(domain::stage_value(after.lineage->stages.back(), "reason", -1.0), 1.0);
  // The fallback comes back because a change of proportions records no target index at all, rather
  // than repeating the old one.
  EXPECT_EQ(domain::stage_value(after.lineage->stages.back(), "ri_to", -1.0), -1.0);
}

TEST(RoundAngles, RoundsToTheStepAndRefusesForeignTiers) {
  const domain::Design design = crown_stone();
  Application application = work_of({design});
  const base::TierId foreign = testing::tier_of("another-design-tier");
  // A single tier from outside the design is enough to refuse the whole request.
  EXPECT_EQ(refusal_code(application.round_angles({design.id, 0.01, 0, {foreign}})),
            "tier_not_found");

  // 41° and 35° are whole degrees already.
  const double degree = std::numbers::pi / 180.0;
  base::Expected<Impl::Staged> same =
      staged(design, Impl::round_angles_edit({design.id, degree, 2, {}}));
  EXPECT_EQ(refusal_code(same), "authoring_no_change");

  // An empty tier list still rounds the design's tiers. To the nearest 4 degrees, 41 is 10.25
  // steps and goes to 40, while 35 is 8.75 steps and goes to 36.
  base::Expected<Impl::Staged> rounded =
      staged(design, Impl::round_angles_edit({design.id, 4.0 * degree, 2, {}}));
  ASSERT_TRUE(rounded) << rounded.error().front().code.string();
  const TransformReport& report = *rounded->report.transform;
  ASSERT_TRUE(report.rounding_step);
  ASSERT_FALSE(report.rounding_rows.empty());
  // 40 degrees can only come from the 41 degree tier, so this also fixes which tier the first row
  // describes.
  EXPECT_NEAR(report.rounding_rows.front().angle_after, 40.0 * degree, 1e-12);
  const domain::LineageStage& stage = *rounded->report.lineage_stage;
  EXPECT_EQ(stage.kind, domain::LineageStage::Kind::angles_rounded);
  EXPECT_EQ(stage.values.at(0).first, "step");
  EXPECT_EQ(stage.values.at(3).first, "worst");
}

}  // namespace
}  // namespace orvel::application
