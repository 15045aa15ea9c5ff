// The Cut Studio's rules: shape defaults, segments, the controls each shape
// shows, the steppers, the preview's failures, the create buttons and the
// hand-off to the Optical Lab.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optics/materials.hpp"
#include "shell/semantics/semantics.hpp"
#include "shell/semantics/studios/optics_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"

namespace orvel::shell {
namespace {

// Drives the studio's rules with no window: tests fill a CutStudioState, pass it to free functions
// and read the result back from its fields. Choosing a mode or shape writes that shape's defaults
// and raises the regenerate flag; regenerate_preview then turns the parameters into a design, a
// solid and a report, or into a status text. create_cut_design adds the design to a Workstation's
// project and, when handed an OpticsPanelState, closes the studio and opens that panel on it. The
// helper here lists the project's design ids in project order, so creation tests can count designs
// and look at the last ones added.
std::vector<std::string> cut_design_ids(const WorkstationModel& model) {
  std::vector<std::string> ids;
  for (const domain::Design& design : model.work().project().designs) ids.push_back(design.id.to_string());
  return ids;
}

TEST(CutStudioDefaults, EachShapeBringsItsOwnAndKeepsGirdleGearAndMaterial) {
  // The choose step acts on a state that already holds other values, and check looks at the fields
  // only that shape sets. The three numbers between them are compared for every row.
  struct Case {
    const char* name;
    std::function<void(CutStudioState&)> choose;
    double pavilion, crown, table;
    std::function<void(const CutStudioState&)> check;
  };
  // Mode 1 is chosen before a shape because the shape index is read within the current mode: shape
  // 3 gives 43/34/58 and a ratio of 1.2 in mode 1, but 42.5/32/56 and 1.25 in mode 0.
  const std::vector<Case> cases = {
      {"preform mode", [](CutStudioState& s) { choose_cut_mode(s, 1); }, 43.0, 34.0, 58.0,
       [](const CutStudioState& s) { EXPECT_EQ(s.fold, 8); }},
      {"cushion preform",
       [](CutStudioState& s) {
         choose_cut_mode(s, 1);
         choose_cut_shape(s, 3);
       },
       43.0, 34.0, 58.0,
       [](const CutStudioState& s) {
         EXPECT_DOUBLE_EQ(s.length_width, 1.2);
         EXPECT_DOUBLE_EQ(s.outline_bow, 0.12);
       }},
      {"emerald preform",
       [](CutStudioState& s) {
         choose_cut_mode(s, 1);
         choose_cut_shape(s, 2);
       },
       43.0, 34.0, 58.0,
       [](const CutStudioState& s) {
         EXPECT_DOUBLE_EQ(s.length_width, 1.4);
         EXPECT_DOUBLE_EQ(s.corner_bevel, 0.25);
       }},
      {"step family", [](CutStudioState& s) { choose_cut_shape(s, 1); }, 42.0, 28.0, 60.0,
       [](const CutStudioState& s) {
         EXPECT_DOUBLE_EQ(s.length_width, 1.35);
         EXPECT_EQ(s.pavilion_steps, 3);
         EXPECT_EQ(s.crown_steps, 2);
       }},
      {"portuguese", [](CutStudioState& s) { choose_cut_shape(s, 2); }, 41.0, 26.0, 48.0,
       [](const CutStudioState& s) { EXPECT_EQ(s.fold, 12); }},
      {"cushion brilliant", [](CutStudioState& s) { choose_cut_shape(s, 3); }, 42.5, 32.0, 56.0,
       [](const CutStudioState& s) { EXPECT_DOUBLE_EQ(s.length_width, 1.25); }},
      {"back to families",
       [](CutStudioState& s) {
         choose_cut_mode(s, 1);
         choose_cut_mode(s, 0);
       },
       41.5, 32.0, 56.0, [](const CutStudioState& s) { EXPECT_EQ(s.fold, 8); }},
  };
  const auto table = optics::materials();
  // Row 3 is chosen and read below, so the table needs at least four rows.
  ASSERT_GT(table.size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutStudioState state;
    // Girdle 4.5 and gear 72 have to survive the choice. Fold 16 is what no row expects, so a fold
    // of 8 or 12 afterwards was written by the choice itself.
    state.girdle_thickness = 4.5;
    state.gear = 72;
    state.fold = 16;
    choose_cut_material(state, 3, table);
    // Cleared after the material is chosen, so the true value expected below can only come from
    // the mode or shape choice.
    state.regenerate = false;
    c.choose(state);
    EXPECT_DOUBLE_EQ(state.pavilion_angle, c.pavilion);
    EXPECT_DOUBLE_EQ(state.crown_angle, c.crown);
    EXPECT_DOUBLE_EQ(state.table_width, c.table);
    EXPECT_DOUBLE_EQ(state.girdle_thickness, 4.5);
    EXPECT_EQ(state.gear, 72);
    EXPECT_EQ(state.material_index, 3);
    // Index and refractive index are two separate fields that must keep naming the same table row.
    EXPECT_DOUBLE_EQ(state.refractive_index, table[3].refractive_index);
    EXPECT_TRUE(state.regenerate);
    c.check(state);
  }
}

TEST(CutStudioSegments, OddValuesSelectTheDefaultSegment) {
  // The gear segments seen here run 64, 72, 96, 120 as 0 to 3. A gear of 100 matches none of them
  // and shows as segment 2, the one for 96.
  EXPECT_EQ(gear_segment(96), 2);
  EXPECT_EQ(gear_segment(100), 2);
  EXPECT_EQ(gear_segment(64), 0);
  EXPECT_EQ(gear_segment(120), 3);
  EXPECT_EQ(gear_of_segment(1), 72);
  // A round brilliant of fold 7 shows "8x"; a Portuguese of fold 10 "12x".
  const std::vector<std::string> four = {"6x##f", "8x##f", "10x##f", "12x##f"};
  const std::vector<std::string> three = {"8x##f", "12x##f", "16x##f"};
  // Comparing labels instead of bare indexes shows what the user reads. Fold 7 lies midway between
  // 6 and 8 and gives index 1, "8x"; fold 10 lies midway between 8 and 12 and also gives index 1,
  // which is "12x" in the other list.
  EXPECT_EQ(four[static_cast<std::size_t>(fold_segment(SymmetryChoice::six_to_twelve, 7))], "8x##f");
  EXPECT_EQ(three[static_cast<std::size_t>(fold_segment(SymmetryChoice::eight_to_sixteen, 10))], "12x##f");
  EXPECT_EQ(fold_segment(SymmetryChoice::six_to_twelve, 6), 0);
  EXPECT_EQ(fold_segment(SymmetryChoice::eight_to_sixteen, 16), 2);
  // The way back depends on the choice too: segment 0 means 8 in one list, while segment 2 means
  // 10 in the other.
  EXPECT_EQ(fold_of_segment(SymmetryChoice::eight_to_sixteen, 0), 8);
  EXPECT_EQ(fold_of_segment(SymmetryChoice::six_to_twelve, 2), 10);
}

TEST(CutStudioControls, EachShapeShowsItsOwnControls) {
  struct Case {
    std::int32_t mode, shape;
    SymmetryChoice symmetry;
    bool lw, bevel, bow, steps;
  };
  using S = SymmetryChoice;
  // Both modes with all five shapes, ten rows. A shape with a symmetry choice shows none of the
  // four other controls, bevel and bow never appear together, and only 0/1 has step tiers.
  const std::vector<Case> cases = {
      {0, 0, S::six_to_twelve, false, false, false, false},   {0, 1, S::none, true, true, false, true},
      {0, 2, S::eight_to_sixteen, false, false, false, false}, {0, 3, S::none, true, true, false, false},
      {0, 4, S::none, false, false, true, false},             {1, 0, S::eight_to_sixteen, false, false, false, false},
      {1, 1, S::none, true, false, false, false},             {1, 2, S::none, true, true, false, false},
      {1, 3, S::none, true, false, true, false},              {1, 4, S::none, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.shape));
    CutStudioState state;
    // Mode decides which of the two shape indexes counts, family for 0 and preform for 1. The
    // fields are set directly, without the choose functions, so the answers have to follow from
    // mode and index and not from defaults written along the way.
    state.mode = c.mode;
    (c.mode == 0 ? state.family : state.preform) = c.shape;
    EXPECT_EQ(symmetry_choice(state), c.symmetry);
    EXPECT_EQ(shows_length_width(state), c.lw);
    EXPECT_EQ(shows_corner_bevel(state), c.bevel);
    EXPECT_EQ(shows_outline_bow(state), c.bow);
    EXPECT_EQ(shows_step_tiers(state), c.steps);
  }
  // Rows are indexed by the same shape number as the state, so reordering them would put a label
  // on the wrong shape.
  EXPECT_EQ(cut_shape_rows(0)[1].label, "Emerald / Square Step");
  EXPECT_EQ(cut_shape_rows(1)[4].subtitle, "3-fold bowed");
}

TEST(CutStudioTexts, StepperFormatAndCriticalAngleLine) {
  EXPECT_STREQ(stepper_format("41.50°").suffix, "°");
  // Two digits in the text still give one decimal, while an empty text gives two.
  EXPECT_EQ(stepper_format("41.50°").decimals, 1);
  EXPECT_STREQ(stepper_format("26.0%").suffix, "%");
  EXPECT_STREQ(stepper_format("1.350").suffix, "");
  EXPECT_EQ(stepper_format("").decimals, 2);

  // The angle is arcsin(1/n): 1/1.54 is about 0.6494, which gives 40.49°. A pavilion of 41.5° lies
  // above it, so there is no warning; the 40.0° below falls under it.
  const std::optional<CriticalAngleLine> line = critical_angle_line(1.54, 41.5);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "Material critical angle: 40.49°");
  EXPECT_FALSE(line->pavilion_below);
  const std::optional<CriticalAngleLine> warned = critical_angle_line(1.54, 40.0);
  ASSERT_TRUE(warned);
  EXPECT_EQ(warned->text, "Material critical angle: 40.49° (pavilion below critical!)");
  EXPECT_TRUE(warned->pavilion_below);
  // At an index of 1.0 the arcsine would be 90° and no light is totally reflected, so there is no
  // line at all. Callers must test the optional before reading it.
  EXPECT_FALSE(critical_angle_line(1.0, 40.0));
}

TEST(CutStudioSteppers, EachShapeListsItsRowsAndFractionsAreScrubbedInPercent) {
  // Joining the ids into one string checks presence, absence and order in a single comparison.
  const auto ids = [](const CutStudioState& s) {
    std::string joined;
    for (const CutStepperRow& row : cut_stepper_rows(s)) joined += std::string(row.id) + " ";
    return joined;
  };
  CutStudioState state;
  // The default shape offers a symmetry choice and shape 1 shows step tiers, yet neither appears
  // here: the stepper rows cover the continuous parameters only.
  EXPECT_EQ(ids(state), "pav crn table girdle ");
  choose_cut_shape(state, 1);
  EXPECT_EQ(ids(state), "lw bevel pav crn table girdle ");
  choose_cut_mode(state, 1);
  choose_cut_shape(state, 3);
  EXPECT_EQ(ids(state), "lw bow pav crn table girdle ");

  struct Case {
    const char* id;
    const char* text;
    double shown;
  };
  // Choosing mode and shape again brings back the step family's defaults, 1.35, 42 and 60, which
  // the table below relies on.
  choose_cut_mode(state, 0);
  choose_cut_shape(state, 1);
  state.regenerate = false;
  for (const Case& c : {Case{"lw", "1.350", 1.35}, Case{"bevel", "26.0%", 26.0}, Case{"pav", "42.00°", 42.0},
                        Case{"table", "60.0%", 60.0}}) {
    SCOPED_TRACE(c.id);
    const std::vector<CutStepperRow> rows = cut_stepper_rows(state);
    // Building a std::string makes this compare characters, whatever type the row keeps its id in.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const CutStepperRow& r) { return r.id == std::string(c.id); });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(stepper_value_text(state, *row), c.text);
    EXPECT_NEAR(stepper_shown_value(state, *row), c.shown, 1e-12);
  }
  // The vector must outlive the reference taken from it. Index 1 is the bevel, as the order "lw
  // bevel pav" above shows.
  const std::vector<CutStepperRow> rows = cut_stepper_rows(state);
  const CutStepperRow& bevel = rows[1];
  // The scrubber moves the percent by the row's step, within its bounds.
  EXPECT_NEAR(bevel.step * bevel.scale, 2.0, 1e-12);
  EXPECT_NEAR(bevel.maximum * bevel.scale, 42.0, 1e-12);
  // The scrubber passes the shown value and the setter divides by the scale: 30.0 percent is
  // stored as 0.30. The flag was cleared before the loop, so this call raised it.
  set_stepper_value(state, bevel, 30.0);
  EXPECT_NEAR(state.corner_bevel, 0.30, 1e-12);
  EXPECT_TRUE(state.regenerate);
  // 90 percent would be 0.90; the row's maximum, 42 percent when shown, holds it at 0.42.
  set_stepper_value(state, bevel, 90.0);
  EXPECT_NEAR(state.corner_bevel, 0.42, 1e-12);
}

TEST(CutStudioPreview, FailuresEmptyThePreviewAndSayWhyUntilASuccess) {
  // Starts from a successful preview, so the empty fields after the failure were really cleared
  // and not just never filled.
  CutStudioState state;
  regenerate_preview(state);
  ASSERT_TRUE(state.preview_design);

  state.gear = 0;  // no generator cuts on a gear of no teeth
  regenerate_preview(state);
  // One leftover among the four makes the whole expression true, so a half-cleared preview fails
  // here.
  EXPECT_FALSE(state.preview_design || state.preview_solid || state.preview_report || state.has_dimensions);
  EXPECT_EQ(state.meet_count, 0u);
  EXPECT_EQ(state.status_text, "Parameters did not close a bounded solid.");
  EXPECT_TRUE(cut_ratios_line(state).empty());

  state.gear = 96;
  regenerate_preview(state);
  EXPECT_TRUE(state.preview_design);
  EXPECT_TRUE(state.status_text.empty());

  // Here a design exists but no solid can be built from it. The design is dropped as well, so the
  // panel never holds a design without its stone, and the text differs from that of a failed
  // generator.
  show_preview(state, testing::open_design());
  EXPECT_FALSE(state.preview_design || state.preview_solid || state.preview_report || state.has_dimensions);
  EXPECT_EQ(state.meet_count, 0u);
  EXPECT_EQ(state.status_text, "Could not reconstruct generated solid.");
}

TEST(CutStudioPreview, EveryShapeOfBothModesGivesAPreview) {
  for (std::int32_t mode = 0; mode < 2; ++mode) {
    for (std::int32_t shape = 0; shape < 5; ++shape) {
      SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(shape));
      CutStudioState state;
      choose_cut_mode(state, mode);
      choose_cut_shape(state, shape);
      state.gear = 72;
      choose_cut_material(state, 3, optics::materials());
      regenerate_preview(state);
      // The assertion ends the test at the first shape without a stone, and the status text tells
      // why it failed.
      ASSERT_TRUE(state.preview_design && state.preview_solid) << state.status_text;
      // The generator is handed the panel's gear and material.
      EXPECT_EQ(state.preview_design->gear.count, 72u);
      // The index may arrive as the designed index or through the working material, and either
      // will do. It is compared exactly because the value should pass through unchanged; 0.0
      // stands for an absent one and matches no real material.
      EXPECT_EQ(state.preview_design->designed_refractive_index.value_or(0.0) == state.refractive_index ||
                    (state.preview_design->working_material &&
                     state.preview_design->working_material->refractive_index == state.refractive_index),
                true);
    }
  }
}

TEST(CutStudioCreate, TwoClicksAddTwoDesignsWithTheirOwnIds) {
  testing::Workstation station;
  // Counts are taken relative to this, so the test does not depend on what the workstation starts
  // with.
  const std::size_t before = cut_design_ids(station.model).size();
  CutStudioState state;
  state.open = true;
  ASSERT_TRUE(create_cut_design(station.model, state, nullptr));
  EXPECT_EQ(state.add_message, "Added to project (undoable)");
  EXPECT_FALSE(state.add_failed);
  // The parameters are the same as in the first click, so only freshly drawn ids can tell the two
  // designs apart.
  ASSERT_TRUE(create_cut_design(station.model, state, nullptr));
  const std::vector<std::string> ids = cut_design_ids(station.model);
  ASSERT_EQ(ids.size(), before + 2);
  EXPECT_NE(ids[ids.size() - 1], ids[ids.size() - 2]);
  EXPECT_TRUE(state.open);  // "Create Design" stays in the studio

  // Parameters that make no design add nothing and keep the last message.
  state.gear = 0;
  EXPECT_FALSE(create_cut_design(station.model, state, nullptr));
  EXPECT_EQ(cut_design_ids(station.model).size(), before + 2);
  EXPECT_EQ(state.add_message, "Added to project (undoable)");
}

TEST(CutStudioCreate, TheLabOpensOnTheNewDesignAndKeepsTheChosenMaterial) {
  // A row whose nD lies within reach of an earlier row of another
  // dispersion: following the design's working material would land on the
  // earlier row.
  const auto table = optics::materials();
  std::optional<std::int32_t> chosen;
  // Looks up each row by its refractive index alone, with no name, and stops at the first one that
  // comes back as another row with another dispersion. On such a row a lost choice shows up as a
  // wrong index.
  for (std::size_t i = 0; i < table.size() && !chosen; ++i) {
    const MaterialChoice followed =
        material_for(domain::WorkingMaterial{"", table[i].refractive_index, std::nullopt}, 0.0, table);
    if (followed.index != static_cast<std::int32_t>(i) && followed.dispersion != table[i].dispersion) {
      chosen = static_cast<std::int32_t>(i);
    }
  }
  ASSERT_TRUE(chosen) << "the table has no two rows this close";

  testing::Workstation station;
  CutStudioState state;
  state.open = true;
  choose_cut_material(state, *chosen, table);
  // Synchronous workers finish a sweep during the call that starts it, so its result already waits
  // in the slot.
  OpticsPanelState lab{testing::synchronous_workers()};
  // Any value but 0 will do; the reset to 0 checked below would otherwise go unseen.
  lab.analysed_history = 7;
  lab.grid_choice = 0;
  // A sweep of the design shown before waits in the slot, not yet taken.
  run_sweep(*lab_view(station.model).design, lab);
  // Stands for a sweep already on display, so both the shown result and the waiting one must go.
  lab.sweep.emplace();
  ASSERT_FALSE(lab.sweep_slot.idle());
  ASSERT_TRUE(create_cut_design(station.model, state, &lab));
  EXPECT_FALSE(state.open);
  EXPECT_TRUE(lab.open);
  EXPECT_FALSE(lab.sweep);
  EXPECT_FALSE(take_sweep(lab)) << "the other design's sweep";
  EXPECT_EQ(lab.analysed_history, 0u);

  // The lab's next frame sees the new design shown and keeps the material.
  const LabView view = lab_view(station.model);
  ASSERT_NE(view.design, nullptr);
  EXPECT_EQ(view.design_id, cut_design_ids(station.model).back());
  // Following a newly shown design is the step that could replace the material, so the choice is
  // only proven kept after it.
  follow_design(view, lab);
  EXPECT_EQ(lab.material_index, *chosen);
  EXPECT_DOUBLE_EQ(lab.ri, table[static_cast<std::size_t>(*chosen)].refractive_index);
  EXPECT_DOUBLE_EQ(lab.dispersion, table[static_cast<std::size_t>(*chosen)].dispersion);
}

TEST(CutStudioCreate, AFailedAddSaysSoAndOpensNoLab) {
  // The same run of words twice: the second design would take the first
  // one's id, and the Work refuses it.
  std::uint64_t drawn = 0;
  // The counter is captured by reference, so setting it back to 0 outside makes the source repeat
  // its words from the start.
  const base::EntropySource same = [&drawn] {
    ++drawn;
    return base::EntropyWords{0x1234 + drawn, 0x5678 + drawn};
  };
  testing::Workstation station;
  CutStudioState state;
  state.open = true;
  OpticsPanelState lab{testing::synchronous_workers()};
  lab.material_index = 2;
  ASSERT_TRUE(create_cut_design(station.model, state, nullptr, same));
  const std::size_t designs = cut_design_ids(station.model).size();
  drawn = 0;
  // The lab is passed in this time, so the checks below show that a refused design leaves it
  // closed with its material untouched.
  EXPECT_FALSE(create_cut_design(station.model, state, &lab, same));
  EXPECT_EQ(state.add_message, "Could not add design to project");
  EXPECT_TRUE(state.add_failed);
  EXPECT_TRUE(state.open);
  EXPECT_FALSE(lab.open);
  EXPECT_EQ(lab.material_index, 2);
  EXPECT_EQ(cut_design_ids(station.model).size(), designs);
  // The next success says so again.
  ASSERT_TRUE(create_cut_design(station.model, state, nullptr));
  EXPECT_EQ(state.add_message, "Added to project (undoable)");
  EXPECT_FALSE(state.add_failed);
}

}  // namespace
}  // namespace orvel::shell
