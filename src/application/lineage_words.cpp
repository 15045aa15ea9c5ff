/*
 * Turns lineage changes into English clauses, either for display or for a written plan. A
 * LineageWords value carries the style: formatters for lengths, angles and depths, the decimal
 * separator, and an optional list that collects the tier names used. lineage_clauses words a tier
 * change itself and hands a recorded stage to StageWording, which first writes the clauses for the
 * stage's kind and then a tail common to all kinds. lineage_phrase, shown_changes and
 * changes_clauses join or gather the results. Stage values are looked up by name and read as 0
 * when missing, so places where absence matters ask for presence first.
 */
#include "application/lineage_words.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/angle.hpp"
#include "domain/display.hpp"
#include "domain/gear.hpp"
#include "domain/index_text.hpp"
#include "plan/header_lines.hpp"
#include "plan/row_codes.hpp"

namespace orvel::application {

namespace {

using domain::LineageStage;
using domain::display::Quantity;
using Kind = LineageStage::Kind;

double value(const LineageStage& stage, std::string_view name) {
  return domain::stage_value(stage, name, 0.0);
}

// Needed beside value(), which gives 0 both for a recorded 0 and for a name that was not recorded.
bool has(const LineageStage& stage, std::string_view name) {
  for (const auto& entry : stage.values) {
    if (entry.first == name) return true;
  }
  return false;
}

std::optional<double> present(const LineageStage& stage, std::string_view name) {
  if (!has(stage, name)) return std::nullopt;
  return value(stage, name);
}

// The longest 64-bit number takes 20 characters with its sign, so the buffer has room to spare.
std::string decimal(std::int64_t number) {
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  return error == std::errc{} ? std::string(buffer.data(), end) : std::string();
}

// A count or gear as a whole number, halves away from zero. A value no
// whole number can hold reads as 0 rather than as undefined arithmetic.
std::string whole(double x) {
  const double rounded = std::round(x);
  // The limit lies just below the largest 64-bit integer, about 9.22e18, so the cast after it is
  // defined. Infinity and not-a-number are caught here too.
  if (!std::isfinite(rounded) || std::fabs(rounded) > 9.0e18) return "0";
  return decimal(static_cast<std::int64_t>(rounded));
}

// A recorded number taken as an unsigned integer by truncation, clamped to
// the type's range.
std::uint32_t truncated(double x) {
  // Written as a negated comparison so that not-a-number gives 0 along with the negative values;
  // the cast below would be undefined for either. A value of 3.9 gives 3.
  if (!(x >= 0.0)) return 0;
  if (x >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(x);
}

// The two ends of a recorded change of a length or an angle. Words without
// an `ends` formatter write each end with their own `length` or `angle`.
std::array<std::string, 2> change_ends(const LineageWords& words, Quantity kind, double before,
                                       double after) {
  // An ends formatter sees both values at once, so it can add digits until they differ. The
  // separate formatters below cannot, and may write two close values alike.
  if (words.ends) return words.ends(kind, before, after);
  const std::function<std::string(double)>& write =
      kind == Quantity::angle ? words.angle : words.length;
  return {write(before), write(after)};
}

// Three items read "a, b and c", two read "a and b", and an empty list gives an empty text.
std::string join_list(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// The clauses of one stage, built with one open clause at a time.
class StageWording {
 public:
  // Only references are kept, so the stage and the words must outlive the object.
  StageWording(const LineageStage& stage, const LineageWords& words) : s_(stage), w_(words) {}

  std::vector<std::string> clauses();

 private:
  void append(std::string_view text) { open_ += text; }
  // Closes the open clause and opens the next. The closed one may still be empty, as when a stage
  // method begins with start(); clauses() drops such blanks at the end.
  void start(std::string text) {
    done_.push_back(std::move(open_));
    open_ = std::move(text);
  }

  std::string shown(Quantity kind, double x) const {
    return domain::display::shown(kind, x, w_.decimal_separator);
  }
  // Has a side effect: each call also records the name, in the form used in the text. Call it once
  // per mention and only for names that reach the text, or the record will not match the wording.
  std::string tier_name(const std::string& name) const {
    std::string text = w_.written ? plan::written_name(name) : name;
    if (w_.names_used != nullptr) w_.names_used->push_back(text);
    return text;
  }
  std::string_view dash() const { return w_.written ? "-" : "\u2013"; }
  std::string_view arrow() const { return w_.written ? " to " : " \u2192 "; }
  // The sign appears only when the shown digits are rounded, and not in a written plan.
  std::string approximately(Quantity kind, double x) const {
    if (w_.written || !domain::display::rounded(kind, x)) return {};
    return "\u2248 ";
  }
  double line_gear() const { return value(s_, "line_gear"); }
  std::string gear_line(bool quarter) const {
    return domain::line_indexes_text(truncated(line_gear()), quarter, w_.decimal_separator, dash());
  }
  // A line gear below 1 means that no gear was recorded, so the line is described in words rather
  // than by its indexes.
  std::string line_words(bool quarter) const {
    if (line_gear() < 1.0) return quarter ? "the quarter line" : "the line through index 0";
    return "the " + gear_line(quarter) + " line";
  }
  std::string ri(double x) const { return shown(Quantity::refractive_index, x); }
  std::string ri_range_words(std::optional<double> low, std::optional<double> high) const {
    const std::string text = domain::ri_range_text(
        domain::RiRange{low, high}, [this](double x) { return ri(x); },
        domain::RiRangeForm::words, dash());
    return text.empty() ? "none" : text;
  }
  // The range words with each bound written as given.
  std::string range_words(std::optional<double> low, std::optional<double> high, const std::string& low_text,
                          const std::string& high_text) const {
    // The low end is written first.
    bool low_next = low.has_value();
    const std::string text = domain::ri_range_text(
        domain::RiRange{low, high},
        [&](double) { return std::exchange(low_next, false) ? low_text : high_text; }, domain::RiRangeForm::words,
        dash());
    return text.empty() ? "none" : text;
  }
  // A missing value reads as 0 and so gives the nearest-notch wording.
  std::string_view indexes_note() const {
    return value(s_, "between") == 0.0 ? " (indexes on the nearest notch)"
                                       : " (indexes between notches)";
  }
  // Half 1 is the crown and 2 the pavilion; anything else, including a missing value, means the
  // whole stone and adds no words.
  std::string_view half_words() const {
    const double half = value(s_, "half");
    if (half == 1.0) return " (the crown)";
    if (half == 2.0) return " (the pavilion)";
    return {};
  }

  void stretched();
  void regeared();
  void rotated();
  void centered();
  void reflected();
  void flipped();
  void depth_kept();
  void tangent_ratio();
  void angles_rounded();
  void forked();
  void ri_restated();
  void tail();

  const LineageStage& s_;
  const LineageWords& w_;
  std::vector<std::string> done_;
  std::string open_;
};

void StageWording::stretched() {
  const double lw = value(s_, "lw");
  open_ = "stretched to L/W " + approximately(Quantity::ratio, lw) + shown(Quantity::ratio, lw) +
          ", L along " + line_words(value(s_, "line") != 0.0) + std::string(indexes_note());
}

void StageWording::regeared() {
  open_ = "moved to gear " + whole(value(s_, "gear")) + std::string(indexes_note());
  const double lw = value(s_, "lw");
  // A ratio of 0 stands for none recorded, so the words are left out.
  if (lw > 0.0) append(", reaching L/W " + shown(Quantity::ratio, lw));
}

void StageWording::rotated() {
  const double notches = value(s_, "notches");
  const std::string n = shown(Quantity::index, notches);
  open_ = "rotated " + n + (std::fabs(notches) == 1.0 ? " notch" : " notches");
  if (line_gear() >= 1.0) {
    // Only the plus sign has to be added, since a negative number brings its own minus. A turn of
    // 3 on gear 96 reads "rotated 3 notches of 96 (each index +3)".
    append(" of " + whole(line_gear()) + " (each index " + (notches >= 0.0 ? "+" : "") + n + ")");
  }
  append(half_words());
  // The presence check matters: without it, a stage that records no outline value would read as 0
  // and claim that the outline was let go.
  if (value(s_, "half") != 0.0 && has(s_, "outline") && value(s_, "outline") == 0.0) {
    append(", letting the outline change");
  }
}

void StageWording::centered() {
  const double axes_value = value(s_, "axes");
  // The axes are a bit set: 1 for X, 2 for Y and 4 for Z. A value of 5 gives "X and Z" without a
  // gear; with a gear, the first line and the height are named instead.
  const std::uint32_t axes = truncated(axes_value);
  const bool by_gear = line_gear() >= 1.0;
  std::vector<std::string> items;
  if (axes & 1u) items.push_back(by_gear ? "along the " + gear_line(false) + " line" : "X");
  if (axes & 2u) items.push_back(by_gear ? "along the " + gear_line(true) + " line" : "Y");
  if (axes & 4u) items.push_back(by_gear ? "in height" : "Z");
  const std::string axis_list = join_list(items);
  const double on = value(s_, "on");
  const std::string x = shown(Quantity::design_units, value(s_, "x"));
  const std::string y = shown(Quantity::design_units, value(s_, "y"));
  const std::string z = shown(Quantity::design_units, value(s_, "z"));

  // Without a gear there are no index lines to name, so the axes go by their letters and any
  // target other than the bounds or the volume is given as a point.
  if (!by_gear) {
    std::string target;
    if (on == 0.0) {
      target = "its bounds";
    } else if (on == 1.0) {
      target = "its volume";
    } else {
      target = "the point (" + x + ", " + y + ", " + z + ")";
    }
    open_ = "centered on " + target;
    if (!axis_list.empty()) append(" on " + axis_list);
    return;
  }

  const std::string coordinates = x + " along " + gear_line(false) + ", " + y + " along " +
                                  gear_line(true) + ", " + z + " in height";
  std::string target;
  if (on == 0.0) {
    target = "its middle";
  } else if (on == 1.0) {
    target = "its center of mass";
  } else if (on == 2.0) {
    // Without names, or when no meet was recorded, the point is described by its coordinates.
    if (value(s_, "meet") == 0.0 || s_.names.empty()) {
      target = "the point " + coordinates;
    } else {
      std::vector<std::string> meets;
      for (std::size_t n = 0; n < s_.names.size(); ++n) {
        const std::string number = decimal(static_cast<std::int64_t>(n));
        // Each name has its index and gear in numbered values: the first name goes with meet_0 and
        // meet_gear_0, the second with meet_1 and meet_gear_1. The gear is kept per facet rather
        // than taken from the line gear.
        const domain::IndexPosition position{truncated(value(s_, "meet_" + number)), 0.0,
                                             truncated(value(s_, "meet_gear_" + number))};
        std::string item = tier_name(s_.names[n]);
        if (w_.written) {
          item += domain::index_text(position, domain::IndexForm::precise, '.');
        } else {
          item += " \u00B7 " +
                  domain::index_text(position, domain::IndexForm::plain, w_.decimal_separator);
        }
        meets.push_back(std::move(item));
      }
      target = "the meet of " + join_list(meets);
    }
  } else {
    target = coordinates;
  }
  open_ = "centered";
  if (!axis_list.empty()) append(" " + axis_list);
  append(" on " + target);
}

void StageWording::reflected() {
  std::string kept = "one half";
  if (line_gear() >= 1.0) {
    // The line flag is inverted on its way in: line_ends is given true when the recorded line is
    // 0, while line_words takes true for the quarter line. The keep value then picks which of the
    // two ends is named.
    const auto ends = domain::line_ends(truncated(line_gear()), value(s_, "line") == 0.0);
    const domain::IndexPosition& end = value(s_, "keep") != 0.0 ? ends[0] : ends[1];
    kept = "the half toward " +
           domain::index_text(end, domain::IndexForm::plain, w_.decimal_separator);
  }
  open_ = value(s_, "point") != 0.0 ? std::string("reflected through the axis")
                                    : "reflected about " + line_words(value(s_, "line") != 0.0);
  append(", keeping " + kept);
}

void StageWording::flipped() {
  open_ = value(s_, "back") != 0.0
              ? "crown and pavilion swapped back (the model, not a transfer)"
              : "crown and pavilion swapped (the model, not a transfer)";
  if (s_.names.size() >= 2) {
    // The second name is the side and not a tier, so it does not go through tier_name, which would
    // record it as a tier name used.
    start("names kept: " + tier_name(s_.names[0]) + " is now on the " + s_.names[1]);
  }
}

void StageWording::depth_kept() {
  // The sentence needs three names in a fixed order: the tier moved, the tier it passed, and the
  // tier that keeps its depth. With fewer, a general wording stands in.
  if (s_.names.size() < 3) {
    open_ = "a tier moved, keeping a depth";
    return;
  }
  open_ = tier_name(s_.names[0]);
  append(" moved past " + tier_name(s_.names[1]));
  start(tier_name(s_.names[2]) + " keeps its depth and loses its locked points");
}

void StageWording::tangent_ratio() {
  struct Half {
    std::string_view side, ratio, from, to;
  };
  constexpr std::array<Half, 2> halves{{{"crown", "crown_k", "crown_ref_from", "crown_ref_to"},
                                        {"pavilion", "pavilion_k", "pav_ref_from", "pav_ref_to"}}};
  std::vector<std::string> items;
  // Counts only the halves that were recorded, because the names are stored for those alone. If
  // just the pavilion has a ratio, names[0] belongs to the pavilion.
  std::size_t counter = 0;
  for (const Half& half : halves) {
    if (!has(s_, half.ratio)) continue;
    std::string item = std::string(half.side) + " ratio " +
                       shown(Quantity::tangent_ratio, value(s_, half.ratio));
    if (counter < s_.names.size()) {
      const std::array<std::string, 2> ends =
          change_ends(w_, Quantity::angle, value(s_, half.from), value(s_, half.to));
      item += ", " + tier_name(s_.names[counter]) + " " + ends[0] + std::string(arrow()) + ends[1];
    }
    ++counter;
    items.push_back(std::move(item));
  }
  const bool crown = has(s_, "crown_k");
  // True when exactly one half has a ratio; the other is then said to be unchanged.
  if (crown != has(s_, "pavilion_k")) {
    items.push_back(crown ? "the pavilion unchanged" : "the crown unchanged");
  }

  std::string reason;
  if (value(s_, "reason") != 0.0) {
    reason = "for proportions";
  } else {
    reason = "for RI " + (has(s_, "ri_to") ? ri(value(s_, "ri_to")) : std::string("?"));
    // The notes share one pair of brackets, parted by semicolons, and the brackets are left out
    // when there are no notes.
    std::vector<std::string> notes;
    if (has(s_, "ri_from")) notes.push_back("was designed for " + ri(value(s_, "ri_from")));
    if (has(s_, "range_low") || has(s_, "range_high")) {
      notes.push_back("range " + ri_range_words(present(s_, "range_low"), present(s_, "range_high")) +
                      " cleared");
    }
    if (!notes.empty()) {
      reason += " (" + notes[0];
      for (std::size_t i = 1; i < notes.size(); ++i) reason += "; " + notes[i];
      reason += ")";
    }
  }
  // The first item follows the colon in the opening clause, and each further one becomes a clause
  // of its own.
  open_ = "tangent ratio " + reason + ": " + (items.empty() ? std::string() : items[0]);
  for (std::size_t i = 1; i < items.size(); ++i) start(items[i]);
}

void StageWording::angles_rounded() {
  const double rounded = value(s_, "rounded");
  open_ = whole(rounded) + (rounded == 1.0 ? " tier" : " tiers") + " rounded to " +
          w_.angle(value(s_, "step")) + " steps" + std::string(half_words());
  if (!s_.names.empty()) {
    append(", the largest change " + tier_name(s_.names[0]) + " (" + w_.angle(value(s_, "worst")) +
           ")");
  }
  std::vector<std::string> kept;
  const double kept_meet = value(s_, "kept_meet");
  const double kept_depth = value(s_, "kept_depth");
  if (kept_meet > 0.0) {
    kept.push_back(whole(kept_meet) + (kept_meet == 1.0 ? " kept its meet" : " kept their meets"));
  }
  if (kept_depth > 0.0) {
    kept.push_back(whole(kept_depth) +
                   (kept_depth == 1.0 ? " kept its depth" : " kept their depth"));
  }
  // Both counts share one clause: 3 kept meets and 1 kept depth read "3 kept their meets, 1 kept
  // its depth". If only the depth count is present it is kept[0] and opens the clause.
  if (!kept.empty()) start(kept[0]);
  if (kept.size() > 1) append(", " + kept[1]);
  const double followers = value(s_, "followers");
  if (followers > 0.0) {
    // The wording follows the number of tiers rounded, not the number of followers, so "it" and
    // "them" agree with the opening clause.
    const std::string on = rounded == 1.0 ? " built on it" : " built on them";
    start(whole(followers) + (followers == 1.0
                                  ? " tier" + on + " solved again from its locked points"
                                  : " tiers" + on + " solved again from their locked points"));
  }
}

void StageWording::forked() {
  // The written form leaves out the name of the source, and so does the shown form when the stage
  // has no second name.
  open_ = w_.written || s_.names.size() < 2 ? std::string("copied") : "copied from " + s_.names[1];
}

void StageWording::ri_restated() {
  const auto restated = [&](std::string_view what, const std::string& from, const std::string& to) {
    start(std::string(what) + (from == to ? " restated, " : " changed, ") + from +
          std::string(arrow()) + to);
  };
  // Both ends of one index, told apart; "none" for an end not recorded.
  const auto ends = [&](std::string_view from, std::string_view to) {
    const std::optional<double> before = present(s_, from);
    const std::optional<double> after = present(s_, to);
    std::array<std::string, 2> texts{before ? ri(*before) : std::string("none"), after ? ri(*after) : "none"};
    // With both ends known they are formatted together, so two close indexes do not come out as
    // the same text.
    if (before && after) {
      texts = domain::display::shown_apart(Quantity::refractive_index, *before, *after, w_.decimal_separator, false);
    }
    return texts;
  };
  // Each part begins with start(), so the clause open before it is empty and is dropped later. A
  // stage that records both the designed index and the range gives two clauses.
  if (has(s_, "designed")) {
    const std::array<std::string, 2> designed = ends("ri_from", "ri_to");
    restated("designed RI", designed[0], designed[1]);
  }
  if (has(s_, "range")) {
    const std::array<std::string, 2> low = ends("low_from", "low_to");
    const std::array<std::string, 2> high = ends("high_from", "high_to");
    // The present values decide which bounds each range has, while the texts come from the paired
    // formatting above. A bound missing on one side is therefore left out of that range, and its
    // "none" is not used.
    restated("RI range", range_words(present(s_, "low_from"), present(s_, "high_from"), low[0], high[0]),
             range_words(present(s_, "low_to"), present(s_, "high_to"), low[1], high[1]));
  }
}

void StageWording::tail() {
  const double rounded = value(s_, "rounded");
  // For a rounding of angles the same value counts tiers and is already worded by angles_rounded;
  // for the other kinds it counts facets. This has to come before the start() calls below, because
  // it extends the stage's own clause.
  if (rounded > 0.0 && s_.kind != Kind::angles_rounded) {
    append(", " + whole(rounded) + (rounded == 1.0 ? " facet moved" : " facets moved") +
           " to the nearest notch");
  }
  const double unrounded = value(s_, "unrounded");
  if (unrounded > 0.0) {
    start(whole(unrounded) + (unrounded == 1.0 ? " tier no longer on its rounding step"
                                               : " tiers no longer on their rounding step"));
  }
  const double solved = value(s_, "solved");
  if (solved > 0.0) {
    start(whole(solved) + (solved == 1.0 ? " tier solved again from its locked points"
                                         : " tiers solved again from their locked points"));
  }
  if (!s_.splits.empty()) {
    // With names listed, each split tier gets its own clause. Otherwise one clause gives the
    // totals: two tiers split into 2 and 3 parts read "2 tiers split into 5 parts".
    if (w_.list_names) {
      for (const domain::TierSplit& split : s_.splits) {
        std::string text = tier_name(split.from) + " split into ";
        for (std::size_t i = 0; i < split.to.size(); ++i) {
          if (i > 0) text += ", ";
          text += tier_name(split.to[i]);
        }
        start(std::move(text));
      }
    } else {
      std::size_t parts = 0;
      for (const domain::TierSplit& split : s_.splits) parts += split.to.size();
      start(decimal(static_cast<std::int64_t>(s_.splits.size())) +
            (s_.splits.size() == 1 ? " tier split into " : " tiers split into ") +
            decimal(static_cast<std::int64_t>(parts)) + " parts");
    }
  }
  if (!s_.dropped.empty()) {
    if (w_.list_names) {
      for (const std::string& name : s_.dropped) start(tier_name(name) + " dropped");
    } else {
      start(decimal(static_cast<std::int64_t>(s_.dropped.size())) +
            (s_.dropped.size() == 1 ? " tier dropped" : " tiers dropped"));
    }
  }
  const double meets_lost = value(s_, "meets_lost");
  if (meets_lost > 0.0) {
    start(whole(meets_lost) + (meets_lost == 1.0 ? " meet lost" : " meets lost"));
  }
}

std::vector<std::string> StageWording::clauses() {
  // The stage's own wording must come before tail(), which adds to the clause left open here.
  switch (s_.kind) {
    case Kind::stretched: stretched(); break;
    case Kind::regeared: regeared(); break;
    case Kind::rotated: rotated(); break;
    case Kind::centered: centered(); break;
    case Kind::reflected: reflected(); break;
    case Kind::flipped: flipped(); break;
    case Kind::depth_kept: depth_kept(); break;
    case Kind::tangent_ratio: tangent_ratio(); break;
    case Kind::angles_rounded: angles_rounded(); break;
    case Kind::forked: forked(); break;
    case Kind::ri_restated: ri_restated(); break;
  }
  tail();
  // The last clause is still open after tail() and would be lost without this push. The results
  // are moved out, so the object serves for one call only.
  done_.push_back(std::move(open_));
  std::erase_if(done_, [](const std::string& clause) { return clause.empty(); });
  return std::move(done_);
}

std::vector<std::string> stage_clauses(const LineageStage& stage, const LineageWords& words) {
  return StageWording(stage, words).clauses();
}

// The names pointer may be null, in which case nothing is recorded; otherwise the list must
// outlive the returned words. The scale applies to lengths only, and angles are turned from
// radians to degrees.
LineageWords written_words(std::vector<std::string>* names, double scale) {
  LineageWords words;
  words.written = true;
  words.decimal_separator = '.';
  words.length = [scale](double x) { return detail::plain_number(x * scale); };
  words.angle = [](double x) { return detail::plain_number(base::degrees(x)) + " degrees"; };
  words.ends = [scale](Quantity kind, double before, double after) {
    if (kind != Quantity::angle) return detail::plain_apart(before * scale, after * scale);
    std::array<std::string, 2> texts = detail::plain_apart(base::degrees(before), base::degrees(after));
    for (std::string& text : texts) text += " degrees";
    return texts;
  };
  words.names_used = names;
  return words;
}

}  // namespace

namespace {

// Writes fixed notation and drops trailing zeros: with 4 decimals, 12.5 is first "12.5000" and
// ends as "12.5", while 3 ends as "3".
std::string plain_with(double x, int decimals) {
  if (!std::isfinite(x)) {
    if (std::isnan(x)) return std::signbit(x) ? "-nan" : "nan";
    return x < 0.0 ? "-inf" : "inf";
  }
  std::array<char, 48> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                          std::chars_format::fixed, decimals);
  // A value too large for the buffer keeps the shortest form instead.
  std::string text = error == std::errc{} ? std::string(buffer.data(), end) : std::string();
  if (text.empty()) {
    std::array<char, 64> wide{};
    const auto [wide_end, wide_error] = std::to_chars(wide.data(), wide.data() + wide.size(), x);
    text = wide_error == std::errc{} ? std::string(wide.data(), wide_end) : std::string("0");
  }
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A small negative number rounds to nothing; written "-0" it would read as
  // a change ("-0 degrees") where there is none.
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

std::string detail::plain_number(double x) { return plain_with(x, 4); }

std::array<std::string, 2> detail::plain_apart(double from, double to) {
  int decimals = 4;
  std::array<std::string, 2> texts{plain_with(from, decimals), plain_with(to, decimals)};
  // Digits are added only while two different values read alike: 1.00001 and 1.00002 are both "1"
  // at 4 decimals and part at 5. The limit of 17 ends the loop for values that stay alike, and for
  // two not-a-numbers, which compare as unequal.
  while (from != to && texts[0] == texts[1] && decimals < 17) {
    ++decimals;
    texts = {plain_with(from, decimals), plain_with(to, decimals)};
  }
  return texts;
}

// Names the stage as a noun phrase to be set inside a longer sentence, unlike the clauses, which
// tell what was done.
std::string stage_name(const LineageStage& stage, char separator) {
  const auto shown = [&](Quantity kind, double x) {
    return domain::display::shown(kind, x, separator);
  };
  switch (stage.kind) {
    case Kind::stretched: return "the stretch to L/W " + shown(Quantity::ratio, value(stage, "lw"));
    case Kind::regeared: return "the move to gear " + whole(value(stage, "gear"));
    case Kind::rotated: {
      const double half = value(stage, "half");
      const double notches = value(stage, "notches");
      std::string text = "the turn";
      if (half == 1.0) text += " of the crown";
      if (half == 2.0) text += " of the pavilion";
      return text + " by " + shown(Quantity::index, notches) +
             (std::fabs(notches) == 1.0 ? " notch" : " notches");
    }
    case Kind::centered: return "the centering";
    case Kind::reflected: return "the reflection";
    case Kind::flipped: return "the swap of crown and pavilion";
    case Kind::depth_kept:
      return stage.names.empty() ? "the move of a tier" : "the move of " + stage.names[0];
    case Kind::tangent_ratio:
      return value(stage, "reason") == 0.0
                 ? "the tangent ratio for RI " + shown(Quantity::refractive_index, value(stage, "ri_to"))
                 : "the tangent ratio for proportions";
    case Kind::angles_rounded:
      return "the rounding to " +
             shown(Quantity::angle, value(stage, "step") * 180.0 / 3.141592653589793) + "\u00B0 steps";
    // The step is recorded in radians and is turned into degrees for display.
    case Kind::forked: return "the copy";
    case Kind::ri_restated: return "the RI change";
  }
  return "a change in Korvand";
}

// The depth formatter keeps a reference to the plan, so the plan must outlive the returned words.
// The separator is copied.
LineageWords shown_lineage_words(char separator, const plan::CutPlan& plan) {
  LineageWords words;
  words.written = false;
  words.decimal_separator = separator;
  words.length = [separator](double x) {
    return domain::display::shown_set(Quantity::design_units, x, separator);
  };
  words.angle = [separator](double x) {
    return domain::display::shown_set(Quantity::angle, base::degrees(x), separator) + "\u00B0";
  };
  words.depth = [&plan, separator](double before, double after) {
    return plan::depth_words(plan, before, after, separator);
  };
  words.ends = [separator](Quantity kind, double before, double after) {
    if (kind != Quantity::angle) return domain::display::shown_apart(kind, before, after, separator, true);
    std::array<std::string, 2> texts =
        domain::display::shown_apart(Quantity::angle, base::degrees(before), base::degrees(after), separator, true);
    for (std::string& text : texts) text += "\u00B0";
    return texts;
  };
  return words;
}

std::vector<std::string> lineage_clauses(const LineageChange& change, const LineageWords& words) {
  using ChangeKind = LineageChange::Kind;
  // A stage records its names through tier_name while it is worded, so it must not reach the
  // recording below as well.
  if (change.kind == ChangeKind::stage && change.stage) return stage_clauses(*change.stage, words);

  std::string base_name;
  std::string subject;
  if (!words.written) {
    base_name = change.label;
    // In the shown form the index is part of the subject but not of base_name, so the name
    // recorded below stays that of the tier.
    subject = change.subject(words.decimal_separator);
  } else if (change.kind == ChangeKind::recut_deeper && change.index) {
    // A written recut of one facet is told by the source tier's name and the index, even when the
    // change has a file name.
    base_name = plan::written_name(change.label);
    subject = base_name + " index " + domain::index_text(*change.index, domain::IndexForm::precise, '.');
  } else if (!change.file_name.empty()) {
    base_name = change.file_name;
    subject = change.file_name;
  } else {
    base_name = plan::written_name(change.label);
    subject = base_name;
    if (change.index) subject += domain::index_text(*change.index, domain::IndexForm::precise, '.');
  }
  const std::string other =
      words.written ? plan::written_name(change.other_label) : change.other_label;
  if (words.names_used != nullptr) {
    words.names_used->push_back(base_name);
    if (!other.empty()) words.names_used->push_back(other);
  }
  const std::string arrow = words.written ? " to " : " \u2192 ";
  const auto depth = [&](double before, double after) {
    // A depth formatter, when given, writes the whole text from both offsets, and the pair with an
    // arrow is only the fallback.
    if (words.depth) return words.depth(before, after);
    const std::array<std::string, 2> ends =
        change_ends(words, Quantity::design_units, before, after);
    return ends[0] + arrow + ends[1];
  };
  const auto angles = [&](double before, double after) {
    const std::array<std::string, 2> ends = change_ends(words, Quantity::angle, before, after);
    return ends[0] + arrow + ends[1];
  };

  switch (change.kind) {
    case ChangeKind::added: return {subject + " added"};
    case ChangeKind::removed: return {subject + " removed"};
    case ChangeKind::cut_away: return {subject + " cut away"};
    case ChangeKind::reangled:
      return {subject + " re-angled (" + angles(change.before, change.after) + ")"};
    case ChangeKind::reindexed: return {subject + " re-indexed"};
    case ChangeKind::recut_deeper:
      return {subject + " recut deeper" + (other.empty() ? std::string() : " as " + other) + " (" +
              depth(change.before, change.after) + ")"};
    case ChangeKind::cut_shallower:
      return {subject + " cut shallower (" + depth(change.before, change.after) + ")"};
    case ChangeKind::stage: break;
  }
  // Reached by a stage change that carries no stage, or by a kind outside the list; the subject
  // then stands alone.
  return {subject};
}

std::string lineage_phrase(const LineageChange& change, const LineageWords& words) {
  std::string text;
  for (const std::string& clause : lineage_clauses(change, words)) {
    if (!text.empty()) text += "; ";
    text += clause;
  }
  return text;
}

std::vector<std::string> changes_clauses(const std::vector<LineageChange>& changes,
                                         std::vector<std::string>* names, std::size_t* count,
                                         double scale) {
  // One set of words serves all the changes, so the names from every change gather in the same
  // list, in the order in which they are worded.
  const LineageWords words = written_words(names, scale);
  std::vector<std::string> clauses;
  for (const LineageChange& change : changes) {
    std::vector<std::string> these = lineage_clauses(change, words);
    if (count != nullptr) *count = these.size();
    for (std::string& clause : these) clauses.push_back(std::move(clause));
  }
  return clauses;
}

std::string shown_changes(const std::vector<LineageChange>& changes, char separator,
                          const plan::CutPlan& plan) {
  const LineageWords words = shown_lineage_words(separator, plan);
  std::string text;
  for (const LineageChange& change : changes) {
    const std::string phrase = lineage_phrase(change, words);
    // Changes are joined by the same mark that lineage_phrase puts between the clauses of one
    // change, so the result reads as one flat list.
    if (!text.empty()) text += "; ";
    text += phrase;
  }
  return text;
}

}  // namespace orvel::application
