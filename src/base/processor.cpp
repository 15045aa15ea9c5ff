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

bool processor_has_masked_four_double_lanes() noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  // The compiler's check also asks whether the system saves the state of
  // the wider registers.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("avx512f") != 0 &&
           __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512dq") != 0;
  }();
  return has;
#else
  return false;
#endif
}

bool processor_has_half_precision_lanes() noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool has = [] {
    __builtin_cpu_init();
    return processor_has_masked_four_double_lanes() &&
           __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512fp16") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace orvel::base
