// The CPU reference backend: flat semantic colours, one-pixel overlays, the
// selection outline, a depth and a pick record per pixel, and a hash of every
// frame. Every step runs in a fixed order on doubles, so a scene always gives
// the same bytes.
#include <algorithm>
#include <cmath>
#include <new>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "renderer/conformance/conformance.hpp"

namespace orvel::renderer::conformance {

namespace {

namespace inst = orvel::instrumentation;

consteval inst::ScopeId scope_named(std::string_view name) {
  for (const inst::ScopeDescriptor& entry : inst::registered_scopes) {
    if (entry.name == name) return entry.id;
  }
  throw "scope is not registered";
}

consteval inst::MetricId metric_named(std::string_view name) {
  for (const inst::MetricDescriptor& entry : inst::registered_metrics) {
    if (entry.name == name) return entry.id;
  }
  throw "metric is not registered";
}

constexpr inst::ScopeId initialize_scope = scope_named("renderer.reference_cpu.initialize");
constexpr inst::ScopeId recovery_scope = scope_named("renderer.reference_cpu.recovery");
constexpr inst::ScopeId render_scope = scope_named("renderer.reference_cpu.render");
constexpr inst::ScopeId readback_scope = scope_named("renderer.reference_cpu.readback");
constexpr inst::MetricId submitted_metric =
    metric_named("scene.renderer.reference_cpu.submitted_count");
constexpr inst::MetricId scene_completed_metric =
    metric_named("scene.renderer.reference_cpu.completed_count");
constexpr inst::MetricId frame_completed_metric =
    metric_named("frame.renderer.reference_cpu.completed_count");
constexpr inst::MetricId vertex_gauge = metric_named("resource.renderer.reference_cpu.scene_vertex_count");
constexpr inst::MetricId triangle_gauge =
    metric_named("resource.renderer.reference_cpu.scene_triangle_count");
constexpr inst::MetricId scene_bytes_gauge =
    metric_named("resource.renderer.reference_cpu.scene_owned_bytes");
constexpr inst::MetricId frame_bytes_gauge =
    metric_named("resource.renderer.reference_cpu.frame_rgba8_bytes");

constexpr std::string_view adapter_text = "deterministic software reference";

// The largest frame drawn: 16384 x 16384 pixels, 4 GiB of colour, depth and
// pick buffers. A valid scene may ask for up to 2^32 - 1 pixels each way,
// whose buffers could not be allocated, and whose byte count would not even
// fit in 64 bits.
constexpr std::uint64_t max_frame_pixels = 16384ull * 16384ull;

Diagnostic own(DiagnosticCode code, std::uint32_t severity, std::string stage,
               std::string message, std::string reason, bool recoverable) {
  Diagnostic d;
  d.code = code;
  d.severity = severity;
  d.stage = std::move(stage);
  d.message = std::move(message);
  d.backend = BackendKind::reference_cpu;
  d.reason = std::move(reason);
  d.recoverable = recoverable;
  return d;
}

Diagnostic lost_diagnostic() {
  Diagnostic d = own(DiagnosticCode::device_lost, severity_error, "device",
                     "The renderer device was lost.", "conformance fault injection", true);
  d.adapter = std::string(adapter_text);
  d.fields.push_back({"fault", "device_loss"});
  return d;
}

Diagnostic not_initialized(std::string stage) {
  return own(DiagnosticCode::initialization_failed, severity_error, std::move(stage),
             "The renderer has not been initialized.", "invalid lifecycle state", false);
}

template <typename T>
Result<T> fail(Diagnostic diagnostic) {
  return std::unexpected(std::vector<Diagnostic>{std::move(diagnostic)});
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  return a > limit - b ? limit : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  if (a != 0 && b > limit / a) return limit;
  return a * b;
}

// The logical bytes a scene holds, as the scene-bytes gauge reports them.
std::uint64_t scene_bytes(const SceneSnapshot& scene) {
  std::uint64_t total = 456;
  const MeshSnapshot& mesh = *scene.mesh;
  total = saturating_add(total, saturating_mul(48, mesh.vertices.size()));
  total = saturating_add(total, saturating_mul(40, mesh.triangles.size()));
  for (const Triangle& t : mesh.triangles) total = saturating_add(total, t.facet.size());
  total = saturating_add(total, saturating_mul(24, scene.selected.size()));
  for (const std::string& id : scene.selected) total = saturating_add(total, id.size());
  if (scene.hovered) total = saturating_add(total, scene.hovered->size());
  total = saturating_add(total, saturating_mul(128, scene.overlays.size()));
  for (const Overlay& o : scene.overlays) {
    total = saturating_add(total, o.id.size());
    total = saturating_add(total, o.subject.size());
    total = saturating_add(total, o.text.size());
    total = saturating_add(total, saturating_mul(24, o.points.size()));
  }
  return total;
}

using geometry::cross;
using geometry::dot;
using geometry::subtract;

struct Projected {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// The camera's basis and the frame's extent, worked out once per render.
class Projector {
 public:
  Projector(const Camera& camera, const DisplaySettings& display)
      : camera_(camera),
        forward_(normalized(subtract(camera.target, camera.eye))),
        right_(normalized(cross(forward_, camera.up))),
        up_(cross(right_, forward_)),
        width_(display.width),
        height_(display.height),
        tan_half_(std::tan(camera.fov_y / 2.0)) {}

  // Pixel coordinates (0 at the left and top edges, width - 1 and height - 1
  // at the right and bottom edges) and depth; nothing in front of the near
  // plane or beyond the far plane of a perspective camera. A point whose
  // coordinates come out non-finite (a degenerate but valid camera) is not
  // projected either, so no pixel loop ever meets a NaN.
  std::optional<Projected> operator()(const Vec3& point) const {
    const Vec3 d = subtract(point, camera_.eye);
    const double z = dot(d, forward_);
    double h = 0.0;
    if (camera_.orthographic) {
      h = camera_.ortho_height / 2.0;
    } else {
      if (z <= camera_.near || z >= camera_.far) return std::nullopt;
      h = z * tan_half_;
    }
    const double aspect = width_ / height_;
    const double x = (0.5 + 0.5 * dot(d, right_) / (h * aspect)) * (width_ - 1.0);
    const double y = (0.5 - 0.5 * dot(d, up_) / h) * (height_ - 1.0);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return std::nullopt;
    return Projected{x, y, z};
  }

 private:
  Camera camera_;
  Vec3 forward_;
  Vec3 right_;
  Vec3 up_;
  double width_;
  double height_;
  double tan_half_;
};

// Barycentric weights of a pixel centre; empty when it lies outside.
std::optional<std::array<double, 3>> weights_at(const Projected& p0, const Projected& p1,
                                                const Projected& p2, double area, double px,
                                                double py) {
  const double w0 = ((p2.y - p1.y) * (px - p1.x) - (p2.x - p1.x) * (py - p1.y)) / area;
  if (w0 < 0.0) return std::nullopt;
  const double w1 = ((p0.y - p2.y) * (px - p2.x) - (p0.x - p2.x) * (py - p2.y)) / area;
  if (w1 < 0.0) return std::nullopt;
  const double w2 = 1.0 - w0 - w1;
  if (w2 < 0.0) return std::nullopt;
  return std::array<double, 3>{w0, w1, w2};
}

double triangle_area(const Projected& p0, const Projected& p1, const Projected& p2) {
  return (p2.x - p0.x) * (p1.y - p0.y) - (p2.y - p0.y) * (p1.x - p0.x);
}

// The inclusive pixel range [first, last] covered by [low, high] within
// [0, extent - 1]; empty when none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> span_of(double low, double high,
                                                               std::uint32_t extent) {
  const double first = std::max(0.0, std::floor(low));
  const double last = std::min(static_cast<double>(extent) - 1.0, std::ceil(high));
  if (!(first <= last)) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
}

}  // namespace

std::array<std::uint8_t, 4> to_rgba8(Color color) noexcept {
  const auto byte = [](float channel) {
    const float c = channel > 0.0f ? std::min(channel, 1.0f) : 0.0f;  // NaN counts as 0
    return static_cast<std::uint8_t>(std::round(c * 255.0f));
  };
  return {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

class ReferenceBackend::Impl {
 public:
  explicit Impl(inst::Context context) : context_(std::move(context)) {
    status_.state = DeviceState::uninitialized;
    status_.backend = BackendKind::reference_cpu;
    status_.backend_name = "reference-cpu";
    status_.adapter = std::string(adapter_text);
    status_.driver = std::string(harness_tag);
    status_.available = true;
    status_.fallback = true;
  }

  Result<RenderStatus> initialize(const DisplaySettings& settings) {
    const bool recovering = status_.state == DeviceState::lost;
    inst::Span span(context_, recovering ? recovery_scope : initialize_scope);
    // A subnormal positive scale is accepted.
    if (settings.width == 0 || settings.height == 0 || !std::isfinite(settings.scale) ||
        !(settings.scale > 0.0)) {
      span.set_outcome(false);
      return fail<RenderStatus>(own(DiagnosticCode::invalid_input, severity_error, "initialize",
                                    "Display settings are invalid.",
                                    "zero extent or invalid scale factor", false));
    }
    settings_ = settings;
    status_.state = DeviceState::ready;
    status_.diagnostics.clear();
    if (recovering) {
      Diagnostic note = own(DiagnosticCode::recovery_succeeded, severity_note, "initialize",
                            "The renderer recovered after device loss.", "", true);
      note.adapter = status_.adapter;
      status_.diagnostics.push_back(std::move(note));
    }
    span.set_outcome(true);
    return status_;
  }

  Result<RenderStatus> resize(const DisplaySettings& settings) {
    // Only a lost backend is recoverable; one never set up or shut down
    // must be initialised, or a caller recovering from losses would loop.
    if (status_.state == DeviceState::lost) return fail<RenderStatus>(lost_diagnostic());
    if (status_.state != DeviceState::ready) return fail<RenderStatus>(not_initialized("resize"));
    if (settings.width == 0 || settings.height == 0) {
      return fail<RenderStatus>(own(DiagnosticCode::invalid_input, severity_error, "resize",
                                    "A renderer extent cannot be zero.", "zero extent", false));
    }
    // The frame takes its size from the next scene; nothing else changes.
    settings_ = settings;
    return status_;
  }

  Result<FrameResult> render(std::shared_ptr<const SceneSnapshot> scene, bool capture) {
    inst::Span span(context_, render_scope);
    auto refuse = [&span](std::vector<Diagnostic> diagnostics) -> Result<FrameResult> {
      span.set_outcome(false);
      return std::unexpected(std::move(diagnostics));
    };
    if (status_.state == DeviceState::lost) return refuse({lost_diagnostic()});
    if (status_.state != DeviceState::ready) return refuse({not_initialized("render")});
    if (!scene) {
      return refuse({own(DiagnosticCode::invalid_input, severity_error, "render",
                         "The immutable scene snapshot is null.", "null scene", false)});
    }
    if (std::vector<Diagnostic> findings = validate(*scene); !findings.empty()) {
      return refuse(std::move(findings));
    }
    // Room for the frame is made before anything changes, so a frame that
    // does not fit fails like any other refused render.
    if (!reserve(scene->display)) {
      return refuse({own(DiagnosticCode::out_of_memory, severity_error, "render",
                         "The frame does not fit in memory.", "frame too large", false)});
    }

    inst::Counter(context_, submitted_metric).add(1);
    ++status_.frames_submitted;
    inst::Gauge(context_, vertex_gauge).set(static_cast<double>(scene->mesh->vertices.size()));
    inst::Gauge(context_, triangle_gauge).set(static_cast<double>(scene->mesh->triangles.size()));
    inst::Gauge(context_, scene_bytes_gauge).set(static_cast<double>(scene_bytes(*scene)));

    scene_ = std::move(scene);
    settings_ = scene_->display;
    draw();
    inst::Gauge(context_, frame_bytes_gauge).set(static_cast<double>(frame_.rgba.size()));

    FrameResult result;
    if (capture) {
      inst::Span readback(context_, readback_scope);
      result.frame = frame_;
    }
    ++status_.frames_completed;
    inst::Counter(context_, scene_completed_metric).add(1);
    inst::Counter(context_, frame_completed_metric).add(1);
    result.status = status_;
    span.set_outcome(true);
    return result;
  }

  Result<std::optional<PickResult>> pick(PickQuery query) const {
    if (status_.state == DeviceState::lost) return fail<std::optional<PickResult>>(lost_diagnostic());
    if (!scene_ || query.x >= frame_.width || query.y >= frame_.height) {
      return fail<std::optional<PickResult>>(
          own(DiagnosticCode::invalid_input, severity_error, "pick",
              "Pick coordinates are outside the rendered frame.", "out-of-range pixel", false));
    }
    const std::size_t pixel = static_cast<std::size_t>(query.y) * frame_.width + query.x;
    const std::uint32_t index = pick_triangle_[pixel];
    if (index == no_triangle) return std::optional<PickResult>{};
    return std::optional<PickResult>{record_at(index, query.x, query.y, depth_[pixel])};
  }

  Result<RenderStatus> inject_conformance_fault(ConformanceFault fault) {
    if (fault == ConformanceFault::device_loss) {
      status_.state = DeviceState::lost;
      status_.diagnostics = {lost_diagnostic()};
    }
    return status_;
  }

  void shutdown() {
    for (const inst::MetricId gauge :
         {vertex_gauge, triangle_gauge, scene_bytes_gauge, frame_bytes_gauge}) {
      inst::Gauge(context_, gauge).set(0.0);
    }
    scene_.reset();
    frame_ = ConformanceFrame{};
    std::vector<double>().swap(depth_);
    std::vector<std::uint32_t>().swap(pick_triangle_);
    status_.state = DeviceState::stopped;
  }

 private:
  static constexpr std::uint32_t no_triangle = std::numeric_limits<std::uint32_t>::max();

  // Reserves the buffers of a frame of the display's size; false when it is
  // larger than the largest frame drawn or cannot be allocated. The buffers'
  // contents are untouched either way.
  bool reserve(const DisplaySettings& display) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(display.width) * display.height;
    if (pixels > max_frame_pixels) return false;
    try {
      frame_.rgba.reserve(pixels * 4);
      depth_.reserve(pixels);
      pick_triangle_.reserve(pixels);
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
    return true;
  }

  void draw() {
    const SceneSnapshot& scene = *scene_;
    const std::uint32_t width = settings_.width;
    const std::uint32_t height = settings_.height;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    frame_.width = width;
    frame_.height = height;
    frame_.forget_hash();
    frame_.rgba.resize(pixels * 4);
    const std::array<std::uint8_t, 4> clear = to_rgba8(settings_.clear);
    for (std::size_t i = 0; i < pixels; ++i) std::copy(clear.begin(), clear.end(), &frame_.rgba[i * 4]);
    depth_.assign(pixels, std::numeric_limits<double>::infinity());
    pick_triangle_.assign(pixels, no_triangle);

    const Projector project(scene.camera, settings_);
    draw_triangles(scene, project);
    draw_overlays(scene, project);
    draw_outline(scene, project);
  }

  void put(std::uint32_t column, std::uint32_t row, const std::array<std::uint8_t, 4>& color) {
    const std::size_t at = (static_cast<std::size_t>(row) * settings_.width + column) * 4;
    std::copy(color.begin(), color.end(), &frame_.rgba[at]);
  }

  void draw_triangles(const SceneSnapshot& scene, const Projector& project) {
    const MeshSnapshot& mesh = *scene.mesh;
    // Triangles of one facet usually follow each other: keep the last colour.
    std::string_view last_facet;
    std::array<std::uint8_t, 4> color{};
    bool have_color = false;
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
      const Triangle& t = mesh.triangles[i];
      const auto p0 = project(mesh.vertices[t.a].position);
      const auto p1 = project(mesh.vertices[t.b].position);
      const auto p2 = project(mesh.vertices[t.c].position);
      if (!p0 || !p1 || !p2) continue;  // no clipping: the triangle goes whole
      const double area = triangle_area(*p0, *p1, *p2);
      if (std::abs(area) < 1e-12) continue;
      if (!have_color || t.facet != last_facet) {
        const bool selected =
            std::find(scene.selected.begin(), scene.selected.end(), t.facet) != scene.selected.end();
        const bool hovered = scene.hovered && *scene.hovered == t.facet;
        color = to_rgba8(renderer::semantic_color(t.facet, selected, hovered));
        last_facet = t.facet;
        have_color = true;
      }
      const auto rows = span_of(std::min({p0->y, p1->y, p2->y}), std::max({p0->y, p1->y, p2->y}),
                                settings_.height);
      const auto columns = span_of(std::min({p0->x, p1->x, p2->x}),
                                   std::max({p0->x, p1->x, p2->x}), settings_.width);
      if (!rows || !columns) continue;
      for (std::uint32_t row = rows->first; row <= rows->second; ++row) {
        const double py = row + 0.5;
        for (std::uint32_t column = columns->first; column <= columns->second; ++column) {
          const auto w = weights_at(*p0, *p1, *p2, area, column + 0.5, py);
          if (!w) continue;
          const double depth = (*w)[0] * p0->z + (*w)[1] * p1->z + (*w)[2] * p2->z;
          const std::size_t pixel = static_cast<std::size_t>(row) * settings_.width + column;
          // Of two surfaces at equal depth the earlier triangle keeps the pixel.
          if (!(depth < depth_[pixel])) continue;
          depth_[pixel] = depth;
          pick_triangle_[pixel] = static_cast<std::uint32_t>(i);
          put(column, row, color);
        }
      }
    }
  }

  // The pick record of a pixel. The buffer keeps only the triangle's index
  // and the depth, since a record with its facet text per pixel would cost a
  // string copy for every pixel drawn; the weights and the point are worked
  // out again here by the same arithmetic as during the render, so the
  // record is the one the render would have stored.
  PickResult record_at(std::uint32_t index, std::uint32_t column, std::uint32_t row,
                       double depth) const {
    const MeshSnapshot& mesh = *scene_->mesh;
    const Triangle& t = mesh.triangles[index];
    // The scene's own display: a resize since the render must not move it.
    const Projector project(scene_->camera, scene_->display);
    const Vec3& pa = mesh.vertices[t.a].position;
    const Vec3& pb = mesh.vertices[t.b].position;
    const Vec3& pc = mesh.vertices[t.c].position;
    const auto p0 = project(pa);
    const auto p1 = project(pb);
    const auto p2 = project(pc);
    PickResult record;
    record.facet = t.facet;
    record.triangle = index;
    record.depth = depth;
    if (p0 && p1 && p2) {
      const double area = triangle_area(*p0, *p1, *p2);
      if (const auto w = weights_at(*p0, *p1, *p2, area, column + 0.5, row + 0.5)) {
        const auto [w0, w1, w2] = *w;
        record.point = {w0 * pa.x + w1 * pb.x + w2 * pc.x, w0 * pa.y + w1 * pb.y + w2 * pc.y,
                        w0 * pa.z + w1 * pb.z + w2 * pc.z};
      }
    }
    return record;
  }

  void draw_overlays(const SceneSnapshot& scene, const Projector& project) {
    const double width = settings_.width;
    const double height = settings_.height;
    for (const Overlay& overlay : scene.overlays) {
      if (overlay.points.empty()) continue;
      const std::array<std::uint8_t, 4> color = to_rgba8(overlay.color);
      if (overlay.kind == OverlayKind::marker || overlay.kind == OverlayKind::label) {
        const auto p = project(overlay.points.front());
        if (!p || p->x < 0.0 || p->y < 0.0) continue;
        const double column = std::round(p->x);
        const double row = std::round(p->y);
        if (column < width && row < height) {
          put(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), color);
        }
        continue;
      }
      for (std::size_t k = 0; k + 1 < overlay.points.size(); ++k) {
        const auto a = project(overlay.points[k]);
        const auto b = project(overlay.points[k + 1]);
        if (a && b) draw_line(*a, *b, color);
      }
    }
  }

  // Steps k = 0..n at t = k / n along the segment, n the larger pixel
  // distance along an axis. Only the steps whose pixel can fall inside the
  // frame are visited, so a segment that reaches far outside the frame costs
  // no more than one that stays inside; each visited step is tested exactly.
  void draw_line(const Projected& a, const Projected& b, const std::array<std::uint8_t, 4>& color) {
    const double width = settings_.width;
    const double height = settings_.height;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double span = std::max(std::abs(dx), std::abs(dy));
    const double limit = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
    const std::uint32_t n = static_cast<std::uint32_t>(std::min(span, limit));
    // Rounded halves go away from zero: a pixel is inside for x in
    // (-0.5, width - 0.5) and y in (-0.5, height - 0.5).
    double low = 0.0;
    double high = 1.0;
    const auto narrow = [&low, &high](double start, double delta, double extent) {
      if (delta == 0.0) {
        if (!(start > -0.5 && start < extent - 0.5)) high = -1.0;
        return;
      }
      const double t0 = (-0.5 - start) / delta;
      const double t1 = (extent - 0.5 - start) / delta;
      low = std::max(low, std::min(t0, t1));
      high = std::min(high, std::max(t0, t1));
    };
    narrow(a.x, dx, width);
    narrow(a.y, dy, height);
    if (low > high) return;
    const double steps = n;
    const std::uint64_t first =
        static_cast<std::uint64_t>(std::max(0.0, std::floor(low * steps) - 2.0));
    const std::uint64_t last =
        static_cast<std::uint64_t>(std::min(steps, std::ceil(high * steps) + 2.0));
    for (std::uint64_t k = first; k <= last; ++k) {
      const double t = n == 0 ? 0.0 : static_cast<double>(k) / steps;
      const double column = std::round(a.x + dx * t);
      const double row = std::round(a.y + dy * t);
      if (column >= 0.0 && row >= 0.0 && column < width && row < height) {
        put(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), color);
      }
    }
  }

  void draw_outline(const SceneSnapshot& scene, const Projector& project) {
    const std::vector<OutlineSegment> segments = selection_outline(scene);
    if (segments.empty()) return;
    std::vector<std::pair<Projected, Projected>> projected;
    for (const OutlineSegment& segment : segments) {
      const auto a = project(segment.start);
      const auto b = project(segment.end);
      if (a && b) projected.emplace_back(*a, *b);
    }
    const double grow = std::max(settings_.scale, 1.0);
    // The dark halo first, the bright core over it.
    const std::array<std::uint8_t, 4> halo = to_rgba8({0.02f, 0.025f, 0.035f, 1.0f});
    const std::array<std::uint8_t, 4> core = to_rgba8({1.0f, 0.86f, 0.46f, 1.0f});
    for (const auto& [radius, color] : {std::pair{3.5 * grow, halo}, std::pair{1.25 * grow, core}}) {
      for (const auto& [a, b] : projected) stroke(a, b, radius, color);
    }
  }

  void stroke(const Projected& a, const Projected& b, double r,
              const std::array<std::uint8_t, 4>& color) {
    const auto rows = span_of(std::min(a.y, b.y) - r, std::max(a.y, b.y) + r, settings_.height);
    const auto columns = span_of(std::min(a.x, b.x) - r, std::max(a.x, b.x) + r, settings_.width);
    if (!rows || !columns) return;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length_squared = dx * dx + dy * dy;
    for (std::uint32_t row = rows->first; row <= rows->second; ++row) {
      for (std::uint32_t column = columns->first; column <= columns->second; ++column) {
        double t = 0.0;
        if (length_squared > 0.0) {
          t = std::clamp(((column - a.x) * dx + (row - a.y) * dy) / length_squared, 0.0, 1.0);
        }
        const double ex = column - (a.x + dx * t);
        const double ey = row - (a.y + dy * t);
        if (ex * ex + ey * ey <= r * r) put(column, row, color);
      }
    }
  }

  inst::Context context_;
  RenderStatus status_;
  DisplaySettings settings_;
  std::shared_ptr<const SceneSnapshot> scene_;
  ConformanceFrame frame_;
  std::vector<double> depth_;
  std::vector<std::uint32_t> pick_triangle_;  // per pixel: the nearest triangle, or none
};

ReferenceBackend::ReferenceBackend(inst::Context context)
    : impl_(std::make_unique<Impl>(std::move(context))) {}
ReferenceBackend::~ReferenceBackend() = default;
ReferenceBackend::ReferenceBackend(ReferenceBackend&& other) noexcept = default;
ReferenceBackend& ReferenceBackend::operator=(ReferenceBackend&& other) noexcept = default;

Result<RenderStatus> ReferenceBackend::initialize(const DisplaySettings& settings) {
  return impl_->initialize(settings);
}
Result<RenderStatus> ReferenceBackend::resize(const DisplaySettings& settings) {
  return impl_->resize(settings);
}
Result<FrameResult> ReferenceBackend::render(std::shared_ptr<const SceneSnapshot> scene,
                                             bool capture) {
  return impl_->render(std::move(scene), capture);
}
Result<std::optional<PickResult>> ReferenceBackend::pick(PickQuery query) const {
  return impl_->pick(query);
}
Result<RenderStatus> ReferenceBackend::inject_conformance_fault(ConformanceFault fault) {
  return impl_->inject_conformance_fault(fault);
}
void ReferenceBackend::shutdown() { impl_->shutdown(); }

}  // namespace orvel::renderer::conformance
