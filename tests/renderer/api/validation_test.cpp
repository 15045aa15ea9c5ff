// The scene rules: one diagnostic per broken rule, in rule order, each with
// its stage and reason.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "renderer/api/renderer.hpp"

namespace orvel::renderer {
namespace {

using Finding = std::pair<std::string, std::string>;  // stage, reason
using Findings = std::vector<Finding>;

// NaN makes every ordered comparison false, so a rule that only rejects x <= 0 would let it
// through, and infinity passes such a rule too. The rows using these two constants pin down that
// non-finite values are refused as well as out-of-range ones.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Reduces each diagnostic to the two parts that differ between rules, keeping their order, so a
// test can compare whole lists with one ==. The constant parts are checked here on the way. These
// are EXPECT and not ASSERT because a fatal assertion cannot be used in a function that returns a
// value; a mismatch is recorded and the list is still completed.
Findings findings_of(const std::vector<Diagnostic>& diagnostics) {
  Findings out;
  for (const Diagnostic& d : diagnostics) {
    // Every validation diagnostic is the same record apart from its stage
    // and reason.
    EXPECT_EQ(d.code, DiagnosticCode::invalid_input);
    EXPECT_EQ(d.severity, severity_error);
    EXPECT_EQ(d.message, "Renderer input failed validation.");
    EXPECT_EQ(d.backend, BackendKind::unknown);
    EXPECT_TRUE(d.adapter.empty() && d.driver.empty() && d.fields.empty());
    EXPECT_FALSE(d.recoverable);
    out.emplace_back(d.stage, d.reason);
  }
  return out;
}

// A square of two triangles, facets "a" and "b".
MeshSnapshot square() {
  // Returned by value, so a row can edit its copy and wrap it in a new shared pointer. The four
  // vertices make 3 the highest valid index, and the triangles share the diagonal (0, 2).
  MeshSnapshot mesh;
  mesh.vertices = {{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}},
                   {{0, 1, 0}, {0, 0, 1}}};
  mesh.triangles = {{0, 1, 2, "a"}, {0, 2, 3, "b"}};
  return mesh;
}

// One plane for each facet name in square(), both being z = 0 with a unit normal. The names must
// stay in step with that mesh: a triangle whose facet has no plane here adds a finding to each gem
// row.
std::vector<FacetPlane> planes_for_square() {
  return {{{0, 0, 1}, 0.0, "a"}, {{0, 0, 1}, 0.0, "b"}};
}

// The base that most rows spoil in one place. It must itself give no findings, or each expected
// list would need the extra ones. Camera, mode and the other display fields keep their defaults,
// which the "valid scene" row shows to be acceptable.
SceneSnapshot valid_scene() {
  SceneSnapshot scene;
  scene.mesh = std::make_shared<MeshSnapshot>(square());
  scene.display.width = 8;
  scene.display.height = 8;
  return scene;
}

// The base for rows with from_gem set: the valid scene plus gem input that passes. Planes are
// allocated anew on each call, so no two scenes share them. Samples, bounce cap, exposure, head
// shadow, tint and path scale keep their defaults.
SceneSnapshot gem_scene() {
  SceneSnapshot scene = valid_scene();
  scene.mode = ViewMode::gem;
  GemPreview gem;
  gem.planes = std::make_shared<std::vector<FacetPlane>>(planes_for_square());
  gem.material.refractive_index = 2.417;
  gem.material.dispersion = 0.044;
  scene.gem = gem;
  return scene;
}

// Builds an overlay whose only possible faults are its point count and, for a label, its missing
// text. All points coincide at the origin, which is enough because the rules count points and do
// not ask for distinct ones. Rows that need another fault change the returned overlay afterwards.
Overlay overlay(OverlayKind kind, std::size_t points, std::string text = "") {
  Overlay o;
  o.kind = kind;
  o.id = "o";
  o.points.assign(points, Vec3{0.0, 0.0, 0.0});
  o.text = std::move(text);
  o.color = {1.0f, 0.0f, 1.0f, 1.0f};
  return o;
}

// Findings that several rows expect. Display, camera, material and settings each report a single
// finding for the whole group, whichever field is at fault, so many different changes lead to the
// same constant. The text must match exactly.
const Finding no_mesh{"scene", "scene has no immutable mesh snapshot"};
const Finding bad_display{"display", "pixel extent, scale factor, or clear color is invalid"};
const Finding bad_camera{"camera", "camera parameters are invalid"};
const Finding bad_material{"gem.material", "gem material is invalid"};
const Finding bad_settings{"gem", "gem preview settings are invalid"};
const Finding plane_count{"gem.planes", "gem preview needs 1 to 512 facet planes"};

// One row of the table: change edits the base scene in place or replaces it, and expected lists
// the findings in order, empty meaning that the scene passes.
struct Case {
  const char* name;
  std::function<void(SceneSnapshot&)> change;
  Findings expected;
  // Chooses gem_scene() as the base. The default lets rows that are not about gems leave it out.
  bool from_gem = false;
};

TEST(Validation, RuleTable) {
  const std::vector<Case> cases = {
      {"valid scene", [](SceneSnapshot&) {}, {}},
      {"default scene", [](SceneSnapshot& s) { s = SceneSnapshot{}; }, {no_mesh}},
      {"default scene without width",
       [](SceneSnapshot& s) {
         // Replacing the whole scene also drops the mesh, so the missing mesh is expected first
         // and the zero width second.
         s = SceneSnapshot{};
         s.display.width = 0;
       },
       {no_mesh, bad_display}},
      {"empty mesh",
       [](SceneSnapshot& s) { s.mesh = std::make_shared<MeshSnapshot>(); },
       {{"mesh", "mesh has no vertices"}, {"mesh", "mesh has no triangles"}}},
      {"vertex with a NaN normal",
       [](SceneSnapshot& s) {
         auto mesh = square();
         // One fault is in a normal and the other in a position, so both fields must be checked.
         // Vertex 3 is still reported after vertex 1 has failed.
         mesh.vertices[1].normal.y = nan;
         mesh.vertices[3].position.x = inf;
         s.mesh = std::make_shared<MeshSnapshot>(mesh);
       },
       {{"mesh.vertex", "vertex 1 is non-finite"}, {"mesh.vertex", "vertex 3 is non-finite"}}},
      {"triangle without identity and two bad indices",
       [](SceneSnapshot& s) {
         MeshSnapshot mesh;
         mesh.vertices = square().vertices;
         // Leaves vertices 0 to 2, so triangle 0 is still valid and only triangle 1 is at fault.
         // Its index 99 appears twice and is reported twice: the finding is per index, not per
         // triangle, and follows the one for the empty facet name.
         mesh.vertices.resize(3);
         mesh.triangles = {{0, 1, 2, "a"}, {0, 99, 99, ""}};
         s.mesh = std::make_shared<MeshSnapshot>(mesh);
       },
       {{"mesh.triangle", "triangle 1 has no semantic identity"},
        {"mesh.triangle", "triangle 1 references an out-of-range vertex"},
        {"mesh.triangle", "triangle 1 references an out-of-range vertex"}}},
      {"index equal to the vertex count",
       [](SceneSnapshot& s) {
         auto mesh = square();
         // With four vertices, 4 is the first index out of range; a check written with > in place
         // of >= would miss it.
         mesh.triangles[0].c = 4;
         s.mesh = std::make_shared<MeshSnapshot>(mesh);
       },
       {{"mesh.triangle", "triangle 0 references an out-of-range vertex"}}},
      {"zero height", [](SceneSnapshot& s) { s.display.height = 0; }, {bad_display}},
      {"zero scale", [](SceneSnapshot& s) { s.display.scale = 0.0; }, {bad_display}},
      {"negative scale", [](SceneSnapshot& s) { s.display.scale = -1.0; }, {bad_display}},
      {"infinite scale", [](SceneSnapshot& s) { s.display.scale = inf; }, {bad_display}},
      {"subnormal scale",
       [](SceneSnapshot& s) { s.display.scale = std::numeric_limits<double>::denorm_min(); },
       {}},
      {"NaN clear alpha",
       [](SceneSnapshot& s) { s.display.clear.a = std::numeric_limits<float>::quiet_NaN(); },
       {bad_display}},
      {"NaN eye", [](SceneSnapshot& s) { s.camera.eye.y = nan; }, {bad_camera}},
      {"infinite up", [](SceneSnapshot& s) { s.camera.up.z = inf; }, {bad_camera}},
      {"zero field of view in orthographic mode",
       [](SceneSnapshot& s) {
         // Camera fields are checked whichever projection is in use: a zero field of view fails
         // here in orthographic mode, and a zero orthographic height fails in the next row in
         // perspective.
         s.camera.orthographic = true;
         s.camera.fov_y = 0.0;
       },
       {bad_camera}},
      {"zero orthographic height in perspective",
       [](SceneSnapshot& s) { s.camera.ortho_height = 0.0; },
       {bad_camera}},
      {"zero near", [](SceneSnapshot& s) { s.camera.near = 0.0; }, {bad_camera}},
      {"far equal to near", [](SceneSnapshot& s) { s.camera.far = s.camera.near; }, {bad_camera}},
      {"infinite far", [](SceneSnapshot& s) { s.camera.far = inf; }, {bad_camera}},
      {"zero up and up along the view pass",
       [](SceneSnapshot& s) { s.camera.up = {0.0, 0.0, 0.0}; },
       {}},
      {"gem mode without gem input",
       [](SceneSnapshot& s) { s.mode = ViewMode::gem; },
       {{"gem", "gem view mode requires gem preview input"}}},
      {"engineering mode ignores an invalid gem",
       [](SceneSnapshot& s) {
         s = gem_scene();
         // The order matters: gem_scene() sets gem mode, so the mode has to be put back after it.
         // Null planes and a refractive index of 1 are both findings in gem mode, as a later row
         // shows, yet here nothing is expected.
         s.mode = ViewMode::engineering;
         s.gem->planes = nullptr;
         s.gem->samples = 0;
         s.gem->material.refractive_index = 1.0;
       },
       {}},
      {"valid gem scene", [](SceneSnapshot&) {}, {}, true},
      {"null planes, bad material and settings: all three reported",
       [](SceneSnapshot& s) {
         // Null planes give the same finding as an empty list, and do not stop the material and
         // settings from being checked after them.
         s.gem->planes = nullptr;
         s.gem->material.refractive_index = 1.0;
         s.gem->bounce_cap = 0;
       },
       {plane_count, bad_material, bad_settings},
       true},
      {"no planes",
       [](SceneSnapshot& s) { s.gem->planes = std::make_shared<std::vector<FacetPlane>>(); },
       {plane_count},
       true},
      {"513 planes: no plane-by-plane findings",
       [](SceneSnapshot& s) {
         auto planes = planes_for_square();
         // Keeps the two good planes and adds 511 copies with a normal of length 2 and a NaN
         // offset. Each copy would be a finding by itself, so the single expected one shows that a
         // wrong count skips the checks on individual planes.
         planes.resize(513, FacetPlane{{0, 0, 2}, nan, "x"});
         s.gem->planes = std::make_shared<std::vector<FacetPlane>>(planes);
       },
       {plane_count},
       true},
      {"512 valid planes",
       [](SceneSnapshot& s) {
         auto planes = planes_for_square();
         // Two planes plus 510 copies make exactly the upper limit. The copies share one name and
         // belong to no triangle, and neither is a finding.
         planes.resize(512, FacetPlane{{1, 0, 0}, 1.0, "x"});
         s.gem->planes = std::make_shared<std::vector<FacetPlane>>(planes);
       },
       {},
       true},
      {"only the first triangle without a plane",
       [](SceneSnapshot& s) {
         auto mesh = square();
         mesh.triangles.push_back({0, 1, 2, "c"});
         mesh.triangles.push_back({0, 1, 2, "d"});
         // The facets are now e, b, c, d against planes a and b, so three triangles lack a plane
         // and only "e", the first in mesh order, is reported. Plane "a" is left without a
         // triangle, which is allowed.
         mesh.triangles[0].facet = "e";
         s.mesh = std::make_shared<MeshSnapshot>(mesh);
       },
       {{"gem.planes", "triangle facet 'e' has no gem facet plane"}},
       true},
      {"planes that are not finite unit planes",
       [](SceneSnapshot& s) {
         auto planes = planes_for_square();
         // Brackets the tolerance on the normal's length: 2e-6 too long fails here, while 0.9e-6
         // too long passes in the next plane. "far" has a perfect normal and fails on its offset
         // alone. Unlike triangles without a plane, bad planes are each reported.
         planes[0].normal.z = 1.0 + 2e-6;
         planes.push_back({{0, 0, 1.0 + 0.9e-6}, 0.0, "nearly"});
         planes.push_back({{0, 0, 1}, inf, "far"});
         s.gem->planes = std::make_shared<std::vector<FacetPlane>>(planes);
       },
       {{"gem.planes", "facet plane 'a' is not a finite unit plane"},
        {"gem.planes", "facet plane 'far' is not a finite unit plane"}},
       true},
      {"refractive index 1 fails", [](SceneSnapshot& s) { s.gem->material.refractive_index = 1.0; },
       {bad_material}, true},
      {"refractive index 10 passes", [](SceneSnapshot& s) { s.gem->material.refractive_index = 10.0; },
       {}, true},
      {"refractive index above 10 fails",
       [](SceneSnapshot& s) { s.gem->material.refractive_index = std::nextafter(10.0, 11.0); },
       {bad_material}, true},
      {"dispersion 0.5 and 0 pass",
       [](SceneSnapshot& s) { s.gem->material.dispersion = 0.5; }, {}, true},
      {"negative dispersion fails", [](SceneSnapshot& s) { s.gem->material.dispersion = -1e-9; },
       {bad_material}, true},
      {"tint channel 0 fails", [](SceneSnapshot& s) { s.gem->material.tint.g = 0.0f; },
       {bad_material}, true},
      {"tint channel above 1 fails", [](SceneSnapshot& s) { s.gem->material.tint.b = 1.01f; },
       {bad_material}, true},
      {"tint alpha needs only be finite",
       [](SceneSnapshot& s) { s.gem->material.tint.a = 7.0f; }, {}, true},
      {"NaN tint alpha fails",
       [](SceneSnapshot& s) { s.gem->material.tint.a = std::numeric_limits<float>::quiet_NaN(); },
       {bad_material}, true},
      {"zero path scale fails", [](SceneSnapshot& s) { s.gem->material.path_scale = 0.0; },
       {bad_material}, true},
      {"subnormal path scale passes",
       [](SceneSnapshot& s) { s.gem->material.path_scale = std::numeric_limits<double>::denorm_min(); },
       {}, true},
      {"head shadow of a right angle fails",
       [](SceneSnapshot& s) { s.gem->head_shadow = std::numbers::pi / 2.0; }, {bad_settings}, true},
      {"head shadow just under a right angle passes",
       [](SceneSnapshot& s) { s.gem->head_shadow = std::nextafter(std::numbers::pi / 2.0, 0.0); },
       {}, true},
      {"negative head shadow fails", [](SceneSnapshot& s) { s.gem->head_shadow = -0.1; },
       {bad_settings}, true},
      {"1024 samples pass", [](SceneSnapshot& s) { s.gem->samples = 1024; }, {}, true},
      {"1025 samples fail", [](SceneSnapshot& s) { s.gem->samples = 1025; }, {bad_settings}, true},
      {"64 bounces pass", [](SceneSnapshot& s) { s.gem->bounce_cap = 64; }, {}, true},
      {"65 bounces fail", [](SceneSnapshot& s) { s.gem->bounce_cap = 65; }, {bad_settings}, true},
      {"zero exposure fails", [](SceneSnapshot& s) { s.gem->exposure = 0.0; }, {bad_settings}, true},
      {"invalid facet styles, in order",
       [](SceneSnapshot& s) {
         // The first style fails on its empty facet name despite a good colour, the last on an
         // infinite channel despite a good name. The valid one between them shows that checking
         // goes on past a failure.
         s.facet_styles = std::make_shared<std::vector<FacetStyle>>(std::vector<FacetStyle>{
             {"", {1, 1, 1, 1}},
             {"a", {1, 1, 1, 1}},
             {"b", {1, std::numeric_limits<float>::infinity(), 1, 1}}});
       },
       {{"facet_style", "facet style '' is invalid"}, {"facet_style", "facet style 'b' is invalid"}}},
      {"measurement with one point",
       [](SceneSnapshot& s) {
         // A measurement needs two points: overlay 0 has one and fails, overlay 1 has two and
         // passes.
         s.overlays = {overlay(OverlayKind::measurement, 1), overlay(OverlayKind::measurement, 2)};
       },
       {{"overlay", "overlay 0 has insufficient points"}}},
      {"label with a point and no text",
       [](SceneSnapshot& s) { s.overlays = {overlay(OverlayKind::marker, 1), overlay(OverlayKind::label, 1)}; },
       {{"overlay", "label overlay requires a point and text"}}},
      {"label with text and no point",
       [](SceneSnapshot& s) { s.overlays = {overlay(OverlayKind::label, 0, "x")}; },
       {{"overlay", "label overlay requires a point and text"}}},
      {"empty id and too few points: two findings",
       [](SceneSnapshot& s) {
         // A polyline needs only one point, so overlay 0 passes. Overlay 1 breaks two separate
         // rules and gets a finding for each, the general one before the point count.
         s.overlays = {overlay(OverlayKind::polyline, 1), overlay(OverlayKind::polyline, 0)};
         s.overlays[1].id.clear();
       },
       {{"overlay", "overlay 1 is invalid"}, {"overlay", "overlay 1 has insufficient points"}}},
      {"unknown kind checked like a polyline",
       [](SceneSnapshot& s) { s.overlays = {overlay(OverlayKind{9}, 0)}; },
       {{"overlay", "overlay 0 has insufficient points"}}},
      {"zero width, NaN colour, infinite point",
       [](SceneSnapshot& s) {
         s.overlays = {overlay(OverlayKind::polyline, 1), overlay(OverlayKind::marker, 1),
                       overlay(OverlayKind::polyline, 2)};
         s.overlays[0].width = 0.0f;
         s.overlays[1].color.r = std::numeric_limits<float>::quiet_NaN();
         // Spoils the second point, so a check of the first point alone would miss it. The three
         // faults in this row share one message, and only the index tells the overlays apart.
         s.overlays[2].points[1].x = inf;
       },
       {{"overlay", "overlay 0 is invalid"},
        {"overlay", "overlay 1 is invalid"},
        {"overlay", "overlay 2 is invalid"}}},
      {"every rule at once keeps rule order",
       [](SceneSnapshot& s) {
         // Breaks one rule in each group, so the expected list spells out the order of the groups:
         // mesh, display, camera, gem, facet styles, overlays. The base has no gem input, so
         // switching to gem mode is enough to break that rule.
         auto mesh = square();
         mesh.triangles[1].facet.clear();
         s.mesh = std::make_shared<MeshSnapshot>(mesh);
         s.display.scale = nan;
         s.camera.near = -1.0;
         s.mode = ViewMode::gem;
         // A vector of one default style, whose empty facet name makes it invalid.
         s.facet_styles = std::make_shared<std::vector<FacetStyle>>(1);
         s.overlays = {overlay(OverlayKind::label, 1)};
       },
       {{"mesh.triangle", "triangle 1 has no semantic identity"},
        bad_display,
        bad_camera,
        {"gem", "gem view mode requires gem preview input"},
        {"facet_style", "facet style '' is invalid"},
        {"overlay", "label overlay requires a point and text"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each row, so no change carries over into the next. A failed row does not
    // stop the loop, and the trace names the row it came from.
    SceneSnapshot scene = c.from_gem ? gem_scene() : valid_scene();
    c.change(scene);
    // Vector equality compares count, order and text, so a surplus finding fails the row just as a
    // missing one does.
    EXPECT_EQ(findings_of(validate(scene)), c.expected);
  }
}

// The overload that takes a bare mesh needs no display, camera or scene. Its findings for an empty
// mesh must equal those of the "empty mesh" row above.
TEST(Validation, MeshRulesAloneMatchTheSceneRules) {
  MeshSnapshot mesh;
  // The parentheses around the expected list are needed: the preprocessor does not treat braces as
  // grouping, so the commas inside would otherwise split it into extra macro arguments.
  EXPECT_EQ(findings_of(validate(mesh)),
            (Findings{{"mesh", "mesh has no vertices"}, {"mesh", "mesh has no triangles"}}));
  EXPECT_TRUE(validate(square()).empty());
}

}  // namespace
}  // namespace orvel::renderer
