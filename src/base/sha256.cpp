// SHA-256 as published in FIPS 180-4, hashed in one call over the whole input,
// on the processor's SHA instructions where it has them.

#include "base/stable.hpp"

#include <array>
#include <cstring>
#include <stdexcept>

#include "base/detail/sha256_paths.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Hashes a whole input to a text digest, through one of two interchangeable compression functions
// with the same signature. The public calls take the function chosen for this processor, while
// sha256_on takes the one its caller names. Both go through hash, which compresses the full blocks
// straight from the input, then a padded tail from the stack, and writes the final state as text.
// The eight state words are the only data carried from block to block. This macro decides whether
// the SHA instruction path is built at all.
#define ORVEL_SHA256_X86 1
#else
#define ORVEL_SHA256_X86 0
#endif

namespace orvel::base {

namespace {

// Indexed by round number. The SHA instruction path loads four neighbours at once, so the order
// and the contiguous layout matter to both paths.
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

// Here n must lie in 1 to 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
inline std::uint32_t rotr(std::uint32_t x, int n) noexcept { return (x >> n) | (x << (32 - n)); }

// Assembling the word byte by byte gives the same value on any host byte order and needs no
// alignment of p.
inline std::uint32_t load_big_endian(const unsigned char* p) noexcept {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

inline std::uint32_t big_sigma0(std::uint32_t x) noexcept {
  return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22);
}
inline std::uint32_t big_sigma1(std::uint32_t x) noexcept {
  return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25);
}
inline std::uint32_t small_sigma0(std::uint32_t x) noexcept {
  return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3);
}
inline std::uint32_t small_sigma1(std::uint32_t x) noexcept {
  return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10);
}

// Compresses `count` consecutive 64-byte blocks into `state`. The message
// schedule is kept in a 16-word ring and the working variables rotate by
// renaming, so the compiler keeps everything in registers.
void compress_portable(std::array<std::uint32_t, 8>& state, const unsigned char* data,
                       std::size_t count) noexcept {
  std::uint32_t w[16];
  while (count-- > 0) {
    for (int i = 0; i < 16; ++i) w[i] = load_big_endian(data + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

// The argument x must be expanded just once, because ORVEL_SHA256_W changes the ring when
// evaluated and a second use would advance the schedule twice. Only d and h are written; the next
// round is given the names shifted by one place instead of moving eight values.
#define ORVEL_SHA256_ROUND(a, b, c, d, e, f, g, h, k, x)                                     \
  do {                                                                                       \
    const std::uint32_t t1 = (h) + big_sigma1(e) + (((e) & (f)) ^ (~(e) & (g))) + (k) + (x); \
    const std::uint32_t t2 = big_sigma0(a) + (((a) & (b)) ^ ((a) & (c)) ^ ((b) & (c)));      \
    (d) += t1;                                                                               \
    (h) = t1 + t2;                                                                           \
  } while (false)

// After eight rounds the shifted names are back where they began, so this macro can be repeated
// without moving any variable.
#define ORVEL_SHA256_EIGHT(i, x0, x1, x2, x3, x4, x5, x6, x7)               \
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
    // Each slot still holds the word from 16 rounds earlier when it is updated. For round 16, w[0]
    // gains terms from w[14], w[9] and w[1]; for round 18, w[2] reads w[0], which by then must
    // hold word 16. The slots therefore have to be advanced in ascending order.
    for (int i = 16; i < 64; i += 16) {
      ORVEL_SHA256_EIGHT(i, ORVEL_SHA256_W(0), ORVEL_SHA256_W(1), ORVEL_SHA256_W(2),
                         ORVEL_SHA256_W(3), ORVEL_SHA256_W(4), ORVEL_SHA256_W(5), ORVEL_SHA256_W(6),
                         ORVEL_SHA256_W(7));
      ORVEL_SHA256_EIGHT(i + 8, ORVEL_SHA256_W(8), ORVEL_SHA256_W(9), ORVEL_SHA256_W(10),
                         ORVEL_SHA256_W(11), ORVEL_SHA256_W(12), ORVEL_SHA256_W(13),
                         ORVEL_SHA256_W(14), ORVEL_SHA256_W(15));
    }

#undef ORVEL_SHA256_W
#undef ORVEL_SHA256_EIGHT
#undef ORVEL_SHA256_ROUND

    // The block's result is added to the state it started from, and the sum is the starting state
    // of the next block.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
    data += block_size;
  }
}

#if ORVEL_SHA256_X86
// The same compression on the SHA instructions. Only this function is
// compiled for them, and it runs only after the processor check, so the
// program as a whole still runs on any x86-64 processor.
//
// The instructions keep the state as the word pairs ABEF and CDGH; each
// sha256rnds2 does two rounds, and sha256msg1/msg2 extend the schedule four
// words at a time, overlapped with the rounds of the group before.
__attribute__((target("sha,sse4.1"))) void compress_sha_extensions(
    std::array<std::uint32_t, 8>& state, const unsigned char* data, std::size_t count) noexcept {
  // Big-endian words in, as the portable loader reads them.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);

  // The register names list the lanes from highest to lowest: state[0] loads into the lowest lane,
  // hence dcba. The shuffles, the align and the blend below regroup the two halves into abef and
  // cdgh.
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  while (count-- > 0) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    // A ring of four slots with four schedule words each; group g uses slot g & 3.
    __m128i w[4];
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      __m128i& current = w[group & 3];
      // Groups 0 to 3 read the message itself; from group 4 on the slot already holds words
      // extended by earlier groups.
      if (group < 4) {
        current = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byte_swap);
      }
      __m128i scheduled = _mm_add_epi32(
          current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&round_constants[4 * group])));
      // This uses the two low words of scheduled. The result is the new ABEF while the old ABEF
      // becomes CDGH, so the variables trade roles; the second call below trades them back.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, scheduled);
      // Completes the words of the next group. In group 3, the align picks words 9 to 12 out of
      // slots 2 and 3, and msg2 then finishes words 16 to 19 in slot 0. Group 15 has no successor,
      // so this stops at 14.
      if (group >= 3 && group <= 14) {
        __m128i& next = w[(group + 1) & 3];
        next = _mm_add_epi32(next, _mm_alignr_epi8(current, w[(group + 3) & 3], 4));
        next = _mm_sha256msg2_epu32(next, current);
      }
      // Moves the two high words down, where the second pair of rounds reads them.
      scheduled = _mm_shuffle_epi32(scheduled, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, scheduled);
      // Begins the words due three groups later, in the slot of the group before. It must follow
      // the step above, which still reads that slot unchanged. Group 12 starts words 60 to 63, the
      // last ones needed.
      if (group >= 1 && group <= 12) {
        __m128i& previous = w[(group + 3) & 3];
        previous = _mm_sha256msg1_epu32(previous, current);
      }
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
    data += block_size;
  }

  // Undoes the regrouping done before the loop, so that the state is stored in the same word order
  // as the portable path leaves it.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}
#endif

bool processor_has_sha_extensions() noexcept {
#if ORVEL_SHA256_X86
  unsigned a = 0, b = 0, c = 0, d = 0;
  // A zero return means the processor does not offer that leaf, which counts as having no SHA
  // instructions.
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  // The byte shuffle and the align need SSSE3 and the blend needs SSE4.1, so the SHA bit alone is
  // not enough.
  const bool ssse3 = (c & bit_SSSE3) != 0;
  const bool sse41 = (c & bit_SSE4_1) != 0;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  const bool sha = (b & bit_SHA) != 0;
  return ssse3 && sse41 && sha;
#else
  return false;
#endif
}

using Compress = void (*)(std::array<std::uint32_t, 8>&, const unsigned char*,
                          std::size_t) noexcept;

// Does not check the processor: callers must have established that the SHA instructions are
// present before asking for that path.
Compress compress_for(detail::Sha256Path path) {
#if ORVEL_SHA256_X86
  if (path == detail::Sha256Path::sha_extensions) return compress_sha_extensions;
#else
  static_cast<void>(path);
#endif
  return compress_portable;
}

std::string digest_text(const std::array<std::uint32_t, 8>& state) {
  constexpr char hex_digits[] = "0123456789abcdef";
  std::string text = "sha256:";
  // Seven characters of prefix and eight digits for each of the eight words, 71 in all.
  text.resize(7 + 64);
  char* out = text.data() + 7;
  for (const std::uint32_t word : state) {
    for (int shift = 28; shift >= 0; shift -= 4) *out++ = hex_digits[(word >> shift) & 0xF];
  }
  return text;
}

std::string hash(Compress compress, const unsigned char* data, std::size_t size) {
  std::array<std::uint32_t, 8> state = initial_state;
  const std::size_t whole_blocks = size / block_size;
  // With fewer than 64 bytes the count is 0 and compress leaves the state as it is, without
  // reading data.
  compress(state, data, whole_blocks);

  // The tail: the bytes left over, the 0x80 marker, zeros, and the bit
  // length big-endian in the last eight bytes; a second block when fewer
  // than nine bytes remain free after the leftover.
  unsigned char tail[2 * block_size] = {};
  const std::size_t left = size - whole_blocks * block_size;
  // The test keeps a possibly null pointer of an empty input away from memcpy, which does not
  // allow one even for zero bytes.
  if (left > 0) std::memcpy(tail, data + whole_blocks * block_size, left);
  tail[left] = 0x80;
  // With 55 bytes left, the marker and the length fill the block exactly (55 + 1 + 8 = 64); with
  // 56 a second block is needed.
  const std::size_t tail_blocks = left > block_size - 9 ? 2 : 1;
  const std::uint64_t bit_length = static_cast<std::uint64_t>(size) * 8;
  unsigned char* length_field = tail + tail_blocks * block_size - 8;
  for (int i = 0; i < 8; ++i)
    length_field[i] = static_cast<unsigned char>(bit_length >> (56 - 8 * i));
  compress(state, tail, tail_blocks);
  return digest_text(state);
}

// Chosen once, on the first hash of the process.
Compress chosen_compress() noexcept {
  // Initialization of a local static is thread-safe, so concurrent first hashes agree on one
  // function.
  static const Compress chosen = compress_for(detail::chosen_sha256_path());
  return chosen;
}

}  // namespace

namespace detail {

bool sha_extensions_available() noexcept {
  static const bool available = processor_has_sha_extensions();
  return available;
}

Sha256Path chosen_sha256_path() noexcept {
  return sha_extensions_available() ? Sha256Path::sha_extensions : Sha256Path::portable;
}

std::string sha256_on(Sha256Path path, std::span<const std::uint8_t> bytes) {
  // This must come before compress_for, since running the SHA instructions on a processor without
  // them would fault.
  if (path == Sha256Path::sha_extensions && !sha_extensions_available()) {
    throw std::logic_error("this processor has no SHA instructions");
  }
  return hash(compress_for(path), reinterpret_cast<const unsigned char*>(bytes.data()),
              bytes.size());
}

}  // namespace detail

std::string sha256(std::span<const std::uint8_t> bytes) {
  return hash(chosen_compress(), reinterpret_cast<const unsigned char*>(bytes.data()),
              bytes.size());
}

std::string sha256(std::string_view bytes) {
  return hash(chosen_compress(), reinterpret_cast<const unsigned char*>(bytes.data()),
              bytes.size());
}

}  // namespace orvel::base
