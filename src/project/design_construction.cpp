// The stored form of a tier's construction and its points.

#include <numbers>
#include <variant>

#include "project/detail/design_parts.hpp"
#include "project/detail/field_readers.hpp"
#include "project/detail/json_members.hpp"

namespace orvel::project::detail {

namespace {

// A JSON integer (never one written with a decimal point) below 2^32.
std::optional<std::uint32_t> reference_number(const Json& object, std::string_view key) {
  // An empty result stands for an unusable number; parse_meet turns it into the refusal of the
  // whole point.
  return unsigned_32(object, key);
}

}  // namespace

// The angle in radians between two neighbouring notches. A gear of 0 or 1 counts as one notch, so
// the step is a full turn and the division cannot be by zero. For a gear of 96 it is 2π / 96,
// about 0.0654. listed_from_json applies the same rule when it counts a turn in notches.
double index_step(std::uint32_t gear) noexcept {
  const double count = gear >= 2 ? static_cast<double>(gear) : 1.0;
  return 2.0 * std::numbers::pi / count;
}

// The "kind" member is written even for the two ends of a between point, because parse_meet
// refuses an object without it.
Json meet_json(const domain::MeetPoint& meet) {
  Json facets = Json::array();
  for (const domain::FacetReference& reference : meet.facets) {
    Json object = Json::object();
    object["tier_id"] = reference.tier_id.to_string();
    object["index"] = reference.index;
    object["gear"] = reference.gear;
    facets.push_back(std::move(object));
  }
  Json object = Json::object();
  object["kind"] = "meet";
  object["facets"] = std::move(facets);
  return object;
}

// Each point is written under a "kind" word that parse_construction uses to choose its branch, so
// a new point type needs a matching branch in both functions.
Json construction_json(const domain::Construction& construction) {
  Json points = Json::array();
  for (const domain::ConstructionPoint& point : construction.points) {
    if (const auto* meet = std::get_if<domain::MeetPoint>(&point)) {
      points.push_back(meet_json(*meet));
    } else if (const auto* between = std::get_if<domain::BetweenPoint>(&point)) {
      Json object = Json::object();
      object["kind"] = "between";
      object["from"] = meet_json(between->from);
      object["to"] = meet_json(between->to);
      object["ratio"] = between->ratio;
      points.push_back(std::move(object));
    } else {
      // std::get throws std::bad_variant_access when the point holds another alternative, so this
      // last branch relies on the two tests above having ruled out the rest.
      const auto& fixed = std::get<domain::FixedPoint>(point);
      Json object = Json::object();
      object["kind"] = "fixed";
      object["position"] = Json::array({fixed.x, fixed.y, fixed.z});
      points.push_back(std::move(object));
    }
  }
  Json object = Json::object();
  object["kind"] = domain::token(construction.kind);
  object["points"] = std::move(points);
  // Widened to a 64-bit integer so that it is stored as a JSON integer, the one number kind
  // parse_construction takes here.
  object["branch"] = static_cast<std::int64_t>(construction.branch);
  // Left out unless held; the reader treats a missing state and "follows" alike.
  if (construction.held) object["state"] = "held";
  return object;
}

// Reads one meet, either a point of its own or an end of a between point. A wrong shape gives
// invalid_construction_point with the caller's subject, while a bad tier id passes on the error of
// parse_id.
base::Expected<domain::MeetPoint> parse_meet(const Json& value, std::string_view subject) {
  const auto bad_point = [&] {
    return failure<domain::MeetPoint>("invalid_construction_point", std::string(subject));
  };
  if (!value.is_object()) return bad_point();
  const auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string() || kind->get_ref<const std::string&>() != "meet") {
    return bad_point();
  }
  const auto facets = value.find("facets");
  // The size test comes before the loop, which indexes the array from 0 to 2 without further
  // checks. Two or four facets are refused.
  if (facets == value.end() || !facets->is_array() || facets->size() != 3) return bad_point();
  domain::MeetPoint meet;
  for (std::size_t i = 0; i < 3; ++i) {
    const Json& element = (*facets)[i];
    if (!element.is_object()) return bad_point();
    const auto index = reference_number(element, "index");
    const auto gear = reference_number(element, "gear");
    if (!index || !gear) return bad_point();
    const auto found = element.find("tier_id");
    // A missing member is handed over as null, since the end iterator must not be dereferenced;
    // the verdict is then left to parse_id.
    const auto tier_id =
        parse_id<base::TierIdTag>(found == element.end() ? Json() : *found, "construction.tier_id");
    if (!tier_id) return std::unexpected(tier_id.error());
    meet.facets[i] = domain::FacetReference{*tier_id, *index, *gear};
  }
  return meet;
}

// Faults in the frame (kind, points, branch, state) give invalid_construction, and faults inside a
// point give invalid_construction_point. An empty points array yields a construction with no
// points. The first fault ends the read.
base::Expected<domain::Construction> parse_construction(const Json& value,
                                                        std::string_view subject) {
  const auto bad = [&] {
    return failure<domain::Construction>("invalid_construction", std::string(subject));
  };
  const auto bad_point = [&] {
    return failure<domain::Construction>("invalid_construction_point", std::string(subject));
  };
  if (!value.is_object()) return bad();
  domain::Construction construction;

  const auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) return bad();
  const auto parsed_kind = domain::parse_construction_kind(kind->get_ref<const std::string&>());
  if (!parsed_kind) return bad();
  construction.kind = *parsed_kind;
  const auto points = value.find("points");
  if (points == value.end() || !points->is_array()) return bad();

  // A missing branch keeps the value a new Construction starts with, but a branch that is present
  // as null is refused, because null is not an integer.
  if (const auto branch = value.find("branch"); branch != value.end()) {
    // Only a JSON integer: 1.0 is refused like "1".
    if (!branch->is_number_integer()) return bad();
    // The range -1 to 1 makes the narrowing to int8_t below lossless: -1, 0 and 1 pass, 2 is
    // refused.
    const auto number = whole_in(*branch, -1, 1);
    if (!number) return bad();
    construction.branch = static_cast<std::int8_t>(*number);
  }
  if (const auto state = value.find("state"); state != value.end()) {
    if (!state->is_string()) return bad();
    const auto& text = state->get_ref<const std::string&>();
    if (text == "held") {
      construction.held = true;
    } else if (text != "follows") {
      return bad();
    }
  }

  for (const Json& element : *points) {
    if (!element.is_object()) return bad_point();
    const auto point_kind = element.find("kind");
    if (point_kind == element.end() || !point_kind->is_string()) return bad_point();
    const auto& text = point_kind->get_ref<const std::string&>();
    if (text == "between") {
      const auto from_member = element.find("from");
      // A missing end becomes null, which parse_meet refuses because it is not an object.
      const auto from = parse_meet(from_member == element.end() ? Json() : *from_member, subject);
      if (!from) return std::unexpected(from.error());
      const auto to_member = element.find("to");
      const auto to = parse_meet(to_member == element.end() ? Json() : *to_member, subject);
      if (!to) return std::unexpected(to.error());
      const auto ratio = element.find("ratio");
      // Any JSON number will do here, so 1 is read as well as 0.5, unlike the branch above.
      if (ratio == element.end() || !ratio->is_number()) return bad_point();
      construction.points.emplace_back(domain::BetweenPoint{*from, *to, ratio->get<double>()});
    } else if (text == "fixed") {
      const auto position = element.find("position");
      if (position == element.end() || !position->is_array() || position->size() != 3) {
        return bad_point();
      }
      // Tested before the conversions below, because get<double> on a string or null throws, and
      // the fault would then surface as a schema error instead of a point error.
      for (const Json& coordinate : *position) {
        if (!coordinate.is_number()) return bad_point();
      }
      construction.points.emplace_back(domain::FixedPoint{(*position)[0].get<double>(),
                                                          (*position)[1].get<double>(),
                                                          (*position)[2].get<double>()});
    } else if (text == "meet") {
      const auto meet = parse_meet(element, subject);
      if (!meet) return std::unexpected(meet.error());
      construction.points.emplace_back(*meet);
    } else {
      return bad_point();
    }
  }
  return construction;
}

}  // namespace orvel::project::detail
