/*
 * Holds the fragments that a plan's sentences are built from, together with helpers that append or
 * join them. The fragments are compile-time views, so they live as long as the program and can be
 * returned or stored as views. Callers pick a fragment for the case at hand and lay the pieces end
 * to end with concat, which puts nothing in between, so the spaces, commas and parentheses inside
 * the fragments are part of the grammar. Some fragments open a parenthesis that a later piece has
 * to close. There is no mutable state and no order of calls to respect.
 */
#pragma once

// Every fixed word of a cutting plan, in one place, and the few small pieces
// the plan's sentences are assembled from. The faceter reads these at the
// bench and the workstation and report look lines up by their keys, so each
// text here is meant byte for byte; the typographic characters are written as
// UTF-8 literals (the en dash, arrow, middle dot, multiplication sign,
// superscript three, minus sign and no-break space). The almost-equal sign of
// a rounded number comes with the number from the display module.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"

namespace orvel::plan::wording {

// Typographic characters.
inline constexpr std::string_view en_dash = "\u2013";
// The formula in convention_closing spells this character out inside its own literal, because a
// view cannot be spliced into a string literal. Changing this constant leaves that formula as it
// is.
inline constexpr std::string_view no_break_space = "\u00A0";

// The opening of the note beside a step built through points.
inline constexpr std::string_view note_opening = "Korvand's note: cut to ";
// Opens a parenthesis, so the text that follows it has to end with close_parenthesis.
inline constexpr std::string_view point_marker = " (point ";

// Keys of the header and size lines.
inline constexpr std::string_view key_ri = "header.ri";
inline constexpr std::string_view key_facets = "header.facets";
inline constexpr std::string_view key_meetpoints = "header.meetpoints";
inline constexpr std::string_view key_symmetry = "header.symmetry";
inline constexpr std::string_view key_gear = "header.gear";
// The outline key carries either the ratios or the does_not_close sentence, so finding the key
// does not prove that there are ratios to read.
inline constexpr std::string_view key_outline = "header.outline";
// This key and the two after it are added only when the header has dimensions. Code that looks
// them up must accept that they are absent.
inline constexpr std::string_view key_depths = "header.depths";
inline constexpr std::string_view key_volume = "header.volume";
inline constexpr std::string_view key_convention = "header.convention";
// The three size keys come as a set: size_lines adds all of them, or returns no lines when no size
// is planned.
inline constexpr std::string_view key_size_dimensions = "size.dimensions";
inline constexpr std::string_view key_size_weight = "size.weight";
inline constexpr std::string_view key_size_claim = "size.claim";

// Header lines.
inline constexpr std::string_view ri_stated = "Angles for R.I. = ";
// A range can still follow this text, since ri_line adds the range whether or not a single index
// is stated.
inline constexpr std::string_view ri_not_stated = "R.I. not stated";
inline constexpr std::string_view ri_range_opening = " (range ";
// The spaces on both sides belong to the sign. With 56 other faces and 16 girdle faces the line
// reads "56 + 16 girdles = 72 facets".
inline constexpr std::string_view plus = " + ";
inline constexpr std::string_view equals = " = ";
inline constexpr std::string_view girdle_one = "girdle";
inline constexpr std::string_view girdle_many = "girdles";
inline constexpr std::string_view facet_one = "facet";
inline constexpr std::string_view facet_many = "facets";
inline constexpr std::string_view face_one = "face";
inline constexpr std::string_view face_many = "faces";
inline constexpr std::string_view meetpoint_one = "meetpoint";
inline constexpr std::string_view meetpoint_many = "meetpoints";
// Follows a counted number of faces, hence the leading space: "3 faces of the blank still on the
// stone, not counted".
inline constexpr std::string_view blank_not_counted =
    " of the blank still on the stone, not counted";
inline constexpr std::string_view facets_not_counted =
    "Facets not counted: the stone does not close";
inline constexpr std::string_view meetpoints_not_counted =
    "Meetpoints not counted: the stone does not close";
// The fold number is set directly before the hyphen, as in "8-fold, mirror-image symmetry", so no
// space may be added at the front.
inline constexpr std::string_view fold_with_mirror = "-fold, mirror-image symmetry";
// A whole line rather than a fragment. It is used when there is no mirror and the fold is below 2,
// so a fold of 0 reads the same as a fold of 1.
inline constexpr std::string_view no_symmetry = "1-fold symmetry (none)";
inline constexpr std::string_view fold_radial = "-fold radial symmetry";
inline constexpr std::string_view gear_index = " index";
inline constexpr std::string_view does_not_close =
    "The stone does not close: no dimensions, so no ratios.";
// Opens the outline line and so has no leading space. The ratio labels that come later in a line
// start with the space that parts them from the number before.
inline constexpr std::string_view length_to_width = "L/W ";
inline constexpr std::string_view table_to_width = " T/W ";
inline constexpr std::string_view table_short_to_width = " U/W ";
// Replaces both table ratios at once, and is also chosen when just one of the two is missing.
inline constexpr std::string_view no_table = "; no table, so no T/W or U/W";
inline constexpr std::string_view pavilion_to_width = "P/W ";
inline constexpr std::string_view crown_to_width = " C/W ";
inline constexpr std::string_view pavilion_to_crown = " P/C ";
inline constexpr std::string_view pavilion_over_crown = " (P over C)";
inline constexpr std::string_view no_crown = "none (C is 0)";
inline constexpr std::string_view height_to_width = " H/W ";
// The semicolon continues the depths line after the H/W ratio, so this piece cannot open a line.
inline constexpr std::string_view girdle_opening = "; girdle ";
inline constexpr std::string_view of_width = " of W";
inline constexpr std::string_view thinnest = "thinnest ";
inline constexpr std::string_view thickest = ", thickest ";
inline constexpr std::string_view knife_edge = "no girdle faces: a knife edge";
inline constexpr std::string_view girdle_dips = "the girdle line dips more than the band is thick";
inline constexpr std::string_view volume_to_width = "Vol./W\u00B3 ";
// The final parenthesis matters to header_lines.cpp: its ending() looks at the last character and
// puts the words on the remaining blank inside it. A different last character would move those
// words.
inline constexpr std::string_view volume_meaning =
    " (volume over W\u00B3: a design property, not recovery from rough)";
inline constexpr std::string_view convention_opening = "Fractions of W, ";
// The girdle is H − C − P with no-break spaces around each minus sign, so the
// formula never breaks across lines.
inline constexpr std::string_view convention_closing =
    ". C to the lowest crown-girdle point, P to the highest pavilion-girdle point "
    "(GemCad's convention, not GIA's). H is the full height, and the girdle "
    "H\u00A0\u2212\u00A0C\u00A0\u2212\u00A0P.";
inline constexpr std::string_view as_cut_opening = "the stone as cut so far: ";
inline constexpr std::string_view of_the_blank = " of the blank ";
// The verb agrees with the number of blank faces: "1 face of the blank remains", "2 faces of the
// blank remain".
inline constexpr std::string_view remains = "remains";
inline constexpr std::string_view remain = "remain";
inline constexpr std::string_view width_words_opening =
    "the shorter of the stone's extents along the ";
inline constexpr std::string_view and_word = " and ";
inline constexpr std::string_view lines_word = " lines";

// Size lines.
inline constexpr std::string_view millimetre_unit = " mm";
inline constexpr std::string_view at_width = "At W ";
// Each size fragment ends the previous value and names the next one, so they fit together only in
// the order width, length, crown, pavilion, girdle, height.
inline constexpr std::string_view size_length = ": L ";
inline constexpr std::string_view size_crown = ", C ";
inline constexpr std::string_view size_pavilion = ", P ";
inline constexpr std::string_view size_girdle = ", girdle ";
// Closes the parenthesis that size_lines opens before the girdle's percentage and then leads on to
// the height: "(2.5% of W), H ".
inline constexpr std::string_view size_girdle_share = "% of W), H ";
inline constexpr std::string_view ideal_weight = "Ideal weight ";
inline constexpr std::string_view carat_unit = " ct";
inline constexpr std::string_view at_gravity = " at SG ";
// Stops after the zero of the factor so that the caller can insert the reader's decimal separator
// before weight_formula_closing. A comma gives "0" + "," + "005", that is 0,005.
inline constexpr std::string_view weight_formula = ": volume in mm\u00B3 \u00D7 SG \u00D7 0";
inline constexpr std::string_view weight_formula_closing = "005 (GemCad's formula), no allowances.";
inline constexpr std::string_view no_weight_report = "No weight: no SG given.";
inline constexpr std::string_view no_weight_screen =
    "No weight: no SG is known; type an SG, or a material's name in Working RI.";
inline constexpr std::string_view size_claim = "A size to plan with, not a measured stone.";
inline constexpr std::string_view gravity_as_entered = " (as entered)";
inline constexpr std::string_view possessive = "'s";
inline constexpr std::string_view usual_gravity = " usual SG";
inline constexpr std::string_view middle_of = ", the middle of ";
inline constexpr std::string_view within = ", within ";
inline constexpr std::string_view to_word = " to ";
inline constexpr std::string_view over_that_range = " over that range";

// Recut and depth words.
inline constexpr std::string_view middle_dot = " \u00B7 ";
// Leaves its parenthesis open. In recut_words the depths follow, and then close_parenthesis.
inline constexpr std::string_view deeper = " deeper (";
inline constexpr std::string_view arrow = " \u2192 ";
inline constexpr std::string_view design_units = " design units";
inline constexpr std::string_view at_width_of = " at W ";

inline constexpr std::string_view header_not_in_file =
    "The header and dimensions are Korvand's; of the header, a GemCad file holds "
    "only the R.I., gear and symmetry.";

// Provenance openings and instruction marks.
inline constexpr std::string_view created_opening = "Created in Korvand; ";
inline constexpr std::string_view copied_from = "Copied in Korvand from ";
inline constexpr std::string_view adapted = "Adapted";
inline constexpr std::string_view changed = "Changed";
inline constexpr std::string_view in_korvand_from = " in Korvand from ";
inline constexpr std::string_view in_korvand = " in Korvand; ";
inline constexpr std::string_view designer_wrote_before = "the designer wrote this before ";
inline constexpr std::string_view this_tier = "; this tier";
inline constexpr std::string_view meets_at_no_point = " now meets at no point";
inline constexpr std::string_view sits_at_meets = "'s facets now sit at meets ";
inline constexpr std::string_view fewer_time = " fewer time";
inline constexpr std::string_view fewer_times = " fewer times";
inline constexpr std::string_view sits_at_fewer_meets = "'s facets now sit at meets fewer times";
// Another opening without its closing; the text placed after it has to supply the parenthesis.
inline constexpr std::string_view beside_opening = " (Korvand: ";
inline constexpr std::string_view unnamed_tier = "Tier-";

// Provenance sentence and written account.
inline constexpr std::string_view from_source = "From ";
inline constexpr std::string_view unchanged = ", unchanged.";
inline constexpr std::string_view created_here = "Created in Korvand.";
inline constexpr std::string_view earlier_changes = "earlier changes in Korvand";
inline constexpr std::string_view more_in_korvand = "more in Korvand.";

// Differences and consistency.
inline constexpr std::string_view what_gear = "gear";
inline constexpr std::string_view what_gear_rotation = "gear rotation";
inline constexpr std::string_view what_symmetry = "symmetry";
inline constexpr std::string_view what_ri = "RI";
// Stands in for a missing refractive index on either side of a difference, so that a lost value is
// visible in the line.
inline constexpr std::string_view no_value = "none";
inline constexpr std::string_view what_headings = "headings";
inline constexpr std::string_view what_design_g_lines = "design G lines";
inline constexpr std::string_view what_footnotes = "footnotes";
inline constexpr std::string_view what_steps = "steps";
inline constexpr std::string_view step_prefix = "step ";
// Names that begin with a space follow a step's prefix, as in "step 3 (P1) angle". Those without
// one open a line about the whole design.
inline constexpr std::string_view what_label = " label";
inline constexpr std::string_view what_side = " side";
inline constexpr std::string_view one_side = "one side";
inline constexpr std::string_view another_side = "another";
inline constexpr std::string_view what_angle = " angle";
inline constexpr std::string_view what_distance = " distance";
inline constexpr std::string_view what_facets = " facets";
inline constexpr std::string_view what_index = " index";
// Ends with a space because the facet's place is appended straight after it.
inline constexpr std::string_view what_name_at_index = " name at index ";
inline constexpr std::string_view what_instruction = " instruction";
inline constexpr std::string_view what_step_g_lines = " G lines";
inline constexpr std::string_view value_opening = ": ";
inline constexpr std::string_view read_back = ", read back ";
// With the brackets an empty list still shows, as "[]", instead of leaving a gap in the line.
inline constexpr std::string_view list_open = "[";
inline constexpr std::string_view list_between = " | ";
inline constexpr std::string_view list_close = "]";
inline constexpr std::string_view recuts = " recuts ";
inline constexpr std::string_view no_earlier_step = ", which no earlier printed step cuts";
inline constexpr std::string_view not_cut_earlier = ", which its printed step does not cut";

// Symmetry notes.
inline constexpr std::string_view line_opening = "the ";
inline constexpr std::string_view line_closing = " line";
inline constexpr std::string_view symmetry_kinds =
    "Radial: turns only, no mirror (AFG N.10.3). Mirror-image: turns and a mirror, "
    "as GemCad prints it (p.4).";
inline constexpr std::string_view stone_mirror_about = " This stone's mirror is about ";
inline constexpr std::string_view file_says = "The file's y line says ";
inline constexpr std::string_view fold = "-fold";
inline constexpr std::string_view with_mirror = " with a mirror";
inline constexpr std::string_view with_no_mirror = " with no mirror";
inline constexpr std::string_view gemcad_mirrors_about = ": GemCad mirrors about ";
inline constexpr std::string_view and_stone_mirror_about = ", and this stone's mirror is about ";
inline constexpr std::string_view as_file_wrote =
    ", as the file it was opened from wrote it, though this stone's facets are mirrored about ";
inline constexpr std::string_view line_gemcad_mirrors = ", the line GemCad mirrors about";
inline constexpr std::string_view header_reads = "; the header reads ";
// Brings its own full stop, so nothing should be appended to end the sentence.
inline constexpr std::string_view fold_with_a_mirror = "-fold with a mirror.";

// Shared punctuation.
inline constexpr std::string_view list_semicolon = "; ";
inline constexpr std::string_view list_comma = ", ";
inline constexpr std::string_view close_parenthesis = ")";
// The leading space is part of what gravity_words searches for when it cuts a variety off a
// material's name. Without it the shortened name would keep a trailing blank.
inline constexpr std::string_view open_parenthesis = " (";
inline constexpr std::string_view full_stop = ".";

// Pieces every sentence is built from.

// The texts appended one after another.
template <class... Parts>
std::string concat(const Parts&... parts) {
  std::string text;
  // Adding up the sizes first means the text needs at most one allocation. The trailing 0 lets the
  // fold work with no parts at all. Every part must convert to a string_view, so numbers have to
  // go through decimal and a single char has to become a string first.
  text.reserve((std::string_view(parts).size() + ... + 0));
  (text.append(std::string_view(parts)), ...);
  // The comma fold above appends strictly from left to right, so the arguments appear in the order
  // they were passed.
  return text;
}

// Whole numbers in decimal, independent of any locale.
using base::decimal;
using base::signed_decimal;

// The texts joined by `between`.
inline std::string joined(const std::vector<std::string>& texts, std::string_view between) {
  // An empty list gives an empty text and a single item is returned unchanged. {"a", "b"} joined
  // by "; " gives "a; b".
  std::string text;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The separator goes in front of every item but the first, so none is left trailing at the
    // end.
    if (i != 0) text.append(between);
    text.append(texts[i]);
  }
  return text;
}

}  // namespace orvel::plan::wording
