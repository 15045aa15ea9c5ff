// The phrases built from a diagnostic's parameters. Each branch names its
// pieces in the order they are joined; an absent parameter reads as empty.

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/semantics/words/command_keys.hpp"
#include "shell/semantics/words/terms.hpp"
#include "shell/semantics/words/terms_rules.hpp"

namespace orvel::shell::terms::detail {

// Builds the phrases that depend on what a diagnostic carries. ruled_words finds the rule by code
// name and runs it with a Reader, which fetches parameters and the subject and remembers that it
// was asked. A missing parameter and an empty one look the same, so many rules test for empty and
// fall back to a more general sentence. The views handed out point into the diagnostic, which must
// outlive them; rules copy the pieces into a string of their own before returning.
std::string_view parameter(const base::Diagnostic& diagnostic, std::string_view name) noexcept {
  for (const base::DiagnosticParameter& item : diagnostic.parameters) {
    if (item.name == name) {
      return item.value;
    }
  }
  return {};
}

std::string_view Reader::operator()(std::string_view name) noexcept {
  // Set before the lookup, so asking for an absent parameter counts too. list_terms depends on
  // this, as it probes with a diagnostic that has no parameters.
  consulted_ = true;
  return parameter(diagnostic_, name);
}

std::string_view Reader::subject() noexcept {
  consulted_ = true;
  return diagnostic_.subject;
}

namespace {

// The pieces are views, but a temporary string such as the result of example() may be passed
// straight in, because it lives until the whole call expression ends.
std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) {
    out += piece;
  }
  return out;
}

// Returns a view of one of its two arguments, so whichever is chosen must still be alive when the
// result is used.
std::string_view or_else(std::string_view value, std::string_view fallback) noexcept {
  return value.empty() ? fallback : value;
}

std::string unreadable_file(Reader& read) {
  const std::string_view subject = read.subject();
  if (subject.empty()) {
    return "the design file could not be read";
  }
  // Cuts at the last slash of either kind, so "C:\gems\oval.asc" and "gems/oval.asc" both read as
  // "oval.asc". Without a slash the whole subject is the name.
  const std::size_t slash = subject.find_last_of("/\\");
  return cat({"the file ", slash == std::string_view::npos ? subject : subject.substr(slash + 1),
              " could not be read"});
}

// Unlike unreadable_file, this keeps the subject whole, folders included.
std::string named_file(Reader& read) {
  const std::string_view subject = read.subject();
  return subject.empty() ? std::string("that file") : cat({"the file ", subject});
}

bool ends_with_folded(std::string_view text, std::string_view end) noexcept {
  // Must come first: for a shorter text the subtraction below would wrap round, and substr would
  // throw out of a noexcept function.
  if (text.size() < end.size()) {
    return false;
  }
  // Only the text is lowered, so `end` has to be given in lowercase. "OVAL.GEM" then matches
  // ".gem".
  return base::ascii_lower(text.substr(text.size() - end.size())) == end;
}

std::string media_type(Reader& read) {
  const std::string_view subject = read.subject();
  // The ending of the name alone decides the advice; the content is not looked at. An empty
  // subject matches no ending and gives "that file is not a design Korvand reads".
  std::string out = named_file(read);
  if (ends_with_folded(subject, ".gem")) {
    out += " is in GemCad's own .gem format, which Korvand does not read; open it in GemCad and save it as "
           "GemCad ASC (.asc), or in Gem Cut Studio as .gcs, then import that file";
  } else if (ends_with_folded(subject, ".stl") || ends_with_folded(subject, ".obj") ||
             ends_with_folded(subject, ".ply")) {
    out += " is a mesh, not a faceting design; Import design reads GemCad ASC (.asc) and Gem Cut Studio (.gcs) "
           "designs";
  } else {
    out += " is not a design Korvand reads; Import design reads GemCad ASC (.asc) and Gem Cut Studio (.gcs) "
           "designs";
  }
  return out;
}

std::string live_facet_point(Reader& read) {
  const std::string_view separator = read("separator");
  if (separator == "commas") {
    return "type a point as three numbers separated by commas, such as 0.1, 0.2, 0.3";
  }
  // An absent separator counts as semicolons. The example pairs them with decimal commas, so a
  // comma inside a number cannot be taken for the one between numbers. Other separators are named
  // as given, without an example.
  if (separator.empty() || separator == "semicolons") {
    return "type a point as three numbers separated by semicolons, such as 0,1; 0,2; 0,3";
  }
  return cat({"type a point as three numbers separated by ", separator});
}

std::string rotation(Reader& read) {
  const std::string_view repeats = read("repeats");
  std::string out = "that turn changes the outline; turn by a step the outline repeats at, or choose Let it change";
  if (!repeats.empty()) {
    // The count is compared as text: "1" gives "every 1 notch", "12" gives "every 12 notches".
    // Without it the hint is left out.
    out += cat({" (it repeats every ", repeats, repeats == "1" ? " notch)" : " notches)"});
  }
  return out;
}

// An example number written as the fields read it back: with a decimal
// comma "1.54" reads "1,54", so typing the example is never refused.
std::string example(Reader& read, std::string_view number) {
  std::string out(number);
  // Only a "decimal" of exactly "," changes the number. The question itself marks the diagnostic
  // as consulted, so list_terms shows "*" for each phrase with such an example.
  if (read("decimal") == ",") std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

std::string transform_value(Reader& read) {
  const std::string_view setting = read("setting");
  if (setting == "setGear") {
    return "that value cannot be read; type a whole number, such as 120";
  }
  if (setting == "setNotches") {
    return "that value cannot be read; type a number of notches, such as 3";
  }
  if (setting == "setPoint") {
    // This local hides the function example() inside the block. Its text comes from the raiser and
    // goes in as it is, so it must already be written for the user's locale.
    const std::string_view example = read("example");
    std::string out = "that value cannot be read; type three numbers, one for each direction";
    if (!example.empty()) {
      out += cat({", such as ", example});
    }
    return out;
  }
  // Reached by any setting not named above, an absent one included; the example reads "1.25", or
  // "1,25" with a decimal comma.
  return cat({"that value cannot be read; type a number, such as ", example(read, "1.25")});
}

std::string design_busy(Reader& read) {
  // Only "tier" and "transform" have an ending of their own. Any other value gives the bare
  // sentence, which is why list_terms asks whether the rule read something instead of comparing
  // words.
  const std::string_view open = read("open");
  if (open == "tier") {
    return "a change is open on this design: a tier is on the mast; cut or cancel it first";
  }
  if (open == "transform") {
    return "a change is open on this design: a transform is open; apply or cancel it first";
  }
  return "a change is open on this design";
}

std::string handoff_failed(Reader& read) {
  // The subject picks the wording: exactly "notice.openFolder" means a folder, anything else the
  // PDF. The folder's name is used only for the first and the written path only for the second.
  const bool folder = read.subject() == "notice.openFolder";
  std::string out = folder ? "the system could not open the folder" : "the system could not open the PDF";
  if (folder && !read("folder").empty()) {
    out += cat({" ", read("folder")});
  }
  if (!read("why").empty()) {
    out += cat({" (", read("why"), ")"});
  }
  if (!folder && !read("path").empty()) {
    out += cat({"; it is written to ", read("path"), ": open it there to print"});
  }
  return out;
}

std::string handoff_unavailable(Reader& read) {
  const bool folder = read.subject() == "notice.openFolder";
  const std::string_view tried = read("tried");
  const std::string_view path = read("path");
  // With neither a program tried nor a file written, the phrase says that there is no way to hand
  // over at all. Either one alone switches to the wording that no program was found, and each is
  // then added if present.
  if (tried.empty() && path.empty()) {
    return folder ? "this Korvand has no way to hand a folder to the system"
                  : "this Korvand has no way to hand a PDF to the system; export the PDF instead";
  }
  std::string out = folder ? "no program to open a folder was found" : "no program to open a PDF was found";
  if (!tried.empty()) {
    out += cat({" (", tried, ")"});
  }
  if (!path.empty()) {
    out += cat({"; the PDF is written to ", path, ": open it there to print"});
  }
  return out;
}

std::string same_facet(Reader& read) {
  const std::string_view count = read("count");
  return cat({or_else(read("tier_name"), "the tier"), " would lie on ", or_else(read("other_name"), "a tier"), "'s ",
              count == "1" ? std::string_view("facet, which is") : std::string_view(count),
              count == "1" ? std::string_view() : std::string_view(" facets, which are"),
              " already cut; change the angle, index, or distance"});
}

using Rule = std::string (*)(Reader&);

// The size is written out, so it has to change with the rows. One row too many does not compile;
// one too few leaves an entry with an empty name and a null rule, which ruled_words would call for
// an empty name. Row order does not affect the result, as each name occurs once.
const std::array<std::pair<std::string_view, Rule>, 32> rules{{
    {"design_source_read_failed", unreadable_file},
    {"design_source_unreadable", unreadable_file},
    {"unsupported_design_media_type", media_type},
    {"project_open_design_file",
     [](Reader& read) {
       return named_file(read) + " is a design, not a Korvand project; File \u203a Import design... adds it to the Work";
     }},
    {"invalid_live_facet_fold",
     [](Reader& read) {
       // With gear "96" this reads "type a fold from 1 to 96"; with no gear known, only the lower
       // limit is given.
       const std::string_view gear = read("gear");
       return gear.empty() ? std::string("type a fold of 1 or more (8 for 8 facets around the gear)")
                           : cat({"type a fold from 1 to ", gear, " (8 for 8 facets around the gear)"});
     }},
    {"invalid_live_facet_index",
     [](Reader& read) {
       const std::string_view gear = read("gear");
       // The gear goes in twice, as upper limit and as the twin of 0: for "96", "from 0 to 96 (0
       // and 96 are the same notch)".
       return gear.empty() ? std::string("type an index on the gear")
                           : cat({"type a whole index from 0 to ", gear, " (0 and ", gear,
                                  " are the same notch); an index between notches comes only from locked points"});
     }},
    {"invalid_live_facet_point", live_facet_point},
    {"tier_move_breaks_construction",
     [](Reader& read) {
       const std::string_view built = read("built");
       const std::string_view through = read("through");
       // Both names are needed. With "C2" built through "C1" it reads "C2 is built through C1, so
       // C1 is cut first"; if either is missing the general rule is stated instead.
       return built.empty() || through.empty()
                  ? std::string("a tier is cut after the tiers it is built through")
                  : cat({built, " is built through ", through, ", so ", through, " is cut first"});
     }},
    {"rotation_breaks_outline", rotation},
    {"tier_facets_exceed_gear",
     [](Reader& read) {
       const std::string_view gear = read("gear");
       // An empty gear drops out together with its comma: "on this gear, a tier would have"
       // against "on gear 96, a tier would have".
       return cat({gear.empty() ? std::string_view("on this gear, ") : std::string_view("on gear "), gear,
                   gear.empty() ? std::string_view() : std::string_view(", "), or_else(read("tier"), "a tier"),
                   " would have three facets within one notch, more than it can list apart; choose another gear, "
                   "or Nearest notch, which merges them"});
     }},
    {"adaptation_apply_no_key",
     [](Reader& read) {
       // Both key names go in without a fallback, so the raiser has to supply "key" and
       // "copy_key".
       return cat({read("key"), " does not apply an adaptation; choose Apply (Tab reaches it), or Apply to a copy (",
                   read("copy_key"), ")"});
     }},
    {"asc_tiers_not_held",
     [](Reader& read) {
       return cat({"the file would read back as another design: ", or_else(read("tiers"), "a tier"),
                   " would come back as more tiers, as facets of one tier lie too close together to take a "
                   "notch each on the gear; change to a finer gear (Transform, Change the gear) and export "
                   "again"});
     }},
    {"transform_open", [](Reader&) { return std::string(finish_transform_first); }},
    {"invalid_transform_value", transform_value},
    {"transform_lw_too_long",
     [](Reader& read) {
       return cat({"an L/W is the length over the width, from 1 to 10, such as ", example(read, "1.25"),
                   "; type one"});
     }},
    {"ri_invalid",
     [](Reader& read) {
       return cat({"an RI is a number above 1 and at most 10, such as ", example(read, "1.54"), "; type one"});
     }},
    {"ri_range_invalid",
     [](Reader& read) {
       // Each number goes through example() separately, so a comma locale sees "1,54 to 1,66" and
       // can type either as shown.
       return cat({"an RI range is two numbers above 1 and at most 10, the lower first, such as ",
                   example(read, "1.54"), " to ", example(read, "1.66"),
                   "; type them that way, or leave a side empty"});
     }},
    {"specific_gravity_invalid",
     [](Reader& read) {
       return cat({"an SG is a number above 1 and below 25, such as ", example(read, "2.65"),
                   ": type one, or a material's name in Working RI"});
     }},
    {"dispersion_invalid",
     [](Reader& read) {
       // The upper limit is converted like the example, or one sentence would mix "0.5" with
       // "0,044".
       return cat({"a dispersion is a number from 0 to ", example(read, "0.5"), ", such as ", example(read, "0.044"),
                   "; type one, or choose a material"});
     }},
    {"rounding_makes_flat",
     [](Reader& read) {
       const std::string_view tier = read("tier");
       const std::string_view step = read("step");
       const std::string_view to = read("to");
       // All three pieces or none: a single gap would leave a hole in the sentence. With "0.5",
       // "P1" and "90" it starts "rounded to 0.5° steps, P1 would be at 90°".
       if (tier.empty() || step.empty() || to.empty()) {
         return std::string(
             "a tier rounded to that step would be at 0 or 90 degrees or past them; choose another step, or list "
             "the other tiers in Tiers");
       }
       return cat({"rounded to ", step, "\u00b0 steps, ", tier, " would be at ", to,
                   "\u00b0, not between 0 and 90 degrees; choose another step, or list the other tiers in Tiers"});
     }},
    {"planning_size_zero_dimension",
     [](Reader& read) {
       const std::string_view dimension = read("dimension");
       const std::string_view letter = read("letter");
       // The letter only explains the dimension, yet without either one the sentence falls back to
       // its general form.
       if (dimension.empty() || letter.empty()) {
         return std::string("the stone has none of that dimension (0), so it gives no size; type another dimension");
       }
       return cat({"the stone has no ", dimension, " (", letter, " is 0), so it gives no size; type another dimension"});
     }},
    {"design_busy", design_busy},
    {"live_facet_angle_locked",
     [](Reader& read) {
       const std::string_view point = read("point");
       // The named form opens with a capital "Point ", one of the openings that refused() leaves
       // as it is.
       return point.empty() ? std::string("the locked points set the angle; unlock one to type an angle")
                            : cat({"Point ", point, " sets the angle; unlock Point ", point, " to type an angle"});
     }},
    {"live_facet_stone_invalid",
     [](Reader& read) {
       const std::string_view subject = read.subject();
       // The subject stands for what would be taken away, as in "without P1 the stone is open". An
       // empty one means that the stone is open as it stands, which calls for other advice.
       if (subject.empty()) {
         return std::string(
             "the stone is open, so the mast has nothing to place a tier on; open or make a design whose facets or "
             "blank close the stone");
       }
       return cat({"without ", subject,
                   " the stone is open, so the mast has nothing to place it on; change its angle in the Inspector "
                   "instead"});
     }},
    {"live_facet_blocked", [](Reader&) { return std::string(finish_first); }},
    {"live_facet_lock_off_base_facet",
     [](Reader& read) {
       return cat({"point ", read.subject(),
                   " is not near the base index, and GemCad's constructions read points on the base facet; unlock "
                   "it, or solve the angle with the index kept"});
     }},
    {"live_facet_point_copy_of_lock",
     [](Reader& read) {
       return cat({"that point is a symmetric copy of point ", read.subject(),
                   ", so together they set only the distance; lock a point that is not its copy"});
     }},
    {"no_live_facet",
     [](Reader&) {
       // The key names come from key_label at the time of the call, so they are not repeated here.
       // The Reader is never asked, so list_terms prints this phrase in full instead of "*".
       return cat({"no tier is on the mast; ", key_label("liveFacet.new", "crown"), " or ",
                   key_label("liveFacet.new", "pavilion"), " starts one"});
     }},
    {"os_handoff_failed", handoff_failed},
    {"os_handoff_unavailable", handoff_unavailable},
    {"tier_same_facet", same_facet},
    {"mirror_field_not_gemcad",
     [](Reader& read) {
       // The field is quoted exactly as given, so that the user can find it in the file.
       return cat({"its y line's mirror mark \"", read("field"),
                   "\" is read as no mirror, as GemCad reads it, so the design opens without its mirror"});
     }},
}};

}  // namespace

// A name without a rule gives empty text and leaves the Reader untouched, so such a row counts as
// not varying.
std::string ruled_words(std::string_view name, Reader& read) {
  for (const auto& [ruled, rule] : rules) {
    if (ruled == name) {
      return rule(read);
    }
  }
  return {};
}

}  // namespace orvel::shell::terms::detail
