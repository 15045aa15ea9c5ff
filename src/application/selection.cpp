// Setting, pruning and carrying the selection.
#include "application/selection.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace orvel::application {
namespace {

// The pointer goes into the vector passed in, so it is good only while that vector is neither
// changed nor destroyed. Null means that no design has this identifier.
const domain::Design* design_with(const std::vector<domain::Design>& designs,
                                  const base::DesignId& id) {
  for (const domain::Design& design : designs) {
    if (design.id == id) return &design;
  }
  return nullptr;
}

bool holds_tier(const domain::Design& design, const base::TierId& id) {
  return std::any_of(design.tiers.begin(), design.tiers.end(),
                     [&](const domain::Tier& tier) { return tier.id == id; });
}

// A facet survives while its design still lays a facet of the same identity
// text; the expansion of each design is made at most once per pruning.
class Survival {
 public:
  // Keeps a reference to the designs, not a copy, so the vector must outlive this object and stay
  // unchanged. The memo below tells designs apart by address and relies on the same thing.
  explicit Survival(const std::vector<domain::Design>& designs) : designs_(designs) {}

  // Each kind of object has its own test: a design by its identifier, a tier by being held in any
  // of the designs, a facet by its design still being there and still laying its identity text. A
  // facet whose design is gone fails before anything is expanded.
  bool survives(const SelectionObject& object) {
    if (const auto* design = std::get_if<base::DesignId>(&object)) {
      return design_with(designs_, *design) != nullptr;
    }
    if (const auto* tier = std::get_if<base::TierId>(&object)) {
      return std::any_of(designs_.begin(), designs_.end(),
                         [&](const domain::Design& design) { return holds_tier(design, *tier); });
    }
    if (const auto* facet = std::get_if<domain::FacetSemanticId>(&object)) {
      const domain::Design* design = design_with(designs_, facet->design_id);
      if (design == nullptr) return false;
      const std::vector<std::string>& texts = texts_of(*design);
      // Binary search needs the order texts_of() sorted by; both use the plain string comparison.
      return std::binary_search(texts.begin(), texts.end(), facet->to_string());
    }
    return true;  // nothing, placements and rough stones are not the Work's designs
  }

 private:
  const std::vector<std::string>& texts_of(const domain::Design& design) {
    // Looked up by address, in a linear pass over the designs expanded so far. A design that no
    // selected facet refers to is never expanded.
    for (auto& [pointer, texts] : expanded_) {
      if (pointer == &design) return texts;
    }
    std::vector<std::string> texts;
    // The shared pointer is held in a local so that the expansion stays alive while its facets are
    // read.
    const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
    for (const domain::FacetInstance& facet : expansion->facets) {
      texts.push_back(facet.semantic_id.to_string());
    }
    std::sort(texts.begin(), texts.end());
    expanded_.emplace_back(&design, std::move(texts));
    // The reference points into expanded_, and a later call that adds another design may move the
    // elements and leave it dangling. survives() uses it up before the next call.
    return expanded_.back().second;
  }

  const std::vector<domain::Design>& designs_;
  std::vector<std::pair<const domain::Design*, std::vector<std::string>>> expanded_;
};

bool is_nothing(const SelectionObject& object) {
  return std::holds_alternative<std::monostate>(object);
}

}  // namespace

// Picking an object again with `extend` makes it primary but neither moves nor repeats its entry.
// With entries [A, B], set(A, extend) leaves [A, B] with A primary, while set(A) without `extend`
// leaves [A].
void SelectionModel::set(SelectionObject object, SelectionSource new_source, bool extend) {
  source = new_source;
  primary = object;
  // Clearing has to come before the check for a duplicate. The other way round, picking an object
  // already in the entries would return early and leave the other entries selected.
  if (!extend) entries.clear();
  if (contains(object)) return;
  entries.push_back(std::move(object));
}

bool SelectionModel::contains(const SelectionObject& object) const {
  return std::any_of(entries.begin(), entries.end(), [&](const SelectionObject& entry) {
    return detail::same_selection(entry, object);
  });
}

void SelectionModel::clear(SelectionSource new_source) {
  source = new_source;
  primary = std::monostate{};
  entries.clear();
}

// Entries keep their order, and the primary object is tested by itself because it need not be
// among them. With entries [A, B, C] and B primary, losing B gives [A, C] with A primary. When
// nothing survives, the primary object stays at its default, nothing; the source is kept in either
// case.
SelectionModel surviving(const std::vector<domain::Design>& designs,
                         const SelectionModel& selection) {
  Survival survival(designs);
  SelectionModel result;
  result.source = selection.source;
  for (const SelectionObject& entry : selection.entries) {
    if (survival.survives(entry)) result.entries.push_back(entry);
  }
  // survives() answers true for nothing, so without the first test an empty primary object would
  // be kept and the first entry would never take its place.
  if (!is_nothing(selection.primary) && survival.survives(selection.primary)) {
    result.primary = selection.primary;
  } else if (!result.entries.empty()) {
    result.primary = result.entries.front();
  }
  return result;
}

// Only tier and facet entries add texts. A selected design does not stand for its facets here, and
// placements and rough stones are passed over.
std::vector<std::string> selected_facets(const domain::Design& design,
                                         const SelectionModel& selection) {
  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(design);
  const domain::Expansion& expansion = *shared_expansion;
  std::vector<std::string> texts;
  for (const SelectionObject& entry : selection.entries) {
    if (const auto* tier = std::get_if<base::TierId>(&entry)) {
      for (const domain::FacetInstance& facet : expansion.facets) {
        // A tier stands for all the facets it lays in this expansion; a tier of another design
        // matches none of them by identifier and adds nothing.
        if (facet.semantic_id.tier_id == *tier) texts.push_back(facet.semantic_id.to_string());
      }
    } else if (const auto* facet = std::get_if<domain::FacetSemanticId>(&entry)) {
      if (facet->design_id != design.id) continue;
      const std::string text = facet->to_string();
      // A facet entry may be older than the design's present state, so its text counts only if the
      // expansion still lays it.
      const bool laid = std::any_of(
          expansion.facets.begin(), expansion.facets.end(),
          [&](const domain::FacetInstance& instance) { return instance.semantic_id.to_string() == text; });
      if (laid) texts.push_back(text);
    }
  }
  // Sorting comes first because std::unique drops only neighbouring repeats. They arise when a
  // tier and one of its own facets are both selected: [a, b, b] becomes [a, b].
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

namespace detail {

bool same_selection(const SelectionObject& a, const SelectionObject& b) { return a == b; }

SelectionModel selection_on_copy(const SelectionModel& selection, const domain::Design& source,
                                 const domain::Design& copy) {
  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(copy);
  const domain::Expansion& expansion = *shared_expansion;
  // Gives the object's counterpart in the copy, or no value when it does not belong to `source` or
  // has no match.
  const auto mapped = [&](const SelectionObject& object) -> std::optional<SelectionObject> {
    if (const auto* design = std::get_if<base::DesignId>(&object)) {
      if (*design == source.id) return SelectionObject(copy.id);
      return std::nullopt;
    }
    if (const auto* tier = std::get_if<base::TierId>(&object)) {
      // The copy's tiers are matched by stable key and not by identifier, so the tier is first
      // found in `source` to learn its key.
      const auto held = std::find_if(source.tiers.begin(), source.tiers.end(),
                                     [&](const domain::Tier& t) { return t.id == *tier; });
      if (held == source.tiers.end()) return std::nullopt;
      for (const domain::Tier& candidate : copy.tiers) {
        if (candidate.stable_key == held->stable_key) return SelectionObject(candidate.id);
      }
      return std::nullopt;
    }
    if (const auto* facet = std::get_if<domain::FacetSemanticId>(&object)) {
      if (facet->design_id != source.id) return std::nullopt;
      for (const domain::FacetInstance& instance : expansion.facets) {
        const domain::FacetSemanticId& id = instance.semantic_id;
        if (id.tier_key == facet->tier_key && id.generator_key == facet->generator_key &&
            id.index_key == facet->index_key) {
          // The identity returned is the one the copy lays, with the copy's own design and tier
          // identifiers, not the one that was selected.
          return SelectionObject(id);
        }
      }
      return std::nullopt;
    }
    return std::nullopt;
  };

  SelectionModel result;
  result.source = selection.source;
  for (const SelectionObject& entry : selection.entries) {
    std::optional<SelectionObject> object = mapped(entry);
    // Two entries can end up on the same object of the copy; the check keeps the entries free of
    // duplicates.
    if (object && !result.contains(*object)) result.entries.push_back(std::move(*object));
  }
  if (std::optional<SelectionObject> primary = mapped(selection.primary)) {
    result.primary = std::move(*primary);
  } else if (result.entries.empty()) {
    // When nothing could be carried over, the copy itself is selected, so the result is never
    // empty. A primary object that is nothing also has no counterpart and lands in one of these
    // two branches.
    result.set(SelectionObject(copy.id), selection.source, false);
  } else {
    result.primary = result.entries.front();
  }
  return result;
}

}  // namespace detail
}  // namespace orvel::application
