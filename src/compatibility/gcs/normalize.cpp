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

#include "compatibility/gcs/gcs.hpp"
#include "base/angle.hpp"
#include "base/stable.hpp"
#include "domain/validation.hpp"

namespace orvel::compatibility::gcs {

namespace {

using base::Diagnostic;
using base::Severity;
using Found = std::vector<Diagnostic>;

constexpr std::uint64_t design_lane_a = 0xdc3a5c5ba960445dULL;
constexpr std::uint64_t design_lane_b = 0x18e82f67fd352f0eULL;
constexpr std::uint64_t provenance_lane_a = 0x85a7a04613b10e66ULL;
constexpr std::uint64_t provenance_lane_b = 0xa2bc3a705ef48dfaULL;
constexpr std::uint64_t tier_lane_a = 0x6dd86b6c5fda23cbULL;
constexpr std::uint64_t tier_lane_b = 0xdaac58ff3d825ef9ULL;
constexpr std::uint64_t generator_lane_a = 0xf8bcc884976fe046ULL;
constexpr std::uint64_t generator_lane_b = 0xa4e51f5eade13644ULL;
constexpr std::uint64_t entry_lane_a = 0x7057ad6ac609d24bULL;
constexpr std::uint64_t entry_lane_b = 0xc1da517c8dd262aaULL;

constexpr double tolerance = 1e-9;
constexpr double least_agreement = 0.999999999;

using Vector = std::array<double, 3>;

struct PlaneIr {
  double nx = 0.0;
  double ny = 0.0;
  double nz = 0.0;
  double offset = 0.0;
};

using base::decimal;

Diagnostic finding(base::Code code, Severity severity = Severity::error,
                   std::string_view subject = {}) {
  return base::raised("gcs", component_version, code, subject, severity);
}

Diagnostic preserved(std::string field) {
  Diagnostic note = finding("gcs_preserved_source_metadata", Severity::note);
  note.parameters.push_back({"field", std::move(field)});
  note.parameters.push_back({"reason", "preserved_source_metadata_not_native_design"});
  return note;
}

double dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Vector& a) { return std::sqrt(dot(a, a)); }
Vector minus(const ParsedVertex& a, const ParsedVertex& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector cross(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
using base::radians;

// The outward direction of a tier angle and an index angle: index 0 points
// towards -X.
Vector direction(double tier_degrees, double index_degrees) {
  const double a = radians(tier_degrees);
  const double i = radians(index_degrees + 180.0);
  return {std::sin(a) * std::cos(i), std::sin(a) * std::sin(i), std::cos(a)};
}

double along(const Vector& n, const ParsedVertex& v) {
  return n[0] * v.x + n[1] * v.y + n[2] * v.z;
}

// The facet's plane, or the finding that leaves it out.
std::optional<PlaneIr> resolve(const ParsedTier& tier, const ParsedFacet& facet, Found& found) {
  const double a = tier.angle_degrees;
  Vector normal{};
  bool from_vertices = false;
  if (facet.stored_normal) {
    normal = *facet.stored_normal;
  } else {
    bool made = false;
    if (facet.vertices.size() >= 3) {
      const ParsedVertex& v0 = facet.vertices[0];
      for (std::size_t k = 1; k + 1 < facet.vertices.size(); ++k) {
        const Vector c = cross(minus(facet.vertices[k], v0), minus(facet.vertices[k + 1], v0));
        const double size = length(c);
        if (size > tolerance) {
          normal = {c[0] / size, c[1] / size, c[2] / size};
          made = true;
          break;
        }
      }
    }
    if (made) {
      from_vertices = true;
      const double cos_a = std::cos(radians(a));
      bool flip = false;
      if (facet.index_angle) {
        flip = dot(normal, direction(a, *facet.index_angle)) < 0.0;
      } else if (std::fabs(cos_a) > tolerance) {
        flip = normal[2] * cos_a < 0.0;
      }
      if (flip) normal = {-normal[0], -normal[1], -normal[2]};
    } else if (facet.index_angle) {
      normal = direction(a, *facet.index_angle);
    } else {
      found.push_back(finding("gcs_facet_plane_unresolved"));
      return std::nullopt;
    }
  }
  const double size = length(normal);
  if (!(size > tolerance)) {
    found.push_back(finding("gcs_facet_plane_unresolved"));
    return std::nullopt;
  }
  normal = {normal[0] / size, normal[1] / size, normal[2] / size};
  if (std::fabs(normal[2] - std::cos(radians(a))) > tolerance) {
    found.push_back(finding("gcs_stored_normal_index_disagreement"));
    return std::nullopt;
  }
  double offset = 0.0;
  if (facet.vertices.empty()) {
    if (!tier.depth) {
      found.push_back(finding("gcs_missing_depth"));
      return std::nullopt;
    }
    offset = *tier.depth;
  } else {
    offset = along(normal, facet.vertices[0]);
    for (const ParsedVertex& v : facet.vertices) {
      if (!(std::fabs(along(normal, v) - offset) <= tolerance)) {
        found.push_back(finding("gcs_vertex_plane_disagreement"));
        return std::nullopt;
      }
    }
    if (tier.depth && !(std::fabs(offset - *tier.depth) <= tolerance)) {
      found.push_back(finding("gcs_vertex_depth_disagreement"));
      return std::nullopt;
    }
  }
  if (facet.index_angle && (facet.stored_normal || from_vertices)) {
    if (!(dot(normal, direction(a, *facet.index_angle)) >= least_agreement)) {
      found.push_back(finding(facet.stored_normal
                                  ? base::Code("gcs_stored_normal_index_disagreement")
                                  : base::Code("gcs_vertex_index_disagreement")));
      return std::nullopt;
    }
  }
  return PlaneIr{normal[0], normal[1], normal[2], offset};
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
  const double g = static_cast<double>(gear);
  const double rounded = std::round(z * g / two_pi);  // halves away from zero
  const auto p = static_cast<std::uint64_t>(rounded) % gear;
  double r = z - static_cast<double>(p) * two_pi / g;
  if (r > std::numbers::pi) r -= two_pi;
  if (r < -std::numbers::pi) r += two_pi;
  double fraction = r / (two_pi / g);
  if (std::fabs(fraction) < 1e-12) fraction = 0.0;
  return {p == 0 ? gear : static_cast<std::uint32_t>(p), fraction};
}

std::int32_t status_of(const Found& found) {
  std::int32_t status = 0;
  for (const Diagnostic& diagnostic : found) {
    if (diagnostic.severity == Severity::error) return 2;
    if (diagnostic.severity == Severity::warning) status = 1;
  }
  return status;
}

ImportOutcome refused(Found found) {
  base::canonicalize(found);
  ImportOutcome outcome;
  outcome.status = 2;
  outcome.diagnostics = std::move(found);
  return outcome;
}

}  // namespace

ImportOutcome import_design(std::span<const std::byte> bytes, ImportOptions options,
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
  design.id = base::DesignId::from_seeded_name(design_lane_a, design_lane_b, key);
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
  const std::string digest = base::sha256(std::span<const std::uint8_t>(ir.source));
  provenance.source_hash = digest.substr(digest.find(':') + 1);
  provenance.id = base::ProvenanceId::from_seeded_name(provenance_lane_a, provenance_lane_b,
                                                       provenance.source_hash);
  provenance.source_media_type = std::string(media_type);
  provenance.original_filename = std::move(options.original_filename);
  provenance.format = ir.format;
  provenance.translator_version = std::string(component_version);
  provenance.source_convention = std::string(source_convention);
  provenance.declared_rights = std::move(options.declared_rights);
  provenance.source_bytes = std::move(ir.source);

  for (const std::string& entry : ir.render_metadata) diagnostics.push_back(preserved(entry));

  std::set<std::string> taken;
  for (std::size_t position = 0; position < ir.tiers.size(); ++position) {
    const ParsedTier& parsed = ir.tiers[position];
    const std::string n = decimal(position + 1);
    // The slug, made unique by appending "-" and the tier's number until no
    // earlier tier has it.
    std::string tier_key = base::stable_slug(parsed.name.empty() ? "tier-" + n : parsed.name);
    while (taken.contains(tier_key)) tier_key += "-" + n;
    taken.insert(tier_key);

    const std::string path = "tier." + tier_key;
    if (!parsed.visible) diagnostics.push_back(preserved(path + ".visible"));
    if (parsed.guide) diagnostics.push_back(preserved(path + ".guide"));
    for (std::size_t m = 0; m < parsed.facets.size(); ++m) {
      if (parsed.facets[m].frosting != parsed.frosting) {
        diagnostics.push_back(preserved(path + ".facet." + decimal(m + 1) + ".frosting"));
      }
    }

    std::vector<PlaneIr> planes;
    for (const ParsedFacet& facet : parsed.facets) {
      if (std::optional<PlaneIr> plane = resolve(parsed, facet, diagnostics)) {
        planes.push_back(*plane);
      }
    }
    if (planes.empty()) continue;
    const domain::FacetSide side = side_class(planes.front().nz);
    const double angle = mast_angle(planes.front().nz);
    const double offset = planes.front().offset;
    const bool agree = std::all_of(planes.begin(), planes.end(), [&](const PlaneIr& plane) {
      return side_class(plane.nz) == side && std::fabs(mast_angle(plane.nz) - angle) <= tolerance &&
             std::fabs(plane.offset - offset) <= tolerance;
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
    entry.id =
        base::SequenceEntryId::from_seeded_name(entry_lane_a, entry_lane_b, key + "/" + tier_key);
    entry.tier_id = tier.id;
    entry.kind = domain::TierKind::meet;
    entry.frosted = parsed.frosting;
    entry.instruction = parsed.instructions;
    design.tiers.push_back(std::move(tier));
    design.cutting_sequence.entries.push_back(std::move(entry));
  }

  design.provenance.losses = diagnostics;
  base::Expected<domain::Design> gated = domain::canonicalize_design(std::move(design));
  if (!gated) {
    diagnostics.insert(diagnostics.end(), gated.error().begin(), gated.error().end());
    return refused(std::move(diagnostics));
  }
  base::canonicalize(diagnostics);
  ImportOutcome outcome;
  outcome.status = status_of(diagnostics);
  outcome.diagnostics = std::move(diagnostics);
  if (outcome.status != 2) outcome.design = std::move(*gated);
  return outcome;
}

}  // namespace orvel::compatibility::gcs
