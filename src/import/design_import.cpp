// Design import: adapter choice by content, then by extension.

#include "import/design_import.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "compatibility/asc/asc.hpp"
#include "compatibility/gcs/gcs.hpp"

namespace orvel::importing {

namespace {

constexpr std::size_t window_size = 4096;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view component_version = "orvel-design-import-v1";

bool white(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first 4096 bytes, less one leading byte order mark.
std::string_view window(const DesignImportRequest& request) noexcept {
  std::string_view text(reinterpret_cast<const char*>(request.bytes.data()),
                        std::min(request.bytes.size(), window_size));
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  return text;
}

std::string_view skip_white(std::string_view text) noexcept {
  while (!text.empty() && white(text.front())) text.remove_prefix(1);
  return text;
}

bool name_ends_with(std::string_view name, std::string_view extension) noexcept {
  if (name.size() < extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != extension[i]) return false;
  }
  return true;
}

template <class Outcome>
DesignImportOutcome outcome_of(Outcome adapted) {
  DesignImportOutcome outcome;
  outcome.status = std::min(adapted.status, 2);
  outcome.design = std::move(adapted.design);
  outcome.diagnostics = std::move(adapted.diagnostics);
  return outcome;
}

constexpr std::array<Adapter, 2> registry{{
    {compatibility::asc::media_type, asc_content, ".asc", import_asc},
    {compatibility::gcs::media_type, gcs_content, ".gcs", import_gcs},
}};

}  // namespace

std::span<const Adapter> adapters() noexcept { return registry; }

bool asc_content(const DesignImportRequest& request) noexcept {
  // "GemCad 4." or "GemCad 5." and a digit: every header the reader accepts
  // begins so.
  const std::string_view text = skip_white(window(request));
  if (text.size() < 10 || !text.starts_with("GemCad ")) return false;
  const bool version =
      (text[7] == '4' || text[7] == '5') && text[8] == '.' && text[9] >= '0' && text[9] <= '9';
  return version;
}

bool gcs_content(const DesignImportRequest& request) noexcept {
  std::string_view text = skip_white(window(request));
  if (text.size() < 5) return false;
  if (text.starts_with("<?xml")) {
    const std::size_t close = text.find("?>");
    if (close == std::string_view::npos) return false;
    text = skip_white(text.substr(close + 2));
    if (text.empty()) return false;
  }
  constexpr std::string_view root = "<GemCutStudio";
  if (text.size() < root.size() || !text.starts_with(root)) return false;
  return text.size() == root.size() || text[root.size()] == '>' || white(text[root.size()]);
}

DesignImportOutcome import_asc(const DesignImportRequest& request) {
  compatibility::asc::ImportOptions options{request.design_key, request.design_name,
                                            request.file_name, request.declared_rights};
  const compatibility::asc::ParseLimits limits{4'194'304, 4096, 1024, 256, 4096};
  return outcome_of(compatibility::asc::import_design(request.bytes, std::move(options), limits));
}

DesignImportOutcome import_gcs(const DesignImportRequest& request) {
  compatibility::gcs::ImportOptions options{request.design_key, request.design_name,
                                            request.file_name, request.declared_rights};
  const compatibility::gcs::ParseLimits limits{8'388'608, 32,     131'072, 4096,
                                               2048,      65'536, 262'144, 1e9};
  return outcome_of(compatibility::gcs::import_design(request.bytes, std::move(options), limits));
}

DesignImportOutcome run_adapter(const Adapter& adapter, const DesignImportRequest& request) {
  DesignImportOutcome outcome = adapter.import(request);
  outcome.media_type = std::string(adapter.media_type);
  if (outcome.design) outcome.design->provenance.source_media_type = outcome.media_type;
  return outcome;
}

DesignImportOutcome import_design(const DesignImportRequest& request) {
  for (const Adapter& adapter : registry) {
    if (adapter.content(request)) return run_adapter(adapter, request);
  }
  for (const Adapter& adapter : registry) {
    if (name_ends_with(request.file_name, adapter.extension)) return run_adapter(adapter, request);
  }
  DesignImportOutcome outcome;
  outcome.status = 2;
  outcome.diagnostics.push_back(base::raised("import", component_version,
                                             "unsupported_design_media_type", request.file_name));
  base::canonicalize(outcome.diagnostics);
  return outcome;
}

namespace internal {

DesignImportOutcome import_asc_compatibility(const DesignImportRequest& request) {
  return run_adapter(registry[0], request);
}

}  // namespace internal

}  // namespace orvel::importing
