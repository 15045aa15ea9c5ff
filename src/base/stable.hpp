#pragma once

// Text that is the same on every machine and every run: content hashes,
// numbers, case-folded names and file-name-safe slugs. Nothing here reads the
// locale, the clock or any state.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvel::base {

// "sha256:" followed by the 64 lower-case hexadecimal digits of the SHA-256
// digest (71 characters). The prefix is part of every stored hash.
std::string sha256(std::span<const std::uint8_t> bytes);
std::string sha256(std::string_view bytes);

// A stored hash in the form above: 64 bare lower-case hexadecimal digits, as
// older files wrote a source file's hash, gain the "sha256:" prefix; any
// other text comes back unchanged.
std::string prefixed_sha256(std::string_view hash);

// A finite double with 17 significant digits, as printf "%.17g" writes it in
// the C locale ("0.10000000000000001", "1e+17", "-0"). A non-finite value is
// a programming error: throws std::invalid_argument.
std::string stable_double(double value);

// An unsigned or a signed whole number in decimal digits, a leading "-" when
// negative: the one integer-to-text of the system, never through a locale.
std::string decimal(std::uint64_t value);
std::string signed_decimal(std::int64_t value);

// "A".."Z" lowered; every other byte, non-ASCII included, copied unchanged.
std::string ascii_lower(std::string_view text);

// The ASCII letters and digits of `text`, lowered, with each run of anything
// else between them written as one "-"; "unnamed" when none remain.
std::string stable_slug(std::string_view text);

}  // namespace orvel::base
