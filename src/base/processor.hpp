#pragma once

// What the processor running this program offers beyond the instruction set
// every build assumes. Paths built for wider registers are chosen by these
// answers at run time, never by a global compiler flag.

namespace orvel::base {

// Whether the processor has 256-bit vector registers (AVX2). Asked once.
bool processor_has_four_double_lanes() noexcept;

// Whether it also has the masks and the 32 vector registers of AVX-512 (F,
// VL and DQ) for those 256-bit registers, with the system saving their
// state. Asked once.
bool processor_has_masked_four_double_lanes() noexcept;

// Whether the processor works in half precision in AVX-512's registers.
bool processor_has_half_precision_lanes() noexcept;

}  // namespace orvel::base
