// Text names, semantic colours, the frame hash, overlay equality and the
// camera matrix.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/api/renderer.hpp"

namespace orvel::renderer {
namespace {

TEST(RendererNames, OutOfRangeValuesFallBack) {
  EXPECT_EQ(name(BackendKind::reference_cpu), "reference-cpu");
  EXPECT_EQ(name(BackendKind{0}), "unknown");
  EXPECT_EQ(name(BackendKind::gl), "gl");
  EXPECT_EQ(static_cast<std::uint32_t>(BackendKind::gl), 5u);
  EXPECT_EQ(name(BackendKind{6}), "unknown");
  EXPECT_EQ(name(LightingModel::contrast_scope_preview), "contrast-scope-preview");
  EXPECT_EQ(name(LightingModel{7}), "jeweler-spot");
  EXPECT_EQ(name(LightingModel{8}), "studio");
  EXPECT_EQ(name(DeviceState::stopped), "stopped");
  EXPECT_EQ(name(DeviceState{7}), "failed");
  EXPECT_EQ(name(DiagnosticCode::unsupported_conformance_operation),
            "unsupported_conformance_operation");
  EXPECT_EQ(name(DiagnosticCode{15}), "frame_failed");
}

// Golden colours from golden_numbers.py beside this test, which works them
// out in emulated single precision from the FNV-1a hash of the id.
TEST(SemanticColor, MatchesIndependentGoldens) {
  struct Case {
    const char* facet;
    bool selected;
    bool hovered;
    std::uint32_t hash;  // for the reader: the FNV-1a of the id
    Color color;
  };
  const Case cases[] = {
      {"facet.table", false, false, 0xb21cf3f6u,
       {0.7805882692337036f, 0.7741177082061768f, 0.3103921711444855f, 1.0f}},
      {"facet.table", true, false, 0xb21cf3f6u,
       {0.9456470608711243f, 0.7355294227600098f, 0.12964706122875214f, 1.0f}},
      {"facet.north", false, true, 0x028450edu, {0.18000000715255737f, 0.8799999952316284f, 1.0f, 1.0f}},
      // Selected wins over hovered.
      {"facet.north", true, true, 0x028450edu,
       {0.9879215955734253f, 0.7701177000999451f, 0.10658823698759079f, 1.0f}},
      // An empty id hashes nothing: 0x811c9dc5.
      {"", false, false, 0x811c9dc5u, {0.6749019622802734f, 0.5886274576187134f, 0.3103921711444855f, 1.0f}},
      {"facet.pavilion", false, false, 0xb895a4c2u,
       {0.6684314012527466f, 0.6037255525588989f, 0.5713725686073303f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.facet) + (c.selected ? " selected" : "") + (c.hovered ? " hovered" : ""));
    EXPECT_EQ(semantic_color(c.facet, c.selected, c.hovered), c.color);
  }
}

TEST(SemanticColor, StaysInItsBands) {
  for (int i = 0; i < 200; ++i) {
    const std::string id = "facet." + std::to_string(i);
    const Color plain = semantic_color(id, false, false);
    for (const float channel : {plain.r, plain.g, plain.b}) {
      EXPECT_GE(channel, 0.25f);
      EXPECT_LE(channel, 0.80f);
    }
    const Color picked = semantic_color(id, true, false);
    EXPECT_GE(picked.r, 0.78f);
    EXPECT_GE(picked.g, 0.6f);
    EXPECT_LE(picked.b, 0.22f);
  }
}

std::string hash_of(std::string_view text) {
  return hash_frame({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The published FNV-1a 64-bit test vectors.
TEST(HashFrame, PublishedVectors) {
  EXPECT_EQ(hash_of(""), "fnv1a64:cbf29ce484222325");
  EXPECT_EQ(hash_of("a"), "fnv1a64:af63dc4c8601ec8c");
  EXPECT_EQ(hash_of("foobar"), "fnv1a64:85944171f73967e8");
}

TEST(HashFrame, PadsToSixteenDigitsAndSeesEveryByte) {
  // Small hashes keep their leading zeros.
  const std::vector<std::uint8_t> zeros(4096, 0);
  const std::string hash = hash_frame(zeros);
  EXPECT_EQ(hash.size(), 8u + 16u);
  EXPECT_EQ(hash, hash_frame(zeros));
  std::vector<std::uint8_t> changed = zeros;
  changed.back() = 1;
  EXPECT_NE(hash_frame(changed), hash);
}

// A frame's hash is worked out when read: it follows bytes changed before
// the first read, a change announced with forget_hash after it, and two
// frames with the same bytes are equal whether or not either was read.
TEST(FrameHash, FollowsTheBytesWhenReadAndAfterForgetting) {
  ConformanceFrame frame;
  frame.width = 2;
  frame.height = 1;
  frame.rgba.assign(8, 7);
  const ConformanceFrame unread = frame;
  frame.rgba[3] = 9;
  EXPECT_EQ(frame.hash(), hash_frame(frame.rgba));
  const std::string before = frame.hash();
  frame.rgba[5] = 1;
  frame.forget_hash();
  EXPECT_EQ(frame.hash(), hash_frame(frame.rgba));
  EXPECT_NE(frame.hash(), before);

  ConformanceFrame same = unread;
  EXPECT_EQ(unread.hash(), hash_frame(unread.rgba));
  same.rgba = frame.rgba;
  EXPECT_EQ(same, frame);
  const ConformanceFrame copied = frame;
  EXPECT_EQ(copied.hash(), frame.hash());
  EXPECT_NE(unread, frame);
}

TEST(OverlayEquality, ComparesEveryFieldExactly) {
  Overlay a;
  a.id = "axis";
  a.points = {{0.0, 0.0, 1.0}};
  a.color = {0.3f, 0.8f, 1.0f, 1.0f};
  a.width = 1.0f;
  Overlay b = a;
  EXPECT_EQ(a, b);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &b.width, sizeof bits);
  ++bits;
  std::memcpy(&b.width, &bits, sizeof bits);
  EXPECT_NE(a, b);
  b = a;
  b.points[0].z = std::nextafter(1.0, 2.0);
  EXPECT_NE(a, b);
  b = a;
  b.subject = "facet.table";
  EXPECT_NE(a, b);
  EXPECT_NE(std::vector<Overlay>{a}, (std::vector<Overlay>{a, a}));
}

// Applies the column-major matrix to a model point; returns clip x, y, z, w.
std::array<double, 4> apply(const std::array<float, 16>& m, const Vec3& p) {
  std::array<double, 4> out{};
  for (int row = 0; row < 4; ++row) {
    out[row] = m[0 * 4 + row] * p.x + m[1 * 4 + row] * p.y + m[2 * 4 + row] * p.z + m[3 * 4 + row];
  }
  return out;
}

TEST(ViewProjection, MapsNearToZeroFarToOneAndTheTargetToTheCentre) {
  for (const bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    Camera camera;
    camera.orthographic = orthographic;
    camera.eye = {0.0, -10.0, 0.0};
    camera.target = {0.0, 0.0, 0.0};
    camera.up = {0.0, 0.0, 1.0};
    camera.near = 1.0;
    camera.far = 21.0;
    camera.ortho_height = 4.0;
    const auto m = view_projection(camera, 2.0);
    const auto at_near = apply(m, {0.0, -9.0, 0.0});
    const auto at_far = apply(m, {0.0, 11.0, 0.0});
    const auto at_target = apply(m, {0.0, 0.0, 0.0});
    EXPECT_NEAR(at_near[2] / at_near[3], 0.0, 1e-6);
    EXPECT_NEAR(at_far[2] / at_far[3], 1.0, 1e-6);
    EXPECT_NEAR(at_target[0] / at_target[3], 0.0, 1e-6);
    EXPECT_NEAR(at_target[1] / at_target[3], 0.0, 1e-6);
    // Right of the view is +x, up is +y; the aspect squeezes x.
    const auto right_up = apply(m, {1.0, 0.0, 1.0});
    EXPECT_GT(right_up[0] / right_up[3], 0.0);
    EXPECT_GT(right_up[1] / right_up[3], 0.0);
    if (orthographic) {
      EXPECT_NEAR(right_up[0], 1.0 / (2.0 * 2.0), 1e-6);
      EXPECT_NEAR(right_up[1], 1.0 / 2.0, 1e-6);
    } else {
      const double k = 1.0 / std::tan(camera.fov_y / 2.0);
      EXPECT_NEAR(right_up[0] / right_up[3], k / 2.0 / 10.0, 1e-6);
      EXPECT_NEAR(right_up[1] / right_up[3], k / 10.0, 1e-6);
    }
  }
}

TEST(ViewProjection, DegenerateCameraGivesNoNaN) {
  Camera camera;
  camera.eye = {0.0, 0.0, 5.0};
  camera.target = {0.0, 0.0, 0.0};
  camera.up = {0.0, 0.0, 1.0};  // parallel to the view
  for (const float v : view_projection(camera, 1.0)) EXPECT_FALSE(std::isnan(v));
}

}  // namespace
}  // namespace orvel::renderer
