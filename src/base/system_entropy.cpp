// The one place that reaches the operating system for random bytes.

#include "base/id.hpp"

#include <cerrno>
#include <cstddef>
#include <system_error>

#if defined(__APPLE__)
#include <stdlib.h>
#else
#include <sys/random.h>
#endif

namespace orvel::base {

namespace {

void fill_random(unsigned char* buffer, std::size_t size) {
#if defined(__APPLE__)
  arc4random_buf(buffer, size);
#else
  // getrandom may return fewer bytes than asked or be interrupted by a
  // signal; keep asking until every byte is filled.
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::getrandom(buffer + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
#endif
}

std::uint64_t little_endian_word(const unsigned char* bytes) noexcept {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  return word;
}

}  // namespace

EntropyWords system_entropy() {
  unsigned char buffer[16];
  fill_random(buffer, sizeof buffer);
  return EntropyWords{little_endian_word(buffer), little_endian_word(buffer + 8)};
}

}  // namespace orvel::base
