#pragma once

// The renderer on the GPU, through the WebGPU C interface (wgpu-native).
//
// `Context` owns what outlives one renderer: the instance, the chosen adapter,
// the device and its queue, and what the device's asynchronous callbacks have
// reported since (a loss, the first uncaptured error). The desktop shares one
// context between its presenter and the renderer; a backend made without one
// makes its own.
//
// `Backend` draws offscreen only: every frame goes into textures it owns, in
// the semantic and engineering modes as flat or lit triangles, in the gem
// mode as a progressive spectral ray trace that adds one sample per frame.
// `color_view` hands the final colour texture to a presenter.
//
// Threads: everything runs on the thread that owns the context, except the
// device-lost and uncaptured-error callbacks, which the implementation may
// call on any thread; they touch only an atomic flag and a text under the
// context's mutex.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/api/renderer.hpp"

namespace orvel::renderer::wgpu {

// The implementation's names, as diagnostics print them.
inline constexpr std::string_view implementation_name = "wgpu-native";
inline constexpr std::string_view implementation_short_name = "wgpu";
// The environment variable that restricts the back-ends (read by the desktop).
inline constexpr std::string_view backend_variable = "WGPU_BACKEND";

// Back-end flags of the instance, combined with OR.
inline constexpr std::uint64_t backend_vulkan = 1;
inline constexpr std::uint64_t backend_gl = 2;
inline constexpr std::uint64_t backend_metal = 4;
inline constexpr std::uint64_t backend_dx12 = 8;
// What an instance asks for when no backend is named: every backend but
// OpenGL, which serves only where none of these has an adapter.
inline constexpr std::uint64_t default_backends = backend_vulkan | backend_metal | backend_dx12;

// A comma-separated list of back-end words ("vulkan" or "vk", "dx12" or
// "d3d12", "metal" or "mtl", "gl", "gles" or "opengl"); case, spaces and tabs
// do not count. 0 when nothing is named; an unknown word is an
// "invalid_input" diagnostic that names it.
Result<std::uint64_t> backends_named(std::string_view text);

// True for an adapter that runs its shaders on the processor: one that
// calls itself a CPU adapter, or a software driver known by its device name
// (Mesa's llvmpipe, which Vulkan's lavapipe reports, and SwiftShader).
bool processor_adapter(std::string_view adapter_type, std::string_view adapter_name) noexcept;

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // A new instance restricted to `backends`, on which at least one adapter
  // must exist. 0 asks for `default_backends`, or, where those have no
  // adapter, for every backend the implementation has (an adapter is then
  // looked for only when a device is requested).
  static Result<std::shared_ptr<Context>> create(std::uint64_t backends);

  // Drops any earlier device, then chooses an adapter able to present to
  // `surface` (null: offscreen only) and makes the device and its queue.
  // Waits for each of the implementation's answers by the clock, for a
  // few seconds at most, polling its events.
  Result<RenderStatus> request_device(WGPUSurface surface);

  // Releases the queue, the device and the adapter; the instance, the
  // adapter's texts and a recorded error stay.
  void release_device();

  WGPUInstance instance() const noexcept;
  WGPUAdapter adapter() const noexcept;
  WGPUDevice device() const noexcept;
  WGPUQueue queue() const noexcept;
  BackendKind backend() const noexcept;
  const std::string& adapter_name() const noexcept;
  const std::string& driver() const noexcept;
  // "discrete", "integrated", "cpu" or "unknown".
  const std::string& adapter_type() const noexcept;
  // Set by the device-lost callback; cleared when a device is obtained.
  bool device_lost() const noexcept;
  // The first error text recorded since the last call; empty when none.
  std::string take_error();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// How many uploads and passes a backend has made since it was created:
// the evidence that unchanged scene parts are not uploaded again.
struct UploadCounts {
  std::uint64_t planes = 0;    // writes of the gem plane buffer
  std::uint64_t vertices = 0;  // rebuilds of the scene vertex buffers
  std::uint64_t marks = 0;     // rebuilds of the selection mark
  std::uint64_t picks = 0;     // pick passes recorded
  std::uint64_t samples = 0;   // gem samples traced
  std::uint64_t drafts = 0;    // gem drafts traced (no sample)

  friend bool operator==(const UploadCounts&, const UploadCounts&) = default;
};

class Backend final : public renderer::Backend {
 public:
  // Makes its own context and device in `initialize`.
  Backend();
  // Draws on the shared context's device, which it never releases.
  explicit Backend(std::shared_ptr<Context> context);
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  Result<RenderStatus> initialize(const DisplaySettings& settings) override;
  Result<RenderStatus> resize(const DisplaySettings& settings) override;
  Result<FrameResult> render(std::shared_ptr<const SceneSnapshot> scene, bool capture) override;
  Result<std::optional<PickResult>> pick(PickQuery query) const override;
  Result<RenderStatus> inject_conformance_fault(ConformanceFault fault) override;
  void shutdown() override;

  // On: the first gem frame of each new scene object is a draft, traced at
  // half the size each way (a quarter of the work) and shown enlarged; it
  // counts as no sample, so the samples that follow, from sample 0, refine
  // to the same finished image. For an adapter that traces on the
  // processor, where one sample at full size takes a large part of a
  // second. Off at first.
  void set_first_frame_draft(bool on) noexcept;
  // The final colour texture while the backend is ready, null otherwise.
  WGPUTextureView color_view() const noexcept;
  const RenderStatus& status() const noexcept;
  UploadCounts upload_counts() const noexcept;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvel::renderer::wgpu
