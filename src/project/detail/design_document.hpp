#pragma once

// The designs document of a project: the JSON object of one design, as it is
// written and as it is read back through the validation gate.

#include <optional>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "document/json.hpp"
#include "domain/domain.hpp"

namespace orvel::project {

// The tag written at the head of every designs document.
inline constexpr std::string_view designs_schema = "designs-v1.6";

// How a designs document tag is read: the current form, the legacy form
// (designs without their own cutting sequence), or not at all.
enum class DesignsForm { current, legacy };
std::optional<DesignsForm> designs_form(std::string_view schema) noexcept;

// The design object, members in their stored order. Cannot fail.
document::Json design_json(const domain::Design& design);

// The design an object describes, after the validation gate. `legacy` reads
// the oldest documents, whose designs may carry their cutting order as one
// number per tier. A member of the wrong JSON kind fails the read with
// "invalid_project_schema"; nothing the JSON library raises escapes.
base::Expected<domain::Design> parse_design(const document::Json& object, bool legacy);

// Null when every fraction is exactly 0 (an empty listing included), else
// every fraction in listing order.
document::Json fractions_json(const std::vector<domain::ListedIndex>& listing);

// The listing a generator object describes, its fractions taken from
// "fractions" or, without them, from "continuous_azimuth_radians" counted on
// `gear`. No value when "fractions" and "indexes" differ in length.
std::optional<std::vector<domain::ListedIndex>> listed_from_json(const document::Json& generator,
                                                                 std::uint32_t gear);

}  // namespace orvel::project
