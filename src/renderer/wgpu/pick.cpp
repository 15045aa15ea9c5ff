// Reading GPU memory back: the captured frame's rows and the pick texel;
// and the injected device loss of the conformance run.
#include <webgpu/wgpu.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "renderer/wgpu/detail/backend_impl.hpp"
#include "renderer/wgpu/detail/text.hpp"

namespace orvel::renderer::wgpu {

namespace {

// T cannot be deduced from the argument, so each caller names the value type of the Result it
// returns.
template <typename T>
Result<T> fail(std::vector<Diagnostic> diagnostics) {
  return std::unexpected(std::move(diagnostics));
}

// What the map callback reports. It is shared with the callback, which the
// implementation may run on another thread and, should the poll return
// before it, later than the waiting call.
struct MapState {
  // Guards status and message, which the callback writes and map_rows reads.
  std::mutex mutex;
  WGPUMapAsyncStatus status = WGPUMapAsyncStatus_Error;  // a callback that never runs failed
  std::string message;
};

// Owns the heap-held shared_ptr passed as userdata1: it moves the reference out and deletes the
// holder, so each holder serves exactly one call. The lock is declared after the reference and is
// therefore released before the state can be destroyed.
void map_callback(WGPUMapAsyncStatus status, WGPUStringView message, void* userdata1, void*) {
  auto* slot = static_cast<std::shared_ptr<MapState>*>(userdata1);
  const std::shared_ptr<MapState> state = std::move(*slot);
  delete slot;
  std::lock_guard lock(state->mutex);
  state->status = status;
  state->message = detail::owned(message);
}

}  // namespace

// WebGPU lets MapRead be combined only with CopyDst, so data reaches this buffer by a GPU copy and
// is then mapped.
detail::Buffer Backend::Impl::make_readback(std::uint64_t size) const {
  return make_buffer("orvel-readback", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, size);
}

// Waits for the map, then drops the row padding. The copy into the buffer must already be
// submitted. With width 100 and 512 bytes per row, row 2 is read at byte 1024 and stored at byte
// 800.
Result<std::vector<std::uint8_t>> Backend::Impl::map_rows(WGPUBuffer buffer, std::uint64_t size,
                                                          std::uint32_t bytes_per_row,
                                                          std::uint32_t width,
                                                          std::uint32_t height) const {
  auto state = std::make_shared<MapState>();
  WGPUBufferMapCallbackInfo callback = WGPU_BUFFER_MAP_CALLBACK_INFO_INIT;
  callback.mode = WGPUCallbackMode_AllowSpontaneous;
  callback.callback = map_callback;
  // The callback gets its own reference, so the state outlives this call if the callback runs
  // late.
  callback.userdata1 = new std::shared_ptr<MapState>(state);
  callback.userdata2 = nullptr;
  wgpuBufferMapAsync(buffer, WGPUMapMode_Read, 0, size, callback);
  // Waits for submitted work, which normally lets the callback run before the status is read.
  wgpuDevicePoll(device(), WGPU_TRUE, nullptr);

  WGPUMapAsyncStatus status;
  std::string message;
  {
    std::lock_guard lock(state->mutex);
    status = state->status;
    message = state->message;
  }
  if (status != WGPUMapAsyncStatus_Success) {
    // A callback that has not run leaves the message empty, so this text stands in.
    if (message.empty()) message = "buffer mapping failed";
    return fail<std::vector<std::uint8_t>>(
        {error(DiagnosticCode::readback_failed, "readback", std::move(message), false)});
  }
  const auto* range =
      static_cast<const std::uint8_t*>(wgpuBufferGetConstMappedRange(buffer, 0, size));
  if (range == nullptr) {
    // The map succeeded, so the buffer has to be unmapped on this path too.
    wgpuBufferUnmap(buffer);
    return fail<std::vector<std::uint8_t>>(
        {error(DiagnosticCode::readback_failed, "readback", "mapped range was null", false)});
  }
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bytes(row_bytes * height, 0);
  for (std::uint32_t row = 0; row < height; ++row) {
    std::memcpy(bytes.data() + row * row_bytes,
                range + static_cast<std::size_t>(row) * bytes_per_row, row_bytes);
  }
  // Unmapping ends the life of range; the bytes have been copied out by now.
  wgpuBufferUnmap(buffer);
  return bytes;
}

// Copies one texel of the pick target into a small buffer and turns its bytes into a triangle. An
// empty optional means nothing was hit, while an error means the query could not be answered.
Result<std::optional<PickResult>> Backend::Impl::pick(PickQuery query) const {
  using Picked = std::optional<PickResult>;
  if (status.state != DeviceState::ready) return fail<Picked>(not_ready("pick"));
  // A shared context can lose its device while the state still says ready. This method is const,
  // so it reports the loss without recording it.
  if (device() == nullptr) {
    return fail<Picked>({error(DiagnosticCode::device_lost, "pick", "device lost", true)});
  }
  // Setting up and changing the extent both drop last_scene, so a new target is not read before a
  // scene is recorded.
  if (!last_scene || !pick_target.texture || query.x >= display.width ||
      query.y >= display.height) {
    return fail<Picked>(
        {error(DiagnosticCode::invalid_input, "pick", "pick outside rendered frame", false)});
  }
  detail::Buffer buffer = make_readback(256);
  detail::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
  if (!buffer || !encoder) {
    return fail<Picked>(
        {error(DiagnosticCode::readback_failed, "pick", "pick readback failed", false)});
  }
  WGPUTexelCopyTextureInfo source = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  source.texture = pick_target.texture.get();
  source.mipLevel = 0;
  source.origin = {query.x, query.y, 0};
  source.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferInfo destination = WGPU_TEXEL_COPY_BUFFER_INFO_INIT;
  destination.buffer = buffer.get();
  destination.layout.offset = 0;
  // Texture-to-buffer copies need a row stride that is a multiple of 256, even for one four-byte
  // texel.
  destination.layout.bytesPerRow = 256;
  destination.layout.rowsPerImage = 1;
  const WGPUExtent3D extent{1, 1, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &extent);
  detail::CommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  if (!commands) {
    return fail<Picked>(
        {error(DiagnosticCode::readback_failed, "pick", "command encoding failed", false)});
  }
  const WGPUCommandBuffer submitted = commands.get();
  wgpuQueueSubmit(queue(), 1, &submitted);
  auto texel = map_rows(buffer.get(), 256, 256, 1, 1);
  if (!texel) return fail<Picked>(std::move(texel.error()));

  // The id is stored low byte first: bytes 1, 2, 0 give 1 + 512 = 513, which is triangle 512. The
  // fourth byte is not used.
  const std::uint32_t id = (*texel)[0] + 256u * (*texel)[1] + 65536u * (*texel)[2];
  const MeshSnapshot& mesh = *last_scene->mesh;
  // Ids start at 1, leaving 0 for no triangle. An id past the mesh also counts as a miss.
  if (id == 0 || id - 1 >= mesh.triangles.size()) return Picked{};
  const std::uint32_t t = id - 1;
  const Triangle& triangle = mesh.triangles[t];
  const Vec3& a = mesh.vertices[triangle.a].position;
  const Vec3& b = mesh.vertices[triangle.b].position;
  const Vec3& c = mesh.vertices[triangle.c].position;
  PickResult result;
  result.facet = triangle.facet;
  result.triangle = t;
  // The point is the triangle's centroid: corner x values 0, 3 and 6 give 0 + 1 + 2 = 3.
  result.point = {a.x / 3.0 + b.x / 3.0 + c.x / 3.0, a.y / 3.0 + b.y / 3.0 + c.y / 3.0,
                  a.z / 3.0 + b.z / 3.0 + c.z / 3.0};
  result.depth = 0.0;
  return Picked{std::move(result)};
}

Result<RenderStatus> Backend::Impl::inject_conformance_fault(ConformanceFault fault) {
  if (fault != ConformanceFault::device_loss) return status;
  // These texts are copied first because release_gpu drops an owned context.
  const BackendKind backend = context ? context->backend() : BackendKind::unknown;
  const std::string adapter = context ? context->adapter_name() : std::string();
  const std::string driver = context ? context->driver() : std::string();
  // Only a backend that made its own device releases it; a shared device
  // belongs to the presenter, which draws the user interface with it.
  const bool releases_device = owns_context;
  release_gpu();
  last_scene.reset();
  // The lost state makes pick report a recoverable loss and lets a later successful initialize add
  // its recovery note.
  status.state = DeviceState::lost;
  Diagnostic d;
  d.code = DiagnosticCode::device_lost;
  d.severity = severity_error;
  d.stage = "device";
  d.message = std::string(implementation_name) + " renderer operation failed.";
  d.backend = backend;
  d.adapter = adapter;
  d.driver = driver;
  d.reason = releases_device
                 ? "injected conformance device loss released the device"
                 : "injected conformance device loss released the renderer's GPU resources "
                   "and kept the shared device";
  d.recoverable = true;
  status.diagnostics = {std::move(d)};
  return status;
}

Result<std::optional<PickResult>> Backend::pick(PickQuery query) const {
  return impl_->pick(query);
}
Result<RenderStatus> Backend::inject_conformance_fault(ConformanceFault fault) {
  return impl_->inject_conformance_fault(fault);
}

}  // namespace orvel::renderer::wgpu
