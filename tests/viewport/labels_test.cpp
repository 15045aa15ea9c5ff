// Facet labels: model points to pixels and back, which facets can carry a
// label, which labels fit, and the labels the controller offers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/vector_ops.hpp"
#include "recording_backend.hpp"
#include "viewport_fixture.hpp"

namespace orvel::viewport {
namespace {

using geometry::Vec3;
using testing::frame_of;
using testing::RecordingBackend;

// For a unit direction u, the length of d x u is |d| sin(angle), which is the perpendicular
// distance from the point to the ray's line. With a direction of any other length the result would
// be scaled by that length, so callers check the length first. The line counts as endless: a point
// behind the origin is measured too.
double distance_to_ray(const Vec3& p, const Ray& ray) {
  const Vec3 d = geometry::subtract(p, ray.origin);
  return geometry::length(geometry::cross(d, ray.direction));
}

TEST(Projection, AProjectedPointLiesOnTheRayThroughItsPixel) {
  // The box is off centre in z (its middle is at 0.1), so the target is not simply the origin. All
  // four points lie inside the box, and so each is expected to project.
  const Bounds framing{{-1, -1.5, -0.7}, {1, 1.5, 0.9}};
  const renderer::DisplaySettings display{1280, 800, 1.0, {}};
  const std::vector<Vec3> points{{0, 0, 0}, {0.9, -1.2, 0.5}, {-0.4, 1.1, -0.6}, {0.3, 0.3, 0.8}};
  for (const OrbitCamera& orbit : {OrbitCamera{}, standard_view(StandardView::crown),
                                   standard_view(StandardView::side)}) {
    const renderer::Camera camera = camera_for(orbit, framing);
    for (const Vec3& p : points) {
      const std::optional<ScreenPoint> pixel = project(camera, display, p);
      // An assertion rather than an expectation, because the next line reads the pixel.
      ASSERT_TRUE(pixel.has_value());
      const Ray ray = unproject(camera, display, pixel->x, pixel->y);
      // The distance below is a true distance only for a unit direction.
      EXPECT_NEAR(geometry::length(ray.direction), 1.0, 1e-12);
      EXPECT_LT(distance_to_ray(p, ray), 1e-9);
    }
  }
}

TEST(Projection, TheTargetIsTheCentreAndTheCentresRayLooksForward) {
  const Bounds framing{{-1, -1, -1}, {1, 1, 1}};
  const renderer::DisplaySettings display{640, 480, 1.0, {}};
  const renderer::Camera camera = camera_for(OrbitCamera{}, framing);
  const std::optional<ScreenPoint> centre = project(camera, display, camera.target);
  ASSERT_TRUE(centre.has_value());
  // The centre is half the width and half the height, 640 / 2 and 480 / 2, with no half-pixel
  // shift.
  EXPECT_NEAR(centre->x, 320.0, 1e-9);
  EXPECT_NEAR(centre->y, 240.0, 1e-9);
  const Vec3 forward = renderer::normalized(geometry::subtract(camera.target, camera.eye));
  const Ray ray = unproject(camera, display, 320.0, 240.0);
  EXPECT_NEAR(geometry::length(geometry::subtract(ray.direction, forward)), 0.0, 1e-12);

  const renderer::Camera flat = camera_for(standard_view(StandardView::profile), framing);
  const Vec3 flat_forward = renderer::normalized(geometry::subtract(flat.target, flat.eye));
  // In the profile view the rays are parallel: a corner pixel and two near other edges give the
  // same direction as the view itself. The comparison is exact, so the direction may not pick up
  // rounding that depends on the pixel.
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{639.0, 17.0}, std::pair{100.0, 479.0}}) {
    EXPECT_EQ(unproject(flat, display, x, y).direction, flat_forward);
  }
}

TEST(Projection, APointOnTheNearOrFarPlaneDoesNotProject) {
  // The eye is at z = 10 and looks down the z axis, so a point's depth is 10 - z. The near plane
  // is then at z = 5 and the far plane at z = -5. Both planes are themselves excluded, while z =
  // 4.999, at depth 5.001, is just inside.
  renderer::Camera camera;
  camera.eye = {0, 0, 10};
  camera.target = {0, 0, 0};
  camera.up = {0, 1, 0};
  camera.near = 5.0;
  camera.far = 15.0;
  const renderer::DisplaySettings display{100, 100, 1.0, {}};
  EXPECT_FALSE(project(camera, display, {0, 0, 5}).has_value());
  EXPECT_FALSE(project(camera, display, {0, 0, -5}).has_value());
  EXPECT_TRUE(project(camera, display, {0, 0, 4.999}).has_value());
  // A coordinate that is not a number must give no point at all, not a pixel with NaN in it.
  EXPECT_FALSE(project(camera, display, {std::nan(""), 0, 0}).has_value());
}

// A scene seen straight down the z axis by an orthographic camera, 100
// pixels for 10 units: pixel (x, y) shows the model point (x / 10 - 5, 5 - y / 10),
// and the near and far planes lie at z = 9 and z = -10.
struct FlatScene {
  // The scene's mesh pointer refers to this same object, so facets added after construction show
  // up in the scene without setting it again. A copy of the struct would share the mesh as well.
  std::shared_ptr<renderer::MeshSnapshot> mesh = std::make_shared<renderer::MeshSnapshot>();
  renderer::SceneSnapshot scene;

  FlatScene() {
    scene.camera.orthographic = true;
    scene.camera.eye = {0, 0, 10};
    scene.camera.target = {0, 0, 0};
    scene.camera.up = {0, 1, 0};
    scene.camera.ortho_height = 10.0;
    scene.camera.near = 1.0;
    scene.camera.far = 20.0;
    scene.display = {100, 100, 1.0, {}};
    scene.mode = renderer::ViewMode::engineering;
    scene.mesh = mesh;
  }

  // A quad of two triangles with the given corners and normal.
  void quad(const std::string& id, std::array<Vec3, 4> corners, Vec3 normal) {
    // Taken before the corners are added, so it is the index of the first of them. Each quad has
    // four vertices of its own. The corners must run in order around the outline, since the two
    // triangles meet along the diagonal from the first to the third.
    const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
    for (const Vec3& c : corners) mesh->vertices.push_back({c, normal});
    mesh->triangles.push_back({base, base + 1, base + 2, id});
    mesh->triangles.push_back({base, base + 2, base + 3, id});
  }

  // The corners run counter-clockwise as the camera sees them, in agreement with the normal
  // towards it. One model unit is 10 px, so a side of 2 covers 20 x 20 px.
  void square(const std::string& id, double x0, double y0, double side, double z = 0.0) {
    quad(id, {Vec3{x0, y0, z}, {x0 + side, y0, z}, {x0 + side, y0 + side, z}, {x0, y0 + side, z}},
         {0, 0, 1});
  }
};

TEST(LabelCandidates, OnlyFacetsTurnedToTheViewerWithAreaAreOffered) {
  FlatScene flat;
  flat.square("b-facing", 0, 0, 2);                                             // 400 px²
  flat.square("a-facing", -4, -4, 2);                                           // 400 px², same area
  flat.square("c-large", -4, 1, 3);                                             // 900 px²
  // This facet stands along the line of sight: its normal is at right angles to the view and its
  // picture has no area.
  flat.quad("edge-on", {Vec3{1, -3, 0}, {1, -1, 0}, {1, -1, 1}, {1, -3, 1}}, {1, 0, 0});
  // The corners run the same way as in a facing square; only the normal says that this facet is
  // turned away.
  flat.quad("away", {Vec3{2, 2, 0}, {3, 2, 0}, {3, 3, 0}, {2, 3, 0}}, {0, 0, -1});
  // It faces the viewer and covers 100 px², so nothing but its display id keeps it out.
  flat.square("display/blank/box/+z", 3, -4, 1);
  // Half of this facet lies beyond the far plane: only its other triangle counts.
  flat.quad("half", {Vec3{3, 3, 0}, {4, 3, -30}, {4, 4, 0}, {3, 4, 0}}, {0, 0, 1});
  const std::vector<LabelCandidate> candidates = facet_label_candidates(flat.scene);
  std::vector<std::string> ids;
  for (const LabelCandidate& c : candidates) ids.push_back(c.facet_id);
  // Larger areas come first and equal areas go by id: "a-facing" precedes "b-facing" although it
  // was added after it.
  EXPECT_EQ(ids, (std::vector<std::string>{"c-large", "a-facing", "b-facing", "half"}));
  EXPECT_NEAR(candidates[0].priority, 900.0, 1e-9);
  // The square spans x from -4 to -1 and y from 1 to 4, so its centre (-2.5, 2.5) falls on pixel
  // ((-2.5 + 5) * 10, (5 - 2.5) * 10).
  EXPECT_NEAR(candidates[0].anchor.x, 25.0, 1e-9);   // model x -2.5
  EXPECT_NEAR(candidates[0].anchor.y, 25.0, 1e-9);   // model y 2.5
  EXPECT_EQ(candidates[0].triangles.size(), 2u);
  // The corner at z = -30 belongs to the first triangle only. The second remains, a right triangle
  // with legs of 10 px, hence the priority of 50.
  EXPECT_EQ(candidates[3].triangles.size(), 1u);
  EXPECT_NEAR(candidates[3].priority, 50.0, 1e-9);

  // A default scene, never given a mesh, must yield an empty list.
  renderer::SceneSnapshot empty;
  EXPECT_TRUE(facet_label_candidates(empty).empty());
}

// Builds a square facet straight in pixels, split along one diagonal, with its area as priority.
// The anchor is passed separately so that a box can sit away from the middle. Candidates share the
// id "f", which does no harm because the results are compared by position in the list.
LabelCandidate square_candidate(double x0, double y0, double side, Point2 anchor) {
  const ScreenPoint a{x0, y0, 1}, b{x0 + side, y0, 1}, c{x0 + side, y0 + side, 1}, d{x0, y0 + side, 1};
  return LabelCandidate{"f", anchor, side * side, {{a, b, c}, {a, c, d}}};
}

// Earlier candidates win: a label already kept blocks a later one that comes too close. The result
// holds positions in the candidate list.
TEST(PlaceLabels, BoxesMustLieOnTheirFacetAndClearOfEachOtherByTheMargin) {
  using Kept = std::vector<std::size_t>;
  // A wide facet from (0, 0) to (200, 200); boxes 20 x 10.
  const auto at = [](double x) { return square_candidate(0, 0, 200, {x, 100}); };
  // Around x = 20 the box covers 10 to 30. Around 44 it covers 34 to 54, a gap of 4, which is
  // exactly one margin of 2 for each box and still allowed. Around 43 the gap is 3 and the second
  // box is dropped.
  const LabelBox box{20, 10};
  struct Case {
    const char* name;
    std::vector<LabelCandidate> candidates;
    std::vector<LabelBox> boxes;
    Kept kept;
  };
  // A box is centred on its anchor, so extra width is shared by both sides. A width of 20 + 4e-8
  // puts corners 2e-8 px out, and 2e-8 * 20 = 4e-7 is within the slack; 20 + 2e-7 gives 1e-7 * 20
  // = 2e-6, which is not. Where the lists differ in length, only the pairs both have can be kept.
  const std::vector<Case> cases{
      {"4 px apart with margin 2: both", {at(20), at(44)}, {box, box}, Kept{0, 1}},
      {"3 px apart with margin 2: the first", {at(20), at(43)}, {box, box}, Kept{0}},
      {"a box exactly the facet's size", {square_candidate(10, 10, 20, {20, 20})}, {{20, 20}}, Kept{0}},
      {"a box larger than its facet", {square_candidate(10, 10, 20, {20, 20})}, {{20.01, 20}}, Kept{}},
      // Edge functions scale with the edge's length: on a 20 px edge the
      // 1e-6 slack lets a corner stand 5e-8 px outside, and no further.
      {"corners 2e-8 px off the facet", {square_candidate(10, 10, 20, {20, 20})}, {{20 + 4e-8, 20}}, Kept{0}},
      {"corners 1e-7 px off the facet", {square_candidate(10, 10, 20, {20, 20})}, {{20 + 2e-7, 20}}, Kept{}},
      {"more boxes than candidates", {at(20)}, {box, box, box}, Kept{0}},
      {"more candidates than boxes", {at(20), at(100)}, {box}, Kept{0}},
      {"a candidate without triangles", {LabelCandidate{"f", {20, 20}, 1.0, {}}}, {box}, Kept{}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(place_labels(test.candidates, test.boxes, 2.0), test.kept) << test.name;
  }
}

TEST(FacetLabels, OfferedOnlyOverARenderedEngineeringSceneWithLabelsShownAndNamed) {
  application::Application app = testing::starter_work();
  const domain::Design& design = *app.current_design();
  // Keyed by the full id string, the same form a candidate's facet id takes, so the two can be
  // matched below.
  std::unordered_map<std::string, FacetName> names;
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    names[facet.semantic_id.to_string()] = {"L " + facet.semantic_id.index_key, "T", "96", "tier"};
  }
  const std::string crown_96 = testing::tier_facets(design, "tier-1").front();
  names[crown_96].label.clear();  // named, but with nothing to show

  RecordingBackend backend;
  // With the gem preview on, the first render shows the gem, which is what the second check needs.
  Controller controller(true);
  controller.set_facet_names(names);
  controller.sync(app);
  EXPECT_TRUE(controller.facet_labels().empty());  // before any render
  controller.render(backend, frame_of(640, 480));
  EXPECT_TRUE(controller.facet_labels().empty());  // over the gem preview

  controller.set_mode(renderer::ViewMode::engineering);
  // Changing the mode is followed by a new render, so that the scene read below is an engineering
  // one.
  controller.render(backend, frame_of(640, 480));
  const std::vector<FacetLabel> labels = controller.facet_labels();
  // Worked out again from the controller's own scene, to compare order, anchors and priorities
  // exactly.
  const std::vector<LabelCandidate> candidates = facet_label_candidates(*controller.scene());
  ASSERT_FALSE(labels.empty());
  std::size_t next = 0;
  // Walks both lists in step: the position in the labels advances only for a candidate that should
  // have one. The facet with the empty label is skipped, and the check after the loop shows that
  // no extra labels follow.
  for (const LabelCandidate& candidate : candidates) {
    if (candidate.facet_id == crown_96) continue;
    ASSERT_LT(next, labels.size());
    const FacetLabel& label = labels[next++];
    EXPECT_EQ(label.facet_id, candidate.facet_id);
    EXPECT_EQ(label.label, names[candidate.facet_id].label);
    EXPECT_EQ(label.tier_label, "T");
    EXPECT_EQ(label.index_text, "96");
    EXPECT_EQ(label.tier_id, "tier");
    EXPECT_EQ(label.anchor, candidate.anchor);
    EXPECT_EQ(label.priority, candidate.priority);
  }
  EXPECT_EQ(next, labels.size());
  for (const FacetLabel& label : labels) EXPECT_NE(label.facet_id, crown_96);

  // Hiding takes effect at once, without another render.
  controller.set_labels_visible(false);
  EXPECT_TRUE(controller.facet_labels().empty());
}

}  // namespace
}  // namespace orvel::viewport
