// The gem preview model: materials, rigs, domes, spectral sampling, the tone
// map and one traced ray, against figures worked out independently by
// reference_numbers.py beside this test.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "optics/materials.hpp"
#include "renderer/gem/gem.hpp"

namespace orvel::renderer::gem {
namespace {

// Checks the gem preview's functions one layer at a time, from catalog entry to material, from rig
// and dome to the light seen in a direction, from wavelength to colour, and from radiance to
// display value. The last tests join the layers: a pixel becomes a ray, the ray finds its entry
// facet, and the trace follows it inside the stone. A tolerance of 0.0 in this helper demands
// equal numbers, while small ones such as 1e-14 allow for rounding. Failures are reported at the
// helper's own lines, so a loop that calls it needs SCOPED_TRACE to tell which case failed.
void expect_near(const Vec3& actual, const Vec3& expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(GemMaterials, CatalogFollowsTheOpticsTable) {
  const auto catalog = material_catalog();
  const auto table = optics::materials();
  ASSERT_EQ(catalog.size(), 36u);
  ASSERT_EQ(catalog.size(), table.size());
  for (std::size_t i = 0; i < catalog.size(); ++i) {
    // Compares addresses, not values: an entry must point at the optics row with the same index,
    // so the two lists share one order and materials() must return the same storage on each call.
    EXPECT_EQ(catalog[i].constants, &table[i]);
    // The bounds keep absorption finite and non-negative: a channel of 0 has no finite
    // coefficient, and one above 1 would make light grow along its path.
    for (const float c : {catalog[i].tint.r, catalog[i].tint.g, catalog[i].tint.b}) {
      EXPECT_GT(c, 0.0f);
      EXPECT_LE(c, 1.0f);
    }
  }
  EXPECT_EQ(material_catalog().data(), catalog.data());  // built once
}

TEST(GemMaterials, FindAndPreview) {
  const CatalogMaterial* diamond = find_material("diamond");
  ASSERT_NE(diamond, nullptr);
  EXPECT_EQ(diamond->tint, (Color{1.0f, 1.0f, 1.0f, 1.0f}));
  const GemMaterial material = preview_material(*diamond);
  EXPECT_EQ(material.key, "Diamond");
  EXPECT_EQ(material.refractive_index, 2.417);
  EXPECT_EQ(material.dispersion, 0.044);
  EXPECT_EQ(material.path_scale, 1.0);
  // The lookup is case-sensitive and takes the catalog's key. "Diamond" is the key of the finished
  // preview material, so it finds nothing here.
  EXPECT_EQ(find_material("Diamond"), nullptr);
  EXPECT_EQ(find_material(""), nullptr);

  const GemMaterial ruby = preview_material(*find_material("ruby"));
  EXPECT_EQ(ruby.key, "Ruby (corundum)");
  EXPECT_EQ(ruby.tint, (Color{0.95f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(preview_material(*find_material("synthetic-rutile")).tint,
            (Color{0.98f, 0.95f, 0.78f, 1.0f}));
}

TEST(GemMaterials, ReferencePathLength) {
  // A zero or NaN first argument and a negative second one come back as exactly 1.0, not as zero,
  // infinity or NaN.
  EXPECT_EQ(reference_path_length(0.0, 3.0), 1.0);
  EXPECT_EQ(reference_path_length(10.0, 2.0), 1.0);
  EXPECT_EQ(reference_path_length(4.0, 6.0), 7.5);
  EXPECT_EQ(reference_path_length(4.0, -6.0), 1.0);
  EXPECT_EQ(reference_path_length(std::nan(""), 6.0), 1.0);
}

TEST(GemMaterials, AbsorptionPerChannel) {
  GemMaterial material;
  material.tint = {1.0f, 0.5f, 0.25f, 1.0f};
  material.path_scale = 1.0;
  const Vec3 a = absorption(material);
  EXPECT_EQ(a.x, 0.0);  // a channel of 1 absorbs nothing
  // The coefficient is -ln(tint) / path_scale. A tint of 0.5 gives about 0.693, and a tint of 0.25
  // gives about 1.386, which over a path of 2 leaves 0.25 squared, or 0.0625.
  EXPECT_NEAR(std::exp(-a.y * 1.0), 0.5, 1e-15);  // halved per unit of path
  EXPECT_NEAR(std::exp(-a.z * 2.0), 0.0625, 1e-15);
  // path_scale is the distance over which light fades to the tint. Doubling it halves the
  // coefficient to about 0.347, so a path of 2 is now needed to reach 0.5.
  material.path_scale = 2.0;
  EXPECT_NEAR(std::exp(-absorption(material).y * 2.0), 0.5, 1e-15);
}

TEST(GemRig, LightCounts) {
  const Rig studio = rig(LightingModel::studio, 0.0);
  // The head shadow is kept as the cosine of its half-angle, so an angle of 0 is stored as 1.0.
  EXPECT_EQ(studio.head_shadow_cos, 1.0);
  EXPECT_EQ(studio.lights.size(), 9u);
  EXPECT_NEAR(studio.lights[0].cos_outer, std::cos(14.0 * std::numbers::pi / 180.0), 1e-15);
  EXPECT_EQ(rig(LightingModel::jeweler_spot, 0.0).lights.size(), 12u);
  // This model has no lights, so what it shows comes from its dome alone, but it still carries the
  // head shadow.
  EXPECT_TRUE(rig(LightingModel::iso_preview, 0.3).lights.empty());
  EXPECT_EQ(rig(LightingModel::iso_preview, 0.3).head_shadow_cos, std::cos(0.3));
  // A value outside the enumerators yields a rig without lights instead of an error; dome()
  // likewise answers 0 for one below.
  EXPECT_TRUE(rig(LightingModel{42}, 0.0).lights.empty());
}

// The hashed lights of the random rig, from reference_numbers.py.
TEST(GemRig, RandomRigMatchesIndependentFigures) {
  const Rig random = rig(LightingModel::rnd_preview, 0.0);
  ASSERT_EQ(random.lights.size(), 24u);
  const struct {
    std::size_t index;
    Vec3 direction;
    double cos_outer, cos_inner, intensity;
  } expected[] = {
      {0, {0.2855689106688482, 0.006900687040396344, 0.9583333333333334}, 0.9977802193044373,
       0.9987904614736653, 2.4569945968687534},
      {1, {-0.455666267826328, 0.16353364291553316, 0.875}, 0.9987923171043978, 0.999497659636618,
       2.5063732895068824},
      {23, {0.2396302733294455, -0.1554816848579844, -0.9583333333333333}, 0.9969603100713633,
       0.9981682044420214, 2.6452792775817215},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.index);
    const Light& light = random.lights[e.index];
    expect_near(light.direction, e.direction, 1e-13);
    EXPECT_NEAR(light.cos_outer, e.cos_outer, 1e-15);
    EXPECT_NEAR(light.cos_inner, e.cos_inner, 1e-15);
    EXPECT_NEAR(light.intensity, e.intensity, 1e-13);
  }
  // The heights fit 1 - (2i + 1) / 24: 23/24 for light 0, 21/24 for light 1 and -23/24 for light
  // 23. The lights thus step from top to bottom in equal bands, and the height must match exactly.
  EXPECT_EQ(random.lights[0].direction.z, 23.0 / 24.0);
}

TEST(GemEnvironment, DomesAndHeadShadow) {
  Camera camera;
  camera.eye = {0.0, 0.0, 5.0};
  camera.up = {0.0, 1.0, 0.0};
  const ViewFrame frame = view_frame(camera);
  // With the eye on +z the back axis is exactly +z, so toward_viewer points at the very centre of
  // the head shadow.
  expect_near(frame.back, {0.0, 0.0, 1.0}, 0.0);
  const Vec3 toward_viewer{0.0, 0.0, 1.0};
  // The angular-return scope ignores the head shadow: blue straight back.
  expect_near(environment_rgb(rig(LightingModel::angular_return_preview, 0.4), frame, toward_viewer),
              {0.08, 0.28, 1.05}, 0.0);
  // The studio is black inside the head shadow, lit without one.
  expect_near(environment_rgb(rig(LightingModel::studio, 0.2), frame, toward_viewer), {}, 0.0);
  EXPECT_EQ(environment(rig(LightingModel::studio, 0.2), frame, toward_viewer), 0.0);
  // The dome gives 0.10 + 0.20 * 1 here and no light adds to it. The shadow's cosine is 1.0 and so
  // is this direction's, so equality must not count as being in shadow, or the view would be
  // black.
  EXPECT_NEAR(environment(rig(LightingModel::studio, 0.0), frame, toward_viewer), 0.30, 1e-15);
  // The contrast scope shows its dark window, at least 15 degrees wide.
  expect_near(environment_rgb(rig(LightingModel::contrast_scope_preview, 0.0), frame, toward_viewer),
              {0.02, 0.02, 0.03}, 0.0);
  // Rings of the angular-return dome and the coloured contrast dome.
  const double c30 = std::cos(30.0 * std::numbers::pi / 180.0);
  // A unit vector 30 degrees off the axis, about (0.5, 0, 0.866). It falls in the red ring, while
  // a direction at 90 degrees gets black.
  const Vec3 at30{std::sqrt(1.0 - c30 * c30), 0.0, c30};
  expect_near(dome_rgb(LightingModel::angular_return_preview, at30), {1.12, 0.08, 0.08}, 0.0);
  expect_near(dome_rgb(LightingModel::angular_return_preview, {1.0, 0.0, 0.0}), {}, 0.0);
  expect_near(dome_rgb(LightingModel::contrast_scope_preview, {0.0, 0.0, -1.0}), {1.25, 1.25, 1.25}, 0.0);
  expect_near(dome_rgb(LightingModel::contrast_scope_preview, {0.0, 0.0, 0.5}),
              {1.18 * 0.89, 0.24 * 0.89, 0.42 * 0.89}, 1e-15);
  // This dome is 2 cos sin of the angle from the axis, here 0.96. It is zero on the axis and at
  // the horizon and peaks at 45 degrees.
  EXPECT_NEAR(dome(LightingModel::sc2_preview, {0.0, 0.6, 0.8}), 2 * 0.8 * 0.6, 1e-15);
  // Behind the horizon the cosine is cut off at zero, so the dome never returns negative light
  // here.
  EXPECT_EQ(dome(LightingModel::cos_preview, {0.0, 0.0, -0.5}), 0.0);
  EXPECT_EQ(dome(LightingModel{9}, {0.0, 0.0, 1.0}), 0.0);
  // A light adds its full intensity inside its inner cone.
  const Rig studio = rig(LightingModel::studio, 0.0);
  const Vec3 first = studio.lights[0].direction;
  // Light directions are stored along the viewer's right, up and back axes, but environment()
  // takes a world direction. This turns the light's direction into world space, which
  // environment() has to undo.
  const Vec3 world{first.x * frame.right.x + first.y * frame.up.x + first.z * frame.back.x,
                   first.x * frame.right.y + first.y * frame.up.y + first.z * frame.back.y,
                   first.x * frame.right.z + first.y * frame.up.z + first.z * frame.back.z};
  // Dome plus light: 0.10 + 0.20 z from the studio dome and the first light's whole intensity of
  // 5.0. The sum holds only while no other light's cone reaches this direction.
  EXPECT_NEAR(environment(studio, frame, world), 0.10 + 0.20 * first.z + 5.0, 1e-12);
}

// Figures from reference_numbers.py.
TEST(GemSpectral, MatchesIndependentFigures) {
  // Negative channels are expected, since pure spectral colours lie outside the RGB gamut.
  // Clamping them would shift the averages that the white test below depends on.
  expect_near(spectral_rgb(600.0), {2.44656240169177, 0.16698305720669968, -0.07056361634650948}, 1e-14);
  expect_near(spectral_rgb(510.0), {-0.7927590800390636, 0.9280599379351864, 0.06435309664786161}, 1e-14);
  expect_near(spectral_rgb(437.0), {0.24751925504869754, -0.23372197373444048, 1.805532924141336}, 1e-14);
  expect_near(spectral_rgb(700.0),
              {0.01179376903145982, 0.0025923402561034707, -0.0005644962148455632}, 1e-14);
  expect_near(spectral_normalization(), {0.7791787049298257, 0.9850284745174614, 1.0359134772345546},
              1e-13);
  const auto table = spectral_table();
  // One entry per nanometre from 400 to 700 with both ends included, so index 200 holds 600 nm.
  ASSERT_EQ(table.size(), 301u);
  EXPECT_EQ(table.front(), spectral_rgb(400.0));
  EXPECT_EQ(table[200], spectral_rgb(600.0));
  EXPECT_EQ(table.back(), spectral_rgb(700.0));
}

TEST(GemSpectral, FlatSpectrumAveragesToWhite) {
  // Three stratified wavelengths 100 nm apart, weighted by their colours and
  // normalised, average to white over many samples.
  const Vec3 k = spectral_normalization();
  Vec3 sum;
  const int samples = 2000;
  // Starts at 1 because sample 0 returns a fixed trio that is not spaced 100 nm apart.
  for (int s = 1; s <= samples; ++s) {
    const Vec3 l = sample_wavelengths(static_cast<std::uint32_t>(s));
    for (const double wavelength : {l.x, l.y, l.z}) {
      const Vec3 c = spectral_rgb(wavelength);
      sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
    }
  }
  // Each sample covers 300 nm with three wavelengths: 100 nm per wavelength.
  const double scale = 100.0 / samples / 100.0;
  // scale comes to 1/2000: the 100 nm each wavelength stands for cancels the 100 built into the
  // normalisation. The wide tolerance covers sampling error, not rounding.
  expect_near({sum.x * k.x * scale, sum.y * k.y * scale, sum.z * k.z * scale}, {1.0, 1.0, 1.0}, 0.01);
}

TEST(GemSampling, WavelengthsAndJitter) {
  // Sample 0 is the fixed trio that the cube trace below uses for its three channels.
  expect_near(sample_wavelengths(0), {650.0, 510.0, 475.0}, 0.0);
  // The first wavelength is 400 plus 100 times the fraction of s * 0.6180339887. For s = 7 the
  // product is 4.32624, which gives 432.624 nm; the other two follow at steps of 100 nm.
  expect_near(sample_wavelengths(1), {461.8033988749895, 561.8033988749895, 661.8033988749895}, 1e-12);
  expect_near(sample_wavelengths(7), {432.6237921249264, 532.6237921249265, 632.6237921249265}, 1e-12);
  EXPECT_EQ(sample_jitter(0), (std::array<double, 2>{0.0, 0.0}));
  // The offsets are the sample number's digits mirrored about the point, in base 2 for x and base
  // 3 for y, minus 0.5. Sample 5 is 101 in base 2, giving 0.625 - 0.5 = 0.125, and 12 in base 3,
  // giving 7/9 - 0.5 = 0.2778. Sample 0 would land on the corner (-0.5, -0.5) by this rule but
  // returns the pixel centre.
  const struct {
    std::uint32_t sample;
    double x, y;
  } jitters[] = {{1, 0.0, -0.16666666666666669},
                 {2, -0.25, 0.16666666666666663},
                 {3, 0.25, -0.3888888888888889},
                 {5, 0.125, 0.2777777777777777}};
  for (const auto& j : jitters) {
    SCOPED_TRACE(j.sample);
    EXPECT_NEAR(sample_jitter(j.sample)[0], j.x, 1e-15);
    EXPECT_NEAR(sample_jitter(j.sample)[1], j.y, 1e-15);
  }
}

TEST(GemToneMap, CurveSrgbAndBackdrop) {
  const struct {
    double x, expected;
  } curve[] = {{0.0, 0.0}, {0.18, 0.2668989203894968}, {1.0, 0.8037974683544302},
               {4.0, 0.9734171097148379}, {100.0, 1.0}, {-3.0, 0.0}};
  // The figures fit x(2.51x + 0.03) / (x(2.43x + 0.59) + 0.14): at 1 that is 2.54 / 3.16 = 0.8038.
  // At 100 the quotient is about 1.03, so the result needs its upper clamp.
  for (const auto& c : curve) EXPECT_NEAR(tonemap(c.x), c.expected, 1e-15) << c.x;
  // Infinity needs care of its own: put through the quotient it becomes NaN, and NaN maps to 0,
  // which would turn the brightest input black.
  EXPECT_EQ(tonemap(std::numeric_limits<double>::infinity()), 1.0);
  EXPECT_EQ(tonemap(std::nan("")), 0.0);
  const struct {
    double x, expected;
  } srgb[] = {{0.002, 0.025840000000000002}, {0.0031308, 0.040449936}, {0.5, 0.7353569830524495},
              {1.0, 1.0}, {7.0, 1.0}, {-1.0, 0.0}};
  // 0.0031308 is the end of the linear segment and still gives 12.92 * x = 0.040449936. Inputs
  // outside 0 to 1 are clamped.
  for (const auto& c : srgb) EXPECT_NEAR(encode_srgb(c.x), c.expected, 1e-15) << c.x;
  // A straight mix from the top colour to the bottom one: red is 0.09 - 0.25 * 0.062 = 0.0745.
  // Positions outside 0 to 1 take the nearer end.
  expect_near(backdrop(0.25), {0.0745, 0.083, 0.10149999999999999}, 1e-16);
  expect_near(backdrop(0.0), {0.09, 0.10, 0.122}, 0.0);
  expect_near(backdrop(1.0), {0.028, 0.032, 0.040}, 1e-16);
  EXPECT_EQ(backdrop(2.0), backdrop(1.0));
  EXPECT_EQ(backdrop(-1.0), backdrop(0.0));
}

// The emerald cube of reference_numbers.py: the pixel (40, 30) of a 96 x 96
// orthographic view enters through the top and is traced at each channel's
// wavelength under the studio rig.
TEST(GemTrace, CubeRayMatchesIndependentTrace) {
  SceneSnapshot scene;
  scene.camera.orthographic = true;
  scene.camera.eye = {3.0, 3.0, 2.5};
  scene.camera.ortho_height = 3.6;
  scene.display.width = 96;
  scene.display.height = 96;
  scene.mode = ViewMode::gem;
  GemPreview gem;
  // A plane is an outward normal and its distance from the origin, so six at 1.0 make a cube of
  // side 2. Their order matters, because facets are named by index from here on.
  gem.planes = std::make_shared<std::vector<FacetPlane>>(std::vector<FacetPlane>{
      {{1, 0, 0}, 1.0, "+x"}, {{-1, 0, 0}, 1.0, "-x"}, {{0, 1, 0}, 1.0, "+y"},
      {{0, -1, 0}, 1.0, "-y"}, {{0, 0, 1}, 1.0, "+z"}, {{0, 0, -1}, 1.0, "-z"}});
  gem.material = preview_material(*find_material("emerald"));
  gem.lighting = LightingModel::studio;
  gem.bounce_cap = 8;
  scene.gem = gem;

  const TraceInput input = trace_input(scene);
  // The caller adds the half that moves pixel (40, 30) to its centre; pixel_ray takes continuous
  // image coordinates.
  const Ray ray = pixel_ray(scene, 40.5, 30.5);
  const auto hit = enter(*gem.planes, ray.origin, ray.direction);
  ASSERT_TRUE(hit.has_value());
  // The pair holds the distance along the ray and the index of the plane crossed; 4 is "+z", the
  // top.
  EXPECT_NEAR(hit->first, 4.068350520907644, 1e-12);
  EXPECT_EQ(hit->second, 4u);
  const Vec3 point{ray.origin.x + ray.direction.x * hit->first,
                   ray.origin.y + ray.direction.y * hit->first,
                   ray.origin.z + ray.direction.z * hit->first};
  // The same entry is traced at three wavelengths. Dispersion gives each its own refractive index,
  // so the results differ slightly, with red rising from 0.002483 at 650 nm to 0.002506 at 475 nm.
  expect_near(trace(input, point, ray.direction, hit->second, 650.0),
              {0.0024825963920610153, 0.009448366530913879, 0.0038261180324335865}, 1e-14);
  expect_near(trace(input, point, ray.direction, hit->second, 510.0),
              {0.002499529980515385, 0.00946039155510814, 0.003842675181904465}, 1e-14);
  expect_near(trace(input, point, ray.direction, hit->second, 475.0),
              {0.002506229087064942, 0.009465154571040744, 0.003849215770396374}, 1e-14);
  // An entry plane that is not there traces nothing.
  expect_near(trace(input, point, ray.direction, 6, 650.0), {}, 0.0);
}

TEST(GemTrace, PixelRayOfAPerspectiveCamera) {
  SceneSnapshot scene;
  scene.camera.eye = {0.0, 0.0, 10.0};
  scene.camera.up = {0.0, 1.0, 0.0};
  scene.camera.fov_y = std::numbers::pi / 2.0;
  scene.display.width = 200;
  scene.display.height = 100;
  const Ray centre = pixel_ray(scene, 100.0, 50.0);
  expect_near(centre.origin, {0.0, 0.0, 10.0}, 0.0);
  expect_near(centre.direction, {0.0, 0.0, -1.0}, 1e-15);
  // The top-right corner: tan 45° up, aspect 2 to the right.
  const Ray corner = pixel_ray(scene, 200.0, 0.0);
  const double n = std::sqrt(1.0 + 1.0 + 4.0);
  // Before scaling the direction is (2, 1, -1), of length about 2.449. Image y grows downward, so
  // row 0 must give a positive y here.
  expect_near(corner.direction, {2.0 / n, 1.0 / n, -1.0 / n}, 1e-15);
}

}  // namespace
}  // namespace orvel::renderer::gem
