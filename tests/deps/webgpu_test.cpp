// The WebGPU implementation on this machine: the CPU Vulkan adapter renders
// a clear colour, a triangle and a Dear ImGui frame into an offscreen
// texture, which is copied into a buffer, mapped and compared.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_wgpu.h>
#include <webgpu/webgpu.h>
#include <webgpu/wgpu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Renders offscreen through WebGPU and checks the resulting bytes on the CPU. The fixture acquires
// instance, adapter, device and queue in that order, each needed for the next, and releases them
// in reverse. Drawing tests hand a recording callback to one shared routine that clears a texture,
// runs the callback, copies the texture to a buffer and returns its bytes. Device errors do not
// surface as return values there: they collect in the fixture, and the drawing tests check at the
// end that none arrived.
constexpr std::uint32_t kSize = 64;
constexpr std::uint32_t kBytesPerRow = kSize * 4;  // 256, the row alignment of copies
constexpr std::uint32_t kUiWidth = 256;
constexpr std::uint32_t kUiHeight = 160;
// These channels are 0.2, 0.4 and 0.6 of 255, so the clear colour survives the trip through
// floating point and back to 8 bits.
constexpr std::array<std::uint8_t, 4> kClear{51, 102, 153, 255};
constexpr std::array<std::uint8_t, 4> kTriangle{255, 255, 0, 255};
// Triangle corners in pixels (y down). Multiples of 1/4 are exact in the
// rasteriser's fixed point, and no pixel centre lies on an edge.
constexpr std::array<std::array<double, 2>, 3> kCorners{
    {{8.25, 56.75}, {57.5, 52.25}, {30.75, 6.5}}};

// A WGPUStringView is either counted or, with the length WGPU_STRLEN, null-terminated; a null data
// pointer becomes an empty view. The result borrows the characters, so callers that keep a message
// copy it into a std::string.
std::string_view view(WGPUStringView s) {
  if (s.data == nullptr) return {};
  return s.length == WGPU_STRLEN ? std::string_view(s.data) : std::string_view(s.data, s.length);
}

WGPUStringView string_view_of(std::string_view s) { return WGPUStringView{s.data(), s.size()}; }

// Device errors arrive through callbacks; the test collects them.
struct Errors {
  std::vector<std::string> messages;
};

void on_uncaptured_error(WGPUDevice const*, WGPUErrorType type, WGPUStringView message,
                         void* errors, void*) {
  static_cast<Errors*>(errors)->messages.push_back("error " + std::to_string(type) + ": " +
                                                   std::string(view(message)));
}

void on_device_lost(WGPUDevice const*, WGPUDeviceLostReason reason, WGPUStringView message,
                    void* errors, void*) {
  // Destroying the device at the end of a test also reports a loss.
  if (reason != WGPUDeviceLostReason_Destroyed &&
      reason != WGPUDeviceLostReason_CallbackCancelled) {
    static_cast<Errors*>(errors)->messages.push_back("device lost: " + std::string(view(message)));
  }
}

// Signed area test of pixel centre (x, y) against the edge a->b; the sign
// says which side it lies on.
double edge(const std::array<double, 2>& a, const std::array<double, 2>& b, double x, double y) {
  // For the first edge, (8.25, 56.75) to (57.5, 52.25), and the centre (30.5, 30.5) this gives
  // 49.25 * -26.25 + 4.5 * 22.25 = -1192.6875. The other two edges are negative there as well, so
  // the point is inside.
  return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
}

class DepsWebGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Vulkan only: the machine has no GPU, Mesa's CPU driver serves.
    WGPUInstanceExtras extras{};
    // The extras tag belongs to a separate enum in wgpu.h, hence the cast. The implementation
    // recognises the chained struct by this tag.
    extras.chain.sType = static_cast<WGPUSType>(WGPUSType_InstanceExtras);
    extras.backends = WGPUInstanceBackend_Vulkan;
    WGPUInstanceDescriptor instance_desc = WGPU_INSTANCE_DESCRIPTOR_INIT;
    instance_desc.nextInChain = &extras.chain;
    instance_ = wgpuCreateInstance(&instance_desc);
    ASSERT_NE(instance_, nullptr);

    struct AdapterResult {
      bool done = false;
      WGPUAdapter adapter = nullptr;
      std::string message;
    } adapter_result;
    WGPURequestAdapterOptions options = WGPU_REQUEST_ADAPTER_OPTIONS_INIT;
    options.backendType = WGPUBackendType_Vulkan;
    WGPURequestAdapterCallbackInfo adapter_callback = WGPU_REQUEST_ADAPTER_CALLBACK_INFO_INIT;
    // This mode lets the callback run from wgpuInstanceProcessEvents, so the loop below pumps
    // events until done is set. The loop is bounded: a request that never completes fails the
    // assertion instead of hanging the test.
    adapter_callback.mode = WGPUCallbackMode_AllowProcessEvents;
    adapter_callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter adapter,
                                   WGPUStringView message, void* user, void*) {
      auto* result = static_cast<AdapterResult*>(user);
      result->done = true;
      // The adapter stays null on any other status, and the assertion after the loop then prints
      // the message. The message is copied because its view is only valid during the callback.
      if (status == WGPURequestAdapterStatus_Success) result->adapter = adapter;
      result->message = std::string(view(message));
    };
    adapter_callback.userdata1 = &adapter_result;
    wgpuInstanceRequestAdapter(instance_, &options, adapter_callback);
    for (int i = 0; i < 1000 && !adapter_result.done; ++i) wgpuInstanceProcessEvents(instance_);
    ASSERT_TRUE(adapter_result.done);
    ASSERT_NE(adapter_result.adapter, nullptr) << adapter_result.message;
    adapter_ = adapter_result.adapter;

    struct DeviceResult {
      bool done = false;
      WGPUDevice device = nullptr;
      std::string message;
    } device_result;
    WGPUDeviceDescriptor device_desc = WGPU_DEVICE_DESCRIPTOR_INIT;
    device_desc.uncapturedErrorCallbackInfo.callback = on_uncaptured_error;
    // The device keeps this pointer beyond SetUp, so it must name a fixture member and not a local
    // like the request results.
    device_desc.uncapturedErrorCallbackInfo.userdata1 = &errors_;
    // A loss can be reported at any moment, not just while events are being processed.
    device_desc.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
    device_desc.deviceLostCallbackInfo.callback = on_device_lost;
    device_desc.deviceLostCallbackInfo.userdata1 = &errors_;
    WGPURequestDeviceCallbackInfo device_callback = WGPU_REQUEST_DEVICE_CALLBACK_INFO_INIT;
    device_callback.mode = WGPUCallbackMode_AllowProcessEvents;
    device_callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device,
                                  WGPUStringView message, void* user, void*) {
      auto* result = static_cast<DeviceResult*>(user);
      result->done = true;
      if (status == WGPURequestDeviceStatus_Success) result->device = device;
      result->message = std::string(view(message));
    };
    device_callback.userdata1 = &device_result;
    wgpuAdapterRequestDevice(adapter_, &device_desc, device_callback);
    for (int i = 0; i < 1000 && !device_result.done; ++i) wgpuInstanceProcessEvents(instance_);
    ASSERT_TRUE(device_result.done);
    ASSERT_NE(device_result.device, nullptr) << device_result.message;
    device_ = device_result.device;
    queue_ = wgpuDeviceGetQueue(device_);
  }

  // GoogleTest calls this even when an assertion in SetUp has ended it early, so any of the
  // handles may still be null.
  void TearDown() override {
    if (queue_ != nullptr) wgpuQueueRelease(queue_);
    if (device_ != nullptr) wgpuDeviceRelease(device_);
    if (adapter_ != nullptr) wgpuAdapterRelease(adapter_);
    if (instance_ != nullptr) wgpuInstanceRelease(instance_);
  }

  // Clears a width x height texture, lets `draw` record into the render pass
  // and returns the texture's rows, width * 4 bytes each (a multiple of 256).
  std::vector<std::uint8_t> render(std::uint32_t width, std::uint32_t height,
                                   const std::function<void(WGPURenderPassEncoder)>& draw) {
    const std::uint32_t bytes_per_row = width * 4;
    // A width must be a multiple of 64 pixels: 64 gives 256 bytes a row and 256 gives 1024. The
    // checks in this function are EXPECT because ASSERT returns without a value, which a function
    // with a result cannot do.
    EXPECT_EQ(bytes_per_row % 256, 0u);
    WGPUTextureDescriptor texture_desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
    // CopySrc is needed besides RenderAttachment, since the texture is read back by a copy.
    texture_desc.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
    texture_desc.size = {width, height, 1};
    texture_desc.format = WGPUTextureFormat_RGBA8Unorm;
    WGPUTexture texture = wgpuDeviceCreateTexture(device_, &texture_desc);
    WGPUTextureView target = wgpuTextureCreateView(texture, nullptr);

    WGPUBufferDescriptor buffer_desc = WGPU_BUFFER_DESCRIPTOR_INIT;
    // WebGPU allows MapRead to be combined only with CopyDst, so the pixels go through this
    // separate buffer instead of being mapped from the texture.
    buffer_desc.usage = WGPUBufferUsage_CopyDst | WGPUBufferUsage_MapRead;
    buffer_desc.size = std::uint64_t{bytes_per_row} * height;
    WGPUBuffer buffer = wgpuDeviceCreateBuffer(device_, &buffer_desc);

    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device_, nullptr);
    WGPURenderPassColorAttachment color = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
    color.view = target;
    color.loadOp = WGPULoadOp_Clear;
    color.storeOp = WGPUStoreOp_Store;
    // Clear values are floating point: 51 / 255.0 is 0.2, which the RGBA8Unorm target stores as 51
    // again.
    color.clearValue = {kClear[0] / 255.0, kClear[1] / 255.0, kClear[2] / 255.0, 1.0};
    WGPURenderPassDescriptor pass_desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
    pass_desc.colorAttachmentCount = 1;
    pass_desc.colorAttachments = &color;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
    // An empty function, which is what passing nullptr produces, leaves just the clear.
    if (draw) draw(pass);
    // The pass has to end before the encoder can record the texture copy.
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);

    WGPUTexelCopyTextureInfo source = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
    source.texture = texture;
    WGPUTexelCopyBufferInfo destination = WGPU_TEXEL_COPY_BUFFER_INFO_INIT;
    destination.buffer = buffer;
    destination.layout.bytesPerRow = bytes_per_row;
    destination.layout.rowsPerImage = height;
    const WGPUExtent3D extent{width, height, 1};
    wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &extent);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    wgpuQueueSubmit(queue_, 1, &commands);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);

    struct MapResult {
      bool done = false;
      WGPUMapAsyncStatus status = WGPUMapAsyncStatus_Error;
    } map_result;
    WGPUBufferMapCallbackInfo map_callback = WGPU_BUFFER_MAP_CALLBACK_INFO_INIT;
    map_callback.mode = WGPUCallbackMode_AllowProcessEvents;
    map_callback.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* user, void*) {
      auto* result = static_cast<MapResult*>(user);
      result->done = true;
      result->status = status;
    };
    map_callback.userdata1 = &map_result;
    // Mapping is requested after the submit, so it completes once the copy has finished and the
    // buffer holds the whole image.
    wgpuBufferMapAsync(buffer, WGPUMapMode_Read, 0, buffer_desc.size, map_callback);
    for (int i = 0; i < 100 && !map_result.done; ++i) {
      // Passing true makes the poll wait for submitted work; processing events then gives the map
      // callback its chance to run.
      wgpuDevicePoll(device_, true, nullptr);
      wgpuInstanceProcessEvents(instance_);
    }

    std::vector<std::uint8_t> pixels;
    EXPECT_TRUE(map_result.done);
    EXPECT_EQ(map_result.status, WGPUMapAsyncStatus_Success);
    // When mapping fails the vector stays empty, and the size assertion in the calling test stops
    // it before any pixel is read.
    if (map_result.done && map_result.status == WGPUMapAsyncStatus_Success) {
      const auto* data = static_cast<const std::uint8_t*>(
          wgpuBufferGetConstMappedRange(buffer, 0, buffer_desc.size));
      EXPECT_NE(data, nullptr);
      // The bytes are copied out here because the mapped pointer is no longer valid after the
      // unmap.
      if (data != nullptr) pixels.assign(data, data + buffer_desc.size);
      wgpuBufferUnmap(buffer);
    }
    wgpuBufferRelease(buffer);
    wgpuTextureViewRelease(target);
    wgpuTextureRelease(texture);
    return pixels;
  }

  // Builds the pipeline for the triangle test without any vertex buffer: the corners are written
  // into the shader source and picked by vertex index. The caller owns the returned pipeline and
  // releases it.
  WGPURenderPipeline make_pipeline() {
    // The corners go in as clip-space constants: x / 32 - 1 and 1 - y / 32.
    char positions[256];
    // The first corner, (8.25, 56.75), becomes (-0.742187500, -0.773437500). Corners in quarter
    // pixels divided by 32 are multiples of 1/128, which need seven decimals, so nine print them
    // exactly.
    std::snprintf(positions, sizeof positions,
                  "vec2f(%.9f, %.9f), vec2f(%.9f, %.9f), vec2f(%.9f, %.9f)",
                  kCorners[0][0] / 32 - 1, 1 - kCorners[0][1] / 32, kCorners[1][0] / 32 - 1,
                  1 - kCorners[1][1] / 32, kCorners[2][0] / 32 - 1, 1 - kCorners[2][1] / 32);
    const std::string code =
        std::string(
            "@vertex fn vs_main(@builtin(vertex_index) i : u32) -> @builtin(position) vec4f {\n"
            "  var corners = array<vec2f, 3>(") +
        positions +
        ");\n"
        "  return vec4f(corners[i], 0.0, 1.0);\n"
        "}\n"
        "@fragment fn fs_main() -> @location(0) vec4f { return vec4f(1.0, 1.0, 0.0, 1.0); }\n";
    WGPUShaderSourceWGSL wgsl = WGPU_SHADER_SOURCE_WGSL_INIT;
    // The descriptor only borrows the text, so code has to live until the module has been created.
    wgsl.code = string_view_of(code);
    WGPUShaderModuleDescriptor module_desc = WGPU_SHADER_MODULE_DESCRIPTOR_INIT;
    module_desc.nextInChain = &wgsl.chain;
    WGPUShaderModule module = wgpuDeviceCreateShaderModule(device_, &module_desc);

    WGPUColorTargetState color_target = WGPU_COLOR_TARGET_STATE_INIT;
    // This must match the format of the texture that render() creates, or the pipeline cannot be
    // used in its pass.
    color_target.format = WGPUTextureFormat_RGBA8Unorm;
    color_target.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
    fragment.module = module;
    fragment.entryPoint = string_view_of("fs_main");
    fragment.targetCount = 1;
    fragment.targets = &color_target;
    WGPURenderPipelineDescriptor pipeline_desc = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
    pipeline_desc.vertex.module = module;
    pipeline_desc.vertex.entryPoint = string_view_of("vs_main");
    // Culling is left at its default of none, so the triangle is drawn whichever way its corners
    // wind.
    pipeline_desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    pipeline_desc.fragment = &fragment;
    WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(device_, &pipeline_desc);
    // The pipeline keeps what it needs from the module, so this reference can go.
    wgpuShaderModuleRelease(module);
    return pipeline;
  }

  WGPUInstance instance_ = nullptr;
  WGPUAdapter adapter_ = nullptr;
  WGPUDevice device_ = nullptr;
  WGPUQueue queue_ = nullptr;
  Errors errors_;
};

TEST_F(DepsWebGpu, FindsTheCpuVulkanAdapter) {
  WGPUAdapterInfo info = WGPU_ADAPTER_INFO_INIT;
  ASSERT_EQ(wgpuAdapterGetInfo(adapter_, &info), WGPUStatus_Success);
  EXPECT_EQ(info.backendType, WGPUBackendType_Vulkan);
  EXPECT_EQ(info.adapterType, WGPUAdapterType_CPU);
  EXPECT_NE(view(info.device).find("llvmpipe"), std::string_view::npos) << view(info.device);
  // The strings in info belong to the caller and are freed after the last view of them.
  wgpuAdapterInfoFreeMembers(info);
  // wgpu-native packs its version as major.minor.patch.build bytes.
  EXPECT_GT(wgpuGetVersion(), 0u);
}

TEST_F(DepsWebGpu, ClearsAnOffscreenTexture) {
  const std::vector<std::uint8_t> pixels = render(kSize, kSize, nullptr);
  ASSERT_EQ(pixels.size(), std::size_t{kBytesPerRow} * kSize);
  int wrong = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    if (!std::equal(kClear.begin(), kClear.end(), pixels.begin() + i)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(errors_.messages.empty()) << errors_.messages.front();
}

TEST_F(DepsWebGpu, DrawsATriangleWithExactPixels) {
  WGPURenderPipeline pipeline = make_pipeline();
  ASSERT_NE(pipeline, nullptr);
  const std::vector<std::uint8_t> pixels = render(kSize, kSize, [&](WGPURenderPassEncoder pass) {
    wgpuRenderPassEncoderSetPipeline(pass, pipeline);
    // Three vertices and one instance; the shader takes its positions from the vertex index.
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
  });
  // render() has submitted its commands by the time it returns, so the pipeline can be released
  // before the pixels are checked.
  wgpuRenderPipelineRelease(pipeline);
  ASSERT_EQ(pixels.size(), std::size_t{kBytesPerRow} * kSize);
  int wrong = 0;
  int inside_count = 0;
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      // A pixel is covered when its centre is, so pixel 30 is tested at 30.5.
      const double cx = x + 0.5;
      const double cy = y + 0.5;
      const double e0 = edge(kCorners[0], kCorners[1], cx, cy);
      const double e1 = edge(kCorners[1], kCorners[2], cx, cy);
      const double e2 = edge(kCorners[2], kCorners[0], cx, cy);
      // Either sign is accepted as long as all three agree, which makes the test independent of
      // the corners' winding. No case for zero is needed, as no centre lies on an edge.
      const bool inside = (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
      inside_count += inside;
      const auto& expected = inside ? kTriangle : kClear;
      const auto* got = pixels.data() + y * kBytesPerRow + 4 * x;
      // Every mismatch is counted, but only the first five are printed, which keeps a wholly wrong
      // image readable in the log.
      if (!std::equal(expected.begin(), expected.end(), got) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(got[0]) << "," << int(got[1])
                      << "," << int(got[2]) << "," << int(got[3])
                      << (inside ? ", inside" : ", outside");
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // The triangle covers about a third of the texture, not a sliver.
  EXPECT_GT(inside_count, 1000);
  // By the edge formula the triangle's area is 2373.5625 / 2, about 1187 pixels of 4096, which
  // leaves room above the limit of 1000.
  EXPECT_TRUE(errors_.messages.empty()) << errors_.messages.front();
}

TEST_F(DepsWebGpu, DrawsAnImguiFrameThroughTheWebGpuBackend) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // A null name stops ImGui from loading or saving window settings on disk, which could move the
  // window between runs.
  io.IniFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_DockingEnable;
  // No platform backend is running, so the test supplies the display size here and the frame time
  // in the loop. The size must equal that of the rendered texture for ImGui coordinates to be
  // pixels.
  io.DisplaySize = ImVec2(float(kUiWidth), float(kUiHeight));
  const std::string font_path = std::string(ORVEL_FONT_DIR) + "/Inter-Medium.ttf";
  ASSERT_NE(io.Fonts->AddFontFromFileTTF(font_path.c_str(), 16.0f), nullptr) << font_path;
  ImGui_ImplWGPU_InitInfo init;
  init.Device = device_;
  init.NumFramesInFlight = 1;
  // The backend builds its own pipeline for this format, so it has to agree with the texture in
  // render().
  init.RenderTargetFormat = WGPUTextureFormat_RGBA8Unorm;
  ASSERT_TRUE(ImGui_ImplWGPU_Init(&init));

  std::vector<std::uint8_t> pixels;
  // Each turn is a complete frame and overwrites pixels, so the checks below look at the second
  // one.
  for (int frame = 0; frame < 2; ++frame) {
    io.DeltaTime = 1.0f / 60.0f;
    // The backend's NewFrame comes before ImGui's, so that its device objects are ready for the
    // frame.
    ImGui_ImplWGPU_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(8, 8));
    ImGui::SetNextWindowSize(ImVec2(200, 120));
    ImGui::Begin("Facets");
    ImGui::TextUnformatted("Crown mains 33.40");
    ImGui::End();
    // Render closes the frame and produces the draw data that the callback below fetches; ImGui
    // has none to give for this frame before that.
    ImGui::Render();
    pixels = render(kUiWidth, kUiHeight, [](WGPURenderPassEncoder pass) {
      ImGui_ImplWGPU_RenderDrawData(ImGui::GetDrawData(), pass);
    });
  }
  // The backend keeps its state in the ImGui context, so it shuts down first, while the fixture's
  // device is still alive.
  ImGui_ImplWGPU_Shutdown();
  ImGui::DestroyContext();

  ASSERT_EQ(pixels.size(), std::size_t{4} * kUiWidth * kUiHeight);
  // Over 200 * 120 * 9 / 10 = 21600 of the window's 24000 pixels must differ from the clear
  // colour. Multiplying first matters: 9 / 10 alone is 0 in integers.
  long window = 0;
  long outside_changed = 0;
  for (std::uint32_t y = 0; y < kUiHeight; ++y) {
    for (std::uint32_t x = 0; x < kUiWidth; ++x) {
      const auto* p = pixels.data() + 4 * (std::size_t{y} * kUiWidth + x);
      // The end() - 1 leaves alpha out, so only a change in red, green or blue counts.
      const bool changed = !std::equal(kClear.begin(), kClear.end() - 1, p);
      // The window sits at 8,8, so it ends before x = 8 + 200 = 208 and y = 8 + 120 = 128.
      const bool in_window = x >= 8 && x < 208 && y >= 8 && y < 128;
      if (changed && in_window) ++window;
      if (changed && !in_window) ++outside_changed;
    }
  }
  // The window (200 x 120 pixels) is drawn, and nothing around it.
  EXPECT_GT(window, 200 * 120 * 9 / 10);
  EXPECT_EQ(outside_changed, 0);
  EXPECT_TRUE(errors_.messages.empty()) << errors_.messages.front();
}

}  // namespace
