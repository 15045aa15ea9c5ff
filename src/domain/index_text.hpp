#pragma once

// The text of a place on the index gear and of a refractive-index range.
// Plans, instructions, lineage wording, exported files, labels and fields
// all write through these, so one place reads the same everywhere. The
// caller gives the decimal character; nothing here reads a locale.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "domain/model.hpp"

namespace orvel::domain {

enum class IndexForm : std::uint32_t {
  plain = 0,    // two decimals at most
  noted = 1,    // plain, with " (between notches)" when between notches
  precise = 2,  // twelve significant digits
};

enum class RiRangeForm : std::uint32_t {
  compact = 0,  // the separator stands for a missing end
  words = 1,    // "up to " and " and above"
};

// The place (index + fraction) wrapped into (0, gear] and written in
// `form`, with `decimal` as decimal character. A place on the count notch
// reads as the count; a gear of 0 is read as 1; a non-finite fraction gives
// the empty text.
std::string index_text(const IndexPosition& position, IndexForm form, char decimal);

// The two ends of the gear's first or second line, each in the plain form,
// joined by `separator`.
std::string line_indexes_text(std::uint32_t gear, bool second_line, char decimal,
                              std::string_view separator);

// The range with each set end written by `format`; empty when neither end is
// set. An empty `format` is a caller error (std::bad_function_call).
std::string ri_range_text(const RiRange& range, const std::function<std::string(double)>& format,
                          RiRangeForm form, std::string_view separator);

}  // namespace orvel::domain
