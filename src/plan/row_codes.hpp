#pragma once

// Small text builders of a plan that the rest of the system calls by name:
// the row code of a step, the opening words of a provenance sentence, the
// mark beside an instruction written before a later change, the line
// splitter for file footnotes, and the facet and tier names of GemCad files.
// All texts are UTF-8 and every length here counts bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "plan/detail/cut_plan.hpp"

namespace orvel::plan {

// How often one tier's facets sat at meets before a lineage stage and how
// often they do after it.
struct MarkMeets {
  std::uint64_t before = 0;
  std::uint64_t now = 0;
};

// The code that labels the step cutting `tier` (C1, P3, G or G2, B1...);
// empty when no step cuts it.
std::string row_code(const CutPlan& plan, const base::TierId& tier);
std::string row_code(const CutPlan& plan, const CutStep& step);

// Whether two tiers of the design (blank faces aside) carry one label.
bool labels_shared(const domain::Design& design);

// The tiers of `design` whose label another tier shares, each with the row
// code by which the plan tells it apart (C1, C2...): the one name of such a
// tier wherever its facets are labelled, so that one label names one facet.
// A tier the plan does not cut has no entry; with no shared label the map
// is empty.
std::map<base::TierId, std::string> shared_label_codes(const CutPlan& plan, const domain::Design& design);

// The opening words of a provenance sentence; every opening but that of a
// plain copy ends in a blank, ready for the change words.
std::string provenance_opening(bool created, bool adapted, std::string_view source,
                               bool plain_copy);

// The mark set beside an instruction the designer wrote before the lineage
// stage named by `stage`.
std::string instruction_mark(std::string_view stage, std::optional<MarkMeets> meets);

// A note bracketed for display beside an instruction.
std::string mark_beside(std::string_view note);

// The text broken into lines of at most `width` bytes (at least 1), at
// blanks where it can and never inside a UTF-8 character.
std::vector<std::string> split_line(std::string_view text, unsigned width);

// A name as a GemCad file carries it: without blanks and tabs.
std::string written_name(std::string_view name);

// The name written for facet `facet` (from 0) of a step.
std::string written_name(const CutStep& step, unsigned facet);

// A tier's name recovered from the names a GemCad file gave its facets, at
// the indexes in `indexes`; "Tier-" and the tier's 1-based position when the
// file named none.
std::string tier_name_from_file(const std::vector<std::string>& names,
                                const std::vector<std::uint32_t>& indexes, unsigned position);

// The name a design file gave the facet of `tier` at `index`; empty when
// none.
std::string facet_file_name(const domain::Design& design, const base::TierId& tier,
                            std::uint32_t index);

}  // namespace orvel::plan
