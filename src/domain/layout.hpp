#pragma once

// A tier's facets as they follow from its generator, gear and symmetry: the
// laid facets and what derives from them (indexes, symmetry operations, file
// names, the continuous turn), and giving a tier new notches and a new turn.
// Only `set_generator_turn` and `list_and_turn` change the tier they get.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "domain/model.hpp"

namespace orvel::domain {

// One facet of a tier's layout. Its notch position is index + fraction,
// its azimuth that position × 2π / count.
struct LaidFacet {
  std::uint32_t index = 0;  // 1..count on the tier's gear
  double fraction = 0.0;
  bool mirrored = false;  // a mirror image of the first facet, not a rotation

  friend bool operator==(const LaidFacet&, const LaidFacet&) = default;
};

// The turn (and reflection) that carries a tier's first facet onto one of
// its facets. A mirrored operation's angle is twice the mirror line's azimuth.
struct SymmetryOp {
  double angle_radians = 0.0;
  bool mirrored = false;

  friend bool operator==(const SymmetryOp&, const SymmetryOp&) = default;
};

// The tier's facets in layout order. An orbit on a gear its fold does not
// divide lays nothing; a listed index the gear refuses gives no facet.
std::vector<LaidFacet> facet_layout(const Tier& tier);

// The indexes of the laid facets (orbit) or the canonical listed indexes
// (listed), in order; refused indexes are left out.
std::vector<std::uint32_t> tier_indexes(const Tier& tier);

// The indexes the generator names, not made canonical (for a listed
// generator, the listing's indexes as they are).
std::vector<std::uint32_t> listed_indexes(const Tier& tier);

// One operation per laid facet.
std::vector<SymmetryOp> symmetry_operations(const Tier& tier);

// One name per laid facet: the file's name for it, or "".
std::vector<std::string> facet_file_names(const Tier& tier);

// The tier's continuous azimuth turn: its first laid facet's fraction as
// radians; 0 when it lays nothing or its gear is 0.
double generator_turn(const Tier& tier);

// Index `index` (0 read as the count) of the tier with the fraction of its
// first laid facet there (0 when none); `fallback_gear` stands in for a
// tier gear of 0. The index is returned as given.
IndexPosition index_position(const Tier& tier, std::uint32_t index, std::uint32_t fallback_gear);

// Gives the tier the continuous turn `turn` (radians) by shifting the
// fractions of its listing. Refuses, keeping the listed fractions, a
// non-finite turn, a gear of 0, or a turn that would carry a fraction to a
// whole notch or beyond. An accepted turn of an orbit with an empty listing
// stores it as the count notch with the new fraction; a refused one leaves
// the listing empty.
bool set_generator_turn(Tier& tier, double turn);

// Puts the tier on `indexes` (when its notches differ) and turns it; when
// the turn is refused, retries from whole notches.
bool list_and_turn(Tier& tier, const std::vector<std::uint32_t>& indexes, double turn);

// What laying out the tier's facets finds, as the expansion reports it:
// `inexact_radial_symmetry_on_gear` (an orbit whose fold does not divide its
// gear, or fold 0), `invalid_gear_count` (an orbit on a gear of 0), the
// warning `listed_indexes_do_not_fill_declared_orbit`, and the refusals of
// `IndexGear::canonical_index` for the listed indexes. `design_key` names
// the design in the warning's subject. Not canonicalised.
std::vector<base::Diagnostic> layout_findings(const Tier& tier, std::string_view design_key);

}  // namespace orvel::domain
