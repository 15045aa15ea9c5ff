// The facet names a design file gave a tier, kept in step with its layout.
#include "domain/file_names.hpp"

#include <algorithm>
#include <utility>

namespace orvel::domain {

void rename(Tier& tier, std::string name) {
  tier.name = std::move(name);
  // Only the facet names go; original_name and original_instruction stay, so from_file can still
  // be true after a rename.
  tier.generator.original_names.clear();
}

void follow_file_names(FacetGenerator& generator, const std::vector<std::uint32_t>& old_indexes,
                       const std::vector<std::uint32_t>& new_indexes, bool keep) {
  if (!keep) {
    generator.original_names.clear();
    return;
  }
  // With no names there is nothing to carry, and a vector of blanks would make from_file report
  // facet names that nobody gave.
  if (generator.original_names.empty() || old_indexes == new_indexes) return;
  std::vector<std::string> names;
  names.reserve(new_indexes.size());
  for (const std::uint32_t index : new_indexes) {
    // Old {96, 24, 48} named {a, b, c} and new {24, 96, 12} give {b, a, blank}. The name list may
    // be shorter than the old listing, hence the position check below.
    const auto found = std::find(old_indexes.begin(), old_indexes.end(), index);
    const auto position = static_cast<std::size_t>(found - old_indexes.begin());
    if (found != old_indexes.end() && position < generator.original_names.size()) {
      names.push_back(generator.original_names[position]);
    } else {
      names.emplace_back();
    }
  }
  generator.original_names = std::move(names);
}

void set_file_facets(FacetGenerator& generator, std::vector<ListedIndex> listing,
                     std::vector<std::string> names) {
  generator.representation = IndexRepresentation::listed;
  generator.listing = std::move(listing);
  generator.original_names = std::move(names);
}

bool from_file(const Tier& tier) {
  return !tier.original_name.empty() || !tier.original_instruction.empty() ||
         !tier.generator.original_names.empty();
}

}  // namespace orvel::domain
