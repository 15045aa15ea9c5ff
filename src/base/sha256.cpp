// SHA-256 as published in FIPS 180-4, hashed in one call over the whole input.

#include "base/stable.hpp"

#include <array>
#include <cstring>

namespace orvel::base {

namespace {

constexpr std::array<std::uint32_t, 64> round_constants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> initial_state{
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr std::size_t block_size = 64;

inline std::uint32_t rotr(std::uint32_t x, int n) noexcept { return (x >> n) | (x << (32 - n)); }

inline std::uint32_t load_big_endian(const unsigned char* p) noexcept {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

inline std::uint32_t big_sigma0(std::uint32_t x) noexcept { return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22); }
inline std::uint32_t big_sigma1(std::uint32_t x) noexcept { return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25); }
inline std::uint32_t small_sigma0(std::uint32_t x) noexcept { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }
inline std::uint32_t small_sigma1(std::uint32_t x) noexcept { return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10); }

// Compresses `count` consecutive 64-byte blocks into `state`. The message
// schedule is kept in a 16-word ring and the working variables rotate by
// renaming, so the compiler keeps everything in registers.
void compress(std::array<std::uint32_t, 8>& state, const unsigned char* data, std::size_t count) noexcept {
  std::uint32_t w[16];
  while (count-- > 0) {
    for (int i = 0; i < 16; ++i) w[i] = load_big_endian(data + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

#define ORVEL_SHA256_ROUND(a, b, c, d, e, f, g, h, k, x)                              \
  do {                                                                                \
    const std::uint32_t t1 = (h) + big_sigma1(e) + (((e) & (f)) ^ (~(e) & (g))) + (k) + (x); \
    const std::uint32_t t2 = big_sigma0(a) + (((a) & (b)) ^ ((a) & (c)) ^ ((b) & (c)));    \
    (d) += t1;                                                                        \
    (h) = t1 + t2;                                                                    \
  } while (false)

#define ORVEL_SHA256_EIGHT(i, x0, x1, x2, x3, x4, x5, x6, x7)                 \
  ORVEL_SHA256_ROUND(a, b, c, d, e, f, g, h, round_constants[(i) + 0], x0); \
  ORVEL_SHA256_ROUND(h, a, b, c, d, e, f, g, round_constants[(i) + 1], x1); \
  ORVEL_SHA256_ROUND(g, h, a, b, c, d, e, f, round_constants[(i) + 2], x2); \
  ORVEL_SHA256_ROUND(f, g, h, a, b, c, d, e, round_constants[(i) + 3], x3); \
  ORVEL_SHA256_ROUND(e, f, g, h, a, b, c, d, round_constants[(i) + 4], x4); \
  ORVEL_SHA256_ROUND(d, e, f, g, h, a, b, c, round_constants[(i) + 5], x5); \
  ORVEL_SHA256_ROUND(c, d, e, f, g, h, a, b, round_constants[(i) + 6], x6); \
  ORVEL_SHA256_ROUND(b, c, d, e, f, g, h, a, round_constants[(i) + 7], x7)

// Next schedule word in the ring slot j (0..15).
#define ORVEL_SHA256_W(j) \
  (w[(j)] += small_sigma1(w[((j) + 14) & 15]) + w[((j) + 9) & 15] + small_sigma0(w[((j) + 1) & 15]))

    ORVEL_SHA256_EIGHT(0, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    ORVEL_SHA256_EIGHT(8, w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15]);
    for (int i = 16; i < 64; i += 16) {
      ORVEL_SHA256_EIGHT(i, ORVEL_SHA256_W(0), ORVEL_SHA256_W(1), ORVEL_SHA256_W(2), ORVEL_SHA256_W(3),
                         ORVEL_SHA256_W(4), ORVEL_SHA256_W(5), ORVEL_SHA256_W(6), ORVEL_SHA256_W(7));
      ORVEL_SHA256_EIGHT(i + 8, ORVEL_SHA256_W(8), ORVEL_SHA256_W(9), ORVEL_SHA256_W(10),
                         ORVEL_SHA256_W(11), ORVEL_SHA256_W(12), ORVEL_SHA256_W(13), ORVEL_SHA256_W(14),
                         ORVEL_SHA256_W(15));
    }

#undef ORVEL_SHA256_W
#undef ORVEL_SHA256_EIGHT
#undef ORVEL_SHA256_ROUND

    state[0] += a; state[1] += b; state[2] += c; state[3] += d;
    state[4] += e; state[5] += f; state[6] += g; state[7] += h;
    data += block_size;
  }
}

std::string digest_text(const std::array<std::uint32_t, 8>& state) {
  constexpr char hex_digits[] = "0123456789abcdef";
  std::string text = "sha256:";
  text.resize(7 + 64);
  char* out = text.data() + 7;
  for (const std::uint32_t word : state) {
    for (int shift = 28; shift >= 0; shift -= 4) *out++ = hex_digits[(word >> shift) & 0xF];
  }
  return text;
}

std::string hash(const unsigned char* data, std::size_t size) {
  std::array<std::uint32_t, 8> state = initial_state;
  const std::size_t whole_blocks = size / block_size;
  compress(state, data, whole_blocks);

  // The tail: the bytes left over, the 0x80 marker, zeros, and the bit
  // length big-endian in the last eight bytes; a second block when fewer
  // than nine bytes remain free after the leftover.
  unsigned char tail[2 * block_size] = {};
  const std::size_t left = size - whole_blocks * block_size;
  if (left > 0) std::memcpy(tail, data + whole_blocks * block_size, left);
  tail[left] = 0x80;
  const std::size_t tail_blocks = left > block_size - 9 ? 2 : 1;
  const std::uint64_t bit_length = static_cast<std::uint64_t>(size) * 8;
  unsigned char* length_field = tail + tail_blocks * block_size - 8;
  for (int i = 0; i < 8; ++i) length_field[i] = static_cast<unsigned char>(bit_length >> (56 - 8 * i));
  compress(state, tail, tail_blocks);
  return digest_text(state);
}

}  // namespace

std::string sha256(std::span<const std::byte> bytes) {
  return hash(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string sha256(std::span<const std::uint8_t> bytes) {
  return hash(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string sha256(std::string_view bytes) {
  return hash(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace orvel::base
