// The stored form of a design's lineage: source tier snapshots, stages and
// the words of a few named stage values.

#include <cmath>

#include "base/base.hpp"

#include "project/detail/design_parts.hpp"
#include "project/detail/field_readers.hpp"
#include "project/detail/json_members.hpp"

namespace orvel::project::detail {

namespace {

// Keeps listing order, so entry i here pairs with entry i of listing_fractions; read_source_tier
// joins the two arrays again by position.
Json listing_indexes(const std::vector<domain::ListedIndex>& listing) {
  Json indexes = Json::array();
  for (const domain::ListedIndex& entry : listing) indexes.push_back(entry.index);
  return indexes;
}

// Gives null unless at least one fraction differs from zero, and then gives every fraction, zeros
// included, so the lengths still match. Fractions 0, 0.5 become [0, 0.5], while 0, 0 or an empty
// listing become null. Null loses nothing: the reader then falls back to
// "continuous_azimuth_radians", which source_tier_json writes as zero in that case.
Json listing_fractions(const std::vector<domain::ListedIndex>& listing) {
  bool any = false;
  for (const domain::ListedIndex& entry : listing) any = any || entry.fraction != 0.0;
  if (!any) return Json();
  Json fractions = Json::array();
  for (const domain::ListedIndex& entry : listing) fractions.push_back(entry.fraction);
  return fractions;
}

// A null result means the name has no words and its value can only be a number. The pointer leads
// into the static table of stage_tokens, so callers may hold it without owning it.
const StageWords* words_for(std::string_view name) {
  for (const StageWords& words : stage_tokens()) {
    if (words.name == name) return &words;
  }
  return nullptr;
}

// Carries a failure between the helpers here without tying it to a result type, so one refusal can
// pass from a tier through a stage to parse_lineage, which alone turns it into a base::Expected
// failure.
struct Refusal {
  base::Code code;
  std::string subject;
};

using SourceTierRead = std::expected<domain::SourceTier, Refusal>;

// Divides by `step` when fractions are missing, so it must not be zero; index_step gives 2π over a
// count of at least 1. An element that is no object or has no known side is refused before
// anything else is read.
SourceTierRead read_source_tier(const Json& element, std::string_view subject, double step) {
  if (!element.is_object())
    return std::unexpected(Refusal{"invalid_lineage", std::string(subject)});
  const auto side = parse_side(text_or(element, "side"));
  if (!side) return std::unexpected(Refusal{"invalid_lineage", std::string(subject)});
  domain::SourceTier tier;
  tier.side = *side;
  const Json& indexes = array_or_empty(element, "indexes");
  const Json* fractions = member(element, "fractions");
  // The writer stores null when all fractions are zero, and null takes the fallback branch just as
  // an absent member does.
  if (fractions != nullptr && fractions->is_array()) {
    const std::vector<double> numbers = as_numbers(*fractions);
    // The check must come before the loop, which uses one counter for both arrays. It has a code
    // of its own, so a length mismatch can be told from a malformed tier.
    if (numbers.size() != indexes.size()) {
      return std::unexpected(Refusal{"invalid_index_fractions", std::string(subject)});
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      tier.listing.push_back(domain::ListedIndex{as_u32(indexes[i]), numbers[i]});
    }
  } else {
    // One angle stands for the whole tier here, turned from radians into a share of an index step
    // and given to every index. With gear 96 the step is about 0.06545, so 0.03272 radians reads
    // as a fraction of about 0.5.
    const double fraction = number_or(element, "continuous_azimuth_radians", 0.0) / step;
    for (const Json& index : indexes) {
      tier.listing.push_back(domain::ListedIndex{as_u32(index), fraction});
    }
  }
  tier.stable_key = text_or(element, "stable_key");
  tier.name = text_or(element, "name");
  tier.mast_angle_radians = number_or(element, "mast_angle_radians", 0.0);
  tier.offset = number_or(element, "offset", 0.0);
  return tier;
}

// Stops at the first tier that fails and drops those already read, so a caller gets the full list
// in stored order or none of it. The caller has to check that `array` is an array.
std::expected<std::vector<domain::SourceTier>, Refusal> read_source_tiers(const Json& array,
                                                                          std::string_view subject,
                                                                          double step) {
  std::vector<domain::SourceTier> tiers;
  for (const Json& element : array) {
    auto tier = read_source_tier(element, subject, step);
    if (!tier) return std::unexpected(tier.error());
    tiers.push_back(std::move(*tier));
  }
  return tiers;
}

// An array member that may be absent or null (no entries), else an array.
std::optional<const Json*> optional_array(const Json& object, std::string_view key) {
  // Three outcomes share the return type: no value for a member of the wrong kind, a null pointer
  // for nothing to read, and otherwise the array, still owned by `object`. Callers must test the
  // optional first and the pointer second.
  const Json* value = member(object, key);
  if (value == nullptr || value->is_null()) return nullptr;
  if (!value->is_array()) return std::nullopt;
  return value;
}

// Faults in the stage's own form are refused as "invalid_lineage" with the design's subject, while
// a refusal from a nested source tier keeps its own code. A split that is no object leaves by
// exception instead, past every Refusal check in this path.
std::expected<domain::LineageStage, Refusal> read_stage(const Json& element,
                                                        std::string_view subject, double step) {
  const Refusal bad{"invalid_lineage", std::string(subject)};
  if (!element.is_object()) return std::unexpected(bad);
  const auto kind = domain::parse_lineage_stage_kind(text_or(element, "kind"));
  if (!kind) return std::unexpected(bad);
  domain::LineageStage stage;
  stage.kind = *kind;

  if (const Json* values = member(element, "values"); values != nullptr && !values->is_null()) {
    if (!values->is_object()) return std::unexpected(bad);
    for (const auto& [name, value] : values->items()) {
      if (value.is_string()) {
        // Text is accepted only under a name listed in stage_tokens; under any other name there is
        // no number it could stand for.
        const StageWords* words = words_for(name);
        if (words == nullptr) return std::unexpected(bad);
        std::optional<double> position;
        // The word's place in its row becomes the value, so "pavilion" under "half" is read as
        // 2.0. The loop ends at `count`, not at the array's size, so unused slots cannot match.
        for (std::size_t i = 0; i < words->count; ++i) {
          if (words->words[i] == value.get_ref<const std::string&>()) {
            position = static_cast<double>(i);
          }
        }
        if (!position) return std::unexpected(bad);
        stage.values.emplace_back(name, *position);
      } else if (value.is_number()) {
        // Numbers are taken for every name, even one that has words, and without a range check.
        // stage_json depends on this, since it writes a value that fits no word as a plain number.
        stage.values.emplace_back(name, value.get<double>());
      } else {
        return std::unexpected(bad);
      }
    }
  }
  stage.names = texts_or_empty(element, "names");
  stage.dropped = texts_or_empty(element, "dropped");
  stage.meets_lost_tiers = texts_or_empty(element, "meets_lost_tiers");
  stage.meets_lost_tier_keys = texts_or_empty(element, "meets_lost_tier_keys");

  const auto splits = optional_array(element, "splits");
  if (!splits) return std::unexpected(bad);
  if (*splits != nullptr) {
    for (const Json& split : **splits) {
      if (!split.is_object()) throw SchemaMismatch("a split must be an object");
      stage.splits.push_back(
          domain::TierSplit{text_or(split, "from"), texts_or_empty(split, "to")});
    }
  }
  // Both tier lists follow the same rules, so the loop pairs each key with the stage field it
  // fills. An absent or null list leaves its field empty.
  for (const auto& [key, target] : {std::pair{"tiers_before", &stage.tiers_before},
                                    std::pair{"tiers_after", &stage.tiers_after}}) {
    const auto array = optional_array(element, key);
    if (!array) return std::unexpected(bad);
    if (*array == nullptr) continue;
    auto tiers = read_source_tiers(**array, subject, step);
    // Passed on unchanged rather than replaced by `bad`, so "invalid_index_fractions" from a
    // nested tier reaches the caller.
    if (!tiers) return std::unexpected(tiers.error());
    *target = std::move(*tiers);
  }
  return stage;
}

}  // namespace

// A word's position in its row is the number the stage holds, and both read_stage and stage_json
// rely on it. Reordering a row would make stored words load as different numbers. A new word
// belongs after the existing ones, with the count raised to match, because slots beyond the count
// are neither read nor written.
const std::array<StageWords, 8>& stage_tokens() {
  // A function-local static: built once, safely, on first use.
  static const std::array<StageWords, 8> table{{
      {"half", {"whole", "crown", "pavilion"}, 3},
      {"line", {"zero", "quarter", ""}, 2},
      {"on", {"bounds", "volume", "point"}, 3},
      {"keep", {"negative", "positive", ""}, 2},
      {"point", {"mirror", "axis", ""}, 2},
      {"between", {"nearest", "between", ""}, 2},
      {"outline", {"change", "keep", ""}, 2},
      {"reason", {"material", "proportions", ""}, 2},
  }};
  return table;
}

// Writes the same rotation twice: exactly, one number per index, in "fractions", and as a single
// angle in radians. read_source_tier prefers the array when there is one.
Json source_tier_json(const domain::SourceTier& tier, double step) {
  Json object = Json::object();
  object["stable_key"] = tier.stable_key;
  object["name"] = tier.name;
  object["side"] = domain::side_name(tier.side);
  object["mast_angle_radians"] = tier.mast_angle_radians;
  // Only the first index's fraction goes into the angle, so fractions 0.5 and 0.25 on gear 96 give
  // about 0.0327 radians, half a step. The empty test guards front(), which needs at least one
  // entry.
  object["continuous_azimuth_radians"] =
      tier.listing.empty() ? 0.0 : tier.listing.front().fraction * step;
  object["offset"] = tier.offset;
  object["indexes"] = listing_indexes(tier.listing);
  object["fractions"] = listing_fractions(tier.listing);
  return object;
}

Json stage_json(const domain::LineageStage& stage, double step) {
  Json values = Json::object();
  for (const auto& [name, value] : stage.values) {
    // A word is written only for a whole number inside the row. Under "half", 2.0 becomes
    // "pavilion", while 1.5, -1 and 3 stay numbers, which read_stage accepts as well.
    const StageWords* words = words_for(name);
    // Assigning to an existing key keeps its place and takes the last value.
    if (words != nullptr && value >= 0.0 && std::trunc(value) == value &&
        value < static_cast<double>(words->count)) {
      // The cast relies on the tests above: converting a negative or too large double to an
      // unsigned integer is undefined behaviour.
      values[name] = words->words[static_cast<std::size_t>(value)];
    } else {
      values[name] = value;
    }
  }
  Json splits = Json::array();
  for (const domain::TierSplit& split : stage.splits) {
    Json object = Json::object();
    object["from"] = split.from;
    object["to"] = split.to;
    splits.push_back(std::move(object));
  }
  const auto tiers_json = [step](const std::vector<domain::SourceTier>& tiers) {
    Json array = Json::array();
    for (const domain::SourceTier& tier : tiers) array.push_back(source_tier_json(tier, step));
    return array;
  };
  Json object = Json::object();
  object["kind"] = domain::token(stage.kind);
  object["values"] = std::move(values);
  object["names"] = stage.names;
  object["splits"] = std::move(splits);
  object["dropped"] = stage.dropped;
  object["tiers_after"] = tiers_json(stage.tiers_after);
  // The members written under a condition here are those the reader takes as empty when absent, so
  // leaving them out does not change what is read back. "tiers_after" is written even when empty.
  if (!stage.meets_lost_tiers.empty()) object["meets_lost_tiers"] = stage.meets_lost_tiers;
  if (!stage.meets_lost_tier_keys.empty()) {
    object["meets_lost_tier_keys"] = stage.meets_lost_tier_keys;
  }
  if (!stage.tiers_before.empty()) object["tiers_before"] = tiers_json(stage.tiers_before);
  return object;
}

// The step is computed once and handed down, so all tiers of a lineage, those inside stages
// included, are measured on the same gear.
Json lineage_json(const domain::Lineage& lineage, std::uint32_t gear) {
  const double step = index_step(gear);
  Json source_tiers = Json::array();
  for (const domain::SourceTier& tier : lineage.source_tiers) {
    source_tiers.push_back(source_tier_json(tier, step));
  }
  Json stages = Json::array();
  for (const domain::LineageStage& stage : lineage.stages)
    stages.push_back(stage_json(stage, step));
  Json object = Json::object();
  object["relation"] = domain::token(lineage.relation);
  // A default id means there is none and is stored as null, which parse_lineage skips.
  object["source_design_id"] = lineage.source_design_id == base::DesignId{}
                                   ? Json()
                                   : Json(lineage.source_design_id.to_string());
  object["source_design_key"] = lineage.source_design_key;
  object["source_hash"] = lineage.source_hash;
  object["source_name"] = lineage.source_name;
  object["source_topology_hash"] = lineage.source_topology_hash;
  object["note"] = lineage.note;
  object["source_tiers"] = std::move(source_tiers);
  object["stages"] = std::move(stages);
  return object;
}

// Only "relation" is required; other absent members leave their fields as constructed. Members are
// checked in the order below and the first failure ends the read, so a text with several faults
// reports just one. `gear` matters for tiers stored without fractions, whose angles are divided by
// its step.
base::Expected<domain::Lineage> parse_lineage(const Json& value, std::string_view subject,
                                              std::uint32_t gear) {
  const auto refuse = [](const Refusal& refusal) {
    return failure<domain::Lineage>(refusal.code, refusal.subject);
  };
  const Refusal bad{"invalid_lineage", std::string(subject)};
  if (!value.is_object()) return refuse(bad);
  domain::Lineage lineage;

  const auto relation = value.find("relation");
  if (relation == value.end() || !relation->is_string()) return refuse(bad);
  const auto parsed_relation =
      domain::parse_lineage_relation(relation->get_ref<const std::string&>());
  if (!parsed_relation) return refuse(bad);
  lineage.relation = *parsed_relation;
  // These texts may be absent, but a present one must be a string; null is refused here, unlike
  // for "source_design_id" below.
  for (const auto& [key, target] :
       {std::pair{"source_design_key", &lineage.source_design_key},
        std::pair{"source_hash", &lineage.source_hash},
        std::pair{"source_name", &lineage.source_name},
        std::pair{"source_topology_hash", &lineage.source_topology_hash},
        std::pair{"note", &lineage.note}}) {
    const auto found = value.find(key);
    if (found == value.end()) continue;
    if (!found->is_string()) return refuse(bad);
    *target = found->get<std::string>();
  }
  // Older text held the source file's hash as the bare digits.
  lineage.source_hash = base::prefixed_sha256(lineage.source_hash);

  const double step = index_step(gear);
  // Null is refused at this level, while the tier lists inside a stage accept it as empty.
  if (const auto found = value.find("source_tiers"); found != value.end()) {
    if (!found->is_array()) return refuse(bad);
    auto tiers = read_source_tiers(*found, subject, step);
    if (!tiers) return refuse(tiers.error());
    lineage.source_tiers = std::move(*tiers);
  }
  if (const auto found = value.find("stages"); found != value.end()) {
    if (!found->is_array()) return refuse(bad);
    for (const Json& element : *found) {
      auto stage = read_stage(element, subject, step);
      if (!stage) return refuse(stage.error());
      lineage.stages.push_back(std::move(*stage));
    }
  }
  if (const auto found = value.find("source_design_id");
      found != value.end() && !found->is_null()) {
    const auto id = parse_id<base::DesignIdTag>(*found, "lineage.source_design_id");
    // The error from parse_id is returned as it is, so this failure names the member path and not
    // the design's subject.
    if (!id) return std::unexpected(id.error());
    lineage.source_design_id = *id;
  }
  return lineage;
}

}  // namespace orvel::project::detail
