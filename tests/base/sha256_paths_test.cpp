// Both compression paths of SHA-256 give the published digests at every
// length around the block and padding boundaries, and on long input.

#include "base/detail/sha256_paths.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/base.hpp"

namespace orvel::base::detail {
namespace {

// Byte i of every test message is (131 i + 7) mod 256. The expected values
// come from Python's hashlib:
//   def pat(n): return bytes(((i*131+7)&0xff) for i in range(n))
//   big = pat(1<<20 | 61)
//   cat = ''.join('sha256:'+hashlib.sha256(big[:n]).hexdigest() for n in range(601))
//   hashlib.sha256(cat.encode()).hexdigest()   # every length 0..600
//   hashlib.sha256(big).hexdigest()            # 1 MiB and 61 bytes
constexpr const char* digest_of_lengths_0_to_600 =
    "sha256:84403fac786a5fdb3df67923d4caeef59bfeead5c167da51f3f4e8d81530a924";
constexpr const char* digest_of_one_mebibyte_and_61 =
    "sha256:eaeda13fcae479b6e98dc477d7c5efe42a3bdb841d947c2cb1cb863a506477fb";
constexpr std::size_t long_length = (std::size_t{1} << 20) | 61;

std::vector<std::uint8_t> pattern(std::size_t size, std::size_t offset) {
  // `offset` bytes of padding in front, so the message can start unaligned.
  std::vector<std::uint8_t> bytes(offset + size, 0xAA);
  for (std::size_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<std::uint8_t>(131 * i + 7);
  return bytes;
}

std::vector<Sha256Path> paths_here() {
  std::vector<Sha256Path> paths{Sha256Path::portable};
  if (sha_extensions_available()) paths.push_back(Sha256Path::sha_extensions);
  return paths;
}

TEST(Sha256Paths, EveryLengthUpTo600GivesThePublishedDigestOnEachPath) {
  for (const Sha256Path path : paths_here()) {
    for (const std::size_t offset : {0u, 1u, 5u}) {
      SCOPED_TRACE(std::string(path == Sha256Path::portable ? "portable" : "sha extensions") +
                   ", offset " + std::to_string(offset));
      const std::vector<std::uint8_t> buffer = pattern(600, offset);
      std::string digests;
      for (std::size_t length = 0; length <= 600; ++length) {
        const auto message = std::span<const std::uint8_t>(buffer).subspan(offset, length);
        const std::string digest = sha256_on(path, message);
        digests += digest;
        if (path != Sha256Path::portable) {
          ASSERT_EQ(digest, sha256_on(Sha256Path::portable, message)) << "length " << length;
        }
      }
      EXPECT_EQ(sha256_on(path, std::span<const std::uint8_t>(
                                    reinterpret_cast<const std::uint8_t*>(digests.data()),
                                    digests.size())),
                digest_of_lengths_0_to_600);
    }
  }
}

TEST(Sha256Paths, LongInputGivesThePublishedDigestOnEachPath) {
  const std::vector<std::uint8_t> buffer = pattern(long_length, 3);
  const auto message = std::span<const std::uint8_t>(buffer).subspan(3);
  for (const Sha256Path path : paths_here()) {
    EXPECT_EQ(sha256_on(path, message), digest_of_one_mebibyte_and_61);
  }
  EXPECT_EQ(sha256(message), digest_of_one_mebibyte_and_61);
}

}  // namespace
}  // namespace orvel::base::detail
