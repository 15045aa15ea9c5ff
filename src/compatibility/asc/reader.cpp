// The GemCad ASCII reader: bytes to the file's own intermediate form.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compatibility/asc/asc.hpp"
#include "base/base.hpp"
#include "compatibility/asc/detail/text.hpp"
#include "domain/domain.hpp"
#include "plan/plan.hpp"

namespace orvel::compatibility::asc {

namespace {

using base::Code;
using base::Diagnostic;
using base::Severity;
using detail::Token;

constexpr std::string_view header_prefix = "GemCad ";
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string decimal(std::int64_t value) { return base::signed_decimal(value); }

// A line number of 0 stands for the file as a whole, as with a missing record or the byte limit;
// real lines count from 1.
Diagnostic parser_diagnostic(Code code, Severity severity, std::uint64_t line) {
  Diagnostic diagnostic = base::raised("asc", component_version, code, {}, severity);
  diagnostic.source_line = line;
  return diagnostic;
}

Diagnostic with_parameter(Diagnostic diagnostic, std::string name, std::string value) {
  diagnostic.parameters.push_back({std::move(name), std::move(value)});
  return diagnostic;
}

// The text is a view into the bytes given to parse, so a Line must not outlive them.
struct Line {
  std::string_view text;
  std::uint64_t number = 0;  // from 1
};

// Lines at each line feed, one carriage return dropped at each end; the empty
// text after a final line feed is not a line.
std::vector<Line> split_lines(std::string_view text) {
  // The result has at least one entry, even for empty input, and parse relies on that when it
  // indexes the header line. "a\n\nb" gives three lines, the second empty; "a\n" gives one.
  std::vector<Line> lines;
  std::uint64_t number = 1;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    std::string_view line =
        text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({line, number++});
    if (feed == std::string_view::npos) break;
    start = feed + 1;
    if (start == text.size()) break;
  }
  return lines;
}

// Unlike Line, a record owns its text, because continuation lines are appended to it. Its line
// number stays that of the first line.
struct Record {
  std::string text;
  std::uint64_t line = 0;
};

std::string side_word(double angle, double distance) {
  return std::string(domain::side_name(read_side(angle, distance)));
}

// Turns records into the intermediate form one at a time, in file order. Order matters: a tier
// needs the gear record before it, and a text record lands on the design or on a tier depending on
// what has been read. Problems are added to the shared diagnostics and reading goes on, except at
// the tier limit. Call read for the records first, then finish once.
class Reader {
 public:
  // The three arguments are kept by reference and must outlive the reader.
  Reader(const ParseLimits& limits, ParseIr& ir, std::vector<Diagnostic>& found)
      : limits_(limits),
        ir_(ir),
        found_(found) {}

  // False when record reading must stop (the tier count was exceeded).
  bool read(const Record& record) {
    // The record must not be empty; parse makes records only from lines that still have text after
    // trimming.
    const char letter = record.text.front();
    // No blank is needed after the letter: "g96 0" gives the same body as "g 96 0".
    const std::string_view body = detail::trim(std::string_view(record.text).substr(1));
    switch (letter) {
      case 'g':
        read_gear(body, record.line);
        return true;
      case 'y':
        read_symmetry(body, record.line);
        return true;
      case 'I':
        read_refractive_index(body, record.line);
        return true;
      case 'H':
      case 'F':
      case 'G':
        read_text(letter, body, record.line);
        return true;
      case 'a':
        return read_tier(body, record);
      default:
        raise("unknown_record_prefix", record.line);
        return true;
    }
  }

  void finish() {
    if (!gear_seen_) raise("missing_gear_record", 0);
    if (!symmetry_seen_) raise("missing_symmetry_record", 0);
  }

 private:
  // Raising only records the diagnostic. It does not stop anything, so the caller has to return by
  // itself.
  void raise(Code code, std::uint64_t line, Severity severity = Severity::error) {
    found_.push_back(parser_diagnostic(code, severity, line));
  }
  void raise(Code code, std::uint64_t line, std::string name, std::string value,
             Severity severity = Severity::error) {
    found_.push_back(
        with_parameter(parser_diagnostic(code, severity, line), std::move(name), std::move(value)));
  }

  // A free text: valid UTF-8 within the character limit. A text that is not
  // UTF-8 but reads as Windows-1252 (as many older files are written) is
  // converted, with a warning.
  bool check_string(std::string& text, std::uint64_t line) {
    if (text.empty()) return true;
    // The limit counts characters, not bytes, so the text has to be decoded before its length can
    // be judged.
    std::optional<std::uint64_t> characters = detail::utf8_characters(text);
    if (!characters) {
      std::optional<std::string> converted = detail::windows_1252_to_utf8(text);
      if (!converted) {
        raise("invalid_utf8", line);
        return false;
      }
      raise("asc_text_read_as_windows_1252", line, Severity::warning);
      characters = detail::utf8_characters(*converted);
      // The caller's text is replaced even if the length test below then fails, so a caller must
      // drop the text when this returns false.
      text = std::move(*converted);
    }
    if (!characters || *characters > limits_.max_string_characters) {
      raise("asc_string_limit_exceeded", line, "limit_characters",
            decimal(static_cast<std::int64_t>(limits_.max_string_characters)));
      return false;
    }
    return true;
  }

  void read_gear(std::string_view body, std::uint64_t line) {
    // The flag is set only by a record that passed each check, so a valid gear record after an
    // invalid one is read and not called a duplicate.
    if (gear_seen_) {
      raise("duplicate_gear_record", line);
      return;
    }
    const std::vector<Token> items = detail::tokens(body);
    std::uint32_t gear = 0;
    double rotation = 0.0;
    // A negative count of teeth is GemCad's gear numbered clockwise.
    std::string_view count = items.empty() ? std::string_view{} : items[0].text;
    const bool clockwise = count.size() > 1 && count.front() == '-';
    if (clockwise) count.remove_prefix(1);
    // The range is tested before the cast below, since converting a double outside the integer's
    // range is undefined. A rotation that is not whole, or is not a number, fails the comparison
    // with its truncated self.
    if (items.size() != 2 || !detail::parse_unsigned(count, gear) || gear == 0 ||
        !detail::parse_decimal(items[1].text, rotation) || rotation != std::trunc(rotation) ||
        rotation < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        rotation > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
      raise("invalid_gear_record", line);
      return;
    }
    std::int64_t turn = static_cast<std::int64_t>(rotation);
    if (clockwise) {
      // Counted the other way round: rotation r becomes (-r) mod gear.
      const auto n = static_cast<std::int64_t>(gear);
      // The remainder of a negative number is negative or zero in C++, so n is added and the
      // remainder taken again. With gear 96, rotation 3 gives -3, then 93; rotation -3 gives 3;
      // rotation 0 stays 0.
      turn = ((-turn % n) + n) % n;
      // The gear is an unsigned 32-bit number, so a remainder below it can still be too large for
      // the signed field.
      if (turn > std::numeric_limits<std::int32_t>::max()) {
        raise("invalid_gear_record", line);
        return;
      }
    }
    // Nothing is stored until the whole record has passed, so a refused record leaves the gear
    // unset.
    ir_.gear = gear;
    ir_.gear_rotation = static_cast<std::int32_t>(turn);
    clockwise_ = clockwise;
    gear_seen_ = true;
    // The value reported is the turn after the clockwise conversion, the same one that is stored.
    if (turn != 0) {
      raise("unconfirmed_gear_orientation", line, "preserved_value", decimal(turn),
            Severity::warning);
    }
  }

  void read_symmetry(std::string_view body, std::uint64_t line) {
    if (symmetry_seen_) {
      raise("duplicate_symmetry_record", line);
      return;
    }
    const std::vector<Token> items = detail::tokens(body);
    std::uint32_t fold = 0;
    if (items.size() != 2 || !detail::parse_unsigned(items[0].text, fold) || fold == 0) {
      raise("invalid_symmetry_record", line);
      return;
    }
    ir_.radial_fold = fold;
    // Set before the mirror word is read: an unknown word costs only a warning and counts as no
    // mirror, while the fold stands.
    symmetry_seen_ = true;
    const std::optional<bool> mirror = read_mirror(items[1].text);
    ir_.bilateral_mirror = mirror.value_or(false);
    if (!mirror) {
      raise("mirror_field_not_gemcad", line, "field", std::string(items[1].text),
            Severity::warning);
    }
  }

  void read_refractive_index(std::string_view body, std::uint64_t line) {
    if (refractive_index_seen_) {
      raise("duplicate_refractive_index_record", line);
      return;
    }
    const std::vector<Token> items = detail::tokens(body);
    double value = 0.0;
    // Written as a negated comparison so that a value that is not a number is refused too.
    if (items.size() != 1 || !detail::parse_decimal(items[0].text, value) || !(value > 0.0)) {
      raise("invalid_refractive_index", line);
      return;
    }
    // Set before the range test, so a second record after an out-of-range one is still a
    // duplicate.
    refractive_index_seen_ = true;
    // An index the workstation refuses to be typed (0.5, or exactly 1) is
    // not brought in through a file either: the design has none, as when
    // the record is missing, and the user is told.
    if (!domain::usable_refractive_index(value)) {
      raise("refractive_index_out_of_range", line, "value", std::string(items[0].text),
            Severity::warning);
      return;
    }
    ir_.refractive_index = value;
  }

  // Headings and footnotes go to the design wherever they stand. A G line before the first stored
  // tier belongs to the design, and one after it continues a tier.
  void read_text(char letter, std::string_view body, std::uint64_t line) {
    std::string text(body);
    if (!check_string(text, line)) return;
    if (letter == 'H') {
      ir_.headings.push_back(std::move(text));
    } else if (letter == 'F') {
      ir_.footnotes.push_back(std::move(text));
    } else if (ir_.tiers.empty()) {
      ir_.continuation_instructions.push_back(std::move(text));
    } else {
      // The last tier in the list is not necessarily the right one: a split tier adds several, and
      // the text belongs to the first of them.
      ir_.tiers[instruction_tier_].continuation_instructions.push_back(std::move(text));
    }
  }

  // Reads angle, distance, then indexes with optional names, and an optional instruction at the
  // end. The tier is built in a local and stored only after its last token, so a return on a bad
  // token adds no tier. Only the tier limit returns false; other errors skip the record.
  bool read_tier(std::string_view body, const Record& record) {
    const std::uint64_t line = record.line;
    if (ir_.tiers.size() >= limits_.max_tiers) {
      raise("asc_tier_count_limit_exceeded", line, "limit",
            decimal(static_cast<std::int64_t>(limits_.max_tiers)));
      return false;
    }
    // The gear sets the range of an index and how it is turned into a notch, so no index can be
    // read without it.
    if (!gear_seen_) {
      raise("tier_before_gear", line);
      return true;
    }
    const std::vector<Token> items = detail::tokens(body);
    if (items.size() < 2) {
      raise("invalid_tier_record", line);
      return true;
    }
    const std::string_view angle_token = items[0].text;
    const std::string_view distance_token = items[1].text;
    // Tested before parsing so that a decimal comma gets its own diagnostic instead of the general
    // one for bad numbers.
    if (angle_token.find(',') != std::string_view::npos ||
        distance_token.find(',') != std::string_view::npos) {
      raise("locale_comma_numeric_token", line);
      return true;
    }
    double angle = 0.0;
    double distance = 0.0;
    if (!detail::parse_decimal(angle_token, angle) ||
        !detail::parse_decimal(distance_token, distance)) {
      raise("invalid_tier_numeric_token", line);
      return true;
    }
    // The token goes along with the value because the written decimals are lost in a double:
    // "42.30" and "42.3" parse to the same number but state two places and one.
    ir_.places.angle.note(angle_token, angle);
    ir_.places.distance.note(distance_token, distance);

    ParsedTier tier;
    tier.angle_degrees = angle;
    tier.distance = distance;
    tier.line = line;
    tier.text = record.text;
    // Runs parallel to the tier's listing and index names; the three must grow together. It
    // records that an index has had its name, even where that name was refused and left empty.
    std::vector<bool> named;
    const double gear = static_cast<double>(ir_.gear);
    bool repeat_pending = false;  // a repeated index was dropped: its name goes too
    // Keyed by notch and fraction, so 47.8 and 48.2 are two places although both lie on notch 48.
    std::set<std::pair<std::uint32_t, double>> listed_places;

    for (std::size_t k = 2; k < items.size(); ++k) {
      const std::string_view item = items[k].text;
      // A name follows the index it belongs to: in "12 n A 24", A names index 12 and 24 has no
      // name.
      if (item == "n") {
        if (repeat_pending) {
          if (k + 1 >= items.size()) {
            raise("invalid_index_name", line);
            return true;
          }
          ++k;
          repeat_pending = false;
          continue;
        }
        // The empty listing must be tested first, since back() on an empty vector is undefined. A
        // second name for the same index is an error.
        if (tier.listing.empty() || k + 1 >= items.size() || named.back()) {
          raise("invalid_index_name", line);
          return true;
        }
        std::string name(items[k + 1].text);
        ++k;
        // Marked before the name is checked, so an index whose name was refused cannot take
        // another.
        named.back() = true;
        if (check_string(name, line)) tier.index_names.back() = std::move(name);
        continue;
      }
      if (item == "G") {
        // The rest is cut from the body itself instead of being joined from tokens, so blanks
        // inside the instruction are kept. Tokens after G, even numbers or another "n", are
        // therefore plain text.
        std::string instruction(detail::trim(body.substr(items[k].end)));
        if (check_string(instruction, line)) tier.instruction = std::move(instruction);
        break;
      }
      // Any token that is not a name ends the wait for a dropped index's name, so a later "n"
      // applies to the new index.
      repeat_pending = false;
      double value = 0.0;
      if (item.find(',') != std::string_view::npos || !detail::parse_decimal(item, value)) {
        raise("invalid_tier_token", line);
        return true;
      }
      // On gear 96 an index may run from 0 to 96, both ends included; on a clockwise gear it may
      // run from -96 to 96.
      const double lowest = clockwise_ ? -gear : 0.0;
      if (value < lowest || value > gear) {
        raise("index_out_of_range", line, "value", std::string(item));
        return true;
      }
      ir_.places.index.note(item, value);
      // The count is not reset between tiers, so the limit covers the whole file, and repeated
      // indexes count as well.
      if (++index_count_ > limits_.max_indexes) {
        raise("asc_index_count_limit_exceeded", line, "limit",
              decimal(static_cast<std::int64_t>(limits_.max_indexes)));
        return true;
      }
      // A clockwise index is negated to bring it to the common direction of counting, matching the
      // turn made in read_gear.
      const domain::ListedIndex listed =
          domain::listed_index(clockwise_ ? -value : value, ir_.gear);
      if (!listed_places.emplace(listed.index, listed.fraction).second) {
        // A repeated continuation line lists a facet twice: keep it once.
        raise("asc_repeated_index", line, "value", std::string(item), Severity::warning);
        repeat_pending = true;
        // Skips all three parallel lists, which keeps names attached to the right indexes.
        continue;
      }
      tier.listing.push_back(listed);
      tier.index_names.emplace_back();
      named.push_back(false);
    }

    if (tier.listing.empty()) {
      raise("empty_index_tier", line);
      return true;
    }
    tier.side = side_word(angle, distance);
    // This must come before the split: it resolves shared notches within one tier where it can,
    // and only what still shares a notch is then divided.
    apart_on_neighbour_notches(tier, ir_.gear);
    std::vector<ParsedTier> pieces = split_on_shared_notches(std::move(tier));
    if (pieces.size() > 1) {
      raise("asc_tier_split", line, "tiers", decimal(static_cast<std::int64_t>(pieces.size())),
            Severity::warning);
    }
    // Text lines that follow belong to the tier as written: its first piece.
    instruction_tier_ = ir_.tiers.size();
    for (ParsedTier& piece : pieces) {
      // The test at the top made room for one tier only; a split may need more. Pieces already
      // added stay.
      if (ir_.tiers.size() >= limits_.max_tiers) {
        raise("asc_tier_count_limit_exceeded", line, "limit",
              decimal(static_cast<std::int64_t>(limits_.max_tiers)));
        return false;
      }
      // The name is worked out before an all-empty list of names is cleared below, and from the
      // position this piece will have in the list.
      piece.name = plan::tier_name_from_file(piece.index_names, domain::notches(piece.listing),
                                             static_cast<unsigned>(ir_.tiers.size()));
      // After this, a stored tier's index names are either empty or as many as its listing. A
      // partly named tier keeps empty strings for the unnamed indexes.
      if (std::all_of(piece.index_names.begin(), piece.index_names.end(),
                      [](const std::string& name) { return name.empty(); })) {
        piece.index_names.clear();
      }
      ir_.tiers.push_back(std::move(piece));
    }
    return true;
  }

  // GemCad cuts two facets either side of one notch (48.2 and 47.8) in one
  // tier, but a tier lays at most one facet per notch. Such a tier is listed
  // as the workstation lists the facets of a stretched or regeared tier: each
  // position on its nearest notch while that is free, else on the notch on
  // its other side, so 47.8 and 48.2 become 48 less 0.2 and 49 less 0.8, one
  // tier as the file wrote it (and as a stretched design's file reads back).
  // Only a tier crowded past that is left as it was read, for the split.
  static void apart_on_neighbour_notches(ParsedTier& tier, std::uint32_t gear) {
    std::set<std::uint32_t> notches;
    for (const domain::ListedIndex& listed : tier.listing) notches.insert(listed.index);
    // As many notches as positions means none is shared, and the tier keeps its listing exactly as
    // read.
    if (notches.size() == tier.listing.size()) return;
    std::vector<double> positions;
    positions.reserve(tier.listing.size());
    for (const domain::ListedIndex& listed : tier.listing) {
      // Puts notch and fraction back together: notch 48 with fraction -0.2 is position 47.8.
      positions.push_back(static_cast<double>(listed.index) + listed.fraction);
    }
    const domain::GroupListing apart = domain::list_group(positions, gear, false);
    // A place a whole notch from its notch is no listing; such a tier is
    // crowded too.
    if (apart.crowded || apart.listing.size() != tier.listing.size() ||
        std::any_of(apart.listing.begin(), apart.listing.end(),
                    [](const domain::ListedIndex& listed) { return !(std::fabs(listed.fraction) < 1.0); })) {
      return;
    }
    for (std::size_t k = 0; k < tier.listing.size(); ++k) {
      // slots gives, for each position in file order, its entry in the new listing. Going through
      // it keeps listing[k] paired with index_names[k].
      tier.listing[k] = apart.listing[apart.slots[k]];
    }
  }

  // A tier crowded past its neighbour notches: each further position on a
  // notch goes to a further tier of the same angle and depth, in the order
  // listed. The first piece keeps the tier's instruction.
  static std::vector<ParsedTier> split_on_shared_notches(ParsedTier tier) {
    std::vector<ParsedTier> pieces;
    std::vector<std::set<std::uint32_t>> notches;
    for (std::size_t k = 0; k < tier.listing.size(); ++k) {
      std::size_t piece = 0;
      while (piece < notches.size() && notches[piece].contains(tier.listing[k].index)) ++piece;
      if (piece == notches.size()) {
        // The copy carries over angle, distance, side, line and record text; only the lists are
        // emptied, to be filled again position by position.
        ParsedTier next = tier;
        next.listing.clear();
        next.index_names.clear();
        if (piece > 0) next.instruction.clear();
        pieces.push_back(std::move(next));
        notches.emplace_back();
      }
      notches[piece].insert(tier.listing[k].index);
      pieces[piece].listing.push_back(tier.listing[k]);
      // Needs one name entry for each listing entry, empty or not, which read_tier guarantees.
      pieces[piece].index_names.push_back(std::move(tier.index_names[k]));
    }
    return pieces;
  }

  const ParseLimits& limits_;
  ParseIr& ir_;
  std::vector<Diagnostic>& found_;
  bool gear_seen_ = false;
  bool symmetry_seen_ = false;
  bool refractive_index_seen_ = false;
  // Set by the gear record and used for each index after it, for both the allowed range and the
  // sign.
  bool clockwise_ = false;
  std::uint64_t index_count_ = 0;
  std::size_t instruction_tier_ = 0;  // the tier text lines continue
};

ParseOutcome refused(std::vector<Diagnostic> found) {
  return compatibility::refused<ParseOutcome>(std::move(found));
}

}  // namespace

// Accepts "GemCad 5.0", "GemCad 4.51" and "GemCad 5.0_2017"; refuses "GemCad 5", "GemCad 6.0" and
// "GemCad 5.0_". The line is compared as it stands, so a blank before or after the header is
// refused.
bool accepted_header(std::string_view line) noexcept {
  if (!line.starts_with(header_prefix)) return false;
  std::string_view version = line.substr(header_prefix.size());
  // At least three characters are needed, as in "5.0"; the length test also guards the two reads
  // that follow it.
  if (version.size() < 3 || (version[0] != '4' && version[0] != '5') || version[1] != '.') {
    return false;
  }
  version.remove_prefix(2);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < version.size() && digit(version[i])) ++i;
  if (i == 0) return false;
  if (i == version.size()) return true;
  // A build suffix such as "_2017".
  if (version[i] != '_' || i + 1 == version.size()) return false;
  for (std::size_t k = i + 1; k < version.size(); ++k) {
    if (!digit(version[k])) return false;
  }
  return true;
}

// Works in stages: size limits, header, joining continuation lines into records, then the Reader.
// A breach of the byte or line limit or a bad header refuses the file at once, with no
// intermediate form. Problems inside records are gathered instead and handed on together with what
// was read.
ParseOutcome parse(std::span<const std::uint8_t> bytes, const ParseLimits& limits) {
  std::vector<Diagnostic> found;
  if (bytes.size() > limits.max_bytes) {
    found.push_back(with_parameter(parser_diagnostic("asc_byte_limit_exceeded", Severity::error, 0),
                                   "limit_bytes",
                                   decimal(static_cast<std::int64_t>(limits.max_bytes))));
    return refused(std::move(found));
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A byte order mark before the header is skipped; the source keeps it.
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());

  const std::vector<Line> lines = split_lines(text);
  // Each line is measured before any is interpreted, so one overlong line anywhere refuses the
  // whole file.
  for (const Line& line : lines) {
    if (line.text.size() > limits.max_line_bytes) {
      found.push_back(
          with_parameter(parser_diagnostic("asc_line_limit_exceeded", Severity::error, line.number),
                         "limit_bytes", decimal(static_cast<std::int64_t>(limits.max_line_bytes))));
      return refused(std::move(found));
    }
  }

  // Blank lines before the header are skipped.
  std::size_t header = 0;
  while (header + 1 < lines.size() && detail::trim(lines[header].text).empty()) ++header;
  // The search stops at the last line at the latest, so this index is valid; a file of blank lines
  // only is reported there as lacking its header.
  if (!accepted_header(lines[header].text)) {
    found.push_back(
        parser_diagnostic("missing_or_incorrect_header", Severity::error, lines[header].number));
    return refused(std::move(found));
  }

  ParseIr ir;
  // Copied, because the line is only a view into the caller's bytes.
  ir.header = std::string(lines[header].text);

  std::vector<Record> records;
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const std::string_view trimmed = detail::trim(line.text);
    if (trimmed.empty()) continue;
    // The line is tested as written, not trimmed. Before the first record there is nothing to
    // continue, so such a line starts a record of its own.
    if (continues_record(line.text) && !records.empty()) {
      // One blank keeps the last token of a line apart from the first of the next: "12" and "24"
      // must not become "1224".
      records.back().text.push_back(' ');
      records.back().text.append(trimmed);
      continue;
    }
    records.push_back({std::string(trimmed), line.number});
  }

  Reader reader(limits, ir, found);
  for (const Record& record : records) {
    // Stopping here still leads to finish, so missing gear or symmetry records are reported in
    // that case too.
    if (!reader.read(record)) break;
  }
  reader.finish();

  // The original bytes are passed on, including a byte order mark that the text view left out.
  return parsed(std::move(ir), bytes, std::move(found));
}

// Gathers, over the numbers of one kind, the largest magnitude and the fewest decimals written.
// "42.30" states 2 places; "1.5e-3" has one decimal and exponent -3, so 1 + 3 = 4 places; "2.5e3"
// gives 1 - 3 = -2.
void KindPlaces::note(std::string_view token, double value) noexcept {
  largest = std::max(largest, std::fabs(value));
  // A number without a point, such as "45", says nothing about precision, but it has already
  // counted towards the largest magnitude.
  if (token.find('.') == std::string_view::npos) return;
  const std::size_t e = token.find_first_of("eE");
  const std::string_view mantissa = token.substr(0, e);
  std::int64_t decimals = 0;
  int significant = 0;
  bool after_point = false;
  bool nonzero_seen = false;
  for (const char c : mantissa) {
    if (c == '.') {
      after_point = true;
      continue;
    }
    if (c < '0' || c > '9') continue;
    if (after_point) ++decimals;
    // Leading zeros are not significant: "0.050" has three decimals but two significant digits.
    if (c != '0') nonzero_seen = true;
    if (nonzero_seen) ++significant;
  }
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view rest = token.substr(e + 1);
    // std::from_chars does not accept a leading plus sign, so "e+3" would fail without this.
    if (rest.starts_with('+')) rest.remove_prefix(1);
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parsed);
    if (error == std::errc{} && end == rest.data() + rest.size()) exponent = parsed;
  }
  // From twelve significant digits on, the text is not taken as a statement of precision and
  // leaves the places unchanged.
  if (significant >= 12) return;
  const std::int64_t wide =
      std::clamp<std::int64_t>(decimals - exponent, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
  const auto token_places = static_cast<std::int32_t>(wide);
  // The coarsest number decides: "42.30" followed by "42.3" leaves one place.
  places = has_places ? std::min(places, token_places) : token_places;
  has_places = true;
}

// Gives the size of one unit in the last place that counts, never finer than the twelfth
// significant digit of the largest number. With largest 90 that floor is 10^(1 - 11) = 1e-10; with
// two places written the result is 0.01.
double KindPlaces::last_place() const noexcept {
  // Used when no nonzero number was noted, where the logarithm below has no finite value.
  double floor_place = 1e-12;
  if (largest > 0.0 && std::isfinite(largest)) {
    floor_place = std::pow(10.0, std::floor(std::log10(largest)) - 11.0);
  }
  if (!has_places) return floor_place;
  return std::max(floor_place, std::pow(10.0, -static_cast<double>(places)));
}

}  // namespace orvel::compatibility::asc
