#pragma once

// The one place a diagnostic becomes English. Every registered code has a
// row here, in register order, with its kind; refusal and note codes carry
// their own phrase, the others are worded by whoever raises them through the
// diagnostic's "words" parameter. A code that reaches the user without words
// is remembered so the model can put it in its journal.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"

namespace orvel::shell::terms {

// The position of a row in the wording table; the same position names the
// same code in the register of code names.
enum class Code : std::uint16_t {};

// Sentences that availability checks read as well.
inline constexpr std::string_view finish_first = "Cut or cancel the tier on the mast first.";
inline constexpr std::string_view finish_transform_first = "Apply or cancel the transform first.";

struct RegisteredText {
  std::string name;
  std::string kind;

  friend bool operator==(const RegisteredText&, const RegisteredText&) = default;
};

// The number of rows: one per registered code.
std::size_t table_size() noexcept;

std::optional<Code> code_of(std::string_view name) noexcept;
// Both need a position inside the table.
std::string_view code_name(Code code) noexcept;
std::string_view kind_of(Code code) noexcept;
bool worded(std::string_view name) noexcept;

// The words for a code: a non-empty "words" parameter first, then the code's
// own phrase; internal codes read as the generic words and the raiser-worded
// kinds as nothing.
std::string text(Code code, const base::Diagnostic& diagnostic);
std::string refusal(const base::Diagnostic& diagnostic);
// The same words with their example numbers written with `decimal`, as a
// field of that numeric locale reads them back.
std::string refusal(const base::Diagnostic& diagnostic, char decimal);
std::string note(const base::Diagnostic& diagnostic);

std::string sentence(std::string words);
std::string diagnostic_title(std::string_view message_key);
std::string refused(std::string_view action, std::string_view reason);
std::string with_reason(std::string description, std::string_view reason);

// The codes met without words since the last call, oldest first; safe from
// any thread.
void record_unworded(std::string_view name);
std::vector<std::string> take_unworded();

std::vector<RegisteredText> registry();

// What stopped an operation: the first diagnostic of error severity, else
// the first of all (a reader may list its warnings before its failure);
// null when there is none.
const base::Diagnostic* first_error(std::span<const base::Diagnostic> diagnostics) noexcept;

// The detail of a refused file operation for the Diagnostics pane: the
// file, the line of the file when the diagnostic has one, what it names in
// the file, and the refusal words, as one sentence.
std::string file_refusal_detail(std::string_view file, const base::Diagnostic& diagnostic);

// The review listing of every worded code: name, kind, a tab, then its fixed
// words or "*" when they depend on the diagnostic; one line each.
std::string list_terms();

}  // namespace orvel::shell::terms
