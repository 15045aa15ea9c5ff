// The header and size section of a cutting plan.
#include "plan/header_lines.hpp"

#include <array>
#include <cmath>
#include <variant>

#include "domain/domain.hpp"
#include "plan/detail/wording.hpp"

namespace orvel::plan {

namespace {

using domain::display::Quantity;
using wording::concat;
using wording::decimal;

// The quantity tells the display module what kind of value it is formatting, so callers pass raw
// numbers and do no rounding of their own.
std::string number(Quantity quantity, double x, char separator) {
  return domain::display::shown(quantity, x, separator);
}

std::string mm(double x, char separator) {
  return concat(number(Quantity::millimetres, x, separator), wording::millimetre_unit);
}

// The decimal n and then the singular or plural word (1 girdle, 0 facets).
std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
  return concat(decimal(n), " ", n == 1 ? one : many);
}

// Words on the blank still standing, added to every proportion: a stone cut
// only part way is measured with the blank's faces, so its ratios are those
// of the stone as it stands, not of the finished design.
std::string as_cut_so_far(const DesignHeader& header) {
  // An empty result is the signal for ending() to leave a line as it is. With two blank faces the
  // text is "the stone as cut so far: 2 faces of the blank remain".
  if (!header.closes || header.blank_faces == 0) return {};
  return concat(
      wording::as_cut_opening, counted(header.blank_faces, wording::face_one, wording::face_many),
      wording::of_the_blank, header.blank_faces == 1 ? wording::remains : wording::remain);
}

// Joins the as-cut words to a line: inside a closing parenthesis, before a
// closing full stop, or at the end.
std::string ending(std::string text, const std::string& so_far) {
  // The last character of the text decides where the words go: "x (a)" becomes "x (a; words)",
  // "x." becomes "x (words).", and a plain "x" becomes "x (words)".
  if (so_far.empty()) return text;
  if (!text.empty() && text.back() == ')') {
    // Inserting one place before the end keeps the existing closing parenthesis last, which avoids
    // two parentheses in a row.
    text.insert(text.size() - 1, concat(wording::list_semicolon, so_far));
    return text;
  }
  if (!text.empty() && text.back() == '.') {
    // The full stop is taken off here and put back after the parenthesis, so that it still ends
    // the sentence.
    text.pop_back();
    return concat(text, wording::open_parenthesis, so_far, wording::close_parenthesis,
                  wording::full_stop);
  }
  return concat(text, wording::open_parenthesis, so_far, wording::close_parenthesis);
}

// The stated index and the range are independent, which gives four possible lines, among them
// "R.I. not stated" followed by a range.
std::string ri_line(const DesignHeader& header, char separator) {
  std::string range;
  if (header.designed_ri_range) {
    // The bounds are formatted through the callback so that they use the reader's separator. They
    // are shown as refractive_index, whereas the stated value below uses plan_refractive_index.
    range = domain::ri_range_text(
        *header.designed_ri_range,
        [separator](double bound) { return number(Quantity::refractive_index, bound, separator); },
        domain::RiRangeForm::words, wording::en_dash);
  }
  std::string line =
      header.designed_refractive_index
          ? concat(wording::ri_stated, number(Quantity::plan_refractive_index,
                                              *header.designed_refractive_index, separator))
          : std::string(wording::ri_not_stated);
  // Covers both a header without a range and a range whose text comes out empty; neither leaves an
  // empty pair of parentheses.
  if (!range.empty()) {
    line.append(concat(wording::ri_range_opening, range, wording::close_parenthesis));
  }
  return line;
}

std::string facets_line(const DesignHeader& header) {
  // Without a closed stone the face counts are not printed at all, not even as zeros.
  if (!header.closes) return std::string(wording::facets_not_counted);
  std::string line = concat(
      decimal(header.other_faces), wording::plus,
      counted(header.girdle_faces, wording::girdle_one, wording::girdle_many), wording::equals,
      counted(header.girdle_faces + header.other_faces, wording::facet_one, wording::facet_many));
  // The faces of the blank are kept out of the sum above and named separately, so the total counts
  // cut facets alone.
  if (header.blank_faces != 0) {
    line.append(concat(wording::list_semicolon,
                       counted(header.blank_faces, wording::face_one, wording::face_many),
                       wording::blank_not_counted));
  }
  return line;
}

std::string symmetry_line(const StoneSymmetry& symmetry) {
  // The mirror is tested before the fold, so a stone with one fold and a mirror reads "1-fold,
  // mirror-image symmetry" and not "(none)".
  if (symmetry.mirror) return concat(decimal(symmetry.fold), wording::fold_with_mirror);
  if (symmetry.fold < 2) return std::string(wording::no_symmetry);
  return concat(decimal(symmetry.fold), wording::fold_radial);
}

// Builds the end of the depths line: the girdle as a share of the width, then the notes in a
// single parenthesis.
std::string girdle_words(const geometry::Dimensions& d, char separator) {
  const double width = d.outline.width();
  // Lengths are in the same design units as the width. A girdle of 0.05 on a width of 2 gives 0.05
  // * 100 / 2 = 2.5 percent.
  const auto percent_of_width = [&](double x) {
    return concat(number(Quantity::percent, x * 100 / width, separator), "%");
  };
  std::string words = concat(wording::girdle_opening, percent_of_width(d.g()), wording::of_width);
  std::vector<std::string> notes;
  if (d.girdle_thinnest && d.girdle_thickest) {
    const std::string thinnest = percent_of_width(*d.girdle_thinnest);
    // The two ends are compared as printed text, so a difference that disappears in rounding also
    // counts as even.
    const std::string thickest = percent_of_width(*d.girdle_thickest);
    // An even girdle needs no range: it would say the same number twice.
    if (thinnest != thickest) {
      notes.push_back(concat(wording::thinnest, thinnest, wording::thickest, thickest));
    }
  } else {
    notes.emplace_back(wording::knife_edge);
  }
  // A negative girdle is tested apart from the cases above, so this note can stand beside either
  // of them.
  if (d.g() < 0) notes.emplace_back(wording::girdle_dips);
  if (!notes.empty()) {
    // When there are notes the text ends in a parenthesis, and ending() later adds its words
    // inside it.
    words.append(concat(wording::open_parenthesis, wording::joined(notes, wording::list_semicolon),
                        wording::close_parenthesis));
  }
  return words;
}

// Guards each division by the outline's width in depth_words and millimetres. The comparison with
// 0 also turns away a width that is not a number.
bool has_width(const CutPlan& plan) {
  return plan.planned_size && plan.header.dimensions && plan.header.dimensions->outline.width() > 0;
}

// How the material's usual gravity stands behind the weight.
std::string gravity_words(const PlannedSize& planned, double gravity, double weight,
                          char separator) {
  // A gravity the user entered has no material range or citation behind it, so nothing below
  // applies.
  if (planned.gravity_stated) return std::string(wording::gravity_as_entered);
  // The citation key is shown when there is no citation text, so the source is not left as an
  // empty pair of parentheses.
  const std::string source = concat(
      wording::open_parenthesis,
      planned.gravity_citation.empty() ? planned.gravity_citation_key : planned.gravity_citation,
      wording::close_parenthesis);
  // The material's name as it reads inside a sentence: without its
  // parenthesised variety, and lowered when it is an ordinary capitalised
  // word (an acronym such as YAG keeps its capitals).
  std::string name = planned.material_name;
  // Cuts from the blank before the parenthesis, so "Garnet (almandine)" becomes "Garnet".
  if (const auto cut = name.find(wording::open_parenthesis); cut != std::string::npos) {
    name.erase(cut);
  }
  // Needing a lowercase second letter is what spares acronyms. The size test protects name[1], and
  // a name that starts with a non-ASCII byte is left alone.
  if (name.size() >= 2 && name[0] >= 'A' && name[0] <= 'Z' && name[1] >= 'a' && name[1] <= 'z') {
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
  }
  const std::string low = number(Quantity::specific_gravity, planned.material_sg_low, separator);
  const std::string high = number(Quantity::specific_gravity, planned.material_sg_high, separator);
  // Compares the printed forms, so a range too narrow to show is given as one usual value instead
  // of a span between equal numbers.
  if (low == high) {
    return concat(wording::list_comma, name, wording::possessive, wording::usual_gravity, source);
  }
  // The gravity counts as the middle when it is the mean of the two ends, as 4.0 is for 3.9 to
  // 4.1. The small tolerance absorbs floating-point error in the mean.
  const bool middle =
      std::abs(gravity - (planned.material_sg_low + planned.material_sg_high) / 2) < 1e-9;
  // Weight grows in proportion to gravity, so dividing by the gravity used and multiplying by each
  // end gives the span. With 2 ct at 4.0, a range of 3.9 to 4.1 gives 1.95 ct to 2.05 ct.
  return concat(middle ? wording::middle_of : wording::within, name, wording::possessive, " ", low,
                wording::en_dash, high, source, wording::list_semicolon,
                number(Quantity::carats, weight / gravity * planned.material_sg_low, separator),
                wording::carat_unit, wording::to_word,
                number(Quantity::carats, weight / gravity * planned.material_sg_high, separator),
                wording::carat_unit, wording::over_that_range);
}

}  // namespace

// Returns nine lines for a stone with dimensions and six without, in a fixed order. The first five
// do not depend on the dimensions.
std::vector<KeyedLine> header_lines(const CutPlan& plan, char separator) {
  const DesignHeader& header = plan.header;
  std::vector<KeyedLine> lines;
  lines.reserve(9);
  lines.push_back({std::string(wording::key_ri), ri_line(header, separator)});
  lines.push_back({std::string(wording::key_facets), facets_line(header)});
  lines.push_back(
      {std::string(wording::key_meetpoints),
       header.closes ? counted(header.meet_points, wording::meetpoint_one, wording::meetpoint_many)
                     : std::string(wording::meetpoints_not_counted)});
  lines.push_back({std::string(wording::key_symmetry), symmetry_line(header.stone_symmetry)});
  lines.push_back(
      {std::string(wording::key_gear), concat(decimal(header.gear), wording::gear_index)});
  // The outline line then carries the reason, and returning here protects the code below, which
  // dereferences the dimensions.
  if (!header.dimensions) {
    lines.push_back({std::string(wording::key_outline), std::string(wording::does_not_close)});
    return lines;
  }

  const geometry::Dimensions& d = *header.dimensions;
  // One set of ratios feeds the outline, depths and volume lines, so the three agree with each
  // other.
  const geometry::Ratios r = geometry::ratios(d);
  const std::string so_far = as_cut_so_far(header);

  std::string outline = concat(wording::length_to_width, number(Quantity::ratio, r.lw, separator));
  // Both table ratios must be present; a single one is not printed alone.
  if (r.table && r.table_short) {
    outline.append(concat(wording::table_to_width, number(Quantity::ratio, *r.table, separator),
                          wording::table_short_to_width,
                          number(Quantity::ratio, *r.table_short, separator)));
  } else {
    outline.append(wording::no_table);
  }
  lines.push_back({std::string(wording::key_outline), ending(std::move(outline), so_far)});

  // The ratio is absent when there is no crown height to divide by, and the words take its place
  // so that the P/C label is not left bare.
  const std::string pavilion_to_crown =
      r.pavilion_to_crown ? concat(number(Quantity::ratio, *r.pavilion_to_crown, separator),
                                   wording::pavilion_over_crown)
                          : std::string(wording::no_crown);
  std::string depths =
      concat(wording::pavilion_to_width, number(Quantity::ratio, r.pavilion, separator),
             wording::crown_to_width, number(Quantity::ratio, r.crown, separator),
             wording::pavilion_to_crown, pavilion_to_crown, wording::height_to_width,
             number(Quantity::ratio, r.height, separator), girdle_words(d, separator));
  lines.push_back({std::string(wording::key_depths), ending(std::move(depths), so_far)});

  lines.push_back(
      {std::string(wording::key_volume),
       ending(concat(wording::volume_to_width, number(Quantity::ratio, r.volume, separator),
                     wording::volume_meaning),
              so_far)});

  // This line defines how the numbers are measured and measures nothing itself, so it is added
  // without the words on the remaining blank.
  lines.push_back({std::string(wording::key_convention),
                   concat(wording::convention_opening, width_words(header.gear, separator),
                          wording::convention_closing)});
  return lines;
}

// Gives three lines, or none without a planned size. The medium changes nothing but the sentence
// shown when there is no weight.
std::vector<KeyedLine> size_lines(const CutPlan& plan, char separator, Medium medium) {
  if (!plan.planned_size) return {};
  const PlannedSize& planned = *plan.planned_size;
  const SizeAndWeight& z = planned.size;
  const std::string so_far = as_cut_so_far(plan.header);

  std::vector<KeyedLine> lines;
  lines.reserve(3);
  // A full line reads like "At W 8 mm: L 10 mm, C 1.2 mm, P 3.4 mm, girdle 0.2 mm (2.5% of W), H
  // 4.8 mm." It ends in a full stop, so words on a remaining blank go in just before it.
  lines.push_back(
      {std::string(wording::key_size_dimensions),
       ending(concat(wording::at_width, mm(z.width_mm, separator), wording::size_length,
                     mm(z.length_mm, separator), wording::size_crown, mm(z.crown_mm, separator),
                     wording::size_pavilion, mm(z.pavilion_mm, separator), wording::size_girdle,
                     mm(z.girdle_mm, separator), wording::open_parenthesis,
                     number(Quantity::percent, z.girdle_fraction * 100, separator),
                     wording::size_girdle_share, mm(z.height_mm, separator), wording::full_stop),
              so_far)});

  std::string weight;
  // Both values are needed, since the sentence names the gravity beside the weight and
  // gravity_words divides by it.
  if (z.weight_ct && z.specific_gravity) {
    // concat takes texts, not single characters, so the separator is wrapped in a string of length
    // one.
    const std::string separator_text(1, separator);
    weight =
        ending(concat(wording::ideal_weight, number(Quantity::carats, *z.weight_ct, separator),
                      wording::carat_unit, wording::at_gravity,
                      number(Quantity::specific_gravity, *z.specific_gravity, separator),
                      gravity_words(planned, *z.specific_gravity, *z.weight_ct, separator),
                      wording::weight_formula, separator_text, wording::weight_formula_closing),
               so_far);
  } else {
    // The screen text tells the user what to type, which would make no sense in a report.
    weight = std::string(medium == Medium::report ? wording::no_weight_report
                                                  : wording::no_weight_screen);
  }
  lines.push_back({std::string(wording::key_size_weight), std::move(weight)});
  lines.push_back({std::string(wording::key_size_claim), std::string(wording::size_claim)});
  return lines;
}

// Scales the design's ratios, which are fractions of the width, to the planned width in
// millimetres. There is no result without dimensions.
std::optional<SizeAndWeight> size_and_weight(const DesignHeader& header,
                                             const domain::PlanningSize& planning,
                                             std::optional<double> gravity) {
  if (!header.dimensions) return std::nullopt;
  const geometry::Ratios r = geometry::ratios(*header.dimensions);
  const double w = planning.width_mm;
  SizeAndWeight size;
  // At a width of 8 mm, a length-to-width ratio of 1.25 gives 10 mm. The other lengths are scaled
  // in the same way.
  size.length_mm = w * r.lw;
  size.width_mm = w;
  size.crown_mm = w * r.crown;
  size.pavilion_mm = w * r.pavilion;
  size.girdle_mm = w * r.girdle;
  size.girdle_fraction = r.girdle;
  size.height_mm = w * r.height;
  // A gravity in the planning size takes precedence over the argument, which is the fallback. If
  // both are empty the weight stays unset and the lengths are still returned.
  size.specific_gravity = planning.specific_gravity ? planning.specific_gravity : gravity;
  // The volume ratio is per cubed width, hence w three times. A ratio of 0.25 at 8 mm is 128 cubic
  // millimetres, and at gravity 4 that gives 128 * 0.005 * 4 = 2.56 ct.
  if (size.specific_gravity) {
    // A cubic millimetre at gravity 1 weighs a milligram, 0.005 carats.
    size.weight_ct = r.volume * w * w * w * 0.005 * *size.specific_gravity;
  }
  return size;
}

// The two calls differ only in the flag, which selects one line of the pair. The result is a
// phrase without a full stop, made to sit inside the convention line.
std::string width_words(std::uint32_t gear, char separator) {
  return concat(
      wording::width_words_opening,
      domain::line_indexes_text(gear, false, separator, wording::en_dash), wording::and_word,
      domain::line_indexes_text(gear, true, separator, wording::en_dash), wording::lines_word);
}

// Joins a step's indexes with hyphens in facet order, for example "03-27-51-75" on a 96 gear.
std::string printed_indexes(const CutStep& step, char separator) {
  std::string printed;
  for (std::size_t i = 0; i < step.facets.size(); ++i) {
    const domain::IndexPosition& position = step.facets[i].position;
    std::string text = domain::index_text(position, domain::IndexForm::plain, separator);
    // Indexes line up in a column: pad the whole notch to the digits of the
    // gear's count.
    const std::size_t width = position.gear <= 1 ? 1 : decimal(position.gear).size();
    // Just the digits before the separator count towards the width, so 3.5 on a 96 gear becomes
    // "03.5". When there is no separator, find returns npos and the minimum falls back to the
    // whole length.
    const std::size_t whole = std::min(text.find(separator), text.size());
    if (whole < width) text.insert(0, width - whole, '0');
    if (i != 0) printed.push_back('-');
    printed.append(text);
  }
  return printed;
}

// Empty for a step that is not a recut. The indexes are not padded here, unlike in
// printed_indexes, because they stand in a sentence and not in a column.
std::string recut_words(const CutPlan& plan, const CutStep& step, char separator) {
  const Recut* recut = std::get_if<Recut>(&step.kind);
  if (recut == nullptr) return {};
  std::vector<std::string> indexes;
  indexes.reserve(step.facets.size());
  for (const StepFacet& facet : step.facets) {
    indexes.push_back(domain::index_text(facet.position, domain::IndexForm::plain, separator));
  }
  // The list separator is derived from the decimal one. The parenthesis opened by the word
  // "deeper" encloses everything depth_words returns.
  return concat(recut->earlier_label, wording::middle_dot,
                wording::joined(indexes, domain::display::list_separator(separator)),
                wording::deeper, depth_words(plan, recut->earlier_offset, recut->offset, separator),
                wording::close_parenthesis);
}

// The design units are always given. The millimetres follow only when has_width finds a planned
// size and a usable width.
std::string depth_words(const CutPlan& plan, double from, double to, char separator) {
  const std::array<std::string, 2> ends = domain::display::shown_apart(Quantity::design_units, from, to, separator, true);
  std::string words = concat(ends[0], wording::arrow, ends[1], wording::design_units);
  if (has_width(plan)) {
    const double width = plan.header.dimensions->outline.width();
    const double width_mm = plan.planned_size->size.width_mm;
    // The absolute value makes this the distance between the two depths, whichever is larger. From
    // 0.50 to 0.48 on a width of 2, cut at 8 mm, it is 0.02 / 2 * 8 = 0.08 mm.
    words.append(concat(wording::list_semicolon,
                        mm(std::abs(from - to) / width * width_mm, separator), wording::at_width_of,
                        mm(width_mm, separator)));
  }
  return words;
}

// Converts a length in design units and keeps its sign: 0.25 on a width of 2 at 8 mm is 1 mm. An
// empty result means there is no scale to convert with, which differs from a length of zero.
std::optional<double> millimetres(const CutPlan& plan, double length) {
  if (!has_width(plan)) return std::nullopt;
  return length / plan.header.dimensions->outline.width() * plan.planned_size->size.width_mm;
}

// The view refers to a constant with static storage, so callers may keep it without copying.
std::string_view header_not_in_file() noexcept { return wording::header_not_in_file; }

}  // namespace orvel::plan
