// The machine profiles document: pins written and read, kept members written
// back, and the legacy profile list migrated.

#include "project/detail/machine_profiles_document.hpp"

#include <limits>
#include <set>
#include <string>

#include "project/detail/field_readers.hpp"

namespace orvel::project {

namespace {

using document::Json;
namespace m = orvel::machine;

// Turns machine profiles into their JSON document and back, with two ways in:
// parse_machine_profiles for the present schema and migrate_legacy_machine_profiles for the older
// profile list. Both read configurations through parse_machine_configuration, which can keep one
// it does not understand as text; migration refuses such a one. Foreseen refusals come back as
// Expected errors, while a wrongly typed member may throw a Json exception that the parsers let
// through. preserve_machine_profiles_unknowns works on an already written document and pairs its
// pins with those of the kept text, so that unknown members can be carried over.
const std::set<std::string>& configuration_keys() {
  static const std::set<std::string> keys{
      "cheater_control_class", "exact_set_policy",    "gear_count",
      "hash_schema",           "index_zero_identity", "protractor_display_rounding",
      "winding_export_policy"};
  return keys;
}

// Raises the library's own exception type, so a bad unsigned number travels the same way as text
// of the wrong type and the handlers for Json::exception catch both.
[[noreturn]] void wrong_type(const char* what) {
  throw Json::type_error::create(302, what, static_cast<const Json*>(nullptr));
}

// An unsigned member that must fit `Max`. A negative, fractional or too large
// number would otherwise be wrapped or cut by the JSON library into another
// value and read as if the file had said it.
template <class Unsigned>
Unsigned read_unsigned(const Json& object, const char* key, Unsigned fallback) {
  const auto found = object.find(key);
  // Only an absent key takes the fallback. Null, text and even 96.0 end in wrong_type.
  if (found == object.end()) return fallback;
  const Json& value = *found;
  // The parser holds non-negative numbers as unsigned, but a value built from a signed C++ integer
  // is held as signed, so both kinds are tested.
  if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    const auto number = value.get<std::uint64_t>();
    // Compared in 64 bits before narrowing: for a 32-bit member, 4294967296 is refused instead of
    // turning into 0.
    if (number <= std::numeric_limits<Unsigned>::max()) return static_cast<Unsigned>(number);
  }
  wrong_type(key);
}

// The fallback covers a missing key only. The library throws when the key holds something other
// than text, and also when `object` is not an object.
std::string read_text(const Json& object, const char* key, std::string fallback = {}) {
  return object.value(key, std::move(fallback));
}

Json configuration_json(const m::StoredConfiguration& stored) {
  // A preserved configuration is written from the text it was read as, so members and tokens not
  // understood here come back. Text that is not JSON makes the parse throw.
  if (const auto* preserved = std::get_if<m::PreservedConfiguration>(&stored)) {
    return Json::parse(preserved->json_text);
  }
  const auto& c = std::get<m::Configuration>(stored);
  Json out = Json::object();
  out["cheater_control_class"] = m::token(c.cheater_control_class);
  out["exact_set_policy"] = m::token(c.exact_set_policy);
  out["gear_count"] = c.gear_count;
  out["hash_schema"] = c.hash_schema;
  out["index_zero_identity"] = m::token(c.index_zero_identity);
  out["protractor_display_rounding"] = m::token(c.protractor_display_rounding);
  out["winding_export_policy"] = m::token(c.winding_export_policy);
  return out;
}

Json event_json(const m::AlignmentEvent& e) {
  Json out = Json::object();
  out["alignment_event_id"] = e.alignment_event_id.to_string();
  out["configuration_revision_id"] = e.configuration_revision_id.to_string();
  out["checklist_schema"] = e.checklist_schema;
  out["outcome"] = m::token(e.outcome);
  out["recorded_at"] = e.recorded_at;
  out["notes"] = e.notes;
  Json results = Json::array();
  for (const auto& r : e.checklist_results) {
    Json result = Json::object();
    result["step"] = r.step;
    result["outcome"] = m::token(r.outcome);
    results.push_back(std::move(result));
  }
  out["checklist_results"] = std::move(results);
  return out;
}

// Serves both the event and its checklist results, which each hold an `outcome` member. A missing
// one is read as empty text, so the verdict on it is the token parser's.
base::Expected<m::AlignmentOutcome> read_outcome(const Json& object) {
  const auto outcome = m::parse_alignment_outcome(read_text(object, "outcome"));
  if (!outcome) return failure<m::AlignmentOutcome>("invalid_machine_alignment_outcome", "");
  return *outcome;
}

// Stops at the first id or outcome that fails, so one bad checklist result refuses the event and,
// through parse_machine_pin, the whole pin.
base::Expected<m::AlignmentEvent> parse_event(const Json& object) {
  m::AlignmentEvent event;
  auto id = parse_id<base::MachineAlignmentEventIdTag>(object.value("alignment_event_id", Json()),
                                                       "machine.alignment_event_id");
  if (!id) return std::unexpected(std::move(id.error()));
  event.alignment_event_id = *id;
  auto revision = parse_id<base::MachineConfigurationRevisionIdTag>(
      object.value("configuration_revision_id", Json()), "machine.configuration_revision_id");
  if (!revision) return std::unexpected(std::move(revision.error()));
  event.configuration_revision_id = *revision;
  auto outcome = read_outcome(object);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  event.outcome = *outcome;
  // An event without this member takes alignment_checklist_schema, whereas a missing time or
  // missing notes become empty text.
  event.checklist_schema =
      read_text(object, "checklist_schema", std::string(m::alignment_checklist_schema));
  event.recorded_at = read_text(object, "recorded_at");
  event.notes = read_text(object, "notes");
  for (const Json& element : object.value("checklist_results", Json::array())) {
    auto result_outcome = read_outcome(element);
    if (!result_outcome) return std::unexpected(std::move(result_outcome.error()));
    event.checklist_results.push_back({read_text(element, "step"), *result_outcome});
  }
  return event;
}

// The first element of `list` whose `key` text equals `text`, or null.
const Json* first_with(const Json& list, const char* key, const std::string& text) {
  for (const Json& element : list) {
    if (read_text(element, key) == text) return &element;
  }
  return nullptr;
}

// The kept pin is the base and the fresh one is laid over it. Two parts are then rebuilt by hand:
// the configuration, so that members of an earlier one do not linger, and the events, which have
// to be paired by id.
Json merge_kept_pin(const Json& kept, const Json& fresh) {
  Json merged = kept;
  document::overlay_object(merged, fresh);
  // A configuration is written whole (an unreadable one as it was read), so
  // a member the fresh one lacks belongs to another configuration.
  const auto fresh_configuration = fresh.find("configuration");
  const auto configuration = merged.find("configuration");
  if (fresh_configuration != fresh.end() && fresh_configuration->is_object() &&
      configuration != merged.end() && configuration->is_object()) {
    // Copies only the keys that the fresh configuration has as well. If the kept one held
    // `gear_count` and `x` and the fresh one only `gear_count`, then `x` is dropped.
    Json trimmed = Json::object();
    for (auto member = configuration->begin(); member != configuration->end(); ++member) {
      if (fresh_configuration->contains(member.key())) trimmed[member.key()] = *member;
    }
    *configuration = std::move(trimmed);
  }
  // Walks the fresh events, so their order and number win: an event removed since the load does
  // not return, and one with a known id is laid over its kept copy.
  Json events = Json::array();
  // Needs a name of its own because first_with returns a pointer into it.
  const Json kept_events = kept.value("alignment_event_copies", Json::array());
  for (const Json& event : fresh.value("alignment_event_copies", Json::array())) {
    const Json* old =
        first_with(kept_events, "alignment_event_id", read_text(event, "alignment_event_id"));
    if (old != nullptr) {
      Json copy = *old;
      document::overlay_object(copy, event);
      events.push_back(std::move(copy));
    } else {
      events.push_back(event);
    }
  }
  merged["alignment_event_copies"] = std::move(events);
  return merged;
}

// Decides whether the kept active pin may lend its members to the fresh one. Two different machine
// ids rule it out, but a null id on either side does not. After that, either the revisions must
// agree or the snapshot must have been bound to a machine since.
bool same_active_pin(const Json& kept, const Json& fresh) {
  const Json kept_machine = kept.value("machine_id", Json());
  const Json fresh_machine = fresh.value("machine_id", Json());
  const bool machines_agree =
      kept_machine.is_null() || fresh_machine.is_null() || kept_machine == fresh_machine;
  const std::string kept_hash = read_text(kept, "configuration_hash");
  const std::string fresh_hash = read_text(fresh, "configuration_hash");
  // An empty kept hash cannot contradict the fresh one, so the revision alone decides in that
  // case. With a kept hash, both the revision and the hash must match.
  const bool same_revision = read_text(kept, "configuration_revision_id") ==
                                 read_text(fresh, "configuration_revision_id") &&
                             (kept_hash.empty() || kept_hash == fresh_hash);
  // A snapshot that has since been bound to a stored machine keeps its members.
  const bool newly_bound = !fresh_machine.is_null() && kept_machine.is_null() &&
                           !kept_hash.empty() && kept_hash == fresh_hash;
  // The newly bound case does not look at the revision: a null machine before, a machine now and
  // equal, non-empty hashes are enough.
  return machines_agree && (same_revision || newly_bound);
}

// The text of the pin a kept record reads as, without the members this
// version does not know; empty when it does not read.
std::string known_text(const Json& record) {
  // Reading a kept record and writing it again gives it the form machine_pin_json gives a fresh
  // pin, so the two can be compared as text. Empty text marks a record that failed or threw, and
  // no written pin equals it.
  try {
    const auto pin = parse_machine_pin(record);
    return pin ? machine_pin_json(*pin).dump() : std::string();
  } catch (const Json::exception&) {
    return {};
  }
}

// Which kept snapshot each fresh one takes its unknown members from. Several
// snapshots may share a revision, so the revision alone cannot tell them
// apart: a kept snapshot that reads as exactly this one comes first, then the
// one in the same place, then the first of the same revision not yet taken,
// and last the pin that was active, for a pin detached since.
Json merge_kept_snapshots(const Json& kept_list, const Json& kept_active, const Json& fresh) {
  // The reader walked whatever the member held, an object's values too.
  std::vector<Json> kept;
  // `sources` will hold pointers into this vector, so it must not grow once this loop is done.
  for (const Json& record : kept_list) kept.push_back(record);
  std::vector<std::string> kept_known;
  for (const Json& record : kept) kept_known.push_back(known_text(record));
  // Marks the kept records already lent out, so that two fresh snapshots cannot both take the
  // members of one record.
  std::vector<bool> taken(kept_known.size(), false);
  const auto revision_of = [](const Json& record) {
    return read_text(record, "configuration_revision_id");
  };
  // One slot for each fresh snapshot. A slot still null at the end means nothing matched, and the
  // fresh record is written as it stands.
  std::vector<const Json*> sources(fresh.size(), nullptr);
  const auto take = [&](std::size_t place, std::size_t k) {
    taken[k] = true;
    sources[place] = &kept[k];
  };
  // Exact matches are settled for all places before the revision is tried. In a single pass, an
  // edited snapshot early in the list could take the record that a later one matches exactly.
  for (std::size_t place = 0; place < fresh.size(); ++place) {
    const std::string text = fresh[place].dump();
    // The search starts at the snapshot's own place and wraps round: with 3 kept records, place 1
    // tries 1, 2, 0, and place 4 also starts at 1. With no kept records the loop does not run, so
    // the remainder is never taken with zero.
    for (std::size_t k = 0; k < kept_known.size(); ++k) {
      // The same place first, so that twins keep their own members.
      const std::size_t at = (place + k) % kept_known.size();
      if (!taken[at] && kept_known[at] == text) {
        take(place, at);
        break;
      }
    }
  }
  for (std::size_t place = 0; place < fresh.size(); ++place) {
    if (sources[place] != nullptr) continue;
    const std::string revision = revision_of(fresh[place]);
    // The fresh list may be longer than the kept one, so the bound is tested before either vector
    // is indexed.
    if (place < kept.size() && !taken[place] && revision_of(kept[place]) == revision) {
      take(place, place);
      continue;
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
      if (!taken[k] && revision_of(kept[k]) == revision) {
        take(place, k);
        break;
      }
    }
    // The object test comes first because a missing active pin arrives here as null, and reading a
    // member of null throws. This pin has no entry in `taken`, so it may serve more than one
    // snapshot.
    if (sources[place] == nullptr && kept_active.is_object() &&
        revision_of(kept_active) == revision) {
      sources[place] = &kept_active;
    }
  }
  Json snapshots = Json::array();
  // Order and length follow the fresh list, so a snapshot removed since the load stays removed.
  for (std::size_t place = 0; place < fresh.size(); ++place) {
    snapshots.push_back(sources[place] != nullptr ? merge_kept_pin(*sources[place], fresh[place])
                                                  : fresh[place]);
  }
  return snapshots;
}

}  // namespace

// An absent machine id or store is written as an explicit null, which parse_machine_pin reads as
// absent again. The set of keys is therefore the same for every pin.
Json machine_pin_json(const m::FrozenPin& pin) {
  Json out = Json::object();
  out["machine_id"] = pin.machine_id ? Json(pin.machine_id->to_string()) : Json(nullptr);
  out["configuration_revision_id"] = pin.configuration_revision_id.to_string();
  out["configuration_hash"] = pin.configuration_hash;
  out["configuration"] = configuration_json(pin.configuration);
  if (pin.last_known_store) {
    Json store = Json::object();
    store["locator_hint"] = pin.last_known_store->locator_hint;
    store["expected_archive_size"] = pin.last_known_store->expected_archive_size;
    out["last_known_store"] = std::move(store);
  } else {
    out["last_known_store"] = nullptr;
  }
  Json events = Json::array();
  for (const auto& event : pin.alignment_event_copies) events.push_back(event_json(event));
  out["alignment_event_copies"] = std::move(events);
  return out;
}

// Builds the document from the values in `profiles` alone; members unknown to this version come in
// afterwards, through preserve_machine_profiles_unknowns.
Json machine_profiles_json(const m::MachineProfiles& profiles) {
  Json out = Json::object();
  out["schema"] = machine_profiles_schema;
  out["active"] = profiles.active ? machine_pin_json(*profiles.active) : Json(nullptr);
  Json snapshots = Json::array();
  for (const auto& pin : profiles.detached_snapshots) snapshots.push_back(machine_pin_json(pin));
  out["detached_snapshots"] = std::move(snapshots);
  return out;
}

// Has three results: an error for a non-object or for values that fail validation, a
// PreservedConfiguration when the schema, a key or a token is not understood, and a Configuration
// otherwise.
base::Expected<m::StoredConfiguration> parse_machine_configuration(const Json& configuration) {
  using Result = m::StoredConfiguration;
  if (!configuration.is_object()) return failure<Result>("invalid_machine_configuration", "");
  const std::string schema = read_text(configuration, "hash_schema");
  // Keeps the entire object, not just the part that was not understood, since configuration_json
  // writes a preserved configuration from this text alone.
  const auto preserved = [&] {
    return Result(m::PreservedConfiguration{schema, configuration.dump()});
  };
  // Tested before the other members are read, because under another schema they may have other
  // types and reading them would throw.
  if (schema != m::configuration_hash_schema) return preserved();
  // One unknown key is enough to keep the object as text: Configuration has no place for it, and
  // writing the known fields alone would lose it.
  for (const auto& [key, value] : configuration.items()) {
    if (!configuration_keys().contains(key)) return preserved();
  }
  // A missing member takes its default token, while a token that is not recognised leaves the
  // result empty. The five results are judged together further down.
  const auto cheater =
      m::parse_cheater_control_class(read_text(configuration, "cheater_control_class", "none"));
  const auto exact =
      m::parse_exact_set_policy(read_text(configuration, "exact_set_policy", "show_both"));
  const auto zero =
      m::parse_index_zero_identity(read_text(configuration, "index_zero_identity", "zero_marked"));
  const auto rounding = m::parse_protractor_display_rounding(
      read_text(configuration, "protractor_display_rounding", "nearest_tenth_degree"));
  const auto winding = m::parse_winding_export_policy(
      read_text(configuration, "winding_export_policy", "canonical_clockwise"));
  if (!cheater || !exact || !zero || !rounding || !winding) return preserved();
  m::Configuration c;
  c.hash_schema = schema;
  c.cheater_control_class = *cheater;
  c.exact_set_policy = *exact;
  // Unlike an unknown token, a gear count that is not an unsigned 32-bit number does not preserve
  // the configuration but throws from read_unsigned.
  c.gear_count = read_unsigned<std::uint32_t>(configuration, "gear_count", 96);
  c.index_zero_identity = *zero;
  c.protractor_display_rounding = *rounding;
  c.winding_export_policy = *winding;
  if (auto valid = m::validate(c); !valid) return std::unexpected(std::move(valid.error()));
  return Result(c);
}

// Reads the active pin, the detached snapshots and, through known_text, kept records. The first
// failure ends it, and validation waits until the pin is filled.
base::Expected<m::FrozenPin> parse_machine_pin(const Json& object) {
  m::FrozenPin pin;
  const Json machine_id = object.value("machine_id", Json());
  if (!machine_id.is_null()) {
    auto id = parse_id<base::MachineIdTag>(machine_id, "machine.machine_id");
    if (!id) return std::unexpected(std::move(id.error()));
    pin.machine_id = *id;
  }
  auto revision = parse_id<base::MachineConfigurationRevisionIdTag>(
      object.value("configuration_revision_id", Json()), "machine.configuration_revision_id");
  if (!revision) return std::unexpected(std::move(revision.error()));
  pin.configuration_revision_id = *revision;
  pin.configuration_hash = read_text(object, "configuration_hash");
  auto configuration = parse_machine_configuration(object.value("configuration", Json::object()));
  if (!configuration) return std::unexpected(std::move(configuration.error()));
  pin.configuration = std::move(*configuration);
  const Json store = object.value("last_known_store", Json());
  // Missing and null both mean that no store is known, as the default given above is itself a
  // null.
  if (!store.is_null()) {
    pin.last_known_store =
        m::LastKnownStore{read_text(store, "locator_hint"),
                          read_unsigned<std::uint64_t>(store, "expected_archive_size", 0)};
  }
  for (const Json& element : object.value("alignment_event_copies", Json::array())) {
    auto event = parse_event(element);
    if (!event) return std::unexpected(std::move(event.error()));
    pin.alignment_event_copies.push_back(std::move(*event));
  }
  // The structure is checked for every pin, the full rules only where can_validate accepts the
  // configuration. check_pins in the archive writer applies the same pair before a save.
  if (auto valid = m::validate_structure(pin); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  if (m::can_validate(pin.configuration)) {
    if (auto valid = m::validate(pin); !valid) return std::unexpected(std::move(valid.error()));
  }
  return pin;
}

// A missing or null `active` leaves the active pin unset. One pin that fails, active or detached,
// refuses the whole document.
base::Expected<m::MachineProfiles> parse_machine_profiles(const Json& document) {
  if (read_text(document, "schema") != machine_profiles_schema) {
    return failure<m::MachineProfiles>("unsupported_machine_profiles_document", "");
  }
  m::MachineProfiles profiles;
  const auto active = document.find("active");
  if (active != document.end() && !active->is_null()) {
    auto pin = parse_machine_pin(*active);
    if (!pin) return std::unexpected(std::move(pin.error()));
    profiles.active = std::move(*pin);
  }
  for (const Json& element : document.value("detached_snapshots", Json::array())) {
    auto pin = parse_machine_pin(element);
    if (!pin) return std::unexpected(std::move(pin.error()));
    profiles.detached_snapshots.push_back(std::move(*pin));
  }
  return profiles;
}

// `document` comes in as freshly written and is replaced only as the last step, so after a failure
// it still holds what the caller passed.
base::Expected<void> preserve_machine_profiles_unknowns(Json& document,
                                                        std::string_view kept_text) {
  // Kept text that is not JSON and a member of the wrong type within it both throw a Json
  // exception, and both end in the one error code below.
  try {
    Json kept = Json::parse(kept_text);
    Json fresh = document;
    if (kept.is_object() && fresh.is_object()) {
      const auto kept_active = kept.find("active");
      const auto fresh_active = fresh.find("active");
      if (kept_active != kept.end() && fresh_active != fresh.end() && kept_active->is_object() &&
          fresh_active->is_object()) {
        // For the same pin, the kept members are folded into the fresh one. For another pin, the
        // kept one is overwritten first, so that the final overlay does not mix the members of two
        // pins.
        if (same_active_pin(*kept_active, *fresh_active)) {
          *fresh_active = merge_kept_pin(*kept_active, *fresh_active);
        } else {
          *kept_active = *fresh_active;
        }
      }
      fresh["detached_snapshots"] =
          merge_kept_snapshots(kept.value("detached_snapshots", Json::array()),
                               kept.value("active", Json()),
                               fresh.value("detached_snapshots", Json::array()));
    }
    // By now the fresh pins have taken up their kept members, so the kept document can serve as
    // the base with `fresh` laid over it.
    document::overlay_object(kept, fresh);
    document = std::move(kept);
  } catch (const Json::exception&) {
    return failure("invalid_unknown_field", "");
  }
  return {};
}

// Makes each legacy profile a pin without a machine id and with a newly computed hash. The
// selected one becomes active, the others become detached snapshots in the order of the list, and
// one bad profile refuses them all.
base::Expected<m::MachineProfiles> migrate_legacy_machine_profiles(
    const Json& document, std::vector<base::Diagnostic>& warnings) {
  using Result = m::MachineProfiles;
  if (read_text(document, "schema") != legacy_machine_profiles_schema) {
    return failure<Result>("unsupported_machine_profiles_document", "");
  }
  // The id is kept as written beside its pin, because the selection is compared with that text and
  // not with the parsed id.
  std::vector<std::pair<std::string, m::FrozenPin>> pins;
  for (const Json& profile : document.value("profiles", Json::array())) {
    const std::string text = read_text(profile, "profile_id");
    const auto id = base::MachineConfigurationRevisionId::parse(text);
    if (!id) return failure<Result>("invalid_legacy_machine_profile_id", text);
    Json configuration = profile.value("configuration", Json::object());
    // Replaces any schema the profile held, since under another one the configuration would only
    // be preserved and could not be hashed. A null configuration becomes an object here; text, a
    // number or an array throws.
    configuration["hash_schema"] = m::configuration_hash_schema;
    auto read = parse_machine_configuration(configuration);
    if (!read) return std::unexpected(std::move(read.error()));
    const auto* known = std::get_if<m::Configuration>(&*read);
    // An unknown key or token gives a preserved configuration. A pin made here needs a hash
    // computed from a known one, so the profile is refused.
    if (known == nullptr) return failure<Result>("invalid_legacy_machine_profile", "");
    auto hash = m::configuration_hash(*known);
    if (!hash) return std::unexpected(std::move(hash.error()));
    m::FrozenPin pin;
    pin.configuration_revision_id = *id;
    pin.configuration_hash = std::move(*hash);
    pin.configuration = *known;
    pins.emplace_back(text, std::move(pin));
  }
  Result profiles;
  // Returning here also makes sure that index 0 exists when the first profile is chosen below.
  if (pins.empty()) return profiles;
  const std::string selected_text = read_text(document, "selected_profile_id");
  // The list's size stands for "not found". It is part of the loop condition too, so the search
  // ends at the first match.
  std::size_t selected = pins.size();
  if (!selected_text.empty()) {
    for (std::size_t i = 0; i < pins.size() && selected == pins.size(); ++i) {
      if (pins[i].first == selected_text) selected = i;
    }
  }
  // Reached when nothing was selected or the selection names no profile in the list. The first
  // profile is then used, with a warning only if there were others to choose from.
  if (selected == pins.size()) {
    selected = 0;
    if (pins.size() >= 2) {
      warnings.push_back(warning("project_legacy_machine_profile_selected_by_order", ""));
    }
  }
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (i == selected) {
      profiles.active = std::move(pins[i].second);
    } else {
      profiles.detached_snapshots.push_back(std::move(pins[i].second));
    }
  }
  return profiles;
}

}  // namespace orvel::project
