#pragma once

// A whole design expanded into facet instances, each with the four-part
// identity that geometry, rendering, labels, picking and reports share.
// Facets are ordered by the text of their identity, compared bytewise.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "domain/layout.hpp"  // the tier layout every expansion is made of
#include "domain/model.hpp"

namespace orvel::domain {

struct FacetSemanticId {
  base::DesignId design_id;
  base::TierId tier_id;
  base::FacetGeneratorId generator_id;
  std::uint32_t ordinal = 0;  // position in the tier's layout, from 0
  std::string design_key;
  std::string tier_key;
  std::string generator_key;
  // "index-" and the index, zero-filled to the digits of the tier's gear
  // count and at least 3: "index-005" on 96, "index-0005" on 1200.
  std::string index_key;

  // design_key "/" tier_key "/" generator_key "/" index_key
  std::string to_string() const;

  friend bool operator==(const FacetSemanticId&, const FacetSemanticId&) = default;
};

// "index-" and `index` zero-filled for a gear of `gear_count` notches.
std::string index_key(std::uint32_t index, std::uint32_t gear_count);

struct FacetInstance {
  FacetSemanticId semantic_id;
  FacetSide side = FacetSide::crown;
  double mast_angle_radians = 0.0;
  double azimuth_radians = 0.0;
  double offset = 0.0;                 // design units
  std::optional<std::uint32_t> index;  // always set by expand_facets
  std::string file_name;               // as a design file named it, or ""

  friend bool operator==(const FacetInstance&, const FacetInstance&) = default;
};

struct Expansion {
  std::vector<FacetInstance> facets;          // in the order of their identity text
  std::vector<base::Diagnostic> diagnostics;  // canonical, in canonical order

  friend bool operator==(const Expansion&, const Expansion&) = default;
};

// Every tier's laid facets as instances, with the findings met on the way
// (see `layout_findings`). Never fails: a tier that cannot be laid out is
// reported and skipped.
Expansion expand_facets(const Design& design);

// The same expansion, shared: worked out once for each state of the
// design's identity and tiers (the only parts an expansion reads) and
// handed to every later reader of an equal state. The last few states are
// kept; safe to call from any thread.
std::shared_ptr<const Expansion> expanded(const Design& design);

}  // namespace orvel::domain
