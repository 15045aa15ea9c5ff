// The marks the UI audit reads back and the state the viewport reports: the
// selection the view should show, the centre meet ring, the selection
// outline's box and the standard view the camera stands on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "shell/desktop/panes/viewport/viewport_overlay_fixture.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "support/starter_project.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::canvas_over;
using testing::WidgetsHarness;

// Drives the viewport's overlay and report functions directly, with cameras, scenes, selections
// and node trees made up in each test. Functions that only compute are compared by return value.
// Those that draw run inside a harness frame, and the test copies the frame ledger there, then
// checks the entries' ids, marks and positions against points projected through the same canvas
// and scene. The selection tests share a struct that sorts the starter design's facets by tier and
// fills the view that the expected selection is worked out from.
TEST(ViewportReport, TheCameraOnAStandardViewNamesItAndAMillionthOffNamesNone) {
  struct Case {
    const char* name;
    viewport::StandardView view;
    double yaw_off;
    double pitch_off;
    std::string named;
  };
  // The offsets bracket the tolerance from both sides: 5e-7 off is still named and 2e-6 off is
  // not, so the limit lies between them. Yaw and pitch are moved apart from each other, and the
  // pitch case is negative, so a check on one angle or on one sign alone would fail here.
  const std::vector<Case> cases = {
      {"crown", viewport::StandardView::crown, 0.0, 0.0, "Crown"},
      {"crown, yaw 2e-6 off", viewport::StandardView::crown, 2e-6, 0.0, ""},
      {"crown, pitch 2e-6 off", viewport::StandardView::crown, 0.0, -2e-6, ""},
      {"crown, yaw 5e-7 off", viewport::StandardView::crown, 5e-7, 0.0, "Crown"},
      {"pavilion", viewport::StandardView::pavilion, 0.0, 0.0, "Pavilion"},
      {"side", viewport::StandardView::side, 0.0, 0.0, "Side"},
  };
  for (const Case& c : cases) {
    viewport::OrbitCamera camera = viewport::standard_view(c.view);
    camera.yaw += c.yaw_off;
    camera.pitch += c.pitch_off;
    camera.distance = 7.0;  // only the direction counts
    EXPECT_EQ(detail::standard_view_name(camera), c.named) << c.name;
  }
}

TEST(ViewportReport, TheStateReportCarriesTheCameraPreviewAndChoices) {
  viewport::Controller controller(true);
  viewport::OrbitCamera crown = viewport::standard_view(viewport::StandardView::crown);
  crown.projection = viewport::Projection::orthographic;
  controller.set_camera(crown, "test");
  // The settings are read from the controller, changed and set back whole, so fields not touched
  // here keep the controller's own values.
  viewport::PreviewSettings preview = controller.preview();
  preview.lighting = renderer::LightingModel::jeweler_spot;
  preview.material.tint = {0.5f, 0.25f, 1.0f, 1.0f};
  preview.exposure = 1.5;
  controller.set_preview(preview);

  const ViewportState state = detail::viewport_state_for(controller, NumericLocale{});
  EXPECT_EQ(state.view, "Crown");
  EXPECT_TRUE(state.orthographic);
  EXPECT_TRUE(state.gem_available);
  EXPECT_EQ(state.lighting, "Jeweler's Spot");
  // The labels are pinned with their order and spelling, so a row added to the lighting choices,
  // renamed or moved has to be changed here too.
  EXPECT_EQ(state.lighting_choices,
            (std::vector<std::string>{"Studio", "Jeweler's Spot", "Angular Dome (3D)", "Contrast Scope (3D)",
                                      "ISO-like (preview)", "COS-like (preview)", "SC2-like (preview)",
                                      "RND-like (preview)"}));
  EXPECT_EQ(state.head_shadow_choices, (std::vector<double>{0.0, 5.0, 10.0, 15.0}));
  EXPECT_EQ(state.exposure, 1.5);
  // The tint has four components, 0.5, 0.25, 1 and 1, and the report joins the first three with
  // semicolons, leaving the last one out. Whole numbers lose their decimals: 1.0 is written as 1.
  EXPECT_EQ(state.body_color, "0.5; 0.25; 1");
  EXPECT_EQ(state.summary, controller.summary());

  preview.lighting = static_cast<renderer::LightingModel>(99);  // no row of the table
  controller.set_preview(preview);
  // A value without a label is reported as an empty string instead of borrowing the name of
  // another model.
  EXPECT_EQ(detail::viewport_state_for(controller, NumericLocale{}).lighting, "");
}

// One selected triangle facing the eye at `x` along the x axis.
renderer::SceneSnapshot scene_with_selected_triangle(double x) {
  renderer::SceneSnapshot scene = testing::looking_down_z();
  auto mesh = std::make_shared<renderer::MeshSnapshot>();
  const geometry::Vec3 up{0.0, 0.0, 1.0};
  // The triangle spans x to x + 1 and y from 0 to 1 in the plane z = 0, with normals along +z.
  // Passing 0 puts a corner on the origin, while 50 moves the whole triangle far to the right
  // without changing its shape.
  mesh->vertices = {{{x, 0.0, 0.0}, up}, {{x + 1.0, 0.0, 0.0}, up}, {{x, 1.0, 0.0}, up}};
  mesh->triangles = {{0, 1, 2, "facet-a"}};
  scene.mesh = mesh;
  // The selection is matched by the facet name stored with the triangle, so this string has to
  // equal the one in the triangle list.
  scene.selected = {"facet-a"};
  return scene;
}

TEST(SelectionOutlineBox, TheBoxIsClampedIntoTheImageAndNeverThinnerThanAPixel) {
  // The two vectors are the image's corners, not a corner and a size: the right edge is at 420, as
  // the clamped box below shows. No draw list is needed, because the box is only computed here and
  // not drawn.
  const detail::OverlayCanvas canvas = canvas_over(nullptr, ImVec2(20.0f, 30.0f), ImVec2(420.0f, 330.0f));
  // Wholly right of the image: a box 1 pixel wide at its right edge.
  const auto right = detail::selection_outline_box(scene_with_selected_triangle(50.0), canvas);
  ASSERT_TRUE(right.has_value());
  EXPECT_EQ(right->first.x, 420.0f);
  // The result is a pair of top left corner and size, so second.x is a width. The clamp alone
  // would leave nothing of a box beyond the edge, and the minimum keeps it at 1 pixel.
  EXPECT_EQ(right->second.x, 1.0f);
  EXPECT_GT(right->second.y, 1.0f);
  // In the middle: the projected triangle's own box.
  const auto middle = detail::selection_outline_box(scene_with_selected_triangle(0.0), canvas);
  ASSERT_TRUE(middle.has_value());
  const auto corner = detail::screen_point(canvas, scene_with_selected_triangle(0.0), {0.0, 0.0, 0.0});
  ASSERT_TRUE(corner.has_value());
  // The origin is the corner of the triangle with the smallest x, so its projection gives the left
  // edge of a box that needed no clamping.
  EXPECT_FLOAT_EQ(middle->first.x, corner->x);
  EXPECT_GT(middle->second.x, 1.0f);
  // Nothing selected: no box.
  renderer::SceneSnapshot none = scene_with_selected_triangle(0.0);
  // The mesh stays in the scene, which shows that the box comes from the selected names and not
  // from the geometry being there.
  none.selected.clear();
  EXPECT_FALSE(detail::selection_outline_box(none, canvas).has_value());
}

TEST(CenterMeetRing, TheRingFollowsTheProbeWhileTheRecordStaysAtTheCentredMeet) {
  WidgetsHarness h;
  const renderer::SceneSnapshot scene = testing::looking_down_z();
  Node meet_node;
  meet_node.id = "transform.meet";
  meet_node.name = "Meet";
  const geometry::Vec3 meet{1.0, 1.0, 0.0};
  const geometry::Vec3 offset{-1.0, 0.0, 0.0};
  // This is the meet plus the offset: (1, 1, 0) + (-1, 0, 0) = (0, 1, 0).
  const geometry::Vec3 centred{0.0, 1.0, 0.0};
  struct Case {
    const char* probe;
    std::optional<geometry::Vec3> ring_at;
  };
  // The probe changes where the ring is drawn, or leaves it out, but not what the ledger records.
  // An audit that compares pixels with the ledger can therefore be shown a ring in the wrong place
  // and a missing one, with the record still naming the right point.
  const std::vector<Case> cases = {{"", geometry::Vec3{0.0, 1.0, 0.0}},
                                   {"meet-ring-unmoved", meet},
                                   {"no-meet-ring", std::nullopt}};
  for (const Case& c : cases) {
    ::setenv("ORVEL_UI_LEDGER_PROBE", c.probe, 1);
    ImVec2 mean(0.0f, 0.0f);
    std::size_t ring = 0;
    std::vector<detail::LedgerEntry> entries;
    std::optional<ImVec2> expected_ring;
    std::optional<ImVec2> recorded;
    h.frame([&] {
      ImDrawList* list = ImGui::GetWindowDrawList();
      const detail::OverlayCanvas canvas = canvas_over(list);
      // Vertices already in the list belong to the window itself, so the count starts after them.
      const int first = list->VtxBuffer.Size;
      detail::draw_center_meet_ring(meet, offset, centred, &meet_node, scene, canvas);
      for (int i = first; i < list->VtxBuffer.Size; ++i) {
        // Only vertices in the ring's own colour enter the mean. Anything else the call draws
        // would pull the mean away from the ring's centre.
        if (list->VtxBuffer[i].col != detail::meet_ring_colour()) continue;
        mean = ImVec2(mean.x + list->VtxBuffer[i].pos.x, mean.y + list->VtxBuffer[i].pos.y);
        ++ring;
      }
      if (c.ring_at) expected_ring = detail::screen_point(canvas, scene, *c.ring_at);
      recorded = detail::screen_point(canvas, scene, centred);
      entries = detail::frame_ledger();
    });
    ASSERT_EQ(entries.size(), 1u) << c.probe;
    EXPECT_EQ(entries[0].mark, "meet-ring");
    EXPECT_EQ(entries[0].id, "transform.meet");
    EXPECT_TRUE(entries[0].marker);
    // The entry has no width: its x and y are the projected point itself, not the corner of a box
    // around it.
    EXPECT_EQ(entries[0].w, 0.0f);
    ASSERT_TRUE(recorded.has_value());
    EXPECT_FLOAT_EQ(entries[0].x, recorded->x) << c.probe;
    EXPECT_FLOAT_EQ(entries[0].y, recorded->y) << c.probe;
    EXPECT_EQ(ring > 0, c.ring_at.has_value()) << c.probe;
    // The mean is divided by the vertex count, so the case that draws no ring has to be kept out.
    if (expected_ring && ring > 0) {
      // The vertices lie evenly about the centre, so their mean is the centre. Half a pixel is
      // allowed for the way the outline is split into vertices.
      EXPECT_NEAR(mean.x / static_cast<float>(ring), expected_ring->x, 0.5f) << c.probe;
      EXPECT_NEAR(mean.y / static_cast<float>(ring), expected_ring->y, 0.5f) << c.probe;
    }
  }
  ::unsetenv("ORVEL_UI_LEDGER_PROBE");
}

// The starter design's facets by tier, all on the stone.
struct Starter {
  Starter() {
    for (const domain::FacetInstance& facet : domain::expand_facets(design()).facets) {
      const std::string id = facet.semantic_id.to_string();
      by_tier[facet.semantic_id.tier_id].insert(id);
      view.on_stone.insert(id);
    }
    // This is a pointer into the station's application, so it holds only as long as that design
    // stays the current one.
    view.displayed = &design();
  }
  const domain::Design& design() const { return *station.application.current_design(); }
  base::TierId tier(std::size_t k) const { return design().tiers.at(k).id; }

  // Declared before the view, which points into it, so it is built first and destroyed last.
  shell::testing::Workstation station;
  std::map<base::TierId, std::set<std::string>> by_tier;
  detail::SelectionView view;
};

// An entry can be a whole tier or a single facet, and the tests below pass both kinds through this
// helper.
application::SelectionModel selecting(std::vector<application::SelectionObject> entries) {
  application::SelectionModel selection;
  selection.entries = std::move(entries);
  return selection;
}

TEST(ExpectedSelection, AStagedTransformCarriesTheSelectionToWhatTheTiersBecame) {
  Starter s;
  ASSERT_GE(s.design().tiers.size(), 3u);
  const base::TierId a = s.tier(0);
  const base::TierId b = s.tier(1);
  const base::TierId c = s.tier(2);
  // Looking a tier up with [] adds an empty set for an unknown one, which is why the struct is
  // captured by reference and is not const.
  const auto union_of = [&](std::initializer_list<base::TierId> tiers) {
    std::set<std::string> all;
    for (const base::TierId& t : tiers) all.insert(s.by_tier[t].begin(), s.by_tier[t].end());
    return all;
  };

  EXPECT_EQ(detail::expected_selection(selecting({a}), s.view), union_of({a}));

  application::TransformReport dropped;
  dropped.dropped = {a};
  // The view keeps a pointer to the report, not a copy, so the report has to outlive each call
  // that reads it.
  s.view.staged = &dropped;
  EXPECT_TRUE(detail::expected_selection(selecting({a}), s.view).empty());
  // Dropping one tier takes only its own facets away; the other selected tier is still expected in
  // full.
  EXPECT_EQ(detail::expected_selection(selecting({a, b}), s.view), union_of({b}));

  application::TransformReport split;
  split.splits = {{a, {b, c}}};
  s.view.staged = &split;
  // The split tier's own facets are gone from the answer: the selection passes to the facets of
  // the two tiers it became.
  EXPECT_EQ(detail::expected_selection(selecting({a}), s.view), union_of({b, c}));

  // A facet follows the report's facet map; one it does not name is gone.
  const domain::FacetInstance first = domain::expand_facets(s.design()).facets.front();
  const domain::FacetInstance last = domain::expand_facets(s.design()).facets.back();
  // The staged pointer still leads to this report, so the view sees the new map without being set
  // again.
  split.facet_map = {{first.semantic_id, last.semantic_id}};
  EXPECT_EQ(detail::expected_selection(selecting({first.semantic_id}), s.view),
            (std::set<std::string>{last.semantic_id.to_string()}));
  // The last facet is in the map only as a target. Selected as a source it has no row, so nothing
  // is expected for it.
  EXPECT_TRUE(detail::expected_selection(selecting({last.semantic_id}), s.view).empty());
  s.view.staged = nullptr;
  EXPECT_EQ(detail::expected_selection(selecting({first.semantic_id}), s.view),
            (std::set<std::string>{first.semantic_id.to_string()}));

  // Only facets on the stone are expected.
  s.view.on_stone.erase(first.semantic_id.to_string());
  EXPECT_TRUE(detail::expected_selection(selecting({first.semantic_id}), s.view).empty());
}

TEST(ExpectedSelection, ANewTierOnTheMastWithTheSelectionItsOwnExpectsNothing) {
  Starter s;
  s.station.model.open_session(
      *LiveFacetSession::begin_new(s.station.application, domain::FacetSide::crown, 0));
  s.view.live = s.station.model.live_facet();
  // The live session alone does not empty the answer. With the same session open and this flag
  // false, the tier's facets are expected as usual.
  s.view.selection_hidden = true;
  EXPECT_TRUE(detail::expected_selection(selecting({s.tier(0)}), s.view).empty());
  s.view.selection_hidden = false;
  EXPECT_EQ(detail::expected_selection(selecting({s.tier(0)}), s.view), s.by_tier[s.tier(0)]);
}

TEST(ExpectedSelection, ADrawnSelectionThatDiffersOrNamesAForeignFacetIsReportedMissing) {
  WidgetsHarness h;
  Starter s;
  const std::set<std::string> expected = s.by_tier[s.tier(0)];
  const std::vector<std::string> same(expected.begin(), expected.end());
  std::vector<std::string> fewer = same;
  // Taking one away needs the starter's first tier to have at least one facet.
  fewer.pop_back();
  std::vector<std::string> foreign = same;
  foreign.push_back("not-a-facet");  // nor on the stone: still reported
  struct Case {
    const char* name;
    std::vector<std::string> drawn;
    bool missing;
  };
  for (const Case& c : {Case{"the same", same, false}, Case{"one fewer", fewer, true},
                        Case{"a facet the design lacks", foreign, true}}) {
    std::vector<detail::LedgerEntry> entries;
    std::optional<std::set<std::string>> stored;
    h.frame([&] {
      detail::record_selection_check(c.drawn, s.view, expected);
      entries = detail::frame_ledger();
      stored = detail::frame_selection_expected();
    });
    // The expected set is stored in every case, also when the drawn one agrees, so a reader of the
    // frame can tell what was compared.
    EXPECT_EQ(stored, expected) << c.name;
    const bool recorded = !entries.empty() && entries.back().mark == "selection-missing";
    EXPECT_EQ(recorded, c.missing) << c.name;
    if (recorded) {
      EXPECT_EQ(entries.back().id, "viewport");
      EXPECT_EQ(entries.back().text, "selection");
      EXPECT_FALSE(entries.back().enabled);
    }
  }
}

}  // namespace
}  // namespace orvel::shell::desktop

namespace orvel::shell::desktop {
namespace {

Node status(std::string id, std::string name, std::string value) {
  Node node;
  node.id = std::move(id);
  node.name = std::move(name);
  node.value = std::move(value);
  return node;
}

TEST(LostMeets, EachLostMeetWithItsNodeIsMarkedAndOneWithoutANodeIsLeftOut) {
  WidgetsHarness h;
  const renderer::SceneSnapshot scene = testing::looking_down_z();
  TreeSnapshot tree;
  // There is no node for number 2. The second meet is then skipped, and the third keeps its own
  // number instead of moving up to the free place.
  tree.root.children = {status("viewport.lost-meet.1", "Meet lost, 1 of 3", "marked"),
                        status("viewport.lost-meet.3", "Meet lost, 3 of 3", "marked")};
  const std::vector<ShownSelection::Mark> lost = {
      {{0.0, 0.0, 0.0}, "a"}, {{1.0, 0.0, 0.0}, "b"}, {{0.0, 1.0, 0.0}, "c"}};
  std::vector<detail::LedgerEntry> entries;
  std::optional<ImVec2> third;
  h.frame([&] {
    const detail::OverlayCanvas canvas = canvas_over(ImGui::GetWindowDrawList());
    detail::draw_lost_meets(lost, tree, scene, canvas);
    entries = detail::frame_ledger();
    third = detail::screen_point(canvas, scene, lost[2].position);
  });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "viewport.lost-meet.1");
  EXPECT_EQ(entries[1].id, "viewport.lost-meet.3");
  EXPECT_TRUE(entries[1].marker);
  ASSERT_TRUE(third.has_value());
  // The entry is a 10 by 10 box centred on the projected point, so its top left lies 5 pixels less
  // in x and in y.
  EXPECT_FLOAT_EQ(entries[1].x, third->x - 5.0f);
  EXPECT_FLOAT_EQ(entries[1].y, third->y - 5.0f);
  EXPECT_FLOAT_EQ(entries[1].w, 10.0f);
  EXPECT_FLOAT_EQ(entries[1].h, 10.0f);
}

TEST(AxisGizmo, AnAxisAsksForItsViewAndTheResetKeepsDirectionAndProjection) {
  WidgetsHarness h;
  viewport::Controller controller(false);
  (void)h.station.model.take_viewport_requests();
  struct Case {
    int choice;
    std::vector<ViewportRequest> requests;
  };
  // Choices 1 to 4 each queue one view request. 0 and 9 queue nothing, so a value outside the
  // gizmo's choices is ignored. Taking the requests after each choice empties the queue for the
  // next.
  for (const Case& c : {Case{1, {{"view", "Crown"}}}, Case{2, {{"view", "Pavilion"}}}, Case{3, {{"view", "Profile"}}},
                        Case{4, {{"view", "Side"}}}, Case{0, {}}, Case{9, {}}}) {
    detail::apply_gizmo_choice(c.choice, h.station.model, controller);
    EXPECT_EQ(h.station.model.take_viewport_requests(), c.requests) << c.choice;
  }

  viewport::OrbitCamera moved = viewport::standard_view(viewport::StandardView::pavilion);
  moved.projection = viewport::Projection::orthographic;
  moved.distance = 9.0;
  moved.pan_x = 0.4;
  moved.pan_y = -0.2;
  controller.set_camera(moved, "test");
  detail::apply_gizmo_choice(5, h.station.model, controller);
  // Starting from the moved camera ties the expectation to what must survive: yaw, pitch and
  // projection. Only the distance goes from 9 to 3.2, and the pan from (0.4, -0.2) to (0, 0).
  viewport::OrbitCamera expected = moved;
  expected.distance = 3.2;
  expected.pan_x = 0.0;
  expected.pan_y = 0.0;
  EXPECT_EQ(controller.camera(), expected);
  EXPECT_EQ(controller.invalidated_by(), "gizmo-reset");
  // The reset sets the controller's camera directly and, unlike the axes, leaves no request in the
  // model.
  EXPECT_TRUE(h.station.model.take_viewport_requests().empty());
}

TEST(PreviewCaption, TheCaptionRecordsNameAndValueOverBothLines) {
  WidgetsHarness h;
  TreeSnapshot tree;
  tree.root.children = {status("viewport.preview", "Preview", "Gem · studio lighting")};
  std::vector<detail::LedgerEntry> entries;
  h.frame([&] { detail::draw_preview_caption(tree, false); entries = detail::frame_ledger(); });
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, "viewport.preview");
  EXPECT_EQ(entries[0].text, "Preview: Gem · studio lighting");
  EXPECT_GT(entries[0].h, ImGui::GetFontSize());  // name and value on lines of their own

  entries.clear();
  // A tree without the preview node draws no caption and records no empty entry.
  h.frame([&] { detail::draw_preview_caption(TreeSnapshot{}, false); entries = detail::frame_ledger(); });
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace orvel::shell::desktop
