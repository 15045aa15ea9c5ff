// The overlays over the stone's image: which form each tier's labels take,
// what the labels record in the ledger, how faces are judged turned towards
// the viewer on a stone away from the origin, and the fitted rough.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/desktop/panes/viewport/viewport_overlay_fixture.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "viewport/recording_backend.hpp"

namespace orvel::shell::desktop {
namespace {

using detail::LabelForm;
using testing::canvas_over;
using testing::vertices_of;
using testing::WidgetsHarness;

// The three numbers per tier are how many labels survived as full, index and tier name, in that
// order. A form must beat the full count to replace it, so a tie such as {3, 3, 3} stays full. The
// index form can go to one tier only, and only to one listed in bare.
TEST(LabelForms, EachTierTakesTheFormThatKeptMostWithTheIndexAloneForOneTierOnly) {
  struct Case {
    const char* name;
    detail::LabelCounts counts;
    // The order is the order of preference for the single index form. A tier listed here but
    // absent from the counts is skipped, as "x" is in the last case.
    std::vector<std::string> bare;
    std::map<std::string, LabelForm> forms;
  };
  // In the sixth case both tiers hold {1, 4, 3}. The first, a, takes the index form because 4
  // beats 1 and 3; that form is then spent, so b compares its name's 3 with its full count's 1 and
  // takes the tier form.
  const std::vector<Case> cases = {
      {"equal counts keep the full label", {{"a", {3, 3, 3}}}, {"a"}, {{"a", LabelForm::full}}},
      {"more by index, first preferred", {{"a", {2, 5, 1}}}, {"a"}, {{"a", LabelForm::index}}},
      {"more by index but not preferred", {{"a", {2, 5, 1}}}, {}, {{"a", LabelForm::full}}},
      {"the tier's name beats both", {{"a", {2, 3, 4}}}, {"a"}, {{"a", LabelForm::tier}}},
      {"the name against the index's count", {{"a", {1, 4, 3}}}, {"a"}, {{"a", LabelForm::index}}},
      {"the name against the full count once the index is out",
       {{"a", {1, 4, 3}}, {"b", {1, 4, 3}}},
       {"a", "b"},
       {{"a", LabelForm::index}, {"b", LabelForm::tier}}},
      {"a preferred tier with no index label leaves it to the next",
       {{"a", {4, 0, 1}}, {"b", {1, 3, 0}}},
       {"a", "b"},
       {{"a", LabelForm::full}, {"b", LabelForm::index}}},
      {"a preferred tier that is not labelled is passed over",
       {{"b", {1, 3, 0}}},
       {"x", "b"},
       {{"b", LabelForm::index}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::choose_label_forms(c.counts, c.bare), c.forms) << c.name;
  }
}

TEST(LabelDrawing, ASelectedLabelIsFramedInTheAuditsOutlineColourAndABareOneIsNot) {
  WidgetsHarness h;
  std::size_t framed = 0;
  std::size_t bare = 0;
  h.frame([&] {
    ImDrawList* list = ImGui::GetWindowDrawList();
    int first = list->VtxBuffer.Size;
    detail::draw_facet_label(*list, ImVec2(50.0f, 50.0f), "Crown 3", true);
    framed = vertices_of(*list, detail::selected_label_outline_colour(), first);
    // The start moves past the first label's vertices; without it the framed label's outline would
    // be counted as the bare one's.
    first = list->VtxBuffer.Size;
    detail::draw_facet_label(*list, ImVec2(50.0f, 90.0f), "Crown 3", false);
    bare = vertices_of(*list, detail::selected_label_outline_colour(), first);
  });
  EXPECT_GT(framed, 0u);
  EXPECT_EQ(bare, 0u);
  // The counts above ask the function itself for the colour, so they would still pass if it
  // changed. The literal pins the value.
  EXPECT_EQ(detail::selected_label_outline_colour(), IM_COL32(255, 219, 117, 255));
}

// The starter design in the engineering view at 640 × 480, named as the
// model names its facets, every facet shown selected.
struct LabelledStone {
  // Names and selection are handed over before the sync and the render, so the frame rendered here
  // is built with both. The tests change or draw the stone only after that render.
  explicit LabelledStone(WidgetsHarness& h) : controller(false) {
    std::unordered_map<std::string, viewport::FacetName> names;
    std::vector<std::string> all;
    // One pass fills both the names and the selection, so the two hold the same ids and no named
    // facet is left unselected.
    for (const auto& [id, p] : h.station.model.facet_label_parts()) {
      names[id] = {p.label, p.tier_label, p.index_text, p.tier_id};
      all.push_back(id);
    }
    controller.set_facet_names(std::move(names));
    controller.set_shown_selection(all);
    controller.sync(h.station.application);
    controller.render(backend, viewport::ViewportFrame{640, 480, 1.0, 0.0, false});
  }

  struct Drawn {
    detail::LabelsDrawn counts;
    std::vector<detail::LedgerEntry> entries;
    std::size_t outline_vertices = 0;
  };
  // Draws the labels in one headless frame and copies out what the checks need while that frame is
  // still open. It can be called repeatedly on the same stone without rendering it again.
  Drawn draw(WidgetsHarness& h) {
    Drawn drawn;
    h.frame(
        [&] {
          ImDrawList* list = ImGui::GetWindowDrawList();
          // The canvas matches the 640 × 480 frame rendered in the constructor, in place of the
          // fixture's default 400 × 300 at (20, 30), and fits inside the 700 × 560 window.
          drawn.counts = detail::draw_facet_labels(controller, canvas_over(list, ImVec2(0, 0), ImVec2(640, 480)),
                                                   h.station.model.bare_label_tiers());
          drawn.entries = detail::frame_ledger();
          drawn.outline_vertices = vertices_of(*list, detail::selected_label_outline_colour());
        },
        ImVec2(700.0f, 560.0f));
    return drawn;
  }

  // The backend is declared before the controller that renders through it, so it is destroyed
  // after it.
  viewport::testing::RecordingBackend backend;
  viewport::Controller controller;
};

TEST(LabelDrawing, TheLabelsRecordTheirCandidatesOnceAndEachDrawnLabelWithItsFacet) {
  WidgetsHarness h;
  LabelledStone stone(h);
  ASSERT_FALSE(stone.controller.facet_labels().empty());
  const auto drawn = stone.draw(h);
  // Stops the test here when nothing was recorded, since front() on an empty vector is undefined.
  ASSERT_FALSE(drawn.entries.empty());
  EXPECT_EQ(drawn.entries.front().mark, "label-candidates");
  EXPECT_EQ(drawn.entries.front().id, "viewport");
  // The candidates entry is neither enabled nor a marker, unlike the label entries checked in the
  // loop, which are both.
  EXPECT_FALSE(drawn.entries.front().enabled);
  EXPECT_FALSE(drawn.entries.front().marker);
  std::size_t labels = 0;
  std::size_t candidates = 0;
  for (const detail::LedgerEntry& entry : drawn.entries) {
    if (entry.mark == "label-candidates") ++candidates;
    if (entry.mark != "label") continue;
    ++labels;
    EXPECT_EQ(entry.id, "viewport");
    EXPECT_TRUE(entry.marker);
    EXPECT_TRUE(entry.enabled);
    EXPECT_FALSE(entry.facet.empty());
    EXPECT_FALSE(entry.text.empty());
    EXPECT_NE(entry.draw_list, nullptr);
    EXPECT_GT(entry.w, 0.0f);
  }
  EXPECT_EQ(candidates, 1u);
  EXPECT_GT(labels, 0u);
  EXPECT_EQ(drawn.counts.candidates_seen, 1u);
  // The returned count has to agree with the tally taken from the ledger, so a label drawn but not
  // recorded, or recorded but not counted, fails here.
  EXPECT_EQ(drawn.counts.drawn, labels);
  EXPECT_GT(drawn.outline_vertices, 0u);  // every facet is selected
}

TEST(LabelDrawing, HiddenLabelsRecordNothingAndReportNothingDrawn) {
  WidgetsHarness h;
  LabelledStone stone(h);
  // The labels are hidden after the stone was rendered, so labels already exist. Even the
  // candidates entry must be absent, not merely recorded with nothing in it.
  stone.controller.set_labels_visible(false);
  const auto drawn = stone.draw(h);
  EXPECT_EQ(drawn.counts.candidates_seen, 0u);
  EXPECT_EQ(drawn.counts.drawn, 0u);
  EXPECT_TRUE(drawn.entries.empty());
}

TEST(LabelDrawing, OnlyTheExactProbeWordDrawsSelectedLabelsBare) {
  WidgetsHarness h;
  LabelledStone stone(h);
  struct Case {
    const char* probe;
    bool framed;
  };
  // The word with a trailing space and the empty string must both leave the frames on. One stone
  // is drawn for all three values, so the variable has to be read anew at each draw: a value kept
  // from the first would leave the later cases bare.
  for (const Case c : {Case{"label-unmarked", false}, Case{"label-unmarked ", true}, Case{"", true}}) {
    ::setenv("ORVEL_UI_LEDGER_PROBE", c.probe, 1);
    const auto drawn = stone.draw(h);
    EXPECT_EQ(drawn.outline_vertices > 0, c.framed) << '"' << c.probe << '"';
    // Labels must still be drawn in the bare case, otherwise missing outlines could just mean
    // missing labels.
    EXPECT_GT(drawn.counts.drawn, 0u);
  }
  ::unsetenv("ORVEL_UI_LEDGER_PROBE");
}

// A unit cube around (10, 0, 0), its faces' loops running either way.
geometry::Solid cube_off_centre() {
  geometry::Solid solid;
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the corner: bit 0 gives x 9 or 11, bit 1 gives y and bit 2 gives z,
    // each -1 or 1. Corner 5, binary 101, is (11, -1, 1).
    solid.vertices.push_back({{10.0 + ((i & 1) ? 1.0 : -1.0), (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0}, {}});
  }
  const auto face = [&](std::string id, std::vector<std::uint64_t> loop) {
    solid.faces.push_back({std::move(id), std::move(loop), 4.0});
  };
  // By the right-hand rule only the +x loop has its normal pointing out of the cube; this one's
  // points to +x, into it. The expected results therefore cannot be reached by trusting the
  // winding.
  face("-x", {0, 2, 6, 4});
  face("+x", {1, 3, 7, 5});
  face("-y", {0, 4, 5, 1});
  face("+y", {2, 3, 7, 6});
  face("-z", {0, 1, 3, 2});
  face("+z", {4, 6, 7, 5});
  face("sliver", {0, 1});  // fewer than three corners: never facing
  return solid;
}

// The cube lies wholly on the +x side of the origin. Measured from the origin, the -x face at x =
// 9 would seem to point towards +x just as the face at x = 11 does, and both would face an eye at
// x = 20. Measured from the cube's middle at x = 10, only +x does.
TEST(FacingFaces, AStoneAwayFromTheOriginIsJudgedByItsOwnMiddle) {
  const geometry::Solid cube = cube_off_centre();
  struct Case {
    const char* name;
    renderer::Camera camera;
    std::vector<bool> facing;  // -x, +x, -y, +y, -z, +z, sliver
  };
  renderer::Camera from_plus_x;
  from_plus_x.eye = {20.0, 0.0, 0.0};
  from_plus_x.target = {10.0, 0.0, 0.0};
  renderer::Camera from_minus_x = from_plus_x;
  from_minus_x.eye = {0.0, 0.0, 0.0};  // the origin, outside the cube
  // Looks straight down z, so the four side faces are exactly edge-on to the view direction, and
  // edge-on counts as not facing.
  renderer::Camera ortho_above = from_plus_x;
  ortho_above.orthographic = true;
  ortho_above.eye = {10.0, 0.0, 10.0};
  const std::vector<Case> cases = {
      {"from +x", from_plus_x, {false, true, false, false, false, false, false}},
      {"from the origin", from_minus_x, {true, false, false, false, false, false, false}},
      {"orthographic from above", ortho_above, {false, false, false, false, false, true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::facing_faces(cube, c.camera), c.facing) << c.name;
}

// The banner counts and names what it says: corners outside the rough as
// protruding, corners inside it but within the margin as the Clearance tile
// names them, and only a corner outside turns it red.
TEST(RoughOverlay, TheBannerNamesCornersOutsideTheRoughApartFromTightOnes) {
  WidgetsHarness h;
  const renderer::SceneSnapshot scene = testing::looking_down_z();
  // The outline and corner reds differ by a few units, as do the ambers, and vertices_of matches
  // colours exactly. That lets the banner's outline be counted apart from the corner marks.
  const ImU32 red_outline = IM_COL32(244, 84, 88, 240);
  const ImU32 amber_outline = IM_COL32(236, 174, 52, 240);
  const ImU32 red_corner = IM_COL32(244, 74, 82, 245);
  const ImU32 amber_corner = IM_COL32(246, 182, 68, 245);
  struct Case {
    const char* name;
    bool safe;
    std::uint64_t outside;
    std::uint64_t tight;
    std::string ending;
    bool red;
  };
  // A fit that is not safe turns amber only when tight corners are counted and none is outside.
  // With both counts at zero it falls back to red and "0 PROTRUDING".
  const std::vector<Case> cases = {
      {"inside with room", true, 0, 0, "SAFE FIT", false},
      {"inside, within the margin", false, 0, 1, "1 TIGHT MARGIN", false},
      {"outside", false, 12, 0, "12 PROTRUDING", true},
      {"outside and within the margin", false, 2, 3, "2 PROTRUDING, 3 TIGHT MARGIN", true},
      {"not safe with nothing counted", false, 0, 0, "0 PROTRUDING", true},
  };
  for (const Case& c : cases) {
    RoughViewportOverlay overlay;
    overlay.visible = true;
    overlay.vertices = {{-1.0, -1.0, 0.0}, {1.0, -1.0, 0.0}, {0.0, 1.0, 0.0}};
    overlay.triangles = {{0, 1, 2}};
    overlay.cut_weight_ct = 1.234;
    // 37.25 lies exactly halfway between two printed values, and the text checked below expects it
    // rounded up to 37.3; rounding ties to even would print 37.2.
    overlay.weight_yield_percent = 37.25;
    overlay.safe_fit = c.safe;
    overlay.protruding_count = c.outside;
    overlay.tight_count = c.tight;
    // The points match the count in number, all at one spot, because the checks ask only whether a
    // corner of that colour was drawn.
    overlay.protruding_points.assign(c.outside, {0.2, 0.1, 0.0});
    overlay.tight_points.assign(c.tight, {-0.2, 0.1, 0.0});
    EXPECT_EQ(detail::rough_banner_text(overlay), "3D ROUGH  |  1.23 ct (37.3%)  |  " + c.ending) << c.name;
    std::size_t red = 0;
    std::size_t amber = 0;
    std::size_t red_corners = 0;
    std::size_t amber_corners = 0;
    h.frame([&] {
      ImDrawList* list = ImGui::GetWindowDrawList();
      const int before = list->VtxBuffer.Size;
      detail::draw_rough_3d_overlay(overlay, scene, canvas_over(list));
      red = vertices_of(*list, red_outline, before);
      amber = vertices_of(*list, amber_outline, before);
      red_corners = vertices_of(*list, red_corner, before);
      amber_corners = vertices_of(*list, amber_corner, before);
    });
    EXPECT_EQ(red > 0, c.red) << c.name;
    // Neither outline colour may appear for a safe fit, so amber is expected only for the case
    // that is unsafe but not red.
    EXPECT_EQ(amber > 0, !c.safe && !c.red) << c.name;
    EXPECT_EQ(red_corners > 0, c.outside > 0) << c.name;
    // Tight corners keep their amber marks even when others outside have turned the banner red, as
    // with 2 outside and 3 tight.
    EXPECT_EQ(amber_corners > 0, c.tight > 0) << c.name;
  }
}

TEST(RoughOverlay, OnlyAVisibleRoughWithTrianglesDrawsAndABrokenTriangleIsLeftOut) {
  WidgetsHarness h;
  const renderer::SceneSnapshot scene = testing::looking_down_z();
  RoughViewportOverlay rough;
  rough.visible = true;
  rough.vertices = {{-1.0, -1.0, 0.0}, {1.0, -1.0, 0.0}, {0.0, 1.0, 0.0}};
  rough.triangles = {{0, 1, 2}};
  const ImU32 safe_front_edge = IM_COL32(178, 152, 248, 175);
  const ImU32 unsafe_banner_outline = IM_COL32(244, 84, 88, 240);
  struct Case {
    const char* name;
    bool visible;
    std::vector<std::array<std::uint64_t, 3>> triangles;
    bool safe;
    bool drawn;
    std::size_t edge_triangles;
  };
  // With three vertices the valid indices are 0 to 2, so {0, 1, 3} is dropped while the good
  // triangle after it still draws. The unsafe case draws too, but expects no edges in the safe
  // colour.
  const std::vector<Case> cases = {
      {"hidden", false, {{0, 1, 2}}, true, false, 0},
      {"no triangles", true, {}, true, false, 0},
      {"one triangle, safe", true, {{0, 1, 2}}, true, true, 1},
      {"an index past the vertices is ignored", true, {{0, 1, 3}, {0, 1, 2}}, true, true, 1},
      {"not safe", true, {{0, 1, 2}}, false, true, 0},
  };
  for (const Case& c : cases) {
    rough.visible = c.visible;
    rough.triangles = c.triangles;
    rough.safe_fit = c.safe;
    int vertices = -1;
    std::size_t edges = 0;
    std::size_t unsafe = 0;
    h.frame([&] {
      ImDrawList* list = ImGui::GetWindowDrawList();
      const int before = list->VtxBuffer.Size;
      detail::draw_rough_3d_overlay(rough, scene, canvas_over(list));
      vertices = list->VtxBuffer.Size - before;
      edges = vertices_of(*list, safe_front_edge, before);
      unsafe = vertices_of(*list, unsafe_banner_outline, before);
    });
    // A hidden rough or one without triangles must add no vertices at all, which rules out a
    // banner drawn on its own.
    EXPECT_EQ(vertices > 0, c.drawn) << c.name;
    EXPECT_EQ(edges > 0, c.edge_triangles > 0) << c.name;
    EXPECT_EQ(unsafe > 0, c.drawn && !c.safe) << c.name;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop
