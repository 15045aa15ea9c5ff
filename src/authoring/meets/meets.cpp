// The meets of a reconstructed stone, each named by the facets through it.
#include "authoring/meets/meets.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "authoring/kernel/kernel.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

namespace {

// Two operation angles name the same turn when they differ by a whole number
// of turns, within this many radians.
constexpr double same_turn = 1e-9;

bool is_identity(const domain::SymmetryOp& operation) {
  return !operation.mirrored &&
         std::abs(std::remainder(operation.angle_radians, two_pi)) <= same_turn;
}

// Whether composing `p` with every listed operation gives a listed operation
// again: only then does carrying the meets by `p` respect the whole group.
bool closed_under(const domain::SymmetryOp& p, const std::vector<domain::SymmetryOp>& operations) {
  const double sign = p.mirrored ? -1.0 : 1.0;
  for (const domain::SymmetryOp& q : operations) {
    const bool reflects = p.mirrored != q.mirrored;
    const double angle = p.angle_radians + sign * q.angle_radians;
    const bool found =
        std::any_of(operations.begin(), operations.end(), [&](const domain::SymmetryOp& r) {
          return r.mirrored == reflects &&
                 std::abs(std::remainder(r.angle_radians - angle, two_pi)) <= same_turn;
        });
    if (!found) return false;
  }
  return true;
}

// The places of a list of meets ordered by height, to look up the meets a
// symmetry image may land on without comparing every pair: an operation
// never changes the height.
class ByHeight {
 public:
  ByHeight(const std::vector<StoneMeet>& meets, double tolerance) : tolerance_(tolerance) {
    order_.resize(meets.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return meets[a].position.z < meets[b].position.z;
    });
    heights_.reserve(order_.size());
    for (const std::size_t place : order_) heights_.push_back(meets[place].position.z);
  }

  // The first place, in ascending height, within the height window of `z`
  // that `accept` takes.
  template <class Accept>
  std::optional<std::size_t> first(double z, Accept accept) const {
    const double low = z - tolerance_;
    const double high = z + tolerance_;
    auto it = std::lower_bound(heights_.begin(), heights_.end(), low);
    for (; it != heights_.end() && !(*it > high); ++it) {
      const std::size_t place = order_[static_cast<std::size_t>(it - heights_.begin())];
      if (accept(place)) return place;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::size_t> order_;
  std::vector<double> heights_;
  double tolerance_;
};

// Union-find whose every root is the smallest place of its set.
class Classes {
 public:
  explicit Classes(std::size_t count) : parent_(count) {
    std::iota(parent_.begin(), parent_.end(), std::size_t{0});
  }

  std::size_t root(std::size_t place) {
    std::size_t top = place;
    while (parent_[top] != top) top = parent_[top];
    while (parent_[place] != top) {
      const std::size_t next = parent_[place];
      parent_[place] = top;
      place = next;
    }
    return top;
  }

  void join(std::size_t a, std::size_t b) {
    const std::size_t ra = root(a);
    const std::size_t rb = root(b);
    if (ra == rb) return;
    if (ra < rb) {
      parent_[rb] = ra;
    } else {
      parent_[ra] = rb;
    }
  }

 private:
  std::vector<std::size_t> parent_;
};

double distance(const geometry::Vec3& a, const geometry::Vec3& b) { return length(subtract(a, b)); }

}  // namespace

geometry::Vec3 image(const domain::SymmetryOp& operation, const geometry::Vec3& point) {
  const double y = operation.mirrored ? -point.y : point.y;
  const double c = std::cos(operation.angle_radians);
  const double s = std::sin(operation.angle_radians);
  return {c * point.x - s * y, s * point.x + c * y, point.z};
}

std::vector<domain::SymmetryOp> tier_symmetry(const domain::Tier& tier) {
  std::vector<domain::SymmetryOp> operations = domain::symmetry_operations(tier);
  if (!tier.bilateral_mirror || operations.empty()) return operations;
  if (std::any_of(operations.begin(), operations.end(),
                  [](const domain::SymmetryOp& operation) { return operation.mirrored; })) {
    return operations;
  }
  // The mirror line passes through the first facet's azimuth.
  const std::vector<domain::LaidFacet> layout = domain::facet_layout(tier);
  double first_azimuth = 0.0;
  if (!layout.empty()) {
    const base::Expected<double> azimuth = tier.gear.azimuth_radians(layout.front().index);
    if (azimuth) first_azimuth = *azimuth;
  }
  const double phi = first_azimuth + domain::generator_turn(tier);
  const std::size_t count = operations.size();
  operations.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    operations.push_back({operations[i].angle_radians + 2.0 * phi, true});
  }
  return operations;
}

std::vector<StoneMeet> stone_meets(const domain::Design& design, const geometry::Solid& solid,
                                   const std::vector<domain::SymmetryOp>& operations,
                                   double tolerance) {
  // Which tier, and which indexed facet, every plane text of the design names.
  std::map<base::TierId, std::uint32_t> tier_gears;
  for (const domain::Tier& tier : design.tiers) tier_gears.emplace(tier.id, tier.gear.count);
  std::unordered_map<std::string, base::TierId> tier_of;
  std::unordered_map<std::string, domain::FacetReference> reference_of;
  const domain::Expansion expansion = domain::expand_facets(design);
  tier_of.reserve(expansion.facets.size());
  reference_of.reserve(expansion.facets.size());
  for (const domain::FacetInstance& instance : expansion.facets) {
    std::string text = instance.semantic_id.to_string();
    const base::TierId& tier = instance.semantic_id.tier_id;
    tier_of.emplace(text, tier);
    if (!instance.index) continue;
    const auto gear = tier_gears.find(tier);
    if (gear == tier_gears.end()) continue;
    reference_of.emplace(std::move(text),
                         domain::FacetReference{tier, *instance.index, gear->second});
  }
  const FacetPlanes planes(design);

  std::vector<StoneMeet> meets;
  meets.reserve(solid.vertices.size());
  std::vector<std::pair<domain::FacetReference, geometry::Vec3>> candidates;
  for (std::size_t v = 0; v < solid.vertices.size(); ++v) {
    const geometry::Vertex& vertex = solid.vertices[v];
    StoneMeet meet;
    meet.vertex = v;
    meet.position = vertex.position;
    meet.facets = vertex.planes;
    meet.symmetry_class = v;

    candidates.clear();
    for (const std::string& text : vertex.planes) {
      if (const auto tier = tier_of.find(text); tier != tier_of.end()) {
        meet.tiers.push_back(tier->second);
      }
      const auto reference = reference_of.find(text);
      if (reference == reference_of.end()) continue;
      if (const std::optional<FacetPlaneEntry> plane = planes.find(reference->second)) {
        candidates.emplace_back(reference->second, plane->normal);
      }
    }
    std::sort(meet.tiers.begin(), meet.tiers.end());

    // The triple whose normals are furthest from coplanar fixes the point
    // most firmly; the first of equal bests is kept.
    double best = 0.0;
    const std::size_t n = candidates.size();
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        for (std::size_t k = j + 1; k < n; ++k) {
          const double value = std::abs(
              dot(candidates[i].second, cross(candidates[j].second, candidates[k].second)));
          if (value > best) {
            best = value;
            meet.defining =
                domain::MeetPoint{{candidates[i].first, candidates[j].first, candidates[k].first}};
          }
        }
      }
    }
    meets.push_back(std::move(meet));
  }
  return classed(std::move(meets), operations, tolerance);
}

std::vector<StoneMeet> classed(std::vector<StoneMeet> meets,
                               const std::vector<domain::SymmetryOp>& operations,
                               double tolerance) {
  const std::size_t n = meets.size();
  Classes classes(n);
  const ByHeight by_height(meets, tolerance);
  std::vector<std::size_t> images(n);

  for (const domain::SymmetryOp& operation : operations) {
    if (is_identity(operation) || !closed_under(operation, operations)) continue;
    bool every_meet_found = true;
    for (std::size_t i = 0; i < n && every_meet_found; ++i) {
      const StoneMeet& meet = meets[i];
      const geometry::Vec3 target = image(operation, meet.position);
      const std::optional<std::size_t> found = by_height.first(meet.position.z, [&](std::size_t j) {
        return distance(meets[j].position, target) <= tolerance && meets[j].tiers == meet.tiers;
      });
      if (found) {
        images[i] = *found;
      } else {
        every_meet_found = false;
      }
    }
    // An operation under which some meet has no image is not a symmetry of
    // this stone: it joins nothing.
    if (!every_meet_found) continue;
    for (std::size_t i = 0; i < n; ++i) classes.join(i, images[i]);
  }

  for (std::size_t i = 0; i < n; ++i) meets[i].symmetry_class = meets[classes.root(i)].vertex;
  return meets;
}

}  // namespace orvel::authoring
