#pragma once

// The parts of a design object that have rules of their own: the
// construction of a tier and the lineage of a design. Private to the module.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/base.hpp"
#include "document/json.hpp"
#include "domain/domain.hpp"

namespace orvel::project::detail {

using document::Json;

// The angle of one index step: 2π over the gear count, a count below 2
// counting as 1.
double index_step(std::uint32_t gear) noexcept;

// Constructions.
Json meet_json(const domain::MeetPoint& meet);
Json construction_json(const domain::Construction& construction);
base::Expected<domain::Construction> parse_construction(const Json& value,
                                                        std::string_view subject);
base::Expected<domain::MeetPoint> parse_meet(const Json& value, std::string_view subject);

// Lineage.
struct StageWords {
  std::string_view name;
  std::array<std::string_view, 3> words;  // empty past the last word
  std::size_t count;
};
// The words by which a few named stage values are written; fixed.
const std::array<StageWords, 8>& stage_tokens();

Json source_tier_json(const domain::SourceTier& tier, double step);
Json stage_json(const domain::LineageStage& stage, double step);
Json lineage_json(const domain::Lineage& lineage, std::uint32_t gear);
// Reads the design member "lineage" (present, not null). `subject` is the
// design's stable key as read, `gear` the design's gear as read.
base::Expected<domain::Lineage> parse_lineage(const Json& value, std::string_view subject,
                                              std::uint32_t gear);

}  // namespace orvel::project::detail
