// An entropy source that returns scripted bytes, for reproducible identifiers.
#include "support/scripted_entropy.hpp"

namespace orvel::test_support {

ScriptedEntropy::ScriptedEntropy() : drawn_(std::make_shared<std::size_t>(0)) {}

base::EntropyWords ScriptedEntropy::operator()() { return words(++*drawn_); }

std::size_t ScriptedEntropy::draws() const { return *drawn_; }

base::IdGenerator ScriptedEntropy::generator() const { return base::IdGenerator(*this); }

// Version nibble 4 in the high word and variant bits 10 at the top of the
// low word are already in place; the draw number sits in both words.
base::EntropyWords ScriptedEntropy::words(std::size_t draw) {
  const auto n = static_cast<std::uint64_t>(draw);
  return {(n << 16) | 0x4000, 0x8000000000000000ULL | n};
}

}  // namespace orvel::test_support
