// The conformance run: twelve fixed checks of any backend on a small cube.
#include <cstdio>
#include <string>
#include <utility>

#include "renderer/conformance/conformance.hpp"

namespace orvel::renderer::conformance {

namespace {

// Builds a small cube scene, drives a backend through a fixed series of calls on it and records
// the outcome as named checks. The hash of the first captured frame is the baseline that the
// repeat, camera, overlay and recovery checks compare with. The steps depend on each other: a pick
// reads the last rendered frame, a resize must be undone before the next comparison, and recovery
// needs the injected loss before it. A failed start or first render ends the run, while later
// failures only fail their own check. The report can then be judged as a whole or written as JSON.
std::shared_ptr<const MeshSnapshot> cube_mesh() {
  auto mesh = std::make_shared<MeshSnapshot>();
  mesh->revision = 1;
  const Vec3 corners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  for (const Vec3& p : corners) {
    // Each corner is shared by three faces, so its normal points outwards along the diagonal.
    // 0.577 is about 1/√3, which gives a length of about 0.9994.
    mesh->vertices.push_back({p, {0.577 * p.x, 0.577 * p.y, 0.577 * p.z}});
  }
  // Two triangles per face, wound counter-clockwise seen from outside. Both carry the same facet
  // id, so a pick on either half names the same face.
  const struct {
    std::uint32_t a, b, c;
    const char* facet;
  } triangles[12] = {{0, 2, 1, "facet.pavilion"}, {0, 3, 2, "facet.pavilion"},
                     {4, 5, 6, "facet.table"},    {4, 6, 7, "facet.table"},
                     {0, 1, 5, "facet.south"},    {0, 5, 4, "facet.south"},
                     {1, 2, 6, "facet.east"},     {1, 6, 5, "facet.east"},
                     {2, 3, 7, "facet.north"},    {2, 7, 6, "facet.north"},
                     {3, 0, 4, "facet.west"},     {3, 4, 7, "facet.west"}};
  for (const auto& t : triangles) mesh->triangles.push_back({t.a, t.b, t.c, t.facet});
  return mesh;
}

// Both texts are built before the result is looked at, so a caller whose pass evidence reads an
// optional must guard that read itself.
Check check(std::string name, bool passed, std::string pass_evidence, std::string fail_evidence) {
  return {std::move(name), passed, passed ? std::move(pass_evidence) : std::move(fail_evidence)};
}

bool frame_fits(const ConformanceFrame& frame, std::uint32_t width, std::uint32_t height) {
  return frame.width == width && frame.height == height &&
         frame.rgba.size() == static_cast<std::size_t>(width) * height * 4 &&
         frame.hash() == hash_frame(frame.rgba);
}

// Folds a failed render and a render without a frame into one empty value; the error's diagnostics
// are dropped, so this suits checks that need only the frame.
std::optional<ConformanceFrame> captured(Result<FrameResult> result) {
  if (!result || !result->frame) return std::nullopt;
  return std::move(result->frame);
}

// Whether some diagnostic has the code (and, when asked, is recoverable).
bool has_code(const std::vector<Diagnostic>& diagnostics, DiagnosticCode code, bool recoverable) {
  for (const Diagnostic& d : diagnostics) {
    if (d.code == code && (!recoverable || d.recoverable)) return true;
  }
  return false;
}

// Escapes text for a JSON string. Control characters other than tab, line feed and carriage return
// become a question mark, so the text cannot always be read back exactly. Bytes from 0x80 up pass
// unchanged, which keeps UTF-8 intact.
void escape_into(std::string& out, std::string_view text) {
  for (const char c : text) {
    // Compared as a signed char, the bytes of a UTF-8 sequence would be negative, fall below 0x20
    // and turn into question marks.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += '?';
    } else {
      out += c;
    }
  }
}

void quoted(std::string& out, std::string_view text) {
  out += '"';
  escape_into(out, text);
  out += '"';
}

}  // namespace

// A report with no checks does not pass, so a run that never happened cannot count as a success. A
// single diagnostic fails it too, whatever the checks say.
bool Report::passed() const {
  if (checks.empty() || !diagnostics.empty()) return false;
  for (const Check& c : checks) {
    if (!c.passed) return false;
  }
  return true;
}

std::string_view name(CandidateOutcome outcome) noexcept {
  switch (outcome) {
    case CandidateOutcome::pass:
      return "pass";
    case CandidateOutcome::blocked:
      return "blocked";
    case CandidateOutcome::fail:
      return "fail";
  }
  // Reached only by a value outside the enum, which is therefore never reported as a pass.
  return "fail";
}

Color semantic_color(std::string_view facet_id, bool selected, bool hovered) noexcept {
  // The qualification is needed: an unqualified call would find this function again and recurse
  // without end.
  return renderer::semantic_color(facet_id, selected, hovered);
}

// A pixel matches when all four channels, alpha included, are within the tolerance: with 1, a
// wanted 100 accepts 99 to 101. One matching pixel is enough.
bool contains_color(std::span<const std::uint8_t> rgba8, Color color, std::uint8_t tolerance) {
  const std::array<std::uint8_t, 4> wanted = to_rgba8(color);
  // The bound leaves out an incomplete pixel at the end of the span, and an empty span finds
  // nothing.
  for (std::size_t at = 0; at + 4 <= rgba8.size(); at += 4) {
    bool near = true;
    for (std::size_t k = 0; k < 4 && near; ++k) {
      const int difference = static_cast<int>(rgba8[at + k]) - static_cast<int>(wanted[k]);
      near = (difference < 0 ? -difference : difference) <= tolerance;
    }
    if (near) return true;
  }
  return false;
}

// The eye looks from positive x, y and z, so the table, east and north faces are the visible ones.
// The selected and the hovered facet are both among them, which the colour checks rely on.
std::shared_ptr<const SceneSnapshot> fixture_scene(std::uint32_t width, std::uint32_t height) {
  auto scene = std::make_shared<SceneSnapshot>();
  scene->sequence = 1;
  scene->mesh = cube_mesh();
  scene->camera.orthographic = true;
  scene->camera.eye = {3.0, 3.0, 2.5};
  scene->camera.target = {0.0, 0.0, 0.0};
  scene->camera.up = {0.0, 0.0, 1.0};
  scene->camera.fov_y = 0.7853981633974483;
  // Seen from this eye the cube is about 3.16 units high and 2.83 wide, so a square frame holds
  // all of it with a margin.
  scene->camera.ortho_height = 3.6;
  scene->camera.near = 0.01;
  scene->camera.far = 100.0;
  scene->display.width = width;
  scene->display.height = height;
  scene->display.scale = 1.0;
  scene->display.clear = {0.035f, 0.045f, 0.06f, 1.0f};
  scene->selected = {"facet.table"};
  scene->hovered = "facet.north";
  Overlay axis;
  axis.kind = OverlayKind::polyline;
  axis.id = "axis.z";
  // The axis reaches 0.4 beyond the cube at both ends.
  axis.points = {{0.0, 0.0, -1.4}, {0.0, 0.0, 1.4}};
  axis.color = {0.3f, 0.8f, 1.0f, 1.0f};
  axis.width = 1.0f;
  scene->overlays.push_back(std::move(axis));
  scene->mode = ViewMode::semantic;
  return scene;
}

std::shared_ptr<const SceneSnapshot> fixture_scene_with_camera(const SceneSnapshot& scene,
                                                               Camera camera) {
  // The copy is shallow: mesh and styles stay shared with the source. It is a new object all the
  // same, so a backend that recognises scenes by pointer sees another scene, and the source is
  // left unchanged.
  auto copy = std::make_shared<SceneSnapshot>(scene);
  copy->sequence = scene.sequence + 1;
  copy->camera = camera;
  return copy;
}

std::shared_ptr<const SceneSnapshot> fixture_scene_with_overlay(const SceneSnapshot& scene,
                                                                Overlay overlay) {
  auto copy = std::make_shared<SceneSnapshot>(scene);
  copy->sequence = scene.sequence + 1;
  // Appended after the overlays already there, so the fixture's axis is still drawn.
  copy->overlays.push_back(std::move(overlay));
  return copy;
}

Overlay measurement_overlay() {
  Overlay overlay;
  overlay.kind = OverlayKind::measurement;
  overlay.id = "measurement";
  overlay.subject = "facet.table";
  // All three points lie above the table face at z = 1, and the outer two reach past its edges at
  // x = -1 and x = 1.
  overlay.points = {{-1.3, 0.0, 1.2}, {0.0, 0.0, 1.5}, {1.3, 0.0, 1.2}};
  // No facet colour comes near this magenta: plain facets stay at or below 0.80, the selected
  // shade has little blue and the hovered one little red. Finding it in a frame therefore points
  // to the overlay.
  overlay.color = {1.0f, 0.0f, 1.0f, 1.0f};
  overlay.width = 1.0f;
  return overlay;
}

Report run(Backend& backend) {
  Report report;
  const std::shared_ptr<const SceneSnapshot> fixture = fixture_scene(96, 96);
  const DisplaySettings& display = fixture->display;

  // The backend starts.
  auto started = backend.initialize(display);
  if (!started) {
    report.checks.push_back(check("initialize", false, "", "backend initialization failed"));
    report.diagnostics = std::move(started.error());
    return report;
  }
  report.checks.push_back(check("initialize", true,
                                std::string(renderer::name(started->state)) + " backend=" +
                                    started->backend_name + " adapter=" + started->adapter +
                                    " driver=" + started->driver,
                                ""));

  // It renders the fixture into a frame whose hash is right.
  auto first_render = backend.render(fixture, true);
  if (!first_render) {
    report.checks.push_back(check("immutable-mesh-frame", false, "", "no captured frame"));
    // Only a failed start or first render passes the backend's diagnostics on to the report.
    for (Diagnostic& d : first_render.error()) report.diagnostics.push_back(std::move(d));
    return report;
  }
  std::optional<ConformanceFrame> first = std::move(first_render->frame);
  const bool framed = first && frame_fits(*first, display.width, display.height);
  // Without a fitting frame the baseline stays empty. No real hash is empty, so the recovery
  // comparison cannot succeed by accident, and the repeat check tests framed as well.
  const std::string baseline = framed ? first->hash() : std::string();
  report.checks.push_back(check("immutable-mesh-frame", framed, baseline, "no captured frame"));

  // The centre of the frame shows the hovered face.
  const auto picked = backend.pick({display.width / 2, display.height / 2});
  // Three things can go wrong, tested from the outside in: the pick fails, it hits nothing, or it
  // hits another facet.
  const bool hit = picked && picked->has_value() && (*picked)->facet == "facet.north";
  report.checks.push_back(
      check("semantic-picking", hit, hit ? (*picked)->facet : "", "no semantic hit"));

  // 4 and 5. The selected and hovered palettes are in the frame.
  const bool selected = framed && contains_color(first->rgba, semantic_color("facet.table", true, false), 1);
  report.checks.push_back(check("selection-color", selected, "facet.table selected palette present",
                                "selected semantic palette missing"));
  const bool hovered = framed && contains_color(first->rgba, semantic_color("facet.north", false, true), 1);
  report.checks.push_back(check("hover-color", hovered, "facet.north hover palette present",
                                "hover semantic palette missing"));

  // The same scene again gives the same bytes.
  const auto repeat = captured(backend.render(fixture, true));
  // The bytes are compared besides the hash, so two different frames with equal hashes would still
  // be told apart.
  const bool same = framed && repeat && repeat->hash() == baseline && repeat->rgba == first->rgba;
  report.checks.push_back(check("deterministic-repeat", same, baseline, "repeat frame bytes changed"));

  // It follows a resize.
  auto resized_scene = std::make_shared<SceneSnapshot>(*fixture);
  resized_scene->sequence = fixture->sequence + 1;
  resized_scene->display.width = 128;
  resized_scene->display.height = 80;
  // The resize goes before the render so that the backend's target already has the size the scene
  // asks for.
  const auto resized = backend.resize(resized_scene->display);
  const auto resized_render = backend.render(resized_scene, true);
  const bool follows = resized && resized_render && resized_render->frame &&
                       resized_render->frame->width == 128 && resized_render->frame->height == 80 &&
                       resized_render->frame->rgba.size() == 40960;
  report.checks.push_back(check("resize-and-status", follows,
                                follows ? std::string(renderer::name(resized_render->status.state)) : "",
                                "resize or status failed"));

  // Another camera changes the frame.
  Camera moved = fixture->camera;
  moved.eye = {4.0, 2.0, 2.5};
  const auto camera_scene = fixture_scene_with_camera(*fixture, moved);
  std::optional<ConformanceFrame> camera_frame;
  // Goes back from 128 by 80 to the fixture's 96 by 96 first, so that a changed hash comes from
  // the camera and not from the size. If the resize fails, the frame stays empty and the check
  // fails.
  if (backend.resize(camera_scene->display)) camera_frame = captured(backend.render(camera_scene, true));
  const bool camera_changed = camera_frame && camera_frame->hash() != baseline;
  report.checks.push_back(check("camera", camera_changed, camera_changed ? camera_frame->hash() : "",
                                "camera did not change captured frame"));

  // An added overlay changes the frame and shows its colour.
  const auto overlay_scene = fixture_scene_with_overlay(*fixture, measurement_overlay());
  std::optional<ConformanceFrame> overlay_frame;
  if (backend.resize(overlay_scene->display)) overlay_frame = captured(backend.render(overlay_scene, true));
  // A changed hash alone would not show what changed; the magenta pixel ties the change to the
  // overlay.
  const bool overlay_drawn = overlay_frame && overlay_frame->hash() != baseline &&
                             contains_color(overlay_frame->rgba, {1.0f, 0.0f, 1.0f, 1.0f}, 1);
  report.checks.push_back(check("overlays", overlay_drawn, overlay_drawn ? overlay_frame->hash() : "",
                                "overlay did not change captured frame"));

  // An injected device loss gives a structured, recoverable diagnostic.
  const auto injected = backend.inject_conformance_fault(ConformanceFault::device_loss);
  // The frame is not wanted here: after the loss this render has to fail, and its error is what
  // the check reads.
  const auto lost_render = backend.render(fixture, false);
  // The order matters: the error may be read only once the render is known to have failed.
  const bool structured = injected && injected->state == DeviceState::lost && !lost_render &&
                          has_code(lost_render.error(), DiagnosticCode::device_lost, true);
  report.checks.push_back(check("device-loss-diagnostic", structured, "device_lost / recoverable=true",
                                "missing structured device-loss diagnostic"));

  // Initialising again reports the recovery.
  const auto recovered = backend.initialize(display);
  // Only the ready state counts, so a backend that comes back degraded fails this check even if it
  // reports a successful recovery.
  const bool recovery = recovered && recovered->state == DeviceState::ready &&
                        has_code(recovered->diagnostics, DiagnosticCode::recovery_succeeded, false);
  report.checks.push_back(check("recovery-status", recovery, "recovery_succeeded", "recovery did not succeed"));

  // The recovered backend draws the first frame again, byte for byte.
  std::optional<ConformanceFrame> after;
  // Skipped when recovery failed, which leaves the frame empty and fails the check. No resize is
  // needed, as the second start was given the fixture's display settings.
  if (recovery) after = captured(backend.render(fixture, true));
  const bool again = recovery && after && after->hash() == baseline;
  report.checks.push_back(check("recovery-render", again, again ? after->hash() : "",
                                "post-recovery frame mismatch"));

  // Comes last because every check above needs a live backend. The report owns its strings, so it
  // stays valid afterwards.
  backend.shutdown();
  return report;
}

// Writes the report on one line with the keys in a fixed order. The outcome is the caller's and is
// not compared with the checks. Every free text goes through quoted, so a quote or line break in
// an adapter name cannot end a string early.
std::string report_json(std::string_view candidate, CandidateOutcome outcome,
                        const Report& report) {
  std::string out = "{\"candidate\":";
  quoted(out, candidate);
  out += ",\"harness\":";
  quoted(out, report.harness);
  out += ",\"candidate_conformance\":";
  quoted(out, name(outcome));
  out += ",\"checks\":[";
  for (std::size_t i = 0; i < report.checks.size(); ++i) {
    const Check& c = report.checks[i];
    // The comma goes before each element but the first, so an empty list comes out as a bare pair
    // of brackets.
    if (i > 0) out += ',';
    out += "{\"name\":";
    quoted(out, c.name);
    out += ",\"result\":";
    out += c.passed ? "\"pass\"" : "\"fail\"";
    out += ",\"evidence\":";
    quoted(out, c.evidence);
    out += '}';
  }
  out += "],\"diagnostics\":[";
  for (std::size_t i = 0; i < report.diagnostics.size(); ++i) {
    const Diagnostic& d = report.diagnostics[i];
    if (i > 0) out += ',';
    // A diagnostic is cut down to its code, stage, reason and recoverability; its message,
    // severity, adapter, driver and extra fields are left out.
    out += "{\"code\":";
    quoted(out, renderer::name(d.code));
    out += ",\"stage\":";
    quoted(out, d.stage);
    out += ",\"reason\":";
    quoted(out, d.reason);
    out += ",\"recoverable\":";
    out += d.recoverable ? "true" : "false";
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace orvel::renderer::conformance
