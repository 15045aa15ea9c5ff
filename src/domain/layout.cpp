// A tier's facets laid from its generator, gear and symmetry.
#include "domain/layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <set>

#include "base/base.hpp"
#include "domain/finding.hpp"
#include "domain/gear.hpp"
#include "domain/index_class.hpp"

namespace orvel::domain {

namespace {

constexpr double pi = std::numbers::pi;

using base::decimal;

// The fold does not divide the gear (or is 0): the orbit cannot be laid.
bool inexact_orbit(const Tier& tier) {
  // The zero test comes first because `%` by a zero fold is undefined. A gear of 0 passes here,
  // since 0 % n is 0, so callers must test the gear count separately.
  const std::uint32_t n = tier.radial_fold;
  return n == 0 || tier.gear.count % n != 0;
}

// Lays the n rotations first, then the mirror images, so the front facet is the unmirrored start
// of the orbit. On a gear of 96 with fold 4 and start 3 the rotations are 3, 27, 51, 75, and a
// bilateral mirror adds 93, 69, 45, 21.
std::vector<LaidFacet> orbit_layout(const Tier& tier) {
  const std::uint32_t g = tier.gear.count;
  const std::uint32_t n = tier.radial_fold;
  std::vector<LaidFacet> layout;
  if (n == 0 || g == 0 || g % n != 0) return layout;

  const std::vector<ListedIndex>& listing = tier.generator.listing;
  // Without a listing the orbit starts at the count notch. A start above the count is wrapped by
  // the modulo below, not refused.
  const std::uint64_t start = listing.empty() ? g : listing.front().index;
  const double f0 = listing.empty() ? 0.0 : listing.front().fraction;

  // Wide arithmetic: i × step + start stays below 2g, which can pass 2^32.
  const std::uint64_t gear = g;
  const std::uint64_t step = gear / n;
  layout.reserve(tier.bilateral_mirror ? 2 * static_cast<std::size_t>(n) : n);
  std::set<std::uint32_t> laid;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t u = (i * step + start % gear) % gear;
    // Notches run 1..count, so the remainder 0 is written as the count.
    const auto index = static_cast<std::uint32_t>(u == 0 ? gear : u);
    layout.push_back({index, f0, false});
    laid.insert(index);
  }
  if (tier.bilateral_mirror) {
    // A zero fraction is written as +0, never −0, wherever it may be stored.
    const double mirrored_fraction = f0 == 0.0 ? 0.0 : -f0;
    // The bound is n, not the layout's size, because the loop appends to the layout and must
    // mirror the rotations only.
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t m0 = (gear - layout[i].index % gear) % gear;
      const auto m = static_cast<std::uint32_t>(m0 == 0 ? gear : m0);
      // On whole notches an image that lands on a laid notch is the same facet and is skipped:
      // gear 96, fold 4, start 96 stays at four facets. With a fraction, the image on that notch
      // lies at the opposite fraction, so it is kept, and one notch can appear twice.
      if (f0 == 0.0 && laid.contains(m)) continue;
      layout.push_back({m, mirrored_fraction, true});
      laid.insert(m);
    }
  }
  return layout;
}

// The places of the tier's rotations, when its listing is classified as a
// mirrored orbit: a listed facet off these places is a mirror image.
std::vector<double> rotation_places(const Tier& tier) {
  const std::uint32_t g = tier.gear.count;
  const IndexSymmetry symmetry = classify_indexes(tier);
  // An empty result makes `listed_layout` mark no facet as mirrored.
  if (!symmetry.mirror || g == 0 || symmetry.pattern == IndexPattern::irregular) return {};
  if (symmetry.pattern == IndexPattern::even) {
    return orbit_places(symmetry.start, symmetry.fold, g, std::nullopt);
  }
  std::vector<double> places;
  for (const std::uint32_t notch : nearest_notches(g, symmetry.first_index, symmetry.fold, false)) {
    // The notches go through `wrapped_place` so that they compare directly with the listed places,
    // which are wrapped the same way.
    places.push_back(wrapped_place(static_cast<double>(notch), g));
  }
  return places;
}

// A listing does not say which facets are images, so this infers it: a facet that matches none of
// the rotation places within `place_tolerance` is marked mirrored.
std::vector<LaidFacet> listed_layout(const Tier& tier) {
  const std::vector<double> rotations = rotation_places(tier);
  std::vector<LaidFacet> layout;
  layout.reserve(tier.generator.listing.size());
  for (const ListedIndex& entry : tier.generator.listing) {
    const auto canonical = tier.gear.canonical_index(entry.index);
    // Skipping a refused index leaves the layout shorter than the listing; `set_generator_turn`
    // compares the two sizes for this reason.
    if (!canonical) continue;
    const double p =
        wrapped_place(entry.fraction + static_cast<double>(entry.index), tier.gear.count);
    const bool on_rotation = std::any_of(rotations.begin(), rotations.end(), [&](double place) {
      return std::fabs(place - p) <= place_tolerance;
    });
    // The first facet is never mirrored, because the flag is relative to it and
    // `symmetry_operations` measures from it.
    const bool mirrored = !layout.empty() && !rotations.empty() && !on_rotation;
    layout.push_back({*canonical, entry.fraction, mirrored});
  }
  return layout;
}

}  // namespace

std::vector<LaidFacet> facet_layout(const Tier& tier) {
  if (tier.generator.representation == IndexRepresentation::orbit) return orbit_layout(tier);
  return listed_layout(tier);
}

// Fractions play no part here, so an image on a notch already named is dropped even where
// `orbit_layout` keeps it. Gear 96, fold 4, start 96 with fraction 0.25 and a mirror lays eight
// facets but names four indexes.
std::vector<std::uint32_t> listed_indexes(const Tier& tier) {
  const std::vector<ListedIndex>& listing = tier.generator.listing;
  if (tier.generator.representation != IndexRepresentation::orbit) return notches(listing);

  const std::uint32_t g = tier.gear.count;
  const std::uint32_t n = tier.radial_fold;
  std::vector<std::uint32_t> indexes;
  if (n == 0 || g == 0 || g % n != 0) return indexes;

  const std::uint64_t gear = g;
  std::uint64_t first = listing.empty() ? gear : listing.front().index;
  if (first == gear) first = 0;
  const auto on_gear = [&](std::uint64_t i) {
    const std::uint64_t r = i % gear;
    return static_cast<std::uint32_t>(r == 0 ? gear : r);
  };
  for (std::uint64_t i = 0; i < n; ++i) indexes.push_back(on_gear(first + i * (gear / n)));
  if (tier.bilateral_mirror) {
    // The count is taken before the loop, since appended images must not be mirrored in turn.
    const std::size_t rotations = indexes.size();
    for (std::size_t i = 0; i < rotations; ++i) {
      const std::uint32_t image = on_gear(gear - indexes[i] % gear);
      if (std::find(indexes.begin(), indexes.end(), image) == indexes.end()) {
        indexes.push_back(image);
      }
    }
  }
  return indexes;
}

// For an orbit a notch repeats when a rotation and an image share it with opposite fractions.
std::vector<std::uint32_t> tier_indexes(const Tier& tier) {
  std::vector<std::uint32_t> indexes;
  if (tier.generator.representation == IndexRepresentation::orbit) {
    for (const LaidFacet& facet : orbit_layout(tier)) indexes.push_back(facet.index);
    return indexes;
  }
  for (const ListedIndex& entry : tier.generator.listing) {
    if (const auto canonical = tier.gear.canonical_index(entry.index)) {
      indexes.push_back(*canonical);
    }
  }
  return indexes;
}

std::vector<SymmetryOp> symmetry_operations(const Tier& tier) {
  const std::vector<LaidFacet> layout = facet_layout(tier);
  std::vector<SymmetryOp> operations;
  if (layout.empty()) return operations;
  // The floor of 1 keeps the modulo and the division below defined.
  const std::uint32_t g_count = std::max<std::uint32_t>(tier.gear.count, 1);
  const double g = static_cast<double>(g_count);
  const double first =
      layout.front().fraction + static_cast<double>(layout.front().index % g_count);
  operations.reserve(layout.size());
  for (const LaidFacet& facet : layout) {
    const double own = facet.fraction + static_cast<double>(facet.index % g_count);
    // A rotation's angle is the difference of the two places, a reflection's is their sum. On a
    // gear of 96 with the first facet at 3, the rotation to 27 turns by 24 notches, pi/2. The
    // image at 21 also gives 24, a mirror line at notch 12, midway between 3 and 21.
    const double h = wrapped_place(facet.mirrored ? own + first : own - first, g_count);
    operations.push_back({2.0 * pi / g * h, facet.mirrored});
  }
  return operations;
}

std::vector<std::string> facet_file_names(const Tier& tier) {
  std::vector<std::string> names(facet_layout(tier).size());
  const std::vector<std::string>& given = tier.generator.original_names;
  // Names are matched by position in the layout; surplus names are ignored and facets without one
  // keep the empty text.
  for (std::size_t i = 0; i < names.size() && i < given.size(); ++i) names[i] = given[i];
  return names;
}

double generator_turn(const Tier& tier) {
  if (tier.gear.count == 0) return 0.0;
  const std::vector<LaidFacet> layout = facet_layout(tier);
  if (layout.empty()) return 0.0;
  // Only the part of a notch counts, not the notch itself: a fraction of 0.25 on a gear of 96 is
  // about 0.01636 radians.
  return layout.front().fraction * 2.0 * pi / static_cast<double>(tier.gear.count);
}

IndexPosition index_position(const Tier& tier, std::uint32_t index, std::uint32_t fallback_gear) {
  const std::uint32_t gear = tier.gear.count != 0 ? tier.gear.count : fallback_gear;
  // Laid facets write the count notch as the count, so an index of 0 must be looked up under that
  // number.
  const std::uint32_t key = index == 0 ? gear : index;
  double fraction = 0.0;
  for (const LaidFacet& facet : facet_layout(tier)) {
    if (facet.index == key) {
      fraction = facet.fraction;
      // The first match wins. Where a rotation and an image share a notch in an orbit, that is the
      // rotation, as rotations are laid first.
      break;
    }
  }
  return {index, fraction, gear};
}

// Moves fractions only, never notches, by the difference between the wanted turn and the first
// facet's present one. Differences between the fractions of a listing are thus kept.
bool set_generator_turn(Tier& tier, double turn) {
  const std::uint32_t count = tier.gear.count;
  if (!std::isfinite(turn) || count == 0) return false;

  const double notch = 2 * pi / static_cast<double>(count);
  const std::vector<LaidFacet> layout = facet_layout(tier);
  const double current =
      layout.empty() ? 0.0 : layout.front().fraction * 2.0 * pi / static_cast<double>(count);
  const double delta = turn / notch - current / notch;

  // A fraction must stay a finite part of a notch: a whole notch or more
  // (or a fraction that is not a number) is refused, never stored.
  const auto shifted = [](double fraction, double by) -> std::optional<double> {
    const double f = fraction + by;
    if (!std::isfinite(f) || std::fabs(f) >= 1.0) return std::nullopt;
    // Rounding residue is snapped to exactly 0, because `orbit_layout` compares the fraction with
    // 0.0 to decide whether coinciding images are one facet.
    return std::fabs(f) < 1e-12 ? 0.0 : f;
  };

  std::vector<ListedIndex>& listing = tier.generator.listing;
  if (tier.generator.representation == IndexRepresentation::orbit) {
    // An orbit without a listing turns from its count notch; that entry is
    // stored only with a turn that is accepted, so a refusal changes nothing.
    ListedIndex first = listing.empty() ? ListedIndex{count, 0.0} : listing.front();
    // Only the first entry needs the shift; the layout derives every other facet of the orbit from
    // it.
    const auto f = shifted(first.fraction, delta);
    if (!f) return false;
    first.fraction = *f;
    if (listing.empty()) {
      listing.push_back(first);
    } else {
      listing.front() = first;
    }
    return true;
  }

  // The sizes differ when the gear refused a listed index. Entry i of the layout would then no
  // longer describe entry i of the listing.
  if (layout.size() != listing.size()) return false;
  // The work is done on a copy, so a refusal halfway leaves no facet turned.
  std::vector<ListedIndex> turned = listing;
  for (std::size_t i = 0; i < turned.size(); ++i) {
    // Images turn the opposite way to keep the mirror. Going from a quarter to half a notch takes
    // a rotation from 0.25 to 0.5 and its image from -0.25 to -0.5.
    const auto f = shifted(turned[i].fraction, layout[i].mirrored ? -delta : delta);
    if (!f) return false;
    turned[i].fraction = *f;
  }
  listing = std::move(turned);
  return true;
}

bool list_and_turn(Tier& tier, const std::vector<std::uint32_t>& indexes, double turn) {
  // When the notches already match, the listing stays, so its existing fractions are shifted and
  // not lost.
  if (notches(tier.generator.listing) != indexes) tier.generator.listing = on_notches(indexes);
  if (set_generator_turn(tier, turn)) return true;
  // After a second refusal the result is false, yet the tier stays on `indexes` at whole notches.
  tier.generator.listing = on_notches(indexes);
  return set_generator_turn(tier, turn);
}

std::vector<base::Diagnostic> layout_findings(const Tier& tier, std::string_view design_key) {
  std::vector<base::Diagnostic> findings;
  if (tier.generator.representation == IndexRepresentation::orbit) {
    if (inexact_orbit(tier)) {
      // Both early returns leave out the size warning and index checks, since such an orbit names
      // no indexes.
      findings.push_back(finding("inexact_radial_symmetry_on_gear", tier.stable_key));
      return findings;
    }
    if (tier.gear.count == 0) {
      findings.push_back(finding("invalid_gear_count", "0"));
      return findings;
    }
  }

  const std::vector<std::uint32_t> indexes = listed_indexes(tier);
  // A wrong size is only a warning, so the index checks below still run.
  if (tier.expected_orbit_size && indexes.size() != *tier.expected_orbit_size) {
    std::string subject(design_key);
    subject.append("/").append(tier.stable_key);
    base::Diagnostic warning = finding("listed_indexes_do_not_fill_declared_orbit",
                                       std::move(subject), base::Severity::warning);
    warning.parameters.push_back({"actual", decimal(indexes.size())});
    warning.parameters.push_back({"declared", decimal(*tier.expected_orbit_size)});
    findings.push_back(std::move(warning));
  }
  for (const std::uint32_t index : indexes) {
    auto canonical = tier.gear.canonical_index(index);
    if (!canonical) {
      // A listed tier on a gear of 0 arrives here and reports `invalid_gear_count` once for each
      // listed index.
      for (base::Diagnostic& d : canonical.error()) findings.push_back(std::move(d));
    }
  }
  return findings;
}

}  // namespace orvel::domain
