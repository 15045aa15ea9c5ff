// The stones and corner lookups shared by the construction kernel tests.
#include "authoring/kernel/kernel_fixture.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "authoring/kernel/kernel.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring::fixture {

using domain::FacetSide;
using test_support::degrees;
using test_support::listed_tier;
using test_support::orbit_tier;
using test_support::tier_id_for;

// The tier names become ids through tier_id_for, and all three references use gear 96, so the
// indices passed in must be on a 96-tooth gear.
domain::MeetPoint meet(const char* a, std::uint32_t ia, const char* b, std::uint32_t ib,
                       const char* c, std::uint32_t ic) {
  return domain::MeetPoint{{domain::FacetReference{tier_id_for(a), ia, 96},
                            domain::FacetReference{tier_id_for(b), ib, 96},
                            domain::FacetReference{tier_id_for(c), ic, 96}}};
}

domain::MeetPoint upper_girdle_meet() { return meet("crown", 96, "girdle", 96, "girdle", 6); }

domain::Design crown_stone() {
  // The 1.0 is a starting offset. Solving through the meet moves it to about 1.069.
  domain::Tier upper = orbit_tier("upper-girdle", FacetSide::crown, degrees(42.0), 1.0, 3, 8, true);
  upper.generator.construction = domain::Construction{
      domain::ConstructionKind::angle_index_point, false, {upper_girdle_meet()}, 0};
  return test_support::design_of(
      "crown-stone", {orbit_tier("girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, 16),
                      orbit_tier("pavilion", FacetSide::pavilion, degrees(41.0), 1.0, 96, 8),
                      orbit_tier("crown", FacetSide::crown, degrees(35.0), 1.0, 96, 8),
                      listed_tier("table", FacetSide::table, 0.0, 0.55, {96}), std::move(upper)});
}

// The empty list asks for every constructed tier to be solved. The outcomes are dropped, so a
// failed solve would show up only in the returned design.
domain::Design solved_stone() { return resolve(crown_stone(), {}, Tolerances{}).design; }

std::vector<std::string> codes(const base::Diagnostics& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.code.string());
  return out;
}

geometry::Vec3 plus(const geometry::Vec3& a, const geometry::Vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

geometry::Vec3 times(const geometry::Vec3& a, double factor) {
  return {a.x * factor, a.y * factor, a.z * factor};
}

// Tries every triple i < j < k, so the work grows with the cube of the plane count: 49 planes give
// 18,424 triples. Offsets are measured along outward normals.
std::vector<Corner> stone_corners(const FacetPlanes& planes) {
  const std::vector<FacetPlaneEntry>& entries = planes.entries();
  std::vector<Corner> corners;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      for (std::size_t k = j + 1; k < entries.size(); ++k) {
        const geometry::Vec3& n1 = entries[i].normal;
        const geometry::Vec3& n2 = entries[j].normal;
        const geometry::Vec3& n3 = entries[k].normal;
        // The triple product is near zero when the normals share a plane, as for three vertical
        // girdle facets. Those triples have no single common point, and dividing by det would blow
        // up.
        const double det = dot(n1, cross(n2, n3));
        if (std::abs(det) < 1e-6) continue;
        // Cramer's rule for n·p = offset on three planes. For x = 1, y = 2 and z = 3, det is 1 and
        // p is (1, 2, 3).
        const geometry::Vec3 p = times(plus(plus(times(cross(n2, n3), entries[i].offset),
                                                 times(cross(n3, n1), entries[j].offset)),
                                            times(cross(n1, n2), entries[k].offset)),
                                       1.0 / det);
        bool inside = true;
        // The tolerance is needed because p lies on its own three planes only to within rounding.
        for (const FacetPlaneEntry& e : entries)
          inside = inside && dot(e.normal, p) - e.offset <= 1e-9;
        if (!inside) continue;
        bool known = false;
        // A corner with four planes through it can be reached from four triples, so later hits on
        // the same position are dropped.
        for (const Corner& c : corners) known = known || length(subtract(c.position, p)) <= 1e-9;
        if (known) continue;
        Corner corner{p, {}};
        // Collects all planes through p, not just i, j and k, in ascending entry order.
        for (std::size_t e = 0; e < entries.size(); ++e) {
          if (std::abs(dot(entries[e].normal, p) - entries[e].offset) <= 1e-9)
            corner.entries.push_back(e);
        }
        corners.push_back(std::move(corner));
      }
    }
  }
  return corners;
}

domain::MeetPoint naming_meet(const FacetPlanes& planes, const Corner& corner,
                              const base::TierId& avoid) {
  const std::vector<FacetPlaneEntry>& entries = planes.entries();
  // Uses the absolute triple product as the measure of conditioning. If no triple qualifies, best
  // stays 0 and chosen stays all zeros, so best has to be checked before chosen is trusted.
  const auto best_triple = [&](bool skip_avoided, double& best) {
    std::array<std::size_t, 3> chosen{};
    best = 0.0;
    const std::vector<std::size_t>& through = corner.entries;
    for (std::size_t a = 0; a < through.size(); ++a) {
      for (std::size_t b = a + 1; b < through.size(); ++b) {
        for (std::size_t c = b + 1; c < through.size(); ++c) {
          const FacetPlaneEntry& ea = entries[through[a]];
          const FacetPlaneEntry& eb = entries[through[b]];
          const FacetPlaneEntry& ec = entries[through[c]];
          if (skip_avoided && (ea.tier == avoid || eb.tier == avoid || ec.tier == avoid)) continue;
          const double det = std::abs(dot(ea.normal, cross(eb.normal, ec.normal)));
          // The strict comparison keeps the earliest triple on a tie, which makes the choice
          // repeatable.
          if (det > best) {
            best = det;
            chosen = {through[a], through[b], through[c]};
          }
        }
      }
    }
    return chosen;
  };
  double best = 0.0;
  std::array<std::size_t, 3> chosen = best_triple(true, best);
  // A corner with just three planes, one of them from the avoided tier, leaves best at 0. The
  // second search then admits that tier.
  if (best < 1e-3) chosen = best_triple(false, best);
  domain::MeetPoint meet;
  for (std::size_t i = 0; i < 3; ++i) {
    const FacetPlaneEntry& e = entries[chosen[i]];
    meet.facets[i] = {e.tier, e.index, e.gear};
  }
  return meet;
}

}  // namespace orvel::authoring::fixture
