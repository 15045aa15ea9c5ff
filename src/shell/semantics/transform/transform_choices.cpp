// The choice lists of the transform settings with a fixed set of values,
// filled with the session's gear lines and target gear, and the matching of
// a typed value against them by key or label.
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/base.hpp"
#include "domain/display.hpp"
#include "shell/semantics/transform/transform_settings.hpp"
#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell {
namespace {

using detail::Choice;
using Tables = std::map<std::string, std::vector<Choice>, std::less<>>;

constexpr std::string_view en_dash = "\u2013";

// The key is what a setting stores and a typed value is matched with; the degrees only produce the
// label and description. Both must state the same step.
struct RoundStep {
  std::string_view key;
  double degrees;
};

constexpr std::array<RoundStep, 5> round_steps{
    {{"0.5", 0.5}, {"0.25", 0.25}, {"0.1", 0.1}, {"0.05", 0.05}, {"0.01", 0.01}}};

// Labels left empty are filled from the gear when the list is copied out.
const Tables& tables() {
  // Built on the first call and shared afterwards, so `choices` fills in the braces on a copy.
  // Only {zero}, {quarter}, {target} and {range} are replaced; another name in braces would reach
  // the user as written. Keys must be lower case, because `choice_key` lowers the typed value but
  // not the key.
  static const Tables built{
      {"setLine",
       {{"zero", "", "L lies along the {zero} line."},
        {"quarter", "", "L lies along the {quarter} line."}}},
      {"setPolicy",
       {{"between", "Between notches",
         "Every facet keeps its place; some fall between the notches of gear {target}, which it cannot set; "
         "locked points are solved again."},
        {"nearest", "Nearest notch",
         "Every facet moves to its nearest notch; locked points are solved again."}}},
      {"setHalf",
       {{"whole", "Whole design", "Rotates every facet."},
        {"crown", "Crown", "Rotates the crown and the table."},
        {"pavilion", "Pavilion", "Rotates the pavilion and the culet."}}},
      {"keepOutline",
       {{"on", "Keep the outline", "Allows only the turns at which the outline repeats."},
        {"off", "Let it change", "Any turn."}}},
      {"centerX",
       {{"on", "On", "Moves it along the {zero} line until the center is on the {quarter} line."},
        {"off", "Off", "Leaves it where it is along the {zero} line."}}},
      {"centerY",
       {{"on", "On", "Moves it along the {quarter} line until the center is on the {zero} line."},
        {"off", "Off", "Leaves it where it is along the {quarter} line."}}},
      {"centerZ",
       {{"on", "On", "Moves the stone along the dop axis until the center is at height 0."},
        {"off", "Off", "Leaves its height."}}},
      {"setCenterOn",
       {{"bounds", "Middle",
         "Halfway between the stone's farthest points along each axis (GemCad's (max+min)/2); differs from the "
         "center of mass on an uneven stone."},
        {"volume", "Center of mass", "The center of the stone's volume."},
        {"point", "Typed point", "A point you type."},
        {"meet", "A meet",
         "A meet of the stone: Next meet and Previous meet step through them, or click one in the viewport."}}},
      {"setReason",
       {{"material", "Another material",
         "The angles for a stone of another RI; Apply makes the target RI the design's RI{range}."},
        {"proportions", "Proportions",
         "A higher or lower crown or pavilion in the same material; the design's RI is kept."}}},
      {"setMirror",
       {{"zero", "", "Mirrors across the {zero} line."},
        {"quarter", "", "Mirrors across the {quarter} line."}}},
      {"setImage",
       {{"mirror", "Mirror", "The other half is the kept half's mirror image."},
        {"axis", "Through the axis",
         "The other half is the kept half rotated 180\u00b0 about the axis (for rhomboids; GemCad's Flip "
         "reflection)."}}},
      {"keepHalf",
       {{"positive", "", "Keeps one half; a mirror line, once chosen, names it by its index."},
        {"negative", "",
         "Keeps the other half; a mirror line, once chosen, names it by its index."}}},
  };
  return built;
}

// Stands in for the "setHalf" list when angles are rounded. Its keys equal those of that list, so
// only the wording depends on the kind.
const std::vector<Choice>& round_halves() {
  static const std::vector<Choice> halves{{"whole", "Whole design", "Rounds every tier."},
                                          {"crown", "Crown", "Rounds the crown's tiers."},
                                          {"pavilion", "Pavilion", "Rounds the pavilion's tiers."}};
  return halves;
}

void replace_all(std::string& text, std::string_view placeholder, std::string_view by) {
  // The search resumes behind the inserted text, so a replacement that contains the placeholder is
  // not expanded again. The placeholder must not be empty, since an empty one is found at every
  // position and the loop would not end.
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + by.size())) {
    text.replace(at, placeholder.size(), by);
  }
}

// Lowers ASCII letters only, whatever the C locale. The bytes of UTF-8 characters such as the
// degree sign pass through unchanged.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<Choice> step_choices() {
  std::vector<Choice> list;
  for (const RoundStep& step : round_steps) {
    std::string label =
        domain::display::shown(domain::display::Quantity::angle, step.degrees, '.') + "\u00b0";
    // Composed while `label` still holds its text; the next statement moves it away.
    std::string description = "Each angle to the nearest multiple of " + label + ".";
    list.push_back({std::string(step.key), std::move(label), std::move(description)});
  }
  return list;
}

}  // namespace

namespace detail {

// The flag given to the domain is true for the quarter line and false for the zero line.
std::string line_text(std::uint32_t gear, IndexLine line) {
  return domain::line_indexes_text(gear, line == IndexLine::quarter, '.', en_dash);
}

}  // namespace detail

// Collects what `choices` and `choice_key` need, so that they read neither the settings nor the
// design themselves.
ChoiceFacts choice_facts(const TransformSettings& settings, std::uint32_t gear, TransformKind kind,
                         const domain::Design* design, NumericLocale locale) {
  ChoiceFacts facts;
  facts.gear = gear;
  // A gear of 0 in the settings means that no target is chosen, and the current gear stands in:
  // with gear 96, a setting of 0 gives target 96 and a setting of 80 gives 80.
  facts.target_gear = settings.gear != 0 ? settings.gear : gear;
  facts.policy = settings.policy;
  facts.mirror_set = settings.mirror.has_value();
  // Meaningful only while `mirror_set` is true; the zero line is just a filler otherwise.
  facts.mirror_line = settings.mirror.value_or(IndexLine::zero);
  facts.kind = kind;
  // Other kinds leave both reference lists empty and the range flag at its default, which spares
  // them the walk over the tiers.
  if (kind == TransformKind::tangent_ratio) {
    facts.crown_references = reference_choices(design, authoring::DesignHalf::crown, locale);
    facts.pavilion_references = reference_choices(design, authoring::DesignHalf::pavilion, locale);
    facts.has_ri_range = design != nullptr && design->designed_ri_range.has_value();
  }
  return facts;
}

std::vector<Choice> choices(std::string_view name, const ChoiceFacts& facts) {
  // These three lists are not in the tables: the steps are formatted from numbers, and the
  // references come from the design through the facts.
  if (name == "setStep") return step_choices();
  if (name == "setCrownReference") return facts.crown_references;
  if (name == "setPavilionReference") return facts.pavilion_references;
  const Tables& all = tables();
  const auto found = all.find(name);
  // An unknown name is no error: `choice_key` takes the empty list to mean that the setting has no
  // fixed values.
  if (found == all.end()) return {};
  // A copy, since the loop below rewrites labels and descriptions and the static lists must keep
  // their placeholders for the next call.
  std::vector<Choice> list = name == "setHalf" && facts.kind == TransformKind::round_angles
                                 ? round_halves()
                                 : found->second;

  const std::string zero = detail::line_text(facts.gear, IndexLine::zero);
  const std::string quarter = detail::line_text(facts.gear, IndexLine::quarter);
  const std::string target = detail::count_text(facts.target_gear);
  for (Choice& choice : list) {
    replace_all(choice.description, "{zero}", zero);
    replace_all(choice.description, "{quarter}", quarter);
    replace_all(choice.description, "{target}", target);
    // The sentence must read well both ways: it ends "the design's RI and clears its range." when
    // the design has a range, and "the design's RI." when it has none.
    replace_all(choice.description, "{range}", facts.has_ri_range ? " and clears its range" : "");
    // The key alone decides, whichever list it is in, so a new choice keyed "zero" or "quarter"
    // would have its own label overwritten.
    if (choice.key == "zero" || choice.key == "quarter") {
      choice.label = "The " + (choice.key == "zero" ? zero : quarter) + " line";
    } else if (name == "keepHalf") {
      if (facts.mirror_set) {
        // The halves are named by the ends of the line across the mirror.
        const auto ends = domain::line_ends(facts.gear, facts.mirror_line == IndexLine::zero);
        // The first end names the positive half and the second the negative one. A mirror along
        // the zero line separates the two ends of the quarter line, which is why the opposite line
        // is asked for above.
        const std::string index = domain::index_text(ends[choice.key == "positive" ? 0 : 1],
                                                     domain::IndexForm::plain, '.');
        choice.label = "Toward index " + index;
        choice.description = "Keeps the half around index " + index + ", on that side of the " +
                             detail::line_text(facts.gear, facts.mirror_line) +
                             " line; the other half is replaced.";
      } else {
        // Without a mirror line there is no index to name, so only the label is filled and the
        // description from the table stays.
        choice.label = choice.key == "positive" ? "One half" : "The other half";
      }
    }
  }
  return list;
}

// Turns a typed value into the key to store, ignoring ASCII case: for "setPolicy", "NEAREST"
// matches a key and "between notches" matches a label, giving "nearest" and "between". An empty
// result means that the list has no such choice; "0.10" for "setStep" is one, because the text is
// compared and not the number.
std::string choice_key(std::string_view name, std::string_view value, const ChoiceFacts& facts) {
  const std::vector<Choice> list = choices(name, facts);
  // With nothing to match against, the value goes back as typed, case included. This also happens
  // for a reference setting whose half offers no tier.
  if (list.empty()) return std::string(value);
  const std::string wanted = lowered(value);
  for (const Choice& choice : list) {
    // The first match wins, so of two tiers with the same label the earlier one is chosen; the
    // other can still be reached by its key.
    if (choice.key == wanted || lowered(choice.label) == wanted) return choice.key;
  }
  return {};
}

// Lists, in design order, the tiers of one half whose angle can set a tangent ratio. The result is
// empty without a design.
std::vector<Choice> reference_choices(const domain::Design* design, authoring::DesignHalf half,
                                      NumericLocale locale) {
  std::vector<Choice> list;
  if (design == nullptr) return list;
  // A half that is neither crown nor pavilion has no side, and then the loop skips every tier.
  const auto side = half == authoring::DesignHalf::crown ? std::optional(domain::FacetSide::crown)
                    : half == authoring::DesignHalf::pavilion
                        ? std::optional(domain::FacetSide::pavilion)
                        : std::nullopt;
  for (const domain::Tier& tier : design->tiers) {
    const double angle = tier.generator.mast_angle_radians;
    // A ratio needs a finite tangent other than zero, which rules out flat tiers (tangent 0) and
    // upright ones (tangent unbounded). The finite test comes first, so the angle comparison does
    // not see a NaN.
    if (tier.kind == domain::TierKind::preform || !side || tier.side != *side ||
        !std::isfinite(angle) || domain::flat_or_upright(angle, 0.0)) {
      continue;
    }
    std::string label = domain::tier_label(tier);
    // The stored radians are shown as degrees in the caller's locale, unlike the rounding steps,
    // which use "." throughout.
    std::string description =
        label + " at " +
        quantities::text(quantities::Quantity::angle, base::degrees(angle), locale) +
        "\u00b0: its angle is the one typed, and every tier of the half follows by the same ratio.";
    // Keyed by the tier's id because labels may repeat. The description already holds its own copy
    // of the label, so moving both is fine.
    list.push_back({tier.id.to_string(), std::move(label), std::move(description)});
  }
  return list;
}

}  // namespace orvel::shell
