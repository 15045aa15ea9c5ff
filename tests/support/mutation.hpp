#pragma once

// Seeded mutation of fixture bytes, for the runs that feed every reader of
// outside bytes thousands of damaged inputs. The same seed gives the same
// inputs on every machine, so a failure can be replayed; set
// ORVEL_MUTATION_RUNS to run longer by hand.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::test_support {

// How many mutated inputs one run makes: `fallback` unless the environment
// variable ORVEL_MUTATION_RUNS holds a positive whole number.
std::size_t mutation_runs(std::size_t fallback);

// One input derived from a fixture by a few random edits: bit flips, byte
// replacements with interesting values (0, 0xFF, digits, quotes, brackets,
// '-', '.', 'e', newline), insertions and deletions of runs, duplication of
// a slice, truncation, and splicing in a slice of another fixture. Never
// grows an input past `max_size` bytes.
class Mutator {
 public:
  explicit Mutator(std::uint64_t seed, std::size_t max_size = 1 << 20);

  std::string mutate(std::string_view input, std::span<const std::string> others = {});

  std::mt19937_64& engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
  std::size_t max_size_;
};

// Feeds `runs` mutated inputs, made from the fixtures in turn, to `reader`.
// The reader must not throw, crash or hang; a thrown exception fails the
// calling test with the run number and seed so it can be replayed. Returns
// how many inputs the reader saw.
std::size_t run_mutations(std::span<const std::string> fixtures, std::uint64_t seed,
                          std::size_t runs, const std::function<void(std::string_view)>& reader);

}  // namespace orvel::test_support
