#pragma once

// The steps every design file adapter takes alike once it has read a file:
// the options an import is given, the outcome it gives back, how findings
// set the outcome's status, the ids of an imported design and its sequence,
// and the keys of its tiers. Each adapter keeps its own reading; the ids and
// keys live here so that two adapters never name the same design apart.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::compatibility {

// What a reader gives back: its form of the file in the file's own terms
// (`Ir`, which keeps the file's bytes as `source`) unless it refused the
// file, and its findings.
template <class Ir>
struct ParseOutcome {
  std::int32_t status = 2;  // 0 read, 1 read with warnings, 2 refused
  std::optional<Ir> ir;
  std::vector<base::Diagnostic> diagnostics;
};

struct ImportOptions {
  std::string design_key;  // required
  std::string design_name;
  std::string original_filename;
  std::string declared_rights;
};

struct ImportOutcome {
  std::int32_t status = 2;  // 0 imported, 1 with warnings, 2 refused
  std::optional<domain::Design> design;
  std::vector<base::Diagnostic> diagnostics;
};

// 2 when any finding is an error, else 1 when any is a warning, else 0.
std::int32_t status_of(const std::vector<base::Diagnostic>& found) noexcept;

// A refused outcome (a reader's or an import's): status 2, no result, the
// findings in canonical order.
template <class Outcome>
Outcome refused(std::vector<base::Diagnostic> found) {
  base::canonicalize(found);
  Outcome outcome;
  outcome.status = 2;
  outcome.diagnostics = std::move(found);
  return outcome;
}

// A reader's outcome once it has read all it could: the findings in
// canonical order set the status, and unless that refuses the file the
// form is kept with a copy of the file's bytes.
template <class Ir>
ParseOutcome<Ir> parsed(Ir ir, std::span<const std::uint8_t> bytes,
                        std::vector<base::Diagnostic> found) {
  base::canonicalize(found);
  ParseOutcome<Ir> outcome;
  outcome.status = status_of(found);
  outcome.diagnostics = std::move(found);
  if (outcome.status != 2) {
    ir.source.assign(bytes.begin(), bytes.end());
    outcome.ir = std::move(ir);
  }
  return outcome;
}

// The design through the design gate: the gate's findings join `diagnostics`
// and refuse it; otherwise the status follows the findings, and the design
// is kept unless one of them is an error.
ImportOutcome gated(domain::Design design, std::vector<base::Diagnostic> diagnostics);

// The id of the design imported under `design_key`, and of the cutting
// sequence's entry for its tier `tier_key`.
base::DesignId imported_design_id(std::string_view design_key);
base::SequenceEntryId imported_entry_id(std::string_view design_key, std::string_view tier_key);

// Keeps the file's bytes in the provenance with their bare SHA-256 digest
// (as lineage hashes are stored) and the provenance id made from it.
void keep_source(domain::SourceProvenance& provenance, std::vector<std::uint8_t> source);

// The slug of `name`, made unique among the keys `taken` so far by
// appending "-" and `number` until no earlier key has it; the key is taken.
std::string unique_key(std::string_view name, std::size_t number, std::set<std::string>& taken);

}  // namespace orvel::compatibility
