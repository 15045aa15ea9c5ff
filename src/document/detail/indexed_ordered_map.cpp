// The seeded key hash of the JSON object index.

#include "document/detail/indexed_ordered_map.hpp"

#include <array>
#include <chrono>
#include <cstring>

#include "base/base.hpp"

namespace orvel::document::detail {
namespace {

// Turns a key's bytes into a 64-bit hash by folding them, a word at a time, into four state words
// seeded from a secret pair. The pair is drawn on the first call and then shared by every later
// one, so hashes agree within a process but not between runs.
struct HashKey {
  std::uint64_t k0;
  std::uint64_t k1;
};

HashKey draw_hash_key() noexcept {
  try {
    const base::EntropyWords words = base::system_entropy();
    return HashKey{words[0], words[1]};
  } catch (...) {
    // No entropy source: the clock still keeps the key out of a file
    // author's reach in practice.
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return HashKey{ticks * 0x9e3779b97f4a7c15ull, ~ticks * 0xc2b2ae3d27d4eb4full};
  }
}

// Needs n from 1 to 63, as a shift by 64 is undefined.
inline std::uint64_t rotl(std::uint64_t x, int n) noexcept { return (x << n) | (x >> (64 - n)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() noexcept {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  // The word goes in on both sides of the round, so the order matters.
  void absorb(std::uint64_t m) noexcept {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// Takes at most 8 bytes; bytes 01 02 give 0x0201 on any machine, and n of 0 gives 0.
inline std::uint64_t load_little_endian(const unsigned char* p, std::size_t n) noexcept {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{p[i]} << (8 * i);
  return word;
}

}  // namespace

std::uint64_t seeded_key_hash(std::string_view key) noexcept {
  static const HashKey secret = draw_hash_key();
  SipState s{secret.k0 ^ 0x736f6d6570736575ull, secret.k1 ^ 0x646f72616e646f6dull,
             secret.k0 ^ 0x6c7967656e657261ull, secret.k1 ^ 0x7465646279746573ull};
  const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
  // A 13-byte key has whole = 8 and a 5-byte tail.
  const std::size_t whole = key.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) s.absorb(load_little_endian(bytes + i, 8));
  // The tail is at most 7 bytes, leaving the top byte free for the length modulo 256.
  s.absorb((std::uint64_t{key.size()} << 56) |
           load_little_endian(bytes + whole, key.size() - whole));
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace orvel::document::detail
