// Seeded byte mutation of reader fixtures.

#include "support/mutation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <exception>

namespace orvel::test_support {

std::size_t mutation_runs(std::size_t fallback) {
  const char* text = std::getenv("ORVEL_MUTATION_RUNS");
  // An unset variable gives a null pointer, so this test must come before the length is taken
  // below.
  if (text == nullptr || *text == 0) return fallback;
  std::size_t value = 0;
  const char* end = text + std::char_traits<char>::length(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  // The whole text has to be one decimal number: "500" gives 500, while "5e3" falls back because
  // parsing stops at the e. A sign, a leading space, a value too large for size_t and 0 fall back
  // too.
  if (ec != std::errc() || ptr != end || value == 0) return fallback;
  return value;
}

Mutator::Mutator(std::uint64_t seed, std::size_t max_size) : engine_(seed), max_size_(max_size) {}

// Applies one to four edits in order to a single copy, each working on what the last one left, so
// a text truncated to nothing can grow again by an insertion or a splice. Every draw advances the
// engine, so a result depends on the calls made before it as well as on the seed.
std::string Mutator::mutate(std::string_view input, std::span<const std::string> others) {
  static constexpr std::array<char, 22> interesting = {
      '\0', '\xff', '\x7f', '\x80', '0', '1', '9', '"',  '\'', '{', '}',
      '[',  ']',    '<',    '>',    '-', '.', 'e', '\n', '\r', ',', ':'};
  std::string bytes(input);
  // Draws from 0 to n - 1. For n = 0 the upper bound would wrap to the largest size_t, so that
  // case returns 0 without a draw.
  auto pick = [&](std::size_t n) {
    return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_);
  };
  const std::size_t edits = 1 + pick(4);
  for (std::size_t e = 0; e < edits; ++e) {
    switch (pick(8)) {
      case 0:  // flip one bit
        if (!bytes.empty()) bytes[pick(bytes.size())] ^= static_cast<char>(1u << pick(8));
        break;
      case 1:  // replace a byte with one that readers treat specially
        if (!bytes.empty()) bytes[pick(bytes.size())] = interesting[pick(interesting.size())];
        break;
      case 2:  // insert a short run of one interesting byte
        if (bytes.size() < max_size_) {
          // The size check above leaves room for at least one byte, so the inner pick never gets
          // 0. With 6 bytes of room left, n is 1 to 6.
          const std::size_t n = 1 + pick(std::min<std::size_t>(16, max_size_ - bytes.size()));
          bytes.insert(pick(bytes.size() + 1), n, interesting[pick(interesting.size())]);
        }
        break;
      case 3:  // delete a run
        if (!bytes.empty()) {
          const std::size_t at = pick(bytes.size());
          // The run stops at the end of the text: with 10 bytes and at = 7 it removes 1 to 3
          // bytes.
          bytes.erase(at, 1 + pick(std::min<std::size_t>(64, bytes.size() - at)));
        }
        break;
      case 4:  // duplicate a slice somewhere else
        if (!bytes.empty() && bytes.size() < max_size_) {
          const std::size_t at = pick(bytes.size());
          const std::size_t n =
              std::min({1 + pick(256), bytes.size() - at, max_size_ - bytes.size()});
          const std::string slice = bytes.substr(at, n);
          // The + 1 lets the slice land after the last byte as well.
          bytes.insert(pick(bytes.size() + 1), slice);
        }
        break;
      case 5:  // truncate
        // The new length is below the old one, so at least one byte goes and the text may end up
        // empty.
        if (!bytes.empty()) bytes.resize(pick(bytes.size()));
        break;
      case 6:  // splice in a slice of another fixture
        if (!others.empty()) {
          // run_mutations passes its whole fixture list, so the slice may come from the very
          // fixture being mutated.
          const std::string& other = others[pick(others.size())];
          if (!other.empty() && bytes.size() < max_size_) {
            const std::size_t at = pick(other.size());
            const std::size_t n =
                std::min({1 + pick(512), other.size() - at, max_size_ - bytes.size()});
            bytes.insert(pick(bytes.size() + 1), other.substr(at, n));
          }
        }
        break;
      default:  // overwrite a byte with a random one
        if (!bytes.empty()) bytes[pick(bytes.size())] = static_cast<char>(pick(256));
        break;
    }
  }
  return bytes;
}

std::size_t run_mutations(std::span<const std::string> fixtures, std::uint64_t seed,
                          std::size_t runs, const std::function<void(std::string_view)>& reader) {
  // One mutator serves all runs, so replaying run 37 means making the inputs of runs 0 to 36
  // first, with the same fixtures in the same order.
  Mutator mutator(seed);
  std::size_t seen = 0;
  // Without fixtures the modulo below would divide by zero.
  if (fixtures.empty()) return seen;
  for (std::size_t run = 0; run < runs; ++run) {
    const std::string input = mutator.mutate(fixtures[run % fixtures.size()], fixtures);
    try {
      reader(input);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "run " << run << " (seed " << seed << ") threw: " << e.what();
      // The first throw ends the batch, and the throwing input is not counted: if run 5 throws,
      // the result is 5.
      return seen;
    } catch (...) {
      ADD_FAILURE() << "run " << run << " (seed " << seed << ") threw a non-standard exception";
      return seen;
    }
    ++seen;
  }
  return seen;
}

}  // namespace orvel::test_support
