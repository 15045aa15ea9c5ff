#pragma once

// The stones, lookups and checks shared by the live facet tests: an
// eight-fold stone with a constructed break tier, a cube, the depth ladder of
// a mast worked out from the corners alone, and the shape of a lock refusal.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "authoring/kernel/kernel.hpp"
#include "authoring/live_facet/live_facet.hpp"
#include "geometry/geometry.hpp"
#include "support/design_builder.hpp"

namespace orvel::authoring::fixture {

using domain::FacetSide;
using test_support::degrees;
using test_support::design_of;
using test_support::listed_tier;
using test_support::orbit_tier;
using test_support::tier_id_for;

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTolerance = 1e-8;

inline domain::MeetPoint break_meet() {
  return {{domain::FacetReference{tier_id_for("crown"), 96, 96},
           domain::FacetReference{tier_id_for("crown"), 12, 96},
           domain::FacetReference{tier_id_for("girdle"), 6, 96}}};
}

// An eight-fold stone: pavilion mains at 42°, a sixteen-facet girdle, crown
// mains at 40° and a table, and eight "break" facets at 30° between the
// crown mains, cut to the meet of two crown mains and the girdle (so they
// follow the crown).
inline domain::Design fixture_stone(domain::TierKind table_kind = domain::TierKind::meet) {
  domain::Tier cut_break = orbit_tier("break", FacetSide::crown, degrees(30), 0.9, 6, 8);
  cut_break.generator.construction =
      domain::Construction{domain::ConstructionKind::angle_index_point, false, {break_meet()}, 0};
  domain::Tier table = listed_tier("table", FacetSide::table, 0.0, 0.55, {96});
  table.kind = table_kind;
  const domain::Design design =
      design_of("fixture",
                {orbit_tier("pavilion", FacetSide::pavilion, degrees(42), 1.0, 96, 8),
                 orbit_tier("girdle", FacetSide::girdle, degrees(90), 1.0, 96, 16),
                 orbit_tier("crown", FacetSide::crown, degrees(40), 1.0, 96, 8), table, cut_break});
  authoring::Resolution solved = authoring::resolve(design, {}, authoring::Tolerances{});
  for (const authoring::TierOutcome& outcome : solved.outcomes) {
    if (outcome.status != authoring::OutcomeStatus::solved)
      throw std::runtime_error("fixture does not solve");
  }
  return solved.design;
}

inline LiveStone live_of(const domain::Design& design,
                         std::optional<base::TierId> tier = std::nullopt) {
  base::Expected<LiveStone> live = LiveStone::create(design, tier);
  if (!live) throw std::runtime_error("live stone refused: " + live.error().front().code.string());
  return std::move(*live);
}

inline geometry::Solid solid_of(const domain::Design& design) {
  geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
  if (!rebuilt.reconstruction.solid) throw std::runtime_error("design does not close");
  return *rebuilt.reconstruction.solid;
}

// The cube [−offset, offset]³: four girdle facets, a table and a culet.
inline domain::Design cube_design(double offset = 1.0,
                                  domain::TierKind table_kind = domain::TierKind::meet) {
  domain::Tier table = listed_tier("table", FacetSide::table, 0.0, offset, {96});
  table.kind = table_kind;
  return design_of("cube", {orbit_tier("girdle", FacetSide::girdle, kPi / 2, offset, 96, 4), table,
                            listed_tier("culet", FacetSide::culet, 0.0, offset, {96})});
}

// The design with the tier in place of the tier of its id, or appended.
inline domain::Design placed_in(domain::Design design, domain::Tier tier) {
  for (domain::Tier& present : design.tiers) {
    if (present.id == tier.id) {
      present = std::move(tier);
      return design;
    }
  }
  design.tiers.push_back(std::move(tier));
  return design;
}

inline domain::Design with_tier(domain::Design design, domain::Tier tier) {
  design.tiers.push_back(std::move(tier));
  return design;
}

inline double azimuth_of(const geometry::Vec3& p) { return std::atan2(p.y, p.x); }
inline double radius_of(const geometry::Vec3& p) { return std::hypot(p.x, p.y); }

inline geometry::Vec3 turned(const geometry::Vec3& p, double angle) {
  return {std::cos(angle) * p.x - std::sin(angle) * p.y,
          std::sin(angle) * p.x + std::cos(angle) * p.y, p.z};
}

inline double apart(const geometry::Vec3& a, const geometry::Vec3& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The first named meet the predicate takes.
inline std::uint64_t meet_where(const LiveStone& live, const auto& take) {
  const std::vector<authoring::StoneMeet>& meets = live.vertices();
  for (std::size_t i = 0; i < meets.size(); ++i) {
    if (meets[i].defining && take(meets[i].position)) return i;
  }
  throw std::runtime_error("no such meet");
}

inline std::uint64_t meet_at(const LiveStone& live, const geometry::Vec3& position) {
  return meet_where(live, [&](const geometry::Vec3& p) { return apart(p, position) <= 1e-9; });
}

// The depths at which facets of the mast angle on the eight main azimuths
// first reach each corner: worked out here from the corners alone.
inline std::vector<double> depth_ladder(const geometry::Solid& solid, double angle) {
  std::vector<double> depths;
  for (const geometry::Vertex& vertex : solid.vertices) {
    double deepest = -1e300;
    for (int k = 0; k < 8; ++k) {
      const double azimuth = k * kPi / 4;
      const geometry::Vec3& p = vertex.position;
      deepest =
          std::max(deepest, std::sin(angle) * std::cos(azimuth) * p.x +
                                std::sin(angle) * std::sin(azimuth) * p.y + std::cos(angle) * p.z);
    }
    depths.push_back(deepest);
  }
  std::sort(depths.rbegin(), depths.rend());
  std::vector<double> ladder;
  for (const double depth : depths) {
    if (depth <= kTolerance) break;
    if (ladder.empty() || ladder.back() - depth > kTolerance) ladder.push_back(depth);
  }
  return ladder;
}

inline void expect_refusal(const base::Expected<authoring::LockPlacement>& placement,
                           std::string_view code, std::string_view subject = "") {
  ASSERT_FALSE(placement.has_value()) << code;
  ASSERT_EQ(placement.error().size(), 1u);
  const base::Diagnostic& finding = placement.error().front();
  EXPECT_EQ(finding.code.text(), code);
  EXPECT_EQ(finding.severity, base::Severity::error);
  EXPECT_EQ(finding.message_key, "authoring." + std::string(code));
  EXPECT_EQ(finding.component_version, "orvel-construction-kernel-v1");
  EXPECT_EQ(finding.subject, subject);
}

inline std::vector<std::string> subjects_of(const base::Diagnostics& findings,
                                            std::string_view code) {
  std::vector<std::string> subjects;
  for (const base::Diagnostic& finding : findings) {
    if (finding.code.text() == code) subjects.push_back(finding.subject);
  }
  return subjects;
}

}  // namespace orvel::authoring::fixture
