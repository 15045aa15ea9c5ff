#pragma once

// The names a design file gave a tier's facets, kept in step with the
// tier's listing as the user edits it.

#include <cstdint>
#include <string>
#include <vector>

#include "domain/model.hpp"

namespace orvel::domain {

// Names the tier; the file's facet names no longer apply once the user has.
void rename(Tier& tier, std::string name);

// Carries the facet names over from the `old_indexes` listing to
// `new_indexes` (by first occurrence of each index) when `keep`; drops them
// otherwise.
void follow_file_names(FacetGenerator& generator, const std::vector<std::uint32_t>& old_indexes,
                       const std::vector<std::uint32_t>& new_indexes, bool keep);

// Gives the generator a listing and its facet names, as a listed generator.
void set_file_facets(FacetGenerator& generator, std::vector<ListedIndex> listing,
                     std::vector<std::string> names);

// The tier carries something a design file gave it: a name, an instruction
// or facet names.
bool from_file(const Tier& tier);

}  // namespace orvel::domain
