#pragma once

// The one entry point that turns the bytes of a design file into a validated
// design: it chooses the GemCad ASCII or the Gem Cut Studio adapter, first by
// the content and only then by the file name's extension. Pure: no state, no
// file access, safe on any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::importing {

// The caller owns the bytes and keeps them alive for the call.
struct DesignImportRequest {
  std::span<const std::uint8_t> bytes;
  std::string file_name;   // only its last four characters are tested
  std::string design_key;  // an empty key makes the adapter refuse
  std::string design_name;
  std::string declared_rights;
};

struct DesignImportOutcome {
  std::int32_t status = 2;  // 0 imported, 1 with warnings, 2 refused
  std::optional<domain::Design> design;
  std::string media_type;  // of the adapter that ran; empty when none was chosen
  std::vector<base::Diagnostic> diagnostics;
};

struct Adapter {
  std::string_view media_type;
  bool (*content)(const DesignImportRequest&);
  std::string_view extension;
  DesignImportOutcome (*import)(const DesignImportRequest&);
};

// The two adapters, GemCad ASCII first.
std::span<const Adapter> adapters() noexcept;

// Every refusal is reported through the outcome; never falls back to the
// other adapter when the chosen one refuses.
DesignImportOutcome import_design(const DesignImportRequest& request);

// The adapter's outcome stamped with its media type.
DesignImportOutcome run_adapter(const Adapter& adapter, const DesignImportRequest& request);

// Content tests over the first 4096 bytes (after one byte order mark).
bool asc_content(const DesignImportRequest& request) noexcept;
bool gcs_content(const DesignImportRequest& request) noexcept;

DesignImportOutcome import_asc(const DesignImportRequest& request);
DesignImportOutcome import_gcs(const DesignImportRequest& request);

namespace internal {

// Imports through the GemCad ASCII adapter with no content or name test.
DesignImportOutcome import_asc_compatibility(const DesignImportRequest& request);

}  // namespace internal

}  // namespace orvel::importing
