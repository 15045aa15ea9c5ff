/* A library with the fault of some system GPU drivers: at load it allocates
 * a block and keeps the pointer only in its own data, and it never frees it.
 * While it is loaded the block is reachable; once it is unloaded, nothing
 * points at it any more. The tests load and unload it to make that fault on
 * any machine, whatever its drivers do.
 *
 * It is also the smallest Vulkan driver the loader accepts: it offers no
 * extension and declines every instance, so the loader opens it beside the
 * real driver and unloads it again as it unloads any driver, while the
 * program draws with the real one. The types are spelled out here so that
 * the fixture needs no Vulkan headers. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t VkResult;
typedef void (*VkVoidFunction)(void);
enum { vk_success = 0, vk_error_incompatible_driver = -9 };

void* volatile orvel_leaky_library_block;

__attribute__((constructor)) static void allocate_at_load(void) {
  orvel_leaky_library_block = malloc(128);
  memset(orvel_leaky_library_block, 1, 128);
}

static VkResult enumerate_instance_extensions(const char* layer, uint32_t* count, void* properties) {
  (void)layer;
  (void)properties;
  *count = 0;
  return vk_success;
}

static VkResult create_instance(const void* info, const void* allocator, void** instance) {
  (void)info;
  (void)allocator;
  (void)instance;
  return vk_error_incompatible_driver;
}

__attribute__((visibility("default"))) VkResult vk_icdNegotiateLoaderICDInterfaceVersion(uint32_t* version) {
  if (*version > 2) *version = 2;
  return vk_success;
}

__attribute__((visibility("default"))) VkVoidFunction vk_icdGetInstanceProcAddr(void* instance, const char* name) {
  (void)instance;
  if (strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0)
    return (VkVoidFunction)enumerate_instance_extensions;
  if (strcmp(name, "vkCreateInstance") == 0) return (VkVoidFunction)create_instance;
  return NULL;
}
