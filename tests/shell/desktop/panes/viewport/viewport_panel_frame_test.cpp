// The viewport panel's whole frames headless: pinch, wheel, trackpad, keys
// and drags on the camera, clicks against drags, clicks on the tier on the
// mast's stone and on a centring transform's meets, hover picks counted at
// the backend, the image's size, the toolbar's overflow and the session
// preview handed to the controller.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/panes/viewport/viewport_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::PanelHarness;
using testing::ProbeGuard;
using testing::WidgetsHarness;

// ---- Pinch, wheel and drags ----------------------------------------------------

TEST(ViewportPinch, ZoomsOverTheImageAndIsLostOutsideIt) {
  PanelHarness view;
  view.draw();
  ASSERT_TRUE(view.panel.controller.stone());
  view.move_to(view.image_centre());
  const double distance = view.panel.controller.camera().distance;

  detail::feed_viewport_pinch_scale(0.5f);
  detail::feed_viewport_pinch_scale(0.5f);
  view.draw();
  EXPECT_DOUBLE_EQ(view.panel.controller.camera().distance, distance * 4.0);

  // Outside the image the pinch is dropped, and does not wait for the
  // pointer's return.
  view.move_to(ImVec2(view.window_size.x + 50.0f, 10.0f));
  detail::feed_viewport_pinch_scale(2.0f);
  view.draw();
  view.move_to(view.image_centre());
  EXPECT_DOUBLE_EQ(view.panel.controller.camera().distance, distance * 4.0);
  EXPECT_EQ(detail::take_viewport_pinch_scale(), 1.0f);
}

TEST(ViewportWheel, OneNotchZoomsByPoint88) {
  PanelHarness view;
  view.draw();
  view.move_to(view.image_centre());
  const double distance = view.panel.controller.camera().distance;
  view.ui.io().AddMouseWheelEvent(0.0f, 1.0f);
  view.draw();
  EXPECT_DOUBLE_EQ(view.panel.controller.camera().distance, distance * 0.88);
  EXPECT_EQ(view.panel.controller.invalidated_by(), "zoom");
}

TEST(ViewportCamera, TrackpadScrollOrbitsAndWithShiftPans) {
  PanelHarness view;
  view.draw();
  view.move_to(view.image_centre());
  viewport::OrbitCamera expected = view.panel.controller.camera();
  view.ui.io().AddMouseWheelEvent(0.5f, 0.25f);
  view.draw();
  expected.orbit(-0.14 * 0.5, 0.14 * 0.25);
  EXPECT_EQ(view.panel.controller.camera(), expected);
  EXPECT_EQ(view.panel.controller.invalidated_by(), "trackpad");

  view.ui.io().AddKeyEvent(ImGuiMod_Shift, true);
  view.draw();
  view.ui.io().AddMouseWheelEvent(1.0f, 0.0f);
  view.draw();
  EXPECT_LT(view.panel.controller.camera().pan_x, expected.pan_x);
  EXPECT_EQ(view.panel.controller.camera().yaw, expected.yaw);
  view.ui.io().AddKeyEvent(ImGuiMod_Shift, false);
}

TEST(ViewportCamera, KeysTurnZoomAndFrameWhileTheWindowHasFocus) {
  PanelHarness view;
  view.draw();
  ImGui::SetWindowFocus("Workstation");
  view.draw();
  const auto press = [&](ImGuiKey key) {
    view.ui.io().AddKeyEvent(key, true);
    view.draw();
    view.ui.io().AddKeyEvent(key, false);
    view.draw();
  };
  constexpr double step = 0.08726646259971647;
  viewport::OrbitCamera expected = view.panel.controller.camera();
  press(ImGuiKey_LeftArrow);
  expected.orbit(step, 0.0);
  EXPECT_EQ(view.panel.controller.camera(), expected);
  press(ImGuiKey_DownArrow);
  expected.orbit(0.0, -step);
  EXPECT_EQ(view.panel.controller.camera(), expected);
  press(ImGuiKey_Minus);
  expected.zoom(1.0 / 0.88);
  EXPECT_EQ(view.panel.controller.camera(), expected);
  EXPECT_EQ(view.panel.controller.invalidated_by(), "keyboard");
  view.panel.controller.set_camera([&] {
    viewport::OrbitCamera moved = expected;
    moved.pan(0.3, -0.2);
    moved.zoom(2.0);
    return moved;
  }(), "drag");
  press(ImGuiKey_F);
  expected.distance = 3.2;
  EXPECT_EQ(view.panel.controller.camera(), expected);

  // Without focus the keys do nothing.
  ImGui::SetWindowFocus(nullptr);
  press(ImGuiKey_RightArrow);
  EXPECT_EQ(view.panel.controller.camera(), expected);
}

TEST(ViewportSession, TheTierOnTheMastIsHandedOverOnceAndDroppedWithTheSession) {
  PanelHarness view;
  WorkstationModel& model = view.ui.station.model;
  view.draw();
  EXPECT_EQ(view.panel.controller.live(), nullptr);
  ASSERT_TRUE(model.dispatch("liveFacet.new", "pavilion"));
  view.draw();
  const LiveFacetSession* session = model.live_facet();
  ASSERT_NE(session, nullptr);
  const viewport::LiveView* live = view.panel.controller.live();
  ASSERT_NE(live, nullptr);
  const bool staged = model.live_preview_staged();
  EXPECT_EQ(live->staging, session->evaluation() * 4 + (staged ? 2 : 0));
  EXPECT_EQ(live->mast_facet_ids.empty(), !staged);
  view.draw();
  EXPECT_EQ(view.panel.controller.live(), live) << "an unchanged session is not handed over again";

  ASSERT_TRUE(model.dispatch("liveFacet.pick", ""));
  view.draw();
  ASSERT_NE(view.panel.controller.live(), nullptr);
  EXPECT_EQ(view.panel.controller.live()->staging % 2, 1u) << "picking is part of the staging number";

  ASSERT_TRUE(model.dispatch("liveFacet.cancel", ""));
  ASSERT_EQ(model.live_facet(), nullptr);
  view.draw();
  EXPECT_EQ(view.panel.controller.live(), nullptr);
  EXPECT_EQ(view.panel.live_evaluation, 0u);
}

// A press, a move by `dx` pixels and a release at the image's centre; what
// the selection and the camera were before.
struct PressResult {
  application::SelectionModel selection_before;
  viewport::OrbitCamera camera_before;
};
PressResult press_and_move(PanelHarness& view, float dx) {
  view.draw();
  const ImVec2 at = view.image_centre();
  view.move_to(at);
  PressResult before{view.ui.station.application.selection(), view.panel.controller.camera()};
  view.button(true);
  view.move_to(ImVec2(at.x + dx, at.y));
  view.button(false);
  view.draw();
  return before;
}

TEST(ViewportClick, UnderThreePixelsPicksAFacetAtThreeItOrbits) {
  {
    PanelHarness view;
    const PressResult before = press_and_move(view, 2.0f);
    const application::SelectionModel& now = view.ui.station.application.selection();
    EXPECT_NE(now, before.selection_before) << "a click on the stone's centre selects its facet";
    EXPECT_EQ(view.panel.controller.camera(), before.camera_before);
  }
  {
    PanelHarness view;
    const PressResult before = press_and_move(view, 3.0f);
    EXPECT_EQ(view.ui.station.application.selection(), before.selection_before);
    EXPECT_NE(view.panel.controller.camera().yaw, before.camera_before.yaw);
    EXPECT_EQ(view.panel.controller.camera().pitch, before.camera_before.pitch);
  }
}

TEST(ViewportDrag, RightButtonPans) {
  PanelHarness view;
  view.draw();
  const ImVec2 at = view.image_centre();
  view.move_to(at);
  const viewport::OrbitCamera before = view.panel.controller.camera();
  view.button(true, ImGuiMouseButton_Right);
  view.move_to(ImVec2(at.x + 10.0f, at.y));
  view.move_to(ImVec2(at.x + 20.0f, at.y));
  view.button(false, ImGuiMouseButton_Right);
  const viewport::OrbitCamera after = view.panel.controller.camera();
  EXPECT_EQ(after.yaw, before.yaw);
  EXPECT_LT(after.pan_x, before.pan_x);
  EXPECT_EQ(after.pan_y, before.pan_y);
}

// ---- Clicks on the tier on the mast's stone ---------------------------------------

// Where a meet of the live stone shows in the panel's image, logical pixels.
std::optional<ImVec2> meet_on_screen(PanelHarness& view, std::uint64_t meet) {
  const LiveFacetSession* live = view.ui.station.model.live_facet();
  const renderer::SceneSnapshot* scene = view.panel.controller.scene();
  if (live == nullptr || scene == nullptr || meet >= live->stone().vertices().size()) return std::nullopt;
  const auto p = viewport::project(scene->camera, scene->display, live->stone().vertices()[meet].position);
  if (!p) return std::nullopt;
  const ImVec2 origin = view.image_min();
  return ImVec2(origin.x + static_cast<float>(p->x), origin.y + static_cast<float>(p->y));
}

void click_at(PanelHarness& view, ImVec2 at) {
  view.move_to(at);
  view.button(true);
  view.button(false);
  view.draw();
}

TEST(ViewportLiveClick, ClickingAMeetTargetLocksIt) {
  PanelHarness view(ImVec2(700.0f, 600.0f));
  ASSERT_TRUE(view.ui.station.model.dispatch("liveFacet.new", "pavilion"));
  view.draw();
  view.draw();
  const LiveFacetSession* live = view.ui.station.model.live_facet();
  ASSERT_NE(live, nullptr);
  ASSERT_TRUE(live->live());
  ASSERT_FALSE(live->live()->assessment.touched.empty());
  ASSERT_TRUE(live->mast().locks.empty());
  // The first target that shows and has no other target within 10 pixels.
  std::optional<std::pair<std::uint64_t, ImVec2>> chosen;
  for (const authoring::MeetTarget& target : live->live()->assessment.touched) {
    const std::optional<ImVec2> at = meet_on_screen(view, target.meet);
    if (!at) continue;
    bool alone = true;
    for (const authoring::MeetTarget& other : live->live()->assessment.touched) {
      const std::optional<ImVec2> there = meet_on_screen(view, other.meet);
      if (other.meet != target.meet && there && std::hypot(there->x - at->x, there->y - at->y) < 10.0f) alone = false;
    }
    if (alone) {
      chosen = std::pair{target.meet, *at};
      break;
    }
  }
  ASSERT_TRUE(chosen.has_value());
  click_at(view, ImVec2(chosen->second.x + 4.0f, chosen->second.y + 3.0f));
  live = view.ui.station.model.live_facet();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->mast().locks.size(), 1u) << "meet " << chosen->first;
}

TEST(ViewportLiveClick, WhilePickingTheClickSendsARayThatFindsTheCandidate) {
  PanelHarness view(ImVec2(700.0f, 600.0f));
  WorkstationModel& model = view.ui.station.model;
  ASSERT_TRUE(model.dispatch("liveFacet.new", "pavilion"));
  ASSERT_TRUE(model.dispatch("liveFacet.pick", ""));
  ASSERT_TRUE(model.picking_shown().has_value());
  view.draw();
  view.draw();
  // Candidates on the far side lie behind the stone's front faces; the
  // click on one in front lands on it.
  const std::vector<authoring::PickCandidate> offered = model.picking_shown()->candidates.candidates;
  ASSERT_FALSE(offered.empty());
  std::size_t clicks = 0;
  for (const authoring::PickCandidate& candidate : offered) {
    const std::optional<ImVec2> at = meet_on_screen(view, candidate.meet);
    if (!at || !model.picking_shown()) continue;
    click_at(view, *at);
    ++clicks;
    if (!model.picking_shown()) break;
  }
  EXPECT_GT(clicks, 0u);
  const LiveFacetSession* live = model.live_facet();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->mast().locks.size(), 1u);
  EXPECT_FALSE(model.picking_shown().has_value());
}

// ---- Centring on a meet by clicking it --------------------------------------------

// A cube of side 2 around `centre`, each face's loop wound whichever way.

TEST(ViewportCenterMeet, ClickingAVisibleMeetCentresOnIt) {
  PanelHarness view(ImVec2(700.0f, 600.0f));
  WorkstationModel& model = view.ui.station.model;
  ASSERT_TRUE(model.dispatch("transform.center", ""));
  ASSERT_TRUE(model.dispatch("transform.setCenterOn", "meet"));
  ASSERT_TRUE(model.dispatch("transform.nextMeet", ""));
  view.draw();
  view.draw();
  const TransformSession* session = model.transform_session();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(detail::center_meet(session, view.ui.snapshot).has_value());
  const std::uint64_t chosen = session->settings().meet;
  const application::StoneFacts facts = view.ui.station.application.stone_facts(session->design_id());
  ASSERT_TRUE(facts.solid);
  const renderer::SceneSnapshot* scene = view.panel.controller.scene();
  ASSERT_NE(scene, nullptr);
  const geometry::Vec3 offset = detail::shown_offset(view.panel, *session, view.ui.station.application);

  // Another meet whose spot lands on itself is the one a click there picks.
  const ImVec2 origin = view.image_min();
  std::optional<std::pair<std::uint64_t, ImVec2>> target;
  for (std::size_t k = 0; k < session->meets().size() && !target; ++k) {
    if (k == chosen) continue;
    const authoring::StoneMeet& meet = session->meets()[k];
    const auto p = viewport::project(scene->camera, scene->display, geometry::add(meet.position, offset));
    if (!p) continue;
    const ImVec2 at(origin.x + static_cast<float>(p->x), origin.y + static_cast<float>(p->y));
    if (detail::meet_clicked(*session, *facts.solid, offset, *scene, at, origin, 1.0f, 1.0f) == meet.vertex) {
      target = std::pair{static_cast<std::uint64_t>(k), at};
    }
  }
  ASSERT_TRUE(target.has_value());
  click_at(view, target->second);
  session = model.transform_session();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->settings().meet, target->first);
  EXPECT_TRUE(session->settings().on_meet);
  // A click far from any meet changes nothing and selects nothing.
  const application::SelectionModel selection = view.ui.station.application.selection();
  click_at(view, ImVec2(origin.x + 3.0f, origin.y + 3.0f));
  EXPECT_EQ(model.transform_session()->settings().meet, target->first);
  EXPECT_EQ(view.ui.station.application.selection(), selection);
}

// ---- Hover ---------------------------------------------------------------------

TEST(ViewportHover, PicksOnlyWhenThePointerMovesOrANewSceneIsBuilt) {
  PanelHarness view;
  view.draw();
  const ImVec2 at = view.image_centre();
  view.move_to(at);
  EXPECT_EQ(view.backend.picks, 1);
  EXPECT_TRUE(view.panel.controller.hovered().has_value());
  // The hovered facet is drawn in a new scene, which the next frame picks
  // on once more.
  view.draw();
  const int first = view.backend.picks;
  EXPECT_EQ(first, 2);
  view.draw();
  view.draw();
  EXPECT_EQ(view.backend.picks, first) << "a still pointer over the same scene makes no pick";

  view.move_to(ImVec2(at.x + 1.0f, at.y));
  EXPECT_EQ(view.backend.picks, first + 1);
  view.draw();

  // A dropped scene is rebuilt, maybe where the old one lay: known by its
  // number, it is new and the hover is picked again.
  view.panel.controller.invalidate("texture");
  // Hover comes before the render: the frame that rebuilds has no scene to
  // pick on yet, the next one picks on the new scene.
  const int before_rebuild = view.backend.picks;
  view.draw();
  EXPECT_EQ(view.backend.picks, before_rebuild);
  view.draw();
  const int after_rebuild = view.backend.picks;
  EXPECT_EQ(after_rebuild, before_rebuild + 1);
  view.draw();
  EXPECT_EQ(view.backend.picks, after_rebuild);

  // Leaving the image clears the hovered facet without a pick.
  view.move_to(ImVec2(view.window_size.x + 40.0f, 10.0f));
  EXPECT_FALSE(view.panel.controller.hovered().has_value());
  EXPECT_EQ(view.backend.picks, after_rebuild);
}

TEST(ViewportHover, SameNumberKeepsTheHoverAnotherNumberPicksAgain) {
  PanelHarness view;
  view.draw();
  view.move_to(view.image_centre());
  view.draw();
  const renderer::SceneSnapshot* scene = view.panel.controller.scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(view.panel.hover_scene, scene->sequence);
  const int picks = view.backend.picks;
  // A record left by another scene, whatever its address, is stale.
  view.panel.hover_scene = scene->sequence + 1;
  view.draw();
  EXPECT_EQ(view.backend.picks, picks + 1);
  EXPECT_EQ(view.panel.hover_scene, scene->sequence);
}

// ---- Frame, image and toolbar ---------------------------------------------------

TEST(ViewportFrame, ImageFillsTheWindowAndIsNeverSmallerThan64) {
  PanelHarness view(ImVec2(300.0f, 60.0f));
  view.draw();
  const detail::LedgerEntry* image = nullptr;
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == "viewport" && !entry.marker && entry.mark.empty()) image = &entry;
  }
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->h, 64.0f);
  EXPECT_GT(view.presented, 0);
}

// The panel counts the frames whose image the controller rendered: the
// first, one after the hover or the camera changed, never a settled one.
TEST(ViewportFrame, CountsTheFramesThatRenderedTheImage) {
  PanelHarness view;
  const struct {
    const char* name;
    std::function<void()> input;
    bool renders;
  } steps[] = {
      {"first frame", [] {}, true},
      {"settled", [] {}, false},
      {"pointer over the image (the facet under it is drawn hovered)",
       [&] { view.ui.io().AddMousePosEvent(view.image_centre().x, view.image_centre().y); }, true},
      {"settled under the pointer", [] {}, false},
      {"zoom", [&] { view.ui.io().AddMouseWheelEvent(0.0f, 1.0f); }, true},
      {"settled again", [] {}, false},
  };
  for (const auto& step : steps) {
    const int backend_before = view.backend.renders;
    const std::uint64_t panel_before = view.panel.renders;
    step.input();
    view.draw();
    EXPECT_EQ(view.backend.renders > backend_before, step.renders) << step.name;
    EXPECT_EQ(view.panel.renders - panel_before, step.renders ? 1u : 0u) << step.name;
  }
}

// A frame whose render is held (the pane is about to take another size)
// draws the panel without asking the backend; the first frame after it
// renders what the held one would have, and a change made while held is
// rendered then too.
TEST(ViewportFrame, AHeldFrameDrawsTheImageWithoutRendering) {
  PanelHarness view;
  const struct {
    const char* name;
    bool held;
    std::function<void()> input;
    bool renders;
  } steps[] = {
      {"held first frame", true, [] {}, false},
      {"first frame after the hold", false, [] {}, true},
      {"settled", false, [] {}, false},
      {"pointer over the image while held",
       true, [&] { view.ui.io().AddMousePosEvent(view.image_centre().x, view.image_centre().y); }, false},
      {"after the hold", false, [] {}, true},
      {"zoom while held", true, [&] { view.ui.io().AddMouseWheelEvent(0.0f, 1.0f); }, false},
      {"after the zoom's hold", false, [] {}, true},
      {"settled after the zoom", false, [] {}, false},
  };
  for (const auto& step : steps) {
    const int backend_before = view.backend.renders;
    const std::uint64_t panel_before = view.panel.renders;
    const int presented_before = view.presented;
    view.panel.render_held = step.held;
    step.input();
    view.draw();
    EXPECT_EQ(view.backend.renders > backend_before, step.renders) << step.name;
    EXPECT_EQ(view.panel.renders - panel_before, step.renders ? 1u : 0u) << step.name;
    EXPECT_GT(view.presented, presented_before) << step.name;
  }
}

// A presenter that lost the frame's pixels with its texture makes the
// pane render anew on the next frame, which brings pixels to show again.
TEST(ViewportFrame, PixelsTheImageLostAreRenderedAnew) {
  PanelHarness view;
  const struct {
    const char* name;
    bool lost;
    bool renders;
  } steps[] = {
      {"first frame", false, true},
      {"settled", false, false},
      {"the pixels are lost", true, false},
      {"rendered anew", false, true},
      {"settled again", false, false},
  };
  for (const auto& step : steps) {
    const int backend_before = view.backend.renders;
    view.lose_pixels = step.lost;
    view.draw();
    EXPECT_EQ(view.backend.renders > backend_before, step.renders) << step.name;
  }
}

// The frame loop's view of the panel: drawing it marks it drawn this
// frame, and each frame starts with it neither drawn nor held; one not
// drawn has nothing to refine and nothing animating.
TEST(ViewportFrame, EachFrameStartsWithThePanelNeitherDrawnNorHeld) {
  PanelHarness view;
  EXPECT_FALSE(view.panel.drawn);
  view.draw();
  EXPECT_TRUE(view.panel.drawn) << "drawing the panel marks it drawn";
  view.panel.render_held = true;
  detail::begin_viewport_frame(view.panel);
  EXPECT_FALSE(view.panel.drawn);
  EXPECT_FALSE(view.panel.render_held);

  detail::ViewportPanel gem{true};
  ASSERT_EQ(gem.controller.mode(), renderer::ViewMode::gem);
  EXPECT_TRUE(detail::viewport_settled(gem));
  EXPECT_FALSE(detail::viewport_animating(gem));
}

// What the pane does when its presenter's device is ready: the preview's
// budget follows the adapter, and a recovered device renders the view anew.
TEST(ViewportFrame, APresentersDeviceSetsTheBudgetAndARecoveryRendersAnew) {
  const struct {
    const char* name;
    bool processor;
    bool recovered;
    viewport::PreviewBudget budget;
  } cases[] = {
      {"started on a processor", true, false, viewport::processor_preview},
      {"started on a graphics card", false, false, viewport::full_preview},
      {"recovered on a processor", true, true, viewport::processor_preview},
      {"recovered on a graphics card", false, true, viewport::full_preview},
  };
  for (const auto& c : cases) {
    detail::ViewportPanel panel{true};
    if (c.recovered) {
      detail::presenter_recovered(panel, c.processor);
    } else {
      detail::presenter_started(panel, c.processor);
    }
    EXPECT_EQ(panel.controller.preview_budget(), c.budget) << c.name;
    EXPECT_EQ(panel.controller.invalidated_by() == "recovered", c.recovered) << c.name;
  }
}

TEST(ViewportFrame, NoDesignDrawsTheSentenceAndNothingElse) {
  PanelHarness view(shell::testing::project_with({}));
  view.draw();
  bool sentence = false;
  for (const detail::WrapEntry& wrap : detail::frame_wraps()) {
    sentence = sentence || wrap.text == "No design. Open or import a design to see it here.";
  }
  EXPECT_TRUE(sentence);
  EXPECT_EQ(view.backend.renders, 0);
  EXPECT_EQ(view.presented, 0);
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) EXPECT_NE(entry.id, "viewport");
}

bool in_ledger(std::string_view id) {
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == id) return true;
  }
  return false;
}

TEST(ViewportToolbar, OverflowIsReportedInOrderAndMoreOpensOnRequest) {
  const std::vector<std::string> order{"viewport.view.three-quarter", "viewport.view.crown",
                                       "viewport.view.pavilion",      "viewport.view.profile",
                                       "viewport.view.side",          "viewport.projection",
                                       "viewport.labels"};
  for (const float width : {260.0f, 480.0f, 900.0f}) {
    SCOPED_TRACE(width);
    PanelHarness view(ImVec2(width, 300.0f));
    view.ui.station.model.set_viewport_state(shell::testing::reported_viewport(false, false));
    view.draw();
    view.draw();
    std::vector<std::string> moved;
    for (const Node& child : view.ui.node("viewport").children) {
      if (child.id != "viewport.more") continue;
      for (const Node& inner : child.children) moved.push_back(inner.id);
    }
    // What overflows is always the tail of the toolbar's order; the rest is
    // drawn on the row.
    ASSERT_LE(moved.size(), order.size());
    EXPECT_EQ(moved, std::vector<std::string>(order.end() - static_cast<std::ptrdiff_t>(moved.size()), order.end()));
    for (std::size_t i = 0; i + moved.size() < order.size(); ++i) EXPECT_TRUE(in_ledger(order[i])) << order[i];
    if (width == 260.0f) EXPECT_EQ(moved.size(), order.size());
    if (width == 900.0f) {
      EXPECT_TRUE(moved.empty());
      // With nothing overflowing, a "more" request waits for a frame that
      // draws the button.
      ASSERT_TRUE(view.ui.station.model.dispatch("viewport.more", ""));
      view.draw();
      view.draw();
      EXPECT_TRUE(detail::more_requested());
    }
    if (width != 480.0f) continue;
    ASSERT_FALSE(moved.empty());
    ASSERT_LT(moved.size(), order.size());

    // A "more" request opens the popup, which draws what overflowed.
    EXPECT_FALSE(in_ledger(moved.back()));
    ASSERT_TRUE(view.ui.station.model.dispatch("viewport.more", ""));
    view.draw();
    EXPECT_FALSE(detail::more_requested());
    view.draw();
    EXPECT_TRUE(in_ledger(moved.back()));
  }
}

}  // namespace
}  // namespace orvel::shell::desktop
