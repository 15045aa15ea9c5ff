// The inner steps of the angle sweep: stone preparation, ranges, candidate
// merit, and the choice of the best candidate and the Pareto front.
#include "authoring/optimizer/detail/sweep.hpp"

#include <algorithm>
#include <set>

#include "geometry/geometry.hpp"

namespace orvel::authoring::detail {

namespace {

// Diagnostics of any other severity do not stop the stone from being used.
bool has_error(const std::vector<base::Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const base::Diagnostic& d) { return d.severity == base::Severity::error; });
}

// The usable asked range, when the caller gave one.
std::optional<std::pair<double, double>> asked_range(double low, double high) {
  // The range is taken or refused as a whole: 30 to 45 passes, while 30 to 85 is dropped entirely
  // rather than trimmed. The request's default zeros fail the first test and so mean that nothing
  // was asked.
  if (low > 0.0 && high > low && high < 85.0) return std::pair{low, high};
  return std::nullopt;
}

// Gives at least 4 degrees of span, then caps the top at 68. Callers clamp low to 62 or less, so
// the cap still leaves 6 degrees or more. For a crown reference of 2, low is 12 and high is 12,
// which becomes 12 to 16.
std::pair<double, double> widened(double low, double high) {
  if (high < low + 4.0) high = low + 4.0;
  if (high > 68.0) high = 68.0;
  return {low, high};
}

// Measures within this of each other do not dominate one another.
constexpr double pareto_slack = 1e-4;

// One candidate dominates when it is not worse by more than the slack on any of the four measures
// and better by more than it on at least one. Cos brightness of 0.80005 against 0.80000 counts as
// level, so near-equal candidates can share the front.
bool dominates(const AngleMeritCandidate& n, const AngleMeritCandidate& m) {
  const double ours[] = {n.cos_brightness, n.tilt_brightness, n.fire, n.volume_ratio};
  const double theirs[] = {m.cos_brightness, m.tilt_brightness, m.fire, m.volume_ratio};
  bool better = false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (ours[i] < theirs[i] - pareto_slack) return false;
    if (ours[i] > theirs[i] + pareto_slack) better = true;
  }
  return better;
}

}  // namespace

std::optional<ExtractedSolid> optics_solid_of(const std::vector<geometry::Plane>& planes,
                                              const geometry::Solid& solid) {
  std::set<std::string> faces;
  for (const geometry::Face& face : solid.faces) faces.insert(face.id);
  ExtractedSolid stone;
  for (const geometry::Plane& plane : planes) {
    // Planes are matched to faces by id text; one that ends up bounding no face is dropped, and
    // the rest keep their order.
    if (!faces.contains(plane.id.to_string())) continue;
    stone.planes.push_back({{plane.normal.x, plane.normal.y, plane.normal.z}, plane.offset});
  }
  // Four planes are the fewest that can enclose a volume.
  if (stone.planes.size() < 4) return std::nullopt;
  stone.vertices.reserve(solid.vertices.size());
  for (const geometry::Vertex& vertex : solid.vertices) {
    stone.vertices.push_back({vertex.position.x, vertex.position.y, vertex.position.z});
  }
  // A failed measurement does not reject the stone; the ratio stays 0, which earns nothing from
  // the volume part of the yield merit.
  if (const auto dimensions = geometry::measure(solid, 1e-9)) {
    stone.volume_ratio = geometry::ratios(*dimensions).volume;
  }
  return stone;
}

std::optional<ExtractedSolid> extract_optics_solid(const domain::Design& design) {
  const geometry::DesignReconstruction built = geometry::reconstruct_design(design);
  if (has_error(built.expansion.diagnostics) || has_error(built.reconstruction.diagnostics) ||
      !built.reconstruction.solid) {
    return std::nullopt;
  }
  return optics_solid_of(built.expansion.planes, *built.reconstruction.solid);
}

void fill_candidate_metrics(AngleMeritCandidate& candidate, const optics::OpticalReport& report,
                            double volume_ratio, MeritPreset preset) {
  candidate.iso_brightness = report.iso_brightness;
  candidate.cos_brightness = report.cos_brightness;
  candidate.tilt_brightness = report.tilt_brightness;
  candidate.scintillation = report.scintillation;
  candidate.fire = report.fire;
  candidate.leakage = report.leakage;
  candidate.lost = report.lost;
  candidate.volume_ratio = volume_ratio;
  double merit = optics::merit_score(report, merit_weights_for(preset));
  if (preset == MeritPreset::yield) {
    // The volume share is full at a ratio of 0.3 and gains nothing beyond it. A weighted merit of
    // 0.5 with a ratio of 0.24 gives 0.8 * 0.5 + 0.2 * 0.8 = 0.56.
    merit = std::clamp(0.8 * merit + 0.2 * std::clamp(volume_ratio / 0.3, 0.0, 1.0), 0.0, 1.0);
  }
  candidate.merit = merit;
}

base::Diagnostic optimizer_error(base::Code code, std::string subject) {
  base::Diagnostic finding{code};
  finding.severity = base::Severity::error;
  finding.message_key = "authoring.optimizer";
  finding.subject = std::move(subject);
  finding.component_version = std::string(optimizer_version);
  return finding;
}

std::pair<double, double> crown_range(double asked_min, double asked_max, double reference) {
  // An asked range skips `widened`, so it may span less than 4 degrees or reach above 68.
  if (const auto asked = asked_range(asked_min, asked_max)) return *asked;
  // A reference of 42 gives 32 to 52; one of 75 gives 60 to 68, with both ends limited.
  return widened(std::clamp(reference - 10.0, 12.0, 60.0), reference + 10.0);
}

std::pair<double, double> pavilion_range(double asked_min, double asked_max, double reference,
                                         std::optional<double> critical_degrees) {
  if (const auto asked = asked_range(asked_min, asked_max)) return *asked;
  double low = reference - 8.0;
  double high = reference + 8.0;
  if (critical_degrees) {
    // Reaches at least 2 degrees under the critical angle and 10 over it before the limits apply.
    // With a critical angle of 34 and a reference of 41, low is min(32, 35) = 32 and high is
    // max(49, 44) = 49.
    low = std::min(*critical_degrees - 2.0, reference - 6.0);
    high = std::max(reference + 8.0, *critical_degrees + 10.0);
  }
  return widened(std::clamp(low, 18.0, 62.0), high);
}

std::vector<double> sweep_angles(double low, double high, std::size_t count) {
  std::vector<double> angles(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Needs a count of at least 2, which `clamp_steps` ensures for the sweep. From 30 to 40 with 5
    // angles the result is 30, 32.5, 35, 37.5, 40.
    angles[i] = low + (high - low) * static_cast<double>(i) / static_cast<double>(count - 1);
  }
  return angles;
}

std::size_t clamp_steps(std::size_t steps) { return std::clamp<std::size_t>(steps, 3, 21); }

optics::AnalysisConfig sweep_config(const AngleSweepRequest& request) {
  optics::AnalysisConfig config;
  config.refractive_index = request.refractive_index;
  config.dispersion = request.dispersion;
  config.absorption = request.absorption;
  config.head_cone_degrees = request.head_cone_degrees;
  // Grid sizes left at 0 in the request become the lower limits, 10 here and 8 for the tilt grid.
  config.grid = std::clamp<std::size_t>(request.grid, 10, 64);
  config.tilt_grid = std::clamp<std::size_t>(request.tilt_grid, 8, 32);
  config.max_bounces = 16;
  config.min_energy = 1e-4;
  config.fire_threshold_degrees = 0.5;
  config.with_tilt_views = request.with_tilt_views;
  config.with_fire = request.with_fire;
  config.with_maps = false;
  return config;
}

std::optional<std::size_t> choose(std::vector<AngleMeritCandidate>& candidates,
                                  std::vector<std::size_t>& pareto) {
  // Decides whether the critical angle filters at all. When every valid candidate lies below it,
  // they all stay eligible, so the sweep still has a best.
  const bool some_above =
      std::any_of(candidates.begin(), candidates.end(),
                  [](const AngleMeritCandidate& c) { return c.valid && !c.below_critical; });
  std::vector<std::size_t> eligible;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const AngleMeritCandidate& c = candidates[i];
    if (c.valid && (!some_above || !c.below_critical)) eligible.push_back(i);
  }
  std::optional<std::size_t> best;
  // Starts under the lowest merit of 0 so that a candidate scoring 0 can still win. The strict
  // comparison below leaves ties with the earliest position.
  double best_merit = -1.0;
  for (const std::size_t i : eligible) {
    if (candidates[i].merit > best_merit) {
      best_merit = candidates[i].merit;
      best = i;
    }
  }
  // The list is emptied, but the flags on the candidates are only ever set, so they are expected
  // to arrive false.
  pareto.clear();
  for (const std::size_t m : eligible) {
    // Each eligible candidate is tested against all the others, independently of merit. Walking
    // `eligible` in order is what keeps `pareto` ascending.
    const bool dominated = std::any_of(eligible.begin(), eligible.end(), [&](std::size_t n) {
      return n != m && dominates(candidates[n], candidates[m]);
    });
    if (!dominated) {
      candidates[m].on_pareto_front = true;
      pareto.push_back(m);
    }
  }
  return best;
}

}  // namespace orvel::authoring::detail
