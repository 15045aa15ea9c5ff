#pragma once

// The vocabulary every renderer speaks: the immutable scene a caller hands
// over, the abstract backend that draws it, what a backend reports back, the
// renderer's own diagnostic record, the semantic facet colours, the frame
// hash, the checks every backend applies to a scene before drawing it, the
// selection outline and the camera matrix.
//
// A scene is built once, shared as a pointer to const and never changed, so
// every function here may be called from any thread on a scene that nobody
// changes. Backends recognise the same scene by its pointer, not its contents.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry.hpp"

namespace orvel::renderer {

// A point or direction in the stone's model space, in the length units of the
// stone (z along the stone's axis, positive towards the crown). It is the
// stone frame's own vector, with its arithmetic, so a reconstructed stone's
// points and normals go into a scene as they are.
using geometry::Vec3;

// v over its length; the zero vector (never NaN) when the length is not
// above 0, as for a degenerate camera or triangle.
inline Vec3 normalized(const Vec3& v) noexcept {
  const double length = geometry::length(v);
  if (!(length > 0.0)) return {};
  return geometry::divided(v, length);
}

// Nominally 0 to 1 per component.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  friend bool operator==(const Color&, const Color&) = default;
};

struct Vertex {
  Vec3 position;
  Vec3 normal;  // the outward normal of the facet the vertex belongs to

  friend bool operator==(const Vertex&, const Vertex&) = default;
};

// Counter-clockwise seen from outside the stone; `facet` is the text of the
// facet's semantic id, shared by every triangle of that facet.
struct Triangle {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::string facet;

  friend bool operator==(const Triangle&, const Triangle&) = default;
};

struct MeshSnapshot {
  std::uint64_t revision = 0;  // the revision the mesh was built from; not checked
  std::vector<Vertex> vertices;
  std::vector<Triangle> triangles;

  friend bool operator==(const MeshSnapshot&, const MeshSnapshot&) = default;
};

// Right-handed; depth 0 at the near plane and 1 at the far plane.
struct Camera {
  bool orthographic = false;
  Vec3 eye{3.0, 3.0, 3.0};
  Vec3 target{0.0, 0.0, 0.0};
  Vec3 up{0.0, 0.0, 1.0};
  double fov_y = 0.7853981633974483;  // vertical field of view, radians
  double ortho_height = 3.0;          // full height of the orthographic volume
  double near = 0.01;
  double far = 1000.0;

  friend bool operator==(const Camera&, const Camera&) = default;
};

struct DisplaySettings {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  double scale = 1.0;  // points to pixels
  Color clear{0.035f, 0.045f, 0.06f, 1.0f};

  friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// The flat colour of one facet in the engineering view.
struct FacetStyle {
  std::string facet;
  Color color;

  friend bool operator==(const FacetStyle&, const FacetStyle&) = default;
};

// The facet's half-space: the stone lies where normal·p <= offset.
struct FacetPlane {
  Vec3 normal;
  double offset = 0.0;
  std::string facet;

  friend bool operator==(const FacetPlane&, const FacetPlane&) = default;
};

struct GemMaterial {
  std::string key;                // display name, for example "Diamond"
  double refractive_index = 1.5;  // at the sodium D line
  double dispersion = 0.0;        // B-G
  Color tint{1.0f, 1.0f, 1.0f, 1.0f};
  double path_scale = 1.0;  // the path length over which a tint channel is the transmittance

  friend bool operator==(const GemMaterial&, const GemMaterial&) = default;
};

enum class LightingModel : std::uint32_t {
  studio = 0,
  iso_preview = 1,
  cos_preview = 2,
  sc2_preview = 3,
  rnd_preview = 4,
  angular_return_preview = 5,
  contrast_scope_preview = 6,
  jeweler_spot = 7,
};

struct GemPreview {
  std::shared_ptr<const std::vector<FacetPlane>> planes;
  GemMaterial material;
  LightingModel lighting = LightingModel::studio;
  double head_shadow = 0.0;  // half angle of the viewer's head shadow, radians
  std::uint32_t bounce_cap = 8;
  double exposure = 1.0;
  std::uint32_t samples = 1;
};

enum class ViewMode : std::uint32_t {
  semantic = 0,
  engineering = 1,
  gem = 2,
};

enum class OverlayKind : std::uint32_t {
  polyline = 0,
  measurement = 1,
  marker = 2,
  label = 3,
};

struct Overlay {
  OverlayKind kind = OverlayKind::polyline;
  std::string id;
  std::string subject;  // the semantic id the overlay refers to
  std::vector<Vec3> points;
  std::string text;
  Color color;
  float width = 1.0f;

  // Every field exactly, the width's last bit included.
  friend bool operator==(const Overlay&, const Overlay&) = default;
};

struct SceneSnapshot {
  std::uint64_t sequence = 0;
  std::shared_ptr<const MeshSnapshot> mesh;
  Camera camera;
  DisplaySettings display;
  std::vector<std::string> selected;
  std::optional<std::string> hovered;
  std::vector<Overlay> overlays;
  ViewMode mode = ViewMode::semantic;
  std::shared_ptr<const std::vector<FacetStyle>> facet_styles;
  std::optional<GemPreview> gem;
};

enum class DeviceState : std::uint32_t {
  uninitialized = 0,
  ready = 1,
  degraded = 2,
  lost = 3,
  recovering = 4,
  failed = 5,
  stopped = 6,
};

enum class BackendKind : std::uint32_t {
  unknown = 0,
  d3d12 = 1,
  metal = 2,
  vulkan = 3,
  reference_cpu = 4,
  gl = 5,  // OpenGL and OpenGL ES; added last so no earlier value moves
};

enum class DiagnosticCode : std::uint32_t {
  invalid_input = 0,
  initialization_failed = 1,
  backend_unavailable = 2,
  adapter_not_found = 3,
  adapter_selected = 4,
  device_request_failed = 5,
  device_lost = 6,
  out_of_memory = 7,
  surface_lost = 8,
  frame_failed = 9,
  readback_failed = 10,
  recovery_started = 11,
  recovery_succeeded = 12,
  recovery_failed = 13,
  unsupported_conformance_operation = 14,
};

// The severities of the system's diagnostics, as numbers.
inline constexpr std::uint32_t severity_note = 0;
inline constexpr std::uint32_t severity_warning = 1;
inline constexpr std::uint32_t severity_error = 2;

struct DiagnosticField {
  std::string name;
  std::string value;

  friend bool operator==(const DiagnosticField&, const DiagnosticField&) = default;
};

// The renderer's own finding, apart from the system-wide diagnostic: it
// carries the fixed sentence of its source and the backend's identity.
struct Diagnostic {
  DiagnosticCode code = DiagnosticCode::invalid_input;
  std::uint32_t severity = severity_error;
  std::string stage;    // the operation, or for validation the scene part
  std::string message;  // a fixed sentence per source
  BackendKind backend = BackendKind::unknown;
  std::string adapter;
  std::string driver;
  std::string reason;  // the specific cause
  bool recoverable = false;
  std::vector<DiagnosticField> fields;

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

template <typename T>
using Result = std::expected<T, std::vector<Diagnostic>>;

struct RenderStatus {
  DeviceState state = DeviceState::uninitialized;
  BackendKind backend = BackendKind::unknown;
  std::string backend_name;
  std::string adapter;
  std::string driver;
  std::uint64_t frames_submitted = 0;
  std::uint64_t frames_completed = 0;
  bool available = false;  // a backend stands behind the status
  bool fallback = false;   // the status describes a fallback rendering
  std::uint32_t samples_accumulated = 0;
  std::uint32_t samples_target = 0;
  std::vector<Diagnostic> diagnostics;

  friend bool operator==(const RenderStatus&, const RenderStatus&) = default;
};

// A rendered frame: rows from the top, four bytes per pixel (red, green,
// blue, alpha), no padding.
struct ConformanceFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  // hash_frame(rgba), worked out when first read and kept: most frames are
  // only shown, and only captures and checks read it. Whoever changes rgba
  // after reading it forgets it. Like the bytes, not for two threads at once.
  const std::string& hash() const;
  void forget_hash() { hash_.clear(); }

  friend bool operator==(const ConformanceFrame& a, const ConformanceFrame& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
  }

 private:
  mutable std::string hash_;  // empty until read
};

struct FrameResult {
  RenderStatus status;
  std::optional<ConformanceFrame> frame;  // only when the render captured
};

// Pixel coordinates in the last rendered frame, origin top left.
struct PickQuery {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

struct PickResult {
  std::string facet;
  std::uint32_t triangle = 0;  // index into the mesh's triangle list
  Vec3 point;
  double depth = 0.0;

  friend bool operator==(const PickResult&, const PickResult&) = default;
};

enum class ConformanceFault : std::uint32_t {
  device_loss = 0,
};

// What every renderer implements. Callers initialise once, then render, pick
// (on the last rendered frame) and resize as often as they like, and shut
// down last; initialise may be called again after a loss or a failure.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual Result<RenderStatus> initialize(const DisplaySettings& settings) = 0;
  virtual Result<RenderStatus> resize(const DisplaySettings& settings) = 0;
  virtual Result<FrameResult> render(std::shared_ptr<const SceneSnapshot> scene,
                                     bool capture) = 0;
  virtual Result<std::optional<PickResult>> pick(PickQuery query) const = 0;
  virtual Result<RenderStatus> inject_conformance_fault(ConformanceFault fault) = 0;
  virtual void shutdown() = 0;

 protected:
  Backend() = default;
  Backend(const Backend&) = default;
  Backend(Backend&&) = default;
  Backend& operator=(const Backend&) = default;
  Backend& operator=(Backend&&) = default;
};

// Text names; a value outside its table gives the table's fallback
// ("unknown", "studio", "failed", "frame_failed").
std::string_view name(BackendKind kind) noexcept;
std::string_view name(LightingModel model) noexcept;
std::string_view name(DeviceState state) noexcept;
std::string_view name(DiagnosticCode code) noexcept;

// The colour of a facet without a style: a stable mid-tone per facet id, a
// warm yellow to amber when selected (which wins over hovered), a fixed cyan
// when hovered.
Color semantic_color(std::string_view facet, bool selected, bool hovered) noexcept;

// "fnv1a64:" and the 64-bit FNV-1a hash of the bytes as 16 lowercase
// hexadecimal digits: the same on every run and platform.
std::string hash_frame(std::span<const std::uint8_t> bytes);

// One edge of a selected facet's visible outline, in model space.
struct OutlineSegment {
  Vec3 start;
  Vec3 end;

  friend bool operator==(const OutlineSegment&, const OutlineSegment&) = default;
};

// One diagnostic per broken rule, in rule order; empty for valid input. A
// backend fails a render with exactly these.
std::vector<Diagnostic> validate(const MeshSnapshot& mesh);
std::vector<Diagnostic> validate(const SceneSnapshot& scene);

// The outline edges of the selected facets that face the camera, facet by
// facet in mesh order, each facet's edges by ascending vertex pair.
std::vector<OutlineSegment> selection_outline(const SceneSnapshot& scene);

// The camera's projection times its view, right-handed with depth 0 at the
// near plane and 1 at the far plane, as 16 floats in column-major order.
// Kept with the scene types so that every backend and the gem reference
// build the same matrix without one of them depending on another.
std::array<float, 16> view_projection(const Camera& camera, double aspect) noexcept;

}  // namespace orvel::renderer
