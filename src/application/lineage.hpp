#pragma once

// What changed in a design against the source it was taken from. A design
// taken from a file, the library or another design keeps a lineage: a
// snapshot of its source's tiers and one recorded stage per whole-design
// change since, each with the tiers before and after it. The changes compare
// those snapshots with each other and with the design as it is now cut.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/stone_facts.hpp"
#include "domain/model.hpp"

namespace orvel::application {

struct LineageChange {
  enum class Kind : std::uint32_t {
    added = 0,
    removed = 1,
    cut_away = 2,       // on the design but no facet left on the stone
    reangled = 3,       // the mast angle moved by more than 1e-12 radian
    reindexed = 4,      // the listed indexes changed
    recut_deeper = 5,   // the offset shrank, or a new tier cuts its facets deeper
    cut_shallower = 6,  // the offset grew
    stage = 7,          // one recorded lineage stage
  };

  Kind kind = Kind::added;
  // Kind `stage` only: the stage without its tier snapshots.
  std::optional<domain::LineageStage> stage;
  std::string label;  // the tier concerned; empty for a stage
  // A recut of one facet: the source facet's place on the design's gear, and
  // the name a file gave it in the current design.
  std::optional<domain::IndexPosition> index;
  std::string file_name;
  std::string other_label;  // the new tier that cuts a source tier deeper
  // Radians for `reangled`; offsets for `recut_deeper` and `cut_shallower`.
  double before = 0.0;
  double after = 0.0;

  // The tier, with " · " and the index when the change is about one facet.
  std::string subject(char decimal_separator) const;
  // The subject as a written plan carries it: the file's name for the facet,
  // else the label without blanks followed by the index.
  std::string written_subject() const;

  friend bool operator==(const LineageChange&, const LineageChange&) = default;
};

// Every change of the design against its source, oldest first; empty
// without a lineage. `cut` is the design's as-cut view.
std::vector<LineageChange> lineage_changes_of(const domain::Design& design, const AsCut& cut);

// Appends the changes between two snapshots of one tier: re-angled,
// re-indexed, then recut deeper or cut shallower.
void tier_changes(const domain::SourceTier& before, const domain::SourceTier& after,
                  const std::string& label, std::vector<LineageChange>& out);

// True when the design's lineage records a copy ("forked") stage.
bool is_copy(const domain::Design& design);

// The title of the design the lineage started from, as the plan names it.
std::string source_title(const domain::Design& design);

namespace detail {
// The snapshot a lineage keeps of a tier as it is now: its laid facets, not
// its listing, so an orbit compares facet by facet.
domain::SourceTier source_tier_of(const domain::Tier& tier);
}  // namespace detail

}  // namespace orvel::application
