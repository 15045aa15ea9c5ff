// Following a transform: which facet and which tiers an old one became, and
// the selection carried through.
#include <algorithm>
#include <atomic>

#include "application/transform_report.hpp"

namespace orvel::application {
namespace {

// Process-wide, so it affects selections of every design. selection_after reads it once at its
// start, so a change during a call cannot treat two entries differently.
std::atomic<bool> keep_old_ids{false};

bool listed(const std::vector<base::TierId>& ids, const base::TierId& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const TransformReport::Split* split_of(const std::vector<TransformReport::Split>& splits,
                                       const base::TierId& tier) {
  for (const TransformReport::Split& split : splits) {
    if (split.first == tier) return &split;
  }
  return nullptr;
}

}  // namespace

std::optional<domain::FacetSemanticId> facet_after(const TransformReport& report,
                                                   const domain::FacetSemanticId& facet) {
  const std::string text = facet.to_string();
  // Facets are matched by their text form, and the first matching pair wins if a facet is listed
  // twice.
  for (const auto& [before, after] : report.facet_map) {
    if (before.to_string() == text) return after;
  }
  return std::nullopt;
}

std::vector<base::TierId> tiers_after(const TransformReport& report, const base::TierId& tier) {
  // Checked before the splits, so a tier listed as dropped gives no tiers even if a split of it is
  // also recorded.
  if (listed(report.dropped, tier)) return {};
  if (const TransformReport::Split* split = split_of(report.splits, tier)) return split->second;
  if (const TransformReport::Split* split = split_of(report.blank_splits, tier)) {
    return split->second;
  }
  // A tier the report does not mention maps to itself; whether it exists in the new design is not
  // checked here.
  return {tier};
}

void probe_selection_keeps_old_ids(bool keep) { keep_old_ids.store(keep, std::memory_order_release); }

SelectionPassage selection_after(const TransformReport& report, const SelectionModel& selection) {
  const bool keep_old = keep_old_ids.load(std::memory_order_acquire);
  const auto carried = [&](const SelectionObject& object) {
    std::vector<SelectionObject> out;
    if (const auto* tier = std::get_if<base::TierId>(&object)) {
      for (const base::TierId& id : tiers_after(report, *tier)) out.emplace_back(id);
    } else if (const auto* facet = std::get_if<domain::FacetSemanticId>(&object)) {
      if (std::optional<domain::FacetSemanticId> after = facet_after(report, *facet)) {
        out.emplace_back(std::move(*after));
        // The old facet goes after the new one because the primary takes the front of this list.
        if (keep_old) out.push_back(object);
      } else if (report.facet_map.empty()) {
        // An empty map means no facet was followed, so the facet is kept as it is. With a filled
        // map, a facet missing from it has no counterpart and the list stays empty.
        out.push_back(object);
      }
    } else {
      out.push_back(object);
    }
    return out;
  };
  const auto tier_alive = [&](const SelectionObject& object) {
    if (const auto* tier = std::get_if<base::TierId>(&object)) return !listed(report.dropped, *tier);
    if (const auto* facet = std::get_if<domain::FacetSemanticId>(&object)) {
      return !listed(report.dropped, facet->tier_id);
    }
    return true;
  };

  SelectionPassage passage;
  passage.source = selection.source;
  for (const SelectionObject& entry : selection.entries) {
    std::vector<SelectionObject> objects = carried(entry);
    if (objects.empty()) {
      passage.dropped.emplace_back(entry, tier_alive(entry));
      continue;
    }
    for (SelectionObject& object : objects) {
      // Two old entries can become the same object, so each result is compared with those already
      // kept and the first place wins.
      const bool present =
          std::any_of(passage.entries.begin(), passage.entries.end(),
                      [&](const SelectionObject& e) { return detail::same_selection(e, object); });
      if (!present) passage.entries.push_back(std::move(object));
    }
  }
  // The primary is carried separately from the entries. A split tier gives its first part; a
  // primary that is gone falls back to the first surviving entry, and with no entries it keeps its
  // default value.
  if (std::vector<SelectionObject> primary = carried(selection.primary); !primary.empty()) {
    passage.primary = std::move(primary.front());
  } else if (!passage.entries.empty()) {
    passage.primary = passage.entries.front();
  }
  return passage;
}

}  // namespace orvel::application
