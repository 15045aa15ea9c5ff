// The steps the design file adapters share.
#include "compatibility/common/common.hpp"

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::compatibility {

namespace {

// Seeds of the ids every adapter gives what it imports: one design imported
// under one key has one id, whichever file format it came from.
constexpr std::uint64_t design_lane_a = 0xdc3a5c5ba960445dULL;
// These seeds go into the ids made below, so changing one gives the same key or file a different
// id from then on.
constexpr std::uint64_t design_lane_b = 0x18e82f67fd352f0eULL;
constexpr std::uint64_t entry_lane_a = 0x7057ad6ac609d24bULL;
constexpr std::uint64_t entry_lane_b = 0xc1da517c8dd262aaULL;
constexpr std::uint64_t provenance_lane_a = 0x85a7a04613b10e66ULL;
constexpr std::uint64_t provenance_lane_b = 0xa2bc3a705ef48dfaULL;

}  // namespace

std::int32_t status_of(const std::vector<base::Diagnostic>& found) noexcept {
  std::int32_t status = 0;
  for (const base::Diagnostic& diagnostic : found) {
    // An error ends the scan because nothing outranks 2, while a warning lets it go on: a warning
    // followed by an error gives 2.
    if (diagnostic.severity == base::Severity::error) return 2;
    if (diagnostic.severity == base::Severity::warning) status = 1;
  }
  return status;
}

ImportOutcome gated(domain::Design design, std::vector<base::Diagnostic> diagnostics) {
  base::Expected<domain::Design> checked = domain::canonicalize_design(std::move(design));
  if (!checked) {
    // The gate's findings join those the adapter already had, so a refusal reports both.
    diagnostics.insert(diagnostics.end(), checked.error().begin(), checked.error().end());
    return refused<ImportOutcome>(std::move(diagnostics));
  }
  base::canonicalize(diagnostics);
  ImportOutcome outcome;
  // The status has to be taken before the findings are moved out on the next line.
  outcome.status = status_of(diagnostics);
  outcome.diagnostics = std::move(diagnostics);
  // An error among the adapter's own findings drops the design even though the gate accepted it.
  if (outcome.status != 2) outcome.design = std::move(*checked);
  return outcome;
}

base::DesignId imported_design_id(std::string_view design_key) {
  return base::DesignId::from_seeded_name(design_lane_a, design_lane_b, design_key);
}

base::SequenceEntryId imported_entry_id(std::string_view design_key, std::string_view tier_key) {
  std::string name(design_key);
  // The separator keeps key "ab" with tier "c" apart from key "a" with tier "bc".
  name += '/';
  name += tier_key;
  return base::SequenceEntryId::from_seeded_name(entry_lane_a, entry_lane_b, name);
}

void keep_source(domain::SourceProvenance& provenance, std::vector<std::uint8_t> source) {
  const std::string digest = base::sha256(std::span<const std::uint8_t>(source));
  // Keeps what follows the first colon; without one, npos + 1 wraps to 0 and the whole digest
  // stays.
  provenance.source_hash = digest.substr(digest.find(':') + 1);
  provenance.id = base::ProvenanceId::from_seeded_name(provenance_lane_a, provenance_lane_b,
                                                       provenance.source_hash);
  // Moved last, since the digest above is computed from a view of these bytes.
  provenance.source_bytes = std::move(source);
}

std::string unique_key(std::string_view name, std::size_t number, std::set<std::string>& taken) {
  std::string key = base::stable_slug(name);
  // With "crown" taken and number 3 the key becomes "crown-3", and if that is taken too,
  // "crown-3-3".
  const std::string suffix = "-" + base::decimal(number);
  while (taken.contains(key)) key += suffix;
  taken.insert(key);
  return key;
}

}  // namespace orvel::compatibility
