// The notice after an export or a printout. For the report formats it names
// the files and pages; for a GemCad file it goes on to say, fact by fact,
// what the file leaves out, what GemCad will show differently and why.

#include "shell/semantics/sections/export_words.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "plan/plan.hpp"
#include "shell/semantics/commands/command_surface.hpp"
#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/whole_numbers.hpp"
#include "shell/semantics/words/word_pieces.hpp"

namespace orvel::shell::detail {

namespace {

namespace fs = std::filesystem;
using quantities::Quantity;

std::string count(std::uint64_t value) { return base::decimal(value); }

// Gives only the word form, so a caller that wants the number puts count() before it. Zero takes
// the plural: 0 gives " pages", 1 gives " page".
std::string plural(std::uint64_t n, std::string_view one, std::string_view more) {
  return std::string(n == 1 ? one : more);
}

// A value in fixed notation with the given decimals, "," for the point in
// de-DE.
std::string fixed_text(double value, int places, NumericLocale locale) {
  // The largest double has 309 digits before the point in fixed notation, so 400 bytes also leave
  // room for a sign, the point and up to 89 decimals.
  char buffer[400];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::max(places, 0));
  // A text that does not fit the buffer becomes an empty string, and the sentence around it then
  // simply lacks the number.
  if (written.ec != std::errc{}) return {};
  std::string out(buffer, written.ptr);
  // to_chars ignores the global locale and writes no digit grouping, so the only '.' in the text
  // is the decimal point: 0.005 becomes 0,005.
  if (locale == NumericLocale::de_de) std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

std::string ri_text(double value, NumericLocale locale) {
  return quantities::text(Quantity::refractive_index, value, locale);
}

// A name cut to at most 40 bytes, never inside a UTF-8 character.
std::string quoted_name(const std::string& name) {
  constexpr std::size_t limit = 40;
  if (name.size() <= limit) return "\u201c" + name + "\u201d";
  // name[cut] is the first byte to be left out, and it exists because the name is longer than the
  // limit. While it is a UTF-8 continuation byte (10xxxxxx), the cut falls inside a character and
  // moves back. With a three-byte character at bytes 39 to 41, cut goes from 40 to 39 and the
  // whole character is dropped.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return "\u201c" + name.substr(0, cut) + "\u2026\u201d";
}

// The separator goes only between items, so one item comes back unchanged and an empty list gives
// an empty string.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string report_notice(const application::ExportOutcome& outcome, bool current) {
  const bool print = outcome.format == "print";
  std::vector<fs::path> files = outcome.written;
  // An outcome that lists no written files still names its own path, so the sentence has at least
  // one file to name and the count below treats it as a single file.
  if (files.empty()) files.push_back(outcome.path);
  std::vector<std::string> shown;
  // A printout shows the whole path, while the other report formats show only the file name.
  for (const fs::path& file : files) shown.push_back(path_text(print ? file : file.filename()));

  // The opening is lower case after the colon because the rest of the sentence follows on from it.
  std::string out = current ? "Cutting" : "before the latest change: cutting";
  out += " instructions";
  if (!outcome.design_title.empty()) out += " for \u201c" + outcome.design_title + "\u201d";
  out += " written to " + terms::detail::joined_with_and(shown);
  out += " (" + count(outcome.page_count) + plural(outcome.page_count, " page", " pages");
  out += files.size() <= 1 ? ")" : ", a file each)";
  if (print) out += " and handed to the system to open for printing";
  out += ".";
  if (!outcome.removed.empty()) {
    std::vector<std::string> removed;
    for (const fs::path& file : outcome.removed) removed.push_back(path_text(file.filename()));
    // One count drives both word choices, so noun and verb agree: one file gives "a page ... was
    // removed", two give "pages ... were removed".
    const std::size_t n = removed.size();
    out += " " + terms::detail::joined_with_and(removed) + plural(n, ", a page", ", pages") +
           " an earlier export of this name wrote, " + plural(n, "was", "were") + " removed.";
  }
  return out;
}

// Appends clauses that each begin with "; " and have no full stop. The caller must already have an
// open sentence in out and must close it afterwards, as gemcad_notice does.
void ri_sentences(const application::ExportOutcome& outcome, NumericLocale locale, std::string& out) {
  // A range can be present with neither end set; it then has nothing to report and gets no clause.
  if (outcome.ri_range && (outcome.ri_range->low || outcome.ri_range->high)) {
    out += "; the RI range " + terms::ri_range_words(*outcome.ri_range, locale) +
           " is not in the file (an ASC has no place for it)";
  }
  if (outcome.working_ri) {
    out += "; the working RI " + ri_text(*outcome.working_ri, locale) + " is Korvand's, not written";
  }
  if (outcome.ri_set_here) {
    const std::string designer = outcome.designer_ri ? "the designer's was " + ri_text(*outcome.designer_ri, locale)
                                                     : std::string("the designer gave none");
    if (outcome.written_ri) {
      out += "; I " + ri_text(*outcome.written_ri, locale) + " was set in Korvand";
      if (outcome.ri_by_tangent_ratio) out += " by the tangent ratio";
      out += " (" + designer + ")";
    } else {
      out += "; the designed RI was cleared in Korvand, so the file has no I line (" + designer + ")";
    }
  }
}

// Adds to the same open sentence as ri_sentences, under the same "; " rule. Each clause depends on
// its own list or group being filled, so a file with plain short names adds nothing.
void name_sentences(const application::ExportOutcome& outcome, std::string& out) {
  const plan::GemcadView& view = outcome.gemcad;
  if (!outcome.unshown_texts.empty()) {
    std::vector<std::string> quoted;
    for (const std::string& name : outcome.unshown_texts) quoted.push_back(quoted_name(name));
    out += "; kept as written, with letters GemCad may not show: " + joined(quoted, "; ");
  }
  if (!outcome.one_word_names.empty()) {
    const std::size_t n = outcome.one_word_names.size();
    out += "; " + count(n) + plural(n, " name written as one word", " names written as one word") +
           ", as GemCad's are";
  }
  const std::string width = count(view.name_width);
  // Shared by the two long-name clauses below, so both give the same width and the same advice.
  const std::string edit_tier = "; its Edit Tier asks for " + width + " characters or fewer before it changes such a tier";
  if (!view.long_names.empty()) {
    const std::size_t n = view.long_names.size();
    out += "; " + count(n) + plural(n, " name", " names") + " over " + width + " characters: GemCad shows these" +
           edit_tier;
  }
  if (!view.long_label_names.empty()) {
    const std::size_t n = view.long_label_names.size();
    out += "; " + count(n) + plural(n, " name is", " names are") + " over " + width +
           " characters only with the index written after a one-facet tier's name: GemCad shows " +
           plural(n, "it", "them") + edit_tier;
  }
  for (const std::string& group : view.joined) {
    out += "; GemCad opens " + group + " as one tier: their angle and distance are the same to GemCad's decimal places";
  }
  if (!view.long_line_numbers.empty()) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < view.long_line_numbers.size(); ++i) {
      // long_lines is matched to long_line_numbers by position but may be shorter. The bounds
      // check turns a lacking entry into a null pointer, and the line is then named by its number
      // in the file, as it is when the label is empty.
      const plan::GemcadView::LongLine* line = i < view.long_lines.size() ? &view.long_lines[i] : nullptr;
      if (line != nullptr && !line->label.empty()) {
        lines.push_back(line->label + "'s line (" + count(line->facet_count) +
                        plural(line->facet_count, " facet)", " facets)"));
      } else {
        lines.push_back("line " + count(view.long_line_numbers[i]) + " of the file");
      }
    }
    const std::string limit = count(view.line_width);
    out += "; " + terms::detail::joined_with_and(lines) + plural(lines.size(), " is", " are") + " longer than the " +
           limit + " characters GemCad 1.09 reads at once; a name across character " + limit + " is cut";
  }
}

// Returns whole sentences, each ending in a space, or an empty string. The caller can therefore
// add further sentences directly, but must have closed its own sentence first.
std::string block_sentences(const application::ExportOutcome& outcome, NumericLocale locale) {
  const plan::GemcadView& view = outcome.gemcad;
  std::string out;
  if (view.scale) {
    out = "Scaled by " + fixed_text(*view.scale, view.scale_places, locale) +
          " to fit GemCad's starting block: angles, indexes and proportions are unchanged. ";
  }
  if (outcome.block_check != application::BlockCheck::checked) {
    // Assigns rather than appends: this sentence says the file is not scaled, so it must not stand
    // after one that gives a scale.
    out = "GemCad's starting block is not checked, and the file is not scaled to it, until the stone is finished: ";
    out += outcome.block_check == application::BlockCheck::blank_faces_remain
               ? "faces of the virtual blank are still on it. "
               : "it does not close. ";
  }
  if (view.differs) {
    const plan::GemcadView::Differs& differs = *view.differs;
    // Appended, so it can follow either sentence above. Each facet total is the sum of the two
    // halves of its pair.
    out += "GemCad will show another stone: its starting block, " +
           quantities::text(Quantity::depth, view.block, locale) +
           " design units from the center, does not hold this design, so it never cuts " +
           terms::detail::joined_with_and(differs.lost) + "; GemCad shows L/W " +
           quantities::text(Quantity::ratio, differs.shown_lw, locale) + " instead of " +
           quantities::text(Quantity::ratio, differs.written_lw, locale) + ", and " +
           count(differs.shown.first + differs.shown.second) + " facets instead of " +
           count(differs.written.first + differs.written.second) +
           "; a GemCad save drops those facets and moves the names after them onto other facets. ";
  }
  return out;
}

// Builds one long sentence of clauses joined by "; ", closes it, then adds separate sentences. The
// order matters: ri_sentences and name_sentences need the sentence open, block_sentences needs it
// closed.
std::string gemcad_notice(const application::ExportOutcome& outcome, bool current, NumericLocale locale) {
  const plan::GemcadView& view = outcome.gemcad;
  std::string out = current ? "" : "before the latest change: ";
  out += outcome.format;
  if (!outcome.design_title.empty()) out += " of \u201c" + outcome.design_title + "\u201d";
  out += " written to " + path_text(outcome.path.filename());
  if (outcome.fractional_indexes) {
    out += "; indexes between notches are written as decimals, which GemCad reads";
    if (view.index_places_exceeded) {
      // Rounding to a number of places moves a value by at most half a unit in the last one, and
      // showing that half takes one decimal more. With 2 places the bound is 0.5 * 0.01 = 0.005,
      // written with 3 decimals.
      const int places = static_cast<int>(view.index_places);
      out += ", and a GemCad save rounds them to " + count(view.index_places) + " decimal places (up to " +
             fixed_text(0.5 * std::pow(10.0, -places), places + 1, locale) + " of a notch)";
    }
  }
  out += outcome.left_out.empty() ? "; nothing left out"
                                  : "; left out of the file and the cutting steps: " + joined(outcome.left_out, "; ");
  ri_sentences(outcome, locale, out);
  name_sentences(outcome, out);
  // Ends the clause sentence; what is added from here on starts a new one.
  out += ". ";
  out += block_sentences(outcome, locale);
  if (!outcome.symmetry_note.empty()) out += outcome.symmetry_note + " ";
  out += plan::header_not_in_file();
  return out;
}

// The question lists files by the length of their name, then byte-wise.
void sort_for_question(std::vector<fs::path>& paths) {
  // Length decides before bytes, so "a-2.svg" (7 bytes) precedes "a-10.svg" (8), which a plain
  // byte comparison would reverse. Only file names are compared, so equal names in different
  // folders keep the order they came in.
  std::stable_sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
    const std::string left = path_text(a.filename());
    const std::string right = path_text(b.filename());
    if (left.size() != right.size()) return left.size() < right.size();
    return left < right;
  });
}

}  // namespace

std::optional<WorkstationModel::ExportQuestion> export_question_for(std::string command, std::string path,
                                                                   const base::Diagnostic& asked) {
  WorkstationModel::ExportQuestion question{std::move(command), std::move(path), {}, {}, 0};
  bool revision_seen = false;
  for (const base::DiagnosticParameter& parameter : asked.parameters) {
    if (parameter.name == "replaces") question.replaces.emplace_back(parameter.value);
    if (parameter.name == "removes") question.removes.emplace_back(parameter.value);
    if (parameter.name == "revision" && !revision_seen) {
      // Set before the value is parsed, so the first revision counts even when it is unreadable:
      // it then gives 0, and a later one does not replace it.
      revision_seen = true;
      question.revision = parse_whole<std::uint64_t>(parameter.value).value_or(0);
    }
  }
  // Checked after the whole list is read, because the parameters may come in any order. A revision
  // alone makes no question.
  if (question.replaces.empty() && question.removes.empty()) return std::nullopt;
  sort_for_question(question.replaces);
  sort_for_question(question.removes);
  return question;
}

// The three report formats are matched by name, and any other format is described as a GemCad
// file. A new report format has to be added to this test.
std::string export_notice(const application::ExportOutcome& outcome, bool current, NumericLocale locale) {
  if (outcome.format == "print" || outcome.format == "svg" || outcome.format == "pdf") {
    return report_notice(outcome, current);
  }
  return gemcad_notice(outcome, current, locale);
}

std::string export_renamed(const application::ExportOutcome& outcome) {
  const plan::GemcadView& view = outcome.gemcad;
  std::string out;
  // Skips an empty list and puts a space only before a sentence that follows another, so the
  // result has no stray spaces and stays empty when all three lists are.
  const auto sentence = [&out](std::string opening, const std::vector<std::string>& names) {
    if (names.empty()) return;
    if (!out.empty()) out += " ";
    out += opening + joined(names, ", ") + ".";
  };
  sentence("Names written as one word: ", outcome.one_word_names);
  sentence("Names over " + count(view.name_width) + " characters: ", view.long_names);
  sentence("Over " + count(view.name_width) + " characters only with the index: ", view.long_label_names);
  return out;
}

}  // namespace orvel::shell::detail
