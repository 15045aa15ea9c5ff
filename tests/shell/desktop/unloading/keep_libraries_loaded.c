/* Preloaded into every program the desktop tests' driver starts. A library
 * the process unloads stays mapped to the end of the process, so what it
 * still holds in its own data when it is "unloaded" is still reachable when
 * LeakSanitizer looks at exit, as it was the moment before.
 *
 * Why: a system library (Mesa's CPU Vulkan driver on some processors) keeps
 * an allocation only in its own globals and never frees it; once the Vulkan
 * loader unloads it, the pointer is gone with its pages, LeakSanitizer
 * reports a leak in an "<unknown module>", and the run exits 1 although the
 * program leaked nothing. The program's own code is linked into the
 * executable and is never unloaded, so its leaks are reported as before.
 *
 * Plain C, with no sanitizer and no C++ runtime: it sits in LD_PRELOAD right
 * after the sanitizer's runtime, before anything else is loaded. */
#define _GNU_SOURCE
#include <stdlib.h>

/* The loader, the windowing libraries and the drivers all close what they
 * opened through this one call; answering success without unloading keeps
 * the library and its data where they were. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}

/* The preload is for the started program alone: programs it starts in turn
 * (the file opener, a shell) get the environment without it. */
__attribute__((constructor)) static void forget_the_preload(void) { unsetenv("LD_PRELOAD"); }
