// The symmetry of a tier's facet places and how well a gear holds them.
#include "domain/index_class.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numbers>
#include <numeric>
#include <set>

#include "domain/gear.hpp"
#include "domain/layout.hpp"

namespace orvel::domain {

namespace {

// Keeps each place once (within the tolerance), in order of first arrival,
// without the quadratic search a plain list would need.
class PlaceSet {
 public:
  explicit PlaceSet(std::uint32_t gear) : gear_(gear) {}

  void add(double x) {
    x = wrapped_place(x, gear_);
    if (!std::isfinite(x)) {  // equal to no place, and kept out of the ordered set
      places_.push_back(x);
      return;
    }
    // The first seen place not below x - tolerance is the only one that needs checking: if it lies
    // beyond x + tolerance, so do all later ones. Places just under the count were already folded
    // to 0 by wrapped_place, so no pair is missed across the seam.
    const auto near = seen_.lower_bound(x - place_tolerance);
    if (near != seen_.end() && *near <= x + place_tolerance) return;
    seen_.insert(x);
    places_.push_back(x);
  }

  const std::vector<double>& places() const { return places_; }
  std::vector<double> take() { return std::move(places_); }

 private:
  std::uint32_t gear_;
  std::set<double> seen_;
  std::vector<double> places_;
};

// The places of an orbit always count at least `fold` (its steps are at
// least one notch apart when the fold divides the gear); a listing with
// fewer places cannot be that orbit, and the orbit need not be built.
bool matches_orbit(const std::vector<double>& places, double start, std::uint32_t fold,
                   std::uint32_t gear, std::optional<double> line) {
  // Also keeps a huge fold from building a huge orbit only to fail the size check in same_places.
  if (fold > places.size()) return false;
  return same_places(places, orbit_places(start, fold, gear, line));
}

// A stable insertion sort: well defined for any comparator, including the
// tolerant one of the gear ranking, which is not a strict weak order.
template <class T, class Before>
void stable_insertion_sort(std::vector<T>& items, Before before) {
  // Items before i are already in order; item i walks back past those it must precede and is
  // rotated into that gap. Equal items never pass each other.
  for (std::size_t i = 1; i < items.size(); ++i) {
    std::size_t j = i;
    while (j > 0 && before(items[i], items[j - 1])) --j;
    if (j != i)
      std::rotate(items.begin() + static_cast<std::ptrdiff_t>(j),
                  items.begin() + static_cast<std::ptrdiff_t>(i),
                  items.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
}

}  // namespace

std::vector<double> orbit_places(double start, std::uint32_t fold, std::uint32_t gear,
                                 std::optional<double> line) {
  PlaceSet set(gear);
  const double step = static_cast<double>(gear) / static_cast<double>(fold);
  for (std::uint32_t k = 0; k < fold; ++k) set.add(step * static_cast<double>(k) + start);
  if (line) {
    // This has to be a copy: add appends to the very vector that places() refers to, which could
    // reallocate during the loop.
    const std::vector<double> rotations = set.places();
    // Gear 96, fold 4 and start 3 give 3, 27, 51, 75; a line at 0 adds 93, 69, 45, 21. A place
    // lying on the line is its own image and is not added twice.
    for (const double p : rotations) set.add(2.0 * *line - p);
  }
  return set.take();
}

bool same_places(std::vector<double> a, std::vector<double> b) {
  if (a.size() != b.size()) return false;
  const auto finite = [](double x) { return std::isfinite(x); };
  // Checked before sorting, since a NaN breaks the ordering std::sort relies on.
  if (!std::all_of(a.begin(), a.end(), finite) || !std::all_of(b.begin(), b.end(), finite)) {
    return false;  // a non-finite place is the same as nothing
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(std::fabs(a[i] - b[i]) <= place_tolerance)) return false;
  }
  return true;
}

// Tries explanations from the tier's own settings outwards: its fold and mirror as an exact orbit,
// the same rounded to notches, then a plain rotation of all listed places, then half as many
// copies with a mirror line found by search. The first match wins; if none fits, the pattern stays
// irregular and the result keeps the tier's fold (at least 1) and mirror.
IndexSymmetry classify_indexes(const Tier& tier) {
  const std::uint32_t gear = tier.gear.count;
  const std::uint32_t fold = tier.radial_fold;
  const bool mirror = tier.bilateral_mirror;
  const std::vector<std::uint32_t> indexes = tier_indexes(tier);
  const std::vector<ListedIndex>& listing = tier.generator.listing;

  IndexSymmetry result{IndexPattern::irregular,
                       std::max<std::uint32_t>(fold, 1),
                       mirror,
                       indexes.empty() ? gear : indexes.front(),
                       0.0,
                       0.0};

  const auto place_of = [&](const ListedIndex& entry) {
    return wrapped_place(entry.fraction + static_cast<double>(entry.index), gear);
  };

  // An orbit generator is even by construction, so its fold and mirror are reported without
  // testing the places.
  if (tier.generator.representation == IndexRepresentation::orbit) {
    result.pattern = IndexPattern::even;
    if (!listing.empty()) result.start = place_of(listing.front());
    return result;
  }
  // The modulo by fold and the calls to front() below depend on this exit.
  if (gear == 0 || fold == 0 || indexes.empty() || listing.empty()) return result;

  std::vector<double> places;
  places.reserve(listing.size());
  for (const ListedIndex& entry : listing) places.push_back(place_of(entry));
  result.start = places.front();

  if (gear % fold == 0) {
    // The tier's own mirror is tested about the line through azimuth 0; other lines are tried only
    // in the last search.
    const std::optional<double> line = mirror ? std::optional<double>(0.0) : std::nullopt;
    if (matches_orbit(places, places.front(), fold, gear, line)) {
      result.pattern = IndexPattern::even;
      return result;
    }
  } else {
    // The gear cannot divide into fold equal steps, so the comparison is with the rounded orbit,
    // which consists of whole notches. An entry with a fraction therefore rules this case out.
    const bool on_notches_only = std::all_of(
        listing.begin(), listing.end(), [](const ListedIndex& e) { return e.fraction == 0.0; });
    if (on_notches_only) {
      std::vector<std::uint32_t> sorted = indexes;
      std::vector<std::uint32_t> nearest = nearest_notches(gear, result.first_index, fold, mirror);
      std::sort(sorted.begin(), sorted.end());
      std::sort(nearest.begin(), nearest.end());
      // Both lists are sorted because only the set of notches matters. nearest_notches gives each
      // notch once, so a repeated index in the tier prevents a match.
      if (sorted == nearest) {
        result.pattern = IndexPattern::uneven;
        return result;
      }
    }
  }

  const std::size_t n = listing.size();
  // The bound n <= gear also keeps the cast to 32 bits lossless. Eight places 12 notches apart on
  // gear 96 are reported as fold 8 here, even if the tier's own fold is 4.
  if (n <= gear && gear % n == 0 &&
      matches_orbit(places, places.front(), static_cast<std::uint32_t>(n), gear, std::nullopt)) {
    result.pattern = IndexPattern::even;
    result.fold = static_cast<std::uint32_t>(n);
    result.mirror = false;
    return result;
  }

  if (n >= 2 && n % 2 == 0 && n / 2 <= gear && gear % (n / 2) == 0) {
    const auto half = static_cast<std::uint32_t>(n / 2);
    // A mirror line must carry the first place onto another listed place, so the midpoints with
    // each of the others are the only lines worth trying. Places 3, 9, 51, 57 on gear 96 have half
    // = 2; the line (3 + 9) / 2 = 6 maps 3 to 9 and 51 to -39, which is 57, so they match.
    for (std::size_t i = 1; i < n; ++i) {
      const double line = (places[0] + places[i]) * 0.5;
      if (matches_orbit(places, places.front(), half, gear, line)) {
        result.pattern = IndexPattern::even;
        result.fold = half;
        result.mirror = true;
        result.mirror_line = wrapped_place(line, gear);
        return result;
      }
    }
  }
  return result;
}

std::vector<GearFit> rank_gears(const std::vector<double>& azimuths,
                                const std::vector<std::uint32_t>& candidates,
                                const std::vector<std::uint32_t>& folds, std::uint32_t current) {
  std::vector<GearFit> fits;
  for (const std::uint32_t gear : candidates) {
    if (gear == 0) continue;
    // A repeated candidate keeps its first fit, so each gear is measured and ranked once.
    if (std::any_of(fits.begin(), fits.end(), [&](const GearFit& f) { return f.gear == gear; })) {
      continue;
    }
    GearFit fit;
    fit.gear = gear;
    const double b = static_cast<double>(gear);
    // Azimuths are in radians, so q counts notches. On gear 96 a notch spans 3.75 degrees, and a
    // miss of 0.2 notch counts as 0.75 degrees.
    const double notch = 2 * std::numbers::pi / b;
    double notch_sum = 0.0;
    for (std::size_t i = 0; i < azimuths.size(); ++i) {
      const double q = azimuths[i] / notch;
      const double miss = std::fabs(q - std::round(q));
      const double degrees = miss * 360.0 / b;
      fit.total_miss_degrees += degrees;
      notch_sum += miss;
      // The margin of 1e-12 keeps the earlier facet when two misses differ only by rounding noise.
      if (!fit.worst_at || degrees > fit.worst_miss_degrees + 1e-12) {
        fit.worst_miss_degrees = degrees;
        fit.worst_at = i;
      }
      if (miss < 1e-9) ++fit.on_notches;
    }
    fit.facets = azimuths.size();
    // The loop sets worst_at for the first facet even when its miss is 0, so it is cleared once
    // every facet proves to be on a notch. This also holds for an empty azimuth list.
    if (fit.on_notches == fit.facets) fit.worst_at.reset();
    if (!azimuths.empty()) {
      const double count = static_cast<double>(azimuths.size());
      fit.mean_miss_degrees = fit.total_miss_degrees / count;
      fit.mean_miss_notches = notch_sum / count;
    }
    for (const std::uint32_t f : folds) {
      // The zero test must come first, since it guards the modulo.
      if (f == 0 || gear % f != 0) fit.unheld_folds.push_back(f);
    }
    std::sort(fit.unheld_folds.begin(), fit.unheld_folds.end());
    fit.unheld_folds.erase(std::unique(fit.unheld_folds.begin(), fit.unheld_folds.end()),
                           fit.unheld_folds.end());
    fits.push_back(std::move(fit));
  }

  stable_insertion_sort(fits, [&](const GearFit& a, const GearFit& b) {
    // Totals within 1e-9 count as a tie, so rounding noise cannot push the current gear behind an
    // equally good one.
    if (std::fabs(a.total_miss_degrees - b.total_miss_degrees) > 1e-9) {
      return a.total_miss_degrees < b.total_miss_degrees;
    }
    const bool a_current = a.gear == current;
    const bool b_current = b.gear == current;
    if (a_current != b_current) return a_current;
    return a.gear < b.gear;
  });

  // With a best total of practically zero the ratio would be meaningless or a division by zero, so
  // relative_miss stays empty for all gears. Otherwise totals of 2 and 3 degrees give 1 and 1.5.
  if (!fits.empty() && fits.front().total_miss_degrees > 1e-12) {
    const double best = fits.front().total_miss_degrees;
    for (GearFit& fit : fits) fit.relative_miss = fit.total_miss_degrees / best;
  }
  return fits;
}

bool fits_exactly(const GearFit& fit) noexcept { return fit.total_miss_degrees <= 1e-9; }

// Positions are served in ascending place order, but the listing is written in input order.
// Without merge on gear 96, 10.2 takes notch 10 with +0.2, 10.4 finds it taken and becomes notch
// 11 with -0.6, and 10.45 finds both taken, so it is listed at 10 with +0.45 and sets crowded.
// With merge all three share notch 10 with fraction 0.
GroupListing list_group(const std::vector<double>& positions, std::uint32_t gear, bool merge) {
  const std::uint32_t g_count = std::max<std::uint32_t>(gear, 1);
  const double g = static_cast<double>(g_count);
  const std::size_t n = positions.size();

  GroupListing result;
  result.slots.assign(n, 0);

  // Non-finite positions name no notch: they are listed as they are (index
  // g, the position as fraction) and take part in no sharing.
  std::vector<double> value(n);
  std::vector<std::size_t> order;
  order.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    value[i] = wrapped_place(positions[i], g_count);
    // Non-finite positions stay out of the sort too, because their wrapped value is NaN and has no
    // order.
    if (std::isfinite(positions[i])) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return value[a] < value[b]; });

  const auto canonical = [&](double m) {
    double r = std::fmod(std::trunc(m), g);
    // Whole numbers 0 and g both name the notch at azimuth 0, so 95.7 on gear 96 rounds up to 96
    // and 0.2 rounds down to the same notch.
    if (r <= 0.0) r += g;
    return static_cast<std::uint32_t>(r);
  };
  const auto snapped = [](double f) {
    if (std::fabs(f) <= place_tolerance) return 0.0;
    if (std::fabs(f - 0.5) <= place_tolerance) return 0.5;
    return f;
  };

  std::map<std::uint32_t, std::size_t> taken;  // notch -> the position that took it
  std::vector<std::optional<ListedIndex>> entry(n);
  std::vector<std::size_t> merged_into(n);
  std::iota(merged_into.begin(), merged_into.end(), std::size_t{0});

  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(positions[i])) entry[i] = ListedIndex{g_count, positions[i]};
  }

  for (const std::size_t i : order) {
    const double v = value[i];
    const double whole = std::floor(v);
    // The slack beyond 0.5 keeps half-way places on the lower notch despite rounding noise, as
    // split_position does.
    const bool lower_nearest = v - whole <= 0.500000001;
    const double near_m = lower_nearest ? whole : whole + 1.0;
    const double other_m = lower_nearest ? whole + 1.0 : whole;
    const std::uint32_t near_notch = canonical(near_m);
    const std::uint32_t other_notch = canonical(other_m);
    const auto near_owner = taken.find(near_notch);

    if (merge) {
      if (near_owner == taken.end()) {
        taken.emplace(near_notch, i);
        entry[i] = ListedIndex{near_notch, 0.0};
      } else {
        // No entry is made here; the slot is later read from the owner, which does have one.
        merged_into[i] = near_owner->second;
      }
      continue;
    }
    if (near_owner == taken.end()) {
      taken.emplace(near_notch, i);
      // The fraction is taken from near_m, not from the notch number: 95.7 on gear 96 gives 95.7 -
      // 96 = -0.3, and 0.2 gives +0.2, though both name notch 96.
      entry[i] = ListedIndex{near_notch, snapped(v - near_m)};
    } else if (taken.find(other_notch) == taken.end()) {
      taken.emplace(other_notch, i);
      entry[i] = ListedIndex{other_notch, snapped(v - other_m)};
    } else {
      entry[i] = listed_index(v, g_count);
      result.crowded = true;
    }
  }

  std::vector<std::uint64_t> place_of_entry(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    // Only merged positions lack an entry. They take no place in the listing, so place_of_entry
    // counts just the entries written.
    if (!entry[i]) continue;
    place_of_entry[i] = result.listing.size();
    result.listing.push_back(*entry[i]);
  }
  // Needs the finished place_of_entry, because the owner of a merged position may come later in
  // the input.
  for (std::size_t i = 0; i < n; ++i) result.slots[i] = place_of_entry[merged_into[i]];
  return result;
}

}  // namespace orvel::domain
