// The conformance run against the reference backend and against backends
// that break one promise each, the JSON report, the colour search and the
// fixture builders.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "renderer/conformance/conformance.hpp"

namespace orvel::renderer::conformance {
namespace {

// The reference backend with some of its promises broken on purpose.
class Tampered : public Backend {
 public:
  // A hook left empty falls through to the inner backend, so a test sets only the promise it
  // breaks. The call number starts at 1, because the counter is raised before the hook sees it.
  std::function<Result<RenderStatus>(const DisplaySettings&, int call)> on_initialize;
  // Unlike the other hooks, this one is handed the inner backend's finished result to change or
  // replace; the others answer instead of the inner call.
  std::function<Result<FrameResult>(Result<FrameResult>, int call)> on_render;
  std::function<Result<RenderStatus>(ConformanceFault)> on_fault;
  std::function<Result<RenderStatus>(const DisplaySettings&)> on_resize;
  // The counters also include calls that a hook answered or failed, so they show how far a run
  // got.
  int initialize_calls = 0;
  int render_calls = 0;
  int shutdown_calls = 0;

  Result<RenderStatus> initialize(const DisplaySettings& settings) override {
    ++initialize_calls;
    if (on_initialize) return on_initialize(settings, initialize_calls);
    return inner.initialize(settings);
  }
  Result<RenderStatus> resize(const DisplaySettings& settings) override {
    if (on_resize) return on_resize(settings);
    return inner.resize(settings);
  }
  Result<FrameResult> render(std::shared_ptr<const SceneSnapshot> scene, bool capture) override {
    ++render_calls;
    // The inner render runs even when the hook will spoil its result. The inner backend thus holds
    // the scene, and a pick, which has no hook, can still answer from it.
    auto result = inner.render(std::move(scene), capture);
    if (on_render) return on_render(std::move(result), render_calls);
    return result;
  }
  Result<std::optional<PickResult>> pick(PickQuery query) const override { return inner.pick(query); }
  Result<RenderStatus> inject_conformance_fault(ConformanceFault fault) override {
    if (on_fault) return on_fault(fault);
    return inner.inject_conformance_fault(fault);
  }
  void shutdown() override {
    ++shutdown_calls;
    inner.shutdown();
  }

  // Public so that a hook can call it past the overrides, or replace it whole, as the drifting
  // frames test does.
  ReferenceBackend inner;
};

// The recoverable flag keeps its default, which the JSON expected by the failed initialize test
// shows to be false.
Diagnostic failure(DiagnosticCode code, std::string stage, std::string reason) {
  Diagnostic d;
  d.code = code;
  d.stage = std::move(stage);
  d.reason = std::move(reason);
  return d;
}

// Verdict and evidence go into one string, so one comparison covers both and a mismatch prints
// both. Order is kept, which lets the tests address a check by its index.
std::vector<std::pair<std::string, std::string>> verdicts(const Report& report) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Check& c : report.checks) out.emplace_back(c.name, (c.passed ? "pass: " : "fail: ") + c.evidence);
  return out;
}

using Verdicts = std::vector<std::pair<std::string, std::string>>;

// One hash stands for three frames of a run: the first, the repeat and the one after recovery. An
// intended change to the reference drawing must change it here and in the kept JSON report
// together.
const std::string baseline = "fnv1a64:9472893ded4c21d7";

TEST(ConformanceRun, ReferenceBackendPassesEveryCheck) {
  ReferenceBackend backend;
  const Report report = run(backend);
  EXPECT_EQ(report.harness, "orvel-renderer-conformance-v1");
  EXPECT_TRUE(report.diagnostics.empty());
  EXPECT_TRUE(report.passed());
  // Compared as a whole, so a renamed, added or reordered check fails too. The camera and overlay
  // hashes differ from the baseline, as those two checks ask for a changed frame.
  EXPECT_EQ(verdicts(report),
            (Verdicts{{"initialize",
                       "pass: ready backend=reference-cpu adapter=deterministic software reference "
                       "driver=orvel-renderer-conformance-v1"},
                      {"immutable-mesh-frame", "pass: " + baseline},
                      {"semantic-picking", "pass: facet.north"},
                      {"selection-color", "pass: facet.table selected palette present"},
                      {"hover-color", "pass: facet.north hover palette present"},
                      {"deterministic-repeat", "pass: " + baseline},
                      {"resize-and-status", "pass: ready"},
                      {"camera", "pass: fnv1a64:3ff5e4811b9cb974"},
                      {"overlays", "pass: fnv1a64:3f6bdda46e047327"},
                      {"device-loss-diagnostic", "pass: device_lost / recoverable=true"},
                      {"recovery-status", "pass: recovery_succeeded"},
                      {"recovery-render", "pass: " + baseline}}));
  // A complete run leaves the backend stopped.
  const auto after = backend.render(fixture_scene(4, 4), false);
  // An ASSERT, since the next line reads the error, which exists only when there is no value.
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(after.error()[0].code, DiagnosticCode::initialization_failed);

  // The report the conformance program writes, kept beside this test.
  std::ifstream kept(std::string(ORVEL_RENDERER_SOURCE_DIR) + "/data/reference-cpu.json");
  std::stringstream text;
  // If the file cannot be opened nothing is copied and the text stays empty, so the comparison
  // below fails instead of being skipped.
  text << kept.rdbuf();
  // The added newline is the one the conformance program writes after the JSON.
  EXPECT_EQ(report_json("reference-cpu", CandidateOutcome::pass, report) + "\n", text.str());
}

TEST(ConformanceRun, FailedInitializeEndsTheRunWithItsDiagnostics) {
  Tampered backend;
  backend.on_initialize = [](const DisplaySettings&, int) -> Result<RenderStatus> {
    return std::unexpected(std::vector<Diagnostic>{
        failure(DiagnosticCode::adapter_not_found, "initialize", "no adapter")});
  };
  const Report report = run(backend);
  EXPECT_EQ(verdicts(report), (Verdicts{{"initialize", "fail: backend initialization failed"}}));
  ASSERT_EQ(report.diagnostics.size(), 1u);
  EXPECT_EQ(report.diagnostics[0].reason, "no adapter");
  EXPECT_FALSE(report.passed());
  // The run ends at its first step: nothing is rendered, and a backend that never started is not
  // shut down either.
  EXPECT_EQ(backend.render_calls, 0);
  EXPECT_EQ(backend.shutdown_calls, 0);
  // The outcome is the caller's argument and is not worked out from the report. The conformance
  // program picks blocked for just this shape, a single check that failed.
  EXPECT_EQ(report_json("gpu", CandidateOutcome::blocked, report),
            "{\"candidate\":\"gpu\",\"harness\":\"orvel-renderer-conformance-v1\","
            "\"candidate_conformance\":\"blocked\",\"checks\":[{\"name\":\"initialize\","
            "\"result\":\"fail\",\"evidence\":\"backend initialization failed\"}],"
            "\"diagnostics\":[{\"code\":\"adapter_not_found\",\"stage\":\"initialize\","
            "\"reason\":\"no adapter\",\"recoverable\":false}]}");
}

TEST(ConformanceRun, FailedFirstRenderEndsTheRunWithoutShutdown) {
  Tampered backend;
  backend.on_render = [](Result<FrameResult>, int) -> Result<FrameResult> {
    return std::unexpected(std::vector<Diagnostic>{
        failure(DiagnosticCode::frame_failed, "render", "a"), failure(DiagnosticCode::out_of_memory, "render", "b")});
  };
  const Report report = run(backend);
  ASSERT_EQ(report.checks.size(), 2u);
  EXPECT_TRUE(report.checks[0].passed);
  // A frame without capture gives the same evidence text. What tells the cases apart is that an
  // error ends the run here at two checks, while a missing capture lets it go on to all twelve.
  EXPECT_EQ(report.checks[1], (Check{"immutable-mesh-frame", false, "no captured frame"}));
  ASSERT_EQ(report.diagnostics.size(), 2u);
  // Both diagnostics of the one failed render are kept, in the order the backend gave them.
  EXPECT_EQ(report.diagnostics[1].reason, "b");
  EXPECT_EQ(backend.shutdown_calls, 0);
  EXPECT_FALSE(report.passed());
}

TEST(ConformanceRun, FrameWithoutCaptureGoesOnWithAnEmptyBaseline) {
  Tampered backend;
  backend.on_render = [](Result<FrameResult> result, int call) -> Result<FrameResult> {
    // Only the first render loses its capture, and it still counts as a success, so the run goes
    // on and later frames are whole.
    if (call == 1 && result) result->frame.reset();
    return result;
  };
  const Report report = run(backend);
  ASSERT_EQ(report.checks.size(), 12u);
  EXPECT_TRUE(report.diagnostics.empty());
  const Verdicts v = verdicts(report);
  EXPECT_EQ(v[1].second, "fail: no captured frame");
  EXPECT_EQ(v[2].second, "pass: facet.north");
  // The selected and hover colours are looked for in the first frame's bytes, so both checks fail
  // with it. Picking above still passes, because the inner backend did draw the scene.
  EXPECT_EQ(v[3].second, "fail: selected semantic palette missing");
  EXPECT_EQ(v[4].second, "fail: hover semantic palette missing");
  EXPECT_EQ(v[5].second, "fail: repeat frame bytes changed");
  // The same hash as in a full run: the camera step captures a frame of its own and does not need
  // the missing one.
  EXPECT_EQ(v[7].second, "pass: fnv1a64:3ff5e4811b9cb974");
  EXPECT_EQ(v[11].second, "fail: post-recovery frame mismatch");
  EXPECT_EQ(backend.shutdown_calls, 1);
  EXPECT_FALSE(report.passed());
}

TEST(ConformanceRun, DriftingFramesAndMissingRecoveryFailTheirChecks) {
  Tampered backend;
  // Every frame after the first carries one changed byte, with a hash that
  // matches its bytes.
  backend.on_render = [](Result<FrameResult> result, int call) -> Result<FrameResult> {
    if (call > 1 && result && result->frame) {
      // Flipping the lowest bit of one channel is the smallest change a frame can have, so this
      // shows that the repeat is compared exactly and with no tolerance.
      result->frame->rgba[0] ^= 1;
      // Without this the frame could go on giving the hash of the unchanged bytes, and a check
      // that reads the hash would miss the edit.
      result->frame->forget_hash();
    }
    return result;
  };
  // The loss is reported but without the recoverable flag; the backend
  // then comes back without a recovery note.
  backend.on_fault = [&backend](ConformanceFault fault) -> Result<RenderStatus> {
    auto status = backend.inner.inject_conformance_fault(fault);
    // Replaced only after the status was taken from the old one. The new backend is not
    // initialized and knows of no loss, so the next initialize is a plain first start.
    backend.inner = ReferenceBackend();
    return status;
  };
  const Report report = run(backend);
  const Verdicts v = verdicts(report);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[5].second, "fail: repeat frame bytes changed");
  EXPECT_EQ(v[9].second, "fail: missing structured device-loss diagnostic");
  EXPECT_EQ(v[10].second, "fail: recovery did not succeed");
  EXPECT_EQ(v[11].second, "fail: post-recovery frame mismatch");
  // The six are the first frame, the repeat, the resize, the camera, the overlay and one more
  // before recovery. The last check is therefore written as a mismatch without a frame having been
  // drawn for it.
  EXPECT_EQ(backend.render_calls, 6);  // no render after a failed recovery check
  EXPECT_FALSE(report.passed());
}

TEST(ConformanceRun, RefusedResizeFailsItsStepsAndSkipsTheLaterRenders) {
  Tampered backend;
  backend.on_resize = [](const DisplaySettings&) -> Result<RenderStatus> {
    return std::unexpected(std::vector<Diagnostic>{failure(DiagnosticCode::surface_lost, "resize", "gone")});
  };
  const Report report = run(backend);
  const Verdicts v = verdicts(report);
  // A step that could not be done is written as a failed check and not left out, so the report
  // keeps its length and its positions.
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[6].second, "fail: resize or status failed");
  EXPECT_EQ(v[7].second, "fail: camera did not change captured frame");
  EXPECT_EQ(v[8].second, "fail: overlay did not change captured frame");
  // The hook answered in place of the inner backend, whose settings stay as they were. Loss,
  // restart and the last frame then go as in a full run.
  EXPECT_EQ(v[11].second, "pass: " + baseline);
  EXPECT_TRUE(report.diagnostics.empty());  // later failures are only failed checks
  // The resize step renders anyway; the camera and overlay steps do not.
  EXPECT_EQ(backend.render_calls, 5);
}

TEST(ConformanceReport, PassedNeedsChecksAllPassingAndNoDiagnostics) {
  Report report;
  // A report without checks does not pass, so a run that checked nothing cannot count as a
  // success.
  EXPECT_FALSE(report.passed());
  report.checks.push_back({"a", true, ""});
  EXPECT_TRUE(report.passed());
  // A single diagnostic, even a default one, outweighs checks that all passed.
  report.diagnostics.push_back({});
  EXPECT_FALSE(report.passed());
  report.diagnostics.clear();
  report.checks.push_back({"b", false, ""});
  EXPECT_FALSE(report.passed());
}

TEST(ConformanceReport, JsonOfAnEmptyReportAndOutcomeNames) {
  const Report empty;
  EXPECT_EQ(report_json("reference-cpu", CandidateOutcome::pass, empty),
            "{\"candidate\":\"reference-cpu\",\"harness\":\"orvel-renderer-conformance-v1\","
            "\"candidate_conformance\":\"pass\",\"checks\":[],\"diagnostics\":[]}");
  EXPECT_EQ(name(CandidateOutcome::blocked), "blocked");
  // A value outside the named outcomes reads as fail, so a bad cast can never be reported as a
  // pass.
  EXPECT_EQ(name(CandidateOutcome{7}), "fail");
  EXPECT_NE(report_json("x", CandidateOutcome{7}, empty).find("\"candidate_conformance\":\"fail\""),
            std::string::npos);
}

TEST(ConformanceReport, EscapesByteByByte) {
  Report report;
  // The newline, return and tab get short escapes, while \x1f becomes a question mark. \x7f and
  // the two bytes of the accented letter pass unchanged. The space after \x7f is needed: without
  // it the letters c, a and f would be read as more hex digits of the escape.
  report.checks.push_back({"q\"b\\", true, "line\nreturn\rtab\t\x1f\x7f caf\xc3\xa9"});
  Diagnostic d;
  // No named code has this value; the report writes it as frame_failed.
  d.code = DiagnosticCode{99};
  d.stage = "s\x02";
  d.recoverable = true;
  report.diagnostics.push_back(d);
  // The length 4 counts a, the tab, b and \x01, each escape being one byte.
  EXPECT_EQ(report_json(std::string_view("a\tb\x01", 4), CandidateOutcome::fail, report),
            "{\"candidate\":\"a\\tb?\",\"harness\":\"orvel-renderer-conformance-v1\","
            "\"candidate_conformance\":\"fail\",\"checks\":[{\"name\":\"q\\\"b\\\\\","
            "\"result\":\"pass\",\"evidence\":\"line\\nreturn\\rtab\\t?\x7f caf\xc3\xa9\"}],"
            "\"diagnostics\":[{\"code\":\"frame_failed\",\"stage\":\"s?\",\"reason\":\"\","
            "\"recoverable\":true}]}");
}

TEST(ContainsColor, ToleranceAndWholePixels) {
  const std::vector<std::uint8_t> three = {255, 0, 255};
  // Three bytes do not make a pixel, so nothing is compared and even a tolerance of 255 finds no
  // match.
  EXPECT_FALSE(contains_color(three, {1.0f, 0.0f, 1.0f, 0.0f}, 255));
  const std::vector<std::uint8_t> near = {254, 1, 255, 255};
  // The colour becomes 255, 0, 255, 255. The widest gap to a channel of the pixel is 1, so
  // tolerance 1 accepts it and tolerance 0 does not.
  EXPECT_TRUE(contains_color(near, {1.0f, 0.0f, 1.0f, 1.0f}, 1));
  EXPECT_FALSE(contains_color(near, {1.0f, 0.0f, 1.0f, 1.0f}, 0));
  // A match straddling two pixels does not count; a trailing partial pixel
  // is ignored.
  const std::vector<std::uint8_t> straddle = {0, 0, 255, 0, 255, 255, 0, 0, 255, 0};
  // The wanted 255, 0, 255, 255 does stand in bytes 2 to 5, but the whole pixels are 0, 0, 255, 0
  // and 255, 255, 0, 0. The last two bytes are left over.
  EXPECT_FALSE(contains_color(straddle, {1.0f, 0.0f, 1.0f, 1.0f}, 0));
  // Channels are clamped and rounded half away from zero: 0.5 gives 128.
  const std::vector<std::uint8_t> half = {128, 0, 255, 255};
  // 0.5 times 255 is 127.5 and rounds to 128, -3 clamps to 0 and 9 clamps to 255, so the match is
  // exact.
  EXPECT_TRUE(contains_color(half, {0.5f, -3.0f, 9.0f, 1.0f}, 0));
  EXPECT_EQ(to_rgba8({0.5f, 0.0f, 1.0f, 1.0f}), (std::array<std::uint8_t, 4>{128, 0, 255, 255}));
}

TEST(Fixtures, BuildersCopyAndNumber) {
  const auto scene = fixture_scene(96, 96);
  EXPECT_TRUE(validate(*scene).empty());
  EXPECT_EQ(scene->sequence, 1u);
  EXPECT_EQ(scene->mesh->vertices.size(), 8u);
  EXPECT_EQ(scene->mesh->triangles.size(), 12u);
  EXPECT_EQ(scene->mesh->triangles[8].facet, "facet.north");
  EXPECT_EQ(scene->mesh->vertices[6].normal, (Vec3{0.577, 0.577, 0.577}));
  Camera moved = scene->camera;
  moved.eye = {4.0, 2.0, 2.5};
  const auto with_camera = fixture_scene_with_camera(*scene, moved);
  // Each builder numbers its scene one above the scene it was given, here 1, 2 and 3. The given
  // scene stays as it was, which the eye and overlay count checks below confirm.
  EXPECT_EQ(with_camera->sequence, 2u);
  EXPECT_EQ(with_camera->camera, moved);
  EXPECT_EQ(with_camera->mesh, scene->mesh);  // shared, not copied
  EXPECT_EQ(scene->camera.eye, (Vec3{3.0, 3.0, 2.5}));
  const auto with_overlay = fixture_scene_with_overlay(*with_camera, measurement_overlay());
  EXPECT_EQ(with_overlay->sequence, 3u);
  ASSERT_EQ(with_overlay->overlays.size(), 2u);
  EXPECT_EQ(with_overlay->overlays[0].id, "axis.z");
  EXPECT_EQ(with_overlay->overlays[1], measurement_overlay());
  EXPECT_EQ(with_camera->overlays.size(), 1u);
  // This compares pointers, not contents: two calls with equal sizes must give two objects.
  EXPECT_NE(fixture_scene(96, 96), scene);  // a new scene every time
  // The qualifier is needed, since inside this namespace the plain name finds the conformance
  // function; both must give the same colour.
  EXPECT_EQ(semantic_color("facet.table", true, false), renderer::semantic_color("facet.table", true, false));
}

}  // namespace
}  // namespace orvel::renderer::conformance
