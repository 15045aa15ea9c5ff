// The WebGPU instance, adapter, device and queue that renderers share, the
// device's asynchronous reports, and the back-end words of the environment.
#include <webgpu/wgpu.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "renderer/wgpu/detail/text.hpp"
#include "renderer/wgpu/wgpu.hpp"

namespace orvel::renderer::wgpu {

namespace {

// How long a request for an adapter or a device may take. The CPU driver of
// a loaded build machine can need well over a second to enumerate, so the
// wait is measured by the clock rather than by a count of polls.
constexpr std::chrono::milliseconds request_wait{10000};
// Sleeping between polls keeps the wait from spinning a core; ten seconds allow at most 20000
// polls.
constexpr std::chrono::microseconds poll_pause{500};

// The message is the same for every failure, so callers tell cases apart by code and reason. The
// stage and the unrecoverable mark are fixed, also for a bad backend list.
Diagnostic failure(DiagnosticCode code, BackendKind backend, std::string reason) {
  Diagnostic d;
  d.code = code;
  d.severity = severity_error;
  d.stage = "initialize";
  d.message = std::string(implementation_name) + " renderer operation failed.";
  d.backend = backend;
  d.reason = std::move(reason);
  d.recoverable = false;
  return d;
}

// T appears only in the return type, so each caller has to name it. The single diagnostic is
// wrapped in the vector that the error side of Result carries.
template <typename T>
Result<T> fail(Diagnostic diagnostic) {
  return std::unexpected(std::vector<Diagnostic>{std::move(diagnostic)});
}

BackendKind kind_of(WGPUBackendType type) {
  switch (type) {
    case WGPUBackendType_D3D12:
      return BackendKind::d3d12;
    case WGPUBackendType_Metal:
      return BackendKind::metal;
    case WGPUBackendType_Vulkan:
      return BackendKind::vulkan;
    case WGPUBackendType_OpenGL:
    case WGPUBackendType_OpenGLES:
      return BackendKind::gl;
    default:
      return BackendKind::unknown;
  }
}

std::string adapter_type_of(WGPUAdapterType type) {
  switch (type) {
    case WGPUAdapterType_DiscreteGPU:
      return "discrete";
    case WGPUAdapterType_IntegratedGPU:
      return "integrated";
    case WGPUAdapterType_CPU:
      return "cpu";
    default:
      return "unknown";
  }
}

// The answer to one adapter or device request. It lives on the heap, shared
// by the waiting caller and the callback, because a callback that arrives
// after the caller gave up must still find it; the late object it brings is
// then released instead of leaked.
template <typename Handle>
struct Answer {
  // Guards every field below, since the callback may run on another thread than the waiting
  // caller.
  std::mutex mutex;
  // Set by deliver for a good or a bad answer; success tells which.
  bool done = false;
  // Set by await when time runs out. It and done are never both true, because each is set under
  // the mutex after the other was found false.
  bool abandoned = false;
  bool success = false;
  // Owned here until request_device takes it out with std::exchange, leaving null behind.
  Handle handle = nullptr;
  std::string message;
};

// The general template has no body, so a new handle type needs its own specialization to build.
template <typename Handle>
void release_handle(Handle handle);
template <>
void release_handle(WGPUAdapter handle) {
  wgpuAdapterRelease(handle);
}
template <>
void release_handle(WGPUDevice handle) {
  wgpuDeviceRelease(handle);
}

// userdata is the heap-allocated shared_ptr that request_device made for this one request. It is
// deleted here, so deliver has to run exactly once per request.
template <typename Handle>
void deliver(bool success, Handle handle, WGPUStringView message, void* userdata) {
  auto* slot = static_cast<std::shared_ptr<Answer<Handle>>*>(userdata);
  // This reference is declared before the lock and so destroyed after it; the mutex is therefore
  // unlocked before the answer that contains it can go away.
  const std::shared_ptr<Answer<Handle>> answer = std::move(*slot);
  delete slot;
  std::lock_guard lock(answer->mutex);
  if (answer->abandoned) {
    if (handle != nullptr) release_handle(handle);
    return;
  }
  answer->done = true;
  answer->success = success;
  answer->handle = handle;
  // The text is copied because the view is good only while the callback runs.
  answer->message = detail::owned(message);
}

// Polls the instance's events until the answer is in or the time is up.
// Returns whether it arrived; when it did not, the answer is marked
// abandoned so that a late callback cleans up after itself.
template <typename Handle>
bool await(WGPUInstance instance, Answer<Handle>& answer) {
  const auto deadline = std::chrono::steady_clock::now() + request_wait;
  while (true) {
    {
      std::lock_guard lock(answer.mutex);
      if (answer.done) return true;
      // done is tested before the deadline, so an answer that comes in at the last moment still
      // counts. Both tests share one lock, which leaves no gap for an answer to arrive between
      // them and the mark.
      if (std::chrono::steady_clock::now() >= deadline) {
        answer.abandoned = true;
        return false;
      }
    }
    // The lock is released before this call, because it may run deliver on this very thread, and
    // deliver takes the same mutex.
    wgpuInstanceProcessEvents(instance);
    {
      std::lock_guard lock(answer.mutex);
      // A second look saves a needless sleep when the poll itself brought the answer.
      if (answer.done) return true;
    }
    std::this_thread::sleep_for(poll_pause);
  }
}

// Drops spaces and tabs anywhere in the word, not just at its ends, and lowers ASCII letters
// without consulting the locale: " D3D 12" becomes "d3d12".
std::string cleaned(std::string_view item) {
  std::string word;
  for (const char c : item) {
    if (c == ' ' || c == '\t') continue;
    word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return word;
}

}  // namespace

// Holds the WebGPU handles and what the device's callbacks report. Its address is given to the
// device as callback data, so it must not move while a device exists; Context keeps it behind a
// unique_ptr. The destructor leaves the instance alone, since Context's own destructor releases
// that.
class Context::Impl {
 public:
  ~Impl() { release_device(); }

  // Releases in the reverse order of acquisition. Nulling the handles lets a repeated call do
  // nothing, which matters because request_device, its failure path and both destructors come
  // through here. The adapter's names and the lost flag keep their values.
  void release_device() {
    if (queue != nullptr) wgpuQueueRelease(queue);
    if (device != nullptr) wgpuDeviceRelease(device);
    if (adapter != nullptr) wgpuAdapterRelease(adapter);
    queue = nullptr;
    device = nullptr;
    adapter = nullptr;
  }

  // Both callbacks may run on any thread, even while the owner reads.
  static void on_device_lost(WGPUDevice const*, WGPUDeviceLostReason reason, WGPUStringView message,
                             void* self, void*) {
    // Dropping the device ourselves is no loss.
    if (reason == WGPUDeviceLostReason_Destroyed ||
        reason == WGPUDeviceLostReason_CallbackCancelled) {
      return;
    }
    auto* impl = static_cast<Impl*>(self);
    // The flag goes up before the text is stored, so whoever takes the text finds the device
    // already marked as lost.
    impl->lost.store(true, std::memory_order_seq_cst);
    impl->record("device lost: " + detail::owned(message));
  }

  static void on_uncaptured_error(WGPUDevice const*, WGPUErrorType, WGPUStringView message,
                                  void* self, void*) {
    // Only the text is kept; an uncaptured error does not mark the device as lost.
    static_cast<Impl*>(self)->record(detail::owned(message));
  }

  // The first text wins until it is taken.
  void record(std::string text) {
    std::lock_guard lock(mutex);
    if (last_error.empty()) last_error = std::move(text);
  }

  // release_device leaves the instance in place, so request_device can be called again on the same
  // one.
  WGPUInstance instance = nullptr;
  WGPUAdapter adapter = nullptr;
  WGPUDevice device = nullptr;
  WGPUQueue queue = nullptr;
  // These four describe the last adapter whose details were read and outlast its release.
  BackendKind backend = BackendKind::unknown;
  std::string adapter_name;
  std::string driver;
  std::string adapter_type = "unknown";
  std::atomic<bool> lost{false};
  std::mutex mutex;
  std::string last_error;  // guarded by mutex
};

// Turns a comma-separated list into a bit mask: "VK, gl" gives backend_vulkan | backend_gl. Blank
// items are skipped, so a list of nothing but commas returns 0, which create takes as no choice
// made.
Result<std::uint64_t> backends_named(std::string_view text) {
  std::uint64_t mask = 0;
  while (true) {
    const std::size_t comma = text.find(',');
    // With no comma left, find returns npos and substr takes the whole remainder.
    const std::string word = cleaned(text.substr(0, comma));
    if (!word.empty()) {
      if (word == "vulkan" || word == "vk") {
        mask |= backend_vulkan;
      } else if (word == "gl" || word == "gles" || word == "opengl") {
        mask |= backend_gl;
      } else if (word == "metal" || word == "mtl") {
        mask |= backend_metal;
      } else if (word == "dx12" || word == "d3d12") {
        mask |= backend_dx12;
      } else {
        // One unknown word fails the whole list; the bits gathered so far are discarded.
        Diagnostic d = failure(DiagnosticCode::invalid_input, BackendKind::unknown,
                               std::string(backend_variable) + " names no WebGPU backend: \"" +
                                   word + "\" (" + std::string(implementation_short_name) +
                                   "'s are vulkan, dx12, metal and gl)");
        return fail<std::uint64_t>(std::move(d));
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return mask;
}

Context::Context() : impl_(std::make_unique<Impl>()) {}

Context::~Context() {
  // The instance goes last, after the device, queue and adapter obtained through it, and while
  // impl_ still exists for any callback the release sets off.
  impl_->release_device();
  if (impl_->instance != nullptr) wgpuInstanceRelease(impl_->instance);
  impl_->instance = nullptr;
}

namespace {

// An instance on `backends`, 0 for every backend the implementation has.
WGPUInstance instance_on(std::uint64_t backends) {
  WGPUInstanceExtras extras{};
  extras.chain.sType = static_cast<WGPUSType>(WGPUSType_InstanceExtras);
  extras.backends = static_cast<WGPUInstanceBackend>(backends);
  WGPUInstanceDescriptor descriptor = WGPU_INSTANCE_DESCRIPTOR_INIT;
  // The descriptor only points at extras, so both must stay in scope until wgpuCreateInstance
  // returns.
  descriptor.nextInChain = &extras.chain;
  return wgpuCreateInstance(backends != 0 ? &descriptor : nullptr);
}

// With no output array the call returns just the count, and there are no adapter handles to
// release.
bool has_adapter(WGPUInstance instance) {
  return wgpuInstanceEnumerateAdapters(instance, nullptr, nullptr) > 0;
}

}  // namespace

// With no backends named, a machine without an adapter still gets a context, and request_device
// reports the lack. With backends named, it is an error here. On any failure the shared_ptr
// destroys the context, which releases the instance.
Result<std::shared_ptr<Context>> Context::create(std::uint64_t backends) {
  auto context = std::make_shared<Context>();
  Impl& self = *context->impl_;
  if (backends == 0) {
    // OpenGL is asked for only where no other backend has an adapter: the
    // OpenGL backend starts EGL, which loads the system's GL driver even when
    // Vulkan or Metal will serve, and Mesa's driver leaves an allocation
    // behind once it is unloaded again, which a leak check then blames on us.
    self.instance = instance_on(default_backends);
    if (self.instance != nullptr && !has_adapter(self.instance)) {
      // The first instance must be released before its handle is overwritten, or it would leak.
      wgpuInstanceRelease(self.instance);
      self.instance = instance_on(0);
    }
  } else {
    self.instance = instance_on(backends);
  }
  if (self.instance == nullptr) {
    return fail<std::shared_ptr<Context>>(failure(DiagnosticCode::initialization_failed,
                                                  BackendKind::unknown,
                                                  "wgpuCreateInstance returned null"));
  }
  if (backends != 0 && !has_adapter(self.instance)) {
    return fail<std::shared_ptr<Context>>(failure(DiagnosticCode::adapter_not_found,
                                                  BackendKind::unknown,
                                                  "no WebGPU adapter on the backends named"));
  }
  return context;
}

// Obtains adapter, device and queue in that order, blocking on each of the two requests for up to
// request_wait. The previous device is dropped first, so after a failure the context holds none,
// and the call can serve again after a device loss.
Result<RenderStatus> Context::request_device(WGPUSurface surface) {
  Impl& self = *impl_;
  release_device();

  WGPURequestAdapterOptions options = WGPU_REQUEST_ADAPTER_OPTIONS_INIT;
  options.powerPreference = WGPUPowerPreference_HighPerformance;
  options.forceFallbackAdapter = WGPU_FALSE;
  options.backendType = WGPUBackendType_Undefined;
  // A null surface is allowed and puts no presentation demand on the adapter; the closing note
  // records which case it was.
  options.compatibleSurface = surface;
  auto adapter_answer = std::make_shared<Answer<WGPUAdapter>>();
  WGPURequestAdapterCallbackInfo adapter_callback = WGPU_REQUEST_ADAPTER_CALLBACK_INFO_INIT;
  // Spontaneous callbacks may arrive on any thread at any time, which is why Answer carries a
  // mutex.
  adapter_callback.mode = WGPUCallbackMode_AllowSpontaneous;
  adapter_callback.callback = [](WGPURequestAdapterStatus status, WGPUAdapter adapter,
                                 WGPUStringView message, void* userdata, void*) {
    deliver(status == WGPURequestAdapterStatus_Success, adapter, message, userdata);
  };
  // The C interface carries only a plain pointer, so the callback's share of the answer travels as
  // a heap-allocated shared_ptr that deliver frees.
  adapter_callback.userdata1 = new std::shared_ptr<Answer<WGPUAdapter>>(adapter_answer);
  wgpuInstanceRequestAdapter(self.instance, &options, adapter_callback);
  const bool adapter_arrived = await(self.instance, *adapter_answer);
  {
    std::lock_guard lock(adapter_answer->mutex);
    if (!adapter_arrived || !adapter_answer->success || adapter_answer->handle == nullptr) {
      // Covers a handle that came with a failure status. After a timeout the handle is still null,
      // since deliver stores nothing in an abandoned answer.
      if (adapter_answer->handle != nullptr) wgpuAdapterRelease(adapter_answer->handle);
      adapter_answer->handle = nullptr;
      std::string reason = adapter_answer->message;
      // A timeout brings no message, so it ends with this text too.
      if (reason.empty()) reason = "no adapter for compiled backend";
      return fail<RenderStatus>(
          failure(DiagnosticCode::adapter_not_found, BackendKind::unknown, std::move(reason)));
    }
    self.adapter = std::exchange(adapter_answer->handle, nullptr);
  }

  WGPUAdapterInfo info = WGPU_ADAPTER_INFO_INIT;
  if (wgpuAdapterGetInfo(self.adapter, &info) == WGPUStatus_Success) {
    // The strings are copied first, because wgpuAdapterInfoFreeMembers below frees the memory they
    // view.
    self.adapter_name = detail::owned(info.device);
    self.driver = detail::owned(info.description);
    self.backend = kind_of(info.backendType);
    self.adapter_type = adapter_type_of(info.adapterType);
    wgpuAdapterInfoFreeMembers(info);
  }

  WGPUDeviceDescriptor descriptor = WGPU_DEVICE_DESCRIPTOR_INIT;
  descriptor.label = detail::view_of("orvel-device");
  descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
  descriptor.deviceLostCallbackInfo.callback = &Impl::on_device_lost;
  // The device gets a bare pointer to Impl and no share in its ownership, so Impl has to outlive
  // the device.
  descriptor.deviceLostCallbackInfo.userdata1 = impl_.get();
  descriptor.uncapturedErrorCallbackInfo.callback = &Impl::on_uncaptured_error;
  descriptor.uncapturedErrorCallbackInfo.userdata1 = impl_.get();
  auto device_answer = std::make_shared<Answer<WGPUDevice>>();
  WGPURequestDeviceCallbackInfo device_callback = WGPU_REQUEST_DEVICE_CALLBACK_INFO_INIT;
  device_callback.mode = WGPUCallbackMode_AllowSpontaneous;
  device_callback.callback = [](WGPURequestDeviceStatus status, WGPUDevice device,
                                WGPUStringView message, void* userdata, void*) {
    deliver(status == WGPURequestDeviceStatus_Success, device, message, userdata);
  };
  device_callback.userdata1 = new std::shared_ptr<Answer<WGPUDevice>>(device_answer);
  wgpuAdapterRequestDevice(self.adapter, &descriptor, device_callback);
  const bool device_arrived = await(self.instance, *device_answer);
  {
    std::lock_guard lock(device_answer->mutex);
    if (!device_arrived || !device_answer->success || device_answer->handle == nullptr) {
      if (device_answer->handle != nullptr) wgpuDeviceRelease(device_answer->handle);
      device_answer->handle = nullptr;
      // Drops the adapter obtained above, so no half-built state remains. self.backend survives
      // this and still names the backend in the failure.
      release_device();
      std::string reason = device_answer->message;
      if (reason.empty()) reason = "device request failed";
      return fail<RenderStatus>(
          failure(DiagnosticCode::device_request_failed, self.backend, std::move(reason)));
    }
    self.device = std::exchange(device_answer->handle, nullptr);
  }
  self.queue = wgpuDeviceGetQueue(self.device);
  // Clears the mark of an earlier device's loss. last_error is not touched, so an old text still
  // waits for take_error.
  self.lost.store(false, std::memory_order_seq_cst);

  RenderStatus status;
  status.state = DeviceState::ready;
  status.backend = self.backend;
  status.backend_name = std::string(name(self.backend));
  status.adapter = self.adapter_name;
  status.driver = self.driver;
  // Success carries a diagnostic as well, so callers must look at severity and not at whether the
  // list is empty.
  Diagnostic note;
  note.code = DiagnosticCode::adapter_selected;
  note.severity = severity_note;
  note.stage = "initialize";
  note.message = std::string(implementation_name) + " selected an adapter.";
  note.backend = self.backend;
  note.adapter = self.adapter_name;
  note.driver = self.driver;
  note.fields = {{"adapter_type", self.adapter_type},
                 {"surface", surface != nullptr ? "yes" : "no"}};
  status.diagnostics.push_back(std::move(note));
  return status;
}

void Context::release_device() { impl_->release_device(); }

WGPUInstance Context::instance() const noexcept { return impl_->instance; }
// The handles are borrowed: the context keeps its reference, and the next request_device or
// release_device ends their validity. Adapter, device and queue are null until a request succeeds.
WGPUAdapter Context::adapter() const noexcept { return impl_->adapter; }
WGPUDevice Context::device() const noexcept { return impl_->device; }
WGPUQueue Context::queue() const noexcept { return impl_->queue; }
BackendKind Context::backend() const noexcept { return impl_->backend; }
// The three strings are returned by reference and change under the caller when request_device
// reads a new adapter.
const std::string& Context::adapter_name() const noexcept { return impl_->adapter_name; }
const std::string& Context::driver() const noexcept { return impl_->driver; }
const std::string& Context::adapter_type() const noexcept { return impl_->adapter_type; }
bool Context::device_lost() const noexcept { return impl_->lost.load(std::memory_order_seq_cst); }

std::string Context::take_error() {
  std::lock_guard lock(impl_->mutex);
  // Emptying the slot lets record accept the next error; with nothing recorded the result is
  // empty.
  return std::exchange(impl_->last_error, std::string());
}

bool processor_adapter(std::string_view adapter_type, std::string_view adapter_name) noexcept {
  if (adapter_type == "cpu") return true;
  const auto names = [adapter_name](std::string_view word) {
    // Only the adapter's name is lowered, so the words searched for must be lower case. A
    // substring is enough: "llvmpipe (LLVM, 256 bits)" matches.
    return std::search(adapter_name.begin(), adapter_name.end(), word.begin(), word.end(),
                       [](char a, char b) {
                         // The cast matters because std::tolower is undefined for negative values,
                         // which a plain char can hold.
                         return std::tolower(static_cast<unsigned char>(a)) == b;
                       }) != adapter_name.end();
  };
  // Software rasterizers are caught by name as well, in case the driver reports another type than
  // cpu.
  return names("llvmpipe") || names("lavapipe") || names("swiftshader");
}

}  // namespace orvel::renderer::wgpu
