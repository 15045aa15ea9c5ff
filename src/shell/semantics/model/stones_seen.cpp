// What each design's stone looked like when last measured.

#include <utility>

#include "shell/semantics/model/stones_seen.hpp"

namespace orvel::shell {

// Measures a design's stone and keeps one result per design, valid for one work generation and
// revision. see asks kept first and measures only when that gives null, while kept itself never
// measures. The outline stays empty when the application has no solid for the design.
// tiers_on_stone turns the face ids of such a measurement into the tiers they belong to.
StoneSeen measure_stone(const application::Application& application, std::uint64_t work_generation,
                        const base::DesignId& design) {
  application::StoneFacts facts = application.stone_facts(design);
  StoneSeen seen;
  seen.work_generation = work_generation;
  seen.revision = application.revision();
  seen.faces = std::move(facts.present_facets);
  if (facts.solid) seen.outline = geometry::outline(*facts.solid);
  return seen;
}

const StoneSeen* StonesSeen::kept(const application::Application& application, std::uint64_t work_generation,
                                  const base::DesignId& design) const {
  const auto found = seen_.find(design);
  if (found == seen_.end()) return nullptr;
  const StoneSeen& seen = found->second;
  // A stone measured at revision 7 is not given out at revision 8; the old entry stays in the map
  // until see replaces it.
  if (seen.revision != application.revision() || seen.work_generation != work_generation) return nullptr;
  return &seen;
}

const StoneSeen& StonesSeen::see(const application::Application& application, std::uint64_t work_generation,
                                 const base::DesignId& design) {
  if (const StoneSeen* seen = kept(application, work_generation, design)) return *seen;
  // Assigning matters, since a stale entry may still hold this key and a plain insert would keep
  // it. The returned reference survives additions for other designs, but its contents change when
  // this design is measured again.
  return seen_.insert_or_assign(design, measure_stone(application, work_generation, design)).first->second;
}

namespace detail {

std::set<base::TierId> tiers_on_stone(const std::vector<domain::FacetInstance>& facets,
                                      const std::set<std::string>& faces) {
  std::set<base::TierId> tiers;
  if (faces.empty()) return tiers;
  for (const domain::FacetInstance& facet : facets) {
    // Testing the tier first saves building the id text for further facets of a tier already
    // found.
    if (!tiers.contains(facet.semantic_id.tier_id) &&
        faces.contains(facet.semantic_id.to_string())) {
      tiers.insert(facet.semantic_id.tier_id);
    }
  }
  return tiers;
}

}  // namespace detail

}  // namespace orvel::shell
