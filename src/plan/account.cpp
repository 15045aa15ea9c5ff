// The provenance of a plan in words: the sentence the printed report shows,
// and the written account that a GemCad file carries in the footnote lines
// the design's own footnotes leave free.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plan/detail/cut_plan.hpp"
#include "plan/row_codes.hpp"
#include "plan/detail/wording.hpp"

namespace orvel::plan {

namespace {

using wording::concat;

// A GemCad file holds at most four heading lines and four footnote lines,
// each at most 77 bytes.
constexpr std::size_t file_lines = 4;
constexpr std::size_t line_width = 77;

// The pieces of the account when it carries the newest `m` of the clauses.
std::vector<std::string> account_pieces(const std::vector<std::string>& clauses, std::size_t m,
                                        const std::string& opening) {
  const std::size_t n = clauses.size();
  std::vector<std::string> pieces;
  if (m == 0) {
    std::string head = opening;
    while (!head.empty() && (head.back() == ' ' || head.back() == ':' || head.back() == ';')) {
      head.pop_back();
    }
    pieces.push_back(concat(head, ";"));
    pieces.emplace_back(wording::more_in_korvand);
    return pieces;
  }
  const std::size_t first = n - m;
  if (m < n) pieces.push_back(concat(opening, wording::earlier_changes, ";"));
  for (std::size_t j = first; j < n; ++j) {
    const std::string_view end = j + 1 == n ? "." : ";";
    if (j == first && m == n) {
      pieces.push_back(concat(opening, clauses[j], end));
    } else {
      pieces.push_back(concat(clauses[j], end));
    }
  }
  return pieces;
}

// The pieces filled into lines of at most 77 bytes, a piece too long for a
// line broken at blanks (or, inside a word longer than a line, at the width).
std::vector<std::string> filled_lines(const std::vector<std::string>& pieces) {
  std::vector<std::string> closed;
  std::string current;
  const auto close = [&] {
    if (!current.empty()) closed.push_back(std::move(current));
    current.clear();
  };
  for (const std::string& piece : pieces) {
    const std::size_t joined = current.size() + (current.empty() ? 0 : 1) + piece.size();
    if (joined <= line_width) {
      if (!current.empty()) current.push_back(' ');
      current.append(piece);
      continue;
    }
    if (piece.size() <= line_width) {
      close();
      current = piece;
      continue;
    }
    std::string_view rest = piece;
    // Fill what is left of the current line with the piece's first words.
    if (!current.empty() && current.size() <= line_width - 2) {
      const std::size_t last = line_width - 1 - current.size();
      for (std::size_t s = std::min(last, rest.size() - 1); s >= 1; --s) {
        if (rest[s] == ' ') {
          current.push_back(' ');
          current.append(rest.substr(0, s));
          rest.remove_prefix(s + 1);
          break;
        }
      }
    }
    close();
    std::vector<std::string> split = split_line(rest, line_width);
    if (!split.empty()) {
      current = std::move(split.back());
      split.pop_back();
      for (std::string& line : split) closed.push_back(std::move(line));
    }
  }
  close();
  return closed;
}

}  // namespace

std::string CutPlan::provenance(char separator) const {
  if (!change_words.empty()) {
    return concat(provenance_opening(created, copied, source_title, false),
                  separator == ',' ? change_words_comma : change_words, wording::full_stop);
  }
  if (imported) return concat(wording::from_source, source_title, wording::unchanged);
  return std::string(wording::created_here);
}

WrittenAccount CutPlan::written_account() const {
  if (change_words.empty() || written_clauses.empty()) return {};
  const std::size_t n = written_clauses.size();
  const std::size_t room = footnotes.size() <= file_lines ? file_lines - footnotes.size() : 0;
  const std::string full_opening = provenance_opening(created, copied, source_title, false);
  const std::string short_opening = provenance_opening(created, copied, {}, false);

  const auto attempt = [&](const std::string& opening,
                           std::size_t m) -> std::optional<WrittenAccount> {
    const std::vector<std::string> pieces = account_pieces(written_clauses, m, opening);
    std::vector<std::string> lines = filled_lines(pieces);
    if (room == 0 || lines.size() > room) return std::nullopt;
    WrittenAccount account;
    account.lines = std::move(lines);
    account.sentence = wording::joined(pieces, " ");
    account.unwritten_clauses.assign(written_clauses.begin(),
                                     written_clauses.begin() + static_cast<std::ptrdiff_t>(n - m));
    return account;
  };

  // Drop the oldest clauses first while the source stays named, but never
  // below the clauses of the newest change; then give up the source's name
  // and drop down to one clause; at last say only that there is more.
  const std::size_t newest =
      newest_clause_count == 0
          ? 1
          : static_cast<std::size_t>(std::min<std::uint64_t>(n, newest_clause_count));
  for (std::size_t m = n; m >= newest && m >= 1; --m) {
    if (auto account = attempt(full_opening, m)) return *account;
  }
  for (std::size_t m = n; m >= 1; --m) {
    if (auto account = attempt(short_opening, m)) return *account;
  }
  if (auto account = attempt(full_opening, 0)) return *account;
  if (auto account = attempt(short_opening, 0)) return *account;

  WrittenAccount nothing;
  nothing.unwritten_clauses = written_clauses;
  return nothing;
}

std::vector<std::string> CutPlan::written_footnotes() const {
  std::vector<std::string> written = footnotes;
  for (std::string& line : written_account().lines) written.push_back(std::move(line));
  return written;
}

std::vector<std::string> CutPlan::unwritten_provenance() const {
  return written_account().unwritten_clauses;
}

std::vector<std::string> CutPlan::written_headings() const {
  const std::size_t count = std::min(headings.size(), file_lines);
  return {headings.begin(), headings.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<std::string> CutPlan::unwritten_headings() const {
  if (headings.size() <= file_lines) return {};
  return {headings.begin() + static_cast<std::ptrdiff_t>(file_lines), headings.end()};
}

}  // namespace orvel::plan
