// The words of a staged transform: one row for every tier whose angle or
// distance visibly changes, the status sentence of the two adaptations and
// the fact that explains why a staged transform moves nothing.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "domain/display.hpp"
#include "shell/semantics/transform/transform_settings.hpp"
#include "shell/semantics/transform/transform_words.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell {
namespace {

// Puts the outcome of a staged transform into sentences and rows for the user. Numbers are first
// rendered in the user's locale, and several decisions, such as whether a tier or the girdle
// changed, compare those rendered texts and not the numbers, so the words agree with what is
// visible. adaptation_status chooses between the rounding and the tangent-ratio sentence, while
// unchanged_fact chooses by the session's kind. The last functions name facets and tell which of
// them left the selection. Nothing here changes the session, the report or a design.
constexpr std::string_view approximately = "\u2248 ";
constexpr std::string_view en_dash = "\u2013";
constexpr std::string_view arrow = " \u2192 ";

// Takes radians and shows degrees. Comparisons elsewhere use the finished text, so both sides must
// come through here.
std::string angle_text(double radians, NumericLocale locale) {
  return quantities::text(quantities::Quantity::angle, base::degrees(radians), locale) +
         "\u00b0";
}

std::string distance_text(double value, NumericLocale locale) {
  return quantities::text(quantities::Quantity::depth, value, locale);
}

// Two shown values as one range: the approximate mark once, in front.
std::string range(std::string least, std::string greatest) {
  // Equal texts collapse to one value, so a tier whose parts agree shows no range.
  if (least == greatest) return least;
  if (!least.starts_with(approximately) && !greatest.starts_with(approximately)) {
    return least + std::string(en_dash) + greatest;
  }
  // If either end carries the mark, it is taken off both and put once in front: "≈ 41.2°" and
  // "42°" become "≈ 41.2°–42°". The constant includes the space after the sign, so both go
  // together.
  const auto bare = [](std::string_view text) {
    return text.starts_with(approximately) ? text.substr(approximately.size()) : text;
  };
  return std::string(approximately) + std::string(bare(least)) + std::string(en_dash) +
         std::string(bare(greatest));
}

std::string count(std::uint64_t n) { return detail::count_text(n); }

std::string line_phrase(std::uint32_t gear, IndexLine line) {
  return "the " + detail::line_text(gear, line) + " line";
}

// The items joined by ", ", the last by `last`.
std::string joined(const std::vector<std::string>& items, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The last separator replaces the comma: three items with " or " give "a, b or c", two give "a
    // or b", and a single item gets none.
    if (i > 0) out += i + 1 == items.size() ? std::string(last) : std::string(", ");
    out += items[i];
  }
  return out;
}

// Reads the rounding step without testing it, so it may be called just for a report that has one;
// adaptation_status sees to that.
std::string rounding_status(const staged::Report& report, NumericLocale locale) {
  const std::uint64_t n = report.rounding_rows.size();
  // Counts a subset of the same rows, so k cannot exceed n and the unsigned n - k below cannot
  // wrap. Of five rows with two that keep their meet, three are said to keep their depth.
  const auto k = static_cast<std::uint64_t>(
      std::count_if(report.rounding_rows.begin(), report.rounding_rows.end(), staged::keeps_meet));
  std::string text = "Rounds " + count(n) + (n == 1 ? " tier" : " tiers") + " to the nearest " +
                     angle_text(*report.rounding_step, locale);
  if (!report.rounding_rows.empty()) {
    // The front row is named as the largest change without a search, so the sentence is true only
    // while the report lists its rows with the largest change first.
    const auto& first = report.rounding_rows.front();
    text += "; largest change " + first.label + " (" +
            angle_text(std::fabs(first.angle_after - first.angle_before), locale) + ")";
  }
  if (k > 0) {
    text += "; " + count(k) +
            (k == 1 ? " tier keeps its meet through its first locked point"
                    : " tiers keep their meets through their first locked points");
  }
  if (n - k > 0)
    text +=
        "; " + count(n - k) + (n - k == 1 ? " tier keeps its depth" : " tiers keep their depth");
  return text + ".";
}

std::string half_text(std::string_view word,
                      const std::optional<staged::Report::HalfOutcome>& outcome,
                      NumericLocale locale) {
  // This form starts in lower case because it may stand in the middle of the sentence;
  // ratio_status raises the first letter when it comes first.
  if (!outcome) return "the " + std::string(word) + " unchanged";
  std::string text(word);
  // The word must not be empty, since its first character is read. The cast to unsigned char is
  // needed because toupper is undefined for negative values.
  text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  // The ratio's formatter takes the decimal character itself instead of a locale, so it is chosen
  // here.
  const char separator = locale == NumericLocale::de_de ? ',' : '.';
  return text + ": " + outcome->reference + " " + angle_text(staged::ref_from(*outcome), locale) +
         std::string(arrow) + angle_text(staged::ref_to(*outcome), locale) + ", ratio " +
         domain::display::shown(domain::display::Quantity::tangent_ratio, staged::k(*outcome),
                                separator);
}

// The margin the RI clause names: the pavilion reference's, else the
// smallest (the first of equals).
const application::RiFacts::Margin* margin_shown(const staged::Report& report,
                                                 const application::RiFacts& facts) {
  // Returning early here also guarantees that the search for the smallest margin at the end has an
  // element to point to.
  if (facts.margins.empty()) return nullptr;
  if (const auto& pavilion = staged::pavilion(report)) {
    const auto named = std::find_if(
        facts.margins.begin(), facts.margins.end(),
        [&](const auto& margin) { return staged::margin_name(margin) == pavilion->reference; });
    if (named != facts.margins.end()) return &*named;
  }
  // Margins are compared with their sign, so one of -1.5 is chosen over one of 0.3: the facet
  // furthest below critical is the one named. The pointer leads into facts and lasts no longer
  // than it does.
  return &*std::min_element(facts.margins.begin(), facts.margins.end(),
                            [](const auto& a, const auto& b) { return a.margin < b.margin; });
}

std::string ratio_status(const staged::Report& report, NumericLocale locale, bool has_ri_range) {
  std::string text = half_text("pavilion", staged::pavilion(report), locale) + "; " +
                     half_text("crown", staged::crown(report), locale) + ".";
  // Needed when the pavilion has no outcome, as the text then begins with "the pavilion
  // unchanged".
  text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  if (staged::reason(report) == TangentReason::material && report.target_ri) {
    text += " For RI " +
            quantities::text(quantities::Quantity::refractive_index, *report.target_ri, locale);
    // The margin is mentioned just when a critical angle is known, since it is worded relative to
    // that angle.
    if (report.ri_facts && report.ri_facts->critical_angle) {
      text += " (critical angle " + angle_text(*report.ri_facts->critical_angle, locale) + ")";
      if (const auto* margin = margin_shown(report, *report.ri_facts)) {
        // The sign is told in words, so the number is shown without it. A margin of exactly zero
        // reads as above critical.
        text += ", " + staged::margin_name(*margin) + " " +
                angle_text(std::fabs(margin->margin), locale) +
                (margin->margin < 0.0 ? " below critical" : " above critical");
      }
    }
    text += has_ri_range ? "; Apply makes it the design's RI and clears its range."
                         : "; Apply makes it the design's RI.";
  }
  // The girdle sentence needs the thinnest value from both before and after; with either absent,
  // the thickest is left out too.
  if (report.girdle && report.girdle->thinnest_before && report.girdle->thinnest_after) {
    const std::string a = distance_text(*report.girdle->thinnest_before, locale);
    const std::string b = distance_text(*report.girdle->thinnest_after, locale);
    // The shown texts are compared, so a difference too small to appear counts as no change and
    // the sentence never reads "from" and "to" the same number.
    text += a == b ? " The girdle keeps its thickness (" + a + " design units)"
                   : " The girdle's thinnest goes from " + a + " to " + b + " design units";
    if (report.girdle->thickest_before && report.girdle->thickest_after) {
      const std::string c = distance_text(*report.girdle->thickest_before, locale);
      const std::string d = distance_text(*report.girdle->thickest_after, locale);
      // This clause joins the sentence begun above, so the full stop is added after it, whether or
      // not it was needed.
      if (c != d) text += "; its thickest goes from " + c + " to " + d + " design units";
    }
    text += ".";
  }
  // Speaks up only when every meet is kept; a loss adds no words to this sentence.
  if (!staged::meets_lost(report)) text += " No meet is lost.";
  return text;
}

// Sorts the three directions into those in use and those switched off. The first tell along what
// the design is already centered, the second become suggestions for making it move.
std::string center_fact(const TransformSettings& s, std::uint32_t gear) {
  std::vector<std::string> on;
  std::vector<std::string> off;
  (s.center_x ? on : off).push_back(line_phrase(gear, IndexLine::zero));
  (s.center_y ? on : off).push_back(line_phrase(gear, IndexLine::quarter));
  if (s.center_z) {
    on.push_back("the axis");
  } else {
    off.push_back("Height");
  }
  if (on.empty()) return "No direction is chosen; nothing moves.";
  // The meet must be tested first: centering on a meet is stored with center_on set to point as
  // well, so the other order would suggest typing a point to a user who chose a meet.
  const std::string alternative = s.on_meet ? "choose another meet"
                                  : s.center_on == authoring::CenterOn::point
                                      ? "type another point"
                                      : "center on a typed point or a meet";
  // With height alone switched off and bounds as the center, the advice reads "turn on Height, or
  // center on a typed point or a meet". With all three on, just the alternative remains.
  return "Already centered along " + joined(on, " and ") + "; nothing moves. To move it, " +
         (off.empty() ? alternative : "turn on " + joined(off, " or ") + ", or " + alternative) +
         ".";
}

}  // namespace

namespace staged {

// Null when nothing is staged, and also when what is staged carries no transform report. The
// caller does not own the result and may use it only while the session keeps that staged preview.
const Report* report(const TransformSession& session) {
  if (!session.staged()) return nullptr;
  const std::optional<Report>& report = session.staged()->preview.report.transform;
  return report ? &*report : nullptr;
}

}  // namespace staged

std::vector<ShownChange> shown_changes(const application::TransformReport& report,
                                       NumericLocale locale) {
  std::vector<ShownChange> rows;
  for (const staged::TierChange& change : report.tier_changes) {
    const std::string angle_before = angle_text(change.angle_before, locale);
    std::string angle_least = angle_text(staged::angle_least(change), locale);
    std::string angle_greatest = angle_text(staged::angle_greatest(change), locale);
    const std::string distance_before = distance_text(staged::distance_before(change), locale);
    std::string distance_least = distance_text(staged::distance_least(change), locale);
    std::string distance_greatest = distance_text(staged::distance_greatest(change), locale);
    // A tier may end up with parts at different angles, so both ends of the range are compared
    // with the old text. One end that reads differently is enough to count as a change.
    const bool angle_changed = angle_least != angle_before || angle_greatest != angle_before;
    // A tier is left out when neither its angle nor its distance reads differently, even if the
    // numbers behind them moved slightly.
    if (!angle_changed && distance_least == distance_before && distance_greatest == distance_before)
      continue;
    // Two or more parts are counted in the row, as in "its 3 parts ", with the trailing space
    // included so that the range can follow directly.
    const std::string parts = staged::parts(change) >= 2
                                  ? "its " + count(staged::parts(change)) + " parts "
                                  : std::string();
    ShownChange row;
    // The angle takes precedence: a tier that changes both gets a single row, which does not
    // mention the distance. The texts may be moved from here on because the comparisons are done.
    if (angle_changed) {
      row.label = "Angle";
      row.text = change.label + ": " + angle_before + std::string(arrow) + parts +
                 range(std::move(angle_least), std::move(angle_greatest));
    } else {
      row.label = "Distance";
      row.text = change.label + ": distance " + distance_before + std::string(arrow) + parts +
                 range(std::move(distance_least), std::move(distance_greatest));
    }
    if (change.resolved) row.text += " (solved again from its locked points)";
    rows.push_back(std::move(row));
  }
  return rows;
}

// The presence of a rounding step is what tells the two adaptations apart; a report without one is
// worded as a tangent ratio. Only that wording uses has_ri_range.
std::string adaptation_status(const application::TransformReport& report, NumericLocale locale,
                              bool has_ri_range) {
  return report.rounding_step ? rounding_status(report, locale)
                              : ratio_status(report, locale, has_ri_range);
}

// States that nothing moves but does not check it, so it should be asked only once that is known.
// Each kind returns from its own case; the empty text at the end is left for a value outside them.
std::string unchanged_fact(const TransformSession& session, NumericLocale locale) {
  const TransformSettings& s = session.settings();
  const std::uint32_t gear = session.design_gear();
  switch (session.kind()) {
    case TransformKind::stretch:
      return "Already at L/W " +
             quantities::text(quantities::Quantity::ratio, session.outline().lw(), locale) +
             "; nothing moves.";
    case TransformKind::gear:
      return "Already on gear " + count(gear) + "; nothing moves.";
    case TransformKind::rotate:
      return "That turn leaves every facet where it is.";
    case TransformKind::center:
      return center_fact(s, gear);
    case TransformKind::reflect:
      // Any mirror setting other than quarter is worded as the zero line.
      return "The design is already the same either side of the " +
             detail::line_text(
                 gear, s.mirror == IndexLine::quarter ? IndexLine::quarter : IndexLine::zero) +
             " line; nothing moves.";
    case TransformKind::tangent_ratio:
      // One angle that is set is enough for the second sentence, though it speaks of each
      // reference.
      return !s.crown.angle && !s.pavilion.angle
                 ? "No angle is set; nothing moves."
                 : "Each reference is at that angle already; nothing moves.";
    case TransformKind::round_angles:
      // Must come before the next statement, which reads the step without a further test. The step
      // is held in radians and turned back into degrees for the text.
      if (!s.step) return "No step is chosen; nothing moves.";
      return "Every tier is on a " +
             quantities::text(quantities::Quantity::angle, base::degrees(*s.step),
                              locale) +
             "\u00b0 step already; nothing moves.";
  }
  return {};
}

// The designs are searched in the order given, and the first that contains the facet supplies the
// label, so the preferred design goes first. Null entries are skipped, and an id found in none
// gives an empty text.
std::string facet_named(const domain::FacetSemanticId& id,
                        std::initializer_list<const domain::Design*> designs) {
  const std::string wanted = id.to_string();
  for (const domain::Design* design : designs) {
    if (design == nullptr) continue;
    // Holding the shared pointer for the whole round keeps the expansion alive while its facets
    // are read through the reference.
    const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(*design);
    const domain::Expansion& expansion = *shared_expansion;
    for (const domain::FacetInstance& facet : expansion.facets) {
      if (facet.semantic_id.to_string() == wanted) return terms::facet_label(*design, facet);
    }
  }
  return {};
}

namespace {

// The names joined by ", ", the last pair by " and "; then what the change
// did to them.
std::string selection_sentence(const std::vector<std::string>& names, std::string_view verb) {
  // The names must not be empty, which selection_note checks before calling. Two names with
  // "dropped" give "A and B are no longer selected: the change dropped them."
  const bool one = names.size() == 1;
  return detail::all_names(names) + (one ? " is" : " are") + " no longer selected: the change " + std::string(verb) +
         (one ? " it." : " them.");
}

}  // namespace

std::string detail::all_names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names give "A, B and C"; none give an empty text.
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

std::string selection_note(const std::vector<std::string>& dropped,
                           const std::vector<std::string>& replaced) {
  std::string note = dropped.empty() ? std::string() : selection_sentence(dropped, "dropped");
  if (!replaced.empty()) {
    // The space is added only between two sentences, so a note with one has no stray blank, and
    // with both lists empty the note itself is empty.
    if (!note.empty()) note += " ";
    note += selection_sentence(replaced, "replaced");
  }
  return note;
}

}  // namespace orvel::shell
