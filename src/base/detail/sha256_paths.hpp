#pragma once

// The two ways the SHA-256 compression runs: portable C++ everywhere, and the
// processor's SHA instructions where it has them. `sha256` picks one once per
// process; tests and benchmarks name one to check both give the same digest.

#include <cstdint>
#include <span>
#include <string>

namespace orvel::base::detail {

enum class Sha256Path { portable, sha_extensions };

// Whether this processor has the SHA instructions (and SSE4.1 beside them).
bool sha_extensions_available() noexcept;

// The path `sha256` uses on this processor.
Sha256Path chosen_sha256_path() noexcept;

// The same text `sha256` gives, computed on `path`. Asking for the SHA
// instructions where they are missing is a programming error: throws
// std::logic_error.
std::string sha256_on(Sha256Path path, std::span<const std::uint8_t> bytes);

}  // namespace orvel::base::detail
