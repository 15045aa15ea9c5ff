#pragma once

// What the processor running this program offers beyond the instruction set
// every build assumes. Paths built for wider registers are chosen by these
// answers at run time, never by a global compiler flag.

namespace orvel::base {

// Whether the processor has 256-bit vector registers (AVX2). Asked once.
bool processor_has_four_double_lanes() noexcept;

}  // namespace orvel::base
