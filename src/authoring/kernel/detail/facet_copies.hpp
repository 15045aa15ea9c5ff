#pragma once

// The copies of a tier's first facet: its images under the tier's own index
// layout (turned and mirrored facets). A point found on any copy is read as
// if it lay on the first facet, so a construction can name a meet anywhere
// around the stone and still place the first facet.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// One facet of a tier relative to its first facet. A plain slot's phase is
// its azimuth less the first facet's; a mirrored slot's phase is its azimuth
// plus the first facet's, so turning the tier turns the two kinds opposite
// ways.
struct CopySlot {
  std::uint32_t index = 0;
  double phase = 0.0;
  bool mirrored = false;

  friend bool operator==(const CopySlot&, const CopySlot&) = default;
};

// One copy of the first facet at a given mast angle and first-facet azimuth.
struct FacetCopy {
  std::uint32_t index = 0;  // the copy's index on the tier's gear
  double azimuth = 0.0;
  bool mirrored = false;
  geometry::Vec3 normal{};

  friend bool operator==(const FacetCopy&, const FacetCopy&) = default;
};

// A point read on one copy: `point` is carried into the first copy's frame,
// `height` is the copy's normal dotted with the point as given.
struct PointReading {
  std::size_t copy = 0;  // position in the list of copies
  geometry::Vec3 point{};
  double height = 0.0;

  friend bool operator==(const PointReading&, const PointReading&) = default;
};

// The azimuth of the first index the tier lists, before its turn; 0 when it
// lists none or its gear refuses that index.
double nominal_azimuth(const domain::Tier& tier);

// Where the tier's first facet points: its nominal azimuth plus its turn.
double first_facet_azimuth(const domain::Tier& tier);

// The tier's facets as slots: the first facet first (phase 0), then every
// other facet in the order the expansion of the tier alone gives them.
std::vector<CopySlot> copy_layout(const domain::Tier& tier);

// The slots placed at mast angle `angle` with the first facet at `azimuth`.
std::vector<FacetCopy> copies_from(const std::vector<CopySlot>& slots, domain::FacetSide side,
                                   double angle, double azimuth);

// The tier's copies at its own mast angle and first-facet azimuth.
std::vector<FacetCopy> facet_copies(const domain::Tier& tier);
// The tier's copies at the given mast angle and first-facet azimuth.
std::vector<FacetCopy> facet_copies(const domain::Tier& tier, double angle, double azimuth);

// The copy whose azimuth lies nearest the point's (the earlier one on a tie
// within 1e-12); 0 for a point on the axis or at most one copy.
std::size_t nearest_copy(const std::vector<FacetCopy>& copies, const geometry::Vec3& point);

// Carries a point from copy `copy`'s frame into the first copy's frame,
// keeping its height: a turn for a plain copy, a reflection in a vertical
// plane for a mirrored one. The point itself without copies.
geometry::Vec3 into_first_copy(const std::vector<FacetCopy>& copies, std::size_t copy,
                               const geometry::Vec3& point);

// One reading per point. The kinds that keep the index read each point on
// its nearest copy; the kinds that solve the azimuth read every point on the
// first copy.
std::vector<PointReading> reading(const domain::Tier& tier, domain::ConstructionKind kind,
                                  const std::vector<geometry::Vec3>& points);

// The point read on the copy it stands highest above: a later copy wins only
// when it is higher by more than `tolerance`. {0, point, 0} without copies.
PointReading read_point(const std::vector<FacetCopy>& copies, const geometry::Vec3& point,
                        double tolerance);

// The point carried by every copy's transform in turn: its images on the
// first facet. The point alone without copies.
std::vector<geometry::Vec3> orbit(const std::vector<FacetCopy>& copies,
                                  const geometry::Vec3& point);

}  // namespace orvel::authoring
