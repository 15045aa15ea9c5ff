// The WebGPU backend's life cycle: set-up, resize, shutdown, device loss and
// recovery, and the refusals on the way.
#include <gtest/gtest.h>
#include <webgpu/webgpu.h>

#include "renderer/conformance/conformance.hpp"
#include "renderer/wgpu/gpu.hpp"
#include "renderer/wgpu/wgpu.hpp"

namespace orvel::renderer::wgpu {
namespace {

using conformance::fixture_scene;
using testing::capture;
using testing::ready_backend;
using testing::shared_context;

// Takes the backend through its states on a real device, checking at each step the state, the
// diagnostics and often whether a frame can still be drawn. A refused argument leaves it ready, a
// failed target rebuild makes it failed, a vanished device makes it lost and shutdown makes it
// stopped; initialize is the way back from these last three. Most tests borrow the device of
// shared_context(), so a test that needs a context without a device, or one it can release,
// creates its own. Calls return either a value or a list of diagnostics, and the tests check
// has_value() before reading either.
DisplaySettings extent(std::uint32_t width, std::uint32_t height) {
  DisplaySettings settings;
  settings.width = width;
  settings.height = height;
  return settings;
}

void expect_one(const std::vector<Diagnostic>& diagnostics, DiagnosticCode code,
                const std::string& stage, const std::string& reason, bool recoverable) {
  // A failed ASSERT returns from this helper only, not from the calling test. It has to come
  // first, since the next line reads element 0.
  ASSERT_EQ(diagnostics.size(), 1u);
  const Diagnostic& d = diagnostics[0];
  EXPECT_EQ(d.code, code);
  EXPECT_EQ(d.severity, severity_error);
  EXPECT_EQ(d.stage, stage);
  // The message is the same for each failure checked here, so stage and reason are what tell them
  // apart.
  EXPECT_EQ(d.message, "wgpu-native renderer operation failed.");
  EXPECT_EQ(d.reason, reason);
  EXPECT_EQ(d.recoverable, recoverable);
}

TEST(WgpuBackend, SharedDeviceSetUpNote) {
  auto backend = ready_backend(32, 24);
  const RenderStatus& status = backend->status();
  EXPECT_EQ(status.state, DeviceState::ready);
  EXPECT_EQ(status.backend, BackendKind::vulkan);
  EXPECT_EQ(status.backend_name, "vulkan");
  EXPECT_TRUE(status.available);
  EXPECT_FALSE(status.fallback);
  ASSERT_EQ(status.diagnostics.size(), 1u);
  EXPECT_EQ(status.diagnostics[0].code, DiagnosticCode::adapter_selected);
  // A borrowed device and one the backend makes itself both report adapter_selected; the message
  // is what shows which it was.
  EXPECT_EQ(status.diagnostics[0].message, "wgpu-native renderer uses the shared device.");
  EXPECT_NE(backend->color_view(), nullptr);
}

TEST(WgpuBackend, ARefusedZeroExtentLeavesAWorkingBackendWorking) {
  auto backend = ready_backend(96, 96);
  const auto zero = backend->initialize(extent(0, 600));
  ASSERT_FALSE(zero.has_value());
  // The extent has to be checked before the old targets are let go, or this refusal would cost a
  // working backend its resources.
  expect_one(zero.error(), DiagnosticCode::invalid_input, "initialize", "zero offscreen extent",
             false);
  // Nothing was released: the backend still draws.
  EXPECT_EQ(backend->status().state, DeviceState::ready);
  EXPECT_NE(backend->color_view(), nullptr);
  EXPECT_EQ(capture(*backend, fixture_scene(96, 96)).width, 96u);

  const auto zero_resize = backend->resize(extent(40, 0));
  ASSERT_FALSE(zero_resize.has_value());
  // The stage names the call that was refused, so the same reason appears under "resize" here and
  // "initialize" above.
  expect_one(zero_resize.error(), DiagnosticCode::invalid_input, "resize", "zero offscreen extent",
             false);
  EXPECT_EQ(backend->status().state, DeviceState::ready);
}

TEST(WgpuBackend, AResizeThatLosesItsTargetsFailsTheBackend) {
  auto backend = ready_backend(96, 96);
  ASSERT_TRUE(backend->render(fixture_scene(96, 96), false).has_value());
  // Wider than any device's textures may be.
  const auto huge = backend->resize(extent(1u << 20, 8));
  ASSERT_FALSE(huge.has_value());
  expect_one(huge.error(), DiagnosticCode::frame_failed, "resize",
             "offscreen target recreation failed", false);
  // By the time the new targets fail, the old ones are gone. The backend has nothing left to draw
  // into, so it becomes failed and hands out no view.
  EXPECT_EQ(backend->status().state, DeviceState::failed);
  EXPECT_EQ(backend->color_view(), nullptr);
  // A render at the old extent must not reach the released targets.
  const auto render = backend->render(fixture_scene(96, 96), true);
  ASSERT_FALSE(render.has_value());
  expect_one(render.error(), DiagnosticCode::initialization_failed, "render",
             "renderer is not ready", false);
  // A frame was rendered before the resize, but pick must not answer from it once its targets are
  // released.
  const auto pick = backend->pick({4, 4});
  ASSERT_FALSE(pick.has_value());
  // Setting up again recovers.
  ASSERT_TRUE(backend->initialize(extent(96, 96)).has_value());
  EXPECT_EQ(capture(*backend, fixture_scene(96, 96)).width, 96u);
}

TEST(WgpuBackend, ResizeBeforeSetUpOrAfterShutdownIsNotRecoverable) {
  // Construction only stores the context. Targets come from initialize, and resize does not stand
  // in for it.
  Backend fresh(shared_context());
  const auto before = fresh.resize(extent(8, 8));
  ASSERT_FALSE(before.has_value());
  expect_one(before.error(), DiagnosticCode::initialization_failed, "resize",
             "renderer is not ready", false);

  auto backend = ready_backend(16, 16);
  backend->shutdown();
  backend->shutdown();  // twice is harmless
  EXPECT_EQ(backend->status().state, DeviceState::stopped);
  EXPECT_EQ(backend->color_view(), nullptr);
  const auto after = backend->resize(extent(8, 8));
  ASSERT_FALSE(after.has_value());
  // recoverable is false even though initialize works again just below; in these tests the errors
  // that set it are device losses.
  expect_one(after.error(), DiagnosticCode::initialization_failed, "resize",
             "renderer is not ready", false);
  // A shutdown backend can be set up again.
  ASSERT_TRUE(backend->initialize(extent(16, 16)).has_value());
  EXPECT_EQ(capture(*backend, fixture_scene(16, 16)).width, 16u);
}

TEST(WgpuBackend, ASharedContextWithoutDeviceFailsSetUp) {
  // Creating a context does not create a device; that takes a separate request_device by the
  // owner. The backend does not make that request for a context it was given, so set-up fails.
  const auto created = Context::create(backend_vulkan);
  ASSERT_TRUE(created.has_value());
  Backend backend(*created);
  const auto started = backend.initialize(extent(8, 8));
  ASSERT_FALSE(started.has_value());
  expect_one(started.error(), DiagnosticCode::initialization_failed, "initialize",
             "shared context has no device", false);
  EXPECT_EQ(backend.status().state, DeviceState::failed);
  // The status keeps the same diagnostics the failed call returned, so a caller that dropped the
  // result can still read them.
  EXPECT_EQ(backend.status().diagnostics, started.error());
  const auto resized = backend.resize(extent(8, 8));
  ASSERT_FALSE(resized.has_value());
  EXPECT_EQ(resized.error()[0].reason, "renderer is not ready");
}

TEST(WgpuBackend, ResizeKeepsTargetsForTheSameExtentAndRebuildsThemForAnother) {
  auto backend = ready_backend(64, 48);
  const WGPUTextureView first = backend->color_view();
  DisplaySettings same = extent(64, 48);
  // Clear colour and scale change while width and height stay. Only the extent decides on a
  // rebuild, so the view handle must remain the same one.
  same.clear = {1.0f, 0.0f, 0.0f, 1.0f};
  same.scale = 2.0;
  ASSERT_TRUE(backend->resize(same).has_value());
  EXPECT_EQ(backend->color_view(), first);

  // A new view could be given the old one's address, so the rebuild is judged by the size of the
  // captured frame and not by comparing handles.
  ASSERT_TRUE(backend->resize(extent(40, 30)).has_value());
  // A scale of 2 does not double the targets: the frame is the display size.
  auto scene = std::make_shared<SceneSnapshot>(*fixture_scene(40, 30));
  scene->display.scale = 2.0;
  const ConformanceFrame frame = capture(*backend, scene);
  EXPECT_EQ(frame.width, 40u);
  EXPECT_EQ(frame.height, 30u);
  // 4,800 bytes, packed tightly. WebGPU copies from texture to buffer align rows to 256 bytes, so
  // for these 160-byte rows any such padding must be gone by now.
  EXPECT_EQ(frame.rgba.size(), 40u * 30u * 4u);
}

TEST(WgpuBackend, InjectedLossKeepsTheSharedDeviceAndInitialiseRecovers) {
  auto backend = ready_backend(96, 96);
  const auto scene = fixture_scene(96, 96);
  const ConformanceFrame before = capture(*backend, scene);

  const auto lost = backend->inject_conformance_fault(ConformanceFault::device_loss);
  // The injection itself succeeds and returns the new status; the loss shows in its state, not as
  // an error.
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->state, DeviceState::lost);
  ASSERT_EQ(lost->diagnostics.size(), 1u);
  const Diagnostic& d = lost->diagnostics[0];
  EXPECT_EQ(d.code, DiagnosticCode::device_lost);
  EXPECT_EQ(d.stage, "device");
  EXPECT_TRUE(d.recoverable);
  EXPECT_EQ(d.backend, BackendKind::vulkan);
  EXPECT_EQ(d.adapter, shared_context()->adapter_name());
  // The presenter's device is not the backend's to release, and the words
  // say so.
  EXPECT_NE(shared_context()->device(), nullptr);
  EXPECT_EQ(d.reason,
            "injected conformance device loss released the renderer's GPU resources and kept the "
            "shared device");
  EXPECT_EQ(backend->color_view(), nullptr);

  const auto render = backend->render(scene, true);
  ASSERT_FALSE(render.has_value());
  // Losing the device is reported as device_lost and recoverable, unlike the "renderer is not
  // ready" of a stopped or failed backend.
  expect_one(render.error(), DiagnosticCode::device_lost, "render", "device lost", true);
  const auto resize = backend->resize(extent(8, 8));
  ASSERT_FALSE(resize.has_value());
  expect_one(resize.error(), DiagnosticCode::device_lost, "resize", "device lost", true);

  const auto recovered = backend->initialize(extent(96, 96));
  ASSERT_TRUE(recovered.has_value());
  // An ordinary set-up on the shared device leaves one note. After a loss a second follows it, so
  // the order is adapter first, recovery last.
  ASSERT_EQ(recovered->diagnostics.size(), 2u);
  EXPECT_EQ(recovered->diagnostics[0].code, DiagnosticCode::adapter_selected);
  EXPECT_EQ(recovered->diagnostics[1].code, DiagnosticCode::recovery_succeeded);
  EXPECT_EQ(recovered->diagnostics[1].severity, severity_note);
  EXPECT_EQ(recovered->diagnostics[1].message,
            "wgpu-native recreated the device and all GPU resources.");
  EXPECT_TRUE(recovered->diagnostics[1].recoverable);
  // Equal hashes mean the rebuilt pipelines, buffers and targets draw the same bytes as before the
  // loss.
  EXPECT_EQ(capture(*backend, scene).hash(), before.hash());
}

TEST(WgpuBackend, ASharedDeviceDroppedByItsOwnerIsALoss) {
  // Needs a context of its own: releasing the device of shared_context() would take it from the
  // other tests.
  const auto created = Context::create(backend_vulkan);
  ASSERT_TRUE(created.has_value());
  const std::shared_ptr<Context> context = *created;
  ASSERT_TRUE(context->request_device(nullptr).has_value());
  Backend backend(context);
  ASSERT_TRUE(backend.initialize(extent(16, 16)).has_value());
  const auto scene = fixture_scene(16, 16);
  ASSERT_TRUE(backend.render(scene, false).has_value());

  context->release_device();
  // No backend call has run since the release, yet the view must already be null, because the old
  // one belongs to a device that is gone.
  EXPECT_EQ(backend.color_view(), nullptr);
  // The frame rendered above would otherwise give pick something to read, so the loss has to be
  // noticed before that frame is used.
  const auto picked = backend.pick({8, 8});
  ASSERT_FALSE(picked.has_value());
  expect_one(picked.error(), DiagnosticCode::device_lost, "pick", "device lost", true);
  const auto render = backend.render(scene, true);
  ASSERT_FALSE(render.has_value());
  expect_one(render.error(), DiagnosticCode::device_lost, "render", "device lost", true);
  EXPECT_EQ(backend.status().state, DeviceState::lost);

  // The owner makes a new device; setting up again recovers.
  ASSERT_TRUE(context->request_device(nullptr).has_value());
  const auto recovered = backend.initialize(extent(16, 16));
  ASSERT_TRUE(recovered.has_value());
  EXPECT_EQ(recovered->diagnostics.back().code, DiagnosticCode::recovery_succeeded);
  EXPECT_EQ(capture(backend, scene).width, 16u);
}

TEST(WgpuBackend, AnOwnDeviceIsReleasedOnInjectedLossAndMadeAgain) {
  // Without a context the backend selects an adapter and owns its device, so it may release that
  // device on a loss. With a shared one it frees just its own resources, and the two reasons are
  // worded differently.
  Backend backend;
  const auto started = backend.initialize(extent(16, 16));
  ASSERT_TRUE(started.has_value()) << started.error().front().reason;
  ASSERT_FALSE(started->diagnostics.empty());
  EXPECT_EQ(started->diagnostics[0].message, "wgpu-native selected an adapter.");
  const auto lost = backend.inject_conformance_fault(ConformanceFault::device_loss);
  ASSERT_TRUE(lost.has_value());
  ASSERT_EQ(lost->diagnostics.size(), 1u);
  EXPECT_EQ(lost->diagnostics[0].reason, "injected conformance device loss released the device");
  const auto recovered = backend.initialize(extent(16, 16));
  ASSERT_TRUE(recovered.has_value());
  EXPECT_EQ(recovered->diagnostics.back().code, DiagnosticCode::recovery_succeeded);
}

TEST(WgpuBackend, AnUncapturedDeviceErrorFailsTheNextFrame) {
  auto backend = ready_backend(24, 24);
  const auto scene = fixture_scene(24, 24);
  ASSERT_TRUE(backend->render(scene, false).has_value());
  WGPUBufferDescriptor descriptor = WGPU_BUFFER_DESCRIPTOR_INIT;
  descriptor.label = {"orvel-refused", WGPU_STRLEN};
  // WebGPU allows MapRead together with CopyDst only, so adding Storage is a validation error. No
  // error scope is open around the call here, so it arrives as an uncaptured device error.
  descriptor.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_Storage;
  descriptor.size = 16;
  WGPUBuffer refused = wgpuDeviceCreateBuffer(shared_context()->device(), &descriptor);
  // A refused buffer may still come back as a non-null handle, which has to be released like any
  // other.
  if (refused != nullptr) wgpuBufferRelease(refused);

  const auto render = backend->render(scene, false);
  // The scene is fine and drew a moment ago. The frame fails because render reports device errors
  // that arrived since the last one.
  ASSERT_FALSE(render.has_value());
  ASSERT_EQ(render.error().size(), 1u);
  EXPECT_EQ(render.error()[0].code, DiagnosticCode::frame_failed);
  EXPECT_FALSE(render.error()[0].recoverable);
  // The buffer's label travels in the device's error text, which ties the failed frame to the call
  // that caused it.
  EXPECT_NE(render.error()[0].reason.find("orvel-refused"), std::string::npos);
  // Only that frame failed; the device is still good.
  EXPECT_EQ(backend->status().state, DeviceState::ready);
  // The failed frame must also use up the stored error, or it would fail this one too.
  EXPECT_TRUE(backend->render(scene, false).has_value());
}

}  // namespace
}  // namespace orvel::renderer::wgpu
