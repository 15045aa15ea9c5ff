// The processor's features, asked of the processor itself.
#include "base/processor.hpp"

namespace orvel::base {

bool processor_has_four_double_lanes() noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace orvel::base
