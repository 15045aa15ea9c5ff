// Words for facets, axes, positions and what a facet would cut.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/word_pieces.hpp"

namespace orvel::shell::terms {

namespace {

// Builds the phrases for facets, axes, points and cuts from design data, each call returning fresh
// text and keeping no state. Facet labels and label parts all go through `label_of`, which picks
// the facet's file name, its tier with the index, or its bare index key. Indexes inside those
// labels take a decimal point in every locale, while axis, angle and coordinate texts follow the
// locale passed in. The helpers in `detail` are shared: the wording of construction points uses
// the tier search and the plain index too.
constexpr std::string_view label_separator = " \u00b7 ";

char decimal_of(NumericLocale locale) noexcept { return locale == NumericLocale::de_de ? ',' : '.'; }

// The space follows the separator here, so callers join items with this text alone.
std::string list_separator_of(NumericLocale locale) {
  return std::string(1, quantities::list_separator(locale)) + " ";
}

// Whether a file's facet name is only the automatic one: the tier's file
// name (or name) followed by the facet's index, or 0 for the gear's count.
bool automatic_name(const domain::Design& design, const domain::Tier& tier, std::uint32_t index,
                    std::string_view name) {
  // The original name wins when there is one, so names built from it still match when the tier's
  // present name differs.
  const std::string_view base = tier.original_name.empty() ? tier.name : tier.original_name;
  // A name equal to the base has no index after it. Leaving here also means `digits` is never
  // empty below, which `digits.front()` needs.
  if (!name.starts_with(base) || name.size() == base.size()) {
    return false;
  }
  const std::string_view digits = name.substr(base.size());
  std::uint32_t value = 0;
  // All of the rest must be one number. With base "P1", "P1x2" has no number to read and "P12a"
  // stops before the end, so both count as real names; so does a number too large for 32 bits.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.front() < '0' || digits.front() > '9') {
    return false;
  }
  // Zero and a full turn are the same notch: on a gear of 96 with base "P1", the facet at index 96
  // is automatic both as "P196" and as "P10".
  return value == index || (value == 0 && index == design.gear.count);
}

// `one` and `many` bring their own leading space and any closing bracket, as in " facet)". Zero
// takes the plural.
std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return base::decimal(count) + std::string(count == 1 ? one : many);
}

}  // namespace

namespace detail {

// Three items read "a, b and c", two read "a and b", one stands alone and an empty list gives
// empty text.
std::string joined_with_and(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      out += i + 1 == items.size() ? " and " : ", ";
    }
    out += items[i];
  }
  return out;
}

// The pointer leads into `design.tiers`, so it holds only while that list is neither changed nor
// destroyed. Null means no tier has the id, which callers must handle.
const domain::Tier* find_tier(const domain::Design& design, const base::TierId& id) noexcept {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) {
      return &tier;
    }
  }
  return nullptr;
}

// The position is worked out on the design's gear count, not the tier's own gear.
std::string plain_index(const domain::Tier& tier, std::uint32_t index, const domain::Design& design) {
  return domain::index_text(domain::index_position(tier, index, design.gear.count), domain::IndexForm::plain, '.');
}

}  // namespace detail

// The axis that is not on the gear needs neither gear nor locale. The others are named by the
// indexes of the line they run along, joined with an en dash.
std::string axis_words(domain::Axis axis, unsigned gear, NumericLocale locale) {
  const domain::FrameAxis frame = domain::frame_axis(axis);
  if (!frame.on_gear) {
    return "height";
  }
  return "along " + domain::line_indexes_text(gear, frame.second_line, decimal_of(locale), "\u2013");
}

std::string direction_label(domain::Axis axis, unsigned gear, NumericLocale locale) {
  const domain::FrameAxis frame = domain::frame_axis(axis);
  std::string out = frame.on_gear
                        ? "Along the " + domain::line_indexes_text(gear, frame.second_line, decimal_of(locale), "\u2013") +
                              " line"
                        : std::string("Height");
  return out + " (GemCad's " + frame.letter + ")";
}

// Walks `frame_axes` just as the coordinate text below does, so the order announced here matches
// the order of the numbers there.
std::string point_order(unsigned gear, NumericLocale locale) {
  std::string out;
  for (domain::Axis axis : domain::frame_axes) {
    out += (out.empty() ? "" : list_separator_of(locale)) + axis_words(axis, gear, locale);
  }
  return out;
}

std::string point_text(double x, double y, double z, unsigned gear, NumericLocale locale) {
  const double values[3] = {x, y, z};
  std::string out;
  // Values and axes are paired by position: x belongs to the first frame axis, y to the second, z
  // to the third. Reordering `frame_axes` without `values` would put numbers on the wrong axes,
  // and a fourth axis would read past the array.
  for (std::size_t i = 0; i < domain::frame_axes.size(); ++i) {
    const domain::Axis axis = domain::frame_axes[i];
    const std::string number = quantities::text(quantities::Quantity::coordinate, values[i], locale);
    const std::string words = axis_words(axis, gear, locale);
    out += i == 0 ? "" : list_separator_of(locale);
    // Gear axes read number first, as in "1.2 along ...", and the height reads words first, as in
    // "height 0.5".
    out += domain::frame_axis(axis).on_gear ? number + " " + words : words + " " + number;
  }
  return out;
}

namespace {

// `position` is asked only when the label shows the index; `tier_name`,
// when not empty, names the tier in place of its label.
template <typename Position>
std::string label_of(const domain::Design& design, const domain::FacetInstance& facet, Position position,
                     std::string_view tier_name = {}) {
  const domain::Tier* tier = detail::find_tier(design, facet.semantic_id.tier_id);
  // A name from the file is shown unless it is the automatic one. That test needs both tier and
  // index, so without either of them the file name stands.
  if (!facet.file_name.empty() &&
      !(tier != nullptr && facet.index && automatic_name(design, *tier, *facet.index, facet.file_name))) {
    return facet.file_name;
  }
  if (tier != nullptr) {
    std::string out = tier_name.empty() ? domain::tier_label(*tier) : std::string(tier_name);
    // A facet without an index is labelled by its tier alone, and `position` is not called.
    if (facet.index) {
      out += std::string(label_separator) +
             domain::index_text(position(*tier, *facet.index), domain::IndexForm::plain, '.');
    }
    return out;
  }
  // With neither a usable name nor a tier in the design, the key is the last thing left to show.
  return facet.semantic_id.index_key;
}

}  // namespace

std::string facet_label(const domain::Design& design, const domain::FacetInstance& facet) {
  return label_of(design, facet, [&](const domain::Tier& tier, std::uint32_t index) {
    return domain::index_position(tier, index, design.gear.count);
  });
}

// The caller's position replaces the one computed from the tier, but the test for an automatic
// file name still uses the facet's own index.
std::string facet_label(const domain::Design& design, const domain::FacetInstance& facet,
                        const domain::IndexPosition& position, std::string_view tier_name) {
  return label_of(design, facet, [&](const domain::Tier&, std::uint32_t) { return position; }, tier_name);
}

FacetLabelParts facet_label_parts(const domain::Design& design, const domain::FacetInstance& facet) {
  return facet_label_parts(design, facet, {});
}

FacetLabelParts facet_label_parts(const domain::Design& design, const domain::FacetInstance& facet,
                                  std::string_view tier_name) {
  const auto at = [&](const domain::Tier& tier, std::uint32_t index) {
    return domain::index_position(tier, index, design.gear.count);
  };
  // The label is filled even when the tier is not found; the other three parts then stay empty.
  // The label may be a file name while the tier and index parts are filled, so it cannot be
  // rebuilt by joining them.
  FacetLabelParts parts{label_of(design, facet, at, tier_name), {}, {}, {}};
  if (const domain::Tier* tier = detail::find_tier(design, facet.semantic_id.tier_id); tier != nullptr) {
    parts.tier_label = tier_name.empty() ? domain::tier_label(*tier) : std::string(tier_name);
    parts.tier_id = tier->id.to_string();
    if (facet.index) {
      parts.index_text = detail::plain_index(*tier, *facet.index, design);
    }
  }
  return parts;
}

// The angle is stored in radians and turned into degrees for display. The index line is left out
// for a facet without one.
std::string facet_tooltip(const domain::Design& design, const domain::FacetInstance& facet, NumericLocale locale) {
  std::string out = "Under the pointer: " + facet_label(design, facet) + "\nAngle " +
                    quantities::text(quantities::Quantity::angle, base::degrees(facet.mast_angle_radians),
                                     locale) +
                    " degrees";
  if (facet.index) {
    out += "\nIndex " + quantities::index_text(domain::IndexPosition{*facet.index, 0.0, design.gear.count}, locale);
  }
  return out;
}

std::string index_text(unsigned index, double fraction, unsigned gear, NumericLocale locale) {
  return domain::index_text(domain::IndexPosition{index, fraction, gear}, domain::IndexForm::noted, decimal_of(locale));
}

std::string tier_kind(const domain::Tier& tier) {
  // The kind is checked before the side, because a preform tier has a side as well and would
  // otherwise be worded as an ordinary tier of the design.
  if (tier.kind == domain::TierKind::preform) {
    return "blank face: temporary, not part of the design";
  }
  switch (tier.side) {
    case domain::FacetSide::pavilion:
      return "pavilion tier";
    case domain::FacetSide::girdle:
      return "girdle tier";
    case domain::FacetSide::table:
      return "table";
    case domain::FacetSide::culet:
      return "culet";
    case domain::FacetSide::temporary:
      return "temporary tier";
    default:
      return "crown tier";
  }
}

// Matches the openings produced by the construction point wording, so a changed opening there must
// be changed here too. Texts such as "fixed point (...)" or "... of the way from ..." match no
// case and come back as they are.
std::string with_article(std::string words) {
  if (words.starts_with("meet of") || words.starts_with("midpoint") || words.starts_with("point ")) {
    return "the " + words;
  }
  if (words.starts_with("corner of")) {
    return "a " + words;
  }
  return words;
}

std::string locked_points(std::size_t count) { return counted(count, " locked point", " locked points"); }

std::string tiers_away(const std::vector<authoring::CutOutcome::Away>& away, const domain::Design& design) {
  std::vector<std::string> names;
  std::uint64_t facets = 0;
  for (const authoring::CutOutcome::Away& item : away) {
    const domain::Tier* tier = detail::find_tier(design, item.tier);
    // A tier no longer in the design is still listed, and its facets still count. Tiers labelled A
    // and B with 8 and 1 facets give "A and B away (9 facets)".
    names.push_back(tier == nullptr ? std::string("a tier") : domain::tier_label(*tier));
    facets += item.facets;
  }
  return detail::joined_with_and(names) + " away (" + counted(facets, " facet)", " facets)");
}

std::string if_locked(const authoring::CutOutcome& outcome, const domain::Design& design) {
  // `cuts` decides first: when it is false, neither the facet count nor the tiers in `away` are
  // mentioned.
  if (!outcome.cuts) {
    return "cuts nothing if locked";
  }
  std::string out = "cuts " + counted(outcome.facets, " facet", " facets");
  if (!outcome.away.empty()) {
    out += " and cuts " + tiers_away(outcome.away, design);
  }
  return out + " if locked";
}

std::string offers_counted(const std::vector<authoring::PickCandidate>& candidates) {
  std::uint64_t keep = 0;
  std::uint64_t nothing = 0;
  std::uint64_t away = 0;
  for (const authoring::PickCandidate& candidate : candidates) {
    // Losing a tier is tested before cutting, so such a candidate is counted once, under "cut a
    // tier away", and the three counts add up to the number of candidates.
    if (!candidate.outcome.away.empty()) {
      ++away;
    } else if (candidate.outcome.cuts) {
      ++keep;
    } else {
      ++nothing;
    }
  }
  std::string out;
  const auto add = [&out](std::uint64_t count, std::string_view words) {
    // Groups with no candidate are dropped, and no candidates at all give empty text. Counts of 3,
    // 0 and 1 read "3 cut and keep every tier, 1 cut a tier away".
    if (count > 0) {
      out += (out.empty() ? "" : ", ") + base::decimal(count) + " " + std::string(words);
    }
  };
  add(keep, "cut and keep every tier");
  add(nothing, "cut nothing");
  add(away, "cut a tier away");
  return out;
}

// Folds 5 and 7 on a gear of 96 read "the 5-fold and 7-fold tiers do not fit 96 evenly". The
// caller has already decided that they do not fit; nothing is tested here.
std::string folds_not_fitting(const std::vector<unsigned>& folds, unsigned gear) {
  std::vector<std::string> names;
  for (unsigned fold : folds) {
    names.push_back(base::decimal(fold) + "-fold");
  }
  return "the " + detail::joined_with_and(names) + (folds.size() == 1 ? " tier does" : " tiers do") + " not fit " +
         base::decimal(gear) + " evenly";
}

// Only a small final "s" takes the bare apostrophe.
std::string possessive(std::string_view name) {
  return std::string(name) + (name.ends_with('s') ? "'" : "'s");
}

std::string move_keeping_depth(bool later, std::string_view name) {
  return std::string(later ? "Move down" : "Move up") + ", keeping " + possessive(name) + " depth";
}

}  // namespace orvel::shell::terms
