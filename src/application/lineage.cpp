/*
 * Compares a design with the snapshots kept in its lineage and lists the differences as changes,
 * oldest first. lineage_changes_of walks the recorded stages with a rolling snapshot: edits made
 * before a stage show up by comparing its tiers before with the previous snapshot, and its tiers
 * after become the next one. The design's present tiers are then compared with the last snapshot.
 * Tiers are paired by stable key, so a rename alone is no change. A tier without a partner that
 * was not cut away is expanded into facets, to tell a deeper recut of source facets from an added
 * tier.
 */
#include "application/lineage.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "domain/expansion.hpp"
#include "domain/index_text.hpp"
#include "domain/layout.hpp"
#include "domain/readers.hpp"
#include "domain/gear.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/vector_ops.hpp"
#include "plan/row_codes.hpp"

namespace orvel::application {

namespace {

// Angles, fractions and offsets closer than this are taken as unchanged.
constexpr double unchanged_within = 1e-12;
// For unit normals this dot product allows an angle of about 1.4e-6 radian between two facets that
// count as facing the same way.
constexpr double parallel_dot = 0.999999999999;
// A new facet must lie closer in than the source facet by more than this before it counts as a
// deeper cut, so rounding noise in equal offsets is not reported.
constexpr double deeper_by = 1e-9;

// Compares position by position, so the same indexes listed in another order count as a
// difference.
bool listings_differ(const std::vector<domain::ListedIndex>& a,
                     const std::vector<domain::ListedIndex>& b) {
  // This check also keeps b[i] in range in the loop below.
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].index != b[i].index) return true;
    if (std::fabs(a[i].fraction - b[i].fraction) > unchanged_within) return true;
  }
  return false;
}

LineageChange change(LineageChange::Kind kind, std::string label, double before = 0.0,
                     double after = 0.0) {
  LineageChange result;
  result.kind = kind;
  result.label = std::move(label);
  result.before = before;
  result.after = after;
  return result;
}

// Returns the first tier with the key, or null. The pointer goes into the given vector and holds
// only while that vector is left unchanged.
const domain::SourceTier* with_key(const std::vector<domain::SourceTier>& tiers,
                                   const std::string& key) {
  for (const domain::SourceTier& tier : tiers) {
    if (tier.stable_key == key) return &tier;
  }
  return nullptr;
}

const domain::Tier* design_tier_with_key(const domain::Design& design, const std::string& key) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.stable_key == key) return &tier;
  }
  return nullptr;
}

// A snapshot is named after the design's tier of the same key when there is
// one, so a renamed tier reads under its present name.
std::string snapshot_label(const domain::Design& design, const domain::SourceTier& tier) {
  const domain::Tier* now = design_tier_with_key(design, tier.stable_key);
  return now != nullptr ? domain::tier_label(*now) : tier.name;
}

// One facet of a new tier matched to a source facet it cuts deeper.
struct FacetRecut {
  std::size_t previous = 0;  // position of the source tier in the snapshot
  LineageChange record;
};

// The source facets a new tier cuts deeper, one per facet of the tier, or
// none when some facet of it cuts nothing of the source.
std::vector<FacetRecut> recuts_by_new_tier(const domain::Design& design,
                                           const domain::Expansion& expansion,
                                           const domain::Tier& tier, const std::string& label,
                                           const std::vector<domain::SourceTier>& previous) {
  const std::uint32_t gear = design.gear.count;
  std::vector<FacetRecut> found;
  bool any_facet = false;
  for (const domain::FacetInstance& facet : expansion.facets) {
    if (facet.semantic_id.tier_id != tier.id) continue;
    any_facet = true;
    // Facets are matched by direction rather than by index, so a new tier can match a source tier
    // whose angle and listing are written differently.
    const geometry::Vec3 normal =
        geometry::facet_normal(facet.side, facet.mast_angle_radians, facet.azimuth_radians);
    bool matched = false;
    // The first source tier in snapshot order that fits wins, and the search stops there, so each
    // facet of the new tier yields at most one recut.
    for (std::size_t p = 0; p < previous.size() && !matched; ++p) {
      const domain::SourceTier& source = previous[p];
      // A smaller offset is a deeper cut: with a source offset of 0.5, a facet at 0.48 goes on to
      // the direction test and one at 0.5 or 0.52 is passed over.
      if (!(facet.offset < source.offset - deeper_by)) continue;
      for (const domain::ListedIndex& listed : source.listing) {
        // The fraction adds its own turn to the azimuth of the whole index, so a facet listed off
        // a notch is compared in its real direction.
        const double azimuth = design.gear.azimuth_radians(listed.index).value_or(0.0) +
                               domain::listed_turn(listed.fraction, gear);
        const geometry::Vec3 theirs =
            geometry::facet_normal(source.side, source.mast_angle_radians, azimuth);
        if (!(geometry::dot(normal, theirs) > parallel_dot)) continue;
        LineageChange record = change(LineageChange::Kind::recut_deeper, source.name,
                                      source.offset, facet.offset);
        record.index = domain::IndexPosition{listed.index, listed.fraction, gear};
        // The file name is looked up through the design's own tier, so it stays empty when the
        // source tier is no longer in the design.
        if (const domain::Tier* named = design_tier_with_key(design, source.stable_key)) {
          record.file_name = plan::facet_file_name(design, named->id, listed.index);
        }
        record.other_label = label;
        found.push_back({p, std::move(record)});
        matched = true;
        break;
      }
    }
    // One facet without a match discards the matches found so far, and the caller then reports the
    // whole tier as added.
    if (!matched) return {};
  }
  if (!any_facet) return {};
  return found;
}

// The per-facet recuts of a new tier, merged into one change when they take
// every facet of one source tier. Source tiers are told apart by their
// stable keys: two source tiers may bear one name, and merging by name would
// count one tier's facets against the other's listing. The name serves only
// for snapshots without keys.
void append_recuts(std::vector<FacetRecut> recuts, const std::vector<domain::SourceTier>& previous,
                   std::vector<LineageChange>& out) {
  // The list must not be empty, because the first recut sets the tier that the others are compared
  // with. The caller handles the empty case itself.
  const domain::SourceTier& first = previous[recuts.front().previous];
  const auto same_tier = [&](const FacetRecut& recut) {
    const domain::SourceTier& other = previous[recut.previous];
    if (!first.stable_key.empty() || !other.stable_key.empty()) {
      return other.stable_key == first.stable_key;
    }
    return other.name == first.name;
  };
  // With a source listing of 8 facets, 8 recuts of that tier become one change; 7 recuts, or 8
  // spread over two tiers, stay separate changes, each with its own index.
  if (std::all_of(recuts.begin(), recuts.end(), same_tier) &&
      recuts.size() == first.listing.size()) {
    // The merged change has no index, so its subject is the bare tier name. Its offsets are those
    // of the first recut.
    LineageChange whole = change(LineageChange::Kind::recut_deeper, first.name,
                                 recuts.front().record.before, recuts.front().record.after);
    whole.other_label = recuts.front().record.other_label;
    out.push_back(std::move(whole));
    return;
  }
  for (FacetRecut& recut : recuts) out.push_back(std::move(recut.record));
}

}  // namespace

std::string LineageChange::subject(char decimal_separator) const {
  if (!index) return label;
  return label + " \u00B7 " + domain::index_text(*index, domain::IndexForm::plain, decimal_separator);
}

std::string LineageChange::written_subject() const {
  if (!file_name.empty()) return file_name;
  std::string text = plan::written_name(label);
  if (index) text += domain::index_text(*index, domain::IndexForm::precise, '.');
  return text;
}

// The label is given by the caller, so both snapshots may carry older names. One call can append
// up to three changes, and none when all is within tolerance.
void tier_changes(const domain::SourceTier& before, const domain::SourceTier& after,
                  const std::string& label, std::vector<LineageChange>& out) {
  if (std::fabs(before.mast_angle_radians - after.mast_angle_radians) > unchanged_within) {
    out.push_back(change(LineageChange::Kind::reangled, label, before.mast_angle_radians,
                         after.mast_angle_radians));
  }
  if (listings_differ(before.listing, after.listing)) {
    out.push_back(change(LineageChange::Kind::reindexed, label));
  }
  // An offset going from 0.50 to 0.48 is recut deeper, and one going from 0.48 to 0.50 is cut
  // shallower.
  if (std::fabs(before.offset - after.offset) > unchanged_within) {
    out.push_back(change(after.offset < before.offset ? LineageChange::Kind::recut_deeper
                                                      : LineageChange::Kind::cut_shallower,
                         label, before.offset, after.offset));
  }
}

bool is_copy(const domain::Design& design) {
  if (!design.lineage) return false;
  return std::any_of(design.lineage->stages.begin(), design.lineage->stages.end(),
                     [](const domain::LineageStage& stage) {
                       return stage.kind == domain::LineageStage::Kind::forked;
                     });
}

// A copy goes by the recorded source name even when it has headings of its own. Any other design
// with a lineage falls back on that name only when it has no headings.
std::string source_title(const domain::Design& design) {
  if (design.lineage) {
    if (is_copy(design) && !design.lineage->source_name.empty()) return design.lineage->source_name;
    if (design.headings.empty()) return design.lineage->source_name;
  }
  return domain::design_title(design);
}

domain::SourceTier detail::source_tier_of(const domain::Tier& tier) {
  domain::SourceTier snapshot;
  // The key has to go along, since it is what pairs this snapshot with an earlier one.
  snapshot.stable_key = tier.stable_key;
  snapshot.name = tier.name;
  snapshot.side = tier.side;
  snapshot.mast_angle_radians = tier.generator.mast_angle_radians;
  snapshot.offset = tier.generator.offset;
  for (const domain::LaidFacet& facet : domain::facet_layout(tier)) {
    snapshot.listing.push_back({facet.index, facet.fraction});
  }
  return snapshot;
}

std::vector<LineageChange> lineage_changes_of(const domain::Design& design, const AsCut& cut) {
  std::vector<LineageChange> changes;
  if (!design.lineage) return changes;
  const domain::Lineage& lineage = *design.lineage;
  const std::string title = source_title(design);
  // Without source tiers there is nothing to compare tiers with, so only the recorded stages are
  // returned.
  const bool has_source_tiers = !lineage.source_tiers.empty();

  std::vector<domain::SourceTier> previous = lineage.source_tiers;
  for (const domain::LineageStage& stage : lineage.stages) {
    // A stage without tiers before is not compared, because every earlier tier would then read as
    // removed.
    if (has_source_tiers && !stage.tiers_before.empty()) {
      for (const domain::SourceTier& tier : stage.tiers_before) {
        const std::string label = snapshot_label(design, tier);
        if (const domain::SourceTier* earlier = with_key(previous, tier.stable_key)) {
          tier_changes(*earlier, tier, label, changes);
        } else {
          changes.push_back(change(LineageChange::Kind::added, label));
        }
      }
      // The loop above sees only tiers present before the stage, so those that vanished since the
      // last snapshot need this second pass.
      for (const domain::SourceTier& earlier : previous) {
        if (with_key(stage.tiers_before, earlier.stable_key) == nullptr) {
          changes.push_back(change(LineageChange::Kind::removed, earlier.name));
        }
      }
    }

    LineageChange recorded;
    recorded.kind = LineageChange::Kind::stage;
    recorded.stage = stage;
    recorded.stage->tiers_before.clear();
    recorded.stage->tiers_after.clear();
    // A copy names its source second; the source title says it already.
    if (stage.kind == domain::LineageStage::Kind::forked && stage.names.size() >= 2 &&
        stage.names[1] == title) {
      recorded.stage->names.resize(1);
    }
    changes.push_back(std::move(recorded));
    // Moving on to the tiers after the stage keeps its own effect out of the next comparison. If a
    // stage turns every tier, the stage is reported, but not a re-indexing of each tier as well.
    previous = stage.tiers_after;
  }

  if (!has_source_tiers) return changes;

  const std::set<base::TierId> cut_away(cut.cut_away.begin(), cut.cut_away.end());
  // Expanding the facets is put off until a new tier needs it, and the result is then shared by
  // the later ones.
  std::optional<domain::Expansion> expansion;
  for (const domain::Tier& tier : design.tiers) {
    if (tier.kind == domain::TierKind::preform) continue;
    const std::string label = domain::tier_label(tier);
    const bool gone = cut_away.contains(tier.id);
    if (const domain::SourceTier* earlier = with_key(previous, tier.stable_key)) {
      // A tier with no facets left is reported only as cut away; changes to its angle, listing or
      // offset are not listed.
      if (gone) {
        changes.push_back(change(LineageChange::Kind::cut_away, label));
      } else {
        tier_changes(*earlier, detail::source_tier_of(tier), label, changes);
      }
      continue;
    }
    // A tier that is both new and gone gets two changes, in the order in which they came about.
    if (gone) {
      changes.push_back(change(LineageChange::Kind::added, label));
      changes.push_back(change(LineageChange::Kind::cut_away, label));
      continue;
    }
    if (!expansion) expansion = domain::expand_facets(design);
    std::vector<FacetRecut> recuts = recuts_by_new_tier(design, *expansion, tier, label, previous);
    if (recuts.empty()) {
      changes.push_back(change(LineageChange::Kind::added, label));
    } else {
      append_recuts(std::move(recuts), previous, changes);
    }
  }
  // Here previous holds the tiers after the last stage, or the source tiers when there was no
  // stage, so this finds the tiers deleted since then.
  for (const domain::SourceTier& earlier : previous) {
    if (design_tier_with_key(design, earlier.stable_key) == nullptr) {
      changes.push_back(change(LineageChange::Kind::removed, earlier.name));
    }
  }
  return changes;
}

}  // namespace orvel::application
