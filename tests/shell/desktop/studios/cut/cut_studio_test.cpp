// The Cut Studio without Dear ImGui: shape defaults, segments, the preview
// and its failures, the create buttons and the hand-off to the Optical Lab,
// and the texts and plan it draws; then the panel drawn headless over a real
// workstation, and the hand-off through the workspaces.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optics/materials.hpp"
#include "shell/desktop/frame/workspaces.hpp"
#include "shell/desktop/optics_fixture.hpp"
#include "shell/desktop/studios/cut/cut_studio.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::detail {
namespace {

constexpr const char* cut_window = "Cut Studio  —  Preforms & Parametric Families";

std::vector<std::string> cut_design_ids(const WorkstationModel& model) {
  std::vector<std::string> ids;
  for (const domain::Design& design : model.work().project().designs) ids.push_back(design.id.to_string());
  return ids;
}

TEST(CutStudioDefaults, EachShapeBringsItsOwnAndKeepsGirdleGearAndMaterial) {
  struct Case {
    const char* name;
    std::function<void(CutStudioState&)> choose;
    double pavilion, crown, table;
    std::function<void(const CutStudioState&)> check;
  };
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
  ASSERT_GT(table.size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutStudioState state;
    state.girdle_thickness = 4.5;
    state.gear = 72;
    state.fold = 16;
    choose_cut_material(state, 3, table);
    state.regenerate = false;
    c.choose(state);
    EXPECT_DOUBLE_EQ(state.pavilion_angle, c.pavilion);
    EXPECT_DOUBLE_EQ(state.crown_angle, c.crown);
    EXPECT_DOUBLE_EQ(state.table_width, c.table);
    EXPECT_DOUBLE_EQ(state.girdle_thickness, 4.5);
    EXPECT_EQ(state.gear, 72);
    EXPECT_EQ(state.material_index, 3);
    EXPECT_DOUBLE_EQ(state.refractive_index, table[3].refractive_index);
    EXPECT_TRUE(state.regenerate);
    c.check(state);
  }
}

TEST(CutStudioSegments, OddValuesSelectTheDefaultSegment) {
  EXPECT_EQ(gear_segment(96), 2);
  EXPECT_EQ(gear_segment(100), 2);
  EXPECT_EQ(gear_segment(64), 0);
  EXPECT_EQ(gear_segment(120), 3);
  EXPECT_EQ(gear_of_segment(1), 72);
  // A round brilliant of fold 7 shows "8x"; a Portuguese of fold 10 "12x".
  const std::vector<std::string> four = {"6x##f", "8x##f", "10x##f", "12x##f"};
  const std::vector<std::string> three = {"8x##f", "12x##f", "16x##f"};
  EXPECT_EQ(four[static_cast<std::size_t>(fold_segment(SymmetryChoice::six_to_twelve, 7))], "8x##f");
  EXPECT_EQ(three[static_cast<std::size_t>(fold_segment(SymmetryChoice::eight_to_sixteen, 10))], "12x##f");
  EXPECT_EQ(fold_segment(SymmetryChoice::six_to_twelve, 6), 0);
  EXPECT_EQ(fold_segment(SymmetryChoice::eight_to_sixteen, 16), 2);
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
    state.mode = c.mode;
    (c.mode == 0 ? state.family : state.preform) = c.shape;
    EXPECT_EQ(symmetry_choice(state), c.symmetry);
    EXPECT_EQ(shows_length_width(state), c.lw);
    EXPECT_EQ(shows_corner_bevel(state), c.bevel);
    EXPECT_EQ(shows_outline_bow(state), c.bow);
    EXPECT_EQ(shows_step_tiers(state), c.steps);
  }
  EXPECT_EQ(cut_shape_rows(0)[1].label, "Emerald / Square Step");
  EXPECT_EQ(cut_shape_rows(1)[4].subtitle, "3-fold bowed");
}

TEST(CutStudioTexts, StepperFormatAndCriticalAngleLine) {
  EXPECT_STREQ(stepper_format("41.50°").suffix, "°");
  EXPECT_EQ(stepper_format("41.50°").decimals, 1);
  EXPECT_STREQ(stepper_format("26.0%").suffix, "%");
  EXPECT_STREQ(stepper_format("1.350").suffix, "");
  EXPECT_EQ(stepper_format("").decimals, 2);

  const std::optional<CriticalAngleLine> line = critical_angle_line(1.54, 41.5);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "Material critical angle: 40.49°");
  EXPECT_FALSE(line->pavilion_below);
  const std::optional<CriticalAngleLine> warned = critical_angle_line(1.54, 40.0);
  ASSERT_TRUE(warned);
  EXPECT_EQ(warned->text, "Material critical angle: 40.49° (pavilion below critical!)");
  EXPECT_TRUE(warned->pavilion_below);
  EXPECT_FALSE(critical_angle_line(1.0, 40.0));
}

TEST(CutStudioSteppers, EachShapeListsItsRowsAndFractionsAreScrubbedInPercent) {
  const auto ids = [](const CutStudioState& s) {
    std::string joined;
    for (const CutStepperRow& row : cut_stepper_rows(s)) joined += std::string(row.id) + " ";
    return joined;
  };
  CutStudioState state;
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
  choose_cut_mode(state, 0);
  choose_cut_shape(state, 1);
  state.regenerate = false;
  for (const Case& c : {Case{"lw", "1.350", 1.35}, Case{"bevel", "26.0%", 26.0}, Case{"pav", "42.00°", 42.0},
                        Case{"table", "60.0%", 60.0}}) {
    SCOPED_TRACE(c.id);
    const std::vector<CutStepperRow> rows = cut_stepper_rows(state);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const CutStepperRow& r) { return r.id == std::string(c.id); });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(stepper_value_text(state, *row), c.text);
    EXPECT_NEAR(stepper_shown_value(state, *row), c.shown, 1e-12);
  }
  const std::vector<CutStepperRow> rows = cut_stepper_rows(state);
  const CutStepperRow& bevel = rows[1];
  // The scrubber moves the percent by the row's step, within its bounds.
  EXPECT_NEAR(bevel.step * bevel.scale, 2.0, 1e-12);
  EXPECT_NEAR(bevel.maximum * bevel.scale, 42.0, 1e-12);
  set_stepper_value(state, bevel, 30.0);
  EXPECT_NEAR(state.corner_bevel, 0.30, 1e-12);
  EXPECT_TRUE(state.regenerate);
  set_stepper_value(state, bevel, 90.0);
  EXPECT_NEAR(state.corner_bevel, 0.42, 1e-12);
}

TEST(CutStudioPreview, TheDefaultIsTheRoundBrilliantWithItsReadings) {
  CutStudioState state;
  regenerate_preview(state);
  EXPECT_FALSE(state.regenerate);
  ASSERT_TRUE(state.preview_design);
  ASSERT_TRUE(state.preview_solid);
  ASSERT_TRUE(state.has_dimensions);
  EXPECT_TRUE(state.status_text.empty());
  EXPECT_GT(state.meet_count, 0u);
  ASSERT_TRUE(state.preview_report);
  EXPECT_EQ(state.preview_report->angular_map.width, 80u);

  const std::vector<InstrumentCell> cells = cut_instrument_cells(state);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].value,
            std::to_string(state.preview_solid->faces.size()) + " / " + std::to_string(state.meet_count));
  EXPECT_NE(cells[1].value, "—");
  EXPECT_EQ(cells[1].value.back(), '%');
  const std::string line = cut_ratios_line(state);
  EXPECT_EQ(line.rfind("L/W 1.000   •   H/W ", 0), 0u) << line;
  EXPECT_NE(line.find(std::to_string(state.preview_design->tiers.size()) + " tiers"), std::string::npos);

  // A windowing above 15% turns its reading red; without a report both
  // optical cells read "—" and nothing is red.
  state.preview_report->windowing = 0.16;
  EXPECT_EQ(cut_instrument_cells(state)[2].colour, 0xff5c62ecu);
  EXPECT_EQ(cut_instrument_cells(state)[2].value, "16.0%");
  state.preview_report->windowing = 0.15;
  EXPECT_EQ(cut_instrument_cells(state)[2].colour, 0u);
  state.preview_report.reset();
  EXPECT_EQ(cut_instrument_cells(state)[1].value, "—");
  EXPECT_EQ(cut_instrument_cells(state)[2].value, "—");
  EXPECT_EQ(cut_instrument_cells(state)[2].colour, 0u);
}

TEST(CutStudioPreview, FailuresEmptyThePreviewAndSayWhyUntilASuccess) {
  CutStudioState state;
  regenerate_preview(state);
  ASSERT_TRUE(state.preview_design);

  state.gear = 0;  // no generator cuts on a gear of no teeth
  regenerate_preview(state);
  EXPECT_FALSE(state.preview_design || state.preview_solid || state.preview_report || state.has_dimensions);
  EXPECT_EQ(state.meet_count, 0u);
  EXPECT_EQ(state.status_text, "Parameters did not close a bounded solid.");
  EXPECT_EQ(cut_instrument_cells(state)[3].value, "—");
  EXPECT_TRUE(cut_ratios_line(state).empty());

  state.gear = 96;
  regenerate_preview(state);
  EXPECT_TRUE(state.preview_design);
  EXPECT_TRUE(state.status_text.empty());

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
      ASSERT_TRUE(state.preview_design && state.preview_solid) << state.status_text;
      // The generator is handed the panel's gear and material.
      EXPECT_EQ(state.preview_design->gear.count, 72u);
      EXPECT_EQ(state.preview_design->designed_refractive_index.value_or(0.0) == state.refractive_index ||
                    (state.preview_design->working_material &&
                     state.preview_design->working_material->refractive_index == state.refractive_index),
                true);
    }
  }
}

TEST(CutStudioCreate, TwoClicksAddTwoDesignsWithTheirOwnIds) {
  shell::testing::Workstation station;
  const std::size_t before = cut_design_ids(station.model).size();
  CutStudioState state;
  state.open = true;
  ASSERT_TRUE(create_cut_design(station.model, state, nullptr));
  EXPECT_EQ(state.add_message, "Added to project (undoable)");
  EXPECT_FALSE(state.add_failed);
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
  for (std::size_t i = 0; i < table.size() && !chosen; ++i) {
    const MaterialChoice followed =
        material_for(domain::WorkingMaterial{"", table[i].refractive_index, std::nullopt}, 0.0, table);
    if (followed.index != static_cast<std::int32_t>(i) && followed.dispersion != table[i].dispersion) {
      chosen = static_cast<std::int32_t>(i);
    }
  }
  ASSERT_TRUE(chosen) << "the table has no two rows this close";

  shell::testing::Workstation station;
  CutStudioState state;
  state.open = true;
  choose_cut_material(state, *chosen, table);
  OpticsPanelState lab;
  lab.analysed_history = 7;
  lab.sweep.emplace();
  ASSERT_TRUE(create_cut_design(station.model, state, &lab));
  EXPECT_FALSE(state.open);
  EXPECT_TRUE(lab.open);
  EXPECT_FALSE(lab.sweep);
  EXPECT_EQ(lab.analysed_history, 0u);

  // The lab's next frame sees the new design shown and keeps the material.
  const LabView view = lab_view(station.model);
  ASSERT_NE(view.design, nullptr);
  EXPECT_EQ(view.design_id, cut_design_ids(station.model).back());
  follow_design(view, lab);
  EXPECT_EQ(lab.material_index, *chosen);
  EXPECT_DOUBLE_EQ(lab.ri, table[static_cast<std::size_t>(*chosen)].refractive_index);
  EXPECT_DOUBLE_EQ(lab.dispersion, table[static_cast<std::size_t>(*chosen)].dispersion);
}

TEST(CutStudioCreate, AFailedAddSaysSoAndOpensNoLab) {
  // The same run of words twice: the second design would take the first
  // one's id, and the Work refuses it.
  std::uint64_t drawn = 0;
  const base::EntropySource same = [&drawn] {
    ++drawn;
    return base::EntropyWords{0x1234 + drawn, 0x5678 + drawn};
  };
  shell::testing::Workstation station;
  CutStudioState state;
  state.open = true;
  OpticsPanelState lab;
  lab.material_index = 2;
  ASSERT_TRUE(create_cut_design(station.model, state, nullptr, same));
  const std::size_t designs = cut_design_ids(station.model).size();
  drawn = 0;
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

TEST(CutStudioLayout, ColumnsNeverShrinkAndThePlanSideIsClamped) {
  EXPECT_FLOAT_EQ(cut_columns(1000.0f).left, 430.0f);
  EXPECT_FLOAT_EQ(cut_columns(1000.0f).right, 556.0f);
  EXPECT_FLOAT_EQ(cut_columns(500.0f).left, 325.0f);
  EXPECT_FLOAT_EQ(cut_columns(500.0f).right, 340.0f);
  EXPECT_FLOAT_EQ(cut_plan_side(800.0f, 400.0f), 193.0f);
  EXPECT_FLOAT_EQ(cut_plan_side(300.0f, 800.0f), 165.0f);
  EXPECT_FLOAT_EQ(cut_plan_side(900.0f, 900.0f), 245.0f);
}

TEST(CutStudioPlan, TheBrilliantFillsTheSquareWithUpperAndLowerFaces) {
  CutStudioState state;
  regenerate_preview(state);
  ASSERT_TRUE(state.preview_solid);
  const geometry::Solid& solid = *state.preview_solid;
  const FacetPlan plan = facet_plan(solid, 100.0f, 50.0f, 200.0f);
  // The girdle facets stand upright and are left out.
  EXPECT_FALSE(plan.lower.empty());
  EXPECT_FALSE(plan.upper.empty());
  EXPECT_LT(plan.lower.size() + plan.upper.size(), solid.faces.size());
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
  for (const auto* faces : {&plan.lower, &plan.upper}) {
    for (const std::vector<PlanPoint>& outline : *faces) {
      for (const PlanPoint& p : outline) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
      }
    }
  }
  // The wider extent spans the side less 48, about the square's middle
  // (4 lower for its label).
  EXPECT_NEAR(max_x - min_x, 152.0f, 0.01f);
  EXPECT_NEAR((min_x + max_x) / 2.0f, 200.0f, 0.01f);
  EXPECT_NEAR((min_y + max_y) / 2.0f, 154.0f, 0.01f);
  // The table is the one face pointing straight up, seen whole.
  std::size_t table_like = 0;
  for (const std::vector<PlanPoint>& outline : plan.upper) table_like += outline.size() == 8 ? 1 : 0;
  EXPECT_GE(table_like, 1u);
  EXPECT_TRUE(facet_plan(geometry::Solid{}, 0.0f, 0.0f, 200.0f).upper.empty());
}

// The plan is the stone seen from above with the design's +y upwards on
// the screen and +x to the right: a top face pointing to +y points up.
TEST(CutStudioPlan, TheDesignsPlusYPointsUp) {
  geometry::Solid solid;
  for (const geometry::Vec3& at : {geometry::Vec3{0.0, 0.0, 1.0}, geometry::Vec3{1.0, 0.0, 1.0},
                                   geometry::Vec3{0.0, 2.0, 1.0}, geometry::Vec3{0.0, 0.0, 0.0}}) {
    geometry::Vertex vertex;
    vertex.position = at;
    solid.vertices.push_back(vertex);
  }
  geometry::Face top;
  top.id = "top";
  top.loop = {0, 1, 2};
  solid.faces.push_back(top);
  const FacetPlan plan = facet_plan(solid, 0.0f, 0.0f, 200.0f);
  ASSERT_TRUE(plan.lower.empty());
  ASSERT_EQ(plan.upper.size(), 1u);
  const std::vector<PlanPoint>& outline = plan.upper.front();
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_LT(outline[2].y, outline[0].y) << "the corner at +y is drawn higher";
  EXPECT_NEAR(outline[0].y - outline[2].y, 152.0f, 0.01f);
  EXPECT_GT(outline[1].x, outline[0].x) << "the corner at +x is drawn to the right";
}

class CutStudioPanel : public testing::SynchronousStudio {
 protected:
  void frame(WorkstationModel& model) {
    ImGui::NewFrame();
    draw_cut_studio(model, state, lab);
    ImGui::Render();
  }
  testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};
  CutStudioState state;
  OpticsPanelState lab;
};

TEST_F(CutStudioPanel, ClosedDrawsAndBuildsNothing) {
  shell::testing::Workstation station;
  frame(station.model);
  EXPECT_EQ(ImGui::FindWindowByName(cut_window), nullptr);
  EXPECT_TRUE(state.regenerate);
  EXPECT_FALSE(state.preview_design);
}

TEST_F(CutStudioPanel, TheFirstFrameBuildsThePreviewAndLaterFramesKeepIt) {
  shell::testing::Workstation station;
  state.open = true;
  state.embedded = true;
  state.embed_size = {1200.0f, 760.0f};
  frame(station.model);
  EXPECT_NE(ImGui::FindWindowByName(cut_window), nullptr);
  EXPECT_FALSE(state.regenerate);
  ASSERT_TRUE(state.preview_design);
  const std::string id = state.preview_design->id.to_string();
  frame(station.model);
  ASSERT_TRUE(state.preview_design);
  EXPECT_EQ(state.preview_design->id.to_string(), id);  // not generated again
  state.pavilion_angle = 40.0;
  state.regenerate = true;
  frame(station.model);
  ASSERT_TRUE(state.preview_design);
  EXPECT_NE(state.preview_design->id.to_string(), id);
}

TEST(CutStudioWorkspace, TheWorkspaceDrawsThePanelInTheDockArea) {
  testing::HeadlessImGui imgui(ImVec2(1280.0f, 800.0f));
  shell::testing::Workstation station;
  PanelMemory panels;
  panels.workspace = 1;
  const DockArea dock{0.0f, 30.0f, 1280.0f, 700.0f};
  ImGui::NewFrame();
  draw_studio_windows(station.model, panels, dock);
  ImGui::Render();
  EXPECT_TRUE(panels.cut_studio.open);
  EXPECT_TRUE(panels.cut_studio.preview_design);
  const ImGuiWindow* window = ImGui::FindWindowByName(cut_window);
  ASSERT_NE(window, nullptr);
  EXPECT_FLOAT_EQ(window->Pos.y, 30.0f);
  EXPECT_FALSE(panels.optics.open);
  EXPECT_EQ(panels.workspace, 1);
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
