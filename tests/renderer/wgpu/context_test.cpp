// The shared WebGPU context: back-end words, instance and device creation,
// and what the device's callbacks record.
#include <gtest/gtest.h>
#include <webgpu/webgpu.h>
#include <webgpu/wgpu.h>

#include <link.h>

#include <set>
#include <string>

#include "renderer/wgpu/gpu.hpp"
#include "renderer/wgpu/wgpu.hpp"
#include "support/mutation.hpp"

namespace orvel::renderer::wgpu {
namespace {

TEST(BackendsNamed, ReadsTheWordsOfTheVariable) {
  const struct {
    const char* text;
    std::uint64_t mask;
  } cases[] = {
      {"", 0},       {",, , ,", 0},        {"\t", 0},         {" Metal , VK", 5},
      {"me tal", 4}, {"vulkan,vulkan", 1}, {"DX12,d3d12", 8}, {"gl", 2},
      {"GLES\t", 2}, {"OpenGL,mtl", 6},
  };
  for (const auto& c : cases) {
    const auto mask = backends_named(c.text);
    ASSERT_TRUE(mask.has_value()) << c.text;
    EXPECT_EQ(*mask, c.mask) << c.text;
  }
}

TEST(BackendsNamed, TheFirstUnknownWordFails) {
  const auto mask = backends_named("metal, F oo ,vulkan,bar");
  ASSERT_FALSE(mask.has_value());
  ASSERT_EQ(mask.error().size(), 1u);
  const Diagnostic& d = mask.error()[0];
  EXPECT_EQ(d.code, DiagnosticCode::invalid_input);
  EXPECT_EQ(d.severity, severity_error);
  EXPECT_EQ(d.backend, BackendKind::unknown);
  EXPECT_EQ(d.message, "wgpu-native renderer operation failed.");
  EXPECT_EQ(
      d.reason,
      "WGPU_BACKEND names no WebGPU backend: \"foo\" (wgpu's are vulkan, dx12, metal and gl)");
  EXPECT_FALSE(d.recoverable);
}

// The variable's text comes from outside the program: damaged texts give a
// mask of known flags or one diagnostic that names the word, never more.
TEST(BackendsNamed, SurvivesMutatedTexts) {
  const std::vector<std::string> fixtures{"vulkan", " Metal , VK", "gl,gles,opengl",
                                          "dx12,\td3d12,mtl", ""};
  std::size_t refused = 0;
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x5eed0b4c, test_support::mutation_runs(4000), [&](std::string_view text) {
        const auto mask = backends_named(text);
        if (mask) {
          EXPECT_EQ(*mask & ~std::uint64_t{15}, 0u) << text;
          return;
        }
        ++refused;
        ASSERT_EQ(mask.error().size(), 1u) << text;
        EXPECT_EQ(mask.error()[0].code, DiagnosticCode::invalid_input);
        EXPECT_EQ(mask.error()[0].reason.rfind("WGPU_BACKEND names no WebGPU backend: \"", 0), 0u);
      });
  EXPECT_GE(seen, 4000u);
  EXPECT_GT(refused, 0u);
}

// Mesa's CPU Vulkan driver says what it is; a software driver that reports
// another adapter type is known by its device name, in any case.
TEST(ProcessorAdapter, ByTypeOrBySoftwareDriverName) {
  const struct {
    const char* type;
    const char* name;
    bool processor;
  } cases[] = {
      {"cpu", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"cpu", "", true},
      {"unknown", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"integrated", "LLVMPIPE", true},
      {"unknown", "SwiftShader Device (Subzero)", true},
      {"discrete", "NVIDIA GeForce RTX 3060", false},
      {"integrated", "Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"unknown", "", false},
      {"CPU", "Apple M2", false},  // the context's words are lower case
  };
  for (const auto& c : cases) EXPECT_EQ(processor_adapter(c.type, c.name), c.processor) << c.type << " " << c.name;
}

TEST(Context, NoAdapterOnTheBackendsNamed) {
  // This machine has no Direct3D 12.
  const auto context = Context::create(backend_dx12);
  ASSERT_FALSE(context.has_value());
  ASSERT_EQ(context.error().size(), 1u);
  EXPECT_EQ(context.error()[0].code, DiagnosticCode::adapter_not_found);
  EXPECT_EQ(context.error()[0].stage, "initialize");
  EXPECT_EQ(context.error()[0].reason, "no WebGPU adapter on the backends named");
}

TEST(Context, RequestsTheCpuVulkanDeviceAndReplacesItOnASecondRequest) {
  const auto created = Context::create(backend_vulkan);
  ASSERT_TRUE(created.has_value());
  Context& context = **created;
  EXPECT_NE(context.instance(), nullptr);
  EXPECT_EQ(context.device(), nullptr);

  const auto first = context.request_device(nullptr);
  ASSERT_TRUE(first.has_value()) << first.error().front().reason;
  EXPECT_EQ(first->state, DeviceState::ready);
  EXPECT_EQ(first->backend, BackendKind::vulkan);
  EXPECT_EQ(first->backend_name, "vulkan");
  EXPECT_FALSE(first->available);
  ASSERT_EQ(first->diagnostics.size(), 1u);
  const Diagnostic& note = first->diagnostics[0];
  EXPECT_EQ(note.code, DiagnosticCode::adapter_selected);
  EXPECT_EQ(note.severity, severity_note);
  EXPECT_EQ(note.message, "wgpu-native selected an adapter.");
  EXPECT_EQ(note.adapter, context.adapter_name());
  EXPECT_NE(note.adapter.find("llvmpipe"), std::string::npos) << note.adapter;
  EXPECT_EQ(note.fields,
            (std::vector<DiagnosticField>{{"adapter_type", "cpu"}, {"surface", "no"}}));
  EXPECT_TRUE(processor_adapter(context.adapter_type(), context.adapter_name()));
  ASSERT_NE(context.device(), nullptr);
  ASSERT_NE(context.queue(), nullptr);
  EXPECT_FALSE(context.device_lost());

  // A second request drops the first device and makes another.
  const auto second = context.request_device(nullptr);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(context.device(), nullptr);
  EXPECT_EQ(second->adapter, first->adapter);

  context.release_device();
  EXPECT_EQ(context.device(), nullptr);
  EXPECT_EQ(context.queue(), nullptr);
  EXPECT_EQ(context.adapter(), nullptr);
  EXPECT_NE(context.instance(), nullptr);
  EXPECT_EQ(context.adapter_name(), first->adapter);  // the texts stay
}

// The names of the shared objects loaded into this process.
std::set<std::string> loaded_objects() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::set<std::string>*>(found)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

// A GL driver loaded for nothing leaves Mesa's allocations behind once it is
// unloaded, and the leak check of every run then fails; where Vulkan serves,
// the default instance must not start EGL at all.
TEST(Context, TheDefaultBackendsLoadNoGlDriverWhereVulkanServes) {
  const std::set<std::string> before = loaded_objects();
  const auto created = Context::create(0);
  ASSERT_TRUE(created.has_value()) << created.error().front().reason;
  const auto device = (*created)->request_device(nullptr);
  ASSERT_TRUE(device.has_value()) << device.error().front().reason;
  EXPECT_EQ(device->backend, BackendKind::vulkan);
  for (const std::string& name : loaded_objects()) {
    if (before.contains(name)) continue;
    EXPECT_EQ(name.find("libEGL"), std::string::npos) << name;
    EXPECT_EQ(name.find("_dri.so"), std::string::npos) << name;
    EXPECT_EQ(name.find("libGL"), std::string::npos) << name;
  }
}

// Makes a buffer that validation refuses, so the device reports an
// uncaptured error through its callback.
void provoke_error(WGPUDevice device, const char* label) {
  WGPUBufferDescriptor descriptor = WGPU_BUFFER_DESCRIPTOR_INIT;
  descriptor.label = {label, WGPU_STRLEN};
  descriptor.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_Storage;
  descriptor.size = 16;
  WGPUBuffer buffer = wgpuDeviceCreateBuffer(device, &descriptor);
  if (buffer != nullptr) wgpuBufferRelease(buffer);
}

TEST(Context, KeepsTheFirstErrorUntilItIsTakenAndIgnoresADestroyedDevice) {
  const auto created = Context::create(backend_vulkan);
  ASSERT_TRUE(created.has_value());
  Context& context = **created;
  ASSERT_TRUE(context.request_device(nullptr).has_value());
  EXPECT_EQ(context.take_error(), "");

  provoke_error(context.device(), "orvel-first-refused");
  provoke_error(context.device(), "orvel-second-refused");
  wgpuDevicePoll(context.device(), WGPU_TRUE, nullptr);
  const std::string first = context.take_error();
  EXPECT_NE(first.find("orvel-first-refused"), std::string::npos) << first;
  EXPECT_EQ(first.find("orvel-second-refused"), std::string::npos) << first;
  EXPECT_EQ(context.take_error(), "");

  // Destroying the device ourselves reports a loss with the reason
  // "destroyed", which is no loss.
  wgpuDeviceDestroy(context.device());
  wgpuDevicePoll(context.device(), WGPU_TRUE, nullptr);
  wgpuInstanceProcessEvents(context.instance());
  EXPECT_FALSE(context.device_lost());
  EXPECT_EQ(context.take_error(), "");
}

}  // namespace
}  // namespace orvel::renderer::wgpu
