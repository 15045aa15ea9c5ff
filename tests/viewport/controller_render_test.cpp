// The controller's drawing side: the starter Work end to end, when a frame
// renders a new scene, refines the one it has or draws nothing, the whole
// refinement, rock and turntable, picking and the status line.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "recording_backend.hpp"
#include "viewport_fixture.hpp"

namespace orvel::viewport {
namespace {

using renderer::ViewMode;
using testing::frame_of;
using testing::RecordingBackend;
using testing::starter_work;

// Three scenes are built here: the gem scene takes sequence 1, the engineering scene 2, and the
// one after the rename 3. The idle frame between the last two takes no number.
TEST(ControllerStarter, TheStarterWorkRendersWithTheDefaultLineThenIdlesAndRebuildsOnARevision) {
  application::Application app = starter_work();
  Controller controller(true);
  RecordingBackend backend;
  controller.sync(app);
  const RenderOutcome first = controller.render(backend, frame_of(640, 480));
  EXPECT_TRUE(first.rendered);
  EXPECT_TRUE(first.rebuilt);
  ASSERT_TRUE(first.status.has_value());
  ASSERT_NE(controller.scene(), nullptr);
  EXPECT_EQ(controller.scene()->sequence, 1u);
  EXPECT_EQ(controller.scene()->mode, ViewMode::gem);
  // The starter design sets no index and no planning size, so the line shows the fallbacks: index
  // 1.54 and a preview width of 8 mm. The status line is compared whole, so a change to any part
  // of its wording fails here.
  EXPECT_EQ(controller.summary(),
            "Gem \u00b7 studio \u00b7 Default RI (the design sets none) 1.54 \u00b7 dispersion 0.00 "
            "\u00b7 8.00 mm preview \u00b7 head shadow 10.00\u00b0 \u00b7 bounce cap 16 \u00b7 "
            "orvel-gem-preview-v1");

  // The gem scene as the preview traces it.
  const renderer::SceneSnapshot& gem = *controller.scene();
  ASSERT_TRUE(gem.gem.has_value());
  EXPECT_EQ(gem.gem->planes, controller.stone()->facet_planes);
  EXPECT_EQ(gem.gem->bounce_cap, 16u);
  EXPECT_EQ(gem.gem->samples, 64u);
  // The line gives the head shadow in degrees, the scene holds it in radians: 10 degrees is about
  // 0.1745.
  EXPECT_NEAR(gem.gem->head_shadow, 10.0 * std::numbers::pi / 180.0, 1e-15);
  const Bounds& b = controller.stone()->bounds;
  // The scale uses the narrower of the stone's x and y extents over the 8 mm preview width. A
  // stone 2 units across its narrower side would give 5 * 2 / 8 = 1.25.
  EXPECT_DOUBLE_EQ(gem.gem->material.path_scale, 5.0 * std::min(b.max.x - b.min.x, b.max.y - b.min.y) / 8.0);
  EXPECT_EQ(gem.display.clear, (renderer::Color{0.055f, 0.066f, 0.086f, 1.0f}));
  EXPECT_EQ(gem.mesh, controller.stone()->mesh);

  controller.set_mode(ViewMode::engineering);
  EXPECT_EQ(controller.summary(), "Engineering view");
  EXPECT_TRUE(controller.render(backend, frame_of(640, 480)).rebuilt);
  // Counted after the engineering frame, so the check below shows that the idle frame made no
  // backend call at all, not just that its outcome says so.
  const std::size_t calls = backend.renders();
  const RenderOutcome idle = controller.render(backend, frame_of(640, 480));
  EXPECT_FALSE(idle.rendered);
  EXPECT_FALSE(idle.rebuilt);
  EXPECT_EQ(backend.renders(), calls);

  // A rename moves the revision without touching a facet. The controller learns of it only through
  // the sync that follows, and the next frame must then carry a mesh stamped with the new
  // revision.
  ASSERT_TRUE(app.rename_tier({app.current_design()->tiers.front().id, "Crown"}).has_value());
  controller.sync(app);
  const RenderOutcome again = controller.render(backend, frame_of(640, 480));
  EXPECT_TRUE(again.rebuilt);
  EXPECT_EQ(backend.scenes.back()->mesh->revision, app.revision());
  // Engineering mode took number 2. A value of 4 here would mean that the idle frame had built a
  // scene after all.
  EXPECT_EQ(controller.scene()->sequence, 3u);
}

TEST(ControllerRender, TheFrameDecidesBetweenANewSceneRefiningAndNothing) {
  struct Case {
    const char* name;
    ViewMode mode;
    // Brings the controller to the state the case starts from. Its backend renders are included in
    // `calls`, so a case with one earlier frame and one drawn frame expects 2.
    std::function<void(Controller&, RecordingBackend&)> before;
    ViewportFrame frame;
    bool rendered;
    bool rebuilt;
    std::size_t calls;  // backend renders in all
    std::string_view reason;
  };
  // The inner lambda copies w and h because it is stored in the table and runs long after this
  // call has returned.
  const auto render_at = [](std::uint32_t w, std::uint32_t h) {
    return [w, h](Controller& c, RecordingBackend& b) { c.render(b, frame_of(w, h)); };
  };
  // Makes one frame fail, then lets the backend work again. With the fault gone, a measured frame
  // that draws nothing can only mean that the controller held the retry back, not that the backend
  // failed again.
  const auto fail_at = [](std::uint32_t w, std::uint32_t h) {
    return [w, h](Controller& c, RecordingBackend& b) {
      b.fail_from = 1;
      c.render(b, frame_of(w, h));
      b.fail_from.reset();
    };
  };
  const std::vector<Case> cases{
      {"the first frame builds a scene", ViewMode::gem, [](Controller&, RecordingBackend&) {},
       frame_of(800, 600), true, true, 1, "material"},
      {"a gem scene below its target refines", ViewMode::gem, render_at(800, 600), frame_of(800, 600),
       true, false, 2, "material"},
      {"an engineering scene already drawn: nothing", ViewMode::engineering, render_at(800, 600),
       frame_of(800, 600), false, false, 1, "material"},
      {"a resize rebuilds, also while refining", ViewMode::gem, render_at(800, 600), frame_of(801, 600),
       true, true, 2, "size"},
      {"a failure at the same size is held back", ViewMode::engineering, fail_at(800, 600),
       frame_of(800, 600), false, false, 1, "material"},
      {"a failure is retried at a new size", ViewMode::engineering, fail_at(800, 600),
       frame_of(801, 600), true, true, 2, "material"},
      {"a failure is retried after a setter drops the scene", ViewMode::engineering,
       [&](Controller& c, RecordingBackend& b) {
         fail_at(800, 600)(c, b);
         OrbitCamera turned = c.camera();
         // The camera has to differ from the stored one, since setting an equal camera drops
         // nothing and the failure would stay held back.
         turned.orbit(0.1, 0.0);
         c.set_camera(turned, "orbit");
       },
       frame_of(800, 600), true, true, 2, "orbit"},
      {"a failure is retried after invalidate", ViewMode::engineering,
       [&](Controller& c, RecordingBackend& b) {
         fail_at(800, 600)(c, b);
         // No input changes here: the call alone lifts the hold on a failed render, at the same
         // size and with the same camera.
         c.invalidate("recovered");
       },
       frame_of(800, 600), true, true, 2, "recovered"},
  };
  // Each case gets its own Work, controller and backend, so that no scene, held failure or render
  // count passes from one case to the next.
  for (const Case& test : cases) {
    application::Application app = starter_work();
    Controller controller(true);
    RecordingBackend backend;
    controller.set_mode(test.mode);
    // Sync comes after the mode is set, so the word in place when the frames start is the one sync
    // leaves, "material". The cases that expect another word change it themselves.
    controller.sync(app);
    test.before(controller, backend);
    const RenderOutcome outcome = controller.render(backend, test.frame);
    EXPECT_EQ(outcome.rendered, test.rendered) << test.name;
    EXPECT_EQ(outcome.rebuilt, test.rebuilt) << test.name;
    EXPECT_EQ(backend.renders(), test.calls) << test.name;
    EXPECT_EQ(controller.invalidated_by(), test.reason) << test.name;
    // Cases that draw nothing are left out, because the held-back failure has no scene to look at.
    // For the resize the width must be 801, which shows that the scene was built for the new
    // frame.
    if (test.rendered) {
      ASSERT_NE(controller.scene(), nullptr) << test.name;
      EXPECT_EQ(controller.scene()->display.width, test.frame.width) << test.name;
      EXPECT_TRUE(controller.render_failure().empty()) << test.name;
    }
  }
}

TEST(ControllerRender, AFailedRenderLeavesNoSceneAndItsReason) {
  application::Application app = starter_work();
  Controller controller(true);
  RecordingBackend backend;
  controller.sync(app);
  // A good scene comes first, so that the failure below has something to take away.
  ASSERT_TRUE(controller.render(backend, frame_of(64, 48)).rendered);
  backend.fail_from = 1;
  // With one of its 64 samples done, the scene would simply be refined by the next frame. Dropping
  // it makes the failing frame a rebuild.
  controller.invalidate("texture");
  const RenderOutcome failed = controller.render(backend, frame_of(64, 48));
  // `rendered` says that the backend was asked to draw, not that it succeeded. A caller tells a
  // failure by the diagnostics, the missing scene and render_failure().
  EXPECT_TRUE(failed.rendered);
  EXPECT_EQ(failed.diagnostics.size(), 1u);
  EXPECT_FALSE(failed.status.has_value());
  EXPECT_EQ(controller.scene(), nullptr);
  EXPECT_EQ(controller.render_failure(), "device lost");

  backend.failure_reason.clear();
  // The width goes from 64 to 65 because a failure at the same size is held back, and the backend
  // would not be asked again. With an empty reason from the backend, the controller supplies its
  // own text.
  const RenderOutcome unknown = controller.render(backend, frame_of(65, 48));
  EXPECT_TRUE(unknown.rendered);
  EXPECT_EQ(controller.render_failure(), "unknown error");
}

TEST(ControllerRender, AWholeRefinementRendersEverySampleAndCapturesOnlyTheLast) {
  application::Application app = starter_work();
  Controller controller(true);
  RecordingBackend backend;
  controller.sync(app);
  controller.set_whole_refinement(true);
  // The last argument asks for the finished image. With whole refinement on, this one call runs
  // all 64 passes instead of the usual one.
  const RenderOutcome outcome = controller.render(backend, frame_of(64, 48, 0.0, true));
  ASSERT_EQ(backend.renders(), 64u);
  // Passes 0 to 62 must not read the image back; only pass 63, the last, does.
  for (std::size_t i = 0; i < 63; ++i) EXPECT_FALSE(backend.captures[i]) << i;
  EXPECT_TRUE(backend.captures.back());
  EXPECT_TRUE(outcome.frame.has_value());
  EXPECT_EQ(controller.preview_samples(), 64u);
  EXPECT_EQ(controller.preview_target(), 64u);
  EXPECT_FALSE(controller.render(backend, frame_of(64, 48)).rendered);  // settled

  // Part-way: only the samples still missing.
  Controller partly(true);
  RecordingBackend second;
  partly.sync(app);
  // Ten ordinary frames leave ten samples. The whole refinement then adds the missing 54, giving
  // 64 renders in all rather than 74.
  for (int i = 0; i < 10; ++i) partly.render(second, frame_of(64, 48));
  partly.set_whole_refinement(true);
  partly.render(second, frame_of(64, 48));
  EXPECT_EQ(second.renders(), 64u);
  // The first and last pass drew the same scene, so switching whole refinement on carried on with
  // it and did not start over.
  EXPECT_EQ(second.scenes.front(), second.scenes.back());

  // A failure at pass k stops there.
  Controller failing(true);
  RecordingBackend third;
  // Six passes succeed and the seventh fails. The other 57 are not tried, the image asked for is
  // not delivered, and the partly refined scene is dropped.
  third.fail_from = 7;
  failing.sync(app);
  failing.set_whole_refinement(true);
  const RenderOutcome stopped = failing.render(third, frame_of(64, 48, 0.0, true));
  EXPECT_EQ(third.renders(), 7u);
  EXPECT_FALSE(stopped.frame.has_value());
  EXPECT_EQ(failing.scene(), nullptr);
}

// A scene made again after another selection traces what the last one
// traced: a backend that went on from its samples is finished at once, and
// the whole refinement asks it only for the frame wanted.
TEST(ControllerRender, AWholeRefinementEndsOnceTheBackendHasEverySample) {
  application::Application app = starter_work();
  Controller controller(true);
  RecordingBackend backend;
  // The test backend now goes on from the samples it holds when a new scene traces the same image,
  // so the first render of such a scene can already report all of them.
  backend.keeps_samples = true;
  controller.sync(app);
  controller.set_whole_refinement(true);
  ASSERT_TRUE(controller.render(backend, frame_of(64, 48)).rendered);
  ASSERT_EQ(backend.renders(), 64u);

  // Only the marking changes, not the traced image. The controller still drops its scene and has
  // to build another one.
  controller.set_shown_selection(std::vector<std::string>{"facet.table"});
  EXPECT_EQ(controller.scene(), nullptr);
  const RenderOutcome outcome = controller.render(backend, frame_of(64, 48, 0.0, true));
  EXPECT_TRUE(outcome.rendered);
  // Render 65 is the new scene's first pass, sent without a capture because more passes might have
  // followed. It turns out to be complete, so a 66th fetches the image.
  ASSERT_EQ(backend.renders(), 66u);  // one render, and one more for the frame
  EXPECT_FALSE(backend.captures[64]);
  EXPECT_TRUE(backend.captures[65]);
  EXPECT_TRUE(outcome.frame.has_value());
  EXPECT_EQ(controller.preview_samples(), 64u);
  EXPECT_FALSE(controller.render(backend, frame_of(64, 48)).rendered);  // settled

  // An empty list is still a given selection, and it differs from the one before, so the scene is
  // dropped again. No image is wanted this time, so a single render is enough: 66 + 1 = 67.
  controller.set_shown_selection(std::vector<std::string>{});
  ASSERT_TRUE(controller.render(backend, frame_of(64, 48)).rendered);
  EXPECT_EQ(backend.renders(), 67u);
}

// The processor's budget: a smaller target, reached one sample a frame, or
// at once when the whole refinement is asked for, and a traced image of
// half the panel's pixels each way in the gem view only. A new budget
// starts the scene over; the full budget is the unchanged preview.
TEST(ControllerRender, AReducedBudgetSettlesOnFewerSamplesAtHalfSize) {
  application::Application app = starter_work();
  Controller controller(true);
  RecordingBackend backend;
  controller.sync(app);
  EXPECT_EQ(controller.preview_budget(), full_preview);
  EXPECT_EQ(controller.image_resolution(), 1.0);
  // Leaves a scene made under the full budget, so that the new budget has something to drop.
  ASSERT_TRUE(controller.render(backend, frame_of(64, 48)).rendered);

  controller.set_preview_budget(processor_preview);
  EXPECT_EQ(controller.scene(), nullptr);
  EXPECT_EQ(controller.invalidated_by(), "budget");
  EXPECT_EQ(controller.image_resolution(), 0.5);
  const std::size_t before = backend.renders();
  std::uint32_t frames = 0;
  // The frame is 32 by 24, half of 64 by 48, because the caller applies image_resolution() to the
  // size it passes. The loop ends at the first frame that draws nothing.
  while (controller.render(backend, frame_of(32, 24)).rendered) {
    ++frames;
    EXPECT_EQ(backend.renders(), before + frames);  // one sample a frame
    // Stops the test if the preview does not settle; the loop would otherwise run on without end.
    ASSERT_LE(frames, 64u);
  }
  EXPECT_EQ(frames, processor_preview.samples);
  EXPECT_EQ(controller.preview_samples(), processor_preview.samples);
  EXPECT_EQ(controller.preview_target(), processor_preview.samples);
  EXPECT_EQ(controller.scene()->gem->samples, processor_preview.samples);

  // A capture waiting for the finished preview: every sample in one frame.
  OrbitCamera turned = controller.camera();
  turned.orbit(0.01, 0.0);
  // The moved camera drops the settled scene, so the samples counted below start again from none.
  controller.set_camera(turned, "orbit");
  controller.set_whole_refinement(true);
  const std::size_t waited_from = backend.renders();
  ASSERT_TRUE(controller.render(backend, frame_of(32, 24)).rendered);
  EXPECT_EQ(backend.renders(), waited_from + processor_preview.samples);
  EXPECT_EQ(controller.preview_samples(), processor_preview.samples);
  EXPECT_FALSE(controller.render(backend, frame_of(32, 24)).rendered);
  // Switched off so that the later frames are back to one sample each.
  controller.set_whole_refinement(false);

  controller.set_mode(ViewMode::engineering);
  // The reduced budget is still set; only the gem view is traced at half size, so engineering mode
  // goes back to full resolution.
  EXPECT_EQ(controller.image_resolution(), 1.0);
  controller.set_mode(ViewMode::gem);
  controller.set_preview_budget(processor_preview);  // unchanged: the scene stays
  controller.render(backend, frame_of(32, 24));
  // The address is compared, so a scene rebuilt with equal contents would not pass for the one
  // kept.
  const renderer::SceneSnapshot* kept = controller.scene();
  controller.set_preview_budget(processor_preview);
  EXPECT_EQ(controller.scene(), kept);
  controller.set_preview_budget(full_preview);
  EXPECT_EQ(controller.scene(), nullptr);
  controller.render(backend, frame_of(64, 48));
  EXPECT_EQ(controller.preview_target(), sample_target);
}

TEST(ControllerRender, RockAndTurntableMoveACopyOfTheCameraEveryFrameInGemModeOnly) {
  application::Application app = starter_work();
  for (const bool turntable : {false, true}) {
    Controller controller(true);
    RecordingBackend backend;
    controller.sync(app);
    controller.set_whole_refinement(true);  // rock ignores it: one pass a frame
    PreviewSettings moving = controller.preview();
    // Exactly one of the two motions is on in each round, so the reason word below can be told
    // apart.
    moving.rock = !turntable;
    moving.turntable = turntable;
    controller.set_preview(moving);
    const OrbitCamera stored = controller.camera();
    for (const double t : {0.0, 0.5, 1.0}) {
      const RenderOutcome outcome = controller.render(backend, frame_of(64, 48, t));
      EXPECT_TRUE(outcome.rebuilt) << t;
      // Each scene lives for a single frame, so its target is one sample; a larger one could not
      // be reached before the next rebuild.
      EXPECT_EQ(controller.scene()->gem->samples, 1u) << t;
    }
    EXPECT_EQ(controller.invalidated_by(), turntable ? "turntable" : "rock");
    // The motion is applied to a copy for each frame. The stored camera stays as the user left it,
    // and stopping the motion needs nothing to be undone.
    EXPECT_EQ(controller.camera(), stored);
    EXPECT_EQ(backend.renders(), 3u);
    // The frames at 0.5 and 1.0 are compared to show that the eye moves with the frame's time.
    EXPECT_NE(backend.scenes[1]->camera.eye, backend.scenes[2]->camera.eye);

    controller.set_mode(ViewMode::engineering);
    controller.render(backend, frame_of(64, 48, 2.0));
    // The motion setting is still on and the time has moved from 2.0 to 3.0, yet the drawn
    // engineering scene is left alone.
    EXPECT_FALSE(controller.render(backend, frame_of(64, 48, 3.0)).rendered);
  }
}

TEST(ControllerPick, OnlyADesignFacetUnderAPixelOfTheSceneIsPicked) {
  application::Application app = starter_work();
  Controller controller(true);
  RecordingBackend backend;
  backend.picked_facet = "desktop-starter/tier-1/tier-1/index-096";
  EXPECT_FALSE(controller.pick(backend, 1, 1).has_value());  // no scene
  controller.sync(app);
  controller.render(backend, frame_of(64, 48));
  // Pixels count from 0, so 63 and 47 are the last column and row of a 64 by 48 frame, and 64 or
  // 48 is already outside.
  EXPECT_EQ(controller.pick(backend, 63, 47), backend.picked_facet);
  EXPECT_EQ(backend.picks, 1u);
  EXPECT_FALSE(controller.pick(backend, 64, 0).has_value());
  EXPECT_FALSE(controller.pick(backend, 0, 48).has_value());
  EXPECT_EQ(backend.picks, 1u);  // outside the frame: the backend is not asked
  // This name is a face of the display's own blank box, not a facet of the design. The backend
  // does find it, but the controller does not hand it on.
  backend.picked_facet = "display/blank/box/-z";
  EXPECT_FALSE(controller.pick(backend, 1, 1).has_value());
  backend.picked_facet.reset();
  EXPECT_FALSE(controller.pick(backend, 1, 1).has_value());
  // A failed pick looks the same to the caller as a pixel with nothing under it.
  backend.pick_fails = true;
  EXPECT_FALSE(controller.pick(backend, 1, 1).has_value());
}

TEST(ControllerSummary, TheLineFollowsAvailabilityModeSizeAndShadow) {
  Controller fallback(false);
  // This controller was made without the gem preview. Asking for gem leaves it in the engineering
  // view, and the line says that it is a fallback.
  fallback.set_mode(ViewMode::gem);
  EXPECT_EQ(fallback.summary(), "Engineering view \u00b7 reference fallback, flat facet colors");

  domain::Design design = test_support::starter_design();
  design.planning_size = domain::PlanningSize{6.5, std::nullopt};
  design.working_material = domain::WorkingMaterial{"", 2.417, 0.044};
  application::Application app = testing::work_of(design);
  Controller controller(true);
  controller.sync(app);
  // Read after sync, which has put the design's material into the settings. Setting the changed
  // copy back then keeps that material.
  PreviewSettings settings = controller.preview();
  settings.head_shadow = 0.0;
  settings.lighting = renderer::LightingModel::jeweler_spot;
  controller.set_preview(settings);
  EXPECT_EQ(controller.summary(),
            "Gem \u00b7 jeweler-spot \u00b7 Working RI 2.417 \u00b7 dispersion 0.044 \u00b7 6.50 mm, "
            "the planning size \u00b7 head shadow off \u00b7 bounce cap 16 \u00b7 orvel-gem-preview-v1");
}

// Points kept in view (a rough around the stone) reframe the camera so that
// each projects inside the frame; a rough much larger than the stone would
// otherwise run past the frame's edges. Other points drop the scene; the
// same points again keep it, and none brings back the stone's own camera.
TEST(ControllerRender, PointsKeptInViewAreFramedWhole) {
  application::Application app = testing::starter_work();
  // Without the gem preview a drawn scene needs no refining, so a frame that draws nothing below
  // means that the scene was kept.
  Controller controller(false);
  RecordingBackend backend;
  controller.sync(app);
  ASSERT_TRUE(controller.render(backend, frame_of(640, 400)).rendered);
  // Copied, because the scene it comes from is replaced further down and the copy is needed at the
  // end.
  const renderer::Camera stone_camera = controller.scene()->camera;
  const Bounds& b = controller.stone()->bounds;
  const geometry::Vec3 c = b.center();
  const double r = 2.5 * b.radius();
  std::vector<geometry::Vec3> rough;
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose the signs of x, y and z. For i = 5, binary 101, the corner lies
    // at +x, -y, +z.
    rough.push_back({c.x + ((i & 1) ? r : -r), c.y + ((i & 2) ? r : -r), c.z + ((i & 4) ? 0.8 * r : -0.8 * r)});
  }
  const auto inside = [&](const renderer::Camera& camera) {
    // The same size as the rendered frames; with another width or height the edges tested below
    // would not be those of the drawn image.
    const renderer::DisplaySettings display{640, 400, 1.0, {}};
    for (const geometry::Vec3& p : rough) {
      const std::optional<ScreenPoint> at = project(camera, display, p);
      if (!at || at->x < 0.0 || at->y < 0.0 || at->x > 640.0 || at->y > 400.0) return false;
    }
    return true;
  };
  ASSERT_FALSE(inside(stone_camera)) << "the rough must run past the stone's framing for the case to tell";

  controller.set_kept_in_view(rough);
  const RenderOutcome framed = controller.render(backend, frame_of(640, 400));
  EXPECT_TRUE(framed.rebuilt);
  EXPECT_TRUE(inside(controller.scene()->camera));
  controller.set_kept_in_view(rough);
  EXPECT_FALSE(controller.render(backend, frame_of(640, 400)).rendered) << "the same points keep the scene";

  // An empty list ends the widened framing. The eye must then match the first camera exactly, with
  // no trace left of the larger one.
  controller.set_kept_in_view({});
  ASSERT_TRUE(controller.render(backend, frame_of(640, 400)).rebuilt);
  EXPECT_EQ(controller.scene()->camera.eye, stone_camera.eye);
}

}  // namespace
}  // namespace orvel::viewport
