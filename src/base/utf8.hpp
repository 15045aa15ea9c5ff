#pragma once

// Strict UTF-8, the one rule every reader and writer of text holds to: each
// sequence in its shortest form, at most U+10FFFF, and no surrogate.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvel::base {

// One sequence of a text: its code point and how many bytes it takes.
struct Utf8Sequence {
  std::uint32_t code_point = 0;
  std::size_t length = 0;  // 0 when the bytes are not a well-formed sequence
};

// The sequence that starts at byte `at` of `text` (`at` < its size). Its
// length is 0 when the lead byte starts no sequence, a following byte is not
// a continuation byte, the text ends inside it, or it breaks the rule above.
Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t at) noexcept;

// Whether the whole text is strict UTF-8.
bool is_strict_utf8(std::string_view text) noexcept;

}  // namespace orvel::base
