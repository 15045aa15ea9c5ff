// Gem Cut Studio import: every facet's plane resolved and checked, each tier
// listed on the file's gear, and the result passed through the design gate.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compatibility/gcs/detail/places.hpp"
#include "compatibility/gcs/gcs.hpp"
#include "base/base.hpp"
#include "geometry/geometry.hpp"

namespace orvel::compatibility::gcs {

namespace {

using base::Diagnostic;
using base::Severity;
using Found = std::vector<Diagnostic>;

constexpr std::uint64_t tier_lane_a = 0x6dd86b6c5fda23cbULL;
constexpr std::uint64_t tier_lane_b = 0xdaac58ff3d825ef9ULL;
constexpr std::uint64_t generator_lane_a = 0xf8bcc884976fe046ULL;
constexpr std::uint64_t generator_lane_b = 0xa4e51f5eade13644ULL;

constexpr double tolerance = 1e-9;
constexpr double least_agreement = 0.999999999;
// Gem Cut Studio stores a welded display mesh whose corners merge points a
// few 1e-5 of the stone's size apart: vertices are held to this share of
// the stone's size, not to the precision of the numbers.
constexpr double vertex_share = 1e-4;

using geometry::dot;
using geometry::length;
using geometry::Vec3;

struct PlaneIr {
  double nx = 0.0;
  double ny = 0.0;
  double nz = 0.0;
  double offset = 0.0;
};

Diagnostic finding(base::Code code, Severity severity = Severity::error,
                   std::string_view subject = {}) {
  return base::raised("gcs", component_version, code, subject, severity);
}

// `value`, when given, is the value as the file wrote it.
Diagnostic preserved(std::string field, std::string value = {}) {
  Diagnostic note = finding("gcs_preserved_source_metadata", Severity::note);
  note.parameters.push_back({"field", std::move(field)});
  note.parameters.push_back({"reason", "preserved_source_metadata_not_native_design"});
  if (!value.empty()) note.parameters.push_back({"value", std::move(value)});
  return note;
}

// A frosting written as a level the design's yes or no cannot hold.
bool frosting_level_written(const std::string& text) {
  return !text.empty() && text != "0" && text != "1" && text != "true" && text != "false";
}

using base::radians;

// The outward direction of a tier angle and an index angle: index 0 points
// towards -Y, and the index runs counter-clockwise (seen from above) on the
// crown and clockwise on the girdle and pavilion, as the dial reads once
// the stone is turned over for its other half.
Vec3 direction(double tier_degrees, double index_degrees) {
  const double a = radians(tier_degrees);
  const double azimuth =
      radians(tier_degrees < 90.0 ? 270.0 + index_degrees : 270.0 - index_degrees);
  return {std::sin(a) * std::cos(azimuth), std::sin(a) * std::sin(azimuth), std::cos(a)};
}

double along(const Vec3& n, const ParsedVertex& v) { return dot(n, v); }

// The plane fitted to a facet's corners by Newell's method: the normal (as
// long as twice the polygon's area, in the corners' winding) and the
// corners' centroid. Every corner counts, so one welded corner moves the
// plane by a share of its error, not all of it.
struct Fit {
  Vec3 normal{};
  Vec3 centroid{};
};

Fit newell(const std::vector<ParsedVertex>& vertices) {
  Fit fit;
  const std::size_t count = vertices.size();
  for (std::size_t k = 0; k < count; ++k) {
    const ParsedVertex& p = vertices[k];
    const ParsedVertex& q = vertices[(k + 1) % count];
    fit.normal.x += (p.y - q.y) * (p.z + q.z);
    fit.normal.y += (p.z - q.z) * (p.x + q.x);
    fit.normal.z += (p.x - q.x) * (p.y + q.y);
    fit.centroid.x += p.x;
    fit.centroid.y += p.y;
    fit.centroid.z += p.z;
  }
  const double n = static_cast<double>(count);
  fit.centroid = {fit.centroid.x / n, fit.centroid.y / n, fit.centroid.z / n};
  return fit;
}

// How far a fitted normal may lean from the tier angle: the vertex
// tolerance over the facet's reach from its centroid.
double fitted_slack(const std::vector<ParsedVertex>& vertices, const Vec3& centroid,
                    double vertex_tolerance) {
  double reach = 0.0;
  for (const ParsedVertex& v : vertices) {
    const Vec3 d = geometry::subtract(v, centroid);
    reach = std::max(reach, length(d));
  }
  return reach > 0.0 ? std::max(tolerance, vertex_tolerance / reach) : tolerance;
}

enum class NormalSource { stored, vertices, angles };

// The facet's plane, or the finding that leaves it out. `subject` names the
// facet; `vertex_tolerance` is how far a vertex may stand off its plane.
std::optional<PlaneIr> resolve(const ParsedTier& tier, const ParsedFacet& facet,
                               const std::string& subject, double vertex_tolerance, Found& found) {
  const double a = tier.angle_degrees;
  const double cos_a = std::cos(radians(a));
  const double sin_a = std::sin(radians(a));
  Vec3 normal{};
  NormalSource source = NormalSource::stored;
  std::optional<Fit> fit;
  if (facet.stored_normal) {
    normal = *facet.stored_normal;
  } else {
    if (facet.vertices.size() >= 3) {
      Fit candidate = newell(facet.vertices);
      if (length(candidate.normal) > tolerance) fit = candidate;
    }
    if (fit) {
      source = NormalSource::vertices;
      normal = fit->normal;
      // Turned to face outwards: the tier angle says which way up, and a
      // girdle facet has only its index angle (or its corners' winding).
      bool flip = false;
      if (std::fabs(cos_a) > tolerance) {
        flip = normal.z * cos_a < 0.0;
      } else if (facet.index_angle) {
        flip = dot(normal, direction(a, *facet.index_angle)) < 0.0;
      }
      if (flip) normal = {-normal.x, -normal.y, -normal.z};
    } else if (facet.index_angle) {
      source = NormalSource::angles;
      normal = direction(a, *facet.index_angle);
      found.push_back(finding("gcs_index_angle_convention_assumed", Severity::warning, subject));
    } else {
      found.push_back(finding("gcs_facet_plane_unresolved", Severity::error, subject));
      return std::nullopt;
    }
  }
  const double size = length(normal);
  if (!(size > tolerance)) {
    found.push_back(finding("gcs_facet_plane_unresolved", Severity::error, subject));
    return std::nullopt;
  }
  normal = geometry::divided(normal, size);

  if (fit) {
    // A fitted normal is only as good as the corners: its lean from the tier
    // angle is held to what the vertex tolerance allows, then the tier angle,
    // stated exactly, fixes it and the corners give the azimuth.
    for (const ParsedVertex& v : facet.vertices) {
      const Vec3 d = geometry::subtract(v, fit->centroid);
      if (!(std::fabs(dot(normal, d)) <= vertex_tolerance)) {
        found.push_back(finding("gcs_vertex_plane_disagreement", Severity::error, subject));
        return std::nullopt;
      }
    }
    if (!(std::fabs(normal.z - cos_a) <=
          fitted_slack(facet.vertices, fit->centroid, vertex_tolerance))) {
      found.push_back(finding("gcs_stored_normal_index_disagreement", Severity::error, subject));
      return std::nullopt;
    }
    const double across = std::hypot(normal.x, normal.y);
    normal = across > 0.0 ? Vec3{normal.x / across * sin_a, normal.y / across * sin_a, cos_a}
                          : Vec3{sin_a, 0.0, cos_a};
  } else if (std::fabs(normal.z - cos_a) > tolerance) {
    found.push_back(finding("gcs_stored_normal_index_disagreement", Severity::error, subject));
    return std::nullopt;
  }

  double offset = 0.0;
  if (facet.vertices.empty()) {
    if (!tier.depth) {
      found.push_back(finding("gcs_missing_depth", Severity::error, subject));
      return std::nullopt;
    }
    offset = *tier.depth;
  } else if (source == NormalSource::stored && tier.depth) {
    // The stored normal and the tier depth state the plane; the welded
    // display mesh only confirms it, and a corner far off is worth a warning,
    // not the stone.
    offset = *tier.depth;
    const bool off =
        std::any_of(facet.vertices.begin(), facet.vertices.end(), [&](const ParsedVertex& v) {
          return !(std::fabs(along(normal, v) - offset) <= vertex_tolerance);
        });
    if (off) found.push_back(finding("gcs_vertex_plane_disagreement", Severity::warning, subject));
  } else {
    double sum = 0.0;
    for (const ParsedVertex& v : facet.vertices) sum += along(normal, v);
    offset = sum / static_cast<double>(facet.vertices.size());
    for (const ParsedVertex& v : facet.vertices) {
      if (!(std::fabs(along(normal, v) - offset) <= vertex_tolerance)) {
        found.push_back(finding("gcs_vertex_plane_disagreement", Severity::error, subject));
        return std::nullopt;
      }
    }
    if (tier.depth) {
      if (!(std::fabs(offset - *tier.depth) <= vertex_tolerance)) {
        found.push_back(finding("gcs_vertex_depth_disagreement", Severity::error, subject));
        return std::nullopt;
      }
      offset = *tier.depth;
    }
  }

  // The stored normal or the corners decide; an index angle that disagrees
  // is reported and left aside.
  if (facet.index_angle && source != NormalSource::angles &&
      !(dot(normal, direction(a, *facet.index_angle)) >= least_agreement)) {
    found.push_back(finding(source == NormalSource::stored
                                ? base::Code("gcs_stored_normal_index_disagreement")
                                : base::Code("gcs_vertex_index_disagreement"),
                            Severity::warning, subject));
  }
  return PlaneIr{normal.x, normal.y, normal.z, offset};
}

// The stone's size: the farthest vertex or tier depth from the origin.
double stone_size(const ParseIr& ir) {
  double size = 0.0;
  for (const ParsedTier& tier : ir.tiers) {
    if (tier.depth) size = std::max(size, std::fabs(*tier.depth));
    for (const ParsedFacet& facet : tier.facets) {
      for (const ParsedVertex& v : facet.vertices) {
        size = std::max(size, length(v));
      }
    }
  }
  return size;
}

domain::FacetSide side_class(double nz) {
  if (std::fabs(nz) <= tolerance) return domain::FacetSide::girdle;
  if (nz > 0.0) {
    return std::fabs(nz - 1.0) <= tolerance ? domain::FacetSide::table : domain::FacetSide::crown;
  }
  return std::fabs(nz + 1.0) <= tolerance ? domain::FacetSide::culet : domain::FacetSide::pavilion;
}

double mast_angle(double nz) { return std::acos(std::min(1.0, std::fabs(nz))); }

domain::ListedIndex listing_entry(const PlaneIr& plane, std::uint32_t gear) {
  if (std::fabs(plane.nx) <= tolerance && std::fabs(plane.ny) <= tolerance) {
    return {gear, 0.0};
  }
  const double two_pi = 2.0 * std::numbers::pi;
  double z = std::atan2(plane.ny, plane.nx);
  if (z < 0.0) z += two_pi;
  // The one listing every reader and writer shares: a place half-way between
  // two notches lists the lower one with +0.5. Rounding it up instead would
  // put two copies of one facet on neighbouring notches, where the check for
  // a repeated notch cannot see them and a written file lists them apart.
  domain::ListedIndex listed =
      domain::listed_index(z * static_cast<double>(gear) / two_pi, gear);
  if (std::fabs(listed.fraction) < 1e-12) listed.fraction = 0.0;
  return listed;
}

ImportOutcome refused(Found found) {
  return compatibility::refused<ImportOutcome>(std::move(found));
}

}  // namespace

ImportOutcome import_design(std::span<const std::uint8_t> bytes, ImportOptions options,
                            const ParseLimits& limits) {
  ParseOutcome parsed = parse(bytes, limits);
  if (!parsed.ir) return refused(std::move(parsed.diagnostics));
  return normalize(std::move(*parsed.ir), std::move(options), std::move(parsed.diagnostics));
}

ImportOutcome normalize(ParseIr ir, ImportOptions options, std::vector<Diagnostic> diagnostics) {
  if (options.design_key.empty()) {
    diagnostics.push_back(finding("missing_import_design_key"));
    return refused(std::move(diagnostics));
  }
  const std::string& key = options.design_key;
  domain::Design design;
  design.id = imported_design_id(key);
  design.stable_key = key;
  design.name = options.design_name.empty() ? key : options.design_name;
  design.geometry_kind = "convex_halfspace";
  design.gear = domain::IndexGear{ir.gear};
  design.gear_rotation = 0;
  design.radial_fold = 1;
  design.bilateral_mirror = false;
  design.designed_refractive_index = ir.refractive_index;
  design.headings = ir.info_lines;
  design.cutting_sequence.schema = 1;
  design.precision = 1e-12;

  domain::SourceProvenance& provenance = design.provenance;
  keep_source(provenance, std::move(ir.source));
  provenance.source_media_type = std::string(media_type);
  provenance.original_filename = std::move(options.original_filename);
  provenance.format = ir.format;
  provenance.translator_version = std::string(component_version);
  provenance.source_convention = std::string(source_convention);
  provenance.declared_rights = std::move(options.declared_rights);

  for (const std::string& entry : ir.render_metadata) diagnostics.push_back(preserved(entry));

  const double vertex_tolerance = std::max(tolerance, vertex_share * stone_size(ir));
  std::set<std::string> taken;
  for (std::size_t position = 0; position < ir.tiers.size(); ++position) {
    const ParsedTier& parsed = ir.tiers[position];
    const std::string tier_key = detail::tier_key(parsed.name, position + 1, taken);

    const std::string path = detail::tier_path(tier_key);
    if (!parsed.visible) diagnostics.push_back(preserved(path + ".visible"));
    if (parsed.guide) diagnostics.push_back(preserved(path + ".guide"));
    if (frosting_level_written(parsed.frosting_text)) {
      diagnostics.push_back(preserved(path + ".frosting", parsed.frosting_text));
    }
    for (std::size_t m = 0; m < parsed.facets.size(); ++m) {
      const ParsedFacet& facet = parsed.facets[m];
      if (facet.frosting != parsed.frosting || frosting_level_written(facet.frosting_text)) {
        diagnostics.push_back(
            preserved(detail::facet_path(tier_key, m + 1) + ".frosting", facet.frosting_text));
      }
    }

    std::vector<PlaneIr> planes;
    for (std::size_t m = 0; m < parsed.facets.size(); ++m) {
      if (std::optional<PlaneIr> plane =
              resolve(parsed, parsed.facets[m], detail::facet_path(tier_key, m + 1),
                      vertex_tolerance, diagnostics)) {
        planes.push_back(*plane);
      }
    }
    if (planes.empty()) continue;
    const domain::FacetSide side = side_class(planes.front().nz);
    const double angle = mast_angle(planes.front().nz);
    const double offset = planes.front().offset;
    // Offsets taken from the tier depth agree exactly; offsets made from
    // corners agree as far as the corners do.
    const double offset_slack = parsed.depth ? tolerance : vertex_tolerance;
    const bool agree = std::all_of(planes.begin(), planes.end(), [&](const PlaneIr& plane) {
      return side_class(plane.nz) == side && std::fabs(mast_angle(plane.nz) - angle) <= tolerance &&
             std::fabs(plane.offset - offset) <= offset_slack;
    });
    if (!agree) {
      diagnostics.push_back(finding("gcs_tier_plane_disagreement", Severity::error, tier_key));
      continue;
    }

    domain::Tier tier;
    tier.id = base::TierId::from_seeded_name(tier_lane_a, tier_lane_b, key + "/" + tier_key);
    tier.stable_key = tier_key;
    tier.name = parsed.name.empty() ? tier_key : parsed.name;
    tier.original_name = parsed.name;
    tier.side = side;
    tier.kind = domain::TierKind::meet;
    tier.gear = domain::IndexGear{ir.gear};
    tier.radial_fold = 1;
    tier.bilateral_mirror = false;
    tier.original_instruction = parsed.instructions;
    domain::FacetGenerator& generator = tier.generator;
    generator.id = base::FacetGeneratorId::from_seeded_name(generator_lane_a, generator_lane_b,
                                                            key + "/" + tier_key + "/generator-1");
    generator.stable_key = "generator-1";
    generator.mast_angle_radians = angle;
    generator.offset = offset;
    for (const PlaneIr& plane : planes) generator.listing.push_back(listing_entry(plane, ir.gear));
    generator.representation = domain::IndexRepresentation::listed;

    domain::CuttingSequenceEntry entry;
    entry.id = imported_entry_id(key, tier_key);
    entry.tier_id = tier.id;
    entry.kind = domain::TierKind::meet;
    entry.frosted = parsed.frosting;
    entry.instruction = parsed.instructions;
    design.tiers.push_back(std::move(tier));
    design.cutting_sequence.entries.push_back(std::move(entry));
  }

  design.provenance.losses = diagnostics;
  return gated(std::move(design), std::move(diagnostics));
}

}  // namespace orvel::compatibility::gcs
