// The ray-traced analysis of a stone: one ray's trace, the face-up grid with
// fire and maps, the tilted views with scintillation, and the merit.
#include "optics/analysis.hpp"

#include "base/angle.hpp"
#include "optics/detail/analysis_search.hpp"
#include "optics/detail/exit_search.hpp"
#include "optics/detail/stone_walk.hpp"
#include "optics/detail/thresholds.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace orvel::optics {

namespace {

using detail::cos_15_degrees;
using detail::cos_45_degrees;
using base::degrees;
using base::radians;

// Books one exit of energy `energy` along unit direction `e`.
[[gnu::always_inline]] inline void record_exit(RayTraceResult& result, Vec3 e, double energy,
                                               Vec3 view, double head_cosine) {
  if (energy <= 0.0) return;
  if (e.z <= 0.0) {
    result.leaked += energy;
    return;
  }
  if (e.z >= cos_15_degrees) {
    result.within_15 += energy;
  } else if (e.z >= cos_45_degrees) {
    result.from_15_to_45 += energy;
  } else {
    result.beyond_45 += energy;
  }
  result.direction_sum = add(result.direction_sum, scale(e, energy));
  result.upward += energy;
  if (head_cosine < 1.0 && dot(e, view) > head_cosine) {
    result.head_blocked += energy;
    return;
  }
  result.returned += energy;
  result.iso += energy;
  result.cos += std::min(e.z, 1.0) * energy;
}

// The picture plane of one view: rays start on it and travel along -w.
struct View {
  Vec3 w;  // towards the viewer
  Vec3 u;  // the picture's right
  Vec3 v;  // the picture's up
  double u_min = 0.0;
  double u_max = 0.0;
  double v_min = 0.0;
  double v_max = 0.0;
  double start = 0.0;  // distance of the picture plane along w

  Vec3 origin(std::size_t row, std::size_t column, std::size_t g) const {
    const double gd = static_cast<double>(g);
    const double vv = v_max + (static_cast<double>(row) + 0.5) / gd * (v_min - v_max);
    const double uu = u_min + (static_cast<double>(column) + 0.5) / gd * (u_max - u_min);
    return add(add(scale(u, uu), scale(v, vv)), scale(w, start));
  }
};

View make_view(double tilt_degrees, double azimuth_degrees, std::span<const Plane> planes,
               std::span<const Vec3> vertices) {
  View view;
  if (tilt_degrees == 0.0) {
    view.w = {0.0, 0.0, 1.0};
  } else {
    const double tilt = radians(tilt_degrees);
    const double azimuth = radians(azimuth_degrees);
    view.w = normalized(
        {std::sin(tilt) * std::cos(azimuth), std::sin(tilt) * std::sin(azimuth), std::cos(tilt)});
  }
  const Vec3 s = std::abs(view.w.z) > 0.999 ? Vec3{0.0, 1.0, 0.0} : Vec3{0.0, 0.0, 1.0};
  view.u = normalized(cross(s, view.w));
  view.v = cross(view.w, view.u);
  if (!vertices.empty()) {
    double highest = -std::numeric_limits<double>::infinity();
    double u_lo = std::numeric_limits<double>::infinity();
    double u_hi = -std::numeric_limits<double>::infinity();
    double v_lo = u_lo;
    double v_hi = u_hi;
    for (const Vec3& p : vertices) {
      highest = std::max(highest, dot(p, view.w));
      const double pu = dot(p, view.u);
      const double pv = dot(p, view.v);
      u_lo = std::min(u_lo, pu);
      u_hi = std::max(u_hi, pu);
      v_lo = std::min(v_lo, pv);
      v_hi = std::max(v_hi, pv);
    }
    const double extent = std::max({u_hi - u_lo, v_hi - v_lo, 0.001});
    const double half = 0.54 * extent;
    const double u_mid = (u_lo + u_hi) / 2.0;
    const double v_mid = (v_lo + v_hi) / 2.0;
    view.u_min = u_mid - half;
    view.u_max = u_mid + half;
    view.v_min = v_mid - half;
    view.v_max = v_mid + half;
    view.start = highest + extent + 1.0;
  } else {
    double a = 1.0;
    for (const Plane& plane : planes) a = std::max(a, std::abs(plane.offset));
    view.u_min = view.v_min = -1.5 * a;
    view.u_max = view.v_max = 1.5 * a;
    view.start = 4.0 * a + 1.0;
  }
  return view;
}

std::uint8_t channel(double value) {
  if (!(value >= 0.0)) return 0;
  return static_cast<std::uint8_t>(std::round(std::min(value, 1.0) * 255.0));
}

void put_pixel(DiagnosticMap& map, std::size_t cell, double r, double g, double b) {
  std::uint8_t* pixel = map.rgba.data() + cell * 4;
  pixel[0] = channel(r);
  pixel[1] = channel(g);
  pixel[2] = channel(b);
  pixel[3] = 255;
}

void put_miss(DiagnosticMap& map, std::size_t cell) {
  std::uint8_t* pixel = map.rgba.data() + cell * 4;
  pixel[0] = 14;
  pixel[1] = 17;
  pixel[2] = 23;
  pixel[3] = 255;
}

void size_map(DiagnosticMap& map, std::size_t grid) {
  map.width = grid;
  map.height = grid;
  map.rgba.assign(grid * grid * 4, 0);
}

// A plane met, or none: the searches answer in registers, with the plane
// `no_hit` for no plane at all.
constexpr std::size_t no_hit = detail::StoneWalk::no_hit;

// What the traces of one analysis share. The traces run one after the
// other, each as one loop: run in turns, two or four side by side, they
// measured slower, the processor overlapping little of them.
struct TraceSettings {
  std::span<const Plane> planes;
  Vec3 view;
  double n = 0.0;
  double absorption = 0.0;
  double head_cosine = 1.0;
  std::size_t max_bounces = 0;
  double min_energy = 0.0;
};

// One ray's trace up to its first search inside the stone, with the search
// passed in so the analysis can use its walk or its lanes; every search
// gives the same hits. `known` (may be null) is where the ray enters,
// already found by a trace of the same ray in another colour: where a ray
// enters does not depend on the index. `entered` (may be null) receives the
// entry. True where the ray goes on inside, as `inside`.
template <class Search>
bool enter_with(const TraceSettings& k, const Search& search, Vec3 origin, Vec3 direction,
                const PlaneHit* known, PlaneHit* entered, RayTraceResult& result,
                detail::InsideRay& inside) {
  if (k.planes.empty() || !std::isfinite(k.n) || !(k.n > 1.0)) return false;
  const PlaneHit entry = known != nullptr ? *known : search.entry(origin, direction);
  if (entered != nullptr) *entered = entry;
  if (entry.plane == no_hit) return false;
  result.entered = true;
  const Vec3 p = add(origin, scale(direction, entry.t));
  const Vec3 normal = k.planes[entry.plane].normal;

  // Light glancing off the facet it meets counts like any other exit.
  const double cos_i = std::clamp(-dot(normal, direction), 0.0, 1.0);
  const double reflected = fresnel_unpolarized(cos_i, 1.0, k.n);
  record_exit(result, normalized(reflect(direction, normal)), reflected, k.view, k.head_cosine);

  const double energy = 1.0 - reflected;
  if (energy <= k.min_energy) {
    result.residual += energy;
    return false;
  }
  const std::optional<Vec3> refracted = refract(direction, normal, 1.0 / k.n);
  if (!refracted) {
    result.residual += energy;
    return false;
  }
  inside.p = p;
  inside.d = normalized(*refracted);
  inside.energy = energy;
  inside.n = k.n;
  inside.view = k.view;
  inside.skip = static_cast<std::uint32_t>(entry.plane);
  return true;
}

// The rest of a ray's trace, from its first search inside.
template <class Search>
void trace_on(const TraceSettings& k, const Search& search, const detail::InsideRay& inside,
              RayTraceResult& result) {
  search.start_ray(inside.skip);
  Vec3 p = inside.p;
  Vec3 d = inside.d;
  double energy = inside.energy;
  PlaneHit hit = search(p, d, inside.skip);
  if (hit.plane == no_hit) {
    result.residual += energy;
    return;
  }
  std::size_t bounces = 0;
  for (;;) {
    if (k.absorption > 0.0 && hit.t > 0.0) {
      const double kept = std::exp(-k.absorption * hit.t);
      result.absorbed += energy * (1.0 - kept);
      energy *= kept;
      if (energy < k.min_energy) break;
    }
    p = add(p, scale(d, hit.t));
    const Vec3 normal = k.planes[hit.plane].normal;
    const double c = std::clamp(dot(normal, d), 0.0, 1.0);
    const double r = fresnel_unpolarized(c, k.n, 1.0);
    if (r < 1.0) {
      const double out = energy * (1.0 - r);
      const std::optional<Vec3> outside = refract(d, scale(normal, -1.0), k.n);
      if (outside) {
        record_exit(result, normalized(*outside), out, k.view, k.head_cosine);
      } else {
        result.residual += out;
      }
    }
    energy *= r;
    ++bounces;
    if (energy < k.min_energy || bounces >= k.max_bounces) break;
    d = normalized(reflect(d, scale(normal, -1.0)));
    const std::size_t left = hit.plane;
    hit = search(p, d, left);
    if (hit.plane == no_hit) break;
  }
  result.residual += energy;
}

template <class Search>
RayTraceResult trace_with(const TraceSettings& k, const Search& search, Vec3 origin,
                          Vec3 direction, const PlaneHit* known = nullptr,
                          PlaneHit* entered = nullptr) {
  RayTraceResult result;
  detail::InsideRay inside;
  if (enter_with(k, search, origin, direction, known, entered, result, inside)) {
    trace_on(k, search, inside, result);
  }
  return result;
}

// The searches of one analysis: the stone's walk and what it remembers
// from ray to ray, or else the plain scan's lanes, counted when asked.
struct AnalysisSearch {
  const detail::StoneWalk* walk = nullptr;
  detail::WalkMemory* memory = nullptr;
  const detail::ExitSearch* lanes = nullptr;
  std::uint64_t* scanned = nullptr;

  static PlaneHit told(const std::optional<PlaneHit>& hit) {
    return hit ? *hit : PlaneHit{0.0, no_hit};
  }
  PlaneHit entry(Vec3 origin, Vec3 direction) const {
    if (walk != nullptr) return walk->entry_hit(origin, direction, *memory);
    if (scanned != nullptr) ++*scanned;
    return told(lanes->entry(origin, direction));
  }
  void start_ray(std::size_t entry) const {
    if (memory != nullptr) memory->start_ray(entry);
  }
  PlaneHit operator()(Vec3 origin, Vec3 direction, std::size_t skip) const {
    if (walk != nullptr) return walk->exit_hit(origin, direction, skip, *memory);
    if (scanned != nullptr) ++*scanned;
    return told((*lanes)(origin, direction, skip));
  }
};

struct Tracer {
  std::span<const Plane> planes;
  AnalysisSearch search;
  bool side_by_side = false;  // rays inside traced side by side, one per lane
  double absorption = 0.0;
  double head_cosine = 1.0;
  std::size_t max_bounces = 0;
  double min_energy = 0.0;
  // Reused picture to picture: the rays still inside, and each ray's result.
  mutable std::vector<detail::InsideRay> inside_;
  mutable std::vector<RayTraceResult> traced_;

  TraceSettings settings(Vec3 view, double n) const {
    return {planes, view, n, absorption, head_cosine, max_bounces, min_energy};
  }

  // Every ray of a picture, cell by cell along the rows, each handed to
  // `take(cell, traced)` in that order: with `fire`, three results per
  // cell (the ray, then its red and blue traces, which start from its
  // entry: where a ray enters does not depend on the index), else one.
  // Each ray enters alone; inside, where the walk can, the rays of a
  // stretch of cells go on side by side, one per lane, else each at once.
  template <class Take>
  void trace_picture(const View& view, std::size_t g, double n, double n_red, double n_blue,
                     bool fire, const Take& take) const {
    const Vec3 direction = scale(view.w, -1.0);
    const std::size_t colours = fire ? 3 : 1;
    const std::size_t cells = g * g;
    const std::array<TraceSettings, 3> all{settings(view.w, n), settings(view.w, n_red),
                                           settings(view.w, n_blue)};
    const detail::InsideSettings shared{absorption, head_cosine, min_energy, max_bounces};
    // Stretches small enough that their results stay in the cache.
    constexpr std::size_t stretch = 256;
    for (std::size_t first = 0; first < cells; first += stretch) {
      const std::size_t count = std::min(stretch, cells - first);
      traced_.assign(count * colours, RayTraceResult{});
      inside_.clear();
      for (std::size_t at = 0; at < count; ++at) {
        const std::size_t cell = first + at;
        const Vec3 origin = view.origin(cell / g, cell % g, g);
        PlaneHit entry;
        for (std::size_t colour = 0; colour < colours; ++colour) {
          const std::size_t slot = at * colours + colour;
          detail::InsideRay ray;
          if (colour > 0 && !traced_[at * colours].entered) break;
          if (!enter_with(all[colour], search, origin, direction, colour > 0 ? &entry : nullptr,
                          colour == 0 ? &entry : nullptr, traced_[slot], ray)) {
            continue;
          }
          if (!side_by_side) {
            trace_on(all[colour], search, ray, traced_[slot]);
            continue;
          }
          ray.slot = static_cast<std::uint32_t>(slot);
          ray.channel = detail::StoneWalk::channel_seed(entry.plane, direction);
          inside_.push_back(ray);
        }
      }
      if (side_by_side) search.walk->trace_inside(inside_, shared, traced_, *search.memory);
      for (std::size_t at = 0; at < count; ++at) take(first + at, traced_.data() + at * colours);
    }
  }
};

// Evaluates one view at grid g; `cos_cells` (g² long, or empty) receives each
// ray's COS contribution, -1 where the ray missed.
TiltViewResult evaluate_view(const Tracer& tracer, std::span<const Vec3> vertices,
                             double tilt_degrees, double azimuth_degrees, double n, std::size_t g,
                             std::span<double> cos_cells) {
  const View view = make_view(tilt_degrees, azimuth_degrees, tracer.planes, vertices);
  double iso = 0.0;
  double cos = 0.0;
  double leaked = 0.0;
  std::size_t entered = 0;
  const auto add_ray = [&](const RayTraceResult& ray, std::size_t cell) {
    if (!ray.entered) {
      if (!cos_cells.empty()) cos_cells[cell] = -1.0;
      return;
    }
    ++entered;
    iso += ray.iso;
    cos += ray.cos;
    leaked += ray.leaked;
    if (!cos_cells.empty()) cos_cells[cell] = ray.cos;
  };
  tracer.trace_picture(view, g, n, n, n, false,
                       [&](std::size_t cell, const RayTraceResult* ray) { add_ray(*ray, cell); });
  TiltViewResult result;
  result.tilt_degrees = tilt_degrees;
  result.azimuth_degrees = azimuth_degrees;
  if (entered > 0) {
    const double count = static_cast<double>(entered);
    result.iso_brightness = iso / count;
    result.cos_brightness = cos / count;
    result.leakage = leaked / count;
  }
  return result;
}

void analyze_tilt_views(const Tracer& tracer, std::span<const Vec3> vertices, double n,
                        std::size_t tilt_grid, OpticalReport& report) {
  const std::size_t g = std::max<std::size_t>(tilt_grid, 8);
  const std::size_t cells = g * g;
  report.tilt_views.reserve(19);
  const TiltViewResult face_up = evaluate_view(tracer, vertices, 0.0, 0.0, n, g, {});
  report.tilt_views.push_back(face_up);
  double weighted = 0.2 * face_up.cos_brightness;
  double lowest = face_up.cos_brightness;
  double scintillation_sum = 0.0;
  std::size_t pairs = 0;

  struct Ring {
    double tilt;
    double weight;
  };
  constexpr std::array<Ring, 3> rings{{{10.0, 0.35}, {20.0, 0.3}, {30.0, 0.15}}};
  constexpr std::array<double, 6> azimuths{0.0, 60.0, 120.0, 180.0, 240.0, 300.0};
  // Scintillation is how much the picture changes as the stone rocks: each
  // view is compared with the view at the same azimuth on the ring before,
  // 10 degrees less tilted. Views of one ring are turns of one another
  // about the stone's axis, so on a stone whose symmetry divides their
  // 60-degree spacing they are one and the same picture, and comparing
  // them would measure only how far the stone is from that symmetry; no
  // turn or mirror of a stone changes a view's tilt, so two views of
  // different tilt never coincide by symmetry. Views at one azimuth share
  // their picture's right and nearly its up, so a cell sees about the same
  // part of the stone in both. The face-up view is framed on other axes
  // (its right is x whatever the azimuth), so it takes no part.
  // Per-ray COS values of each view of this ring and of the ring before.
  std::vector<double> ring_cells(cells * azimuths.size());
  std::vector<double> inner_cells(cells * azimuths.size());
  bool inner_traced = false;
  for (const Ring& ring : rings) {
    double ring_cos = 0.0;
    for (std::size_t k = 0; k < azimuths.size(); ++k) {
      const TiltViewResult view =
          evaluate_view(tracer, vertices, ring.tilt, azimuths[k], n, g,
                        std::span<double>(ring_cells).subspan(k * cells, cells));
      report.tilt_views.push_back(view);
      lowest = std::min(lowest, view.cos_brightness);
      ring_cos += view.cos_brightness;
    }
    for (std::size_t k = 0; inner_traced && k < azimuths.size(); ++k) {
      const double* a = inner_cells.data() + k * cells;
      const double* b = ring_cells.data() + k * cells;
      double squares = 0.0;
      std::size_t shared = 0;
      for (std::size_t cell = 0; cell < cells; ++cell) {
        if (a[cell] < 0.0 || b[cell] < 0.0) continue;
        const double difference = a[cell] - b[cell];
        squares += difference * difference;
        ++shared;
      }
      if (shared > 0) {
        scintillation_sum += std::sqrt(squares / static_cast<double>(shared));
        ++pairs;
      }
    }
    std::swap(ring_cells, inner_cells);
    inner_traced = true;
    weighted += ring_cos / static_cast<double>(azimuths.size()) * ring.weight;
  }
  report.tilt_brightness = weighted;
  report.min_view_brightness = lowest;
  report.tilt_drop = std::max(face_up.cos_brightness - lowest, 0.0);
  if (pairs > 0) {
    report.scintillation =
        std::clamp(2.0 * (scintillation_sum / static_cast<double>(pairs)), 0.0, 1.0);
  }
}

// Whether walking pays for one analysis. Both searches give the same
// report; the walk costs about 3 µs per plane to prepare and then a search
// costs about the same on any stone (some 45 ns measured on one core, where
// the scan of lanes takes about 1.25 ns per plane). So on a small stone a
// short analysis is faster scanned, a long one (an optimizer sweep's
// already) or a larger stone walked. The ray count is the config's; every
// trace makes some eight searches.
detail::StoneWalk::Method search_for(std::size_t planes, const AnalysisConfig& config) {
  const auto rays = [](std::size_t side, std::size_t least) {
    const double g = static_cast<double>(std::max(side, least));
    return g * g;
  };
  const double traces = rays(config.grid, 4) * (config.with_fire ? 3.0 : 1.0) +
                        (config.with_tilt_views ? 19.0 * rays(config.tilt_grid, 8) : 0.0);
  const double n = static_cast<double>(planes);
  const double saved_per_search_ns = 1.25 * n - 45.0;
  const double preparing_ns = 3000.0 * n;
  return traces * 8.0 * saved_per_search_ns > 2.0 * preparing_ns ? detail::StoneWalk::Method::walk
                                                                 : detail::StoneWalk::Method::scan;
}

}  // namespace

RayTraceResult trace_ray(std::span<const Plane> planes, Vec3 origin, Vec3 direction, Vec3 view,
                         double n, double absorption, double head_cosine, std::size_t max_bounces,
                         double min_energy) noexcept {
  // The plain scans, one plane after another.
  struct PlainSearch {
    std::span<const Plane> planes;
    static PlaneHit told(const std::optional<PlaneHit>& hit) {
      return hit ? *hit : PlaneHit{0.0, no_hit};
    }
    PlaneHit entry(Vec3 p, Vec3 d) const { return told(enter(planes, p, d)); }
    void start_ray(std::size_t) const {}
    PlaneHit operator()(Vec3 p, Vec3 d, std::size_t skip) const {
      return told(exit(planes, p, d, skip));
    }
  };
  const TraceSettings settings{planes,     view,        n,         absorption,
                               head_cosine, max_bounces, min_energy};
  return trace_with(settings, PlainSearch{planes}, origin, direction);
}

OpticalReport analyze_stone(std::span<const Plane> planes, std::span<const Vec3> vertices,
                            const AnalysisConfig& config) {
  return detail::analyze_stone(planes, vertices, config, search_for(planes.size(), config),
                               nullptr);
}

OpticalReport detail::analyze_stone(std::span<const Plane> planes, std::span<const Vec3> vertices,
                                    const AnalysisConfig& config, SearchChoice choice,
                                    SearchCounts* counts) {
  OpticalReport report;
  report.refractive_index = config.refractive_index;
  report.dispersion = config.dispersion;
  report.head_cone_degrees = config.head_cone_degrees;
  const std::size_t grid = std::max<std::size_t>(config.grid, 4);
  report.grid = grid;
  const double n = config.refractive_index;
  if (planes.empty() || !std::isfinite(n) || !(n > 1.0)) return report;

  std::optional<detail::StoneWalk> walk;
  std::optional<detail::WalkMemory> memory;
  std::optional<detail::ExitSearch> lanes;
  std::uint64_t scanned = 0;
  Tracer tracer;
  tracer.planes = planes;
  if (choice.method == detail::StoneWalk::Method::walk) {
    walk.emplace(planes, detail::StoneWalk::Method::walk, detail::StoneWalk::Width::widest,
                 choice.guess);
    memory.emplace(*walk);
    tracer.search = {&*walk, &*memory, nullptr, nullptr};
    tracer.side_by_side = choice.side_by_side && walk->traces_in_lanes();
  } else {
    lanes.emplace(planes);
    tracer.search = {nullptr, nullptr, &*lanes, counts != nullptr ? &scanned : nullptr};
  }
  tracer.absorption = config.absorption;
  tracer.head_cosine =
      config.head_cone_degrees > 0.0 ? std::cos(radians(config.head_cone_degrees)) : 1.0;
  tracer.max_bounces = config.max_bounces;
  tracer.min_energy = config.min_energy;

  if (config.with_maps) {
    size_map(report.angular_map, grid);
    size_map(report.cos_map, grid);
    size_map(report.iso_map, grid);
    size_map(report.leakage_map, grid);
  }

  const View view = make_view(0.0, 0.0, planes, vertices);
  report.rays_cast = grid * grid;
  const bool fire = config.with_fire && config.dispersion > 0.0;
  const double n_red = refractive_index(n, config.dispersion, wavelength_b_nm);
  const double n_blue = refractive_index(n, config.dispersion, wavelength_g_nm);

  double iso = 0.0;
  double cos = 0.0;
  double leaked = 0.0;
  double lost = 0.0;
  double within_15 = 0.0;
  double from_15_to_45 = 0.0;
  double beyond_45 = 0.0;
  double fire_sum = 0.0;
  double angle_sum = 0.0;
  std::size_t fire_pairs = 0;
  tracer.trace_picture(view, grid, n, n_red, n_blue, fire,
                       [&](std::size_t cell, const RayTraceResult* traced) {
    const RayTraceResult& ray = traced[0];
    const RayTraceResult& red = fire ? traced[1] : ray;
    const RayTraceResult& blue = fire ? traced[2] : ray;
    if (!ray.entered) {
      if (config.with_maps) {
        put_miss(report.angular_map, cell);
        put_miss(report.cos_map, cell);
        put_miss(report.iso_map, cell);
        put_miss(report.leakage_map, cell);
      }
      return;
    }
    ++report.rays_entered;
    const double balance =
        ray.returned + ray.head_blocked + ray.leaked + ray.absorbed + ray.residual - 1.0;
    report.energy_error = std::max(report.energy_error, std::abs(balance));
    iso += ray.iso;
    cos += ray.cos;
    leaked += ray.leaked;
    lost += ray.head_blocked + ray.absorbed + ray.residual;
    within_15 += ray.within_15;
    from_15_to_45 += ray.from_15_to_45;
    beyond_45 += ray.beyond_45;

    if (fire) {
      if (red.upward > 0.05 && blue.upward > 0.05) {
        const double c = std::clamp(
            dot(normalized(red.direction_sum), normalized(blue.direction_sum)), -1.0, 1.0);
        const double angle = degrees(std::acos(c));
        angle_sum += angle;
        ++fire_pairs;
        if (angle >= config.fire_threshold_degrees) fire_sum += ray.iso;
      }
    }

    if (config.with_maps) {
      const double a = ray.within_15;
      const double b = ray.from_15_to_45;
      const double c = ray.beyond_45;
      const double l = ray.leaked;
      put_pixel(report.angular_map, cell, 0.92 * b + 0.1 * c + 0.78 * l,
                0.16 * b + 0.78 * c + 0.28 * a + 0.8 * l,
                0.14 * b + 0.24 * c + 0.95 * a + 0.84 * l);
      const double zc = std::pow(std::clamp(ray.cos, 0.0, 1.0), 0.75);
      put_pixel(report.cos_map, cell, 0.86 * zc + 0.1, 0.85 * zc + 0.13, 0.82 * zc + 0.18);
      const double zi = std::pow(std::clamp(ray.iso, 0.0, 1.0), 0.75);
      put_pixel(report.iso_map, cell, 0.86 * zi + 0.1, 0.85 * zi + 0.13, 0.82 * zi + 0.18);
      const double lc = std::clamp(l, 0.0, 1.0);
      put_pixel(report.leakage_map, cell, 0.86 * lc + 0.12, 0.18 * lc + 0.2 * (1.0 - lc) + 0.22,
                0.14 * lc + 0.36 * (1.0 - lc));
    }
  });
  if (report.rays_entered > 0) {
    const double count = static_cast<double>(report.rays_entered);
    report.iso_brightness = iso / count;
    report.cos_brightness = cos / count;
    report.leakage = leaked / count;
    report.windowing = report.leakage;
    report.lost = lost / count;
    report.return_within_15 = within_15 / count;
    report.return_15_to_45 = from_15_to_45 / count;
    report.return_beyond_45 = beyond_45 / count;
    report.fire = fire_sum / count;
  }
  if (fire_pairs > 0) report.dispersion_angle_degrees = angle_sum / static_cast<double>(fire_pairs);

  if (config.with_tilt_views) analyze_tilt_views(tracer, vertices, n, config.tilt_grid, report);
  if (counts != nullptr && memory) {
    counts->searches += memory->searches;
    counts->plane_tests += memory->plane_tests;
    counts->steps += memory->steps;
    counts->scans += memory->scans;
    counts->guessed_planes += memory->guessed_planes;
  } else if (counts != nullptr) {
    counts->searches += scanned;
    counts->plane_tests += scanned * planes.size();
    counts->scans += scanned;
  }
  return report;
}

double merit_score(const OpticalReport& report, const MeritWeights& weights) noexcept {
  const double sum = weights.cos + weights.tilt + weights.scintillation + weights.fire;
  if (!(sum > 0.0)) return 0.0;
  const double tilt = report.tilt_views.empty() ? report.cos_brightness : report.tilt_brightness;
  const double merit = (weights.cos * report.cos_brightness + weights.tilt * tilt +
                        weights.scintillation * report.scintillation + weights.fire * report.fire) /
                       sum;
  return std::clamp(merit, 0.0, 1.0);
}

}  // namespace orvel::optics
