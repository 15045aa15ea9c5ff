#pragma once

// The Work's selection: the object picked last and everything picked, and
// the pure functions that prune it to what still exists, carry it onto a
// copy of a design and list the facets it covers.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/id.hpp"
#include "domain/expansion.hpp"
#include "domain/model.hpp"

namespace orvel::application {

// Nothing, a design, a tier, one facet, a rough-fitting placement or a rough
// stone, in this order of alternatives.
using SelectionObject = std::variant<std::monostate, base::DesignId, base::TierId,
                                     domain::FacetSemanticId, base::PlacementId, base::RoughId>;

// Where the last change of the selection came from. Stored and handed back;
// nothing is decided by it.
enum class SelectionSource : std::uint32_t {
  program = 0,
  viewport = 1,
  tree = 2,
  table = 3,
  live_facet = 4,
  accessibility = 5,
  design_entry = 6,
};

struct SelectionModel {
  SelectionObject primary;               // nothing when the selection is empty
  std::vector<SelectionObject> entries;  // in the order added, no duplicates
  SelectionSource source = SelectionSource::program;

  // Makes `object` primary; without `extend` it becomes the only entry.
  void set(SelectionObject object, SelectionSource source, bool extend);
  // Whether an entry is the same object (the primary object alone does not count).
  bool contains(const SelectionObject& object) const;
  void clear(SelectionSource source);

  friend bool operator==(const SelectionModel&, const SelectionModel&) = default;
};

// What of the selection still exists among these designs; a primary object
// that is gone gives way to the first surviving entry.
SelectionModel surviving(const std::vector<domain::Design>& designs,
                         const SelectionModel& selection);

// The identity texts of the design's facets the selection covers, sorted
// bytewise, each once.
std::vector<std::string> selected_facets(const domain::Design& design,
                                         const SelectionModel& selection);

namespace detail {

// Same alternative and equal values.
bool same_selection(const SelectionObject& a, const SelectionObject& b);

// The selection carried from `source` onto its fresh copy `copy`: tiers by
// stable key, facets by their tier, generator and index keys.
SelectionModel selection_on_copy(const SelectionModel& selection, const domain::Design& source,
                                 const domain::Design& copy);

}  // namespace detail

}  // namespace orvel::application
