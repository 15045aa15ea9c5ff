// The GemCad ASCII writer and its account of what the file cannot carry.

#include "compatibility/asc/asc.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <span>
#include <utility>

#include "base/base.hpp"
#include "compatibility/asc/detail/text.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "plan/plan.hpp"

namespace orvel::compatibility::asc {

namespace {

constexpr std::string_view block_name = "gemcad-block";
constexpr double slack = 1e-9;  // the half-space slack of tolerance policy 1

void add_once(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// General notation with twelve significant digits, as a classic-locale stream.
std::string general(double value) {
  std::array<char, 64> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::general, 12)
                       .ptr;
  return std::string(buffer.data(), end);
}

std::string fixed(double value, int places) {
  std::array<char, 512> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, places);
  return std::string(buffer.data(), result.ptr);
}

std::string decimal(std::int64_t value) { return base::signed_decimal(value); }

// A number's text with trailing zeros added up to `places` decimals, so that
// the reader, which takes a design's precision from the fewest decimals
// written, reads it back no coarser than the design ("42.3" as "42.300000").
// A text of twelve significant digits counts for no places at all, so the
// zeros stop there. A whole number stays whole (a text without a point counts
// for no places either) unless `whole_too`: then its kind must carry the
// places itself, as "-64.00" does. A text in exponent form is left as it is.
std::string with_places(std::string text, std::int32_t places, bool whole_too) {
  if (text.find_first_of("eE") != std::string::npos) return text;
  const std::size_t point = text.find('.');
  const bool whole = point == std::string::npos;
  if (whole && !whole_too) return text;
  std::int32_t decimals = whole ? 0 : static_cast<std::int32_t>(text.size() - point - 1);
  if (decimals >= places) return text;
  int significant = 0;
  for (const char c : text) {
    if (c >= '1' && c <= '9') {
      ++significant;
    } else if (c == '0' && significant > 0) {
      ++significant;
    }
  }
  constexpr int counted = 12;  // the reader counts no places from twelve digits on
  std::string padded = whole ? text + "." : text;
  while (decimals < places && significant < counted) {
    padded += '0';
    ++decimals;
    if (significant > 0) ++significant;
  }
  // A whole number cut short at twelve digits counts for no places, the same
  // as the number without a point.
  if (whole && decimals < places) return text;
  return padded;
}

// The shortest text that reads back as exactly this value.
std::string shortest(double value) {
  std::array<char, 64> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return std::string(buffer.data(), end);
}

// The limits the import reads a GemCad file under: what the writer writes
// must stay within them.
const ParseLimits& read_limits() {
  static const ParseLimits limits{};
  return limits;
}

// The number of characters of a strict UTF-8 text.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    at += std::max<std::size_t>(base::utf8_sequence_at(text, at).length, 1);
  }
  return count;
}

// The first `count` characters of a strict UTF-8 text, and at most `bytes`
// bytes of it, never splitting a character.
std::string first_characters(std::string_view text, std::size_t count, std::size_t bytes) {
  std::size_t at = 0;
  for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
    const std::size_t length = std::max<std::size_t>(base::utf8_sequence_at(text, at).length, 1);
    if (at + length > bytes) break;
    at += length;
  }
  return std::string(text.substr(0, at));
}

// Bytes that are not strict UTF-8 become "?": the reader would refuse them.
bool make_utf8(std::string& text) {
  bool changed = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = base::utf8_sequence_at(text, at).length;
    if (length == 0) {
      text[at++] = '?';
      changed = true;
    } else {
      at += length;
    }
  }
  return changed;
}

// The longest piece of a record one line can hold after the continuation
// byte.
std::size_t longest_piece() { return read_limits().max_line_bytes - 1; }

// One item of a record; the pieces of a record are joined by single blanks
// and the record wraps between them.
struct Piece {
  std::string text;
  bool index = false;
};

// A free text as pieces: it is split only at single blanks between two other
// characters, so that the reader, which trims a continuation line and joins
// it with one blank, gives the text back whole. A piece too long for one line
// is split between characters; each such split adds a blank when read back,
// and `splits` counts them.
void add_text(std::vector<Piece>& pieces, const std::string& text, std::size_t& splits) {
  std::size_t start = 0;
  const auto add = [&](std::string_view piece) {
    while (piece.size() > longest_piece()) {
      const std::string head = first_characters(piece, piece.size(), longest_piece());
      pieces.push_back({head});
      piece.remove_prefix(head.size());
      ++splits;
    }
    pieces.push_back({std::string(piece)});
  };
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == ' ' && text[i - 1] != ' ' && text[i + 1] != ' ') {
      add(std::string_view(text).substr(start, i - start));
      start = i + 1;
    }
  }
  add(std::string_view(text).substr(start));
}

// The written angle and distance of a step as texts, chosen so that the
// reader finds the step's side again, and what the reader will find changed.
struct TierNumbers {
  std::string angle;
  std::string distance;
  std::vector<std::string> changes;
};

bool has_high_byte(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

double written_angle(const plan::CutStep& step) {
  const double degrees = base::degrees(step.mast_angle);
  const double rounded = std::round(signed_angle(step.side, degrees) * 1e10) / 1e10;
  return rounded == 0.0 ? 0.0 : rounded;
}

double written_distance(const plan::CutStep& step, double scale) {
  return signed_distance(step.side, step.offset * scale);
}

std::string index_of(const plan::StepFacet& facet) {
  return domain::index_text(facet.position, domain::IndexForm::precise, '.');
}

// The key GemCad tells tiers apart by: angle to six and distance (as
// written) to eight places.
std::string join_key(const plan::CutStep& step, double distance) {
  const GemcadDialect& dialect = gemcad_dialect();
  std::string key = fixed(written_angle(step), static_cast<int>(dialect.angle_places)) + " " +
                    fixed(distance, static_cast<int>(dialect.distance_places));
  if (key.starts_with("-0.")) {
    const std::string_view first = std::string_view(key).substr(0, key.find(' '));
    if (first.find_first_not_of("-0.") == std::string_view::npos) key.erase(0, 1);
  }
  return key;
}

std::string joined_labels(const std::vector<std::string>& labels) {
  std::string text;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) text += i + 1 == labels.size() ? " and " : ", ";
    text += labels[i];
  }
  return text;
}

class Writer {
 public:
  explicit Writer(const plan::CutPlan& plan) : plan_(plan) {}

  WriteOutcome run() {
    const GemcadDialect& dialect = gemcad_dialect();
    const double scale = plan_.written_scale;
    kept_ = kept_places(plan_.precision, plan_.gear);
    // GemCad writes a whole index without a point; whole indexes carry the
    // places only when no index has a fraction to carry them.
    whole_indexes_carry_ =
        kept_.index.carries &&
        std::none_of(plan_.steps.begin(), plan_.steps.end(), [](const plan::CutStep& step) {
          return std::any_of(step.facets.begin(), step.facets.end(),
                             [](const plan::StepFacet& f) { return f.position.fraction != 0.0; });
        });
    std::uint64_t indexes = 0;
    for (const plan::CutStep& step : plan_.steps) {
      if (step.facets.empty()) {
        empty_steps_.push_back(step.label);
      } else if (steps_.size() >= read_limits().max_tiers ||
                 indexes + step.facets.size() > read_limits().max_indexes) {
        beyond_steps_.push_back(step.label);
      } else {
        indexes += step.facets.size();
        steps_.push_back(&step);
      }
    }

    line("GemCad 5.0");
    line("g " + decimal(plan_.gear) + " " + decimal(plan_.gear_rotation) + ".0");
    line("y " + decimal(plan_.radial_fold) + " " +
         std::string(write_mirror(plan_.bilateral_mirror)));
    if (plan_.designed_refractive_index) refractive_index(*plan_.designed_refractive_index);
    for (const std::string& heading : plan_.written_headings()) text_record("H", heading);
    for (const std::string& text : plan_.continuation_instructions) text_record("G", text);
    for (const plan::CutStep* step : steps_) write_step(*step, scale);
    for (const std::string& footnote : plan_.footnotes) text_record("F", footnote);
    const plan::WrittenAccount account = plan_.written_account();
    for (const std::string& footnote : account.lines) text_record("F", footnote, false);
    account_provenance(account);
    leave_out(account);
    read_back();
    view(dialect, scale);
    return std::move(outcome_);
  }

 private:
  void line(const std::string& text) {
    outcome_.text += text;
    outcome_.text += '\n';
  }

  // One record, wrapped onto continuation lines as GemCad wraps its own: a
  // new line before every seventeenth index, and before a piece that would
  // take the line past GemCad's line width (a piece longer than that stands
  // on a line of its own, within the reader's line limit).
  void record(const std::vector<Piece>& pieces) {
    const GemcadDialect& dialect = gemcad_dialect();
    std::string current;
    bool holds_piece = false;
    std::uint64_t indexes = 0;
    for (const Piece& piece : pieces) {
      if (current.empty()) {
        current = piece.text;  // the record's letter
      } else if (holds_piece && ((piece.index && indexes == dialect.indexes_per_line) ||
                                 current.size() + 1 + piece.text.size() > dialect.line_width)) {
        line(current);
        current = std::string(1, dialect.continuation.front()) + piece.text;
        indexes = 0;
      } else {
        current += ' ';
        current += piece.text;
      }
      holds_piece = true;
      if (piece.index) ++indexes;
    }
    line(current);
  }

  // A letter and a free text as one record.
  void text_record(std::string_view letter, const std::string& text, bool tested = true) {
    std::vector<Piece> pieces{{std::string(letter)}};
    add_free_text(pieces, text, tested);
    record(pieces);
  }

  // A free text as written: control characters become blanks, so that no
  // text can end its line and start a record of its own, and bytes that are
  // not UTF-8 become "?"; a text the reader would trim or split is listed as
  // changed, and one longer than the reader takes is cut and listed.
  void add_free_text(std::vector<Piece>& pieces, const std::string& text, bool tested) {
    std::string written = text;
    bool changed = make_utf8(written);
    for (char& c : written) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        c = ' ';
        changed = true;
      }
    }
    if (detail::trim(written).size() != written.size()) changed = true;
    // Each split of a word too long for a line adds a blank when read back:
    // those count against the reader's limit too.
    const std::uint64_t limit = read_limits().max_string_characters;
    std::vector<Piece> text_pieces;
    std::size_t splits = 0;
    while (true) {
      text_pieces.clear();
      splits = 0;
      add_text(text_pieces, written, splits);
      const std::size_t count = characters(written) + splits;
      if (count <= limit) break;
      written = first_characters(written, characters(written) - (count - limit), written.size());
      add_once(outcome_.cut_texts, text);
    }
    const bool split = splits > 0;
    pieces.insert(pieces.end(), text_pieces.begin(), text_pieces.end());
    if (changed || split) add_once(outcome_.changed_texts, text);
    if (tested && has_high_byte(written)) add_once(outcome_.not_ascii, written);
  }

  void refractive_index(double value) {
    const std::string text = general(value);
    double read = 0.0;
    if (detail::parse_decimal(text, read) && read > 0.0) {
      line("I " + text);
    } else {
      outcome_.left_out.push_back("the refractive index " + text +
                                  " (GemCad reads only a positive one)");
    }
  }

  // The distance the file states. Scaling gives a distance more decimals
  // than the design wrote it with; where the distances carry the design's
  // precision the file would then read back finer, with other meet points.
  // So a scaled distance keeps the design's places: within half the
  // precision of the exact one.
  double distance_of(const plan::CutStep& step, double scale) const {
    const double distance = written_distance(step, scale);
    if (scale == 1.0 || !kept_.distance.carries) return distance;
    const double unit = std::pow(10.0, static_cast<double>(kept_.distance.places));
    return std::round(distance * unit) / unit;
  }

  TierNumbers tier_numbers(const plan::CutStep& step, double scale) const {
    TierNumbers numbers;
    const double distance = distance_of(step, scale);
    numbers.distance = general(distance);
    double read_distance = 0.0;
    if (!detail::parse_decimal(numbers.distance, read_distance)) {
      // Too small for the reader to take (a subnormal number).
      numbers.distance = "0";
      read_distance = 0.0;
    }
    // The angle rounded to ten places first, as GemCad shows it; when that
    // states another side (a pavilion a hair below 0, a crown a hair below
    // 90), the angle exactly; a girdle, table or culet a hair off its own
    // angle (within a billionth of a degree) is written at that angle.
    const double exact = signed_angle(step.side, base::degrees(step.mast_angle));
    std::vector<std::string> candidates{general(written_angle(step)), shortest(exact)};
    const double near = 1e-9;
    if (step.side == domain::FacetSide::girdle && std::fabs(exact - 90.0) <= near) {
      candidates.push_back("90");
    } else if ((step.side == domain::FacetSide::table || step.side == domain::FacetSide::culet) &&
               std::fabs(exact) <= near) {
      candidates.push_back("0");
    }
    bool found = false;
    for (const std::string& candidate : candidates) {
      double read_angle = 0.0;
      if (!detail::parse_decimal(candidate, read_angle)) continue;
      if (numbers.angle.empty()) numbers.angle = candidate;
      if (read_side(read_angle, read_distance) == step.side) {
        numbers.angle = candidate;
        found = true;
        break;
      }
    }
    if (numbers.angle.empty()) numbers.angle = "0";
    // Zeros added after the side is settled: they change no value.
    numbers.angle = with_places(numbers.angle, kept_.angle.places, kept_.angle.carries);
    numbers.distance =
        with_places(numbers.distance, kept_.distance.places, kept_.distance.carries);
    if (!found) {
      double read_angle = 0.0;
      detail::parse_decimal(numbers.angle, read_angle);
      numbers.changes.push_back(
          step.label + ": reads back as a " +
          std::string(domain::side_name(read_side(read_angle, read_distance))) + " tier");
    }
    if (step.offset * scale < 0.0) {
      numbers.changes.push_back(step.label + ": depth " + general(step.offset * scale) +
                                " reads back as " + general(std::fabs(read_distance)));
    }
    return numbers;
  }

  void write_step(const plan::CutStep& step, double scale) {
    const GemcadDialect& dialect = gemcad_dialect();
    TierNumbers numbers = tier_numbers(step, scale);
    for (std::string& change : numbers.changes) add_once(outcome_.changed_tiers, change);
    WrittenStep& written = written_steps_.emplace_back();
    written.step = &step;
    written.line = 1 + static_cast<std::uint64_t>(
                           std::count(outcome_.text.begin(), outcome_.text.end(), '\n'));
    std::vector<Piece> pieces{{"a"}, {numbers.angle}, {numbers.distance}};
    const bool file_names =
        std::any_of(step.facets.begin(), step.facets.end(),
                    [](const plan::StepFacet& f) { return !f.file_name.empty(); });
    for (std::size_t i = 0; i < step.facets.size(); ++i) {
      const plan::StepFacet& facet = step.facets[i];
      const std::string index =
          with_places(index_of(facet), kept_.index.places, whole_indexes_carry_);
      pieces.push_back({index, true});
      written.indexes.push_back(index);
      const std::string name = plan::written_name(step, static_cast<unsigned>(i));
      if (name.empty()) continue;
      std::string token = name_token(name);
      // A name the reader takes: UTF-8, within its text limit and one line.
      make_utf8(token);
      token = first_characters(token, read_limits().max_string_characters, longest_piece());
      if (token.empty()) {
        add_once(outcome_.unwritten_names, name);
        continue;
      }
      const bool from_label_and_index =
          !file_names && step.facets.size() == 1 && facet.position.fraction == 0.0;
      if (token != name) {
        std::string change = (file_names ? facet.file_name : step.label) + " as " + token;
        if (from_label_and_index) {
          change += " (its name, then its index " + index_of(facet) + ")";
        }
        add_once(outcome_.changed_names, change);
      }
      pieces.push_back({"n"});
      pieces.push_back({token});
      if (has_high_byte(token)) add_once(outcome_.not_ascii, token);
      if (token.size() > dialect.name_width) {
        if (from_label_and_index && plan::written_name(step.label).size() <= dialect.name_width) {
          add_once(outcome_.view.long_label_names, token);
        } else {
          add_once(outcome_.view.long_names, token);
        }
      }
    }
    if (!step.instruction.empty()) {
      pieces.push_back({"G"});
      add_free_text(pieces, step.instruction, true);
    }
    record(pieces);
    for (const std::string& more : step.continuation_instructions) text_record("G", more);
  }

  // The file read back as the reader reads it, tier record by tier record.
  // A step the reader lists otherwise, as more tiers than one or with other
  // facets, is a step this file cannot carry; a facet that comes back on
  // another notch (a place half-way between two notches reads back on the
  // lower one) is the same facet, named in the account.
  void read_back() {
    const ParseOutcome read = parse(
        std::span(reinterpret_cast<const std::uint8_t*>(outcome_.text.data()), outcome_.text.size()),
        read_limits());
    if (!read.ir) return;
    const std::uint32_t gear = plan_.gear;
    for (const WrittenStep& written : written_steps_) {
      const plan::CutStep& step = *written.step;
      std::vector<const ParsedTier*> tiers;
      for (const ParsedTier& tier : read.ir->tiers) {
        if (tier.line == written.line) tiers.push_back(&tier);
      }
      if (tiers.size() != 1 || tiers.front()->listing.size() != step.facets.size()) {
        add_once(outcome_.split_tiers, step.label);
        continue;
      }
      for (std::size_t i = 0; i < step.facets.size(); ++i) {
        const domain::IndexPosition& position = step.facets[i].position;
        if (gear == 0 || (position.gear != 0 && position.gear != gear)) continue;
        const std::uint32_t listed = position.index % gear == 0 ? gear : position.index % gear;
        const std::uint32_t read_notch = tiers.front()->listing[i].index;
        if (read_notch != listed) {
          add_once(outcome_.changed_tiers, step.label + ": index " + written.indexes[i] +
                                               " reads back on notch " + decimal(read_notch));
        }
      }
    }
  }

  void account_provenance(const plan::WrittenAccount& account) {
    if (account.lines.empty()) return;
    if (!plan_.created && !plan_.source_title.empty() &&
        account.sentence.find(plan_.source_title) != std::string::npos &&
        has_high_byte(plan_.source_title)) {
      add_once(outcome_.not_ascii, plan_.source_title);
    }
    for (const std::string& clause : plan_.written_clauses) {
      if (!clause.empty() && account.sentence.find(clause) != std::string::npos &&
          has_high_byte(clause)) {
        add_once(outcome_.not_ascii, clause);
      }
    }
  }

  void leave_out(const plan::WrittenAccount& account) {
    const std::vector<std::string> headings = plan_.unwritten_headings();
    if (!headings.empty()) {
      std::string entry = headings.size() == 1 ? "the heading " : "the headings ";
      for (std::size_t i = 0; i < headings.size(); ++i) {
        if (i > 0) entry += ", ";
        entry += "\"" + headings[i] + "\"";
      }
      outcome_.left_out.push_back(entry + " (GemCad prints four headings)");
    }
    if (!account.unwritten_clauses.empty()) {
      std::string clauses;
      for (std::size_t i = 0; i < account.unwritten_clauses.size(); ++i) {
        if (i > 0) clauses += "; ";
        clauses += account.unwritten_clauses[i];
      }
      std::string opening = "the change from ";
      std::string closing = " (GemCad prints four footnotes)";
      if (account.lines.empty()) {
        closing = " (the file's four footnotes are in use)";
      } else if (account.unwritten_clauses.size() < plan_.written_clauses.size()) {
        opening = "the earlier part of the change from ";
      }
      outcome_.left_out.push_back(opening + plan_.source_title + ", \"" + clauses + "\"" + closing);
    }
    // A tier line without an index cannot be read back: such steps are not
    // written at all.
    if (!empty_steps_.empty()) {
      std::string entry = empty_steps_.size() == 1 ? "the step " : "the steps ";
      for (std::size_t i = 0; i < empty_steps_.size(); ++i) {
        if (i > 0) entry += ", ";
        entry += "\"" + empty_steps_[i] + "\"";
      }
      outcome_.left_out.push_back(entry + " (a tier without facets cannot be read)");
    }
    if (!beyond_steps_.empty()) {
      std::string entry = beyond_steps_.size() == 1 ? "the step " : "the steps ";
      for (std::size_t i = 0; i < beyond_steps_.size(); ++i) {
        if (i > 0) entry += ", ";
        entry += "\"" + beyond_steps_[i] + "\"";
      }
      outcome_.left_out.push_back(
          entry + " (a GemCad file is read with at most " +
          decimal(static_cast<std::int64_t>(read_limits().max_tiers)) + " tiers and " +
          decimal(static_cast<std::int64_t>(read_limits().max_indexes)) + " indexes)");
    }
  }

  void view(const GemcadDialect& dialect, double scale) {
    plan::GemcadView& view = outcome_.view;
    view.block = dialect.block_kept;
    view.name_width = dialect.name_width;
    view.index_places = dialect.index_places;
    view.line_width = dialect.line_width;
    if (scale != 1.0) {
      view.scale = scale;
      view.scale_places = gemcad_scale_places(scale);
    }

    std::uint64_t number = 0;
    std::uint64_t tier_lines = 0;
    bool in_tier = false;  // the line belongs to a tier record
    std::size_t start = 0;
    const std::string& text = outcome_.text;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string_view current(text.data() + start, end - start);
      ++number;
      if (current.starts_with("a ")) {
        ++tier_lines;
        in_tier = true;
      } else if (!continues_record(current)) {
        in_tier = false;
      }
      if (current.size() > dialect.line_width) {
        view.long_line_numbers.push_back(number);
        plan::GemcadView::LongLine long_line;
        if (in_tier && tier_lines <= steps_.size()) {
          long_line.label = steps_[tier_lines - 1]->label;
          long_line.facet_count = steps_[tier_lines - 1]->facets.size();
        }
        view.long_lines.push_back(std::move(long_line));
      }
      start = end + 1;
    }

    for (const plan::CutStep& step : plan_.steps) {
      for (const plan::StepFacet& facet : step.facets) {
        const std::string index = index_of(facet);
        const std::size_t point = index.find('.');
        if (point != std::string::npos && index.size() - point - 1 > dialect.index_places) {
          view.index_places_exceeded = true;
        }
      }
    }

    std::vector<std::string> keys;
    keys.reserve(steps_.size());
    for (const plan::CutStep* step : steps_) keys.push_back(join_key(*step, distance_of(*step, scale)));
    std::vector<bool> grouped(steps_.size(), false);
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      if (grouped[i]) continue;
      grouped[i] = true;
      std::vector<std::string> labels{steps_[i]->label};
      for (std::size_t j = i + 1; j < steps_.size(); ++j) {
        if (!grouped[j] && keys[j] == keys[i]) {
          grouped[j] = true;
          labels.push_back(steps_[j]->label);
        }
      }
      if (labels.size() > 1) view.joined.push_back(joined_labels(labels));
    }

    differs(scale);
  }

  void differs(double scale) {
    const std::vector<geometry::Plane> planes = written_planes(plan_, scale);
    const geometry::Reconstruction written =
        geometry::reconstruct(planes, geometry::design_reconstruction_options());
    if (written.status != geometry::ReconstructionStatus::closed || !written.solid ||
        written.solid->vertices.empty()) {
      return;
    }
    const GemcadBlock kept = GemcadBlock::at_kept();
    if (kept.fits(*written.solid)) return;
    const GemcadFit fit = gemcad_fit(*written.solid);
    if (fit.scale == 1.0) return;
    const geometry::Reconstruction shown = kept.shown(planes);
    if (!shown.solid) return;

    std::map<std::string, const geometry::Plane*> by_id;
    for (const geometry::Plane& plane : planes) by_id[plane.id.to_string()] = &plane;
    const auto count = [&](const geometry::Solid& solid) {
      std::pair<std::uint64_t, std::uint64_t> counts{0, 0};
      for (const geometry::Face& face : solid.faces) {
        if (GemcadBlock::block_face(face.id)) continue;
        const auto found = by_id.find(face.id);
        if (found == by_id.end()) continue;
        if (std::fabs(found->second->normal.z) < 1e-12) {
          ++counts.first;
        } else {
          ++counts.second;
        }
      }
      return counts;
    };
    plan::GemcadView::Differs result;
    result.written = count(*written.solid);
    result.shown = count(*shown.solid);
    result.written_lw = geometry::outline(*written.solid).lw();
    result.shown_lw = geometry::outline(*shown.solid).lw();
    std::vector<std::string> shown_faces;
    for (const geometry::Face& face : shown.solid->faces) shown_faces.push_back(face.id);
    std::sort(shown_faces.begin(), shown_faces.end());
    for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
      const plan::CutStep& step = plan_.steps[i];
      if (step.facets.empty()) continue;
      std::uint64_t missing = 0;
      for (std::size_t j = 0; j < step.facets.size(); ++j) {
        const std::string id = "asc/step" + decimal(static_cast<std::int64_t>(i)) + "/facet" +
                               decimal(static_cast<std::int64_t>(j)) + "/written";
        if (!std::binary_search(shown_faces.begin(), shown_faces.end(), id)) ++missing;
      }
      if (missing == 0) continue;
      if (missing == step.facets.size()) {
        result.lost.push_back(step.label);
      } else {
        result.lost.push_back(step.label + " (" + decimal(static_cast<std::int64_t>(missing)) +
                              " of " + decimal(static_cast<std::int64_t>(step.facets.size())) +
                              " facets)");
      }
    }
    outcome_.view.differs = std::move(result);
  }

  const plan::CutPlan& plan_;
  KeptPlaces kept_;  // the places that keep the plan's precision
  bool whole_indexes_carry_ = false;
  // A tier record as written: its step, the line it starts on and its
  // index texts.
  struct WrittenStep {
    const plan::CutStep* step = nullptr;
    std::uint64_t line = 0;
    std::vector<std::string> indexes;
  };
  std::vector<WrittenStep> written_steps_;
  WriteOutcome outcome_;
  std::vector<const plan::CutStep*> steps_;  // the steps written: those with facets
  std::vector<std::string> empty_steps_;
  std::vector<std::string> beyond_steps_;  // past the reader's tier or index count
};

}  // namespace

WriteOutcome write(const plan::CutPlan& plan) { return Writer(plan).run(); }

std::string name_token(std::string_view name) {
  std::string token = plan::written_name(name);
  if (std::any_of(token.begin(), token.end(), white_space)) return {};
  // Other control characters are dropped: a name token is text like any other.
  std::erase_if(token, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  return token;
}

bool name_writable(std::string_view name) noexcept {
  return !name.empty() && std::none_of(name.begin(), name.end(), white_space);
}

std::vector<geometry::Plane> written_planes(const plan::CutPlan& plan, double scale) {
  std::vector<geometry::Plane> planes;
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const plan::CutStep& step = plan.steps[i];
    for (std::size_t j = 0; j < step.facets.size(); ++j) {
      const domain::IndexPosition& position = step.facets[j].position;
      const std::uint32_t gear = position.gear == 0 ? plan.gear : position.gear;
      const base::Expected<double> azimuth =
          domain::IndexGear{gear}.azimuth_radians(position.index);
      geometry::Plane plane;
      plane.normal = geometry::facet_normal(
          step.side, std::fabs(step.mast_angle),
          (azimuth ? *azimuth : 0.0) + domain::listed_turn(position.fraction, gear));
      plane.offset = std::fabs(step.offset) * scale;
      plane.id.design_key = "asc";
      plane.id.tier_key = "step" + decimal(static_cast<std::int64_t>(i));
      plane.id.generator_key = "facet" + decimal(static_cast<std::int64_t>(j));
      plane.id.index_key = "written";
      planes.push_back(std::move(plane));
    }
  }
  return planes;
}

std::optional<geometry::Solid> written_stone(const plan::CutPlan& plan, double scale) {
  geometry::Reconstruction result =
      geometry::reconstruct(written_planes(plan, scale), geometry::design_reconstruction_options());
  if (result.status != geometry::ReconstructionStatus::closed || !result.solid) return std::nullopt;
  return std::move(result.solid);
}

int gemcad_scale_places(double scale) noexcept {
  if (!(scale > 0.0) || !std::isfinite(scale)) return 2;
  return std::max(2, 1 - static_cast<int>(std::floor(std::log10(scale) + 1e-12)));
}

GemcadFit gemcad_fit(const geometry::Solid& stone) {
  GemcadFit fit;
  if (stone.vertices.empty()) return fit;
  fit.present = true;
  fit.extent = geometry::farthest_extent(stone);
  if (GemcadBlock::at_kept().fits(stone)) return fit;
  const double r = 1.0 / fit.extent;
  const double step = std::pow(10.0, -gemcad_scale_places(r));
  fit.scale = step * std::floor(r / step + 1e-9);
  return fit;
}

GemcadBlock GemcadBlock::at_kept() noexcept { return {gemcad_dialect().block_kept}; }
GemcadBlock GemcadBlock::at_lost() noexcept { return {gemcad_dialect().block_lost}; }

bool GemcadBlock::fits(const geometry::Solid& stone) const {
  return !stone.vertices.empty() && geometry::farthest_extent(stone) <= half_size + slack;
}

geometry::Reconstruction GemcadBlock::shown(std::vector<geometry::Plane> planes) const {
  std::vector<geometry::Plane> cube = geometry::cube_planes(half_size, std::string(block_name));
  planes.insert(planes.end(), cube.begin(), cube.end());
  return geometry::reconstruct(std::move(planes), geometry::design_reconstruction_options());
}

bool GemcadBlock::block_face(std::string_view semantic_id_text) noexcept {
  return semantic_id_text.starts_with("gemcad-block/cube/");
}

}  // namespace orvel::compatibility::asc
