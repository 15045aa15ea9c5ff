// The per-design caches of stone facts and cutting plans, stamped with the
// Work's revision, and the design as cut. The document mutex is held only to
// copy the design and read the stamp; reconstructing, computing facts and
// assembling plans run with no lock held, and the cache mutex is held only
// to look up or store an entry.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "domain/expansion.hpp"
#include "domain/index_class.hpp"
#include "geometry/solid.hpp"

namespace orvel::application {
namespace {

// A copy of the design and the revision it was read at.
struct Stamped {
  std::optional<domain::Design> design;
  std::uint64_t stamp = 0;
};

Stamped read_design(const Application::Impl& work, const base::DesignId& id) {
  std::lock_guard lock(work.document_mutex);
  Stamped read;
  if (const domain::Design* design = work.design_of(id)) {
    read.design = *design;
    read.stamp = work.revision_counter;
  }
  return read;
}

}  // namespace

StoneFacts Application::Impl::reconstructed_facts(const domain::Design& design) const {
  cache_reconstructions.fetch_add(1, std::memory_order_relaxed);
  if (before_reconstruction) before_reconstruction();
  return application::reconstructed_facts(design);
}

namespace {

// The facts of the design as it was read, from the cache when it holds them
// for that revision, else reconstructed now and stored.
StoneFacts facts_as_read(const Application::Impl& work, const base::DesignId& id, const Stamped& read) {
  if (std::optional<StoneFacts> cached = work.cached_facts(id, read.stamp)) return std::move(*cached);
  StoneFacts facts = work.reconstructed_facts(*read.design);
  std::lock_guard lock(work.cache_mutex);
  work.facts_cache.insert_or_assign(id, std::pair{read.stamp, facts});
  return facts;
}

}  // namespace

StoneFacts Application::Impl::stone_facts_of(const base::DesignId& id) const {
  const Stamped read = read_design(*this, id);
  if (!read.design) return StoneFacts{};
  return facts_as_read(*this, id, read);
}

std::optional<StoneFacts> Application::Impl::cached_facts(const base::DesignId& id,
                                                          std::uint64_t stamp) const {
  std::lock_guard lock(cache_mutex);
  const auto entry = facts_cache.find(id);
  if (entry == facts_cache.end() || entry->second.first != stamp) return std::nullopt;
  return entry->second.second;
}

plan::CutPlan Application::Impl::cached_plan(const base::DesignId& id) const {
  const Stamped read = read_design(*this, id);
  if (!read.design) return plan::CutPlan{};
  {
    std::lock_guard lock(cache_mutex);
    const auto entry = plan_cache.find(id);
    if (entry != plan_cache.end() && entry->second.first == read.stamp) return entry->second.second;
  }
  const StoneFacts facts = stone_facts_of(id);
  plan::CutPlan plan = cut_plan_of(*read.design, facts);
  // The stamp stored is the one read first, even when the Work has changed
  // meanwhile: such an entry is stale at once and is recomputed next time.
  std::lock_guard lock(cache_mutex);
  plan_cache.insert_or_assign(id, std::pair{read.stamp, plan});
  return plan;
}

PlanContext Application::Impl::plan_context() const {
  PlanContext context;
  context.revision = revision_counter;
  if (point_words) {
    context.point_words = [words = point_words](const domain::Design& of,
                                                const domain::ConstructionPoint& point,
                                                const domain::Tier& tier) {
      return words(of, point, tier.id);
    };
  }
  return context;
}

plan::CutPlan Application::Impl::cut_plan_of(const domain::Design& design,
                                             const StoneFacts& facts) const {
  PlanContext context;
  {
    std::lock_guard lock(document_mutex);
    context = plan_context();
  }
  return assemble_cut_plan(design, facts, context);
}

plan::CutPlan Application::Impl::cut_plan_of(const domain::Design& design) const {
  return cut_plan_of(design, reconstructed_facts(design));
}

AsCut Application::Impl::as_cut_of(const domain::Design& design) const {
  return application::as_cut(design, reconstructed_facts(design));
}

StoneFacts Application::stone_facts(const base::DesignId& id) const {
  return impl_->stone_facts_of(id);
}

plan::CutPlan Application::cut_plan(const base::DesignId& id) const {
  return impl_->cached_plan(id);
}

AsCut Application::as_cut(const base::DesignId& id) const {
  const Stamped read = read_design(*impl_, id);
  if (!read.design) return AsCut{};
  return application::as_cut(*read.design, impl_->stone_facts_of(id));
}

std::vector<base::TierId> Application::tiers_in_order(const base::DesignId& id) const {
  // The plan comes from the cache before the document mutex is taken: the
  // cache takes that mutex itself.
  const plan::CutPlan plan = impl_->cached_plan(id);
  std::lock_guard lock(impl_->document_mutex);
  const domain::Design* design = impl_->design_of(id);
  if (design == nullptr) return {};
  return application::tiers_in_order(*design, plan);
}

std::vector<LineageChange> Application::lineage_changes(const base::DesignId& id) const {
  const Stamped read = read_design(*impl_, id);
  if (!read.design) return {};
  // The workstation reads the changes on every frame the tree is built: the
  // facts come from the cache, read with the same copy of the design.
  return lineage_changes_of(*read.design, application::as_cut(*read.design, facts_as_read(*impl_, id, read)));
}

namespace detail {

IndexedFacets indexed_facets_on_stone(const domain::Design& design, const geometry::Solid* solid) {
  std::set<std::string> on_stone;
  if (solid != nullptr) {
    for (const geometry::Face& face : solid->faces) on_stone.insert(face.id);
  }
  IndexedFacets indexed;
  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
  for (const domain::FacetInstance& facet : expansion->facets) {
    if (!on_stone.contains(facet.semantic_id.to_string())) continue;
    // A facet parallel to the girdle plane has no azimuth to rank.
    if (std::abs(std::sin(facet.mast_angle_radians)) < 1e-12) continue;
    indexed.azimuths.push_back(facet.azimuth_radians);
    indexed.facets.push_back(facet.semantic_id);
  }
  for (const domain::Tier& tier : design.tiers) {
    if (tier.kind == domain::TierKind::preform) continue;
    const domain::IndexSymmetry symmetry = domain::classify_indexes(tier);
    if (symmetry.pattern == domain::IndexPattern::irregular) continue;
    indexed.folds.push_back(static_cast<std::int32_t>(std::max<std::uint32_t>(symmetry.fold, 1)));
  }
  return indexed;
}

}  // namespace detail
}  // namespace orvel::application
