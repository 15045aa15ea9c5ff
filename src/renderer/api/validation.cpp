// The rules every scene passes before a backend draws it. Every broken rule
// adds one diagnostic and checking goes on, so a caller sees all that is
// wrong with a scene at once.
#include <cmath>
#include <numbers>
#include <string>
#include <unordered_set>

#include "renderer/api/renderer.hpp"

namespace orvel::renderer {

namespace {

// Checks a mesh or a whole scene and returns the broken rules as diagnostics that differ only in
// stage and reason. A scene is checked in a fixed order: mesh, display, camera, gem preview, facet
// styles, overlays. Each helper appends to the one list that validate owns, so the order of the
// calls is the order of the findings. A missing part gets its own finding and the checks that
// would read it are skipped, while the rest still run.
Diagnostic invalid(std::string stage, std::string reason) {
  Diagnostic d;
  d.code = DiagnosticCode::invalid_input;
  d.severity = severity_error;
  d.stage = std::move(stage);
  d.message = "Renderer input failed validation.";
  d.backend = BackendKind::unknown;
  d.reason = std::move(reason);
  d.recoverable = false;
  return d;
}

using geometry::finite;

// Tests only that the four channels are finite; negative values and values above 1 pass here.
bool finite(const Color& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// Finite and above zero; the smallest subnormals count as positive.
bool positive(double value) { return std::isfinite(value) && value > 0.0; }

// Zero is refused and one is allowed. NaN fails too, since both comparisons are false for it.
bool in_unit_interval(float value) { return value > 0.0f && value <= 1.0f; }

// One triangle can add up to four findings: one for an empty facet and one for each bad index. In
// a mesh without vertices every index is out of range, so each triangle adds three equal findings.
// Normals need only be finite, not of unit length.
void check_mesh(const MeshSnapshot& mesh, std::vector<Diagnostic>& out) {
  if (mesh.vertices.empty()) out.push_back(invalid("mesh", "mesh has no vertices"));
  if (mesh.triangles.empty()) out.push_back(invalid("mesh", "mesh has no triangles"));
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vertex& v = mesh.vertices[i];
    if (!finite(v.position) || !finite(v.normal)) {
      out.push_back(invalid("mesh.vertex", "vertex " + std::to_string(i) + " is non-finite"));
    }
  }
  const std::size_t count = mesh.vertices.size();
  for (std::size_t j = 0; j < mesh.triangles.size(); ++j) {
    const Triangle& t = mesh.triangles[j];
    if (t.facet.empty()) {
      out.push_back(invalid("mesh.triangle",
                            "triangle " + std::to_string(j) + " has no semantic identity"));
    }
    for (const std::uint32_t index : {t.a, t.b, t.c}) {
      // The count is the first refused index: with 8 vertices, 7 passes and 8 does not.
      if (index >= count) {
        out.push_back(invalid("mesh.triangle", "triangle " + std::to_string(j) +
                                                   " references an out-of-range vertex"));
      }
    }
  }
}

// An index of exactly 1.0 is refused, while a dispersion of 0 is allowed. The tint's alpha need
// only be finite; its colour channels must lie above 0 and up to 1.
bool valid_material(const GemMaterial& m) {
  // Up to 10, the most a design may be given: the preview draws any index a
  // user can set, though no gem comes near it.
  const bool index = std::isfinite(m.refractive_index) && m.refractive_index > 1.0 &&
                     m.refractive_index <= 10.0;
  const bool dispersion =
      std::isfinite(m.dispersion) && m.dispersion >= 0.0 && m.dispersion <= 0.5;
  const bool tint = finite(m.tint) && in_unit_interval(m.tint.r) &&
                    in_unit_interval(m.tint.g) && in_unit_interval(m.tint.b);
  return index && dispersion && tint && positive(m.path_scale);
}

bool valid_settings(const GemPreview& gem) {
  // The half angle may be 0, for no shadow, but must stay below a right angle.
  const bool shadow = std::isfinite(gem.head_shadow) && gem.head_shadow >= 0.0 &&
                      gem.head_shadow < std::numbers::pi / 2.0;
  const bool bounces = gem.bounce_cap >= 1 && gem.bounce_cap <= 64;
  const bool samples = gem.samples >= 1 && gem.samples <= 1024;
  return shadow && bounces && positive(gem.exposure) && samples;
}

// Planes, material and settings are judged separately, so a bad plane list does not hide a bad
// material. Without preview input there is nothing to read, hence the early return.
void check_gem(const SceneSnapshot& scene, std::vector<Diagnostic>& out) {
  if (!scene.gem) {
    out.push_back(invalid("gem", "gem view mode requires gem preview input"));
    return;
  }
  const GemPreview& gem = *scene.gem;
  // The null test comes first because the other two read through the pointer. Exactly 512 planes
  // still pass.
  if (!gem.planes || gem.planes->empty() || gem.planes->size() > 512) {
    out.push_back(invalid("gem.planes", "gem preview needs 1 to 512 facet planes"));
  } else {
    // The mesh can be null here, because validate reports a missing mesh and goes on.
    if (scene.mesh) {
      // Each plane id hashed once, each triangle's id looked up once.
      std::unordered_set<std::string_view> ids;
      ids.reserve(gem.planes->size());
      // The set holds views into the planes' own strings, which the scene keeps alive and
      // unchanged for the whole check.
      for (const FacetPlane& plane : *gem.planes) ids.insert(plane.facet);
      for (const Triangle& t : scene.mesh->triangles) {
        if (!ids.contains(t.facet)) {
          out.push_back(invalid("gem.planes",
                                "triangle facet '" + t.facet + "' has no gem facet plane"));
          // Stops at the first triangle without a plane; otherwise one missing plane would be
          // reported again for every triangle of its facet.
          break;
        }
      }
    }
    for (const FacetPlane& plane : *gem.planes) {
      const Vec3& n = plane.normal;
      const double length = geometry::length(n);
      // Written as a negated "within tolerance" so that a NaN length fails as well. A length of
      // 1.0000005 passes and 1.00001 does not.
      if (!finite(n) || !std::isfinite(plane.offset) || !(std::abs(length - 1.0) <= 1e-6)) {
        out.push_back(invalid("gem.planes",
                              "facet plane '" + plane.facet + "' is not a finite unit plane"));
      }
    }
  }
  if (!valid_material(gem.material)) out.push_back(invalid("gem.material", "gem material is invalid"));
  if (!valid_settings(gem)) out.push_back(invalid("gem", "gem preview settings are invalid"));
}

// The common rules and the rules of the kind are tested apart, so one overlay can add two
// findings: a measurement with no id and a single point is both invalid and short of points.
void check_overlay(const Overlay& overlay, std::size_t i, std::vector<Diagnostic>& out) {
  bool points_finite = true;
  // An empty list counts as finite; whether there are enough points is decided further down.
  for (const Vec3& p : overlay.points) points_finite = points_finite && finite(p);
  if (overlay.id.empty() || !finite(overlay.color) || !(std::isfinite(overlay.width) && overlay.width > 0.0f) ||
      !points_finite) {
    out.push_back(invalid("overlay", "overlay " + std::to_string(i) + " is invalid"));
  }
  if (overlay.kind == OverlayKind::label) {
    if (overlay.points.empty() || overlay.text.empty()) {
      out.push_back(invalid("overlay", "label overlay requires a point and text"));
    }
    // A label has had its points tested already, so the count below must not report it a second
    // time.
    return;
  }
  // An unknown kind needs what a polyline needs.
  const std::size_t needed = overlay.kind == OverlayKind::measurement ? 2 : 1;
  if (overlay.points.size() < needed) {
    out.push_back(invalid("overlay", "overlay " + std::to_string(i) + " has insufficient points"));
  }
}

}  // namespace

std::vector<Diagnostic> validate(const MeshSnapshot& mesh) {
  std::vector<Diagnostic> out;
  check_mesh(mesh, out);
  return out;
}

std::vector<Diagnostic> validate(const SceneSnapshot& scene) {
  std::vector<Diagnostic> out;
  if (!scene.mesh) {
    out.push_back(invalid("scene", "scene has no immutable mesh snapshot"));
  } else {
    check_mesh(*scene.mesh, out);
  }

  const DisplaySettings& display = scene.display;
  if (display.width == 0 || display.height == 0 || !positive(display.scale) ||
      !finite(display.clear)) {
    out.push_back(invalid("display", "pixel extent, scale factor, or clear color is invalid"));
  }

  // A valid field of view and orthographic height are asked for whatever the
  // projection; a zero up or one parallel to the view passes.
  const Camera& camera = scene.camera;
  // The far plane is tested for finiteness separately, because infinity would pass the comparison
  // with near. Equal near and far planes are refused.
  if (!finite(camera.eye) || !finite(camera.target) || !finite(camera.up) ||
      !positive(camera.fov_y) || !positive(camera.ortho_height) || !positive(camera.near) ||
      !std::isfinite(camera.far) || !(camera.far > camera.near)) {
    out.push_back(invalid("camera", "camera parameters are invalid"));
  }

  // Preview input is looked at only in gem mode; in the other modes even a broken one passes.
  if (scene.mode == ViewMode::gem) check_gem(scene, out);

  // Styles are optional, so a null list is valid.
  if (scene.facet_styles) {
    for (const FacetStyle& style : *scene.facet_styles) {
      if (style.facet.empty() || !finite(style.color)) {
        out.push_back(invalid("facet_style", "facet style '" + style.facet + "' is invalid"));
      }
    }
  }

  // The index is passed along because the id, which would name the overlay better, may be the very
  // thing that is empty.
  for (std::size_t i = 0; i < scene.overlays.size(); ++i) check_overlay(scene.overlays[i], i, out);
  return out;
}

}  // namespace orvel::renderer
