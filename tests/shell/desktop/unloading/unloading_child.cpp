// A program that loads and unloads the leaky library as a program loads and
// unloads a system driver, and, when asked, also leaks a block of its own:
// the two cases the driver's runs must tell apart.
//   unloading_child unload       loads and unloads the library, exits 0
//   unloading_child unload-leak  the same, and loses a block it allocated
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void* volatile kept_block = nullptr;

// The program's own leak: the only pointer to the block is dropped.
[[gnu::noinline]] void lose_a_block() {
  kept_block = std::malloc(64);
  std::memset(kept_block, 2, 64);
  kept_block = nullptr;
}

// Stale copies of the lost pointer on the stack would keep it reachable.
[[gnu::noinline]] void scrub_the_stack() {
  volatile char scratch[4096];
  for (char& c : const_cast<char(&)[4096]>(scratch)) c = 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode != "unload" && mode != "unload-leak") {
    std::fputs("usage: unloading_child unload|unload-leak\n", stderr);
    return 2;
  }
  void* library = dlopen(ORVEL_LEAKY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", ORVEL_LEAKY_LIBRARY, dlerror());
    return 3;
  }
  if (dlclose(library) != 0) return 3;
  if (mode == "unload-leak") {
    lose_a_block();
    scrub_the_stack();
  }
  return 0;
}
