// The wording table and the functions over it. The rows are generated from
// the data folder (scripts/gen_terms.py); lookups walk them by name.

#include <array>
#include <cctype>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/words/terms.hpp"
#include "shell/semantics/words/terms_rules.hpp"

namespace orvel::shell::terms {

namespace {

// Finds a diagnostic's row in the generated table and turns it into English. refusal and note go
// from the code's name to its row and on to text, which prefers the raiser's words, then takes the
// row's fixed phrase or has detail::ruled_words build one. Names they cannot word go onto a
// shared, mutex-guarded list until take_unworded empties it. The remaining functions fit finished
// words into sentences, or list the table.
struct TermRow {
  std::string_view name;
  std::string_view kind;
  std::string_view words;  // the fixed phrase; empty for a ruled row
  bool ruled;
};

#include "shell/semantics/words/terms_rows.inc"

constexpr std::string_view internal_words = "Korvand could not do that (details in Diagnostics)";

// Code is an open 16-bit number, so one past the table is possible and gives null.
const TermRow* row_of(Code code) noexcept {
  const auto position = static_cast<std::size_t>(code);
  return position < term_rows.size() ? &term_rows[position] : nullptr;
}

// The pointer lies inside term_rows; callers subtract the table's start from it to get the Code,
// so it must never point to a copy.
const TermRow* row_named(std::string_view name) noexcept {
  for (const TermRow& row : term_rows) {
    if (row.name.size() == name.size() && row.name == name) {
      return &row;
    }
  }
  return nullptr;
}

// The words of a row without the "words" parameter, and whether they read
// the diagnostic.
std::pair<std::string, bool> own_words(const TermRow& row, const base::Diagnostic& diagnostic) {
  // Tested before anything else, so an internal row's own words or rule are never used.
  if (row.kind == "internal") {
    return {std::string(internal_words), false};
  }
  if (!row.ruled) {
    return {std::string(row.words), false};
  }
  detail::Reader read(diagnostic);
  std::string words = detail::ruled_words(row.name, read);
  // The flag is read only after the rule has run, because the Reader sets it while the rule asks
  // for its pieces.
  return {std::move(words), read.consulted()};
}

struct Unworded {
  std::mutex mutex;
  std::vector<std::string> names;
};

Unworded& unworded() {
  // Built on the first call, which the language makes safe when several threads arrive together.
  static Unworded list;
  return list;
}

// The cast matters: toupper is undefined for negative values, which bytes of non-ASCII UTF-8 text
// can have as plain char.
char upper(char c) noexcept { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char lower(char c) noexcept { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::size_t table_size() noexcept { return term_rows.size(); }

std::optional<Code> code_of(std::string_view name) noexcept {
  const TermRow* row = row_named(name);
  if (row == nullptr) {
    return std::nullopt;
  }
  return static_cast<Code>(row - term_rows.data());
}

std::string_view code_name(Code code) noexcept {
  const TermRow* row = row_of(code);
  return row == nullptr ? std::string_view() : row->name;
}

std::string_view kind_of(Code code) noexcept {
  const TermRow* row = row_of(code);
  return row == nullptr ? std::string_view() : row->kind;
}

bool worded(std::string_view name) noexcept {
  const TermRow* row = row_named(name);
  return row != nullptr && row->kind != "internal";
}

std::string text(Code code, const base::Diagnostic& diagnostic) {
  // Looked up before the row, so the raiser's words win even for a code outside the table.
  const std::string_view words = detail::parameter(diagnostic, "words");
  if (!words.empty()) {
    return std::string(words);
  }
  const TermRow* row = row_of(code);
  if (row == nullptr) {
    return std::string(internal_words);
  }
  return own_words(*row, diagnostic).first;
}

std::string refusal(const base::Diagnostic& diagnostic) {
  const std::string_view name = diagnostic.code.text();
  // An unknown or internal code never reaches text, so it gets the generic words even when the
  // diagnostic carries its own.
  if (const TermRow* row = row_named(name); row != nullptr && row->kind != "internal") {
    return text(static_cast<Code>(row - term_rows.data()), diagnostic);
  }
  record_unworded(name);
  return std::string(internal_words);
}

std::string refusal(const base::Diagnostic& diagnostic, char decimal) {
  // A "decimal" the raiser already set is kept, and '.' needs no parameter because the rules write
  // their examples with a point.
  if (decimal == '.' || !detail::parameter(diagnostic, "decimal").empty()) return refusal(diagnostic);
  base::Diagnostic localised = diagnostic;
  localised.parameters.push_back({"decimal", std::string(1, decimal)});
  return refusal(localised);
}

std::string note(const base::Diagnostic& diagnostic) {
  const std::string_view name = diagnostic.code.text();
  const TermRow* row = row_named(name);
  if (row == nullptr || row->kind == "internal") {
    record_unworded(name);
    return {};
  }
  // Silent on purpose: this code has a row, so it gives no note and is not recorded as unworded
  // either.
  if (name == "live_facet_cuts_nothing") {
    return {};
  }
  return text(static_cast<Code>(row - term_rows.data()), diagnostic);
}

std::string sentence(std::string words) {
  if (!words.empty()) {
    words.front() = upper(words.front());
  }
  return words;
}

std::string diagnostic_title(std::string_view message_key) {
  // Without a dot, find gives npos and the whole key is the component. "live_facet.x" becomes
  // "Live facet".
  const std::string_view component = message_key.substr(0, message_key.find('.'));
  if (component == "update") {
    return "Updates";
  }
  if (component == "renderer") {
    return "Renderer";
  }
  std::string title(component);
  for (char& c : title) {
    if (c == '_') {
      c = ' ';
    }
  }
  return sentence(std::move(title));
}

std::string refused(std::string_view action, std::string_view reason) {
  // Openings that keep their capital. The space in "Point " limits it to a named point: "Point 2
  // sets" stays, "Points are" is lowered.
  static constexpr std::array<std::string_view, 6> proper{"Korvand", "Point ", "GemCad", "Gem Cut Studio", "ASC",
                                                          "Ctrl+"};
  std::string why(reason);
  bool keeps_capital = false;
  for (std::string_view word : proper) {
    keeps_capital = keeps_capital || why.starts_with(word);
  }
  if (!keeps_capital && !why.empty()) {
    why.front() = lower(why.front());
  }
  if (!why.ends_with('.')) {
    why += '.';
  }
  return std::string(action.empty() ? std::string_view("That action") : action) + " refused: " + why;
}

std::string with_reason(std::string description, std::string_view reason) {
  if (reason.empty()) {
    return description;
  }
  // Trailing spaces go first, so that the full stop joins the last word and an existing one is
  // recognised.
  while (!description.empty() && description.back() == ' ') {
    description.pop_back();
  }
  if (!description.empty() && !description.ends_with('.')) {
    description += '.';
  }
  std::string why = sentence(std::string(reason));
  if (!why.ends_with('.')) {
    why += '.';
  }
  return description + (description.empty() ? "" : " ") + "Unavailable: " + why;
}

void record_unworded(std::string_view name) {
  Unworded& list = unworded();
  const std::lock_guard lock(list.mutex);
  list.names.emplace_back(name);
}

std::vector<std::string> take_unworded() {
  Unworded& list = unworded();
  const std::lock_guard lock(list.mutex);
  // Taking and clearing under one lock means no name is lost or handed out twice when another
  // thread records meanwhile.
  return std::exchange(list.names, {});
}

std::vector<RegisteredText> registry() {
  std::vector<RegisteredText> out;
  for (const TermRow& row : term_rows) {
    if (row.kind != "internal") {
      out.push_back({std::string(row.name), std::string(row.kind)});
    }
  }
  return out;
}

std::string list_terms() {
  // A phrase that consults the diagnostic at all varies with it; asking the
  // phrase what it read catches parameters whose every probe value falls
  // back to the same words (a setting that is not one of the named ones).
  // The phrases never read the code, only parameters and the subject.
  const base::Diagnostic empty{"unexpected_exception"};
  std::string out;
  for (const RegisteredText& entry : registry()) {
    // Never null, since registry copied the name from this same table.
    const TermRow& row = *row_named(entry.name);
    const auto [words, varies] = own_words(row, empty);
    out += entry.name + " " + entry.kind + "\t" + (varies ? std::string("*") : words) + "\n";
  }
  return out;
}

}  // namespace orvel::shell::terms
