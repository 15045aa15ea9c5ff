#include "shell/desktop/presenters/gpu_viewport.hpp"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_wgpu.h>
#include <webgpu/wgpu.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "renderer/wgpu/wgpu.hpp"
#include "shell/desktop/presenters/glyph_pixels.hpp"
#include "shell/desktop/presenters/gpu_presenter_impl.hpp"

// Dear ImGui's WebGPU backend is written for several dialects of webgpu.h;
// the imgui target pins wgpu-native's, the implementation linked here.
#if !defined(IMGUI_IMPL_WEBGPU_BACKEND_WGPU)
#error "Dear ImGui's WebGPU backend must be built for wgpu-native (IMGUI_IMPL_WEBGPU_BACKEND_WGPU)"
#endif

namespace orvel::shell::desktop::detail {
namespace {

// The window's background, the same colour the software path clears to.
constexpr WGPUColor background{0.07058823529411765, 0.09019607843137255, 0.12156862745098039,
                               1.0};
// The viewport backend starts small; the panel sizes it to the viewport.
constexpr renderer::DisplaySettings viewport_start{64, 64, 1.0, {0.035f, 0.045f, 0.06f, 1.0f}};

std::atomic<std::uint64_t> device_request_count{0};

// The detail text of the first diagnostic, or `otherwise` without one.
std::string first_detail(const std::vector<renderer::Diagnostic>& diagnostics,
                         std::string_view otherwise) {
  if (!diagnostics.empty() && !diagnostics.front().reason.empty()) {
    return diagnostics.front().reason;
  }
  return std::string(otherwise);
}

renderer::Diagnostic present_failure(renderer::DiagnosticCode code, std::string message,
                                     std::string detail) {
  renderer::Diagnostic d;
  d.code = code;
  d.severity = renderer::severity_error;
  d.stage = "present";
  d.message = std::move(message);
  d.reason = std::move(detail);
  d.recoverable = false;
  return d;
}

}  // namespace


namespace {

bool fail_at(StartFailure& failure, StartStage stage, std::string detail) {
  failure.stage = stage;
  failure.detail = std::move(detail);
  return false;
}

bool injected_at(StartFailure& failure, const StartFaults& faults, StartStage stage) {
  if (!faults.fails(stage)) return false;
  fail_at(failure, stage, std::string(StartFaults::injected));
  return true;
}

}  // namespace

bool GpuPresenter::Impl::create_surface(StartFailure& failure) {
  WGPUSurfaceDescriptor descriptor = WGPU_SURFACE_DESCRIPTOR_INIT;
  descriptor.label = text_view("orvel-window-surface");
#if defined(__APPLE__)
  metal_view = window != nullptr ? SDL_Metal_CreateView(window) : nullptr;
  void* layer = metal_view != nullptr ? SDL_Metal_GetLayer(metal_view) : nullptr;
  if (layer == nullptr) {
    return fail_at(failure, StartStage::gpu_surface, "SDL window has no Metal layer.");
  }
  WGPUSurfaceSourceMetalLayer source = WGPU_SURFACE_SOURCE_METAL_LAYER_INIT;
  source.layer = layer;
#else
  // SDL keeps the X11 display and window for as long as the window lives;
  // a window of any other video driver (Wayland, offscreen) has neither.
  const SDL_PropertiesID properties = window != nullptr ? SDL_GetWindowProperties(window) : 0;
  void* display = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr);
  const Sint64 x_window = SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
  if (display == nullptr || x_window == 0) {
    return fail_at(failure, StartStage::gpu_surface, "SDL window has no X11 window.");
  }
  WGPUSurfaceSourceXlibWindow source = WGPU_SURFACE_SOURCE_XLIB_WINDOW_INIT;
  source.display = display;
  source.window = static_cast<std::uint64_t>(x_window);
#endif
  descriptor.nextInChain = &source.chain;
  surface = wgpuInstanceCreateSurface(context->instance(), &descriptor);
  if (surface == nullptr) {
    return fail_at(failure, StartStage::gpu_surface, "WebGPU surface creation failed.");
  }
  return true;
}

bool GpuPresenter::Impl::choose_format(StartFailure& failure) {
  WGPUSurfaceCapabilities capabilities = WGPU_SURFACE_CAPABILITIES_INIT;
  const bool known =
      wgpuSurfaceGetCapabilities(surface, context->adapter(), &capabilities) == WGPUStatus_Success;
  if (known && capabilities.formatCount > 0) {
    surface_format = choose_surface_format({capabilities.formats, capabilities.formatCount});
    alpha_mode = choose_alpha_mode({capabilities.alphaModes, capabilities.alphaModeCount});
    surface_usage = choose_surface_usage(capabilities.usages, surface_format);
  }
  if (known) wgpuSurfaceCapabilitiesFreeMembers(capabilities);
  if (!known || surface_format == WGPUTextureFormat_Undefined) {
    return fail_at(failure, StartStage::gpu_surface_format,
                   "The adapter cannot present to this window.");
  }
  return true;
}

bool GpuPresenter::Impl::initialize(StartFailure& failure, const StartFaults& faults) {
  enter_stage(StartStage::gpu_instance);
  const std::string variable(renderer::wgpu::backend_variable);
  const char* named = std::getenv(variable.c_str());
  const std::string words = named != nullptr ? named : "";
  const auto mask = renderer::wgpu::backends_named(words);
  if (!mask) return fail_at(failure, StartStage::gpu_instance, first_detail(mask.error(), ""));
  auto created = renderer::wgpu::Context::create(*mask);
  if (!created) {
    std::string detail = first_detail(created.error(), "WebGPU instance creation failed.");
    if (*mask != 0) detail += " (" + variable + "=" + words + ")";
    return fail_at(failure, StartStage::gpu_instance, std::move(detail));
  }
  context = std::move(*created);
  if (injected_at(failure, faults, StartStage::gpu_instance)) return false;

  enter_stage(StartStage::gpu_surface);
  if (!create_surface(failure)) return false;
  if (injected_at(failure, faults, StartStage::gpu_surface)) return false;

  // An injected adapter fault stops start-up before any device is asked for.
  enter_stage(StartStage::gpu_adapter);
  if (injected_at(failure, faults, StartStage::gpu_adapter)) return false;
  device_request_count.fetch_add(1, std::memory_order_relaxed);
  auto requested = context->request_device(surface);
  if (!requested) {
    if (requested.error().empty()) {
      return fail_at(failure, StartStage::gpu_adapter, "No WebGPU adapter.");
    }
    const renderer::Diagnostic& first = requested.error().front();
    const StartStage stage = first.code == renderer::DiagnosticCode::adapter_not_found
                                 ? StartStage::gpu_adapter
                                 : StartStage::gpu_device;
    return fail_at(failure, stage, first.reason);
  }

  enter_stage(StartStage::gpu_device);
  status = std::move(*requested);
  if (injected_at(failure, faults, StartStage::gpu_device)) return false;

  // On an adapter that traces on the processor the gem preview is kept to
  // what a frame can afford there, and a changed view first shows a draft
  // (unless `draft_changed_views` turned drafts off); the window keeps its
  // picture and draws only what changed.
  processor = renderer::wgpu::processor_adapter(context->adapter_type(), context->adapter_name());

  enter_stage(StartStage::gpu_surface_format);
  if (!choose_format(failure)) return false;
  if (injected_at(failure, faults, StartStage::gpu_surface_format)) return false;
  int width = 0;
  int height = 0;
  if (window == nullptr || !SDL_GetWindowSizeInPixels(window, &width, &height)) width = height = 0;
  WGPULimits limits = WGPU_LIMITS_INIT;
  largest_side = wgpuDeviceGetLimits(context->device(), &limits) == WGPUStatus_Success
                     ? static_cast<std::int32_t>(std::min<std::uint32_t>(
                           limits.maxTextureDimension2D, std::numeric_limits<std::int32_t>::max()))
                     : 1;
  configure(std::clamp(width, 1, largest_side), std::clamp(height, 1, largest_side));

  enter_stage(StartStage::gpu_imgui);
  // The UI backend registers itself in the current Dear ImGui context; there
  // must be one.
  if (ImGui::GetCurrentContext() == nullptr) {
    return fail_at(failure, StartStage::gpu_imgui,
                   "Dear ImGui WebGPU backend initialization failed.");
  }
  ImGui_ImplWGPU_InitInfo init;
  init.Device = context->device();
  init.NumFramesInFlight = 3;
  init.RenderTargetFormat = surface_format;
  init.DepthStencilFormat = WGPUTextureFormat_Undefined;
  init.PipelineMultisampleState.count = 1;
  init.PipelineMultisampleState.mask = ~0u;
  init.PipelineMultisampleState.alphaToCoverageEnabled = false;
  if (!ImGui_ImplWGPU_Init(&init)) {
    return fail_at(failure, StartStage::gpu_imgui,
                   "Dear ImGui WebGPU backend initialization failed.");
  }
  ui_backend_ready = true;
  if (injected_at(failure, faults, StartStage::gpu_imgui)) return false;

  enter_stage(StartStage::gpu_viewport);
  backend = std::make_unique<renderer::wgpu::Backend>(context);
  const auto ready = backend->initialize(viewport_start);
  if (!ready) {
    return fail_at(failure, StartStage::gpu_viewport,
                   first_detail(ready.error(), "Viewport renderer failed."));
  }
  if (injected_at(failure, faults, StartStage::gpu_viewport)) return false;

  backend->set_first_frame_draft(processor && drafts);

  // A backend stands behind the status, and it is not the fallback.
  status.state = renderer::DeviceState::ready;
  status.available = true;
  status.fallback = false;
  return true;
}

void GpuPresenter::Impl::configure(std::int32_t width, std::int32_t height) {
  WGPUSurfaceConfiguration configuration = WGPU_SURFACE_CONFIGURATION_INIT;
  configuration.device = context->device();
  configuration.format = surface_format;
  configuration.usage = wanted_usage();
  configuration.width = static_cast<std::uint32_t>(width);
  configuration.height = static_cast<std::uint32_t>(height);
  configuration.viewFormatCount = 0;
  configuration.alphaMode = alpha_mode;
  configuration.presentMode = WGPUPresentMode_Fifo;
  wgpuSurfaceConfigure(surface, &configuration);
  configured_usage = configuration.usage;
  configured_width = width;
  configured_height = height;
  // A surface configured anew has shown nothing yet.
  shown.valid = false;
}

void GpuPresenter::Impl::release() {
  release_frame_views();
  kept.release();
  backend.reset();
  // The UI backend lives in the Dear ImGui context; a context already gone
  // took it along.
  if (ui_backend_ready && ImGui::GetCurrentContext() != nullptr) ImGui_ImplWGPU_Shutdown();
  ui_backend_ready = false;
  if (surface != nullptr) wgpuSurfaceRelease(surface);
  surface = nullptr;
  if (context) context->release_device();
  if (metal_view != nullptr) SDL_Metal_DestroyView(metal_view);
  metal_view = nullptr;
  configured_width = 0;
  configured_height = 0;
  shown.valid = false;
}

bool GpuPresenter::Impl::recover() {
  release();
  const StartStage remembered = current_stage();
  std::string words;
  if (loss_unrecoverable) {
    loss_unrecoverable = false;
    words = "Injected unrecoverable device loss.";
  } else {
    StartFailure failure;
    if (initialize(failure, StartFaults{})) {
      enter_stage(remembered);
      ++recoveries;
      return true;
    }
    words = failure.words();
    // A presenter that failed for good holds no device objects, so the
    // software path can take over the UI context at once.
    release();
  }
  enter_stage(remembered);
  status.state = renderer::DeviceState::failed;
  status.diagnostics = {present_failure(renderer::DiagnosticCode::recovery_failed,
                                        "GPU presentation could not recover.", std::move(words))};
  return false;
}

void GpuPresenter::Impl::capture_aside(ImDrawData* draw_data, int width, int height) {
  store_capture(capture_frame(context->instance(), context->device(), context->queue(),
                              surface_format, draw_data, static_cast<std::uint32_t>(width),
                              static_cast<std::uint32_t>(height), background));
}

bool GpuPresenter::Impl::new_frame() {
  release_frame_views();
  if (failed) return false;
  if (loss_pending || context->device_lost()) {
    loss_pending = false;
    if (!recover()) {
      failed = true;
      return false;
    }
  }
  ImGui_ImplWGPU_NewFrame();
  return true;
}

bool GpuPresenter::Impl::present(ImDrawData* draw_data, int width, int height, bool window_event,
                                 std::uint64_t viewport_renders) {
  // The UI drawn this frame may name the viewport's colour view; whatever
  // happens below, this frame's references go.
  struct ViewRelease {
    Impl& impl;
    ~ViewRelease() { impl.release_frame_views(); }
  } view_release{*this};

  presented = false;
  kept_drawn = false;
  const bool capture_wanted = std::exchange(capture_requested, false);
  if (failed) {
    if (capture_wanted) store_capture(Capture{0, 0, {}, std::string(capture_presenter_failed)});
    return false;
  }
  if (loss_pending) return true;
  if (context->device_lost()) {
    loss_pending = true;
    return true;
  }
  if (width < 1 || height < 1) return true;
  if (draw_data != nullptr) {
    snap_glyphs_to_pixels(*draw_data, ImGui::GetIO().Fonts->TexRef.GetTexID(), ImGui::GetFontTexUvWhitePixel());
  }
  // The same picture again: the window keeps the one it shows.
  describe_draw_data(draw_data, next_draw);
  if (keeps_shown_frame(shown, {&next_draw, viewport_renders, width, height, window_event,
                                capture_wanted, textures_pending(draw_data)})) {
    return true;
  }
  // With a kept picture, or a surface that can be copied from, the capture
  // reads the very frame presented below, drawn once; any other surface,
  // and a frame that gets no surface texture, draws the frame once more
  // for the capture.
  const bool keep = keeping();
  const bool capture_from_frame =
      capture_wanted && (keep || (wanted_usage() & WGPUTextureUsage_CopySrc) != 0);
  if (capture_wanted && !capture_from_frame) capture_aside(draw_data, width, height);
  // A window larger than the device can present (spanning displays) shows
  // its last frame until it is small enough again.
  if (width > largest_side || height > largest_side) {
    if (capture_from_frame) capture_aside(draw_data, width, height);
    return true;
  }
  if (width != configured_width || height != configured_height ||
      configured_usage != wanted_usage()) {
    configure(width, height);
  }

  WGPUSurfaceTexture current = WGPU_SURFACE_TEXTURE_INIT;
  wgpuSurfaceGetCurrentTexture(surface, &current);
  switch (current.status) {
    case WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal:
    case WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal:
      break;
    case WGPUSurfaceGetCurrentTextureStatus_Timeout:
    case WGPUSurfaceGetCurrentTextureStatus_Outdated:
    case WGPUSurfaceGetCurrentTextureStatus_Lost:
      if (current.texture != nullptr) wgpuTextureRelease(current.texture);
      if (capture_from_frame) capture_aside(draw_data, width, height);
      configure(width, height);
      return true;
    default:
      if (current.texture != nullptr) wgpuTextureRelease(current.texture);
      if (capture_from_frame) capture_aside(draw_data, width, height);
      loss_pending = true;
      return true;
  }

  // The frame is drawn into the kept picture and shown from it, or drawn
  // whole into the surface's texture; the kept picture and the capture's
  // copy need a texture of the frame's own size, which the surface was
  // configured to, so another size is only guarded against.
  const bool frame_sized =
      wgpuTextureGetWidth(current.texture) == static_cast<std::uint32_t>(width) &&
      wgpuTextureGetHeight(current.texture) == static_cast<std::uint32_t>(height);
  WGPUTextureView view = wgpuTextureCreateView(current.texture, nullptr);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(context->device(), nullptr);
  const bool kept_frame =
      keep && frame_sized &&
      kept.record(context->device(), encoder, view, surface_format, background, draw_data,
                  viewport_renders, width, height);
  if (!kept_frame) {
    record_ui_pass(encoder, view, "orvel-ui-pass", UiPassStart::cleared, background, draw_data);
  }
  // The copy follows the drawing in the same encoder, so the capture holds
  // exactly the texels presented.
  WGPUTexture captured = kept_frame ? kept.texture()
                         : (configured_usage & WGPUTextureUsage_CopySrc) != 0 && frame_sized
                             ? current.texture
                             : nullptr;
  if (capture_from_frame && captured == nullptr) capture_aside(draw_data, width, height);
  std::optional<CaptureReadback> readback;
  if (capture_from_frame && captured != nullptr) {
    readback.emplace(context->device(), surface_format, static_cast<std::uint32_t>(width),
                     static_cast<std::uint32_t>(height));
    readback->record_copy(encoder, captured);
  }
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  wgpuCommandEncoderRelease(encoder);
  wgpuQueueSubmit(context->queue(), 1, &commands);
  wgpuCommandBufferRelease(commands);
  presented = wgpuSurfacePresent(surface) == WGPUStatus_Success;
  wgpuTextureViewRelease(view);
  wgpuTextureRelease(current.texture);
  if (readback) store_capture(readback->take(context->instance()));

  std::string error = context->take_error();
  // What the kept picture holds was drawn unless the device reported an
  // error; presenting it is another matter.
  kept_drawn = kept_frame;
  if (kept_frame && error.empty()) {
    kept.keep();
  } else {
    kept.forget();
  }
  shown.valid = presented && error.empty();
  if (shown.valid) {
    shown.draw.swap(next_draw);
    shown.viewport_renders = viewport_renders;
    shown.width = width;
    shown.height = height;
  }
  if (!error.empty()) {
    status.diagnostics = {present_failure(renderer::DiagnosticCode::frame_failed,
                                          "GPU presentation reported an error.",
                                          std::move(error))};
    return false;
  }
  return presented;
}

ViewportImage GpuPresenter::Impl::frame_image() {
  WGPUTextureView view = backend ? backend->color_view() : nullptr;
  if (view == nullptr) return {};
  // The backend may replace its colour texture before the UI is drawn; the
  // reference keeps this one alive until `present` is done with it.
  wgpuTextureViewAddRef(view);
  frame_views.push_back(view);
  return {ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(view)))};
}

std::uint64_t gpu_device_requests() noexcept {
  return device_request_count.load(std::memory_order_relaxed);
}

}  // namespace orvel::shell::desktop::detail
